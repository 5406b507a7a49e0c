// The screen frame on the sample bank 162: the looks' animations by screen
// mode, opening and closing at once or animated, the commands' edge cases
// and the event overlay's show command that opens it.
#include <gtest/gtest.h>

#include "game/event/event_overlay.h"
#include "game/screens/screen_frame.h"
#include "tests/game/screens/screens_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

class ScreenFrameTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBanks({SCREEN_FRAME_BANK}));
        ASSERT_EQ(ScreenFrameCreate(), 1);
    }
    void TearDown() override {
        ScreenFrameDestroy();
        ScreensTest::TearDown();
    }
    static const CScreenFrame& Frame() { return *ScreenFrameGet(); }
    static int32_t Anim() { return Frame().GetAnim().GetAnimation(); }
    static float At() { return Frame().GetAnim().GetFrame(); }
    static void Update(int frames) {
        for (int i = 0; i < frames; ++i) ScreenFrameUpdate();
    }
};

TEST_F(ScreenFrameTest, AnimatedOpenPlaysTheLooksOpenThenLoopsItsHold) {
    struct Case {
        int32_t mode;
        int32_t lookFlag;
        bool story;
        int32_t open, hold;
    };
    const Case cases[] = {
        {7, 0, false, 6, 8},   // look 1 on 1280 x 768
        {7, 1, false, 0, 2},   // look 0
        {1, 0, false, 9, 11},  // look 1 on 640 x 480
        {1, 1, false, 3, 5},   // look 0
        {9, 0, false, 6, 8},   // the other wide mode
        {1, 0, true, 12, 14},  // look 2 in every mode
        {7, 0, true, 12, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " look flag " << c.lookFlag << " story " << c.story);
        AppSetScreenMode(c.mode);
        ScreenFrameLoad();
        EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
        if (c.story)
            ScreenFrameSetStory(1, 0);
        else
            ScreenFrameSet(1, c.lookFlag, 0);
        EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_OPENING);
        EXPECT_EQ(Anim(), c.open);
        EXPECT_FLOAT_EQ(At(), 0.0f);
        Update(kSampleFrameOpen - 1);
        EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_OPENING);
        Update(1);
        EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
        EXPECT_EQ(Anim(), c.hold);
        // The hold loops: past its length the frame wraps and it stays shown.
        Update(kSampleFrameHold + 5);
        EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
        EXPECT_EQ(Anim(), c.hold);
        EXPECT_LT(At(), static_cast<float>(kSampleFrameHold));
        ScreenFrameRelease();
    }
}

TEST_F(ScreenFrameTest, OpenAtOnceStartsTheHoldOneFrameBeforeItsEnd) {
    ScreenFrameLoad();
    ScreenFrameSetStory(1, 1);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
    EXPECT_EQ(Anim(), 14);
    EXPECT_FLOAT_EQ(At(), static_cast<float>(kSampleFrameHold - 1));
    EXPECT_TRUE(Frame().GetAnim().IsLooping());
    Update(3);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
    EXPECT_FLOAT_EQ(At(), 2.0f);  // wrapped
}

TEST_F(ScreenFrameTest, ClosingAnimatedOrAtOnce) {
    ScreenFrameLoad();
    ScreenFrameSet(1, 0, 1);
    ASSERT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
    // Animated: the stored look's close animation, then hidden.
    ScreenFrameSet(0, 1, 0);  // the look flag of a close does not matter
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_CLOSING);
    EXPECT_EQ(Anim(), 7);
    Update(kSampleFrameClose);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
    // A close while hidden changes nothing.
    ScreenFrameSet(0, 0, 0);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
    EXPECT_EQ(Anim(), 7);
    // At once, from opening.
    ScreenFrameSet(1, 0, 0);
    Update(3);
    ScreenFrameSet(0, 0, 1);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
    Update(kSampleFrameOpen);  // the open animation's end no longer opens it
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
}

TEST_F(ScreenFrameTest, SecondOpenRestartsWhileOpeningAndIsIgnoredWhileShown) {
    ScreenFrameLoad();
    ScreenFrameSet(1, 0, 0);
    Update(10);
    ASSERT_FLOAT_EQ(At(), 10.0f);
    ScreenFrameSet(1, 0, 0);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_OPENING);
    EXPECT_FLOAT_EQ(At(), 0.0f);
    Update(kSampleFrameOpen + 7);
    ASSERT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
    const float at = At();
    ScreenFrameSet(1, 0, 0);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
    EXPECT_EQ(Anim(), 8);
    EXPECT_FLOAT_EQ(At(), at);
    // Another look while shown opens again in that look.
    ScreenFrameSet(1, 1, 0);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_OPENING);
    EXPECT_EQ(Anim(), 0);
}

TEST_F(ScreenFrameTest, CommandsNeedTheLoadedPictureAndEntryPointsTheFrame) {
    // Before the load and after the release the commands change nothing.
    ScreenFrameSet(1, 0, 1);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
    EXPECT_FALSE(Frame().IsLoaded());
    ScreenFrameLoad();
    ScreenFrameRelease();
    ScreenFrameSet(1, 0, 0);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
    ScreenFrameDraw();
    // Without the frame every entry point does nothing.
    EXPECT_EQ(ScreenFrameDestroy(), 1);
    EXPECT_EQ(ScreenFrameDestroy(), 0);
    EXPECT_EQ(ScreenFrameUpdate(), 0);
    ScreenFrameLoad();
    ScreenFrameSet(1, 0, 1);
    ScreenFrameDraw();
    EXPECT_EQ(ScreenFrameGet(), nullptr);
}

TEST_F(ScreenFrameTest, ABankWithoutTheFramesSceneLeavesItUnloaded) {
    CDataBank::ReleaseAll();
    CJobQue::Flush();
    ToolBankWriter bank;
    bank.Add(0, "NONE", {0, 0, 0, 0});
    WriteBank(CDataBank::GetFileName(SCREEN_FRAME_BANK), bank);
    CDataBank::Request("test", SCREEN_FRAME_BANK);
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(SCREEN_FRAME_BANK));
    TakePrinted();
    ScreenFrameLoad();
    EXPECT_FALSE(Frame().IsLoaded());
    EXPECT_NE(TakePrinted().find("screen frame"), std::string::npos);
    ScreenFrameSet(1, 0, 1);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_HIDDEN);
}

TEST_F(ScreenFrameTest, TheEventOverlaysShowCommandOpensItAtOnceInLookOne) {
    ScreenFrameLoad();
    CEventOverlay::Command(2, 0, 1, 0, 0, 0);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
    EXPECT_EQ(Frame().GetLook(), 1);
    EXPECT_EQ(Anim(), 8);
    // The hide command leaves the frame alone.
    CEventOverlay::Command(2, 0, 0, 0, 0, 0);
    EXPECT_EQ(Frame().GetState(), SCREEN_FRAME_SHOWN);
}

}  // namespace
