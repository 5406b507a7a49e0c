/*
 * Runs a software baseboard behind the board library and lets a test play the JVS master on its
 * bus. The constructor builds the device from plain settings and installs it, and the destructor
 * takes it out again. AddressNodes has to come before ReadInputs, which sends to the address a
 * node was given. Both go through one framing helper, and the bus's request log is decoded
 * afterwards for checks.
 */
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

// m_SramPath is declared before m_Device, so it is already built when Settings reads it; swapping
// the two members would pass an unbuilt string.
SoftwareBoard::SoftwareBoard(const std::string& nvramDir, int jvsNodes, uint32_t driverVersion, bool writeBehind)
    : m_SramPath(nvramDir + "/sram.bin"), m_Device(Settings(m_SramPath, jvsNodes, driverVersion, writeBehind)) {
    PlatformSetBaseboardDevice(&m_Device);
}

SoftwareBoard::~SoftwareBoard() {
    // A newer board may have been installed meanwhile; leave it in place.
    if (PlatformGetBaseboardDevice() == &m_Device) PlatformSetBaseboardDevice(nullptr);
}

namespace {

bool SendPacket(PlatformJvsBusSim& bus, uint8_t address, const std::vector<uint8_t>& data) {
    // Escaping comes after framing, so it also covers the address, length and checksum bytes.
    const std::vector<uint8_t> wire = PlatformJvsBusSim::Escape(PlatformJvsBusSim::Frame(address, data));
    return bus.Send(wire.data(), wire.size()).replied;
}

}  // namespace

bool SoftwareBoard::AddressNodes() {
    SendPacket(Bus(), 0xFF, {0xF0, 0xD9});  // a reset gets no reply
    // Addresses count up from 1, one per node: with two nodes, node 1 takes address 1 and node 0
    // takes 2. The first unanswered packet ends the run with false.
    for (int address = 1; address <= Bus().GetNodeCount(); ++address) {
        if (!SendPacket(Bus(), 0xFF, {0xF1, static_cast<uint8_t>(address)})) return false;
    }
    return true;
}

bool SoftwareBoard::ReadInputs(int node) {
    const int address = Bus().GetAddress(node);
    // Address 0 means the node has none yet, so nothing is sent and the result is false.
    return address != 0 && SendPacket(Bus(), static_cast<uint8_t>(address), {0x20, 0x02, 0x02, 0x21, 0x02, 0x22, 0x02});
}

std::vector<JvsRequest> SoftwareBoard::Requests() {
    std::vector<JvsRequest> requests;
    for (const std::vector<uint8_t>& packet : Bus().GetRequestLog()) {
        JvsRequest request;
        if (packet.size() >= 2) request.address = packet[1];
        // Data starts after three header bytes and stops before the checksum, so 5 bytes is the
        // shortest packet with any: one data byte. Shorter packets still get an entry, with empty
        // data.
        if (packet.size() >= 5) request.data.assign(packet.begin() + 3, packet.end() - 1);
        requests.push_back(request);
    }
    return requests;
}

// Only the first command of a packet is compared: the packet ReadInputs sends is found under 0x20,
// not under 0x21 or 0x22.
std::vector<JvsRequest> SoftwareBoard::RequestsFor(uint8_t address, uint8_t command) {
    std::vector<JvsRequest> found;
    for (const JvsRequest& request : Requests()) {
        if (request.address == address && !request.data.empty() && request.data[0] == command) {
            found.push_back(request);
        }
    }
    return found;
}

// Reads the file from disk, so with writeBehind set it can lag behind SramImage.
std::vector<uint8_t> SoftwareBoard::SramFile() const {
    std::string contents;
    if (!ReadFile(m_SramPath, &contents)) return {};
    return std::vector<uint8_t>(contents.begin(), contents.end());
}

}  // namespace testkit
