/*
 * Runs a connection test as a sequence of steps, DHCP, loopback, gateway and server, advanced from
 * OnTick so that the frame thread does not block. Name lookup, server exchange and ping each run
 * on a detached thread and share a state object with the page through a shared_ptr. The page polls
 * atomic flags in that object, and whichever side lets go last frees it, so the page can drop a
 * run that is still going. OnEnter must reset the steps before a new run, and the exit guide is
 * enabled only after the last step.
 */
#include "testmode/tcl_network_test.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "board/am_osinfo.h"
#include "platform/network_service.h"
#include "platform/thread_start.h"
#include "platform/process_run.h"
#include "testmode/test_data_context.h"

namespace {

constexpr char kCheck[] = "\tCHECK\t";
// The result texts are padded to the same five characters, so a line keeps its width when one
// replaces another.
constexpr char kGood[] = "GOOD ";
constexpr char kBad[] = "BAD  ";
constexpr char kNotApplicable[] = "N/A  ";
constexpr char kBlank[] = "     ";
constexpr int64_t kPingLimit = 1500000;
constexpr uint32_t kPlaceholderGateway = 0x01000000;  // 0.0.0.1 in network order

// Atomic because the starting thread raises it while the ending threads lower it.
std::atomic<int> g_DetachedRunning{0};

// A thread start takes a single pointer, so the routine and its state travel together in this heap
// object. The new thread deletes it; if the start fails, TclStartDetached does.
struct DetachedStart {
    void (*routine)(std::shared_ptr<void>);
    std::shared_ptr<void> state;
};

void* DetachedMain(void* argument) {
    auto* start = static_cast<DetachedStart*>(argument);
    // The reference moves into the call and is released when the routine returns. If it was the
    // last one, the state is freed before the running count drops.
    start->routine(std::move(start->state));
    delete start;
    --g_DetachedRunning;
    return nullptr;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline (at least 0).
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative timeout would make poll wait without end, so a passed deadline becomes 0, which
    // only checks and returns.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

bool TclStartDetached(void (*routine)(std::shared_ptr<void>), std::shared_ptr<void> state) {
    auto* start = new DetachedStart{routine, std::move(state)};
    // Counted before the thread can end, so the count never dips below it.
    ++g_DetachedRunning;
    // On failure both the count and the start object are undone here, since DetachedMain does not
    // run.
    if (!PlatformStartThread("tcl-network", DetachedMain, start, nullptr)) {
        --g_DetachedRunning;
        delete start;
        return false;
    }
    return true;
}

int TclDetachedRunning() { return g_DetachedRunning.load(); }

// Blocks for as long as the system resolver needs, so the page runs it through TCL_GET_IP_BY_NAME
// on a thread of its own. The list is emptied first, so a failure leaves no old addresses in it.
bool TclResolveHost(const std::string& host, std::vector<uint32_t>* addresses) {
    addresses->clear();
    if (host.empty()) return false;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // With one socket type named, an address is not listed again for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        // The length check keeps the copy below inside the entry's address.
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in address;
        std::memcpy(&address, entry->ai_addr, sizeof address);
        addresses->push_back(address.sin_addr.s_addr);
    }
    freeaddrinfo(found);
    return !addresses->empty();
}

// ---- name lookup

struct TCL_GET_IP_BY_NAME::Lookup {
    // The host and resolver are set before the thread starts and only read afterwards, so they
    // need no lock. The addresses are written by the thread and read by the page, under
    // resultLock.
    std::string host;
    TclResolver resolver = nullptr;
    std::mutex resultLock;
    std::vector<uint32_t> addresses;
    std::atomic<bool> done{false};

    static void Routine(std::shared_ptr<void> state) {
        auto* lookup = static_cast<Lookup*>(state.get());
        // The resolver fills a local list, so the lock is held only for the short copy and
        // GetDnsResult does not wait for a slow lookup.
        std::vector<uint32_t> addresses;
        lookup->resolver(lookup->host, &addresses);
        {
            std::lock_guard<std::mutex> hold(lookup->resultLock);
            lookup->addresses = addresses;
        }
        // Set after the addresses are stored: whoever sees done also finds the result.
        lookup->done = true;
        std::printf("TCL_GET_IP_BY_NAME::GetDnsIpThreadRoutine Exit\n");
    }
};

// Returns 0 when the lookup was started, 1 for a null host and 2 when the thread could not be
// started. A lookup still running from an earlier call keeps its own state and finishes unseen.
int32_t TCL_GET_IP_BY_NAME::Start(const char* host) {
    if (!host) return 1;
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    lookup->resolver = resolver_ ? resolver_ : TclResolveHost;
    lookup_ = lookup;
    if (!TclStartDetached(Lookup::Routine, lookup)) {
        // No thread will set this, and IsRunning would otherwise report a running lookup for good.
        lookup->done = true;
        return 2;
    }
    return 0;
}

int32_t TCL_GET_IP_BY_NAME::IsRunning() const { return lookup_ && !lookup_->done ? 1 : 0; }

// An empty list stands for no lookup, one still running, or one that failed, so IsRunning should
// be asked first.
std::vector<uint32_t> TCL_GET_IP_BY_NAME::GetDnsResult() const {
    std::printf("TCL_GET_IP_BY_NAME::GetDnsResult Enter\n");
    std::vector<uint32_t> addresses;
    if (lookup_) {
        std::lock_guard<std::mutex> hold(lookup_->resultLock);
        addresses = lookup_->addresses;
    }
    std::printf("TCL_GET_IP_BY_NAME::GetDnsResult Exit\n");
    return addresses;
}

// ---- server test

struct TCL_NETWORK_TEST_SERVER::Exchange {
    sockaddr_in address = {};
    int32_t timeoutSeconds = 30;
    std::string request;
    std::string expected;
    // 2 while the exchange runs, 1 when the expected text was found, 3 on failure. GetStatus adds
    // 0 for "no exchange yet".
    std::atomic<int32_t> status{2};
    std::atomic<bool> finished{false};
    int fd = -1;
    char reply[256] = {};

    bool Open() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return fd >= 0;
    }

    // Connects in non-blocking mode, because a blocking connect would follow the system's own
    // timeout instead of timeoutSeconds. The default of 30 lets poll wait 30000 ms.
    bool Connect() {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (errno != EINPROGRESS) return false;
            pollfd wait = {fd, POLLIN | POLLOUT, 0};
            const int ready = poll(&wait, 1, timeoutSeconds * 1000);
            if (ready == 0) {
                errno = ETIMEDOUT;
                return false;
            }
            if (ready < 0 || (wait.revents & (POLLIN | POLLOUT | POLLERR | POLLHUP)) == 0) return false;
            // poll reports that the attempt has ended, not that it worked. The outcome is in
            // SO_ERROR, where 0 means connected.
            int error = 0;
            socklen_t length = sizeof error;
            // A failed query says nothing about the connection: a failure.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
            if (error != 0) {
                errno = error;
                return false;
            }
        }
        // Puts the socket back into its former mode. Send and Recv do not depend on it, since they
        // pass MSG_DONTWAIT on each call.
        return fcntl(fd, F_SETFL, flags) == 0;
    }

    bool Send() {
        if (fd < 0 || request.empty()) return false;
        const Clock::time_point begin = Clock::now();
        const Clock::time_point deadline = begin + std::chrono::seconds(timeoutSeconds);
        size_t sent = 0;
        while (sent < request.size()) {
            // poll ends the wait at the deadline when the socket is idle. This check, one second
            // later, also ends a loop that keeps finding the socket ready.
            if (Clock::now() > deadline + std::chrono::seconds(1)) {
                std::printf("Failed to send packet.(exceed timeout sec)\n");
                return false;
            }
            // Input is watched during sending too, as that is how a close by the peer shows up.
            pollfd wait = {fd, POLLIN | POLLOUT, 0};
            const int ready = poll(&wait, 1, RemainingMs(deadline));
            if (ready == 0) {
                std::printf("select() for nonblockWrite timeout.\n");
                return false;
            }
            if (ready < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
                char byte;
                // Peeking leaves the byte in the socket, so an early reply is still there for
                // Recv. A result of 0 means the peer has closed.
                const ssize_t peeked = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                if (peeked == 0) {
                    std::printf("Socket terminated by target side(FIN). \n");
                    return false;
                }
                if (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    std::printf("Failed to recv for (FIN/RST)chk. %d \"%s\"\n", errno, std::strerror(errno));
                    return false;
                }
            }
            if (wait.revents & POLLOUT) {
                // No SIGPIPE: a peer that has gone is a failed send.
                const ssize_t wrote =
                    send(fd, request.data() + sent, request.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (wrote < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                    std::printf("Failed to send packet. \n");
                    return false;
                }
                // A send may take only part of the data. Of the 18 bytes of "GET / HTTP/1.0" with
                // its two line ends, 10 may go first; the next round then sends the 8 from offset
                // 10.
                sent += static_cast<size_t>(wrote);
            }
        }
        return true;
    }

    // Reads until the peer closes or 255 bytes have arrived, so the acknowledgement text has to
    // lie within that part of the reply.
    bool Recv() {
        if (fd < 0) return false;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
        size_t length = 0;
        while (length < sizeof reply - 1) {
            if (Clock::now() > deadline + std::chrono::seconds(1)) {
                std::printf("Failed to recv packet.(exceed timeout sec)\n");
                return false;
            }
            pollfd wait = {fd, POLLIN, 0};
            const int ready = poll(&wait, 1, RemainingMs(deadline));
            if (ready == 0) {
                std::printf("select for nonblockRead timeout.\n");
                return false;
            }
            if (ready < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            const ssize_t got = recv(fd, reply + length, sizeof reply - 1 - length, MSG_DONTWAIT);
            if (got < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                std::printf("Failed to recv packet %d \"%s\"\n", errno, std::strerror(errno));
                return false;
            }
            // The close is the normal end of an HTTP/1.0 reply, not an error. An empty reply also
            // ends here and fails later, in the comparison.
            if (got == 0) {
                std::printf("Socket terminated by target side(FIN).\n");
                break;
            }
            length += static_cast<size_t>(got);
        }
        // The loop stops one byte short of the buffer, so there is room for the terminator that
        // strstr needs.
        reply[length] = '\0';
        return true;
    }

    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    static void Routine(std::shared_ptr<void> state) {
        auto* exchange = static_cast<Exchange*>(state.get());
        // The chain stops at the first step that fails. Close still runs afterwards and copes with
        // a socket that was not opened.
        bool good = exchange->Open() && exchange->Connect() && exchange->Send() && exchange->Recv();
        // Without an acknowledgement text there is nothing to check against.
        if (good) good = !exchange->expected.empty() && std::strstr(exchange->reply, exchange->expected.c_str());
        exchange->Close();
        // The status goes first, so that the page does not see a finished exchange with the status
        // still at 2.
        exchange->status = good ? 1 : 3;
        exchange->finished = true;
        std::printf("TCL_NETWORK_TEST_SERVER::ThreadRoutine Exit\n");
    }
};

TCL_NETWORK_TEST_SERVER::TCL_NETWORK_TEST_SERVER() {
    std::printf("TCL_NETWORK_TEST_SERVER::TCL_NETWORK_TEST_SERVER()\n");
    // A default request with no acknowledgement text, which cannot give a good result. The page
    // sets the real one in OnEnter.
    SetRequest("/", "");
}

// Text too long for the fixed buffers is cut off. The empty line after the request line ends the
// request, which has no headers.
void TCL_NETWORK_TEST_SERVER::SetRequest(const std::string& path, const std::string& acknowledgement) {
    std::snprintf(request_, sizeof request_, "GET %s HTTP/1.0\r\n\r\n", path.c_str());
    std::snprintf(expected_, sizeof expected_, "%s", acknowledgement.c_str());
}

int32_t TCL_NETWORK_TEST_SERVER::SetAddress(uint32_t address) {
    // Zero is refused and the earlier address stays. The address is already in network order; only
    // the port is converted.
    if (address == 0) return -1;
    address_.sin_family = AF_INET;
    address_.sin_port = htons(port_);
    address_.sin_addr.s_addr = address;
    return 0;
}

int32_t TCL_NETWORK_TEST_SERVER::GetStatus() const { return exchange_ ? exchange_->status.load() : 0; }

void TCL_NETWORK_TEST_SERVER::SetStatus(int32_t status) {
    if (exchange_) exchange_->status = status;
}

void TCL_NETWORK_TEST_SERVER::Start() {
    auto exchange = std::make_shared<Exchange>();
    // The settings are copied into the exchange, so later calls of SetAddress or SetRequest do not
    // disturb one that is running.
    exchange->address = address_;
    exchange->timeoutSeconds = timeoutSeconds_;
    exchange->request = request_;
    exchange->expected = expected_;
    exchange_ = exchange;
    if (!TclStartDetached(Exchange::Routine, exchange)) {
        // Records the failure here, as no thread will do it.
        exchange->status = 3;
        exchange->finished = true;
    }
}

// Gives 1 while an exchange is still running, and 0 once it has finished or when there is none.
// Step waits for the 0.
int32_t TCL_NETWORK_TEST_SERVER::IsFinished() const { return exchange_ && !exchange_->finished ? 1 : 0; }

void TCL_NETWORK_TEST_SERVER::Reset() {
    // Only drops this object's reference. A thread still at work holds its own and ends without
    // being noticed.
    exchange_.reset();
    stepState_ = 0;
}

// The first call starts the exchange and later calls wait for it, each returning the current
// status. The caller stops at 1 or 3, and Reset must come before the next run, because the state
// is then not back at 0.
int32_t TCL_NETWORK_TEST_SERVER::Step() {
    if (stepState_ == 0) {
        Start();
        stepState_ = 1;
    } else if (stepState_ == 1) {
        if (IsFinished() == 0) stepState_ = 2;
    } else {
        stepState_ = 0;
    }
    return GetStatus();
}

// ---- ping

struct TclPing::Run {
    // The thread owns its argument strings, since the text given to Poll may be gone by the time
    // the program starts.
    std::vector<std::string> argv;
    std::atomic<int> status{-1};
    std::atomic<bool> done{false};

    static void Routine(std::shared_ptr<void> state) {
        auto* run = static_cast<Run*>(state.get());
        std::vector<const char*> args;
        for (const std::string& arg : run->argv) args.push_back(arg.c_str());
        args.push_back(nullptr);
        // Its output is never read; only the exit status counts.
        std::string output;
        // The status is stored before done, because Poll reads it as soon as done is set.
        run->status = PlatformRunProgramOutput(args.data(), &output, 0);
        run->done = true;
    }
};

// Called once a tick: 0 means still going, 1 that the target answered, 2 a failure. The first call
// starts the program, the second notes the time, and later ones wait.
int32_t TclPing::Poll(const char* target, int64_t limit) {
    if (state_ == 0) {
        auto run = std::make_shared<Run>();
        char address[256];
        std::snprintf(address, sizeof address, "%s", target);
        // Sends a single echo request and gives up after one second.
        run->argv = {"ping", "-w", "1", "-c", "1", address};
        run_ = run;
        if (!TclStartDetached(Run::Routine, run)) return 2;
        state_ = 1;
        return 0;
    }
    if (state_ == 1) {
        amMiscTimeGet(&start_);
        state_ = 2;
        return 0;
    }
    AmMiscTime now = {};
    amMiscTimeGet(&now);
    // Both conditions must hold. A quick answer is still held back until the limit has passed, and
    // a slow program is waited for beyond it.
    if (!amMiscTimeIsElapsed(&start_, &now, limit) || !run_->done) return 0;
    // Back at the start, so a further call would launch a new ping.
    state_ = 0;
    return run_->status == 0 ? 1 : 2;
}

// ---- the page

TCL_NETWORK_TEST_MENU::TCL_NETWORK_TEST_MENU()
    : title_("NETWORK TEST"),
      status_("STATUS      ", texts_[kStatus]),
      progress_("CHECKING    ", texts_[kProgress]),
      blank_(""),
      dhcpLine_("DHCP ------ ", texts_[kDhcp]),
      loopbackLine_("LOOPBACK -- ", texts_[kLoopback]),
      gatewayLine_("GATEWAY --- ", texts_[kGateway]),
      serverLine_("SERVER ---- ", texts_[kServer]),
      guide_("PRESS TEST TO EXIT", 0) {
    for (int32_t i = 0; i < kTextCount; ++i) SetText(static_cast<Text>(i), kBlank);
    for (TCL_STRING_ITEM* line : {&status_, &progress_, &dhcpLine_, &loopbackLine_, &gatewayLine_, &serverLine_}) {
        line->SetAlign(3);
    }
    for (TCL_ITEM* item : std::initializer_list<TCL_ITEM*>{&title_, &status_, &progress_, &blank_, &dhcpLine_,
                                                           &loopbackLine_, &gatewayLine_, &serverLine_, &guide_}) {
        AddItem(item);
    }
    SetCursor(-1);
}

void TCL_NETWORK_TEST_MENU::SetText(Text text, const char* value) {
    // The lines were built on these buffers, so writing a buffer is enough to change what its line
    // shows. Longer text is cut off.
    std::snprintf(texts_[text], kTclTextSize, "%s", value);
}

void TCL_NETWORK_TEST_MENU::SetProgress(int32_t quarters) {
    // One quarter gives " 25% " and four give "100% ", five characters like the result texts.
    std::snprintf(texts_[kProgress], kTclTextSize, "%3d%% ", quarters * 25);
}

void TCL_NETWORK_TEST_MENU::OnEnter() {
    std::printf("TCL_NETWORK_TEST_MENU::OnEnter\n");
    TestDataContext* context = TestDataContext::GetCurrent();
    const uint8_t* record = context ? context->GetNetworkRecord(0) : nullptr;
    if (record) {
        std::memcpy(network_, record, sizeof network_);
    } else {
        std::memset(network_, 0, sizeof network_);
    }
    dhcp_ = network_[2] & 1;
    // The gateway from the record is the starting value; StepDhcp may replace it with the one in
    // use.
    gateway_ = network_[5];
    guide_.SetVisible(0);
    // Leaving through the guide is blocked until step 5 has shown the final status.
    guide_.SetExitEnabled(0);
    step_ = 0;
    serverStep_ = 0;
    failure_ = 0;
    // Each run starts afresh: no result of an earlier run answers this one.
    server_.Reset();
    ping_.Reset();
    const PlatformNetworkServiceSettings& service = PlatformGetNetworkService();
    server_.SetRequest(service.path, service.acknowledgement);
}

void TCL_NETWORK_TEST_MENU::OnExit() {
    std::printf("TCL_NETWORK_TEST_MENU::OnExit\n");
    SetText(kLoopback, kBlank);
    SetText(kGateway, kBlank);
    SetText(kServer, kBlank);
}

// Shows the DHCP result without setting failure_, so the final status rests on the loopback,
// gateway and server steps alone.
void TCL_NETWORK_TEST_MENU::StepDhcp() {
    if (!dhcp_) {
        SetText(kDhcp, kBad);
    } else {
        const int status = amOsinfoGetDhcpStatusEth0();
        if (status == -2) {
            // A client whose pid file never comes must not hold the page.
            AmMiscTime now = {};
            amMiscTimeGet(&now);
            if (!dhcpWaiting_) {
                dhcpWaiting_ = 1;
                dhcpWaitStart_ = now;
            }
            // Returning here keeps the page in step 1. Once the limit has passed, the status is
            // still -2 and the line becomes BAD.
            if (!amMiscTimeIsElapsed(&dhcpWaitStart_, &now, dhcpWaitLimit_)) return;
        }
        SetText(kDhcp, status == 0 ? kGood : kBad);
        AmOsinfoNetworkProperty property = {};
        if (amOsinfoGetNetworkProperty(&property) == 0) {
            gateway_ = property.m_Gateway;
        } else if (status != 0) {
            // Not zero on purpose: zero would make the gateway and server steps show N/A instead
            // of being tried.
            gateway_ = kPlaceholderGateway;
        }
    }
    SetProgress(1);
    SetText(kLoopback, kCheck);
    ping_.Reset();
    step_ = 2;
}

void TCL_NETWORK_TEST_MENU::StepLoopback() {
    const int32_t result = ping_.Poll("127.0.0.1", kPingLimit);
    // No result yet, so the same step runs again on the next tick. A failed ping is only noted,
    // and the sequence goes on.
    if (result == 0) return;
    if (result == 1) {
        SetText(kLoopback, kGood);
    } else {
        SetText(kLoopback, kBad);
        failure_ = 1;
    }
    SetProgress(2);
    SetText(kGateway, kCheck);
    ping_.Reset();
    step_ = 3;
}

void TCL_NETWORK_TEST_MENU::StepGateway() {
    // Without a gateway there is nothing to ping. The step counts as done and not as a failure.
    if (gateway_ == 0) {
        SetText(kGateway, kNotApplicable);
    } else {
        in_addr address = {};
        address.s_addr = gateway_;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, dotted, sizeof dotted);
        const int32_t result = ping_.Poll(dotted, kPingLimit);
        if (result == 0) return;
        if (result == 1) {
            SetText(kGateway, kGood);
        } else {
            SetText(kGateway, kBad);
            failure_ = 1;
        }
    }
    SetProgress(3);
    step_ = 4;
    SetText(kServer, kCheck);
}

// Works through serverStep_: 0 starts the name lookup, 2 waits for it and 3 runs the exchange.
// Paths still waiting return early; those that have set the server text reach the end and finish
// the step.
void TCL_NETWORK_TEST_MENU::StepServer() {
    if (gateway_ == 0) {
        SetText(kServer, kNotApplicable);
    } else if (serverStep_ == 0) {
        if (lookup_.Start(PlatformGetNetworkService().host.c_str()) == 0) {
            serverStep_ = 2;
            return;
        }
        std::printf("TCL_NETWORK_TEST_MENU::OnTick Error GetDnsStatus\n");
        SetText(kServer, kBad);
        failure_ = 1;
    } else if (serverStep_ == 2) {
        if (lookup_.IsRunning()) return;
        const std::vector<uint32_t> addresses = lookup_.GetDnsResult();
        if (!addresses.empty()) {
            // Only the first address found is tried.
            serverAddress_ = addresses[0];
            serverStep_ = 3;
            return;
        }
        std::printf("TCL_NETWORK_TEST_MENU::OnTick Error GetDnsStatus\n");
        SetText(kServer, kBad);
        failure_ = 1;
        serverStep_ = 0;
    } else {
        int32_t status = 3;
        if (server_.SetAddress(serverAddress_) == 0) {
            status = server_.Step();
            // A status of 0 or 2 means the exchange is not over, so the step is repeated on the
            // next tick.
            if (status != 1 && status != 3) return;
        }
        SetText(kServer, status == 1 ? kGood : kBad);
        if (status != 1) failure_ = 1;
        serverStep_ = 0;
    }
    std::printf("TCL_NETWORK_TEST_MENU::OnTick Server Test Finished\n");
    SetProgress(4);
    step_ = 5;
}

void TCL_NETWORK_TEST_MENU::OnTick(uint32_t flags) {
    // The base class handles the tick first, then at most one step of the test moves on.
    TCL_MENU::OnTick(flags);
    switch (step_) {
        case 0:
            SetText(kStatus, kCheck);
            SetProgress(0);
            SetText(kDhcp, kCheck);
            step_ = 1;
            serverStep_ = 0;
            // Makes StepDhcp take a new start time, so a wait in an earlier run does not shorten
            // this one.
            dhcpWaiting_ = 0;
            break;
        case 1:
            StepDhcp();
            break;
        case 2:
            StepLoopback();
            break;
        case 3:
            StepGateway();
            break;
        case 4:
            StepServer();
            break;
        case 5:
            SetText(kStatus, failure_ ? kBad : kGood);
            guide_.SetVisible(1);
            guide_.SetExitEnabled(1);
            // Step 6 has no case of its own: the results stay on screen until OnEnter sets the
            // step back to 0.
            step_ = 6;
            break;
        default:
            break;
    }
}
