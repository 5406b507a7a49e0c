// The software backend of the network configuration: records the changes
// and simulates eth0's state and the DHCP clients (platform/link_net.h).
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>

#include "platform/link_net.h"
#include "platform/system_paths.h"

namespace {

std::string Dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{};
    value.s_addr = address;
    inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

constexpr char kResolverPath[] = "/etc/resolv.conf";

// Puts a space before each word, so the result can follow a command name directly: {"-k", "eth0"}
// gives " -k eth0", and an empty list adds nothing.
std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += " " + word;
    return text;
}

}  // namespace

// Looks up the error set for an operation name; 0 lets the caller go on. Operations test this
// before they record or change anything, so a forced failure adds nothing to m_Requests and leaves
// the simulated state as it was.
int PlatformSoftwareNetConfig::Failure(const char* operation) const {
    for (const auto& failure : m_Failures) {
        if (failure.first == operation) return failure.second;
    }
    return 0;
}

// A second call for the same name replaces the error, so passing 0 makes the operation succeed
// again. The name must equal the literal the operation tests, such as "setaddr"; "resolver" covers
// both writing and removing.
void PlatformSoftwareNetConfig::FailOperation(const std::string& operation, int error) {
    for (auto& failure : m_Failures) {
        if (failure.first == operation) {
            failure.second = error;
            return;
        }
    }
    m_Failures.emplace_back(operation, error);
}

// Replaces the entry or adds one, which keeps a single entry per name. The setters fetch the whole
// state with GetInterface, change one field and store it here, so the other fields survive.
void PlatformSoftwareNetConfig::SetInterface(const std::string& interfaceName, const Interface& state) {
    for (auto& entry : m_Interfaces) {
        if (entry.first == interfaceName) {
            entry.second = state;
            return;
        }
    }
    m_Interfaces.emplace_back(interfaceName, state);
}

// Returns a copy. An unknown name gives a default Interface and no error, which lets a setter
// build up an interface that was never set before.
PlatformSoftwareNetConfig::Interface PlatformSoftwareNetConfig::GetInterface(const std::string& interfaceName) const {
    for (const auto& entry : m_Interfaces) {
        if (entry.first == interfaceName) return entry.second;
    }
    return Interface{};
}

void PlatformSoftwareNetConfig::Reset() {
    m_Requests.clear();
    m_Interfaces.clear();
    m_Failures.clear();
    m_Clients.clear();
    // Pids count from 4001 again, so a pid obtained before the reset may later belong to another
    // client.
    m_NextPid = 4001;
    // While this is false, ReadResolver takes its text from the system's file and not from the
    // recorded one.
    m_ResolverChanged = false;
    m_ResolverPresent = false;
    m_ResolverText.clear();
}

int PlatformSoftwareNetConfig::GetFlags(const std::string& interfaceName, uint32_t* flags) {
    if (int error = Failure("getflags")) return error;
    *flags = GetInterface(interfaceName).flags;
    return 0;
}

int PlatformSoftwareNetConfig::SetFlags(const std::string& interfaceName, uint32_t flags) {
    if (int error = Failure("setflags")) return error;
    // The longest text, "0xFFFFFFFF", needs 11 bytes with its terminator. Flags of 4163 are
    // recorded as "0x1043".
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", flags);
    m_Requests.push_back("setflags " + interfaceName + " " + text);
    Interface state = GetInterface(interfaceName);
    state.flags = flags;
    SetInterface(interfaceName, state);
    return 0;
}

int PlatformSoftwareNetConfig::GetInterfaceAddress(const std::string& interfaceName, uint32_t* address) {
    if (int error = Failure("getaddr")) return error;
    *address = GetInterface(interfaceName).address;
    return 0;
}

int PlatformSoftwareNetConfig::SetInterfaceAddress(const std::string& interfaceName, uint32_t address) {
    if (int error = Failure("setaddr")) return error;
    m_Requests.push_back("setaddr " + interfaceName + " " + Dotted(address));
    Interface state = GetInterface(interfaceName);
    state.address = address;
    SetInterface(interfaceName, state);
    return 0;
}

int PlatformSoftwareNetConfig::GetNetmask(const std::string& interfaceName, uint32_t* netmask) {
    if (int error = Failure("getmask")) return error;
    *netmask = GetInterface(interfaceName).netmask;
    return 0;
}

int PlatformSoftwareNetConfig::SetNetmask(const std::string& interfaceName, uint32_t netmask) {
    if (int error = Failure("setmask")) return error;
    m_Requests.push_back("setmask " + interfaceName + " " + Dotted(netmask));
    Interface state = GetInterface(interfaceName);
    state.netmask = netmask;
    SetInterface(interfaceName, state);
    return 0;
}

int PlatformSoftwareNetConfig::DeleteRoute(const std::string& interfaceName, uint32_t destination, uint32_t netmask) {
    if (int error = Failure("delroute")) return error;
    m_Requests.push_back("delroute " + interfaceName + " " +
                         (destination == 0 ? std::string("default") : Dotted(destination) + "/" + Dotted(netmask)));
    return 0;
}

int PlatformSoftwareNetConfig::AddDefaultRoute(const std::string& interfaceName, uint32_t gateway) {
    if (int error = Failure("addroute")) return error;
    m_Requests.push_back("addroute " + interfaceName + " default gw " + Dotted(gateway));
    return 0;
}

// The index advances only past an entry that stays, because erasing moves the next client into the
// current position and it must be tested as well.
void PlatformSoftwareNetConfig::StopClients(const std::string& interfaceName) {
    for (size_t i = 0; i < m_Clients.size();) {
        if (m_Clients[i].interfaceName == interfaceName) {
            m_Clients.erase(m_Clients.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

int PlatformSoftwareNetConfig::RunDhcpClient(const std::vector<std::string>& arguments) {
    // A positive error, such as 5, comes back as -1, the value of a program that could not run; a
    // negative one is passed on unchanged.
    if (int error = Failure("dhcpcd")) return error > 0 ? -1 : error;
    m_Requests.push_back("dhcpcd" + Join(arguments));
    // "-k" asks the interface's client to release its lease and end.
    bool stop = false;
    std::string interfaceName;
    for (const std::string& argument : arguments) {
        if (argument == "-k") {
            stop = true;
        } else if (!argument.empty() && argument[0] != '-') {
            // The last argument that is not an option counts as the interface: {"-k", "eth0"}
            // stops the clients of eth0.
            interfaceName = argument;
        }
    }
    if (stop) StopClients(interfaceName);
    return 0;
}

int PlatformSoftwareNetConfig::StartDhcpClient(const std::string& interfaceName,
                                               const std::vector<std::string>& options) {
    if (int error = Failure("start")) return error;
    m_Requests.push_back("start dhcpcd" + Join(options) + " " + interfaceName);
    // Earlier clients of the interface stay in the list, so one interface can have several until
    // StopClients removes them together.
    m_Clients.push_back({interfaceName, m_NextPid++});
    return 0;
}

// Places a client as if it had been running beforehand: no request is recorded and no forced
// failure applies.
int32_t PlatformSoftwareNetConfig::AddRunningClient(const std::string& interfaceName) {
    m_Clients.push_back({interfaceName, m_NextPid++});
    return m_Clients.back().pid;
}

// New clients go to the end of the list, so with several on one interface this is the oldest one's
// pid; 0 means none is running.
int32_t PlatformSoftwareNetConfig::StartedDhcpClient(const std::string& interfaceName) {
    for (const Client& client : m_Clients) {
        if (client.interfaceName == interfaceName) return client.pid;
    }
    return 0;
}

bool PlatformSoftwareNetConfig::IsDhcpClient(int32_t pid) {
    for (const Client& client : m_Clients) {
        if (client.pid == pid) return true;
    }
    return false;
}

int PlatformSoftwareNetConfig::SignalProcess(int32_t pid, int signal) {
    if (int error = Failure("kill")) return error;
    bool found = false;
    for (size_t i = 0; i < m_Clients.size(); ++i) {
        if (m_Clients[i].pid == pid) {
            m_Requests.push_back("kill " + std::to_string(pid) + " " + std::to_string(signal));
            // Copied because StopClients erases from m_Clients while it compares: a reference to
            // the element's own name would change or dangle under it. The index is stale
            // afterwards too, hence the break.
            const std::string name = m_Clients[i].interfaceName;
            StopClients(name);
            found = true;
            break;
        }
    }
    return found ? 0 : ESRCH;
}

bool PlatformSoftwareNetConfig::ReadResolver(std::string* text) {
    // After the first write or removal the recorded text answers in place of the file; a removed
    // resolver gives empty text and false.
    if (m_ResolverChanged) {
        *text = m_ResolverText;
        return m_ResolverPresent;
    }
    return PlatformReadTextFile(PlatformSystemPath(kResolverPath), text);
}

int PlatformSoftwareNetConfig::WriteResolver(const std::string& text) {
    if (int error = Failure("resolver")) return error;
    m_Requests.push_back("resolver write " + text);
    m_ResolverChanged = true;
    m_ResolverPresent = true;
    m_ResolverText = text;
    return 0;
}

int PlatformSoftwareNetConfig::RemoveResolver() {
    if (int error = Failure("resolver")) return error;
    m_Requests.push_back("resolver remove");
    m_ResolverChanged = true;
    m_ResolverPresent = false;
    m_ResolverText.clear();
    return 0;
}
