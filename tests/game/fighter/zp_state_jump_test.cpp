// The jump, quick-zoom and ride states on the sample model: the refill and
// the sounds of the jumps, the jump back, the quick-zoom aim and return,
// the crane aim weights and the states that end with their motion.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/camera/camera_ctrl.h"
#include "game/camera/camera_works_follow.h"
#include "game/camera/camera_works_zoom.h"
#include "game/flow/ctrl_generate.h"
#include "game/render/camera_mgr.h"
#include "game/util/game_math.h"
#include "graphics/xg_handle.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tests/support/stage_driver.h"

namespace {

constexpr uint32_t kReloadSound = 0x80000000u | 601u;
constexpr uint32_t kJumpSound = 0x80000000u | 602u;
constexpr uint32_t kZoomShotSound = 0x80000000u | 603u;
constexpr int32_t kMagazine = 12;
constexpr SMotionRef kLong{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA};       // 0..100
constexpr SMotionRef kShort{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA + 1};  // 0..10

class ZpStateJumpTest : public ModelFighterTest {
protected:
    void SetUp() override {
        extraMotionLengths = {100.0f, 10.0f};
        ModelFighterTest::SetUp();
        table.SetInt(0, CSD_MAGAZINE, kMagazine);
        table.SetInt(0, CSD_JUMP_DEFENSE_WINDOW, 0);
        table.SetFloat(0, CSD_JUMP_DEFENSE_SPEED, 0.5f);
        table.SetFloat(0, CSD_QUICK_ZOOM_LOOP_TIME, 5.0f);
        table.SetFloat(0, CSD_QUICK_ZOOM_END_TIME, 3.0f);
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    }
    void Reload() { ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size())); }
    StateZp* Make() {
        StateZp* zp = MakeModelZp<StateZp>(0, 0, 0.0f, 0.0f);
        zp->actionSe[0] = kReloadSound;
        zp->actionSe[1] = kJumpSound;
        zp->actionSe[2] = kZoomShotSound;
        return zp;
    }
    static void PlayAt(StateZp* zp, const SMotionRef& ref, float frame) {
        zp->GetModel()->PlayMotionAt(ref, frame, 0);
    }
    static size_t CountOf(uint32_t id) {
        size_t n = 0;
        for (const ZpSoundCall& c : SoundRecorder::Calls()) n += c.id == id;
        return n;
    }
    // Steps until the fighter leaves the state; the frames it stayed.
    int32_t FramesIn(StateZp* zp, const char* state, int32_t most = 200) {
        int32_t frames = 0;
        while (frames < most && std::string(Current(zp)) == state) {
            stepper.Step();
            ++frames;
        }
        return frames;
    }
    SoundRecorder recorder;
};

TEST_F(ZpStateJumpTest, TheJumpRefillsOnceAtPhaseFourAndSoundsOnlyForMissingBullets) {
    struct Case {
        int32_t bullets;
        size_t reloadSounds;
    };
    for (const Case& c : {Case{kMagazine, 0}, Case{5, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.bullets);
        SoundRecorder::Calls().clear();
        StateZp* zp = Make();
        zp->SetAmmo(c.bullets);
        zp->Act(24);  // JumpAttack
        PlayAt(zp, kLong, 0.0f);
        const float thresholds[3] = {1.0f, 2.0f, 3.0f};
        zp->SetPhaseTimer(thresholds);
        stepper.Step(3);
        EXPECT_EQ(zp->GetAmmo(), c.bullets);  // phase 3 so far
        stepper.Step();
        ASSERT_STREQ(Current(zp), "CZp::JumpAttack");
        EXPECT_EQ(zp->GetActionPhase(), 4);
        EXPECT_EQ(zp->GetAmmo(), kMagazine);
        EXPECT_EQ(CountOf(kReloadSound), c.reloadSounds);
        // Only once: bullets spent later in the jump stay spent.
        zp->SetAmmo(3);
        stepper.Step(60);
        EXPECT_EQ(zp->GetAmmo(), 3);
        EXPECT_EQ(CountOf(kReloadSound), c.reloadSounds);
        // The refill before frame 54 took the counter: no jump sound.
        EXPECT_EQ(CountOf(kJumpSound), 0u);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateJumpTest, TheJumpSoundPlaysOnceOnTheFirstFramePastItsMark) {
    struct Case {
        const char* name;
        int32_t action;
        float mark;
    };
    for (const Case& c : {Case{"attack", 24, 54.0f}, Case{"counter attack", 26, 54.0f}, Case{"defense", 25, 40.0f},
                          Case{"counter defense", 27, 40.0f}}) {
        SCOPED_TRACE(c.name);
        SoundRecorder::Calls().clear();
        StateZp* zp = Make();
        zp->Act(c.action);
        PlayAt(zp, kLong, c.mark - 1.0f);
        const float never[3] = {1000.0f, 1000.0f, 1000.0f};
        zp->SetPhaseTimer(never);
        stepper.Step(2);  // the mark - 1 and the mark itself
        EXPECT_EQ(CountOf(kJumpSound), 0u);
        stepper.Step();
        EXPECT_EQ(CountOf(kJumpSound), 1u);
        stepper.Step(10);
        EXPECT_EQ(CountOf(kJumpSound), 1u);
        EXPECT_EQ(zp->GetStateCounter(), 1);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateJumpTest, APedalDuringAJumpOnlyChoosesTheLandingSide) {
    StateZp* zp = Make();
    zp->Act(24);
    PlayAt(zp, kLong, 0.0f);
    stepper.Step();
    zp->SetControlEnable(1);
    zp->input.pedalLeft = 1;
    stepper.Step();
    EXPECT_EQ(zp->GetCoverSide(), 1);
    EXPECT_STREQ(Current(zp), "CZp::JumpAttack");
}

TEST_F(ZpStateJumpTest, LettingGoOfTheCoverPedalEarlyTurnsTheDefensiveJumpBackOnce) {
    const SZpMotionPhases back{kShort, {1.0f, 2.0f, 3.0f}};
    struct Case {
        const char* name;
        int32_t window;
        int32_t heldTowardCover;
        bool turnsBack;
    };
    const Case cases[] = {
        {"let go within the window", 5, 0, true},
        {"pedal still held", 5, 1, false},
        {"window over", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.SetInt(0, CSD_JUMP_DEFENSE_WINDOW, c.window);
        Reload();
        StateZp* zp = Make();
        zp->jumpBack = &back;
        zp->SetCoverSide(0);
        zp->SetControlEnable(1);
        zp->input.pedalRight = zp->input.pedalRightHeld = c.heldTowardCover;
        zp->Act(25);
        PlayAt(zp, kLong, 0.0f);
        stepper.Step();
        ASSERT_STREQ(Current(zp), "CZp::JumpDefense");
        EXPECT_EQ(zp->GetStateFlag(), c.turnsBack ? 1 : 0);
        EXPECT_EQ(zp->GetModel()->IsPlaying(kShort), c.turnsBack);
        if (c.turnsBack) {
            EXPECT_FLOAT_EQ(zp->GetModel()->GetSpeed(0), 0.5f);
            // Phase timer from the jump-back record: one step taken.
            EXPECT_FLOAT_EQ(zp->GetPhaseTime(), 1.0f);
            EXPECT_EQ(zp->GetActionPhase(), 1);
        }
        // Once: the motion is not started again.
        stepper.Step();
        EXPECT_FLOAT_EQ(zp->GetModel()->GetFrame(0), c.turnsBack ? 1.0f : 2.0f);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateJumpTest, TheQuickZoomAimHoldsTheZoomWhileAimingAndEndsWhenAimingDrops) {
    struct Case {
        const char* name;
        int32_t dropAfter;  // frames of aiming; -1 keeps aiming
        int32_t framesInLoop;
    };
    // Aiming time 5: the loop advances on the frame its timer passes 5.
    for (const Case& c : {Case{"aiming throughout", -1, 7}, Case{"aiming drops", 2, 4}, Case{"never aiming", 0, 2}}) {
        SCOPED_TRACE(c.name);
        StateZp* zp = Make();
        zp->SetAmmo(kMagazine);
        zp->SetControlEnable(1);
        zp->input.onScreen = c.dropAfter != 0;
        zp->SetAimingFlag(c.dropAfter != 0);
        zp->SetTransitionCheck(0);  // BaseWait's check would lean the fighter out first
        zp->Act(32);
        stepper.Step();  // QuickZoomStart: no motion, so it ends at once
        int32_t frames = 0;
        while (frames < 20 && (frames == 0 || std::string(Current(zp)) == "CZp::QuickZoomLoop")) {
            if (frames == c.dropAfter) zp->input.onScreen = 0;
            stepper.Step();
            ++frames;
            if (frames == 1) {
                ASSERT_STREQ(Current(zp), "CZp::QuickZoomLoop");
                EXPECT_EQ(zp->GetZoomRequest(), c.dropAfter != 0 ? 2 : 0);
            }
        }
        EXPECT_EQ(frames, c.framesInLoop);
        EXPECT_STREQ(Current(zp), "CZp::QuickZoomEnd");
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateJumpTest, EveryShotDuringTheQuickZoomAimPlaysItsSound) {
    StateZp* zp = Make();
    zp->SetAmmo(kMagazine);
    zp->SetControlEnable(1);
    zp->input.onScreen = 1;
    zp->SetAimingFlag(1);
    zp->SetTransitionCheck(0);  // BaseWait's check would lean the fighter out first
    zp->Act(32);
    stepper.Step();  // QuickZoomStart ends at once
    stepper.Step();
    ASSERT_STREQ(Current(zp), "CZp::QuickZoomLoop");
    EXPECT_EQ(CountOf(kZoomShotSound), 0u);
    for (int32_t trigger : {1, 0, 1}) {
        zp->input.trigger = trigger;
        stepper.Step();
        EXPECT_EQ(zp->IsShotThisFrame(), trigger);
    }
    EXPECT_EQ(CountOf(kZoomShotSound), 2u);
    EXPECT_EQ(zp->GetAmmo(), kMagazine - 2);
}

TEST_F(ZpStateJumpTest, TheQuickZoomReturnWaitsItsTime) {
    StateZp* zp = Make();
    zp->Act(32);
    stepper.Step();                    // QuickZoomStart ends at once: QuickZoomLoop pending
    zp->GetActionMachine().Advance();  // QuickZoomEnd instead
    stepper.Step();
    ASSERT_STREQ(Current(zp), "CZp::QuickZoomEnd");
    // Return time 3: the timer passes it on the 4th loop, the switch follows.
    EXPECT_EQ(FramesIn(zp, "CZp::QuickZoomEnd"), 4);
    EXPECT_STREQ(Current(zp), "CZp::MoveNear");
}

// The quick-zoom turn reads the player's camera: a stage driver's camera
// view running the quick zoom stands in for the play root's.
class QuickZoomTurnTest : public ZpStateJumpTest {
protected:
    void SetUp() override {
        ZpStateJumpTest::SetUp();
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            ownManager = true;
        }
        CCameraMgr::Create();
        CCameraMgr::Reset();
        driver = std::make_unique<testkit::StageDriver>();
        driver->AddCameraViews(1);
    }
    void TearDown() override {
        driver.reset();
        CCameraMgr::Destroy();
        if (ownManager) {
            for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        ZpStateJumpTest::TearDown();
    }
    std::unique_ptr<testkit::StageDriver> driver;
    bool ownManager = false;
};

// From frame 15 of its motion on, while its player's quick-zoom camera runs,
// the fighter turns once (turn mode 4) from its zoom point toward the
// camera's point.
TEST_F(QuickZoomTurnTest, TheQuickZoomTurnsTowardTheCamerasPointOnceFromFrameFifteen) {
    struct Case {
        const char* name;
        bool camera;
        float frame;
        bool turns;
    };
    for (const Case& c : {Case{"no quick-zoom camera", false, 20.0f, false}, Case{"too early", true, 15.0f, false},
                          Case{"camera and frame 20", true, 20.0f, true}}) {
        SCOPED_TRACE(c.name);
        StateZp* zp = Make();
        zp->Act(32);
        stepper.Step();
        ASSERT_STREQ(Current(zp), "CZp::QuickZoomStart");
        driver->View(0)->RequestWork(c.camera ? CAMWORK_QUICK_ZOOM : CAMWORK_FOLLOW, 0, 0);
        driver->Step(12);  // the quick zoom's countdown, then its aim: its point from then on
        xgVec3 point{};
        ASSERT_EQ(CtrlGenerateGetCameraInfo(0, &point), c.camera ? 1 : 0);
        const int32_t modeBefore = zp->GetMover()->GetTurnMode();
        PlayAt(zp, kLong, c.frame);
        zp->LoopQuickZoomStart();
        EXPECT_EQ(zp->GetStateFlag(), c.turns ? 1 : 0);
        if (c.turns) {
            EXPECT_EQ(zp->GetMover()->GetTurnMode(), 4);
            EXPECT_EQ(zp->GetMover()->GetFixedTargetYaw() & 0xFFFF,
                      AngleToTarget(&zp->GetKnockTarget(), &point) & 0xFFFF);
            // Once: a later frame keeps the turn it started.
            const int32_t target = zp->GetMover()->GetFixedTargetYaw();
            PlayAt(zp, kLong, 30.0f);
            zp->LoopQuickZoomStart();
            EXPECT_EQ(zp->GetMover()->GetFixedTargetYaw(), target);
        } else {
            EXPECT_EQ(zp->GetMover()->GetTurnMode(), modeBefore);
        }
        zp->Kill();
        stepper.Step();
        driver->View(0)->RequestWork(CAMWORK_FOLLOW, 0, 0);
        driver->Step();
    }
}

TEST_F(ZpStateJumpTest, TheCraneAimWeighsTheUpAndDownChannelsByTheBasesVerticalAngle) {
    struct Case {
        const char* name;
        float y;  // height of the crane's base matrix above the rider's origin
        float up, down;
    };
    const double tilt = std::atan2(2.0, 10.0) / 6.283185307179586 * 65536.0 / 8000.0;
    const Case cases[] = {
        {"level", 0.0f, 0.0f, 0.0f},
        {"far below", -10.0f, 0.0f, 1.0f},
        {"far above", 10.0f, 1.0f, 0.0f},
        {"a little below", -2.0f, 0.0f, float(tilt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xgMatrix base;
        xgMatrixIdentity(&base);
        base.m[13] = c.y;
        base.m[14] = 10.0f;
        CCharaMgr::SetBaseMatrix(3, &base);
        StateZp* zp = Make();
        zp->Act(36);  // CraneAttack
        stepper.Step();
        ASSERT_STREQ(Current(zp), "CZp::CraneAttack");
        // Read right after the loop: the frame's aim step, out of an aiming
        // posture, sets channel 1 back to 0 later in the frame.
        zp->LoopCraneAim();
        EXPECT_NEAR(zp->GetModel()->GetChannel(2)->weight, c.up, 2e-3);
        EXPECT_NEAR(zp->GetModel()->GetChannel(1)->weight, c.down, 2e-3);
        zp->Kill();
        stepper.Step();
    }
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    CCharaMgr::SetBaseMatrix(3, &identity);
}

TEST_F(ZpStateJumpTest, WithoutACraneTheDefenseTurnsToAttack) {
    StateZp* zp = Make();
    zp->Act(37);
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::CraneDefense");
    stepper.Step(2);
    EXPECT_STREQ(Current(zp), "CZp::CraneAttack");
    stepper.Step(3);
    EXPECT_STREQ(Current(zp), "CZp::CraneAttack");
}

TEST_F(ZpStateJumpTest, DamageAndScriptedStatesEndWithTheirMotion) {
    struct Case {
        int32_t action;
        const char* state;
    };
    const Case cases[] = {
        {38, "CZp::CraneDamage"}, {42, "CZp::CarDamage"},  {75, "CZp::RopeDamage"},
        {17, "CZp::GoOffGuard"},  {66, "CZp::Tutorial"},   {19, "CZp::GoOffRecover"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        StateZp* zp = Make();
        zp->Act(c.action);
        PlayAt(zp, kShort, 0.0f);
        stepper.Step();
        ASSERT_STREQ(Current(zp), c.state);
        // Ten frames of motion, ended after the tenth; the switch the frame after.
        EXPECT_EQ(FramesIn(zp, c.state), 11);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateJumpTest, ThePauseAfterAnAttackingJumpCountsItsTimerDown) {
    StateZp* zp = Make();
    zp->Act(24);
    stepper.Step();  // JumpAttack without a motion ends at once
    zp->SetStateTimer(3.0f);
    stepper.Step();
    ASSERT_STREQ(Current(zp), "CZp::JumpAttackEnd");
    // 3 - 1 = 2, then 1, 0 and -1, below 0 on the 4th frame; the switch follows.
    EXPECT_EQ(FramesIn(zp, "CZp::JumpAttackEnd"), 4);
    EXPECT_STREQ(Current(zp), "CZp::MoveNear");
}

}  // namespace
