/*
 * Writes texts as files below a root folder, so that code given that root finds a small Linux
 * system tree there. ToolWriteOsFixture works through the fields in a fixed order and stops at the
 * first failure, leaving the files written so far. The other public functions only format values
 * and texts for a caller to place in the fixture. The lspci text is not written to disk.
 */
#include "tools/os_fixture_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

bool WriteText(const std::string& root, const char* path, const std::string& text) {
    // An empty text does not delete a file left by an earlier run, so a reused root can still hold
    // it.
    if (text.empty()) return true;
    // Plain joining is needed because the paths start with a slash: the filesystem path operator
    // would drop the root.
    const std::string host = root + path;
    std::error_code ec;
    // The error is not looked at here, since a missing folder makes the open below fail and is
    // reported there.
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "os fixture: cannot write %s\n", host.c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace {

bool WriteReleaseImages(const std::string& root, const ToolOsFixture& fixture) {
    // The file name is the slot index, so an empty text at slot 1 leaves a gap between files 0 and
    // 2.
    for (size_t slot = 0; slot < fixture.releaseImages.size(); ++slot) {
        const std::string path = "/tmp/dizereve/" + std::to_string(slot);
        if (!WriteText(root, path.c_str(), fixture.releaseImages[slot])) return false;
    }
    return true;
}

}  // namespace

uint32_t ToolIpv4(int a, int b, int c, int d) {
    // The first part lands in the lowest byte: 1, 2, 3, 4 give 0x04030201. Each part keeps only
    // its low 8 bits.
    const uint8_t bytes[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                              static_cast<uint8_t>(d)};
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string ToolRouteTable(const std::vector<ToolRouteLine>& routes) {
    std::string text = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    for (const ToolRouteLine& route : routes) {
        // The columns after the name take 45 characters with four-digit flags, so the buffer has
        // ample room for an interface name.
        char line[160];
        std::snprintf(line, sizeof line, "%s\t%08X\t%08X\t%04X\t0\t0\t0\t%08X\t0\t0\t0\n", route.interfaceName.c_str(),
                      route.destination, route.gateway, route.flags, route.netmask);
        text += line;
    }
    return text;
}

bool ToolWriteOsFixture(const std::string& root, const ToolOsFixture& fixture) {
    return WriteText(root, "/proc/sys/kernel/osrelease", fixture.osrelease) &&
           WriteText(root, "/boot/version", fixture.bootVersion) && WriteText(root, "/proc/meminfo", fixture.meminfo) &&
           WriteText(root, "/proc/cpuinfo", fixture.cpuinfo) && WriteText(root, "/proc/modules", fixture.modules) &&
           WriteText(root, "/proc/pci", fixture.pci) && WriteText(root, "/proc/ide/hdb/model", fixture.ideModel) &&
           WriteText(root, "/proc/ide/hdb/capacity", fixture.ideCapacity) &&
           WriteText(root, "/proc/driver/nvidia/cards/0", fixture.nvidiaCard) &&
           WriteText(root, "/proc/net/route", fixture.route) && WriteText(root, "/etc/resolv.conf", fixture.resolver) &&
           WriteText(root, "/var/run/dhcpcd-eth0.pid", fixture.dhcpPid) &&
           WriteText(root, "/var/run/dhcpcd-eth1.pid", fixture.dhcpPidEth1) &&
           WriteText(root, "/etc/dhcpc/dhcpcd-eth1.cache", fixture.leaseEth1) && WriteReleaseImages(root, fixture);
}

std::string ToolReleaseImageText(const ToolReleaseImage& image) {
    return image.date + "\n" + image.build + "\n" + image.version + "\n" + image.name + "\n";
}
