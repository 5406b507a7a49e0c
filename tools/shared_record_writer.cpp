/*
 * Turns the shared game record and the life block into byte vectors of fixed size. Each value is
 * split by casts and shifts, so the result does not depend on the host's byte order or on struct
 * padding. Both functions start from a zeroed buffer, so bytes that no field reaches go out as 0.
 */
#include "tools/shared_record_writer.h"

#include <cstddef>

namespace {

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> ToolSharedRecordBytes(const ToolSharedRecord& r) {
    // The index in this array is the byte offset in the packet, so moving an entry moves its
    // field: area is at byte 8.
    const int32_t bytes[29] = {r.flowPhase,
                               r.mode,
                               r.playKind,
                               r.inGame,
                               r.entryOpen,
                               r.entryPending,
                               r.linkedMatch,
                               r.selectDone,
                               r.area,
                               r.character,
                               r.variant,
                               r.opponent0,
                               r.opponent1,
                               r.opponent0Variation,
                               r.opponent1Variation,
                               r.stageCounter,
                               r.wins0,
                               r.wins1,
                               r.round,
                               r.routeStep,
                               r.missionPoint,
                               r.challenges,
                               r.continueTaken,
                               r.answered,
                               r.bgReady,
                               r.versusRunning,
                               r.roundEnd,
                               r.linkError,
                               r.mainState};
    std::vector<uint8_t> out(40, 0);
    // Only the low byte is kept: -1 becomes 0xFF, and a value outside -128 to 127 would not read
    // back unchanged.
    for (size_t i = 0; i < 29; ++i) out[i] = static_cast<uint8_t>(bytes[i]);
    // Bytes 29 to 31 stay 0 and bring the words to a 4-byte boundary.
    Put32(&out, 32, r.random);
    Put32(&out, 36, r.roundTime);
    return out;
}

std::vector<uint8_t> ToolLifeBlock(int32_t slot0, int32_t slot1, int32_t slot2) {
    std::vector<uint8_t> out(16, 0);
    const int32_t lives[3] = {slot0, slot1, slot2};
    for (size_t i = 0; i < 3; ++i) {
        // 1000 (0x03E8) is stored as E8 03.
        out[4 * i] = static_cast<uint8_t>(lives[i]);
        out[4 * i + 1] = static_cast<uint8_t>(lives[i] >> 8);
    }
    return out;
}
