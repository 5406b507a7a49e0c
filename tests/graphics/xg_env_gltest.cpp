// An env rendered by Mesa under the test's own Xvfb: a screen's scissor box
// is cleared to the clear colour, pixels outside it stay as they were, and
// two entries whose callbacks fill rectangles are drawn in sort order (the
// later one wins the overlap), each with draw (1) before draw (2).
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/xg_env.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_system.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kSize = 64;

struct Fill {
    const char* name;
    int x0, y0, x1, y1;
    float r, g, b;
};

std::vector<std::string> g_Draws;

int32_t FillRect(XgDrawEntry* entry, XgEnv*, int32_t pass) {
    const Fill* fill = static_cast<const Fill*>(entry->callbackData);
    g_Draws.push_back(std::string(fill->name) + ":" + std::to_string(pass));
    if (pass != 1) return 1;
    glEnable(GL_SCISSOR_TEST);
    glScissor(fill->x0, fill->y0, fill->x1 - fill->x0, fill->y1 - fill->y0);
    glClearColor(fill->r, fill->g, fill->b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return 1;
}

class XgEnvGLTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepthStencil));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        glViewport(0, 0, kSize, kSize);
        glScissor(0, 0, kSize, kSize);
        g_Draws.clear();
    }

    void TearDown() override {
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    static std::vector<int> Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

MATCHER_P3(NearColor, r, g, b, "") {
    const int expected[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        if (arg[i] < expected[i] - 1 || arg[i] > expected[i] + 1) return false;
    }
    return true;
}

TEST_F(XgEnvGLTest, ScreenClearAndEntriesInSortOrder) {
    testkit::GraphicsSessionOptions options;
    options.width = kSize;
    options.height = kSize;
    options.display = m_Gl.display;
    options.drawable = m_Gl.window;
    options.context = m_Gl.context;
    testkit::GraphicsSession session(options);
    ASSERT_TRUE(session.Ok());
    xggldInit(kSize, kSize);

    // Everything white first: what the env must not touch.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    XgEnv* env = new XgEnv(4);
    XgScreen* screen = new XgScreen;
    xgScreenSetViewport(screen, 8, 8, 48, 48);
    env->screen = screen;
    static const Fill kNear = {"near", 10, 10, 30, 30, 1.0f, 0.0f, 0.0f};
    static const Fill kFar = {"far", 20, 20, 40, 40, 0.0f, 1.0f, 0.0f};
    // The far entry is queued first: the sort, not the queue, orders them.
    xgEnvGetMatrix(env)->m[14] = -8.0f;
    XgDrawEntry* far = xgEnvAddPrimEntry(env);
    far->callback = FillRect;
    far->callbackData = const_cast<Fill*>(&kFar);
    xgEnvGetMatrix(env)->m[14] = -2.0f;
    XgDrawEntry* near = xgEnvAddPrimEntry(env);
    near->callback = FillRect;
    near->callbackData = const_cast<Fill*>(&kNear);

    xgSetClearColor(0.1f, 0.1f, 0.3f);
    // Colour mode 1 as the surface renders use it.
    xgDrawingEnv = env;
    EXPECT_EQ(xgEnvDraw(env, 1, 1), 1);
    xgDrawingEnv = nullptr;
    glFinish();

    EXPECT_EQ(g_Draws, (std::vector<std::string>{"near:1", "far:1", "far:2", "near:2"}));
    EXPECT_THAT(Pixel(4, 4), NearColor(255, 255, 255));    // outside the scissor box
    EXPECT_THAT(Pixel(50, 50), NearColor(255, 255, 255));  // outside, past its far corner
    EXPECT_THAT(Pixel(12, 44), NearColor(26, 26, 77));     // cleared, no entry
    EXPECT_THAT(Pixel(12, 12), NearColor(255, 0, 0));      // near only
    EXPECT_THAT(Pixel(25, 25), NearColor(0, 255, 0));      // overlap: the later-sorted far entry
    EXPECT_THAT(Pixel(38, 38), NearColor(0, 255, 0));      // far only
    // The saved viewport and scissor come back.
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, kSize, kSize}));

    env->screen = nullptr;
    screen->Release();
    delete env;
}

}  // namespace
