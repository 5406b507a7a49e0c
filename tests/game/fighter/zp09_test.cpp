// CZp09's weapon rotation: the order drawn at bout 1 from the shared random
// word, the weapon of each bout with its status record and gun, action 81's
// device and fading, and what it does without the link block or the match.
#include <gmock/gmock.h>

#include "game/net/net_link_data.h"
#include "game/state/game_state.h"
#include "tests/game/fighter/zp_kinds_fixture.h"

namespace {

using ::testing::HasSubstr;

// Differs from 19, 20 and 21, the records the weapon orders select, so a check of GetCsdIndex
// shows whether the fighter kept its own record or changed to a weapon's.
constexpr int32_t kOwnCsd = 3;

// Builds kind 7 fighters and sets the shared random word, bout number and play kind that they read
// when an action is requested. Remembered orders are static and outlive a fighter, so they are
// cleared on both sides of each test.
class Zp09Test : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        CZp09::ResetRememberedOrders();
        LoadKind(7);
        // With play kind 0 the fighter ignores the orders and keeps weapon 5, so the rotation
        // tests need 1 here.
        GameState::SetByte(SHARED_PLAY_KIND, 1);
    }
    void TearDown() override {
        CZp09::ResetRememberedOrders();
        KindsTest::TearDown();
    }
    CZp09* Make(int32_t player = 0, int32_t variation = 0) {
        SZpParticipant p = KindParticipant(7, variation, player, player);
        p.csdIndex = kOwnCsd;
        CZp09* zp = static_cast<CZp09*>(MakeKind(p));
        // Drops what creation printed, so a later TakePrinted returns only newer output.
        TakePrinted();
        return zp;
    }
    // The shared random word of player 0 (this cabinet) or 1 (the other).
    static void SetRandom(int32_t player, uint32_t word) {
        if (player == 0) {
            GameState::SetWord(SHARED_RANDOM, word);
            return;
        }
        uint8_t* shared = CNetLinkData::Get()->Shared(1);
        // The other player's word is written byte by byte, lowest byte first: 4 becomes 4, 0, 0,
        // 0.
        for (int i = 0; i < 4; ++i) shared[SHARED_RANDOM + i] = uint8_t(word >> (8 * i));
    }
    static void Bout(int32_t round) { GameState::SetByte(SHARED_ROUND, round); }
    static int32_t GunItem(CZp* zp) {
        CZpAttach* gun = zp->GetAttachment(0);
        // Slot 0 stays empty until the first base start, and -1 stands for that.
        return gun ? gun->GetParam()->entry : -1;
    }
    static int32_t Devices(CZp* zp) {
        int32_t n = 0;
        // The gun hangs under the fighter as an attachment too, so only those that AsGunAttach
        // turns down are counted.
        for (CZpAttach* a : Children<CZpAttach>(zp))
            if (!AsGunAttach(a)) ++n;
        return n;
    }
};

// No action has been requested yet, so this is the state from creation alone.
TEST_F(Zp09Test, StartsWithTheBurstOfThreeAndNoGunNorFading) {
    CZp09* zp = Make();
    EXPECT_EQ(zp->GetWeaponKind(), 5);
    EXPECT_FALSE(zp->HasFading());
    EXPECT_EQ(zp->GetAttachment(0), nullptr);
    EXPECT_NE(zp->GetFighterEffect(1), nullptr);  // its second fighter effect
}

TEST_F(Zp09Test, TheOrderOfBoutOneSetsTheWeaponOfEveryBout) {
    struct Case {
        const char* name;
        uint32_t word;
        std::vector<int32_t> bouts, weapons, records;
    };
    // The word modulo 6 picks the row, and the bout modulo 3 picks the weapon in it. Word 0 gives
    // row (0, 2, 5): bout 1 takes 2, bout 2 takes 5, and bouts 3 and 0 take 0. Records go with the
    // weapon: 0 has 19, 2 has 20, 5 has 21.
    const Case cases[] = {
        {"order 7: row (0, 5, 2)", 7, {1}, {5}, {21}},
        {"order 0: bouts 1-3, then bout 0", 0, {1, 2, 3, 0}, {2, 5, 0, 0}, {20, 21, 19, 19}},
        {"order 5: row (5, 2, 0)", 5, {1, 2, 3}, {2, 0, 5}, {20, 19, 21}},
        // A word with the top bit set counts unsigned: 0xFFFFFFF9 % 6 = 3.
        {"order 0xFFFFFFF9: row (2, 5, 0)", 0xFFFFFFF9u, {1, 2, 3}, {5, 0, 2}, {21, 19, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZp09::ResetRememberedOrders();
        SetRandom(0, c.word);
        CZp09* zp = Make();
        for (size_t i = 0; i < c.bouts.size(); ++i) {
            SCOPED_TRACE(c.bouts[i]);
            Bout(c.bouts[i]);
            zp->RequestAction(7);
            EXPECT_EQ(zp->GetWeaponKind(), c.weapons[i]);
            EXPECT_EQ(zp->GetCsdIndex(), c.records[i]);
            EXPECT_STREQ(zp->GetActionMachine().GetPending().name, "CZp::BaseStart");
            // Only bout 1 draws the order; later words change nothing.
            SetRandom(0, c.word + 1);
        }
        // The whole word is remembered, not its remainder: 7 stays 7 although it picks row 1.
        EXPECT_EQ(CZp09::GetRememberedOrder(0), c.word);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(Zp09Test, EachPlayerKeepsItsOwnOrderFromItsOwnRecord) {
    SetRandom(0, 0);  // row (0, 2, 5)
    SetRandom(1, 4);  // row (5, 0, 2)
    CZp09* mine = Make(0);
    CZp09* other = Make(1);
    Bout(1);
    mine->RequestAction(7);
    other->RequestAction(7);
    EXPECT_EQ(mine->GetWeaponKind(), 2);
    EXPECT_EQ(other->GetWeaponKind(), 0);
    EXPECT_EQ(CZp09::GetRememberedOrder(1), 4u);
    // A new fighter of a later bout remembers the order of bout 1.
    other->Kill();
    // The step lets the killed fighter go before another is made for the same player.
    stepper.Step();
    // Tells the two orders apart in bout 2: a fresh draw of 0 would give weapon 5, while the
    // remembered 4, row (5, 0, 2), gives 2.
    SetRandom(1, 0);
    Bout(2);
    CZp09* again = Make(1);
    again->RequestAction(7);
    EXPECT_EQ(again->GetWeaponKind(), 2);
}

TEST_F(Zp09Test, WithoutTheMatchOrTheLinkBlockItFightsWithTheBurstOfThreeOnItsOwnRecord) {
    // In a match this word would give weapon 2 in bout 1, so a 5 below can only be the fallback.
    SetRandom(0, 0);
    Bout(1);
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    CZp09* zp = Make();
    zp->RequestAction(7);
    EXPECT_EQ(zp->GetWeaponKind(), 5);
    EXPECT_EQ(zp->GetCsdIndex(), kOwnCsd);
    EXPECT_EQ(GunItem(zp), 4);
    EXPECT_EQ(zp->GetAttachment(0)->GetParam()->bank, 150);
    EXPECT_EQ(CZp09::GetRememberedOrder(0), 0u);

    GameState::SetByte(SHARED_PLAY_KIND, 1);
    CNetLinkData::Destroy();
    zp->RequestAction(7);
    EXPECT_EQ(zp->GetWeaponKind(), 5);
    EXPECT_EQ(zp->GetCsdIndex(), kOwnCsd);
    // The link block is put back before the fixture's teardown runs.
    ASSERT_EQ(CNetLinkData::Create(), 1);
}

TEST_F(Zp09Test, TheGunOfTheFirstBaseStartStaysForLaterBouts) {
    struct Case {
        int32_t variation, bank;
    };
    for (const Case& c : {Case{0, 150}, Case{1, 152}}) {
        SCOPED_TRACE(c.variation);
        CZp09::ResetRememberedOrders();
        SetRandom(0, 0);  // bouts 1, 2, 3: weapons 2, 5, 0
        CZp09* zp = Make(0, c.variation);
        Bout(1);
        zp->RequestAction(7);
        CZpAttach* gun = zp->GetAttachment(0);
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->GetParam()->bank, c.bank);
        EXPECT_EQ(GunItem(zp), 6);  // weapon kind 2's gun
        EXPECT_EQ(AsGunAttach(gun)->GetDesc(), CZp09::GetGunDesc());
        for (int32_t bout : {2, 3}) {
            Bout(bout);
            zp->RequestAction(7);
            // Compares the pointer, so a gun rebuilt with the same item would fail as well.
            EXPECT_EQ(zp->GetAttachment(0), gun);
            EXPECT_EQ(GunItem(zp), 6);
        }
        // Weapon and gun now disagree on purpose: weapon 0's own gun is item 5, but slot 0 still
        // holds item 6 from bout 1.
        EXPECT_EQ(zp->GetWeaponKind(), 0);
        zp->Kill();
        stepper.Step();
    }
    // The guns of the weapon kinds.
    const std::pair<int32_t, int32_t> items[] = {{0, 5}, {2, 6}, {5, 4}, {3, 4}};
    // Weapon 3 appears in none of the rows used here and gets the same item 4 as weapon 5.
    for (const auto& [weapon, item] : items) EXPECT_EQ(CZp09::GunOf(weapon, 1)->entry, item) << weapon;
}

TEST_F(Zp09Test, Action81MakesOneDeviceAndTurnsFadingOn) {
    struct Case {
        int32_t variation, bank, bone;
    };
    for (const Case& c : {Case{0, 150, 28}, Case{1, 152, 43}}) {
        SCOPED_TRACE(c.variation);
        CZp09* zp = Make(0, c.variation);
        zp->RequestAction(81);
        EXPECT_TRUE(zp->HasFading());
        ASSERT_NE(zp->GetDevice(), nullptr);
        EXPECT_EQ(zp->GetDevice()->GetParam()->bank, c.bank);
        EXPECT_EQ(zp->GetDevice()->GetParam()->entry, 0);
        EXPECT_EQ(zp->GetPointBone(zp->GetDevice()->GetParam()->point), c.bone);
        EXPECT_EQ(zp->GetDevice()->GetParam()->rotation[0], 0x6AAA);
        EXPECT_NE(zp->GetAttachment(0), nullptr);  // the base start ran too
        EXPECT_STREQ(zp->GetActionMachine().GetPending().name, "CZp::BaseStart");
        CZpAttach* device = zp->GetDevice();
        zp->RequestAction(81);
        // The second request must keep the first device rather than replace it; the count after it
        // rules out an extra one.
        EXPECT_EQ(zp->GetDevice(), device);
        EXPECT_EQ(Devices(zp), 1);
        EXPECT_TRUE(zp->HasFading());
        // Fading works as CZp06's: a move fades it from its start.
        KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
        // This update runs while the fighter still waits, so the next one is the first to see the
        // move.
        zp->UpdateFade();
        KindAccess::Enter(zp, ZP_ST_MOVE_CURRENT);
        zp->UpdateFade();
        EXPECT_LT(zp->GetAlpha(), 1.0f);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(Zp09Test, TheScatterGunThrowsNoCasing) {
    struct Case {
        uint32_t word;
        int32_t weapon, casings;
    };
    // Bout 1 of rows 0 (0, 2, 5), 2 (2, 0, 5) and 4 (5, 0, 2).
    const Case cases[] = {{0, 2, 0}, {2, 0, 1}, {4, 0, 1}, {1, 5, 1}};
    Bout(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        CZp09::ResetRememberedOrders();
        SetRandom(0, c.word);
        CZp09* zp = Make();
        zp->RequestAction(7);
        ASSERT_EQ(zp->GetWeaponKind(), c.weapon);
        KindAccess::Enter(zp, ZP_ST_BASE_ATTACK);
        SNetInput* in = zp->GetInputRecord();
        // Three frames on the screen without the trigger let the gun start aiming; the trigger
        // comes in the fourth, which makes exactly one shot.
        for (int i = 0; i < 4; ++i) {
            *in = SNetInput{};
            in->x = 300;
            in->y = 200;
            in->onScreen = 1;
            in->trigger = in->triggerHeld = i == 3;
            zp->UpdateGun();
        }
        // Proves the shot was fired, so zero casings for weapon 2 cannot come from a gun that
        // never shot.
        EXPECT_EQ(zp->GetAmmo(), kMagazine - 1);
        EXPECT_EQ(Children<TDebrisTask>(zp).size(), size_t(c.casings));
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(Zp09Test, APlayerNumberOutsideTheOrdersTakesTheBurstOfThree) {
    SetRandom(0, 0);
    Bout(1);
    SZpParticipant p = KindParticipant(7, 0, 5, 0);
    p.csdIndex = kOwnCsd;
    // Created through the manager because Make passes one number as both player and last argument,
    // while here they are 5 and 0. Init and the clearing of printed text are therefore done by
    // hand.
    CZp09* zp = static_cast<CZp09*>(manager->CreateZpByType(p));
    ASSERT_NE(zp, nullptr);
    zp->Init();
    TakePrinted();
    zp->RequestAction(7);
    EXPECT_EQ(zp->GetWeaponKind(), 5);
    EXPECT_EQ(zp->GetCsdIndex(), kOwnCsd);
    // Creation output was dropped above, so this message comes from the action request.
    EXPECT_THAT(TakePrinted(), HasSubstr("player number 5"));
}

}  // namespace
