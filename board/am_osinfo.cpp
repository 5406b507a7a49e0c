/*
 * Collects facts about the machine from files under /proc and /boot, from lspci and from the
 * baseboard, and reads or changes the settings of eth0. Text passes through the small splitters at
 * the top and ends in fixed, zero-terminated fields. The network half works from the DHCP status,
 * which decides how a client is stopped and whether an address is read at all. A static switch
 * runs in a fixed order: stop the client, delete routes, remove the resolver file, set the
 * address, then add gateway and name servers.
 */
#include "board/am_osinfo.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>

#include "board/am_misc.h"
#include "board/bc_cmd.h"
#include "board/bc_lib.h"
#include "framework/ko_print.h"
#include "platform/link_net.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"

const char amOsinfoVersionText[] = "amOsinfo Ver.0.22 Build:" __DATE__ " " __TIME__;

namespace {

constexpr char SOURCE[] = "am_osinfo";
constexpr char ETH0[] = "eth0";
constexpr char PID_FILE[] = "/var/run/dhcpcd-eth0.pid";
constexpr size_t ROUTE_LIMIT = 10 * 1024;
constexpr size_t LSPCI_LIMIT = 64 * 1024;
// 0.0.0.1 as stored in network order.
constexpr uint32_t PLACEHOLDER_ADDRESS = 0x01000000;

// Above 0, failure messages go to stderr; return values do not depend on it. The log of deleted
// routes and the printf messages of amOsinfoGetNetworkProperty ignore it.
int g_LogLevel = 0;

PlatformNetConfig* Net() { return PlatformGetNetConfig(); }

bool ReadSystemFile(const char* path, std::string* text, size_t limit = 1 << 20) {
    return PlatformReadTextFile(PlatformSystemPath(path), text, limit);
}

// A final line feed adds no extra line: "a\nb" and "a\nb\n" both give two. Empty lines inside the
// text are kept, so index plus one is the line number, which amOsinfoGraphicsCard relies on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Blank-separated fields (blanks: spaces and tabs).
std::vector<std::string> Fields(const std::string& line) {
    // A carriage return also counts as a blank, so it never sticks to the last field of a line.
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // After trailing blanks start equals i, and the test keeps an empty field out.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Copies text into a fixed field, cut to fit with its zero byte.
void CopyText(char* field, size_t size, const std::string& text) {
    // size must be at least 1, since size - 1 would wrap at 0. A 64-byte field keeps up to 63
    // characters.
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// Without a line feed find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Accepts one to eight characters, so the result fits 32 bits even where unsigned long is wider.
// value is written only on success.
bool ParseHex32(const std::string& field, uint32_t* value) {
    if (field.empty() || field.size() > 8) return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(field.c_str(), &end, 16);
    // strtoul stops at the first character that is no hex digit; anything left over, as in "12G4",
    // rejects the field.
    if (*end != '\0') return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

}  // namespace

std::string amOsinfoSoundLines(const std::string& lspci, const char* pattern) {
    std::string out;
    for (const std::string& line : Lines(lspci)) {
        if (line.find(pattern) == std::string::npos) continue;
        if (line.find('%') == std::string::npos) {
            out += line + "\n";
            continue;
        }
        size_t start = 0;
        // Two steps past a '%' reach the third field: "a%b%c%d" gives "c". With a single '%' start
        // ends as npos and the line adds just a line feed.
        for (int field = 1; field < 3 && start != std::string::npos; ++field) {
            start = line.find('%', start);
            if (start != std::string::npos) ++start;
        }
        // When no further '%' follows, npos - start is still longer than the rest, so the field
        // runs to the end of the line.
        out += (start == std::string::npos ? std::string() : line.substr(start, line.find('%', start) - start)) + "\n";
    }
    return out;
}

std::string amOsinfoGraphicsCard(const std::string& pci) {
    const std::vector<std::string> lines = Lines(pci);
    // The bound leaves out the last line, because a match needs a line after it.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find("Bus  1, device   0, function  0:") == std::string::npos) continue;
        const std::vector<std::string> fields = Fields(std::to_string(i + 2) + "-" + lines[i + 1]);
        return fields.size() >= 6 ? fields[5] : std::string();
    }
    return std::string();
}

namespace {

std::string GraphicsBios(const std::string& card) {
    for (const std::string& line : Lines(card)) {
        if (line.find("Video BIOS:") == std::string::npos) continue;
        const size_t tab = line.find('\t');
        // The value starts two characters after the tab. substr throws for a position beyond the
        // end, so a line that stops right after the tab gives an empty text instead.
        if (tab == std::string::npos || tab + 2 > line.size()) return std::string();
        return line.substr(tab + 2);
    }
    return std::string();
}

// The return value tells only whether the file could be read; unusable content still returns 1,
// with pid 0. amOsinfoKillDhcpEth0 needs just the file, while the status query also needs a valid
// pid.
int ReadPidFile(int32_t* pid) {
    std::string text;
    if (!ReadSystemFile(PID_FILE, &text, 64)) return 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    *pid = value > 0 && value < 0x7FFFFFFF ? static_cast<int32_t>(value) : 0;
    return 1;
}

void SleepTenths(int tenths) { amMiscSleepUsec(static_cast<int64_t>(tenths) * 100000); }

// Step 1 of the static switch: a running client is stopped.
int StopClient(int status, int32_t pid) {
    if (status == 0) {
        Net()->RunDhcpClient({ETH0, "-k"});
        // The pauses grow from 0 to 2.9 s, 43.5 s together besides the status checks. The first
        // check comes at once, and the result is 0 even when all polls are used up.
        for (int poll = 0; poll < 30; ++poll) {
            if (amOsinfoGetDhcpStatusEth0() == -1) break;
            SleepTenths(poll);
        }
        return 0;
    }
    // This client has no pid file yet, so the pid from the status query is signalled directly. A
    // failed signal is logged and does not stop the switch.
    if (status == -2) {
        const int error = Net()->SignalProcess(pid, SIGTERM);
        if (error != 0 && g_LogLevel > 0) std::fprintf(stderr, "%s: kill %d returns %d?\n", SOURCE, pid, -1);
        return 0;
    }
    if (status == -1) return 0;
    if (g_LogLevel > 0) std::fprintf(stderr, "%s: non-defined status code\n", SOURCE);
    // For any other status the caller gives up before it touches routes or address.
    return -1;
}

// Works on a snapshot of the table, so deleting does not disturb the loop. The first failed delete
// ends it, and the caller goes on either way.
void DeleteRoutes() {
    std::string text;
    ReadSystemFile("/proc/net/route", &text, ROUTE_LIMIT);
    bool seen = false;
    for (const AmOsinfoRoute& route : amOsinfoParseRoutes(text, ETH0)) {
        // Serves only the closing message: it notes that some route had a mask or a gateway.
        if (route.netmask != 0 || route.gateway != 0) seen = true;
        // Bit 0 is the kernel's "route is up" flag; other routes are left alone.
        if ((route.flags & 1) == 0) continue;
        // These two lines print whatever the level: the operator's log of
        // what was removed.
        if (route.destination != 0) {
            std::fprintf(stderr, "%s:%s: destination %08X netmask %08X\n", SOURCE, "DeleteRouteEth0", route.destination,
                         route.netmask);
        } else {
            std::fprintf(stderr, "%s:%s: destination default gateway %08X\n", SOURCE, "DeleteRouteEth0", route.gateway);
        }
        // A default route is deleted with mask 0, whatever mask its line showed.
        const int error = Net()->DeleteRoute(ETH0, route.destination, route.destination ? route.netmask : 0);
        if (error != 0) {
            if (g_LogLevel > 0)
                std::fprintf(stderr, "%s:%s: failed ioctl errno %d\n", SOURCE, "DeleteRouteEth0", error);
            break;
        }
    }
    if (!seen && g_LogLevel > 0) std::fprintf(stderr, "%s: delete all route table error.\n", SOURCE);
}

std::string Nameserver(uint32_t address) {
    // The address is in network order, so its bytes in memory are already the four numbers from
    // left to right, on any host.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    char line[48];
    std::snprintf(line, sizeof line, "nameserver %d.%d.%d.%d\n", b[0], b[1], b[2], b[3]);
    return line;
}

}  // namespace

int amOsinfoSetLogLevel(int level) {
    const int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}

std::vector<AmOsinfoRoute> amOsinfoParseRoutes(const std::string& text, const char* interfaceName) {
    std::vector<AmOsinfoRoute> routes;
    if (interfaceName == nullptr) return routes;
    for (const std::string& line : Lines(text)) {
        if (line.find(interfaceName) == std::string::npos) continue;
        const std::vector<std::string> fields = Fields(line);
        AmOsinfoRoute route{};
        // The columns used are destination, gateway, flags and, at index 7, the mask. "eth0
        // 00000000 0100000A 0003 0 0 0 00000000" gives a default route with flags 3; on a
        // little-endian host the bytes of 0x0100000A are 10, 0, 0, 1.
        if (fields.size() < 8 || !ParseHex32(fields[1], &route.destination) || !ParseHex32(fields[2], &route.gateway) ||
            !ParseHex32(fields[3], &route.flags) || !ParseHex32(fields[7], &route.netmask)) {
            continue;
        }
        routes.push_back(route);
    }
    return routes;
}

int amOsinfoParseResolver(const std::string& text, uint32_t* primary, uint32_t* secondary) {
    *primary = 0;
    *secondary = 0;
    int found = 0;
    for (const std::string& line : Lines(text)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() < 2 || fields[0] != "nameserver") continue;
        in_addr address{};
        const bool parsed = inet_aton(fields[1].c_str(), &address) != 0;
        // A first address that does not parse is stored as 0 but still takes the primary place, so
        // the next nameserver line is read as the secondary.
        if (found == 0) {
            *primary = parsed ? address.s_addr : 0;
        } else {
            if (!parsed) return -1;
            *secondary = address.s_addr == *primary ? 0 : address.s_addr;
            break;
        }
        ++found;
    }
    return 0;
}

int amOsinfoGetBaseBoardId(char* text) {
    if (text == nullptr) return -2;
    uint8_t block[BC_FIRM_INFO_SIZE];
    if (bcGetDeviceFd() < 0 || bcCmdGetFirmInfo(block) != 1) return -1;
    // The 17th byte stays zero and ends an identification that fills all 16 bytes.
    char id[17] = {};
    std::memcpy(id, block + 96, 16);
    CopyText(text, 64, id);
    return 0;
}

namespace {

int BaseBoardVersionRecord(uint8_t record[4]) {
    uint8_t block[BC_FIRM_INFO_SIZE];
    if (bcGetDeviceFd() < 0 || bcCmdGetFirmInfo(block) != 1) return -1;
    // memcpy is used because the byte block need not be aligned for a 32-bit read.
    uint32_t word12;
    std::memcpy(&word12, block + 12, 4);
    std::memcpy(record, block + (word12 != 0 ? 68 : 36), 4);
    return 0;
}

}  // namespace

int amOsinfoGetBaseBoardVersion(char* text) {
    if (text == nullptr) return -2;
    uint8_t record[4];
    if (BaseBoardVersionRecord(record) != 0) return -1;
    char version[32] = {};
    bcFormatVersion(record, version);
    CopyText(text, 64, version);
    return 0;
}

// Only the first two bytes of the record count: one starting 1, 2 gives 0x01020000.
int amOsinfoGetBaseBoardVersionNo(uint32_t* number) {
    if (number == nullptr) return -2;
    uint8_t record[4];
    if (BaseBoardVersionRecord(record) != 0) return -1;
    *number = static_cast<uint32_t>(record[0]) << 24 | static_cast<uint32_t>(record[1]) << 16;
    return 0;
}

// The beeper is the cabinet console's; a PC has none, so the beep is
// refused (said once).
int amOsinfoBeep(int, int) {
    static std::atomic<bool> told{false};
    // exchange returns the previous value, so only the first call prints, even with calls from
    // several threads.
    if (!told.exchange(true)) KoPrintWarning("amOsinfoBeep: no console beeper on this machine; the beep is refused\n");
    return -1;
}

// The record is not cleared here. Where a source is missing, most fields keep what the caller had
// in them, so a caller who wants empty texts must zero the record first.
int amOsinfoGetSystemInfo(AmOsinfoSystemInfo* info) {
    if (info == nullptr) return 0;
    std::string text;
    if (ReadSystemFile("/proc/sys/kernel/osrelease", &text, 16)) CopyText(info->kernelRelease, 32, FirstLine(text));
    if (ReadSystemFile("/boot/version", &text, 8)) {
        uint32_t version = 0;
        // "01020003" gives major 1, minor 2, build 3 and the text "1.02(BUILD 0003)". The casts
        // keep the low 8 or 16 bits of each shifted value.
        if (ParseHex32(FirstLine(text), &version)) {
            info->bootMajor = static_cast<uint8_t>(version >> 24);
            info->bootMinor = static_cast<uint8_t>(version >> 16);
            info->bootBuild = static_cast<uint16_t>(version);
            std::snprintf(info->bootVersion, sizeof info->bootVersion, "%X.%02X(BUILD %04X)", info->bootMajor,
                          info->bootMinor, info->bootBuild);
        }
    }
    if (!ReadSystemFile("/proc/meminfo", &text)) return 0;
    for (const std::string& line : Lines(text)) {
        if (line.find("MemTotal") == std::string::npos) continue;
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() >= 2)
            info->memoryMb = static_cast<uint32_t>(std::strtoul(fields[1].c_str(), nullptr, 10) / 1024);
        break;
    }
    if (ReadSystemFile("/proc/ide/hdb/model", &text, 256)) CopyText(info->storageModel, 64, FirstLine(text));
    // Set first, so a missing drive reads as 0 and not as an old value.
    info->storageMb = 0;
    if (ReadSystemFile("/proc/ide/hdb/capacity", &text, 64)) {
        // 2048 sectors of 512 bytes make one megabyte, so 4194304 sectors give 2048.
        info->storageMb = static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10) / 2048);
    }

    std::string lspci;
    const char* const lspciArgv[] = {"lspci", nullptr};
    // Output of a failed run is dropped, so the searches below find neither baseboard nor sound
    // card.
    if (PlatformRunProgramOutput(lspciArgv, &lspci, LSPCI_LIMIT) < 0) lspci.clear();
    std::string modules;
    ReadSystemFile("/proc/modules", &modules);
    // The baseboard is asked only when its device is listed and its module is loaded. "Unknown"
    // then marks a failed read; in the other branch baseBoardId is left untouched.
    if (lspci.find("MPC8272") != std::string::npos && modules.find("basebd") != std::string::npos) {
        if (amOsinfoGetBaseBoardId(info->baseBoardId) != 0) CopyText(info->baseBoardId, 64, "Unknown");
        if (amOsinfoGetBaseBoardVersion(info->baseBoardVersion) != 0) CopyText(info->baseBoardVersion, 64, "Unknown");
    } else {
        CopyText(info->baseBoardVersion, 64, "-.--");
    }

    if (ReadSystemFile("/proc/pci", &text)) CopyText(info->graphicsCard, 64, amOsinfoGraphicsCard(text));
    std::string sound = amOsinfoSoundLines(lspci, "Multimedia audio controller: %Creative");
    // Fewer than 10 characters count as no card, such as the lone line feed of a line without a
    // third field; then any audio controller is accepted.
    if (sound.size() < 10) sound = amOsinfoSoundLines(lspci, "Multimedia audio controller:");
    // Only the last line feed goes; those between several cards stay in the text.
    if (!sound.empty() && sound.back() == '\n') sound.pop_back();
    CopyText(info->soundCard, 64, sound);
    if (ReadSystemFile("/proc/driver/nvidia/cards/0", &text)) CopyText(info->graphicsBios, 64, GraphicsBios(text));
    return 1;
}

int amOsinfoGetCpuType() {
    std::string text;
    if (!ReadSystemFile("/proc/cpuinfo", &text)) return -1;
    for (const std::string& line : Lines(text)) {
        if (line.find("model name") == std::string::npos) continue;
        if (line.find("Pentium(R) 4") != std::string::npos) return 1;
        if (line.find("Celeron(R)") != std::string::npos) return 2;
        // The first "model name" line decides, so further processors are not looked at.
        return 0;
    }
    return -1;
}

int amOsinfoGetDhcpStatusEth0Ex(int32_t* pid) {
    int32_t filePid = 0;
    // A readable file is not enough: its pid must also belong to a DHCP client, as the file can
    // outlive the process. pid is written only for results 0 and -2.
    if (ReadPidFile(&filePid) && filePid > 0 && Net()->IsDhcpClient(filePid)) {
        if (pid) *pid = filePid;
        return 0;
    }
    // No pid file (or one left by an ended client): a client this program
    // started may still be on its way to writing it.
    const int32_t started = Net()->StartedDhcpClient(ETH0);
    if (started > 0) {
        if (pid) *pid = started;
        return -2;
    }
    return -1;
}

int amOsinfoGetDhcpStatusEth0() { return amOsinfoGetDhcpStatusEth0Ex(nullptr); }

// Does not check for a client that already runs; amOsinfoGetParamByDhcp does so before it calls
// this.
int amOsinfoExecDhcpEth0() {
    if (Net()->StartDhcpClient(ETH0) != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "%s: fork error.\n", SOURCE);
        return -1;
    }
    return 0;
}

int amOsinfoKillDhcpEth0() {
    int32_t pid = 0;
    // The file alone decides this path, whatever number it holds, since dhcpcd is given the
    // interface and not a pid.
    if (ReadPidFile(&pid)) {
        if (Net()->RunDhcpClient({"-k", ETH0}) < 0) return -1;
        amMiscSleepUsec(2000000);
        return 0;
    }
    pid = Net()->StartedDhcpClient(ETH0);
    // No client at all counts as success.
    if (pid <= 0) return 0;
    return Net()->SignalProcess(pid, SIGTERM) == 0 ? 0 : -1;
}

int SetIpAddressEth0Ex(uint32_t address, uint32_t netmask) {
    static const char function[] = "SetIpAddressEth0Ex";
    PlatformNetConfig* net = Net();
    uint32_t flags = 0;
    int error = net->GetFlags(ETH0, &flags);
    if (error != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "%s:%s: failed ioctl(getflags) errno %d\n", SOURCE, function, error);
        return -1;
    }
    // The interface goes down before its address changes. From here on, a failing step returns
    // with eth0 not brought up again.
    if ((error = net->SetFlags(ETH0, flags & ~static_cast<uint32_t>(IFF_UP))) != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "%s:%s: failed ioctl(setflags) errno %d\n", SOURCE, function, error);
        return -1;
    }
    if ((error = net->SetInterfaceAddress(ETH0, address)) != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "%s:%s: failed ioctl(set ip) errno %d\n", SOURCE, function, error);
        return -1;
    }
    // On Linux, setting an address by ioctl also sets a mask derived from its class, so the wanted
    // mask has to come second.
    if ((error = net->SetNetmask(ETH0, netmask)) != 0) {
        if (g_LogLevel > 0)
            std::fprintf(stderr, "%s:%s: failed ioctl(set netmask) errno %d\n", SOURCE, function, error);
        return -1;
    }
    // Read again, because the first copy dates from before the interface went down. A failed read
    // skips SetFlags and shares its message.
    error = net->GetFlags(ETH0, &flags);
    if (error == 0) error = net->SetFlags(ETH0, flags | IFF_UP | IFF_RUNNING);
    if (error != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "%s:%s: failed ioctl(setflags) errno %d\n", SOURCE, function, error);
        return -1;
    }
    return 0;
}

int GetIpAddressEth0(uint32_t* address) {
    if (address == nullptr) return -1;
    uint32_t flags = 0;
    if (Net()->GetFlags(ETH0, &flags) != 0) return -1;
    // A down interface counts as success. amOsinfoGetParamByDhcp sets the same address, so the
    // value alone does not tell the two cases apart.
    if ((flags & IFF_UP) == 0) {
        *address = PLACEHOLDER_ADDRESS;
        return 0;
    }
    return Net()->GetInterfaceAddress(ETH0, address) == 0 ? 0 : -1;
}

int amOsinfoModifyNetworkAdr(uint32_t address, uint32_t netmask) {
    int32_t pid = 0;
    const int status = amOsinfoGetDhcpStatusEth0Ex(&pid);
    // The client goes first, as a live one could write address, routes and resolver file again
    // behind the later steps.
    if (StopClient(status, pid) != 0) return -1;
    DeleteRoutes();
    Net()->RemoveResolver();
    if (SetIpAddressEth0Ex(address, netmask) != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "%s: set ip address error.\n", SOURCE);
        // A failed set-up is a failure, not a success.
        return -1;
    }
    return 0;
}

int amOsinfoModifyNetworkProperty(const AmOsinfoNetworkProperty* property) {
    if (property == nullptr) return -2;
    if (amOsinfoModifyNetworkAdr(property->m_IpAddress, property->m_SubnetMask) != 0) return -1;
    // The route must follow the address change, which deletes the routes of eth0. A failure here
    // is only logged and does not change the result.
    if (property->m_Gateway != 0) {
        const int error = Net()->AddDefaultRoute(ETH0, property->m_Gateway);
        if (error != 0 && g_LogLevel > 0) {
            std::fprintf(stderr, "%s:%s: failed ioctl errno %d\n", SOURCE, "SetDefaultRouteEth0", error);
        }
    }
    std::string text;
    if (property->m_PrimaryDns != 0) text += Nameserver(property->m_PrimaryDns);
    if (property->m_SecondaryDns != 0) text += Nameserver(property->m_SecondaryDns);
    // Runs even with both servers 0, and then passes an empty text. On failure the new address is
    // already in force.
    if (Net()->WriteResolver(text) != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "%s: fopen failed. (fpConf)\n", SOURCE);
        return -1;
    }
    return 0;
}

int amOsinfoGetParamByDhcp(int restart) {
    if (restart < 0 || restart > 1) return -2;
    int32_t pid = 0;
    const int status = amOsinfoGetDhcpStatusEth0Ex(&pid);
    if (status == 0) {
        // A running client is kept unless a restart is asked for.
        if (restart == 0) return 0;
        StopClient(status, pid);
    } else if (status == -2) {
        // A client still without its pid file counts as started, even with restart 1. The same
        // value also reports a bad argument.
        return -2;
    } else if (status != -1) {
        return -1;
    }
    // The results of address and route are not returned; only starting the client decides. The
    // placeholder is already in network order, while the mask needs htonl.
    SetIpAddressEth0Ex(PLACEHOLDER_ADDRESS, htonl(0xFFFFFF00));
    const int error = Net()->AddDefaultRoute(ETH0, PLACEHOLDER_ADDRESS);
    if (error != 0 && g_LogLevel > 0) {
        std::fprintf(stderr, "%s:%s: failed ioctl errno %d\n", SOURCE, "SetDefaultRouteEth0", error);
    }
    return amOsinfoExecDhcpEth0() != 0 ? -1 : -2;
}

int amOsinfoGetNetworkProperty(AmOsinfoNetworkProperty* property) {
    if (property == nullptr) return -2;
    const int status = amOsinfoGetDhcpStatusEth0();
    uint32_t address = 0;
    if (status == -1) {
        // Only bit 0 is changed, so the caller must have set the other flag bits beforehand.
        property->m_Flag &= ~1u;
        if (GetIpAddressEth0(&address) != 0) {
            std::printf("Failed GetIpAddressEth0()\n");
            return -1;
        }
    } else {
        property->m_Flag |= 1u;
        // With status -2 the address is not read and is reported as 0, while mask, gateway and
        // name servers are still filled in.
        if (status == 0 && GetIpAddressEth0(&address) != 0) {
            std::printf("Failed GetIpAddressEth0()\n");
            return -1;
        }
    }
    property->m_IpAddress = address;

    uint32_t flags = 0;
    if (Net()->GetFlags(ETH0, &flags) != 0) return -1;
    uint32_t netmask = 0;
    // For a down interface the mask is not asked for and stays 0.
    if ((flags & IFF_UP) != 0 && Net()->GetNetmask(ETH0, &netmask) != 0) return -1;
    property->m_SubnetMask = netmask;

    std::string text;
    ReadSystemFile("/proc/net/route", &text, ROUTE_LIMIT);
    uint32_t gateway = 0;
    for (const AmOsinfoRoute& route : amOsinfoParseRoutes(text, ETH0)) {
        // Takes default routes that are up or use a gateway (bits 0 and 1). With several, the last
        // one wins.
        if (route.destination == 0 && (route.flags & 3) != 0) gateway = route.gateway;
    }
    property->m_Gateway = gateway;

    uint32_t primary = 0, secondary = 0;
    text.clear();
    // Without a resolver text both servers are 0. A bad second address returns -1 after the
    // earlier fields have already been written.
    if (Net()->ReadResolver(&text) && amOsinfoParseResolver(text, &primary, &secondary) != 0) return -1;
    property->m_PrimaryDns = primary;
    property->m_SecondaryDns = secondary;
    return 0;
}

int amOsinfoGetNetworkPropertyEx(AmOsinfoNetworkProperty* property) {
    if (amOsinfoGetNetworkProperty(property) != 0) return -1;
    // The status is queried anew, so -2 means a client without its pid file. -1 stands for a
    // failed read, a null argument included, and also for eth0 without a client.
    return amOsinfoGetDhcpStatusEth0();
}
