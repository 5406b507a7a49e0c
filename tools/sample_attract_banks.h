#pragma once

#include <cstdint>

class ToolBankWriter;

// The attract loop's sample banks. Scenes are 2D scenes of one quad whose
// part 0 carries a track in each animation (position, colour), so anchors
// and node colours answer; pictures that stand for words or characters show
// them (text atlases, tools/sample_text_scenes.h):
// - 90 "advertise": the board-identifier glyph scene (entry 0, 37
//   animations, animation n the n-th character of
//   "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-" in white), the title frame (2),
//   the logos (3, 6, 7), the rating pictures (4, 5), the warning scene (9),
//   the title items (10-14: the logo, centred, the two credit-up flashes
//   and the coin flash, seen only while they play, and a subtitle), each a
//   label of its role on its old colour;
//   lists 15-18 and images 19-22 (logos and rating, glyphs, title, warning).
//   91 "advertise_VGA", for 4:3 screens: the same at half size below the
//   frame's 48 lines, the credit-change flashes at the left.
// - 92 "advertisedemo": the caption (0, "DEMO PLAY"), its list (1) and
//   image (2), the sound timelines of the three demo movies (3-5: an SE at
//   frame 10).
// - 167 "credit": scenes 0-79 (kSampleCreditFrames frames), list 80, image 81;
//   the digit glyphs 0-9 (items 12-21) and the fraction bar (22) stand
//   still at their scene's origin (where the display places them), each its
//   character in white on its own colour (the display draws them white);
//   the title's digits 1-9 (3-11) the same on the numbered quads' colours;
//   the labels (0-2, on the numbered quads' colours, just left of the
//   count at the bottom right) and the messages show their words, the
//   messages in a block above the count, one line per message the title
//   shows at once, their number holders just left of them. 168
//   "credit_VGA", for 4:3 screens: the same pictures round the count's
//   place there (y 454 from x 550.5).
// - 189 "gameexplanation": scenes 0-19 (animations 0-2: in, hold, out), the
//   guide's heading, demonstration mark and captions with their words;
//   list 20, image 21.
// - 192 "gameexplanation_morph": the explanation guide's model (0: the box
//   figure), its morph motion (1: weight 0 to 1 over frames 0 to
//   kSampleExplanationMorphFrames) and morph target (2: every node's box
//   half as large again); plain entries without graphics.
// - 201 "ichidai_spr": the link-wait message (0), its list (1) and image
//   (2).
// - 428 "ranking" and 429 "ranking_VGA": scenes 0-121 (the page's main
//   animation 88 of kSampleRankingMainFrames frames, the row frames 67 to
//   69 of kSampleRankingRowFrames and 115 of kSampleRankingFirstRowFrames,
//   every other one of kSampleRankingFrames), list 122, image 123; the letter, digit,
//   separator, grade, place, icon and title glyphs centred on their
//   scene's origin (the pages draw them at anchors), the headings with their
//   words (the main animation's also a dim band behind the rows, so that
//   they read over the movie), the rows' anchors laid out as a table (429:
//   half the places and sizes).
// Without textures the images are plain data entries (tests without a
// graphics system).
constexpr int32_t kSampleAttractFrames = 60;
constexpr int32_t kSampleCreditFrames = 60;
constexpr int32_t kSampleRankingFrames = 60;
constexpr int32_t kSampleRankingMainFrames = 400;
// A ranking row runs while its frame (scenes 67 to 69, the first place's
// 115) plays: its value counts up over the row's first 90 frames and stays
// counted for the rest. The overall page shows its places three at a time,
// each three for kSampleRankingRowFrames frames (5 s), then the first place
// until the page's main animation ends after its hold at frame 338 (1320
// frames): the first place's frame plays longer than all of that, so that
// the main animation, not the row, ends the page.
constexpr int32_t kSampleRankingRowFrames = 300;
constexpr int32_t kSampleRankingFirstRowFrames = kSampleRankingMainFrames + 1320;
// The x at which the ranking rows' grade anchors end (1280 x 768 layout;
// they slide in by 2 pixels a frame over kSampleRankingFrames frames); the
// rows of slots A, B and C end at y 300, 400 and 500. A grade is drawn as a
// 36 x 36 tile of its anchor's colour centred there, its letter inside.
constexpr float kSampleRankingGradeX = 960.0f;
constexpr float kSampleRankingRowY[3] = {300.0f, 400.0f, 500.0f};
// The colour of scene `item` in the banks of numbered quads (167's
// pictures, 189, 201, 428, 429): red twice the item, green and blue fixed.
constexpr uint8_t ToolSampleQuadRed(int32_t item) { return static_cast<uint8_t>(item * 2); }
constexpr uint8_t kSampleQuadGreen = 200;
constexpr uint8_t kSampleQuadBlue = 255;
constexpr int32_t kSampleDemoTimelineSe = 10118;
constexpr float kSampleExplanationMorphFrames = 11.5f;
constexpr int32_t kSampleCreditGlyphSize = 24;
constexpr uint8_t kSampleCreditDigitRgb[10][3] = {{250, 0, 60},  {230, 20, 60},  {210, 40, 60},  {190, 60, 60},
                                                  {170, 80, 60}, {150, 100, 60}, {130, 120, 60}, {110, 140, 60},
                                                  {90, 160, 60}, {70, 180, 60}};
constexpr uint8_t kSampleCreditBarRgb[3] = {255, 255, 255};

bool ToolIsSampleAttractBank(int32_t id);
bool ToolSampleAttractBank(int32_t id, ToolBankWriter* bank, bool textures);
