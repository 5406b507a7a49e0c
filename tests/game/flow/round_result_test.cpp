// The round result after a story scene: the result-running word of the flow
// info, the opening banner, the mission string kinds, the one mission-point
// change with the rank item and the result banner, and the game main's wait
// for it.
#include <gtest/gtest.h>

#include "game/flow/round_end.h"
#include "game/flow/practice_sprite.h"
#include "game/flow/round_result.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_mission_text.h"
#include "game/screens/result_mission.h"
#include "game/state/player_status.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

class RoundResultTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ctrl = MakeIdleCtrl();
        ASSERT_NE(ctrl, nullptr);
    }
    static int32_t ResultRunning() {
        SGameFlowInfo info;
        AppGetGameFlowInfo(&info);
        return info.words[23];
    }
    // Steps until the result reaches `step`, at most `limit` frames; the frames taken.
    int32_t StepTo(TRoundResult* result, int32_t step, int32_t limit = 1000) {
        int32_t frames = 0;
        while (result->GetStep() != step && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
    TGameCtrl* ctrl = nullptr;
};

TEST_F(RoundResultTest, TheResultRunningWordStaysSetWhenTheResultIsKilledEarly) {
    SRoundResultInfo info{};
    TRoundResult* result = TRoundResult::Create(root, info);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ResultRunning(), 1);
    EXPECT_EQ(result->IsRunning(), 1);
    Step(2);
    result->Kill();
    Step();
    EXPECT_EQ(ResultRunning(), 1);

    // Run to its end: the word is cleared with the result.
    GameState::SetEntryOpen(1);
    result = TRoundResult::Create(root, info);
    ASSERT_NE(result, nullptr);
    StepTo(result, 17);
    EXPECT_TRUE(result->GetStatus() & GAME_TASK_FINISHED);
    EXPECT_TRUE(result->GetStatus() & GAME_TASK_STARTED);
    EXPECT_EQ(result->IsRunning(), 0);
    EXPECT_EQ(ResultRunning(), 1);  // until it is gone
    result->Kill();
    Step();
    EXPECT_EQ(ResultRunning(), 0);
    EXPECT_EQ(Get(SHARED_ENTRY_OPEN), 0);
}

TEST_F(RoundResultTest, TheTimeUpBannerComesFirstWhenAsked) {
    SRoundResultInfo info{};
    info.showBanner = 1;
    TRoundResult* result = TRoundResult::Create(root, info);
    Step();
    ASSERT_EQ(result->GetStep(), 1);
    ASSERT_NE(result->GetBanner(), nullptr);
    EXPECT_EQ(result->GetBanner()->GetKind(), 17);
    Step(5);
    EXPECT_EQ(result->GetStep(), 1);
    result->GetBanner()->SetStatus(result->GetBanner()->GetStatus() | GAME_TASK_FINISHED);
    Step();
    EXPECT_EQ(result->GetBanner(), nullptr);
    EXPECT_NE(result->GetStep(), 1);
}

// The practice scene's banner stands between the opening banner and the
// mission string; a type it does not know makes none and the result goes on.
TEST_F(RoundResultTest, ThePracticeBannerIsWaitedForOnlyWhenItWasMade) {
    const struct {
        int32_t type;
        bool made;
    } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}};
    for (const auto& c : cases) {
        SRoundResultInfo info{};
        info.practiceBanner = c.type;
        TRoundResult* result = TRoundResult::Create(root, info);
        ASSERT_NE(result, nullptr);
        Step();
        EXPECT_EQ(result->GetPracticeBanner() != nullptr, c.made) << c.type;
        if (c.made) {
            EXPECT_EQ(result->GetStep(), 4) << c.type;
            Step(3);
            EXPECT_EQ(result->GetStep(), 4) << c.type;
            TPracticeBanner* banner = result->GetPracticeBanner();
            banner->SetStatus(banner->GetStatus() | GAME_TASK_FINISHED);
            Step();
            EXPECT_EQ(result->GetPracticeBanner(), nullptr) << c.type;
        }
        EXPECT_NE(result->GetStep(), 4) << c.type;
        EXPECT_NE(result->GetStep(), 3) << c.type;
        result->Kill();
        Step();
    }
}

TEST_F(RoundResultTest, TheMissionStringKindFollowsTheResultAndTheSuccess) {
    struct Case {
        int32_t missionResult, success;
        int32_t kind;  // -1 none
    };
    const Case cases[] = {{1, 1, 0}, {1, 0, 1}, {2, 1, 2}, {2, 0, 3}, {0, 1, -1}, {3, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.missionResult << " success " << c.success);
        SRoundResultInfo info{};
        info.missionResult = c.missionResult;
        info.success = c.success;
        TRoundResult* result = TRoundResult::Create(root, info);
        StepTo(result, 5, 10);
        if (c.kind < 0) {
            EXPECT_EQ(result->GetMissionString(), nullptr);
            EXPECT_FLOAT_EQ(result->GetTimer(), 0.0f);
        } else {
            ASSERT_NE(result->GetMissionString(), nullptr);
            EXPECT_EQ(result->GetMissionString()->GetKind(), c.kind);
            // Without the stage result the string stands 180 frames.
            EXPECT_FLOAT_EQ(result->GetTimer(), 180.0f);
            EXPECT_EQ(StepTo(result, 6), 181);
            EXPECT_EQ(result->GetMissionString(), nullptr);
        }
        result->Kill();
        Step();
    }
}

// A failed normal scene takes one mission point: the rank pair shows, and
// while points are left the result banner follows it.
TEST_F(RoundResultTest, ALostMissionPointShowsThePairThenTheBannerWhilePointsAreLeft) {
    struct Case {
        int32_t before;
        bool banner;
    };
    const Case cases[] = {{2, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        GameState::SetMissionPoint(c.before);
        SRoundResultInfo info{};
        info.missionResult = 1;
        info.missionDelta = -1;
        info.life1 = 40;
        info.life2 = 30;
        TRoundResult* result = TRoundResult::Create(root, info);
        StepTo(result, 6);
        NextFrame();  // lives are read from the frame's copy
        EXPECT_EQ(GameState::GetMissionPoint(), c.before - 1);
        EXPECT_EQ(PlayerStatus::GetLife(1), 40);
        EXPECT_EQ(PlayerStatus::GetLife(2), 30);
        ASSERT_NE(result->GetRankItem(), nullptr);
        EXPECT_NE(dynamic_cast<Result::TMissionLoss*>(result->GetRankItem()), nullptr);
        EXPECT_EQ(result->GetResultBanner(), nullptr);
        // The pair stands 120 frames (from the frame that made it) before
        // the banner is decided.
        EXPECT_EQ(StepTo(result, 7), 120);
        EXPECT_EQ(result->GetResultBanner() != nullptr, c.banner);
        // The change happens once.
        Step(10);
        EXPECT_EQ(GameState::GetMissionPoint(), c.before - 1);
        result->Kill();
        Step();
    }
}

TEST_F(RoundResultTest, AWonMissionPointShowsTheRankItemAndNoBanner) {
    GameState::SetMissionPoint(1);
    SRoundResultInfo info{};
    info.success = 1;
    info.missionDelta = 1;
    TRoundResult* result = TRoundResult::Create(root, info);
    StepTo(result, 7);
    EXPECT_EQ(GameState::GetMissionPoint(), 2);
    ASSERT_NE(result->GetRankItem(), nullptr);
    EXPECT_EQ(dynamic_cast<Result::TMissionLoss*>(result->GetRankItem()), nullptr);
    EXPECT_EQ(result->GetResultBanner(), nullptr);
    result->Kill();
    Step();
}

// --- The game main's side

TEST_F(RoundResultTest, TheGameMainGoesOnWhenTheResultFinishesOrLetsItGoOn) {
    for (uint32_t bit : {GAME_TASK_FINISHED, ROUND_END_OVER}) {
        SCOPED_TRACE(bit);
        Set(SHARED_PLAY_KIND, 0);
        Set(SHARED_MISSION_POINT, 2);
        PlayScene::Start(PlayScene::GetTableValue(0, 3));
        TGameMain* main = TGameMain::Create(root, 0, 0);
        ASSERT_NE(main, nullptr);
        main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        main->SetState(20);
        main->Main();
        ASSERT_EQ(main->GetState(), 23);
        TRoundResult* result = main->GetRoundResult();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetInfo().success, 1);
        EXPECT_EQ(ResultRunning(), 1);
        main->Main();
        EXPECT_EQ(main->GetState(), 23);
        result->SetStatus(result->GetStatus() | bit);
        main->Main();
        EXPECT_EQ(main->GetState(), 21);
        main->Kill();
        Step();
    }
}

}  // namespace
