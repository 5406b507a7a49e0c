#pragma once

#include <cstdint>
#include <vector>

// Where the sample stages put their covers and their window floors: the
// places that the stage models (crates, floors) and the placement files
// (hide positions) both follow.

// A cover of a sample stage by its hide point on the floor. A hide
// position's stand point lies standOffset along x from its hide point. Its
// fighter looks along +z in slot 1 and along -z in the opponents' slots,
// the other way when looksBack is set. A hide position rides the moving
// floor of its slot where the stage has one (the factory's conveyors),
// unless it stays where it is placed (floor mode 2): a cover must stay with
// the floor its fighter stands on.
struct ToolStoryStartCover {
    int32_t slot;
    uint32_t hideId;
    float x, z;
    int32_t standOffset;  // along x
    bool looksBack = false;
    bool stays = false;
};

// The story scenes' rows of covers: hide ids 1 to TOOL_SAMPLE_SCENE_COVERS
// across x at kToolSampleSceneCoverX, slot 1 (the player) at z
// kToolSampleSceneCoverZ[0] stepping out to the left, slots 2 and 3 (the
// opponents) at z kToolSampleSceneCoverZ[1], slot 3 shifted along x,
// stepping out to the right.
constexpr uint32_t TOOL_SAMPLE_SCENE_COVERS = 5;
// The sample fighters stand about 3 units tall (their body point 1.5 above
// the floor) while the scenes' camera target offsets (up to 40 above the
// opponent) are in the stage's own units: 100 ahead keeps the opponent in
// the fight cameras' view, where 40 put it under the screen's lower edge.
inline constexpr float kToolSampleSceneCoverX[TOOL_SAMPLE_SCENE_COVERS] = {-40.0f, -20.0f, 0.0f, 20.0f, 40.0f};
inline constexpr float kToolSampleSceneCoverZ[2] = {0.0f, 100.0f};
inline constexpr float kToolSampleThirdSlotShift = 10.0f;
inline constexpr int32_t kToolSampleSceneStandOffset = 4;
std::vector<ToolStoryStartCover> ToolSampleSceneCoverRows();

// The ship's window wall (the mid-stage event's 20 windows,
// TMidEventWindow's table): each window opens from kToolShipWindowBottom to
// kToolShipWindowTop about its pivots' height.
inline constexpr float kToolShipWindowBottom = -4.0f;
inline constexpr float kToolShipWindowTop = 12.0f;
inline constexpr float kToolShipWindowHeight = kToolShipWindowTop - kToolShipWindowBottom;
// The bottom of a row's openings (0 the lowest row).
float ToolShipWindowSill(int32_t row);
// The floor of the room behind a row of windows, where the opponent a window
// takes stands: kToolShipWindowFloorRise above the row's sill, reaching to
// kToolShipWindowFloorLip in front of the windows' centres and no nearer
// the facade. A floor at the sill reaching to the facade hid a fighter
// standing at the centre (8 behind the doors, its body 1.5 above the floor)
// from the player below: the line from the player's eye to its body met
// the sill's edge for every row above the lowest.
inline constexpr float kToolShipWindowFloorRise = 4.0f;
inline constexpr float kToolShipWindowFloorLip = 1.0f;
float ToolShipWindowFloor(int32_t row);
// The z of the front edge of the rooms' floors.
float ToolShipWindowFloorFront();
