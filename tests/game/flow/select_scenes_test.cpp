// Mode, player and practice select: the gun's panels and portraits, the
// locked panel, the story portrait limit, the costume tie-break between two
// cabinets and the countdowns that decide.
#include <gtest/gtest.h>

#include "game/flow/command_watcher.h"
#include "game/hud/hud_timer.h"
#include "game/machine/credit_mgr.h"
#include "game/screens/ranking_pages.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/game/machine/credit_board_fixture.h"

namespace {

class SelectTest : public FlowTest {
protected:
    // Runs frames until the task finished (the loaders give up on their
    // missing banks after their patience).
    bool RunUntilFinished(ApTask* task, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (task->GetStatus() & GAME_TASK_FINISHED) return true;
            Step();
        }
        return (task->GetStatus() & GAME_TASK_FINISHED) != 0;
    }
    // A screen's countdown: the stage timer's display under it, without the
    // time-up sound, at the top of the wide screen in front of the panels.
    static void ExpectCountdownDisplay(const TCSprTimer* display, const ApTask* screen) {
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->GetParent(), screen);
        EXPECT_FALSE(display->IsKilled());
        EXPECT_FLOAT_EQ(display->GetPosition().x, 0.0f);
        EXPECT_FLOAT_EQ(display->GetPosition().y, 0.0f);
        EXPECT_FLOAT_EQ(display->GetPosition().z, 3000.0f);
    }
};

TEST_F(SelectTest, TheGunPicksTheLeftPanelUpToTheMiddleColumn) {
    struct Case {
        int32_t current, onScreen, x, expected;
    };
    const Case cases[] = {
        {1, 1, 640, 0},                                               // exactly the middle column counts as left
        {0, 1, 641, 1}, {1, 1, 0, 0}, {0, 0, 1000, 0}, {1, 0, 0, 1},  // off screen keeps the choice
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectPanelUnderGun(c.current, c.onScreen, c.x), c.expected) << c.x << " on " << c.onScreen;
}

TEST_F(SelectTest, PortraitHitBoxesIncludeTheirEdgesAndLeaveGapsBetween) {
    struct Case {
        int32_t x, y;
        bool vga;
        int32_t expected;
    };
    const Case cases[] = {
        {144, 568, false, 0},  {240, 700, false, 0},   {250, 600, false, -1}, {272, 600, false, 1},
        {1144, 700, false, 7}, {1145, 700, false, -1}, {500, 567, false, -1}, {72, 332, true, 0},
        {72, 331, true, -1},   {572, 398, true, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectPortraitAt(c.x, c.y, c.vga), c.expected) << c.x << "," << c.y << " vga " << c.vga;
    for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(SelectCharacterOfPortrait(SelectCharacterOfPortrait(p)), p);
}

// The digit a locked mode panel shows: the difference of the two prices
// less the whole credits there are, kept to 0-9; one caption for 0 and 1,
// the other for 2 to 9.
TEST_F(SelectTest, TheCreditsNeededAreThePriceDifferenceLessTheCreditsKeptToOneDigit) {
    struct Case {
        int32_t cost1, cost3, whole, digit, caption;
    };
    const Case cases[] = {
        {2, 1, 0, 1, 0},  // one credit short
        {1, 2, 0, 1, 0},  // the other way round: the difference counts, not its sign
        {4, 1, 0, 3, 1}, {4, 1, 1, 2, 1}, {4, 1, 2, 1, 0},  {4, 1, 3, 0, 0},  // enough: nothing missing
        {4, 1, 7, 0, 0},                                                      // more than enough: never below 0
        {1, 1, 0, 0, 0}, {9, 1, 0, 8, 1}, {30, 1, 0, 9, 1},                   // at most 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cost1 << " " << c.cost3 << " " << c.whole);
        EXPECT_EQ(SelectCreditsNeeded(c.cost1, c.cost3, c.whole), c.digit);
        EXPECT_EQ(SelectCreditsCaption(c.digit), c.caption);
    }
}

// The gauges of a portrait, their extra marks (a level above 4 one, level
// 6 and up two) and where the cursor frame goes for each portrait.
TEST_F(SelectTest, GaugeMarksAndTheCursorFramePlaceFollowThePortrait) {
    struct Mark {
        int32_t level, marks;
    };
    for (const Mark m : {Mark{1, 0}, Mark{4, 0}, Mark{5, 1}, Mark{6, 2}, Mark{7, 2}})
        EXPECT_EQ(SelectGaugeMarks(m.level), m.marks) << m.level;
    EXPECT_EQ(SelectPortraitGauges(1)[3], 5);
    EXPECT_EQ(SelectPortraitGauges(7)[0], 7);
    struct Place {
        int32_t portrait;
        bool vga;
        float x, y;
    };
    const Place places[] = {{0, false, 14.0f, 148.0f}, {7, false, 910.0f, 148.0f}, {7, true, 455.0f, 74.0f}};
    for (const Place& p : places) {
        float x = 0.0f, y = 0.0f;
        SelectCursorFramePlace(p.portrait, p.vga, &x, &y);
        EXPECT_FLOAT_EQ(x, p.x) << p.portrait;
        EXPECT_FLOAT_EQ(y, p.y) << p.portrait;
    }
}

// Without its bank a panel's lock has nothing to play: locking ends
// locked and unlocking available in the frame they start.
TEST_F(SelectTest, APanelWithoutItsPartsEndsEachLockAtOnce) {
    auto* panel = GameTaskCreate<TGameModeSelectPanel>(root, 0, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetLook(), 3);
    panel->SetLook(0);
    EXPECT_EQ(panel->GetLook(), 0);
    Step();
    EXPECT_EQ(panel->GetLook(), 1);
    Step(5);
    EXPECT_EQ(panel->GetLook(), 1);  // locked stays locked
    panel->SetLook(2);
    Step();
    EXPECT_EQ(panel->GetLook(), 3);
}

TEST_F(SelectTest, WithoutCreditForEitherModeTheLeftPanelIsLockedAndStorySelected) {
    auto* screen = GameTaskCreate<TGameModeSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Step(2);
    ExpectCountdownDisplay(screen->GetCountdownDisplay(), screen);
    EXPECT_EQ(screen->GetSelection(), 1);
    EXPECT_EQ(screen->GetLook(0), 1);
    EXPECT_EQ(screen->GetLook(1), 3);
    // The gun does not move a locked choice.
    Aim(100, 300, 1, 0);
    Step(20);
    EXPECT_EQ(screen->GetSelection(), 1);
    // The 20-second countdown decides: story.
    Step(20 * 60);
    EXPECT_NE(screen->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(screen->GetCountdownDisplay(), nullptr);  // killed with the decision
    EXPECT_EQ(Get(SHARED_MODE), 0);
    EXPECT_EQ(Get(SHARED_PLAY_KIND), 0);
    EXPECT_EQ(Get(SHARED_IN_GAME), 1);
}

// The flow on a software board with a credit manager, so coins come in as
// on a cabinet.
class SelectCoinTest : public boardiotest::CreditBoardFixtureOn<FlowTest> {
protected:
    // The board started with the operator's prices, then the manager.
    void Boot(uint8_t cost1, uint8_t cost3) {
        ASSERT_NO_FATAL_FAILURE(RestartWithCoinSettings([&](AmCreditConfig& config) {
            config.cost[0] = cost1;
            config.cost[2] = cost3;
        }));
        StartCredits();
    }
};

TEST_F(SelectCoinTest, ACoinUnlocksTheLockedPanelAndRestartsTheCount) {
    // Versus two credits, story one: START took the one credit, and versus
    // wants one more.
    Boot(2, 1);
    InsertCoin();
    BoardFrame();
    ASSERT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_START), 1);
    ASSERT_EQ(CCreditMgr::CanPay(CREDIT_CODE_STORY), 2);
    ASSERT_NE(CCreditMgr::CanPay(CREDIT_CODE_VERSUS), 2);
    auto* screen = GameTaskCreate<TGameModeSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Run(12 * 60);
    EXPECT_EQ(screen->GetLook(0), 1);  // versus locked
    EXPECT_EQ(screen->GetSelection(), 1);
    // The locked panel counts the one credit missing.
    ASSERT_NE(screen->GetPanel(0), nullptr);
    EXPECT_EQ(screen->GetPanel(0)->GetDigit(), 1);
    const float limit = GameTimerGetLimit();
    EXPECT_LT(GameTimerGetRemaining(), limit / 2);

    InsertCoin();
    Run(2);
    EXPECT_EQ(screen->GetLook(0), 3);
    EXPECT_EQ(screen->GetSelection(), 0);
    EXPECT_GT(GameTimerGetRemaining(), limit - 5.0f * 60.0f);
    // The restarted count still runs a good 19 seconds, then decides.
    Run(19 * 60);
    EXPECT_EQ(screen->GetStatus() & GAME_TASK_FINISHED, 0u);
    Run(60);
    EXPECT_NE(screen->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(Get(SHARED_MODE), 1);
}

// Versus three credits, story one: after START the locked panel counts two
// missing, then one after a coin; the second coin unlocks it.
TEST_F(SelectCoinTest, TheLockedPanelCountsDownTheCreditsMissing) {
    Boot(3, 1);
    InsertCoin();
    BoardFrame();
    ASSERT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_START), 1);
    auto* screen = GameTaskCreate<TGameModeSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Run(30);
    ASSERT_NE(screen->GetPanel(0), nullptr);
    EXPECT_EQ(screen->GetLook(0), 1);
    EXPECT_EQ(screen->GetPanel(0)->GetDigit(), 2);
    EXPECT_EQ(SelectCreditsCaption(screen->GetPanel(0)->GetDigit()), 1);
    InsertCoin();
    Run(2);
    EXPECT_EQ(screen->GetLook(0), 1);
    EXPECT_EQ(screen->GetPanel(0)->GetDigit(), 1);
    InsertCoin();
    Run(2);
    EXPECT_EQ(screen->GetLook(0), 3);
    EXPECT_EQ(screen->GetPanel(0)->GetDigit(), 0);
    EXPECT_EQ(screen->GetSelection(), 0);
}

TEST_F(SelectTest, TheModeSelectControllerGoesOnWithoutItsBankAndSaysSo) {
    TGameModeSelectCtrl* ctrl = TGameModeSelectCtrl::Create(root);
    ASSERT_NE(ctrl, nullptr);
    Step(TSelectLoad::kBankPatience + 3);
    EXPECT_NE(ctrl->GetScreen(), nullptr);
    const std::string printed = TakePrinted();
    // Bank 308, or 309 in the US and EX regions.
    EXPECT_NE(printed.find("bank 30"), std::string::npos) << printed;
    EXPECT_NE(printed.find("modeselect"), std::string::npos) << printed;
    Aim(0, 0, 1, 1);
    EXPECT_TRUE(RunUntilFinished(ctrl, 60));
    EXPECT_EQ(TakePrinted().find("modeselect"), std::string::npos);
}

// After the player select the next ranking display's first page follows the
// game: versus starts at 0, story at the chosen character's page.
TEST_F(SelectTest, ThePlayerSelectSetsTheNextRankingStart) {
    struct Case {
        int32_t versus, character, start;
    };
    const Case cases[] = {{1, 3, 0}, {0, 0, 4}, {0, 1, 3},  {0, 2, 7}, {0, 3, 6},
                          {0, 4, 5}, {0, 5, 8}, {0, 6, 10}, {0, 7, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.versus << " " << c.character);
        RankingSetStart(-1);
        TGamePlayerSelectCtrl* ctrl = TGamePlayerSelectCtrl::Create(root, 0);
        ASSERT_NE(ctrl, nullptr);
        for (int i = 0; i < TSelectLoad::kBankPatience + 3 && !ctrl->GetScreen(); ++i) Step();
        ASSERT_NE(ctrl->GetScreen(), nullptr);
        EXPECT_EQ(RankingGetStart(), -1);
        // The choice as the screen leaves it.
        Set(SHARED_MODE, c.versus);
        Set(SHARED_CHARACTER, c.character);
        ctrl->GetScreen()->SetStatus(ctrl->GetScreen()->GetStatus() | GAME_TASK_FINISHED);
        Step();
        EXPECT_EQ(RankingGetStart(), c.start);
        EXPECT_EQ(ctrl->GetStep(), c.versus ? 5 : 3);
        ctrl->Kill();
        Step();
    }
    RankingSetStart(10);
}

TEST_F(SelectTest, ThePlayerSelectCountsSixtySecondsOnItsDisplay) {
    auto* screen = GameTaskCreate<TGamePlayerSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Step();
    ExpectCountdownDisplay(screen->GetCountdownDisplay(), screen);
    EXPECT_EQ(GameTimerGetLimit(), 60.0f * 60.0f);
    EXPECT_EQ(GameTimerIsRunning(), 1);
}

TEST_F(SelectTest, EnteredCommandsOpenMorePortraitsInVersus) {
    struct Case {
        int32_t playKind, command0, command1, selectable;
    };
    const Case cases[] = {{1, 0, 0, 6}, {1, 1, 0, 7}, {1, 0, 1, 8}, {1, 1, 1, 8}, {0, 1, 1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playKind << c.command0 << c.command1);
        CommandWatcherClearAll();
        for (int32_t i : {0, 1}) CommandWatcherEnable(i, 1);
        if (c.command0) CommandWatcherMark(0);
        if (c.command1) CommandWatcherMark(1);
        Set(SHARED_PLAY_KIND, c.playKind);
        auto* screen = GameTaskCreate<TGamePlayerSelectScreen>(root);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetSelectable(), c.selectable);
        screen->Kill();
        Step();
    }
    CommandWatcherClearAll();
    for (int32_t i : {0, 1}) CommandWatcherEnable(i, 0);
}

TEST_F(SelectTest, StoryAllowsTheFirstSixPortraitsOnly) {
    Set(SHARED_PLAY_KIND, 0);
    Set(SHARED_CHARACTER, 1);  // portrait 0
    auto* screen = GameTaskCreate<TGamePlayerSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetCursor(), 0);
    EXPECT_EQ(screen->GetSelectable(), 6);
    Step(2);
    Aim(950, 600, 1, 0);  // portrait 6
    Step();
    EXPECT_EQ(screen->GetCursor(), 0);
    Aim(800, 600, 1, 0);  // portrait 5
    Step();
    EXPECT_EQ(screen->GetCursor(), 5);
    Aim(260, 600, 1, 0);  // between portraits 0 and 1
    Step();
    EXPECT_EQ(screen->GetCursor(), 5);
    Aim(800, 600, 1, 1);
    Step();
    EXPECT_EQ(Get(SHARED_SELECT_DONE), 1);
    EXPECT_EQ(Get(SHARED_CHARACTER), 5);
    EXPECT_EQ(screen->GetStep(), 3);
}

TEST_F(SelectTest, TheSameCharacterAndCostumeOnBothCabinetsEndsWithTheOtherCostume) {
    auto* screen = GameTaskCreate<TGamePlayerSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Set(SHARED_SELECT_DONE, 1);
    Set(SHARED_CHARACTER, 3);
    Set(SHARED_VARIANT, 0);
    // The other cabinet has not decided: nothing to resolve.
    EXPECT_EQ(screen->ResolveCostume(), 0);
    SetPeer(SHARED_SELECT_DONE, 1);
    SetPeer(SHARED_CHARACTER, 3);
    SetPeer(SHARED_VARIANT, 0);
    EXPECT_EQ(screen->ResolveCostume(), 1);
    EXPECT_EQ(Get(SHARED_VARIANT), 1);
    // Different now: the second resolve leaves it.
    EXPECT_EQ(screen->ResolveCostume(), 0);
    EXPECT_EQ(Get(SHARED_VARIANT), 1);
    SetPeer(SHARED_CHARACTER, 4);
    Set(SHARED_VARIANT, 0);
    EXPECT_EQ(screen->ResolveCostume(), 0);
    EXPECT_EQ(Get(SHARED_VARIANT), 0);
}

TEST_F(SelectTest, ACharacterTheOtherCabinetTookInCostumeZeroStartsInCostumeOne) {
    SetPeer(SHARED_SELECT_DONE, 1);
    SetPeer(SHARED_CHARACTER, 4);
    SetPeer(SHARED_VARIANT, 0);
    auto* screen = GameTaskCreate<TGamePlayerSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Step();
    EXPECT_EQ(screen->GetCostume(4), 1);
    EXPECT_EQ(screen->GetCostume(3), 0);
}

TEST_F(SelectTest, ThePracticeScreenTimesOutToThePracticeScene) {
    TGameCtrl* ctrl = MakeIdleCtrl();
    ASSERT_NE(ctrl, nullptr);
    ctrl->FlowInfo().words[0] = 0;
    auto* screen = GameTaskCreate<TGamePracticeSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Aim(0, 0, 0, 0);
    Step();
    ExpectCountdownDisplay(screen->GetCountdownDisplay(), screen);
    EXPECT_EQ(GameTimerGetLimit(), 10.0f * 60.0f);
    EXPECT_TRUE(RunUntilFinished(screen, 10 * 60 + 80));
    EXPECT_EQ(screen->GetSelection(), 0);
    EXPECT_EQ(ctrl->FlowInfo().words[0], 1);
}

TEST_F(SelectTest, ThePracticeScreensRightPanelSkipsPractice) {
    TGameCtrl* ctrl = MakeIdleCtrl();
    ASSERT_NE(ctrl, nullptr);
    ctrl->FlowInfo().words[0] = 1;
    auto* screen = GameTaskCreate<TGamePracticeSelectScreen>(root);
    ASSERT_NE(screen, nullptr);
    Step(2);
    Aim(1000, 300, 1, 1);
    EXPECT_TRUE(RunUntilFinished(screen, 90));
    EXPECT_EQ(ctrl->FlowInfo().words[0], 0);
}

}  // namespace
