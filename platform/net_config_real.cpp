// The real backend of the network configuration: socket ioctls on the
// interface, the routing table and the "dhcpcd" program. Installed only with
// REAL_NETWORK (platform/link_net.h); never in tests.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/link_net.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"

// POSIX leaves this declaration to the program; StartDhcpClient passes it on, so the client runs
// with this process's environment.
extern char** environ;

namespace {

constexpr char kResolverPath[] = "/etc/resolv.conf";

// One ioctl on a fresh datagram socket; 0 or errno.
int InterfaceIoctl(unsigned long request, void* argument) {
    // The socket is only a handle for the ioctl and carries no traffic; close-on-exec keeps a
    // program started meanwhile from inheriting it.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int result = ioctl(fd, request, argument);
    // Saved before close, which may overwrite errno.
    const int error = result < 0 ? errno : 0;
    close(fd);
    return error;
}

// Rejects names that leave no room for the terminator in ifr_name: with IFNAMSIZ 16, 15 characters
// still fit. The zeroed request supplies that terminator, and callers report false as ENODEV.
bool FillRequest(ifreq* request, const std::string& interfaceName) {
    std::memset(request, 0, sizeof *request);
    if (interfaceName.size() >= IFNAMSIZ) return false;
    std::memcpy(request->ifr_name, interfaceName.c_str(), interfaceName.size());
    return true;
}

// Stores an address already in network byte order, so nothing is swapped. Copying the bytes avoids
// accessing a sockaddr through a pointer to another type.
void SetInet(sockaddr* target, uint32_t address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    std::memcpy(target, &in, sizeof in);
}

uint32_t GetInet(const sockaddr* source) {
    sockaddr_in in{};
    std::memcpy(&in, source, sizeof in);
    return in.sin_addr.s_addr;
}

int RouteRequest(unsigned long request, const std::string& interfaceName, uint32_t destination, uint32_t netmask,
                 uint32_t gateway, uint16_t flags) {
    rtentry route{};
    SetInet(&route.rt_dst, destination);
    SetInet(&route.rt_genmask, netmask);
    SetInet(&route.rt_gateway, gateway);
    route.rt_flags = flags;
    // rt_dev is a non-const char*, hence a local copy, which has to live until the ioctl returns.
    std::string device = interfaceName;
    route.rt_dev = device.data();
    return InterfaceIoctl(request, &route);
}

}  // namespace

int PlatformRealNetConfig::GetFlags(const std::string& interfaceName, uint32_t* flags) {
    ifreq request;
    if (!FillRequest(&request, interfaceName)) return ENODEV;
    const int error = InterfaceIoctl(SIOCGIFFLAGS, &request);
    // ifr_flags is a signed short: without the step through uint16_t, a set bit 15 would spread
    // upward, turning 0x9043 into 0xFFFF9043.
    if (error == 0) *flags = static_cast<uint16_t>(request.ifr_flags);
    return error;
}

int PlatformRealNetConfig::SetFlags(const std::string& interfaceName, uint32_t flags) {
    ifreq request;
    if (!FillRequest(&request, interfaceName)) return ENODEV;
    // Sends the whole flag word, not a change to it, so switching one bit means starting from the
    // value GetFlags gave. Bits above 15 are dropped.
    request.ifr_flags = static_cast<short>(flags);
    return InterfaceIoctl(SIOCSIFFLAGS, &request);
}

int PlatformRealNetConfig::GetInterfaceAddress(const std::string& interfaceName, uint32_t* address) {
    ifreq request;
    if (!FillRequest(&request, interfaceName)) return ENODEV;
    request.ifr_addr.sa_family = AF_INET;
    const int error = InterfaceIoctl(SIOCGIFADDR, &request);
    if (error == 0) *address = GetInet(&request.ifr_addr);
    return error;
}

int PlatformRealNetConfig::SetInterfaceAddress(const std::string& interfaceName, uint32_t address) {
    ifreq request;
    if (!FillRequest(&request, interfaceName)) return ENODEV;
    SetInet(&request.ifr_addr, address);
    return InterfaceIoctl(SIOCSIFADDR, &request);
}

int PlatformRealNetConfig::GetNetmask(const std::string& interfaceName, uint32_t* netmask) {
    ifreq request;
    if (!FillRequest(&request, interfaceName)) return ENODEV;
    request.ifr_addr.sa_family = AF_INET;
    const int error = InterfaceIoctl(SIOCGIFNETMASK, &request);
    // ifr_netmask and ifr_addr are members of one union, which is why setting the family through
    // ifr_addr above also serves this request.
    if (error == 0) *netmask = GetInet(&request.ifr_netmask);
    return error;
}

int PlatformRealNetConfig::SetNetmask(const std::string& interfaceName, uint32_t netmask) {
    ifreq request;
    if (!FillRequest(&request, interfaceName)) return ENODEV;
    SetInet(&request.ifr_netmask, netmask);
    return InterfaceIoctl(SIOCSIFNETMASK, &request);
}

int PlatformRealNetConfig::DeleteRoute(const std::string& interfaceName, uint32_t destination, uint32_t netmask) {
    return RouteRequest(SIOCDELRT, interfaceName, destination, destination == 0 ? 0 : netmask, 0, 0);
}

int PlatformRealNetConfig::AddDefaultRoute(const std::string& interfaceName, uint32_t gateway) {
    // The kernel accepts a gateway only if it can already reach it, so the interface must be up
    // with its address and mask set first.
    return RouteRequest(SIOCADDRT, interfaceName, 0, 0, gateway, RTF_UP | RTF_GATEWAY);
}

int PlatformRealNetConfig::RunDhcpClient(const std::vector<std::string>& arguments) {
    // The pointers refer to the caller's strings, which outlive this call; {"-k", "eth0"} becomes
    // dhcpcd -k eth0 plus the closing null.
    std::vector<const char*> argv{"dhcpcd"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return PlatformRunProgram(argv.data());
}

int PlatformRealNetConfig::StartDhcpClient(const std::string& interfaceName, const std::vector<std::string>& options) {
    // Its own session, standard streams on /dev/null; our descriptors are
    // close-on-exec, so the client holds none of them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> words{"dhcpcd"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(interfaceName);
    // posix_spawnp wants writable char pointers, so they point into the copies in words. They are
    // taken only once words is complete, as a later push_back could move the strings and leave
    // them dangling.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns the error number itself rather than setting errno.
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return error;
    // Kept so that StartedDhcpClient can find the client and collect its exit status; a second
    // start for the same interface adds another entry.
    m_Started.emplace_back(interfaceName, pid);
    return 0;
}

// Checks the clients of all interfaces on each call, not just the one asked about, so ended ones
// don't linger as zombies. If several still run for the interface, the latest started wins.
int32_t PlatformRealNetConfig::StartedDhcpClient(const std::string& interfaceName) {
    int32_t found = 0;
    for (size_t i = 0; i < m_Started.size();) {
        int status = 0;
        // Reaps a client that has ended (or gone to the background).
        if (waitpid(m_Started[i].second, &status, WNOHANG) != 0) {
            // The next entry slides into position i, so i stays put.
            m_Started.erase(m_Started.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (m_Started[i].first == interfaceName) found = m_Started[i].second;
        ++i;
    }
    return found;
}

bool PlatformRealNetConfig::IsDhcpClient(int32_t pid) {
    // Signal 0 sends nothing and only tests that the pid exists; EPERM means it does, but belongs
    // to another user.
    if (pid <= 0 || (kill(pid, 0) != 0 && errno != EPERM)) return false;
    // A pid file can outlive its process and the pid be reused: the command
    // line must still be the client's.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    // Zero-filled and read one byte short, so the text stays terminated; only the first 255 bytes
    // of the command line are searched.
    char line[256] = {};
    const size_t got = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    for (size_t i = 0; i < got; ++i) {
        // The kernel separates the arguments with NUL bytes, at which strstr would stop. With
        // spaces instead, a client run as "/bin/sh /sbin/dhcpcd" is found too.
        if (line[i] == '\0') line[i] = ' ';
    }
    return std::strstr(line, "dhcpcd") != nullptr;
}

int PlatformRealNetConfig::SignalProcess(int32_t pid, int signal) {
    // kill takes 0 and negative pids as process groups, so a bad pid could otherwise signal many
    // processes, this one included.
    if (pid <= 0) return ESRCH;
    return kill(pid, signal) == 0 ? 0 : errno;
}

bool PlatformRealNetConfig::ReadResolver(std::string* text) {
    return PlatformReadTextFile(PlatformSystemPath(kResolverPath), text);
}

int PlatformRealNetConfig::WriteResolver(const std::string& text) {
    const std::string path = PlatformSystemPath(kResolverPath);
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    if (!file) return errno ? errno : EINVAL;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so the file is closed even after a short write; it also
    // flushes the buffer, so a full disk may show up only here.
    return std::fclose(file) == 0 && ok ? 0 : EIO;
}

int PlatformRealNetConfig::RemoveResolver() {
    const std::string path = PlatformSystemPath(kResolverPath);
    if (path.empty()) return EINVAL;
    // A file that is already gone counts as removed, so repeated calls return 0.
    return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}
