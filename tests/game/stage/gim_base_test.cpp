/*
 * Exercises what stage gimmicks share: taking damage, reading body touches and collider contacts,
 * creating colliders from bank entries, probing the floor and turning see-through. Each test
 * builds gimmicks with the fixture's MakeGim, sets them up through chained setters such as Hp,
 * Slot and Bank, then calls a single step directly and reads back the state, so no frame loop
 * runs. Contacts reach a gimmick either through the body world, by way of TouchRig, or by being
 * planted on a collider as a property. Banks, fighters, cameras and play root queries are shared
 * state, so they must be in place before the step that reads them.
 */
#include <gmock/gmock.h>

#include "game/fighter/zp.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"
#include "tools/coll_mesh_writer.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// --- Damage -----------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // Goes to SetMarked; with 0, ApplyDamage leaves both the hit points and the breakable flag
    // alone.
    int32_t mark;
    int32_t fighterSlot;  // -1: the attacker is no fighter
    int32_t gimSlot;
    int32_t hp;
    float damage;
    int32_t hpAfter;
    int32_t breakableAfter;
};

// Damage loses its fraction toward zero, so 2.9 takes 2 from 10 and -2.9 adds 2. An attacker of
// the gimmick's own slot can weaken it but not finish it: 4.5 on 5 hit points takes 4 and leaves
// 1, while 5.0 or 7.5 is dropped whole rather than cut down to fit.
TEST_F(GimTest, DamageTruncatesSparesTheOwnSlotsCoverAndStopsWhileUnmarked) {
    const DamageCase cases[] = {
        {"2.9 lowers by 2", 1, -1, 0, 10, 2.9f, 8, 1},
        {"-2.9 raises by 2", 1, -1, 0, 10, -2.9f, 12, 1},
        {"to zero clears breakable", 1, -1, 0, 5, 5.0f, 0, 0},
        {"own slot, hit = HP: nothing", 1, 1, 1, 5, 5.0f, 5, 1},
        {"own slot, hit > HP: nothing", 1, 1, 1, 5, 7.5f, 5, 1},
        {"own slot, weaker hit counts", 1, 1, 1, 5, 4.5f, 1, 1},
        {"other slot, hit = HP breaks", 1, 2, 1, 5, 5.0f, 0, 0},
        {"mark 0: nothing", 0, -1, 0, 5, 3.0f, 5, 1},
        {"mark 0, own slot weak: nothing", 0, 1, 1, 5, 1.0f, 5, 1},
    };
    TestZp* fighter1 = MakeZp(Participant(0, 0, 1));
    TestZp* fighter2 = MakeZp(Participant(1, 1, 2));
    ASSERT_NE(fighter1, nullptr);
    ASSERT_NE(fighter2, nullptr);
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gimmick for each row, since a row that reaches zero also clears the breakable flag
        // and would spoil the next one.
        TestGim* gim = MakeGim();
        gim->Hp(c.hp).Slot(c.gimSlot);
        gim->SetMarked(c.mark);
        // The table names attackers by slot, but ApplyDamage takes a uid, so the slot is turned
        // into the uid of the matching fighter; 0 stands for an attacker that is no fighter.
        const uint32_t attacker = c.fighterSlot == 1 ? fighter1->GetUid() : c.fighterSlot == 2 ? fighter2->GetUid() : 0;
        gim->ApplyDamage(gim->HpWord(), c.damage, attacker);
        EXPECT_EQ(gim->GetHp(), c.hpAfter);
        EXPECT_EQ(gim->IsBreakable(), c.breakableAfter);
    }
}

// --- Touches -------------------------------------------------------------------------

// A sphere body shape at the origin registered in the body world; a query
// sphere thrown at it carries the part code as its damage type.
struct TouchRig {
    // Registers the shape but has no destructor to undo it. A test must either hand the shape to a
    // gimmick with SetBodyShape or unregister and delete it itself.
    TouchRig() {
        shape = CCollBodyShape::CreateAt(&origin, 5.0f);
        CCollBody::Register(shape);
    }
    // The query sphere has radius 1 and the shape radius 5. At the origin they overlap; at x 100 a
    // gap of 94 remains, so a false touch stands for a frame in which nobody is there.
    void Touch(bool touching, int32_t part, float damage = 1.0f) {
        SCollQuery query;
        query.Set(0, damage, part, 0);
        const xgVec3 far{100.0f, 0.0f, 0.0f, 1.0f};
        CCollBody::TestAll(touching ? &origin : &far, 1.0f, &query);
    }
    xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
    CCollBodyShape* shape = nullptr;
};

TEST_F(GimTest, TheSameToucherCountsOnFramesOneAndThreeNotTwo) {
    TouchRig rig;
    TestGim* gim = MakeGim();
    gim->Type(1).Hp(10);
    gim->SetBodyShape(rig.shape);  // the gimmick owns and releases it
    // Each row is the count returned and the hit points left. The touch does 1 damage, so 10 falls
    // to 9 on frame 1, holds on frame 2, falls to 8 on frame 3 and holds on frame 4.
    const int32_t expected[4][2] = {{1, 9}, {0, 9}, {1, 8}, {0, 8}};
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame + 1);
        rig.Touch(true, 3);
        EXPECT_EQ(gim->ProcessBodyHits(), expected[frame][0]);
        EXPECT_EQ(gim->GetHp(), expected[frame][1]);
    }
    // No touch, then a touch: counts at once.
    rig.Touch(false, 3);
    EXPECT_EQ(gim->ProcessBodyHits(), 0);
    rig.Touch(true, 3);
    EXPECT_EQ(gim->ProcessBodyHits(), 1);
    // Three touches have counted by now, at frames 1 and 3 and after the gap, which takes 10 down
    // to 7.
    EXPECT_EQ(gim->GetHp(), 7);
}

TEST_F(GimTest, TouchesNeedHitPointsAndAShape) {
    TouchRig rig;
    TestGim* gim = MakeGim();
    gim->Type(1).Hp(0);
    EXPECT_EQ(gim->ProcessBodyHits(), 0);  // no shape
    // Part 3 on a type 1 gimmick counts in the test above, so with the shape in place it is the
    // zero hit points that stop this touch.
    gim->SetBodyShape(rig.shape);
    rig.Touch(true, 3);
    EXPECT_EQ(gim->ProcessBodyHits(), 0);  // HP 0
    EXPECT_EQ(gim->GetHp(), 0);
}

struct PartCase {
    int32_t type;
    int32_t part;
    int32_t counts;
};

// The type decides which part codes may hurt. Among the codes tried, type 4 accepts 5 but not 4 or
// 15, type 2 accepts 0 and 5 but not 15, and type 5 refuses all three of its codes, while types 1
// and 38 do accept 15.
TEST_F(GimTest, PartChecksGoByType) {
    const PartCase cases[] = {
        {4, 5, 1},  {4, 4, 0},  {4, 15, 0}, {2, 15, 0}, {2, 0, 1},  {2, 5, 1},   {5, 5, 0},  {5, 15, 0},
        {5, 0, 0},  {1, 15, 1}, {1, 0, 1},  {43, 15, 0}, {43, 1, 1}, {38, 15, 1}, {9, 5, 0}, {0, 5, 0},
    };
    TouchRig rig;
    for (const PartCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " part " << c.part);
        TestGim* gim = MakeGim();
        gim->Type(c.type).Hp(10);
        // The touch has to come first: IsDamageablePart is given only the shape, so it reads the
        // part code from the contact recorded there.
        rig.Touch(true, c.part);
        EXPECT_EQ(gim->IsDamageablePart(rig.shape), c.counts);
        // The shape and the hit point word are passed in, so the gimmick is checked against a
        // shape it does not own.
        EXPECT_EQ(gim->ProcessBodyHitsOf(rig.shape, gim->HpWord()), c.counts);
        EXPECT_EQ(gim->GetHp(), c.counts ? 9 : 10);
    }
    EXPECT_EQ(MakeGim()->IsDamageablePart(nullptr), 0);
    // No gimmick took this shape over, so the test releases it, leaving the body world before the
    // memory goes.
    CCollBody::Unregister(rig.shape);
    delete rig.shape;
}

// --- Target check ----------------------------------------------------------------------

struct TargetCase {
    int32_t type, hp, state, expected;
};

// For the target types, 1 to 30 hit points are enough in state 0, so 30 counts and 31 does not.
// State 2 counts whatever the hit points, even at 31 or 0. Type 3 is no target type and fails in
// state 2 as well.
TEST_F(GimTest, TargetTypesCountFromThirtyHitPointsDownOrInStateTwo) {
    const TargetCase cases[] = {
        {1, 31, 0, 0}, {1, 31, 2, 1}, {1, 30, 0, 1}, {1, 1, 0, 1},  {1, 0, 0, 0},  {1, -1, 1, 0},
        {2, 5, 0, 1},  {12, 0, 2, 1}, {20, 30, 0, 1}, {24, 1, 0, 1}, {3, 5, 0, 0}, {3, 5, 2, 0},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " hp " << c.hp << " state " << c.state);
        TestGim* gim = MakeGim();
        gim->Type(c.type).Hp(c.hp).State(c.state);
        EXPECT_EQ(gim->IsTargetType(), c.expected);
    }
}

// --- Contacts and hit effects ------------------------------------------------------------

struct EffectCase {
    const char* name;
    int32_t charaType;  // of the fighter at side 0; -1: none there
    int32_t attribute;
    int32_t gimBank;
    // A bank of -1 is not the same as 0: the task is still created, but carries -1 as both bank
    // and item.
    int32_t bank, item;  // bank 0: nothing spawned
    uint32_t sound;
};

// The fighter's character type selects a row and the contact's attribute an item in it; type 9
// uses row 7. Attribute 3 ignores the row and goes by the gimmick's own bank: 467 and 477 give an
// effect with a sound, 474 gives nothing.
TEST_F(GimTest, HitEffectsFollowTheAttackersRowAndTheContactsAttribute) {
    const EffectCase cases[] = {
        {"row 2 attribute 1", 2, 1, 474, 466, 15, 0},
        {"row 2 attribute 2", 2, 2, 474, 466, 12, 0},
        {"row 2 attribute 10", 2, 10, 474, 466, 12, 0},
        {"row 2 attribute 7", 2, 7, 474, 466, 9, 0},
        {"row 3 attribute 1", 3, 1, 474, 466, 14, 0},
        {"row 0 attribute 7", 0, 7, 474, 466, 10, 0},
        {"type 9 is row 7", 9, 2, 474, 466, 13, 0},
        {"attribute 11 shows nothing", 2, 11, 474, -1, -1, 0},
        {"attribute 5", 2, 5, 474, 466, 13, 0},
        {"attribute 3 on bank 467", 2, 3, 467, 467, 4, 0x80002778u},
        {"attribute 3 on bank 477", 2, 3, 477, 477, 1, 0x80057664u},
        {"attribute 3 elsewhere: nothing", 2, 3, 474, 0, 0, 0},
        {"no fighter at side 0: nothing", -1, 1, 474, 0, 0, 0},
    };
    // The common hit effects play; banks 467 and 477 have no holder here, so
    // their tasks show nothing.
    ASSERT_NO_FATAL_FAILURE(CacheEffects(466));
    const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(10.0f, 0));
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sounds().clear();
        TestZp* fighter = nullptr;
        if (c.charaType >= 0) {
            SZpParticipant p = Participant(0, 0, 1);
            p.charaType = c.charaType;
            // The fighter must exist before the contact is processed, because the effect row is
            // taken from whoever is at side 0.
            fighter = MakeZp(p);
            ASSERT_NE(fighter, nullptr);
        }
        TestGim* gim = MakeGim();
        gim->Bank(c.gimBank).Hp(10);
        collfix::Block block(bytes);
        CCollNode* collider = CCollNode::Create(block.Mesh(), block.Size());
        ASSERT_NE(collider, nullptr);
        SShotRecord shot = collfix::Shot(0, 0);
        shot.damage = 2.0f;
        SCollHit hit{};
        hit.attribute = c.attribute;
        hit.point = xgVec3{1.0f, 2.0f, 3.0f, 1.0f};
        SCollProperty p;
        CollPropertyClear(&p);
        // The contact is planted by hand instead of being found by a shot test: pointer carries
        // the shot record and pointer2 the hit. Both are locals of this pass and stay in scope
        // until the collider is deleted.
        p.pointer = &shot;
        p.pointer2 = &hit;
        ASSERT_EQ(collider->SetProperty(0, &p), 1);
        EXPECT_EQ(gim->ProcessColliderHits(collider), 1);
        // The 2.0 damage lands in every row, 10 to 8, including those where no effect appears.
        EXPECT_EQ(gim->GetHp(), 8);
        EXPECT_EQ(gim->GetHitPosition().y, 2.0f);
        // The hit's effect task lives under the gimmick until its first Main.
        const std::vector<CGimEffectTask*> effects = EffectsUnder(gim);
        if (c.bank == 0) {
            EXPECT_THAT(effects, IsEmpty());
        } else {
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->GetBank(), c.bank);
            EXPECT_EQ(effects[0]->GetItem(), c.item);
            EXPECT_EQ(effects[0]->GetMode(), 1);
            EXPECT_EQ(effects[0]->GetLife(), -1.0f);
            EXPECT_EQ(effects[0]->GetAngles()[1], 0);
            // Only bank 466 was cached above, so only its tasks start; those with 467, 477 or -1
            // exist without starting.
            EXPECT_EQ((effects[0]->GetStatus() & GAME_TASK_STARTED) != 0, c.bank == 466);
        }
        if (c.sound)
            EXPECT_THAT(Sounds(), ElementsAre(c.sound));
        else
            EXPECT_THAT(Sounds(), IsEmpty());
        delete collider;
        delete gim;
        // A fighter left over would still occupy side 0 in the last row, which needs it empty.
        // There the pointer is null, and deleting null does nothing.
        delete fighter;
    }
}

TEST_F(GimTest, AColliderWithoutContactsDoesNothing) {
    TestGim* gim = MakeGim();
    gim->Hp(10);
    EXPECT_EQ(gim->ProcessColliderHits(static_cast<CCollNode*>(nullptr)), 0);
    const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(10.0f, 0));
    collfix::Block block(bytes);
    CCollNode* collider = CCollNode::Create(block.Mesh(), block.Size());
    // Starts at -1 so that the 0 found afterwards shows the call wrote it.
    int32_t count = -1;
    EXPECT_EQ(gim->ProcessColliderHitsAtAngles(collider, gim->HpWord(), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(gim->GetHp(), 10);
    delete collider;
}

// A fighter's shot on a gimmick's collider counts as a hit only when the
// gimmick says it is a shot target; a collider no listed gimmick owns never.
TEST_F(GimTest, AShotOnAGimmicksColliderCountsWhenTheGimmickIsAShotTarget) {
    LoadBank(474);
    // Registering lists the gimmick with the manager, which is how IsCountedTarget gets from a
    // collider to the gimmick that answers for it.
    TestGim* gim = Register(MakeGim());
    gim->Bank(474);
    ASSERT_EQ(gim->CreateShotCollider(237), 1);
    CCollShotTarget* part = gim->GetShotCollider();
    struct Case {
        int32_t shotTarget;
        int32_t counted;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        // The collider stays the same while the flag changes, so the answer must come from the
        // gimmick at the time of asking.
        gim->shotTarget = c.shotTarget;
        EXPECT_EQ(CZp::IsCountedTarget(part), c.counted) << c.shotTarget;
    }
    CGimMgr::Clear();  // unlisted: nobody answers for the part
    EXPECT_EQ(CZp::IsCountedTarget(part), 0);
    delete gim;
}

// --- Colliders ------------------------------------------------------------------------

TEST_F(GimTest, CollidersComeFromBankEntriesAndGoWithTheGimmick) {
    LoadBank(474);
    TestGim* gim = MakeGim();
    // The position is set before the colliders are created, which is why the shot collider already
    // stands at x 5 further down.
    gim->Bank(474).At(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(gim->CreateShotCollider(3), 0);  // no collision data there
    EXPECT_EQ(gim->GetShotCollider(), nullptr);
    EXPECT_EQ(gim->CreateStageCollider(-1, 0), 0);
    ASSERT_EQ(gim->CreateShotCollider(237), 1);
    ASSERT_EQ(gim->CreateBodyShape(238), 1);
    // The second argument is the shape's tag, read back below as 7.
    ASSERT_EQ(gim->CreateStageCollider(239, 7), 1);
    ASSERT_EQ(gim->CreateStageCollider16(240, 8), 1);
    EXPECT_EQ(CCollShot::GetCount(), 1);
    EXPECT_EQ(CCollBody::GetCount(), 1);
    EXPECT_EQ(CCollStage::GetCount(GIM_STAGE_GROUP_SIGHT), 1);
    EXPECT_EQ(CCollStage::GetCount(GIM_STAGE_GROUP_16), 1);
    int32_t tag = 0;
    EXPECT_EQ(CCollStageShape::GetTag(gim->GetStageCollider(), &tag), 1);
    EXPECT_EQ(tag, 7);
    EXPECT_EQ(gim->OwnsPart(gim->GetShotCollider()->GetKey()), 1);
    EXPECT_EQ(gim->OwnsPart(gim->GetCollider16()->GetKey()), 1);
    // OwnsPart answers for collider keys; the gimmick's own key is not one of its parts.
    EXPECT_EQ(gim->OwnsPart(gim->GetKey()), 0);
    EXPECT_EQ(gim->GetShotCollider()->GetPositionPtr()->x, 5.0f);

    // The world matrix carries every collider along.
    const xgVec3 t{1.0f, 2.0f, 3.0f, 1.0f};
    xgMatrixSetTranslation(gim->GetMatrix(), &t);
    // Copies the matrix translation (1, 2, 3) to the parts; each of the three is checked on a
    // different axis.
    gim->UpdatePartTransforms();
    EXPECT_EQ(gim->GetShotCollider()->GetPositionPtr()->z, 3.0f);
    EXPECT_EQ(gim->GetStageCollider()->GetPositionPtr()->y, 2.0f);
    EXPECT_EQ(gim->GetCollider16()->GetPositionPtr()->x, 1.0f);

    delete gim;
    EXPECT_EQ(CCollShot::GetCount(), 0);
    EXPECT_EQ(CCollBody::GetCount(), 0);
    EXPECT_EQ(CCollStage::GetCount(31), 0);
}

// --- Floor probe -----------------------------------------------------------------------

TEST_F(GimTest, FloorProbeFindsGroupOneAndOtherwiseAnswersZeroHeight) {
    collfix::Block block(ToolWriteCollMesh(ToolCollMeshSquare(10.0f, 0)));
    CCollStageShape* floor = CCollStageShape::Create(block.Mesh(), block.Size());
    ASSERT_NE(floor, nullptr);
    const xgVec3 at{0.0f, 5.0f, 0.0f, 1.0f};
    floor->SetPosition(&at);
    ASSERT_EQ(CCollStage::Register(1, floor), 1);
    struct Case {
        xgVec3 point;
        int32_t found;
        xgVec3 out;
    };
    // The floor lies at y 5 and the probe starts 100 above the point. From -50 it starts at 50 and
    // meets the floor; from -200 it starts at -100, already below it. A miss still copies x and z
    // and sets y to 0.
    const Case cases[] = {
        {{3.0f, 20.0f, 4.0f, 1.0f}, 1, {3.0f, 5.0f, 4.0f, 1.0f}},
        {{3.0f, -50.0f, 4.0f, 1.0f}, 1, {3.0f, 5.0f, 4.0f, 1.0f}},  // 100 above reaches it
        {{3.0f, -200.0f, 4.0f, 1.0f}, 0, {3.0f, 0.0f, 4.0f, 9.0f}},
        {{30.0f, 20.0f, -4.0f, 1.0f}, 0, {30.0f, 0.0f, -4.0f, 9.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        xgVec3 out{0.0f, 0.0f, 0.0f, 9.0f};
        EXPECT_EQ(CGimBase::FindFloorBelowPoint(&out, &c.point), c.found);
        EXPECT_NEAR(out.x, c.out.x, 1e-4f);
        EXPECT_NEAR(out.y, c.out.y, 1e-4f);
        EXPECT_NEAR(out.z, c.out.z, 1e-4f);
        if (!c.found) {
            EXPECT_EQ(out.w, 9.0f);  // only the first three words
        }
    }
    TestGim* gim = MakeGim();
    gim->At(-2.0f, 7.0f, 1.0f);
    // This form probes from the gimmick's own position, here (-2, 7, 1).
    xgVec3 out{};
    EXPECT_EQ(gim->FindFloorBelow(&out), 1);
    EXPECT_NEAR(out.y, 5.0f, 1e-4f);
    CCollStage::Unregister(1, floor);
    delete floor;
}

// --- Queries ------------------------------------------------------------------------------

TEST_F(GimTest, WorldPositionIsThePlacementPointOnTheSlotsFloor) {
    TestGim* gim = MakeGim();
    gim->Slot(2);
    const float point[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    std::memcpy(static_cast<uint8_t*>(gim->GetParamBlock()) + GIM_PARAM_WORLD_POSITION, point, sizeof point);
    // Without a play root the floor does not move it.
    const xgVec3* w = gim->GetWorldPosition();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x, 1.0f);
    EXPECT_EQ(w->z, 3.0f);
    // Floor 2 raised by 10.
    static xgMatrix s_Floor;
    // The matrix is static so that the query below, a lambda without captures and so usable as a
    // plain function pointer, can return its address.
    xgMatrixUnit(&s_Floor);
    const xgVec3 up{0.0f, 10.0f, 0.0f, 1.0f};
    xgMatrixSetTranslation(&s_Floor, &up);
    static const SPlayRootQueries queries = {
        nullptr, nullptr, [](int32_t n) -> const xgMatrix* { return n == 2 ? &s_Floor : nullptr; }, nullptr,
        nullptr};
    PlayRootSetQueries(&queries);
    // The slot picks the floor: for slot 2 the placement height 2 plus the raise of 10 gives 12.
    // Slot 1 gets a null matrix from the query, so its point stays at 2.
    EXPECT_EQ(gim->GetWorldPosition()->y, 12.0f);
    gim->Slot(1);
    EXPECT_EQ(gim->GetWorldPosition()->y, 2.0f);
    EXPECT_EQ(MakeGim()->GetWorldPosition()->w, 0.0f);  // a zero block: w 0 stays 0
}

TEST_F(GimTest, StartValuesAndSmallOperations) {
    TestGim* a = MakeGim();
    TestGim* b = MakeGim();
    EXPECT_NE(a->GetKey(), b->GetKey());
    EXPECT_EQ(a->GetHp(), -1);
    EXPECT_EQ(a->GetMaxHp(), -1);
    EXPECT_EQ(a->IsMarked(), 1);
    EXPECT_EQ(a->GetVisible(), 1);
    EXPECT_EQ(a->IsBreakable(), 1);
    EXPECT_EQ(a->GetAlpha(), 1.0f);
    EXPECT_EQ(a->GetRadius(), 16.0f);
    EXPECT_EQ(a->GetHideType(), 25);
    EXPECT_EQ(a->GetHideWord(), 2);
    // The same pointer, not just equal values, so the hide point moves with the gimmick.
    EXPECT_EQ(a->GetHidePoint(), a->GetPosition());
    EXPECT_EQ(a->GetMatrix()->m[0], 1.0f);
    EXPECT_EQ(a->IsPaused(), 0);
    a->SetPaused(1);
    EXPECT_EQ(a->IsPaused(), 1);
    a->SetActive(1);
    EXPECT_EQ(a->IsActive(), 1);
    a->SetWord(GIM_PARAM_176, 50);
    a->SetWord(GIM_PARAM_180, 9);
    EXPECT_EQ(a->GetParam176(), 50);
    EXPECT_EQ(a->GetParam180(), 9);
    // The bank: 4 until ready, then 2.
    a->Bank(474);
    // Both answers are nonzero, so callers must compare with 2 and not treat the result as true or
    // false.
    EXPECT_EQ(a->IsLoaded(), 4);
    LoadBank(474);
    EXPECT_EQ(a->IsLoaded(), 2);
    EXPECT_NE(a->GetBankItem(237), nullptr);
    // Without a camera nothing is in front of it, and see-through stays off.
    EXPECT_EQ(a->IsInFrontOfCamera(a->GetPosition()), 0);
    EXPECT_EQ(a->UpdateSeeThrough(), 0);
    EXPECT_EQ(a->IsSeeThrough(), 0);
}

}  // namespace

namespace {

// Kept at file level so that the captureless query lambda can return it.
XgCamera* g_SeeThroughCamera = nullptr;

// See-through: the group-2 stage collider between the viewed fighter (at
// the origin) and the main camera (at (0, 1, 100), low enough that the
// prop-sized collider halfway lies on the line of sight).
TEST_F(GimTest, SeeThroughWhileTheStageColliderHidesTheViewedFighter) {
    LoadBank(474);
    CCameraMgr::Create();
    // Runs even when an ASSERT leaves the test early. The queries are cleared first, so that
    // nothing can ask for the camera once its manager is destroyed.
    struct Cleanup {
        ~Cleanup() {
            PlayRootSetQueries(nullptr);
            CCameraMgr::Destroy();
        }
    } cleanup;
    g_SeeThroughCamera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    const xgVec3 eye{0.0f, 1.0f, 100.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
    xgCameraSetPositionTarget(g_SeeThroughCamera, &eye, &target);
    static const SPlayRootQueries queries = {nullptr, nullptr, nullptr, [] { return g_SeeThroughCamera; }, nullptr};
    PlayRootSetQueries(&queries);
    ASSERT_NE(MakeZp(Participant(0, 0, 1)), nullptr);
    struct Case {
        float x, z;
        int32_t hidden;
    };
    // The sight line drops from y 1 at z 100 to 0 at the origin, so halfway, at z 50, it passes at
    // y 0.5 and meets the collider. At x 100 the wall is off to the side, and at z -50 it is
    // behind the fighter.
    for (const Case& c : {Case{0.0f, 50.0f, 1}, Case{100.0f, 50.0f, 0}, Case{0.0f, -50.0f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z);
        TestGim* wall = MakeGim();
        wall->Bank(474).At(c.x, 0.0f, c.z);
        EXPECT_EQ(wall->UpdateSeeThrough(), 0);  // no stage collider yet
        ASSERT_EQ(wall->CreateStageCollider(239, 0), 1);
        EXPECT_EQ(wall->UpdateSeeThrough(), c.hidden);
        EXPECT_EQ(wall->IsSeeThrough(), c.hidden);
        // The alpha changes to 0.3 within the same UpdateSeeThrough call, without a gradual fade.
        EXPECT_EQ(wall->GetAlpha(), c.hidden ? 0.3f : 1.0f);
        delete wall;
    }
    // Without the viewed fighter nothing changes.
    CGimMgr::SetViewIndex(2);
    TestGim* wall = MakeGim();
    wall->Bank(474).At(0.0f, 0.0f, 50.0f);
    ASSERT_EQ(wall->CreateStageCollider(239, 0), 1);
    // The wall stands where it hid the fighter in the first case, so the 0 here comes from the
    // view index alone.
    EXPECT_EQ(wall->UpdateSeeThrough(), 0);
    EXPECT_EQ(wall->GetAlpha(), 1.0f);
}

}  // namespace
