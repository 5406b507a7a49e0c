#include "tests/support/software_board.h"

#include "tests/support/temp_dirs.h"

namespace testkit {

namespace {

PlatformSoftwareBaseboardSettings Settings(const std::string& sramPath, int jvsNodes, uint32_t driverVersion,
                                           bool writeBehind) {
    PlatformSoftwareBaseboardSettings settings;
    settings.writeBehind = writeBehind;
    settings.sramPath = sramPath;
    settings.jvsNodeCount = jvsNodes;
    settings.driverVersion = driverVersion;
    return settings;
}

}  // namespace

SoftwareBoard::SoftwareBoard(const std::string& nvramDir, int jvsNodes, uint32_t driverVersion, bool writeBehind)
    : m_SramPath(nvramDir + "/sram.bin"), m_Device(Settings(m_SramPath, jvsNodes, driverVersion, writeBehind)) {
    PlatformSetBaseboardDevice(&m_Device);
}

SoftwareBoard::~SoftwareBoard() {
    // A newer board may have been installed meanwhile; leave it in place.
    if (PlatformGetBaseboardDevice() == &m_Device) PlatformSetBaseboardDevice(nullptr);
}

std::vector<JvsRequest> SoftwareBoard::Requests() {
    std::vector<JvsRequest> requests;
    for (const std::vector<uint8_t>& packet : Bus().GetRequestLog()) {
        JvsRequest request;
        if (packet.size() >= 2) request.address = packet[1];
        if (packet.size() >= 5) request.data.assign(packet.begin() + 3, packet.end() - 1);
        requests.push_back(request);
    }
    return requests;
}

std::vector<JvsRequest> SoftwareBoard::RequestsFor(uint8_t address, uint8_t command) {
    std::vector<JvsRequest> found;
    for (const JvsRequest& request : Requests()) {
        if (request.address == address && !request.data.empty() && request.data[0] == command) {
            found.push_back(request);
        }
    }
    return found;
}

std::vector<uint8_t> SoftwareBoard::SramFile() const {
    std::string contents;
    if (!ReadFile(m_SramPath, &contents)) return {};
    return std::vector<uint8_t>(contents.begin(), contents.end());
}

}  // namespace testkit
