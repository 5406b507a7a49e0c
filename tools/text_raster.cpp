/*
 * Turns text into pixels for the sample pictures: single lines are rendered through FreeType,
 * composed into framed panels, and packed with other images into one texture. A label is split
 * into lines, sized by rendering them at shrinking heights until they fit, and blended onto an
 * ARGB image; the atlas stores such panels as cells. The loaded faces are shared by the whole
 * process behind one lock. Without a font, panels and atlases still come out, just without words.
 * The atlas takes its size from the cells it holds, so its image, cell list and file match only
 * when all are taken after the last Add.
 */
#include "tools/text_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "tools/dds_writer.h"

namespace {

const char* FaceFile(ToolFontFace face) {
    switch (face) {
        case ToolFontFace::Sans:
            return "DejaVuSans.ttf";
        case ToolFontFace::SansBold:
            return "DejaVuSans-Bold.ttf";
        case ToolFontFace::Mono:
            return "DejaVuSansMono.ttf";
        case ToolFontFace::MonoBold:
            return "DejaVuSansMono-Bold.ttf";
    }
    return "DejaVuSans.ttf";
}

// One library and one face per kind for the whole tool run; FreeType objects
// are not shared between threads, so every use holds the lock.
struct Fonts {
    // Not recursive: LoadFace expects it to be held already, and code that holds it must not call
    // ToolRenderTextLine or ToolTextFontAvailable, which take it themselves.
    std::mutex lock;
    FT_Library library = nullptr;
    // Indexed by the value of ToolFontFace, so a new enumerator needs longer arrays here as well
    // as a case in FaceFile.
    FT_Face faces[4] = {};
    bool tried[4] = {};
    bool warned = false;
};

Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

// Returns the cached face, or null when it could not be loaded. The caller holds fonts.lock for
// this call and for as long as it uses the face, because size and glyph slot are state inside the
// face.
FT_Face LoadFace(Fonts& fonts, ToolFontFace face) {
    const int index = static_cast<int>(face);
    if (fonts.tried[index]) return fonts.faces[index];
    // Set before the attempt, so a failure is remembered like a success and a missing font is not
    // searched for again with every line of text.
    fonts.tried[index] = true;
    if (!fonts.library && FT_Init_FreeType(&fonts.library) != 0) fonts.library = nullptr;
    if (fonts.library) {
        for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/"}) {
            const std::string path = std::string(dir) + FaceFile(face);
            // FreeType reports success as 0; the first folder that yields a usable face wins.
            if (FT_New_Face(fonts.library, path.c_str(), 0, &fonts.faces[index]) == 0) return fonts.faces[index];
            fonts.faces[index] = nullptr;
        }
    }
    // One flag serves all faces: the message names the first face that failed, and later failures
    // stay silent.
    if (!fonts.warned) {
        std::fprintf(stderr, "[tools] font %s not found (Debian package fonts-dejavu-core): pictures carry no text\n",
                     FaceFile(face));
        fonts.warned = true;
    }
    return nullptr;
}

// The next code point of UTF-8 text; a bad byte reads as '?'.
uint32_t NextCodePoint(const std::string& text, size_t* at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t b0 = byte(*at);
    // The lead byte gives the number of continuation bytes: 0 for ASCII, then 1 to 3, and -1 for a
    // byte that cannot start a sequence. The caller guarantees that *at lies inside the text.
    int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the text counts as bad too. For a single byte the bound is
    // raised by one, so that the last character of the text still passes.
    if (extra < 0 || *at + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
        *at += 1;
        return '?';
    }
    // The shifted mask drops the length bits of the lead byte. For the bytes C3 A9, extra is 1 and
    // the mask 0x1F, which leaves 3; the loop then makes 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = extra == 0 ? b0 : b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const uint8_t b = byte(*at + static_cast<size_t>(i));
        // Only one byte is skipped, so the byte that broke the sequence is looked at again as a
        // possible start.
        if ((b & 0xC0) != 0x80) {
            *at += 1;
            return '?';
        }
        cp = cp << 6 | (b & 0x3F);
    }
    *at += static_cast<size_t>(extra) + 1;
    return cp;
}

// Never returns an empty list, because the size search divides by the number of lines. A final
// newline adds no empty line: "a\n" gives just "a".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (lines.empty()) lines.push_back("");
    return lines;
}

// Colours are 0xAARRGGBB with straight alpha, not premultiplied. An opaque over colour at coverage
// 128 gets oa = (255 * 128 + 127) / 255 = 128.
uint32_t Blend(uint32_t under, uint32_t over, int coverage) {
    // Source-over with the over colour's alpha scaled by the coverage.
    const uint32_t oa = ((over >> 24) * static_cast<uint32_t>(coverage) + 127) / 255;
    if (oa == 0) return under;
    const uint32_t ua = under >> 24;
    const uint32_t outA = oa + ua * (255 - oa) / 255;
    if (outA == 0) return 0;
    uint32_t out = outA << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t oc = (over >> shift) & 0xFF, uc = (under >> shift) & 0xFF;
        // Each channel is weighted by its alpha and divided by the result's alpha. White at oa 128
        // over opaque black gives 128; over a clear pixel it gives 255 * 128 / 128 = 255, so text
        // on a clear panel keeps its full colour and does not darken at its edges.
        const uint32_t c = (oc * oa + uc * ua * (255 - oa) / 255) / outA;
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    return out;
}

}  // namespace

bool ToolTextFontAvailable() {
    Fonts& fonts = TheFonts();
    std::lock_guard<std::mutex> hold(fonts.lock);
    return LoadFace(fonts, ToolFontFace::SansBold) != nullptr;
}

// Works in two passes: the first loads and places every glyph, the second merges them, since the
// picture's width is known only after the last glyph. A height of 0 in the result means that
// nothing could be rendered.
ToolTextImage ToolRenderTextLine(const std::string& text, int32_t pixelHeight, ToolFontFace face) {
    ToolTextImage image;
    if (pixelHeight <= 0) return image;
    Fonts& fonts = TheFonts();
    std::lock_guard<std::mutex> hold(fonts.lock);
    FT_Face ft = LoadFace(fonts, face);
    if (!ft) return image;
    // The em is sized so that ascent plus descent fill the line's height.
    FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixelHeight));
    const long span = ft->size->metrics.ascender - ft->size->metrics.descender;  // 26.6 pixels
    if (span > 0) {
        // The first size serves to measure the face, and the em is then scaled by the ratio found.
        // If a 32 pixel em spans 40 pixels (2560 in 26.6 units), the em becomes 32 * 32 * 64 /
        // 2560 = 25, rounded down so that the line does not outgrow its box.
        const long em = static_cast<long>(pixelHeight) * pixelHeight * 64 / span;
        FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(std::max(1L, em)));
    }
    const int32_t ascent = static_cast<int32_t>(ft->size->metrics.ascender >> 6);
    image.height = pixelHeight;
    image.baseline = std::min(ascent, pixelHeight);

    struct Placed {
        int32_t x, top, w, h;
        std::vector<uint8_t> bits;
    };
    std::vector<Placed> placed;
    int32_t penX = 0, right = 0;
    for (size_t at = 0; at < text.size();) {
        const uint32_t cp = NextCodePoint(text, &at);
        if (FT_Load_Char(ft, cp, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = ft->glyph;
        // bitmap_left may be negative and the ink may rise above the line box, so these positions
        // can lie outside the image until the merge clips them.
        Placed p{penX + g->bitmap_left,
                 image.baseline - g->bitmap_top,
                 static_cast<int32_t>(g->bitmap.width),
                 static_cast<int32_t>(g->bitmap.rows),
                 {}};
        // The pixels are copied because the next FT_Load_Char reuses the face's glyph slot. Source
        // rows are pitch bytes apart, which need not equal the width.
        p.bits.resize(static_cast<size_t>(p.w) * static_cast<size_t>(p.h));
        for (int32_t y = 0; y < p.h; ++y)
            for (int32_t x = 0; x < p.w; ++x)
                p.bits[static_cast<size_t>(y * p.w + x)] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        // Ink can reach beyond the advance, so the right edge is tracked apart from the pen and
        // the larger of the two sets the width.
        right = std::max(right, p.x + p.w);
        penX += static_cast<int32_t>(g->advance.x >> 6);
        placed.push_back(std::move(p));
    }
    // At least one pixel wide even for empty text, which tells a blank line from a missing font
    // (width 0).
    image.width = std::max(std::max(penX, right), 1);
    image.coverage.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    for (const Placed& p : placed)
        for (int32_t y = 0; y < p.h; ++y)
            for (int32_t x = 0; x < p.w; ++x) {
                const int32_t ix = p.x + x, iy = p.top + y;
                if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) continue;
                uint8_t& c = image.coverage[static_cast<size_t>(iy * image.width + ix)];
                // Where neighbouring glyphs overlap, the stronger coverage wins; adding them could
                // exceed 255.
                c = std::max(c, p.bits[static_cast<size_t>(y * p.w + x)]);
            }
    return image;
}

void ToolDrawLabel(std::vector<uint32_t>* image, int32_t imageWidth, int32_t x0, int32_t y0, const ToolLabel& label) {
    // The height follows from the buffer's size. A width of zero or less gives height 0, and put
    // then clips every pixel.
    const int32_t imageHeight = imageWidth > 0 ? static_cast<int32_t>(image->size()) / imageWidth : 0;
    const auto put = [&](int32_t x, int32_t y, uint32_t colour, int coverage, bool replace) {
        x += x0;
        y += y0;
        if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight) return;
        uint32_t& px = (*image)[static_cast<size_t>(y * imageWidth + x)];
        // The panel replaces what was there, alpha included, so a background of 0 clears the area;
        // outline and text are blended.
        px = replace ? colour : Blend(px, colour, coverage);
    };
    for (int32_t y = 0; y < label.height; ++y)
        for (int32_t x = 0; x < label.width; ++x) {
            const bool edge = label.frame > 0 && (x < label.frame || y < label.frame ||
                                                  x >= label.width - label.frame || y >= label.height - label.frame);
            put(x, y, edge ? label.frameColor : label.background, 255, true);
        }
    if (label.text.empty()) return;

    // The margin grows with the smaller side: a 64 x 32 panel without a frame gets 32 / 12 = 2
    // pixels, which leaves 60 x 28 for the text.
    const int32_t margin = std::max<int32_t>(1, label.frame + std::min(label.width, label.height) / 12);
    const int32_t roomW = label.width - 2 * margin, roomH = label.height - 2 * margin;
    if (roomW <= 0 || roomH <= 0) return;
    // The largest line height (and its rendered lines) at which the widest line fits.
    const auto fit = [&](const std::vector<std::string>& lines, std::vector<ToolTextImage>* rendered) {
        int32_t lineHeight = roomH / static_cast<int32_t>(lines.size());
        if (label.maxTextHeight > 0) lineHeight = std::min(lineHeight, label.maxTextHeight);
        // Integer division makes each step smaller by at least one pixel, so the search ends. When
        // the starting height is already below 4, nothing is rendered and the empty list stops the
        // drawing further down.
        for (; lineHeight >= 4; lineHeight = lineHeight * 9 / 10) {
            rendered->clear();
            int32_t widest = 0;
            for (const std::string& line : lines) {
                rendered->push_back(ToolRenderTextLine(line, lineHeight, label.face));
                widest = std::max(widest, rendered->back().width);
            }
            if (widest <= roomW) break;
        }
        return lineHeight;
    };
    std::vector<std::string> lines = SplitLines(label.text);
    std::vector<ToolTextImage> rendered;
    int32_t lineHeight = fit(lines, &rendered);
    // A single line that had to shrink a lot reads better broken in two at
    // the space nearest its middle.
    const size_t middle = lines[0].size() / 2;
    const size_t space = lines.size() == 1 ? lines[0].rfind(' ', middle) : std::string::npos;
    const size_t after = lines.size() == 1 ? lines[0].find(' ', middle) : std::string::npos;
    // On a tie the left space wins. "red green blue" has its middle at 7 and spaces at 3 and 9, so
    // it splits at 9 into "red green" and "blue".
    const size_t split = space == std::string::npos                                       ? after
                         : after == std::string::npos || middle - space <= after - middle ? space
                                                                                          : after;
    // Two lines get at most half the room each, so breaking can help only when the single line
    // ended up smaller than that.
    if (split != std::string::npos && lineHeight < roomH / 2) {
        std::vector<std::string> two = {lines[0].substr(0, split), lines[0].substr(split + 1)};
        std::vector<ToolTextImage> twoRendered;
        const int32_t twoHeight = fit(two, &twoRendered);
        if (twoHeight > lineHeight) {
            lines = two;
            rendered = twoRendered;
            lineHeight = twoHeight;
        }
    }
    const int32_t count = static_cast<int32_t>(lines.size());
    // A missing font gives pictures of height 0; the panel stays as drawn above.
    if (rendered.empty() || rendered[0].height == 0) return;
    const int32_t blockTop = margin + (roomH - lineHeight * count) / 2;
    for (int32_t i = 0; i < count; ++i) {
        const ToolTextImage& line = rendered[static_cast<size_t>(i)];
        const int32_t left = margin + (roomW - line.width) / 2;
        const int32_t top = blockTop + i * lineHeight;
        const auto at = [&](int32_t x, int32_t y) -> int {
            if (x < 0 || y < 0 || x >= line.width || y >= line.height) return 0;
            return line.coverage[static_cast<size_t>(y * line.width + x)];
        };
        // The ring goes down before the letters, which then cover its inner part.
        if (label.outline) {
            // A dark ring one pixel wide, so the text reads on light and dark ground.
            for (int32_t y = -1; y <= line.height; ++y)
                for (int32_t x = -1; x <= line.width; ++x) {
                    int ring = 0;
                    // The strongest coverage among the pixel and its eight neighbours widens the
                    // glyph by one pixel. That is why the loops start at -1 and run to width and
                    // height inclusive, and why at answers 0 outside the picture.
                    for (int32_t dy = -1; dy <= 1; ++dy)
                        for (int32_t dx = -1; dx <= 1; ++dx) ring = std::max(ring, at(x + dx, y + dy));
                    if (ring > 0) put(left + x, top + y, 0xFF000000u, ring, false);
                }
        }
        for (int32_t y = 0; y < line.height; ++y)
            for (int32_t x = 0; x < line.width; ++x) {
                const int c = at(x, y);
                if (c > 0) put(left + x, top + y, label.textColor, c, false);
            }
    }
}

std::vector<uint32_t> ToolLabelImage(const ToolLabel& label) {
    std::vector<uint32_t> image(
        static_cast<size_t>(std::max(label.width, 0)) * static_cast<size_t>(std::max(label.height, 0)), 0u);
    ToolDrawLabel(&image, label.width, 0, 0, label);
    return image;
}

// The minimum of 16 leaves 12 usable columns after both gaps, which keeps the bounds of the clamp
// in AddPixels in order.
ToolTextAtlas::ToolTextAtlas(int32_t width) : width_(std::max(width, 16)) {}

int32_t ToolTextAtlas::Add(const ToolLabel& label) {
    return AddPixels(label.width, label.height, ToolLabelImage(label));
}

// Packs in shelves: cells go left to right, and one that no longer fits opens a new shelf below
// the tallest cell so far. In an atlas 64 wide, two 40 x 10 images land at (2, 2) and (2, 16),
// since 42 + 40 + 2 exceeds 64 and the second shelf starts at 12 + 2 = 14.
int32_t ToolTextAtlas::AddPixels(int32_t w, int32_t h, const std::vector<uint32_t>& argb) {
    constexpr int32_t kGap = 2;
    // An image wider than the atlas keeps its left part, row by row (its
    // rows stay rows: a plain resize would shear it).
    const int32_t sourceWidth = std::max(w, 1);
    w = std::clamp(w, 1, width_ - 2 * kGap);
    if (shelfX_ + w + kGap > width_) {
        shelfY_ += shelfHeight_ + kGap;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    const Cell cell{shelfX_ + kGap, shelfY_ + kGap, w, std::max(h, 1)};
    shelfX_ += w + kGap;
    shelfHeight_ = std::max(shelfHeight_, cell.h + kGap);
    cells_.push_back(cell);
    // Pixels that the source does not supply stay clear, so a short array is padded instead of
    // read past its end.
    std::vector<uint32_t> cut(static_cast<size_t>(w) * static_cast<size_t>(cell.h), 0u);
    for (int32_t y = 0; y < cell.h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t from = static_cast<size_t>(y) * static_cast<size_t>(sourceWidth) + static_cast<size_t>(x);
            if (from < argb.size()) cut[static_cast<size_t>(y * w + x)] = argb[from];
        }
    // pixels_ and cells_ grow together and share their index, which is also the returned cell id.
    pixels_.push_back(std::move(cut));
    return static_cast<int32_t>(cells_.size()) - 1;
}

int32_t ToolTextAtlas::Width() const {
    int32_t used = 16;
    for (const Cell& c : cells_) used = std::max(used, c.x + c.w + 2);
    // Cells ending at column 42 need 44 columns with the gap and get 48. The cap at width_ cuts no
    // cell, because AddPixels never places one beyond it.
    return std::min((used + 15) / 16 * 16, width_);
}

int32_t ToolTextAtlas::Height() const {
    // A multiple of 16 rows: the game's textures need no power-of-two size.
    const int32_t used = shelfY_ + shelfHeight_ + 4;
    return (used + 15) / 16 * 16;
}

std::vector<uint32_t> ToolTextAtlas::Image() const {
    const int32_t w = Width(), h = Height();
    std::vector<uint32_t> image(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    for (size_t i = 0; i < cells_.size(); ++i) {
        const Cell& c = cells_[i];
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                image[static_cast<size_t>((c.y + y) * w + c.x + x)] = pixels_[i][static_cast<size_t>(y * c.w + x)];
    }
    return image;
}

// The coordinates are fractions of the current size, so a later Add can change those of earlier
// cells too.
ToolScneTexture ToolTextAtlas::Texture(int32_t id, const std::string& name) const {
    ToolScneTexture texture;
    texture.id = id;
    texture.name = name;
    const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
    for (size_t i = 0; i < cells_.size(); ++i) {
        const Cell& c = cells_[i];
        ToolScneUvCell uv;
        uv.id = static_cast<int32_t>(i);
        // Half a texel in from each edge, so that the cell's border texels
        // are sampled at their centres.
        uv.uv[0] = (static_cast<float>(c.x) + 0.5f) / w;
        uv.uv[1] = (static_cast<float>(c.y) + 0.5f) / h;
        uv.uv[2] = (static_cast<float>(c.x + c.w) - 0.5f) / w;
        uv.uv[3] = (static_cast<float>(c.y + c.h) - 0.5f) / h;
        texture.cells.push_back(uv);
    }
    return texture;
}

std::vector<uint8_t> ToolTextAtlas::Dds() const {
    ToolDdsDesc desc;
    desc.width = Width();
    desc.height = Height();
    return ToolWriteDds(desc, {Image()});
}
