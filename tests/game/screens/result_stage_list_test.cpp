// The stage list on the harness with real play statistics: entries counted
// into the total, the stage bonus after a special scene, the grade, the
// closing banner, START's skip and the letterbox bars of mode 1.
#include <gtest/gtest.h>

#include "game/machine/backup_mgr.h"
#include "game/screens/result_stage_list.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "tests/game/screens/screen_fixture.h"

namespace {

using namespace Result;

class StageListTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Create(m_Root);
        ASSERT_TRUE(StepUntil([] { return IsReady() == 1; }, 10));
        HoldStart(false);
        PlayStats::ResetAll();
        PlayStats::ResetGame();
        GameState::SetByte(SHARED_CHARACTER, 0);
        Calls().clear();
    }
    static void Finish(int32_t scene, const SPlayStatsSnapshot& s, int32_t attempt) {
        PlayScene::Start(scene);
        PlayStats::ResetScene(0);
        PlayScene::SetCleared(2, 120.0f);
        ASSERT_TRUE(PlayStats::FinishScene(attempt, s));
    }
    // Two normal scenes, the second ending the stage.
    static void TwoScenes() {
        SPlayStatsSnapshot s;
        s.life[0] = 100;
        Finish(2, s, 1);
        Finish(3, s, 2);
    }
    static int32_t Total() {
        int32_t t = -1;
        GetTotal(&t);
        return t;
    }
    TStageList* Make(int32_t waitForEnd) {
        TStageList* list = TStageList::Create(m_Root, SStageListDesc{waitForEnd, 1, 0});
        EXPECT_NE(list, nullptr);
        return list;
    }
    // Runs until the inner state is reached; the frames taken.
    int RunTo(TStageList* list, int32_t inner, int limit = 2000) {
        int frames = 0;
        while (list->m_Inner != inner && frames < limit) {
            Step();
            ++frames;
        }
        EXPECT_EQ(list->m_Inner, inner);
        return frames;
    }
};

TEST_F(StageListTest, EntriesCountIntoTheTotalThenTheGrade) {
    TwoScenes();
    const int32_t first = PlayStats::GetSceneRecord(0).total;
    const int32_t second = PlayStats::GetSceneRecord(1).total;
    const SPlayStatsStage stage = PlayStats::GetPair(0);
    ASSERT_EQ(stage.sum, first + second);
    TStageList* list = Make(0);
    Step();
    EXPECT_EQ(Values(SCREEN_CALL_PLAY_BGM), std::vector<uint32_t>{STAGE_LIST_BGM});
    EXPECT_EQ(CountKind(SCREEN_CALL_STOP_ALL), 1);
    EXPECT_EQ(list->m_SpecialIndex, -1);
    RunTo(list, 1);
    EXPECT_EQ(list->m_EntryCount, 2);
    // The entry's total runs into the big total over 90 frames.
    const int frames = RunTo(list, 3);
    EXPECT_NEAR(frames, 90, 1);
    EXPECT_EQ(Total(), first);
    RunTo(list, 1);
    Step(45);
    EXPECT_NEAR(Total(), first + second / 2, second / 40 + 1);
    RunTo(list, 5);
    EXPECT_EQ(Total(), first + second);  // no special scene: no stage bonus
    EXPECT_EQ(list->m_EntryIndex, 2);
    ASSERT_TRUE(StepUntil([&] { return IsFinished(list); }, 400));
    const int32_t grade = stage.grade >= 0 && stage.grade <= 4 ? stage.grade : 5;
    EXPECT_EQ(CountSe(GRADE_SE_0 + grade), 1);
    EXPECT_EQ(list->m_Inner, 9);
    EXPECT_EQ(list->IsDone(), 1);
}

// After the special entry the stage bonus (the 3000 of full mission points)
// starts 30 frames later and counts over 75.
TEST_F(StageListTest, StageBonusAfterTheSpecialEntry) {
    CBackupMgr::GetSettings()->maxMissionPoint = 3;
    GameState::SetMissionPoint(3);
    SPlayStatsSnapshot s;
    s.life[0] = 100;
    Finish(2, s, 1);
    PlayScene::Start(16);  // an extra mission ending the stage
    PlayStats::ResetScene(0);
    for (int i = 0; i < 30; ++i) PlayStats::Count(24, 1);
    PlayScene::SetCleared(1, 120.0f);
    ASSERT_TRUE(PlayStats::FinishScene(0, SPlayStatsSnapshot{}));
    ASSERT_NE(PlayStats::GetTotals().type, -1);
    const int32_t stageTotal = PlayStats::GetPair(0).sum;
    const int32_t counted = PlayStats::GetSceneRecord(0).total + PlayStats::GetTotals().total;
    ASSERT_EQ(stageTotal - counted, 3000);
    TStageList* list = Make(0);
    RunTo(list, 1);
    RunTo(list, 3);  // the first entry
    RunTo(list, 1);
    EXPECT_EQ(list->m_EntryIndex, list->m_SpecialIndex);
    EXPECT_NE(dynamic_cast<TSpecialPanelList*>(list->m_Panel), nullptr);
    RunTo(list, 2);
    EXPECT_EQ(list->m_StageBonus, 3000);
    EXPECT_EQ(Total(), counted);
    const int sounds = Count(SCREEN_CALL_SE_ON_PLAYER, COUNT_SE);
    int wait = 0;
    while (!list->m_BonusStarted && wait < 100) {
        Step();
        ++wait;
    }
    EXPECT_NEAR(wait, 30, 1);
    EXPECT_EQ(Count(SCREEN_CALL_SE_ON_PLAYER, COUNT_SE), sounds + 1);
    EXPECT_NEAR(RunTo(list, 3), 75, 1);
    EXPECT_EQ(Total(), stageTotal);
}

TEST_F(StageListTest, AllZeroEntryCountsSilently) {
    SPlayStatsSnapshot zero;  // no life, no time, no condition; attempt 4: no points
    Finish(3, zero, 4);
    ASSERT_EQ(PlayStats::GetSceneRecord(0).total, 0);
    TStageList* list = Make(0);
    RunTo(list, 5);
    EXPECT_EQ(Count(SCREEN_CALL_SE_ON_PLAYER, COUNT_SE), 0);
    EXPECT_EQ(Total(), 0);
    list->Kill();
    Step();
}

// START in an entry jumps to the grade with the stage total; in the grade
// and banner states it changes nothing.
TEST_F(StageListTest, StartSkipsToTheGrade) {
    TwoScenes();
    TStageList* list = Make(1);
    RunTo(list, 1);
    Step(10);
    HoldStart(true);
    Step();
    EXPECT_EQ(list->m_Inner, 5);
    EXPECT_EQ(Total(), PlayStats::GetPair(0).sum);
    EXPECT_EQ(list->m_Panel, nullptr);
    EXPECT_NE(dynamic_cast<TStageTitle*>(list->m_Caption), nullptr);
    RunTo(list, 7);
    EXPECT_EQ(list->IsDone(), 1);
    // The banner waits for the end request (and at least 180 frames).
    Step(300);
    EXPECT_FALSE(IsFinished(list));
    EXPECT_EQ(CountSe(END_BANNER_SE), 1);
    list->RequestEnd();
    EXPECT_TRUE(StepUntil([&] { return IsFinished(list); }, 100));
}

TEST_F(StageListTest, CaptionsFollowNumbersAndAreas) {
    struct Case {
        int32_t area;
        int32_t index;
    };
    const Case cases[] = {{0, 0}, {1, 2}, {2, 5}, {3, 4}, {4, 1}, {5, 7}, {6, 6}, {7, 3}, {8, 0}, {9, -1}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(TStageTitle::AreaIndex(c.area), c.index) << c.area;
    // A title of an area without a name fails its build and ends at once.
    auto* title = GameTaskCreate<TStageTitle>(m_Root, 0, 9);
    Step(3);
    EXPECT_TRUE(IsFinished(title));
    auto* grade = GameTaskCreate<TGrade>(m_Root, 6);
    Step(3);
    EXPECT_TRUE(IsFinished(grade));
    EXPECT_EQ(CountKind(SCREEN_CALL_SE), 0);
}

}  // namespace
