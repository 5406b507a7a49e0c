#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A tree of the operating system's files as the board library reads them
// under a system root: kernel release, memory, processor, modules, the PCI
// listing, the disk's model and capacity, the graphics driver's card file,
// the routing table, the resolver file, the DHCP clients' pid and lease
// files, the boot version and the boot loader's release image files. An empty text leaves its file out.

struct ToolRouteLine {
    std::string interfaceName = "eth0";
    uint32_t destination = 0;  // network order, as the kernel prints it
    uint32_t gateway = 0;
    uint32_t flags = 1;  // RTF_UP
    uint32_t netmask = 0;
};

// "/proc/net/route" text: the header line and one line per route.
std::string ToolRouteTable(const std::vector<ToolRouteLine>& routes);
// An IPv4 address in network order from its four parts.
uint32_t ToolIpv4(int a, int b, int c, int d);

// A release image file of the boot loader ("/tmp/dizereve/<slot>"): four
// lines, the date, a line the readers skip, the version and the name.
struct ToolReleaseImage {
    std::string date = "2006/03/14";
    std::string build = "BUILD 0001";
    std::string version = "3";
    std::string name = "SAMP";
};
std::string ToolReleaseImageText(const ToolReleaseImage& image);

struct ToolOsFixture {
    std::string osrelease = "2.6.11-sample\n";
    std::string bootVersion = "01020003\n";
    std::string meminfo = "MemTotal:       515848 kB\nMemFree:        123456 kB\n";
    std::string cpuinfo = "processor\t: 0\nmodel name\t: Intel(R) Pentium(R) 4 CPU 3.00GHz\n";
    std::string modules = "basebd 12345 0 - Live 0xf8a00000\n";
    // As a 2.6 kernel without the PCI name database prints the listing: each
    // device by its class and its vendor and device ids (10de:0141 is the
    // GeForce 6600).
    std::string pci =
        "PCI devices found:\n  Bus  0, device  31, function  0:\n    Class 0601: PCI device 8086:24d0 (rev 2).\n"
        "  Bus  1, device   0, function  0:\n    Class 0300: PCI device 10de:0141 (rev 162).\n"
        "      IRQ 16.\n      Master Capable.  Latency=248.  Min Gnt=5.Max Lat=1.\n";
    std::string ideModel = "SAMPLE-DISK 40GB\n";
    std::string ideCapacity = "78165360\n";
    std::string nvidiaCard = "Model: \t\t GeForce 6600\nVideo BIOS: \t 05.43.02.75.00\n";
    std::string route;
    std::string resolver;
    std::string dhcpPid;
    // eth1's DHCP client: its pid file and its lease file.
    std::string dhcpPidEth1;
    std::string leaseEth1;
    // Release image files by slot (an empty text leaves the slot out).
    std::vector<std::string> releaseImages;
    // What "lspci" prints (tests answer the program seam with it).
    std::string lspci =
        "00:1f.5 Multimedia audio controller: Intel Corporation 82801EB AC'97 Audio Controller (rev 02)\n"
        "02:0a.0 Network controller: Motorola MPC8272 (rev 11)\n";
};

// Writes the fixture's files under root; false with a message on failure.
bool ToolWriteOsFixture(const std::string& root, const ToolOsFixture& fixture);
