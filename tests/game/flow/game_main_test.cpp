// The game main: its mode bytes, the round judging into shared byte 26, the
// round ends with their counters and match decisions, and what follows a
// won, lost or failed stretch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/ko_file.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/round_end.h"
#include "game/flow/after_game.h"
#include "game/hud/hud_flow_msg.h"
#include "game/hud/hud_spr.h"
#include "game/screens/play_time.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_stats.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "game/net/net_link_data.h"
#include "game/screens/screen_frame.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_math.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/stage_driver.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"

namespace {

class GameMainTest : public FlowTest {
protected:
    // A game main whose own steps the test calls (Main and Prepare skipped).
    TGameMain* MakeMain(int32_t mode = 0, int32_t variant = 0) {
        TGameMain* main = TGameMain::Create(root, mode, variant);
        if (main) main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        return main;
    }
    // Lives are read from the frame's copy of the extra block.
    static void Lives(int32_t own, int32_t other) {
        PlayerStatus::SetLife(0, own);
        PlayerStatus::SetLife(1, other);
        NextFrame();
    }
    static void Timer(float seconds) {
        GameTimerSetLimit(seconds);
        GameTimerStart();
    }
    // The round performance of the last round end runs to its end; the game
    // main waits for it (states 14 and 15) and then decides what follows.
    static void EndPerformance(TGameMain* main) {
        TRoundEnd* performance = main->GetPerformance();
        ASSERT_NE(performance, nullptr);
        main->Main();
        EXPECT_TRUE(main->GetState() == 14 || main->GetState() == 15) << main->GetState();
        performance->SetStatus(performance->GetStatus() | GAME_TASK_FINISHED);
    }
    static int32_t SceneOfKind(int32_t kind) {
        for (int32_t s = 0; s < PLAY_SCENE_COUNT; ++s)
            if (PlayScene::GetKind(s) == kind) return s;
        return -1;
    }
};

TEST_F(GameMainTest, TheSpectatorModeWritesKindOneAndMinusOneAtItsEnd) {
    EXPECT_EQ(AppGetGameMainState(), 26);
    EXPECT_EQ(AppGetGameMainMode(), 5);
    TGameMain* main = MakeMain(2);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Get(SHARED_PLAY_KIND), 1);
    EXPECT_EQ(AppGetGameMainMode(), 2);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.0f);
    main->Kill();
    Step();
    EXPECT_EQ(Get(SHARED_PLAY_KIND), -1);
    EXPECT_EQ(AppGetGameMainState(), 26);
}

TEST_F(GameMainTest, AStartVariantBeginsBehindTheWipeAndGoesOnToAFreshStage) {
    Set(SHARED_WINS0, 1);
    Set(SHARED_ANSWERED, 1);
    TGameMain* main = MakeMain(0, 1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetState(), 24);
    EXPECT_EQ(main->GetNextState(), 1);
    EXPECT_EQ(Get(SHARED_MAIN_STATE), 24);
    EXPECT_EQ(Get(SHARED_WINS0), 0);
    EXPECT_EQ(Get(SHARED_ANSWERED), 0);
}

// A held-wipe start puts the wipe message under the game main: after 70
// frames it shows the common message (kind 1 for a story player, 0 for a
// versus one) and finishes once that has.
TEST_F(GameMainTest, AStartVariantShowsTheWipeMessageAfterSeventyFrames) {
    for (int32_t versus : {0, 1}) {
        SCOPED_TRACE(versus);
        Set(SHARED_MODE, versus);
        TGameMain* main = MakeMain(0, 1 + versus);
        ASSERT_NE(main, nullptr);
        TGameMainWipeMessage* wipe = main->GetWipeMessage();
        ASSERT_NE(wipe, nullptr);
        EXPECT_EQ(wipe->GetParent(), main);
        EXPECT_EQ(wipe->GetStoryPlayer(), 1 - versus);
        Step(69);
        EXPECT_EQ(wipe->GetMessage(), nullptr);
        Step();
        ASSERT_NE(wipe->GetMessage(), nullptr);
        EXPECT_EQ(wipe->GetMessage()->GetKind(), 1 - versus);
        EXPECT_EQ(wipe->GetStatus() & GAME_TASK_FINISHED, 0u);
        // Without the common bank the message ends at once.
        Step(3);
        EXPECT_NE(wipe->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_EQ(wipe->GetStep(), 2);
        // State 9 kills the finished message and plays out the wipe.
        main->SetState(9);
        main->Main();
        EXPECT_EQ(main->GetWipeMessage(), nullptr);
        EXPECT_EQ(main->GetState(), 10);
        main->Kill();
        Step();
    }
    // A plain start has no message.
    TGameMain* plain = MakeMain(0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetWipeMessage(), nullptr);
}

// State 9 waits for an unfinished wipe message.
TEST_F(GameMainTest, TheWipeWaitsForItsMessage) {
    TGameMain* main = MakeMain(0, 1);
    ASSERT_NE(main, nullptr);
    main->SetState(9);
    main->Main();
    EXPECT_EQ(main->GetState(), 9);
    EXPECT_NE(main->GetWipeMessage(), nullptr);
}

// The play-time display: made hidden with the game main, shown from the
// fight's start only in an unlinked versus match, hidden at the round end;
// a won unlinked match records its time since the last won match.
TEST_F(GameMainTest, ThePlayTimeDisplayShowsInAnUnlinkedVersusMatchOnly) {
    struct Case {
        int32_t playKind, linked, shown;
    };
    const Case cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playKind << " " << c.linked);
        Set(SHARED_PLAY_KIND, c.playKind);
        Set(SHARED_LINKED_MATCH, c.linked);
        TGameMain* main = MakeMain();
        ASSERT_NE(main, nullptr);
        TCSprPlayTime* display = main->GetPlayTimeDisplay();
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->GetParent(), main);
        EXPECT_EQ(display->IsVisible(), 0);
        main->SetState(11);
        main->Main();
        EXPECT_EQ(main->GetState(), 12);
        EXPECT_EQ(display->IsVisible(), c.shown);
        main->Kill();
        Step();
    }
}

// The HUD hidden while the match is built shows from the fight's start; the
// explanation demo (mode 1) keeps the whole HUD hidden.
TEST_F(GameMainTest, TheHudShowsFromTheFightsStartExceptInTheDemo) {
    struct Case {
        int32_t mode, hidden;
    };
    const Case cases[] = {{0, 0}, {2, 0}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        TGameMain* main = MakeMain(c.mode);
        ASSERT_NE(main, nullptr);
        HudSetVisible(0);
        main->SetState(11);
        main->Main();
        EXPECT_EQ(main->GetState(), 12);
        EXPECT_EQ(HudIsHidden(), c.hidden);
        main->Kill();
        Step();
        HudSetVisible(1);
    }
}

TEST_F(GameMainTest, AWonUnlinkedMatchRecordsTheStagesPlayTime) {
    TGameCtrl* ctrl = MakeIdleCtrl();
    ASSERT_NE(ctrl, nullptr);
    Settings()->matchCount = 1;
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_MODE, 1);
    Set(SHARED_LINKED_MATCH, 0);
    Set(SHARED_STAGE_COUNTER, 2);
    PlayStats::SetStageIndex(2);
    SGameFlowInfo info;
    ASSERT_TRUE(AppGetGameFlowInfo(&info));
    info.words[5] = 30;
    AppSetGameFlowInfo(&info);

    TGameMain* main = MakeMain();
    ASSERT_NE(main, nullptr);
    TCSprPlayTime* display = main->GetPlayTimeDisplay();
    main->SetState(11);
    main->Main();
    ASSERT_EQ(display->IsVisible(), 1);
    Timer(99.0f);
    Step(60);  // one second of play
    const int32_t now = display->GetTime();
    EXPECT_GE(now, 90);

    main->StartRoundEnd(1);
    ASSERT_EQ(main->GetState(), 13);
    EndPerformance(main);
    main->Main();
    EXPECT_EQ(display->IsVisible(), 0);
    EXPECT_EQ(PlayStats::GetValue(2), now - 30);
    ASSERT_TRUE(AppGetGameFlowInfo(&info));
    EXPECT_EQ(info.words[5], now);
}

TEST_F(GameMainTest, VersusRoundsAreJudgedByLivesAndTime) {
    struct Case {
        int32_t own, other;
        float seconds;  // 0: the time is up
        int32_t code, endKind, timeUp;
    };
    const Case cases[] = {
        {100, 0, 30, 1, 1, 0}, {0, 100, 30, 2, 2, 0}, {0, 0, 30, 5, 3, 0},  {50, 60, 30, 0, 0, 0},
        {70, 60, 0, 3, 1, 1},  {50, 60, 0, 4, 2, 1},  {60, 60, 0, 6, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " vs " << c.other << " at " << c.seconds);
        TGameMain* main = MakeMain();
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_ROUND_END, 0);
        Lives(c.own, c.other);
        Timer(c.seconds);
        main->JudgeRound();
        EXPECT_EQ(Get(SHARED_ROUND_END), c.code);
        EXPECT_EQ(main->GetEndKind(), c.endKind);
        EXPECT_EQ(main->IsTimeUp(), c.timeUp);
        main->Kill();
        Step();
    }
}

// Story judging: byte 26 from the scene's end state and its reason (the
// first scene whose masks admit the reason is used).
TEST_F(GameMainTest, StoryJudgingFollowsTheSceneEndState) {
    struct Case {
        int32_t cleared;  // 1 cleared, 0 failed
        int32_t reason;
        int32_t code, endKind, practiceEndKind, timeUp;
    };
    const Case cases[] = {{1, 1, 1, 4, 4, 0}, {1, 14, 3, 4, 4, 0}, {0, 1, 2, 5, 4, 0}, {0, 8, 4, 5, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cleared << " reason " << c.reason);
        auto end = [&](int32_t scene) {
            PlayScene::Start(scene);
            if (c.cleared) {
                PlayScene::SetCleared(c.reason, 0.0f);
                return PlayScene::GetState() == PLAY_SCENE_CLEARED && PlayScene::GetClearReason() == c.reason;
            }
            PlayScene::SetFailed(c.reason, 0.0f);
            return PlayScene::GetState() == PLAY_SCENE_FAILED && PlayScene::GetFailReason() == c.reason;
        };
        int32_t scene = 0;
        while (scene < PLAY_SCENE_COUNT && !end(scene)) ++scene;
        ASSERT_LT(scene, PLAY_SCENE_COUNT) << "no scene admits the reason";
        for (int32_t mode : {0, 4}) {
            TGameMain* main = MakeMain(mode);
            Set(SHARED_PLAY_KIND, 0);
            Set(SHARED_ROUND_END, 0);
            EXPECT_EQ(main->GetEndKind(), 0);  // nothing judged yet
            main->JudgeRound();
            EXPECT_EQ(Get(SHARED_ROUND_END), c.code);
            EXPECT_EQ(main->GetEndKind(), mode == 4 ? c.practiceEndKind : c.endKind);
            EXPECT_EQ(main->IsTimeUp(), c.timeUp);
            main->Kill();
            Step();
        }
    }
}

// A story scene judged cleared ends it for the stage's mission objects: the
// gimmick manager's one flag (scene ended, halt, hit lock) is set, so that
// cases, bombs, hostages and the crowd take no more shots.
TEST_F(GameMainTest, AClearedStorySceneLocksTheMissionObjects) {
    CGimMgr* gims = CGimMgr::Create(root);
    ASSERT_NE(gims, nullptr);
    Set(SHARED_PLAY_KIND, 0);
    int32_t scene = 0;
    for (; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::Start(scene);
        PlayScene::SetCleared(6, 0.0f);
        if (PlayScene::GetState() == PLAY_SCENE_CLEARED) break;
    }
    ASSERT_LT(scene, PLAY_SCENE_COUNT);
    TGameMain* main = MakeMain(0);
    main->JudgeRound();
    ASSERT_EQ(main->GetEndKind(), 4);
    EXPECT_EQ(CGimMgr::IsHitsLocked(), 0);
    main->SetState(12);
    main->Main();
    EXPECT_EQ(main->GetState(), 20);
    EXPECT_EQ(CGimMgr::IsSceneEnded(), 1);
    EXPECT_EQ(CGimMgr::IsHitsLocked(), 1);
    EXPECT_EQ(CGimMgr::IsHalted(), 1);
    main->Kill();
    Step();
    CGimMgr::SetSceneEnded(0);
    gims->Kill();
    Step();
}

// Each round draws its seed into the own slot; unlinked, the other slot is
// this cabinet's as well and gets a seed of its own (character type 7's
// weapon order and cabinet 1's background read it); linked, the other
// cabinet writes it.
TEST_F(GameMainTest, TheRoundSeedGoesIntoTheOtherSlotOnlyWhenUnlinked) {
    TGameMain* main = MakeMain(0);
    for (int32_t linked : {0, 1}) {
        SCOPED_TRACE(linked);
        const uint8_t zero[4] = {};
        CNetLinkData::WriteShared(zero, SHARED_RANDOM, 4, 0);
        CNetLinkData::WriteShared(zero, SHARED_RANDOM, 4, 1);
        Set(SHARED_LINKED_MATCH, linked);
        xgSetRandState(11, 0);
        main->WriteRoundSeeds();
        EXPECT_NE(GameState::GetWord(SHARED_RANDOM), 0u);
        if (linked)
            EXPECT_EQ(GameState::GetPeerWord(SHARED_RANDOM), 0u);
        else
            EXPECT_NE(GameState::GetPeerWord(SHARED_RANDOM), 0u);
    }
    main->Kill();
    Step();
}

// After the wipe (state 10) the 4:3 layout closes the frame overlay; the
// wide layouts leave it.
TEST_F(GameMainTest, AfterTheWipeTheNarrowLayoutClosesTheFrame) {
    testkit::StageDriver driver;  // the data tree and its file server
    const testkit::TempDirs& dirs = driver.Dirs();
    ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
    CJobQue::Create();
    CDataBank::Create();
    const std::string dir = dirs.Fs() + "/test/";
    std::filesystem::create_directories(dir);
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank(162, &bank, false));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    ASSERT_TRUE(testkit::WriteFile(dir + CDataBank::GetFileName(162) + ".bnk", std::string(bytes.begin(), bytes.end())));
    ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, dir.c_str(), KOFS_MODE_STD), 1);
    CDataBank::Request("test", 162);
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(162));
    ASSERT_EQ(ScreenFrameCreate(), 1);
    ScreenFrameLoad();
    ASSERT_TRUE(ScreenFrameGet()->IsLoaded());
    const int32_t mode = AppGetScreenMode();
    for (int32_t screen : {1, 7}) {
        SCOPED_TRACE(screen);
        AppSetScreenMode(screen);
        ScreenFrameSet(1, 1, 1);
        ASSERT_EQ(ScreenFrameGet()->GetState(), SCREEN_FRAME_SHOWN);
        TGameMain* main = MakeMain(0);
        main->SetState(10);
        CFadeMgr::Reset();  // the wipe has run its course
        main->Main();
        EXPECT_EQ(main->GetState(), 11);
        EXPECT_EQ(ScreenFrameGet()->GetState(), screen == 1 ? SCREEN_FRAME_CLOSING : SCREEN_FRAME_SHOWN);
        main->Kill();
        Step();
    }
    AppSetScreenMode(mode);
    AppTakeScreenModeChange();
    ScreenFrameDestroy();
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
    xgObjectManagerDestroy();
}

// A round with both fighters down counts for both sides; with a match count
// of 1 in a linked versus match the cabinet holding byte 23 wins.
TEST_F(GameMainTest, ADrawnDecidingRoundGoesToTheCabinetWithTheStageChoice) {
    struct Case {
        int32_t linked, answered;
        int32_t nextState;  // 13 won (or a plain draw), 15 lost
        int32_t matchOver;
    };
    const Case cases[] = {{1, 1, 13, 1}, {1, 0, 15, 0}, {0, 1, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "linked " << c.linked << " answered " << c.answered);
        Settings()->matchCount = 1;
        TGameMain* main = MakeMain();
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_LINKED_MATCH, c.linked);
        Set(SHARED_ANSWERED, c.answered);
        Set(SHARED_WINS0, 0);
        Set(SHARED_WINS1, 0);
        Set(SHARED_ROUND, 1);
        Lives(0, 0);
        Timer(30);
        main->JudgeRound();
        ASSERT_EQ(Get(SHARED_ROUND_END), 5);
        main->StartRoundEnd(main->GetEndKind());
        EXPECT_EQ(Get(SHARED_WINS0), 1);
        EXPECT_EQ(Get(SHARED_WINS1), 1);
        EXPECT_EQ(main->GetState(), c.nextState);
        EXPECT_EQ(main->GetRoundEndInfo()[0], c.matchOver);
        EXPECT_EQ(main->GetRoundEndInfo()[3], 1);  // drawn
        EXPECT_EQ(Get(SHARED_ROUND), 2);
        Set(SHARED_LINKED_MATCH, 0);
        main->Kill();
        Step();
    }
}

TEST_F(GameMainTest, ADrawBeforeTheMatchCountIsAPlainDraw) {
    Settings()->matchCount = 2;
    TGameMain* main = MakeMain();
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_WINS0, 0);
    Set(SHARED_WINS1, 0);
    main->StartRoundEnd(3);
    EXPECT_EQ(main->GetState(), 13);
    EXPECT_EQ(main->GetRoundEndInfo()[0], 0);
    EXPECT_EQ(main->GetRoundEndInfo()[2], 0);
}

// With a fighter of player 1 present: position 2's life keeps a two-opponent
// scene running, but not a scene of kind 15, where only position 1 counts.
TEST_F(GameMainTest, InASceneOfKindFifteenOnlyPositionOneCounts) {
    int32_t twoOpponents = -1;
    for (int32_t s = 0; s < PLAY_SCENE_COUNT && twoOpponents < 0; ++s)
        if (PlayScene::GetKind(s) != 15 && PlayScene::CountSpecialEnemies(s) == 2) twoOpponents = s;
    const int32_t kind15 = SceneOfKind(15);
    if (kind15 < 0 || twoOpponents < 0) GTEST_SKIP() << "no scene of kind 15 or with two opponents";
    ASSERT_NE(CCharaMgr::Create(root), nullptr);
    const SCharaModelDesc noModel{};
    ASSERT_NE(GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), SZpParticipant{4, 0, 1, 1, 2, 0, 0}, noModel, nullptr),
              nullptr);
    Set(SHARED_PLAY_KIND, 0);
    TGameMain* main = MakeMain();
    Timer(30);
    struct Case {
        int32_t scene, life1, life2, state;
    };
    const Case cases[] = {
        {twoOpponents, 0, 80, PLAY_SCENE_RUNNING},
        {twoOpponents, 0, 0, PLAY_SCENE_CLEARED},
        {kind15, 0, 80, PLAY_SCENE_CLEARED},
        {kind15, 50, 0, PLAY_SCENE_RUNNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << " lives " << c.life1 << ", " << c.life2);
        PlayScene::Start(c.scene);
        PlayerStatus::SetLife(0, 100);
        PlayerStatus::SetLife(1, c.life1);
        PlayerStatus::SetLife(2, c.life2);
        NextFrame();
        main->CheckStoryEnd();
        EXPECT_EQ(PlayScene::GetState(), c.state);
    }
    // Own life gone: failed.
    PlayScene::Start(kind15);
    PlayerStatus::SetLife(0, 0);
    PlayerStatus::SetLife(1, 50);
    NextFrame();
    main->CheckStoryEnd();
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_FAILED);
}

TEST_F(GameMainTest, TwoFailuresOfANormalSceneRaiseTheRetryCountToTwo) {
    TGameCtrl* ctrl = MakeIdleCtrl();
    ASSERT_NE(ctrl, nullptr);
    int32_t scene = -1;
    for (int32_t s = PlayScene::GetTableValue(0, 2); s < PLAY_SCENE_COUNT; ++s)
        if (PlayScene::IsNormal(s)) {
            scene = s;
            break;
        }
    ASSERT_GE(scene, 0);
    Set(SHARED_PLAY_KIND, 0);
    Set(SHARED_MISSION_POINT, 2);
    PlayScene::Start(scene);
    TGameMain* main = MakeMain();
    for (int32_t failure = 1; failure <= 2; ++failure) {
        main->SetState(22);
        main->Main();
        EXPECT_EQ(ctrl->FlowInfo().words[9], failure);
        EXPECT_EQ(main->GetState(), 24);
        EXPECT_EQ(main->GetNextState(), 1);
    }
}

TEST_F(GameMainTest, WithoutMissionPointsAFailedSceneOffersTheContinue) {
    TGameCtrl* ctrl = MakeIdleCtrl();
    ASSERT_NE(ctrl, nullptr);
    Set(SHARED_PLAY_KIND, 0);
    Set(SHARED_MISSION_POINT, 0);
    PlayScene::Start(PlayScene::GetTableValue(0, 3));
    TGameMain* main = MakeMain();
    main->SetState(22);
    main->Main();
    EXPECT_EQ(main->GetState(), 17);
    // Nobody paid (byte 22 clear): once the continue has finished, game
    // over, and once that has finished, the end.
    ASSERT_NE(main->GetContinue(), nullptr);
    Set(SHARED_CONTINUE, 0);
    main->Main();
    EXPECT_EQ(main->GetState(), 17);
    main->GetContinue()->SetStatus(main->GetContinue()->GetStatus() | GAME_TASK_FINISHED);
    main->Main();
    EXPECT_EQ(main->GetContinue(), nullptr);
    EXPECT_EQ(main->GetState(), 16);
    ASSERT_NE(main->GetGameOver(), nullptr);
    main->Main();
    EXPECT_EQ(main->GetState(), 16);
    main->GetGameOver()->SetStatus(main->GetGameOver()->GetStatus() | GAME_TASK_FINISHED);
    main->Main();
    EXPECT_EQ(main->GetGameOver(), nullptr);
    EXPECT_EQ(main->GetState(), 24);
    EXPECT_EQ(main->GetNextState(), 25);
}

TEST_F(GameMainTest, WinningTheEighthStageUnlinkedLeadsToTheEnding) {
    TGameCtrl* ctrl = MakeIdleCtrl();
    ASSERT_NE(ctrl, nullptr);
    Settings()->matchCount = 1;
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_MODE, 1);
    Set(SHARED_LINKED_MATCH, 0);
    for (int32_t stage : {6, 7}) {
        SCOPED_TRACE(stage);
        Set(SHARED_STAGE_COUNTER, stage);
        Set(SHARED_WINS0, 0);
        Set(SHARED_WINS1, 0);
        TGameMain* main = MakeMain();
        main->StartRoundEnd(1);
        ASSERT_EQ(main->GetState(), 13);
        EndPerformance(main);
        EXPECT_EQ(Get(SHARED_STAGE_COUNTER), stage + 1);
        main->Main();
        EXPECT_EQ(main->GetState(), 24);
        EXPECT_EQ(main->GetNextState(), stage == 7 ? 18 : 1);
        // The won match starts the next one from zero.
        EXPECT_EQ(Get(SHARED_WINS0), 0);
        main->Kill();
        Step();
    }
}

// The ending runs until it has finished, then the game over, then the end.
TEST_F(GameMainTest, TheEndingIsFollowedByTheGameOver) {
    Set(SHARED_PLAY_KIND, 1);
    TGameMain* main = MakeMain();
    main->SetState(18);
    main->Main();
    EXPECT_EQ(main->GetState(), 19);
    TGameEnding* ending = main->GetEnding();
    ASSERT_NE(ending, nullptr);
    EXPECT_EQ(ending->GetParent(), main);
    ending->SetFlags(ending->GetFlags() | KO_TASK_SKIP_MAIN);
    main->Main();
    EXPECT_EQ(main->GetState(), 19);
    EXPECT_EQ(main->GetGameOver(), nullptr);
    ending->SetStatus(ending->GetStatus() | GAME_TASK_FINISHED);
    main->Main();
    EXPECT_EQ(main->GetEnding(), nullptr);
    EXPECT_EQ(main->GetState(), 16);
    ASSERT_NE(main->GetGameOver(), nullptr);
    EXPECT_EQ(main->GetGameOver()->GetStep(), 0);
}

TEST_F(GameMainTest, InEventModeAMatchEndsInGameOverNeverContinue) {
    Settings()->communication = 1;
    Settings()->operationMode = 1;
    Settings()->matchCount = 1;
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_MODE, 1);
        Set(SHARED_LINKED_MATCH, 0);
        Set(SHARED_WINS0, 0);
        Set(SHARED_WINS1, 0);
        TGameMain* main = MakeMain();
        main->StartRoundEnd(kind);
        EndPerformance(main);
        main->Main();
        EXPECT_EQ(main->GetState(), 16);
        main->Kill();
        Step();
    }
}

TEST_F(GameMainTest, ALostRoundThatDoesNotEndTheMatchGoesBackToAFreshRound) {
    Settings()->matchCount = 2;
    Set(SHARED_PLAY_KIND, 1);
    Set(SHARED_MODE, 1);
    Set(SHARED_CONTINUE, 1);
    TGameMain* main = MakeMain();
    main->StartRoundEnd(2);
    EXPECT_EQ(Get(SHARED_WINS1), 1);
    EndPerformance(main);
    main->Main();
    EXPECT_EQ(main->GetState(), 24);
    EXPECT_EQ(main->GetNextState(), 1);
    EXPECT_EQ(Get(SHARED_CONTINUE), 0);
}

TEST_F(GameMainTest, TheStateIsMirroredInByte28AndCountsItsFrames) {
    TGameMain* main = MakeMain();
    main->SetState(12, 21);
    EXPECT_EQ(Get(SHARED_MAIN_STATE), 12);
    EXPECT_EQ(main->GetNextState(), 21);
    main->SetState(5);
    EXPECT_EQ(main->GetNextState(), 21);
    EXPECT_EQ(main->GetFramesInState(), 0);
}

}  // namespace
