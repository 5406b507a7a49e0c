// The boss: factory and variants, aim points and the turn, the choice of
// the next state, the move path, the damage reactions, the satellite laser
// and the head shot, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/app_frame_timer.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/boss.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/player_status.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/fighter_model_fixture.h"

namespace {

// The boss with its protected words reachable: the frame's resolved
// damage, the reported id and the variant.
class TestBoss : public CBoss {
public:
    using CBoss::CBoss;
    // Feeds one resolved hit straight to the reaction code without AddDamage. The level and total
    // steer CheckDamageReaction. The record also goes into slot 0 with a count of 1, so the raw
    // list and the resolved result agree.
    void SetResult(int32_t level, int32_t total, int32_t type = 1) {
        m_DamageResult = SZpDamageResult{};
        m_DamageResult.level = level;
        m_DamageResult.total = total;
        m_DamageResult.record.type = type;
        m_Damage[0] = m_DamageResult.record;
        m_DamageCount = 1;
    }
    void SetReported(int32_t id) { m_ReportedId = id; }
    void SetVariant(int32_t v) { m_Variant = v; }
    void SetAimPointCount(int32_t n) { m_AimPointCount = n; }
    void SetSub(int32_t s) { m_SubState = s; }
    // Angles are integers with 65536 to a full turn, and yaw is the second of the four words. The
    // other angles are reset to 0.
    void SetYaw(int32_t yaw) {
        int32_t a[4] = {0, yaw, 0, 0};
        m_Mover.SetAngles(a);
    }
    void Turn() { TurnToOpponent(); }
    void Choose() { ChooseNextState(); }
};

// The status table row that the tests write the variant into. BossParticipant names the same row,
// so the two must stay in step.
constexpr int32_t kBossCsd = 5;

// The frame timer's fixed delta (the fixture makes the timer).
void SetDelta(float delta) {
    // The value is set before the fixed delta is switched on, so no frame can run with an older
    // one.
    AppSetFixedFrameDelta(delta);
    AppEnableFixedFrameDelta();
}

// ASSERT_TRUE leaves only this helper. A failed write marks the test as failed, but the caller
// goes on.
void SetShared(int32_t offset, int32_t value) { ASSERT_TRUE(GameState::SetByte(offset, value)); }
// The player index the boss is entered under. Life and the round result are set and read under the
// same index.
constexpr int32_t kBossPlayer = 1;

class BossTest : public KindTest {
protected:
    void TearDown() override {
        // Only a timer this fixture made is destroyed; one that existed before the test stays for
        // its owner.
        if (m_OwnTimer) AppDestroyFrameTimer();
        KindTest::TearDown();
    }
    void SetUp() override {
        KindTest::SetUp();
        // This must be read before the create call below, after which a timer exists in either
        // case and the ownership could not be told.
        m_OwnTimer = !AppHasFrameTimer();
        AppCreateFrameTimer();
        SetDelta(1.0f);
        // Level 0 is the baseline. Tests that need another level set it themselves, and this line
        // keeps that from reaching the next test.
        GameLevelSet(0);
        SoundRecorder::Calls().clear();
    }
    // Changes one word in the table and loads the whole table again, so a boss made afterwards
    // finds the new variant.
    void SetVariantWord(int32_t v) {
        table.SetInt(kBossCsd, CSD_BOSS_VARIANT, v);
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    }
    static SZpParticipant BossParticipant() { return SZpParticipant{0, CH_TYPE_BOSS, kBossPlayer, 1, 2, kBossCsd, 0}; }
    // A boss without a model of the given variant, set up and placed (no
    // base: it starts at its first move point).
    TestBoss* MakeBoss(int32_t variant) {
        // The variant has to be in the loaded table before the boss exists, because the boss takes
        // it from its status row while it is being set up.
        SetVariantWord(variant);
        const SCharaModelDesc noModel{};
        TestBoss* boss = GameTaskCreate<TestBoss>(CCharaMgr::GetRootTask(), BossParticipant(), noModel);
        boss->Init();
        boss->Restart(SZpRestart{0, 99, 2, 0, 0});
        // The damage tests count on this life: a total of 999 leaves 1, while 1000 is lethal.
        PlayerStatus::SetLife(kBossPlayer, 1000);
        NextFrame();
        return boss;
    }
    // Counts the calls since the recorder was last cleared, so a test that wants one action's
    // sounds clears the recorder just before it.
    int32_t CountSound(uint32_t id) {
        int32_t n = 0;
        for (const ZpSoundCall& c : SoundRecorder::Calls()) n += c.id == id ? 1 : 0;
        return n;
    }
    SoundRecorder sounds;
    bool m_OwnTimer = false;
};

// A full turn is 65536, so a right angle is 16384 and 45 degrees is 8192. Swapping the side (+z or
// -z) gives the same positive angle, and a zero vector gives 0 instead of an invalid number.
TEST(BossMath, AngleBetweenIsUnsignedAndZeroWhenParallel) {
    struct Row {
        xgVec3 a, b;
        int32_t angle;
    } rows[] = {
        {{1, 0, 0, 0}, {0, 0, 1, 0}, 16384}, {{1, 0, 0, 0}, {0, 0, -1, 0}, 16384}, {{1, 0, 0, 0}, {1, 0, 1, 0}, 8192},
        {{1, 0, 0, 0}, {2, 0, 0, 0}, 0},     {{1, 0, 0, 0}, {-1, 0, 0, 0}, 0},  // opposite: no cross part, 0
        {{0, 0, 0, 0}, {1, 0, 0, 0}, 0},
    };
    for (const Row& r : rows) EXPECT_NEAR(AngleBetween(&r.a, &r.b), r.angle, 1);
}

TEST_F(BossTest, FactoryMakesTheVariantByTheStatusWordAndClampsOthersToVariantZero) {
    // The words 3 and -1 lie outside the three variants on either side, and both must fall back to
    // variant 0 with its limits.
    const int32_t words[] = {0, 1, 2, 3, -1};
    const int32_t expected[] = {0, 1, 2, 0, 0};
    const int32_t maxima[] = {2, 2, 4, 2, 2};
    const int32_t aims[] = {0, 6, 4, 0, 0};
    for (int32_t i = 0; i < 5; ++i) {
        SetVariantWord(words[i]);
        CCharaMgr::CreateZp(BossParticipant());
        auto* boss = dynamic_cast<CBoss*>(CCharaMgr::GetZpBySide(1));
        ASSERT_NE(boss, nullptr) << words[i];
        boss->Init();
        EXPECT_EQ(boss->GetVariant(), expected[i]);
        EXPECT_EQ(boss->GetDroneMaximum(), maxima[i]);
        EXPECT_EQ(boss->GetAimPointCount(), aims[i]);
        // The variant's first drones, each in its slot.
        EXPECT_EQ(boss->GetDroneCount(), maxima[i]);
        // Drones fill the slots from 0 without gaps. With a maximum of 2, slots 0 and 1 are set
        // and slots 2 and 3 are null.
        for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(boss->GetDrone(slot) != nullptr, slot < maxima[i]);
        if (expected[i] == 0) EXPECT_NE(dynamic_cast<CBossA*>(boss), nullptr);
        if (expected[i] == 1) EXPECT_NE(dynamic_cast<CBossB*>(boss), nullptr);
        if (expected[i] == 2) EXPECT_NE(dynamic_cast<CBossC*>(boss), nullptr);
        // The old boss is killed and stepped out before the next pass puts another on the same
        // side, where the lookup by side has to find the new one.
        boss->Kill();
        stepper.Step();
    }
}

TEST_F(BossTest, PlacementStartsAtMovePointZeroReportsJumpAttackAndMovesAway) {
    for (int32_t v = 0; v < 3; ++v) {
        TestBoss* boss = MakeBoss(v);
        xgVec3 p;
        boss->CalcPosition(&p);
        const SBossMovePoint& first = boss->GetMovePoints()[0];
        EXPECT_FLOAT_EQ(p.x, first.x);
        EXPECT_FLOAT_EQ(p.z, first.z);
        // The starting height varies within a half-open range from y up to, but not including, y +
        // range, so the test checks bounds and not a fixed height.
        EXPECT_GE(p.y, first.y);
        EXPECT_LT(p.y, first.y + first.range);
        EXPECT_EQ(boss->GetActionStateId(), ZP_ST_JUMP_ATTACK);
        // Without a base the reference direction is +z.
        EXPECT_FLOAT_EQ(boss->GetReferenceDirection().z, 1.0f);
        // Placement already asks for the first move: the index has left point 0 and state 2, the
        // move, is pending but not yet entered.
        EXPECT_NE(boss->GetMovePointIndex(), 0);
        EXPECT_EQ(boss->GetBossMachine().GetPending().id, 2);
        boss->Kill();
        stepper.Step();
    }
}

TEST_F(BossTest, PickAimPointNeverGivesTheOneBelowTheCurrent) {
    TestBoss* boss = MakeBoss(1);
    std::set<int32_t> seen;
    for (int32_t current = 1; current <= 6; ++current) {
        // The points form a ring numbered from 1, so the one below point 1 is point 6.
        const int32_t below = current == 1 ? 6 : current - 1;
        // The pick varies from call to call, so one draw proves little. Each current point gets
        // 200 draws.
        for (int32_t k = 0; k < 200; ++k) {
            const int32_t a = boss->PickAimPoint(current);
            ASSERT_GE(a, 1);
            ASSERT_LE(a, 6);
            EXPECT_NE(a, below);
        }
    }
    // With 0 as the current point nothing is excluded, and all six must turn up. With even draws,
    // the chance of missing one in 300 tries is negligible.
    for (int32_t k = 0; k < 300; ++k) seen.insert(boss->PickAimPoint(0));
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
    // Without aim points the pick returns 0, a value outside the valid range of 1 to 6.
    boss->SetAimPointCount(0);
    EXPECT_EQ(boss->PickAimPoint(3), 0);
}

TEST_F(BossTest, TurnStepsAnEighthOfTheScaledDifferenceAndSnapsOnlyBelow2048) {
    TestBoss* boss = MakeBoss(0);
    // No side-0 fighter: the reference direction (+z, yaw 0).
    struct Row {
        float delta;
        int32_t from, to;
    } rows[] = {
        {1.0f, 4096, 4096 - 512},  // 4096 difference: 512 a frame
        {1.0f, 2048, 2048 - 256},  // 2048 does not snap
        {1.0f, 2047, 0},           // below 2048 it snaps
        {2.5f, 1000, 688},         // 2500: not below 2048, an eighth of it
        {1.0f, -4096, -4096 + 512},
    };
    // The difference is first multiplied by the delta. A result under 2048 snaps to the target; a
    // larger one turns by an eighth. For 1000 at delta 2.5 that is 2500, an eighth is 312 after
    // truncation, and 1000 - 312 = 688. So a longer frame can keep a small difference from
    // snapping.
    for (const Row& r : rows) {
        SetDelta(r.delta);
        boss->SetYaw(r.from);
        boss->Turn();
        EXPECT_EQ(boss->GetMover()->GetYaw(), r.to) << r.from << " at " << r.delta;
    }
    // With a side-0 fighter along +x the target yaw is 0x4000.
    KindZp* opponent = MakeKind(0, 0);
    const xgVec3 at{1000.0f, 30.0f, 110.0f, 1.0f};
    opponent->SetPosition(&at);
    xgVec3 self;
    boss->CalcPosition(&self);
    // The opponent is moved to the boss's own height and depth, which makes the direction exactly
    // +x whatever starting height the boss drew.
    const xgVec3 level{1000.0f, self.y, self.z, 1.0f};
    opponent->SetPosition(&level);
    SetDelta(1.0f);
    // The remaining difference of 100 is below 2048, so a single turn must land exactly on the
    // target.
    boss->SetYaw(0x4000 - 100);
    boss->Turn();
    EXPECT_EQ(boss->GetMover()->GetYaw(), 0x4000);
}

TEST_F(BossTest, ChoiceVariantsZeroAndTwoOnlyMoveVariantOneAlternatesAboveLevelZero) {
    for (int32_t v : {0, 2}) {
        TestBoss* boss = MakeBoss(v);
        // With input off the choice falls back to a default move, which would hide the variant's
        // own rule.
        boss->SetControlEnable(1);
        for (int32_t k = 0; k < 20; ++k) {
            // Starting from both sub-states shows that the move is chosen afresh and is not just
            // the old value left in place.
            boss->SetSub(k % 2 ? 2 : 1);
            boss->Choose();
            EXPECT_EQ(boss->GetSubState(), 1);
        }
        boss->Kill();
        stepper.Step();
    }
    TestBoss* boss = MakeBoss(1);
    boss->SetControlEnable(1);
    // Repeated because variant 1 alternates at higher levels; a single choice could not show that
    // level 0 stays on the move.
    for (int32_t k = 0; k < 50; ++k) {
        boss->Choose();
        EXPECT_EQ(boss->GetSubState(), 1) << "level 0 never fires";
    }
    for (int32_t level : {1, 8, 15}) {
        GameLevelSet(level);
        // The alternation depends on the sub-state before it. Starting from 1, the first choice (k
        // = 0) gives 2, the next gives 1, and so on.
        boss->SetSub(1);
        for (int32_t k = 0; k < 10; ++k) {
            boss->Choose();
            EXPECT_EQ(boss->GetSubState(), k % 2 ? 1 : 2) << level;
        }
    }
    // Input off: the default sub-state, a move.
    boss->SetControlEnable(0);
    // From sub-state 1 at level 15 an enabled choice would give 2, so getting 1 here shows that
    // switching input off decides the result.
    boss->SetSub(1);
    boss->Choose();
    EXPECT_EQ(boss->GetSubState(), 1);
}

TEST_F(BossTest, MovePathEndsOnANearTargetAndNeverChoosesTheCurrentPoint) {
    TestBoss* boss = MakeBoss(0);
    const xgVec3 start{0.0f, 30.0f, 0.0f, 1.0f};
    struct Row {
        float dx, dz;
    } rows[] = {{15, 0}, {-15, 0}, {0, 15}, {10, 10}, {-8, 12}, {3, -19}};
    // Every target here is less than 20 units away, nearer than one path can reach, so the long
    // and short steps have to be balanced to end on it.
    for (const Row& r : rows) {
        boss->SetPosition(&start);
        boss->SetMoveTarget(xgVec3{r.dx, 30.0f, r.dz, 1.0f});
        // BuildMovePath returns 0 when it has built a path and 1 when the target is too close to
        // need one.
        ASSERT_EQ(boss->BuildMovePath(), 0);
        CPath& path = boss->GetMovePath();
        // Points are read from 1 up to the count, so GetPoint(9) is the end of a nine-point path.
        ASSERT_EQ(path.GetCount(), 9);
        const SPathPoint* last = path.GetPoint(9);
        EXPECT_NEAR(last->x, r.dx, 0.01) << r.dx << "," << r.dz;
        EXPECT_NEAR(last->z, r.dz, 0.01) << r.dx << "," << r.dz;
        EXPECT_NEAR(last->y, 30.0f, 0.01);
        // The first wave point: long step ahead along the line, swing up.
        const SPathPoint* p2 = path.GetPoint(2);
        const float len = std::sqrt(r.dx * r.dx + r.dz * r.dz);
        EXPECT_NEAR(p2->x, r.dx / len * 20.0f, 0.01);
        EXPECT_NEAR(p2->z, r.dz / len * 20.0f, 0.01);
        // s = long - L / 4: the turn point 2 long, the last wave point
        // 2 long - 4 s behind the start.
        const float s = 20.0f - len * 0.25f;
        // The expression reduces to the distance minus 40. For the target at 15, s = 20 - 3.75 =
        // 16.25 and 40 - 65 = -25, which is 25 units behind the start.
        EXPECT_NEAR(path.GetPoint(7)->x, r.dx / len * (40.0f - 4.0f * s), 0.01);
        // The path starts at height 30 and the first swing adds 10.
        EXPECT_NEAR(p2->y, 40.0f, 0.01);
    }
    // A far target: 4 x (long - short) = 20 units closer each path.
    boss->SetPosition(&start);
    // At 100 units the target is out of reach for one path. With steps of 20 and 15 the gain is 4
    // x 5 = 20, so the path ends at x = 20 and further paths must follow.
    boss->SetMoveTarget(xgVec3{100.0f, 30.0f, 0.0f, 1.0f});
    ASSERT_EQ(boss->BuildMovePath(), 0);
    EXPECT_NEAR(boss->GetMovePath().GetPoint(9)->x, 20.0f, 0.01);
    // Within 1 unit (horizontally): nothing built.
    boss->SetMoveTarget(xgVec3{0.5f, 50.0f, 0.5f, 1.0f});
    // The horizontal distance is about 0.71. The 20 units of height do not count, so the boss does
    // not set out only to change height.
    EXPECT_EQ(boss->BuildMovePath(), 1);
    // Requests never choose the current point.
    for (int32_t k = 0; k < 100; ++k) {
        const int32_t before = boss->GetMovePointIndex();
        boss->RequestBossMove();
        EXPECT_NE(boss->GetMovePointIndex(), before);
    }
}

TEST_F(BossTest, MoveChainsFramesAlongThePathAndChoosesAgain) {
    TestBoss* boss = MakeBoss(0);
    boss->SetControlEnable(1);
    std::set<int32_t> points;
    // Long enough for several paths in a row; the boss must start each new one by itself, with
    // nothing in the loop requesting a move.
    for (int32_t f = 0; f < 3000; ++f) {
        stepper.Step();
        points.insert(boss->GetMovePointIndex());
        // State 0 is allowed because the boss can pass through it between two moves. A damage or
        // laser state here would be an error.
        ASSERT_TRUE(boss->GetBossStateId() == 2 || boss->GetBossStateId() == 0);
    }
    EXPECT_GE(points.size(), 3u);
}

// The reaction a resolved hit brings, by its level and the id the boss
// reported before it. A light hit plays the light-hit voice; the flinch
// itself follows the reported state's attributes: none at rest ("JumpAttack")
// or knocked down ("GoOffStart"), whose states are flinch-free, while in a
// middle damage ("MoveDamage") or a head shot ("HeadShot") it flinches.
TEST_F(BossTest, ReactionsByLevel) {
    struct Row {
        // The first three values are the input. The rest is expected: the boss state entered, the
        // id reported to the outside, the return value (1 when a damage or lose state takes over)
        // and the flinch time.
        int32_t level, reportedBefore, total;
        int32_t bossState, reported, ret;
        float flinch;
    } rows[] = {
        {8, 29, 10, 5, 18, 1, 0.0f},  // head shot, reported as a knock-down
        {8, 18, 10, 0, 18, 0, 0.0f},  // already 18: a light hit, no flinch while down
        {7, 29, 10, 5, 15, 1, 0.0f},   {6, 29, 10, 5, 15, 1, 0.0f},  {5, 29, 10, 4, 26, 1, 0.0f},
        {4, 29, 10, 4, 26, 1, 0.0f},   {3, 29, 10, 0, 29, 0, 0.0f},  {0, 29, 10, 0, 29, 0, 0.0f},
        {9, 29, 10, 0, 29, 0, 0.0f},   {3, 26, 10, 0, 26, 0, 20.0f}, {9, 15, 10, 0, 15, 0, 20.0f},
        {6, 29, 1000, 6, 45, 1, 0.0f},  // lethal: lose
        {1, 29, 999, 0, 29, 0, 0.0f},   // life 1 left
        {1, 26, 999, 0, 26, 0, 20.0f},  // life 1 left, flinching in the middle damage
        {1, 29, 1000, 6, 45, 1, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << " reported " << r.reportedBefore << " total "
                                        << r.total);
        TestBoss* boss = MakeBoss(0);
        // Placement leaves a move pending. The rows that expect state 0 need the machine back at
        // its start before the hit.
        boss->GetBossMachine().Init(boss);
        // Set after the machine's Init and before the hit, because the same level reacts
        // differently by this id: level 8 is a head shot from 29 but a light hit from 18.
        boss->SetReported(r.reportedBefore);
        boss->SetResult(r.level, r.total);
        SoundRecorder::Calls().clear();
        EXPECT_EQ(boss->CheckDamageReaction(), r.ret);
        EXPECT_EQ(boss->GetBossStateId(), r.bossState);
        EXPECT_EQ(boss->GetActionStateId(), r.reported);
        if (r.bossState == 0) {
            EXPECT_EQ(CountSound(0x8013520b), 1);  // the light-hit voice
        }
        EXPECT_FLOAT_EQ(boss->GetFlinchTime(), r.flinch);
        if (r.reported == 45) {
            // Losing also ends the bout at once, in the same call that reports 45.
            EXPECT_EQ(boss->IsBoutEnded(), 1);
        }
        boss->Kill();
        stepper.Step();
    }
}

TEST_F(BossTest, SevereTypesAreDroppedWhileReporting17Or18AndLoseIsFinal) {
    TestBoss* boss = MakeBoss(0);
    const xgVec3 at{0, 0, 0, 1};
    // One point serves as both source and hit point, since only the return value matters here.
    for (int32_t id : {17, 18}) {
        boss->SetReported(id);
        // AddDamage returns 0 for a hit it drops. Type 3 is dropped under both ids while type 1 is
        // still taken, so the boss is not fully immune.
        EXPECT_EQ(boss->AddDamage(3, 0, 10.0f, 0, &at, &at, nullptr), 0);
        EXPECT_EQ(boss->AddDamage(1, 0, 10.0f, 0, &at, &at, nullptr), 1);
    }
    boss->SetReported(29);
    EXPECT_EQ(boss->AddDamage(3, 0, 10.0f, 0, &at, &at, nullptr), 1);
    // Lethal with the bout over: 1 and no change.
    boss->ChangeBossLose();
    EXPECT_EQ(boss->GetBossStateId(), 6);
    // Well above the life of 1000, so this would bring on the lose state if the bout were still
    // open.
    boss->SetResult(6, 5000);
    boss->SetReported(45);
    EXPECT_EQ(boss->CheckDamageReaction(), 1);
    EXPECT_EQ(boss->GetBossStateId(), 6);
    // The lose state stays; nothing chooses again.
    for (int32_t f = 0; f < 200; ++f) stepper.Step();
    EXPECT_EQ(boss->GetBossStateId(), 6);
    EXPECT_EQ(boss->GetActionStateId(), 45);
    // After the lose even type 1, which was accepted under 17 and 18, is refused.
    EXPECT_EQ(boss->AddDamage(1, 0, 10.0f, 0, &at, &at, nullptr), 0);
}

TEST_F(BossTest, ALethalHitDuringADamageStateStillReportsTheLose) {
    // Level 4 leads to state 4 and level 6 to state 5, so both damage states are tried as the one
    // that the lethal hit interrupts.
    for (int32_t level : {4, 6}) {
        TestBoss* boss = MakeBoss(0);
        boss->GetBossMachine().Init(boss);
        boss->SetResult(level, 10);
        ASSERT_EQ(boss->CheckDamageReaction(), 1);
        // The second hit is light by its level but lethal by its total. The total wins, and the
        // lose id must replace the one the first hit left.
        boss->SetResult(1, 5000);
        EXPECT_EQ(boss->CheckDamageReaction(), 1);
        EXPECT_EQ(boss->GetBossStateId(), 6);
        EXPECT_EQ(boss->GetActionStateId(), ZP_ST_LOSE_NORMAL) << level;
        boss->Kill();
        stepper.Step();
    }
}

TEST_F(BossTest, ResultKindOneLosesOnce) {
    TestBoss* boss = MakeBoss(0);
    SetShared(SHARED_PLAY_KIND, 1);
    SetShared(SHARED_ROUND_END, 1);
    // The shared bytes take effect through the frame update; only after it does the result kind
    // read 1, and the step below lets the boss act on it.
    NextFrame();
    ASSERT_EQ(GameState::GetResultKind(kBossPlayer), 1);
    stepper.Step();
    EXPECT_EQ(boss->GetBossStateId(), 6);
    EXPECT_EQ(boss->GetActionStateId(), 45);
    // The count of 1 shows that the lose is entered a single time, although the round result stays
    // set.
    EXPECT_EQ(CountSound(0x8013520e), 1);  // the lose voice
}

TEST_F(BossTest, HitEffectSoundForEveryType) {
    TestBoss* boss = MakeBoss(0);
    for (int32_t type : {1, 2, 3, 16}) {
        SZpDamage d{};
        d.type = type;
        d.direction = xgVec3{0, 0, 1, 0};
        SoundRecorder::Calls().clear();
        boss->SpawnHitEffect(d, 0);
        EXPECT_EQ(CountSound(0x8000277f), 1) << type;
    }
    // The opponent zoomed in: family 1.
    EXPECT_EQ(boss->GetHitEffectFamily(), 0);
    KindZp* opponent = MakeKind(0, 0);
    // The family depends on the opponent's state, not on the damage, so entering the zoom is
    // enough to change it.
    opponent->Enter(ZP_ST_ZOOM);
    EXPECT_EQ(boss->GetHitEffectFamily(), 1);
}

TEST_F(BossTest, HeadShotThrowsBackSinksAndBrakes) {
    TestBoss* boss = MakeBoss(0);
    boss->GetBossMachine().Init(boss);
    boss->SetYaw(0);
    boss->ChangeBossHeadShot();
    EXPECT_EQ(boss->GetBossStateId(), 5);
    // At yaw 0 the boss faces +z, so being thrown back means -z, at 0.3 units a frame.
    EXPECT_NEAR(boss->GetHeadShotVelocity().z, -0.3f, 1e-6);
    EXPECT_EQ(CountSound(0x800027a0), 1);
    EXPECT_EQ(CountSound(0x8013520d), 1);
    // Without a motion the frame stays 0: the throw goes on in phase 0.
    xgVec3 a, b;
    boss->CalcPosition(&a);
    boss->LoopHeadShot();
    boss->CalcPosition(&b);
    EXPECT_NEAR(b.z - a.z, -0.3f, 1e-5);
    EXPECT_EQ(boss->GetHeadShotPhase(), 0);
}

TEST_F(BossTest, SatelliteLaserWaitsWhileTheOpponentIsNotExposedOffScreen) {
    TestBoss* boss = MakeBoss(1);
    KindZp* opponent = MakeKind(0, 0);
    boss->GetBossMachine().Init(boss);
    boss->RequestBossSatelliteLaser();
    // A request only marks the laser state as pending; this update enters it.
    boss->GetBossMachine().Update();
    ASSERT_EQ(boss->GetBossStateId(), 3);
    opponent->viewMode = 0;
    // Repeated checks must not use up the wait: the phase stays 0 until the view mode changes.
    for (int32_t k = 0; k < 5; ++k) boss->CheckSatelliteLaser();
    EXPECT_EQ(boss->GetLaserPhase(), 0);
    opponent->viewMode = 2;  // out of cover attacking
    boss->CheckSatelliteLaser();
    EXPECT_EQ(boss->GetLaserPhase(), 1);
}

}  // namespace
namespace {

TEST(BossMove, MotionBySectorOfTravel) {
    struct Row {
        int32_t angle, sector;
    } rows[] = {
        {0, 0},      {0x3000, 0}, {0x3001, 1}, {0x5000, 1}, {0x5001, 2},  {0x8000, 2},
        {0xB000, 2}, {0xB001, 3}, {0xCFFF, 3}, {0xD000, 0}, {-0x3000, 0}, {-0x3001, 3},
    };
    // The front sector includes both of its limits, 0x3000 to either side. Angles wrap at 0x10000:
    // -0x3000 is 0xD000 and still sector 0, while -0x3001 is 0xCFFF and falls into sector 3.
    for (const Row& r : rows) EXPECT_EQ(CBoss::MoveSector(r.angle), r.sector) << std::hex << r.angle;
}

TEST_F(BossTest, HeadShotPhasesFrameByFrame) {
    TestBoss* boss = MakeBoss(0);
    boss->GetBossMachine().Init(boss);
    boss->SetYaw(0);
    boss->ChangeBossHeadShot();
    xgVec3 before, after;
    int32_t phase3At = -1;
    for (int32_t f = 0; f <= 120; ++f) {
        boss->CalcPosition(&before);
        // The motion frame is passed in by hand, because a boss without a model has no motion to
        // advance it.
        boss->StepHeadShot(float(f));
        boss->CalcPosition(&after);
        const xgVec3& v = boss->GetHeadShotVelocity();
        if (f < 20) {
            // Thrown back along -z, level.
            EXPECT_NEAR(after.z - before.z, -0.3f, 1e-5) << f;
            EXPECT_NEAR(after.y - before.y, 0.0f, 1e-6) << f;
            EXPECT_EQ(boss->GetHeadShotPhase(), 0);
        } else if (f <= 50) {
            // Sinking from frame 21 to 50.
            EXPECT_NEAR(v.y, -0.0272222f * float(f - 20), 1e-4) << f;
            // The sink grows by the same amount each frame: 0 at frame 20 and 30 x 0.0272222 =
            // 0.816666 at frame 50. The backward speed is unchanged meanwhile.
            EXPECT_NEAR(v.z, -0.3f, 1e-6) << f;
        }
        if (boss->GetHeadShotPhase() == 3 && phase3At < 0) phase3At = f;
        if (f == 55) {
            // Braking: the speed falls by 0.08 a frame.
            const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            const float at50 = std::sqrt(0.09f + 0.816666f * 0.816666f);
            // The speed at frame 50 is about 0.87. Five braking frames take off 0.4, which leaves
            // about 0.47 at frame 55.
            EXPECT_NEAR(n, at50 - 5 * 0.08f, 1e-3);
        }
    }
    // At 0.08 a frame, a speed of 0.87 is used up in about 11 frames, near frame 61. The window
    // from 55 to 65 leaves room for the exact frame of the change.
    EXPECT_GT(phase3At, 55);
    EXPECT_LT(phase3At, 65);
    // Rising, at most 0.25 a frame.
    EXPECT_FLOAT_EQ(boss->GetHeadShotVelocity().y, 0.25f);
    EXPECT_NEAR(after.y - before.y, 0.25f, 1e-5);
    // The recovery runs; 35 frames into it the next choice comes.
    EXPECT_EQ(boss->GetBossMachine().GetPending().name, std::string("Null"));
}

TEST_F(BossTest, LoseVoiceAtOnceAndItsSoundOnceAtFrame66) {
    TestBoss* boss = MakeBoss(0);
    boss->ChangeBossLose();
    EXPECT_EQ(CountSound(0x8013520e), 1);
    for (int32_t f = 0; f < 100; ++f) {
        boss->StepLose(float(f));
        // Expecting exactly 1 on all frames from 66 on also catches a sound that starts again on
        // each later frame.
        EXPECT_EQ(CountSound(0x800027b3), f >= 66 ? 1 : 0) << f;
    }
}

}  // namespace

namespace {

// The boss on the sample figure with bank 104 holding still motions of
// known lengths at the boss's entries (a copy of the sample shared bank).
class BossModelTest : public ModelFighterTest {
protected:
    static constexpr float kLaserStartLength = 30.0f;
    static constexpr float kLaserFireLength = 130.0f;
    void SetUp() override {
        hitLists[1] = hitLists[2] = {Ball(0, 1.0f)};  // the shapes the laser's sphere finds
        ModelFighterTest::SetUp();
        m_OwnTimer = !AppHasFrameTimer();
        AppCreateFrameTimer();
        SetDelta(1.0f);
        GameLevelSet(0);
        // The list begins at entry SAMPLE_MOTION_EXTRA, so that offset is subtracted from an entry
        // number to get its index. Entries not named below keep 30 frames.
        std::vector<float> lengths(40, 30.0f);
        lengths[10 - SAMPLE_MOTION_EXTRA] = kLaserStartLength;
        lengths[12 - SAMPLE_MOTION_EXTRA] = kLaserFireLength;
        lengths[13 - SAMPLE_MOTION_EXTRA] = 60.0f;
        ToolBankWriter common;
        ASSERT_TRUE(ToolSampleCharaBank160(&common, true, lengths));
        LoadFromMemory(104, common);
        SoundRecorder::Calls().clear();
    }
    void TearDown() override {
        ModelFighterTest::TearDown();
        if (m_OwnTimer) AppDestroyFrameTimer();
    }
    TestBoss* MakeModelBoss(int32_t variant) {
        table.SetInt(kBossCsd, CSD_BOSS_VARIANT, variant);
        // The laser test expects exactly this value in the hit that reaches the opponent.
        table.SetFloat(kBossCsd, CSD_SATELLITE_DAMAGE, 40.0f);
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns a pointer.
        EXPECT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
        // Static because the description stores only a pointer to this map, which has to stay
        // valid after the function returns.
        static const int32_t kMap[SAMPLE_CHARA_NODES] = {0, 1, 2, 3, 4, MOTION_NODE_UNMAPPED};
        static SCharaModelDesc d{};
        for (int i = 0; i < 3; ++i) {
            d.parts[i][0] = SAMPLE_FIGHTER_BANK;
            d.parts[i][1] = i;
        }
        d.yawMeasureNode = d.yawCorrectNode = 1;
        d.firstNode = 4;
        d.lastNode = 6;
        d.extraA[0] = d.extraB[0] = SAMPLE_FIGHTER_BANK;
        d.retarget[0] = SAMPLE_SHARED_BANK;
        d.nodeMap = kMap;
        d.nodeMapLength = SAMPLE_CHARA_NODES;
        d.morphNode = -1;
        TestBoss* boss = GameTaskCreate<TestBoss>(CCharaMgr::GetRootTask(),
                                                  SZpParticipant{0, CH_TYPE_BOSS, kBossPlayer, 1, 2, kBossCsd, 0}, d);
        boss->Init();
        boss->Restart(SZpRestart{0, 99, 2, 0, 0});
        PlayerStatus::SetLife(kBossPlayer, 1000);
        NextFrame();
        return boss;
    }
    int32_t CountSound(uint32_t id) {
        int32_t n = 0;
        for (const ZpSoundCall& c : SoundRecorder::Calls()) n += c.id == id ? 1 : 0;
        return n;
    }
    SoundRecorder sounds;
    bool m_OwnTimer = false;
};

// The opponent's hits, frame by frame: the boss's laser reaches it through
// its body shapes.
class HitLog : public KindZp {
public:
    using KindZp::KindZp;
    int32_t AddDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                      const xgVec3* hitPoint, const xgVec3* normal) override {
        // Logged before the base class decides, so a hit that it refuses is counted too. The
        // caller still gets the base class's answer.
        hits.push_back({type, value, attacker});
        return KindZp::AddDamage(type, part, value, attacker, source, hitPoint, normal);
    }
    struct Hit {
        int32_t type;
        float value;
        uint32_t attacker;
    };
    std::vector<Hit> hits;
};

TEST_F(BossModelTest, SatelliteLaserHitsOnceOnTheCrossingFrame) {
    // The strike is due at 180 + 127 = 307. In steps of 2.5 a timer counting from 0 goes from 305
    // to 307.5 and never equals 307, so the hit must come from crossing the mark.
    for (float delta : {1.0f, 2.5f}) {
        SCOPED_TRACE(delta);
        TestBoss* boss = MakeModelBoss(1);
        HitLog* opponent = MakeModelZp<HitLog>(0, 0, 20.0f, 0.0f);
        // The laser leaves its waiting phase only when the opponent is exposed, as with view mode
        // 2.
        opponent->viewMode = 2;
        stepper.Step();  // the opponent's hit body onto its bones
        SetDelta(delta);
        boss->GetBossMachine().Init(boss);
        boss->RequestBossSatelliteLaser();
        boss->GetBossMachine().Update();
        // The charge time comes from the level parameters. The assert below pins it, since the
        // frame limit of the loop was chosen with this length in view.
        const float charge = CBoss::GetLevelParams()->w[38].f;
        ASSERT_FLOAT_EQ(charge, 180.0f);
        int32_t frame = 0, hitFrame = -1, hits = 0;
        float timerAtHit = 0.0f;
        // The frame limit ends the loop if the laser gets stuck; normally it stops when the boss
        // leaves state 3.
        for (; frame < 800 && boss->GetBossStateId() == 3; ++frame) {
            // Timer and hit count are taken before the check, so the frame of the hit can be shown
            // to begin below the mark and end at or past it.
            const float before = boss->GetLaserTimer();
            const size_t n = opponent->hits.size();
            boss->CheckSatelliteLaser();
            boss->GetBossMachine().Update();
            if (opponent->hits.size() != n) {
                // Adds the difference instead of 1, so two hits within one frame would show up as
                // 2.
                hits += int32_t(opponent->hits.size() - n);
                hitFrame = frame;
                timerAtHit = boss->GetLaserTimer();
                EXPECT_LT(before, charge + 127.0f);
                EXPECT_EQ(CountSound(0x80135216), 1);
                EXPECT_NE(boss->GetLaserEffect(0), nullptr);  // markers until + 128
            }
            // The loop does not use the stepper, so the model is updated by hand to move the
            // laser's motions along.
            boss->GetModel()->Update();
        }
        // Must be an assert: without a hit, reading hits[0] below would go past the end of an
        // empty list.
        ASSERT_GE(hitFrame, 0) << "phase " << boss->GetLaserPhase() << " timer " << boss->GetLaserTimer();
        EXPECT_EQ(hits, 1);
        EXPECT_GE(timerAtHit, charge + 127.0f);
        EXPECT_EQ(opponent->hits[0].type, 3);
        EXPECT_FLOAT_EQ(opponent->hits[0].value, 40.0f);
        EXPECT_EQ(opponent->hits[0].attacker, boss->GetUid());
        EXPECT_EQ(CountSound(0x80135216), 1);
        // Once the laser is over the boss must hold no pointers to its markers.
        EXPECT_EQ(boss->GetLaserEffect(0), nullptr);
        EXPECT_EQ(boss->GetLaserEffect(1), nullptr);
        boss->Kill();
        opponent->Kill();
        stepper.Step();
        SoundRecorder::Calls().clear();
    }
}

TEST_F(BossModelTest, AReactionDuringTheLaserStopsItsMarkersAndCharge) {
    TestBoss* boss = MakeModelBoss(1);
    KindZp* opponent = MakeModelZp(0, 0, 20.0f, 0.0f);
    opponent->viewMode = 2;
    boss->GetBossMachine().Init(boss);
    boss->RequestBossSatelliteLaser();
    boss->GetBossMachine().Update();
    // Runs until the third effect appears, so that the reaction meets the laser with its markers
    // and charge all present. The limit of 300 frames ends a laser that never gets there.
    for (int32_t f = 0; f < 300 && boss->GetLaserEffect(2) == nullptr; ++f) {
        boss->CheckSatelliteLaser();
        boss->GetModel()->Update();
    }
    ASSERT_NE(boss->GetLaserEffect(0), nullptr);
    ASSERT_NE(boss->GetLaserEffect(2), nullptr);
    // Level 4 brings the middle damage, which has to break off the laser state.
    boss->SetResult(4, 10);
    EXPECT_EQ(boss->CheckDamageReaction(), 1);
    EXPECT_EQ(boss->GetBossStateId(), 4);
    // Checked right after the reaction and before any step, while the effects are marked as killed
    // but can still be read through the boss.
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(boss->GetLaserEffect(i)->IsKilled()) << i;
}

}  // namespace
