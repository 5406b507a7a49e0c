/*
 * Keeps the input records, shared bytes and extra block of both players and decides each frame
 * where they come from. TakeInputs fills the input records from the link when shared byte 6 is set
 * and the link is in synch, and otherwise samples the local controls. SendInputs is its
 * counterpart in linked play: it samples into a scratch record and hands that to the link. The
 * accessors work on the one block made by Create and return 0 without it. Cursor and gun smoothing
 * state lives in g_Samplers, apart from the block.
 */
#include "game/net/net_link_data.h"

#include <algorithm>
#include <cstring>

#include "framework/ko_pad.h"
#include "game/app_frame_timer.h"
#include "game/app_input.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/gun_map.h"
#include "game/machine/system_io.h"
#include "game/net/network_mgr.h"

namespace {

CNetLinkData* g_Block = nullptr;

struct Samplers {
    int16_t padX[2] = {640, 640};
    int16_t padY[2] = {384, 384};
    int16_t historyX[NET_GUN_HISTORY] = {};
    int16_t historyY[NET_GUN_HISTORY] = {};
    int historyValid = 0;
    int16_t smoothX = 0;
    int16_t smoothY = 0;
    int32_t window = 3;
    int32_t mode = 2;
    float weight = 0.7f;
};

Samplers g_Samplers;

bool IsPlayer(int32_t player) { return player == 0 || player == 1; }

int8_t Bit(uint64_t word, uint64_t bit) { return (word & bit) ? 1 : 0; }
int8_t Bit8(uint8_t byte, uint8_t bit) { return (byte & bit) ? 1 : 0; }

int16_t SmoothAxis(const int16_t* history, int16_t previous) {
    const Samplers& s = g_Samplers;
    const int32_t n = s.window;
    if (n == 0) return history[32];
    float value = 0.0f;
    switch (s.mode) {
        case 0: {
            float sum = 0.0f;
            // With n = 3 this sums entries 23 to 29, seven of them, and leaves out the newest
            // three. The window must not exceed 10, or the first index falls below 0.
            for (int32_t i = 32 - 3 * n; i <= 32 - n; ++i) sum += history[i];
            value = sum / static_cast<float>(2 * n + 1);
            break;
        }
        case 1: {
            float sum = 0.0f;
            for (int32_t i = 32 - n; i <= 32; ++i) sum += history[i];
            value = sum / static_cast<float>(n + 1);
            break;
        }
        case 2: {
            // The weight multiplies the mean of the older entries, not each
            // entry: rounding per entry would make a still gun read one pixel
            // low at some positions.
            float sum = 0.0f;
            // With n = 3 and weight 0.7, older entries of 100 and a newest of 115 give 34.5 + 70 =
            // 104.5, and the cast below cuts this to 104.
            for (int32_t i = 32 - n; i <= 31; ++i) sum += history[i];
            value = static_cast<float>(history[32]) * (1.0f - s.weight) + s.weight * (sum / static_cast<float>(n));
            break;
        }
        default:
            return previous;
    }
    return static_cast<int16_t>(value);
}

}  // namespace

int CNetLinkData::Create() {
    if (g_Block) return 0;
    // The resets below work through g_Block, so it must be set before they run. A second Create
    // changes nothing and returns 0.
    g_Block = new CNetLinkData;
    g_Block->localSampling[0] = g_Block->localSampling[1] = 1;
    ResetShared(0);
    ResetShared(1);
    ResetInput(0);
    ResetInput(1);
    ClearExtra();
    ClearRemote();
    return 1;
}

void CNetLinkData::Destroy() {
    delete g_Block;
    g_Block = nullptr;
}

CNetLinkData* CNetLinkData::Get() { return g_Block; }

int CNetLinkData::WriteShared(const uint8_t* source, int32_t offset, int32_t length, int32_t player) {
    if (!g_Block || !source || !IsPlayer(player) || offset < 0 || offset >= NET_SHARED_SIZE) return 0;
    // The offset is already known to be inside the block, so a long write is cut at the end and
    // still returns 1; two bytes before the end, a length of 10 copies 2.
    length = std::min(length, NET_SHARED_SIZE - offset);
    if (length <= 0) return 0;
    uint8_t* shared = g_Block->Shared(player);
    std::memcpy(shared + offset, source, static_cast<size_t>(length));
    NetSetSharedPacket(shared);
    return 1;
}

int CNetLinkData::ReadShared(uint8_t* destination, int32_t player) {
    if (!g_Block || !destination || !IsPlayer(player)) return 0;
    std::memcpy(destination, g_Block->Shared(player), NET_SHARED_SIZE);
    return 1;
}

int CNetLinkData::WriteInput(const SNetInput* record, int32_t player) {
    if (!g_Block || !record || !IsPlayer(player)) return 0;
    *g_Block->Input(player) = *record;
    return 1;
}

int CNetLinkData::WriteInputBytes(const uint8_t* source, int32_t offset, int32_t length, int32_t player) {
    // Writes stay within the first 20 bytes of the record: offset 18 with length 5 copies 2.
    if (!g_Block || !source || !IsPlayer(player) || offset < 0 || offset >= 20) return 0;
    length = std::min(length, 20 - offset);
    if (length <= 0) return 0;
    std::memcpy(reinterpret_cast<uint8_t*>(g_Block->Input(player)) + offset, source, static_cast<size_t>(length));
    return 1;
}

int CNetLinkData::ReadInput(SNetInput* destination, int32_t player) {
    if (!g_Block || !destination || !IsPlayer(player)) return 0;
    *destination = *g_Block->Input(player);
    return 1;
}

int CNetLinkData::WriteRemoteInput(const SNetInput* record, int32_t player) {
    if (!g_Block || !record || !IsPlayer(player)) return 0;
    g_Block->outgoing[player] = *record;
    g_Block->outgoing[player].frameStep = AppGetMeasuredFrameDelta();
    return 1;
}

int CNetLinkData::ReadDelayedInput(SNetInput* destination, int32_t player) {
    if (!g_Block || !destination || !IsPlayer(player)) return 0;
    *destination = g_Block->queued[player];
    return 1;
}

int CNetLinkData::WriteExtra(const uint8_t* source, int32_t offset, int32_t length) {
    if (!g_Block || !source || offset < 0 || offset >= NET_EXTRA_SIZE) return 0;
    length = std::min(length, NET_EXTRA_SIZE - offset);
    if (length <= 0) return 0;
    // Goes to the send side, while ReadExtra reads the received side, so a write can be read back
    // once TakeInputs has brought it across.
    std::memcpy(g_Block->extraToSend + offset, source, static_cast<size_t>(length));
    return 1;
}

int CNetLinkData::ReadExtra(uint8_t* destination) {
    if (!g_Block || !destination) return 0;
    std::memcpy(destination, g_Block->extraReceived, NET_EXTRA_SIZE);
    return 1;
}

int CNetLinkData::SetLocalSampling(int32_t flag, int32_t player) {
    if (!g_Block || !IsPlayer(player)) return 0;
    g_Block->localSampling[player] = flag;
    return 1;
}

int CNetLinkData::ResetInput(int32_t player) {
    if (!g_Block || !IsPlayer(player)) return 0;
    SNetInput* input = g_Block->Input(player);
    *input = SNetInput{};
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    input->x = static_cast<int16_t>(width / 2);
    input->y = static_cast<int16_t>(height / 2);
    return 1;
}

int CNetLinkData::ResetShared(int32_t player) {
    if (!g_Block || !IsPlayer(player)) return 0;
    uint8_t* s = g_Block->Shared(player);
    // The clear leaves byte 6 at 0, which TakeInputs and SendInputs take as play without the link.
    std::memset(s, 0, NET_SHARED_SIZE);
    s[0] = s[1] = s[2] = 0xFF;
    s[9] = 1;
    s[11] = 1;
    s[12] = 1;
    s[18] = 1;
    s[20] = static_cast<uint8_t>(CBackupMgr::GetInitialMissionPoint());
    s[28] = 0xFF;
    NetSetSharedPacket(s);
    return 1;
}

int CNetLinkData::ClearExtra() {
    if (!g_Block) return 0;
    std::memset(g_Block->extraReceived, 0, NET_EXTRA_SIZE);
    std::memset(g_Block->extraToSend, 0, NET_EXTRA_SIZE);
    return 1;
}

int CNetLinkData::ClearRemote() {
    if (!g_Block) return 0;
    std::memset(g_Block->queued, 0, sizeof g_Block->queued);
    std::memset(g_Block->outgoing, 0, sizeof g_Block->outgoing);
    return 1;
}

void CNetLinkData::ClampCursor(int16_t& x, int16_t& y) {
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    // The limits are inclusive: at a width of 1280, x may be 1280.
    int32_t cx = std::min<int32_t>(x, width);
    int32_t cy = std::min<int32_t>(y, height);
    if (cx <= 0) cx = 0;
    if (cy <= 0) cy = 0;
    x = static_cast<int16_t>(cx);
    y = static_cast<int16_t>(cy);
}

void CNetLinkData::ClampCursor(int16_t& x, int16_t& y, int32_t dx, int32_t dy) {
    // Sum in 32 bits so that a large move cannot wrap before the clamp.
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    int32_t cx = std::min<int32_t>(x + dx, width);
    int32_t cy = std::min<int32_t>(y + dy, height);
    x = static_cast<int16_t>(cx <= 0 ? 0 : cx);
    y = static_cast<int16_t>(cy <= 0 ? 0 : cy);
}

void CNetLinkData::ResetSamplers() { g_Samplers = Samplers{}; }

void CNetLinkData::SamplePadInput(SNetInput* record, int32_t pad) {
    if (pad < 0 || pad > 1) pad = 0;
    // Without a client the buttons and the movement are 0 and the cursor stays where it was.
    KoPadClient* client = AppGetPad(pad);
    const uint64_t pressed = client ? client->pressed : 0;
    const uint64_t held = client ? client->current : 0;
    record->onScreen = Bit(held, 0x100);
    record->trigger = Bit(pressed, 0x20);
    record->triggerHeld = Bit(held, 0x20);
    record->pedalRight = Bit(pressed, 0x800);
    record->pedalRightHeld = Bit(held, 0x800);
    record->pedalLeft = Bit(pressed, 0x400);
    record->pedalLeftHeld = Bit(held, 0x400);
    record->start = Bit(pressed, 0x1000);
    record->special1 = Bit(pressed, 0x2000);
    record->special2 = Bit(pressed, 0x80);
    record->special2Held = Bit(held, 0x80);
    const float perUnit = CBackupMgr::IsVgaLayout() ? 5.0f : 10.0f;
    const int32_t ax = client ? static_cast<int16_t>(client->GetAnalog(1)) : 0;
    const int32_t ay = client ? static_cast<int16_t>(client->GetAnalog(0)) : 0;
    // The analog value is a speed, not a position. Outside the VGA layout 64 moves the cursor 5
    // pixels, and 12 gives 0.94, cut to 0. The vertical value is negated, so a positive one lowers
    // y.
    const int32_t dx = static_cast<int32_t>(static_cast<float>(ax) / 128.0f * perUnit);
    const int32_t dy = -static_cast<int32_t>(static_cast<float>(ay) / 128.0f * perUnit);
    ClampCursor(g_Samplers.padX[pad], g_Samplers.padY[pad], dx, dy);
    record->x = g_Samplers.padX[pad];
    record->y = g_Samplers.padY[pad];
}

void CNetLinkData::SmoothGun(int16_t* x, int16_t* y, bool onScreen) {
    Samplers& s = g_Samplers;
    if (onScreen) {
        if (s.historyValid) {
            for (int32_t i = 0; i < NET_GUN_HISTORY - 1; ++i) {
                s.historyX[i] = s.historyX[i + 1];
                s.historyY[i] = s.historyY[i + 1];
            }
            s.historyX[32] = *x;
            s.historyY[32] = *y;
        } else {
            // The first position on screen fills the whole history, so the average starts there
            // and does not drift in from where the gun pointed before.
            for (int32_t i = 0; i < NET_GUN_HISTORY; ++i) {
                s.historyX[i] = *x;
                s.historyY[i] = *y;
            }
            s.historyValid = 1;
        }
    } else {
        s.historyValid = 0;
    }
    // A mode out of range is set to 2 and the last smoothed position stands for this call;
    // smoothing resumes with the next.
    if (s.mode < 0 || s.mode > 2) {
        s.mode = 2;
    } else {
        s.smoothX = SmoothAxis(s.historyX, s.smoothX);
        s.smoothY = SmoothAxis(s.historyY, s.smoothY);
    }
    if (s.window >= 1) {
        *x = s.smoothX;
        *y = s.smoothY;
    }
}

void CNetLinkData::SampleGunInput(SNetInput* record) {
    JvsNodeRecord* node = CSystemIo::GetJvsNode(0);
    if (!node) return;
    const uint8_t held = node->player1[0].current;
    const uint8_t pressed = node->player1[0].pressed;
    record->onScreen = 0;
    record->trigger = Bit8(pressed, SYSTEM_IO_P1_TRIGGER);
    record->triggerHeld = Bit8(held, SYSTEM_IO_P1_TRIGGER);
    record->unused = 0;
    record->pedalRight = Bit8(pressed, SYSTEM_IO_P1_PEDAL_RIGHT);
    record->pedalRightHeld = Bit8(held, SYSTEM_IO_P1_PEDAL_RIGHT);
    record->pedalLeft = Bit8(pressed, SYSTEM_IO_P1_PEDAL_LEFT);
    record->pedalLeftHeld = Bit8(held, SYSTEM_IO_P1_PEDAL_LEFT);
    record->start = Bit8(pressed, SYSTEM_IO_P1_START);
    record->special1 = 0;
    record->special2 = 0;
    record->special2Held = 0;
    // The position is converted while this bit is clear. Otherwise onScreen stays 0 and, with a
    // window of 1 or more, SmoothGun fills x and y from the old history.
    if (!(held & SYSTEM_IO_P1_SCREEN_IN)) {
        record->onScreen = static_cast<int8_t>(GunToScreen(&record->x, &record->y, node->analog[0].current,
                                                           node->analog[1].current, CBackupMgr::GetGunAdjust()));
    }
    SmoothGun(&record->x, &record->y, record->onScreen != 0);
    // Counts from the pressed bits, not the held ones, so a held trigger does not add one per
    // frame.
    if (record->trigger) CBackupMgr::CountTrigger();
    if (record->pedalRight) CBackupMgr::CountPedalRight();
    if (record->pedalLeft) CBackupMgr::CountPedalLeft();
}

void CNetLinkData::SampleInput(SNetInput* record, int32_t player) {
    // Player 1 uses a pad in either case; player 0 uses one until the system is ready. If it is
    // ready but the backup data is not loaded, the record is not sampled, just clamped.
    if (player == 1 || !AppIsSystemReady()) {
        SamplePadInput(record, player);
    } else if (CBackupMgr::IsLoaded()) {
        SampleGunInput(record);
    }
    ClampCursor(record->x, record->y);
}

void CNetLinkData::TakeInputs() {
    if (!g_Block) return;
    CNetLinkData& b = *g_Block;
    uint8_t shared[NET_SHARED_SIZE];
    if (NetTakeSharedPacket(shared)) std::memcpy(b.shared1, shared, NET_SHARED_SIZE);
    if (!NetTakeQueued(reinterpret_cast<uint8_t*>(b.queued))) std::memset(b.queued, 0, sizeof b.queued);
    if (b.shared0[6] != 0 && NetIsSynchOn()) {
        for (int32_t player = 0; player < 2; ++player) {
            // Starts from zeros each time, so a record the link does not fill does not repeat last
            // frame's buttons.
            SNetInput scratch{};
            NetTakeInput(player, &scratch);
            *b.Input(player) = scratch;
        }
        uint8_t extra[NET_EXTRA_SIZE] = {};
        NetTakeExtra(extra);
        std::memcpy(b.extraReceived, extra, NET_EXTRA_SIZE);
        const float step0 = b.input0.frameStep;
        const float step1 = b.input1.frameStep;
        // Each record carries a frame step, and the larger one is used for this frame: 1.0 and 2.0
        // give 2.0. If either is below 1, as in 0.5 and 2.0, the step is 1.0.
        AppSetFixedFrameDelta(step0 >= 1.0f && step1 >= 1.0f ? std::max(step0, step1) : 1.0f);
        return;
    }
    if (b.localSampling[0]) SampleInput(&b.input0, 0);
    if (b.localSampling[1]) SampleInput(&b.input1, 1);
    // Without linked play the extra block loops back from the send side. With byte 6 set but the
    // link out of synch, the last received block stays.
    if (b.shared0[6] == 0) std::memcpy(b.extraReceived, b.extraToSend, NET_EXTRA_SIZE);
}

void CNetLinkData::SendInputs() {
    if (!g_Block) return;
    CNetLinkData& b = *g_Block;
    if (b.shared0[6] == 0 || !NetIsSynchOn()) return;
    SNetInput scratch{};
    // Samples into scratch, leaving input0 as TakeInputs took it from the link. With local
    // sampling off, a zero record goes out, apart from the frame step.
    if (b.localSampling[0]) SampleInput(&scratch, 0);
    scratch.frameStep = AppGetMeasuredFrameDelta();
    NetSendInput(0, &scratch);
    if (NetIsMaster()) NetSendExtra(b.extraToSend);
    if (b.shared0[6] != 0 && NetIsSynchOn() && b.localSampling[1]) {
        SNetInput discard{};
        // The record is thrown away, but sampling pad 1 still moves its cursor in g_Samplers, so
        // the cursor keeps up during linked play.
        SampleInput(&discard, 1);
    }
}
