// The OCR helper reads the text kit's labels back: light on dark and dark on
// light, a region cut out of a larger picture, and a refusal for a region
// outside the picture.
#include "tests/support/ocr.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/text_raster.h"

namespace {

// A label's ARGB pixels as 0xRRGGBB, the form a window snapshot gives.
std::vector<uint32_t> Rgb(const std::vector<uint32_t>& argb) {
    std::vector<uint32_t> out(argb.size());
    for (size_t i = 0; i < argb.size(); ++i) out[i] = argb[i] & 0xFFFFFFu;
    return out;
}

TEST(OcrTest, ReadsLabelsInEitherContrast) {
    struct Case {
        const char* text;
        uint32_t background, textColor;
    };
    const Case cases[] = {
        {"MAIN BD ID 4F2A-17", 0xFF000000u, 0xFFFFFFFFu},  // white on black, as the screens draw it
        {"CREDIT 2", 0xFFFFFFFFu, 0xFF000000u},            // black on white
        {"GAME OVER", 0xFF102060u, 0xFFFFD000u},           // yellow on navy
    };
    for (const Case& c : cases) {
        ToolLabel label;
        label.text = c.text;
        label.width = 360;
        label.height = 40;
        label.background = c.background;
        label.textColor = c.textColor;
        std::string text;
        ASSERT_TRUE(
            testkit::OcrRegion(Rgb(ToolLabelImage(label)), label.width, 0, 0, label.width, label.height, {}, &text))
            << text;
        EXPECT_EQ(testkit::OcrNormalize(text), c.text) << "raw: " << text;
    }
}

TEST(OcrTest, ReadsOnlyTheRegionAsked) {
    // Two words side by side in one picture; each half reads as its own word.
    ToolLabel left, right;
    left.text = "LEFT";
    right.text = "RIGHT";
    for (ToolLabel* l : {&left, &right}) {
        l->width = 160;
        l->height = 40;
        l->background = 0xFF000000u;
    }
    std::vector<uint32_t> image(320 * 40, 0);
    ToolDrawLabel(&image, 320, 0, 0, left);
    ToolDrawLabel(&image, 320, 160, 0, right);
    testkit::OcrOptions line;
    line.pageMode = 7;
    std::string text;
    ASSERT_TRUE(testkit::OcrRegion(Rgb(image), 320, 160, 0, 160, 40, line, &text)) << text;
    EXPECT_EQ(testkit::OcrNormalize(text), "RIGHT");
    ASSERT_TRUE(testkit::OcrRegion(Rgb(image), 320, -20, 0, 180, 40, line, &text)) << text;  // clipped at the left
    EXPECT_EQ(testkit::OcrNormalize(text), "LEFT");
    EXPECT_FALSE(testkit::OcrRegion(Rgb(image), 320, 400, 0, 50, 40, line, &text));
}

TEST(OcrTest, NormalizesCaseAndWhiteSpace) {
    EXPECT_EQ(testkit::OcrNormalize("  Credit\n 1/2 \n\n"), "CREDIT 1/2");
    EXPECT_EQ(testkit::OcrNormalize(""), "");
}

}  // namespace
