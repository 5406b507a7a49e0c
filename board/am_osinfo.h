#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// amOsinfo: what the operator test mode shows about the machine (kernel,
// memory, storage, graphics and sound hardware, boot and baseboard
// versions, processor type) and the configuration of the network interface
// eth0 (static address, mask, default gateway and name servers, or DHCP
// through "dhcpcd"). Files are read under the system root
// (platform/system_paths.h); "lspci" runs as a fixed argument list
// (platform/process_run.h); every change of eth0, its routes, the DHCP
// client and "/etc/resolv.conf" goes through the network configuration
// seam (platform/link_net.h), which only acts on the host with REAL_NETWORK.
// The module keeps no state besides its diagnostics level. Main thread.

extern const char amOsinfoVersionText[];  // "amOsinfo Ver.0.22 Build:" date and time

// System information, 456 bytes; texts end with a zero byte.
struct AmOsinfoSystemInfo {
    uint32_t reserved;
    char kernelRelease[32];  // first 16 bytes of "/proc/sys/kernel/osrelease"
    uint8_t bootMajor;       // "/boot/version": 8 hex digits v; v >> 24
    uint8_t bootMinor;       // (v >> 16) & 0xFF
    uint16_t bootBuild;      // v & 0xFFFF
    char bootVersion[24];    // "%X" ".%02X" "(BUILD %04X)"
    uint32_t memoryMb;       // "MemTotal" of "/proc/meminfo" / 1024
    char storageModel[64];   // "/proc/ide/hdb/model"
    uint32_t storageMb;      // "/proc/ide/hdb/capacity" sectors / 2048
    char baseBoardId[64];
    char baseBoardVersion[64];  // "-.--" without a baseboard
    char graphicsCard[64];      // from "/proc/pci"
    char soundCard[64];         // from "lspci"
    char graphicsBios[64];      // "Video BIOS:" of "/proc/driver/nvidia/cards/0"
};
static_assert(sizeof(AmOsinfoSystemInfo) == 456, "system information layout");

// eth0's settings: the layout of a network record from its flag word on.
// Flag bit 0: DHCP. Addresses in network byte order.
struct AmOsinfoNetworkProperty {
    uint32_t m_Flag;
    uint32_t m_IpAddress;
    uint32_t m_SubnetMask;
    uint32_t m_Gateway;
    uint32_t m_PrimaryDns;
    uint32_t m_SecondaryDns;
};
static_assert(sizeof(AmOsinfoNetworkProperty) == 24);

// Fills the record; 1, or 0 when "/proc/meminfo" cannot be opened (the
// fields after the boot version then stay as they were).
int amOsinfoGetSystemInfo(AmOsinfoSystemInfo* info);
// "model name" of "/proc/cpuinfo": 1 "Pentium(R) 4", 2 "Celeron(R)", 0 any
// other, -1 when the file or the line is missing.
int amOsinfoGetCpuType();
// From the baseboard's firmware information block: the identification
// (16 bytes at 96) and the version record (at 68 when the word at 12 is
// non-zero, else at 36). text needs 64 bytes. -2 for a null argument, -1
// when the baseboard layer is not running or the block cannot be read.
int amOsinfoGetBaseBoardId(char* text);
int amOsinfoGetBaseBoardVersion(char* text);
int amOsinfoGetBaseBoardVersionNo(uint32_t* number);  // major << 24 | minor << 16
// The console beeper: the cabinet console's; refused on a PC (-1, said once).
int amOsinfoBeep(int milliseconds, int tone);

// DHCP status of eth0: 0 a client runs and its pid file
// "/var/run/dhcpcd-eth0.pid" exists, -2 a client this program started runs
// without its pid file yet, -1 no client. pid (may be null) gets the pid.
int amOsinfoGetDhcpStatusEth0Ex(int32_t* pid);
int amOsinfoGetDhcpStatusEth0();
// Starts the DHCP client of eth0: 0, or -1 ("%s: fork error.").
int amOsinfoExecDhcpEth0();
// Stops it: with a pid file "dhcpcd -k eth0" and a 2 s wait, else SIGTERM
// to the client this program started. 0, or -1.
int amOsinfoKillDhcpEth0();
// Switches eth0 to DHCP (restart 0 or 1; above 1: -2). A running client
// with restart 0: 0 at once. Otherwise (after stopping a running client
// with restart 1) eth0 gets 0.0.0.1/255.255.255.0 and a default route
// through it, and the client starts: -2 (started) or -1.
int amOsinfoGetParamByDhcp(int restart);
// Switches eth0 to a static address: stops a running client, deletes
// eth0's routes, removes the resolver file and sets the address. 0, -1.
int amOsinfoModifyNetworkAdr(uint32_t address, uint32_t netmask);
// The static address plus a default route (gateway non-zero) and the
// resolver file's name servers. 0, -1, or -2 for null.
int amOsinfoModifyNetworkProperty(const AmOsinfoNetworkProperty* property);
// eth0's current settings: 0 (Ex: the DHCP status), -1 on failure, -2 null.
int amOsinfoGetNetworkProperty(AmOsinfoNetworkProperty* property);
int amOsinfoGetNetworkPropertyEx(AmOsinfoNetworkProperty* property);

// Interface primitives. Set: interface down, address, mask, up and running;
// 0 or -1. Get: the address when eth0 is up, 0.0.0.1 when it is down.
int SetIpAddressEth0Ex(uint32_t address, uint32_t netmask);
int GetIpAddressEth0(uint32_t* address);

// Diagnostics level (0 at start: silent); returns the old level.
int amOsinfoSetLogLevel(int level);

// Readers of the kernel's and the resolver's text, for the functions above
// and the test mode's system facts.

// The graphics card of "/proc/pci" text: the line after the first one
// naming bus 1, device 0, function 0, numbered as a listing numbers it
// ("7-"), field 6. A kernel without a name database prints the card as
// "Class 0300: PCI device 10de:0141 (rev 162).", so the field is the
// card's vendor and device id. Empty when there is no such line.
std::string amOsinfoGraphicsCard(const std::string& pci);
// What the sound card's lspci pipeline prints: the lines of lspci output
// that contain `pattern`, each cut at '%' to its third field (a line
// without '%' whole), each with its line feed.
std::string amOsinfoSoundLines(const std::string& lspci, const char* pattern);
struct AmOsinfoRoute {
    uint32_t destination;  // network order, as the kernel prints it
    uint32_t gateway;
    uint32_t flags;
    uint32_t netmask;
};
// The routes of an interface in "/proc/net/route" text (lines naming it;
// tabs read as blanks; lines whose fields do not parse are skipped).
std::vector<AmOsinfoRoute> amOsinfoParseRoutes(const std::string& text, const char* interfaceName);
// The first two "nameserver" addresses of resolver text: 0 with both filled
// (0 when missing; the secondary 0 when it equals the primary), -1 when the
// second address does not parse.
int amOsinfoParseResolver(const std::string& text, uint32_t* primary, uint32_t* secondary);
