// The immediate primitives and the debug text against Mesa under the test's
// own Xvfb, read back pixel by pixel: a 2D quad given in pixels covers
// exactly those pixels, two runs keep their own textures, and a character
// printed at a cell shows the built-in font's glyph there.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_debug_text.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_prim.h"
#include "graphics/xgld_view.h"

// Last: the X11 headers bring macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

// Primitives and debug text are drawn through a real GL context into a small square window, and
// the resulting colours are read back. The fixture loads the entry points, opens the window,
// resets the primitive state, sets up the projection and clears to blue, so an untouched pixel
// reads 0x0000FF. Tests then choose state, begin a run, draw quads in pixel coordinates and end
// the run before most readings. Viewport, window and primitive setup share this one size, which
// keeps a drawing unit equal to a pixel.
constexpr int kSize = 64;

class XggldPrimGLTest : public testing::Test {
protected:
    void SetUp() override {
        // The entry table is global and is about to be refilled, so a copy is kept for TearDown to
        // put back for later tests.
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepth));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        xggldInit(kSize, kSize);
        xggldPrimReset();
        glViewport(0, 0, kSize, kSize);
        // The same near and far distances go into the projection below; 2D runs are tested against
        // this range, so the two must agree.
        xggldSetClipRange(0.1f, 100.0f);
        float p[16];
        xggldMatPerspective(p, 16384, 1.0f, 0.1f, 100.0f);
        xggldSetProjection(p, 0);
        glClearColor(0, 0, 1, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override {
        m_Gl.Close();
        xggldPrimReset();
        xgGLTable = m_Saved;
    }

    // Pixel at (x, y) with y growing downwards, as 0xRRGGBB.
    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        // GL counts rows from the bottom, so row y is read at 63 - y: the top row 0 is GL row 63.
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }

    static uint32_t MakeTexture(uint32_t rgba) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // The colour is split by shifts, red first, so the byte order of the machine does not
        // matter. The caller owns the texture name and deletes it.
        const uint8_t texel[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        return name;
    }

    // The draw call gets only a pointer and a count, so this layout must match the kind given to
    // xggldPrimBegin: position, then colour.
    struct V1 {
        float x, y;
        uint32_t color;
    };
    // Kind 2 appends the texture coordinates after the colour.
    struct V2 {
        float x, y;
        uint32_t color;
        float u, v;
    };
    // A strip quad from (x0, y0) to (x1, y1), kind 1 (coloured) or 2
    // (textured).
    static void Quad(float x0, float y0, float x1, float y1, uint32_t color, float depth, int kind = 1) {
        if (kind == 2) {
            // The corners run in a zigzag, as a strip needs: the first three and the last three
            // vertices form the two triangles that fill the rectangle.
            const V2 v[4] = {
                {x0, y0, color, 0, 0}, {x1, y0, color, 1, 0}, {x0, y1, color, 0, 1}, {x1, y1, color, 1, 1}};
            xggldPrimDrawTriangles(1, v, 4, depth);
        } else {
            const V1 v[4] = {{x0, y0, color}, {x1, y0, color}, {x0, y1, color}, {x1, y1, color}};
            xggldPrimDrawTriangles(1, v, 4, depth);
        }
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

TEST_F(XggldPrimGLTest, A2DQuadInPixelsCoversExactlyThosePixels) {
    xggldPrimBegin(1, 0);
    Quad(10, 12, 30, 40, 0xFF0000FFu, -5.0f);
    xggldPrimEnd();
    for (int y = 8; y < 44; ++y) {
        for (int x = 6; x < 34; ++x) {
            // The edges are half open: x from 10 to 29 and y from 12 to 39 are covered, while
            // column 30 and row 40 stay blue. The loops add a margin of four pixels on each side.
            const bool inside = x >= 10 && x < 30 && y >= 12 && y < 40;
            ASSERT_EQ(Pixel(x, y), inside ? 0xFF0000u : 0x0000FFu) << x << "," << y;
        }
    }
}

TEST_F(XggldPrimGLTest, ARunNearerThanTheNearPlaneIsNotDrawn) {
    xggldPrimBegin(1, 0);
    // At 0.05 from the eye the run is in front of the near distance 0.1 and is dropped. The second
    // quad sits exactly at 0.1 and must appear, so the limit itself is included.
    Quad(0, 0, 64, 64, 0xFF0000FFu, -0.05f);
    EXPECT_EQ(Pixel(32, 32), 0x0000FFu);
    Quad(0, 0, 64, 64, 0x00FF00FFu, -0.1f);
    xggldPrimEnd();
    EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
}

TEST_F(XggldPrimGLTest, AlphaAndAdditiveBlending) {
    // Depth is taken out of play so that only the blend equations decide the colours.
    xggldPrimSetDepthFunc(GL_ALWAYS);
    xggldPrimSetBlendMode(7);  // alpha
    xggldPrimBegin(1, 1);
    Quad(0, 0, 32, 64, 0xFF000080u, -1.0f);
    xggldPrimSetBlendMode(0);  // additive
    xggldPrimBegin(1, 1);
    Quad(32, 0, 64, 64, 0xFF000080u, -1.0f);
    xggldPrimEnd();
    const uint32_t alpha = Pixel(16, 32);
    const uint32_t additive = Pixel(48, 32);
    // An alpha of 0x80 is 128 / 255, so red becomes 128 and the blue background keeps 255 - 128 =
    // 127. The additive half gets the same red but leaves blue at 255. The tolerance of 2 allows
    // for rounding.
    EXPECT_NEAR(double(alpha >> 16), 128.0, 2.0);
    EXPECT_NEAR(double(alpha & 0xFF), 127.0, 2.0);
    EXPECT_NEAR(double(additive >> 16), 128.0, 2.0);
    EXPECT_EQ(additive & 0xFF, 0xFFu);
}

TEST_F(XggldPrimGLTest, TwoRunsKeepTheirOwnTextures) {
    const uint32_t red = MakeTexture(0xFF0000FFu);
    const uint32_t green = MakeTexture(0x00FF00FFu);
    // Room for an 8-byte header and two 16-byte entries. The list is set up in this
    // caller-supplied memory, which therefore has to last until the drawing is done.
    alignas(8) uint8_t memory[8 + 2 * 16] = {};
    XggldTexList* list = nullptr;
    xggldTexListInit(&list, 2, memory);
    list->Entries()[0].name = red;
    list->Entries()[1].name = green;
    xggldPrimSetTexture(list, 0);
    xggldPrimBegin(2, 0);
    // White vertices leave the texel colour unchanged where the texture is multiplied by the
    // vertex colour.
    Quad(0, 0, 32, 64, 0xFFFFFFFFu, -1.0f, 2);
    xggldPrimSetTexture(list, 1);
    xggldPrimBegin(2, 0);
    Quad(32, 0, 64, 64, 0xFFFFFFFFu, -1.0f, 2);
    xggldPrimEnd();
    EXPECT_EQ(Pixel(16, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(48, 32), 0x00FF00u);
    GLuint names[2] = {red, green};
    glDeleteTextures(2, names);
}

TEST_F(XggldPrimGLTest, APrintedCharacterShowsItsGlyph) {
    // The text store belongs to the caller and must stay alive until xggldDebugTextRelease.
    std::vector<uint8_t> store(xggldDebugTextSize(8));
    xggldDebugTextInit(store.data(), 8, nullptr);
    ASSERT_NE(xggldDebugTextFont(), 0u);
    RecordProperty("font_indexed", xggldDebugTextFontIndexed());
    xggldDebugTextSetCharSize(8, 8);
    xggldDebugTextSetColor(0xFFFFFFFFu);
    // With 8 by 8 characters, cell (2, 3) starts at pixel (16, 24), which is where the loop below
    // reads.
    EXPECT_EQ(xggldDebugPrintf(2, 3, "%s", "A"), 1);
    xggldDebugTextDraw();
    EXPECT_EQ(xggldDebugTextCount(), 0);
    const uint8_t* image = xggldDebugFontImage();
    int white = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The image is 128 pixels wide, so it holds 16 glyphs to a row. Row 4, column 1 is 4 *
            // 16 + 1 = 65, the code of A.
            const uint8_t index = image[(4 * 8 + y) * 128 + 1 * 8 + x];
            // Index 2 shows as white and index 1 as black; other indices are transparent and leave
            // the blue background.
            const uint32_t expected = index == 2 ? 0xFFFFFFu : index == 1 ? 0x000000u : 0x0000FFu;
            white += index == 2;
            EXPECT_EQ(Pixel(16 + x, 24 + y), expected) << x << "," << y;
        }
    }
    // Keeps the comparison from passing on an empty glyph.
    EXPECT_GT(white, 8);
    // Around the cell nothing was drawn.
    EXPECT_EQ(Pixel(15, 27), 0x0000FFu);
    EXPECT_EQ(Pixel(24, 27), 0x0000FFu);
    xggldDebugTextRelease();
}

}  // namespace
