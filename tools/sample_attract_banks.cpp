#include "tools/sample_banks.h"
#include "tools/sample_attract_banks.h"

#include <cstring>

#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/scne_writer.h"
#include "tools/sound_writers.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

void FillTo(ToolBankWriter* bank, int32_t index) {
    while (bank->GetEntryCount() < index) bank->AddEmpty(0);
}

std::vector<uint8_t> FlatList() {
    ToolScneTexture t;
    t.id = 0;
    t.name = "flat";
    t.cells = {ToolScneUvCell{}};
    return ToolWriteTexc({t});
}

// One quad of w x h at (x, y) whose part is node 0: each animation moves it
// right by `step` pixels a frame and carries a colour key.
std::vector<uint8_t> QuadScene(int32_t animations, int32_t length, float x, float y, int32_t w, int32_t h,
                               uint32_t color, float step = 2.0f, int32_t uvCell = 0) {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart part;
    part.id = 1;
    part.x = x;
    part.y = y;
    part.cellId = 10;
    layer.parts = {part};
    ToolScneCell cell;
    cell.id = 10;
    cell.width = w;
    cell.height = h;
    cell.uvCellIndex = uvCell;
    for (uint32_t& corner : cell.corners) corner = color;
    layer.cells = {cell};
    scene.layers.push_back(layer);
    for (int32_t a = 0; a < animations; ++a) {
        ToolScneAnimation animation;
        animation.length = length;
        ToolScneTrack track;
        track.partId = 1;
        track.curves[0].keys = {ToolScneFloatKey(0, x),
                                ToolScneFloatKey(length, x + step * static_cast<float>(length))};
        track.curves[1].keys = {ToolScneFloatKey(0, y)};
        track.curves[5].keys = {ToolScneColorKey(0, color)};
        animation.tracks.push_back(track);
        scene.animations.push_back(animation);
    }
    return ToolWriteScne(scene);
}

void AddQuad(ToolBankWriter* bank, int32_t animations, int32_t length, float x, float y, int32_t w, int32_t h,
             uint32_t color = 0xFFFFFFFFu) {
    bank->Add(0, TOOL_DBLK_BANK_TAG, QuadScene(animations, length, x, y, w, h, color));
}

bool Bank90(ToolBankWriter* bank, bool textures) {
    // Glyphs: 37 animations of one 16 x 16 cell.
    AddQuad(bank, 37, kSampleAttractFrames, 0.0f, 0.0f, 16, 16);
    FillTo(bank, 2);
    AddQuad(bank, 1, kSampleAttractFrames, 0.0f, 0.0f, 1280, 48, ToolRgba(40, 40, 40, 255));      // title frame
    AddQuad(bank, 1, kSampleAttractFrames, 340.0f, 284.0f, 600, 200, ToolRgba(0, 0, 255, 255));   // second logo
    AddQuad(bank, 1, kSampleAttractFrames, 40.0f, 40.0f, 1200, 688, ToolRgba(255, 255, 0, 255));  // rating
    AddQuad(bank, 1, kSampleAttractFrames, 40.0f, 40.0f, 1200, 688, ToolRgba(0, 255, 255, 255));  // rating (DIP)
    AddQuad(bank, 1, kSampleAttractFrames, 340.0f, 284.0f, 600, 200, ToolRgba(255, 0, 0, 255));   // logo JP
    AddQuad(bank, 1, kSampleAttractFrames, 340.0f, 284.0f, 600, 200, ToolRgba(0, 255, 0, 255));   // logo US/EX
    FillTo(bank, 9);
    AddQuad(bank, 1, kSampleAttractFrames, 40.0f, 40.0f, 560, 400, ToolRgba(128, 0, 0, 255));  // warning
    // Title items 10-14: the logo, the credit animations, the press-start line.
    AddQuad(bank, 1, 120, 240.0f, 160.0f, 800, 240, ToolRgba(255, 128, 0, 255));
    AddQuad(bank, 1, 30, 500.0f, 500.0f, 280, 40, ToolRgba(255, 255, 255, 255));
    AddQuad(bank, 1, 30, 500.0f, 540.0f, 280, 40, ToolRgba(200, 200, 200, 255));
    AddQuad(bank, 1, 20, 500.0f, 580.0f, 280, 20, ToolRgba(255, 0, 255, 255));
    AddQuad(bank, 1, 120, 440.0f, 620.0f, 400, 40, ToolRgba(0, 128, 255, 255));
    for (int32_t list = 15; list <= 18; ++list) bank->Add(0, TOOL_DBLK_BANK_TAG, FlatList());
    for (int32_t image = 19; image <= 22; ++image) ToolSampleAddWhiteImage(bank, textures);
    return true;
}

bool Bank92(ToolBankWriter* bank, bool textures) {
    AddQuad(bank, 1, kSampleAttractFrames, 40.0f, 680.0f, 400, 48);
    bank->Add(0, TOOL_DBLK_BANK_TAG, FlatList());
    ToolSampleAddWhiteImage(bank, textures);
    for (int32_t movie = 0; movie < 3; ++movie)
        bank->Add(0, TOOL_DBLK_BANK_TAG, ToolBuildTimeline({{10.0f, 0, kSampleDemoTimelineSe}}));
    return true;
}

// Scenes 0 to count - 1, then the list and the image.
bool Scenes(ToolBankWriter* bank, bool textures, int32_t count, int32_t length, int32_t longItem, int32_t longLength,
            int32_t animations = 1) {
    for (int32_t item = 0; item < count; ++item) {
        const float x = static_cast<float>(20 + (item % 16) * 70);
        const float y = static_cast<float>(20 + (item / 16) * 70);
        AddQuad(bank, animations, item == longItem ? longLength : length, x, y, 24, 24,
                ToolRgba(ToolSampleQuadRed(item), kSampleQuadGreen, kSampleQuadBlue, 255));
    }
    bank->Add(0, TOOL_DBLK_BANK_TAG, FlatList());
    ToolSampleAddWhiteImage(bank, textures);
    return true;
}

// The credit display's image: blocks of 4 x 4 texels in a row, block 0
// white, blocks 1-10 the digits' colours, block 11 the bar's; its list's UV
// cells take the middle of each block (0 for the pictures, 1-11 for the
// glyphs), so that a glyph shows its block's colour alone.
constexpr int32_t kCreditBlocks = 12;

std::vector<uint8_t> CreditList() {
    ToolScneTexture t;
    t.id = 0;
    t.name = "credit";
    for (int32_t block = 0; block < kCreditBlocks; ++block) {
        ToolScneUvCell cell;
        cell.id = block;
        const float u = 4.0f * static_cast<float>(block);
        cell.uv[0] = (u + 1.0f) / 64.0f;
        cell.uv[1] = 1.0f / 4.0f;
        cell.uv[2] = (u + 3.0f) / 64.0f;
        cell.uv[3] = 3.0f / 4.0f;
        t.cells.push_back(cell);
    }
    return ToolWriteTexc({t});
}

void AddCreditImage(ToolBankWriter* bank, bool textures) {
    if (!textures) {
        ToolSampleAddWhiteImage(bank, false);
        return;
    }
    std::vector<uint32_t> texels(64 * 4, 0xFFFFFFFFu);
    for (int32_t block = 1; block < kCreditBlocks; ++block) {
        const uint8_t* rgb = block == kCreditBlocks - 1 ? kSampleCreditBarRgb : kSampleCreditDigitRgb[block - 1];
        const uint32_t argb = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) texels[size_t(64 * y + 4 * block + x)] = argb;
    }
    ToolDdsDesc desc;
    desc.width = 64;
    desc.height = 4;
    bank->Add(0, "HTEX", ToolWriteDds(desc, {texels}));
}

// The credit display's pictures; the count's glyphs (digits 0-9 at items
// 12-21, the bar at 22) still at the origin, each on its own UV cell.
bool Bank167(ToolBankWriter* bank, bool textures) {
    constexpr int32_t kFirstGlyph = 12, kLastGlyph = 22;
    const int32_t size = kSampleCreditGlyphSize;
    for (int32_t item = 0; item < 80; ++item) {
        if (item >= kFirstGlyph && item <= kLastGlyph) {
            bank->Add(
                0, TOOL_DBLK_BANK_TAG,
                QuadScene(1, kSampleCreditFrames, 0.0f, 0.0f, size, size, 0xFFFFFFFFu, 0.0f, 1 + item - kFirstGlyph));
            continue;
        }
        const float x = static_cast<float>(20 + (item % 16) * 70);
        const float y = static_cast<float>(20 + (item / 16) * 70);
        AddQuad(bank, 1, kSampleCreditFrames, x, y, size, size,
                ToolRgba(ToolSampleQuadRed(item), kSampleQuadGreen, kSampleQuadBlue, 255));
    }
    bank->Add(0, TOOL_DBLK_BANK_TAG, CreditList());
    AddCreditImage(bank, textures);
    return true;
}

// The guide's morph model; models and morphs need the graphics system, so
// without it three plain entries hold their places.
bool Bank192(ToolBankWriter* bank, bool textures) {
    if (!textures) {
        for (int32_t entry = 0; entry < 3; ++entry) bank->Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
        return true;
    }
    bank->Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
    XggldMotionWriter morph;
    morph.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_CLAMP);
    morph.SetRange(0.0f, kSampleExplanationMorphFrames);
    morph.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0.0f, kSampleExplanationMorphFrames, 0.0f,
                     kSampleExplanationMorphFrames,
                     std::vector<XggldKeyF1>{{0.0f, 0.0f}, {kSampleExplanationMorphFrames, 1.0f}});
    bank->Add(0, "HMMT", XggldWriteMorphMotionFile(morph));
    XggldMorphTargetWriter targets(1);
    std::vector<uint8_t> positions(8 * 12);
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? 0.75f : -0.75f, (i & 2) ? 0.75f : -0.75f, (i & 4) ? 0.75f : -0.75f};
        std::memcpy(&positions[size_t(12 * i)], p, 12);
    }
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 8, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, positions);
    bank->Add(0, "HMRT", XggldWriteMorphTargetFile(targets));
    return true;
}

}  // namespace

bool ToolIsSampleAttractBank(int32_t id) {
    return id == 90 || id == 92 || id == 167 || id == 189 || id == 192 || id == 201 || id == 428 || id == 429;
}

bool ToolSampleAttractBank(int32_t id, ToolBankWriter* bank, bool textures) {
    switch (id) {
        case 90:
            return Bank90(bank, textures);
        case 92:
            return Bank92(bank, textures);
        case 167:
            return Bank167(bank, textures);
        case 189:
            return Scenes(bank, textures, 20, kSampleAttractFrames, -1, 0, 3);
        case 192:
            return Bank192(bank, textures);
        case 201:
            return Scenes(bank, textures, 1, kSampleAttractFrames, -1, 0);
        case 428:
        case 429:
            return Scenes(bank, textures, 122, kSampleRankingFrames, 88, kSampleRankingMainFrames);
        default:
            return false;
    }
}
