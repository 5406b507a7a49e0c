// The sample figure drawn through an env under the test's own Xvfb: an
// object entry's callback computes the figure's node matrices under its
// motion from the entry's model-view matrix and draws it with the pass's
// kind mask and the env's draw flags. Without lights (they come with the
// light sets) lit materials show their emission and unlit ones their
// vertex colours; the second motion frame moves the figure.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_env.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_system.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kSize = 64;

struct FigureDraw {
    XggldModel* model;
    XggldMotionData* motion;
    float frame;
    std::vector<float> matrices;
    std::vector<uint32_t> masks;  // the kind mask of every draw
};

int32_t DrawFigure(XgDrawEntry* entry, XgEnv*, int32_t) {
    auto* draw = static_cast<FigureDraw*>(entry->callbackData);
    xggldModelCalcMotionMatrices(draw->matrices.data(), draw->model, draw->motion, draw->frame, entry->ModelView());
    const uint32_t mask = xgGetRenderFlags() & 0x307u;
    const uint64_t flags = xgGetDrawFlags();
    draw->masks.push_back(mask);
    xggldDrawModel(draw->model, draw->matrices.data(), nullptr, mask, static_cast<uint32_t>(flags),
                   static_cast<uint32_t>(flags >> 32));
    return 1;
}

class XggldModelEnvGLTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepthStencil));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        glViewport(0, 0, kSize, kSize);
        glScissor(0, 0, kSize, kSize);
    }

    void TearDown() override {
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    static uint32_t Rgb(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

TEST_F(XggldModelEnvGLTest, FigureDrawnThroughAnEnvAtTwoMotionFrames) {
    testkit::GraphicsSessionOptions options;
    options.width = kSize;
    options.height = kSize;
    options.display = m_Gl.display;
    options.drawable = m_Gl.window;
    options.context = m_Gl.context;
    testkit::GraphicsSession session(options);
    ASSERT_TRUE(session.Ok());
    xggldInit(kSize, kSize);
    xggldResetDrawStateCache();

    XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure()));
    XggldLoadedFile motion(XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    ASSERT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);

    // No camera: the projection stays as set here. x and y in [-4, 4]:
    // pixel = (coordinate + 4) x 8.
    float projection[16];
    xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);

    XgEnv* env = new XgEnv(4);
    XgScreen* screen = new XgScreen;
    xgScreenSetViewport(screen, 0, 0, kSize, kSize);
    env->screen = screen;
    FigureDraw draw{model.Model(), motion.Motion(), 0, std::vector<float>(16 * model.Model()->nodeCount), {}};
    xgEnvGetMatrix(env)->m[14] = -10.0f;
    XgDrawEntry* entry = xgEnvAddObjectEntry(env);
    ASSERT_NE(entry, nullptr);
    entry->callback = DrawFigure;
    entry->callbackData = &draw;
    xgSetClearColor(0, 0, 0);

    const uint32_t red = Rgb(XGGLD_BOX_BODY_RGB), green = Rgb(XGGLD_BOX_HEAD_RGB), blue = Rgb(XGGLD_BOX_ARM_RGB);
    struct Frame {
        float frame;
        uint32_t centre, right, head, left;
    };
    for (const Frame& f : {Frame{0, red, blue, green, blue}, Frame{30, blue, red, 0, 0}}) {
        draw.frame = f.frame;
        draw.masks.clear();
        xgDrawingEnv = env;
        EXPECT_EQ(xgEnvDraw(env, 1, 1), 1);
        xgDrawingEnv = nullptr;
        glFinish();
        // The first pass draws kinds 1 and 4 (body and head), the second
        // kind 2 (the arms), so no pass draws a kind-1 set twice.
        EXPECT_EQ(draw.masks, (std::vector<uint32_t>{0x305, 0x302})) << "frame " << f.frame;
        EXPECT_EQ(Pixel(32, 32), f.centre) << "frame " << f.frame;
        EXPECT_EQ(Pixel(44, 32), f.right) << "frame " << f.frame;
        EXPECT_EQ(Pixel(32, 44), f.head) << "frame " << f.frame;
        EXPECT_EQ(Pixel(20, 32), f.left) << "frame " << f.frame;
        EXPECT_EQ(Pixel(2, 60), 0u);
        xgEnvReset(env);
        xgEnvGetMatrix(env)->m[14] = -10.0f;
        entry = xgEnvAddObjectEntry(env);
        ASSERT_NE(entry, nullptr);
        entry->callback = DrawFigure;
        entry->callbackData = &draw;
    }

    env->screen = nullptr;
    screen->Release();
    delete env;
    xggldModelReleaseBuffers(model.Model());
}

}  // namespace
