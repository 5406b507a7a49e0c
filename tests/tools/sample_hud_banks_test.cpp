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
