// The computer opponent's think tables and per-level tables. The default
// table, the event, practice and object tables, the condition rows of the
// character-type tables and the small tables are the game's; the patterns
// of the character-type and scene tables are our own tuning in that layout.
#include "game/fighter/cpu_tables.h"

namespace {

using Row = SThinkPatternRow;

// Score rows.
#define SC_ALL(v) \
    { v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v }
// Takes the row count from the array itself, so the pattern must be a real array and not a
// pointer. The scores go through __VA_ARGS__ because the commas of a braced list split it into
// several macro arguments.
#define REF(cond, flag, pattern, ...) \
    { cond, flag, pattern, int32_t(sizeof(pattern) / sizeof(Row)), __VA_ARGS__ }
// Works on arrays alone; a pointer would compile and give a wrong count.
#define COUNT(a) int32_t(sizeof(a) / sizeof((a)[0]))

// High action ids.
enum : int32_t {
    // Numbering starts at 1 because 0 means no action. The values index kGenerators in
    // cpu_ctrl.cpp and kHighNames below, so inserting an id in the middle means changing all three
    // in the same place.
    A_WAIT = 1,
    A_APPEAR,
    A_MOVE_DEFENSE,
    A_MOVE_ATTACK_SHOT_ENEMY,
    A_MOVE_ATTACK_SHOT_GIMMICK,
    A_SHOT_ENEMY,
    A_SHOT_GIMMICK,
    A_BREAK_GIMMICK,
    A_JUMP_DEFENSE,
    A_JUMP_ATTACK,
    A_NORMAL_ZOOM,
    A_QUICK_ZOOM,
    A_STANDUP,
    A_RECOVER,
    A_SHOT_BEAM,
    A_FINISH
};

// --- Shared patterns -----------------------------------------------------------------

const Row kWait15[] = {{A_WAIT, 24, -1, 0, 0, 15, 0}};
// Same as kWait15 except for the 30 in the sixth column.
const Row kWait30[] = {{A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kMoveDefense1[] = {{A_MOVE_DEFENSE, 1, -1, 0, 0, 0, 0}};
// Two rows played in order: Think takes the wait row once the shot row's generator has stopped
// reporting that it runs. kShot30, kShot45 and kShot60 share the shot row and differ in the wait
// alone.
const Row kShot30[] = {{A_SHOT_ENEMY, 0, 1, 4, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kShot45[] = {{A_SHOT_ENEMY, 0, 1, 4, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 45, 0}};
const Row kShot60[] = {{A_SHOT_ENEMY, 0, 1, 4, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 60, 0}};
// The gimmick counterparts of the three shot patterns: the waits are the same, while the action id
// and the third column (9 instead of 1) differ.
const Row kGim30[] = {{A_SHOT_GIMMICK, 0, 9, 4, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kGim45[] = {{A_SHOT_GIMMICK, 0, 9, 4, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 45, 0}};
const Row kGim60[] = {{A_SHOT_GIMMICK, 0, 9, 4, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 60, 0}};
// The shot here has 3 in the fourth column where kShot30 has 4, and a shorter wait of 15 follows.
const Row kMoveAttack[] = {{A_MOVE_ATTACK_SHOT_ENEMY, 2, 2, 3, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 15, 0}};
const Row kNormalZoom[] = {{A_NORMAL_ZOOM, 2, 2, 0, 0, 30, 0}};

// --- The default table ---------------------------------------------------------------

const SThinkPatternRef kDefaultRefs[] = {
    REF(2, 2, kMoveDefense1, SC_ALL(30)),
    REF(2, 1, kShot30, {5, 5, 5, 5, 5, 5, 10, 10, 10, 15, 15, 20, 20, 30, 30, 40}),
    REF(2, 1, kShot45, {5, 10, 15, 15, 20, 20, 20, 20, 20, 20, 20, 15, 15, 10, 10, 0}),
    REF(2, 1, kShot60, {30, 25, 20, 20, 15, 15, 10, 10, 10, 5, 5, 5, 5, 0, 0, 0}),
    REF(2, 1, kGim30, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 15, 15, 10}),
    REF(2, 1, kGim45, {5, 5, 10, 10, 20, 20, 20, 20, 20, 15, 15, 15, 0, 0, 0, 0}),
    REF(2, 1, kGim60, {20, 20, 15, 15, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    REF(2, 7, kWait15, SC_ALL(10)),
    REF(2, 17, kWait15, SC_ALL(90)),
};
// One row for every situation this table covers. Among the six shot entries with flag 1, the
// scores move from long waits to short ones as the level rises: in the first column kShot60 has 30
// of 65, about 46 percent, and in the last kShot30 has 40 of 50, or 80 percent.
const SThinkCondRow kDefaultRows[] = {{1, 999, 1, COUNT(kDefaultRefs), kDefaultRefs}};
// Also what CpuGetSceneTable falls back on, so a change here reaches every scene without an entry
// of its own.
const SThinkTable kDefaultTable = {COUNT(kDefaultRows), kDefaultRows};

// --- Character-type tables (linked play) -----------------------------------------------

// The general row: the default table's patterns, the move-and-shoot with
// its level-dependent score and the zoom.
const SThinkPatternRef kGeneralRefs[] = {
    kDefaultRefs[0],
    kDefaultRefs[1],
    kDefaultRefs[2],
    kDefaultRefs[3],
    kDefaultRefs[4],
    kDefaultRefs[5],
    kDefaultRefs[6],
    kDefaultRefs[7],
    kDefaultRefs[8],
    REF(2, 0, kMoveAttack, {0, 0, 0, 0, 5, 5, 10, 10, 15, 15, 20, 20, 25, 25, 30, 30}),
    REF(1, 0, kNormalZoom, SC_ALL(30)),
};

// A single row without a wait behind it, so the next pattern is drawn as soon as the jump action
// ends.
const Row kJumpAttack[] = {{A_JUMP_ATTACK, 2, 1, 2, 10, 15, 0}};
const Row kJumpDefense[] = {{A_JUMP_DEFENSE, 2, -1, 0, 0, 30, 0}};
const Row kQuickZoom[] = {{A_QUICK_ZOOM, 2, -1, 0, 0, 0, 0}};
// The one pattern in these tables with a nonzero last column: 0x01 on the shot and 0x02 on the
// wait, which is cut to 1.
const Row kShotQuick[] = {{A_SHOT_ENEMY, 2, 0, 3, 10, 0, 0x01}, {A_WAIT, 24, -1, 0, 0, 1, 0x02}};
const Row kBreakCover[] = {{A_BREAK_GIMMICK, 2, 7, 1, 10, 20, 0}};

// Rows taking over on a stage: more shots from the cover, jumps on the move.
const SThinkPatternRef kStageRefs[] = {
    REF(2, 1, kShot30, {10, 10, 10, 10, 15, 15, 15, 15, 20, 20, 20, 20, 25, 25, 30, 30}),
    REF(2, 0, kShotQuick, {5, 5, 5, 5, 10, 10, 10, 10, 15, 15, 15, 15, 20, 20, 20, 20}),
    REF(2, 0, kJumpAttack, {0, 0, 0, 0, 5, 5, 5, 5, 10, 10, 10, 10, 15, 15, 15, 15}),
    REF(2, 15, kJumpDefense, SC_ALL(20)),
    REF(2, 2, kMoveDefense1, SC_ALL(30)),
    REF(2, 17, kWait15, SC_ALL(90)),
    REF(2, 7, kWait15, SC_ALL(10)),
};
// Rows against an opponent's type: break its cover, quick zooms.
const SThinkPatternRef kOpponentRefs[] = {
    REF(2, 1, kBreakCover, {5, 5, 5, 5, 10, 10, 10, 10, 15, 15, 15, 15, 20, 20, 20, 20}),
    REF(2, 1, kShot45, SC_ALL(15)),
    REF(2, 0, kQuickZoom, {0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 10, 10, 10, 10, 15, 15}),
    REF(2, 0, kMoveAttack, SC_ALL(15)),
    REF(2, 2, kMoveDefense1, SC_ALL(30)),
    REF(2, 17, kWait15, SC_ALL(90)),
    REF(2, 7, kWait15, SC_ALL(10)),
};

// kGeneralRefs copies kDefaultRefs entry by entry, so an entry added to or moved in the default
// list must be followed up there. SelectThinkPattern weighs just the eight highest scores; if more
// entries than that become candidates together, the lowest drop out.
#define GEN(kind, value, prio) \
    { kind, value, prio, COUNT(kGeneralRefs), kGeneralRefs }
// Every stage row shares kStageRefs and differs in stage value and priority alone, so tuning that
// list changes all the character types that use it.
#define STG(value, prio) \
    { 5, value, prio, COUNT(kStageRefs), kStageRefs }
// Kind 6 rows are the counterpart for the opponent's type; they all share kOpponentRefs.
#define OPP(value, prio) \
    { 6, value, prio, COUNT(kOpponentRefs), kOpponentRefs }

// In each type table the priorities count up from 1 without a repeat, and the general row has the
// lowest. Rows meant to take over carry the higher numbers, so keep them distinct when adding one.
// Here the opponent rows 7 and 6 rank above all six stage rows.
const SThinkCondRow kType0Rows[] = {GEN(1, 999, 1), STG(0, 2), STG(2, 3), STG(1, 4), STG(4, 5),
                                    STG(3, 6),      STG(7, 7), OPP(7, 8), OPP(6, 9)};
// The order differs from type 0: the three opponent rows sit between the two stage rows, and stage
// 7 ranks highest.
const SThinkCondRow kType1Rows[] = {GEN(1, 999, 1), STG(0, 2), OPP(3, 3), OPP(4, 4), OPP(5, 5), STG(7, 6)};
const SThinkCondRow kType2Rows[] = {GEN(1, 999, 1), STG(2, 2), STG(7, 3)};
// The general row has kind 0 with value 0, where the other seven type tables use kind 1 with 999.
const SThinkCondRow kType3Rows[] = {GEN(0, 0, 1), STG(4, 2), OPP(4, 3), OPP(2, 4), OPP(5, 5), OPP(6, 6), STG(7, 7)};
const SThinkCondRow kType4Rows[] = {GEN(1, 999, 1), STG(1, 2), OPP(3, 3), OPP(5, 4), OPP(6, 5), OPP(2, 6), STG(7, 7)};
const SThinkCondRow kType5Rows[] = {GEN(1, 999, 1), STG(3, 2), OPP(3, 3), OPP(6, 4), OPP(4, 5), OPP(2, 6), STG(7, 7)};
// The opponent row ranks above stage 7 here, the reverse of types 1, 3, 4 and 5.
const SThinkCondRow kType6Rows[] = {GEN(1, 999, 1), STG(6, 2), STG(7, 3), OPP(6, 4)};
// The one type table without a row for stage 7.
const SThinkCondRow kType7Rows[] = {GEN(1, 999, 1), STG(5, 2), OPP(0, 3), OPP(2, 4)};

// Used twice in kSets, as set 0 and as set 8, so tuning it changes both.
const SThinkTable kType0 = {COUNT(kType0Rows), kType0Rows};
const SThinkTable kType1 = {COUNT(kType1Rows), kType1Rows};
const SThinkTable kType2 = {COUNT(kType2Rows), kType2Rows};
const SThinkTable kType3 = {COUNT(kType3Rows), kType3Rows};
const SThinkTable kType4 = {COUNT(kType4Rows), kType4Rows};
const SThinkTable kType5 = {COUNT(kType5Rows), kType5Rows};
const SThinkTable kType6 = {COUNT(kType6Rows), kType6Rows};
const SThinkTable kType7 = {COUNT(kType7Rows), kType7Rows};

// --- Event and practice tables (sets 9-20) ---------------------------------------------

const Row kMd4[] = {{A_MOVE_DEFENSE, 4, -1, 0, 0, 0, 0}};
// The four kMd patterns differ only in the second column, which runs from 4 to 7. In the event
// tables each is paired with one flag: kMd4 with the event whose own action is on flag 1, kMd5
// with flag 2, kMd6 with flag 3 and kMd7 with flag 4.
const Row kMd5[] = {{A_MOVE_DEFENSE, 5, -1, 0, 0, 0, 0}};
const Row kMd6[] = {{A_MOVE_DEFENSE, 6, -1, 0, 0, 0, 0}};
const Row kMd7[] = {{A_MOVE_DEFENSE, 7, -1, 0, 0, 0, 0}};
const Row kEv9Shot[] = {{A_SHOT_ENEMY, 0, 2, 6, 180, 90, 0}};
// Like kEv9Shot with 3 instead of 6 in the fourth column; sets 10 and 11 both play it.
const Row kEv10Shot[] = {{A_SHOT_ENEMY, 0, 2, 3, 180, 90, 0}};
const Row kEv12Shot[] = {{A_SHOT_ENEMY, 0, 2, 6, 180, 90, 0}};
// Differs from kEv12Shot in the second column alone, 1 instead of 0.
const Row kEv13Shot[] = {{A_SHOT_ENEMY, 1, 2, 6, 180, 90, 0}};
const Row kEv14Zoom[] = {{A_NORMAL_ZOOM, 2, 2, 0, 0, 180, 0}};
// Differs from kEv14Zoom in the second column alone, 1 instead of 2.
const Row kEv15Zoom[] = {{A_NORMAL_ZOOM, 1, 2, 0, 0, 180, 0}};
const Row kEv16Shot[] = {{A_SHOT_ENEMY, 2, 2, 3, 150, 90, 0}};
const Row kEv17Gim[] = {{A_SHOT_GIMMICK, 2, 7, 6, 150, 90, 0}};
// Given for all four flags in its table, so the fighter does the same under each of them.
// kEv19Rows and kEv20Rows are used the same way.
const Row kEv18Rows[] = {{A_MOVE_DEFENSE, 2, -1, 0, 0, 180, 0}};
const Row kEv19Rows[] = {{A_MOVE_DEFENSE, 2, -1, 0, 0, 60, 0}, {A_SHOT_ENEMY, 2, 0, 3, 150, 90, 0}};
// The steps of kEv19Rows with 2 and 90 in the shot row where that one has 3 and 150.
const Row kEv20Rows[] = {{A_MOVE_DEFENSE, 2, -1, 0, 0, 60, 0}, {A_SHOT_ENEMY, 2, 0, 2, 90, 90, 0}};

// Defines three objects from one name: the list, a single condition row and the table whose name
// ends in Table, which is the one kSets refers to. The arguments b1 to b4 are the patterns for
// flags 1 to 4. Scores are the same in all sixteen columns, so these tables do not vary with the
// level.
#define EVENT_REFS(name, b1, b2, b3, b4)                                                                 \
    const SThinkPatternRef name[] = {REF(2, 1, b1, SC_ALL(30)),        REF(2, 2, b2, SC_ALL(30)),        \
                                     REF(2, 3, b3, SC_ALL(30)),        REF(2, 4, b4, SC_ALL(30)),        \
                                     REF(2, 17, kWait30, SC_ALL(100)), REF(2, 12, kWait30, SC_ALL(100)), \
                                     REF(2, 13, kWait30, SC_ALL(100))};                                  \
    const SThinkCondRow name##Row[] = {{1, 999, 1, COUNT(name), name}};                                  \
    const SThinkTable name##Table = {1, name##Row};

// Sets 9 to 17 follow one scheme: one flag gets the event's own shot or zoom, and the other three
// get a move. Here the shot is on flag 1. Sets 10 and 11 take the same arguments but remain
// separate objects.
EVENT_REFS(kEv9, kEv9Shot, kMd4, kMd4, kMd4)
EVENT_REFS(kEv10, kMd5, kEv10Shot, kMd5, kMd5)
EVENT_REFS(kEv11, kMd5, kEv10Shot, kMd5, kMd5)
EVENT_REFS(kEv12, kMd6, kMd6, kEv12Shot, kMd6)
EVENT_REFS(kEv13, kMd6, kMd6, kEv13Shot, kMd6)
EVENT_REFS(kEv14, kMd6, kMd6, kEv14Zoom, kMd6)
EVENT_REFS(kEv15, kMd7, kMd7, kMd7, kEv15Zoom)
EVENT_REFS(kEv16, kMd7, kMd7, kMd7, kEv16Shot)
EVENT_REFS(kEv17, kMd5, kEv17Gim, kMd5, kMd5)
EVENT_REFS(kEv18, kEv18Rows, kEv18Rows, kEv18Rows, kEv18Rows)
EVENT_REFS(kEv19, kEv19Rows, kEv19Rows, kEv19Rows, kEv19Rows)
EVENT_REFS(kEv20, kEv20Rows, kEv20Rows, kEv20Rows, kEv20Rows)

// --- Object tables (sets 21-24) --------------------------------------------------------

const Row kObj22[] = {{A_APPEAR, 2, 2, 0, 0, 60, 0}, {A_SHOT_ENEMY, 2, 2, 3, 10, 0, 0}};
// Two rows as in kObj22, the appearance first and then a shot row, here with 4 and 20 in place of
// 3 and 10.
const Row kObj24[] = {{A_APPEAR, 2, 2, 0, 0, 60, 0}, {A_SHOT_ENEMY, 2, 2, 4, 20, 0, 0}};

// Builds a table with one row and one pattern, so the literal counts of 1 must change if a second
// entry is added.
#define OBJECT_TABLE(name, pattern)                                         \
    const SThinkPatternRef name##Refs[] = {REF(2, 0, pattern, SC_ALL(50))}; \
    const SThinkCondRow name##Row[] = {{1, 999, 1, 1, name##Refs}};         \
    const SThinkTable name = {1, name##Row};

// Sets 21 and 23 do nothing but wait. GetObjectThinkPatternSet counts from 21 for object type 5
// and from 23 for type 3, so n = 0 gives the waiting set and n = 1 the appearing one for both
// types.
OBJECT_TABLE(kObj21Table, kWait30)
OBJECT_TABLE(kObj22Table, kObj22)
OBJECT_TABLE(kObj23Table, kWait30)
OBJECT_TABLE(kObj24Table, kObj24)

const SThinkTable* const kSets[CPU_SET_COUNT] = {
    &kType0,      &kType1,      &kType2,      &kType3,      &kType4,     &kType5,     &kType6,
    &kType7,      &kType0,      &kEv9Table,   &kEv10Table,  &kEv11Table, &kEv12Table, &kEv13Table,
    &kEv14Table,  &kEv15Table,  &kEv16Table,  &kEv17Table,  &kEv18Table, &kEv19Table, &kEv20Table,
    &kObj21Table, &kObj22Table, &kObj23Table, &kObj24Table,
};

// --- Scene tables ------------------------------------------------------------------------

// Story scenes: the default patterns, and when low on life fewer exposed
// shots and more moving away.
const SThinkPatternRef kLowLifeRefs[] = {
    REF(2, 1, kShot60, SC_ALL(30)),       REF(2, 1, kGim60, SC_ALL(10)),  REF(2, 1, kMoveDefense1, SC_ALL(0)),
    REF(2, 2, kMoveDefense1, SC_ALL(30)), REF(2, 7, kWait30, SC_ALL(20)), REF(2, 17, kWait30, SC_ALL(90)),
};
// Both rows have kind 1 and differ in the limit, 999 against 30. The low-life row needs the higher
// priority, since the general row covers low life as well.
const SThinkCondRow kStoryRows[] = {
    {1, 999, 1, COUNT(kDefaultRefs), kDefaultRefs},
    {1, 30, 2, COUNT(kLowLifeRefs), kLowLifeRefs},
};

// Special scenes (think mode 2): react to the time left.
const Row kFurther[] = {{A_MOVE_DEFENSE, 0, -1, 0, 0, 30, 0}};
// Same values as kFurther with the jump action in place of the move.
const Row kFurtherJump[] = {{A_JUMP_DEFENSE, 0, -1, 0, 0, 30, 0}};
// The second column is the number in the name plus 3: 6 gives 9 here, and 11 gives 14 in
// kToBase11.
const Row kToBase6[] = {{A_MOVE_DEFENSE, 9, -1, 0, 0, 0, 0}};
const Row kToBase11[] = {{A_MOVE_DEFENSE, 14, -1, 0, 0, 0, 0}};
const SThinkPatternRef kSpecialGeneral[] = {REF(0, 0, kWait15, SC_ALL(10))};
// Equal scores, so between these two the move and the jump are equally likely, at each level.
const SThinkPatternRef kSpecialMove[] = {REF(2, 0, kFurther, SC_ALL(90)), REF(2, 0, kFurtherJump, SC_ALL(90))};
const SThinkPatternRef kSpecialTo6[] = {
    REF(2, 1, kFurtherJump, SC_ALL(90)),
    REF(2, 2, kFurtherJump, SC_ALL(90)),
    REF(2, 3, kFurtherJump, SC_ALL(90)),
    REF(2, 0, kToBase6, SC_ALL(90)),
};
// Matches kSpecialTo6 except for the last entry, which uses kToBase11; keep the jump entries of
// both lists in step.
const SThinkPatternRef kSpecialTo11[] = {
    REF(2, 1, kFurtherJump, SC_ALL(90)),
    REF(2, 2, kFurtherJump, SC_ALL(90)),
    REF(2, 3, kFurtherJump, SC_ALL(90)),
    REF(2, 0, kToBase11, SC_ALL(90)),
};
// The smaller the time limit, the higher the priority. With 4 seconds left the limits 19 and 5
// both cover the time, and priority 3 puts kSpecialTo6 on top; with 2 left all three do, and
// kSpecialTo11 ranks first. In the opposite order the row for 19 would hide the others.
const SThinkCondRow kSpecialRows[] = {
    {1, 999, 1, COUNT(kSpecialGeneral), kSpecialGeneral},
    {3, 19, 2, COUNT(kSpecialMove), kSpecialMove},
    {3, 5, 3, COUNT(kSpecialTo6), kSpecialTo6},
    {3, 3, 4, COUNT(kSpecialTo11), kSpecialTo11},
};

// Two-player scenes: the second computer fighter covers its partner with
// gimmick shots more often.
const SThinkPatternRef kPartnerRefs[] = {
    REF(2, 2, kMoveDefense1, SC_ALL(30)), REF(2, 1, kShot45, SC_ALL(20)),  REF(2, 1, kGim30, SC_ALL(20)),
    REF(2, 7, kWait15, SC_ALL(10)),       REF(2, 17, kWait15, SC_ALL(90)),
};
// A single row, so unlike the story scenes there is no change of patterns on low life.
const SThinkCondRow kPartnerRows[] = {{1, 999, 1, COUNT(kPartnerRefs), kPartnerRefs}};

// Holds the table by value, so each scene has its own table address although many share the same
// rows. Pointers into the array stay valid for the whole run.
struct SceneEntry {
    int32_t scene;
    SThinkTable table;
};

// Scenes marked with this share kStoryRows, so an edit there changes all of them; to tune one
// scene, give its entry rows of its own.
#define STORY \
    { COUNT(kStoryRows), kStoryRows }
#define SPECIAL \
    { COUNT(kSpecialRows), kSpecialRows }

// One table object per scene with a table of its own (20003 reads 75's).
const SceneEntry kSceneTables[] = {
    {2, STORY},    {3, STORY},     {4, STORY},    {8, STORY},     {9, STORY},    {11, STORY},   {13, STORY},
    {15, SPECIAL}, {17, STORY},    {18, STORY},   {24, STORY},    {25, STORY},   {26, SPECIAL}, {28, STORY},
    {29, STORY},   {30, STORY},    {31, STORY},   {32, STORY},    {33, STORY},   {34, STORY},   {36, SPECIAL},
    {38, STORY},   {40, STORY},    {46, STORY},   {47, STORY},    {48, STORY},   {49, STORY},   {50, STORY},
    {51, STORY},   {52, STORY},    {53, STORY},   {54, STORY},    {55, STORY},   {58, SPECIAL}, {60, STORY},
    {62, STORY},   {68, STORY},    {69, STORY},   {70, STORY},    {72, SPECIAL}, {74, STORY},   {75, STORY},
    {76, STORY},   {77, STORY},    {78, SPECIAL}, {81, SPECIAL},  {83, STORY},   {84, STORY},   {90, STORY},
    {91, STORY},   {92, STORY},    {93, STORY},   {95, STORY},    {96, STORY},   {97, STORY},   {99, STORY},
    {101, STORY},  {103, SPECIAL}, {105, STORY},  {106, STORY},   {112, STORY},  {113, STORY},  {114, STORY},
    {116, STORY},  {117, SPECIAL}, {119, STORY},  {120, SPECIAL}, {121, STORY},  {122, STORY},  {125, SPECIAL},
    {127, STORY},  {128, STORY},
};

// Scenes 7, 12 and 100: one table for player 1, one for player 2.
struct PairEntry {
    // None of these scenes is in kSceneTables as well. The pairs are searched first, so a
    // duplicate there would have no effect.
    int32_t scene;
    SThinkTable player1;
    SThinkTable player2;
};
// Player 1 keeps the story rows in all three scenes; only the second table holds the partner rows.
const PairEntry kPairTables[] = {
    {7, STORY, {COUNT(kPartnerRows), kPartnerRows}},
    {12, STORY, {COUNT(kPartnerRows), kPartnerRows}},
    {100, STORY, {COUNT(kPartnerRows), kPartnerRows}},
};

// --- Per-level tables -------------------------------------------------------------------

// Each value covers two levels.
constexpr int32_t kTimeTables[CPU_TIME_TABLE_COUNT][8] = {
    {60, 55, 50, 45, 40, 35, 30, 25},         {75, 70, 65, 60, 55, 50, 45, 40},
    {90, 85, 80, 75, 70, 65, 60, 55},         {105, 100, 95, 90, 85, 80, 75, 70},
    {120, 115, 110, 105, 100, 95, 90, 85},    {135, 130, 125, 120, 115, 110, 105, 100},
    {150, 145, 140, 125, 120, 115, 110, 105}, {165, 160, 155, 150, 145, 140, 135, 130},
    {180, 175, 170, 165, 160, 155, 150, 145},
};
// Eight values for sixteen levels, so the index is the level divided by 2. They equal the first
// row of kTimeTables but are a separate copy.
constexpr int32_t kInterruptWaits[8] = {60, 55, 50, 45, 40, 35, 30, 25};
// The weight AimAndFire gives the new point, one value per level. It must stay between 0 and 1: at
// 0 the aim would not move, and above 1 it would overshoot.
constexpr float kAimFollow[16] = {0.76f, 0.76f, 0.80f, 0.80f, 0.84f, 0.87f, 0.90f, 0.91f,
                                  0.92f, 0.93f, 0.94f, 0.96f, 0.98f, 0.98f, 0.99f, 0.99f};
constexpr int32_t kSpreadRows = 11;
// One row per character type and one column per level; no row rises from left to right, so a
// higher level does not widen the spread. Rows 0 and 7 are equal, and so are rows 8, 9 and 10.
constexpr int32_t kAimSpread[kSpreadRows][16] = {
    {40, 40, 35, 35, 30, 30, 25, 25, 20, 20, 15, 15, 10, 10, 5, 1},
    {55, 55, 50, 50, 45, 45, 40, 40, 35, 35, 30, 30, 25, 25, 20, 15},
    {80, 80, 80, 80, 80, 75, 70, 65, 60, 55, 50, 50, 50, 50, 50, 45},
    {70, 65, 65, 60, 60, 55, 55, 50, 45, 45, 40, 40, 35, 35, 30, 25},
    {75, 70, 70, 65, 65, 60, 60, 55, 50, 50, 45, 45, 40, 40, 35, 30},
    {60, 60, 55, 55, 50, 50, 45, 45, 40, 40, 35, 35, 30, 30, 25, 20},
    {70, 70, 65, 65, 60, 60, 55, 55, 50, 50, 45, 45, 40, 40, 35, 35},
    {40, 40, 35, 35, 30, 30, 25, 25, 20, 20, 15, 15, 10, 10, 5, 1},
    {80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 10},
    {80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 10},
    {80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 10},
};

// Must keep the order of kGenerators. The array size is fixed, so a forgotten name at the end
// compiles as null, and the debug page then prints UNKNOWN.
const char* const kHighNames[CPU_HIGH_ACTION_COUNT] = {"NONE",
                                                       "WAIT",
                                                       "APPEAR",
                                                       "MOVE_DEFENSE",
                                                       "MOVE_ATTACK_SHOT_ENEMY",
                                                       "MOVE_ATTACK_SHOT_GIMMICK",
                                                       "SHOT_ENEMY",
                                                       "SHOT_GIMMICK",
                                                       "BREAK_GIMMICK",
                                                       "JUMP_DEFENSE",
                                                       "JUMP_ATTACK",
                                                       "NORMAL_ZOOM",
                                                       "QUICK_ZOOM",
                                                       "STANDUP",
                                                       "RECOVER",
                                                       "SHOT_BEAM",
                                                       "FINISH"};
// Must keep the order of kExecutors; the same rule for missing names applies.
const char* const kLowNames[CPU_LOW_ACTION_COUNT] = {"WAIT",        "SHOT_ENEMY",  "SHOT_GIMMICK", "JUMP_DEFENSE",
                                                     "JUMP_ATTACK", "NORMAL_ZOOM", "QUICK_ZOOM",   "RAWINPUT",
                                                     "MOVE_START",  "MOVE_END",    "STATE_END",    "STATE_WAIT"};

}  // namespace

// Null for a number out of range, which lets callers add an offset and leave the upper bound to
// this test.
const SThinkTable* CpuGetSet(int32_t n) { return n >= 0 && n < CPU_SET_COUNT ? kSets[n] : nullptr; }

const SThinkTable* CpuGetDefaultTable() { return &kDefaultTable; }

// Searches the pairs first, then the single scenes, and ends with the default table, so the result
// is never null. Scene 12 with player 2 gives the partner rows, while scene 5 is in neither list
// and gives the default.
const SThinkTable* CpuGetSceneTable(int32_t playerNo, int32_t sceneIndex) {
    for (const PairEntry& e : kPairTables) {
        if (e.scene != sceneIndex) continue;
        if (playerNo == 1) return &e.player1;
        if (playerNo == 2) return &e.player2;
        // For a paired scene any player number other than 1 and 2, 0 included, ends here, and the
        // single list is not searched.
        return &kDefaultTable;
    }
    // The alias is resolved after the pair search, so it applies to the single list alone.
    const int32_t scene = sceneIndex == 20003 ? 75 : sceneIndex;
    for (const SceneEntry& e : kSceneTables) {
        if (e.scene == scene) return &e.table;
    }
    return &kDefaultTable;
}

// Collects pointers to every table in a fixed order: the sets, the default, the scenes, then the
// pairs. The list is built on the first call and reused. kType0 appears twice, as it does in
// kSets, so a caller must not expect distinct entries.
const SThinkTable* const* CpuGetAllTables(int32_t* count) {
    // Has to equal the number of entries the lambda writes, which does not check bounds. The
    // scenes and pairs add 72 + 2 * 3 = 78 to the sets and the default; a new source of tables
    // must be added here too.
    constexpr int32_t kMax = CPU_SET_COUNT + 1 + COUNT(kSceneTables) + 2 * COUNT(kPairTables);
    static const SThinkTable* all[kMax];
    static const int32_t n = [] {
        int32_t k = 0;
        for (const SThinkTable* t : kSets) all[k++] = t;
        all[k++] = &kDefaultTable;
        for (const SceneEntry& e : kSceneTables) all[k++] = &e.table;
        for (const PairEntry& e : kPairTables) {
            all[k++] = &e.player1;
            all[k++] = &e.player2;
        }
        return k;
    }();
    *count = n;
    return all;
}

// A level out of range becomes 0, not the nearest end: 16 gives 0 rather than 15.
int32_t CpuClampLevel(int32_t level) { return level >= 0 && level <= 15 ? level : 0; }

// Index 2 at level 7 reads column 3 and gives 75. A bad index returns 0, whereas a bad level reads
// the column of level 0.
int32_t CpuTimeTable(int32_t index, int32_t level) {
    if (index < 0 || index >= CPU_TIME_TABLE_COUNT) return 0;
    return kTimeTables[index][CpuClampLevel(level) / 2];
}

// Both ends of the range get the same value, so the wait is fixed for a level: level 9 reads entry
// 4 and gives 40 for each.
void CpuInterruptWaitRange(int32_t level, int32_t* min, int32_t* max) {
    *min = *max = kInterruptWaits[CpuClampLevel(level) / 2];
}

float CpuAimFollow(int32_t level) { return kAimFollow[CpuClampLevel(level)]; }

// An unknown character type uses row 0. Type 2 at level 15 gives 45, while type 11 is past the
// last row and gives 1 at that level.
int32_t CpuAimSpread(int32_t charaType, int32_t level, int32_t versus) {
    // The versus half holds the same values as the story half.
    (void)versus;
    const int32_t row = charaType >= 0 && charaType < kSpreadRows ? charaType : 0;
    return kAimSpread[row][CpuClampLevel(level)];
}

// Null for an id out of range; DrawDebug tests for that before printing.
const char* CpuHighActionName(int32_t id) { return id >= 0 && id < CPU_HIGH_ACTION_COUNT ? kHighNames[id] : nullptr; }

const char* CpuLowActionName(int32_t id) { return id >= 0 && id < CPU_LOW_ACTION_COUNT ? kLowNames[id] : nullptr; }
