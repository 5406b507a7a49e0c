// The entry-point table against Mesa under the test's own Xvfb: loading
// before the window exists, the presence check once a context is current,
// drawing through loaded slots checked by pixel read-back, and a recorder
// installed in a slot.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

class XgGLLoaderGLTest : public testing::Test {
protected:
    static constexpr int kSize = 32;

    void SetUp() override {
        m_Saved = xgGLTable;
        // As the game's launch: the table first, no window, no context.
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColour));
        glViewport(0, 0, kSize, kSize);
    }

    void TearDown() override {
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

TEST_F(XgGLLoaderGLTest, MesaHasEveryRequiredEntryPoint) {
    EXPECT_EQ(xgCheckGLEntryPoints(), 1);
    EXPECT_NE(glActiveTexture, nullptr);
    EXPECT_NE(glCreateShaderObjectARB, nullptr);
    EXPECT_NE(glBindFramebufferEXT, nullptr);
    // The swap-interval slot survives exactly when the screen offers it.
    const char* glx = glXQueryExtensionsString(m_Gl.display, DefaultScreen(m_Gl.display));
    EXPECT_EQ(glXSwapIntervalSGI != nullptr, xgGLExtensionListHas(glx, "GLX_SGI_swap_control") == 1);
}

TEST_F(XgGLLoaderGLTest, DrawsThroughLoadedSlots) {
    ASSERT_EQ(xgCheckGLEntryPoints(), 1);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000FFu);

    // A texture framebuffer made through the extension slots.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(Pixel(5, 9), 0x00FF00FFu);

    // Blend colour (a 1.4 slot) mixes half of a blue quad into the green.
    glEnable(GL_BLEND);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.5f);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glDisable(GL_BLEND);
    const uint32_t mixed = Pixel(5, 9);
    EXPECT_NEAR(double(mixed >> 16 & 0xFF), 128.0, 1.0);
    EXPECT_NEAR(double(mixed >> 8 & 0xFF), 128.0, 1.0);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000FFu);
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

std::vector<GLbitfield> g_Cleared;
decltype(glClear) g_RealClear = nullptr;  // the name is the slot
void RecordClear(GLbitfield mask) {
    g_Cleared.push_back(mask);
    g_RealClear(mask);
}

TEST_F(XgGLLoaderGLTest, ARecorderInASlotSeesEveryCallByName) {
    g_Cleared.clear();
    g_RealClear = glClear;
    glClear = RecordClear;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(g_Cleared, (std::vector<GLbitfield>{GL_COLOR_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
    EXPECT_EQ(Pixel(0, 0), 0x0000FFFFu);  // the recorder forwarded the call
}

}  // namespace
