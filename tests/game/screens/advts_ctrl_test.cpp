// The attract controller scripted frame by frame: its states and scene ids,
// the type-21 record it sends, the start button, the start lamp, credit
// changes and the rotation counters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/flow/command_watcher.h"
#include "game/lamp.h"
#include "game/machine/credit_mgr.h"
#include "game/screens/advts_scene.h"
#include "game/screens/advts_game_exp.h"
#include "game/screens/rating.h"
#include "game/screens/screen_links.h"
#include "tests/game/machine/credit_board_fixture.h"
#include "tests/game/screens/attract_fixture.h"

namespace {

using attracttest::AttractTest;

class AdvtsCtrlTest : public AttractTest {};

TEST_F(AdvtsCtrlTest, SceneIdsFollowTheStates) {
    struct Case {
        int32_t state, scene;
    };
    const Case cases[] = {{1, 9}, {2, 9},  {3, 9},  {4, 0},  {5, 1},  {6, 2}, {7, 6},  {8, 4},
                          {9, 5}, {10, 9}, {13, 8}, {14, 8}, {15, 9}, {0, 9}, {11, 9}, {-1, 9}};
    for (const Case& c : cases) EXPECT_EQ(TAdvtsCtrl::SceneOf(c.state), c.scene) << c.state;
    EXPECT_EQ(AdvtsGetScene(), 9);  // no controller
}

// Every overlay call the screens make, in order.
std::vector<SScreenCall> g_OverlayCalls;
int32_t RecordOverlay(const SScreenCall& call) {
    if (call.kind >= SCREEN_CALL_OVERLAY_VISIBLE && call.kind <= SCREEN_CALL_OVERLAY_VALUE_B)
        g_OverlayCalls.push_back(call);
    return 0;
}

// The attract hides the gun sight when its controller starts, and the
// explanation demo hides it again when it ends.
TEST_F(AdvtsCtrlTest, TheControllerAndTheExplanationDemoHideTheGunSight) {
    g_OverlayCalls.clear();
    const ScreenCallHook old = ScreenSetCallHook(RecordOverlay);
    ASSERT_NE(StartScene(ROOT_SCENE_ATTRACT), nullptr);
    ASSERT_EQ(g_OverlayCalls.size(), 1u);
    EXPECT_EQ(g_OverlayCalls[0].kind, SCREEN_CALL_OVERLAY_VISIBLE);
    EXPECT_EQ(g_OverlayCalls[0].value, 0u);

    g_OverlayCalls.clear();
    ApTask* demo = TAdvtsGameExpCtrl::Create(root);
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(g_OverlayCalls.empty());
    delete demo;
    ASSERT_EQ(g_OverlayCalls.size(), 1u);
    EXPECT_EQ(g_OverlayCalls[0].kind, SCREEN_CALL_OVERLAY_VISIBLE);
    EXPECT_EQ(g_OverlayCalls[0].value, 0u);
    ScreenSetCallHook(old);
}

TEST_F(AdvtsCtrlTest, WithoutItsBanksTheControllerWaitsAndRotatesItsCounters) {
    TAdvtsCtrl::SetCounters(3, 2);
    TAdvtsCtrl* ctrl = StartScene(ROOT_SCENE_ATTRACT);
    ASSERT_NE(ctrl, nullptr);
    // Each controller advances the counters once: ranking 3 -> 0, demo 2 -> 0.
    EXPECT_EQ(TAdvtsCtrl::GetRankingCounter(), 0);
    EXPECT_EQ(TAdvtsCtrl::GetDemoCounter(), 0);
    Step(30);
    EXPECT_EQ(ctrl->GetState(), ADVTS_STATE_LOAD);
    EXPECT_EQ(AdvtsGetScene(), 9);
    EXPECT_NE(ctrl->GetStatus() & GAME_TASK_STARTED, 0u);
}

TEST_F(AdvtsCtrlTest, TheLoopRunsLogoMovieAndTitleWithTheirTimings) {
    LoadAttractBanks();
    TAdvtsCtrl* ctrl = StartScene(ROOT_SCENE_ATTRACT);
    ASSERT_NE(ctrl, nullptr);
    // Banks ready: the link-wait resource, dispatch, and (not linked) the
    // logo at once.
    Step(3);
    ASSERT_EQ(ctrl->GetState(), ADVTS_STATE_LOGO);
    EXPECT_EQ(AdvtsGetScene(), 0);
    auto* logo = dynamic_cast<TAdvtsLogo*>(ctrl->GetSceneTask());
    ASSERT_NE(logo, nullptr);
    // First pass after power-on: 30 + 240 + 30 + 30 + 240 + 30 frames.
    int frames = 0;
    while (ctrl->GetState() == ADVTS_STATE_LOGO && frames < 1000) {
        Step();
        ++frames;
    }
    // 600 frames shown, and the six frames that change states.
    EXPECT_GE(frames, 600);
    EXPECT_LE(frames, 606);
    EXPECT_EQ(TAdvtsLogo::IsSecondLogoPending(), 0);
    // No movie files here: the movie ends at once and the title follows.
    for (int i = 0; i < 5 && ctrl->GetState() == ADVTS_STATE_MOVIE; ++i) Step();
    ASSERT_EQ(ctrl->GetState(), ADVTS_STATE_TITLE);
    EXPECT_EQ(AdvtsGetScene(), 2);
    auto* title = dynamic_cast<TAdvtsTitle*>(ctrl->GetSceneTask());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(Played(ADVTS_SOUND_VOICE, 1112));
    // The title watches for commands 0 and 1.
    Step();
    EXPECT_EQ(CommandWatcherIsEnabled(0), 1);
    EXPECT_EQ(CommandWatcherIsEnabled(1), 1);
    EXPECT_EQ(CommandWatcherIsEnabled(2), 0);
    bool watching = false;
    for (ApTask* child = title->GetFirstChild(); child; child = child->GetNext())
        watching = watching || dynamic_cast<TCommandWatcher*>(child) != nullptr;
    EXPECT_TRUE(watching);
    while (title->GetTimer() < 659.0f) Step();
    EXPECT_EQ(title->GetStatus() & ADVTS_TITLE_EXPLANATION_MAY_LOAD, 0u);
    EXPECT_EQ(ctrl->GetExplanationTask(), nullptr);
    Step(2);
    EXPECT_NE(title->GetStatus() & ADVTS_TITLE_EXPLANATION_MAY_LOAD, 0u);
    EXPECT_NE(ctrl->GetExplanationTask(), nullptr);
    while (title->GetState() == 1) Step();
    EXPECT_NEAR(title->GetTimer(), 960.0f, 1.0f);
    // The fade is done at once here: the title finishes. In region US the
    // rating notice follows; otherwise the explanation state keeps the
    // finished title on screen.
    Step(2);
    if (CBackupMgr::GetRegion() == 1) {
        EXPECT_EQ(ctrl->GetState(), ADVTS_STATE_RATING);
        EXPECT_EQ(AdvtsGetScene(), 8);
        EXPECT_NE(dynamic_cast<Rating::TRoot*>(ctrl->GetSceneTask()), nullptr);
    } else {
        EXPECT_EQ(ctrl->GetState(), ADVTS_STATE_EXPLANATION);
        EXPECT_EQ(AdvtsGetScene(), 6);
        EXPECT_EQ(ctrl->GetSceneTask(), title);
    }
}

TEST_F(AdvtsCtrlTest, LaterLogoPassesLastThreeHundredFrames) {
    LoadAttractBanks();
    TAdvtsLogo::SetSecondLogoPending(0);
    TAdvtsCtrl* ctrl = StartScene(ROOT_SCENE_ATTRACT);
    ASSERT_NE(ctrl, nullptr);
    Step(3);
    ASSERT_EQ(ctrl->GetState(), ADVTS_STATE_LOGO);
    int frames = 0;
    while (ctrl->GetState() == ADVTS_STATE_LOGO && frames < 1000) {
        Step();
        ++frames;
    }
    EXPECT_GE(frames, 300);
    EXPECT_LE(frames, 303);
}

// The attract on a started board with its credit manager.
class AdvtsStartTest : public boardiotest::CreditBoardFixtureOn<AttractTest> {
protected:
    void Boot(uint8_t freePlay) {
        ASSERT_NO_FATAL_FAILURE(RestartWithCoinSettings([&](AmCreditConfig& config) { config.freePlay = freePlay; }));
        StartCredits();
    }
};

TEST_F(AdvtsStartTest, FreeStartLeavesInTheSameFrameEvenWhileLoading) {
    Boot(1);
    TAdvtsCtrl* ctrl = StartScene(ROOT_SCENE_ATTRACT);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->GetState(), ADVTS_STATE_LOAD);
    EXPECT_EQ(LampGetMode(), 0);  // a game can start: lamp pattern 0
    PressStart();
    Step();
    EXPECT_TRUE(Played(ADVTS_SOUND_SYSTEM_SE, 0x80002785u));
    EXPECT_EQ(root->GetRequestedScene(), ROOT_SCENE_GAME);
    EXPECT_EQ(ctrl->GetState(), ADVTS_STATE_FINISHED);
    EXPECT_EQ(AdvtsGetScene(), 9);
    // A START still held is neither played nor charged again.
    attracttest::g_Sounds.clear();
    PressStart();
    Step();
    EXPECT_TRUE(attracttest::g_Sounds.empty());
}

TEST_F(AdvtsStartTest, WithoutCreditStartDoesNothingAndTheLampBlinks) {
    Boot(0);
    TAdvtsCtrl* ctrl = StartScene(ROOT_SCENE_ATTRACT);
    ASSERT_NE(ctrl, nullptr);
    Run(1);
    EXPECT_EQ(LampGetMode(), 10);
    PressStart();
    Run(1);
    EXPECT_TRUE(attracttest::g_Sounds.empty());
    EXPECT_EQ(ctrl->GetState(), ADVTS_STATE_LOAD);
    EXPECT_NE(root->GetRequestedScene(), ROOT_SCENE_GAME);

    // A coin pays for the start.
    InsertCoin();
    Run(2);
    EXPECT_EQ(LampGetMode(), 0);
    PressStart();
    Run(1);
    EXPECT_TRUE(Played(ADVTS_SOUND_SYSTEM_SE, 0x80002785u));
    EXPECT_EQ(root->GetRequestedScene(), ROOT_SCENE_GAME);
}

TEST_F(AdvtsStartTest, EventOperationWithoutTheLinkRefusesStart) {
    Boot(1);
    CBackupMgr::GetSettings()->communication = 1;
    CBackupMgr::GetSettings()->operationMode = 1;
    TAdvtsCtrl* ctrl = StartScene(ROOT_SCENE_ATTRACT);
    ASSERT_NE(ctrl, nullptr);
    PressStart();
    Run(1);
    EXPECT_TRUE(Played(ADVTS_SOUND_SE, 0x80002784u));
    EXPECT_FALSE(Played(ADVTS_SOUND_SYSTEM_SE, 0x80002785u));
    EXPECT_NE(ctrl->GetState(), ADVTS_STATE_START);
    EXPECT_NE(root->GetRequestedScene(), ROOT_SCENE_GAME);
}

TEST_F(AdvtsStartTest, ACreditChangeDuringTheRankingJumpsToTheTitle) {
    Boot(0);
    LoadAttractBanks();
    TAdvtsCtrl* ctrl = StartScene(ROOT_SCENE_ATTRACT_AFTER_GAME);
    ASSERT_NE(ctrl, nullptr);
    Run(3);
    const int32_t first = CBackupMgr::GetRegion() == 1 ? ADVTS_STATE_RATING_FIRST : ADVTS_STATE_RANKING;
    ASSERT_EQ(ctrl->GetState(), first);
    ApTask* scene = ctrl->GetSceneTask();
    ASSERT_NE(scene, nullptr);
    InsertCoin();
    Run(2);
    EXPECT_EQ(ctrl->GetState(), ADVTS_STATE_TITLE);
    EXPECT_NE(dynamic_cast<TAdvtsTitle*>(ctrl->GetSceneTask()), nullptr);
    EXPECT_NE(ctrl->GetSceneTask(), scene);
}

}  // namespace

namespace {

using attracttest::AttractTest;

class AdvtsLinkStateTest : public AttractTest {};

TEST_F(AdvtsLinkStateTest, CabinetOneTakesTheOtherCabinetsCounters) {
    auto record = [](int32_t a, int32_t b, int32_t c, int32_t d) {
        std::vector<uint8_t> bytes;
        for (int32_t word : {a, b, c, d}) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
        }
        return bytes;
    };
    struct Case {
        int32_t cabinet;
        std::vector<uint8_t> bytes;
        int32_t ranking, demo;
    };
    const Case cases[] = {
        {0, record(1, 4, 2, 1), 3, 2},  // cabinet 0 keeps its own
        {1, record(1, 4, 2, 1), 2, 1},  // cabinet 1 shows the same as cabinet 0
        {1, record(1, 4, 9, 1), 3, 2},  // counters outside their tables are not taken
        {1, record(1, 4, 2, -1), 3, 2},
    };
    for (const Case& c : cases) {
        CBackupMgr::GetSettings()->cabinetId = static_cast<uint8_t>(c.cabinet);
        TAdvtsCtrl::SetCounters(3, 2);
        AdvtsSetLinkState(c.bytes.data());
        EXPECT_EQ(TAdvtsCtrl::GetRankingCounter(), c.ranking) << c.cabinet;
        EXPECT_EQ(TAdvtsCtrl::GetDemoCounter(), c.demo) << c.cabinet;
        EXPECT_EQ(TAdvtsCtrl::GetOtherRecord()[0], 1);
        EXPECT_EQ(TAdvtsCtrl::GetOtherRecord()[1], 4);
    }
    AdvtsSetLinkState(nullptr);  // ignored
    CBackupMgr::GetSettings()->cabinetId = 0;
}

}  // namespace
