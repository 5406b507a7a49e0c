// The round-end performances: the round banners and the wait for the watched
// fighter with its 600-frame fallback, the match-won and match-lost banners
// with their music, the win event's place by stage, the defeat voices by
// region, and how the game main creates, waits for and kills them.
#include <gtest/gtest.h>

#include "game/flow/round_end.h"
#include "game/hud/hud_banner.h"
#include "media/snd_manager.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

class RoundEndTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        AppSetTimeScale(1.0f);
        SndStopBgm();
    }
    void TearDown() override {
        SndStopBgm();
        FlowTest::TearDown();
    }
    // Lets the shown banner end now, as its animation would.
    static void EndBanner(TRoundEnd* performance) {
        TCSprBanner* banner = performance->GetBanner();
        ASSERT_NE(banner, nullptr);
        banner->SetStatus(banner->GetStatus() | GAME_TASK_FINISHED);
    }
    // Frames until the performance leaves step 1 (its first frame was run).
    int32_t FramesToStep2(TRoundEnd* performance, int32_t bannerFrames) {
        int32_t frames = 0;
        while (performance->GetStep() == 1 && frames < 2000) {
            if (frames == bannerFrames) EndBanner(performance);
            Step();
            ++frames;
        }
        return frames;
    }
    static int32_t CurrentBgm() {
        int32_t id = -1;
        return SndGetCurrentBgm(&id) ? id : -1;
    }
    static void PressStart(int8_t on) {
        SNetInput in{};
        in.start = on;
        CNetLinkData::WriteInput(&in, 0);
    }
};

// Without fighters nobody reports an end motion: the performance gives up
// after 600 frames, and still waits until the marks have shown for 90.
TEST_F(RoundEndTest, AWinWhoseFighterNeverEndsGoesOnAfterSixHundredFramesAndTheMarkWait) {
    struct Case {
        int32_t timeUp, draw;
        int32_t firstBanner;
        int32_t bannerFrames;  // step-1 frames before the round banner ends
        int32_t expected;      // step-1 frames until step 2
        int32_t timeout;       // the timeout message said
        int32_t replacement;   // banner shown on entering step 2, -1 none
    };
    const Case cases[] = {
        {0, 0, 14, 0, 601, 1, -1},
        {0, 0, 14, 550, 641, 1, -1},
        {0, 1, 19, 0, 601, 1, -1},
        // Time-up draw: the marks stand for the end motion; banner 19 follows.
        {1, 1, 17, 0, 91, 0, 19},
        {1, 0, 17, 0, 601, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time up " << c.timeUp << " draw " << c.draw << " banner after "
                                        << c.bannerFrames);
        TakePrinted();
        SRoundEndInfo info{};
        info.timeUp = c.timeUp;
        info.draw = c.draw;
        TRoundWin* win = TRoundWin::Create(root, info);
        ASSERT_NE(win, nullptr);
        Step();
        ASSERT_EQ(win->GetStep(), 1);
        EXPECT_TRUE(win->GetStatus() & GAME_TASK_STARTED);
        ASSERT_NE(win->GetBanner(), nullptr);
        EXPECT_EQ(win->GetBanner()->GetKind(), c.firstBanner);
        EXPECT_EQ(FramesToStep2(win, c.bannerFrames), c.expected);
        EXPECT_EQ(win->AreMarksShown(), 1);
        EXPECT_EQ(TakePrinted().find("WIN TIMEOUT ERROR!!") != std::string::npos, c.timeout != 0);
        if (c.replacement < 0) {
            EXPECT_EQ(win->GetBanner(), nullptr);
        } else {
            ASSERT_NE(win->GetBanner(), nullptr);
            EXPECT_EQ(win->GetBanner()->GetKind(), c.replacement);
            EndBanner(win);
        }
        // Not the deciding round: finished without the match banner.
        Step();
        EXPECT_TRUE(win->GetStatus() & GAME_TASK_FINISHED);
        EXPECT_EQ(CurrentBgm(), -1);
        win->Kill();
        Step();
    }
}

TEST_F(RoundEndTest, ADecidingWinPlaysTheMatchBannerAndTheEventThenWinsAMissionPoint) {
    GameState::SetMissionPoint(GameState::GetMaxMissionPoint() - 1);
    SRoundEndInfo info{};
    info.matchOver = 1;
    info.missionGain = 1;
    TRoundWin* win = TRoundWin::Create(root, info);
    ASSERT_NE(win, nullptr);
    Step();
    ASSERT_EQ(FramesToStep2(win, 0), 601);
    Step();
    EXPECT_EQ(win->GetStep(), 3);
    EXPECT_EQ(CurrentBgm(), 28);
    ASSERT_NE(win->GetBanner(), nullptr);
    EXPECT_EQ(win->GetBanner()->GetKind(), 18);
    // The match banner stands 120 frames before the owner may go on.
    Step(120);
    EXPECT_FALSE(win->GetStatus() & ROUND_END_OVER);
    Step();
    EXPECT_TRUE(win->GetStatus() & ROUND_END_OVER);
    EXPECT_EQ(win->GetBanner(), nullptr);
    EXPECT_EQ(win->GetStep(), 4);
    // The win event runs until it ends or START skips it (without an effect
    // track here it ends on its first frame); then the mission point is won
    // with its item, which stands 120 frames.
    const int32_t points = GameState::GetMissionPoint();
    Step();
    ASSERT_EQ(win->GetStep(), 5);
    EXPECT_NE(win->GetEventScene(), nullptr);
    for (int frames = 0; frames < 10 && win->GetStep() != 7; ++frames) Step();
    ASSERT_EQ(win->GetStep(), 7);
    EXPECT_NE(win->GetRankItem(), nullptr);
    EXPECT_EQ(GameState::GetMissionPoint(), points + 1);
    Step(119);  // the frame that made the item counted as the first

    EXPECT_FALSE(win->GetStatus() & GAME_TASK_FINISHED);
    Step();
    EXPECT_TRUE(win->GetStatus() & GAME_TASK_FINISHED);
    win->Kill();
    Step();
}

TEST_F(RoundEndTest, TheWinEventStandsWhereTheStageSaysAndAtTheOriginElsewhere) {
    struct Case {
        int32_t stage;
        float x, y, z;
    };
    const Case cases[] = {{0, 0, 0, 0},   {1, 180, -2.6f, -70}, {2, 130, 0, 0},    {3, -39, 0, -65},
                          {4, 34, 0, 66}, {5, 0, 0, 0},         {6, -45, 0, -167}, {7, 0, 0, -167},
                          {8, 0, 0, 0},   {9, 0, 0, 0},         {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        float at[3] = {1, 1, 1};
        TRoundWin::EventPlace(c.stage, at);
        EXPECT_FLOAT_EQ(at[0], c.x);
        EXPECT_FLOAT_EQ(at[1], c.y);
        EXPECT_FLOAT_EQ(at[2], c.z);
    }
}

// The match-lost banner and BGM 10 only when the opponent's wins reach the
// match count; otherwise the performance ends after the marks.
TEST_F(RoundEndTest, ALostRoundPlaysTheMatchLostBannerOnlyWhenTheMatchIsLost) {
    struct Case {
        int32_t opponentWins, matchCount;
        bool matchLost;
    };
    const Case cases[] = {{1, 2, false}, {2, 2, true}, {1, 1, true}, {3, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opponentWins << " of " << c.matchCount);
        SndStopBgm();
        Settings()->matchCount = c.matchCount;
        Set(SHARED_WINS1, c.opponentWins);
        TakePrinted();
        TRoundLose* lose = TRoundLose::Create(root, SRoundEndInfo{});
        ASSERT_NE(lose, nullptr);
        Step();
        ASSERT_EQ(lose->GetBanner()->GetKind(), 14);
        EXPECT_EQ(FramesToStep2(lose, 0), 601);
        EXPECT_NE(TakePrinted().find("LOSE TIMEOUT ERROR!!"), std::string::npos);
        Step();
        if (!c.matchLost) {
            EXPECT_TRUE(lose->GetStatus() & GAME_TASK_FINISHED);
            EXPECT_EQ(lose->GetBanner(), nullptr);
            EXPECT_EQ(CurrentBgm(), -1);
        } else {
            EXPECT_FALSE(lose->GetStatus() & GAME_TASK_FINISHED);
            EXPECT_EQ(lose->GetStep(), 3);
            EXPECT_EQ(CurrentBgm(), 10);
            ASSERT_NE(lose->GetBanner(), nullptr);
            EXPECT_EQ(lose->GetBanner()->GetKind(), 4);
            // After the banner's 120 frames the defeat voice; without an own
            // fighter there is none to wait for, and the owner may go on.
            Step(121);
            EXPECT_EQ(lose->GetStep(), 4);
            Step();
            EXPECT_TRUE(lose->GetStatus() & ROUND_END_OVER);
            Step(2);
            EXPECT_TRUE(lose->GetStatus() & GAME_TASK_FINISHED);
        }
        lose->Kill();
        Step();
    }
}

TEST_F(RoundEndTest, DefeatVoicesLastByTheRegionsColumn) {
    struct Case {
        int32_t type, variant, region;
        int32_t number, frames;
    };
    const Case cases[] = {
        {1, 0, 0, 969, 168}, {1, 0, 1, 969, 96},   {1, 0, 2, 969, 96},   {1, 1, 1, 971, 108},  {0, 0, 0, 959, 192},
        {4, 0, 1, 1001, 78}, {8, 2, 0, 1046, 156}, {8, 2, 1, 1046, 150}, {6, 1, 2, 1021, 246}, {3, 1, 0, 991, 432},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.variant << " region " << c.region);
        int32_t number = 0, frames = 0;
        ASSERT_TRUE(TRoundLose::DefeatVoice(c.type, c.variant, c.region, &number, &frames));
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(frames, c.frames);
    }
    for (auto [type, variant] : {std::pair{9, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{0, -1}})
        EXPECT_FALSE(TRoundLose::DefeatVoice(type, variant, 0, nullptr, nullptr));
}

// --- The game main's side

class GameMainRoundEndTest : public RoundEndTest {
protected:
    TGameMain* MakeMain() {
        TGameMain* main = TGameMain::Create(root, 0, 0);
        if (main) main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        return main;
    }
};

TEST_F(GameMainRoundEndTest, TheRoundEndCreatesTheWinOrLosePerformanceWithItsDescription) {
    struct Case {
        int32_t kind;  // 1 won, 2 lost, 3 drawn
        int32_t wins0, wins1, matchCount;
        bool win;
        int32_t state;
        SRoundEndInfo info;
    };
    const Case cases[] = {
        {1, 0, 0, 2, true, 13, {0, 0, 0, 0, 0, 3, 5}},  {1, 1, 0, 2, true, 13, {1, 0, 1, 0, 0, 3, 5}},
        {2, 0, 1, 2, false, 15, {0, 0, 0, 0, 0, 3, 5}}, {3, 0, 0, 2, true, 13, {0, 0, 0, 1, 0, 3, 5}},
        {3, 0, 1, 2, false, 15, {0, 0, 0, 1, 0, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.wins0 << ":" << c.wins1);
        Settings()->matchCount = c.matchCount;
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_MODE, 1);
        Set(SHARED_LINKED_MATCH, 0);
        Set(SHARED_STAGE_COUNTER, 3);
        Set(SHARED_AREA, 5);
        Set(SHARED_WINS0, c.wins0);
        Set(SHARED_WINS1, c.wins1);
        TGameMain* main = MakeMain();
        ASSERT_NE(main, nullptr);
        main->StartRoundEnd(c.kind);
        EXPECT_EQ(main->GetState(), c.state);
        TRoundEnd* performance = main->GetPerformance();
        ASSERT_NE(performance, nullptr);
        EXPECT_EQ(dynamic_cast<TRoundWin*>(performance) != nullptr, c.win);
        EXPECT_EQ(std::memcmp(&performance->GetInfo(), &c.info, sizeof c.info), 0);
        main->Kill();
        Step();
    }
}

// The owner goes on with its own work at bit 0x4 (the bit is taken) and
// decides what follows only once the performance has finished.
TEST_F(GameMainRoundEndTest, TheGameMainWaitsForThePerformanceAndTakesItsBit) {
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        Settings()->matchCount = 2;
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_MODE, 1);
        Set(SHARED_WINS0, 0);
        Set(SHARED_WINS1, 0);
        TGameMain* main = MakeMain();
        main->StartRoundEnd(kind);
        TRoundEnd* performance = main->GetPerformance();
        ASSERT_NE(performance, nullptr);
        main->Main();
        const int32_t waiting = kind == 1 ? 14 : 15;
        EXPECT_EQ(main->GetState(), waiting);
        performance->SetStatus(performance->GetStatus() | ROUND_END_OVER);
        main->Main();
        EXPECT_EQ(main->GetState(), waiting);
        EXPECT_FALSE(performance->GetStatus() & ROUND_END_OVER);
        EXPECT_EQ(main->IsCameraControlOn(), 0);
        performance->SetStatus(performance->GetStatus() | GAME_TASK_FINISHED);
        main->Main();
        EXPECT_EQ(main->GetState(), 24);
        // A lost round's performance goes at once; a won one stays until the
        // next stretch.
        EXPECT_EQ(main->GetPerformance() == nullptr, kind == 2);
        main->Kill();
        Step();
    }
}

}  // namespace
