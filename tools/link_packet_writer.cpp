#include "tools/link_packet_writer.h"

#include <cstdio>
#include <cstring>

#include "game/net/net_packet.h"

namespace {

void Put32(LinkBytes* bytes, int32_t value) {
    uint8_t word[4];
    NetStore32(word, value);
    bytes->insert(bytes->end(), word, word + 4);
}

}  // namespace

LinkBytes ToolLinkPacket(int32_t type, const LinkBytes& payload) {
    LinkBytes packet;
    Put32(&packet, type);
    packet.insert(packet.end(), payload.begin(), payload.end());
    if (type >= 0 && type < NET_PACKET_TYPE_COUNT) packet.resize(static_cast<size_t>(kNetPacketSize[type]), 0);
    return packet;
}

LinkBytes ToolLinkDatagram(int32_t sequence, const LinkBytes& packet, int32_t size) {
    LinkBytes datagram;
    Put32(&datagram, sequence);
    Put32(&datagram, size < 0 ? static_cast<int32_t>(packet.size()) : size);
    datagram.insert(datagram.end(), packet.begin(), packet.end());
    return datagram;
}

LinkBytes ToolLinkInputPacket(int32_t frame, const SNetInput& input) {
    LinkBytes payload;
    Put32(&payload, frame);
    uint8_t record[20];
    NetStoreInput(record, input);
    payload.insert(payload.end(), record, record + 20);
    return ToolLinkPacket(NET_PACKET_INPUT, payload);
}

LinkBytes ToolLinkExtraPacket(int32_t frame, const uint8_t* block16) {
    LinkBytes payload;
    Put32(&payload, frame);
    payload.insert(payload.end(), block16, block16 + 16);
    return ToolLinkPacket(NET_PACKET_EXTRA, payload);
}

LinkBytes ToolLinkIntPacket(int32_t type, int32_t value) {
    LinkBytes payload;
    Put32(&payload, value);
    return ToolLinkPacket(type, payload);
}

LinkBytes ToolLinkSharedPacket(const uint8_t* bytes40) {
    return ToolLinkPacket(NET_PACKET_SHARED, LinkBytes(bytes40, bytes40 + 40));
}

LinkBytes ToolLinkPongPacket(int32_t counter, int32_t cabinetId) {
    LinkBytes payload;
    Put32(&payload, counter);
    Put32(&payload, cabinetId);
    return ToolLinkPacket(NET_PACKET_PONG, payload);
}

LinkBytes ToolLinkAssignPacket(const uint8_t* assign7) {
    return ToolLinkPacket(NET_PACKET_ASSIGN, LinkBytes(assign7, assign7 + 7));
}

std::string ToolLinkSerialText(const std::vector<LinkBytes>& datagrams) {
    std::string text;
    char pair[3];
    for (const LinkBytes& datagram : datagrams) {
        for (uint8_t byte : datagram) {
            std::snprintf(pair, sizeof pair, "%02x", byte);
            text += pair;
        }
        text += '/';
    }
    return text + "\n";
}

std::string ToolLinkBoardDefProperties(const PlatformLinkSettings& s) {
    std::string text;
    text += "  LINK_OWN_PORT = " + std::to_string(s.ownPort) + ",\n";
    text += "  LINK_PEER_PORT = " + std::to_string(s.peerPort) + ",\n";
    if (!s.ownAddress.empty()) text += "  LINK_OWN_ADDRESS = \"" + s.ownAddress + "\",\n";
    if (!s.peerAddress.empty()) text += "  LINK_PEER_ADDRESS = \"" + s.peerAddress + "\",\n";
    text += std::string("  REAL_NETWORK = ") + (s.realNetwork ? "1" : "0") + ",\n";
    text += "  LINK_SERIAL1 = \"" + s.serialPath1 + "\",\n";
    text += "  LINK_SERIAL2 = \"" + s.serialPath2 + "\",\n";
    if (s.fault.kind != PlatformLinkFaultKind::None) {
        text += std::string("  LINK_FAULT = \"") + PlatformLinkFaultName(s.fault.kind) + "\",\n";
        text += "  LINK_FAULT_AT = " + std::to_string(s.fault.at) + ",\n";
        text += "  LINK_FAULT_SEED = " + std::to_string(s.fault.seed) + ",\n";
    }
    return text;
}

std::string ToolLinkBoardDef(const PlatformLinkSettings& settings, int dipSwitches, const std::string& systemRoot) {
    return "BOARD (\n  SYSTEM_ROOT = \"" + systemRoot + "\",\n  DIP_SWITCHES = " + std::to_string(dipSwitches) + ",\n" +
           ToolLinkBoardDefProperties(settings) + "  JVS_NODES = 1\n)\n";
}
