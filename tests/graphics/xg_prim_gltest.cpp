// The core's primitives and debug print on a started graphics system under
// Mesa, read back pixel by pixel: two batches of one primitive keep their
// own textures, and the core's debug print draws the built-in font.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_prim_list.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_texture.h"
#include "graphics/xgld_debug_text.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_base.h"
#include "graphics/scn_scene.h"
#include "tools/dds_writer.h"
#include "tests/graphics/xg_gl_system_fixture.h"

namespace {

// Copies the bytes into heap memory and owns that copy. The extra byte keeps the request above
// zero even for an empty vector. The tests release their textures and call Reap before the block
// goes out of scope, so the data outlives its users.
struct LowBlock {
    explicit LowBlock(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
        data = static_cast<uint8_t*>(KoHeapAlloc(bytes.size() + 1, 0));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~LowBlock() { KoHeapFree(data, 0); }
    uint8_t* data;
    size_t size;
};

// Makes an 8 x 8 image, 64 texels of one ARGB colour, without mipmaps. Wherever the texture is
// sampled the result is the same, so a pixel test does not depend on filtering or exact
// coordinates.
std::vector<uint8_t> SolidDds(uint32_t colour) {
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    desc.mipFlag = false;
    return ToolWriteDds(desc, {std::vector<uint32_t>(64, colour)});
}

class XgPrimGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        // Maps the screen onto the whole window, so the coordinates given to 2D primitives are the
        // pixel positions that Pixel reads back.
        xggldSetScreenMapping(kWidth / 2.0f, kHeight / 2.0f, float(kWidth), float(kHeight));
        xggldSetClipRange(0.1f, 100.0f);
        float p[16];
        xggldMatPerspective(p, 16384, 1.0f, 0.1f, 100.0f);
        xggldSetProjection(p, 0);
        // Blue appears in nothing the tests draw, so a pixel that reads 0x0000FF was left
        // untouched.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Envs need the scene library's heap and node factory.
        m_SceneArea = KoHeapAlloc(1 << 20, 0);
        ASSERT_EQ(m_SceneHeap.Init(m_SceneArea, 1 << 20, 16), 1);
        scnHeapSetCurrent(&m_SceneHeap);
        // The factory is created after the scene heap has been made current. TearDown goes the
        // opposite way.
        m_Factory = new ScnNodeFactory(64);
        scnNodeFactorySetCurrent(m_Factory);
    }
    void TearDown() override {
        // Each object is withdrawn as the current one before it goes away: first the factory, then
        // the heap, and only then the memory under the heap. The base class ends the graphics
        // system last.
        scnNodeFactorySetCurrent(nullptr);
        delete m_Factory;
        scnHeapSetCurrent(nullptr);
        KoHeapFree(m_SceneArea, 0);
        XgGLSystemTest::TearDown();
    }
    ScnHeap m_SceneHeap;
    void* m_SceneArea = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
    // Takes y from the top of the window, while glReadPixels counts rows from the bottom, so y = 0
    // reads row kHeight - 1. The result is packed as 0xRRGGBB without alpha: bytes 255, 0, 0 give
    // 0xFF0000.
    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
};

TEST_F(XgPrimGLTest, TwoBatchesKeepTheirOwnTextures) {
    LowBlock redBlock(SolidDds(0xFFFF0000u)), greenBlock(SolidDds(0xFF00FF00u));
    XgTexture* red = new XgTexture(redBlock.data, redBlock.size);
    XgTexture* green = new XgTexture(greenBlock.data, greenBlock.size);
    ASSERT_FALSE(red->IsConstructFailed());
    ASSERT_FALSE(green->IsConstructFailed());
    XgEnv* env = new XgEnv(8);
    ASSERT_FALSE(env->IsConstructFailed());
    xgCurrentEnv = env;
    // A primitive still open from earlier would make xgPrimBegin return 0.
    ASSERT_EQ(xgPrimGetOpen(), nullptr);

    ASSERT_EQ(xgPrimBegin(), 1);
    ASSERT_EQ(xgPrimSetType(3, 0), 1);
    const uint32_t white = 0xFFFFFFFFu;
    // Covers x0 to x1 and y 0 to 64 with the whole texture, in the order top left, top right,
    // bottom left, bottom right. The vertices are white so that the texture's own colour reaches
    // the pixels.
    auto quad = [&](float x0, float x1) {
        const XgPrimInputVertex v[4] = {
            {x0, 0, -1, 0, 0, white}, {x1, 0, -1, 1, 0, white}, {x0, 64, -1, 0, 1, white}, {x1, 64, -1, 1, 1, white}};
        return xgPrimAddVertices(v, 4, 4, nullptr);
    };
    ASSERT_EQ(xgPrimSetTextureFromList(red, 0), 1);
    ASSERT_EQ(quad(0, 32), 1);
    // The texture changes between two adds of the same open primitive. The first batch must hold
    // on to red, because drawing happens only after both have been added.
    ASSERT_EQ(xgPrimSetTextureFromList(green, 0), 1);
    ASSERT_EQ(quad(32, 64), 1);
    EXPECT_EQ(xgPrimSetTextureFromList(green, 1), 0);  // outside the set
    ASSERT_EQ(xgPrimEnd(), 1);

    // Draws the entry directly in pass 0, which takes every batch, so no camera or screen has to
    // be set up.
    xgDrawPrimEntry(&env->entries[0], env, 0);
    // Samples the middle of each quad. If the batches shared one texture setting, both pixels
    // would have the same colour.
    EXPECT_EQ(Pixel(16, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(48, 32), 0x00FF00u);

    // The global pointer is cleared before the env it refers to is deleted.
    xgCurrentEnv = nullptr;
    delete env;
    red->Release();
    green->Release();
    Reap();
}

TEST_F(XgPrimGLTest, TheCoreDebugPrintDrawsTheFont) {
    ASSERT_EQ(xgDebugPrintIsOn(), 1);
    xgDebugPrintSetWidth(8);
    xgDebugPrintSetHeight(8);
    xgDebugPrintSetColor(0xFFFFFFFFu);
    EXPECT_EQ(xgDebugPrintf(16, 24, "%s", "A"), 1);
    xgDebugPrintFlush();
    const uint8_t* image = xggldDebugFontImage();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The font image is 128 texels wide, which makes 16 glyphs of 8 per row. 'A' is code
            // 65 = 4 * 16 + 1, so its texels start at row 4 * 8 and column 8.
            const uint8_t index = image[(4 * 8 + y) * 128 + 8 + x];
            // Index 2 gives white and index 1 black. Any other index is transparent and leaves the
            // blue background.
            const uint32_t expected = index == 2 ? 0xFFFFFFu : index == 1 ? 0x000000u : 0x0000FFu;
            EXPECT_EQ(Pixel(16 + x, 24 + y), expected) << x << "," << y;
        }
    }
}

TEST_F(XgPrimGLTest, AnEnvRenderDrawsPrimitivesAndListsInPixels) {
    XgEnv* env = new XgEnv(8);
    ASSERT_FALSE(env->IsConstructFailed());
    XgScreen* screen = new XgScreen;
    xgScreenSetViewport(screen, 0, 0, kWidth, kHeight);
    env->screen = screen;
    xgCurrentEnv = env;
    // A red 2D quad primitive on the left, a green typed list (code 7, one
    // strip) on the right.
    ASSERT_EQ(xgPrimBegin(), 1);
    xgPrimSetType(4, 0);
    // The quad spans 4 to 28 and the strip below 36 to 60, leaving a gap around x = 32 and a
    // border of 4 pixels where the background must remain.
    const XgPrimVertexEx quad[4] = {
        {4, 4, -1, 0xFFFF0000u}, {28, 4, -1, 0xFFFF0000u}, {4, 60, -1, 0xFFFF0000u}, {28, 60, -1, 0xFFFF0000u}};
    ASSERT_EQ(xgPrimAddVerticesEx(quad, 4, 4, nullptr), 1);
    xgPrimEnd();
    struct PC {
        float x, y, z;
        uint32_t color;
    };
    // A depth of -0.001 is nearer than the near plane at 0.1. The strip shows only because 2D
    // lists are pushed back to the near limit when drawn.
    const PC strip[4] = {{36, 4, -0.001f, 0xFF00FF00u},
                         {60, 4, -0.001f, 0xFF00FF00u},
                         {36, 60, -0.001f, 0xFF00FF00u},
                         {60, 60, -0.001f, 0xFF00FF00u}};
    ASSERT_EQ(xgDrawPrimList7(strip, 4, 0), 1);
    xgCurrentEnv = nullptr;

    // Uses the same blue as SetUp, so the gaps read blue even if the render clears the window
    // again.
    xgSetClearColor(0.0f, 0.0f, 1.0f);
    xgDrawingEnv = env;
    EXPECT_EQ(xgEnvDraw(env, 1, 1), 1);
    xgDrawingEnv = nullptr;
    glFinish();
    EXPECT_EQ(Pixel(16, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(48, 32), 0x00FF00u);
    EXPECT_EQ(Pixel(32, 32), 0x0000FFu);
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu);

    // Detaches the screen before it is released, so the env holds no pointer to it when it is
    // deleted.
    env->screen = nullptr;
    screen->Release();
    delete env;
    Reap();
}

}  // namespace
