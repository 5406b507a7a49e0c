/*
 * Steps the fade manager one Update at a time and checks its level, its active and done flags, and
 * its wipes. Time is fixed at one unit per Update, so a fade over N frames moves by 1/N each time
 * whatever the real speed. The manager stands still until the wipe bank is loaded and an Update
 * has built the wipes, so the tests call LoadWipeBank before they expect movement.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/render/fade_mgr.h"
#include "tests/game/bank/bank_fixture.h"
#include "tools/sample_banks.h"

namespace {

class FadeTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(FADE_WIPE_BANK, &bank, false));
        // The sample bank is written under the name the data bank itself looks up, so a later
        // Request finds it like a real one.
        WriteBank(CDataBank::GetFileName(FADE_WIPE_BANK), bank);
        CFadeMgr::Create();
    }
    void TearDown() override {
        CFadeMgr::Destroy();
        // One test leaves the time scale at 0, so it is put back before the timer goes.
        AppSetTimeScale(1.0f);
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }
    static void LoadWipeBank() {
        CDataBank::Request("test", FADE_WIPE_BANK);
        CJobQue::Flush();
        CFadeMgr::Update();  // builds the wipes, nothing else
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(CFadeMgr::IsWipeBuilt());
    }
};

TEST_F(FadeTest, NothingMovesUntilBank162) {
    CFadeMgr::FadeOut(10);
    for (int i = 0; i < 5; ++i) CFadeMgr::Update();
    EXPECT_EQ(CFadeMgr::GetLevel(), 0.0f);
    EXPECT_FALSE(CFadeMgr::IsWipeBuilt());
    LoadWipeBank();
    EXPECT_EQ(CFadeMgr::GetLevel(), 0.0f);  // the building frame does nothing else
    // The fade asked for before the bank was there has waited, not been lost: its first step is
    // 1/10.
    CFadeMgr::Update();
    EXPECT_NEAR(CFadeMgr::GetLevel(), 0.1f, 1e-6f);
}

TEST_F(FadeTest, LevelsFrameByFrame) {
    LoadWipeBank();
    struct Case {
        const char* what;
        void (*start)(int32_t);
        int32_t frames;
        int updates;
        float level;
        int32_t active, done;
    };
    // The rows run in order on one manager, each starting from the state the row before left. A
    // fade out reaches 1.0 on its fourth update, but done is set only by the fifth. A fade in over
    // 4 frames stands at 1 - 3/4 = 0.25 after three updates, and the fifth holds the level at 0
    // and ends the fade.
    const Case cases[] = {
        {"out at once", CFadeMgr::FadeOut, 0, 0, 1.0f, 1, 1},
        {"out at once, kept", CFadeMgr::FadeOut, 0, 5, 1.0f, 1, 1},
        {"in at once", CFadeMgr::FadeIn, 0, 1, 0.0f, 0, 1},
        {"out, half way", CFadeMgr::FadeOut, 4, 2, 0.5f, 1, 0},
        {"out, full", CFadeMgr::FadeOut, 4, 4, 1.0f, 1, 0},
        {"out, past the end", CFadeMgr::FadeOut, 4, 5, 1.0f, 1, 1},
        {"in, a quarter left", CFadeMgr::FadeIn, 4, 3, 0.25f, 1, 0},
        {"in, ends below 0", CFadeMgr::FadeIn, 4, 5, 0.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.start(c.frames);
        for (int i = 0; i < c.updates; ++i) CFadeMgr::Update();
        EXPECT_NEAR(CFadeMgr::GetLevel(), c.level, 1e-5f);
        EXPECT_EQ(CFadeMgr::IsActive(), c.active);
        EXPECT_EQ(CFadeMgr::IsDone(), c.done);
    }
    CFadeMgr::FadeInWhite(8);
    EXPECT_EQ(CFadeMgr::IsFadingIn(), 1);
    // Reset cuts off the white fade that has just started and leaves the manager clear and done.
    CFadeMgr::Reset();
    EXPECT_EQ(CFadeMgr::GetLevel(), 0.0f);
    EXPECT_EQ(CFadeMgr::IsDone(), 1);
}

TEST_F(FadeTest, TimeScaleZeroHolds) {
    LoadWipeBank();
    CFadeMgr::FadeOut(10);
    CFadeMgr::Update();
    AppSetTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) CFadeMgr::Update();
    EXPECT_NEAR(CFadeMgr::GetLevel(), 0.1f, 1e-6f);
}

TEST_F(FadeTest, WipesOnceAndHeld) {
    LoadWipeBank();
    CFadeMgr::PlayWipeOnce();
    EXPECT_EQ(CFadeMgr::IsWipeActive(), 1);
    int frames = 0;
    // The limit of 100 keeps a wipe that does not end from hanging the test.
    while (CFadeMgr::IsWipeActive() && frames < 100) {
        CFadeMgr::Update();
        ++frames;
    }
    EXPECT_EQ(frames, 31);  // 30 frames of animation, then the end is seen
    EXPECT_EQ(CFadeMgr::IsDone(), 1);

    CFadeMgr::PlayWipeHold();
    // Sixty updates are twice the length of the animation. The held wipe counts as done but stays
    // active until Reset.
    for (int i = 0; i < 60; ++i) CFadeMgr::Update();
    EXPECT_EQ(CFadeMgr::IsWipeActive(), 1);
    EXPECT_EQ(CFadeMgr::IsDone(), 1);
    CFadeMgr::Reset();
    EXPECT_EQ(CFadeMgr::IsWipeActive(), 0);
}

}  // namespace
