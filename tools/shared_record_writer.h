#pragma once

#include <cstdint>
#include <vector>

// The shared game record as one cabinet sends it to the other (packet type
// 6): 40 bytes, signed 8-bit fields and two little-endian 32-bit words. The
// fields start at the values of a record reset for a new game.
struct ToolSharedRecord {
    int32_t flowPhase = -1, mode = -1, playKind = -1, inGame = 0, entryOpen = 0, entryPending = 0;
    int32_t linkedMatch = 0, selectDone = 0, area = 0, character = 1, variant = 0;
    int32_t opponent0 = 1, opponent1 = 1, opponent0Variation = 0, opponent1Variation = 0;
    int32_t stageCounter = 0, wins0 = 0, wins1 = 0, round = 1, routeStep = 0, missionPoint = 2;
    int32_t challenges = 0, continueTaken = 0, answered = 0, bgReady = 0, versusRunning = 0;
    int32_t roundEnd = 0, linkError = 0, mainState = -1;
    uint32_t random = 0, roundTime = 0;
};

std::vector<uint8_t> ToolSharedRecordBytes(const ToolSharedRecord& record);

// A life block of the link's extra block: 16-bit little-endian lives at
// byte 4 x slot for slots 0-2, the rest 0.
std::vector<uint8_t> ToolLifeBlock(int32_t slot0, int32_t slot1, int32_t slot2);
