#pragma once

#include <cstdint>
#include <vector>

class ToolBankWriter;

// The story result and name entry banks of the sample tree, 2D scenes of
// flat quads on a white image:
// - 430 "result": scenes 0-103 with animations 0-3 of kSampleResultFrames
//   frames, except the big digit (72: one animation of 10 frames, frame n
//   showing digit n) and the vanishing cell (8: kSampleVanishFrames); the
//   digits, separators, titles, stage names and ordinals, scene header,
//   counts' labels, grades and banners show their words; texture lists 104
//   and 105 (one atlas), images 106 and 107.
// - 311 "nameentry" and 312 "nameentry_VGA": scenes 0-152 with animations
//   0-3 of kSampleResultFrames frames; the 31 board keys' scenes are quads
//   on their key areas (tools/area_blob_writer.h) showing their letter (or
//   END), idle light grey and aimed (animation 1) yellow; the letter and
//   digit glyphs, separator, icons, grades, rank and category labels,
//   headers, headings, guides and the refused-name notice show their words
//   (the glyphs, which the screen places, with their top-left corner at the
//   scene's origin; the pictures drawn without a matrix laid out on the
//   screen, the letter slots as bars under the name); the backdrop (63) a
//   dark screen behind the page; the record panel's frame (66) and the
//   stage pages' frames (109, 104) framed panels round their rows, the
//   pages' carriers (108, 107, 105) in the screen's middle, where the rows
//   hang; list 153, image 154 and the key area
//   blob 155 (312: the half-size layout).
constexpr int32_t kSampleResultFrames = 20;
constexpr int32_t kSampleVanishFrames = 50;
constexpr int32_t kSampleResultBank = 430;
constexpr int32_t kSampleNameEntryBank = 311;
constexpr int32_t kSampleNameEntryVgaBank = 312;
// Colours of the board keys (memory order R, G, B, A).
constexpr uint32_t kSampleKeyIdle = 0xFFB0B0B0u;
constexpr uint32_t kSampleKeyAimed = 0xFF00FFFFu;

bool ToolIsSampleResultBank(int32_t id);
bool ToolSampleResultBank(int32_t id, ToolBankWriter* bank, bool textures);
