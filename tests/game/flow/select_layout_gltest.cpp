// The select screens' layout sets from the sample banks, under the test's
// own Xvfb: each loader builds every scene item of its bank (the player
// select's once-only parts without looping), and a started screen draws its
// parts on layer 13, read back from the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/flow/select_scenes.h"
#include "game/render/fade_mgr.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"

namespace {

class SelectLayoutGLTest : public RenderGLTest {
protected:
    // The select screens are laid out for the 5:3 screen.
    SelectLayoutGLTest() { SetWindowSize(1280, 768); }
    void SetUp() override {
        RenderGLTest::SetUp();
        if (HasFatalFailure()) return;
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CFadeMgr::Create();
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        root = new ApTask(system);
    }
    void TearDown() override {
        delete system;
        CFadeMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    void LoadSelectBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, true));
        ASSERT_NO_FATAL_FAILURE(LoadBankFile(id, bank));
        xgTextureSystemFlushUploads();
    }
    // Runs the loader of the layout into the set until it has finished.
    void BuildSet(const SSelectLayout& layout, CSprLayoutSet* set) {
        auto* loader = GameTaskCreate<TSelectLoad>(root, layout, "test", set);
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(stepper.StepUntil([&] { return (loader->GetStatus() & GAME_TASK_FINISHED) != 0; }, 10));
        loader->Kill();
        stepper.Step();
    }
    // One frame of the tasks with the layers rendered into a black window.
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }

    CGameTaskSystem* system = nullptr;
    ApTask* root = nullptr;
    testkit::FrameStepper stepper;
};

TEST_F(SelectLayoutGLTest, EachLoaderBuildsEverySceneItemOfItsBank) {
    struct Case {
        const SSelectLayout* layout;
        int32_t count;
    };
    const Case cases[] = {{&kModeSelectLayout, 30},
                          {&kModeSelectLayoutEng, 38},
                          {&kPlayerSelectLayout, 133},
                          {&kPracticeSelectLayout, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout->bank);
        ASSERT_EQ(ToolSampleSelectSceneCount(c.layout->bank), c.count);
        ASSERT_NO_FATAL_FAILURE(LoadSelectBank(c.layout->bank));
        CSprLayoutSet set;
        ASSERT_NO_FATAL_FAILURE(BuildSet(*c.layout, &set));
        EXPECT_EQ(set.GetCount(), c.count);
        EXPECT_NE(set.GetTexList(), nullptr);
        for (int32_t i = 0; i < set.GetCount(); ++i) ASSERT_NE(set.GetPlayer(i), nullptr) << i;
        // The parts that play once do not loop; the rest do.
        for (int32_t i = 0; i < set.GetCount(); ++i) {
            bool once = false;
            for (int32_t k = 0; k < c.layout->onceCount; ++k) once = once || c.layout->onceItems[k] == i;
            EXPECT_EQ(set.GetPlayer(i)->IsLooping(), !once) << i;
        }
    }
    EXPECT_EQ(kPlayerSelectLayout.onceCount, 29);
}

// A bank that is not there leaves the set empty: the screen goes on
// without its pictures.
TEST_F(SelectLayoutGLTest, AMissingBankLeavesTheSetEmpty) {
    CSprLayoutSet set;
    ASSERT_NO_FATAL_FAILURE(StartBanks());
    auto* loader = GameTaskCreate<TSelectLoad>(root, kPracticeSelectLayout, "test", &set);
    ASSERT_NE(loader, nullptr);
    stepper.Step(TSelectLoad::kBankPatience + 3);
    EXPECT_NE(loader->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(set.GetCount(), 0);
}

// The practice screen's parts (its ground, the PRACTICE and NO PRACTICE
// panels) show on the window once the screen has started, and not before;
// the selection (left at first) is the lit panel, and the other panel is
// lit once the gun moves to its half.
TEST_F(SelectLayoutGLTest, AStartedScreenDrawsItsPanels) {
    ASSERT_NO_FATAL_FAILURE(LoadSelectBank(327));
    CSprLayoutSet set;
    ASSERT_NO_FATAL_FAILURE(BuildSet(kPracticeSelectLayout, &set));
    auto* screen = GameTaskCreate<TGamePracticeSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    screen->SetLayoutSet(&set);
    // A point of each panel's ground inside its frame, and of the screen's ground.
    const int32_t left[2] = {kSamplePracticePanelRect[0][0] + 20, kSamplePracticePanelRect[0][1] + 20};
    const int32_t right[2] = {kSamplePracticePanelRect[1][0] + 20, kSamplePracticePanelRect[1][1] + 20};
    const uint8_t* g = kSampleSelectGroundRgb;
    // Not started: the screen's first frame draws after its Main has started
    // it, so hold its Main for one frame.
    screen->SetFlags(screen->GetFlags() | KO_TASK_SKIP_MAIN);
    Frame();
    EXPECT_EQ(screen->GetDrawCount(), 0);
    EXPECT_THAT(Pixel(left[0], left[1]), NearColor(0, 0, 0));
    screen->SetFlags(screen->GetFlags() & ~KO_TASK_SKIP_MAIN);
    Frame();
    EXPECT_EQ(screen->GetStep(), 1);
    EXPECT_EQ(screen->GetDrawCount(), 1);
    EXPECT_THAT(Pixel(left[0], left[1]), NearColor(0xC0, 0x60, 0x10));    // chosen
    EXPECT_THAT(Pixel(right[0], right[1]), NearColor(0x30, 0x40, 0x80));  // shown
    EXPECT_THAT(Pixel(40, 700), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(330, 55), NearColor(g[0], g[1], g[2]));  // the heading's ground
    screen->Kill();
    stepper.Step();
}

}  // namespace
