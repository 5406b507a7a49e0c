/*
 * Follows PlayStats from counting events in a scene to the rating of a whole game. A scene is
 * started in PlayScene, PlayStats resets its counters for it, events are counted, the scene is
 * ended, and FinishScene combines counters, outcome and a snapshot into records. Scenes that end a
 * stage also produce a sum and a grade, and the rating is computed from the grades. All of this
 * lives in static state, so the order of the calls matters and each test begins with a reset.
 */
#include <gmock/gmock.h>

#include "tests/game/state/state_fixture.h"

namespace {

using testing::HasSubstr;

// Scenes of route 0 and others by their kind: 2 plain (normal), 3 and 8
// normal stage ends, 16 kind 17 and 6 kind 20 (extra missions ending a
// stage), 27 kind 18, 56 kind 21, 79 kind 22.
class PlayStatsTest : public StateTest {
protected:
    // ResetAll leaves the stage index before the first stage and each ResetGame moves it on by
    // one, so both are needed, in this order, to stand at stage 0.
    void SetUp() override {
        StateTest::SetUp();
        PlayStats::ResetAll();
        PlayStats::ResetGame();  // stage 0
    }
    // A fresh scene: started, counted and with clear counters.
    static void Begin(int32_t scene) {
        // Start has to come first, because ResetScene looks at the current scene to decide whether
        // it is a new one. Argument 0 counts the scene; argument 1 only clears the counters.
        PlayScene::Start(scene);
        PlayStats::ResetScene(0);
    }
    // Passes 1 each time, which suits counters that add up calls. Counter 1 keeps the largest
    // value and would stay at 1, so it is set by a direct call with the value.
    static void Count(int32_t index, int32_t times) {
        for (int32_t i = 0; i < times; ++i) PlayStats::Count(index, 1);
    }
};

TEST_F(PlayStatsTest, CountersKeepMaximaOrCountEvents) {
    // Counter 1 keeps its maximum, so 7 after 9 still returns 9. Counter 5 goes up by one per call
    // whatever the value, so 100 and -4 make 2.
    EXPECT_EQ(PlayStats::Count(1, 9), 9);
    EXPECT_EQ(PlayStats::Count(1, 7), 9);
    EXPECT_EQ(PlayStats::GetCounter(1), 9);
    PlayStats::Count(5, 100);
    PlayStats::Count(5, -4);
    EXPECT_EQ(PlayStats::GetCounter(5), 2);
    // Indices 27 and -1 are outside the counters and are ignored.
    PlayStats::Count(27, 1);
    PlayStats::Count(-1, 1);
    EXPECT_EQ(PlayStats::GetCounter(27), 0);
    PlayStats::ResetScene(1);
    EXPECT_EQ(PlayStats::GetCounter(1), 0);
    EXPECT_EQ(PlayStats::GetCounter(5), 0);
}

TEST_F(PlayStatsTest, SceneCountsFollowNewScenes) {
    Begin(2);
    // The scene count is the index of the current record, so the first scene gives 0, while the
    // normal count starts at 1.
    EXPECT_EQ(PlayStats::GetSceneCount(), 0);
    EXPECT_EQ(PlayStats::GetNormalCount(), 1);
    Begin(2);  // the same scene again (a continue)
    EXPECT_EQ(PlayStats::GetSceneCount(), 0);
    Begin(6);  // an extra mission: counted, not normal
    EXPECT_EQ(PlayStats::GetSceneCount(), 1);
    EXPECT_EQ(PlayStats::GetNormalCount(), 1);
    PlayScene::Start(7);
    PlayStats::ResetScene(1);
    EXPECT_EQ(PlayStats::GetSceneCount(), 1);
    EXPECT_EQ(PlayStats::GetGameCount(), 0);
}

TEST_F(PlayStatsTest, ANormalSceneRecord) {
    Begin(2);  // bonus 55:5000
    // One count on index 4 is what bonus condition 55 asks for, worth 5000 points in this scene.
    Count(4, 1);
    PlayScene::SetCleared(2, 120.0f);
    SPlayStatsSnapshot s;
    s.timeLimit = 3600;  // 60 s
    // The 29.5 seconds left fit a reading of whole seconds plus one: 30 of 60 seconds, which pays
    // 1500 and still meets condition 1. The life pays 140 * 15 = 2100.
    s.remainingFrames = 29.5f * 60.0f;
    s.life[0] = 140;
    ASSERT_TRUE(PlayStats::FinishScene(0, s));
    const SPlayStatsSceneRecord r = PlayStats::GetSceneRecord(0);
    EXPECT_EQ(r.scene, 2);
    EXPECT_EQ(r.normalCount, 1);
    EXPECT_EQ(r.lifeScore, 2100);
    EXPECT_EQ(r.timeBonus, 1500);
    EXPECT_EQ(r.bonusMet, 1);
    EXPECT_EQ(r.bonusPoints, 5000);
    EXPECT_EQ(r.rank, 0);
    EXPECT_EQ(r.rankBonus, 10000);
    EXPECT_EQ(r.total, 2100 + 1500 + 5000 + 10000);
    EXPECT_TRUE(PlayStats::TestCondition(1, s));
    // Scene 2 does not end a stage.
    EXPECT_EQ(PlayStats::GetPair(0).grade, -1);

    struct Rank {
        int32_t rank, bonus;
    };
    for (const Rank& k : {Rank{1, 10000}, Rank{2, 5000}, Rank{3, 2000}, Rank{4, 0}, Rank{-1, 0}}) {
        // Finishing again without a new scene writes over record 0, so each rank can be read back
        // from the same place.
        ASSERT_TRUE(PlayStats::FinishScene(k.rank, s));
        EXPECT_EQ(PlayStats::GetSceneRecord(0).rankBonus, k.bonus) << k.rank;
    }
    // A limit under one second gives no time bonus and no time ratio.
    s.timeLimit = 59;
    // 59 frames are 0 whole seconds, which would leave nothing to divide the remaining time by.
    ASSERT_TRUE(PlayStats::FinishScene(0, s));
    EXPECT_EQ(PlayStats::GetSceneRecord(0).timeBonus, 0);
    EXPECT_FALSE(PlayStats::TestCondition(1, s));
}

TEST_F(PlayStatsTest, TheBonusConditions) {
    SPlayStatsSnapshot base;
    base.timeLimit = 3600;
    // Copies the base and applies one change, so a snapshot differs from the base only in what its
    // condition looks at.
    auto with = [&](auto change) {
        SPlayStatsSnapshot s = base;
        change(s);
        return s;
    };
    struct Snap {
        int32_t code;
        SPlayStatsSnapshot holds, fails;
    };
    // The inner lambda captures by value, since the parameter no longer exists when it is finally
    // called; the two helpers below do the same.
    auto left = [](float frames) { return [frames](SPlayStatsSnapshot& s) { s.remainingFrames = frames; }; };
    auto aim = [](int32_t hits, int32_t shots) {
        return [hits, shots](SPlayStatsSnapshot& s) {
            s.hasFighter0 = 1;
            s.hits0 = hits;
            s.shots0 = shots;
        };
    };
    auto life = [](int32_t value) { return [value](SPlayStatsSnapshot& s) { s.life[0] = value; }; };
    // Each pair sits on both sides of a limit. With 60 seconds as the limit, 2100 frames fit 35 +
    // 1 = 36 seconds or 60 percent, and 2040 frames fall one second short. Zero shots must fail
    // instead of dividing by zero.
    const Snap snaps[] = {
        {1, with(left(1770)), with(left(1710))},
        {2, with(left(2100)), with(left(2040))},
        {3, with(left(2640)), with(left(2580))},
        {4, with(aim(35, 100)), with(aim(34, 100))},
        {5, with(aim(60, 100)), with(aim(59, 100))},
        {6, with(aim(3, 5)), with(aim(0, 0))},
        {7, with(aim(75, 100)), with(aim(74, 100))},
        {8, with(life(100)), with(life(99))},
        {9, with(life(120)), with(life(119))},
        {10, with(life(150)), with(life(149))},
        {50, with([](SPlayStatsSnapshot& s) { s.life[2] = s.maxLife[2] = 80; }), with([](SPlayStatsSnapshot& s) {
             s.life[2] = 79;
             s.maxLife[2] = 80;
         })},
    };
    for (const Snap& c : snaps) {
        EXPECT_TRUE(PlayStats::TestCondition(c.code, c.holds)) << c.code;
        EXPECT_FALSE(PlayStats::TestCondition(c.code, c.fails)) << c.code;
    }
    // Aim conditions need fighter 0.
    SPlayStatsSnapshot noFighter = with(aim(90, 100));
    // 90 hits in 100 shots beat the 75 in 100 that condition 7 needs, so the fighter flag is what
    // makes these fail.
    noFighter.hasFighter0 = 0;
    for (int32_t code = 4; code <= 7; ++code) EXPECT_FALSE(PlayStats::TestCondition(code, noFighter)) << code;

    struct Counted {
        int32_t code, index, holds, fails;
    };
    // The last two values are how often the counter is raised for the condition to hold and to
    // fail. Rows with 0 and 1 hold only while nothing was counted, rows with 1 and 0 need at least
    // one. Codes 48 and 49 appear twice because either of two counters satisfies them.
    const Counted counted[] = {
        {42, 6, 0, 1},  {43, 12, 1, 0}, {44, 15, 1, 0},   {45, 14, 1, 0}, {46, 16, 1, 0}, {47, 18, 1, 0},
        {48, 14, 1, 0}, {48, 16, 1, 0}, {49, 15, 1, 0},   {49, 17, 1, 0}, {51, 3, 0, 1},  {52, 10, 0, 1},
        {53, 11, 0, 1}, {54, 9, 0, 1},  {55, 4, 1, 0},    {56, 4, 2, 1},  {57, 20, 2, 1}, {58, 21, 0, 1},
        {59, 22, 3, 2}, {60, 23, 9, 8}, {61, 23, 18, 17},
    };
    for (const Counted& c : counted) {
        SCOPED_TRACE(c.code);
        PlayStats::ResetCounters();
        Count(c.index, c.holds);
        EXPECT_TRUE(PlayStats::TestCondition(c.code, base));
        // Clears the counts that just made the condition hold; otherwise the failing half would
        // start from them.
        PlayStats::ResetCounters();
        Count(c.index, c.fails);
        EXPECT_FALSE(PlayStats::TestCondition(c.code, base));
    }
    // Chains of hits: c[1] >= code - 11.
    for (int32_t code = 11; code <= 41; ++code) {
        PlayStats::ResetCounters();
        // A single call is enough, as counter 1 keeps the largest value. Code 20, for instance,
        // holds at 9 and fails at 8.
        PlayStats::Count(1, code - 11);
        EXPECT_TRUE(PlayStats::TestCondition(code, base)) << code;
        // Code 11 asks for a chain of 0, so there is no smaller value with which it could fail.
        if (code > 11) {
            PlayStats::ResetCounters();
            PlayStats::Count(1, code - 12);
            EXPECT_FALSE(PlayStats::TestCondition(code, base)) << code;
        }
    }
    PlayStats::ResetCounters();
    Count(23, 30);
    // The 30 counts and a life of 200 exceed the limits used above, so these codes fail because
    // they name no condition, not because the result is too poor.
    for (int32_t code : {0, 62, 100, -1}) EXPECT_FALSE(PlayStats::TestCondition(code, with(life(200)))) << code;
}

TEST_F(PlayStatsTest, SpecialScenesScoreTheirMission) {
    struct Case {
        int32_t scene, type, target;
        void (*prepare)(SPlayStatsSnapshot&);
        int32_t value, score;
    };
    // The score grows with the value and reaches 10000 at the target. It is not always the exact
    // share: 10 of 30 pays 3000, not 3333. Time missions use whole seconds, so 10.5 counts as 10.
    const Case cases[] = {
        // kind 17: counter 24 against 30, exactly the target pays 10000
        {16, 0, 30, [](SPlayStatsSnapshot&) { Count(24, 30); }, 30, 10000},
        {16, 0, 30, [](SPlayStatsSnapshot&) { Count(24, 10); }, 10, 3000},
        {10, 2, 8, [](SPlayStatsSnapshot&) { Count(25, 4); }, 4, 5000},
        {6, 3, 10, [](SPlayStatsSnapshot&) { Count(26, 10); }, 10, 10000},
        {27, 1, 20, [](SPlayStatsSnapshot& s) { s.elapsedFrames = 10.5f * 60.0f; }, 10, 5000},
        {39, 6, 20, [](SPlayStatsSnapshot& s) { s.elapsedFrames = 5.0f * 60.0f; }, 5, 2500},
        {56, 4, 100,
         [](SPlayStatsSnapshot& s) {
             // The value is the part of the hit points taken off: 100 - 25 of 100 gives 75.
             s.hasGimmick11 = 1;
             s.gimmickHitPoints = 25;
             s.gimmickMaxHitPoints = 100;
         },
         75, 7500},
        {56, 4, 100,
         [](SPlayStatsSnapshot& s) {
             // Negative hit points would make 150 percent; the value is held at 100, so the score
             // cannot pass 10000.
             s.hasGimmick11 = 1;
             s.gimmickHitPoints = -50;
             s.gimmickMaxHitPoints = 100;
         },
         100, 10000},
        {56, 4, 100, [](SPlayStatsSnapshot& s) { s.hasGimmick11 = 1; }, 0, 0},  // maximum 0
        {56, 4, 100, [](SPlayStatsSnapshot&) {}, 0, 0},                         // no gimmick
        {79, 5, 100,
         [](SPlayStatsSnapshot& s) {
             // Here the lost life of side 1 counts: 120 - 30 = 90, which is 75 percent of 120.
             s.life[1] = 30;
             s.maxLife[1] = 120;
         },
         75, 7500},
        {79, 5, 100, [](SPlayStatsSnapshot& s) { s.life[1] = 30; }, 0, 0},  // maximum life 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Begin(c.scene);
        // Reason 1 clears a scene whatever its mask, so one call serves all the kinds in the
        // table.
        PlayScene::SetCleared(1, 120.0f);
        SPlayStatsSnapshot s;
        // Has to run after Begin, which clears the counters that some of these functions raise.
        c.prepare(s);
        ASSERT_TRUE(PlayStats::FinishScene(0, s));
        const SPlayStatsSummary sum = PlayStats::GetTotals();
        EXPECT_EQ(sum.scene, c.scene);
        EXPECT_EQ(sum.unused, -1);
        EXPECT_EQ(sum.type, c.type);
        EXPECT_EQ(sum.target, c.target);
        EXPECT_EQ(sum.value, c.value);
        EXPECT_EQ(sum.score, c.score);
        EXPECT_EQ(sum.clearBonus, 20000);
        EXPECT_EQ(sum.total, c.score + 20000);
        PlayScene::Start(2);  // the next case starts afresh
    }
    // A failed mission has no clear bonus.
    Begin(6);
    PlayScene::SetFailed(1, 120.0f);
    // A failed mission is still finished and recorded, so the call returns true; just the bonus is
    // left out.
    ASSERT_TRUE(PlayStats::FinishScene(0, SPlayStatsSnapshot{}));
    EXPECT_EQ(PlayStats::GetTotals().clearBonus, 0);
}

TEST_F(PlayStatsTest, AStageEndSumsItsScenesAndGrades) {
    GameState::SetByte(SHARED_CHARACTER, 0);
    Settings()->maxMissionPoint = 3;
    // Puts the mission points at their maximum, the state in which a cleared extra mission pays
    // points instead.
    GameState::SetMissionPoint(3);
    SPlayStatsSnapshot s;
    s.life[0] = 1000;  // 15000 with the life
    Begin(2);
    PlayScene::SetCleared(2, 120.0f);
    ASSERT_TRUE(PlayStats::FinishScene(9, s));
    Begin(3);  // ends the stage
    PlayScene::SetCleared(2, 120.0f);
    ASSERT_TRUE(PlayStats::FinishScene(9, s));
    // Scenes 2 and 3 fill records 0 and 1 of the same stage, and the stage sum covers both.
    const int32_t sum = PlayStats::GetSceneRecord(0).total + PlayStats::GetSceneRecord(1).total;
    EXPECT_EQ(PlayStats::GetPair(0).sum, sum);
    EXPECT_EQ(PlayStats::GetPair(0).grade, PlayStats::GetGrade(0, 0, sum));

    // A cleared extra mission at full mission points: 3000 more after the grade.
    PlayStats::ResetGame();  // stage 1
    Begin(16);
    Count(24, 30);
    PlayScene::SetCleared(1, 120.0f);
    ASSERT_TRUE(PlayStats::FinishScene(0, SPlayStatsSnapshot{}));
    // The full target pays 10000 and the clear 20000, and that 30000 is what gets graded. The 3000
    // come on top later, so a grade cannot always be worked out again from the stored sum.
    EXPECT_EQ(PlayStats::GetPair(1).grade, PlayStats::GetGrade(0, 1, 30000));
    EXPECT_EQ(PlayStats::GetPair(1).sum, 33000);
}

TEST_F(PlayStatsTest, RecordsAndStagesOutsideTheTablesAreRefused) {
    // Eleven scenes in one game: the eleventh has no record.
    for (int32_t i = 0; i < 11; ++i) Begin(i % 2 == 0 ? 2 : 4);
    // Scenes 2 and 4 alternate because a repeated scene is not counted as new. The eleventh gets
    // index 10, one past the last record.
    EXPECT_EQ(PlayStats::GetSceneCount(), 10);
    TakePrinted();
    PlayScene::SetCleared(2, 120.0f);
    EXPECT_FALSE(PlayStats::FinishScene(0, SPlayStatsSnapshot{}));
    // The second refusal fails in the same way but prints nothing more, which the search for
    // another message checks.
    EXPECT_FALSE(PlayStats::FinishScene(0, SPlayStatsSnapshot{}));
    std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("scene record 10 refused"));
    EXPECT_EQ(printed.find("refused", printed.find("refused") + 1), std::string::npos);
    EXPECT_EQ(PlayStats::GetSceneRecord(10).scene, -1);

    PlayStats::ResetGame();
    PlayStats::SetStageIndex(11);
    // Scene 3 ends a stage, so finishing it has to reach the stage tables, where index 11 is past
    // the last stage, 10.
    Begin(3);
    PlayScene::SetCleared(2, 120.0f);
    EXPECT_FALSE(PlayStats::FinishScene(0, SPlayStatsSnapshot{}));
    EXPECT_THAT(TakePrinted(), HasSubstr("stage 11 refused"));
    PlayStats::SetStageValue(5);
    EXPECT_EQ(PlayStats::GetValue(11), 0);
    EXPECT_EQ(PlayStats::GetPair(11).grade, -1);
}

// Grade 0 is the best and 5 the lowest, and a limit belongs to the better grade: 39000 gives 0 and
// 38999 gives 1. A group outside 0 to 5 or a row outside 0 to 10 gives 5 however high the value
// is. Rows 9 and 10 reach grade 0 with next to nothing.
TEST(PlayStatsGrade, ThresholdsByGroupAndRow) {
    struct Case {
        int32_t group, row, value, grade;
    };
    const Case cases[] = {
        {0, 0, 39000, 0},  {0, 0, 38999, 1}, {0, 0, -1, 5},     {0, 0, 0, 5},      {0, 0, 10000, 4},  {0, 0, 9999, 5},
        {3, 5, 64000, 0},  {3, 5, 44000, 2}, {5, 8, 20000, 4},  {2, 7, 49000, 0},  {1, 9, 0, 0},      {4, 10, 12, 0},
        {5, 10, 70000, 0}, {6, 0, 99999, 5}, {0, 11, 99999, 5}, {-1, 0, 99999, 5}, {0, -1, 99999, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayStats::GetGrade(c.group, c.row, c.value), c.grade) << c.group << "/" << c.row << "/" << c.value;
    }
}

TEST_F(PlayStatsTest, RatingsFromStageGrades) {
    // With no stage graded the rating is 7, and a full reset at the end brings that value back.
    EXPECT_EQ(PlayStats::ComputeRating(), 7);
    GameState::SetByte(SHARED_CHARACTER, 2);
    struct Case {
        int32_t life;  // per stage-ending scene; 0 makes grade 5 on rows 0-8
        int32_t rating;
    };
    // 11 x 6 points = 66; 9 x 1 + 2 x 6 = 21.
    for (const Case& c : {Case{5000, 0}, Case{0, 6}}) {
        PlayStats::ResetAll();
        for (int32_t stage = 0; stage < 11; ++stage) {
            PlayStats::ResetGame();
            // Scenes 3 and 8 are both normal stage ends; switching between them makes each one a
            // new scene, not a continue.
            Begin(stage % 2 == 0 ? 3 : 8);
            PlayScene::SetCleared(2, 120.0f);
            SPlayStatsSnapshot s;
            s.timeLimit = 0;
            // A life of 5000 pays 75000, above the highest limit for grade 0 seen in the grade
            // cases, 70000.
            s.life[0] = c.life;
            ASSERT_TRUE(PlayStats::FinishScene(9, s));
        }
        // Eleven calls of ResetGame starting from -1 end at stage 10.
        EXPECT_EQ(PlayStats::GetGameCount(), 10);
        EXPECT_EQ(PlayStats::ComputeRating(), c.rating) << c.life;
    }
    PlayStats::ResetAll();
    EXPECT_EQ(PlayStats::ComputeRating(), 7);
}

TEST_F(PlayStatsTest, VersusCountersAndStageValues) {
    PlayStats::ClearPlayCounters();
    PlayStats::CountVersusWin();
    // The shared byte decides what a win counts for: every win raises the total, and only wins in
    // a linked match raise the second value, so two wins give 2 and 1.
    GameState::SetByte(SHARED_LINKED_MATCH, 1);
    PlayStats::CountVersusWin();
    EXPECT_EQ(PlayStats::GetVersusWins(), 2);
    EXPECT_EQ(PlayStats::GetValue2(), 1);
    PlayStats::ClearLinkedWins();
    EXPECT_EQ(PlayStats::GetValue2(), 0);
    EXPECT_EQ(PlayStats::GetVersusWins(), 2);

    PlayStats::ResetVersus();
    // The versus reset leaves the stage index at -1, so a stage has to be set before a value can
    // be stored. It also clears the stored values, as the second reset shows.
    EXPECT_EQ(PlayStats::GetGameCount(), -1);
    PlayStats::SetStageIndex(3);
    PlayStats::SetStageValue(77);
    EXPECT_EQ(PlayStats::GetValue(3), 77);
    PlayStats::ResetVersus();
    EXPECT_EQ(PlayStats::GetValue(3), 0);
}

}  // namespace
