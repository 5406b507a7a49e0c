/*
 * Builds the entries of two sample banks, drawing their lettering as flat coloured quads read out
 * of the debug font. ToolFontPixels lists a glyph's lit pixels, ToolAddTextParts joins them into
 * runs, and AddQuad turns each run into a part and a cell of a layer, which is then wrapped in a
 * scene and written to the bank. Within a layer, parts name each other by index but their cells by
 * id. The order of the Add calls gives the entries the numbers listed in the header, so the scenes
 * go in first, then the image and the texture list.
 */
#include "tools/sample_link_banks.h"

#include <cstring>

#include "graphics/xgld_debug_text.h"
#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/scne_writer.h"

namespace {

// A character's place in this string is its animation's number in bank 96: '0' is 0, 'A' is 10 and
// '-' is 36. Inserting one in the middle renumbers those after it.
constexpr const char* kCharSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
constexpr uint32_t kWhite = ToolRgba(255, 255, 255, 255);
constexpr uint32_t kNavy = ToolRgba(0, 0, 96, 255);
constexpr uint32_t kYellow = ToolRgba(255, 220, 0, 255);
constexpr uint32_t kGrey = ToolRgba(64, 64, 64, 255);

// Next free part and cell id of a layer.
int32_t NextId(const ToolScneLayer& layer) {
    // Parts and cells share one number range, so the result is free in both; an empty layer starts
    // at 1.
    int32_t id = 1;
    for (const ToolScnePart& p : layer.parts) id = std::max(id, p.id + 1);
    for (const ToolScneCell& c : layer.cells) id = std::max(id, c.id + 1);
    return id;
}

// Appends a part (with its own cell) as the sibling of the part before.
void AddQuad(ToolScneLayer* layer, float x, float y, int32_t w, int32_t h, float scale, uint32_t color, int32_t flags,
             bool link) {
    const int32_t id = NextId(*layer);
    // nextSibling is an index into parts, not an id. It has to be set before the push_back below,
    // while size() is still the new part's index.
    if (link && !layer->parts.empty()) layer->parts.back().nextSibling = static_cast<int32_t>(layer->parts.size());
    ToolScnePart part;
    part.id = id;
    part.x = x;
    part.y = y;
    part.scaleX = part.scaleY = scale;
    part.cellId = id;
    part.flags = flags;
    layer->parts.push_back(part);
    ToolScneCell cell;
    cell.id = id;
    cell.width = w;
    cell.height = h;
    for (uint32_t& corner : cell.corners) corner = color;
    layer->cells.push_back(cell);
}

std::vector<uint8_t> WhiteTexture() {
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    return ToolWriteDds(desc, {std::vector<uint32_t>(64, 0xFFFFFFFFu)});
}

std::vector<uint8_t> FlatTexc() {
    ToolScneTexture t;
    t.name = "flat";
    t.cells = {ToolScneUvCell{}};
    return ToolWriteTexc({t});
}

// Adds two entries with or without textures, so the texture list keeps its number either way.
void AddImageAndList(ToolBankWriter* bank, bool textures) {
    if (textures)
        bank->Add(0, "HTEX", WhiteTexture());
    else
        bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
    bank->Add(0, TOOL_DBLK_BANK_TAG, FlatTexc());
}

// One scene of one layer and one still animation.
std::vector<uint8_t> StillScene(const ToolScneLayer& layer) {
    ToolScneScene scene;
    scene.layers.push_back(layer);
    ToolScneAnimation animation;
    animation.length = 60;
    scene.animations.push_back(animation);
    return ToolWriteScne(scene);
}

// A text centred on a line of the screen.
ToolScneLayer CentredText(const std::string& text, float centreX, float y, float px, uint32_t color) {
    ToolScneLayer layer;
    // A character advances 6 glyph pixels, 5 of glyph and 1 of gap, and the last gap is left out:
    // "SORRY" at px 12 is (30 - 1) * 12 = 348 wide, so centred on 640 it starts at 466.
    const float width = (6.0f * static_cast<float>(text.size()) - 1.0f) * px;
    ToolAddTextParts(&layer, text, centreX - width / 2.0f, y, px, color);
    return layer;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> ToolFontPixels(char c) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const auto u = static_cast<unsigned char>(c);
    // The unsigned cast keeps bytes from 0x80 up from turning negative; they, the control codes
    // and 0x7F give no pixels.
    if (u < 0x20 || u >= 0x7F) return out;
    // The font image holds 8x8 cells of 16 characters a row; the glyph's
    // 5x7 pixels start one column in.
    const uint8_t* image = xggldDebugFontImage();
    // 'A' is 0x41, so column 1 of row 4: its cell starts at (8, 32).
    const int32_t cellX = (u & 15) * 8, cellY = ((u >> 4) & 15) * 8;
    for (int32_t row = 0; row < 7; ++row) {
        for (int32_t col = 0; col < 5; ++col) {
            if (image[(cellY + row) * 128 + cellX + col + 1] == 2) out.emplace_back(col, row);
        }
    }
    return out;
}

int32_t ToolAddTextParts(ToolScneLayer* layer, const std::string& text, float x, float y, float px, uint32_t color) {
    const int32_t first = static_cast<int32_t>(layer->parts.size());
    bool added = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const auto pixels = ToolFontPixels(text[k]);
        // Runs of lit pixels along each row become one quad.
        for (size_t i = 0; i < pixels.size();) {
            // Relies on ToolFontPixels listing the pixels row by row, left to right. Lit columns
            // 0, 1, 2 and 4 of a row give one quad 3 wide and another 1 wide.
            size_t j = i + 1;
            while (j < pixels.size() && pixels[j].second == pixels[i].second &&
                   pixels[j].first == pixels[j - 1].first + 1)
                ++j;
            const float left = x + (6.0f * static_cast<float>(k) + static_cast<float>(pixels[i].first)) * px;
            const float top = y + static_cast<float>(pixels[i].second) * px;
            AddQuad(layer, left, top, static_cast<int32_t>(j - i), 1, px, color, 0, true);
            added = true;
            i = j;
        }
    }
    // Text without a lit pixel, such as a lone space, leaves the layer unchanged.
    return added ? first : -1;
}

float ToolDebugGlyphPixel(bool vga) { return vga ? 1.6f : 3.0f; }

bool ToolSampleBank96(ToolBankWriter* bank, bool textures, bool vga) {
    // One parent part per character, its glyph runs as children that take
    // its visibility; animation i hides every parent but the i-th.
    const float px = ToolDebugGlyphPixel(vga);
    const int32_t count = static_cast<int32_t>(std::strlen(kCharSet));
    ToolScneLayer layer;
    std::vector<int32_t> parents;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t parentIndex = static_cast<int32_t>(layer.parts.size());
        // The glyph runs lie between the parents in the array, so parents are chained through
        // their saved indices; linking to the last part, as AddQuad does, would hook a parent onto
        // a child.
        if (!parents.empty()) layer.parts[parents.back()].nextSibling = parentIndex;
        parents.push_back(parentIndex);
        ToolScnePart parent;
        parent.id = NextId(layer);
        parent.cellId = -1;
        layer.parts.push_back(parent);
        // Built in a layer of its own, where ids start at 1 and indices at 0 for every character;
        // both are renumbered below, as they would otherwise clash in the shared layer.
        ToolScneLayer glyph;
        ToolAddTextParts(&glyph, std::string(1, kCharSet[i]), 0.0f, 0.0f, px, kWhite);
        const int32_t base = static_cast<int32_t>(layer.parts.size());
        layer.parts[parentIndex].firstChild = glyph.parts.empty() ? -1 : base;
        for (size_t k = 0; k < glyph.parts.size(); ++k) {
            ToolScnePart part = glyph.parts[k];
            ToolScneCell cell = glyph.cells[k];
            part.id = cell.id = NextId(layer);
            part.cellId = cell.id;
            part.flags = 16;  // takes the parent's visibility
            // The glyph's own indices are shifted by base, and the last run ends the chain so that
            // it doesn't run on into the next parent.
            part.nextSibling = k + 1 < glyph.parts.size() ? base + static_cast<int32_t>(k) + 1 : -1;
            layer.parts.push_back(part);
            layer.cells.push_back(cell);
        }
    }
    ToolScneScene scene;
    scene.layers.push_back(layer);
    for (int32_t i = 0; i < count; ++i) {
        ToolScneAnimation animation;
        animation.length = 120;
        // Every parent keyed: a part without a track keeps the value of the
        // animation before.
        for (int32_t k = 0; k < count; ++k) {
            ToolScneTrack track;
            track.partId = layer.parts[parents[k]].id;
            // 0 shows the i-th parent and 1 hides the others; the glyph runs follow through their
            // flag.
            track.curves[6].keys = {ToolScneIntKey(0, k == i ? 0 : 1, 2)};
            animation.tracks.push_back(track);
        }
        scene.animations.push_back(animation);
    }
    bank->Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(scene));
    AddImageAndList(bank, textures);
    return true;
}

bool ToolSampleBank313(ToolBankWriter* bank, bool textures, bool vga) {
    const float s = vga ? 0.5f : 1.0f;
    const float w = 1280.0f * s, h = 768.0f * s;
    // 0: the background.
    ToolScneLayer background;
    AddQuad(&background, 0.0f, 0.0f, static_cast<int32_t>(w), static_cast<int32_t>(h), 1.0f, kNavy, 0, true);
    bank->Add(0, TOOL_DBLK_BANK_TAG, StillScene(background));
    // 1 to 10: the digits, large in the screen's middle.
    for (char d = '0'; d <= '9'; ++d) {
        bank->Add(0, TOOL_DBLK_BANK_TAG,
                  StillScene(CentredText(std::string(1, d), w / 2.0f, 300.0f * s, 24.0f * s, kYellow)));
    }
    // 11: the error caption above the digit.
    bank->Add(0, TOOL_DBLK_BANK_TAG, StillScene(CentredText("NETWORK ERROR", w / 2.0f, 150.0f * s, 8.0f * s, kWhite)));
    // 12: the sorry screen, a grey panel with its title.
    ToolScneLayer sorry;
    AddQuad(&sorry, 0.0f, 0.0f, static_cast<int32_t>(w), static_cast<int32_t>(h), 1.0f, kGrey, 0, true);
    ToolScneLayer title = CentredText("SORRY", w / 2.0f, 150.0f * s, 12.0f * s, kWhite);
    // Copied through AddQuad instead of appended as they are, so that the title's quads get ids
    // the panel hasn't used and join its sibling chain. Each text part has its cell at the same
    // index.
    for (size_t k = 0; k < title.parts.size(); ++k) {
        AddQuad(&sorry, title.parts[k].x, title.parts[k].y, title.cells[k].width, title.cells[k].height,
                title.parts[k].scaleX, kWhite, 0, true);
    }
    bank->Add(0, TOOL_DBLK_BANK_TAG, StillScene(sorry));
    // 13 to 15: the captions of sorry types 1, 3 and 2.
    for (const char* caption : {"SORRY TYPE 1", "SORRY TYPE 3", "SORRY TYPE 2"}) {
        bank->Add(0, TOOL_DBLK_BANK_TAG, StillScene(CentredText(caption, w / 2.0f, 400.0f * s, 6.0f * s, kYellow)));
    }
    AddImageAndList(bank, textures);
    return true;
}
