#pragma once

#include <cstdint>

// The computer opponent's constant data: think tables (condition rows,
// pattern references, patterns), the set table, the scene mapping and the
// per-level timing and aim tables. Compiled in; nothing is read from files.
// Every reference points into the same constant data.

// One data row of a pattern: {action, side code, aim code, count, interval,
// time, flags}. Flag 0x01: SHOT_ENEMY ends with a shot-style wait; 0x02:
// time is an index 0-8 into the time tables.
struct SThinkPatternRow {
    int32_t action;
    int32_t side;
    int32_t aim;
    int32_t count;
    int32_t interval;
    int32_t time;
    int32_t flags;
};

// A pattern offered by a condition row. Flag condition 0 any, 1 the flag of
// player 0's fighter, 2 the flag of the other fighter; flag index 0-23.
struct SThinkPatternRef {
    int32_t flagCond;
    int32_t flagIndex;
    const SThinkPatternRow* rows;
    int32_t rowCount;
    uint16_t scores[16];  // by game level, x 100 when offered
};

// kind 0 always, 1 my life <= value, 2 other's life <= value, 3 seconds
// left <= value, 4 live gimmicks <= value, 5 stage == value, 6 other's
// character type == value.
struct SThinkCondRow {
    int32_t kind;
    int32_t value;
    int32_t priority;
    int32_t refCount;
    const SThinkPatternRef* refs;
};

struct SThinkTable {
    int32_t rowCount;
    const SThinkCondRow* rows;
};

// Bounds the data keeps and the thinking relies on.
constexpr int32_t CPU_MAX_COND_ROWS = 100;
constexpr int32_t CPU_MAX_REFS = 50;
constexpr int32_t CPU_MAX_PATTERN_ROWS = 20;
constexpr int32_t CPU_HIGH_ACTION_COUNT = 17;
constexpr int32_t CPU_LOW_ACTION_COUNT = 12;
constexpr int32_t CPU_FLAG_COUNT = 24;
constexpr int32_t CPU_TIME_TABLE_COUNT = 9;
constexpr int32_t CPU_SET_COUNT = 25;

// Entry n of the set table (0-8 by character type, 9-20 events and
// practice, 21-24 objects); null outside 0-24.
const SThinkTable* CpuGetSet(int32_t n);
// The table of a scene for a player number; the default table for scenes
// without their own (and for player 0 in scenes 7, 12 and 100).
const SThinkTable* CpuGetSceneTable(int32_t playerNo, int32_t sceneIndex);
const SThinkTable* CpuGetDefaultTable();
// Every distinct table of the program (sets, scene tables, default), for
// the table checker; count out.
const SThinkTable* const* CpuGetAllTables(int32_t* count);

// Game level clamped to 0..15 (0 outside).
int32_t CpuClampLevel(int32_t level);
// Time table index 0-8 at a level; 0 for an index outside 0-8.
int32_t CpuTimeTable(int32_t index, int32_t level);
// The interrupt wait {min, max} of a level.
void CpuInterruptWaitRange(int32_t level, int32_t* min, int32_t* max);
float CpuAimFollow(int32_t level);
// Aim spread in pixels of full width for a character type 0-10 (others read
// row 0) and level, versus or story half.
int32_t CpuAimSpread(int32_t charaType, int32_t level, int32_t versus);

// "NONE" ... "FINISH" for 0-16 and "WAIT" ... "STATE_WAIT" for 0-11; null
// outside.
const char* CpuHighActionName(int32_t id);
const char* CpuLowActionName(int32_t id);
