#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mxe_writer.h"
#include "tools/sample_stage_layout.h"

// The sample placement files (".mxe" under MxTestData): what the sample
// stages place (their static model, covers, props and mission objects),
// written with the placement file writer.

// The bomb car of the bomb-car scene (play scene 32, kind 14): a car of
// TOOL_BOMB_CAR_HP hit points in no fighter's slot, at kToolBombCarPosition
// turned kToolBombCarYaw degrees (its front towards the player's covers),
// behind the point the scene's camera looks at (-10, 5, 100) and the
// opponents' row of covers, far enough that its stage collider leaves the
// opponents' stand points alone (at 120 it pushed the opponent at its start
// cover 9 units towards the player).
inline constexpr char kToolBombCarFile[] = "mid_5_01_zp02.mxe";
inline constexpr float kToolBombCarPosition[3] = {-10.0f, 0.0f, 135.0f};
// The point the bomb-car scene's camera looks at, whatever the fighters do
// (the car's body saves it for kind 14).
inline constexpr float kToolBombCarViewPoint[3] = {-10.0f, 5.0f, 100.0f};
// A cover of a fixed-view scene's row: its hide point's x on the row and
// its stand point's offset along x.
struct ToolFixedViewCover {
    float x;
    int32_t standOffset;
};
// The opponent's covers of the bomb-car scene (slot 2, hide ids 1 and 2) on
// the opponents' row, where its crates stand. The picture is fixed on
// kToolBombCarViewPoint, and a zoom narrows it about that point, not about
// the opponent (to about 12 degrees, some 40 units across at the row):
// covers at the row's ends (x 20 and -40, as before) left the zoomed picture
// whenever the player zoomed on the opponent there. Inside the zoom lie x
// -24.5 to 4 along the row; in the follow view (waiting, hiding) the own
// figure and its crate hide all of that but x -24.5 to -22 from one of the
// player's covers or another. The start cover (id 2) stands the opponent at
// x -24, seen in both; the other at x -4, inside the zoom but behind the own
// figure while the player hides (at x 4, tried, it stood behind its own
// crate from the hiding player's eye).
inline constexpr ToolFixedViewCover kToolBombCarOpponentCovers[2] = {{0.0f, -4}, {-20.0f, -4}};
inline constexpr float kToolBombCarYaw = 180.0f;
constexpr int32_t TOOL_BOMB_CAR_HP = 60;
// The drive-in car scenes (play scenes 56 and 123, kind 21, whose mission
// is the car's damage): the same car, not a bomb car (the car drives in by
// its own motion), at the bomb car's place in no fighter's slot.
inline constexpr const char* kToolDriveInCarFiles[2] = {"mid_5_02_zp03_ex.mxe", "mid_5_02_zp06_ex.mxe"};
// The point the drive-in scenes' camera looks at, whatever the fighters do
// (the car's cover saves it).
inline constexpr float kToolDriveInViewPoint[3] = {-10.0f, 10.0f, 80.0f};
// The drive-in scenes' covers. The point lies in front of the opponents'
// row, so the zoomed picture's place on the row moves with the player's
// cover: from the player's covers 3 to 5 no place of the row stays in it
// from all of them. The player has the row's first kToolDriveInPlayerCovers
// (x -40 and -20, its start cover the first), the opponent two covers
// (slot 2, hide ids 1 and 2) inside the zoom from both: its start cover
// (id 2) stands it at x -16, clear of the own figure and crate in the
// follow view; the other at x -4.
inline constexpr uint32_t kToolDriveInPlayerCovers = 2;
inline constexpr ToolFixedViewCover kToolDriveInOpponentCovers[2] = {{0.0f, -4}, {-20.0f, 4}};
bool ToolIsDriveInCarFile(const std::string& name);
// The Hong Kong bomb of the bomb scene (kind 19, the player's gun
// controller 10 looks at the bomb's position from the player's cover): at
// kToolHongKongBombPosition turned kToolHongKongBombYaw degrees, so that its
// front (its wires before its case, +z in its own frame) faces the player's
// row of covers, in the middle of the rows behind the opponents' covers,
// far enough that the whole case (ToolHongKongBombBox, 40 wide and 30 high
// above its position) stays inside the fight camera's picture, its display
// below the HUD's clock, and every wire stands clear of the others from
// each of the player's covers. At the
// origin it stood on the player's own row: the camera saw it edge on from
// below, its wires one behind another and above the picture.
inline constexpr char kToolHongKongBombFile[] = "mid_2_02_zp01_ex.mxe";
inline constexpr float kToolHongKongBombPosition[3] = {0.0f, 10.0f, 170.0f};
inline constexpr float kToolHongKongBombYaw = 180.0f;
// The bomber's scenes (kind 18: the player holds out while bombs come,
// each one shot down before it lands): the invisible thrower at
// kToolBomberPosition, behind the opponents' row of covers that the
// player's view faces and a little above its crates, so that every bomb
// crosses the picture from its throw on towards the player. The bombs'
// 30-degree climb takes them over the picture's top edge near the top of
// their arc whatever the distance; thrown from 30 up they stayed above it
// for most of their flight, from 8 up for about a quarter.
inline constexpr const char* kToolBomberFiles[2] = {"mid_1_02_zp02_ex.mxe", "mid_1_02_zp04_ex.mxe"};
inline constexpr float kToolBomberPosition[3] = {0.0f, 8.0f, 130.0f};
bool ToolIsBomberFile(const std::string& name);
// The mission objects of the sample placement files, appended to w by file
// name: kToolBombCarFile the bomb car, the drive-in car files the same
// car; "mid_1_01_zp06.mxe" (the hostage scene) a hostage of one block;
// "mid_3_03_zp01_ex.mxe" (the case scenes 6 and 94) a case dropper on
// schedule 0 (word 188 is 1) with cases of 10 HP, a boat of variant 0 and
// an iron box (slide loss 20, on the player's side: its cover's box) with a cover
// of slot 1 beside it;
// "mid_3_02_zp04.mxe" a ship bomb of 10 HP; the bomber's files the bomber
// of one block. Other names add nothing.
void ToolAddSampleMissionEntities(const std::string& name, ToolMxeWriter* w);
// Where the hostage scene's gimmick stands: its row of targets 20 in front
// of the opponents' row.
inline constexpr const char* kToolHostageFile = "mid_1_01_zp06.mxe";
inline constexpr float kToolHostagePosition[3] = {0.0f, 0.0f, 80.0f};
// Where the case scenes' dropper stands: up the listing deck's slope, at
// the left of the player's picture, and low enough that a case tossed up
// at its drop stays inside the picture (from 16 up the toss left it through
// the top edge for about a tenth of the case's time).
inline constexpr float kToolCaseDropperX = 30.0f;
inline constexpr float kToolCaseDropperY = 12.0f;

// Every placement file the game names: those of the play-scene rows and
// areas, "tutorial2.mxe", and the nine areas' ten layout files ("stage_souko_01.mxe" to
// "stage_boss_10.mxe", "pos_test_01.mxe" to "pos_test_10.mxe"); sorted,
// each once.
std::vector<std::string> ToolSampleMxeFileNames();
// A sample placement file: one static model whose description is the name,
// and for "crane.mxe" a crane after it (drawn), for
// "stage_hongkong_01.mxe" five signboards of forms 0-4 (forms 0-2 covers of
// slot 1, 3 and 4 of slot 2, piece HP 10); the subway's trains in
// "mid_6_01_zp01.mxe" (standing, variant 0), "mid_6_02_zp04.mxe" (kind
// lists 1 and 2, variants 5 and 2) and "mid_6_03_zp04_ex.mxe" (variants 0
// and 2 departing); the Hong Kong bomb in kToolHongKongBombFile; the
// factory arm trap controller (layout mode 0, at (35, 10, -1000)) in
// "mid_8_01_zp01.mxe" and kToolArmLaneFile.
std::vector<uint8_t> ToolSampleMxeFile(const std::string& name);
// The stage props of the sample files, after their static model:
// "stage_japan_01.mxe" a table (layout 0) with bottles, dishes and chairs
// beside it; "mid_9_01.mxe" the statue (HP 90); "stage_factory_01.mxe" the
// lift board, a ring and two belts; "mid_2_01_zp01.mxe" an outdoor machine
// and two Hong Kong walls (one permanent, one temporary);
// "mid_2_02_zp02.mxe" (play scenes 29, 54, 74) an outdoor machine;
// "mid_6_01_zp02.mxe" one subway board object of kind list 2 with HP 5;
// "stage_ship_01.mxe" the deck's wooden box (HP 10, weight 100) at x -80,
// where the box's bank, the ship stage's, is loaded.
void ToolAddSamplePropEntities(const std::string& name, ToolMxeWriter* writer);
// How many gimmicks ToolAddSamplePropEntities places in the file.
int32_t ToolSamplePropEntityCount(const std::string& name);
// The sample warehouse file (area 0's): its static model, then a rock wall,
// two drums, a dummy, a chain of three hide positions in fighter slot 1
// (z 10, the first at x -80, where the ship's file has its wooden box) and
// one of three in slot 2 (z 150, x -40, 0, 40).
std::vector<uint8_t> ToolSampleWarehouseMxe(const std::string& description);
// The sample tutorial stage: "tutorial1.mxe" (the scene's own file, loaded
// before the player is made) its static model and the player's covers (slot
// 1, hide ids 1 and 2, hide positions at kSampleTutorialPlayerCoverX, z 0);
// "tutorial2.mxe" (loaded by the lessons) its static model and the rival's:
// hide id 1 the breakable tutorial wall (rock wall variant 3 at z 150 with
// TOOL_SAMPLE_TUTORIAL_WALL_HP), hide id 2 a hide position at
// kSampleTutorialRivalCover2 (x, z), farther from the origin, where the
// rival is made, than the wall; then, not a cover, a rock wall of variant 4
// (which starts unmarked) with TOOL_SAMPLE_TUTORIAL_TARGET_HP at
// kSampleTutorialTarget (x, z), within 30 of the player's second cover's
// stand point (10 along -x from its hide point, the hide position's block):
// once the surprise lesson marks it, that cover is one under fire.
constexpr int32_t TOOL_SAMPLE_TUTORIAL_WALL_HP = 100;
constexpr int32_t TOOL_SAMPLE_TUTORIAL_TARGET_HP = 20;
constexpr float kSampleTutorialRivalCover2[2] = {40.0f, 170.0f};
constexpr float kSampleTutorialPlayerCoverX[2] = {-30.0f, 30.0f};
constexpr float kSampleTutorialTarget[2] = {45.0f, 0.0f};
std::vector<uint8_t> ToolSampleTutorialMxe(const std::string& description);
// Story scenes' stages with covers where the fighters start: their static
// model, then a hide position for each cover of ToolSampleStoryCovers, so
// that the player and the opponent start at fixed places. A hide
// position's stand point lies its own block's distance along x from its
// hide point (the gimmick's position); the cover itself stops shots, so the
// player steps out beside it to shoot.

// The hide type of a sample cover. One that stands its fighter beside it is
// open on that side only: its fighter must lean out there, or the shoulder
// camera (a shoulder width to the lean side) stands behind the cover and the
// player sees the crate, not the opponent. Lean side 0 puts the camera to the
// right of the view (-x for the player's slot 1, which looks along +z; +x for
// the opponents' slots, which look along -z), side 1 to the left; the cover
// takes hide type kToolCoverLeansSide0 (hide group E, which holds side 0) or
// kToolCoverLeansSide1 (group F, side 1), both otherwise the plain type 0's
// groups. A cover stood at its own hide point leans either way (type 0).
inline constexpr int32_t kToolCoverLeansSide0 = 6;
inline constexpr int32_t kToolCoverLeansSide1 = 5;
int32_t ToolSampleCoverHideType(const ToolStoryStartCover& cover);
// Whether a cover's fighter looks along +z (ToolStoryStartCover).
bool ToolCoverLooksAlongZ(const ToolStoryStartCover& cover);
// The factory's story scenes ("mid_8_01_zp01.mxe", "mid_8_01_zp02.mxe"):
// the player stands on the still floor while the opponent rides conveyor 2,
// which runs towards -z from the start (the scene's speed schedule: 28 to 55
// units a second) and carries the opponent's covers with it (their hide
// kind). On the rows of the other scenes the opponent started 100 ahead
// along +z, came at the player, passed through it within four seconds and
// left the room behind it; the player's own covers rode conveyor 1 away
// from it, so that a change of cover ran after them. Here the player's
// covers (slot 1) stand at the opponents' row (z 100, stepping out to +x,
// behind the crates drawn there) and stay where they are placed, the player
// looking along -z; the opponent's (slots 2 and 3) stand across x as the
// rows do at z kToolFactoryOpponentCoverZ, behind the crates of the
// player's row there, looking along +z, and ride away from the player down
// the conveyor, in sight all the while: 100 from the player at the start,
// as in the other scenes, whose fight cameras look that far (starting 50
// away, the opponent stood at the picture's lower edge, its body point
// below it, for the first second), about 350 after ten seconds (the sample
// figures, 4.5 tall, are some 20 pixels tall there). The factory room is
// open at both ends (ToolSampleStageRoom), so that its segments join into
// one hall along the conveyors.
inline constexpr float kToolFactoryOpponentCoverZ = kToolSampleSceneCoverZ[0];
bool ToolIsFactoryStoryFile(const std::string& name);
// The factory's held-out mission ("mid_8_02_zp02_ex.mxe", kind 23: cleared
// when the stage timer runs out, failed when the player's life ends). The
// game puts the player on conveyor 1, which carries it down the hall
// towards -z, and the arm trap controller (layout mode 0) hangs arms over
// the lanes x 35 and 55 ahead of it, sector by sector, their bombs bursting
// on fighter 0 passing below. The player's covers stand in those lanes
// (kToolArmLaneCoverX, at the opponents' row z 100, looking along -z) and
// ride the conveyor with it, so that every bomb over the player's lane must
// be shot before the conveyor brings the player under it.
inline constexpr const char* kToolArmLaneFile = "mid_8_02_zp02_ex.mxe";
inline constexpr float kToolArmLaneCoverX[2] = {35.0f, 55.0f};
// The crane scene ("mid_7_01.mxe", its second file "crane.mxe"): the
// opponent rides the crane's girder, whose head swings between x -40 and 20
// at z -50 to -70, while the player's view looks at the point its controller
// fixes (-45, 0, -60). From the rows' own place (z 0) the swing spans more
// than the picture's width and the rider left it for half of every sweep;
// here the player's covers (slot 1) stand at the opponents' row (z 100,
// stepping out to +x, behind the crates drawn there), the player looking
// along -z, far enough back that the whole sweep stays in the picture.
inline constexpr char kToolCraneSceneFile[] = "mid_7_01.mxe";
// The opponent's first cover where a stage file has no rows of its own
// (the opening scenes and the versus areas): the first place of the
// opponents' row of crates, behind its own crate and leaning out beside it.
// Straight ahead at z 150, standing where it hid, it stood 50 behind the
// row's middle crate, which covered it from the player's hide point (and,
// on the ship, whenever the deck's roll lowered it).
inline constexpr ToolStoryStartCover kToolSampleRivalFirstCover{2, 1, kToolSampleSceneCoverX[0],
                                                                kToolSampleSceneCoverZ[1],
                                                                kToolSampleSceneStandOffset};
// The covers of a story scene's stage, or none:
// - "mid_0_01.mxe", "mid_0_02.mxe" (the rows name the player's hide ids 2
//   and 3 and the opponent's 1): the player's (slot 1) hide id 1 behind the
//   row's crate at x -20 and ids 2 and 3 both at the origin (so both scenes
//   see the opponent alike), each stepping out kToolSampleSceneStandOffset
//   to the left, as the rows do; the opponent's (slot 2) hide id 1
//   kToolSampleRivalFirstCover. Stepping out 10, the shoulder camera behind
//   the player saw the rival past the edge of the row's crate at x -20, and
//   id 1 at x -30 had no crate to hide behind and stood behind the one at
//   x -40.
// - "mid_7_02.mxe", the chase (the player's hide id 4, the opponent's 1):
//   the player's cover kToolChasePlayerCover, at the right end of the
//   player's row, stepping out to the right; the opponent's chain of
//   kToolChaseCovers covers, kToolChaseCoverStep apart, that it runs along
//   (the scene is lost when it reaches the last: a chain long enough that
//   the opponent runs most of the scene's 20 seconds): from
//   kToolChaseFirstCoverX along x at z 150 up to kToolChaseLastCoverX,
//   then away along z. The runner flees to the right, beyond the crates'
//   rows, with the player's open side towards it: begun at x 0 with the
//   player at the origin, the line to it crossed the crates of the row at
//   z 100 for its first 70 units, and the over-the-shoulder view, on the
//   player's left, looked across the next crate of its own row. The room's
//   wall (x 250) turns the chain: along x alone it ran 140, which the
//   runner covered in 11 seconds.
inline constexpr const char* kToolChaseFile = "mid_7_02.mxe";
inline constexpr ToolStoryStartCover kToolChasePlayerCover{1, 4, kToolSampleSceneCoverX[TOOL_SAMPLE_SCENE_COVERS - 1],
                                                           kToolSampleSceneCoverZ[0], kToolSampleSceneStandOffset};
inline constexpr uint32_t kToolChaseCovers = 11;
inline constexpr float kToolChaseFirstCoverX = 100.0f;
inline constexpr float kToolChaseLastCoverX = 240.0f;
inline constexpr float kToolChaseRowZ = 150.0f;
inline constexpr float kToolChaseCoverStep = 20.0f;
std::vector<ToolStoryStartCover> ToolSampleStoryCovers(const std::string& name);
// The covers that the sample gives a versus area whose stage file has none
// of its own ("stage_subway_01.mxe", "stage_japan_01.mxe",
// "stage_factory_01.mxe", "stage_ship_01.mxe"): the player's at the origin
// (stand point kToolSampleSceneStandOffset to its left) and the rival's
// kToolSampleRivalFirstCover, hide positions appended after the file's other
// entities; empty for every other name.
std::vector<ToolStoryStartCover> ToolSampleVersusCovers(const std::string& name);
void ToolAddSampleVersusCovers(const std::string& name, ToolMxeWriter* w);
std::vector<uint8_t> ToolSampleStoryStartMxe(const std::string& description);
// Every other story scene's own placement file (the first file of a play
// scene row, but not the tutorial, the practice course, the warehouse, the
// boss stage and the boss scenes) gets a row of covers for each fighter
// slot, so that every start point of the rows finds its cover: hide ids 1
// to TOOL_SAMPLE_SCENE_COVERS across x at kToolSampleSceneCoverX, slot 1
// (the player) at z kToolSampleSceneCoverZ[0] stepping out to the left,
// slots 2 and 3 (the opponents) at z kToolSampleSceneCoverZ[1], slot 3
// shifted along x, stepping out to the right. Ids the file has already (its
// versus covers, a mission's own cover) are left out. The sample stage
// models draw a crate at every one of these places. The boss scenes
// ("mid_9_02.mxe" to "mid_9_04.mxe") get the boss stage's points instead.
// The window scene "mid_3_02_zp04.mxe" (the mid-stage event) puts one of the
// opponent's covers (slot 2, ids 1-20, stepping out
// kToolSampleSceneStandOffset along x) in each window of the ship's window
// wall, standing on that row's floor: a window that takes the opponent
// hands it the cover nearest its centre, so it stands and leans out there,
// and the fight camera (aimed at the wall) sees it. Hide id 1, where the
// opponent starts, is in the window open from the start (13); the ids go
// on through the windows from there (ToolWindowOfCover). Empty for every
// other name. The player's covers of that scene stand behind the far row
// (z kToolWindowScenePlayerZ) looking back at the wall, as the crane
// scene's do: from the rows' own place (z 0) the wall spanned more than the
// picture, and from the covers at its sides a third of the windows lay
// outside it; from the far row (z 100) the lowest row of windows stood at
// the picture's lower edge, below it as the deck rolled.
inline constexpr char kToolWindowSceneFile[] = "mid_3_02_zp04.mxe";
inline constexpr float kToolWindowScenePlayerZ = 180.0f;
struct ToolWindowCover {
    int32_t slot;
    uint32_t hideId;
    float hide[3];
    int32_t standOffset;  // along x
};
// The window (0-19) of a window cover's hide id.
int32_t ToolWindowOfCover(uint32_t hideId);
std::vector<ToolWindowCover> ToolSampleWindowCovers(const std::string& name);
std::vector<ToolStoryStartCover> ToolSampleSceneCovers(const std::string& name);
void ToolAddSampleSceneCovers(const std::string& name, ToolMxeWriter* w);
// The sample boss stage ("stage_boss_01.mxe"): its static model, then a
// hide position (placement block, hide record, own block) for each point
// of ToolSampleBossStagePoints. A hide position's stand point lies its own
// block's distance along x from its hide point (the gimmick's position).
struct ToolBossStagePoint {
    int32_t slot;
    uint32_t hideId;
    float hide[3];
    int32_t standOffset;  // along x
};
// In the boss's slot (2): the start base (hide id SAMPLE_BOSS_START_ID) at
// the first move point of variant 0 and the drones' aim points 1-6 on a
// row at z = 60, height 20; in slot 1 two covers (1, 2) at z = 0. That is
// the stage file's layout (variant -1) and variant 1's scene. The scene of
// variant 0 has its covers ToolSampleBossSceneCoverBack(0) behind z = 0,
// away from the boss's move points; variant 2's scene is variant 0's
// mirrored in z (its start base at variant 2's first move point), as its
// move points are, its covers ToolSampleBossSceneCoverBack(2) back.
constexpr uint32_t SAMPLE_BOSS_START_ID = 7;
// How far the player's covers of a boss variant's scene stand back from
// z = 0, away from the boss: far enough that the whole boss shows at the
// view's opening field of view and at its first hit step, near enough that
// it still stands tall in the picture. 0 for variant 1 and the stage file.
float ToolSampleBossSceneCoverBack(int32_t variant);
std::vector<ToolBossStagePoint> ToolSampleBossStagePoints(int32_t variant);
// The boss variant whose scene a placement file is ("mid_9_02.mxe" to
// "mid_9_04.mxe": 0 to 2), -1 for any other file.
int32_t ToolSampleBossSceneVariant(const std::string& name);
std::vector<uint8_t> ToolSampleBossStageMxe(const std::string& description);
// Writes each of them into <fsFolder>/MxTestData as a file of one static
// model (a file already holding the same bytes is left alone, an older
// sample's file rewritten). False with a message when one cannot be written.
bool ToolMakeSampleMxe(const std::string& fsFolder);
