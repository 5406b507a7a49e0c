// The fighter's set-up (controller, attachments, stagger effect), the
// defaults the character kinds replace, and two small operations.
#include <string>
#include <vector>

#include "game/effect/effect_obj.h"
#include "tests/game/fighter/fighter_kind_fixture.h"

namespace {

// A kind that notes the set-up's steps as they reach it, and may give its
// own stagger effects.
class SetUpZp : public KindZp {
public:
    using KindZp::KindZp;
    // Notes what exists when the set-up gets here, so a wrong order shows as a different string in
    // steps: the first entry needs the controller already made, the second needs the stagger
    // effect still absent. The base version is not called.
    void CreateAttachments() override {
        steps.push_back(GetController() ? "controller" : "no controller");
        steps.push_back(GetSideEffect() ? "stagger effect already there" : "attachments");
    }
    // Logs before choosing, so each request leaves one entry in steps whichever pair is returned.
    const SZpEffectRef* GetStaggerEffectParam() override {
        steps.push_back("stagger effect");
        if (!ownStagger) return KindZp::GetStaggerEffectParam();
        // Static because the caller gets a pointer into the array, which has to outlive this call.
        static const SZpEffectRef pairs[2] = {{128, 2}, {128, 3}};
        return &pairs[GetSide() == 0 ? 0 : 1];
    }
    std::vector<std::string> steps;
    bool ownStagger = false;
};

class ZpSetUpTest : public KindTest {
protected:
    // Leaves Init() to the caller. That gap is what lets ownStagger be set after creation and
    // still be seen when the set-up asks for the stagger effect.
    SetUpZp* MakeSetUp(int32_t player, int32_t side, bool ownStagger) {
        const SCharaModelDesc noModel{};
        SetUpZp* zp =
            GameTaskCreate<SetUpZp>(CCharaMgr::GetRootTask(), Participant(player, side, side + 1), noModel, &param);
        zp->ownStagger = ownStagger;
        return zp;
    }
};

}  // namespace

// Checks the order through the steps log and the result through the effect's item. By default side
// 0 gets 22 and the other sides 23; with ownStagger the kind's own items 2 and 3 must come through
// instead.
TEST_F(ZpSetUpTest, InitMakesTheControllerThenTheAttachmentsThenTheStaggerEffect) {
    struct Row {
        int32_t side;
        bool ownStagger;
        int32_t item;
    } rows[] = {
        {0, false, 22},
        {1, false, 23},
        {2, false, 23},
        {0, true, 2},  // a kind's own pair for side 0
        {1, true, 3},
    };
    for (const Row& r : rows) {
        // Side 2 has no player of its own here and goes in as player 1, like side 1.
        SetUpZp* zp = MakeSetUp(r.side == 0 ? 0 : 1, r.side, r.ownStagger);
        // Creation alone makes neither object, so whatever is found after Init() was made by
        // Init().
        ASSERT_EQ(zp->GetController(), nullptr);
        ASSERT_EQ(zp->GetSideEffect(), nullptr);
        zp->Init();
        // The whole list is compared, so a step that runs twice fails as well as one out of place.
        const std::vector<std::string> expected{"controller", "attachments", "stagger effect"};
        EXPECT_EQ(zp->steps, expected) << "side " << r.side;
        EXPECT_NE(zp->GetController(), nullptr);
        ASSERT_NE(zp->GetSideEffect(), nullptr) << "side " << r.side;
        EXPECT_EQ(zp->GetSideEffect()->GetParent(), zp);
        EXPECT_EQ(zp->GetSideEffect()->GetEffect()->GetNumber(), r.item) << "side " << r.side;
        // Kill() only marks the fighter; the step lets it go before the next row makes another for
        // the same player.
        zp->Kill();
        stepper.Step(1);
    }
}

// Action 79 kills the running stagger effect and puts a new one in its place, while action 80
// kills it and leaves none. No frame is stepped until the last check, so the killed tasks can
// still be asked for IsKilled().
TEST_F(ZpSetUpTest, StaggerEffectActionReplacesTheRunningOne) {
    SetUpZp* zp = MakeSetUp(0, 0, false);
    zp->Init();
    TEffectTaskLoop* first = zp->GetSideEffect();
    ASSERT_NE(first, nullptr);
    zp->RequestAction(79);
    TEffectTaskLoop* second = zp->GetSideEffect();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->IsKilled());
    EXPECT_FALSE(second->IsKilled());
    zp->RequestAction(80);
    EXPECT_EQ(zp->GetSideEffect(), nullptr);
    EXPECT_TRUE(second->IsKilled());
    // The killed tasks go with the next frame; the fighter lives on.
    stepper.Step(2);
    EXPECT_EQ(CCharaMgr::GetZpByPlayer(0), zp);
}

// Reads the values a fighter reports when no kind overrides them. Only the stagger item depends on
// the side: 22 for side 0, 23 for sides 1 and 2, both in bank 320.
TEST_F(FighterTest, DefaultsOfTheParametersTheKindsReplace) {
    struct Row {
        int32_t side;
        int32_t staggerItem;
    } rows[] = {{0, 22}, {1, 23}, {2, 23}};
    for (const Row& r : rows) {
        TestZp* zp = MakeZp(Participant(r.side == 0 ? 0 : 1, r.side, r.side + 1));
        EXPECT_EQ(zp->GetWeaponKind(), 0);
        EXPECT_FALSE(zp->HasFading());
        for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(zp->GetSeId(i), 0u) << i;
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(zp->GetVoiceId(i), 0u) << i;
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(zp->GetActionSe(i), 0u) << i;
        EXPECT_EQ(zp->IsSideTurnCover(), 1);
        EXPECT_EQ(zp->IsReverseFacing(), 0);
        EXPECT_EQ(zp->IsGuarding(), 0);
        EXPECT_EQ(zp->IsSpecialState(), 0);
        EXPECT_EQ(zp->GetStaggerEffectParam()->bank, 320) << "side " << r.side;
        EXPECT_EQ(zp->GetStaggerEffectParam()->item, r.staggerItem) << "side " << r.side;

        const SZpEffectParam* first = zp->GetEffectParam1();
        EXPECT_EQ(first->bank, 320);
        EXPECT_EQ(first->item, 25);
        EXPECT_EQ(first->start, 60.0f);
        EXPECT_EQ(first->end, 60.0f);
        // No second fighter effect.
        EXPECT_LT(zp->GetEffectParam2()->bank, 0);
        EXPECT_LT(zp->GetEffectParam2()->item, 0);
        EXPECT_EQ(zp->GetJumpDefenceEffect()->item, 1);
        EXPECT_EQ(zp->GetRecoverEffect()->item, 17);
        zp->Kill();
        stepper.Step(1);
    }

    // Bullets of types 3, 9 and 12 raise the shared hit effect; others none.
    TestZp* zp = MakeZp();
    // The result is read for each type from 0 to 16, so a type without an effect must still give a
    // record, marked by -1 in bank and item, and not a null pointer.
    for (int32_t type = 0; type <= 16; ++type) {
        const bool bullet = type == 3 || type == 9 || type == 12;
        EXPECT_EQ(zp->GetDamageParamTable(type)->bank, bullet ? 320 : -1) << type;
        EXPECT_EQ(zp->GetDamageParamTable(type)->item, bullet ? 5 : -1) << type;
    }
}

// The difference is b - a cut to 16 bits, then moved by a full turn of 0x10000 if its sign does
// not suit the side. From 0x1000 to 0 it is -0x1000: sides 2 and 0 keep that, side 1 adds a turn
// and gives 0xF000. An exact half turn gives -0x8000 for side 2, as the signed 16-bit range has no
// +0x8000.
TEST(ZpSideAngleDiff, SideOneTurnsOneWaySideZeroTheOtherSideTwoTheShortest) {
    struct Row {
        int32_t a, b, side, diff;
    } rows[] = {
        {0, 0x1000, 2, 0x1000},     {0, 0x1000, 1, 0x1000},   {0, 0x1000, 0, 0x1000 - 0x10000},
        {0x1000, 0, 2, -0x1000},    {0x1000, 0, 1, 0xF000},   {0x1000, 0, 0, -0x1000},
        {0, 0, 0, 0},               {0, 0, 1, 0},             {0, 0, 2, 0},
        {0, 0x8000, 2, -0x8000},    {0, 0x8000, 1, 0x8000},   {0, 0x8000, 0, -0x8000},
        {0x10100, 0x300, 2, 0x200},  // unwrapped yaws: the 16-bit difference
        {-0x20000, 0x7FFF, 0, 0x7FFF - 0x10000},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CZp::SideAngleDiff(r.a, r.b, r.side), r.diff) << r.a << " to " << r.b << " side " << r.side;

    // Every result stays a turn of the 16-bit difference, inside its side's range.
    for (int32_t a = -0x18000; a <= 0x18000; a += 0x1234) {
        // Both angles run over one and a half turns each way, in uneven strides, so that many
        // wrapped and unwrapped pairs meet.
        for (int32_t b = -0x18000; b <= 0x18000; b += 0x0FED) {
            const int32_t d2 = CZp::SideAngleDiff(a, b, 2);
            const int32_t d1 = CZp::SideAngleDiff(a, b, 1);
            const int32_t d0 = CZp::SideAngleDiff(a, b, 0);
            EXPECT_TRUE(d2 >= -0x8000 && d2 <= 0x7FFF);
            EXPECT_TRUE(d1 >= 0 && d1 <= 0xFFFF) << a << " " << b;
            EXPECT_TRUE(d0 >= -0xFFFF && d0 <= 0) << a << " " << b;
            // With the low 16 bits equal, the two results can differ only by whole turns, so they
            // name the same final direction.
            EXPECT_EQ((d1 - d2) & 0xFFFF, 0);
            EXPECT_EQ((d0 - d2) & 0xFFFF, 0);
        }
    }
}

// SetupChannels() has to restore the full list whatever an earlier action left in the model: seven
// pairs in this order, and channel 0 back at weight 1.0.
TEST_F(FighterTest, SetupChannelsRebuildsTheCombinationPairs) {
    TestZp* zp = MakeZp();
    // A crane ride leaves a list of its own and another weight.
    zp->RequestAction(33);
    zp->GetModel()->SetWeight(0.25f, 0);
    // Guards the test itself: if the count were already 7, the check after SetupChannels() would
    // prove nothing.
    ASSERT_NE(zp->GetModel()->GetCombineCount(), 7);

    zp->SetupChannels();
    const int32_t pairs[7][2] = {{1, 2}, {3, 4}, {1, 3}, {0, 1}, {0, 5}, {0, 6}, {0, 7}};
    ASSERT_EQ(zp->GetModel()->GetCombineCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        const int32_t* pair = zp->GetModel()->GetCombinePair(i);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair[0], pairs[i][0]) << "pair " << i;
        EXPECT_EQ(pair[1], pairs[i][1]) << "pair " << i;
    }
    // Valid indices end at count - 1; the first one past the end gives null.
    EXPECT_EQ(zp->GetModel()->GetCombinePair(7), nullptr);
    EXPECT_EQ(zp->GetModel()->GetChannel(0)->weight, 1.0f);
}
