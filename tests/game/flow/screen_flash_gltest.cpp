// The screen flash on the render layers of the test's own Xvfb: the main
// scene composited onto the screen is tinted by the running flash and shows
// in its own colours again once the flash has ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/app_task_system.h"
#include "game/flow/screen_flash.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"

namespace {

using testing::ElementsAre;

// Clears a box of the window in a colour (the layer's one draw entry).
struct Fill {
    int x0, y0, x1, y1;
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

// Renders the layers in the frame's draw phase, as the game does (after
// every Main, before the reap): the main scene is a white screen; the pixel
// in the middle of the window is kept.
class RenderTask : public ApTask {
public:
    RenderTask(ApTask* parent, int width, int height) : ApTask(parent), m_Fill{0, 0, width, height, 1, 1, 1} {}
    void Draw() override {
        if (XgEnv* env = CRenderLayerMgr::Select(4)) {
            if (XgDrawEntry* entry = xgEnvAddPrimEntry(env)) {
                entry->callback = FillRect;
                entry->callbackData = &m_Fill;
            }
        }
        CRenderLayerMgr::Render(-1);
        uint8_t rgba[4] = {};
        glFinish();
        glReadPixels(m_Fill.x1 / 2, m_Fill.y1 / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        pixel = {rgba[0], rgba[1], rgba[2]};
    }
    std::vector<int> pixel;

private:
    Fill m_Fill;
};

class ScreenFlashGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        if (HasFatalFailure()) return;
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        root = new ApTask(system);
        render = new RenderTask(root, kWidth, kHeight);
        CRenderLayerMgr::ResetMainBuffers();
    }
    void TearDown() override {
        delete system;
        RenderGLTest::TearDown();
    }
    std::vector<int> FrameAndPixel() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        stepper.Step();
        return render->pixel;
    }

    CGameTaskSystem* system = nullptr;
    ApTask* root = nullptr;
    RenderTask* render = nullptr;
    testkit::FrameStepper stepper;
};

TEST_F(ScreenFlashGLTest, TheFlashTintsTheCompositeForThirtyFrames) {
    EXPECT_THAT(FrameAndPixel(), ElementsAre(255, 255, 255));
    ASSERT_NE(AppStartScreenFlash(root), nullptr);
    // Level 255: red.
    EXPECT_THAT(FrameAndPixel(), ElementsAre(255, 0, 0));
    EXPECT_EQ(CRenderLayerMgr::GetCompositeColor(), 0xFF0000FFu);
    // A second flash at level 0 replaces it: no tint.
    ASSERT_NE(AppStartScreenFlashLevel(root, 0.0f), nullptr);
    EXPECT_THAT(FrameAndPixel(), ElementsAre(255, 255, 255));
    // Level 155 leaves 100 of green and blue.
    ASSERT_NE(AppStartScreenFlashLevel(root, 155.0f), nullptr);
    for (int i = 0; i < 29; ++i) {
        SCOPED_TRACE(i);
        const std::vector<int> p = FrameAndPixel();
        EXPECT_EQ(p[0], 255);
        EXPECT_NEAR(p[1], 100, 2);
        EXPECT_NEAR(p[2], 100, 2);
    }
    // The thirtieth frame still shows it and ends it; its destructor puts
    // the colour back.
    EXPECT_NEAR(FrameAndPixel()[1], 100, 2);
    EXPECT_EQ(TScreenFlash::Get(), nullptr);
    EXPECT_THAT(FrameAndPixel(), ElementsAre(255, 255, 255));
    EXPECT_EQ(CRenderLayerMgr::GetCompositeColor(), 0xFFFFFFFFu);
}

}  // namespace
