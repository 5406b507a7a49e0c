#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/nl_camera_light_writer.h"
#include "tools/sample_select_banks.h"

class ToolBankWriter;

// The sample resource banks of the data tree (fs/test/<name>.bnk): flat
// coloured quads with keyed curves in the 2D scene entries, a flat white
// texture as image, the sound banks' cue sheets, and empty banks (one entry
// of no kind) where the readers of a bank's data come later.

// Bank 162 "commonspr": the event overlay's portrait scenes (2-8, 12; one
// animation), their list (19) and image (25), the JVS error scene (entry 9; animations 0 to 8),
// its texture list (16) and image (22); the wipe scenes (13, 14; animations
// 0 to 2), their list (17) and image (23). Without textures the images are
// plain data entries (for tests without a graphics system).
bool ToolSampleBank162(ToolBankWriter* bank, bool textures);
// Bank 90 "advertise": the warning screen scene (entry 9), list (18) and
// image (22).
bool ToolSampleBank90(ToolBankWriter* bank, bool textures);
// Banks 466 "stage_common" and 320 "player_common": ABDA (entry 0) and
// ABRS (entry 1) blocks of two effects (320: twenty-six, the line effects 0
// to 6 (2 to 6 thin tracer quads), 7 the particle flare, 8 to 25 the
// fighters' effects with the three-part 22, 23 and 25, and effect 0 also
// the muzzle flash's nodes 100 and 200; 466: twenty-one, 4 to 17 flash-sized
// quads for the shots' marks and the gimmicks' hit effects (13, the metal
// spark, a short glint), 18 to 20 quads like effect 0 for the drums' 18 and
// 19 and the boss's explosions 19 and 20); 466 also a
// model (5) and its texture (11), which its category-50 virtual items name.
bool ToolSampleEffectBank(int32_t id, ToolBankWriter* bank, bool textures);
// Bank 474 "stage_ship" (tools/sample_stage_banks.h).
bool ToolSampleStageShipBank(ToolBankWriter* bank, bool textures);
// Bank 161: camera motions at entries 2, 11, 12, 16, 17, 21-32, 34, 36,
// 38-42 and 44-48, camera files of kSampleCameraMotionFrames frames whose
// eye moves 20 along x.
// Bank 193, the tutorial's demonstration: entry 0 its camera motion, a slow
// pan of kSampleDemoCameraFrames frames across the fighter's place (0, 0,
// 500) from kSampleDemoCameraFrom to kSampleDemoCameraTo (longer than the
// demonstration's 770 frames and its four 60-frame caption pauses); entry 5
// the fighter's demonstration pose (a motion of the fighters' nodes). In the
// data tree it also holds the intro models 0-4 (entries 6-10).
constexpr float kSampleCameraMotionFrames = 40.0f;
constexpr float kSampleDemoCameraFrames = 1100.0f;
inline constexpr NlCameraPose kSampleDemoCameraFrom = {{-30.0f, 14.0f, 565.0f}, {0.0f, 8.0f, 500.0f}};
inline constexpr NlCameraPose kSampleDemoCameraTo = {{30.0f, 14.0f, 565.0f}, {0.0f, 8.0f, 500.0f}};
constexpr int32_t kSampleDemoPoseEntry = 5;
bool ToolSampleCameraBank(int32_t id, ToolBankWriter* bank);
// The event overlay's row banks 206, 232 and 222 (cell scenes, lists and
// images at the items the play-scene rows name), and the event banks 188
// and 238 (effects of kSampleEventFrames frames with nodes 100-115, 1000
// and 1100); see sample_banks.cpp for the entries.
constexpr float kSampleEventFrames = 600.0f;
bool ToolSampleEventOverlayBank(int32_t id, ToolBankWriter* bank, bool textures);
bool ToolSampleEventBank(int32_t id, ToolBankWriter* bank, bool textures);
// The routes' event banks that ToolSampleEventBank builds: the first of each
// route (238, 247, 257, 266, 275, 284: steps 2 and 3's events at items 0/3
// and 1/4, as bank 238) and the last (246, 256, 265, 274, 283, 292: the boss
// steps' type-7 event at items 5/6 and type-8 at 7/8).
// The route's second event (items 1 and 4 of its first bank) has a camera
// node (node kSampleEventCameraNode) whose eye and target move in a straight
// line from kSampleEventCameraFrom at frame 0 to kSampleEventCameraTo at
// kSampleEventFrames.
constexpr int32_t kSampleEventCameraNode = 50;
inline constexpr NlCameraPose kSampleEventCameraFrom = {{-60.0f, 30.0f, 160.0f}, {0.0f, 10.0f, 0.0f}};
inline constexpr NlCameraPose kSampleEventCameraTo = {{60.0f, 20.0f, 140.0f}, {0.0f, 10.0f, -20.0f}};
bool ToolIsSampleRouteFirstEventBank(int32_t id);
bool ToolIsSampleRouteLastEventBank(int32_t id);
// A 2D scene of flat quads with `animations` animations of 60 frames.
std::vector<uint8_t> ToolSampleEventScene(int32_t animations);
// The side of the quads of the fighters' and the stages' sample effects.
constexpr float kSampleFighterEffectSize = 1.5f;
// The side of the quads of the common fighter effects that never end (the
// stagger and fighter effects of bank 320).
constexpr float kSampleFighterGlintSize = 0.3f;
// The half side of the shot trails' tracer quads (effects 2-6 of bank 320).
constexpr float kSampleShotTrailSize = 0.03f;
// The spark of a shot on a gimmick (effect 13 of bank 466): a short glint
// of this half side, as near the camera as a swinging girder comes.
constexpr int32_t kSampleGimmickSparkEffect = 13;
constexpr float kSampleGimmickSparkSize = 0.3f;
constexpr float kSampleGimmickSparkFrames = 12.0f;
// Bank <id> as the sample tree holds it.
bool ToolSampleBank(int32_t id, ToolBankWriter* bank, bool textures);

// Writes the power-on banks, banks 90 and 313 and the stage banks under every file name they may load
// from (region and screen variants) into fsDir/test, then every other bank
// of the name table but those no table asks for (ToolSampleBankNeverAsked;
// banks without sample content hold one entry of no kind, so they load and
// are ready); the sound banks take their cue sheets from
// fsDir/snd/<name>.hsnd when present. Files whose bytes are unchanged are
// kept.
bool ToolMakeSampleBanks(const std::string& fsDir);
// Why no bank list, scene or row of the game asks for bank `id` (the sample
// leaves it out), or null for a bank the game may load.
const char* ToolSampleBankNeverAsked(int32_t id);

