#pragma once

#include <cstdint>

class ToolBankWriter;

// The select screens' banks in the sample tree, drawn for 1280 x 768: every
// scene item of a layout set, then its texture list and image (an atlas of
// labelled panels). Items not named draw nothing.
// - 308 "modeselect" (items 0-29) and 309 "modeselect_ENG" (0-37): 0 the
//   heading on its ground colour, 1 and 2 the VERSUS (left) and STORY
//   (right) panels in four looks (0 locking: open, midway, locked; 1 locked,
//   its frame blinking red; 2 unlocking; 3 open), 3 the guide, 4 and 5 the
//   selection's frame round each panel, 9-18 the credits still needed (digit
//   0-9) and 19 and 20 their captions "MORE CREDIT" (0 and 1) and "MORE
//   CREDITS" (2-9), these on the panel's lower part as drawn at the origin.
// - 321 "playerselect" (0-132): 0 the ground and heading, 1 the guide, 2 the
//   cabinet-id mark ("CABINET 1", "CABINET 2"), 3 the other cabinet's
//   "OTHER" tag and 130 the cursor frame (both as at the origin, drawn moved
//   to a portrait's box), 30-37 the portraits 0-7 on their hit boxes in two
//   costumes, 5, 10, 13, 16, 19, 22, 25, 28 each portrait's large picture as
//   the cursor (a flash, then its name), their highlight pairs (a flash over
//   the portrait, its name plate below it), 114-117 the gauge rows'
//   captions, 118-121 the gauges (animation level - 1 filling up to four
//   segments, green to level 4, orange 5 and 6, red 7) and 122-125, 126-129
//   their first and second extra marks.
// - 327 "practiceselect" (0-5): 0 the ground and heading, 1 and 2 the
//   PRACTICE (left) and NO PRACTICE (right) panels, shown (0) and chosen
//   (1, lit and framed), 3 the guide.
constexpr int32_t kSampleModePanelRect[2][4] = {{100, 170, 520, 400}, {660, 170, 520, 400}};  // x, y, w, h
constexpr int32_t kSamplePracticePanelRect[2][4] = {{100, 170, 520, 400}, {660, 170, 520, 400}};
// The credits-needed digit and its caption on a mode panel drawn at the origin.
constexpr int32_t kSampleModeDigitRect[4] = {110, 290, 70, 80};
constexpr int32_t kSampleModeCaptionRect[4] = {190, 300, 250, 60};
constexpr int32_t kSampleCabinetMarkRect[4] = {1060, 96, 180, 44};
constexpr int32_t kSampleCursorPictureRect[4] = {100, 150, 480, 320};
// The gauges' left edge and the middles of their rows.
constexpr int32_t kSampleGaugeX = 850;
constexpr int32_t kSampleGaugeRowY[4] = {277, 338, 397, 459};
constexpr uint8_t kSampleSelectGroundRgb[3] = {16, 24, 64};

int32_t ToolSampleSelectSceneCount(int32_t id);
bool ToolSampleSelectBank(int32_t id, ToolBankWriter* bank, bool textures);
// The name a portrait shows for character 0-8.
const char* ToolSampleCharacterName(int32_t character);
