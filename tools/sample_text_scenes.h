#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/text_raster.h"

class ToolBankWriter;

// 2D scenes whose pictures carry their words: one textured quad that shows a
// cell of a text atlas (tools/text_raster.h), or a glyph quad whose
// animation n shows the n-th of a row of atlas cells through a pattern key.
// The sample banks use them for every picture that stands for a word, a
// digit or a name.

// The scene of one quad of w x h at (x, y) (part id 1, cell id 10) showing
// UV cell `uvCell` with its corners in `color` (0xAABBGGRR, white keeps the
// picture's own colours), with no animation yet.
ToolScneScene ToolOneQuadScene(float x, float y, int32_t w, int32_t h, int32_t uvCell, uint32_t color = 0xFFFFFFFFu);

// A track that holds part `partId` at (x, y) through its animation (one
// constant key each), so that the part's place reads as a node.
ToolScneTrack ToolPlaceTrack(int32_t partId, float x, float y);

// How each animation of a one-quad scene moves its quad: nothing keyed by
// default (an animation without keys has no track).
struct ToolQuadMotion {
    // Constant position keys (ToolPlaceTrack); with `step` the x key runs
    // right by `step` pixels a frame, up to frame `stepFrames` (0: the
    // animation's end) and stays there after it.
    bool place = false;
    float step = 0.0f;
    int32_t stepFrames = 0;
    // The node colour key of animation a: colours[a], the last one for the
    // animations after it; none when empty.
    std::vector<uint32_t> colours;
    int8_t colourKind = 1;
    // With these, animation a's node colour runs linearly from colours[a]
    // at frame 0 to endColours[a] at its end (the last one for the
    // animations after it): a picture that fades in or out as it opens or
    // closes.
    std::vector<uint32_t> endColours;
    // Above 0: the quad is hidden from this frame of each animation on.
    int32_t hideFrom = 0;
    // The x scale runs from 1 at frame 0 to 0 at the animation's end.
    bool shrink = false;
    // The quad shows only between its first and its last frame (x scale 0
    // there, step keys): a one-shot picture that its owner draws at rest
    // on frame 0 stays unseen until it plays.
    bool flash = false;
};

// A scene of one quad (ToolOneQuadScene) with an animation per length, each
// moved as `motion` says.
std::vector<uint8_t> ToolQuadScene(float x, float y, int32_t w, int32_t h, int32_t uvCell, uint32_t color,
                                   const std::vector<int32_t>& lengths, const ToolQuadMotion& motion);

// `count` animations of `length` frames each.
std::vector<int32_t> ToolLengths(int32_t count, int32_t length);

// One quad of w x h at (x, y) (part 0, its node the scene's anchor) showing
// atlas cell `uvCell` of texture 0; `animations` animations of `length`
// frames, each moving the quad right by `step` pixels a frame and keying the
// node colour `color` (0xAABBGGRR, white keeps the picture's own colours).
std::vector<uint8_t> ToolAtlasQuadScene(float x, float y, int32_t w, int32_t h, int32_t uvCell, int32_t animations,
                                        int32_t length, uint32_t color = 0xFFFFFFFFu, float step = 0.0f,
                                        bool flash = false);

// A glyph of w x h at (x, y) whose animation n (one per entry of `cells`,
// each `length` frames) shows atlas cell cells[n].
std::vector<uint8_t> ToolAtlasGlyphScene(float x, float y, int32_t w, int32_t h, const std::vector<int32_t>& cells,
                                         int32_t length);

// A picture of w x h at (x, y) whose animations show atlas cells frame by
// frame: in animation a, from frame i on, cell frameCells[i] (step keys), so
// that a display that sets a frame to stand for a number shows it.
struct ToolPatternAnimation {
    int32_t length = 0;
    std::vector<int32_t> frameCells;
};
std::vector<uint8_t> ToolAtlasPatternScene(float x, float y, int32_t w, int32_t h,
                                           const std::vector<ToolPatternAnimation>& animations,
                                           uint32_t color = 0xFFFFFFFFu);

// The atlas as a bank's texture list entry (texture 0) and its image entry
// (a plain data entry without textures, as the other sample images).
void ToolAddAtlasList(ToolBankWriter* bank, const ToolTextAtlas& atlas, const std::string& name);
void ToolAddAtlasImage(ToolBankWriter* bank, const ToolTextAtlas& atlas, bool textures);

// The 2D sample banks' pictures without words: a texture list of one flat
// cell named "flat", the white 8 x 8 image, and that image as a bank's
// image entry (with textures) or its empty stand-in.
std::vector<uint8_t> ToolSampleFlatTexc();
std::vector<uint8_t> ToolSampleWhiteTexture();
void ToolSampleAddWhiteImage(ToolBankWriter* bank, bool textures);

// A label of w x h with the text in `textColor` on `background`
// (0xAARRGGBB), outlined for reading on any ground.
ToolLabel ToolSampleLabel(const std::string& text, int32_t w, int32_t h, uint32_t background,
                          uint32_t textColor = 0xFFFFFFFFu);

// How much smaller a picture's words are drawn before they are stretched
// over it: large panels (over 15,000 pixels) at half size, so that an atlas
// stays small; 1 for the rest.
constexpr int32_t ToolPanelScale(int32_t w, int32_t h) { return w * h > 15000 ? 2 : 1; }

// 0xAARRGGBB (the text kit's pixel form) from a scene colour word.
constexpr uint32_t ToolArgbOf(uint32_t rgba) {
    return (rgba & 0xFF000000u) | (rgba & 0xFFu) << 16 | (rgba & 0xFF00u) | (rgba >> 16 & 0xFFu);
}
