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
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "game/net/net_link_data.h"
#include "game/app_launch.h"
#include "game/state/game_state.h"
#include "game/render/fade_mgr.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "graphics/xg_system.h"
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
        // The wide layout's settings, the own gun's record and the shared
        // game record.
        AppSetSystemUsed(0);
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        ASSERT_EQ(CNetLinkData::Create(), 1);
        CNetLinkData::SetLocalSampling(0, 0);
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        root = new ApTask(system);
    }
    void TearDown() override {
        delete system;
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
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
    // One frame of the tasks with the layers rendered into a black window
    // (the previous frame ended first, after its read-back); fades finish
    // at once (their wipe bank is not loaded).
    void Frame() {
        xgEndFrame();
        ClearWindow(0.0f, 0.0f, 0.0f);
        CNetLinkData::TakeInputs();
        stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        CFadeMgr::Reset();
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
// neither panel is lit while the gun hovers, the chosen one is lit at the
// decision.
TEST_F(SelectLayoutGLTest, AStartedScreenDrawsItsPanelsAndLightsTheChoiceAtTheDecision) {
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
    EXPECT_THAT(Pixel(left[0], left[1]), NearColor(0x30, 0x40, 0x80));  // shown, not lit
    EXPECT_THAT(Pixel(right[0], right[1]), NearColor(0x30, 0x40, 0x80));
    EXPECT_THAT(Pixel(40, 700), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(330, 12), NearColor(g[0], g[1], g[2]));  // the heading's ground
    // The gun on the right panel, then its trigger.
    for (int i = 0; i < 3; ++i) Frame();
    SNetInput in{};
    in.x = 1000;
    in.y = 300;
    in.onScreen = 1;
    CNetLinkData::WriteInput(&in, 0);
    Frame();
    EXPECT_EQ(screen->GetSelection(), 1);
    EXPECT_EQ(screen->GetChosen(), -1);
    EXPECT_THAT(Pixel(right[0], right[1]), NearColor(0x30, 0x40, 0x80));  // hovered, not lit
    in.trigger = 1;
    CNetLinkData::WriteInput(&in, 0);
    Frame();
    EXPECT_EQ(screen->GetChosen(), 1);
    Frame();
    EXPECT_THAT(Pixel(right[0], right[1]), NearColor(0xC0, 0x60, 0x10));  // chosen, lit
    EXPECT_THAT(Pixel(left[0], left[1]), NearColor(0x30, 0x40, 0x80));
    screen->Kill();
    stepper.Step();
}

// A mode panel's looks play as animations: locking runs to its last frame
// and becomes the looping locked look; unlocking runs to its end and
// becomes available. The locked panel draws the credits still needed (as
// the credit manager's prices and credits in this process give them) on its
// lower part, the available one none.
TEST_F(SelectLayoutGLTest, AModePanelLocksAndUnlocksThroughItsAnimations) {
    ASSERT_NO_FATAL_FAILURE(LoadSelectBank(308));
    CSprLayoutSet set;
    ASSERT_NO_FATAL_FAILURE(BuildSet(kModeSelectLayout, &set));
    auto* panel = GameTaskCreate<TGameModeSelectPanel>(root, 0, &set);
    ASSERT_NE(panel, nullptr);
    panel->SetShown(true);
    CScneAnim* part = set.GetPlayer(kModeSelectPanelItems[0]);
    ASSERT_NE(part, nullptr);
    // The parts advance as the screen's finishing step advances them.
    const auto frame = [&] {
        for (int32_t i = 0; i < set.GetCount(); ++i) set.GetPlayer(i)->Update(1.0f);
        Frame();
    };
    const int32_t* r = kSampleModePanelRect[0];
    const int32_t digit[2] = {r[0] + kSampleModeDigitRect[0] + 4, r[1] + kSampleModeDigitRect[1] + 4};
    const int32_t ground[2] = {r[0] + 20, r[1] + 20};
    frame();
    EXPECT_THAT(Pixel(ground[0], ground[1]), NearColor(0x30, 0x40, 0x80));  // available
    EXPECT_THAT(Pixel(digit[0], digit[1]), NearColor(0x30, 0x40, 0x80));    // no digit

    panel->SetLook(0);
    EXPECT_EQ(part->GetAnimation(), 0);
    EXPECT_FALSE(part->IsLooping());
    const int32_t length = part->GetLastFrame();
    ASSERT_GT(length, 4);
    for (int i = 0; i < length - 2; ++i) frame();
    EXPECT_EQ(panel->GetLook(), 0);  // still locking
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(panel->GetLook(), 1);
    EXPECT_EQ(part->GetAnimation(), 1);
    EXPECT_TRUE(part->IsLooping());
    for (int i = 0; i < 3 * length; ++i) frame();
    EXPECT_EQ(panel->GetLook(), 1);  // locked loops
    EXPECT_THAT(Pixel(ground[0], ground[1]), NearColor(0x40, 0x40, 0x40));
    EXPECT_THAT(Pixel(digit[0], digit[1]), NearColor(0x80, 0x20, 0x20));  // the digit's ground
    int32_t whole = 0;
    CCreditMgr::GetCreditCount(&whole, nullptr, nullptr);
    EXPECT_EQ(panel->GetDigit(),
              SelectCreditsNeeded(CCreditMgr::GetGameCost1(), CCreditMgr::GetGameCost3(), whole));

    panel->SetLook(2);
    EXPECT_EQ(part->GetAnimation(), 2);
    EXPECT_FALSE(part->IsLooping());
    for (int i = 0; i < part->GetLastFrame() + 2; ++i) frame();
    EXPECT_EQ(panel->GetLook(), 3);
    frame();
    EXPECT_THAT(Pixel(ground[0], ground[1]), NearColor(0x30, 0x40, 0x80));
    EXPECT_THAT(Pixel(digit[0], digit[1]), NearColor(0x30, 0x40, 0x80));
    panel->Kill();
    stepper.Step();
}

// The player select draws the cursor frame round the cursor's portrait,
// the cursor portrait's gauges (lit segments by level, the extra mark of a
// level above 4), and the other cabinet's choice while it has decided; a
// new cursor moves frame and gauges.
TEST_F(SelectLayoutGLTest, ThePlayerSelectDrawsTheCursorFrameAndTheCursorsGauges) {
    ASSERT_NO_FATAL_FAILURE(LoadSelectBank(321));
    CSprLayoutSet set;
    ASSERT_NO_FATAL_FAILURE(BuildSet(kPlayerSelectLayout, &set));
    GameState::SetByte(SHARED_CHARACTER, 0);  // portrait 1
    // The other cabinet took character 4 (portrait 2) in costume 0.
    for (const auto [offset, value] : {std::pair{SHARED_SELECT_DONE, 1}, {SHARED_CHARACTER, 4}, {SHARED_VARIANT, 0}}) {
        const uint8_t b = static_cast<uint8_t>(value);
        CNetLinkData::WriteShared(&b, offset, 1, 1);
    }
    auto* screen = GameTaskCreate<TGamePlayerSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    screen->SetLayoutSet(&set);
    for (int i = 0; i < 40; ++i) Frame();
    ASSERT_EQ(screen->GetCursor(), 1);
    ASSERT_EQ(screen->GetStep(), 2);
    // The frame's left edge, 8 pixels left of the portrait's box.
    const auto frameEdge = [](int32_t portrait, int32_t* x, int32_t* y) {
        const int32_t lefts[8] = {144, 272, 400, 528, 656, 784, 920, 1040};
        *x = lefts[portrait] - 6;
        *y = 634;
    };
    int32_t fx = 0, fy = 0;
    frameEdge(1, &fx, &fy);
    EXPECT_THAT(Pixel(fx, fy), NearColor(0xFF, 0xE0, 0x40));
    frameEdge(3, &fx, &fy);
    EXPECT_THAT(Pixel(fx, fy), NearColor(0, 0, 0));
    // Portrait 1's gauges 3, 4, 2, 5: segment s of a bar at x + 80 s.
    const auto segment = [](int32_t row, int32_t s, int32_t* x, int32_t* y) {
        *x = kSampleGaugeX + 80 * s + 40;
        *y = kSampleGaugeRowY[row];
    };
    int32_t x = 0, y = 0;
    segment(0, 2, &x, &y);
    EXPECT_THAT(Pixel(x, y), NearColor(0x40, 0xC0, 0x60));
    segment(0, 3, &x, &y);
    EXPECT_THAT(Pixel(x, y), NearColor(0x28, 0x30, 0x40));  // level 3: the fourth is off
    segment(3, 3, &x, &y);
    EXPECT_THAT(Pixel(x, y), NearColor(0xE0, 0x90, 0x20));  // level 5: full, orange
    const int32_t mark[2] = {kSampleGaugeX + 320 + 8 + 5, kSampleGaugeRowY[3] - 12};
    EXPECT_THAT(Pixel(mark[0], mark[1]), NearColor(0xE0, 0x90, 0x20));
    const int32_t noMark[2] = {kSampleGaugeX + 320 + 8 + 5, kSampleGaugeRowY[0] - 12};
    EXPECT_THAT(Pixel(noMark[0], noMark[1]), NearColor(0, 0, 0));

    // The gun to portrait 3 (gauges 1, 2, 5, 2).
    SNetInput in{};
    in.x = 576;
    in.y = 634;
    in.onScreen = 1;
    CNetLinkData::WriteInput(&in, 0);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(screen->GetCursor(), 3);
    EXPECT_THAT(Pixel(fx, fy), NearColor(0xFF, 0xE0, 0x40));
    segment(0, 1, &x, &y);
    EXPECT_THAT(Pixel(x, y), NearColor(0x28, 0x30, 0x40));
    segment(2, 3, &x, &y);
    EXPECT_THAT(Pixel(x, y), NearColor(0xE0, 0x90, 0x20));
    // Portrait 2 in its second costume, the other cabinet's tag above it.
    EXPECT_THAT(Pixel(406, 576), NearColor(0x70, 0x20, 0x80));
    EXPECT_THAT(Pixel(278, 576), NearColor(0x30, 0x40, 0x80));
    EXPECT_THAT(Pixel(404, 534), NearColor(0xE0, 0x40, 0x40));
    EXPECT_THAT(Pixel(276, 534), NearColor(0, 0, 0));

    // The cursor's animation has played: it rests 300 frames, then plays again.
    CScneAnim* anim = set.GetPlayer(kPlayerSelectCursorAnimItems[3]);
    ASSERT_NE(anim, nullptr);
    int waited = 0;
    while (screen->GetAnimPause() == 0.0f && waited++ < 2 * anim->GetLastFrame()) Frame();
    ASSERT_GT(screen->GetAnimPause(), 0.0f);
    EXPECT_GE(anim->GetFrame(), static_cast<float>(anim->GetLastFrame()));
    int rested = 0;
    while (screen->GetAnimPause() > 0.0f && rested < 400) {
        Frame();
        ++rested;
    }
    EXPECT_NEAR(rested, static_cast<int>(kPlayerSelectAnimPause), 3);
    EXPECT_LT(anim->GetFrame(), 3.0f);  // playing again from its start
    screen->Kill();
    stepper.Step();
}

}  // namespace
