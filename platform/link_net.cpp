/*
 * Wraps the IPv4 socket calls of the link, sets interface addresses through a replaceable backend,
 * and holds two tools for link traffic. The fault hook alters or suppresses one chosen send in a
 * repeatable way, driven by its settings and seed. The splitter collects stream bytes and cuts
 * them back into datagrams by the size word in their header. Both read header words as
 * little-endian through the same two helpers. The network backend, the yield function and the
 * software configuration are shared by the whole process.
 */
#include "platform/link_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {

struct FaultName {
    PlatformLinkFaultKind kind;
    const char* name;
};

// Serves the lookup in both directions, so a new fault kind needs a row here to be selectable by
// name.
constexpr FaultName kFaultNames[] = {
    {PlatformLinkFaultKind::None, "none"},         {PlatformLinkFaultKind::Drop, "drop"},
    {PlatformLinkFaultKind::Truncate, "truncate"}, {PlatformLinkFaultKind::Gap, "gap"},
    {PlatformLinkFaultKind::ShortRead, "short"},   {PlatformLinkFaultKind::WrongLength, "length"},
    {PlatformLinkFaultKind::BadType, "type"},      {PlatformLinkFaultKind::BadSize, "size"},
    {PlatformLinkFaultKind::Cut, "cut"},
};

PlatformSoftwareNetConfig g_SoftwareNetConfig;
PlatformNetConfig* g_NetConfig = nullptr;

// Built from single bytes, so neither alignment nor the host's byte order matters.
uint32_t LoadLe32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void StoreLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool PlatformLinkFaultFromName(const std::string& name, PlatformLinkFaultKind* kind) {
    for (const FaultName& entry : kFaultNames) {
        if (name == entry.name) {
            *kind = entry.kind;
            return true;
        }
    }
    // An unknown name leaves *kind as it was.
    return false;
}

const char* PlatformLinkFaultName(PlatformLinkFaultKind kind) {
    for (const FaultName& entry : kFaultNames) {
        if (entry.kind == kind) return entry.name;
    }
    return "none";
}

bool PlatformSoftwareNetConfig::SetAddress(const std::string& interfaceName, const std::string& address,
                                           const std::string& netmask) {
    // Only records the command line that would have been run and reports success; no interface is
    // touched.
    m_Requests.push_back("ifconfig " + interfaceName + " " + address + " netmask " + netmask);
    return true;
}

bool PlatformRealNetConfig::SetAddress(const std::string& interfaceName, const std::string& address,
                                       const std::string& netmask) {
    // A fixed argument list: nothing here is read as a shell line.
    std::string args[] = {"ifconfig", interfaceName, address, "netmask", netmask};
    // Five arguments and a closing null, which ends the list for posix_spawnp. The pointers refer
    // to the strings in args, which must live until the spawn returns.
    char* argv[6] = {};
    for (int i = 0; i < 5; ++i) argv[i] = args[i].data();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ifconfig", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    // Blocks until ifconfig has ended and also reaps the child, which would otherwise remain as a
    // zombie.
    if (waitpid(pid, &status, 0) != pid) return false;
    // A child ended by a signal counts as failure, just like a nonzero exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A null backend selects the software one, so callers always get a usable pointer.
PlatformNetConfig* PlatformGetNetConfig() { return g_NetConfig ? g_NetConfig : &g_SoftwareNetConfig; }
void PlatformSetNetConfig(PlatformNetConfig* config) { g_NetConfig = config; }
PlatformSoftwareNetConfig* PlatformGetSoftwareNetConfig() { return &g_SoftwareNetConfig; }

int PlatformLinkSocket(int type) { return socket(AF_INET, type, 0); }

int PlatformLinkBind(int fd, const sockaddr_in* address) {
    return bind(fd, reinterpret_cast<const sockaddr*>(address), sizeof *address);
}

int PlatformLinkListen(int fd, int backlog) { return listen(fd, backlog); }

int PlatformLinkAccept(int fd, sockaddr_in* address) {
    socklen_t length = sizeof *address;
    return accept(fd, reinterpret_cast<sockaddr*>(address), &length);
}

int PlatformLinkConnect(int fd, const sockaddr_in* address) {
    return connect(fd, reinterpret_cast<const sockaddr*>(address), sizeof *address);
}

// With MSG_NOSIGNAL a closed peer shows up as an error result instead of raising SIGPIPE, which
// would end the process by default.
long PlatformLinkSend(int fd, const void* data, size_t size) { return send(fd, data, size, MSG_NOSIGNAL); }

long PlatformLinkSendTo(int fd, const void* data, size_t size, const sockaddr_in* address) {
    return sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(address), sizeof *address);
}

long PlatformLinkRecv(int fd, void* data, size_t size) { return recv(fd, data, size, 0); }

long PlatformLinkRecvFrom(int fd, void* data, size_t size, sockaddr_in* from) {
    socklen_t length = sizeof *from;
    // Cleared first so that the sender reads as zeros when the call fills in no address.
    std::memset(from, 0, sizeof *from);
    return recvfrom(fd, data, size, 0, reinterpret_cast<sockaddr*>(from), &length);
}

int PlatformLinkSetNonBlocking(int fd) { return fcntl(fd, F_SETFL, O_NONBLOCK); }

int PlatformLinkClose(int fd) { return close(fd); }

int PlatformLinkSetNoDelay(int fd) {
    const int yes = 1;
    // Turns off Nagle's algorithm, so small writes are not held back to be merged.
    return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Gives the port the system picked after a bind to port 0, in host byte order; 0 also stands for
// failure.
int32_t PlatformLinkLocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

bool PlatformLinkMakeAddress(sockaddr_in* address, const std::string& text, int32_t port) {
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<uint16_t>(port));
    // Empty text means every local interface. Anything else must be a dotted IPv4 address, as
    // inet_pton does not resolve host names.
    if (text.empty()) {
        address->sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, text.c_str(), &address->sin_addr) == 1;
}

namespace {
void (*g_LinkYield)() = nullptr;
}  // namespace

void PlatformLinkYield() {
    if (g_LinkYield) {
        g_LinkYield();
    } else {
        sched_yield();
    }
}

void PlatformLinkSetYield(void (*yield)()) { g_LinkYield = yield; }

void PlatformLinkFaultHook::Configure(const PlatformLinkFaultSettings& settings) {
    m_Settings = settings;
    m_Count = 0;
    // Xorshift can never leave the state 0, so a seed of 0 is replaced by 1.
    m_State = settings.seed ? settings.seed : 1;
    m_Fired = false;
    m_Cut = false;
}

uint32_t PlatformLinkFaultHook::NextRandom() {
    // xorshift32: small, seeded, the same on every host.
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return m_State;
}

// Returns false when the datagram must not be sent; otherwise the caller sends the possibly
// changed data with the new size.
bool PlatformLinkFaultHook::OnSend(uint8_t* data, size_t* size) {
    // A cut is permanent: every later send is suppressed until Configure is called again.
    if (m_Cut) return false;
    if (m_Settings.kind == PlatformLinkFaultKind::None || m_Settings.at < 0 || m_Fired) return true;
    // Counts from 0, so at = 2 lets two sends through and strikes the third. After that m_Fired
    // keeps the fault from repeating.
    if (m_Count++ != m_Settings.at) return true;
    m_Fired = true;
    switch (m_Settings.kind) {
        case PlatformLinkFaultKind::None:
            return true;
        case PlatformLinkFaultKind::Drop:
            return false;
        case PlatformLinkFaultKind::Cut:
            m_Cut = true;
            return false;
        case PlatformLinkFaultKind::Truncate:
            // Leaves between 1 and size - 1 bytes: 20 becomes 1 to 19. A single byte cannot be
            // shortened and passes unchanged.
            if (*size > 1) *size = 1 + NextRandom() % (*size - 1);
            return true;
        case PlatformLinkFaultKind::ShortRead:
            *size = 1 + NextRandom() % 11;
            return true;
        case PlatformLinkFaultKind::WrongLength: {
            const size_t extra = 1 + NextRandom() % 8;
            // Appends in place, so the caller's buffer needs room for up to 1024 bytes, beyond the
            // size passed in.
            for (size_t i = 0; i < extra && *size < 1024; ++i) data[(*size)++] = static_cast<uint8_t>(NextRandom());
            return true;
        }
        case PlatformLinkFaultKind::Gap:
            // Moves the first word ahead by 1 to 4, so 7 becomes 8 to 11.
            if (*size >= 4) StoreLe32(data, LoadLe32(data) + 1 + NextRandom() % 4);
            return true;
        case PlatformLinkFaultKind::BadType:
            if (*size >= 12) StoreLe32(data + 8, 24 + NextRandom() % 1000);
            return true;
        case PlatformLinkFaultKind::BadSize:
            // The header claims 1 to 16 bytes more than before, while the number of bytes sent
            // stays the same.
            if (*size >= 8) StoreLe32(data + 4, LoadLe32(data + 4) + 1 + NextRandom() % 16);
            return true;
    }
    return true;
}

void PlatformStreamSplitter::Append(const uint8_t* data, size_t size) {
    m_Buffer.insert(m_Buffer.end(), data, data + size);
}

// One Append may complete several datagrams, so call this until it returns 0.
size_t PlatformStreamSplitter::Next(uint8_t* out, size_t capacity) {
    // The size word occupies bytes 4 to 7 and cannot be read before eight bytes have arrived.
    if (m_Buffer.size() < 8) return 0;
    const uint32_t size = LoadLe32(m_Buffer.data() + 4);
    size_t length = 0;
    bool resync = false;
    if (size < 4 || size > kMaxDatagram - 8) {
        // No datagram can start here: hand the bytes on to be rejected.
        length = m_Buffer.size() < kMaxDatagram ? m_Buffer.size() : kMaxDatagram;
        resync = true;
    } else {
        // The size word leaves out the first eight bytes: a value of 20 means 28 bytes in all.
        length = size + 8;
        if (m_Buffer.size() < length) return 0;
    }
    // A datagram longer than the capacity is cut in the output but still removed whole below,
    // which keeps the next one aligned.
    const size_t copied = length < capacity ? length : capacity;
    std::memcpy(out, m_Buffer.data(), copied);
    if (resync) {
        // With a bad size word the next boundary is unknown, so everything buffered goes,
        // including bytes that were not copied out.
        m_Buffer.clear();
    } else {
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + static_cast<long>(length));
    }
    return copied;
}
