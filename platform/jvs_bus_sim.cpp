/*
 * Simulates a chain of I/O nodes at packet level. Send unescapes and checks a request, picks the
 * node by broadcast rule or address, lets Answer build the reply from that node's description and
 * inputs, then frames and escapes the result. The master has to assign addresses before a node
 * answers ordinary commands, and a reset takes them away again. One mutex guards the nodes, the
 * request log and the late-reply setting, so a test thread can change inputs or faults between
 * packets. Faults act mostly in Send, which suppresses, spoils or marks the reply.
 */
#include "platform/jvs_bus_sim.h"

namespace {

constexpr uint8_t SYNC = 0xE0;
constexpr uint8_t MARK = 0xD0;
constexpr uint8_t BROADCAST = 0xFF;
constexpr uint8_t MASTER = 0x00;
constexpr size_t LOG_LIMIT = 4096;

constexpr uint8_t STATUS_NORMAL = 1;
constexpr uint8_t STATUS_UNKNOWN_COMMAND = 2;
constexpr uint8_t STATUS_OVERFLOW = 4;
constexpr uint8_t REPORT_NORMAL = 1;
constexpr uint8_t REPORT_PARAMETER_COUNT = 2;
constexpr uint8_t REPORT_PARAMETER_DATA = 3;

// High byte first: 0x1234 is appended as 12 34.
void PutBig16(std::vector<uint8_t>* out, uint16_t value) {
    out->push_back(static_cast<uint8_t>(value >> 8));
    out->push_back(static_cast<uint8_t>(value));
}

uint8_t PlayerSwitchByte(const PlatformJvsNodeInputs& in) {
    // Bits 5 and 4 stay clear. START together with the trigger gives 0x80 | 0x02 = 0x82.
    return static_cast<uint8_t>((in.start ? 0x80 : 0) | (in.service ? 0x40 : 0) | (in.pedalLeft ? 0x08 : 0) |
                                (in.pedalRight ? 0x04 : 0) | (in.trigger ? 0x02 : 0) | (in.screenIn ? 0x01 : 0));
}

}  // namespace

PlatformJvsBusSim::PlatformJvsBusSim(int nodeCount) { SetNodeCount(nodeCount); }

bool PlatformJvsBusSim::SetNodeCount(int count) {
    if (count < 0 || count > PLATFORM_JVS_MAX_NODES) return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Addresses, outputs, faults and descriptions of the old nodes are all lost here, while the
    // request log and the late-reply poll count stay.
    m_Nodes.assign(static_cast<size_t>(count), Node());
    return true;
}

int PlatformJvsBusSim::GetNodeCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Nodes.size());
}

bool PlatformJvsBusSim::SetNodeDescription(int index, const PlatformJvsNodeDescription& description) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < 0 || index >= static_cast<int>(m_Nodes.size())) return false;
    m_Nodes[index].description = description;
    return true;
}

std::vector<uint8_t> PlatformJvsBusSim::Escape(const std::vector<uint8_t>& packet) {
    std::vector<uint8_t> wire;
    wire.reserve(packet.size() + 8);
    for (size_t i = 0; i < packet.size(); ++i) {
        uint8_t byte = packet[i];
        // Index 0 is exempt because it is the real sync and must stay recognizable. Later on, E0
        // becomes D0 DF and D0 becomes D0 CF, so a bare E0 can only mean the start of a packet.
        if (i > 0 && (byte == SYNC || byte == MARK)) {
            wire.push_back(MARK);
            wire.push_back(static_cast<uint8_t>(byte - 1));
        } else {
            wire.push_back(byte);
        }
    }
    return wire;
}

bool PlatformJvsBusSim::Unescape(const uint8_t* wire, size_t size, std::vector<uint8_t>* packet) {
    packet->clear();
    for (size_t i = 0; i < size; ++i) {
        if (i > 0 && wire[i] == MARK) {
            // Moves on to the byte behind the mark, so D0 CF yields D0. On failure the output
            // still holds what was decoded before the mark.
            if (++i >= size) return false;
            packet->push_back(static_cast<uint8_t>(wire[i] + 1));
        } else {
            packet->push_back(wire[i]);
        }
    }
    return true;
}

uint8_t PlatformJvsBusSim::Checksum(const uint8_t* packet, size_t size) {
    uint8_t sum = 0;
    // Leaves out the sync at the front and the checksum slot at the end. For E0 01 02 20 and a
    // checksum, the sum is 01 + 02 + 20 = 23 in hex.
    for (size_t i = 1; i + 1 < size; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
    return sum;
}

std::vector<uint8_t> PlatformJvsBusSim::Frame(uint8_t node, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> packet;
    packet.reserve(data.size() + 4);
    packet.push_back(SYNC);
    packet.push_back(node);
    // The length counts the data and the checksum, so 254 data bytes give the largest value, 255;
    // one more would wrap to 0.
    packet.push_back(static_cast<uint8_t>(data.size() + 1));
    for (uint8_t byte : data) packet.push_back(byte);
    // Holds the checksum's place, because Checksum skips the last byte of whatever size it is
    // given.
    packet.push_back(0);
    packet.back() = Checksum(packet.data(), packet.size());
    return packet;
}

// The caller must already hold m_Mutex, which cannot be locked a second time by the same thread.
int PlatformJvsBusSim::SenseLocked() const {
    // Without this test an empty chain would pass through the loop and count as fully addressed.
    if (m_Nodes.empty()) return PLATFORM_JVS_SENSE_NO_BOARD;
    for (const Node& node : m_Nodes) {
        if (node.address == 0) return PLATFORM_JVS_SENSE_UNADDRESSED;
    }
    return PLATFORM_JVS_SENSE_ALL_ADDRESSED;
}

int PlatformJvsBusSim::Sense() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SenseLocked();
}

PlatformJvsBusSim::Transfer PlatformJvsBusSim::Send(const uint8_t* wire, size_t size) {
    Transfer transfer;
    std::vector<uint8_t> packet;
    // The size test comes first because it guards the read of wire[0]. Packets refused here never
    // reach the log.
    if (size == 0 || wire[0] != SYNC || !Unescape(wire, size, &packet)) return transfer;

    std::lock_guard<std::mutex> lock(m_Mutex);
    // Logged ahead of the length and checksum tests, so the log also shows requests that were
    // damaged and got no answer.
    m_Log.push_back(packet);
    if (m_Log.size() > LOG_LIMIT) m_Log.pop_front();

    // Sync, node, length (bytes after it, checksum included), data, checksum.
    if (packet.size() < 5 || packet[2] != packet.size() - 3) return transfer;
    if (Checksum(packet.data(), packet.size()) != packet.back()) return transfer;
    const uint8_t address = packet[1];
    const uint8_t* data = packet.data() + 3;
    // At least 1, since a packet has five bytes or more by now; data[0] can therefore be read
    // without a further test.
    const size_t dataSize = packet.size() - 4;

    Node* node = nullptr;
    std::vector<uint8_t> reply;
    if (address == BROADCAST) {
        if (data[0] == 0xF0) {
            // Reset: every node forgets its address; nobody answers.
            if (dataSize >= 2 && data[1] == 0xD9) {
                // Clears the address and read count whatever the node's fault is. Inputs, outputs,
                // description and the fault itself outlive a reset.
                for (Node& each : m_Nodes) {
                    each.address = 0;
                    each.inputReads = 0;
                }
            }
            return transfer;
        }
        // Address 0 is refused because it marks an unaddressed node, and 0xFF because it would
        // collide with broadcast.
        if (data[0] != 0xF1 || dataSize < 2 || data[1] == 0 || data[1] == BROADCAST) return transfer;
        // Only the farthest unaddressed node sees its sense line released.
        for (size_t i = m_Nodes.size(); i-- > 0;) {
            // Scans from the last index down. With three nodes and addresses 1, 2, 3 sent in turn,
            // node 2 takes 1, node 1 takes 2 and node 0 takes 3.
            if (m_Nodes[i].address == 0) {
                node = &m_Nodes[i];
                break;
            }
        }
        // The fault is tested after the choice of node, so a silent node stays unaddressed and is
        // picked again by the next address command; nodes nearer the board get no address
        // meanwhile.
        if (node == nullptr || node->fault == PlatformJvsFault::NoReply) return transfer;
        node->address = data[1];
        node->inputReads = 0;
        reply = {STATUS_NORMAL, REPORT_NORMAL};
    } else {
        for (Node& each : m_Nodes) {
            // The test for 0 keeps unaddressed nodes from matching a packet sent to address 0. If
            // two nodes were given the same address, the one with the higher index answers.
            if (address != 0 && each.address == address) node = &each;
        }
        if (node == nullptr || node->fault == PlatformJvsFault::NoReply) return transfer;
        bool readsInputs = false;
        // One failing command replaces the whole reply with a lone status byte, but coin or output
        // changes made by commands before it in the packet remain.
        if (!Answer(*node, data, dataSize, &reply, &readsInputs)) reply = {STATUS_UNKNOWN_COMMAND};
        // The length byte cannot count more: the standard's overflow status.
        if (reply.size() > 254) reply = {STATUS_OVERFLOW};
        // Counts only replies that carry the inputs to the master intact, so an overflow or
        // unknown-command status does not count. A packet asking for both switches and coins adds
        // one, and late replies count too.
        if (readsInputs && reply[0] == STATUS_NORMAL && node->fault != PlatformJvsFault::BadChecksum) {
            ++node->inputReads;
        }
    }

    std::vector<uint8_t> out = Frame(MASTER, reply);
    // Adding 1 modulo 256 is certain to give a different value. It happens before Escape, so the
    // wrong checksum is still escaped correctly and only the checksum test can fail.
    if (node->fault == PlatformJvsFault::BadChecksum) out.back() = static_cast<uint8_t>(out.back() + 1);
    transfer.replied = true;
    // The late reply is returned at once and merely marked; holding it back is left to the caller.
    transfer.late = node->fault == PlatformJvsFault::LateReply;
    transfer.wire = Escape(out);
    return transfer;
}

// Builds the status byte and one report per command; false for a command the
// node does not know or one that lacks its parameters.
bool PlatformJvsBusSim::Answer(Node& node, const uint8_t* data, size_t size, std::vector<uint8_t>* reply,
                               bool* readsInputs) {
    const PlatformJvsNodeDescription& desc = node.description;
    const PlatformJvsNodeInputs& in = node.inputs;
    const bool identFault = node.fault == PlatformJvsFault::FailedIdentification;
    // Starts from success and collects reports behind this byte; Send overwrites it all when the
    // method returns false.
    reply->assign(1, STATUS_NORMAL);
    size_t i = 0;
    while (i < size) {
        const uint8_t code = data[i];
        // Cannot underflow because i < size here. With size 4 and i at 1, two parameter bytes are
        // left.
        const size_t left = size - i - 1;  // parameter bytes available
        // The failure is confined to the report: the status byte stays normal and the remaining
        // commands in the packet are still answered.
        if (identFault && code >= 0x10 && code <= 0x14) {
            reply->push_back(REPORT_PARAMETER_COUNT);
            i += 1;
            continue;
        }
        switch (code) {
            case 0x10:
                reply->push_back(REPORT_NORMAL);
                reply->insert(reply->end(), desc.identification.begin(), desc.identification.end());
                // The zero ends the text, since the report carries no length for it.
                reply->push_back(0);
                i += 1;
                break;
            case 0x11:
            case 0x12:
            case 0x13:
                reply->push_back(REPORT_NORMAL);
                reply->push_back(code == 0x11 ? desc.commandRevision
                                              : (code == 0x12 ? desc.jvsRevision : desc.commVersion));
                i += 1;
                break;
            case 0x14: {
                reply->push_back(REPORT_NORMAL);
                const uint8_t features[][4] = {
                    {0x01, desc.players, desc.switchesPerPlayer, 0},
                    {0x02, desc.coinSlots, 0, 0},
                    {0x03, desc.analogChannels, desc.analogBits, 0},
                    {0x12, desc.generalOutputs, 0, 0},
                };
                for (const auto& feature : features) {
                    // Features with a count of 0 are left out. The default description gives 01 01
                    // 08 00, 02 02 00 00, 03 02 10 00 and 12 09 00 00, and the zero after the loop
                    // closes the list.
                    if (feature[1] != 0) reply->insert(reply->end(), feature, feature + 4);
                }
                reply->push_back(0);
                i += 1;
                break;
            }
            case 0x20: {
                if (left < 2) return false;
                *readsInputs = true;
                const int players = data[i + 1];
                const int bytes = data[i + 2];
                reply->push_back(REPORT_NORMAL);
                reply->push_back(in.test ? 0x80 : 0);
                for (int p = 0; p < players; ++p) {
                    for (int b = 0; b < bytes; ++b) {
                        // Only the first byte of player 1 has inputs behind it. The rest are sent
                        // as zeros so the report has the size asked for: 2 players with 2 bytes
                        // give the system byte and four more.
                        bool wired = p == 0 && b == 0 && desc.players > 0 && desc.switchesPerPlayer > 0;
                        reply->push_back(wired ? PlayerSwitchByte(in) : 0);
                    }
                }
                i += 3;
                break;
            }
            case 0x21: {
                if (left < 1) return false;
                *readsInputs = true;
                reply->push_back(REPORT_NORMAL);
                for (int slot = 0; slot < data[i + 1]; ++slot) {
                    // The limit of 2 is the size of the coins array and holds even when the
                    // description claims more slots.
                    bool wired = slot < desc.coinSlots && slot < 2;
                    PutBig16(reply, wired ? static_cast<uint16_t>(in.coins[slot] & 0x3FFF) : 0);
                }
                i += 2;
                break;
            }
            case 0x22: {
                if (left < 1) return false;
                reply->push_back(REPORT_NORMAL);
                // Keeps the shift below from going negative when a description names more than 16
                // bits.
                const int bits = desc.analogBits > 16 ? 16 : desc.analogBits;
                // Values are left-aligned, so a lower resolution clears the low bits: 10 bits give
                // the mask 0xFFC0, and 0x1234 is reported as 0x1200.
                const uint16_t mask = static_cast<uint16_t>(0xFFFF << (16 - bits));
                for (int channel = 0; channel < data[i + 1]; ++channel) {
                    uint16_t value = 0;
                    if (channel < desc.analogChannels && channel < 2) value = channel == 0 ? in.gunX : in.gunY;
                    PutBig16(reply, static_cast<uint16_t>(value & mask));
                }
                i += 2;
                break;
            }
            case 0x30: {
                if (left < 3) return false;
                const int slot = data[i + 1];
                const int amount = data[i + 2] << 8 | data[i + 3];
                // Slots count from 1 in this command but index the array from 0. A bad slot spoils
                // only this report, and parsing goes on with the next command.
                if (slot < 1 || slot > desc.coinSlots || slot > 2) {
                    reply->push_back(REPORT_PARAMETER_DATA);
                } else {
                    uint16_t& coins = node.inputs.coins[slot - 1];
                    // Stops at 0 instead of wrapping: 5 coins less 7 leaves 0.
                    coins = static_cast<uint16_t>(coins > amount ? coins - amount : 0);
                    reply->push_back(REPORT_NORMAL);
                }
                i += 4;
                break;
            }
            case 0x32: {
                // The first test must come first, or left - 1 would wrap at 0. A count of 3 needs
                // four parameter bytes, the count included.
                if (left < 1 || left - 1 < data[i + 1]) return false;
                const int count = data[i + 1];
                // Replaces the stored bytes as a whole, so a shorter command leaves a shorter
                // vector and a count of 0 empties it.
                node.outputs.assign(data + i + 2, data + i + 2 + count);
                reply->push_back(REPORT_NORMAL);
                i += 2 + count;
                break;
            }
            default:
                // The parameter count of an unknown command is not known, so the next command
                // could not be found.
                return false;
        }
    }
    return true;
}

bool PlatformJvsBusSim::SetInputs(int index, const PlatformJvsNodeInputs& inputs) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < 0 || index >= static_cast<int>(m_Nodes.size())) return false;
    // Overwrites the coin counters as well; to change one input, start from GetInputs and write
    // the result back.
    m_Nodes[index].inputs = inputs;
    return true;
}

PlatformJvsNodeInputs PlatformJvsBusSim::GetInputs(int index) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < 0 || index >= static_cast<int>(m_Nodes.size())) return PlatformJvsNodeInputs();
    return m_Nodes[index].inputs;
}

std::vector<uint8_t> PlatformJvsBusSim::GetGeneralOutputs(int index) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < 0 || index >= static_cast<int>(m_Nodes.size())) return {};
    return m_Nodes[index].outputs;
}

int PlatformJvsBusSim::GetAddress(int index) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < 0 || index >= static_cast<int>(m_Nodes.size())) return 0;
    return m_Nodes[index].address;
}

uint32_t PlatformJvsBusSim::GetInputReads(int index) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < 0 || index >= static_cast<int>(m_Nodes.size())) return 0;
    return m_Nodes[index].inputReads;
}

bool PlatformJvsBusSim::SetFault(int index, PlatformJvsFault fault) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (index < 0 || index >= static_cast<int>(m_Nodes.size())) return false;
    m_Nodes[index].fault = fault;
    return true;
}

void PlatformJvsBusSim::SetLateReplyPolls(int polls) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Negative counts are stored as 0.
    m_LatePolls = polls < 0 ? 0 : polls;
}

int PlatformJvsBusSim::GetLateReplyPolls() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LatePolls;
}

std::vector<std::vector<uint8_t>> PlatformJvsBusSim::GetRequestLog() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Copied under the lock, so the caller's list does not change while other threads send.
    return {m_Log.begin(), m_Log.end()};
}

void PlatformJvsBusSim::ClearRequestLog() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.clear();
}
