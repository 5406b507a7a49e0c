#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/am_misc.h"
#include "testmode/tcl_menu.h"

// NETWORK TEST: four checks of eth0, one after the other, from the page's
// first tick: the DHCP client, a ping of the loopback address, a ping of the
// default gateway, and the maker's network service (its host name looked
// up, then an HTTP/1.0 GET of its test page, whose reply must hold the
// acknowledgement text; platform/network_service.h). Each line blinks
// "CHECK" while its step runs and then shows "GOOD ", "BAD  " or "N/A  ".
// Nothing blocks the tick: the pings and the two network steps run in
// detached worker threads that own their state, and the page polls them.
// Every entry starts a fresh run; the page can be left once it has ended.

// Host name to IPv4 addresses (network order); false when not found.
using TclResolver = bool (*)(const std::string& host, std::vector<uint32_t>* addresses);
// The default resolver (the C library's, thread-safe).
bool TclResolveHost(const std::string& host, std::vector<uint32_t>* addresses);

// Runs one thread detached; false when it cannot be created.
bool TclStartDetached(void (*routine)(std::shared_ptr<void>), std::shared_ptr<void> state);
// How many of those threads have not yet ended (a page's runs outlive the
// page: whoever tears down what they use waits for this to reach 0).
int TclDetachedRunning();

// The name lookup in a worker thread. Each start has its own result, so a
// lookup that is still running never writes into a later one.
class TCL_GET_IP_BY_NAME {
public:
    // 1 for a null name, 2 when the thread cannot be created, else 0.
    int32_t Start(const char* host);
    // 1 while the lookup runs, 0 once it has ended (or before any start).
    int32_t IsRunning() const;
    // The addresses found (empty when none); by value.
    std::vector<uint32_t> GetDnsResult() const;
    void SetResolver(TclResolver resolver) { resolver_ = resolver; }

    struct Lookup;

private:
    std::shared_ptr<Lookup> lookup_;
    TclResolver resolver_ = TclResolveHost;
};

// The HTTP exchange with the network service in a worker thread: connect
// (non-blocking, within the time-out), send the GET request, read the reply
// until the server closes or 255 characters came, and look for the
// acknowledgement text. Status: 0 not run, 2 running, 1 good, 3 failed.
class TCL_NETWORK_TEST_SERVER {
public:
    TCL_NETWORK_TEST_SERVER();

    // -1 for address 0, else 0; the port is the one set (80 by default).
    int32_t SetAddress(uint32_t address);
    void SetPort(uint16_t port) { port_ = port; }
    void SetTimeout(int32_t seconds) { timeoutSeconds_ = seconds; }
    // The page's path and the acknowledgement text it must answer.
    void SetRequest(const std::string& path, const std::string& acknowledgement);
    // One call per tick: starts the exchange, then answers its status; the
    // call after the one that reports the end prepares a new exchange.
    int32_t Step();
    int32_t GetStatus() const;
    void SetStatus(int32_t status);
    // Starts the worker (status 2); status 3 when it cannot be created.
    void Start();
    // 0 when no worker runs, 1 while one does.
    int32_t IsFinished() const;
    // Back to no exchange: the next Step starts a new one.
    void Reset();

    const char* GetRequestText() const { return request_; }

    struct Exchange;

private:
    std::shared_ptr<Exchange> exchange_;
    int32_t stepState_ = 0;
    uint16_t port_ = 80;
    int32_t timeoutSeconds_ = 30;
    sockaddr_in address_ = {};
    char request_[256] = {};
    char expected_[256] = {};
};

// A ping run by the command seam in a worker thread; only its exit status
// counts.
class TclPing {
public:
    // One call per tick with an IPv4 address text and the limit in
    // microseconds: 0 while it runs, 1 good, 2 bad. The result is taken once
    // the limit has passed and the ping has ended.
    int32_t Poll(const char* target, int64_t limit);
    void Reset() { state_ = 0; }

    struct Run;

private:
    int32_t state_ = 0;  // 0 idle, 1 started, 2 waiting
    AmMiscTime start_ = {};
    std::shared_ptr<Run> run_;
};

class TCL_NETWORK_TEST_MENU : public TCL_MENU {
public:
    TCL_NETWORK_TEST_MENU();
    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    void OnExit() override;

    // For tests: the service's port and time-out, and the resolver.
    TCL_NETWORK_TEST_SERVER& GetServerTest() { return server_; }
    TCL_GET_IP_BY_NAME& GetNameLookup() { return lookup_; }
    // How long the DHCP step waits for a client's pid file (library clock).
    void SetDhcpWaitLimit(int64_t usec) { dhcpWaitLimit_ = usec; }

    int32_t GetStep() const { return step_; }
    enum Text { kStatus, kProgress, kDhcp, kLoopback, kGateway, kServer, kTextCount };
    const char* GetText(Text text) const { return texts_[text]; }

private:
    void SetText(Text text, const char* value);
    void SetProgress(int32_t quarters);
    void StepDhcp();
    void StepLoopback();
    void StepGateway();
    void StepServer();

    uint32_t network_[8] = {};
    int32_t dhcp_ = 0;
    uint32_t gateway_ = 0;
    int32_t serverStep_ = 0;
    uint32_t serverAddress_ = 0;
    int32_t step_ = 0;
    int32_t failure_ = 0;
    int32_t dhcpWaiting_ = 0;
    AmMiscTime dhcpWaitStart_ = {};
    int64_t dhcpWaitLimit_ = 30000000;
    char texts_[kTextCount][kTclTextSize] = {};
    TclPing ping_;
    TCL_GET_IP_BY_NAME lookup_;
    TCL_NETWORK_TEST_SERVER server_;

    TCL_TITLE_ITEM title_;
    TCL_STRING_ITEM status_, progress_;
    TCL_ITEM blank_;
    TCL_STRING_ITEM dhcpLine_, loopbackLine_, gatewayLine_, serverLine_;
    TCL_GUIDE_ITEM guide_;
};
