#pragma once

#include <cstdint>
#include <vector>

class ToolBankWriter;

// The banks of the 2D screens in the sample tree. Every scene is one flat
// quad on the white image, with animations of the lengths below; texture
// lists and images sit at the items the screens read.
// - 98 "battle_commonspr": scenes 0, 1, 4 (the count labels), 6 (the
//   play-time frame), 7-26 (digits), lists 27-28, images 29-30.
// - 480 "state_mission": scenes 0-48, list 51, image 52.
// - 459 "serif3D": models 0-3 (the box figure; plain entries without
//   textures, as models need the graphics system).
// - 351 "ra_common": scenes 0-16, list 17, image 18; 354 "ra_static":
//   scenes 0-4 (scenes 0, 1 and 4 with three animations), list 5, image 6;
//   the characters' banks 356-418 (even): scene 0, list 1, image 2.
// - 330 and 332 (prologue title): scene 0, list 1, image 2; the prologues
//   333-350: scenes 0-4, list 5, image 6, timeline 7; the epilogues
//   170-187: scenes 0-1, list 2, image 3, timeline 4.
// - 435 "result_vs": scenes 0-23, list 24, image 25.
// - 324 "practice_spr": scenes 0-29 (in, shown, out: kSamplePracticeFrames),
//   list 30, image 32.
// Bank 162's screen frame (scene 10, list 20, image 26) and bank 161's
// transition motion (87) join those banks' own writers.
constexpr int32_t kSampleFrameOpen = 30;   // screen frame: open animations
constexpr int32_t kSampleFrameClose = 20;  // close animations
constexpr int32_t kSampleFrameHold = 60;   // hold animations
constexpr uint8_t kSampleFrameRgb[3] = {0, 160, 160};
constexpr int32_t kSampleFrameHeight = 40;  // the frame's bar over the top of the screen
constexpr int32_t kSampleCopyMotionFrames = 45;
constexpr int32_t kSampleLabelFrames[3] = {60, 90, 120};         // bank 98 labels 1-3 (items 0, 1, 4)
constexpr int32_t kSampleCounterBFrames[4] = {40, 80, 60, 100};  // bank 480 items 0-3
constexpr int32_t kSampleCaptionFrames = 70;
constexpr int32_t kSamplePracticeFrames[3] = {20, 60, 20};  // bank 324, every scene
constexpr int32_t kSampleRivalEndFrames = 600;              // bank 351 item 5 (the last part)
constexpr int32_t kSampleRivalCharaFrames = 120;
constexpr int32_t kSamplePrologueFrames = 700;  // part 0; the other parts 650
constexpr int32_t kSampleEpilogueFrames = 3000;
constexpr uint8_t kSampleResultRgb[3] = {230, 120, 20};         // bank 435 item 0
constexpr int32_t kSampleResultQuad[4] = {100, 100, 200, 100};  // x, y, w, h

bool ToolIsSampleScreenBank(int32_t id);
bool ToolSampleScreenBank(int32_t id, ToolBankWriter* bank, bool textures);
// Every screen bank id of the sample tree.
std::vector<int32_t> ToolSampleScreenBankIds();
// Bank 162's screen frame scene (entry 10).
std::vector<uint8_t> ToolSampleScreenFrameScene();
// Bank 161's transition motion (entry 87).
std::vector<uint8_t> ToolSampleCopyMotion();
