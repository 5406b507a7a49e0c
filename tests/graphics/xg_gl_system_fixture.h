#pragma once

// A graphics system started on a private window and GLX context under the
// test process's own Xvfb (see tests/support/gl_test_main.cpp), for the gl
// tests of the texture and render-target code.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xg_system.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

class XgGLSystemTest : public testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kWidth, kHeight, testkit::kGlColourAlphaDepth));
        glViewport(0, 0, kWidth, kHeight);

        XgConfig config;
        xgSetDefaultConfig(&config, kWidth, kHeight);
        config.textureHeapSize = 4 * 1024 * 1024;
        config.areaESize = 0;
        // The heaps on the block must lie in the low region.
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        ASSERT_NE(m_Block, nullptr);
        ASSERT_EQ(xgInitSystem(m_Gl.display, m_Gl.window, m_Gl.context, &config, m_Block), 1);
        m_Started = true;
    }

    void TearDown() override {
        if (m_Started) xgTermSystem();
        if (m_Block != nullptr) KoHeapFree(m_Block, 0);
        // Renders change the library flag words: back to their initial values.
        xgSetDrawFlags(0, 0, 0x000F0000u, 0);
        xgSetRenderFlags(0, 0x307);
        xgSetKindFilterBypass(1);
        xgSetCullEnable(1);
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    // Runs the object manager's frame step until released handles are gone.
    static void Reap() {
        for (int i = 0; i < 4; ++i) xgEndFrame();
    }

    static GLint TexLevelInt(GLenum target, GLint level, GLenum name) {
        GLint value = 0;
        glGetTexLevelParameteriv(target, level, name, &value);
        return value;
    }
    static GLint TexInt(GLenum target, GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(target, name, &value);
        return value;
    }
    static GLint BoundTexture2D() {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return name;
    }
    // 0xAARRGGBB of the current read buffer at (x, y).
    static uint32_t Pixel(int x, int y) {
        uint32_t value = 0;
        glReadPixels(x, y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &value);
        return value;
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
    void* m_Block = nullptr;
    bool m_Started = false;
};
