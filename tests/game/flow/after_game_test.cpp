// The continue countdown with its payment, trigger and coin rules, the game
// over screen and the ending's order of epilogue, staff roll and name entry.
#include <gtest/gtest.h>

#include "game/bank/data_bank.h"
#include "game/flow/after_game.h"
#include "game/hud/hud_banner.h"
#include "game/screens/name_entry.h"
#include "game/screens/prologue.h"
#include "game/screens/staff_roll.h"
#include "game/state/game_state.h"
#include "tests/game/flow/after_game_fixture.h"
#include "tests/game/machine/credit_board_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

// The steps these tests read are 1 for the wait before nine, 2 for the running countdown, 3 once
// the continue is paid and 4 when the task has finished.
class ContinueTest : public AfterGameTest {
protected:
    void SetUp() override {
        AfterGameTest::SetUp();
        // The bank is written after the base SetUp, which prepares the data tree that it goes
        // into. A test that needs a damaged bank writes over this one.
        WriteSampleBank(TGameContinue::kBank);
    }
    // A continue whose countdown has begun (digit 9 spoken).
    TGameContinue* MakeRunning() {
        TGameContinue* task = TGameContinue::Create(m_Root);
        EXPECT_NE(task, nullptr);
        // A function that returns a value cannot use ASSERT, so null is handed back and each
        // caller asserts on it before using the task.
        if (!task) return nullptr;
        EXPECT_TRUE(StepUntil([&] { return task->GetStep() == 2; }, 200));
        return task;
    }
    // Runs until the countdown shows the digit (at most 60 frames a digit).
    bool RunToDigit(TGameContinue* task, int32_t digit) {
        // Ten digits of 60 frames plus 10 spare make a limit of 610 frames, so a countdown that
        // hangs fails the test instead of blocking it.
        return StepUntil([&] { return task->GetDigit() == digit; }, 60 * 10 + 10);
    }
    static bool IsFinished(const ApTask* task) { return (task->GetStatus() & GAME_TASK_FINISHED) != 0; }
};

TEST_F(ContinueTest, OpensWithLampZeroAndItsVoiceThenSpeaksNineAfterSixtyFrames) {
    TGameContinue* task = TGameContinue::Create(m_Root);
    ASSERT_NE(task, nullptr);
    // The lamp call is already recorded before any frame has run, so it is made while the task is
    // being created.
    EXPECT_EQ(ValuesOf(SCREEN_CALL_LAMP), std::vector<uint32_t>{0});
    EXPECT_EQ(CDataBank::GetRefCount(TGameContinue::kBank), 1);
    ASSERT_TRUE(StepUntil([&] { return task->GetStep() == 1; }, 100));
    EXPECT_NE(task->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_EQ(Voices(), std::vector<uint32_t>{1075});
    int frames = 0;
    while (task->GetStep() == 1 && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 61);  // the timer of 60 runs out, then digit 9 speaks
    EXPECT_EQ(Voices(), (std::vector<uint32_t>{1075, 1076}));
    // Kill takes effect in the next frame, so the bank's reference count is read only after the
    // Step.
    task->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(TGameContinue::kBank), 0);
}

TEST_F(ContinueTest, WithoutInputEveryDigitIsSpokenAndZeroEndsTheCountdown) {
    TGameContinue* task = MakeRunning();
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(StepUntil([&] { return IsFinished(task); }, 11 * kSampleContinueDigitFrames));
    EXPECT_EQ(task->GetStep(), 4);
    // The first voice is the opening one, and a digit d then has voice 1085 - d: nine is 1076 and
    // zero is 1085.
    EXPECT_EQ(Voices(), (std::vector<uint32_t>{1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085}));
    EXPECT_EQ(Count(SCREEN_CALL_SE, TGameContinue::kDigitSe), 9);  // every digit after nine
    EXPECT_EQ(GameState::GetByte(SHARED_CONTINUE), 0);
}

TEST_F(ContinueTest, FreePlayStartTakesTheContinueAtOnce) {
    CCreditMgr::Create();  // no board: free play
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Both modes run in the same test, so the recorded calls and the continue byte are cleared
        // first. Otherwise the second round would count the paid sound of the first.
        Events().clear();
        GameState::SetByte(SHARED_MODE, mode);
        GameState::SetByte(SHARED_CONTINUE, 0);
        TGameContinue* task = MakeRunning();
        ASSERT_NE(task, nullptr);
        // The press lasts for exactly one frame: the input stays as written until the next call,
        // so Release has to follow the Step.
        Press(true);
        Step();
        Release();
        EXPECT_EQ(task->GetStep(), 3);
        EXPECT_EQ(GameState::GetByte(SHARED_CONTINUE), 1);
        EXPECT_EQ(Count(SCREEN_CALL_SYSTEM_SE, TGameContinue::kPaidSe), 1);
        EXPECT_EQ(ValuesOf(SCREEN_CALL_LAMP).back(), 10u);
        // The timer is 0: the next frame finishes.
        Step();
        EXPECT_TRUE(IsFinished(task));
        EXPECT_EQ(task->GetStep(), 4);
        task->Kill();
        Step();
    }
}

TEST_F(ContinueTest, TriggerAndPedalsTakeADigitOnlyFromSixDown) {
    struct Case {
        int32_t digit;
        bool trigger, left, right;
        int32_t after;  // -1: the continue ends
    };
    // Nine, eight and seven ignore the press, and from six down it skips to the next digit. At one
    // there is no step to zero: the countdown ends at once.
    const Case cases[] = {
        {9, true, false, false, 9}, {8, false, true, false, 8}, {7, false, false, true, 7}, {6, true, false, false, 5},
        {5, false, true, false, 4}, {3, false, false, true, 2}, {2, true, false, false, 1}, {1, true, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digit);
        TGameContinue* task = MakeRunning();
        ASSERT_NE(task, nullptr);
        ASSERT_TRUE(RunToDigit(task, c.digit));
        // Moving ten frames into the digit keeps its own timer from running out during the one
        // frame with the press, so a change of digit must come from the input.
        Step(10);  // inside the digit
        Events().clear();
        Press(false, c.trigger, c.left, c.right);
        Step();
        Release();
        if (c.after < 0) {
            EXPECT_TRUE(IsFinished(task));
            // Skipping from one ends the task without speaking zero, unlike a countdown that runs
            // out, whose last voice is 1085.
            EXPECT_TRUE(Voices().empty());
        } else {
            EXPECT_EQ(task->GetDigit(), c.after);
            if (c.after == c.digit) {
                EXPECT_TRUE(Voices().empty());
            } else {
                // A press at six moves to five, so exactly one voice, 1080, and one digit sound
                // are expected.
                EXPECT_EQ(Voices(), std::vector<uint32_t>{static_cast<uint32_t>(TGameContinue::DigitVoice(c.after))});
                EXPECT_EQ(Count(SCREEN_CALL_SE, TGameContinue::kDigitSe), 1);
            }
            EXPECT_FALSE(IsFinished(task));
        }
        task->Kill();
        Step();
    }
}

TEST_F(ContinueTest, ItDrawsTheCaptionFromFiveDownAndOnlyOneDigit) {
    TGameContinue* task = MakeRunning();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(TGameContinue::DigitItem(9), 1);
    EXPECT_EQ(TGameContinue::DigitItem(0), 10);
    // The frame, the caption and the current digit advance; the others stay.
    ASSERT_TRUE(RunToDigit(task, 5));
    Step(5);
    const CSprLayoutSet& layout = task->GetLayout();
    // The items run against the digits, item 10 - d for digit d, so five is item 5 and four is
    // item 6. Item 11 is the caption.
    EXPECT_GT(layout.GetPlayer(TGameContinue::DigitItem(5))->GetFrame(), 0.0f);
    EXPECT_EQ(layout.GetPlayer(TGameContinue::DigitItem(4))->GetFrame(), 0.0f);
    EXPECT_GT(layout.GetPlayer(11)->GetFrame(), 0.0f);
}

// A refused continue bank (cut in half, its message naming the file): the
// countdown runs without its pictures, each digit spoken a second apart; zero
// still ends it and START still takes the continue.
TEST_F(ContinueTest, ARefusedBankLeavesACountdownWithoutPicturesThatStillEndsAndStillTakesStart) {
    for (bool pressStart : {false, true}) {
        SCOPED_TRACE(pressStart);
        WriteSampleBankCutInHalf(TGameContinue::kBank);
        CCreditMgr::Create();  // no board: free play
        Events().clear();
        // Text printed earlier is thrown away here, so the message found below belongs to this
        // attempt to load the bank.
        TakePrinted();
        GameState::SetByte(SHARED_CONTINUE, 0);
        TGameContinue* task = MakeRunning();
        ASSERT_NE(task, nullptr);
        EXPECT_TRUE(CDataBank::IsRefused(TGameContinue::kBank));
        EXPECT_NE(TakePrinted().find(CDataBank::GetFileName(TGameContinue::kBank)), std::string::npos);
        EXPECT_EQ(task->GetLayout().GetPlayer(TGameContinue::DigitItem(9)), nullptr);
        if (pressStart) {
            // START is pressed at seven, a digit at which the trigger and the pedals do nothing,
            // and still takes the continue.
            ASSERT_TRUE(RunToDigit(task, 7));
            Press(true);
            Step();
            Release();
            Step();
            EXPECT_TRUE(IsFinished(task));
            EXPECT_EQ(GameState::GetByte(SHARED_CONTINUE), 1);
        } else {
            int frames = 0;
            // The limit of 720 frames only guards against a countdown that never ends. The lower
            // bound below, 540 frames, is what shows that the digits keep their second without
            // pictures to time them.
            while (!IsFinished(task) && frames < 12 * 60) {
                Step();
                ++frames;
            }
            EXPECT_TRUE(IsFinished(task));
            EXPECT_GE(frames, 9 * 60);  // a second a digit, not a frame
            EXPECT_EQ(Voices(),
                      (std::vector<uint32_t>{1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085}));
            EXPECT_EQ(GameState::GetByte(SHARED_CONTINUE), 0);
        }
        task->Kill();
        Step();
        delete CCreditMgr::Get();
    }
}

// A board without free play: the payment fails and the countdown goes on; a
// coin sets it back to nine.
class ContinueBoardTest : public boardiotest::CreditBoardFixtureOn<ContinueTest> {
protected:
    void Boot() {
        // A fatal failure inside a helper leaves only that helper, so the macro is needed here and
        // again around Boot() to stop before the countdown runs on a board that did not start.
        ASSERT_NO_FATAL_FAILURE(RestartWithCoinSettings([](AmCreditConfig& config) { config.freePlay = 0; }));
        StartCredits();
    }
};

TEST_F(ContinueBoardTest, AFailedPaymentKeepsTheCountdownAndACoinSetsItBackToNine) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_EQ(CCreditMgr::IsFreePlay(), 0);
    TGameContinue* task = TGameContinue::Create(m_Root);
    ASSERT_NE(task, nullptr);
    // Frames are turned with Run in this fixture, so the loop stands in for MakeRunning and
    // RunToDigit, which use Step.
    for (int i = 0; i < 200 && task->GetDigit() > 7; ++i) Run(1);
    ASSERT_EQ(task->GetDigit(), 7);
    Press(true);
    Run(1);
    Release();
    // With no credit START changes nothing: the countdown stays in step 2, no paid sound is played
    // and the digit remains seven, so START does not skip a digit either.
    EXPECT_EQ(task->GetStep(), 2);
    EXPECT_EQ(GameState::GetByte(SHARED_CONTINUE), 0);
    EXPECT_EQ(Count(SCREEN_CALL_SYSTEM_SE, TGameContinue::kPaidSe), 0);
    EXPECT_EQ(task->GetDigit(), 7);
    Events().clear();
    InsertCoin();
    // The coin may take a few frames to be noticed, so up to five are allowed for the digit to
    // return to nine.
    for (int i = 0; i < 5 && task->GetDigit() != 9; ++i) Run(1);
    EXPECT_EQ(task->GetDigit(), 9);
    Run(1);
    EXPECT_EQ(Voices(), std::vector<uint32_t>{1076});  // nine spoken again
    // The picture of nine had already played once. A frame of exactly 1 shows that it was started
    // again and has advanced by a single frame.
    EXPECT_EQ(task->GetLayout().GetPlayer(TGameContinue::DigitItem(9))->GetFrame(), 1.0f);
    EXPECT_FALSE(task->GetStatus() & GAME_TASK_FINISHED);
}

// --- Game over

TEST_F(AfterGameTest, GameOverShowsItsBannerAfterTheFadeUntil240FramesOrStart) {
    struct Case {
        int pressAt;  // frame of the banner step to press START at; -1 never
        int frames;   // frames in the banner step until finished
    };
    // The frames count from 0, so a press at frame 30 ends the banner after 31 steps and a press
    // at 0 after one. Without a press it takes 240 frames and one more to finish.
    const Case cases[] = {{-1, 241}, {30, 31}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressAt);
        TGameOver* over = TGameOver::Create(m_Root, 0);
        ASSERT_NE(over, nullptr);
        CFadeMgr::FadeOut(30);
        Step(3);
        EXPECT_EQ(over->GetStep(), 1);  // the fade is still running
        EXPECT_NE(over->GetStatus() & GAME_TASK_STARTED, 0u);
        FinishFades();
        Step(2);
        ASSERT_EQ(over->GetStep(), 10);
        ASSERT_NE(over->GetBanner(), nullptr);
        EXPECT_EQ(over->GetBanner()->GetKind(), 13);
        int frames = 0;
        while (!(over->GetStatus() & GAME_TASK_FINISHED) && frames < 400) {
            // The input is written again in every frame, so START is down for the chosen frame
            // alone. With -1 the comparison is never true and the banner runs its full time.
            Press(frames == c.pressAt);
            Step();
            ++frames;
        }
        Release();
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(over->GetStep(), 11);
        EXPECT_EQ(over->GetBanner(), nullptr);
        over->Kill();
        Step();
    }
}

TEST_F(AfterGameTest, GameOverLetsTheContinuesBankGoWhenAsked) {
    WriteSampleBank(TGameContinue::kBank);
    for (int32_t release : {0, 1}) {
        SCOPED_TRACE(release);
        // The test takes a reference of its own, so the count is 1 before the game over screen
        // exists, and only a request to release brings it down to 0.
        CDataBank::Request("test", TGameContinue::kBank);
        TGameOver* over = TGameOver::Create(m_Root, release);
        ASSERT_NE(over, nullptr);
        Step();
        EXPECT_EQ(CDataBank::GetRefCount(TGameContinue::kBank), release ? 0 : 1);
        // When no release was asked for, the reference is still held, so the loop after the kill
        // drops it before the next round counts again.
        over->Kill();
        Step();
        while (CDataBank::GetRefCount(TGameContinue::kBank) > 0) CDataBank::Release("test", TGameContinue::kBank);
    }
}

// --- Ending

TEST_F(AfterGameTest, VersusAndChallengeEndingsSkipTheEpilogue) {
    for (int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        GameState::SetByte(SHARED_PLAY_KIND, kind);
        TGameEnding* ending = TGameEnding::Create(m_Root);
        ASSERT_NE(ending, nullptr);
        Step();
        EXPECT_NE(ending->GetStatus() & GAME_TASK_STARTED, 0u);
        if (kind == 0) {
            ASSERT_NE(ending->GetEpilogue(), nullptr);
            EXPECT_EQ(ending->GetStaffRoll(), nullptr);
            TEpilogue* epilogue = ending->GetEpilogue();
            Step(3);
            EXPECT_EQ(ending->GetStaffRoll(), nullptr);  // waits for the epilogue
            // The epilogue is marked finished by hand and need not play out. The ending watches
            // this flag, and in one frame it drops the epilogue and creates the staff roll.
            epilogue->SetStatus(epilogue->GetStatus() | GAME_TASK_FINISHED);
            Step();
            EXPECT_EQ(ending->GetEpilogue(), nullptr);
        } else {
            EXPECT_EQ(ending->GetEpilogue(), nullptr);
        }
        ASSERT_NE(ending->GetStaffRoll(), nullptr);
        EXPECT_EQ(ending->GetStep(), 2);
        Staff::TRoot* staff = ending->GetStaffRoll();
        // The same handover is used for the staff roll and then for the name entry: set the flag,
        // step once, and the getter returns null while the ending moves on.
        staff->SetStatus(staff->GetStatus() | GAME_TASK_FINISHED);
        Step();
        EXPECT_EQ(ending->GetStaffRoll(), nullptr);
        ASSERT_NE(ending->GetNameEntry(), nullptr);
        EXPECT_EQ(ending->GetStep(), 3);
        NameEntry::TRoot* entry = ending->GetNameEntry();
        // Two more frames pass without the entry being marked finished, which shows that the
        // ending waits for it instead of finishing after a fixed time.
        Step(2);
        EXPECT_FALSE(ending->GetStatus() & GAME_TASK_FINISHED);
        entry->SetStatus(entry->GetStatus() | GAME_TASK_FINISHED);
        Step();
        EXPECT_EQ(ending->GetNameEntry(), nullptr);
        EXPECT_NE(ending->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_EQ(ending->GetStep(), 5);
        ending->Kill();
        Step();
    }
}

}  // namespace
