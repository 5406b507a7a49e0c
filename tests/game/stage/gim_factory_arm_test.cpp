// The factory's arms and the bombs they carry: the bombs' nearness and
// burst, their morph weight; the hanging and sliding arms' triggers and
// sparks; the swinging arm's strike, sweep and guide; the sound player
// handles an arm may release.
#include <algorithm>

#include "game/collision/coll_body.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_arm_bomb.h"
#include "game/stage/gim_arm_effect.h"
#include "game/stage/gim_factory_arm.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "media/snd_manager.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

// Builds factory arms under the root task, moves one fighter to chosen distances and steps frames,
// then reads the arm's state, its child tasks and the recorded sounds. The sample banks and
// effects are loaded in SetUp, before a test creates its first arm. The fighter does not exist
// until a test asks for it, so frames stepped earlier show an arm with nobody to trigger it. The
// play kind starts at 0 and is changed by the tests that want an arm without shot cylinders.
class FactoryArmTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(469));
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(476));
        ASSERT_NO_FATAL_FAILURE(LoadBank(469));
        ASSERT_NO_FATAL_FAILURE(LoadBank(476));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(466));
        GameState::SetByte(SHARED_PLAY_KIND, 0);
    }

    // A hanging arm at (0, 60, 0) with a bomb of the kind (40 HP, blast 300).
    CGimFactoryArm* MakeArm(int32_t loadKind, float trigger = 200.0f) {
        SGimFactoryArmDesc d;
        d.position = xgVec3{0.0f, 60.0f, 0.0f, 1.0f};
        d.model = 52;
        d.motion = 62;
        d.triggerRadius = trigger;
        d.loadKind = loadKind;
        d.loadHp = 40;
        d.loadBlastDamage = 300;
        return GameTaskCreate<CGimFactoryArm>(root, d);
    }
    // Fighter 0, standing at the point.
    TestZp* Fighter(float x, float z) {
        // The first call creates the fighter and later calls only move it, so a test can step it
        // across a radius without adding a second one.
        TestZp* zp = fighter ? fighter : (fighter = MakeZp());
        const xgVec3 at{x, 0.0f, z, 1.0f};
        zp->SetPosition(&at);
        return zp;
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            // Hits are cleared after each step so that one frame's hit is not still standing in
            // the next. A test that reads the damage left on a body has to do so before this
            // reset.
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    template <class T>
    static std::vector<T*> Under(ApTask* parent) {
        std::vector<T*> found;
        // Only direct children are looked at. A killed task can still be linked under its parent,
        // so it is filtered out.
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext())
            if (auto* t = dynamic_cast<T*>(child); t && !t->IsKilled()) found.push_back(t);
        return found;
    }
    // Counts over everything recorded so far in the test, so an unchanged count later on proves
    // that no new sound was played.
    static size_t Count(uint32_t sound) { return size_t(std::count(Sounds().begin(), Sounds().end(), sound)); }

    TestZp* fighter = nullptr;
};

// Without the model templates (no graphics here) a bomb never goes live:
// it keeps loading, has no shot collider and never bursts, however near.
TEST_F(FactoryArmTest, ABombWithoutItsModelKeepsLoadingAndNeverBursts) {
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        CGimFactoryArm* arm = MakeArm(kind);
        ASSERT_NE(arm, nullptr);
        CGimArmBombBase* bomb = arm->GetLoad();
        ASSERT_NE(bomb, nullptr);
        EXPECT_EQ(bomb->GetTypeId(), GIM_ARM_BOMB_TYPE);
        EXPECT_EQ(bomb->GetHp(), 40);
        EXPECT_EQ(bomb->GetBank(), 476);
        // Directly under the arm, at horizontal distance 0, so distance cannot be what holds the
        // bomb back.
        Fighter(0.0f, 0.0f);
        Frame(5);
        EXPECT_EQ(arm->GetLoad(), bomb);
        EXPECT_EQ(bomb->GetStep(), 0);
        EXPECT_EQ(bomb->GetObject(), nullptr);
        EXPECT_EQ(Count(GIM_ARM_BOMB_SOUND), 0u);
        arm->Kill();
        Frame();
    }
    // Load kind 0 hangs nothing on the arm.
    EXPECT_EQ(MakeArm(0)->GetLoad(), nullptr);
}

TEST_F(FactoryArmTest, AnArmRunsItsMotionOnlyOnceFighterZeroIsWithinItsTriggerRadius) {
    CGimFactoryArm* arm = MakeArm(0, 50.0f);
    Frame();
    EXPECT_EQ(arm->GetArmState(), 0);  // no fighter
    Fighter(0.0f, 50.0f);              // on the radius: not within
    Frame();
    EXPECT_EQ(arm->GetArmState(), 0);
    // sqrt(30² + 39²) is about 49.2, inside 50. With the arm's height of 60 counted it would be
    // about 77.6 and the arm would stay in state 0.
    Fighter(30.0f, -39.0f);  // horizontally 49.2: height does not count
    Frame();
    EXPECT_EQ(arm->GetArmState(), 1);
}

// The hit is delivered first and answered in the next frame, with one sound and one spark task
// hung under the arm itself.
TEST_F(FactoryArmTest, AShotArmSparksWithARicochetOutsideVersusAndHasNoCylinderInVersus) {
    CGimFactoryArm* arm = MakeArm(0);
    ASSERT_NE(arm->GetCylinder(), nullptr);
    ASSERT_TRUE(HitTarget(arm->GetCylinder(), 10.0f, 0, xgVec3{1.0f, 75.0f, 0.0f, 1.0f}));
    Frame();
    EXPECT_EQ(Count(GIM_ARM_RICOCHET_SOUND), 1u);
    std::vector<CGimSparkTask*> sparks = Under<CGimSparkTask>(arm);
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0]->GetBank(), 466);
    EXPECT_EQ(sparks[0]->GetItem(), 13);
    EXPECT_NE(sparks[0]->GetTrack(), nullptr);
    arm->Kill();
    Frame();
    // Set before the arm is made: the cylinder is already absent right after creation, with no
    // frame stepped.
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    CGimFactoryArm* versus = MakeArm(0);
    EXPECT_EQ(versus->GetCylinder(), nullptr);
    Frame();
    EXPECT_EQ(Count(GIM_ARM_RICOCHET_SOUND), 1u);
}

// The slide has a trigger radius of its own, 300 here, apart from the motion's radius of 10, so
// the arm can slide while its motion still waits.
TEST_F(FactoryArmTest, ASlidingArmMovesToItsEndOverItsSlideTimeOnceTriggered) {
    SGimFactoryArmDesc d;
    d.position = xgVec3{0.0f, 60.0f, -370.0f, 1.0f};
    d.model = 52;
    d.motion = 62;
    d.triggerRadius = 10.0f;
    d.endPosition = xgVec3{35.0f, 60.0f, -370.0f, 1.0f};
    d.slideTime = 60.0f;
    d.slideTriggerRadius = 300.0f;
    auto* arm = GameTaskCreate<CGimFactoryArmSlide>(root, d);
    ASSERT_NE(arm, nullptr);
    Fighter(0.0f, -70.0f);  // exactly 300 away
    Frame();
    EXPECT_EQ(arm->GetSlideState(), 0);
    // 299 from the arm's start at z -370, just inside the slide radius.
    Fighter(0.0f, -71.0f);
    Frame();
    EXPECT_EQ(arm->GetSlideState(), 1);
    Frame(30);
    // Half of the 60 frames gives 17.5. The frame that triggered the slide does not move the arm,
    // otherwise this would be 31 steps, about 18.08.
    EXPECT_NEAR(arm->GetArmPosition().x, 35.0f * 30.0f / 60.0f, 1e-3f);
    Frame(30);
    EXPECT_EQ(arm->GetSlideState(), 2);
    EXPECT_NEAR(arm->GetArmPosition().x, 35.0f, 1e-3f);
    // Further frames must not carry the arm past its end.
    Frame(5);
    EXPECT_NEAR(arm->GetArmPosition().x, 35.0f, 1e-3f);
    EXPECT_EQ(arm->GetArmState(), 0);  // its own trigger is still far
}

class FactoryArmSwingTest : public FactoryArmTest {
protected:
    // A strike effect of -1 means no strike, and a guide delay of -1 means no guide; the latter is
    // the default, so strike tests run without one.
    CGimFactoryArmSwing* MakeSwing(int32_t strikeEffect, float guideDelay = -1.0f, float guideTime = 0.0f) {
        SGimFactoryArmSwingDesc d;
        d.position = xgVec3{133.08f, 4.28f, 60.31f, 1.0f};
        d.model = 48;
        d.motion = 58;
        d.strikeEffect = strikeEffect;
        d.triggerRadius = 150.0f;
        d.guideDelay = guideDelay;
        d.guideTime = guideTime;
        d.strikeDamage = 40;
        return GameTaskCreate<CGimFactoryArmSwing>(root, d);
    }
};

TEST_F(FactoryArmSwingTest, TheStrikeStartsOnTheFirstRunningFrameAndSweepsEighteenSpheres) {
    CGimFactoryArmSwing* arm = MakeSwing(0);
    ASSERT_NE(arm, nullptr);
    Frame(3);
    EXPECT_EQ(arm->HasStruck(), 0);
    EXPECT_EQ(arm->GetStrikeEffect(), nullptr);
    // The arm's own x and z, so the very next frame finds the fighter within the radius.
    Fighter(133.08f, 60.31f);
    Frame();
    EXPECT_EQ(arm->GetArmState(), 1);
    EXPECT_EQ(arm->HasStruck(), 1);
    ASSERT_NE(arm->GetStrikeEffect(), nullptr);
    EXPECT_EQ(arm->GetStrikeEffect()->GetBank(), 469);
    const SCollQuery& q = arm->GetStrikeQuery();
    EXPECT_FLOAT_EQ(q.value, 40.0f);
    EXPECT_EQ(q.damageType, 9);
    EXPECT_EQ(q.attackerKey, 0u);
    EXPECT_EQ(q.slotNo, 0);
    // A body at the last sweep point (17 x 2 along node 7) takes the strike
    // in the next phase 1; one beyond it is never reached.
    const xgVec3 last = arm->SweepPoint(GIM_ARM_SWEEP_POINTS - 1);
    // Two steps past the last point: the points lie 2 apart, so this one is 4 beyond the end,
    // leaving a gap that the body's radius of 0.5 does not bridge.
    const xgVec3 beyond = arm->SweepPoint(GIM_ARM_SWEEP_POINTS + 1);
    EXPECT_FLOAT_EQ(last.y - arm->SweepPoint(0).y, 34.0f);
    CCollBodyShape* hit = CCollBodyShape::Create(&last, 1, 0.5f);
    CCollBodyShape* missed = CCollBodyShape::Create(&beyond, 1, 0.5f);
    ASSERT_EQ(CCollBody::Register(hit), 1);
    ASSERT_EQ(CCollBody::Register(missed), 1);
    // Stepped directly, because Frame would reset the body hits before the damage could be read.
    stepper.Step();
    float damage = 0.0f;
    int32_t type = 0;
    ASSERT_EQ(CCollBodyShape::GetProp6(hit, &damage), 1);
    EXPECT_FLOAT_EQ(damage, 40.0f);
    ASSERT_EQ(CCollBodyShape::GetProp3(hit, &type), 1);
    EXPECT_EQ(type, 9);
    // A return of 0 means the shape holds no damage value, so the number left in the variable from
    // the first body does not matter.
    EXPECT_EQ(CCollBodyShape::GetProp6(missed, &damage), 0);
    // The registry was given pointers to these shapes, so it is emptied before they are deleted.
    CCollBody::Clear();
    delete hit;
    delete missed;
}

TEST_F(FactoryArmSwingTest, WithoutAStrikeEffectTheArmMovesButNeverStrikesOrSweeps) {
    CGimFactoryArmSwing* arm = MakeSwing(-1);
    Fighter(133.08f, 60.31f);
    const xgVec3 at = arm->SweepPoint(0);
    // A wide body placed on the first sweep point before the motion starts, where a sweep would
    // begin.
    CCollBodyShape* body = CCollBodyShape::Create(&at, 1, 5.0f);
    ASSERT_EQ(CCollBody::Register(body), 1);
    Frame(10);
    EXPECT_EQ(arm->GetArmState(), 1);
    EXPECT_EQ(arm->HasStruck(), 0);
    EXPECT_EQ(arm->GetStrikeEffect(), nullptr);
    EXPECT_EQ(arm->GetSoundPlayer(), SND_PLAYER_NONE);
    float damage = 0.0f;
    EXPECT_EQ(CCollBodyShape::GetProp6(body, &damage), 0);
    CCollBody::Clear();
    delete body;
}

// The guide goes from 0 (waiting) to 1 (shown) to 2 (over). Its delay counts from the trigger and
// not from creation, which is why ten frames without a fighter leave it at 0 although the delay is
// 3.
TEST_F(FactoryArmSwingTest, TheGuideWaitsForTheTriggerThenShowsForItsTime) {
    CGimFactoryArmSwing* arm = MakeSwing(0, 3.0f, 2.0f);
    EXPECT_EQ(arm->GetGuideState(), 0);
    Frame(10);
    EXPECT_EQ(arm->GetGuideState(), 0);  // never triggered: never shown
    Fighter(133.08f, 60.31f);
    // The triggering frame already counts toward the delay: two frames leave one to go, and the
    // third shows the guide.
    Frame(2);
    EXPECT_EQ(arm->GetGuideState(), 0);
    Frame();
    EXPECT_EQ(arm->GetGuideState(), 1);  // delay 3 run out on the third frame
    Frame(2);
    EXPECT_EQ(arm->GetGuideState(), 2);
    // An arm without a guide starts in the same state as one whose guide has run out.
    EXPECT_EQ(MakeSwing(0, -1.0f)->GetGuideState(), 2);  // no guide at all
}

TEST_F(FactoryArmSwingTest, ShotCylindersOnNodesTwoAndFourSparkOutsideVersusOnly) {
    CGimFactoryArmSwing* arm = MakeSwing(0);
    ASSERT_NE(arm->GetCylinder(0), nullptr);
    ASSERT_NE(arm->GetCylinder(1), nullptr);
    ASSERT_TRUE(HitTarget(arm->GetCylinder(1), 5.0f));
    Frame();
    EXPECT_EQ(Count(GIM_ARM_RICOCHET_SOUND), 1u);
    EXPECT_EQ(Under<CGimArmEffectTask>(arm).size(), 1u);
    // Kind 2 drops the cylinders just as kind 1 does for the hanging arm.
    GameState::SetByte(SHARED_PLAY_KIND, 2);
    CGimFactoryArmSwing* versus = MakeSwing(0);
    EXPECT_EQ(versus->GetCylinder(0), nullptr);
    EXPECT_EQ(versus->GetCylinder(1), nullptr);
}

// Only a player the arm made is stopped and released: never "none" (-2)
// nor the system's (0) or the game's (1) own players.
TEST(FactoryArmSoundPlayer, OnlyHandlesFromSndCreatePlayerAreHeld) {
    // The boundary lies between 1 and 2. The -1 case shows that comparing with SND_PLAYER_NONE
    // alone would not be enough.
    const std::pair<int32_t, bool> cases[] = {
        {SND_PLAYER_NONE, false}, {-1, false}, {0, false}, {1, false}, {2, true}, {31, true}};
    for (const auto& [handle, held] : cases) EXPECT_EQ(GimArmHoldsSoundPlayer(handle), held) << handle;
}

}  // namespace
