#pragma once

#include <cstdint>

// The background's stage data: the stage table (bank and model list of
// every stage kind), the per-kind collision lists with their per-scene
// overrides, the factory floor parts and speed schedules. The working
// tables are process-wide: BgRestoreTables puts back the defaults (every
// background's construction does), BgApplyOverrides changes them for one
// play scene. Main thread only.

constexpr int32_t BG_STAGE_KINDS = 11;
constexpr int32_t BG_LIST_MAX = 8;     // entries of one collision list
constexpr int32_t BG_MODELS_MAX = 20;  // records the stage model task loads
constexpr int32_t BG_SHIP_KIND = 7;
constexpr int32_t BG_FACTORY_KIND = 6;

// One stage model; a record whose entry is -1 ends a list. Names are
// compared by pointer (BgFactoryPartOfName), so records share the table's
// own constant strings.
struct SBgModelRec {
    int16_t entry;
    int32_t shadow;     // 1: drawn with shadow reception
    int32_t drawClass;  // 1-3, into the layer's render attribute value
    const char* name;
    float position[4];
};

struct SBgStageRow {
    int32_t bank;
    const SBgModelRec* models;
};

// A collision list: entries of the stage's bank, ended by -1.
struct SBgCollLists {
    int32_t group1[BG_LIST_MAX + 1];
    int32_t group4[BG_LIST_MAX + 1];
    int32_t group8[BG_LIST_MAX + 1];
    int32_t shot[BG_LIST_MAX + 1];
    int32_t area;  // -1: none
};

// A step of a factory speed schedule: applies once the stage timer's
// remaining seconds fall below `seconds`.
struct SBgSpeedStep {
    int32_t seconds;
    float speed;  // km/h
};

// The record handed to each factory floor part.
struct SBgPartPlacement {
    float position[4];
    int32_t part;
    int32_t row;
};

// The factory floor parts of a scene: speed, loop code and parts with flags.
struct SBgFactoryPlan {
    float speed;
    int32_t loopCode;  // 1 (no looping), 3 (1500 cycle) or 4 (2000 cycle)
    int32_t count;
    SBgPartPlacement parts[8];
    int32_t flags[8];
};

// What the override step did beyond the lists.
struct SBgOverrideResult {
    int32_t tiltFloors;  // scenes 6 and 94: both floors tilted
};

// The stage table rows and collision lists back to their defaults, for
// all eleven kinds.
void BgRestoreTables();
// Kinds 0-10; null outside.
const SBgStageRow* BgGetStageRow(int32_t kind);
const SBgStageRow* BgGetDefaultStageRow(int32_t kind);
SBgCollLists* BgGetCollLists(int32_t kind);
// The default collision lists of a kind (null outside 0-10).
const SBgCollLists* BgGetDefaultCollLists(int32_t kind);
// The second (story play) area list: -1 for every kind.
int32_t BgGetStoryArea(int32_t kind);

// The per-scene overrides of the stage kind's row and lists: in a versus
// match the group-1 lists go back to their defaults; in story play by the
// play-scene number, then by the play scene's kind (8: boss variant A,
// 9 and 10: boss variant B).
void BgApplyOverrides(int32_t kind, bool versus, int32_t sceneNo, int32_t sceneKind, SBgOverrideResult* out);

// The named model lists the overrides and the stage model task use.
enum class BgList { Factory1500, FactoryFour, JapanShort, ShipNoDoor, BossA, BossB, WarehouseDraw, Ship };
const SBgModelRec* BgGetModelList(BgList list);

// Factory segment of a model name: 0-6, -1 for any other pointer (even an
// equal text stored elsewhere).
int32_t BgFactoryPartOfName(const char* name);
// Whether the name is the ship's door record.
bool BgIsShipDoor(const char* name);

// The factory floor parts of a scene (count 0 in unlisted story scenes).
void BgGetFactoryPlan(bool versus, int32_t sceneNo, SBgFactoryPlan* out);
// The factory speed schedule of a scene; null (length 0) when it has none.
const SBgSpeedStep* BgGetSpeedSchedule(bool versus, int32_t sceneNo, int32_t* length);

// Story scenes of the factory's layouts.
bool BgIsFactory1500Scene(int32_t sceneNo);  // 17, 60, 127
bool BgIsFactoryFourScene(int32_t sceneNo);  // 38, 39, 61, 83, 105
