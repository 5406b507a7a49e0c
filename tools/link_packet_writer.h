#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/link_net.h"

struct SNetInput;

// Writer of the cabinet link's wire data, the mirror of the link's readers:
// packets of all 24 types at their fixed sizes, datagrams with the sequence
// header, numbered sequences of datagrams, the serial line's hex text, and
// the link's lines of board.def. Used by tests for vectors and by the fuzz
// seeds.

using LinkBytes = std::vector<uint8_t>;

// A packet of `type` at its fixed size: the type word, then `payload` (cut or
// zero-filled to the size). A type outside 0..23 gives the type word and the
// payload as they are.
LinkBytes ToolLinkPacket(int32_t type, const LinkBytes& payload = {});
// The datagram {sequence, size, packet}; `size` < 0 means the packet's length.
LinkBytes ToolLinkDatagram(int32_t sequence, const LinkBytes& packet, int32_t size = -1);

// Payload helpers of the types with fields.
LinkBytes ToolLinkInputPacket(int32_t frame, const SNetInput& input);  // 1
LinkBytes ToolLinkExtraPacket(int32_t frame, const uint8_t* block16);  // 2
LinkBytes ToolLinkIntPacket(int32_t type, int32_t value);              // 5, 11, 13, 14
LinkBytes ToolLinkSharedPacket(const uint8_t* bytes40);                // 6
LinkBytes ToolLinkPongPacket(int32_t counter, int32_t cabinetId);      // 12
LinkBytes ToolLinkAssignPacket(const uint8_t* assign7);                // 17

// Numbers datagrams in order from a start value, as a sending cabinet does.
class ToolLinkSequence {
public:
    explicit ToolLinkSequence(int32_t first = 0) : m_Next(first) {}
    LinkBytes Next(const LinkBytes& packet) { return ToolLinkDatagram(m_Next++, packet); }
    int32_t Peek() const { return m_Next; }
    void Skip(int32_t count = 1) { m_Next += count; }

private:
    int32_t m_Next;
};

// The serial line's text of one batch: each datagram as lowercase hex pairs
// and '/', then '\n'.
std::string ToolLinkSerialText(const std::vector<LinkBytes>& datagrams);

class KoPropertyNode;
struct AppTestSettings;

// Adds the link settings to a board.def's BOARD symbol.
void ToolLinkAddBoardDefProperties(KoPropertyNode* board, const PlatformLinkSettings& settings);
// Adds the test-only keys that differ from "as always" (no seed, no lines,
// no cap) to a board.def's BOARD symbol.
void ToolAddTestBoardDefProperties(KoPropertyNode* board, const AppTestSettings& test);
// A whole board.def with the link settings and the given DIP-switch byte,
// and the test-only keys when given.
std::string ToolLinkBoardDef(const PlatformLinkSettings& settings, int dipSwitches, const std::string& systemRoot,
                             const AppTestSettings* test = nullptr);
