// The boss statue and its three parts on the sample bank 464 (the body a
// box of 20 by 40, part 0 left of it, part 1 on top, part 2 right), and the
// factory's lift board on 469: models by the parts destroyed, the blast of
// part 1, shots on the body, the lift's floor and the offset it hands its
// linked cover, and the records both refuse.
#include <gmock/gmock.h>

#include "game/stage/gim_factory_props.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_statue.h"
#include "graphics/xg_math.h"
#include "tests/game/stage/prop_fixture.h"

namespace {

// Kept at file scope because the query below is a plain function with no context of its own; the
// lift fixture resets it before each test.
xgMatrix g_Floor;
const xgMatrix* Floor(int32_t) { return &g_Floor; }

class StatueTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(464));
    }
    // Places a statue from a base block and a block with its hit points. The default of 90 makes
    // one shot of 90 exactly enough to destroy a part. The statue is returned even if its parts
    // are not running after 6 steps, with the failure recorded.
    CGimStatue* MakeStatue(int32_t hp = 90) {
        auto* statue = Place<CGimStatue>("CGimStatue", {Base(), ToolMxePumpBlockBytes({hp})});
        // EXPECT and not ASSERT, because gtest's fatal checks can't be used in a function that
        // returns a value.
        EXPECT_NE(statue, nullptr);
        if (!statue) return nullptr;
        // Loaded, parts made, their colliders made, running.
        EXPECT_TRUE(stepper.StepUntil([&] { return statue->GetPart(2) && statue->GetPart(2)->GetStep() == 2; }, 6));
        return statue;
    }
};

TEST_F(StatueTest, PartsTakeTheStatuesHitPointsAndTheBlockRaisesItsWorldPoint) {
    CGimStatue* statue = MakeStatue(90);
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(statue->GetModelNo(), GIM_STATUE_MODEL);
    EXPECT_EQ(statue->GetTypeId(), GIM_STATUE_TYPE);
    Frame();  // the parts' first running frame shows them
    for (int32_t i = 0; i < GIM_STATUE_PARTS; ++i) {
        // The 90 is not shared out: each part gets the full amount as its own.
        EXPECT_EQ(statue->GetPart(i)->GetHp(), 90) << i;
        EXPECT_EQ(statue->GetPart(i)->GetParam176(), GIM_STATUE_BLAST_DAMAGE) << i;
        EXPECT_EQ(statue->GetPart(i)->GetVisible(), 1) << i;
    }
    // The offset of 4 bytes skips the x float and reads y.
    EXPECT_EQ(GimBlockFloat(statue->GetParamBlock(), GIM_PARAM_WORLD_POSITION + 4), 20.0f);
}

TEST_F(StatueTest, DestroyingPartsZeroAndTwoHidesTheirNodesUnderTheDamagedModel) {
    CGimStatue* statue = MakeStatue();
    ASSERT_NE(statue, nullptr);
    // The first number is the x of the shot: -16 meets part 0 on the left, and 90 takes it to
    // exactly 0. The hit is applied in the frame that follows.
    ASSERT_TRUE(Shoot(-16.0f, 0.0f, 90.0f));
    Frame();
    EXPECT_EQ(statue->IsDamaged(), 1);
    EXPECT_EQ(statue->GetModelNo(), GIM_STATUE_DAMAGED_MODEL);
    // Part 2 stands on the right and gets 100, more than its 90, which must end the same way as an
    // exact kill.
    ASSERT_TRUE(Shoot(16.0f, 0.0f, 100.0f));
    Frame();
    EXPECT_EQ(statue->GetModelNo(), GIM_STATUE_DAMAGED_MODEL);
    // Nodes are numbered one above the parts: parts 0 and 2 hide nodes 1 and 3, and node 2 stays
    // for part 1.
    EXPECT_THAT((std::vector<int32_t>{statue->IsNodeHidden(1), statue->IsNodeHidden(2), statue->IsNodeHidden(3)}),
                testing::ElementsAre(1, 0, 1));
    EXPECT_EQ(statue->GetPart(0)->GetHitMarker(), 2);
    EXPECT_EQ(statue->GetPart(2)->GetHitMarker(), 2);
    EXPECT_EQ(statue->GetPart(1)->GetHitMarker(), 0);
    // The statue stands: its hit points, its sight and no blast.
    EXPECT_EQ(statue->GetHp(), 90);
    EXPECT_EQ(statue->GetVisible(), 1);
    EXPECT_EQ(statue->IsBroken(), 0);
    EXPECT_TRUE(ChildrenOf<CGimAreaDamage>(statue->GetPart(0)).empty());
    EXPECT_EQ(CountSound(GIM_STATUE_PART_SOUND), 2u);
}

TEST_F(StatueTest, DestroyingPartOneFirstBlastsAndTheOtherPartsFollowNextFrame) {
    CGimStatue* statue = MakeStatue();
    ASSERT_NE(statue, nullptr);
    // At x 0 the shot meets part 1, and its loss takes the whole statue down within the same
    // frame.
    ASSERT_TRUE(Shoot(0.0f, 0.0f, 90.0f));
    Frame();
    CGimStatuePart* keystone = statue->GetPart(1);
    EXPECT_EQ(statue->GetHp(), 0);
    EXPECT_EQ(statue->GetVisible(), 0);
    EXPECT_EQ(statue->IsBreakable(), 0);
    EXPECT_EQ(statue->GetShotCollider(), nullptr);
    const std::vector<CGimAreaDamage*> blasts = ChildrenOf<CGimAreaDamage>(keystone);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->GetDamage(), uint32_t(GIM_STATUE_BLAST_DAMAGE));
    EXPECT_EQ(blasts[0]->GetDamageType(), GIM_STATUE_BLAST_TYPE);
    EXPECT_EQ(blasts[0]->GetRadius(), 21.0f);
    EXPECT_EQ(statue->IsNodeHidden(2), 1);
    Frame();
    EXPECT_EQ(statue->GetPart(0)->GetHitMarker(), 2);
    EXPECT_EQ(statue->GetPart(2)->GetHitMarker(), 2);
    EXPECT_EQ(statue->GetPart(0)->GetHp(), 90);  // they fall, not worn
    // Part 1 at nothing is worn past a third: the broken model, for good.
    EXPECT_EQ(statue->IsBroken(), 1);
    EXPECT_EQ(statue->GetModelNo(), GIM_STATUE_BROKEN_MODEL);
}

TEST_F(StatueTest, TheBrokenModelComesAtAThirdOfPartOneAndTheDamagedOneNeverReplacesIt) {
    struct Case {
        const char* name;
        float damage;
        int32_t broken;
    };
    // 90 / 3 + 0.5: 31 left is not yet a third, 30 is.
    for (const Case& c : {Case{"31 left", 59.0f, 0}, Case{"30 left", 60.0f, 1}}) {
        SCOPED_TRACE(c.name);
        CGimStatue* statue = MakeStatue();
        ASSERT_NE(statue, nullptr);
        ASSERT_TRUE(Shoot(0.0f, 0.0f, c.damage));
        Frame(2);
        EXPECT_EQ(statue->IsBroken(), c.broken);
        EXPECT_EQ(statue->IsDamaged(), 0);
        EXPECT_EQ(statue->GetModelNo(), c.broken ? GIM_STATUE_BROKEN_MODEL : GIM_STATUE_MODEL);
        // Part 0 goes next. With 31 left on part 1 the statue turns to the damaged model, with 30
        // left it keeps the broken one, and node 1 is hidden in both cases.
        ASSERT_TRUE(Shoot(-16.0f, 0.0f, 90.0f));
        Frame();
        EXPECT_EQ(statue->GetModelNo(), c.broken ? GIM_STATUE_BROKEN_MODEL : GIM_STATUE_DAMAGED_MODEL);
        EXPECT_EQ(statue->IsNodeHidden(1), 1);
        EXPECT_EQ(statue->GetHp(), 90);
        // Shots are picked by position and both statues stand at the same point, so nothing of the
        // first may remain when the second is shot.
        delete statue->GetParent();
        CCollShot::OnDestroy();
    }
}

TEST_F(StatueTest, ShotsOnTheBodyChangeNoHitPoints) {
    CGimStatue* statue = MakeStatue();
    ASSERT_NE(statue, nullptr);
    // 500 is far above 90, so unchanged hit points show that a hit on the body is not counted at
    // all, rather than too weak.
    ASSERT_TRUE(Shoot(8.0f, 8.0f, 500.0f));  // beside part 1, on the body
    Frame();
    EXPECT_EQ(statue->GetHp(), 90);
    EXPECT_EQ(statue->IsBreakable(), 1);
    EXPECT_EQ(statue->GetModelNo(), GIM_STATUE_MODEL);
    for (int32_t i = 0; i < GIM_STATUE_PARTS; ++i) {
        EXPECT_EQ(statue->GetPart(i)->GetHp(), 90) << i;
        EXPECT_EQ(statue->GetPart(i)->GetHitMarker(), 0) << i;
    }
}

TEST_F(StatueTest, StatueLiftRingAndBeltRecordsOutOfShapeAreRefusedWithOneMessage) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> blocks;
        const char* said;
    };
    const std::vector<uint8_t> base = Base(), hp = ToolMxePumpBlockBytes({10});
    // Each record has one thing wrong: the statue and the lift take exactly two blocks, so one and
    // three fail, while the ring and the belt have two blocks but a variant out of range.
    const Case cases[] = {
        {"CGimStatue", {base}, "parameter blocks"},
        {"CGimStatue", {base, hp, hp}, "parameter blocks"},
        {"CGimLiftBoard", {base}, "parameter blocks"},
        {"CGimLiftBoard", {base, hp, base}, "parameter blocks"},
        {"CGimFactoryRing", {base, Own(10, 12)}, "variant 12"},
        {"CGimFactoryBelt", {base, Own(10, 12)}, "variant 12"},
        {"CGimFactoryBelt", {base, Own(10, -1)}, "variant -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.blocks.size());
        testkit::PrintCapture capture;
        // A refused record must leave nothing behind in the manager's count.
        const int32_t before = CGimMgr::GetCount();
        EXPECT_EQ(PlaceEntity(c.name, c.blocks), nullptr);
        EXPECT_EQ(CGimMgr::GetCount(), before);
        EXPECT_EQ(capture.CountLines(c.name), 1);
        EXPECT_EQ(capture.CountLines(c.said), 1);
    }
}

class LiftTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(469));
        xgMatrixUnit(&g_Floor);
        const xgVec3 by{0.0f, 0.0f, 30.0f, 1.0f};
        // The floor is moved along z only, so its effect can be told from the lift's own x of 10.
        xgMatrixSetTranslation(&g_Floor, &by);
        static const SPlayRootQueries queries{nullptr, nullptr, &Floor, nullptr, nullptr};
        PlayRootSetQueries(&queries);
    }
};

TEST_F(LiftTest, TheLinkedCoverGetsTheOffsetEveryFrameAndTheBoardRidesFloorOne) {
    auto* lift = Place<CGimLiftBoard>("CGimLiftBoard", {Base(10.0f, 0.0f), ToolMxePumpBlockBytes({10})});
    ASSERT_NE(lift, nullptr);
    // The link is made by the cover's key, so the cover is registered before the link is set.
    TestCover* cover = Register(MakeCover());
    lift->SetLink(int32_t(cover->GetKey()));
    ASSERT_TRUE(stepper.StepUntil([&] { return lift->GetStep() == 2; }, 5));
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const xgVec3 moved{5.0f, 6.0f, 7.0f, 1.0f};
        // The point is spoilt anew before each frame, so reading 0, 0, 0, 1 afterwards proves that
        // the lift writes it every frame and not just once.
        cover->SetLinkPoint(&moved);
        Frame();
        const xgVec3& point = cover->GetLinkPoint();
        EXPECT_EQ(point.x, 0.0f);
        EXPECT_EQ(point.y, 0.0f);
        EXPECT_EQ(point.z, 0.0f);
        EXPECT_EQ(point.w, 1.0f);
    }
    xgVec3 at;
    xgMatrixGetTranslation(&at, lift->GetMatrix());
    // x comes from the record and z from the floor: 10 + 0 and 0 + 30.
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.z, 30.0f);
    delete cover;
}

TEST_F(LiftTest, AtZeroHitPointsOnlyTheBaseRuleActs) {
    auto* lift = Place<CGimLiftBoard>("CGimLiftBoard", {Base(), ToolMxePumpBlockBytes({10})});
    ASSERT_NE(lift, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return lift->GetStep() == 2; }, 5));
    EXPECT_EQ(lift->IsBreakable(), 1);
    Frame();  // its colliders follow the floor from its first running frame
    // The aim is at z 30, where the floor has carried the colliders.
    ASSERT_TRUE(Shoot(0.0f, 30.0f, 15.0f));
    Frame();
    // Hit points are not cut off at zero: 10 - 15 gives -5.
    EXPECT_EQ(lift->GetHp(), -5);
    EXPECT_EQ(lift->WasHit(), 1);
    EXPECT_EQ(lift->IsBreakable(), 0);  // the base's rule
    // Nothing of its own: it stands, blocks and takes shots as before.
    Frame(3);
    EXPECT_EQ(lift->GetStep(), 2);
    EXPECT_EQ(lift->GetVisible(), 1);
    EXPECT_NE(lift->GetShotCollider(), nullptr);
    EXPECT_NE(lift->GetStageCollider(), nullptr);
    EXPECT_TRUE(Shoot(0.0f, 30.0f, 1.0f));
    EXPECT_THAT(Sounds(), testing::IsEmpty());
}

}  // namespace
