/*
 * Tests how shots on stage meshes become effects, sounds and bullet holes, how the floor parts of
 * stage kind 6 react to fighters, covers and floor movement, and how the stage model task follows
 * its background. In the effect tests a ray is picked against the shared shot target list and the
 * hit is reported to its target; the effect task turns the waiting contacts into child tasks and
 * sounds on the next step, so results are read only after stepping. The part tests build a whole
 * background and look at its child parts, whose place and visibility depend on row counters that
 * moving the floor advances.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "game/model/model_tasks.h"
#include "graphics/xg_object.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/bg_fixture.h"
#include "tools/coll_mesh_writer.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// --- Stage hit effects ----------------------------------------------------------------

TEST(BgHitEffectTable, EffectsByShooterClassAndContactKind) {
    struct Case {
        int32_t shooterClass, kind, effect;
    };
    // Each row is shooter class, contact kind and expected effect. The same kind differs by class:
    // kind 7 gives 9 for class 2, 8 for class 3 and 10 for class 11. The -1 for kind 11 means no
    // effect at all.
    const Case cases[] = {
        {0, 1, 16}, {1, 2, 13}, {2, 1, 15},  {2, 10, 12}, {2, 7, 9},  {3, 7, 8},   {3, 1, 14},
        {3, 2, 11}, {4, 1, 16}, {11, 7, 10}, {0, 3, 13},  {2, 0, 13}, {3, 11, -1}, {12, 1, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TModelEffectTask::EffectFor(c.shooterClass, c.kind), c.effect) << c.shooterClass << " " << c.kind;
    const uint32_t sounds[10] = {0,           0x80002776u, 0x80002777u, 0x80002778u, 0x8000277cu,
                                 0x80002779u, 0x8000277au, 0x8000277bu, 0x8000277du, 0x8000277eu};
    // Index 0 is silent, and the two checks after the loop show that an index outside 0 to 9 also
    // gives 0 instead of reading past the table.
    for (int32_t s = 0; s < 10; ++s) EXPECT_EQ(TModelEffectTask::SoundFor(s), sounds[s]) << s;
    EXPECT_EQ(TModelEffectTask::SoundFor(10), 0u);
    EXPECT_EQ(TModelEffectTask::SoundFor(-1), 0u);
}

class BgHitEffectTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CacheEffects(466));
    }
    void TearDown() override {
        CCollShot::Clear();  // the test's targets go with their entries
        BgTest::TearDown();
        // The meshes go last, after the base class has torn down the tasks, because an effect task
        // created on a node may still refer to it until then.
        m_Meshes.Clear();
    }
    // A shot target at the origin: squares at heights 0, -1, -2 ... with
    // the given contact kinds; a shot from above meets the first one.
    CCollNode* Target(int32_t kind) {
        CCollNode* node = m_Meshes.Create<CCollNode>(ToolCollMeshSquare(10.0f, kind));
        const xgVec3 origin = collfix::P(0, 0, 0);
        node->SetPosition(&origin);
        CCollShot::Add(node);
        return node;
    }
    // A shot straight down at x on the target; its record's id is the filter kind.
    static void Shoot(float x, uint16_t filter = 0) {
        // Only leaves a contact with the target; nothing appears until the next step, so several
        // calls before one step land in the same frame. The assertion returns from this helper
        // alone: after a miss the calling test carries on, marked as failed.
        SShotRecord shot = collfix::Shot(0, 0, filter);
        const SCollRay ray = collfix::Ray(collfix::P(x, 100.0f, 0.0f), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
        CCollShot::NotifyHit(target, &shot, &hit);
    }
    // Returns the item numbers of the effects under the task and checks the bank of each on the
    // way. Bullet holes are model tasks of another class and do not show up here.
    std::vector<int32_t> EffectItems(ApTask* task) {
        std::vector<int32_t> items;
        for (CGimEffectTask* effect : EffectsUnder(task)) {
            EXPECT_EQ(effect->GetBank(), BG_HIT_EFFECT_BANK);
            items.push_back(effect->GetItem());
        }
        return items;
    }

    collfix::MeshBlocks m_Meshes;
};

TEST_F(BgHitEffectTest, AnIdleTaskReadsNothing) {
    TModelEffectTask* idle = TModelEffectTask::Create(root, nullptr);
    ASSERT_NE(idle, nullptr);
    stepper.Step(2);
    EXPECT_EQ(idle->GetFirstChild(), nullptr);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(BgHitEffectTest, TheShootersClassChoosesTheEffectRow) {
    struct Case {
        int32_t charaType, kind, effect;
    };
    // Character types 2 and 3 are classes 2 and 3; type 9 maps to class 7.
    const Case cases[] = {{2, 1, 15}, {3, 7, 8}, {9, 2, 13}, {3, 10, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charaType);
        SZpParticipant p = Participant(0, 0);
        p.charaType = c.charaType;
        // The fighter has to exist before the step that reads the contact, since the effect row
        // comes from its character type; with no fighter the row is that of class 0.
        TestZp* zp = MakeZp(p);
        ASSERT_NE(zp, nullptr);
        TModelEffectTask* task = TModelEffectTask::Create(root, Target(c.kind));
        Shoot(0.0f);
        stepper.Step(1);
        EXPECT_THAT(EffectItems(task), ElementsAre(c.effect));
        task->Kill();
        zp->Kill();
        // The old target must leave the list before the next case, or its square at the same
        // origin could take the next ray. The step afterwards lets the killed task and fighter go.
        CCollShot::Clear();
        stepper.Step(1);
    }
}

TEST_F(BgHitEffectTest, WithoutAFighterTheContactIsClassZero) {
    TModelEffectTask* task = TModelEffectTask::Create(root, Target(1));
    Shoot(0.0f);
    stepper.Step(1);
    EXPECT_THAT(EffectItems(task), ElementsAre(16));
    EXPECT_THAT(Sounds(), ElementsAre(0x80002776u));
}

TEST_F(BgHitEffectTest, ThreeContactsMakeThreeEffectsAndSoundsOfTheFirstSurface) {
    TModelEffectTask* task = TModelEffectTask::Create(root, Target(7));
    for (float x : {-5.0f, 0.0f, 5.0f}) Shoot(x);
    stepper.Step(1);
    EXPECT_THAT(EffectItems(task), ElementsAre(10, 10, 10));
    EXPECT_THAT(Sounds(), ElementsAre(0x8000277bu, 0x8000277bu, 0x8000277bu));
}

TEST_F(BgHitEffectTest, KindElevenIsSkippedWithoutEndingTheLoop) {
    // Two squares: kind 11 in the middle strip, kind 2 elsewhere.
    ToolCollMesh mesh = ToolCollMeshSquare(10.0f, 2);
    // The shot at x 0 meets this small square instead of the wide one and gets no effect. The shot
    // at 5 comes after it and must still produce effect 13, which gives two effects and two sounds
    // from three contacts.
    ToolCollMesh middle = ToolCollMeshSquare(1.0f, 11, 1.0f);
    mesh.parts.insert(mesh.parts.end(), middle.parts.begin(), middle.parts.end());
    CCollNode* node = m_Meshes.Create<CCollNode>(mesh);
    ASSERT_NE(node, nullptr);
    const xgVec3 origin = collfix::P(0, 0, 0);
    node->SetPosition(&origin);
    CCollShot::Add(node);
    TModelEffectTask* task = TModelEffectTask::Create(root, node);
    Shoot(-5.0f);
    Shoot(0.0f);
    Shoot(5.0f);
    stepper.Step(1);
    EXPECT_THAT(EffectItems(task), ElementsAre(13, 13));
    EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(BgHitEffectTest, FilterKindEightSilencesTheFrame) {
    TModelEffectTask* task = TModelEffectTask::Create(root, Target(1));
    // Only the first of the three shots carries filter kind 8, yet the other two lose their sounds
    // as well, while all three effects are still made.
    Shoot(-5.0f, 8);
    Shoot(0.0f);
    Shoot(5.0f);
    stepper.Step(1);
    EXPECT_EQ(EffectItems(task).size(), 3u);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(BgHitEffectTest, KindTenLeavesABulletHoleForAThousandFrames) {
    TModelEffectTask* task = TModelEffectTask::Create(root, Target(10));
    Shoot(3.0f);
    stepper.Step(1);
    std::vector<TModelAnimTask*> holes = ChildrenOf<TModelAnimTask>(task);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0]->m_Lifetime, BG_BULLET_HOLE_LIFE);
    EXPECT_EQ(holes[0]->m_Object,
              static_cast<XgObject*>(CDataBank::GetModel(BG_BULLET_HOLE_BANK, BG_BULLET_HOLE_MODEL)));
    EXPECT_FLOAT_EQ(holes[0]->m_Position.x, 3.0f);
    // The hole comes in addition to the normal effect: kind 10 from class 0 still gives item 13.
    EXPECT_THAT(EffectItems(task), ElementsAre(13));
}

// --- Factory floor parts ----------------------------------------------------------------

class BgPartTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        // The bank has to be loaded and the play kind set before the background is built, because
        // the build decides from them which parts exist.
        ASSERT_NO_FATAL_FAILURE(UseBank(469));
        GameState::SetByte(SHARED_PLAY_KIND, 1);  // versus: eight parts, loop code 4
        GameTimerSetLimit(100.0f);                // the versus schedule's first step waits for 61 s
        bg = MakeBuilt(6);
        ASSERT_NE(bg, nullptr);
        stepper.Step(2);  // parts: loaded, colliders
        parts = ChildrenOf<CGimBgPart>(bg);
        ASSERT_EQ(parts.size(), 8u);
        for (CGimBgPart* part : parts) ASSERT_EQ(part->GetPartState(), 2);
    }
    // Parts are told apart by number and row together. Returns null when the stage has no such
    // pair.
    CGimBgPart* Part(int32_t number, int32_t row) {
        for (CGimBgPart* part : parts)
            if (part->GetPart() == number && part->GetRow() == row) return part;
        return nullptr;
    }
    // Moves floor 1 in one step by distance (negative z), play running.
    void MoveFloor(float distance) {
        // Turns a distance into the speed that covers it in one update at the fixed frame delta of
        // 1.0. The factor is 21.6, so 1050 units need a speed of 22680. Play is started only if it
        // was not running and stopped again afterwards, so the caller's state is kept.
        bg->SetFloorSpeed(distance * 3600.0f * 10.0f * 60.0f / 100000.0f);
        const int32_t wasRunning = CBgCtrl::IsRunning();
        if (!wasRunning) bg->StartStageSound();
        bg->UpdateFloors();
        if (!wasRunning) bg->StopStage();
    }

    CBgCtrl* bg = nullptr;
    // Plain pointers to children of the background, valid only as long as it lives.
    std::vector<CGimBgPart*> parts;
};

TEST_F(BgPartTest, EvenPartsCarryTheirPieceAndOddOnesNone) {
    for (CGimBgPart* part : parts) {
        SCOPED_TRACE(part->GetPart());
        EXPECT_EQ(part->GetTypeId(), GIM_BG_PART_TYPE);
        EXPECT_EQ(CGimMgr::FindByKey(part->GetKey()), nullptr);  // not listed
        if (part->GetPart() % 2) {
            EXPECT_EQ(part->GetPiece(), nullptr);
        } else {
            ASSERT_NE(part->GetPiece(), nullptr);
            EXPECT_EQ(part->GetPiece()->GetVariant(), GimBgPartPieceVariant(part->GetPart()));
        }
    }
    // The variant is not simply half the part number: 0, 2 and 4 give 0, 1 and 2, but 6 and 8 give
    // 4 and 5, and 10 takes the 3 left between.
    EXPECT_THAT((std::vector<int32_t>{GimBgPartPieceVariant(0), GimBgPartPieceVariant(2), GimBgPartPieceVariant(4),
                                      GimBgPartPieceVariant(6), GimBgPartPieceVariant(8), GimBgPartPieceVariant(10)}),
                ElementsAre(0, 1, 2, 4, 5, 3));
}

TEST_F(BgPartTest, APartRisesWhileAFighterIsNearAndTheSoundPlaysOnce) {
    CGimBgPart* part = Part(6, 0);  // z 750
    ASSERT_NE(part, nullptr);
    TestZp* zp = MakeZp(Participant(0, 0));
    // 90 away from the part at z 750, within reach; the later position at 640 is 110 away and out
    // of reach.
    const xgVec3 near{0.0f, 0.0f, 660.0f, 1.0f};
    zp->SetPosition(&near);
    Sounds().clear();
    stepper.Step(150);
    EXPECT_EQ(part->GetNear(), 1);
    EXPECT_GE(part->GetOffset().y, 100.0f);
    EXPECT_LT(part->GetOffset().y, 101.0f);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_BG_PART_RISE_SOUND), 2);  // parts 6 and 7
    // The piece stays on the ground.
    EXPECT_EQ(part->GetPiece()->GetPosition()->y, 0.0f);
    const xgVec3 far{0.0f, 0.0f, 640.0f, 1.0f};  // 110 away
    zp->SetPosition(&far);
    // The part sinks by about 1 a step, so 20 steps bring it from 100 to about 80. The next 100
    // steps are more than it needs, and the exact 0 shows that it stops at the ground.
    stepper.Step(20);
    EXPECT_EQ(part->GetNear(), 0);
    EXPECT_NEAR(part->GetOffset().y, 80.0f, 1.0f);
    stepper.Step(100);
    EXPECT_EQ(part->GetOffset().y, 0.0f);
}

TEST_F(BgPartTest, ACoverNearAlongZRaisesItToo) {
    CGimBgPart* part = Part(10, 3);  // z -750
    // The cover is 50 from the part along z but 300 to the side, about 304 in a straight line. The
    // part still rises, so the sideways distance does not count.
    TestGim& cover = MakeGim()->Slot(1).Active(1).Hide(1).At(300.0f, 0.0f, -700.0f);
    Register(&cover);
    ASSERT_EQ(CGimMgr::GetListCount(1), 1);
    stepper.Step(1);
    EXPECT_EQ(part->GetNear(), 1);
    EXPECT_EQ(Part(6, 0)->GetNear(), 0);
}

TEST_F(BgPartTest, ARowCounterStepJumpsThePartBackOneCycle) {
    CGimBgPart* part = Part(0, 1);  // z -250, row 1
    TestZp* zp = MakeZp(Participant(0, 0));
    const xgVec3 near{0.0f, 0.0f, -250.0f, 1.0f};
    zp->SetPosition(&near);
    stepper.Step(1);
    ASSERT_EQ(part->GetNear(), 1);
    EXPECT_EQ(part->GetMatrix()->m[14], -250.0f);
    MoveFloor(1050.0f);  // past -1000: counters 0 and 1
    ASSERT_EQ(CBgCtrl::GetStageValue(1), 1);
    // The update alone moves the part and clears the near flag, without a step. The counter went
    // from 0 to 1, so z drops by one cycle of 2000, from -250 to -2250, which leaves the fighter
    // 2000 away.
    part->UpdateMatrix();
    EXPECT_EQ(part->GetNear(), 0);
    EXPECT_EQ(part->GetMatrix()->m[14], -2250.0f);
}

TEST_F(BgPartTest, FlaggedRowsHideWhileTheirCountersAgree) {
    // Parts 0 and 1 of row 1 carry the flag: hidden while counters 1 and 2 agree.
    CGimBgPart* flagged = Part(0, 1);
    ASSERT_EQ(flagged->GetFlag(), 1);
    // Both counters start at 0 and so agree. Moving 1050 takes counter 1 to 1 while counter 2
    // stays behind, and the next step shows the part.
    EXPECT_EQ(flagged->GetVisible(), 0);
    EXPECT_EQ(Part(0, 2)->GetVisible(), 1);  // no flag
    MoveFloor(1050.0f);
    stepper.Step(1);
    EXPECT_EQ(flagged->GetVisible(), 1);
}

TEST_F(BgPartTest, ShotsGiveContactsButNeverLowerHitPoints) {
    CGimBgPart* part = Part(10, 3);  // z -750: its box spans z -760 to -740
    ASSERT_NE(part->GetShotCollider(), nullptr);
    for (int shot = 0; shot < 5; ++shot) {
        SShotRecord record = collfix::Shot(0, 0);
        // Five hits of 50 would be 250 in all, far beyond the part's 10 hit points and enough to
        // show on the piece's 1000.
        record.damage = 50.0f;
        const SCollRay ray = collfix::Ray(collfix::P(0.0f, 100.0f, -750.0f), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &record, &hit, &target), 1);
        CCollShot::NotifyHit(target, &record, &hit);
        stepper.Step(1);
    }
    EXPECT_EQ(part->GetHp(), 10);
    EXPECT_EQ(part->GetPiece()->GetHp(), 1000);
}

// --- The stage model task --------------------------------------------------------------------

TEST_F(BgTest, TheStageModelTaskCountsEveryRecordAndGoesIdleWithItsOwner) {
    // Pairs of stage kind and record count. The count covers all records even though the scene
    // loads only three models, and kind 10 with no records still reaches the running state.
    for (const auto& [kind, records] : {std::pair{0, 6}, std::pair{6, 9}, std::pair{7, 4}, std::pair{10, 0}}) {
        SCOPED_TRACE(kind);
        PlayScene::Start(12);  // story scene 12: only three models load
        CBgCtrl* bg = MakeBuilt(kind);
        stepper.Step(1);
        CBgStage* stage = bg->GetStageTask();
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->GetState(), CBgStage::kRunning);
        EXPECT_EQ(stage->GetModelCount(), records);
        // The stage task is still there after the kill, until the step at the end of the loop
        // reaps it, so its state has to be read before that step.
        bg->Kill();
        stage->Prepare();  // as the phase would before the reap
        EXPECT_EQ(stage->GetState(), CBgStage::kIdle);
        stepper.Step(1);
    }
}

}  // namespace
