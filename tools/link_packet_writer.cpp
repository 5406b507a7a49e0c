/*
 * Builds the cabinet link's packets, datagrams and serial text, and the board.def that configures
 * the link. The payload helpers lay out their fields and pass them to ToolLinkPacket, which puts
 * the type in front and fixes the length; ToolLinkDatagram then wraps the result with its sequence
 * and size. The board.def functions set properties on one BOARD node of a property tree, which
 * ToolLinkBoardDef writes out as text.
 */
#include "tools/link_packet_writer.h"

#include <cstdio>
#include <cstring>

#include "framework/ko_property_tree.h"
#include "game/app_test_settings.h"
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
    // The table's size counts the type word too, as the resize acts on the whole packet. The range
    // check also keeps an unknown type from indexing outside the table.
    if (type >= 0 && type < NET_PACKET_TYPE_COUNT) packet.resize(static_cast<size_t>(kNetPacketSize[type]), 0);
    return packet;
}

LinkBytes ToolLinkDatagram(int32_t sequence, const LinkBytes& packet, int32_t size) {
    LinkBytes datagram;
    Put32(&datagram, sequence);
    // A size of 0 or more is written as given, even if it disagrees with the bytes that follow, so
    // a datagram with a false length can be made.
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

// Reads exactly 16 bytes from block16, which the caller must provide; the 40 and 7 in the shared
// and assign helpers bind their callers in the same way.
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
    // Two hex digits and the terminator that snprintf adds.
    char pair[3];
    for (const LinkBytes& datagram : datagrams) {
        for (uint8_t byte : datagram) {
            std::snprintf(pair, sizeof pair, "%02x", byte);
            text += pair;
        }
        // The slash closes a datagram rather than separating two: {0x0a, 0xff} alone gives
        // "0aff/", an empty datagram gives "/" and an empty batch only the newline.
        text += '/';
    }
    return text + "\n";
}

namespace {

void SetInt(KoPropertyNode* node, const char* name, int32_t value) {
    KoPropertyValue v;
    v.SetInt(value);
    node->SetProperty(name, v);
}

void SetString(KoPropertyNode* node, const char* name, const std::string& value) {
    KoPropertyValue v;
    v.SetString(value.c_str());
    node->SetProperty(name, v);
}

}  // namespace

// Empty addresses leave their keys out, whereas the serial paths are written even when empty. The
// three fault keys appear together or not at all, depending on the fault's kind.
void ToolLinkAddBoardDefProperties(KoPropertyNode* board, const PlatformLinkSettings& s) {
    SetInt(board, "LINK_OWN_PORT", s.ownPort);
    SetInt(board, "LINK_PEER_PORT", s.peerPort);
    if (!s.ownAddress.empty()) SetString(board, "LINK_OWN_ADDRESS", s.ownAddress);
    if (!s.peerAddress.empty()) SetString(board, "LINK_PEER_ADDRESS", s.peerAddress);
    SetInt(board, "REAL_NETWORK", s.realNetwork ? 1 : 0);
    SetString(board, "LINK_SERIAL1", s.serialPath1);
    SetString(board, "LINK_SERIAL2", s.serialPath2);
    if (s.fault.kind != PlatformLinkFaultKind::None) {
        SetString(board, "LINK_FAULT", PlatformLinkFaultName(s.fault.kind));
        SetInt(board, "LINK_FAULT_AT", static_cast<int32_t>(s.fault.at));
        SetInt(board, "LINK_FAULT_SEED", static_cast<int32_t>(s.fault.seed));
    }
}

void ToolAddTestBoardDefProperties(KoPropertyNode* board, const AppTestSettings& test) {
    // The flag decides, not the value, so a seed of 0 is written as well.
    if (test.hasSeed) SetInt(board, "TEST_SEED", static_cast<int32_t>(test.seed));
    if (test.frameHash) SetInt(board, "TEST_FRAME_HASH", 1);
    if (test.frameClock) SetInt(board, "TEST_FRAME_CLOCK", 1);
    if (test.steadyStep) SetInt(board, "TEST_STEADY_STEP", 1);
    if (test.trace) SetInt(board, "TEST_TRACE", 1);
    // 0 stands for no cap, so it gets no key.
    if (test.sceneTimeCap != 0) SetInt(board, "TEST_TIME_CAP", test.sceneTimeCap);
    if (test.autoClear) SetInt(board, "TEST_AUTO_CLEAR", 1);
    if (!test.frameLeash.empty()) SetString(board, "TEST_FRAME_LEASH", test.frameLeash);
}

std::string ToolLinkBoardDef(const PlatformLinkSettings& settings, int dipSwitches, const std::string& systemRoot,
                             const AppTestSettings* test) {
    KoPropertyTree tree;
    KoPropertyNode* board = tree.AddChild();
    board->SetKind(KoPropertyNode::kSymbol);
    board->GetValue()->SetString("BOARD");
    SetString(board, "SYSTEM_ROOT", systemRoot);
    SetInt(board, "DIP_SWITCHES", dipSwitches);
    SetInt(board, "JVS_NODES", 1);
    ToolLinkAddBoardDefProperties(board, settings);
    // A null test leaves the text without any of the TEST_ keys.
    if (test) ToolAddTestBoardDefProperties(board, *test);
    MlString text = KoPropertyTree::Write(&tree, true);
    return text.GetText();
}
