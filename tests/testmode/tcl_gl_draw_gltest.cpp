#include "testmode/tcl_gl_draw.h"
#include "testmode/tcl_monitor_test.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/machine/backup_mgr.h"
#include "platform/system_paths.h"
#include "tests/support/temp_dirs.h"
#include "tools/tga_writer.h"
// X11's macros clash with other headers: last.
#include "tests/support/gl_window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 960;  // 4:3: 80 x 30 cells of 16 x 32
constexpr int kCellW = 16, kCellH = 32;

class TclGlDrawTest : public testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = PlatformGetSystemRoot();
        PlatformSetSystemRoot(dirs_.Root());
        const std::string boot = dirs_.Root() + "/usr/lib/boot/";
        ASSERT_TRUE(ToolWriteBinaryFile(boot + "TAMO_KakuGothic-DB-Roman_12.tga",
                                        ToolTgaBytes(ToolSampleFontImage(kCellW, kCellH))));
        ASSERT_TRUE(
            ToolWriteBinaryFile(boot + "TAMO_KakuGothic-DB-Roman_12.abc", ToolAbcBytes(ToolSampleFontGlyphs())));
        ToolTgaImage cursor;
        cursor.width = cursor.height = 16;
        cursor.bitsPerPixel = 32;
        for (int i = 0; i < 256; ++i) cursor.pixels.insert(cursor.pixels.end(), {255, 0, 0, 255});
        ASSERT_TRUE(ToolWriteBinaryFile(dirs_.Fs() + "/texture/cursor.tga", ToolTgaBytes(cursor)));
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previousCwd_ = cwd;
        ASSERT_EQ(chdir(dirs_.Run().c_str()), 0);
        CBackupMgr::Create(kWidth, kHeight);
        ASSERT_TRUE(gl_.Open(kWidth, kHeight, testkit::kGlColour));
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        gl_.Close();
        CBackupMgr::Create(0, 0);
        PlatformSetSystemRoot(previousRoot_);
        if (!previousCwd_.empty()) {
            EXPECT_EQ(chdir(previousCwd_.c_str()), 0);
        }
    }

    // Screen pixel (x, y from the top) as 0xRRGGBB.
    uint32_t Pixel(int x, int y) {
        uint8_t rgba[4];
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return static_cast<uint32_t>(rgba[0]) << 16 | rgba[1] << 8 | rgba[2];
    }

    // Checks the sample glyph of code drawn in white at the cell's pixel
    // corner (x, y). A screen pixel's centre falls between two texels each
    // way, and the quad's texture rectangle is a texel short at the bottom
    // (and at the right of '5'), so a pixel is a mean of texels up to two
    // before it: where all of them are inked the pixel is white, where none
    // is it is not; pixels at an edge of the letter are not judged.
    void ExpectGlyph(int code, int x, int y) {
        int inked = 0, blank = 0;
        for (int py = 0; py < kCellH; ++py) {
            for (int px = 0; px < kCellW; ++px) {
                int least = 255, most = 0;
                for (int ty = py - 2; ty <= py; ++ty) {
                    for (int tx = px - 2; tx <= px; ++tx) {
                        const int c = ToolSampleFontCoverage(code, tx, ty, kCellW, kCellH);
                        least = std::min(least, c);
                        most = std::max(most, c);
                    }
                }
                const uint32_t red = Pixel(x + px, y + py) >> 16;
                if (least >= 128) {
                    ++inked;
                    EXPECT_GT(red, 110u) << "code " << code << " pixel " << px << "," << py;
                } else if (most == 0) {
                    ++blank;
                    EXPECT_LT(red, 60u) << "code " << code << " pixel " << px << "," << py;
                }
            }
        }
        // A letter's strokes and the ground around them were both seen.
        EXPECT_GT(inked, 2) << "code " << code;
        EXPECT_GT(blank, kCellW * kCellH / 3) << "code " << code;
    }

    testkit::TempDirs dirs_;
    testkit::GlWindow gl_;
    std::string previousRoot_;
    std::string previousCwd_;
};

TEST_F(TclGlDrawTest, InitTakesTheScreenAndLoadsTheFont) {
    TCL_GL_DRAW draw;
    EXPECT_EQ(TclGetCurrentGlDraw(), &draw);
    EXPECT_EQ(TclGetCurrentDraw(), &draw);
    testing::internal::CaptureStdout();
    draw.Init(0);
    // Only the logo is missing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error could not open texture file\n");
    EXPECT_NE(draw.GetFontTexture().name, 0u);
    EXPECT_EQ(draw.GetFontTexture().pixels, nullptr);  // freed after upload
    EXPECT_EQ(draw.GetCharWidth(), kCellW);
    EXPECT_EQ(draw.GetCharHeight(), kCellH);
    EXPECT_EQ(draw.GetRowsAsSeen(), 30);
    EXPECT_EQ(draw.GetTextWidth("ABCD"), 4 * kCellW);
    EXPECT_EQ(draw.GetGlyphs()[1].b, 1);
}

// The font's image cut short: the log names the file, and the words go to
// the built-in debug font instead of white blocks from a texture never made.
TEST_F(TclGlDrawTest, AFontImageThatCannotBeReadFallsBackToTheDebugFont) {
    const std::string font = dirs_.Root() + "/usr/lib/boot/TAMO_KakuGothic-DB-Roman_12.tga";
    const std::vector<uint8_t> bytes = ToolTgaBytes(ToolSampleFontImage(kCellW, kCellH));
    ASSERT_TRUE(ToolWriteBinaryFile(font, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)));
    TCL_GL_DRAW draw;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    draw.Init(0);
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(draw.UsesDebugFont());
    EXPECT_NE(said.find(font), std::string::npos) << said;
    // No quad of the font's texture: the cell keeps its ground.
    draw.DrawText({2, 3}, "AB", 0xFFFFFFFFu, 0, 0);
    EXPECT_EQ(Pixel(2 * kCellW + kCellW / 2, 3 * kCellH + kCellH / 2), 0x0000FFu);
}

TEST_F(TclGlDrawTest, TextIsDrawnGlyphByGlyphInCells) {
    TCL_GL_DRAW draw;
    testing::internal::CaptureStdout();
    draw.Init(0);
    testing::internal::GetCapturedStdout();
    draw.DrawText({2, 3}, "A5~", 0xFFFFFFFFu, 0, 0);
    ExpectGlyph('A', 2 * kCellW, 3 * kCellH);
    ExpectGlyph('5', 3 * kCellW, 3 * kCellH);
    ExpectGlyph('~', 4 * kCellW, 3 * kCellH);
    // Line feeds start a new row at the text's x.
    draw.DrawString(10 * kCellW, 6 * kCellH, 0xFFFFFFFFu, "B\nC");
    ExpectGlyph('B', 10 * kCellW, 6 * kCellH);
    ExpectGlyph('C', 10 * kCellW, 7 * kCellH);
    // Centred on the 80 columns: "XY" at column 39.
    draw.DrawText({0, 9}, "XY", 0xFFFFFFFFu, 3, 0);
    ExpectGlyph('X', 39 * kCellW, 9 * kCellH);
}

TEST_F(TclGlDrawTest, CodesWithoutAGlyphDrawNothing) {
    TCL_GL_DRAW draw;
    testing::internal::CaptureStdout();
    draw.Init(0);
    testing::internal::GetCapturedStdout();
    const char text[] = {'\x01', '\xC8', '\xFF', 'A', 0};
    draw.DrawText({0, 1}, text, 0xFFFFFFFFu, 0, 0);
    for (int x = 0; x < 3 * kCellW; ++x) {
        for (int y = kCellH; y < 2 * kCellH; y += 3) ASSERT_EQ(Pixel(x, y), 0x0000FFu) << x << "," << y;
    }
    ExpectGlyph('A', 3 * kCellW, kCellH);
}

TEST_F(TclGlDrawTest, BoxesShadowsAndTheLightingStateAroundDrawing) {
    TCL_GL_DRAW draw;
    testing::internal::CaptureStdout();
    draw.Init(0);
    testing::internal::GetCapturedStdout();
    const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    draw.DrawBox(100, 100, 200, 150, 0x00FF00FFu);
    EXPECT_EQ(Pixel(150, 125), 0x00FF00u);
    EXPECT_EQ(Pixel(99, 125), 0x0000FFu);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    float after[4];
    glGetLightfv(GL_LIGHT1, GL_AMBIENT, after);
    EXPECT_EQ(after[1], 0.5f);
    glDisable(GL_LIGHTING);

    // Attribute 2: a black box behind the text, the width of the text.
    draw.DrawText({20, 10}, "  ", 0xFFFFFFFFu, 0, 2);
    EXPECT_EQ(Pixel(20 * kCellW + 5, 10 * kCellH + 5), 0x000000u);
    EXPECT_EQ(Pixel(22 * kCellW + 5, 10 * kCellH + 5), 0x0000FFu);

    draw.FillScreen();
    EXPECT_EQ(Pixel(640, 480), 0x4B4B4Bu);
    draw.DrawCursor(300, 300);
    EXPECT_EQ(Pixel(300, 300), 0xFF0000u);
    EXPECT_EQ(Pixel(300 + 9, 300), 0x4B4B4Bu);
}

// The logo centred on the screen at its own size, first file row at the
// top; DrawImage stretches a texture over a rectangle; without a logo file
// nothing is drawn.
TEST_F(TclGlDrawTest, TheLogoAndImagesDrawTheirTextures) {
    {
        TCL_GL_DRAW draw;
        testing::internal::CaptureStdout();
        draw.Init(0);
        testing::internal::GetCapturedStdout();
        draw.DrawLogo();
        EXPECT_EQ(Pixel(640, 480), 0x0000FFu);
    }
    ToolTgaImage logo;
    logo.width = 64;
    logo.height = 32;
    logo.bitsPerPixel = 24;
    logo.runLength = true;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            logo.pixels.insert(logo.pixels.end(), {static_cast<uint8_t>(y < 16 ? 255 : 0),
                                                   static_cast<uint8_t>(y < 16 ? 0 : 255), 0});
        }
    }
    ASSERT_TRUE(ToolWriteBinaryFile(dirs_.Root() + "/usr/lib/boot/logo.tga", ToolTgaBytes(logo)));
    TCL_GL_DRAW draw;
    testing::internal::CaptureStdout();
    draw.Init(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(draw.GetLogoTexture().name, 0u);
    draw.DrawLogo();
    // (608, 464) to (672, 496) on the 1280 x 960 screen.
    EXPECT_EQ(Pixel(640, 470), 0xFF0000u);
    EXPECT_EQ(Pixel(609, 490), 0x00FF00u);
    EXPECT_EQ(Pixel(670, 490), 0x00FF00u);
    EXPECT_EQ(Pixel(605, 480), 0x0000FFu);
    EXPECT_EQ(Pixel(640, 499), 0x0000FFu);
    // Stretched to 200 x 100 from (100, 100): red down to y 150, then green.
    draw.DrawImage(draw.GetLogoTexture(), 100, 100, 300, 200);
    EXPECT_EQ(Pixel(120, 110), 0xFF0000u);
    EXPECT_EQ(Pixel(290, 140), 0xFF0000u);
    EXPECT_EQ(Pixel(290, 190), 0x00FF00u);
    EXPECT_EQ(Pixel(302, 150), 0x0000FFu);
}

TEST_F(TclGlDrawTest, MonitorGradationOnA640By480Screen) {
    CBackupMgr::Create(640, 480);
    TCL_GL_DRAW draw;
    testing::internal::CaptureStdout();
    draw.Init(0);
    testing::internal::GetCapturedStdout();
    // The screen is the window's top left 640 x 480 pixels.
    glViewport(0, kHeight - 480, 640, 480);
    TCL_GRADATION_TEST_MENU page;
    page.Draw({0, 0});
    // Steps of 13 pixels from x 112, bars of 80 pixels from y 80.
    const int top = 0;
    struct Case {
        int bar, step;
        uint32_t colour;
    } cases[] = {{0, 0, 0x000000},  {0, 16, 0x830000}, {0, 31, 0xFF0000},
                 {1, 16, 0x008300}, {2, 31, 0x0000FF}, {3, 16, 0x838383}};
    for (const Case& c : cases) {
        const int x = 112 + c.step * 13 + 6, y = 80 + c.bar * 80 + 40;
        EXPECT_EQ(Pixel(x, top + y), c.colour) << "bar " << c.bar << " step " << c.step;
        // Both edge columns of the step have the step's colour.
        EXPECT_EQ(Pixel(112 + c.step * 13, top + y), c.colour);
        EXPECT_EQ(Pixel(112 + c.step * 13 + 12, top + y), c.colour);
    }
}

}  // namespace
