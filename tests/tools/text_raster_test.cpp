// Text drawn into sample pictures: a label puts its words inside its panel
// (shrunk to fit, never cut at the edges), and an atlas keeps each picture
// in its own UV cell.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/text_raster.h"

namespace {

// The bounding box of pixels of the colour in a w-wide image; -1s when none.
struct Box {
    int32_t left = -1, top = -1, right = -1, bottom = -1;
};
Box FindColour(const std::vector<uint32_t>& image, int32_t w, uint32_t colour) {
    Box box;
    const int32_t h = static_cast<int32_t>(image.size()) / w;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (image[static_cast<size_t>(y * w + x)] != colour) continue;
            box.left = box.left < 0 ? x : std::min(box.left, x);
            box.top = box.top < 0 ? y : std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

TEST(TextRasterTest, TheFontIsInstalled) { ASSERT_TRUE(ToolTextFontAvailable()); }

TEST(TextRasterTest, LabelsFitTheirWordsInsideTheFrame) {
    struct Case {
        const char* text;
        int32_t w, h;
    };
    // A short word, a long line that must shrink, two lines, a tiny digit cell.
    const Case cases[] = {
        {"STORY", 300, 80}, {"PRESS START BUTTON", 120, 60}, {"MAIN BD ID\nAAGX", 200, 60}, {"7", 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ToolLabel label;
        label.text = c.text;
        label.width = c.w;
        label.height = c.h;
        label.background = 0xFF000080u;
        label.frameColor = 0xFFFF0000u;
        label.frame = c.w >= 64 ? 3 : 0;
        label.textColor = 0xFFFFFFFFu;
        const std::vector<uint32_t> image = ToolLabelImage(label);
        ASSERT_EQ(image.size(), static_cast<size_t>(c.w * c.h));
        const Box text = FindColour(image, c.w, 0xFFFFFFFFu);
        ASSERT_GE(text.left, 0) << "no text drawn";
        EXPECT_GE(text.left, label.frame);
        EXPECT_GE(text.top, label.frame);
        EXPECT_LT(text.right, c.w - label.frame);
        EXPECT_LT(text.bottom, c.h - label.frame);
        // The words take a fair part of the panel, not a speck.
        EXPECT_GT(text.bottom - text.top + 1, c.h / (std::string(c.text).find('\n') == std::string::npos ? 5 : 3));
        if (label.frame > 0) EXPECT_EQ(image[0], 0xFFFF0000u);
    }
}

TEST(TextRasterTest, DifferentCharactersDrawDifferentPictures) {
    std::vector<std::vector<uint8_t>> seen;
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-/")) {
        const ToolTextImage image = ToolRenderTextLine(std::string(1, c), 24);
        ASSERT_GT(image.width, 0);
        EXPECT_TRUE(std::find(seen.begin(), seen.end(), image.coverage) == seen.end()) << c;
        seen.push_back(image.coverage);
    }
}

TEST(TextRasterTest, AtlasCellsHoldTheirPicturesApart) {
    ToolTextAtlas atlas(128);
    std::vector<uint32_t> red(40 * 30, 0xFFFF0000u), green(100 * 50, 0xFF00FF00u);
    EXPECT_EQ(atlas.AddPixels(40, 30, red), 0);
    EXPECT_EQ(atlas.AddPixels(100, 50, green), 1);  // does not fit beside the first: next shelf
    const std::vector<uint32_t> image = atlas.Image();
    ASSERT_EQ(image.size(), static_cast<size_t>(atlas.Width() * atlas.Height()));
    const ToolScneTexture texture = atlas.Texture(0, "text");
    ASSERT_EQ(texture.cells.size(), 2u);
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u};
    for (size_t i = 0; i < 2; ++i) {
        const ToolScneUvCell& cell = texture.cells[i];
        // Every texel whose centre lies inside the cell's UV box is the picture's.
        for (int32_t y = 0; y < atlas.Height(); ++y)
            for (int32_t x = 0; x < atlas.Width(); ++x) {
                const float u = (x + 0.5f) / atlas.Width(), v = (y + 0.5f) / atlas.Height();
                if (u < cell.uv[0] || u > cell.uv[2] || v < cell.uv[1] || v > cell.uv[3]) continue;
                ASSERT_EQ(image[static_cast<size_t>(y * atlas.Width() + x)], colours[i])
                    << i << " at " << x << "," << y;
            }
    }
    EXPECT_FALSE(atlas.Dds().empty());
}

// An image wider than the atlas keeps its left columns row by row: a
// vertical stripe stays vertical (a sheared copy would slant it and carry the
// right part's pixels into the next rows).
TEST(TextRasterTest, AnOverWideImageIsCutNotSheared) {
    ToolTextAtlas atlas(64);
    constexpr int32_t kW = 100, kH = 20;
    std::vector<uint32_t> image(static_cast<size_t>(kW * kH), 0xFF0000FFu);
    for (int32_t y = 0; y < kH; ++y) {
        image[static_cast<size_t>(y * kW + 10)] = 0xFFFF0000u;  // the stripe, in the kept part
        for (int32_t x = 64; x < kW; ++x) image[static_cast<size_t>(y * kW + x)] = 0xFF00FF00u;  // cut away
    }
    ASSERT_EQ(atlas.AddPixels(kW, kH, image), 0);
    const ToolScneTexture texture = atlas.Texture(0, "text");
    ASSERT_EQ(texture.cells.size(), 1u);
    const int32_t width = atlas.Width();
    const std::vector<uint32_t> atlasImage = atlas.Image();
    const Box stripe = FindColour(atlasImage, width, 0xFFFF0000u);
    ASSERT_GE(stripe.left, 0);
    EXPECT_EQ(stripe.left, stripe.right);
    EXPECT_EQ(stripe.bottom - stripe.top + 1, kH);
    EXPECT_EQ(FindColour(atlasImage, width, 0xFF00FF00u).left, -1);
}

}  // namespace
