#pragma once

#include <cstdint>
#include <vector>

#include "tools/sample_select_banks.h"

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
// - 165 (continue): scenes 0 (frame), 1-10 (digits 9 to 0), 11 (caption),
//   list 12, image 13; 317 (story outline): scenes 0-1, list 2, image 3;
//   460 (staff roll): scenes 0 (closing after START) and 1 (after the
//   movie), list 2, image 3.
// - 324 "practice_spr": scenes 0-29 (in, shown, out: kSamplePracticeFrames),
//   list 30, image 32.
// Bank 162's screen frame (scene 10, list 20, image 26) and bank 161's
// transition motion (87) and plane (model 1, with its texture list) join
// those banks' own writers.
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
constexpr uint8_t kSampleResultRgb[3] = {230, 120, 20};  // bank 435 item 0
constexpr int32_t kSampleContinueBank = 165;
constexpr int32_t kSampleContinueDigitFrames = 60;  // every scene of bank 165
constexpr int32_t kSampleOutlineBank = 317;
constexpr int32_t kSampleOutlineFrames[2] = {300, 240};  // bank 317 items 0, 1
constexpr int32_t kSampleStaffBank = 460;
constexpr int32_t kSampleStaffSkipFrames = 60;                  // bank 460 item 0
constexpr int32_t kSampleStaffEndFrames = 120;                  // item 1
constexpr int32_t kSampleResultQuad[4] = {100, 100, 200, 100};  // x, y, w, h

// Where the labelled pictures of these banks lie on the 1280 x 768 screen
// (x, y, w, h); every picture is a panel of its item's colour (below) with
// its words. Digits lie at the origin: the counters place them.
// A labelled picture's part is numbered kSampleItemPartId + its item, so
// tests can tell which item a screen shows.
constexpr int32_t kSampleItemPartId = 1000;
constexpr int32_t kSampleContinueTitleRect[4] = {340, 150, 600, 100};
constexpr int32_t kSampleContinueDigitRect[4] = {540, 270, 200, 200};
constexpr int32_t kSampleContinueCaptionRect[4] = {290, 500, 700, 60};
constexpr int32_t kSampleStoryTitleRect[4] = {140, 120, 1000, 180};
constexpr int32_t kSampleStoryEndRect[4] = {340, 560, 600, 80};
constexpr int32_t kSampleStaffRect[4] = {40, 40, 600, 100};
constexpr int32_t kSampleNetLabelRect[4] = {420, 26, 160, 40};
constexpr int32_t kSamplePlayTimeFrameRect[4] = {40, 700, 150, 26};
constexpr int32_t kSampleMissionWordRect[3][4] = {{20, 26, 110, 40}, {130, 26, 100, 40}, {305, 26, 130, 40}};
constexpr int32_t kSampleMissionCaptionRect[4] = {130, 70, 320, 32};
constexpr int32_t kSampleRivalLeftRect[4] = {80, 180, 420, 420};
constexpr int32_t kSampleRivalRightRect[4] = {780, 180, 420, 420};
constexpr int32_t kSampleRivalLeftNameRect[4] = {80, 130, 420, 44};
constexpr int32_t kSampleRivalRightNameRect[4] = {780, 130, 420, 44};
constexpr int32_t kSampleRivalVsRect[4] = {560, 330, 160, 100};
constexpr int32_t kSampleRivalTitleRect[4] = {290, 30, 700, 80};
constexpr int32_t kSampleRivalFrameRect[4] = {0, 0, 1280, 8};
constexpr int32_t kSampleRivalMatchRect[4] = {490, 620, 300, 56};
constexpr int32_t kSampleRivalMissionRect[4] = {440, 690, 400, 44};
constexpr int32_t kSampleRivalCaptionRect[4] = {540, 460, 200, 56};

// Banks 194 and 198, the tutorial's captions and lesson panels. A caption
// or message opens, holds and closes in these frames and is gone at the end
// of its closing; a hint (one animation) is held until the tutorial fades
// it; a result, pointer or pedal picture plays once and is gone at its end;
// the strip loops.
constexpr int32_t kSampleTutorialOpenFrames = 20;
constexpr int32_t kSampleTutorialHoldFrames = 60;
constexpr int32_t kSampleTutorialCloseFrames = 20;
constexpr int32_t kSampleTutorialHintFrames = 100;
constexpr int32_t kSampleTutorialOnceFrames = 150;
// Where they lie on the 1280 x 768 screen (x, y, w, h).
constexpr int32_t kSampleTutorialCaptionRect[4] = {140, 560, 1000, 120};
constexpr int32_t kSampleTutorialMessageRect[4] = {190, 240, 900, 150};
constexpr int32_t kSampleTutorialHintRect[4] = {290, 610, 700, 56};
constexpr int32_t kSampleTutorialPointerRect[4] = {390, 530, 500, 56};
constexpr int32_t kSampleTutorialStripY = 40;
// The first caption and the aim lessons' instruction (198 scene 14).
constexpr const char* kSampleTutorialOpeningCaption = "TUTORIAL";
constexpr const char* kSampleTutorialAimInstruction = "POINT THE GUN AT THE SCREEN TO COME OUT\nTHEN SHOOT THE ENEMY";
enum class SampleTutorialPlay { OpenHoldClose, Frame, Held, Once, Loop };
struct SSampleTutorialPanel {
    const char* text = "";
    int32_t rect[4] = {0, 0, 8, 8};  // the frame: rect[3] is its bars' width
    uint32_t argb = 0xFF000000u;
    SampleTutorialPlay play = SampleTutorialPlay::Once;
};
// Bank 194's scenes by item, and bank 198's.
const std::vector<SSampleTutorialPanel>& ToolSampleTutorialCaptions();
const std::vector<SSampleTutorialPanel>& ToolSampleTutorialPanels();

// Where scene `item` of these banks draws its quad (32 x 16 at the scene's
// origin, eight to a row of 16 pixels) and in which colour, unless a bank
// above says otherwise.
constexpr int32_t kSampleItemQuad[2] = {32, 16};
constexpr int32_t ToolSampleItemX(int32_t item) { return 16 * (item % 8); }
constexpr int32_t ToolSampleItemY(int32_t item) { return 16 * (item / 8); }
constexpr uint8_t ToolSampleItemRed(int32_t item) { return static_cast<uint8_t>(40 + (item * 37) % 200); }
constexpr uint8_t ToolSampleItemGreen(int32_t item) { return static_cast<uint8_t>(60 + (item * 53) % 180); }
constexpr uint8_t ToolSampleItemBlue(int32_t item) { return static_cast<uint8_t>(80 + (item * 71) % 160); }
bool ToolIsSampleScreenBank(int32_t id);
bool ToolSampleScreenBank(int32_t id, ToolBankWriter* bank, bool textures);
// Every screen bank id of the sample tree.
std::vector<int32_t> ToolSampleScreenBankIds();
// Bank 162's screen frame scene (entry 10).
std::vector<uint8_t> ToolSampleScreenFrameScene();
// Bank 161's transition motion (entry 87).
std::vector<uint8_t> ToolSampleCopyMotion();
// Bank 161's transition model (model 1): a plane that layer 14's camera
// (at z 200 looking at the origin, 45 degrees) sees from the transition's
// depth of 84 as the whole 5:3 screen, textured from slot 0 of its list
// (the screen copy) the right way up.
constexpr float kSampleCopyPlaneHalf[2] = {80.0f, 48.0f};
std::vector<uint8_t> ToolSampleCopyPlane();
