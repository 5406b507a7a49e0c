// The match start of a round: its path by play kind and round, the owner's
// open signal that releases the held stage, the skip by START, the round
// message and start banner before the stage timer starts, the challenger
// entry flags around it, and how the game main runs it.
#include <gtest/gtest.h>

#include "game/fighter/chara_mgr.h"
#include "game/flow/match_start.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_flow_msg.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "tests/game/fighter/fighter_fixture.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

// A gimmick that only counts the match-intro call.
class IntroGim : public CGimBase {
public:
    using CGimBase::CGimBase;
    void Main() override {}
    void OnEventC() override { ++intros; }
    int intros = 0;
};

class MatchStartTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ASSERT_NE(CGimMgr::Create(root), nullptr);
        m_AutoClear = *GameWork::RefVar6();
        m_SkipEvents = *GameWork::RefVar5();
        // The scenes' event banks are not loaded here: no event scene is made.
        *GameWork::RefVar5() = 1;
        // The tests write player 1's record too.
        CNetLinkData::SetLocalSampling(0, 1);
    }
    void TearDown() override {
        *GameWork::RefVar6() = m_AutoClear;
        *GameWork::RefVar5() = m_SkipEvents;
        FlowTest::TearDown();
    }

    static SMatchStartInfo Versus() { return SMatchStartInfo{1, 0, 0, 0, 0, 0}; }
    static SMatchStartInfo Story(int32_t startEvent = 0, int32_t prevEndEvent = 0, int32_t sceneIndex = 0) {
        return SMatchStartInfo{0, 0, 0, prevEndEvent, startEvent, sceneIndex};
    }
    TMatchStartTask* MakeStart(const SMatchStartInfo& info) {
        TMatchStartTask* start = TMatchStartTask::Create(root, info);
        EXPECT_NE(start, nullptr);
        return start;
    }
    static void Open(TMatchStartTask* start) { start->SetStatus(start->GetStatus() | TMatchStartTask::kMayOpen); }
    static void Finish(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED); }
    static bool Finished(const ApTask* task) { return (task->GetStatus() & GAME_TASK_FINISHED) != 0; }
    IntroGim* MakeGim() {
        auto* gim = GameTaskCreate<IntroGim>(root);
        CGimMgr::Register(gim);
        return gim;
    }
    static void PressStart(int32_t player) {
        SNetInput in{};
        in.start = 1;
        CNetLinkData::WriteInput(&in, player);
    }
    static void ReleaseStart(int32_t player) {
        SNetInput in{};
        CNetLinkData::WriteInput(&in, player);
    }
    static int32_t SceneOfKind(int32_t kind, bool wanted = true) {
        for (int32_t s = 0; s < PLAY_SCENE_COUNT; ++s)
            if ((PlayScene::GetKind(s) == kind) == wanted && !(PlayScene::GetFlags(s) & 0x100)) return s;
        return -1;
    }
    static int32_t SceneWithoutRival() {
        for (int32_t s = 0; s < PLAY_SCENE_COUNT; ++s)
            if (PlayScene::GetFlags(s) & 0x100) return s;
        return -1;
    }
    // Steps until the task reaches the step (at most `frames` frames).
    void StepUntil(TMatchStartTask* start, int32_t step, int frames = 10) {
        for (int i = 0; i < frames && start->GetStep() != step; ++i) Step();
    }

private:
    int32_t m_AutoClear = 0;
    int32_t m_SkipEvents = 0;
};

// Round 1 of a versus match plays the opening camera (which tells every
// gimmick that the intro begins); round 2 goes straight to the re-seat and
// stops every gimmick in its first frame.
TEST_F(MatchStartTest, VersusRoundTwoSkipsTheOpeningCameraAndStopsGimmicksAtOnce) {
    struct Case {
        int32_t round;
        bool camera;
        int32_t nextStep;
        int32_t visibleAfterFirstFrame;  // the gimmick's stop word (visible 1)
    };
    const Case cases[] = {{1, true, 4, 0}, {2, false, 5, 1}, {3, false, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        Set(SHARED_PLAY_KIND, 1);
        GameState::SetRound(c.round);
        IntroGim* gim = MakeGim();
        gim->SetVisible(0);
        TMatchStartTask* start = MakeStart(Versus());
        Step();
        EXPECT_EQ(start->GetStep(), 1);
        EXPECT_EQ(start->GetNextStep(), c.nextStep);
        EXPECT_NE(start->GetStatus() & GAME_TASK_STARTED, 0u);
        EXPECT_EQ(start->GetIntroCamera() != nullptr, c.camera);
        EXPECT_EQ(gim->intros, c.camera ? 1 : 0);
        EXPECT_EQ(gim->GetVisible(), c.visibleAfterFirstFrame);
        start->Kill();
        gim->Kill();
        Step();
        CGimMgr::Clear();
    }
}

// Nothing opens before the owner's signal; the signal is taken once, the
// play root's four held-children bits are cleared and the task goes on.
TEST_F(MatchStartTest, TheOwnersSignalReleasesTheHeldStage) {
    CCtrlGenerate* playRoot = CCtrlGenerate::Create(root);
    ASSERT_NE(playRoot, nullptr);
    playRoot->SetFlags(playRoot->GetFlags() | KO_TASK_SKIP_MAIN | CCtrlGenerate::kHoldFlags | KO_TASK_SKIP_DRAW);
    Set(SHARED_PLAY_KIND, 0);
    TMatchStartTask* start = MakeStart(Story());
    Step(5);
    EXPECT_EQ(start->GetStep(), 1);
    EXPECT_EQ(playRoot->GetFlags() & CCtrlGenerate::kHoldFlags, CCtrlGenerate::kHoldFlags);
    Open(start);
    Step();
    EXPECT_EQ(start->GetStep(), 5);
    EXPECT_EQ(start->GetStatus() & TMatchStartTask::kMayOpen, 0u);
    EXPECT_EQ(playRoot->GetFlags() & CCtrlGenerate::kHoldFlags, 0u);
    // Other flags of the play root are left alone.
    EXPECT_NE(playRoot->GetFlags() & KO_TASK_SKIP_DRAW, 0u);
}

// The story paths by their events: the previous scene's end event first
// (its music after it), the scene's start event, or neither. Without an
// event (none in this scene's data) each waiting step goes on at once.
TEST_F(MatchStartTest, StoryStepsFollowTheEventsAsked) {
    struct Case {
        int32_t startEvent, prevEndEvent;
        std::vector<int32_t> steps;  // from the frame after the signal
    };
    const Case cases[] = {
        {0, 0, {5, 6, 7}},
        {1, 0, {4, 5, 6, 7}},
        {0, 1, {2, 3, 4, 5, 6, 7}},
        {1, 1, {2, 3, 4, 5, 6, 7}},
    };
    const int32_t scene = SceneOfKind(4, false);
    ASSERT_GE(scene, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startEvent << " " << c.prevEndEvent);
        PlayScene::Start(scene);
        Set(SHARED_PLAY_KIND, 0);
        TMatchStartTask* start = MakeStart(Story(c.startEvent, c.prevEndEvent, 5));
        Step();
        EXPECT_EQ(start->GetNextStep(), c.prevEndEvent ? 2 : (c.startEvent ? 4 : 5));
        Open(start);
        std::vector<int32_t> steps;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Step();
            steps.push_back(start->GetStep());
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(start->GetEventScene(), nullptr);
        start->Kill();
        Step();
    }
}

// A story scene of kind 4 has no start banner: the stage timer starts in the
// frame after the re-seat. Other scenes wait for banner kind 12; a versus
// round first shows the round message with the round number.
TEST_F(MatchStartTest, SceneKindFourHasNoStartBanner) {
    struct Case {
        int32_t playKind, sceneKind, round;
        bool banner, message;
    };
    const Case cases[] = {{0, 4, 1, false, false}, {0, -4, 1, true, false}, {1, -4, 2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playKind << " " << c.sceneKind);
        const int32_t scene = SceneOfKind(c.sceneKind < 0 ? 4 : c.sceneKind, c.sceneKind >= 0);
        ASSERT_GE(scene, 0);
        PlayScene::Start(scene);
        PlayScene::SetSubIndex(-1);
        GameTimerStop();
        GameTimerSetLimit(60.0f);
        Set(SHARED_PLAY_KIND, c.playKind);
        GameState::SetRound(c.round);
        TMatchStartTask* start = MakeStart(c.playKind ? Versus() : Story());
        Step();
        Open(start);
        StepUntil(start, 6);
        ASSERT_EQ(start->GetStep(), 6);
        Step();
        EXPECT_EQ(PlayScene::GetSubIndex(), 0);
        EXPECT_EQ(start->GetFlowMessage() != nullptr, c.message);
        if (c.message) {
            EXPECT_EQ(start->GetFlowMessage()->GetKind(), c.round);
            EXPECT_EQ(start->GetStep(), 7);
            EXPECT_EQ(start->GetBanner(), nullptr);
            // The HUD bank is not loaded here: the count message has no
            // scene to show and finishes by itself within a few frames, as
            // the common message does, and the start goes on to its banner.
            for (int i = 0; i < 5 && start->GetStep() == 7; ++i) Step();
            EXPECT_EQ(start->GetFlowMessage(), nullptr);
            EXPECT_EQ(start->GetStep(), 8);
        }
        if (c.banner) {
            Step();
            ASSERT_NE(start->GetBanner(), nullptr);
            EXPECT_EQ(start->GetFlowMessage(), nullptr);
            EXPECT_EQ(start->GetBanner()->GetKind(), 12);
            Step(3);
            EXPECT_EQ(GameTimerIsRunning(), 0);
            EXPECT_FALSE(Finished(start));
            Finish(start->GetBanner());
        } else {
            EXPECT_EQ(start->GetStep(), 8);
            EXPECT_EQ(start->GetBanner(), nullptr);
        }
        Step();
        EXPECT_TRUE(Finished(start));
        EXPECT_EQ(start->GetStep(), 9);
        EXPECT_EQ(start->GetBanner(), nullptr);
        EXPECT_EQ(GameTimerIsRunning(), 1);
        EXPECT_EQ(PlayScene::GetSubIndex(), 1);
        start->Kill();
        Step();
    }
}

// START of either player cuts the opening camera short; without a press
// the camera (which has no controller to drive here) runs to its end, and
// only then does the match start go on.
TEST_F(MatchStartTest, StartCutsTheOpeningCameraShort) {
    for (int32_t player : {-1, 0, 1}) {
        SCOPED_TRACE(player);
        Set(SHARED_PLAY_KIND, 1);
        GameState::SetRound(1);
        TMatchStartTask* start = MakeStart(Versus());
        // The opening camera holds still while the test wants it to.
        start->SetFlags(start->GetFlags() | KO_TASK_SKIP_CHILD_MAIN);
        Step();
        TMatchIntroCamera* camera = start->GetIntroCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetLook(), 1);
        Open(start);
        Step();
        ASSERT_EQ(start->GetStep(), 4);
        if (player >= 0) PressStart(player);
        Step(3);
        if (player >= 0) {
            EXPECT_GE(start->GetStep(), 5);
            EXPECT_EQ(start->GetIntroCamera(), nullptr);
            ReleaseStart(player);
        } else {
            EXPECT_EQ(start->GetStep(), 4);
            EXPECT_EQ(start->GetIntroCamera(), camera);
            start->SetFlags(start->GetFlags() & ~KO_TASK_SKIP_CHILD_MAIN);
            Step(2);
            EXPECT_EQ(start->GetStep(), 4);
            Step();
            EXPECT_EQ(start->GetStep(), 5);
            EXPECT_EQ(start->GetIntroCamera(), nullptr);
        }
        start->Kill();
        Step();
    }
}

// The challenger entry: a story scene that allows it opens the entry (scene
// index 4 also sets the entry-pending flag); the match start closes both
// before the fight in story play, and so does its destructor; in versus play
// the flags stay as they were.
TEST_F(MatchStartTest, TheChallengerEntryOpensForTheMatchStartOfAStoryScene) {
    struct Case {
        int32_t playKind, sceneIndex;
        int32_t open, pending;  // after construction
    };
    const Case cases[] = {{0, 4, 1, 1}, {0, 5, 1, 0}, {0, 3, 0, 0}, {1, 4, 0, 0}};
    const int32_t scene = SceneOfKind(4, false);
    ASSERT_GE(scene, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playKind << " " << c.sceneIndex);
        PlayScene::Start(scene);
        Set(SHARED_PLAY_KIND, c.playKind);
        Set(SHARED_IN_GAME, 1);
        Set(SHARED_CHALLENGES, 0);
        Set(SHARED_ENTRY_OPEN, 0);
        Set(SHARED_ENTRY_PENDING, 0);
        GameState::SetMissionPoint(2);
        GameState::SetRound(2);
        SMatchStartInfo info = c.playKind ? Versus() : Story(1);
        info.sceneIndex = c.sceneIndex;
        TMatchStartTask* start = MakeStart(info);
        EXPECT_EQ(Get(SHARED_ENTRY_OPEN), c.open);
        EXPECT_EQ(Get(SHARED_ENTRY_PENDING), c.pending);
        EXPECT_EQ(CGimMgr::IsSeeThrough(), 0);
        if (c.playKind) {
            // Opened elsewhere (the player select), kept through the start.
            Set(SHARED_ENTRY_OPEN, 1);
            Set(SHARED_ENTRY_PENDING, 1);
        }
        Step();
        Open(start);
        StepUntil(start, 6);
        EXPECT_EQ(Get(SHARED_ENTRY_OPEN), c.playKind ? 1 : 0);
        EXPECT_EQ(Get(SHARED_ENTRY_PENDING), c.playKind ? 1 : 0);
        if (c.playKind == 0) {
            // Opened again during the fight's start: the destructor closes it.
            Set(SHARED_ENTRY_OPEN, 1);
            Set(SHARED_ENTRY_PENDING, 1);
        }
        start->Kill();
        Step();
        EXPECT_EQ(Get(SHARED_ENTRY_OPEN), c.playKind ? 1 : 0);
        EXPECT_EQ(Get(SHARED_ENTRY_PENDING), c.playKind ? 1 : 0);
        EXPECT_EQ(CGimMgr::IsSeeThrough(), 1);
    }
}

// The game work's automatic clear ends the scene as cleared (reason 1) when
// the round message would come.
TEST_F(MatchStartTest, AutoClearEndsTheSceneAsCleared) {
    for (int32_t autoClear : {0, 1}) {
        SCOPED_TRACE(autoClear);
        *GameWork::RefVar6() = autoClear;
        PlayScene::Start(SceneOfKind(4, false));
        Set(SHARED_PLAY_KIND, 0);
        TMatchStartTask* start = MakeStart(Story());
        Step();
        Open(start);
        StepUntil(start, 7);
        EXPECT_EQ(PlayScene::GetState(), autoClear ? PLAY_SCENE_CLEARED : PLAY_SCENE_RUNNING);
        EXPECT_EQ(PlayScene::GetClearReason(), autoClear ? 1 : 0);
        start->Kill();
        Step();
    }
}

// A story scene played without the rival (descriptor flag 0x100) takes
// fighter 1 out of play before the fight: parked far above the stage with
// all its skip bits set.
class MatchStartFighterTest : public MatchStartTest {
protected:
    void SetUp() override {
        MatchStartTest::SetUp();
        ASSERT_NE(CCharaMgr::Create(root), nullptr);
    }
    CZp* MakeFighter(int32_t player) {
        const SCharaModelDesc noModel{};
        const SZpParticipant p{0, 0, player, player, player + 1, 0, 0};
        return GameTaskCreate<TestZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
    }
};

TEST_F(MatchStartFighterTest, ASceneWithoutTheRivalParksFighterOne) {
    CZp* own = MakeFighter(0);
    CZp* rival = MakeFighter(1);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(rival, nullptr);
    Step();
    ASSERT_EQ(CCharaMgr::GetZpByPlayer(1), rival);
    for (bool withoutRival : {false, true}) {
        SCOPED_TRACE(withoutRival);
        const int32_t scene = withoutRival ? SceneWithoutRival() : SceneOfKind(4, false);
        ASSERT_GE(scene, 0);
        PlayScene::Start(scene);
        Set(SHARED_PLAY_KIND, 0);
        TMatchStartTask* start = MakeStart(Story(1));
        Step();
        Open(start);
        StepUntil(start, 6);
        ASSERT_EQ(start->GetStep(), 6);
        xgVec3 p{};
        rival->CalcPosition(&p);
        EXPECT_EQ(p.y == 1000000.0f, withoutRival);
        EXPECT_EQ((rival->GetFlags() & 0x0EF08000u) == 0x0EF08000u, withoutRival);
        EXPECT_EQ(own->GetFlags() & 0x0EF08000u, 0u);
        start->Kill();
        Step();
    }
}

// --- The game main runs it

class GameMainMatchStartTest : public MatchStartTest {
protected:
    TGameMain* MakeMain(int32_t mode = 0) {
        TGameMain* main = TGameMain::Create(root, mode, 0);
        if (main) main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        return main;
    }
};

// State 7 makes the match start from the shared record and signals it at
// once (no wipe); state 11 waits for it to finish, kills it and starts the
// fight. The attract's explanation (mode 1) has none.
TEST_F(GameMainMatchStartTest, TheGameMainWaitsForTheMatchStartBeforeTheFight) {
    struct Case {
        int32_t mode, playKind;
        bool made;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, true}, {3, 0, true}, {1, 0, false}};
    const int32_t scene = SceneOfKind(4);
    ASSERT_GE(scene, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.playKind);
        PlayScene::Start(scene);
        Set(SHARED_PLAY_KIND, c.playKind);
        Set(SHARED_AREA, 3);
        Set(SHARED_ROUTE_STEP, 6);
        GameState::SetRound(2);
        TGameMain* main = MakeMain(c.mode);
        ASSERT_NE(main, nullptr);
        main->SetState(7);
        main->Main();
        TMatchStartTask* start = main->GetMatchStart();
        ASSERT_EQ(start != nullptr, c.made);
        // Straight on, or through the fade-in of state 8.
        EXPECT_TRUE(main->GetState() == 11 || main->GetState() == 8) << main->GetState();
        main->SetState(11);
        if (start) {
            EXPECT_EQ(start->GetParent(), main);
            const SMatchStartInfo& info = start->GetInfo();
            EXPECT_EQ(info.versus, c.playKind);
            EXPECT_EQ(info.introVariant, 3);
            EXPECT_EQ(info.prevEndEvent, 0);
            EXPECT_EQ(info.startEvent, c.playKind == 0 && PlayScene::HasEvent(scene, 6) ? 1 : 0);
            EXPECT_EQ(info.sceneIndex, c.playKind == 0 ? 6 : 0);
            EXPECT_NE(start->GetStatus() & TMatchStartTask::kMayOpen, 0u);
            main->Main();
            EXPECT_EQ(main->GetState(), 11);
            Finish(start);
        }
        main->Main();
        EXPECT_EQ(main->GetState(), 12);
        EXPECT_EQ(main->GetMatchStart(), nullptr);
        if (start) EXPECT_TRUE(start->IsKilled());
        main->Kill();
        Step();
    }
}

// Behind a wipe the signal waits for state 9, where the wipe plays out.
TEST_F(GameMainMatchStartTest, BehindAWipeTheSignalComesWithTheWipesEnd) {
    Set(SHARED_PLAY_KIND, 1);
    TGameMain* main = TGameMain::Create(root, 0, 1);
    ASSERT_NE(main, nullptr);
    main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
    main->SetState(7);
    main->Main();
    EXPECT_EQ(main->GetState(), 9);
    TMatchStartTask* start = main->GetMatchStart();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetStatus() & TMatchStartTask::kMayOpen, 0u);
    Finish(main->GetWipeMessage());
    main->Main();
    EXPECT_EQ(main->GetState(), 10);
    EXPECT_NE(start->GetStatus() & TMatchStartTask::kMayOpen, 0u);
}

}  // namespace
