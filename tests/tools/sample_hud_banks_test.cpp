// The sight's scenes of the HUD sample bank: each picture is centred on its
// scene's origin (where the sight's placement puts the aim point), not hung
// from its top-left corner.
#include <gtest/gtest.h>

#include "scene/scne_data.h"
#include "tools/sample_hud_banks.h"

namespace {

TEST(SampleHudBanks, TheSightsPicturesAreCentredOnTheOrigin) {
    for (const int32_t item : {74, 87, 85, 12, 11}) {
        SCOPED_TRACE(item);
        const std::vector<uint8_t> block = ToolSampleHudScene(item);
        ScneScene scene(block.data(), block.size());
        ASSERT_EQ(scene.GetLayerCount(), 1);
        EXPECT_EQ(scene.GetAnimationCount(), 2);
        const ScneLayer* layer = scene.GetLayer(0);
        const ScnePart* part = layer->GetPartList().GetPart(0);
        const ScneCell* cell = layer->GetCellList().GetCell(0);
        ASSERT_NE(part, nullptr);
        ASSERT_NE(cell, nullptr);
        EXPECT_GT(cell->width, 8);
        EXPECT_EQ(cell->width, cell->height);
        EXPECT_FLOAT_EQ(part->x, -static_cast<float>(cell->width) / 2.0f);
        EXPECT_FLOAT_EQ(part->y, -static_cast<float>(cell->height) / 2.0f);
    }
}

}  // namespace

namespace {

// Every scene of bank 487 that a HUD sprite reads shows a picture of the
// atlas (not its plain white cell 0) or is a coloured bar or icon: no HUD
// part comes out as a white block that means nothing. (The crosshair, 74,
// is cell 0 of the sight's own list, which has no plain cell.)
TEST(SampleHudBanks, NoSceneIsAPlainWhiteQuad) {
    std::vector<int32_t> items;
    for (int32_t item = 0; item <= 109; ++item)
        if (item <= 12 || (item >= 15 && item <= 24) || (item >= 26 && item <= 33) || (item >= 35 && item <= 52) ||
            item == 56 || item == 57 || item == 76 || item == 77 || (item >= 79 && item <= 85) || item == 87 ||
            item >= 92)
            items.push_back(item);
    for (const int32_t item : items) {
        SCOPED_TRACE(item);
        const std::vector<uint8_t> block = ToolSampleHudScene(item);
        ScneScene scene(block.data(), block.size());
        ASSERT_GE(scene.GetLayerCount(), 1);
        const ScneCellList& cells = scene.GetLayer(0)->GetCellList();
        ASSERT_GT(cells.GetCount(), 0);
        for (int32_t i = 0; i < cells.GetCount(); ++i) {
            const ScneCell* cell = cells.GetCell(i);
            const bool plainWhite = cell->uvCellIndex == 0 && (cell->corners[0] & 0xFFFFFFu) == 0xFFFFFFu;
            EXPECT_FALSE(plainWhite) << "cell " << i;
        }
    }
}

// A portrait is a framed panel (part 0) and its name in columns one texel
// wide side by side, each column its own quad: the opponent's plate mirrors
// each quad's picture, which leaves a one-texel column as it was.
TEST(SampleHudBanks, PortraitNamesAreCutIntoOneTexelColumns) {
    for (int32_t item = 94; item <= 109; ++item) {
        SCOPED_TRACE(item);
        const std::vector<uint8_t> block = ToolSampleHudScene(item);
        ScneScene scene(block.data(), block.size());
        const ScneLayer* layer = scene.GetLayer(0);
        ASSERT_NE(layer, nullptr);
        const ScnePartList& parts = layer->GetPartList();
        const ScneCellList& cells = layer->GetCellList();
        ASSERT_GT(parts.GetCount(), 30);
        EXPECT_EQ(cells.GetCell(0)->width, kSampleHudQuad[0]);
        EXPECT_EQ(cells.GetCell(0)->height, kSampleHudQuad[1]);
        for (int32_t i = 1; i < parts.GetCount(); ++i) {
            const ScneCell* cell = cells.GetCell(cells.FindById(parts.GetPart(i)->cellId));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->width, 1) << i;
            if (i > 1) EXPECT_FLOAT_EQ(parts.GetPart(i)->x, parts.GetPart(i - 1)->x + 1.0f) << i;
        }
    }
}

}  // namespace

namespace {

// The operation guides' pictures lie inside the screen wherever the HUD
// places them, on the 1280 x 768 screen and on the 640 x 480 one (the VGA
// layout): the arrows (scenes 29 and 57) at the left and right guide spots,
// the "no cover" marker (scene 38) at the bottom left for the previous cover
// and the bottom right for the next one.
TEST(SampleHudBanks, TheOperationGuidesFitInsideTheScreen) {
    struct Screen {
        float w, h;
        bool vga;
    };
    struct Guide {
        int32_t scene;
        const char* where;
        float x, y;  // placement on the screen
    };
    for (const Screen s : {Screen{1280.0f, 768.0f, false}, Screen{640.0f, 480.0f, true}}) {
        const float spot = s.vga ? 85.0f : 170.0f, guideY = s.vga ? s.h * 0.8463542f : 650.0f;
        const float markerY = s.h - (s.vga ? 59.0f : 118.0f);
        const Guide guides[] = {
            {29, "left arrow", spot, guideY},
            {57, "right arrow", s.w - spot, guideY},
            {38, "no previous cover", s.vga ? 40.0f : 80.0f, markerY},
            {38, "no next cover", s.w - (s.vga ? 50.0f : 100.0f), markerY},
        };
        for (const Guide& g : guides) {
            SCOPED_TRACE(std::string(g.where) + (s.vga ? " on 640 x 480" : " on 1280 x 768"));
            const std::vector<uint8_t> block = ToolSampleHudScene(g.scene);
            ScneScene scene(block.data(), block.size());
            ASSERT_GE(scene.GetLayerCount(), 1);
            const ScneLayer* layer = scene.GetLayer(0);
            const ScnePart* part = layer->GetPartList().GetPart(0);
            const ScneCell* cell = layer->GetCellList().GetCell(0);
            ASSERT_NE(part, nullptr);
            ASSERT_NE(cell, nullptr);
            const float left = g.x + part->x, top = g.y + part->y;
            const float right = left + static_cast<float>(cell->width) * part->scaleX;
            const float bottom = top + static_cast<float>(cell->height) * part->scaleY;
            EXPECT_GE(left, 0.0f);
            EXPECT_GE(top, 0.0f);
            EXPECT_LE(right, s.w);
            EXPECT_LE(bottom, s.h);
        }
    }
}

}  // namespace
