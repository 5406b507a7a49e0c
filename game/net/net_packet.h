#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The cabinet link's wire records. All fields are little-endian, as the
// cabinets store them. A datagram is {int32 sequence, int32 size, packet};
// a packet starts with its int32 type and has the fixed size of its type
// (type word included).

// The input record of one player for one frame (travels in packet type 1).
struct SNetInput {
    int16_t x;  // screen pixels
    int16_t y;
    int8_t onScreen;
    int8_t trigger;  // newly pressed
    int8_t triggerHeld;
    int8_t unused;
    int8_t pedalRight;
    int8_t pedalRightHeld;
    int8_t pedalLeft;
    int8_t pedalLeftHeld;
    int8_t start;
    int8_t special1;
    int8_t special2;
    int8_t special2Held;
    float frameStep;  // the sender's frame step (1.0 = 1/60 s)
};
static_assert(sizeof(SNetInput) == 20);
static_assert(offsetof(SNetInput, onScreen) == 4 && offsetof(SNetInput, pedalRight) == 8 &&
              offsetof(SNetInput, start) == 12 && offsetof(SNetInput, special2Held) == 15 &&
              offsetof(SNetInput, frameStep) == 16);

inline constexpr int32_t NET_PACKET_TYPE_COUNT = 24;
inline constexpr int32_t NET_HEADER_SIZE = 8;
inline constexpr int32_t NET_MAX_DATAGRAM = 999;
inline constexpr int32_t NET_SHARED_SIZE = 40;
inline constexpr int32_t NET_EXTRA_SIZE = 16;

// Packet sizes by type, type word included.
inline constexpr int32_t kNetPacketSize[NET_PACKET_TYPE_COUNT] = {
    4, 28, 24, 4, 4, 8, 44, 4, 4, 4, 44, 8, 40, 8, 8, 4, 4, 12, 4, 384, 4, 20, 4, 4,
};

enum NetPacketType : int32_t {
    NET_PACKET_NONE = 0,
    NET_PACKET_INPUT = 1,
    NET_PACKET_EXTRA = 2,
    NET_PACKET_LEFT_SYNCH = 3,
    NET_PACKET_IN_SYNCH_WAIT = 4,
    NET_PACKET_FRAME = 5,
    NET_PACKET_SHARED = 6,
    NET_PACKET_FLAG_ON = 7,
    NET_PACKET_FLAG2 = 8,
    NET_PACKET_FLAG_OFF = 9,
    NET_PACKET_QUEUED = 10,
    NET_PACKET_PING = 11,
    NET_PACKET_PONG = 12,
    NET_PACKET_MODE = 13,
    NET_PACKET_MODE_REPLY = 14,
    NET_PACKET_KEEP_ALIVE = 15,
    NET_PACKET_ASSIGN_REQUEST = 16,
    NET_PACKET_ASSIGN = 17,
    NET_PACKET_DISCONNECT = 18,
    NET_PACKET_BULK = 19,
    NET_PACKET_CREDIT_CHECK = 20,
    NET_PACKET_ATTRACT_STATE = 21,
    NET_PACKET_RIVAL = 22,
    NET_PACKET_SORRY_READY = 23,
};

inline int32_t NetLoad32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

inline void NetStore32(uint8_t* p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The record as it travels (the host is little-endian like the cabinets).
inline void NetStoreInput(uint8_t* p, const SNetInput& input) { std::memcpy(p, &input, sizeof input); }
inline void NetLoadInput(SNetInput* input, const uint8_t* p) { std::memcpy(input, p, sizeof *input); }
