// The staff roll on the sample bank 460: its start (sound, movie row), the
// START skip and the movie-end closing with the 90-frame fade after each,
// and its bank released with it. No movie files exist here, so movie row 0
// never plays: a START in the first frame of the roll comes before the
// movie's end is noticed.
#include <gtest/gtest.h>

#include "game/bank/data_bank.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/screens/staff_roll.h"
#include "tests/game/screens/screens_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

using Staff::TRoot;

class StaffRollTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        CFadeMgr::Create();
        CNetLinkData::SetLocalSampling(0, 0);
        WriteSampleBank(TRoot::kBank);
    }
    void TearDown() override {
        CFadeMgr::Destroy();
        ScreensTest::TearDown();
    }
    static void PressStart(bool on) {
        SNetInput in{};
        in.start = on;
        CNetLinkData::WriteInput(&in, 0);
    }
    // A roll in its last step before its first frame of play (bank loaded,
    // parts built, movie and BGM started).
    TRoot* MakeBuilt() {
        TRoot* roll = TRoot::Create(m_Root);
        EXPECT_NE(roll, nullptr);
        if (!roll) return nullptr;
        for (int i = 0; i < 100 && roll->GetStep() != 3; ++i) Step();
        EXPECT_EQ(roll->GetStep(), 3);
        return roll;
    }
    // Frames until the finished bit, pressing START in the listed frames
    // (counted from 0).
    int RunToEnd(TRoot* roll, std::initializer_list<int> startFrames, int* fadeFrame) {
        int frames = 0;
        *fadeFrame = -1;
        while (!(roll->GetStatus() & GAME_TASK_FINISHED) && frames < 1000) {
            bool press = false;
            for (int f : startFrames) press |= f == frames;
            PressStart(press);
            Step();
            ++frames;
            if (*fadeFrame < 0 && roll->IsEndRequested()) *fadeFrame = frames;
        }
        PressStart(false);
        return frames;
    }
};

TEST_F(StaffRollTest, ItStopsAllSoundStartsItsBgmAndIsStartedOnceBuilt) {
    TRoot* roll = TRoot::Create(m_Root);
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(CDataBank::GetRefCount(TRoot::kBank), 1);
    Step();
    EXPECT_EQ(roll->GetStatus() & GAME_TASK_STARTED, 0u);
    for (int i = 0; i < 100 && roll->GetStep() != 3; ++i) Step();
    ASSERT_EQ(roll->GetStep(), 3);
    EXPECT_NE(roll->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_EQ(Count(SCREEN_CALL_STOP_ALL, 0), 1);
    EXPECT_EQ(ValuesOf(SCREEN_CALL_PLAY_BGM), std::vector<uint32_t>{18});
    EXPECT_NE(roll->GetSkipPart().player, nullptr);
    EXPECT_NE(roll->GetEndPart().player, nullptr);
    roll->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(TRoot::kBank), 0);  // released with the roll
}

TEST_F(StaffRollTest, StartShowsTheSkipAnimationThenFadesOverNinetyFramesAndEnds) {
    TRoot* roll = MakeBuilt();
    ASSERT_NE(roll, nullptr);
    int fadeFrame = 0;
    const int frames = RunToEnd(roll, {0}, &fadeFrame);
    EXPECT_EQ(roll->IsSkipActive(), 1);
    EXPECT_EQ(roll->IsEndActive(), 0);
    EXPECT_EQ(fadeFrame, kSampleStaffSkipFrames);  // the skip animation's end
    EXPECT_EQ(frames, kSampleStaffSkipFrames + 90);
    EXPECT_EQ(roll->GetStep(), 4);
    EXPECT_FLOAT_EQ(roll->GetEndPart().GetFrame(), 0.0f);  // never played
    EXPECT_FALSE(CFadeMgr::IsFadingIn());
    // Nothing more happens until the ending kills it.
    Step(5);
    EXPECT_EQ(roll->GetStep(), 4);
    roll->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(TRoot::kBank), 0);
}

// The roll's bank cut in half: it is refused, the movie plays without the
// end and skip parts, and START still ends the roll with its fade.
TEST_F(StaffRollTest, ARefusedBankLeavesTheMovieWithoutItsPartsAndStartStillEndsIt) {
    WriteSampleBankCutInHalf(TRoot::kBank);
    TRoot* roll = MakeBuilt();
    ASSERT_NE(roll, nullptr);
    EXPECT_TRUE(CDataBank::IsRefused(TRoot::kBank));
    EXPECT_EQ(roll->GetEndPart().player, nullptr);
    int fadeFrame = 0;
    const int frames = RunToEnd(roll, {0}, &fadeFrame);
    EXPECT_EQ(fadeFrame, 1);  // a part not built counts as played out
    EXPECT_EQ(frames, 1 + 90);
    EXPECT_EQ(roll->GetStep(), 4);
    roll->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(TRoot::kBank), 0);
}

TEST_F(StaffRollTest, AfterTheMoviesEndStartChangesNothing) {
    TRoot* roll = MakeBuilt();
    ASSERT_NE(roll, nullptr);
    int fadeFrame = 0;
    const int frames = RunToEnd(roll, {1, 30, kSampleStaffEndFrames + 10}, &fadeFrame);
    EXPECT_EQ(roll->IsSkipActive(), 0);
    EXPECT_EQ(roll->IsEndActive(), 1);
    EXPECT_EQ(fadeFrame, kSampleStaffEndFrames);
    EXPECT_EQ(frames, kSampleStaffEndFrames + 90);
    EXPECT_FLOAT_EQ(roll->GetSkipPart().GetFrame(), 0.0f);
}

TEST_F(StaffRollTest, TheEndFollowsTheFrameTimeOfTheClosing) {
    // At half speed the closing and the fade take twice as many frames.
    AppSetTimeScale(0.5f);
    TRoot* roll = MakeBuilt();
    ASSERT_NE(roll, nullptr);
    int fadeFrame = 0;
    const int frames = RunToEnd(roll, {0}, &fadeFrame);
    EXPECT_EQ(fadeFrame, 2 * kSampleStaffSkipFrames);
    EXPECT_EQ(frames, 2 * kSampleStaffSkipFrames + 2 * 90);
    AppSetTimeScale(1.0f);
}

}  // namespace
