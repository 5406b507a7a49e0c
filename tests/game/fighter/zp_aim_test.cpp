// Aim tracking: which frames a fighter slot picks on, the smoothed
// follower, the heading that freezes behind the fighter and comes back at
// once or by a blend, the raw angles while not aiming, and the aim-pose
// weights. The pick and the screen ray are the stand-in's: the tests choose
// where the gun points.
#include <cmath>
#include <vector>

#include "tests/game/fighter/fighter_model_fixture.h"

namespace {

constexpr double kTurn = 6.283185307179586;

// The kind stand-in with a scripted aim pick and screen ray.
class AimZp : public KindZp {
public:
    using KindZp::KindZp;
    int32_t PickAtScreenPointSelf(int32_t, int32_t, SCollHit* hit, CCollShotTarget** target) override {
        pickFrames.push_back(CCharaMgr::GetFrameCount());
        if (target) *target = nullptr;
        if (!pickHits) return 0;
        hit->point = pickPoint;
        return 1;
    }
    void GetAimRay(xgVec3* origin, xgVec3* direction) override {
        *origin = xgVec3{1, 2, 3, 1};
        *direction = xgVec3{0, 0, 1, 0};
    }
    // The gun points at p: the pick answers it and the follower is already there.
    void AimAt(const xgVec3& p) {
        pickHits = true;
        pickPoint = p;
        m_AimTarget = m_AimSmoothed = m_AimPrevious = p;
    }
    void SetFollower(const xgVec3& target, const xgVec3& smoothed, const xgVec3& previous) {
        pickPoint = target;
        m_AimTarget = target;
        m_AimSmoothed = smoothed;
        m_AimPrevious = previous;
    }
    // The gun points 50 away at a heading (65536ths of a turn) level with
    // the fighter's head.
    void AimAtHeading(int32_t heading) {
        xgVec3 head;
        GetPointPosition(&head, 2);
        const double a = heading * kTurn / 65536.0;
        AimAt(xgVec3{head.x + float(50.0 * std::sin(a)), head.y, head.z + float(50.0 * std::cos(a)), 1.0f});
    }
    float Weight(int32_t c) { return GetModel()->GetChannel(c)->weight; }

    bool pickHits = true;
    xgVec3 pickPoint{0, 0, 0, 1};
    std::vector<int32_t> pickFrames;
};

class ZpAimTest : public KindTest {
protected:
    void SetUp() override {
        KindTest::SetUp();
        table.SetInt(0, CSD_MAGAZINE, 12);
        table.SetFloat(0, CSD_ZOOM_IN_TIME, 2.0f);
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    }
    // A fighter of the slot at the origin facing +Z in "CZp::BaseAttack"
    // (an aiming posture), its control on and the gun on the screen.
    AimZp* MakeAim(int32_t slot = 1) {
        SZpParticipant p = Participant(0, 0, slot);
        p.controllerType = 2;
        const SCharaModelDesc noModel{};
        AimZp* zp = GameTaskCreate<AimZp>(CCharaMgr::GetRootTask(), p, noModel, &param);
        zp->Init();
        zp->Enter(ZP_ST_BASE_ATTACK);
        zp->SetAmmo(12);
        zp->SetControlEnable(1);
        zp->input.onScreen = 1;
        return zp;
    }
    // Steps until the gun step aims (three frames on the screen).
    void StepUntilAiming(AimZp* zp) { ASSERT_TRUE(stepper.StepUntil([zp] { return zp->IsAiming() != 0; }, 5)); }
    static float Heading(AimZp* zp) { return zp->GetAimAngles()[1]; }
};

TEST_F(ZpAimTest, EachSlotPicksOnlyOnItsThirdOfTheFrames) {
    struct Case {
        int32_t slot;
        int32_t remainder;  // frame count mod 3 of its picks
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.slot);
        AimZp* zp = MakeAim(c.slot);
        stepper.Step(9);
        ASSERT_EQ(zp->pickFrames.size(), 3u);
        for (int32_t frame : zp->pickFrames) EXPECT_EQ(frame % 3, c.remainder) << frame;
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpAimTest, APickMissAimsAHundredAlongTheScreenRay) {
    AimZp* zp = MakeAim(2);
    zp->pickHits = false;
    stepper.StepUntil([zp] { return !zp->pickFrames.empty(); }, 3);
    EXPECT_EQ(zp->IsAimTargetHit(), 0);
    EXPECT_FLOAT_EQ(zp->GetAimTarget().x, 1.0f);
    EXPECT_FLOAT_EQ(zp->GetAimTarget().y, 2.0f);
    EXPECT_FLOAT_EQ(zp->GetAimTarget().z, 103.0f);
    zp->pickHits = true;
    zp->pickPoint = xgVec3{4, 5, 6, 1};
    stepper.Step(3);
    EXPECT_EQ(zp->IsAimTargetHit(), 1);
    EXPECT_FLOAT_EQ(zp->GetAimTarget().z, 6.0f);
}

TEST_F(ZpAimTest, TheFollowerClosesByTheRateLessTheDampingWithALeastStep) {
    struct Case {
        const char* name;
        xgVec3 target, smoothed, previous;
        float expectedX;
    };
    const Case cases[] = {
        // 0.42 of the way from rest.
        {"from rest", {10, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 4.2f},
        // 0.42 x 5.8 - 0.01 x 4.2 (the last step toward the target).
        {"damped by the last step", {10, 0, 0, 1}, {4.2f, 0, 0, 1}, {0, 0, 0, 1}, 4.2f + 0.42f * 5.8f - 0.042f},
        // 0.42 x 0.02 is below the least step of 0.01.
        {"least step", {0.02f, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0.01f},
        // Under 0.01 away it snaps onto the target.
        {"snap", {0.009f, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0.009f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AimZp* zp = MakeAim();
        StepUntilAiming(zp);
        zp->SetFollower(c.target, c.smoothed, c.previous);
        stepper.Step();
        EXPECT_NEAR(zp->GetAimSmoothed().x, c.expectedX, 1e-5f);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpAimTest, BehindTheFighterTheHeadingFreezesAndComesBackBySide) {
    AimZp* zp = MakeAim();
    StepUntilAiming(zp);
    zp->AimAtHeading(10000);
    stepper.Step();
    EXPECT_EQ(zp->GetAimTurnMode(), 2);
    EXPECT_NEAR(Heading(zp), 10000.0f, 4.0f);

    // Past 31488 on the positive side: the heading freezes where it went past.
    zp->AimAtHeading(32000);
    stepper.Step();
    EXPECT_EQ(zp->GetAimTurnMode(), 1);
    EXPECT_NEAR(Heading(zp), 32000.0f, 4.0f);
    zp->AimAtHeading(32700);
    stepper.Step(2);
    EXPECT_EQ(zp->GetAimTurnMode(), 1);
    EXPECT_NEAR(Heading(zp), 32000.0f, 4.0f);

    // Back on the same side: tracking at once, no blend.
    zp->AimAtHeading(20000);
    stepper.Step();
    EXPECT_EQ(zp->GetAimTurnMode(), 2);
    EXPECT_EQ(zp->IsAimBlending(), 0);
    stepper.Step();
    EXPECT_NEAR(Heading(zp), 20000.0f, 4.0f);

    // Behind again, then back on the other side: a blend over 6 frames
    // that never goes past its end.
    zp->AimAtHeading(-32000);
    stepper.Step();
    EXPECT_EQ(zp->GetAimTurnMode(), 0);
    zp->AimAtHeading(20000);
    stepper.Step();
    ASSERT_EQ(zp->IsAimBlending(), 1);
    const float from = Heading(zp), to = float(zp->GetRawAimHeading());
    for (int32_t k = 1; k <= 6; ++k) {
        stepper.Step();
        EXPECT_NEAR(Heading(zp), to * (k / 6.0f) + from * (1.0f - k / 6.0f), 1.0f) << k;
    }
    stepper.Step();
    EXPECT_EQ(zp->IsAimBlending(), 0);
    EXPECT_NEAR(Heading(zp), to, 1.0f);
    EXPECT_EQ(zp->GetAimTurnMode(), 2);
}

TEST_F(ZpAimTest, WithTheGunOffTheScreenTheAnglesFollowTheRawOnesEveryFrame) {
    AimZp* zp = MakeAim();
    StepUntilAiming(zp);
    zp->AimAtHeading(-32000);
    stepper.Step();
    ASSERT_EQ(zp->GetAimTurnMode(), 0);
    // The gun leaves the screen: not aiming, so behind or not, no freeze.
    zp->input.onScreen = 0;
    for (int32_t heading : {-32000, 20000, 32500}) {
        zp->AimAtHeading(heading);
        stepper.Step();
        EXPECT_EQ(zp->IsAiming(), 0);
        EXPECT_NEAR(Heading(zp), float(int16_t(uint16_t(heading))), 4.0f) << heading;
        EXPECT_EQ(zp->GetAimTurnMode(), 2);
    }
}

TEST_F(ZpAimTest, WeightsFollowTheRampAndTheAnglesOverTheirLimits) {
    AimZp* zp = MakeAim();
    // Aim-in time 2: the ramp is 0.5 in the first aiming frame.
    stepper.Step();  // the fighter settles on the floor
    zp->AimAtHeading(5461);
    StepUntilAiming(zp);
    ASSERT_FLOAT_EQ(zp->GetAimRamp(), 0.5f);
    EXPECT_NEAR(zp->Weight(1), 0.70710678f, 1e-5f);
    // Grid 0: heading limit 60 degrees, so 30 degrees weighs half.
    EXPECT_NEAR(zp->Weight(2), 0.5f, 1e-3f);
    EXPECT_NEAR(zp->Weight(4), 0.5f, 1e-3f);
    EXPECT_NEAR(zp->Weight(3), 0.0f, 1e-3f);
    stepper.Step();
    EXPECT_NEAR(zp->Weight(1), 1.0f, 1e-6f);
    // Beyond the limit the weight stays 1.
    zp->AimAtHeading(-20000);
    stepper.Step();
    EXPECT_FLOAT_EQ(zp->Weight(2), 1.0f);
}

TEST_F(ZpAimTest, WithoutTheAimPostureChannelOneWeighsNothingAndTheAnglesStay) {
    AimZp* zp = MakeAim();
    zp->AimAtHeading(8000);
    StepUntilAiming(zp);
    stepper.Step();
    const float heading = Heading(zp);
    ASSERT_GT(zp->Weight(1), 0.0f);
    struct Case {
        const char* name;
        int32_t state, control;
    };
    for (const Case& c : {Case{"hiding", ZP_ST_BASE_HIDE, 1}, Case{"control off", ZP_ST_BASE_ATTACK, 0}}) {
        SCOPED_TRACE(c.name);
        zp->Enter(c.state);
        zp->SetControlEnable(c.control);
        zp->AimAtHeading(-8000);
        stepper.Step();
        EXPECT_EQ(zp->Weight(1), 0.0f);
        EXPECT_EQ(Heading(zp), heading);
    }
}

}  // namespace

// The aim pose on the sample model: the grid's motions held on channels 1 to
// 4 at the base motion's frame, the bones the grid leaves alone, and the
// fire pose after a shot.
namespace {

constexpr int32_t kGridFirst = SAMPLE_MOTION_EXTRA;                          // nine motions 0..100
constexpr int32_t kFireMotion = SAMPLE_MOTION_EXTRA + 9;                     // 0..10
constexpr SMotionRef kBase{0, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA + 10};  // 0..100

// The state stand-in with its own grid 0 and a pick that hits where the
// test aims.
class PoseZp : public StateZp {
public:
    using StateZp::StateZp;
    const SZpAimGrid* GetAimGrid0() override { return &grid; }
    int32_t PickAtScreenPointSelf(int32_t, int32_t, SCollHit* hit, CCollShotTarget** target) override {
        if (target) *target = nullptr;
        hit->point = aimPoint;
        return 1;
    }
    // Down and to the negative side of the head; the follower already there.
    void AimDownLeft() {
        xgVec3 head;
        GetPointPosition(&head, 2);
        aimPoint = xgVec3{head.x - 10.0f, head.y - 5.0f, head.z + 40.0f, 1.0f};
        m_AimTarget = m_AimSmoothed = m_AimPrevious = aimPoint;
    }
    const SMotionChannel& Channel(int32_t c) { return *GetModel()->GetChannel(c); }
    SZpAimGrid grid{};
    xgVec3 aimPoint{0, 0, 0, 1};
};

class ZpAimPoseTest : public ModelFighterTest {
protected:
    void SetUp() override {
        extraMotionLengths = std::vector<float>(9, 100.0f);
        extraMotionLengths.push_back(10.0f);
        extraMotionLengths.push_back(100.0f);
        ModelFighterTest::SetUp();
        table.SetInt(0, CSD_MAGAZINE, 12);
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    }
    // A fighter in "CZp::BaseAttack", aiming, its base motion held at frame 7.
    PoseZp* MakePose(int32_t firePose) {
        PoseZp* zp = MakeModelZp<PoseZp>(0, 0, 0.0f, 0.0f);
        zp->grid = *zp->CZp::GetAimGrid0();
        for (int32_t i = 0; i < 9; ++i) {
            zp->grid.motions[i] = SMotionRef{0, SAMPLE_SHARED_BANK, kGridFirst + i};
            zp->grid.fireMotions[i] = SMotionRef{0, SAMPLE_SHARED_BANK, kGridFirst + i};
        }
        zp->grid.firePose = firePose;
        zp->grid.fireMotion = SMotionRef{1, SAMPLE_SHARED_BANK, kFireMotion};
        zp->Enter(ZP_ST_BASE_ATTACK);
        zp->SetAmmo(12);
        zp->SetControlEnable(1);
        zp->input.onScreen = 1;
        stepper.Step(3);  // aiming from the third frame on the screen
        EXPECT_EQ(zp->IsAiming(), 1);
        zp->GetModel()->PlayMotionAt(kBase, 7.0f, 0);
        zp->GetModel()->StopChannel(0);
        zp->AimDownLeft();
        return zp;
    }
};

TEST_F(ZpAimPoseTest, TheFourChannelsHoldTheGridsMotionsAtTheBaseFrame) {
    PoseZp* zp = MakePose(0);
    stepper.Step();
    ASSERT_LT(zp->GetAimAngles()[1], 0.0f);  // negative heading: column 0
    ASSERT_GT(zp->GetAimAngles()[0], 0.0f);  // looking down: row 2
    // Neutral, heading's sign, elevation's sign, both.
    const int32_t expected[5] = {0, 4, 3, 7, 6};
    for (int32_t c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(zp->Channel(c).play.entry, kGridFirst + expected[c]);
        EXPECT_FLOAT_EQ(zp->Channel(c).frame, 7.0f);
        EXPECT_EQ(zp->Channel(c).speed, 0.0f);
        EXPECT_EQ(zp->Channel(c).combineMode, 1);
        // The grid's list {0, 1} leaves the body and the head to the base motion.
        ASSERT_GE(zp->Channel(c).nodeMask.size(), 3u);
        EXPECT_EQ(zp->Channel(c).nodeMask[0], 0);
        EXPECT_EQ(zp->Channel(c).nodeMask[1], 0);
        EXPECT_EQ(zp->Channel(c).nodeMask[2], 1);
    }
}

TEST_F(ZpAimPoseTest, AShotPlaysTheFirePoseToItsEndWhenTheGridHasOne) {
    for (int32_t firePose : {1, 0}) {
        SCOPED_TRACE(firePose);
        PoseZp* zp = MakePose(firePose);
        zp->input.trigger = 1;
        stepper.Step();
        zp->input.trigger = 0;
        ASSERT_EQ(zp->IsShotThisFrame(), 1);
        EXPECT_EQ(zp->IsFirePoseActive(), firePose);
        // The fire pose runs on its own clock from the shot: 1 after the shot's frame.
        EXPECT_FLOAT_EQ(zp->Channel(1).frame, firePose ? 1.0f : 7.0f);
        stepper.Step(8);
        EXPECT_FLOAT_EQ(zp->Channel(1).frame, firePose ? 9.0f : 7.0f);
        stepper.Step();  // time 10: the end frame of the fire motion
        EXPECT_FLOAT_EQ(zp->Channel(1).frame, firePose ? 10.0f : 7.0f);
        stepper.Step();  // over: back to the base frame
        EXPECT_EQ(zp->IsFirePoseActive(), 0);
        EXPECT_FLOAT_EQ(zp->Channel(1).frame, 7.0f);
        zp->Kill();
        stepper.Step();
    }
}

}  // namespace
