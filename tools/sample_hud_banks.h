#pragma once

#include <cstdint>
#include <vector>

class ToolBankWriter;

// The HUD sprite banks of the sample tree: 487 "test_spr" and 211
// "mission_commonspr". Every scene is a 2D scene of flat quads on the
// white image:
// - 487: scenes 0-12, 15-24, 26-33, 35-52, 56, 57, 74, 76, 77, 79-85, 87
//   and 92-109 with animations 0 and 1 of kSampleHudFrames frames (one
//   quad of kSampleHudQuad), except the life gauge scenes (2, 4, 30-33,
//   35-37: one animation of 100 frames whose bar of kSampleLifeBar shrinks
//   from full at frame 0 to nothing at 100), the bullet icons (15, 79-82:
//   kSampleBulletIcon, one animation of 30 frames), the timer's main scene
//   (83: 160 frames) and its digits (43-52: 60 frames); texture lists 110-
//   112 and 114-116, images 117-123. The sight's scenes (74 crosshair, 87
//   zoom brackets, 85 and 11 ready rings, 12 cursor dot) show their
//   pictures from list 114 and image 121, centred on the scene's origin,
//   white strokes with a dark rim.
// - 211: scenes 1-7, 10, 15, 16, 20 and 22-26 (animations 0 and 1 of
//   kSampleHudFrames frames), except the mission counter's digit scene
//   (kSampleMissionDigitScene: one animation of kSampleDigitFrames frames
//   whose quad shrinks, so every digit frame evaluates a curve); lists 27,
//   28 and 30-33, images 34, 35 and 37-40; the mini life bar's frame
//   (scene 0, one animation of 100 frames), bar and damage bar (17 and 18:
//   kSampleMiniBar, shrinking from full at frame 0 to nothing at 100), its
//   list 29 and image 36.
// Pictures that stand for words or numbers show them (text atlases on their
// texture lists, each opening with a plain white cell for the plain
// pictures): in 487 the banners (the end-of-bout ones a white strip across
// the top), the reload and hurry prompts, the bout message and its numbers,
// the operation guides, the state displays, the combo count (animation 1 at
// frame n: n hits), the stage timer (scene 83 at frame f: 100 - f
// seconds; digit scene 43 + k: k), the side plates (39 "1P", 40 "2P"), the
// win mark (17 "WIN") and the portraits (94-109: the character's name on a
// framed panel, cut into columns one texel wide so that it reads the same
// mirrored); in 211 the mission strings, banner and guide, the counter's
// labels and arrows and its digit scene (frame n: n), and the mission
// gauge's icons (10 a slot with a star's outline, 7 a gold star).
// Without textures the images are plain data entries (tests without a
// graphics system).
constexpr int32_t kSampleHudFrames = 60;
constexpr int32_t kSampleHudQuad[2] = {64, 32};
constexpr int32_t kSampleLifeBar[2] = {200, 16};
constexpr uint8_t kSampleLifeRgb[3] = {40, 220, 60};   // the life gauges' bar
constexpr uint8_t kSampleHudRgb[3] = {255, 255, 255};  // every other quad of 487
constexpr int32_t kSampleBulletIcon[2] = {8, 16};
constexpr int32_t kSampleMiniBar[2] = {40, 6};
constexpr int32_t kSampleTimerFrames = 160;
constexpr int32_t kSampleDigitFrames = 60;
constexpr int32_t kSampleBulletFrames = 30;
constexpr int32_t kSampleMissionDigitScene = 24;

bool ToolIsSampleHudBank(int32_t id);
// The 2D scene block ("DBLK" of kind "SCNE") of bank 487's entry item.
std::vector<uint8_t> ToolSampleHudScene(int32_t item);
// With markLengths every scene's animations are kSampleHudMarkBase + the
// entry index frames long (flat quads, the digit scene shrinking as
// above), so that a test tells from a sprite's last frame which entry it
// took.
constexpr int32_t kSampleHudMarkBase = 1000;
bool ToolSampleHudBank(int32_t id, ToolBankWriter* bank, bool textures, bool markLengths = false);
