// The play-scene tables. Route 0 and the steps every route shares (0-3 and
// 18-21) carry the designed values; the steps 4-17 of routes 1 to 5 carry
// their designed kind, flags, time limit, area, opponents, player controller
// and placement files, and the rest (row banks, start points, bonuses,
// overlays, events) in route 0's form: the row bank is the route's mission
// bank of the area, and what a kind needs besides comes from route 0's row of
// the same kind.
#include "game/state/play_scene_data.h"

#include "game/flow/mid_event.h"
#include "game/flow/tutorial.h"
#include "game/flow/practice_course.h"

namespace {

// Stands for "none" in banks, characters, csd records, overlay cells and event items alike, so a 0
// in any of those columns is a real value and an empty cell has to be written as N.
constexpr int32_t N = -1;
// The car's bank ("obj_car").
constexpr int32_t kCarBank = 316;

// The field order is the one the positional initialisers below rely on. It differs from the
// parameter order of Entry, which takes csd between controller and action, so a new field has to
// be added in both places with care.
struct Opp {
    int32_t character, start, controller, action, base1, base2;
    // One record for each route, because the descriptor of a shared step serves all six. N leaves
    // that route on the default record.
    int32_t csd[6];
};
// An empty opponent slot. Derive and MakeDesc recognise it by the character alone; the zeros in
// the other fields carry no meaning.
constexpr Opp kNoOpp = {N, 0, 0, 0, 0, 0, {N, N, N, N, N, N}};

// One designed row.
struct Spec {
    // The kind does more than label the scene: it picks the masks in RuleOf, the creator in
    // MakeDesc, the overlay in MakeRow and the model row in Derive. Bit 0 of the flags makes
    // Derive leave the bonuses empty.
    int32_t kind, flags, time, area;
    // Belongs to the row, not to the descriptor. On steps 2, 3 and 18 to 21 MakeRow replaces the
    // first bank with the route's own, while the second and third pass through unchanged on every
    // route.
    int32_t rowBanks[3];
    // Stored in the descriptor, so every row that points at that descriptor sees the same two
    // banks.
    int32_t descBanks[2];
    // There is no player character here: MakeDesc writes -1, which leaves the player with the
    // character already chosen.
    int32_t pStart, pController, pAction, pBase1, pBase2;
    Opp opp[2];
    // Pairs of condition and points. Entries left out of the initialiser become {0, 0}.
    int32_t bonus[3][2];
    float targetX, targetY;
    // Delay, life and the target offsets reach the descriptor from here and not from RuleOf.
    // Changing them in RuleOf therefore moves the derived scenes only; route 0 and kRow71 have to
    // be edited by hand.
    int32_t delay, life;
    // The descriptors keep these pointers as they are, so they must be string literals or other
    // storage that lasts as long as the tables. The second name is null when a scene has one file.
    const char* file1;
    const char* file2;
};

// Gives all six routes the same csd record, for example ALL(66) on the practice step that every
// route plays.
#define ALL(v) \
    { v, v, v, v, v, v }
// Sets the csd record of route 0 alone. It fits the rows that only route 0 plays; a step shared by
// the routes needs six values or ALL, otherwise routes 1 to 5 fall back to the default.
#define ONLY0(v) \
    { v, N, N, N, N, N }

// Route 0, steps 0-21.
const Spec kRoute0[PLAY_SCENE_STEPS] = {
    {4,
     0x0,
     18000,
     10,
     {N, N, N},
     {194, N},
     1,
     12,
     66,
     0,
     0,
     {kNoOpp, kNoOpp},
     {},
     0,
     0,
     72,
     25,
     "tutorial1.mxe",
     nullptr},
    {5,
     0x0,
     5940,
     0,
     {228, 324, N},
     {N, N},
     3,
     0,
     7,
     0,
     0,
     {{9, 1, 16, 7, 0, 0, ALL(66)}, kNoOpp},
     {},
     0,
     0,
     72,
     25,
     "mid_practice.mxe",
     nullptr},
    {0,
     0x0,
     1800,
     0,
     {238, N, N},
     {N, N},
     2,
     0,
     7,
     0,
     0,
     {{9, 1, 4, 7, 0, 0, {67, 68, 69, 70, 71, 72}}, kNoOpp},
     {{55, 5000}},
     0,
     0,
     72,
     25,
     "mid_0_01.mxe",
     nullptr},
    {2,
     0x2,
     1200,
     0,
     {238, N, N},
     {N, N},
     3,
     0,
     7,
     0,
     0,
     {{9, 1, 4, 7, 0, 0, {73, 74, 75, 76, 77, 78}}, kNoOpp},
     {{48, 5000}},
     0,
     0,
     72,
     25,
     "mid_0_02.mxe",
     nullptr},
    {1,
     0x0,
     3000,
     7,
     {241, N, N},
     {N, N},
     2,
     0,
     7,
     3,
     3,
     {{4, 2, 4, 7, 3, 3, ONLY0(138)}, kNoOpp},
     {{9, 5000}},
     0,
     0,
     90,
     25,
     "stage_ship_01.mxe",
     nullptr},
    {1,
     0x80,
     1200,
     7,
     {241, N, N},
     {N, N},
     1,
     0,
     7,
     3,
     3,
     {{4, 1, 4, 7, 3, 3, ONLY0(139)}, kNoOpp},
     {{10, 5000}},
     0,
     0,
     90,
     25,
     "mid_3_02_zp01.mxe",
     nullptr},
    {20,
     0x1af,
     1200,
     7,
     {241, N, N},
     {N, N},
     1,
     14,
     7,
     3,
     3,
     {{4, 1, 2, 7, 3, 3, ALL(N)}, kNoOpp},
     {},
     0,
     0,
     1,
     25,
     "mid_3_03_zp01_ex.mxe",
     nullptr},
    {15,
     0x0,
     1200,
     4,
     {239, N, N},
     {N, N},
     1,
     0,
     7,
     0,
     0,
     {{5, 1, 4, 7, 0, 0, ONLY0(140)}, {9, 1, 4, 7, 0, 0, ONLY0(168)}},
     {{15, 5000}},
     0,
     0,
     72,
     25,
     "mid_1_01_zp01.mxe",
     nullptr},
    {25,
     0x2,
     1800,
     4,
     {239, 135, N},
     {N, N},
     1,
     0,
     7,
     0,
     0,
     {{9, 1, 4, 7, 0, 0, ONLY0(141)}, kNoOpp},
     {{60, 5000}},
     0,
     0,
     72,
     25,
     "mid_1_02_zp01.mxe",
     nullptr},
    {1,
     0x0,
     2100,
     1,
     {240, N, N},
     {N, N},
     2,
     0,
     7,
     0,
     0,
     {{1, 2, 4, 7, 0, 0, ONLY0(142)}, kNoOpp},
     {{51, 5000}},
     0,
     0,
     72,
     25,
     "mid_2_01_zp01.mxe",
     nullptr},
    {19,
     0x12f,
     900,
     1,
     {240, 124, N},
     {N, N},
     1,
     10,
     7,
     0,
     0,
     {{1, 1, 2, 7, 0, 0, ALL(N)}, kNoOpp},
     {},
     0,
     0,
     1,
     25,
     "mid_2_02_zp01_ex.mxe",
     nullptr},
    {1,
     0x0,
     1800,
     2,
     {242, 316, N},
     {N, N},
     2,
     0,
     7,
     0,
     0,
     {{2, 2, 4, 7, 0, 0, ONLY0(143)}, kNoOpp},
     {{43, 5000}},
     0,
     0,
     72,
     25,
     "mid_5_01_zp01.mxe",
     nullptr},
    {6,
     0x2,
     3600,
     2,
     {242, N, N},
     {N, N},
     1,
     0,
     7,
     0,
     0,
     {{2, 1, 4, 7, 0, 0, ONLY0(144)}, {4, 1, 4, 7, 0, 0, ONLY0(171)}},
     {{17, 2500}, {49, 2500}},
     0,
     10,
     72,
     25,
     "mid_5_02_zp01.mxe",
     nullptr},
    {7,
     0x2,
     3600,
     3,
     {243, N, N},
     {N, N},
     4,
     0,
     7,
     0,
     0,
     {{9, 4, 4, 82, 0, 0, ONLY0(145)}, kNoOpp},
     {{5, 5000}},
     0,
     0,
     72,
     25,
     "mid_6_01_zp01.mxe",
     nullptr},
    {11,
     0x0,
     1800,
     8,
     {244, N, N},
     {N, N},
     1,
     6,
     7,
     0,
     0,
     {{9, 1, 2, 33, 1, 0, {87, 88, 89, 90, 91, 92}}, kNoOpp},
     {{17, 2500}, {52, 2500}},
     0,
     0,
     55,
     25,
     "mid_7_01.mxe",
     "crane.mxe"},
    {12,
     0x0,
     1200,
     8,
     {244, N, N},
     {N, N},
     4,
     7,
     7,
     0,
     0,
     {{9, 1, 9, 68, 0, 0, {93, 94, 95, 96, 97, 98}}, kNoOpp},
     {{56, 5000}},
     0,
     0,
     72,
     25,
     "mid_7_02.mxe",
     nullptr},
    {17,
     0x2f,
     2160,
     8,
     {244, 144, 225},
     {143, N},
     4,
     5,
     7,
     0,
     0,
     {kNoOpp, kNoOpp},
     {},
     0,
     0,
     1,
     25,
     "mid_7_03_ex.mxe",
     "enemys.mxe"},
    {1,
     0x2,
     1200,
     6,
     {245, N, N},
     {N, N},
     5,
     0,
     7,
     0,
     0,
     {{3, 1, 4, 7, 2, 2, ONLY0(99)}, kNoOpp},
     {{2, 5000}},
     0,
     0,
     72,
     25,
     "mid_8_01_zp01.mxe",
     nullptr},
    {24,
     0x0,
     3600,
     5,
     {246, N, N},
     {N, N},
     2,
     0,
     7,
     0,
     0,
     {{7, 2, 4, 81, 0, 0, {105, 106, 107, 108, 109, 110}}, kNoOpp},
     {{59, 5000}},
     0,
     0,
     72,
     30,
     "mid_9_01.mxe",
     nullptr},
    {8,
     0x0,
     3600,
     5,
     {246, 101, N},
     {N, N},
     1,
     0,
     7,
     0,
     0,
     {{10, 1, 4, 70, 0, 0, {111, 112, 113, 114, 115, 116}}, kNoOpp},
     {{17, 2500}, {53, 2500}},
     0,
     -40,
     149,
     40,
     "mid_9_02.mxe",
     "boss_hashira1.mxe"},
    {9,
     0x0,
     3600,
     5,
     {246, 102, N},
     {N, N},
     2,
     0,
     7,
     0,
     0,
     {{10, 1, 4, 71, 0, 0, {117, 118, 119, 120, 121, 122}}, kNoOpp},
     {{5, 5000}},
     0,
     -20,
     149,
     40,
     "mid_9_03.mxe",
     "boss_hashira2.mxe"},
    {10,
     0x2,
     3600,
     5,
     {246, 103, N},
     {N, N},
     1,
     0,
     7,
     0,
     0,
     {{10, 1, 4, 72, 0, 0, {123, 124, 125, 126, 127, 128}}, kNoOpp},
     {{48, 5000}},
     0,
     -40,
     400,
     40,
     "mid_9_04.mxe",
     "boss_hashira3.mxe"},
};

// Row 71 (route 3, step 5): the mid-stage event scene.
const Spec kRow71 = {26,          0x86, 1200, 7,  {269, N, N}, {N, N},
                     1,           0,    7,    3,  3,           {{5, 1, 11, 76, 3, 3, {N, N, N, 130, N, N}}, kNoOpp},
                     {{5, 5000}}, -20,  20,   72, 25,          "mid_3_02_zp04.mxe",
                     nullptr};

#undef ALL
#undef ONLY0

// Steps 4-17 of routes 1 to 5: kind, flags, time, area, opponent
// characters, player controller, placement files.
struct StepSpec {
    // The area indexes kRouteAreaBank, which has nine columns, so it has to stay within 0 to 8
    // even though the game knows 11 areas. An opponent of N leaves that slot empty.
    int32_t kind, flags, time, area, opp0, opp1, controller;
    const char* file1;
    const char* file2;
};

// Indexed by route - 1 and step - 4. Entry [1][4] is route 2, step 8, which becomes row 2 x 22 + 8
// = 52. Each route needs exactly 14 entries in step order, since a missing one would shift the
// scenes after it.
const StepSpec kRouteSteps[5][14] = {
    {{3, 0x0, 2100, 4, 4, N, 0, "mid_1_01_zp02.mxe", nullptr},
     {18, 0x127, 1200, 4, 4, N, 14, "mid_1_02_zp02_ex.mxe", nullptr},
     {1, 0x0, 1800, 1, 0, N, 0, "mid_2_01_zp02.mxe", nullptr},
     {1, 0x0, 1800, 1, 0, N, 0, "mid_2_02_zp02.mxe", nullptr},
     {1, 0x2, 1200, 1, 0, N, 0, "mid_2_03_zp02.mxe", nullptr},
     {7, 0x2, 3000, 7, 6, N, 0, "stage_ship_01.mxe", nullptr},
     {14, 0x6, 1200, 2, 5, N, 20, "mid_5_01_zp02.mxe", nullptr},
     {1, 0x0, 3600, 3, 3, N, 0, "mid_6_01_zp02.mxe", nullptr},
     {1, 0x42, 1800, 3, 3, N, 0, "mid_6_02_zp02.mxe", nullptr},
     {11, 0x0, 1800, 8, 9, N, 6, "mid_7_01.mxe", "crane.mxe"},
     {12, 0x0, 1200, 8, 9, N, 7, "mid_7_02.mxe", nullptr},
     {17, 0x2f, 2100, 8, N, N, 5, "mid_7_03_ex.mxe", "enemys.mxe"},
     {1, 0x0, 1800, 6, 2, N, 0, "mid_8_01_zp02.mxe", nullptr},
     {23, 0x27, 1200, 6, N, N, 13, "mid_8_02_zp02_ex.mxe", nullptr}},
    {{1, 0x0, 3600, 3, 5, N, 0, "mid_6_01_zp02.mxe", nullptr},
     {1, 0x42, 1800, 3, 5, N, 0, "mid_6_02_zp02.mxe", nullptr},
     {7, 0x2, 3600, 7, 6, N, 0, "stage_ship_01.mxe", nullptr},
     {25, 0x0, 1800, 4, 3, N, 0, "mid_1_01_zp03.mxe", nullptr},
     {1, 0x6, 2400, 4, 3, N, 17, "mid_1_02_zp03.mxe", nullptr},
     {1, 0x0, 1800, 1, 0, N, 0, "mid_2_01_zp02.mxe", nullptr},
     {1, 0x2, 1800, 1, 0, N, 0, "mid_2_02_zp02.mxe", nullptr},
     {1, 0x0, 2400, 2, 4, N, 0, "mid_5_01_zp03.mxe", nullptr},
     {21, 0x27, 300, 2, 4, N, 0, "mid_5_02_zp03_ex.mxe", nullptr},
     {11, 0x0, 1800, 8, 9, N, 6, "mid_7_01.mxe", "crane.mxe"},
     {12, 0x0, 1200, 8, 9, N, 7, "mid_7_02.mxe", nullptr},
     {17, 0x2f, 2220, 8, N, N, 5, "mid_7_03_ex.mxe", "enemys.mxe"},
     {1, 0x0, 1500, 6, 1, N, 0, "mid_8_01_zp01.mxe", nullptr},
     {23, 0x27, 1200, 6, N, N, 13, "mid_8_02_zp02_ex.mxe", nullptr}},
    {{3, 0x80, 1800, 7, 5, N, 0, "mid_3_01_zp04.mxe", nullptr},
     {26, 0x86, 1200, 7, 5, N, 0, "mid_3_02_zp04.mxe", nullptr},
     {3, 0x0, 2100, 4, 2, N, 0, "mid_1_01_zp04.mxe", nullptr},
     {18, 0x127, 1200, 4, 2, N, 14, "mid_1_02_zp04_ex.mxe", nullptr},
     {1, 0x0, 1800, 1, 4, N, 0, "mid_2_02_zp02.mxe", nullptr},
     {1, 0x2, 900, 1, 4, N, 0, "mid_2_03_zp02.mxe", nullptr},
     {7, 0x2, 3600, 2, 6, N, 0, "stage_desert_01.mxe", nullptr},
     {1, 0x0, 3600, 3, 1, N, 0, "mid_6_01_zp02.mxe", nullptr},
     {1, 0x0, 1800, 3, 1, N, 0, "mid_6_02_zp04.mxe", nullptr},
     {22, 0x3, 600, 3, 1, N, 0, "mid_6_03_zp04_ex.mxe", nullptr},
     {11, 0x0, 1800, 8, 9, N, 6, "mid_7_01.mxe", "crane.mxe"},
     {12, 0x0, 1200, 8, 9, N, 7, "mid_7_02.mxe", nullptr},
     {17, 0x2f, 1920, 8, N, N, 5, "mid_7_03_ex.mxe", "enemys.mxe"},
     {1, 0x2, 1800, 6, 0, N, 0, "mid_8_01_zp02.mxe", nullptr}},
    {{1, 0x0, 3000, 7, 0, N, 0, "stage_ship_02.mxe", nullptr},
     {1, 0x80, 1200, 7, 0, N, 0, "mid_3_02_zp01.mxe", nullptr},
     {20, 0x1af, 1200, 7, 0, N, 14, "mid_3_03_zp01_ex.mxe", nullptr},
     {25, 0x0, 1800, 4, 1, N, 0, "mid_1_01_zp03.mxe", nullptr},
     {1, 0x6, 2400, 4, 1, N, 17, "mid_1_02_zp03.mxe", nullptr},
     {1, 0x0, 1800, 1, 3, N, 0, "mid_2_01_zp01.mxe", nullptr},
     {19, 0x12f, 900, 1, 3, N, 10, "mid_2_02_zp01_ex.mxe", nullptr},
     {1, 0x0, 1800, 2, 2, N, 0, "mid_5_01_zp01.mxe", nullptr},
     {6, 0x2, 3600, 2, 2, 0, 0, "mid_5_02_zp01.mxe", nullptr},
     {7, 0x2, 3600, 3, 6, N, 0, "stage_subway_01.mxe", nullptr},
     {11, 0x0, 1800, 8, 9, N, 6, "mid_7_01.mxe", "crane.mxe"},
     {12, 0x0, 1200, 8, 9, N, 7, "mid_7_02.mxe", nullptr},
     {17, 0x2f, 1980, 8, N, N, 5, "mid_7_03_ex.mxe", "enemys.mxe"},
     {1, 0x2, 1800, 6, 5, N, 0, "mid_8_01_zp02.mxe", nullptr}},
    {{1, 0x80, 1800, 7, 3, N, 0, "mid_3_01_zp04.mxe", nullptr},
     {26, 0x86, 1200, 7, 3, N, 0, "mid_3_02_zp04.mxe", nullptr},
     {1, 0x0, 3000, 3, 2, N, 0, "mid_6_01_zp02.mxe", nullptr},
     {1, 0x0, 1800, 3, 2, N, 0, "mid_6_02_zp04.mxe", nullptr},
     {22, 0x3, 600, 3, 2, N, 0, "mid_6_03_zp04_ex.mxe", nullptr},
     {7, 0x2, 3600, 1, 6, N, 0, "stage_hongkong_01.mxe", nullptr},
     {16, 0x28, 1200, 4, 0, 9, 0, "mid_1_01_zp06.mxe", nullptr},
     {25, 0x2, 1800, 4, 0, N, 0, "mid_1_02_zp01.mxe", nullptr},
     {1, 0x0, 2400, 2, 1, N, 0, "mid_5_01_zp03.mxe", nullptr},
     {21, 0x27, 300, 2, 1, N, 0, "mid_5_02_zp06_ex.mxe", nullptr},
     {11, 0x0, 1800, 8, 9, N, 6, "mid_7_01.mxe", "crane.mxe"},
     {12, 0x0, 1200, 8, 9, N, 7, "mid_7_02.mxe", nullptr},
     {17, 0x2f, 2280, 8, N, N, 5, "mid_7_03_ex.mxe", "enemys.mxe"},
     {1, 0x2, 1500, 6, 4, N, 0, "mid_8_01_zp01.mxe", nullptr}},
};

// Mission banks per route: steps 2-3 and 18-21 use the first and last; the
// other steps the bank of their area.
const int32_t kRouteFirstBank[6] = {238, 247, 257, 266, 275, 284};
// Repeats the area 5 column of kRouteAreaBank, as kRouteFirstBank repeats the area 0 column. The
// tables are read by different steps, so a bank that is renumbered has to change in both.
const int32_t kRouteLastBank[6] = {246, 256, 265, 274, 283, 292};
// The mission bank of an area by route (areas 0-8; route 0's pairing of
// areas and banks, on each route's own banks).
const int32_t kRouteAreaBank[6][9] = {
    {238, 240, 242, 243, 239, 246, 245, 241, 244}, {247, 249, 252, 253, 248, 256, 255, 250, 254},
    {257, 259, 261, 262, 258, 265, 264, 260, 263}, {266, 268, 270, 271, 267, 274, 273, 269, 272},
    {275, 277, 279, 280, 276, 283, 282, 278, 281}, {284, 286, 288, 289, 285, 292, 291, 287, 290},
};

// Per kind: clear mask, fail mask, start delay, life %, target offset x, y.
struct KindRule {
    // The masks apply to every scene, because MakeDesc looks them up again by kind. The remaining
    // fields are used only by Derive.
    int32_t clearMask, failMask, delay, life;
    float x, y;
};
// The area matters for kinds 1, 3 and 7 only, where area 7 starts with a longer delay. A kind
// without a case of its own gets the default rule without any notice.
KindRule RuleOf(int32_t kind, int32_t area) {
    switch (kind) {
        case 1:
        case 3:
        case 7:
            // For example, kind 7 starts after 90 frames' worth of delay units in area 7 but after
            // 72 in area 3.
            return {0x4, 0x104, area == 7 ? 90 : 72, 25, 0, 0};
        case 4:
            return {0x800, 0x104, 72, 25, 0, 0};
        case 5:
            return {0x5004, 0x4, 72, 25, 0, 0};
        case 6:
            return {0x4, 0x104, 72, 25, 0, 10};
        case 8:
            return {0x4, 0x104, 149, 40, 0, -40};
        case 9:
            return {0x4, 0x104, 149, 40, 0, -20};
        case 10:
            return {0x4, 0x104, 400, 40, 0, -40};
        case 11:
            return {0x4, 0x104, 55, 25, 0, 0};
        case 12:
            return {0x4, 0x114, 72, 25, 0, 0};
        case 14:
        case 21:
            // The delay of -1 is handed on unchanged to startDelay, so code that reads it has to
            // expect a negative value here and for kind 22.
            return {0x44, 0x104, -1, 25, 0, 0};
        case 16:
            return {0x40, 0x124, 1, 100, 0, 0};
        case 17:
            return {0x404, 0x104, 1, 25, 0, 0};
        case 18:
            return {0x4000, 0x84, 1, 25, 0, 5};
        case 19:
            return {0x2000, 0x84, 1, 25, 0, 0};
        case 20:
            return {0x40, 0x104, 1, 25, 0, 0};
        case 22:
            return {0x4, 0x104, -1, 25, 0, 0};
        case 23:
            return {0x4000, 0x84, 1, 25, 0, 0};
        case 24:
            return {0x4, 0x104, 72, 30, 0, 0};
        case 26:
            // The same delay, life and offsets as kRow71 has, so the kind 26 scene of route 5,
            // which is derived, matches the hand-written one of route 3.
            return {0x4, 0x104, 72, 25, -20, 20};
        default:
            return {0x4, 0x104, 72, 25, 0, 0};  // 0, 2, 15, 25
    }
}

// Route 0's row of a kind, or null.
const Spec* Route0OfKind(int32_t kind) {
    // The first match wins, so the order of kRoute0 matters. Kind 1 occurs on steps 4, 5, 9, 11
    // and 17, and step 4 is the model for all derived scenes of that kind; a kind 1 row placed
    // before it would change them all.
    for (const Spec& s : kRoute0) {
        if (s.kind == kind) return &s;
    }
    // Reached for kinds 3, 14, 16, 18, 21, 22, 23 and 26 of the derived scenes. Callers must
    // handle null.
    return nullptr;
}

// Bonus conditions of the plain fights, in turn.
const int32_t kPlainBonuses[5] = {9, 10, 51, 43, 2};

// A step of routes 1-5 in route 0's form.
Spec Derive(int32_t route, int32_t step) {
    // Valid for routes 1 to 5 and steps 4 to 17 only; nothing here checks the range, and
    // PlaySceneGetTables keeps to it.
    const StepSpec& st = kRouteSteps[route - 1][step - 4];
    const Spec* model = Route0OfKind(st.kind);
    // Route 0 has no window scene: its opponent (controller 11) is row 71's.
    const Spec* oppModel = st.kind == 26 ? &kRow71 : model;
    const KindRule rule = RuleOf(st.kind, st.area);
    Spec s{};
    s.kind = st.kind;
    s.flags = st.flags;
    s.time = st.time;
    s.area = st.area;
    // Route 1, step 4 plays in area 4 and so gets bank 248, where route 0 uses 239 for the same
    // area. MakeRow leaves this bank alone, since it overrides none of the steps 4 to 17.
    s.rowBanks[0] = kRouteAreaBank[route][st.area];
    // The extra banks come with the kind, not with the route: a kind 17 scene takes over 144 and
    // 225, and a kind 19 scene takes over 124.
    s.rowBanks[1] = model && st.kind != 1 && st.kind != 7 ? model->rowBanks[1] : N;
    s.rowBanks[2] = model && st.kind != 1 && st.kind != 7 ? model->rowBanks[2] : N;
    // The car scenes (the bomb car of kind 14, the drive-in of kind 21) have
    // no row of their kind on route 0; their car needs its bank "obj_car" as
    // route 0's desert fight with cars lists it, or it waits for it for ever.
    if (st.kind == 14 || st.kind == 21) s.rowBanks[1] = kCarBank;
    s.descBanks[0] = model ? model->descBanks[0] : N;
    s.descBanks[1] = model ? model->descBanks[1] : N;
    // Without a model the player begins at start point 1. A kind 17 scene takes start point 4 from
    // its model.
    s.pStart = model ? model->pStart : 1;
    // Taken from the step table instead of the model, because scenes of one kind can differ: route
    // 2, step 8 is of kind 1 but uses controller 17.
    s.pController = st.controller;
    s.pAction = 7;
    // The ship's deck carries everyone; in the factory's held-out mission
    // (kind 23) the first conveyor carries the player down the hall under
    // the arm trap, whose bombs burst on fighter 0 passing below them.
    const int32_t base = st.area == 7 ? 3 : (st.area == 6 && st.kind == 23 ? 1 : 0);
    s.pBase1 = s.pBase2 = base;
    const int32_t chars[2] = {st.opp0, st.opp1};
    for (int32_t i = 0; i < 2; ++i) {
        Opp o = kNoOpp;
        if (chars[i] != N) {
            // An opponent is modelled slot by slot. A missing model, or a model whose slot is
            // empty, gives null and leads to the fallback values on the next line.
            const Opp* m = oppModel && oppModel->opp[i].character != N ? &oppModel->opp[i] : nullptr;
            // The character is the route's own; start point, controller and action come from the
            // model. Route 5, step 10 (kind 16) has no model, so its opponents 0 and 9 start at
            // points 2 and 1, both with controller 4 and action 7. The csd records all stay at the
            // default.
            o = {chars[i],          m ? m->start : (i == 0 ? 2 : 1), m ? m->controller : 4, m ? m->action : 7, 0, 0,
                 {N, N, N, N, N, N}};
            const int32_t oppBase = st.area == 7 ? 3 : (st.area == 6 ? 2 : (m ? m->base1 : 0));
            o.base1 = oppBase;
            o.base2 = st.area == 7 || st.area == 6 ? oppBase : (m ? m->base2 : 0);
        }
        s.opp[i] = o;
    }
    // Extra missions, marked by bit 0, keep the zeros from the initialisation as their bonuses.
    if (!(st.flags & 1)) {
        // The null test must stay in this condition, because the other branch reads through model.
        if (st.kind == 1 || st.kind == 3 || !model) {
            // Route 1, step 4 gives (1 + 4) % 5 = 0 and so condition 9; the next step gives index
            // 1 and condition 10. Neighbouring steps and neighbouring routes therefore never share
            // an index.
            s.bonus[0][0] = kPlainBonuses[(route + step) % 5];
            s.bonus[0][1] = 5000;
        } else {
            for (int32_t b = 0; b < 3; ++b) {
                s.bonus[b][0] = model->bonus[b][0];
                s.bonus[b][1] = model->bonus[b][1];
            }
        }
    }
    s.targetX = rule.x;
    s.targetY = rule.y;
    s.delay = rule.delay;
    s.life = rule.life;
    s.file1 = st.file1;
    s.file2 = st.file2;
    return s;
}

const int32_t kOverlayMission[15] = {206, 112, 110, 35, 13, 87, 91, 90, 68, 79, N, 14, N, N, N};
const int32_t kOverlayArea0[15] = {232, 22, 21, 1, 0, 18, 6, 8, 2, 20, N, N, N, N, N};
// The boss stage's event overlays (steps 19-21).
const int32_t kOverlayBoss7[15] = {222, 40, 41, 42, 43, 44, 45, N, N, N, N, N, N, N, N};
const int32_t kOverlayBoss8[15] = {222, 46, 47, 48, 49, 50, 51, N, N, N, N, N, N, N, N};
const int32_t kOverlayNone[15] = {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N};
// Event lengths by route for step 2, with those of step 3 in the next table. MakeRow copies them
// into eventLength, and a row of any other step has length 0.
const int32_t kStep2Length[6] = {490, 470, 510, 480, 500, 460};
const int32_t kStep3Length[6] = {420, 400, 440, 410, 430, 390};
// Condition of the first bonus on step 19, by route, and on step 20 in the table below. These
// steps share one Spec, so this is where their routes differ in bonuses. The first value of each
// table equals the one in kRoute0.
const int32_t kStep19Bonus[6] = {17, 18, 19, 20, 21, 22};
const int32_t kStep20Bonus[6] = {5, 4, 6, 7, 4, 6};

void Copy15(int32_t* to, const int32_t* from) {
    for (int32_t i = 0; i < 15; ++i) to[i] = from[i];
}

SPlaySceneEntry Entry(int32_t character, int32_t start, int32_t controller, const int32_t* csd, int32_t action,
                      int32_t base1, int32_t base2) {
    SPlaySceneEntry e{};
    e.character = character;
    e.variation = 0;
    e.startPoint = start;
    e.controller = controller;
    // A null csd is allowed and fills all six routes with -1; the player and the empty opponent
    // slots are built that way.
    for (int32_t i = 0; i < 6; ++i) e.csd[i] = csd ? csd[i] : N;
    e.action = action;
    e.base1 = base1;
    e.base2 = base2;
    return e;
}

SPlaySceneDesc MakeDesc(const Spec& s) {
    // Looked up a second time because a Spec holds no masks. Delay, life and target are read from
    // the Spec instead, so the values written by hand in kRoute0 and kRow71 count.
    const KindRule rule = RuleOf(s.kind, s.area);
    SPlaySceneDesc d{};
    d.kind = s.kind;
    d.flags = s.flags;
    d.time = s.time;
    d.area = s.area;
    d.banks[0] = s.descBanks[0];
    d.banks[1] = s.descBanks[1];
    d.clearMask = rule.clearMask;
    d.failMask = rule.failMask;
    d.player = Entry(N, s.pStart, s.pController, nullptr, s.pAction, s.pBase1, s.pBase2);
    for (int32_t i = 0; i < 2; ++i) {
        const Opp& o = s.opp[i];
        // An empty slot is still a complete entry, with character -1, default csd records and
        // zeros elsewhere, so code that walks the opponents has to test the character first.
        d.opponent[i] = o.character == N ? Entry(N, 0, 0, nullptr, 0, 0, 0)
                                         : Entry(o.character, o.start, o.controller, o.csd, o.action, o.base1, o.base2);
    }
    d.file1 = s.file1;
    d.file2 = s.file2;
    // The special scenes' directors: the tutorial (kind 4), the practice
    // course (5) and the mid-stage ship (26).
    d.creator = s.kind == 4    ? TutorialSceneCreate
                : s.kind == 5  ? PracticeCourseCreate
                : s.kind == 26 ? TMidEventShip::Creator
                               : nullptr;
    d.startHook = nullptr;
    d.target[0] = s.targetX;
    d.target[1] = s.targetY;
    d.target[2] = 0.0f;
    d.target[3] = 1.0f;
    d.startDelay = s.delay;
    d.lifeRecovery = s.life;
    return d;
}

// Builds everything of a row except desc, which stays null here until PlaySceneGetTables sets it.
SPlaySceneRow MakeRow(const Spec& s, int32_t route, int32_t step) {
    SPlaySceneRow r{};
    for (int32_t i = 0; i < 3; ++i) r.banks[i] = s.rowBanks[i];
    // The shared steps arrive with route 0's banks in their Spec. Route 2 gets 257 in place of 238
    // on step 3, and 265 in place of 246 on step 18. Steps 0 and 1 keep the banks of kRoute0 on
    // every route.
    if ((step >= 2 && step <= 3) || step >= 18) {
        r.banks[0] = step <= 3 ? kRouteFirstBank[route] : kRouteLastBank[route];
    }
    for (int32_t b = 0; b < 3; ++b) {
        r.bonus[b][0] = s.bonus[b][0];
        r.bonus[b][1] = s.bonus[b][1];
    }
    // Only the condition changes; the points and the other entries stay as designed. Route 3, step
    // 19 ends up with {20, 2500} followed by {53, 2500}.
    if (step == 19) r.bonus[0][0] = kStep19Bonus[route];
    if (step == 20) r.bonus[0][0] = kStep20Bonus[route];
    // The tutorial and the practice course, kinds 4 and 5, run without the mission overlay.
    Copy15(r.overlayA, s.kind == 4 || s.kind == 5 ? kOverlayNone : kOverlayMission);
    Copy15(r.overlayB, kOverlayNone);
    // A data item of -1 marks the absence of an event, so this default must be written out: the
    // zeros of the initialisation would name item 0 of bank 0.
    r.event = {0, N, N, N};
    r.eventLength = 0;
    if (step == 2 || step == 3) {
        Copy15(r.overlayB, kOverlayArea0);
        // Order is pause, bank, data item, resource item. Route 4, step 3 gives {1, 275, 1, 4},
        // and its length is 430. The items are the same for all routes because each route has them
        // in its own bank.
        r.event = {1, kRouteFirstBank[route], step == 2 ? 0 : 1, step == 2 ? 3 : 4};
        r.eventLength = step == 2 ? kStep2Length[route] : kStep3Length[route];
    }
    r.spriteEvent[0] = r.spriteEvent[1] = r.spriteEvent[2] = N;
    Copy15(r.overlay7, kOverlayNone);
    Copy15(r.overlay8, kOverlayNone);
    r.event7 = {0, N, N, N};
    r.event8 = {0, N, N, N};
    // Step 21 passes this test and the next one, so it alone carries both event 7 and event 8;
    // steps 19 and 20 carry event 7 only.
    if (step >= 19) {
        Copy15(r.overlay7, kOverlayBoss7);
        r.event7 = {1, kRouteLastBank[route], 5, 6};
    }
    if (step == 21) {
        Copy15(r.overlay8, kOverlayBoss8);
        r.event8 = {1, kRouteLastBank[route], 7, 8};
    }
    return r;
}

}  // namespace

const PlaySceneTables& PlaySceneGetTables() {
    // Built on the first call and kept until the program ends; the object is never freed, so
    // references and row pointers into it stay valid. The rows point into descs of the same
    // object, so a copy of the tables would still refer to this one.
    static const PlaySceneTables* s_Tables = [] {
        auto* t = new PlaySceneTables;
        for (int32_t route = 0; route < PLAY_SCENE_ROUTES; ++route) {
            for (int32_t step = 0; step < PLAY_SCENE_STEPS; ++step) {
                const int32_t row = route * PLAY_SCENE_STEPS + step;
                // Only these 14 steps of routes 1 to 5 have a descriptor of their own; the other
                // eight steps play the same scene on every route.
                const bool own = route > 0 && step >= 4 && step <= 17;
                // Row 71 is tested first, since it also lies in the derived range (3 x 22 + 5) and
                // would otherwise go through Derive.
                const Spec spec = row == 71 ? kRow71 : (own ? Derive(route, step) : kRoute0[step]);
                // The shared steps play route 0's descriptors.
                const int32_t descRow = own || row == 71 ? row : step;
                // The descs slots of shared steps on routes 1 to 5 are not filled. Row 24, for
                // example, is route 1, step 2 and uses slot 2. Read a descriptor through the row's
                // desc pointer, not by indexing descs with the row number.
                if (descRow == row) t->descs[row] = MakeDesc(spec);
                // Made for every row, shared or not, because banks, bonus conditions and events
                // depend on the route even where the descriptor does not.
                t->rows[row] = MakeRow(spec, route, step);
                t->rows[row].desc = &t->descs[descRow];
            }
        }
        return t;
    }();
    return *s_Tables;
}
