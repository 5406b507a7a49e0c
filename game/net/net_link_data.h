#pragma once

#include <cstdint>

#include "game/net/net_packet.h"

// The link data block: the one place through which every player's input
// reaches the game. Per player an input record and 40 bytes of shared game
// values; beside them the extra block in force and the one to send, and the
// queued and outgoing controller records. Alone (or not in lock-step) player
// 0 follows the light gun and player 1 pad 1; in lock-step both records come
// from the link's delay queues, one frame late on both cabinets. Singleton;
// every function does nothing and returns 0 without the block (unless
// stated). Main thread only.

// Samplers' fixed smoothing: window 3, blend mode, weight 0.7.
inline constexpr int32_t NET_GUN_HISTORY = 33;

class CNetLinkData {
public:
    static int Create();
    static void Destroy();
    static CNetLinkData* Get();

    static int WriteShared(const uint8_t* source, int32_t offset, int32_t length, int32_t player);
    static int ReadShared(uint8_t* destination, int32_t player);
    static int WriteInput(const SNetInput* record, int32_t player);
    static int WriteInputBytes(const uint8_t* source, int32_t offset, int32_t length, int32_t player);
    static int ReadInput(SNetInput* destination, int32_t player);
    static int WriteRemoteInput(const SNetInput* record, int32_t player);
    static int ReadDelayedInput(SNetInput* destination, int32_t player);
    static int WriteExtra(const uint8_t* source, int32_t offset, int32_t length);
    static int ReadExtra(uint8_t* destination);
    static int SetLocalSampling(int32_t flag, int32_t player);
    static int ResetInput(int32_t player);
    static int ResetShared(int32_t player);
    static int ClearExtra();
    static int ClearRemote();

    // Fills a record from this cabinet's input devices (gun for player 0
    // while the board is in use, else the pad), then clamps it to the screen.
    static void SampleInput(SNetInput* record, int32_t player);
    static void SampleInputEntry(SNetInput* record, int32_t player) { SampleInput(record, player); }
    static void SamplePadInput(SNetInput* record, int32_t pad);
    static void SampleGunInput(SNetInput* record);

    static void TakeInputs();
    static void SendInputs();

    // Clamp to the screen, inclusive of width and height; the second form
    // adds a displacement first.
    static void ClampCursor(int16_t& x, int16_t& y);
    static void ClampCursor(int16_t& x, int16_t& y, int32_t dx, int32_t dy);

    // The samplers' state (statics outside the block), reset for tests and
    // a new run: pad cursors at (640, 384), gun history invalid.
    static void ResetSamplers();
    // The smoothing of the gun history (also for tests): pushes a position
    // (valid or not) and returns the smoothed one.
    static void SmoothGun(int16_t* x, int16_t* y, bool onScreen);

    SNetInput input0 = {};
    uint8_t shared0[NET_SHARED_SIZE] = {};
    SNetInput input1 = {};
    uint8_t shared1[NET_SHARED_SIZE] = {};
    uint8_t extraReceived[NET_EXTRA_SIZE] = {};
    uint8_t extraToSend[NET_EXTRA_SIZE] = {};
    SNetInput queued[2] = {};
    SNetInput outgoing[2] = {};
    int32_t localSampling[2] = {1, 1};

    SNetInput* Input(int32_t player) { return player == 0 ? &input0 : &input1; }
    uint8_t* Shared(int32_t player) { return player == 0 ? shared0 : shared1; }
};
