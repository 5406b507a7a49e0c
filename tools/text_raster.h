#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scne_writer.h"

// Text drawn with a real outline font (FreeType, the DejaVu faces Debian
// installs) when the sample tree is written, so that every sample picture
// that stands for a word, a digit or a name shows it. The game reads only
// the textures this produces; it never opens a font file itself.

enum class ToolFontFace { Sans, SansBold, Mono, MonoBold };

// Coverage (0-255) of one line of text, its width and height; the line's
// box is `pixelHeight` tall with the baseline at its ascent. An empty image
// (width 0) when the font cannot be loaded (said once on standard error).
struct ToolTextImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t baseline = 0;
    std::vector<uint8_t> coverage;
};
ToolTextImage ToolRenderTextLine(const std::string& text, int32_t pixelHeight,
                                 ToolFontFace face = ToolFontFace::SansBold);
// Whether the font files are there (false: sample pictures fall back to
// plain panels and say so).
bool ToolTextFontAvailable();

// A picture with its words: a panel of width x height, filled with
// `background` (0xAARRGGBB, 0 for clear), framed `frame` pixels wide in
// `frameColor`, the text (lines split at '\n') centred in `textColor` at the
// largest size up to `maxTextHeight` that fits inside a small margin, with a
// one-pixel dark outline around the glyphs when `outline` is set.
struct ToolLabel {
    std::string text;
    int32_t width = 64;
    int32_t height = 32;
    uint32_t background = 0;
    uint32_t textColor = 0xFFFFFFFFu;
    uint32_t frameColor = 0;
    int32_t frame = 0;
    int32_t maxTextHeight = 0;  // 0: as tall as the panel allows
    ToolFontFace face = ToolFontFace::SansBold;
    bool outline = false;
};

// Draws the label into `image` (imageWidth pixels a row, 0xAARRGGBB) with its
// top-left corner at (x, y).
void ToolDrawLabel(std::vector<uint32_t>* image, int32_t imageWidth, int32_t x, int32_t y, const ToolLabel& label);
// The label alone as an image of label.width x label.height pixels.
std::vector<uint32_t> ToolLabelImage(const ToolLabel& label);

// Many pictures packed into one texture: each Add returns its UV cell's
// index (0, 1, 2 ... in the order added); Texture() lists the cells as a
// texture list entry wants them, Dds() the image as a texture file. Cells
// are kept two pixels apart so that filtering never bleeds a neighbour in.
class ToolTextAtlas {
public:
    explicit ToolTextAtlas(int32_t width = 1024);
    int32_t Add(const ToolLabel& label);
    int32_t AddPixels(int32_t width, int32_t height, const std::vector<uint32_t>& argb);
    ToolScneTexture Texture(int32_t id, const std::string& name) const;
    // The image, its height rounded up to a multiple of 16.
    std::vector<uint32_t> Image() const;
    // The image's width: what its cells use, as a multiple of 16 (cells are
    // packed in rows at most the width given at construction).
    int32_t Width() const;
    int32_t Height() const;
    std::vector<uint8_t> Dds() const;
    int32_t Count() const { return static_cast<int32_t>(cells_.size()); }

private:
    struct Cell {
        int32_t x, y, w, h;
    };
    int32_t width_;
    int32_t shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::vector<Cell> cells_;
    std::vector<std::vector<uint32_t>> pixels_;
};
