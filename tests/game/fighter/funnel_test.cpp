// The boss's drones on the sample boss banks and stage, against the duel's
// gun fighter: set-up and requests by mode, the attack choice, the turn and
// the floor, shots taken, the crash and the replacement, the kill, the
// movement, the missiles, the laser, the machine gun and the charge.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/funnel.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/boss_duel_fixture.h"

namespace {

// A drone with its frame's pieces reachable.
class TestFunnel : public CFunnel {
public:
    using CFunnel::CFunnel;
    void SetSpeeds(float speed, float maxSpeed, float minSpeed, float acceleration) {
        m_Speed = speed, m_MaxSpeed = maxSpeed, m_MinSpeed = minSpeed, m_Acceleration = acceleration;
    }
    void SetFacing(const xgVec3& f) { m_Facing = f; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? m_Flags | flag : m_Flags & ~flag; }
    void SetAimPoint(const xgVec3& p) { m_AimPoint = p; }
    void SetBurstCount(int32_t b) { m_BurstCount = b; }
    void SetMissileCount(int32_t n) { m_MissileCount = n; }
    void Turn() { TurnStep(); }
    void SetBody(const xgMatrix& m) { m_Body = m; }
};

// Protected words of boss-made drones and of the boss, through member
// pointers formed in derived classes.
struct FunnelWords : CFunnel {
    static constexpr float CFunnel::*kHitPoints = &FunnelWords::m_HitPoints;
};
struct BossWords : CBoss {
    static constexpr int32_t CBoss::*kSubState = &BossWords::m_SubState;
};

xgVec3 Pos(CFunnel* f) {
    xgVec3 p;
    f->GetPosition(&p);
    return p;
}
// The missiles alive under the boss.
int32_t MissilesOf(CBoss* boss) {
    int32_t n = 0;
    for (ApTask* t = boss->GetFirstChild(); t; t = t->GetNext())
        n += dynamic_cast<CFunnelMissile*>(t) != nullptr && !t->IsKilled() ? 1 : 0;
    return n;
}
float Dist(const xgVec3& a, const xgVec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class Funnel : public BossDuelTest {
protected:
    void SetUp() override {
        BossDuelTest::SetUp();
        SoundRecorder::Calls().clear();
    }
    // The duel with the boss's own drones gone (their slots kept counted,
    // so none is replaced), for drones of the test's own.
    void MakeQuietDuel(int32_t variant, int32_t level = 0) {
        ASSERT_NO_FATAL_FAILURE(MakeDuel(variant, level, 5000));
        for (int32_t i = 0; i < 4; ++i) {
            if (CFunnel* d = boss->GetDrone(i)) {
                d->Kill();
                boss->ForgetDrone(i);
            }
        }
        *boss->GetAimPointMask(0) = *boss->GetAimPointMask(1) = 0;
        Step(1);
    }
    TestFunnel* MakeDrone(int32_t mode, int32_t slot = 0) {
        SFunnelSpawn s{};
        s.offset[1] = 2.5f;
        s.offset[2] = 20.0f;
        s.axis[0] = 1.0f;
        s.angleA = 0x1000;
        s.side = 1;
        s.mode = mode;
        s.defaultMode = mode == CFunnel::kModeAimPoint ? 1 : 0;
        s.slot = slot;
        return GameTaskCreate<TestFunnel>(boss, s);
    }
    // Frames as the game runs them: the camera on the boss, the frame, the
    // shot world's per-frame reset.
    void Step(int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            AimCamera();
            NextFrame();
            stepper.Step(1);
            CCollShot::ResetHits();
        }
    }
    // A shot straight down onto a drone's model node from just above its
    // collider (no other drone in between).
    bool ShootNode(CFunnel* drone, int32_t node, uint16_t type, float damage) {
        xgMatrix m;
        drone->GetNodeMatrix(m.m, node);
        // The collider's box lies behind the node: aim at its middle.
        const xgVec3 back{0.0f, 0.0f, -0.6f, 1.0f};
        xgVec3 middle;
        xgMatrixTransformPoint(&middle, &m, &back);
        m.m[12] = middle.x, m.m[13] = middle.y, m.m[14] = middle.z;
        SShotRecord shot{};
        shot.flags = SHOT_SKIP_SHOOTER;
        shot.shooterKey = gun->GetUid();
        shot.id = type;
        shot.damage = damage;
        SCollRay ray{{m.m[12], m.m[13] + 0.6f, m.m[14], 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}};
        SCollHit hit;
        CCollShotTarget* target = nullptr;
        if (!CCollShot::PickRay(&ray, &shot, &hit, &target)) return false;
        bool own = false;
        for (int32_t i = 0; i < CFunnel::kColliderCount; ++i)
            own |= target == static_cast<CCollShotTarget*>(drone->GetCollider(i));
        if (!own) return false;
        return CCollShot::NotifyHit(target, &shot, &hit) != 0;
    }
    int32_t CountSound(uint32_t id) {
        int32_t n = 0;
        for (const ZpSoundCall& c : SoundRecorder::Calls()) n += c.id == id ? 1 : 0;
        return n;
    }
    static std::string Pending(CFunnel* f) { return f->GetMachine().GetPending().name; }
    static std::vector<std::string> Queued(CFunnel* f) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= f->GetMachine().GetCount(); ++i) out.push_back(f->GetMachine().GetQueued(i).name);
        return out;
    }
    SoundRecorder sounds;
};

TEST_F(Funnel, SetUpByModeAimPointHiddenRecruitOrAttachedAtTheBossOrigin) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(1));
    // Mode 1: placed at an aim point (stand point plus the height add 0),
    // then on its way to the next one (maybe the same), whose bit alone is
    // set.
    TestFunnel* aim = MakeDrone(CFunnel::kModeAimPoint);
    ASSERT_NE(aim, nullptr);
    ASSERT_GE(aim->GetAimIndex(), 1);
    int32_t at = 0;
    for (int32_t i = 1; i <= 6; ++i)
        if (Dist(Pos(aim), *boss->FindBase(i)->GetStandPoint()) < 1e-3f) at = i;
    EXPECT_NE(at, 0);
    EXPECT_EQ(*boss->GetAimPointMask(1), 1u << (aim->GetAimIndex() - 1));
    EXPECT_NE(aim->GetCollider(0), nullptr);
    EXPECT_STREQ(aim->GetMachine().GetPending().name, "CFunnel::FunnelAimPointMove");
    // Mode 0: attached, at the boss's origin in its space.
    TestFunnel* round = MakeDrone(CFunnel::kModeRound, 1);
    EXPECT_TRUE(round->GetFlags() & CFunnel::kAttached);
    xgVec3 b;
    boss->CalcPosition(&b);
    EXPECT_LT(Dist(Pos(round), b), 1e-3f);
    // Mode 10: hidden and without colliders for 300 frames, then it enters.
    TestFunnel* late = MakeDrone(CFunnel::kModeRecruital, 2);
    auto colliders = [late] {
        int32_t n = 0;
        for (int32_t i = 0; i < CFunnel::kColliderCount; ++i) n += late->GetCollider(i) != nullptr;
        return n;
    };
    EXPECT_TRUE(late->GetFlags() & CFunnel::kHidden);
    Step(299);
    EXPECT_TRUE(late->GetFlags() & CFunnel::kHidden);
    EXPECT_EQ(colliders(), 0);
    Step(2);
    EXPECT_FALSE(late->GetFlags() & CFunnel::kHidden);
    EXPECT_EQ(colliders(), CFunnel::kColliderCount);
}

TEST_F(Funnel, RequestsByModeQueueTheirStatesWithTheirSpeeds) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    const SBossLevelRow* L = CBoss::GetLevelParams();
    const float round = L->w[20].f;  // variant 2's round speed
    struct Row {
        int32_t mode;
        const char* pending;
        std::vector<std::string> queued;
        float maxSpeed, acceleration;  // NAN: left as it was
        bool attached;
    };
    const Row rows[] = {
        {0, "CFunnel::FunnelRoundMove", {}, round, 0.04f * round, true},
        {1, "CFunnel::FunnelAimPointMove", {}, 2 * round, 0.08f * round, false},
        {2, "CFunnel::FunnelRoundMove", {"CFunnel::FunnelMissileAttack"}, NAN, -0.04f * round, true},
        {4, "CFunnel::FunnelRoundMove", {"CFunnel::FunnelMissileAttack"}, NAN, -0.04f * round, true},
        {5, "CFunnel::FunnelRoundMove", {"CFunnel::FunnelLaserAttack"}, NAN, -0.04f * round, true},
        {6,
         "CFunnel::FunnelAimPointMove",
         {"CFunnel::FunnelMachineGunFire", "CFunnel::FunnelAimPointMove"},
         2.0f,
         0.1f,
         false},
        {9, "CFunnel::FunnelChargeAttack", {"CFunnel::FunnelApproach"}, NAN, NAN, false},
        {10, "CFunnel::FunnelRecruital", {}, NAN, NAN, false},
        {11, "CFunnel::FunnelApproach", {}, NAN, NAN, false},
    };
    Step(1);  // the camera on the boss, so the drones show
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        TestFunnel* d = MakeDrone(CFunnel::kModeRound);
        d->SetSpeeds(0.0f, 7.0f, 0.0f, 0.0f);
        d->GetMachine().Init(d);
        d->SetMode(r.mode);
        d->RequestByMode();
        EXPECT_EQ(Pending(d), r.pending);
        EXPECT_EQ(Queued(d), r.queued);
        EXPECT_FLOAT_EQ(d->GetMaxSpeed(), std::isnan(r.maxSpeed) ? 7.0f : r.maxSpeed);
        if (!std::isnan(r.acceleration)) EXPECT_FLOAT_EQ(d->GetAcceleration(), r.acceleration);
        EXPECT_EQ((d->GetFlags() & CFunnel::kAttached) != 0, r.attached);
        if (r.mode == 0) {
            // The round time.
            EXPECT_GE(d->GetQueueHold(), L->w[22].f);
            EXPECT_LE(d->GetQueueHold(), L->w[23].f);
        } else {
            EXPECT_FLOAT_EQ(d->GetQueueHold(), 1.0f);
        }
        if (r.mode >= 2 && r.mode <= 4) EXPECT_EQ(d->GetMissileCount(), r.mode - 1);
        d->Kill();
    }
}

TEST_F(Funnel, ChoiceFollowsTheVariantsTablesAndTheBossLaser) {
    struct Row {
        int32_t variant;
        int32_t life;  // of kMaxLife
        int32_t from;  // the mode chosen after
        std::set<int32_t> allowed;
    };
    const Row rows[] = {
        // Variant 0: no aim-point moves, no machine gun, no charge.
        {0, 1000, 0, {0, 2, 3, 4, 5}},
        {0, 1000, 2, {0, 2, 3, 4, 5}},
        {0, 1000, 6, {0}},
        // Variant 1 above 15 % of its life: aim points, machine gun,
        // charge; below: machine gun and charge only.
        {1, 500, 1, {1, 6, 7, 8, 9}},
        {1, 100, 1, {6, 7, 8, 9}},
        {1, 100, 9, {1}},
        // Variant 2: everything after a movement.
        {2, 1000, 0, {0, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.variant << " " << r.life << " " << r.from);
        Rebuild();
        Seed(21);
        ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(r.variant, 3));
        ASSERT_EQ(PlayerStatus::GetMaxLife(kBossPlayer), kMaxLife);
        PlayerStatus::SetLife(kBossPlayer, r.life);
        NextFrame();
        TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
        std::set<int32_t> seen;
        for (int32_t k = 0; k < 300; ++k) {
            d->SetMode(r.from);
            d->ChooseMode();
            seen.insert(d->GetMode());
        }
        for (int32_t m : seen) EXPECT_TRUE(r.allowed.count(m)) << "mode " << m;
        EXPECT_GE(seen.size(), std::min<size_t>(r.allowed.size(), 3));
    }
    // During the boss's satellite laser idle drones come back and circle.
    boss->*BossWords::kSubState = CBoss::kSatelliteLaser;
    TestFunnel* d = MakeDrone(CFunnel::kModeRecruital, 1);
    const int32_t next[][2] = {{0, 0}, {11, 0}, {5, 11}, {9, 11}, {1, 11}};
    for (const auto& n : next) {
        d->SetMode(n[0]);
        d->ChooseMode();
        EXPECT_EQ(d->GetMode(), n[1]) << n[0];
        EXPECT_FLOAT_EQ(d->GetQueueHold(), 1.0f);
    }
}

TEST_F(Funnel, TurnsAnEighthAboveHex800By100BelowAndExactBelowHex100WhateverTheDelta) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    struct Row {
        int32_t yaw;    // facing yaw from +z
        int32_t pitch;  // facing pitch
        int32_t turnedYaw, turnedPitch;
        bool stillTurning;
    };
    const Row rows[] = {
        {0x1000, 0, 0x200, 0, true},        // above 0x800: an eighth
        {0x800, 0, 0x100, 0, true},         // not above: a step of 0x100
        {0x300, 0x80, 0x100, 0x80, true},   // each by its own step
        {0xFF, -0x40, 0xFF, -0x40, false},  // both below 0x100: exact, done
        {-0x2000, 0, -0x400, 0, true},
    };
    for (float delta : {1.0f, 2.5f}) {
        AppSetFixedFrameDelta(delta);
        AppEnableFixedFrameDelta();
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.yaw << " " << r.pitch << " at " << delta);
            TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
            xgMatrix body;
            xgMatrixIdentity(&body);
            d->SetBody(body);
            xgMatrix f;
            xgMatrixIdentity(&f);
            xgMatrixRotateY(&f, &f, r.yaw);
            xgMatrixRotateX(&f, &f, r.pitch);
            d->SetFacing(xgVec3{f.m[8], f.m[9], f.m[10], 0.0f});
            d->SetFlag(CFunnel::kTurning, true);
            d->Turn();
            xgMatrix w;
            d->GetWorldMatrix(&w);
            int32_t pitch = 0, yaw = 0;
            AnglesFromVector(w.m[8], w.m[9], w.m[10], &pitch, &yaw);
            EXPECT_NEAR(yaw, r.turnedYaw, 2);
            EXPECT_NEAR(pitch, r.turnedPitch, 2);
            EXPECT_EQ((d->GetFlags() & CFunnel::kTurning) != 0, r.stillTurning);
            d->Kill();
        }
    }
    AppSetFixedFrameDelta(1.0f);
}

TEST_F(Funnel, KeepsFiveAboveTheFloor) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
    d->SetPosition(xgVec3{0.0f, 1.0f, 50.0f, 1.0f});
    d->SetFlag(CFunnel::kTurning, false);
    Step(1);
    EXPECT_NEAR(Pos(d).y, 5.0f, 1e-4f);
    // Not while correction is off.
    d->SetFlag(CFunnel::kNoCorrection, true);
    d->SetPosition(xgVec3{0.0f, 1.0f, 50.0f, 1.0f});
    Step(1);
    EXPECT_NEAR(Pos(d).y, 1.0f, 1e-4f);
}

TEST_F(Funnel, ShotsLowerHitPointsArmourSparksAndTheCrashFreesAimBitAndSlot) {
    ASSERT_NO_FATAL_FAILURE(MakeDuel(1, 0, 5000));
    Step(2);
    CFunnel* d = boss->GetDrone(0);
    ASSERT_NE(d, nullptr);
    const float full = float(kDroneHitPoints);
    struct Row {
        int32_t node;   // 3: a shot collider; 1: the armour
        uint16_t type;  // 8 does no damage
        float damage;
        float hitPoints;
        uint32_t sound;  // 0: none
    };
    const Row rows[] = {
        {3, 1, 1.0f, full - 1.0f, 0x80002781},
        {3, 8, 1.0f, full - 1.0f, 0},
        {1, 1, 1.0f, full - 1.0f, 0x80002777},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.node << " " << r.type);
        SoundRecorder::Calls().clear();
        ASSERT_TRUE(ShootNode(d, r.node, r.type, r.damage));
        Step(1);
        EXPECT_FLOAT_EQ(d->GetHitPoints(), r.hitPoints);
        if (r.sound) EXPECT_EQ(CountSound(r.sound), 1);
        EXPECT_EQ(CountSound(0x80002781) + CountSound(0x80002777), r.sound ? 1 : 0);
    }
    // The last hit points: the crash, its bit and slot freed, a new drone.
    const int32_t aim = d->GetAimIndex();
    ASSERT_GE(aim, 1);
    ASSERT_NE(*boss->GetAimPointMask(d->GetSide()) & (1u << (aim - 1)), 0u);
    SoundRecorder::Calls().clear();
    ASSERT_TRUE(ShootNode(d, 3, 1, 5.0f));
    Step(1);
    EXPECT_EQ(d->GetStateId(), CFunnel::kCrash);
    EXPECT_EQ(CountSound(0x80135216), 1);
    for (int32_t i = 0; i < CFunnel::kColliderCount; ++i) EXPECT_EQ(d->GetCollider(i), nullptr);
    EXPECT_EQ(*boss->GetAimPointMask(d->GetSide()) & (1u << (aim - 1)), 0u);
    Step(1);  // the crash's loop frees the slot
    EXPECT_EQ(boss->GetDrone(0), nullptr);
    EXPECT_EQ(boss->GetDroneCount(), 1);
    Step(1);  // the boss replaces it
    ASSERT_NE(boss->GetDrone(0), nullptr);
    EXPECT_EQ(boss->GetDroneCount(), 2);
    EXPECT_EQ(boss->GetDrone(0)->GetStateId(), CFunnel::kRecruital);
}

TEST_F(Funnel, ThreeLostInOneFrameReturnOneAFrameLowestSlotFirst) {
    ASSERT_NO_FATAL_FAILURE(MakeDuel(2, 0, 5000));
    Step(2);
    CFunnel* lost[3] = {boss->GetDrone(3), boss->GetDrone(1), boss->GetDrone(0)};
    for (CFunnel* d : lost) {
        ASSERT_NE(d, nullptr);
        d->*FunnelWords::kHitPoints = 0.0f;
    }
    Step(1);  // all three crash
    Step(1);  // and leave their slots
    EXPECT_EQ(boss->GetDroneCount(), 1);
    const std::vector<std::vector<bool>> expected = {
        {true, false, true, false}, {true, true, true, false}, {true, true, true, true}};
    for (const std::vector<bool>& slots : expected) {
        Step(1);
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(boss->GetDrone(i) != nullptr, slots[i]) << i;
    }
    EXPECT_EQ(boss->GetDroneCount(), 4);
}

TEST_F(Funnel, TheBossLoseKillsEveryDroneWithoutExplosionAndClearsItsSlots) {
    ASSERT_NO_FATAL_FAILURE(MakeDuel(2, 0, 5000));
    Step(2);
    SoundRecorder::Calls().clear();
    boss->*BossWords::kSubState = CBoss::kLose;
    boss->ChangeBossLose();
    Step(1);  // the drones' phase-4 step: the kill
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_NE(boss->GetDrone(i), nullptr);
        EXPECT_EQ(boss->GetDrone(i)->GetStateId(), CFunnel::kKill);
        EXPECT_FLOAT_EQ(boss->GetDrone(i)->GetHitPoints(), 0.0f);
    }
    Step(2);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(boss->GetDrone(i), nullptr) << i;
    // Counted still: nothing is replaced.
    EXPECT_EQ(boss->GetDroneCount(), 4);
    EXPECT_EQ(CountSound(0x80135216), 0);
    Step(5);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(boss->GetDrone(i), nullptr) << i;
}

TEST_F(Funnel, RoundPathLobesByLevelAndTheRoundTimeNeverCountedInALeadIn) {
    struct Row {
        int32_t level;
        float reach;
    } rows[] = {{0, 15.0f}, {9, 15.0f}, {10, 18.0f}, {15, 18.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        Rebuild();
        ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(0, r.level));
        TestFunnel* d = MakeDrone(CFunnel::kModeRound);
        CPath& path = d->GetPath();
        ASSERT_EQ(path.GetCount(), 9);
        const SPathPoint* c = path.GetPoint(5);
        for (int32_t lobe : {3, 7}) {
            const SPathPoint* p = path.GetPoint(lobe);
            const float dx = p->x - c->x, dy = p->y - c->y, dz = p->z - c->z;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), r.reach, 1e-3f) << lobe;
        }
        // The figure runs through the formation point: points 5 and 9.
        EXPECT_NEAR(c->z, 20.0f, 1e-4f);
        EXPECT_NEAR(path.GetPoint(9)->y, 2.5f, 1e-4f);
    }
    // The lead-in of an attack: slowing on the round path, the hold kept.
    TestFunnel* d = MakeDrone(CFunnel::kModeRound, 1);
    Step(3);
    d->SetMode(2);
    d->SetSpeeds(0.4f, 0.4f, 0.0f, 0.0f);
    d->RequestByMode();
    Step(1);
    ASSERT_EQ(d->GetStateId(), CFunnel::kRoundMove);
    const float hold = d->GetQueueHold();
    for (int32_t i = 0; i < 5 && d->GetStateId() == CFunnel::kRoundMove; ++i) {
        EXPECT_FLOAT_EQ(d->GetQueueHold(), hold);
        Step(1);
    }
}

TEST_F(Funnel, BrakesFromItsStoppingDistanceAndStopsOnTheAimPoint) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
    struct Row {
        float speed, acceleration, distance;
        bool brakes;
    } rows[] = {
        {1.0f, 0.04f, 11.9f, true},  // (1 - 0.04) (1 / 0.04) / 2 = 12
        {1.0f, 0.04f, 12.1f, false},
        {2.0f, 0.1f, 18.9f, true},  // 1.9 x 20 / 2 = 19
        {2.0f, 0.1f, 19.3f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.distance);
        d->SetPosition(xgVec3{0.0f, 20.0f, 0.0f, 1.0f});
        d->SetAimPoint(xgVec3{0.0f, 20.0f, r.distance, 1.0f});
        d->SetSpeeds(r.speed, r.speed, 0.5f, r.acceleration);
        d->MoveToAimPoint();
        EXPECT_EQ(d->GetAcceleration() < 0.0f, r.brakes);
        if (r.brakes) EXPECT_FLOAT_EQ(d->GetMinSpeed(), 0.0f);
    }
}

TEST_F(Funnel, MuzzlesByBurstsAndIndex) {
    const int32_t rows[][3] = {{1, 0, 36}, {2, 0, 24}, {2, 1, 30}, {3, 0, 30}, {3, 1, 36}, {3, 2, 24}};
    for (const auto& r : rows) EXPECT_EQ(CFunnel::MuzzleNode(r[0], r[1]), r[2]) << r[0] << " " << r[1];
}

TEST_F(Funnel, FireAimPointByNearnessAndTheMasks) {
    // The gun fighter stands at (0, 0, 0): aim point 3 (stand x 0) is the
    // nearest, 2 and 4 (x -20, 20) tie for second and 2, the first, counts.
    struct Row {
        int32_t variant;
        uint32_t own, other;  // the side masks before
        int32_t current;      // the drone's aim index
        int32_t chosen;       // 0: fails
    };
    constexpr uint32_t A = 1u << 2, C = 1u << 1;
    const Row rows[] = {
        {2, 0, 0, 0, 3},      // neither taken: the nearer to the opponent
        {2, A, 0, 0, 2},      // A taken: C
        {2, C, 0, 0, 3},      // C taken: A
        {2, A | C, 0, 0, 0},  // both taken: fails
        {2, 0, A, 0, 2},      // the other side holds A: C
        {2, 0, C, 0, 3},      // the other side holds C: A
        {2, 0, A | C, 0, 3},  // the other side holds both: the nearer
        {1, A | C, 0, 3, 3},  // variant 1: its own point is not counted taken
        {2, A | C, 0, 3, 0},  // other variants: it is
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.variant << " " << r.own << " " << r.other << " " << r.current);
        Rebuild();
        ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(r.variant));
        TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
        if (r.current) {
            d->TakeAimPoint(r.current);
        }
        *boss->GetAimPointMask(1) = r.own;
        *boss->GetAimPointMask(0) = r.other;
        const int32_t before = d->GetAimIndex();
        const int32_t ok = d->PickFireAimPoint();
        EXPECT_EQ(ok != 0, r.chosen != 0);
        EXPECT_EQ(d->GetAimIndex(), r.chosen ? r.chosen : before);
        if (r.chosen) EXPECT_NE(*boss->GetAimPointMask(1) & (1u << (r.chosen - 1)), 0u);
    }
}

TEST_F(Funnel, WithoutAnOpponentBaseTheMachineGunAndTheChargeFail) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    // The opponent: a fighter of slot 3, where the stage has no base.
    gun->Kill();
    Step(1);
    gun = nullptr;
    TestZp* opponent = MakeZp(Participant(0, 0, 3));
    const xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
    opponent->SetPosition(&at);
    ASSERT_EQ(CCharaMgr::GetZpBySide(0), opponent);
    ASSERT_EQ(opponent->GetBase(), nullptr);
    TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
    EXPECT_EQ(d->PickFireAimPoint(), 0);
    d->GetMachine().Init(d);
    d->SetMode(6);
    d->RequestByMode();
    EXPECT_EQ(d->GetMachine().GetPending().id, 0);
    // The charge is given up at the end of its wait (its message is said
    // once per process); the drone is on screen, at the boss.
    xgVec3 b;
    boss->CalcPosition(&b);
    d->SetPosition(b);
    d->SetMode(CFunnel::kModeCharge);
    d->RequestByMode();
    Step(1);
    ASSERT_EQ(d->GetStateId(), CFunnel::kChargeAttack);
    int32_t frames = 0, phase = 0;
    while (frames < 200 && d->GetStateId() == CFunnel::kChargeAttack) {
        phase = std::max(phase, d->GetPhase());
        ++frames, Step(1);
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(d->GetStateId(), CFunnel::kApproach);
}

TEST_F(Funnel, MachineGunBurstsOfLevelShotsSixFramesApartTwelveBetweenBursts) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2, 0));
    const int32_t shots = CBoss::GetLevelParams()->w[31].i;
    TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
    d->SetFlag(CFunnel::kHidden, false);
    d->CreateParts();
    d->SetPosition(xgVec3{0.0f, 20.0f, 60.0f, 1.0f});
    d->GetMachine().Init(d);
    d->SetMode(CFunnel::kModeGun + 2);
    d->RequestByMode();
    ASSERT_STREQ(d->GetMachine().GetPending().name, "CFunnel::FunnelAimPointMove");
    // A shot changes the shots left or the burst, or ends the fire.
    std::vector<int32_t> shotFrames;
    int32_t prev[3] = {-1, -1, -1};
    for (int32_t frame = 0; frame < 1500 && d->GetStateId() != CFunnel::kApproach; ++frame) {
        Step(1);
        const bool firing = d->GetStateId() == CFunnel::kMachineGunFire;
        const int32_t cur[3] = {firing ? d->GetPhase() : -1, d->GetBurstIndex(), d->GetShotsLeft()};
        if (prev[0] == 2 && (cur[0] != 2 || cur[1] != prev[1] || cur[2] != prev[2])) shotFrames.push_back(frame);
        std::copy(cur, cur + 3, prev);
    }
    // Three bursts of L[31] shots; 6 frames apart, 12 between bursts.
    ASSERT_EQ(int32_t(shotFrames.size()), 3 * shots);
    for (size_t i = 1; i < shotFrames.size(); ++i)
        EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], i % size_t(shots) == 0 ? 12 : 6) << i;
    // Then back to the aim point and the approach (variant 2).
    EXPECT_EQ(d->GetStateId(), CFunnel::kApproach);
}

TEST_F(Funnel, MissilesLaunchAtFrames70To90FromTheirNodes) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    struct Row {
        int32_t count;
        std::vector<int32_t> nodes;
    } rows[] = {{1, {37}}, {2, {25, 31}}, {3, {37, 25, 31}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        TestFunnel* d = MakeDrone(CFunnel::kModeRound, r.count);
        Step(2);
        d->SetMode(CFunnel::kModeMissile + r.count - 1);
        d->SetSpeeds(0.0f, 0.4f, 0.0f, 0.0f);
        d->RequestByMode();
        d->SetSpeeds(0.0f, 0.4f, 0.0f, 0.0f);
        std::vector<float> launchFrames;
        int32_t flags = 0;
        for (int32_t i = 0; i < 400 && d->GetStateId() != 0; ++i) {
            Step(1);
            if (d->GetLaunchFlags() != flags) {
                flags = d->GetLaunchFlags();
                launchFrames.push_back(d->GetModel().GetFrame());
            }
            if (d->GetMissile(0)) {
                for (int32_t m = 0; m < 3; ++m) {
                    CFunnelMissile* missile = d->GetMissile(m);
                    if (m < r.count) {
                        ASSERT_NE(missile, nullptr);
                        EXPECT_EQ(missile->GetLauncherNode(), r.nodes[m]);
                    } else {
                        EXPECT_EQ(missile, nullptr);
                    }
                }
            }
        }
        ASSERT_EQ(int32_t(launchFrames.size()), r.count);
        for (int32_t m = 0; m < r.count; ++m) {
            EXPECT_GE(launchFrames[m], 70.0f + 10.0f * m);
            EXPECT_LT(launchFrames[m], 72.0f + 10.0f * m);
        }
        d->Kill();
        Step(1);
    }
}

TEST_F(Funnel, ApproachEndsAtTheRoundSpeedNearTheFormation) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(0));
    const float round = CBoss::GetLevelParams()->w[12].f;
    TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
    d->SetFlag(CFunnel::kHidden, false);
    d->SetPosition(xgVec3{60.0f, 40.0f, 60.0f, 1.0f});
    d->GetMachine().Init(d);
    d->SetMode(CFunnel::kModeApproach);
    d->SetSpeeds(0.0f, 0.0f, 0.0f, 0.0f);
    d->RequestByMode();
    int32_t frames = 0;
    while (frames < 2000 && d->GetStateId() != CFunnel::kApproach) ++frames, Step(1);
    while (frames < 2000 && d->GetStateId() == CFunnel::kApproach) ++frames, Step(1);
    ASSERT_LT(frames, 2000);
    EXPECT_LE(d->GetSpeed(), round + 1e-4f);
    EXPECT_GT(d->GetSpeed(), round - 0.11f);
    // Within 10 of the formation point in the boss's frame.
    xgMatrix bossWorld;
    boss->GetWorldMatrix(&bossWorld);
    const float reach = CBoss::GetLevelParams()->w[13].f * 2.0f;
    const xgVec3 local{0.0f, 2.5f, 20.0f + d->GetAxisA().z * reach, 1.0f};
    xgVec3 f;
    xgMatrixTransformPoint(&f, &bossWorld, &local);
    EXPECT_LT(Dist(Pos(d), f), 10.0f);
}

TEST_F(Funnel, VariantOneReplacementStopsBeyondAimPointFourOrThree) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(1));
    TestFunnel* d = MakeDrone(CFunnel::kModeRecruital);
    Step(300);
    ASSERT_FALSE(d->GetFlags() & CFunnel::kHidden);
    const int32_t index = d->GetAimIndex();
    ASSERT_TRUE(index == 3 || index == 4) << index;
    EXPECT_EQ(*boss->GetAimPointMask(d->GetSide()), 1u << (index - 1));
    const xgVec3 stand = *boss->FindBase(index)->GetStandPoint();
    const float from = Pos(d).z;
    int32_t frames = 0;
    while (frames < 1000 && d->GetStateId() == CFunnel::kRecruital) ++frames, Step(1);
    ASSERT_LT(frames, 1000);
    const xgVec3 end = Pos(d);
    EXPECT_NEAR(end.x, stand.x, 0.05f);
    EXPECT_NEAR(end.y, stand.y, 0.05f);
    // Past the point, on the side away from where it came in.
    EXPECT_GT((end.z - stand.z) * (stand.z - from), 0.0f);
    EXPECT_LT(d->GetSpeed(), 1e-4f);
}

TEST_F(Funnel, LaserSweepsFromHalfWayLocksBeforeTheEndAndStops) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    const SBossLevelRow* L = CBoss::GetLevelParams();
    const float duration = L->w[29].f, lead = L->w[30].f;
    TestFunnel* d = MakeDrone(CFunnel::kModeRound);
    Step(2);
    d->SetMode(CFunnel::kModeLaser);
    d->RequestByMode();
    d->SetSpeeds(0.0f, 0.4f, 0.0f, 0.0f);
    xgVec3 g;
    gun->CalcPosition(&g);
    bool locked = false, checkedSweep = false;
    xgVec3 lastAim{}, lastFrom{};
    int32_t frames = 0;
    for (; frames < 600 && d->GetStateId() != 0; ++frames) {
        Step(1);
        if (d->GetStateId() != CFunnel::kLaserAttack) continue;
        const float t = d->GetAttackTimer();
        if (!checkedSweep && d->GetPhase() >= 3) {
            // The first firing frames: half way, on the floor (the aim is
            // taken before the frame's timer step).
            const xgVec3 q = Pos(d);
            const float f = std::fmin((t - 1.0f) * 0.5f / duration + 0.5f, 1.0f);
            EXPECT_NEAR(d->GetLaserAim().x, q.x + (g.x - q.x) * f, 0.5f);
            EXPECT_NEAR(d->GetLaserAim().z, q.z + (g.z - q.z) * f, 0.5f);
            EXPECT_FLOAT_EQ(d->GetLaserAim().y, 0.0f);
            checkedSweep = true;
        }
        const bool lockedNow = (d->GetLaserFlags() & 2) != 0;
        if (lockedNow && !locked) {
            EXPECT_GE(t, duration - lead);
            EXPECT_LT(t, duration - lead + 1.5f);
            // The gun fighter moves away; the sweep ends where it stood.
            const xgVec3 away{g.x + 30.0f, g.y, g.z, 1.0f};
            gun->SetPosition(&away);
        }
        locked = lockedNow;
        lastAim = d->GetLaserAim();
        lastFrom = Pos(d);
    }
    EXPECT_TRUE(checkedSweep);
    EXPECT_TRUE(locked);
    // The sweep's last frame falls short of its end by at most one frame's
    // share of the drone's distance to it.
    const xgVec3 end{g.x, 0.0f, g.z, 1.0f};
    EXPECT_LT(Dist(lastAim, end), std::fmax(1.0f, Dist(lastFrom, end) * 0.5f / duration));
    EXPECT_LT(frames, 600);
    // Its effects and sounds are gone, the engine back.
    EXPECT_EQ(d->GetBeamEffect(), nullptr);
    EXPECT_NE(d->GetEngineEffect(), nullptr);
}

TEST_F(Funnel, ChargeWaitsFrozenWhileTheOpponentIsDownAndHurtsInItsSecondHalf) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    const float wait = CBoss::GetLevelParams()->w[36].f;
    TestFunnel* d = MakeDrone(CFunnel::kModeRound);
    Step(2);
    d->SetMode(CFunnel::kModeCharge);
    d->RequestByMode();
    Step(1);
    ASSERT_EQ(d->GetStateId(), CFunnel::kChargeAttack);
    // Down: the wait does not run.
    const float before = d->GetAttackTimer();
    for (int32_t i = 0; i < 5; ++i) {
        gun->Enter(ZP_ST_GO_OFF_START);
        Step(1);
    }
    EXPECT_FLOAT_EQ(d->GetAttackTimer(), before);
    gun->Enter(ZP_ST_BASE_WAIT);
    int32_t frames = 0;
    while (frames < 200 && d->GetPhase() == 0) ++frames, Step(1);
    EXPECT_NEAR(float(frames), wait - 1.0f, 2.0f);
    ASSERT_EQ(d->GetPhase(), 1);
    // Hits (the charge's sound) only past the path's half and in the coast.
    SoundRecorder::Calls().clear();
    bool hitEarly = false;
    int32_t hits = 0;
    while (frames < 2000 && d->GetStateId() == CFunnel::kChargeAttack && d->GetPhase() < 3) {
        const bool secondHalf =
            d->GetPhase() == 2 || d->GetPathPosition() - d->GetPath().GetPoint(1)->distance >
                                      (d->GetPathLength() - d->GetPath().GetPoint(1)->distance) * 0.5f;
        const size_t calls = SoundRecorder::Calls().size();
        Step(1);
        ++frames;
        const int32_t now = CountSound(0x80135216);
        if (now > hits && !secondHalf && SoundRecorder::Calls().size() > calls) hitEarly = true;
        hits = now;
    }
    EXPECT_FALSE(hitEarly);
    EXPECT_GT(hits, 0);
}

// A variant-2 boss with its four drones against the gun fighter: one
// frame of every drone as a line.
class FunnelDuel : public Funnel {
protected:
    std::string DroneLine() {
        std::string line = std::to_string(stepper.GetFrameCount());
        for (int32_t i = 0; i < 4; ++i) {
            CFunnel* d = boss->GetDrone(i);
            if (!d) {
                line += " | -";
                continue;
            }
            const xgVec3 p = Pos(d);
            char part[96];
            std::snprintf(part, sizeof part, " | %d %d %d %.2f %.2f %.2f %.1f", d->GetStateId(), d->GetMode(),
                          d->GetPhase(), p.x, p.y, p.z, d->GetHitPoints());
            line += part;
        }
        return line;
    }
};

TEST_F(FunnelDuel, EveryAttackMissilesOnTheFighterACrashAndItsReplacement) {
    Seed(17);
    ASSERT_NO_FATAL_FAILURE(MakeDuel(2, 8, 20000));
    PlayerStatus::SetLife(0, 30000);
    std::set<int32_t> states;
    bool missileOnFighter = false;
    // Each missile's last place: one gone next to the gun fighter exploded
    // on it (missiles in flight end only by an explosion or off screen).
    std::vector<std::pair<CFunnelMissile*, xgVec3>> flying;
    for (int32_t frame = 0; frame < 9000; ++frame) {
        Step(1);
        for (int32_t i = 0; i < 4; ++i)
            if (CFunnel* d = boss->GetDrone(i)) states.insert(d->GetStateId());
        // The script gets the gun fighter up at once after a knock-down.
        const int32_t id = gun->GetActionStateId();
        if (id == ZP_ST_MOVE_RECOVER || (id >= ZP_ST_GO_OFF_START && id <= ZP_ST_GO_OFF_SPIN))
            gun->Enter(ZP_ST_BASE_WAIT);
        xgVec3 g;
        gun->CalcPosition(&g);
        std::vector<std::pair<CFunnelMissile*, xgVec3>> now;
        for (ApTask* t = boss->GetFirstChild(); t; t = t->GetNext()) {
            auto* m = dynamic_cast<CFunnelMissile*>(t);
            if (!m || m->IsKilled() || m->GetPhase() < CFunnelMissile::kLaunched) continue;
            const xgMatrix& w = m->GetWorld();
            now.push_back({m, xgVec3{w.m[12], w.m[13], w.m[14], 1.0f}});
        }
        for (const auto& [m, p] : flying) {
            bool alive = false;
            for (const auto& n : now) alive |= n.first == m;
            if (!alive && Dist(p, g) < 4.0f) missileOnFighter = true;
        }
        flying = now;
    }
    for (int32_t id : {CFunnel::kRoundMove, CFunnel::kAimPointMove, CFunnel::kMissileAttack, CFunnel::kLaserAttack,
                       CFunnel::kMachineGunFire, CFunnel::kChargeAttack, CFunnel::kApproach})
        EXPECT_TRUE(states.count(id)) << "state " << id;
    EXPECT_TRUE(missileOnFighter);
    EXPECT_LT(PlayerStatus::GetLife(0), 30000);
    // The gun fighter's shots (ten each, its hit points three) crash the
    // drone of slot 2: its replacement comes in hidden and shows 300 frames
    // later.
    CFunnel* target = boss->GetDrone(2);
    ASSERT_NE(target, nullptr);
    const uint32_t targetUid = target->GetUid();
    int32_t frames = 0;
    while (frames < 600 && target->GetStateId() != CFunnel::kCrash) {
        if (!(target->GetFlags() & CFunnel::kHidden)) ShootNode(target, 3, 1, kShotDamage);
        Step(1);
        ++frames;
    }
    ASSERT_EQ(target->GetStateId(), CFunnel::kCrash);
    frames = 0;
    // Its slot is freed in its next frame (the pointer may come back for
    // the new drone, which has a new id).
    Step(1);
    EXPECT_EQ(boss->GetDrone(2), nullptr);
    Step(1);
    CFunnel* replacement = boss->GetDrone(2);
    ASSERT_NE(replacement, nullptr);
    ASSERT_NE(replacement->GetUid(), targetUid);
    EXPECT_EQ(replacement->GetStateId(), CFunnel::kRecruital);
    frames = 0;
    while (frames < 400 && (replacement->GetFlags() & CFunnel::kHidden)) ++frames, Step(1);
    EXPECT_NEAR(frames, 300, 2);
}

TEST_F(FunnelDuel, TheTraceRepeatsUnderOneSeed) {
    auto duel = [this](uint32_t seed) {
        Seed(seed);
        MakeDuel(2, 6, 20000);
        std::vector<std::string> lines;
        for (int32_t frame = 0; frame < 1500; ++frame) {
            Step(1);
            lines.push_back(DroneLine());
        }
        return lines;
    };
    const std::vector<std::string> first = duel(5);
    Rebuild();
    EXPECT_EQ(duel(5), first);
    Rebuild();
    EXPECT_NE(duel(6), first);
}

class FunnelMissile : public Funnel {
protected:
    // A missile launched from a drone far from the gun fighter, its matrix
    // at p facing along +z.
    CFunnelMissile* Launch(const xgVec3& p) {
        drone = MakeDrone(CFunnel::kModeRecruital);
        CFunnelMissile* m = GameTaskCreate<CFunnelMissile>(boss, drone, 25);
        xgMatrix w;
        xgMatrixIdentity(&w);
        xgMatrixSetTranslation(&w, &p);
        m->SetWorld(w);
        m->Launch();
        return m;
    }
    // Launched (its first flight frame makes its capsule), then put at p
    // facing +z in the given phase.
    CFunnelMissile* LaunchAt(const xgVec3& p, int32_t phase) {
        CFunnelMissile* m = Launch(xgVec3{500.0f, 50.0f, 500.0f, 1.0f});
        Step(1);
        xgMatrix w;
        xgMatrixIdentity(&w);
        xgMatrixSetTranslation(&w, &p);
        m->SetWorld(w);
        m->SetPhase(phase);
        return m;
    }
    TestFunnel* drone = nullptr;
};

TEST_F(FunnelMissile, StraightTenFramesThenHomingWithATurnRateGrowingByEight) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    CFunnelMissile* m = Launch(xgVec3{60.0f, 20.0f, 150.0f, 1.0f});
    const float speed = CBoss::GetLevelParams()->w[24].f;
    SoundRecorder::Calls().clear();
    Step(9);
    EXPECT_EQ(m->GetPhase(), CFunnelMissile::kLaunched);
    EXPECT_NEAR(m->GetWorld().m[14], 150.0f + 9.0f * speed, 1e-3f);
    EXPECT_NE(m->GetCollider(), nullptr);
    EXPECT_EQ(CountSound(0x80135214), 1);
    Step(1);
    EXPECT_EQ(m->GetPhase(), CFunnelMissile::kHoming);
    EXPECT_EQ(CountSound(0x80135215), 1);
    // The first homing frame does not turn.
    Step(1);
    EXPECT_EQ(m->GetTurnRate(), 8);
    EXPECT_FLOAT_EQ(m->GetWorld().m[10], 1.0f);
    for (int32_t k = 2; k <= 6; ++k) {
        Step(1);
        if (m->GetPhase() != CFunnelMissile::kHoming) break;
        EXPECT_EQ(m->GetTurnRate(), 8 * k);
    }
    EXPECT_LT(m->GetWorld().m[10], 1.0f);
}

TEST_F(FunnelMissile, CoastsWithinHomingRangeAndEndsBeyondFiftyOffScreen) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    xgVec3 g;
    gun->CalcPosition(&g);
    const float range = CBoss::GetLevelParams()->w[25].f;
    CFunnelMissile* m = LaunchAt(xgVec3{g.x, g.y, g.z + range - 1.0f, 1.0f}, CFunnelMissile::kHoming);
    Step(1);
    EXPECT_EQ(m->GetPhase(), CFunnelMissile::kCoasting);
    // Far off to the side, off screen: it ends.
    xgMatrix w = m->GetWorld();
    w.m[12] = g.x + 500.0f;
    m->SetWorld(w);
    ASSERT_EQ(MissilesOf(boss), 1);
    Step(1);
    EXPECT_EQ(MissilesOf(boss), 0);
}

TEST_F(FunnelMissile, OneShotDestroysItButABodyInTheSameFrameExplodesItFirst) {
    struct Row {
        bool onBody;
        uint32_t sound, notSound;
    } rows[] = {{false, 0x80135217, 0x80135216}, {true, 0x80135216, 0x80135217}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.onBody);
        Rebuild();
        ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
        xgVec3 g;
        gun->CalcPosition(&g);
        // Away from the gun fighter, or on its body (radius 1 from the
        // capsule's point 1.5 above the missile's along its y after the
        // quarter turn).
        const xgVec3 at =
            r.onBody ? xgVec3{g.x, g.y, g.z - 1.5f, 1.0f} : xgVec3{g.x + 30.0f, g.y + 10.0f, g.z + 30.0f, 1.0f};
        CFunnelMissile* m = LaunchAt(at, CFunnelMissile::kCoasting);
        // Its capsule is placed in its next step; the shot comes after.
        if (!r.onBody) {
            Step(1);
            ASSERT_EQ(m->GetPhase(), CFunnelMissile::kCoasting);
        }
        const xgMatrix w = m->GetWorld();
        SShotRecord shot{};
        shot.flags = SHOT_SKIP_SHOOTER;
        shot.shooterKey = gun->GetUid();
        shot.id = 1;
        shot.damage = 1.0f;
        SCollRay ray{{w.m[12], w.m[13] + 30.0f, w.m[14], 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}};
        SCollHit hit;
        CCollShotTarget* target = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target)) CCollShot::NotifyHit(target, &shot, &hit);
        SoundRecorder::Calls().clear();
        Step(2);
        EXPECT_EQ(CountSound(r.sound), 1);
        EXPECT_EQ(CountSound(r.notSound), 0);
        EXPECT_EQ(MissilesOf(boss), 0);
    }
}

TEST_F(FunnelMissile, OnItsLauncherItDiesWithItsDrone) {
    ASSERT_NO_FATAL_FAILURE(MakeQuietDuel(2));
    TestFunnel* d = MakeDrone(CFunnel::kModeRound);
    GameTaskCreate<CFunnelMissile>(boss, d, 31);
    CFunnelMissile* flying = GameTaskCreate<CFunnelMissile>(boss, d, 25);
    flying->Launch();
    Step(1);
    EXPECT_EQ(MissilesOf(boss), 2);
    d->*FunnelWords::kHitPoints = 0.0f;
    Step(2);
    // The launched one flies on.
    EXPECT_EQ(MissilesOf(boss), 1);
}

}  // namespace
