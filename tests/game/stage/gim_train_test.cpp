// The subway train: its role by scene and versus play, the timetable of
// passes, the standing train's panes, the departure, the statistic of its
// blast's zone, the body hit sound, and the refusal of bad records.
#include <algorithm>

#include "game/fighter/zp_states.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_train.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"

namespace {

// Places trains through the gimmick kit and checks how scene, play kind, variant and kind-list
// decide their behaviour. Each test builds a train with MakeTrain, then drives the two inputs the
// train waits on: the play scene's sub-index and the stage timer. Frame advances the game, after
// which the tests read the train's state and the recorded sounds. Scene, timer, play statistics
// and sound list are shared, so tests that place several trains put them back or compare against a
// starting value.
class TrainTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        // A fatal assertion inside a helper returns only from that helper; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(477));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(477));
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayScene::SetSubIndex(-1);
        timer = CGameTimer::Create(root);
        ASSERT_NE(timer, nullptr);
    }
    // A train of the variant in the scene, placed at x, running (step 2).
    CGimTrain* MakeTrain(int32_t scene, int32_t variant, int32_t kindList = 1, float x = 0.0f, int32_t hp = 100) {
        // The scene is started before the entity is placed, so the train already finds it when it
        // is made.
        PlayScene::Start(scene);
        ToolMxeBaseBlock base;
        base.position[0] = x;
        base.position[2] = 5.0f;
        base.kindList = kindList;
        auto* train = dynamic_cast<CGimTrain*>(
            PlaceEntity("CGimTrain", {ToolMxeBaseBlockBytes(base), ToolMxeTrainBlockBytes({hp, variant})}));
        // Null covers both a refused record and a train that does not reach step 2 within 5
        // frames, so callers assert the result before using it.
        if (!train || !stepper.StepUntil([&] { return train->GetStep() == 2; }, 5)) return nullptr;
        return train;
    }
    void StartTimer(float seconds) {
        GameTimerSetLimit(seconds);
        GameTimerStart();
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            // Hits are cleared only after the step, so a hit made before Frame is seen by exactly
            // one step.
            CCollShot::ResetHits();
        }
    }
    // Counts over the whole sound list, so expectations are running totals until a test clears the
    // list.
    static size_t Count(uint32_t sound) { return size_t(std::count(Sounds().begin(), Sounds().end(), sound)); }
    CGameTimer* timer = nullptr;
};

TEST_F(TrainTest, ItsRoleFollowsTheSceneAndVersusPlayMakesItMotionDriven) {
    struct Case {
        int32_t scene, versus;
        int32_t motionDriven, runMode, shown, standing, timed, departure;
    };
    // The last three rows repeat scenes 13, 79 and 78 with versus set: each loses its own role and
    // becomes a visible, motion-driven train in run mode 2, just as scene 5 gives without versus.
    const Case cases[] = {
        {5, 0, 1, 2, 1, 0, 0, 0},   {13, 0, 0, 0, 1, 1, 0, 0}, {78, 0, 1, 2, 0, 0, 1, 0},
        {117, 0, 1, 2, 0, 0, 1, 0}, {79, 0, 0, 0, 0, 0, 0, 1}, {118, 0, 0, 0, 0, 0, 0, 1},
        {13, 1, 1, 2, 1, 0, 0, 0},  {79, 1, 1, 2, 1, 0, 0, 0}, {78, 1, 1, 2, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " versus " << c.versus);
        GameState::SetByte(SHARED_PLAY_KIND, c.versus);
        CGimTrain* train = MakeTrain(c.scene, 3, 1, 40.0f);
        ASSERT_NE(train, nullptr);
        EXPECT_EQ(train->IsMotionDriven(), c.motionDriven);
        EXPECT_EQ(train->GetRunMode(), c.runMode);
        EXPECT_EQ(train->IsStanding(), c.standing);
        EXPECT_EQ(train->IsTimed(), c.timed);
        EXPECT_EQ(train->IsDeparture(), c.departure);
        EXPECT_EQ(train->GetVisible(), c.shown);
        // Hidden trains show once the play has begun (sub-index 0).
        PlayScene::SetSubIndex(0);
        Frame();
        EXPECT_EQ(train->GetVisible(), 1);
        // Back to the state before play, so that the next case's hidden train is not shown from
        // the start.
        PlayScene::SetSubIndex(-1);
        // A motion-driven train sits at the origin; a placed one where placed.
        EXPECT_FLOAT_EQ(train->GetPosition()->x, c.motionDriven ? 0.0f : 40.0f);
        // All cases use variant 3 with kind-list 1, and 106 is the pose table's entry for variant
        // 3 under argument 1.
        EXPECT_EQ(train->GetMotionItem(), c.motionDriven ? 106 : -1);
        EXPECT_EQ(train->GetTypeId(), GIM_TRAIN_TYPE);
        EXPECT_EQ(train->GetModelItem(), 77);
        EXPECT_EQ(train->GetShotItem(), c.standing ? 348 : 347);
        EXPECT_NE(train->GetShotCollider(), nullptr);
        // The parent is killed and one frame run so that this train is gone before the next case
        // places its own.
        train->GetParent()->Kill();
        Frame();
    }
}

TEST(TrainTables, PoseMotionsAndGroupsByVariant) {
    // Argument 1 picks the first column; 2 and also 0 pick the second, so variant 2 gives 104 for
    // 1 and 103 for 2 or 0.
    const int32_t motions[6][2] = {{-1, -1}, {-1, -1}, {104, 103}, {106, 105}, {108, 107}, {110, 109}};
    for (int32_t v = 0; v < 6; ++v) {
        EXPECT_EQ(GimTrainPoseMotion(v, 1), motions[v][0]) << v;
        EXPECT_EQ(GimTrainPoseMotion(v, 2), motions[v][1]) << v;
        EXPECT_EQ(GimTrainPoseMotion(v, 0), motions[v][1]) << v;
    }
    // The table is shifted by one so that the out-of-range variants -1 and 6 can be asked too;
    // both must give -1.
    const int32_t groups[8] = {-1, 0, 1, 0, 1, 1, 0, -1};
    for (int32_t v = -1; v <= 6; ++v) EXPECT_EQ(GimTrainGroup(v), groups[v + 1]) << v;
    EXPECT_EQ(GimTrainPartCount(0), 23);
    EXPECT_EQ(GimTrainPartCount(1), 20);
    // Rows count from 0, so row 20 is the first past variant 1's 20 parts, while row 22 below is
    // the last of variant 0's 23.
    EXPECT_EQ(GimTrainPartRow(1, 20), nullptr);
    EXPECT_EQ(GimTrainPartRow(0, 22)->collider, 297);
}

// The timetable of kind-list 1 outside the special scenes: a pass starts
// when the elapsed stage time passes 4, 14, 23 and 84 seconds, each with
// its two sounds, and only after the timer has started.
TEST_F(TrainTest, PassesStartWhenTheStageTimePassesEachMarkOfTheTimetable) {
    CGimTrain* train = MakeTrain(5, 2, 1);
    ASSERT_NE(train, nullptr);
    PlayScene::SetSubIndex(1);
    // 300 frames are five seconds, enough to pass the 4 second mark if the train counted frames
    // itself instead of reading the timer.
    Frame(300);
    EXPECT_EQ(train->GetPassIndex(), 0);  // the timer has not started
    StartTimer(120.0f);
    const float marks[] = {4.0f, 14.0f, 23.0f, 84.0f};
    for (int32_t i = 0; i < 4; ++i) {
        while (GameTimerGetElapsed() / 60.0f <= marks[i] - 0.1f) Frame();
        EXPECT_EQ(train->GetPassIndex(), i) << i;
        // The loop above stops within 0.1 second, or 6 frames, of the mark; 8 more frames cross
        // it. For the first mark that is from about frame 235 to 243, with the mark at 240.
        Frame(8);
        EXPECT_EQ(train->GetPassIndex(), i + 1) << i;
        EXPECT_EQ(Count(GIM_TRAIN_PASS_SOUND_A), size_t(i + 1));
        EXPECT_EQ(Count(GIM_TRAIN_PASS_SOUND_B), size_t(i + 1));
    }
    // Ten more seconds stay within the 120 second limit, so the passes end because the timetable
    // does, not because the timer ran out.
    Frame(600);
    EXPECT_EQ(train->GetPassIndex(), 4);  // the table ends
}

TEST_F(TrainTest, MotionDrivenVariantsZeroAndOneHaveNoPoseAndStayAtFrameZero) {
    for (int32_t variant : {0, 1}) {
        CGimTrain* train = MakeTrain(5, variant, 1);
        ASSERT_NE(train, nullptr);
        EXPECT_EQ(train->GetMotionItem(), -1);
        PlayScene::SetSubIndex(1);
        StartTimer(60.0f);
        // Elapsed time is held in frames: 300 is 5 seconds, past the first mark at 4 but short of
        // the second at 14, so exactly one pass starts.
        timer->SetElapsed(5.0f * 60.0f);
        Frame(30);
        EXPECT_EQ(train->GetPassIndex(), 1);
        EXPECT_FLOAT_EQ(train->GetFrame(), 0.0f);
        train->GetParent()->Kill();
        Frame();
    }
}

TEST_F(TrainTest, TheStandingTrainsPanesBreakOnAHitOfOneAndLeaveTheirPlace) {
    // The pane counts are the same 23 and 20 that GimTrainPartCount gives for variants 0 and 1.
    for (auto [variant, panes] : {std::pair{0, 23}, std::pair{1, 20}}) {
        SCOPED_TRACE(variant);
        CGimTrain* train = MakeTrain(13, variant, 1);
        ASSERT_NE(train, nullptr);
        Frame();
        int32_t parts = 0;
        while (train->GetPart(parts)) ++parts;
        EXPECT_EQ(parts, panes);
        CGimTrainPart* part = train->GetPart(4);
        ASSERT_NE(part->GetShotCollider(), nullptr);
        // Less than one point of damage truncates to nothing.
        ASSERT_TRUE(HitTarget(part->GetShotCollider(), 0.5f));
        Frame();
        EXPECT_EQ(part->IsBroken(), 0);
        // The sound answers the hit itself, not the damage: it plays although the pane lost
        // nothing.
        EXPECT_EQ(Count(GIM_TRAIN_PART_SOUND), 1u);
        ASSERT_TRUE(HitTarget(part->GetShotCollider(), 1.0f));
        Frame();
        EXPECT_EQ(part->IsBroken(), 1);
        EXPECT_EQ(part->GetStep(), 2);
        // A broken pane gives up its shot shape and is hidden, so later shots can no longer meet
        // it.
        EXPECT_EQ(part->GetShotCollider(), nullptr);
        EXPECT_EQ(part->GetVisible(), 0);
        EXPECT_EQ(train->GetPart(3)->IsBroken(), 0);
        // The standing train never moves.
        StartTimer(60.0f);
        PlayScene::SetSubIndex(1);
        Frame(60);
        EXPECT_FLOAT_EQ(train->GetOffsetX(), 0.0f);
        // Element 12 is the matrix's x translation; the train was placed at x 0 and must still be
        // there.
        EXPECT_FLOAT_EQ(train->GetMatrix()->m[12], 0.0f);
        train->GetParent()->Kill();
        Frame();
        // The next variant expects its first pane sound to bring the count to 1, so the list must
        // start empty.
        Sounds().clear();
    }
}

TEST_F(TrainTest, TheDepartingTrainWaitsThenAcceleratesAndStopsAtFiveThousand) {
    // Starts 100 units short of the stopping point at 5000, so the whole run fits in a few hundred
    // frames.
    CGimTrain* train = MakeTrain(79, 3, 1, 4900.0f);
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(train->GetRunMode(), 0);
    PlayScene::SetSubIndex(1);
    Frame(20);
    EXPECT_FLOAT_EQ(train->GetSpeed(), 0.0f);  // the stage timer has not started
    // Started but stopped: it waits while the play has not begun.
    GameTimerSetLimit(60.0f);
    // Elapsed time is set by hand without starting the timer, which separates a timer that has a
    // time from one that is running.
    timer->SetElapsed(10.0f);
    PlayScene::SetSubIndex(0);
    Frame(5);
    EXPECT_FLOAT_EQ(train->GetSpeed(), 0.0f);
    PlayScene::SetSubIndex(1);
    Frame();
    EXPECT_EQ(Count(GIM_TRAIN_DEPART_SOUND), 1u);
    EXPECT_FLOAT_EQ(train->GetSpeed(), 0.005f);
    // Speed is raised before the train moves, so the first frame already shifts it by 0.005.
    EXPECT_FLOAT_EQ(train->GetOffsetX(), 0.005f);
    Frame(9);
    EXPECT_NEAR(train->GetSpeed(), 0.05f, 1e-5f);
    EXPECT_EQ(Count(GIM_TRAIN_DEPART_SOUND), 1u);
    // Gaining 0.005 a frame, n frames cover 0.005 * n * (n + 1) / 2, so 100 units take about 200
    // frames; 400 leave ample room.
    Frame(400);
    const float stopped = train->GetOffsetX();
    EXPECT_GE(4900.0f + stopped, 5000.0f);
    Frame(10);
    EXPECT_FLOAT_EQ(train->GetOffsetX(), stopped);
    EXPECT_FLOAT_EQ(train->GetMatrix()->m[12], 4900.0f + stopped);
    train->GetParent()->Kill();
    Frame();
    // Kind-list 2 leaves toward -x, here once the timer runs.
    PlayScene::SetSubIndex(0);
    CGimTrain* other = MakeTrain(118, 3, 2, -4990.0f);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetRunMode(), 1);
    StartTimer(60.0f);
    Frame(200);
    EXPECT_LE(-4990.0f + other->GetOffsetX(), -5000.0f);
    // The stop comes on crossing the limit, not exactly on it, so an overshoot of about one
    // frame's travel is allowed.
    EXPECT_GT(-4990.0f + other->GetOffsetX(), -5000.0f - 1.1f);
}

TEST_F(TrainTest, LeavingTheBlastsZoneCountsStatisticTwentyUnlessTheFighterDodgedInIt) {
    CGimTrain* train = MakeTrain(78, 5, 1);
    ASSERT_NE(train, nullptr);
    Frame();  // the blast follows the train from its first running frame
    CGimAreaDamage* blast = train->GetAreaAttack();
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->GetDamage(), 1000u);
    EXPECT_EQ(blast->GetDamageType(), 16);
    EXPECT_FLOAT_EQ(blast->GetRadius(), 15.0f);
    EXPECT_EQ(blast->IsSelfEnding(), 0);
    TestZp* zp = MakeZp();
    zp->HoldStates();
    StartTimer(60.0f);
    // This points into the blast rather than copying it, so every put reads the centre as it is at
    // that moment.
    const float* c = blast->GetCentre();
    auto put = [&](float dx) {
        const xgVec3 at{c[0] + dx, 0.0f, c[2], 1.0f};
        zp->SetPosition(&at);
        Frame();
    };
    // The counter may already hold a value, so only the difference from here is compared.
    const int32_t before = PlayStats::GetCounter(GIM_TRAIN_DODGE_STATISTIC);
    // The edge at 45 is three times the blast's radius of 15. Standing on it counts nothing; the
    // step to 46 is the first leaving.
    put(45.0f);  // on the edge: inside
    put(46.0f);
    EXPECT_EQ(PlayStats::GetCounter(GIM_TRAIN_DODGE_STATISTIC) - before, 1);
    // Moving from 46 to 60 stays outside and adds nothing; only the crossing from inside to
    // outside counts, and coming back in makes a new one possible.
    put(60.0f);
    EXPECT_EQ(PlayStats::GetCounter(GIM_TRAIN_DODGE_STATISTIC) - before, 1);
    put(10.0f);
    put(50.0f);
    EXPECT_EQ(PlayStats::GetCounter(GIM_TRAIN_DODGE_STATISTIC) - before, 2);
    put(0.0f);
    // The state is entered while the fighter stands at the centre, and the next frame marks the
    // train as dodged.
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_GO_OFF_START));
    put(0.0f);
    EXPECT_EQ(train->IsDodged(), 1);
    put(50.0f);
    put(0.0f);
    // Second leaving since the dodge: neither counts, so the mark outlasts going out and coming
    // back in.
    put(50.0f);
    EXPECT_EQ(PlayStats::GetCounter(GIM_TRAIN_DODGE_STATISTIC) - before, 2);
    // Only the pairs (1, 5) and (2, 2) carry a blast.
    for (auto [kind, variant, has] : {std::tuple{1, 2, false}, std::tuple{2, 2, true}, std::tuple{2, 5, false}}) {
        CGimTrain* t = MakeTrain(117, variant, kind);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetAreaAttack() != nullptr, has) << kind << " " << variant;
    }
}

TEST_F(TrainTest, ABodyHitPlaysItsSoundOnceAFrameAndTheTrainNeverBreaks) {
    CGimTrain* train = MakeTrain(5, 2, 1, 0.0f, 10);
    ASSERT_NE(train, nullptr);
    ASSERT_TRUE(HitTarget(train->GetShotCollider(), 4.0f));
    // Two hits before one frame both take damage, 10 - 4 - 4 = 2, but share a single sound.
    ASSERT_TRUE(HitTarget(train->GetShotCollider(), 4.0f));
    Frame();
    EXPECT_EQ(Count(GIM_TRAIN_HIT_SOUND), 1u);
    EXPECT_EQ(train->GetHp(), 2);
    ASSERT_TRUE(HitTarget(train->GetShotCollider(), 30.0f));
    Frame();
    EXPECT_EQ(Count(GIM_TRAIN_HIT_SOUND), 2u);
    EXPECT_LE(train->GetHp(), 0);
    EXPECT_EQ(train->GetDamaged(), 1);
    // Even with its hit points used up the train keeps its shot shape and stays in step 2, unlike
    // a pane.
    EXPECT_NE(train->GetShotCollider(), nullptr);
    Frame();
    EXPECT_EQ(train->GetDamaged(), 1);
    EXPECT_EQ(train->GetStep(), 2);
}

TEST_F(TrainTest, BadVariantsAndBlockCountsAreRefusedWithOneMessage) {
    PlayScene::Start(5);
    // Valid variants run from 0 to 5, so 6 and -1 are the nearest values on either side.
    for (int32_t variant : {6, -1, 100}) {
        testkit::PrintCapture capture;
        EXPECT_EQ(PlaceEntity("CGimTrain", {ToolMxeBaseBlockBytes({}), ToolMxeTrainBlockBytes({10, variant})}),
                  nullptr);
        EXPECT_EQ(capture.CountLines("CGimTrain"), 1) << variant;
    }
    testkit::PrintCapture capture;
    // The train's own block is left out here, so the record is refused for its block count rather
    // than for a variant.
    EXPECT_EQ(PlaceEntity("CGimTrain", {ToolMxeBaseBlockBytes({})}), nullptr);
    EXPECT_EQ(capture.CountLines("CGimTrain"), 1);
    // No refused train may stay behind in the gimmick manager.
    EXPECT_EQ(CGimMgr::GetCount(), 0);
}

}  // namespace
