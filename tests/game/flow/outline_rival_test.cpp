// The story outline (its fades, BGM, the end by its last item or by START
// once allowed) and the rival appearance task (the modes' code, the wait
// for the other cabinet's request, the shown and finished bits), and how the
// game control waits on both.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/bank/data_bank.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/game_main.h"
#include "game/flow/game_outline.h"
#include "game/flow/rival_appear_task.h"
#include "game/machine/backup_mgr.h"
#include "game/screens/rival_appear.h"
#include "game/sprite/scne_anim.h"
#include "game/state/game_state.h"
#include "tests/game/flow/after_game_fixture.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_screen_banks.h"

namespace {

// Only this fixture writes the outline's bank. The tests of a missing or cut bank derive from
// AfterGameTest directly, so that no good file is there.
class OutlineTest : public AfterGameTest {
protected:
    void SetUp() override {
        AfterGameTest::SetUp();
        WriteSampleBank(TGameOutline::kBank);
    }
    // An outline with its fade-in over (step 3).
    TGameOutline* MakeShowing() {
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a pointer. Callers must check the result for null themselves.
        TGameOutline* outline = TGameOutline::Create(m_Root);
        EXPECT_NE(outline, nullptr);
        if (!outline) return nullptr;
        EXPECT_TRUE(StepUntil([&] { return outline->GetStep() == 2; }, 100));
        // Ends the running fade at once; the step after it lets the outline notice this and go
        // from step 2 to 3.
        FinishFades();
        Step();
        EXPECT_EQ(outline->GetStep(), 3);
        return outline;
    }
};

TEST_F(OutlineTest, FadesInPlaysItsItemsOnceAndFadesOutWithItsBgm) {
    TGameOutline* outline = TGameOutline::Create(m_Root);
    ASSERT_NE(outline, nullptr);
    // Checked before any step, so creating the outline is itself what hides the overlay, with one
    // call of value 0.
    EXPECT_EQ(ValuesOf(SCREEN_CALL_OVERLAY_VISIBLE), std::vector<uint32_t>{0});
    EXPECT_EQ(CDataBank::GetRefCount(TGameOutline::kBank), 0);  // requested in its first step
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(TGameOutline::kBank), 1);
    EXPECT_NE(outline->GetStatus() & GAME_TASK_STARTED, 0u);
    // Comparing the whole list checks the count too: a second request for the music would fail
    // here.
    EXPECT_EQ(ValuesOf(SCREEN_CALL_PLAY_BGM), std::vector<uint32_t>{TGameOutline::kBgm});
    ASSERT_TRUE(StepUntil([&] { return outline->GetStep() == 2; }, 100));
    EXPECT_TRUE(CFadeMgr::IsFadingIn());
    EXPECT_FALSE(CFadeMgr::IsDone());
    Step(5);
    EXPECT_EQ(outline->GetStep(), 2);  // the fade-in is running
    // Item 1 is the one whose last frame ends the outline, so its frame number is followed through
    // the test.
    const CScneAnim* last = outline->GetLayout().GetPlayer(1);
    ASSERT_NE(last, nullptr);
    // The items play from the fade-in on, one frame in each frame's end.
    EXPECT_FLOAT_EQ(last->GetFrame(), 6.0f);
    FinishFades();
    Step();
    ASSERT_EQ(outline->GetStep(), 3);
    const float first = last->GetFrame();
    EXPECT_FLOAT_EQ(first, 7.0f);
    int frames = 0;
    // Starts at frame 7. With N as the last frame, N - 7 steps bring the item there, and because
    // it advances at a frame's end, one more step is needed to find it: N + 1 - 7 in all.
    while (outline->GetStep() == 3 && frames < 1000) {
        Step();
        ++frames;
    }
    EXPECT_EQ(outline->GetStep(), 4);
    // Ended in the frame that found item 1 at its last frame.
    EXPECT_EQ(frames, kSampleOutlineFrames[1] + 1 - static_cast<int>(first));
    EXPECT_FALSE(CFadeMgr::IsFadingIn());
    // The music must go on while the fade-out runs; the stop is expected only in the step that
    // finds the fade done, together with the finished bit.
    Step(3);
    EXPECT_EQ(outline->GetStep(), 4);
    EXPECT_EQ(Count(SCREEN_CALL_STOP_BGM, 0), 0);
    FinishFades();
    Step();
    EXPECT_EQ(Count(SCREEN_CALL_STOP_BGM, 0), 1);
    EXPECT_NE(outline->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(outline->GetStep(), 5);
    // Finishing only sets a status bit. The task's owner still has to kill it, and the bank
    // reference must be gone once that step has run.
    outline->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(TGameOutline::kBank), 0);
}

TEST_F(OutlineTest, StartEndsItOnlyOnceItsOwnerAllowsIt) {
    TGameOutline* outline = MakeShowing();
    ASSERT_NE(outline, nullptr);
    // This press comes before the permission and must have no effect, neither now nor later.
    Press(true);
    Step();
    Release();
    EXPECT_EQ(outline->GetStep(), 3);
    // The bit is added to the status read back, so the started bit and others already set stay as
    // they are.
    outline->SetStatus(outline->GetStatus() | TGameOutline::kMayEnd);
    Step();
    EXPECT_EQ(outline->GetStep(), 3);  // START must be new
    Press(true);
    Step();
    Release();
    EXPECT_EQ(outline->GetStep(), 4);
}

// The game is paid for before the outline: a bank that is missing, or cut
// so that its load is refused, is named once after the outline's patience
// and the outline finishes at once with its music stopped, so the game
// control releases the game main.
class OutlineWithoutItsBankTest : public AfterGameTest {};

TEST_F(OutlineWithoutItsBankTest, ItIsSkippedAfterItsPatienceWithOneMessage) {
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank(TGameOutline::kBank, &bank, false));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    // Half of a well-formed bank, so the second case has a file to find and fails in the load, not
    // in the search for it.
    bytes.resize(bytes.size() / 2);
    const std::string name = CDataBank::GetFileName(TGameOutline::kBank);
    struct Case {
        const char* what;
        bool cut;
    };
    for (const Case& c : {Case{"missing", false}, Case{"cut to half", true}}) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier pass may have written. The result is ignored because the file
        // need not exist.
        std::remove((m_Dirs.Fs() + "/test/" + name + ".bnk").c_str());
        if (c.cut) WriteBytes(name, bytes);
        auto* ctrl = static_cast<TGameCtrl*>(TGameCtrl::Create(m_Root));
        ASSERT_NE(ctrl, nullptr);
        // The control is left out of the task steps and moves only when the test calls Main, so
        // each change of state belongs to one known call.
        ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
        GameState::SetByte(SHARED_MODE, 0);
        ctrl->SetState(6);
        // The first call makes the outline and enters state 12, the second makes the game main and
        // enters 13. No task step lies between, so the outline's patience has not begun to run.
        ctrl->Main();
        ctrl->Main();
        ASSERT_EQ(ctrl->GetState(), 13);
        TGameOutline* outline = ctrl->GetOutline();
        ASSERT_NE(outline, nullptr);
        TGameMain* main = ctrl->GetGameMain();
        ASSERT_NE(main, nullptr);
        main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        // Empties the captured output, so the search below sees only what is printed from here on.
        TakePrinted();
        // Counted as a difference, because the stop from the first case is still in the record
        // during the second.
        const int stopsBefore = Count(SCREEN_CALL_STOP_BGM, 0);
        // With a patience of P frames, the outline must still wait after P - 2 and be finished
        // after P + 1, which leaves the exact frame a little room.
        Step(TGameOutline::kBankPatience - 2);
        EXPECT_EQ(outline->GetStep(), 1);  // still waiting
        EXPECT_EQ(outline->GetStatus() & GAME_TASK_FINISHED, 0u);
        Step(3);
        EXPECT_NE(outline->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_EQ(Count(SCREEN_CALL_STOP_BGM, 0), stopsBefore + 1);
        std::string printed = TakePrinted();
        const std::string message = "story outline: bank 317";
        const size_t first = printed.find(message);
        EXPECT_NE(first, std::string::npos) << printed;
        // Looks for a repeat after the first match. If there was no match, npos + 1 wraps to 0 and
        // the whole text is searched again, so only the check above fails.
        EXPECT_EQ(printed.find(message, first + 1), std::string::npos) << printed;
        // One call is enough to drop the outline, release the hold and reach state 14. The test
        // never sets kStageReady, so the finished bit alone decides.
        ctrl->Main();
        EXPECT_EQ(ctrl->GetOutline(), nullptr);
        EXPECT_EQ(ctrl->GetState(), 14);
        EXPECT_EQ(main->GetStatus() & TGameCtrl::kHold, 0u);
        EXPECT_EQ(TakePrinted().find(message), std::string::npos);
        ctrl->Kill();
        Step(3);
        // A bank that never loaded must not leave a reference behind either, and the next case
        // relies on starting without one.
        EXPECT_EQ(CDataBank::GetRefCount(TGameOutline::kBank), 0);
    }
}

// The game control's outline state: the game main's ready stage allows the
// outline to end, and the hold is released once the outline has finished.
TEST_F(OutlineTest, TheGameControlReleasesTheGameMainWhenTheOutlineHasFinished) {
    auto* ctrl = static_cast<TGameCtrl*>(TGameCtrl::Create(m_Root));
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    GameState::SetByte(SHARED_MODE, 0);
    ctrl->SetState(6);
    ctrl->Main();
    ASSERT_EQ(ctrl->GetState(), 12);
    TGameOutline* outline = ctrl->GetOutline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(GameState::GetByte(SHARED_FLOW_PHASE), 5);
    // With its Main skipped the outline cannot finish by itself; its status bits change only
    // through the control or this test.
    outline->SetFlags(outline->GetFlags() | KO_TASK_SKIP_MAIN);
    ctrl->Main();
    ASSERT_EQ(ctrl->GetState(), 13);
    TGameMain* main = ctrl->GetGameMain();
    ASSERT_NE(main, nullptr);
    main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
    // A call without the ready stage comes first, to show that state 13 alone does not give the
    // permission.
    ctrl->Main();
    EXPECT_EQ(outline->GetStatus() & TGameOutline::kMayEnd, 0u);
    main->SetStatus(main->GetStatus() | TGameCtrl::kStageReady);
    ctrl->Main();
    EXPECT_NE(outline->GetStatus() & TGameOutline::kMayEnd, 0u);
    // The ready stage only passes on the permission: the control stays in 13 and the game main
    // stays held until the outline is finished.
    EXPECT_EQ(ctrl->GetState(), 13);
    EXPECT_NE(main->GetStatus() & TGameCtrl::kHold, 0u);
    outline->SetStatus(outline->GetStatus() | GAME_TASK_FINISHED);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetOutline(), nullptr);
    EXPECT_EQ(ctrl->GetState(), 14);
    EXPECT_EQ(main->GetStatus() & TGameCtrl::kHold, 0u);
    ctrl->Kill();
    Step();
}

// --- Rival appearance

class RivalTaskTest : public AfterGameTest {
protected:
    void SetUp() override {
        AfterGameTest::SetUp();
        // A failed ASSERT inside a helper leaves only that helper; this wrapper makes the set-up
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(LoadBanks({354}));
        WriteSampleBank(351);
        // Writes the 32 even ids from 356 to 418. Like 351 they are only put on disk here, while
        // 354 is loaded at once.
        for (int32_t id = 356; id <= 418; id += 2) WriteSampleBank(id);
        Shared(0)[1] = 1;
        Shared(1)[1] = 1;
        Shared(0)[9] = 1;
        Shared(1)[9] = 2;
        CBackupMgr::GetSettings()->matchCount = 2;
    }
    // A task whose screen has passed its intro (step 2, before its first
    // frame there).
    TRivalAppearTask* MakePastIntro() {
        TRivalAppearTask* task = TRivalAppearTask::Create(m_Root);
        EXPECT_NE(task, nullptr);
        if (!task) return nullptr;
        // No further step may be added after this one, because the test of the peer's request
        // counts its frames from here.
        EXPECT_TRUE(StepUntil([&] { return task->GetStep() == 2; }, 400));
        return task;
    }
};

TEST_F(RivalTaskTest, TheModesOfTheTwoCabinetsGiveOneCode) {
    struct Case {
        int32_t own, peer, code;
    };
    // For modes 0 and 1 the code is 2 when the own mode is 0, plus 1 when the peer's is: own 0 and
    // peer 1 give 2, both 0 give 3. Any other value tried, on either side, gives -1.
    const Case cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 2}, {0, 0, 3}, {255, 1, -1}, {1, 255, -1}, {2, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(TRivalAppearTask::ModePairCode(c.own, c.peer), c.code) << c.own << c.peer;
}

TEST_F(RivalTaskTest, ItWaitsAtMostOneFrameForThePeersRequest) {
    for (bool peer : {false, true}) {
        SCOPED_TRACE(peer);
        TRivalAppearTask* task = MakePastIntro();
        ASSERT_NE(task, nullptr);
        EXPECT_NE(task->GetStatus() & GAME_TASK_STARTED, 0u);
        // Made before the task's first frame in step 2, so that frame already goes on to 3.
        // Without it the first frame stays in 2 and the second goes on regardless.
        if (peer) RivalAppearTaskRequest();
        Step();
        EXPECT_EQ(task->GetStep(), peer ? 3 : 2);
        Step();
        EXPECT_EQ(task->GetStep(), 3);
        task->Kill();
        Step();
        EXPECT_EQ(TRivalAppearTask::Get(), nullptr);
    }
}

TEST_F(RivalTaskTest, ItShowsBitFourWhileTheScreenClosesAndFinishesWithIt) {
    TRivalAppearTask* task = MakePastIntro();
    ASSERT_NE(task, nullptr);
    RivalAppear::TRoot* screen = task->GetScreen();
    ASSERT_NE(screen, nullptr);
    // Two frames cover the longest wait, as no request from the peer is made here.
    Step(2);
    ASSERT_EQ(task->GetStep(), 3);
    ASSERT_TRUE(StepUntil([&] { return screen->IsEnding(); }, 1000));
    // The task reacts one frame after the screen begins to end, so the bit is still clear here and
    // set after the next step.
    EXPECT_EQ(task->GetStatus() & TRivalAppearTask::kShown, 0u);
    Step();
    EXPECT_NE(task->GetStatus() & TRivalAppearTask::kShown, 0u);
    EXPECT_EQ(task->GetStatus() & GAME_TASK_FINISHED, 0u);
    ASSERT_TRUE(StepUntil([&] { return (task->GetStatus() & GAME_TASK_FINISHED) != 0; }, 1000));
    // The task has let go of its screen by now, so the screen pointer taken above must not be used
    // any more.
    EXPECT_EQ(task->GetScreen(), nullptr);
    EXPECT_EQ(task->GetStep(), 4);
}

// The game control's handshake waits for the rival appearance's bit 4, and
// its state 11 for the task's end.
TEST_F(RivalTaskTest, TheGameControlWaitsForTheRivalAppearance) {
    auto* ctrl = static_cast<TGameCtrl*>(TGameCtrl::Create(m_Root));
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    ctrl->SetState(17);
    ctrl->Main();
    ASSERT_EQ(ctrl->GetState(), 18);
    TRivalAppearTask* rival = ctrl->GetRival();
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(TRivalAppearTask::Get(), rival);
    rival->SetFlags(rival->GetFlags() | KO_TASK_SKIP_MAIN);
    // Repeated calls must neither leave state 18 nor set the own linked-match byte, which would
    // announce this cabinet too early.
    for (int i = 0; i < 5; ++i) ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 18);
    EXPECT_EQ(GameState::GetByte(SHARED_LINKED_MATCH), 0);
    rival->SetStatus(rival->GetStatus() | TRivalAppearTask::kShown);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 19);
    EXPECT_EQ(GameState::GetByte(SHARED_LINKED_MATCH), 1);
    // The other cabinet's half of the handshake, written straight into its block. With both bytes
    // at 1 the next call makes the game main and enters state 11.
    Shared(1)[SHARED_LINKED_MATCH] = 1;
    ctrl->Main();
    ASSERT_EQ(ctrl->GetState(), 11);
    TGameMain* main = ctrl->GetGameMain();
    ASSERT_NE(main, nullptr);
    main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
    // State 11 needs two things, the ready stage and the finished rival task. The ready stage is
    // given first to show that it is not enough.
    main->SetStatus(main->GetStatus() | TGameCtrl::kStageReady);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 11);  // the rival appearance still runs
    rival->SetStatus(rival->GetStatus() | GAME_TASK_FINISHED);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 14);
    EXPECT_EQ(ctrl->GetRival(), nullptr);
    EXPECT_EQ(main->GetStatus() & TGameCtrl::kHold, 0u);
    ctrl->Kill();
    Step();
}

}  // namespace
