#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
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

// Sets an interface's address: the real backend runs "ifconfig" with a fixed
// argument list (no shell); the software backend records the request.
class PlatformNetConfig {
public:
    virtual ~PlatformNetConfig() = default;
    // Returns true when the set-up ran (or was recorded).
    virtual bool SetAddress(const std::string& interfaceName, const std::string& address,
                            const std::string& netmask) = 0;
};

class PlatformSoftwareNetConfig : public PlatformNetConfig {
public:
    bool SetAddress(const std::string& interfaceName, const std::string& address, const std::string& netmask) override;
    // Each request as "ifconfig <interface> <address> netmask <mask>".
    const std::vector<std::string>& Requests() const { return m_Requests; }

private:
    std::vector<std::string> m_Requests;
};

class PlatformRealNetConfig : public PlatformNetConfig {
public:
    bool SetAddress(const std::string& interfaceName, const std::string& address, const std::string& netmask) override;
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
