#pragma once

#include <cstdint>

class ToolBankWriter;

// The select screens' banks in the sample tree, drawn for 1280 x 768: every
// scene item of a layout set, then its texture list and image (an atlas of
// labelled panels).
// - 308 "modeselect" (items 0-29) and 309 "modeselect_ENG" (0-37): item 0
//   the heading on its ground colour, items 1 and 2 the VERSUS (left) and STORY
//   (right) panels, item 3 the guide; the rest draw nothing.
// - 321 "playerselect" (0-132): item 0 the ground and heading, items 1-8 the
//   portraits 0-7 on their hit boxes, each with its character's name, item
//   9 the guide.
// - 327 "practiceselect" (0-5): item 0 the ground and heading, items 1 and 2
//   the PRACTICE (left) and NO PRACTICE (right) panels, item 3 the guide.
// Panels and portraits have three looks (animations): 0 shown, 1 chosen
// (lit, framed), 2 locked.
constexpr int32_t kSampleSelectLooks = 3;
constexpr int32_t kSampleModePanelRect[2][4] = {{100, 170, 520, 400}, {660, 170, 520, 400}};  // x, y, w, h
constexpr int32_t kSamplePracticePanelRect[2][4] = {{100, 170, 520, 400}, {660, 170, 520, 400}};
constexpr uint8_t kSampleSelectGroundRgb[3] = {16, 24, 64};

int32_t ToolSampleSelectSceneCount(int32_t id);
bool ToolSampleSelectBank(int32_t id, ToolBankWriter* bank, bool textures);
// The name a portrait shows for character 0-8.
const char* ToolSampleCharacterName(int32_t character);
