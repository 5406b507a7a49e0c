// The game control scene: its states between opening, selects, matches and
// the challenge handshake, and the flow info it keeps for one customer.
#include <gtest/gtest.h>

#include "game/app_test_settings.h"
#include "game/hud/hud_spr.h"
#include "game/screens/result_resource.h"
#include "game/screens/result_vs.h"
#include "game/state/game_state.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/print_capture.h"

namespace {

class GameCtrlTest : public FlowTest {
protected:
    TGameCtrl* MakeCtrl() {
        auto* ctrl = static_cast<TGameCtrl*>(TGameCtrl::Create(root));
        EXPECT_NE(ctrl, nullptr);
        return ctrl;
    }
    static void EventMode() {
        Settings()->communication = 1;
        Settings()->operationMode = 1;
    }
};

TEST_F(GameCtrlTest, StateAndFlowInfoAnswerNeutrallyWithoutAController) {
    EXPECT_EQ(AppGetGameCtrlState(), 22);
    SGameFlowInfo info;
    info.words[3] = 7;
    EXPECT_EQ(AppGetGameFlowInfo(&info), 0);
    EXPECT_EQ(info.words[3], 0);
    EXPECT_EQ(AppRefGameFlowInfo(), nullptr);
    EXPECT_EQ(AppSetGameFlowInfo(&info), 0);

    TGameCtrl* ctrl = MakeCtrl();
    info.words[6] = 4;
    EXPECT_EQ(AppSetGameFlowInfo(&info), 1);
    EXPECT_EQ(AppRefGameFlowInfo()->words[6], 4);
    ctrl->Kill();
    Step();
    EXPECT_EQ(AppGetGameCtrlState(), 22);
}

TEST_F(GameCtrlTest, TheOpeningSceneRunsAGameMainInModeThree) {
    MakeCtrl();
    Step();
    EXPECT_EQ(AppGetGameCtrlState(), 1);
    EXPECT_EQ(AppGetGameMainMode(), 3);
    EXPECT_EQ(Get(SHARED_FLOW_PHASE), 1);
    EXPECT_EQ(Get(SHARED_PLAY_KIND), 0);
}

// The test-only trace: a line per change of the control's and the game
// main's state, none while it is off.
TEST_F(GameCtrlTest, TheTraceTellsEachStateChangeOnlyWhenTurnedOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "trace on" : "trace off");
        AppTestSettings test;
        test.trace = on;
        AppSetTestSettings(test);
        testkit::PrintCapture capture;
        TGameCtrl* ctrl = MakeCtrl();
        Step();
        ASSERT_EQ(AppGetGameCtrlState(), 1);
        EXPECT_EQ(capture.CountLines("trace game ctrl 1"), on ? 1 : 0);
        EXPECT_EQ(capture.CountLines("trace game main "), on ? 1 : 0);
        // No change, no line.
        Step();
        EXPECT_EQ(capture.CountLines("trace game ctrl "), on ? 1 : 0);
        ctrl->Kill();
        Step();
    }
    AppSetTestSettings(AppTestSettings{});
}

TEST_F(GameCtrlTest, EventModeSkipsOpeningAndModeSelectAndForcesVersus) {
    EventMode();
    TGameCtrl* ctrl = MakeCtrl();
    Step();
    EXPECT_EQ(ctrl->GetState(), 2);
    EXPECT_NE(ctrl->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_EQ(ctrl->GetGameMain(), nullptr);
    Step();
    EXPECT_EQ(ctrl->GetModeSelect(), nullptr);
    EXPECT_EQ(Get(SHARED_MODE), 1);
    EXPECT_EQ(Get(SHARED_PLAY_KIND), 1);
    EXPECT_EQ(Get(SHARED_IN_GAME), 1);
    Step();
    EXPECT_EQ(ctrl->GetState(), 6);
    EXPECT_NE(ctrl->GetPlayerSelect(), nullptr);
}

// After player select (state 6 with nothing left to wait on): where a
// versus game goes, by event mode, own byte 3 and the other cabinet's byte 4.
TEST_F(GameCtrlTest, AVersusGameOpensForAChallengerOnlyWhenPaidFor) {
    struct Case {
        bool event;
        int32_t own3;
        int32_t peer4;
        int32_t next;
        int32_t entryOpen;
    };
    const Case cases[] = {
        {false, 0, 1, 10, 0}, {false, 1, 0, 10, 1}, {false, 1, 1, 15, 1},
        {true, 1, 0, 15, 1},  {true, 0, 0, 15, 0},  // the entry opens only in a paid game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " own3 " << c.own3 << " peer4 " << c.peer4);
        Settings()->communication = c.event ? 1 : 0;
        Settings()->operationMode = c.event ? 1 : 0;
        CNetLinkData::ResetShared(0);
        TGameCtrl* ctrl = MakeCtrl();
        ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
        Set(SHARED_MODE, 1);
        Set(SHARED_IN_GAME, c.own3);
        Set(SHARED_ENTRY_OPEN, 0);
        SetPeer(SHARED_ENTRY_OPEN, c.peer4);
        Set(SHARED_STAGE_COUNTER, 2);
        Set(SHARED_CHARACTER, 3);
        ctrl->SetState(6);
        ctrl->Main();
        EXPECT_EQ(ctrl->GetState(), 9);
        EXPECT_EQ(ctrl->GetNextState(), c.next);
        EXPECT_EQ(Get(SHARED_ENTRY_OPEN), c.entryOpen);
        // The stage screen shows the third stage of the player's route; the
        // game goes on once it has started.
        ResultVS::TRoot* screen = ctrl->GetStageScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetParent(), ctrl);
        const ResultVS::SParam& p = screen->GetParam();
        EXPECT_EQ(p.number, 3);
        EXPECT_EQ(p.character, GameState::GetStoryStageId(3, 2));
        EXPECT_EQ(p.showDetail, c.event ? 0 : 1);
        EXPECT_EQ(p.showLoopA, 0);
        EXPECT_EQ(p.showLoopB, 1);
        EXPECT_FLOAT_EQ(p.minTime, 180.0f);
        EXPECT_FLOAT_EQ(p.maxTime, 1000.0f);
        ctrl->Main();
        EXPECT_EQ(ctrl->GetState(), 9);
        EXPECT_EQ(ctrl->GetGameMain(), nullptr);
        screen->SetStatus(screen->GetStatus() | GAME_TASK_STARTED);
        ctrl->Main();
        // A challenger's wait starts no game main yet; the others hold one.
        EXPECT_EQ(ctrl->GetGameMain() != nullptr, c.next != 15);
        ctrl->Kill();
        Step();
    }
}

TEST_F(GameCtrlTest, StoryWithPracticeRunsThePracticeSceneAndWithoutItTheRoute) {
    for (int32_t practice : {1, 0}) {
        SCOPED_TRACE(practice);
        TGameCtrl* ctrl = MakeCtrl();
        ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
        Set(SHARED_MODE, 0);
        ctrl->FlowInfo().words[0] = practice;
        ctrl->SetState(6);
        ctrl->Main();
        if (practice) {
            EXPECT_EQ(ctrl->GetState(), 7);
            EXPECT_EQ(Get(SHARED_ROUTE_STEP), 1);
            EXPECT_EQ(AppGetGameMainMode(), 4);
            // The practice scene's stage screen, without stage: killed once the stage is ready.
            ASSERT_NE(ctrl->GetStageScreen(), nullptr);
            const ResultVS::SParam& p = ctrl->GetStageScreen()->GetParam();
            EXPECT_EQ(p.number, 0);
            EXPECT_EQ(p.character, 0);
            EXPECT_EQ(p.showDetail, 0);
            EXPECT_EQ(p.showLoopB, 1);
            ctrl->Main();
            EXPECT_NE(ctrl->GetStageScreen(), nullptr);
            TGameMain* main = ctrl->GetGameMain();
            main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
            main->SetStatus(main->GetStatus() | TGameCtrl::kStageReady);
            ctrl->Main();
            EXPECT_EQ(ctrl->GetStageScreen(), nullptr);
            EXPECT_EQ(ctrl->GetState(), 8);
        } else {
            EXPECT_EQ(ctrl->GetState(), 12);
            EXPECT_EQ(Result::Get(nullptr), 0);
            ctrl->Main();
            EXPECT_EQ(Get(SHARED_ROUTE_STEP), 2);
            // The story route's screens share the result resource, made here under the control.
            Result::TResource* resource = nullptr;
            ASSERT_EQ(Result::Get(&resource), 1);
            EXPECT_EQ(resource->GetParent(), ctrl);
            EXPECT_EQ(AppGetGameMainMode(), 0);
            EXPECT_NE(ctrl->GetGameMain()->GetStatus() & TGameCtrl::kHold, 0u);
        }
        ctrl->Kill();
        Step();
        EXPECT_EQ(Result::Get(nullptr), 0);
    }
}

TEST_F(GameCtrlTest, TheChallengeWaitEndsAfter1200FramesAndThePlayerPlaysAlone) {
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    ctrl->SetState(15);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 16);
    EXPECT_EQ(ctrl->GetCounter(), TGameCtrl::kChallengeWait);
    for (int i = 0; i < TGameCtrl::kChallengeWait - 1; ++i) ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 16);
    EXPECT_EQ(TakePrinted().find("BATTLE RECEIVE TIMEOUT"), std::string::npos);
    ctrl->Main();
    EXPECT_NE(TakePrinted().find("<< BATTLE RECEIVE TIMEOUT!! >>"), std::string::npos);
    EXPECT_EQ(ctrl->GetState(), 14);
    ASSERT_NE(ctrl->GetGameMain(), nullptr);
    EXPECT_EQ(ctrl->GetGameMain()->GetStatus() & TGameCtrl::kHold, 0u);
    EXPECT_EQ(Get(SHARED_CONTINUE), 0);
    EXPECT_EQ(Get(SHARED_FLOW_PHASE), 6);
}

// A challenge that times out takes the stage screen away as the player goes
// on alone.
TEST_F(GameCtrlTest, TheChallengeTimeoutKillsTheStageScreen) {
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    Set(SHARED_MODE, 1);
    Set(SHARED_IN_GAME, 1);
    SetPeer(SHARED_ENTRY_OPEN, 1);
    ctrl->SetState(6);
    ctrl->Main();
    ASSERT_EQ(ctrl->GetNextState(), 15);
    ResultVS::TRoot* screen = ctrl->GetStageScreen();
    ASSERT_NE(screen, nullptr);
    screen->SetStatus(screen->GetStatus() | GAME_TASK_STARTED);
    ctrl->Main();  // 9 -> 15: no game main while the challenge is open
    EXPECT_EQ(ctrl->GetGameMain(), nullptr);
    ctrl->Main();  // 15 -> 16
    ASSERT_EQ(ctrl->GetState(), 16);
    for (int i = 0; i < TGameCtrl::kChallengeWait - 1; ++i) ctrl->Main();
    EXPECT_EQ(ctrl->GetStageScreen(), screen);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 14);
    EXPECT_EQ(ctrl->GetStageScreen(), nullptr);
    EXPECT_TRUE(screen->IsKilled());
}

// In event operation no game main runs before the handshake: the stage
// screen alone goes two frames into the rival appearance, or it would stay
// over the whole match.
TEST_F(GameCtrlTest, TheRivalAppearanceKillsTheStageScreen) {
    EventMode();
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    Set(SHARED_MODE, 1);
    ctrl->SetState(6);
    ctrl->Main();
    ASSERT_EQ(ctrl->GetNextState(), 15);
    ResultVS::TRoot* screen = ctrl->GetStageScreen();
    ASSERT_NE(screen, nullptr);
    ctrl->SetState(17);
    ctrl->Main();
    ASSERT_EQ(ctrl->GetState(), 18);
    ASSERT_EQ(ctrl->GetGameMain(), nullptr);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetStageScreen(), screen);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetStageScreen(), nullptr);
    EXPECT_TRUE(screen->IsKilled());
}

TEST_F(GameCtrlTest, EventModeWaitsForTheAnswerWithoutLimit) {
    EventMode();
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    ctrl->SetState(15);
    for (int i = 0; i < 2000; ++i) ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 16);
    EXPECT_EQ(ctrl->GetGameMain(), nullptr);
}

// The rival handshake once both cabinets claimed the stage choice: the
// role-1 cabinet gives it up; unlinked (role -1) and role 0 keep it.
TEST_F(GameCtrlTest, BothClaimingTheStageChoiceLeavesItWithTheRoleZeroCabinet) {
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    Set(SHARED_MODE, 1);
    SetPeer(SHARED_MODE, 1);
    Set(SHARED_ANSWERED, 1);
    SetPeer(SHARED_ANSWERED, 1);
    ctrl->SetState(18);
    ctrl->Main();
    // Waiting for the other cabinet to give up its claim.
    EXPECT_EQ(ctrl->GetState(), 18);
    EXPECT_EQ(Get(SHARED_ANSWERED), 1);
    SetPeer(SHARED_ANSWERED, 0);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 19);
    EXPECT_EQ(Get(SHARED_LINKED_MATCH), 1);
    EXPECT_EQ(Get(SHARED_WINS0), 0);
    EXPECT_EQ(Get(SHARED_ROUND), 1);
    const int32_t area = Get(SHARED_AREA);
    EXPECT_GE(area, 0);
    EXPECT_LE(area, 7);
}

TEST_F(GameCtrlTest, AChallengeAgainstAStoryPlayerIsKindTwo) {
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    Set(SHARED_MODE, 1);
    SetPeer(SHARED_MODE, 0);
    ctrl->FlowInfo().words[4] = 1;  // this cabinet answered
    ctrl->SetState(18);
    ctrl->Main();
    EXPECT_EQ(Get(SHARED_ANSWERED), 1);
    EXPECT_EQ(ctrl->FlowInfo().words[4], 0);
    ctrl->Main();
    EXPECT_EQ(Get(SHARED_PLAY_KIND), 2);
    EXPECT_EQ(ctrl->GetState(), 19);
}

TEST_F(GameCtrlTest, AFurtherGameReturnsToPlayerSelectWithTheContinuedFlag) {
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    ctrl->FlowInfo().words[6] = 3;
    ctrl->StartGameMain(1, 0);
    ASSERT_EQ(ctrl->GetState(), 14);
    TGameMain* main = ctrl->GetGameMain();
    main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
    main->SetStatus(main->GetStatus() | GAME_TASK_FINISHED);
    Set(SHARED_CONTINUE, 1);
    Set(SHARED_SELECT_DONE, 1);
    Set(SHARED_IN_GAME, 1);
    Set(SHARED_MISSION_POINT, 2);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 5);
    EXPECT_EQ(ctrl->GetGameMain(), nullptr);
    EXPECT_EQ(ctrl->FlowInfo().words[1], 1);
    EXPECT_EQ(ctrl->FlowInfo().words[6], 3);
    EXPECT_EQ(Get(SHARED_SELECT_DONE), 0);
    EXPECT_EQ(Get(SHARED_ENTRY_OPEN), 1);
    // Player select, not mode select, comes next, with the HUD that the last
    // match hid shown again.
    HudSetVisible(0);
    ctrl->Main();
    EXPECT_EQ(HudIsHidden(), 0);
    EXPECT_EQ(ctrl->GetState(), 6);
    EXPECT_NE(ctrl->GetPlayerSelect(), nullptr);
    EXPECT_EQ(ctrl->GetModeSelect(), nullptr);
}

TEST_F(GameCtrlTest, TheLastGameResetsTheRecordAndFinishes) {
    TGameCtrl* ctrl = MakeCtrl();
    ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
    ctrl->StartGameMain(1, 0);
    TGameMain* main = ctrl->GetGameMain();
    main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
    main->SetStatus(main->GetStatus() | GAME_TASK_FINISHED);
    Set(SHARED_CONTINUE, 0);
    Set(SHARED_AREA, 5);
    ctrl->Main();
    EXPECT_EQ(ctrl->GetState(), 21);
    EXPECT_NE(ctrl->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(Get(SHARED_AREA), 0);
    EXPECT_EQ(Get(SHARED_CHARACTER), 1);
}

}  // namespace
