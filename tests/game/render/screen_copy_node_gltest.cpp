// The screen-copy node under Mesa: a rectangle starting left of the buffer
// is cut at x = 0 and copied into the registered texture at the same place.
#include <cstdint>
#include <vector>

#include "game/render/screen_copy_node.h"
#include "graphics/xgld_view.h"
#include "scene/scn_system.h"
#include "tests/graphics/xg_gl_system_fixture.h"

namespace {

class ScreenCopyGLTest : public XgGLSystemTest {};

TEST_F(ScreenCopyGLTest, ACopyFromLeftOfTheBufferStartsAtColumnZero) {
    void* area = KoHeapAllocAlign(1 << 20, 64, 0);
    ASSERT_NE(area, nullptr);
    scnSystemInit(area, 1 << 20);
    constexpr int kTexWidth = 128, kTexHeight = 4;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<uint8_t> black(kTexWidth * kTexHeight * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexWidth, kTexHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    XggldTexEntry entry{name, {0, 0, 0}};
    scnIdTableAdd(&entry, 41, 1);

    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ScnScreenCopyNode node;
    node.m_TextureId = 41;
    node.m_Width = kTexWidth;
    node.m_Height = kTexHeight;
    glBindTexture(GL_TEXTURE_2D, name);
    node.Copy(-20.0f, 0.0f, 100.0f, float(kTexHeight));
    glFinish();

    std::vector<uint8_t> texels(kTexWidth * kTexHeight * 4, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Columns 0 to 79 were written (the window's 64 are white), 80 on kept.
    for (int x : {0, 30, 63}) EXPECT_EQ(texels[4 * x], 255) << x;
    for (int x : {80, 100, 127}) EXPECT_EQ(texels[4 * x], 0) << x;

    scnIdTableRemove(41);
    glDeleteTextures(1, &name);
    scnSystemExit();
    KoHeapFree(area, 0);
}

}  // namespace
