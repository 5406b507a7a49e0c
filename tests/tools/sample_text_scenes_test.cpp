// Scenes whose pictures are cells of a text atlas: read back through the
// scene library, each animation (or frame) of a glyph or pattern scene
// shows the atlas cell it stands for, and a quad scene its one cell.
#include <gtest/gtest.h>

#include "scene/scne_data.h"
#include "tools/sample_text_scenes.h"
#include "tools/scne_writer.h"

namespace {

// The UV rectangle the first part shows in an animation at a frame.
struct Shown {
    bool found = false;
    float uv[4] = {};
};
Shown ShownAt(const ScneScene& scene, const ScneTexList& list, int32_t animation, float frame) {
    Shown shown;
    const ScneCell* cell = scene.GetLayer(0)->GetCellList().GetCell(0);
    const ScneTrack* track = scene.GetAnimation(animation)->FindTrack(1);
    if (!cell || !track) return shown;
    int32_t texture = -1;
    shown.found = track->pattern.EvaluatePattern(shown.uv, &texture, &list, cell->patterns, cell->patternCount, frame);
    return shown;
}

class SampleTextScenesTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* text : {"0", "1", "2", "3"}) cells_.push_back(atlas_.Add(ToolSampleLabel(text, 16, 20, 0)));
        const std::vector<uint8_t> texc = ToolWriteTexc({atlas_.Texture(0, "test")});
        ASSERT_TRUE(list_.Load(texc.data(), texc.size()));
    }
    void ExpectCell(const Shown& shown, int32_t cell) {
        ASSERT_TRUE(shown.found);
        const ToolScneTexture texture = atlas_.Texture(0, "test");
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(shown.uv[k], texture.cells[static_cast<size_t>(cell)].uv[k]);
    }
    ToolTextAtlas atlas_;
    std::vector<int32_t> cells_;
    ScneTexList list_;
};

TEST_F(SampleTextScenesTest, AGlyphScenesAnimationNShowsTheNthCell) {
    // In an order other than the atlas's, so that a scene that shows cell n
    // for animation n is caught.
    const std::vector<int32_t> order = {cells_[2], cells_[0], cells_[3], cells_[1]};
    const std::vector<uint8_t> block = ToolAtlasGlyphScene(5.0f, 6.0f, 16, 20, order, 30);
    ScneScene scene(block.data(), block.size());
    ASSERT_EQ(scene.GetAnimationCount(), 4);
    for (int32_t a = 0; a < 4; ++a) {
        SCOPED_TRACE(a);
        ExpectCell(ShownAt(scene, list_, a, 0.0f), order[static_cast<size_t>(a)]);
        ExpectCell(ShownAt(scene, list_, a, 29.0f), order[static_cast<size_t>(a)]);
    }
    const ScnePart* part = scene.GetLayer(0)->GetPartList().GetPart(0);
    EXPECT_FLOAT_EQ(part->x, 5.0f);
    EXPECT_FLOAT_EQ(part->y, 6.0f);
}

TEST_F(SampleTextScenesTest, APatternScenesFrameShowsItsCellAndHoldsTheLast) {
    // A counter: frame f shows cells[f]; a second animation one still cell.
    ToolPatternAnimation count{10, {cells_[3], cells_[2], cells_[1], cells_[0]}};
    ToolPatternAnimation still{10, {cells_[1]}};
    const std::vector<uint8_t> block = ToolAtlasPatternScene(0.0f, 0.0f, 16, 20, {count, still});
    ScneScene scene(block.data(), block.size());
    ASSERT_EQ(scene.GetAnimationCount(), 2);
    // Each distinct cell is one pattern, however often it is shown.
    EXPECT_EQ(scene.GetLayer(0)->GetCellList().GetCell(0)->patternCount, 4);
    struct Case {
        int32_t animation;
        float frame;
        int32_t cell;
    };
    const Case cases[] = {{0, 0.0f, cells_[3]}, {0, 1.0f, cells_[2]}, {0, 2.5f, cells_[1]}, {0, 3.0f, cells_[0]},
                          {0, 9.0f, cells_[0]}, {1, 0.0f, cells_[1]}, {1, 7.0f, cells_[1]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "animation " << c.animation << " frame " << c.frame);
        ExpectCell(ShownAt(scene, list_, c.animation, c.frame), c.cell);
    }
}

TEST_F(SampleTextScenesTest, AQuadSceneShowsItsCellInTheGivenColour) {
    const std::vector<uint8_t> block = ToolAtlasQuadScene(10.0f, 20.0f, 64, 32, cells_[2], 2, 40, 0xFF0080FFu, 1.0f);
    ScneScene scene(block.data(), block.size());
    ASSERT_EQ(scene.GetAnimationCount(), 2);
    const ScneCell* cell = scene.GetLayer(0)->GetCellList().GetCell(0);
    EXPECT_EQ(cell->uvCellIndex, cells_[2]);
    EXPECT_EQ(cell->width, 64);
    EXPECT_EQ(cell->height, 32);
    for (const uint32_t corner : cell->corners) EXPECT_EQ(corner, 0xFF0080FFu);
    EXPECT_EQ(ToolArgbOf(ToolRgba(0x11, 0x22, 0x33, 0x44)), 0x44112233u);
}

// A picture that opens and closes by fading, and one that hides part way:
// the colour runs from the animation's first colour to its end colour, the
// hide key holds from its frame on.
TEST_F(SampleTextScenesTest, AQuadScenesFadesAndHideRunAsKeyed) {
    ToolQuadMotion motion;
    motion.place = true;
    motion.colours = {ToolRgba(255, 255, 255, 0), ToolRgba(255, 255, 255, 255)};
    motion.endColours = {ToolRgba(255, 255, 255, 255), ToolRgba(255, 255, 255, 0)};
    motion.hideFrom = 30;
    const std::vector<uint8_t> block =
        ToolQuadScene(0.0f, 0.0f, 16, 16, cells_[0], 0xFFFFFFFFu, ToolLengths(2, 40), motion);
    ScneScene scene(block.data(), block.size());
    ASSERT_EQ(scene.GetAnimationCount(), 2);
    struct Case {
        int32_t animation;
        float frame;
        uint32_t alpha;
        int32_t hidden;
    };
    const Case cases[] = {{0, 0.0f, 0, 0},    {0, 20.0f, 127, 0}, {0, 29.0f, 185, 0},
                          {0, 40.0f, 255, 1}, {1, 0.0f, 255, 0},  {1, 40.0f, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "animation " << c.animation << " frame " << c.frame);
        const ScneTrack* track = scene.GetAnimation(c.animation)->FindTrack(1);
        ASSERT_NE(track, nullptr);
        uint32_t colour = 0;
        ASSERT_TRUE(track->color.Evaluate(&colour, c.frame));
        EXPECT_NEAR(static_cast<double>(colour >> 24), static_cast<double>(c.alpha), 2.0);
        int32_t hidden = -1;
        ASSERT_TRUE(track->hide.Evaluate(&hidden, c.frame));
        EXPECT_EQ(hidden, c.hidden);
    }
}

}  // namespace
