// The render layers under the test's own Xvfb: selection, the main double
// buffer, the render order with the fade quad after layer 13, and the fade
// read back over layer 13 but not over layer 15.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/xg_framebuffer.h"
#include "graphics/xg_texture.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

struct Fill {
    int x0, y0, x1, y1;  // window pixels from the bottom left
    float r, g, b;
};

int32_t FillRect(XgDrawEntry* entry, XgEnv*, int32_t pass) {
    if (pass != 1) return 1;
    const Fill* fill = static_cast<const Fill*>(entry->callbackData);
    glEnable(GL_SCISSOR_TEST);
    glScissor(fill->x0, fill->y0, fill->x1 - fill->x0, fill->y1 - fill->y0);
    glClearColor(fill->r, fill->g, fill->b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return 1;
}

void Queue(int32_t layer, const Fill* fill) {
    XgEnv* env = CRenderLayerMgr::Select(layer);
    ASSERT_NE(env, nullptr);
    XgDrawEntry* entry = xgEnvAddPrimEntry(env);
    ASSERT_NE(entry, nullptr);
    entry->callback = FillRect;
    entry->callbackData = const_cast<Fill*>(fill);
}

using RenderLayerGLTest = RenderGLTest;

TEST_F(RenderLayerGLTest, SelectionAndReadiness) {
    EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), 4);
    XgEnv* env13 = CRenderLayerMgr::Select(13);
    ASSERT_NE(env13, nullptr);
    EXPECT_EQ(xgCurrentEnv, env13);
    EXPECT_EQ(CRenderLayerMgr::Select(17), nullptr);
    EXPECT_EQ(CRenderLayerMgr::Select(-1), nullptr);
    EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), 13);
    EXPECT_EQ(xgCurrentEnv, env13);
    EXPECT_EQ(CRenderLayerMgr::GetEnv(-1), env13);
    EXPECT_EQ(CRenderLayerMgr::GetEnv(17), nullptr);
    EXPECT_EQ(CRenderLayerMgr::GetEnv(14)->capacity, 16);
    EXPECT_EQ(CRenderLayerMgr::GetEnv(13)->capacity, 1280);
    EXPECT_TRUE(CRenderLayerMgr::IsReady(15));
    EXPECT_FALSE(CRenderLayerMgr::IsReady(16));  // never bound
    EXPECT_EQ(CRenderLayerMgr::GetPostEffectOutputLayer(), 4);
    EXPECT_EQ(CRenderLayerMgr::CreateTargets(4, 64, 64), 1);
    EXPECT_EQ(CRenderLayerMgr::GetColorTarget(4), nullptr);
    CRenderLayerMgr::CreateTargets(1, 64, 64);
    EXPECT_EQ(CRenderLayerMgr::GetColorTarget(1), nullptr);
    EXPECT_NE(CRenderLayerMgr::GetDepthTarget(1), nullptr);
    CRenderLayerMgr::ReleaseTargets(1);
    EXPECT_EQ(CRenderLayerMgr::GetDepthTarget(1), nullptr);
    EXPECT_NE(CRenderLayerMgr::GetCopyTarget(1), nullptr);
    EXPECT_EQ(CRenderLayerMgr::GetCopyTarget(2), nullptr);
}

TEST_F(RenderLayerGLTest, MainBufferAlternatesAfterReset) {
    CRenderLayerMgr::Render(4);
    EXPECT_EQ(CRenderLayerMgr::GetMainColor(), nullptr);  // to the screen before the buffers
    CRenderLayerMgr::ResetMainBuffers();
    XgTextureSurface* first = CRenderLayerMgr::GetMainColor();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(CRenderLayerMgr::IsFadeOverlayEnabled());
    EXPECT_EQ(CRenderLayerMgr::GetFadeQuadColor(), 0u);
    std::vector<XgTextureSurface*> seen;
    for (int frame = 0; frame < 4; ++frame) {
        CRenderLayerMgr::Render(-1);
        seen.push_back(CRenderLayerMgr::GetMainColor());
    }
    EXPECT_NE(seen[0], first);
    EXPECT_EQ(seen[1], first);
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_NE(seen[0], nullptr);
}

TEST_F(RenderLayerGLTest, OrderWithTheFadeAfterLayer13) {
    CRenderLayerMgr::ResetMainBuffers();
    static const Fill kMain = {0, 0, 320, 240, 0.0f, 0.0f, 1.0f};
    // The fade that the reset turns on has alpha 0: a quad that changes no
    // pixel is not drawn.
    Queue(4, &kMain);
    CRenderLayerMgr::Render(-1);
    const std::vector<int32_t> clear = {0,  1,  2,  3,  4, RENDER_TRACE_COMPOSITE + 4, 5, 6, 7, 8, 9, 10,
                                        11, 12, 13, 14, 15};
    EXPECT_EQ(CRenderLayerMgr::GetRenderTrace(), clear);

    CRenderLayerMgr::SetFadeAlpha(0.25f);
    Queue(4, &kMain);
    CRenderLayerMgr::Render(-1);
    const std::vector<int32_t> expected = {0, 1,  2,  3,  4,  RENDER_TRACE_COMPOSITE + 4, 5,  6, 7, 8,
                                           9, 10, 11, 12, 13, RENDER_TRACE_FADE,          14, 15};
    EXPECT_EQ(CRenderLayerMgr::GetRenderTrace(), expected);
}

TEST_F(RenderLayerGLTest, FadeCoversLayer13NotLayer15) {
    ClearWindow(1.0f, 1.0f, 1.0f);
    static const Fill k2D = {0, 0, 160, 240, 0.0f, 1.0f, 0.0f};       // left half green
    static const Fill kFrame = {160, 0, 320, 240, 0.0f, 0.0f, 1.0f};  // right half blue
    Queue(13, &k2D);
    Queue(15, &kFrame);
    CRenderLayerMgr::EnableFadeOverlay();
    CRenderLayerMgr::SetFadeColor(0xFF000000u);
    CRenderLayerMgr::SetFadeAlpha(0.5f);
    EXPECT_EQ(CRenderLayerMgr::GetFadeQuadColor(), 0xFF00007Fu);
    CRenderLayerMgr::Render(-1);
    // Green under half red: (127, 128, 0); the right half stays blue.
    EXPECT_THAT(Pixel(40, 120), NearColor(127, 128, 0));
    EXPECT_THAT(Pixel(280, 120), NearColor(0, 0, 255));

    Queue(13, &k2D);
    Queue(15, &kFrame);
    CRenderLayerMgr::SetFadeAlpha(1.0f);
    CRenderLayerMgr::Render(-1);
    EXPECT_THAT(Pixel(40, 120), NearColor(255, 0, 0));
    EXPECT_THAT(Pixel(280, 120), NearColor(0, 0, 255));
}

// The composite puts every texel of the main picture on its own pixel:
// one-pixel stripes and a single pixel come through exact, with no blend of
// their neighbours; the main buffer keeps its filters for the passes that
// sample it scaled. (Entries of one layer draw in depth order, which equal
// depths leave open: the fills do not overlap.)
TEST_F(RenderLayerGLTest, TheCompositeShowsTheMainPictureTexelForTexel) {
    ClearWindow(0.0f, 0.0f, 0.0f);
    CRenderLayerMgr::ResetMainBuffers();
    std::vector<Fill> fills;
    for (int x = 100; x < 116; x += 2) fills.push_back({x, 50, x + 1, 90, 1.0f, 1.0f, 1.0f});
    for (int y = 150; y < 166; y += 2) fills.push_back({200, y, 240, y + 1, 0.0f, 1.0f, 0.0f});
    fills.push_back({30, 30, 31, 31, 1.0f, 0.0f, 1.0f});
    for (const Fill& fill : fills) Queue(4, &fill);
    CRenderLayerMgr::Render(-1);
    // Fills count rows from the bottom, Pixel from the top; between the fills
    // the main layer's clear colour.
    auto row = [](int y) { return RenderGLTest::kHeight - 1 - y; };
    const std::vector<int> bg = Pixel(300, row(200));
    for (int x = 98; x < 118; ++x) {
        const bool lit = x >= 100 && x < 116 && x % 2 == 0;
        EXPECT_THAT(Pixel(x, row(70)), lit ? NearColor(255, 255, 255) : NearColor(bg[0], bg[1], bg[2])) << "x " << x;
    }
    for (int y = 148; y < 168; ++y) {
        const bool lit = y >= 150 && y < 166 && y % 2 == 0;
        EXPECT_THAT(Pixel(220, row(y)), lit ? NearColor(0, 255, 0) : NearColor(bg[0], bg[1], bg[2])) << "y " << y;
    }
    EXPECT_THAT(Pixel(30, row(30)), NearColor(255, 0, 255));
    EXPECT_THAT(Pixel(31, row(30)), NearColor(bg[0], bg[1], bg[2]));
    EXPECT_THAT(Pixel(30, row(31)), NearColor(bg[0], bg[1], bg[2]));

    // The screen is the framebuffer read from again.
    GLint read = -1;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
    EXPECT_EQ(read, 0);

    XgTextureSurface* main = CRenderLayerMgr::GetMainColor();
    ASSERT_NE(main, nullptr);
    glBindTexture(GL_TEXTURE_2D, xgTextureGetGLName(main));
    GLint mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(mag, GL_LINEAR);
}

TEST_F(RenderLayerGLTest, MainSceneIsCompositedOntoTheScreen) {
    ClearWindow(0.0f, 0.0f, 0.0f);
    CRenderLayerMgr::ResetMainBuffers();
    static const Fill kMain = {0, 0, 320, 120, 1.0f, 1.0f, 0.0f};  // bottom half yellow
    Queue(4, &kMain);
    CRenderLayerMgr::Render(-1);
    EXPECT_THAT(Pixel(100, 200), NearColor(255, 255, 0));
    // A composite colour tints it.
    CRenderLayerMgr::SetCompositeColor(0xFF0000FFu);
    Queue(4, &kMain);
    CRenderLayerMgr::Render(-1);
    EXPECT_THAT(Pixel(100, 200), NearColor(255, 0, 0));
}

}  // namespace
