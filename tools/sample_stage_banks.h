#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "tools/sample_stage_layout.h"

class ToolBankAssembly;
class XggldModelWriter;
struct XggldShadedBox;
struct SBgModelRec;
class ToolBankWriter;

// Sample stage banks: every item the placed gimmicks read, as box-figure
// models, short box-figure motions and box collision meshes, put together by
// index (ToolBankAssembly) so that the background can add its own models and
// meshes to the same banks. Models count the model entries in entry order:
// they fill the entries the other items leave free, so every model number
// and entry index the classes name holds at once (the warehouse bank's
// falling-drum motions at entries 82-102 sit between its models).
//
// 316 "obj_car": the car, its body and parts (models 0-40, motions, the
// front part's area 52, colliders 146-166). 464 "stage_boss": rock walls 2
// and 4-7. 467 "stage_desert": seven quad effects, the desert's wall window
// and the pump (models 0-2, 9, motion 28, colliders 54, 55, 65). 470 "stage_hongkong": five quad
// effects, the signs' material motions (entries 3-9, frames 0-180, material
// 0's diffuse colour from red through green to blue), models 0-232 from
// entry 10 on (signs 35-51, panels 78-89, flicker models 229-231, the wall
// window's panes), the fall motions (251-267, frames 0-180; the wall
// window's 259 is one of them) and the window's (268-297), the signs' box
// meshes (541-548, 580), the panes' (575-629, 644) and the bomb's (its
// case, model 238, and its parts' models 7-33, shaded boxes on the
// colliders 633-643, ToolHongKongBombBox; its countdown display's
// cells, models 67-71, ToolHongKongBombCell, textured from the digit strip
// after the last entry). 474 "stage_ship": twelve
// quad effects, models 0-53 (the stage models 44-49, the wooden box 50, 51
// and 53), the box's debris motion (104), the stage models' meshes
// (237-242), the box's (243, 244) and the window wall's door models
// (54-93) and colliders (251, 252). 475 "stage_souko": two quad effects,
// rock wall 0, the drums (models 5-8, meshes 300 and 301, fall motions
// 82-102, debris motion 127), valve, pipe and cardboard, the crane (models
// 102-106, 110, 111, shaded boxes; the girder's mesh at 297: its deck, 65
// long, 6 deep, its top at the origin where a rider stands), the practice markers (models 115-117). 476
// "stage_souko_morph": the dented box (model 0 at entry 1, its morph target at entry 2), the drums of stage 6 and the
// arm bomb's collider (5). 469 "stage_factory": the plain arm bomb (model 0),
// the arms (models 45-53 of 8 nodes, motions 56-63). 477
// "stage_subway": five quad effects (the train's tracks 2 and 4), rock wall
// 1, the drums of stage 3 and the train (PutTrain).
// 197 "gametutorial2": rock wall 3 (the tutorial wall, below) and the
// cover mark (model 77, a yellow arrow). 490 "test_stage3": the dummy's models
// 3-5 and meshes 21-23. Every stage bank of the stage table (and 469
// "stage_factory", 472 "stage_japan") also holds the background's models
// and collision boxes (ToolAddStageBackgroundItems), and the scenery's
// items: quad effects 0-7 of 464 and 0-2 of 469, the ship's models 7, 8,
// 95 and 96 and departure motions 102 and 103 (frames 0-100), the
// warehouse's model 2.
//
// A rock wall's model is the box figure with a node for each piece (node 0
// at the origin, 1 above it, 2 at +1.5 along x, each further node 1.5
// further along -x); a piece's mesh is a unit box at its node, deeper than
// the wall's own mesh around all of them. The tutorial wall (rock wall 3)
// is laid out as a brick wall instead (below).
inline constexpr int32_t kToolSampleStageBanks[] = {197, 316, 464, 467, 469, 470, 472, 474, 475, 476, 477, 490};
// Entries 0 and 1 of a stage bank: `count` quad effects of 60 frames
// ("ABDA") and their white texture ("ABRS"). The first source to put them
// decides the count, so every source of a bank asks for the bank's largest.
bool ToolPutStageQuadEffects(ToolBankAssembly* assembly, size_t count, const char* source);

bool ToolIsSampleStageBank(int32_t id);
// Whether a stage row of the bank draws model `model` as its background: a
// gimmick's fill of model numbers leaves those to the stage's room.
bool ToolIsStageBackgroundModel(int32_t bank, int32_t model);

// The background's collision meshes: the floor slab (500 wide, its top at
// y = 0) and the shot mesh (the slab with walls 200 high round its edges,
// beyond every sample placement, and the cover crates), so that a shot lands
// on what is in its way and never on something the stage does not show.
std::vector<uint8_t> ToolSampleStageFloorMesh();
std::vector<uint8_t> ToolSampleStageShotMesh();
// The shot mesh without the crates, for a stage that draws none (the
// tutorial's).
std::vector<uint8_t> ToolSampleStageShellMesh();

// The gimmicks' items of bank id into the assembly; false (with a message)
// when two of them take one entry with different kinds.
bool ToolAddStageGimmickItems(int32_t id, ToolBankAssembly* assembly);
// The background's items of bank id (stage models of every list that
// names the bank, the per-kind collision meshes and their overrides, the
// factory floor parts in 469) into the assembly; false as above.
bool ToolAddStageBackgroundItems(int32_t id, ToolBankAssembly* assembly);
// Stage bank id as the sample tree holds it; without textures the model
// entries stay empty (tests without graphics) and every index holds.
bool ToolSampleStageBank(int32_t id, ToolBankWriter* bank, bool textures);

// The box of the Hong Kong bomb's collider (0 body, 1 detonator, 2 + k
// part k) in the bomb's frame: the body 40 wide behind the others, the
// detonator at its top right, the parts 3 wide in a row along x (part k
// centred at x = -17 + 4k, y 10).
struct ToolCollPoint;
void ToolHongKongBombBox(int32_t collider, ToolCollPoint* min, ToolCollPoint* max);

// The Hong Kong bomb's countdown display in bank 470: cell i (0 tens of
// seconds, 1 seconds, 2 colon, 3 tenths, 4 hundredths) is model 67 + i, a
// quad facing +z in the bomb's frame (x from ToolHongKongBombCellX(i), 5
// wide; y 18 to 24; z 0.5, before the body) that shows one cell of the
// digit strip: the strip is a 5 x 2 grid of cells 45/256 wide and 1/2 high
// at the top left of its texture, cell c holding digit (c + 1) mod 10 in
// the colour kToolBombDigitRgb of that digit, and the display's texture
// scroll picks the cell.
float ToolHongKongBombCellX(int32_t cell);
// The first of the three models of the bomb's part `part` (intact, cut,
// pulsing): shaded boxes on the part's collider box (ToolHongKongBombBox
// of collider part + 2), the cut one its two ends; the body (model 238) a
// dark case on the body's box.
int32_t ToolHongKongBombPartModel(int32_t part);
constexpr float kToolBombCellY[2] = {18.0f, 24.0f};
constexpr uint8_t kToolBombDigitRgb[10][3] = {{0, 0, 255},   {255, 0, 0},    {0, 255, 0},   {255, 255, 0},
                                              {255, 0, 255}, {0, 255, 255},  {255, 128, 0}, {128, 0, 255},
                                              {0, 128, 64},  {128, 128, 128}};

// Banks 470 and 475 (ToolSampleStageBank).
bool ToolSampleHongKongBank(ToolBankWriter* bank, bool textures);
bool ToolSampleSoukoBank(ToolBankWriter* bank, bool textures);

// The frame range of the signboard's material and fall motions.
inline constexpr float TOOL_SIGN_MOTION_END = 180.0f;

// The ship's case (the case mission's dropped cases): the box its body
// spans about its point, as the game's case takes its corners, which its
// model fills (the default figure stood a few units tall on the point, in
// the lower half of the body, and read as no case).
inline constexpr float kToolShipCaseLow[3] = {-4.784866f, -3.534843f, -1.0f};
inline constexpr float kToolShipCaseHigh[3] = {4.784866f, 3.534843f, 1.25f};
// The wooden crate of a story scene's cover (ToolSampleSceneCoverRows):
// kToolCoverCrateGap beyond the hide point, seen from the cover's own
// fighter, a little wider than a fighter and as high as a hiding fighter's
// head (the sample figures stand 4.5 tall and sink 1 as they hide), so that
// a fighter at its hide point is out of the shots and one at its stand
// point, kToolSampleSceneStandOffset to the side, is clear of it. The stage
// models draw it and the background's shot mesh holds it.
inline constexpr float kToolCoverCrateGap = 1.8f;
inline constexpr float kToolCoverCrateHalfWidth = 1.8f;
inline constexpr float kToolCoverCrateHeight = 4.3f;
void ToolSampleCoverCrate(const ToolStoryStartCover& cover, ToolCollPoint* low, ToolCollPoint* high);
// The covers whose crates a stage bank's room and shot mesh carry: every
// cover of the story rows, but in the factory (469) only the second slot's
// row. There the player's turned-round covers stand at that row's crates
// (ToolIsFactoryStoryFile), so the third slot's crates, 10 beside each of
// the player's, served nobody and stood where the over-the-shoulder view
// looks out; and every other fighter rides a conveyor away from any crate
// within seconds (the opponents from the player's row, where they start;
// in the versus area the player too), after which the player's row's
// crates stood on the line from the player to the opponent at every x it
// takes (the line runs low over them: the opponent stands lower and
// farther off than the player's eye). The ship's (474) also carries the
// window scene's player covers behind its far row (kToolWindowScenePlayerZ).
std::vector<ToolStoryStartCover> ToolSampleRoomCrateCovers(int32_t bank);

// The tutorial's breakable wall (rock wall 3 of 197, the rival's first
// cover): its 64 pieces are bricks (cubes of kToolTutorialWallBrick) in
// kToolTutorialWallColumns columns and two rows, kToolTutorialWallStep
// apart, standing on the floor along the wall's placement line (its hide
// point, kToolTutorialWallFront), from kToolTutorialWallEnd towards -x: a
// low brick-red wall (29 long, under 2 high) whose end is by the rival's
// stand point, running away from the rival's second cover. It is no
// higher than the earlier row of pieces, so that the line from the
// player's camera to the rival's body as it stands up to shoot passes over
// it (the aim lesson's shots), and its end stays where that row ended: a
// wall centred on the hide point and nearer the player left the tutorial's
// zoom lesson without its zoom. Piece node n (1-64) is brick n - 1, row by
// row from the bottom, from the end. The wall's meshes
// (ToolTutorialWallBounds) hold all the bricks, so that a shot meets the
// wall itself and takes off the shot's whole damage; a piece's mesh is its
// brick, which the wall's blast knocks out.
inline constexpr int32_t kToolTutorialWallColumns = 32;
inline constexpr float kToolTutorialWallStep = 0.9f;
inline constexpr float kToolTutorialWallBrick = 0.8f;
inline constexpr float kToolTutorialWallFront = 0.0f;
inline constexpr float kToolTutorialWallEnd = 2.0f;
inline constexpr uint8_t kToolTutorialWallRgb[3] = {170, 60, 40};
inline constexpr uint8_t kToolTutorialWallDamagedRgb[3] = {110, 40, 30};
void ToolTutorialWallPiecePlace(int32_t node, ToolCollPoint* place);
void ToolTutorialWallBounds(ToolCollPoint* low, ToolCollPoint* high);

// The stage model of an area bank: every model of the stage table's lists
// is this room of shaded boxes (the floor slab whose top is y = 0 with
// stripes every 10, the shell walls round it, a wooden crate at every cover
// of the story scenes' rows, ToolSampleSceneCoverRows), in the area's own
// colours, so that a person sees where the fighters stand. Without
// `crates` the room is bare (the tutorial's, whose covers are its own).
XggldModelWriter ToolSampleStageRoom(int32_t bank, bool crates = true);
// The factory's room (bank 469) is one 500-long segment of its hall, drawn
// at each of the background's segment places, which leapfrog along -z as
// the conveyors run: it has no walls across its ends (in the model, the
// shot mesh and the camera's target walls), so that the segments join into
// one hall and a fighter the conveyor carries out of the first segment
// stays in sight and within reach of shots.
bool ToolSampleRoomIsOpenAlongZ(int32_t bank);
// The room's boxes.
std::vector<XggldShadedBox> ToolSampleStageRoomBoxes(int32_t bank, bool crates = true);
// The background model lists a stage bank serves: its stage rows' and
// those the per-scene overrides put in them.
std::vector<const SBgModelRec*> ToolSampleBankModelLists(int32_t bank);
// The entries of those lists that carry the room: one at each place a list
// draws at (the stage tables list several models at one place, each with
// its own look on a real stage). The others are a small slab out of view:
// the room drawn again at the same place would cost the whole picture's
// pixels again and show nothing more.
std::set<int32_t> ToolSampleRoomEntries(int32_t bank);

// The sample car body (bank 316 models 0 and 31, colliders 146 and 166) in
// the car's frame: round its parts' places (wheels at x +-6.1, the doors at
// +-8.3, the front part at z 9.2, the rear at -18.4), the front towards +z.
inline constexpr float kToolCarBodyMin[3] = {-7.5f, 0.0f, -19.0f};
inline constexpr float kToolCarBodyMax[3] = {7.5f, 11.0f, 15.0f};
// The crane's girder (bank 475 model 104, mesh 297) in the girder's frame:
// the deck fills y -kToolCraneDeckDepth to 0 under the rider standing at the
// origin; the cable corners are kToolCraneCornerRise above the deck.
inline constexpr float kToolCraneDeckDepth = 2.0f;
inline constexpr float kToolCraneCornerRise = 4.07173f;

// The Japan stage's hostage targets (bank 472): target i (0-6) is a board on
// a post, its collider the box round the board, standing at x
// ToolHostageTargetX(i) of the gimmick's frame (a row centred on the
// gimmick), on its floor. The boards hang above a fighter's head (the
// sample figures stand 4.5 tall): the row stands in front of the
// opponents' row, and boards at chest height hid the opponent behind them
// whenever its cover lay behind one from the player's, and took the shots
// at it.
inline constexpr float kToolHostageTargetStep = 8.0f;
inline constexpr float kToolHostageTargetHalfWidth = 1.5f;
inline constexpr float kToolHostageTargetHeight = 9.5f;
inline constexpr float kToolHostageBoardBottom = kToolHostageTargetHeight - 2.0f * kToolHostageTargetHalfWidth;
float ToolHostageTargetX(int32_t i);
// Target i's drawn board in the gimmick's frame.
void ToolHostageTargetBoard(int32_t i, ToolCollPoint* low, ToolCollPoint* high);

// The ship's room (bank 474) also has the wall of the mid-stage event's 20
// windows (TMidEventWindow's table): a facade whose front face is the
// plane of the door pivots, with an opening at each window from
// kToolShipWindowBottom to kToolShipWindowTop about its pivots' height and
// between its two pivots, and behind it a floor for each row
// (ToolShipWindowFloor, also in the ship's ground colliders) and a dark back
// wall, so that the opponent a window takes stands in its opening.
struct XggldShadedBox;
inline constexpr float kToolShipWindowBand = 10.0f;  // the facade above the top row
inline constexpr float kToolShipWindowPost = 2.0f;   // the facade beyond the outer columns
inline constexpr float kToolShipWallThickness = 2.0f;
inline constexpr float kToolShipShelfBack = -230.0f;
// The ship's ground colliders (its group-1 items): the floor slab and a
// floor behind each row of windows (ToolShipWindowFloor).
struct ToolCollMesh;
ToolCollMesh ToolSampleShipGroundMesh();
void ToolAddSampleShipWindowWall(std::vector<XggldShadedBox>* boxes);
