#pragma once

#include <cstddef>
#include <cstdint>

// Character status data: "csd.bin" from "csd_bin+", 174 records of 452
// bytes, no header, little-endian. Every fighter's tuning values (life per
// game level, magazine, damage rates, timings, motion speeds, fading, boss
// and drone values) come from the record its participant names. The table is
// loaded once at power-on and read-only afterwards. Main thread only.

constexpr int32_t CSD_RECORD_COUNT = 174;
constexpr int32_t CSD_RECORD_SIZE = 452;
constexpr int32_t CSD_RECORD_WORDS = CSD_RECORD_SIZE / 4;
constexpr size_t CSD_FILE_SIZE = size_t(CSD_RECORD_COUNT) * CSD_RECORD_SIZE;  // 78,648

// Byte offsets of the fields the program reads (float unless marked int).
enum CsdOffset : int32_t {
    CSD_DAMAGE_DIVISOR = 16,
    CSD_MAX_LIFE = 24,  // 16 ints, game levels 0-15
    CSD_MAGAZINE = 88,  // int
    CSD_QUICK_ZOOM_WINDOW = 92,
    CSD_ZOOM_IN_TIME = 96,
    CSD_MOVE_START_SPEED = 100,
    CSD_RUN_SPEED = 104,
    CSD_RUN_ATTACK_SPEED = 108,
    CSD_MOVE_TURN_SPEED = 116,
    CSD_RELOAD_SPEED = 120,
    CSD_ROUTE_SPEED = 124,  // written as the route planner reads it: a float offset distance
    CSD_ROUTE_TURN = 128,
    CSD_TURN_FAR = 132,
    CSD_TURN_NEAR = 136,
    CSD_TURN_BLEND = 140,
    CSD_ATTACK_RATE_1 = 144,
    CSD_ATTACK_RATE_2 = 148,
    CSD_ATTACK_RATE_4 = 152,
    CSD_DAMAGE_RATE_1 = 156,
    CSD_DAMAGE_RATE_0 = 160,  // levels 0 and 8
    CSD_DAMAGE_RATE_6 = 164,
    CSD_DAMAGE_RATE_7 = 168,
    CSD_DAMAGE_RATE_2 = 172,
    CSD_DAMAGE_RATE_3 = 176,
    CSD_DAMAGE_RATE_4 = 180,
    CSD_DAMAGE_RATE_5 = 184,
    CSD_DOWN_TIME = 188,
    CSD_DOWN_PEDAL_TIME = 192,
    CSD_RECOVER_FRAME = 196,
    CSD_VANISH_SPEED = 200,
    CSD_VANISH_TIME = 204,
    CSD_STAGGER_DECAY = 208,
    CSD_STAGGER_LIMIT = 212,
    CSD_STAGGER_THRESHOLD = 216,
    CSD_STAGGER_STEP = 220,
    CSD_STAGGER_DIVISOR = 224,  // 4 floats, body-part classes 0-3
    CSD_JUMP_ATTACK_SPEED = 240,
    CSD_JUMP_ATTACK_END_TIME = 244,
    CSD_JUMP_TURN = 248,
    CSD_JUMP_DEFENSE_SPEED = 252,
    CSD_JUMP_DEFENSE_WINDOW = 260,  // int
    CSD_ZOOM_RECORDS = 264,         // 3 x 4 ints: kinds 0, 2, 1
    CSD_ZOOM_KIND0 = 264,
    CSD_ZOOM_KIND2 = 280,
    CSD_ZOOM_KIND1 = 296,
    CSD_QUICK_ZOOM_LOOP_TIME = 312,
    CSD_QUICK_ZOOM_END_TIME = 316,
    CSD_WEAPON0_DAMAGE = 320,
    CSD_WEAPON1_DAMAGE = 324,
    CSD_WEAPON1_INTERVAL = 328,  // int
    CSD_WEAPON2_DAMAGE = 332,
    CSD_WEAPON2_PELLETS = 336,     // int
    CSD_WEAPON2_SPREAD_MIN = 340,  // int
    CSD_WEAPON2_SPREAD_MAX = 344,  // int
    CSD_WEAPON3_DAMAGE = 348,
    CSD_WEAPON3_INTERVAL = 352,  // int
    CSD_WEAPON5_DAMAGE = 356,
    CSD_WEAPON5_INTERVAL = 360,  // int
    CSD_WEAPON4_DAMAGE = 364,
    CSD_BLAST_RADIUS = 368,
    CSD_APPEAR_SPEED = 372,
    CSD_HIDE_SPEED = 376,
    CSD_MOVE_PATH_SPEED = 380,  // int
    CSD_MOVE_PATH_TURN = 384,
    CSD_DOUBLE_PRESS = 388,  // int
    CSD_NOTE_POSITION = 392,
    CSD_NOTE_SCALE = 396,
    CSD_NOTE_TIME = 400,
    CSD_FADE_OUT_RATE = 404,
    CSD_FADE_IN_RATE = 408,
    CSD_MIN_ALPHA = 412,
    CSD_FADE_HOLD = 416,
    CSD_BOSS_VARIANT = 420,  // int
    CSD_DRONE_HP = 424,      // int
    CSD_DRONE_MISSILE = 428,
    CSD_DRONE_LASER = 432,
    CSD_DRONE_GUN = 436,
    CSD_DRONE_RAM = 440,
    CSD_SATELLITE_DAMAGE = 444,
    CSD_SATELLITE_TRACKING = 448,
};

// Reads "csd.bin" through "csd_bin+" into the table. A missing file or one
// shorter than the table is refused with one message naming the file (with
// its own size on the host, not the device's whole sectors), and the table
// keeps what it held: false. Bytes past the table are ignored.
bool LoadCsdData();
// The same check and copy on bytes in memory (the loader's second half).
bool LoadCsdDataFrom(const uint8_t* data, size_t size);
// The last refusal's message (file name and reason), empty after a load
// succeeded or before any refusal.
const char* GetCsdLoadError();
// True once a load has filled the table.
bool IsCsdDataLoaded();
// Empties the table (all zero, not loaded); for tests that loaded one.
void ClearCsdData();

// Record index 0-173, null for any other index. The table holds each record
// as 113 native 32-bit words (the file's little-endian words converted at
// load), so word 6 + level is a maximum life and word 22 the magazine.
const int32_t* GetCsdRecord(int32_t index);

// Fields of a record by byte offset (a multiple of 4); a null record or an
// offset outside the record reads 0.
float CsdFloat(const int32_t* record, int32_t offset);
int32_t CsdInt(const int32_t* record, int32_t offset);
