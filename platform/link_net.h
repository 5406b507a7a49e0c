#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The cabinet link's host layer: thin wrappers over the socket calls the link
// manager makes (each passes its arguments through and returns the call's
// result), the link's own settings from board.def, the network-configuration
// seam ("ifconfig"), a seeded fault hook under the transport, and the byte
// stream splitter for TCP. Calls nothing above platform/.

// ---- settings (board.def)

// Faults the hook can inject into outgoing datagrams.
enum class PlatformLinkFaultKind : int32_t {
    None = 0,
    Drop,         // the datagram is not sent
    Truncate,     // cut to a seeded length of 1 .. length - 1 bytes
    Gap,          // sequence field + 1 (+ a seeded 0 .. 3): the receiver sees a gap
    ShortRead,    // cut below the 12-byte header
    WrongLength,  // a seeded 1 .. 8 bytes appended: not size + 8 long
    BadType,      // type field set outside 0 .. 23
    BadSize,      // size field changed by a seeded 1 .. 16
    Cut,          // from then on nothing is sent or received (a pulled cable)
};

// Parses a fault name ("drop", "truncate", "gap", "short", "length", "type",
// "size", "cut", "none"); false for any other text.
bool PlatformLinkFaultFromName(const std::string& name, PlatformLinkFaultKind* kind);
const char* PlatformLinkFaultName(PlatformLinkFaultKind kind);

struct PlatformLinkFaultSettings {
    PlatformLinkFaultKind kind = PlatformLinkFaultKind::None;
    // The fault hits the datagram with this number, counted from 0 over the
    // datagrams sent after the hook was armed; negative: never.
    int64_t at = -1;
    uint32_t seed = 1;
};

struct PlatformLinkSettings {
    // Local port of the UDP socket and of the TCP listener; 0 lets the host
    // choose (tests read it back).
    int32_t ownPort = 5320;
    // Local address to bind ("" = any address, as on the cabinet).
    std::string ownAddress;
    // The other cabinet; "" = the fixed address of its role (10.0.0.1 for
    // the master, 10.0.0.2 for the other cabinet).
    std::string peerAddress;
    int32_t peerPort = 5320;
    // Run the "ifconfig" address set-up for real. Off: the request is only
    // recorded. Never on outside a cabinet.
    bool realNetwork = false;
    // Serial devices of ports 1 and 2.
    std::string serialPath1 = "/dev/ttyS0";
    std::string serialPath2 = "/dev/ttyS1";
    PlatformLinkFaultSettings fault;
};

// ---- network configuration

// The host's network configuration: the link's "ifconfig" address set-up,
// and eth0's settings for the operator's network page (interface flags,
// address, mask, routes, the DHCP client). Addresses are IPv4 values in
// network byte order. Every changing call of the software backend is
// recorded as one text line whose first word names the operation; the real
// backend acts on the host and is installed only with REAL_NETWORK.
// Calls that return int give 0 on success or an errno value on failure.
class PlatformNetConfig {
public:
    virtual ~PlatformNetConfig() = default;
    // Returns true when the set-up ran (or was recorded).
    virtual bool SetAddress(const std::string& interfaceName, const std::string& address,
                            const std::string& netmask) = 0;

    // Interface flags (IFF_UP, IFF_RUNNING, ...).
    virtual int GetFlags(const std::string& interfaceName, uint32_t* flags) = 0;
    virtual int SetFlags(const std::string& interfaceName, uint32_t flags) = 0;
    virtual int GetInterfaceAddress(const std::string& interfaceName, uint32_t* address) = 0;
    virtual int SetInterfaceAddress(const std::string& interfaceName, uint32_t address) = 0;
    virtual int GetNetmask(const std::string& interfaceName, uint32_t* netmask) = 0;
    virtual int SetNetmask(const std::string& interfaceName, uint32_t netmask) = 0;
    // Deletes one route of the interface (destination 0: the default route).
    virtual int DeleteRoute(const std::string& interfaceName, uint32_t destination, uint32_t netmask) = 0;
    // Adds a default route through gateway on the interface.
    virtual int AddDefaultRoute(const std::string& interfaceName, uint32_t gateway) = 0;

    // Runs the DHCP client "dhcpcd" with fixed arguments and waits for it
    // (its stop requests); the exit status, or -1 when it cannot run.
    virtual int RunDhcpClient(const std::vector<std::string>& arguments) = 0;
    // Starts the interface's DHCP client detached ("dhcpcd [options]
    // <interface>", no descriptor of ours inherited); 0, or an errno value.
    virtual int StartDhcpClient(const std::string& interfaceName, const std::vector<std::string>& options = {}) = 0;
    // The pid of a client this program started for the interface that still
    // runs; 0 when none (before its pid file exists, this is how it is found).
    virtual int32_t StartedDhcpClient(const std::string& interfaceName) = 0;
    // Whether pid (read from a pid file) is a running DHCP client.
    virtual bool IsDhcpClient(int32_t pid) = 0;
    // Sends a signal to a DHCP client's pid.
    virtual int SignalProcess(int32_t pid, int signal) = 0;

    // The resolver file "/etc/resolv.conf" (under the system root): read
    // (false when missing), replace and remove.
    virtual bool ReadResolver(std::string* text) = 0;
    virtual int WriteResolver(const std::string& text) = 0;
    virtual int RemoveResolver() = 0;
};

// Records every change and touches nothing on the host: it keeps each
// interface's flags, address and mask so that reads see the writes,
// simulates the DHCP clients it is asked to start (pids from 4001 up; a pid
// file is never written or removed), and holds the resolver file in memory
// once changed (before that, reads see the file under the system root).
// Tests set states and make chosen operations fail.
class PlatformSoftwareNetConfig : public PlatformNetConfig {
public:
    bool SetAddress(const std::string& interfaceName, const std::string& address, const std::string& netmask) override;
    int GetFlags(const std::string& interfaceName, uint32_t* flags) override;
    int SetFlags(const std::string& interfaceName, uint32_t flags) override;
    int GetInterfaceAddress(const std::string& interfaceName, uint32_t* address) override;
    int SetInterfaceAddress(const std::string& interfaceName, uint32_t address) override;
    int GetNetmask(const std::string& interfaceName, uint32_t* netmask) override;
    int SetNetmask(const std::string& interfaceName, uint32_t netmask) override;
    int DeleteRoute(const std::string& interfaceName, uint32_t destination, uint32_t netmask) override;
    int AddDefaultRoute(const std::string& interfaceName, uint32_t gateway) override;
    int RunDhcpClient(const std::vector<std::string>& arguments) override;
    int StartDhcpClient(const std::string& interfaceName, const std::vector<std::string>& options = {}) override;
    int32_t StartedDhcpClient(const std::string& interfaceName) override;
    bool IsDhcpClient(int32_t pid) override;
    int SignalProcess(int32_t pid, int signal) override;
    bool ReadResolver(std::string* text) override;
    int WriteResolver(const std::string& text) override;
    int RemoveResolver() override;

    // Each change in order: "ifconfig <if> <address> netmask <mask>",
    // "setflags <if> 0x<hex>", "setaddr <if> <a.b.c.d>", "setmask <if>
    // <a.b.c.d>", "delroute <if> <dest>/<mask>" or "delroute <if> default",
    // "addroute <if> default gw <a.b.c.d>", "dhcpcd <arguments>", "start
    // dhcpcd [options] <if>", "kill <pid> <signal>", "resolver write <text>" (text as
    // written, newlines included), "resolver remove".
    const std::vector<std::string>& Requests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }

    struct Interface {
        uint32_t flags = 0;
        uint32_t address = 0;
        uint32_t netmask = 0;
    };
    void SetInterface(const std::string& interfaceName, const Interface& state);
    Interface GetInterface(const std::string& interfaceName) const;
    // Makes an operation (the first word of its record: "getflags",
    // "setflags", "getaddr", "setaddr", "getmask", "setmask", "delroute",
    // "addroute", "dhcpcd", "start", "kill", "resolver") fail with error from now on;
    // 0 makes it succeed again. Failed changes are not recorded.
    void FailOperation(const std::string& operation, int error);
    // A client that runs as if started by someone else (the boot scripts).
    int32_t AddRunningClient(const std::string& interfaceName);
    // Forgets interfaces, clients, failures and requests.
    void Reset();

private:
    struct Client {
        std::string interfaceName;
        int32_t pid;
    };
    int Failure(const char* operation) const;
    void StopClients(const std::string& interfaceName);

    std::vector<std::string> m_Requests;
    std::vector<std::pair<std::string, Interface>> m_Interfaces;
    std::vector<std::pair<std::string, int>> m_Failures;
    std::vector<Client> m_Clients;
    int32_t m_NextPid = 4001;
    bool m_ResolverChanged = false;
    bool m_ResolverPresent = false;
    std::string m_ResolverText;
};

// Acts on the host: socket ioctls on eth0, the routing table and the
// "dhcpcd" program. Only with REAL_NETWORK; never in tests.
class PlatformRealNetConfig : public PlatformNetConfig {
public:
    bool SetAddress(const std::string& interfaceName, const std::string& address, const std::string& netmask) override;
    int GetFlags(const std::string& interfaceName, uint32_t* flags) override;
    int SetFlags(const std::string& interfaceName, uint32_t flags) override;
    int GetInterfaceAddress(const std::string& interfaceName, uint32_t* address) override;
    int SetInterfaceAddress(const std::string& interfaceName, uint32_t address) override;
    int GetNetmask(const std::string& interfaceName, uint32_t* netmask) override;
    int SetNetmask(const std::string& interfaceName, uint32_t netmask) override;
    int DeleteRoute(const std::string& interfaceName, uint32_t destination, uint32_t netmask) override;
    int AddDefaultRoute(const std::string& interfaceName, uint32_t gateway) override;
    int RunDhcpClient(const std::vector<std::string>& arguments) override;
    int StartDhcpClient(const std::string& interfaceName, const std::vector<std::string>& options = {}) override;
    int32_t StartedDhcpClient(const std::string& interfaceName) override;
    bool IsDhcpClient(int32_t pid) override;
    int SignalProcess(int32_t pid, int signal) override;
    bool ReadResolver(std::string* text) override;
    int WriteResolver(const std::string& text) override;
    int RemoveResolver() override;

private:
    std::vector<std::pair<std::string, int32_t>> m_Started;
};

// The process's configuration backend: the software one unless set.
PlatformNetConfig* PlatformGetNetConfig();
void PlatformSetNetConfig(PlatformNetConfig* config);
PlatformSoftwareNetConfig* PlatformGetSoftwareNetConfig();

// ---- socket wrappers (IPv4)

int PlatformLinkSocket(int type);  // SOCK_DGRAM or SOCK_STREAM; -1 on failure
int PlatformLinkBind(int fd, const sockaddr_in* address);
int PlatformLinkListen(int fd, int backlog);
int PlatformLinkAccept(int fd, sockaddr_in* address);
int PlatformLinkConnect(int fd, const sockaddr_in* address);
long PlatformLinkSend(int fd, const void* data, size_t size);
long PlatformLinkSendTo(int fd, const void* data, size_t size, const sockaddr_in* address);
long PlatformLinkRecv(int fd, void* data, size_t size);
long PlatformLinkRecvFrom(int fd, void* data, size_t size, sockaddr_in* from);
int PlatformLinkSetNonBlocking(int fd);  // replaces the status flags with O_NONBLOCK
int PlatformLinkClose(int fd);
// Sends small TCP segments at once: the lock-step cannot wait for Nagle's
// coalescing of a frame's few packets.
int PlatformLinkSetNoDelay(int fd);
// The port a socket is bound to; 0 when unknown.
int32_t PlatformLinkLocalPort(int fd);
// Fills an IPv4 address from dotted text ("" = any address); false when the
// text is no address.
bool PlatformLinkMakeAddress(sockaddr_in* address, const std::string& text, int32_t port);
// Gives the processor away between non-blocking reads of a busy wait.
void PlatformLinkYield();
// Replaces what PlatformLinkYield does (nullptr: give the processor away).
// For test drivers: on a machine crowded with busy processes each give-away
// can last a scheduler slice, so a wait counted in reads would take minutes.
void PlatformLinkSetYield(void (*yield)());

// ---- fault hook

class PlatformLinkFaultHook {
public:
    // Arms the hook: the datagram count restarts at 0.
    void Configure(const PlatformLinkFaultSettings& settings);
    // Applies the fault to an outgoing datagram (data holds room for 1,024
    // bytes); returns false when it must not be sent.
    bool OnSend(uint8_t* data, size_t* size);
    // False once the line is cut: nothing is read.
    bool ReceiveAllowed() const { return !m_Cut; }
    bool HasFired() const { return m_Fired; }
    const PlatformLinkFaultSettings& Settings() const { return m_Settings; }

private:
    uint32_t NextRandom();

    PlatformLinkFaultSettings m_Settings;
    int64_t m_Count = 0;
    uint32_t m_State = 1;
    bool m_Fired = false;
    bool m_Cut = false;
};

// ---- TCP stream splitting

// Cuts a byte stream into the datagrams the sender wrote: each is the 8-byte
// header {sequence, size} and size more bytes (size from the header,
// little-endian). A header whose size cannot be a datagram (below 4 or above
// the largest datagram) hands out what is buffered, up to the limit, as one
// datagram that the protocol then rejects, and drops the rest of the stream.
class PlatformStreamSplitter {
public:
    static constexpr size_t kMaxDatagram = 999;

    void Append(const uint8_t* data, size_t size);
    // Copies the next whole datagram (at most `capacity` bytes) and returns
    // its length; 0 while none is complete.
    size_t Next(uint8_t* out, size_t capacity);
    size_t Buffered() const { return m_Buffer.size(); }
    void Clear() { m_Buffer.clear(); }

private:
    std::vector<uint8_t> m_Buffer;
};
