// The Japan stage's props and table on the sample bank 472: bottles, dishes
// and chairs broken by shots and bumps, the table that tips when its linked
// cover's type changes, and the fallen table's pieces.
#include <gmock/gmock.h>

#include "game/stage/gim_japan_props.h"
#include "game/stage/gim_table.h"
#include "tests/game/stage/prop_fixture.h"

namespace {

// The fixture places props on bank 472. Ready brings a prop to its running step, the tests then
// bump or shoot it, and one Frame lets it answer before its state, sounds and effects are read.
class JapanPropTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(472));
        CAvpDiamanteCache::Add(472, 0, 1);  // the props' effects play and live a while
    }
    // Places a prop with its hit points and kind, then steps up to five frames until it reaches
    // step 2, where it runs. A prop that is late fails the test but is still returned, so the
    // caller must check for null alone.
    template <class T>
    T* Ready(const std::string& name, int32_t hp, int32_t kind, float x = 0.0f) {
        T* prop = Place<T>(name, {Base(x), Own(hp, kind)});
        EXPECT_NE(prop, nullptr);
        if (prop) EXPECT_TRUE(stepper.StepUntil([&] { return prop->GetStep() == 2; }, 5));
        return prop;
    }
    // A breaking bottle may play either of two sounds, so the tests count the sum and do not
    // depend on which one was picked.
    static size_t BottleSounds() { return CountSound(GIM_BOTTLE_SOUND_A) + CountSound(GIM_BOTTLE_SOUND_B); }
};

TEST_F(JapanPropTest, ABottleBreaksAtZeroWithItsEffectAndASoundOnlyWhenShot) {
    struct Case {
        const char* name;
        bool bump;
        int32_t hp, damage;
        int32_t state, visible, hpAfter;
        size_t sounds, effects;
    };
    // Hit points are not clamped at zero: a bump of 5 on 2 leaves -3. Breaking sets state 2 and
    // hides the bottle, and a bump does so without a sound.
    const Case cases[] = {
        {"shot to zero", false, 2, 2, 2, 0, 0, 1, 1},
        {"bumped to zero", true, 2, 5, 2, 0, -3, 0, 1},
        {"shot with hit points left", false, 3, 1, 1, 1, 2, 0, 0},
        {"bumped with hit points left", true, 3, 1, 1, 1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sound log runs on through the cases, so it is emptied for the counts to belong to
        // this case alone.
        Sounds().clear();
        auto* bottle = Ready<CGimBottle>("CGimBottle", c.hp, 1);
        ASSERT_NE(bottle, nullptr);
        ASSERT_NE(bottle->GetShotCollider(), nullptr);
        if (c.bump)
            Bump(xgVec3{0.0f, 3.0f, 0.0f, 1.0f}, 3.0f, uint32_t(c.damage));
        else
            ASSERT_TRUE(Shoot(0.0f, 0.0f, float(c.damage)));
        Frame();
        EXPECT_EQ(bottle->GetState(), c.state);
        EXPECT_EQ(bottle->GetVisible(), c.visible);
        EXPECT_EQ(bottle->GetHp(), c.hpAfter);
        EXPECT_EQ(BottleSounds(), c.sounds);
        EXPECT_EQ(EffectsUnder(bottle).size(), c.effects);
        if (c.effects) EXPECT_EQ(EffectsUnder(bottle)[0]->GetItem(), GimBottleRow(1)->effect);
        // The shot collider goes exactly when the bottle disappears, so a broken bottle cannot be
        // hit again.
        EXPECT_EQ(bottle->GetShotCollider() == nullptr, c.visible == 0);
        // The parent takes its bottle with it. Otherwise the next case, placed at the same spot,
        // would share its shot or bump with this one.
        delete bottle->GetParent();
        Frame();
    }
}

TEST_F(JapanPropTest, DishKindsBreakTheirOwnWay) {
    // Kind 3 cannot be shot at all; kind 0 drops its broken piece; kind 1
    // shows its effect and stands again as the unshootable kind 2.
    auto* covering = Ready<CGimDish>("CGimDish", 1, 3, -30.0f);
    // The three dishes stand 30 units apart, so a shot at one x reaches one dish and the others
    // serve as controls.
    auto* plain = Ready<CGimDish>("CGimDish", 1, 0, 0.0f);
    auto* layered = Ready<CGimDish>("CGimDish", 1, 1, 30.0f);
    ASSERT_TRUE(covering && plain && layered);
    EXPECT_EQ(covering->GetShotCollider(), nullptr);
    EXPECT_EQ(covering->GetBodyShape(), nullptr);
    EXPECT_FALSE(Shoot(-30.0f, 0.0f, 10.0f));
    ASSERT_TRUE(Shoot(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(Shoot(30.0f, 0.0f, 1.0f));
    Frame();
    EXPECT_EQ(covering->GetHp(), 1);
    EXPECT_EQ(covering->GetVisible(), 1);
    EXPECT_EQ(plain->GetVisible(), 0);
    EXPECT_EQ(plain->GetState(), 2);
    // The kind itself is rewritten from 1 to 2 on the hit, which is why the dish stays visible but
    // loses its collider.
    EXPECT_EQ(layered->GetKind(), 2);
    EXPECT_EQ(layered->GetVisible(), 1);
    EXPECT_EQ(layered->GetShotCollider(), nullptr);
    ASSERT_EQ(EffectsUnder(layered).size(), 1u);
    EXPECT_EQ(EffectsUnder(layered)[0]->GetItem(), 0);
    EXPECT_TRUE(EffectsUnder(plain).empty());  // kind 0 has no effect
    EXPECT_FALSE(Shoot(30.0f, 0.0f, 1.0f));    // kind 2 now: nothing to hit
    // Neither broken dish makes a sound when shot. The dish sound belongs to the fall from a
    // tipping table.
    EXPECT_THAT(Sounds(), testing::IsEmpty());
}

TEST_F(JapanPropTest, AChairTakesShotsOnItsHitPointsAndABumpTakesThemAll) {
    // Without models (no graphics here) a chair has no break piece to show:
    // it breaks in its words only and stays in sight.
    struct Case {
        const char* name;
        bool bump;
        int32_t damage;
        int32_t hpAfter, state;
    };
    // A bump of 1 empties all 10 hit points, while a shot of 1 leaves 9. State 2 is reached at
    // zero either way.
    const Case cases[] = {
        {"bumped lightly", true, 1, 0, 2}, {"shot lightly", false, 1, 9, 1}, {"shot to zero", false, 10, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sounds().clear();
        auto* chair = Ready<CGimChair>("CGimChair", 10, 2);
        ASSERT_NE(chair, nullptr);
        ASSERT_NE(chair->GetStageCollider(), nullptr);  // its group-2 shape
        if (c.bump)
            Bump(xgVec3{0.0f, 5.0f, 0.0f, 1.0f}, 6.0f, uint32_t(c.damage));
        else
            ASSERT_TRUE(Shoot(0.0f, 0.0f, float(c.damage)));
        Frame();
        EXPECT_EQ(chair->GetHp(), c.hpAfter);
        EXPECT_EQ(chair->GetState(), c.state);
        // Even the chairs that reach state 2 stay silent here, because there is no break piece to
        // show.
        EXPECT_EQ(CountSound(GIM_CHAIR_BREAK_SOUND), 0u);
        delete chair->GetParent();
        Frame();
    }
}

TEST_F(JapanPropTest, AKindOutOfRangeIsToldOnceAndLeavesThePropInert) {
    struct Case {
        const char* name;
        int32_t kind;
    };
    // Each kind lies just outside its prop's range, two above the top and one below zero.
    for (const Case& c : {Case{"CGimBottle", 6}, Case{"CGimDish", -1}, Case{"CGimChair", 3}}) {
        SCOPED_TRACE(c.name);
        testkit::PrintCapture capture;
        // The three classes differ, so the prop is held through their shared base, which has all
        // that is checked here.
        auto* prop = Place<CGimJapanProp>(c.name, {Base(), Own(1, c.kind)});
        ASSERT_NE(prop, nullptr);
        // Four frames give the prop several chances to start. It must stay at step 0 and must not
        // repeat its message.
        Frame(4);
        EXPECT_EQ(prop->GetStep(), 0);
        EXPECT_EQ(prop->GetShotCollider(), nullptr);
        EXPECT_EQ(capture.CountLines(c.name), 1);
        delete prop->GetParent();
    }
}

TEST_F(JapanPropTest, TheTableTipsOnItsFirstRunningFrameOnlyForALinkedCoverNotOfType18) {
    struct Case {
        const char* name;
        bool linked;
        int32_t type;
        bool tips;
    };
    // Type 18 is the one linked type here that leaves the table standing. A table with no link
    // stays up whatever the type field of its row says.
    const Case cases[] = {{"no link", false, 0, false},
                          {"type 18", true, 18, false},
                          {"type 0", true, 0, true},
                          {"type 5", true, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sounds().clear();
        auto* table = Place<CGimTable>("CGimTable", {Base(), Own(30, 0)});
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->GetFlagA(), 1);  // linkable
        TestCover* cover = nullptr;
        if (c.linked) {
            // The link is stored as the cover's key, so the cover has to be registered before the
            // table can find it.
            cover = Register(MakeCover());
            cover->Type(c.type);
            table->SetLink(int32_t(cover->GetKey()));
        }
        ASSERT_TRUE(stepper.StepUntil([&] { return table->GetStep() == 2; }, 5));
        // Reaching step 2 does not tip the table yet. The linked cover is looked at on the next
        // frame, the first one that runs.
        EXPECT_EQ(table->IsTipping(), 0);
        // Set out by layout 0: the covering dish, a dish of kind 1 and
        // bottles of kinds 4 and 1 (falling by variants 0 and 1).
        ASSERT_NE(table->GetProp(3), nullptr);
        EXPECT_EQ(table->GetProp(0)->GetKind(), 3);
        EXPECT_EQ(table->GetProp(1)->GetKind(), 1);
        EXPECT_EQ(table->GetProp(2)->GetKind(), 4);
        EXPECT_EQ(static_cast<CGimBottle*>(table->GetProp(3))->GetFallVariant(), 1);
        Frame();
        EXPECT_EQ(table->IsTipping(), c.tips ? 1 : 0);
        EXPECT_EQ(CountSound(GIM_TABLE_TIP_SOUND), c.tips ? 1u : 0u);
        // 40 frames outlast the tip, so a table that tips has fallen by now and one that does not
        // has had ample time to show it.
        Frame(40);
        EXPECT_EQ(table->IsFallen(), c.tips ? 1 : 0);
        // The set-out props vanish together with the fall. On a standing table all four must still
        // be in sight.
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(table->GetProp(i)->GetVisible(), c.tips ? 0 : 1) << i;
        }
        // The covering dish and the top dish fall with their sound.
        EXPECT_EQ(CountSound(GIM_DISH_FALL_SOUND), c.tips ? 2u : 0u);
        EXPECT_EQ(table->GetPiece(2) != nullptr, c.tips);
        // Checked again after the long wait, so that a tip sound repeated during the fall would be
        // caught.
        EXPECT_EQ(CountSound(GIM_TABLE_TIP_SOUND), c.tips ? 1u : 0u);
        delete table->GetParent();
        // The cover does not hang under the table's parent and has to be deleted separately.
        if (cover) delete cover;
        Frame();
    }
}

TEST_F(JapanPropTest, TheFallenTablesPiecesTakeShotsWhileTheTableNeverBreaks) {
    auto* table = Place<CGimTable>("CGimTable", {Base(), Own(30, 9)});  // layout 9: only the covering dish
    ASSERT_NE(table, nullptr);
    TestCover* cover = Register(MakeCover());
    table->SetLink(int32_t(cover->GetKey()));
    // No type is set on this cover, and its default one tips the table. The bound of 60 frames
    // ends the wait if it does not.
    ASSERT_TRUE(stepper.StepUntil([&] { return table->IsFallen() == 1; }, 60));
    EXPECT_EQ(table->GetTipEnd(), 29.0f);
    EXPECT_EQ(table->GetProp(1), nullptr);
    Frame();
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(table->GetPiece(i)->GetStep(), 1) << i;
    CGimTablePiece* left = table->GetPiece(0);
    // A hit of 19 leaves the left piece with 1 of its 20 hit points, one short of breaking. The
    // middle piece keeps its full count, so the pieces do not share damage.
    ASSERT_TRUE(Shoot(-8.0f, 0.0f, 19.0f));
    Frame();
    EXPECT_EQ(left->GetHp(), 1);
    EXPECT_EQ(left->GetState(), 1);
    EXPECT_EQ(table->GetPiece(1)->GetHp(), GIM_TABLE_PIECE_HP);
    // Both shots are far stronger than the table's own 30 hit points, yet the table must still be
    // visible afterwards.
    ASSERT_TRUE(Shoot(0.0f, 5.0f, 50.0f));  // the middle piece stands over the table's centre
    ASSERT_TRUE(Shoot(0.0f, -5.5f, 50.0f));
    Frame();
    EXPECT_EQ(table->GetVisible(), 1);
    delete cover;
}

}  // namespace
