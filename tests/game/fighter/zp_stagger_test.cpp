// Stagger, body-part classes, wounds, the hit combo and the sounds and
// effects of every hit a fighter takes.
#include <typeinfo>
#include <vector>

#include "game/effect/effect_obj.h"
#include "game/state/player_status.h"
#include "tests/game/fighter/fighter_kind_fixture.h"

namespace {

class ZpStaggerTest : public KindTest {
protected:
    // The table is filled before the base set-up runs. A test that changes it later calls Reload()
    // before making its fighter.
    void SetUp() override {
        // Record 0: level-1 hits at rate 1, stagger factor 10 (x 0.1), class
        // divisors 2, limit 10, no decay.
        table.SetFloat(0, CSD_DAMAGE_RATE_1, 1.0f);
        // With the 0.1 scale this is a factor of 1.0, so a hit adds its value divided by its class
        // divisor: 4.0 on a class with divisor 2 adds 2.0.
        table.SetFloat(0, CSD_STAGGER_STEP, 10.0f);
        // The divisors are consecutive 4-byte floats, one for each class from 0 to 3.
        for (int32_t c = 0; c < 4; ++c) table.SetFloat(0, CSD_STAGGER_DIVISOR + 4 * c, 2.0f);
        table.SetFloat(0, CSD_STAGGER_LIMIT, 10.0f);
        // Without decay the stagger keeps its value, so the tests can add up exact totals.
        table.SetFloat(0, CSD_STAGGER_DECAY, 0.0f);
        KindTest::SetUp();
    }
    void Reload() { ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size())); }
    // Builds a record by hand for calls that bypass AddDamage(). The hit part and the body part
    // are the same, and fields not set here stay zero.
    static SZpDamage Gun(int32_t bodyPart, float value, int32_t type = 1) {
        SZpDamage d{};
        d.type = type;
        d.hitPart = bodyPart;
        d.bodyPart = bodyPart;
        d.value = value;
        d.direction = xgVec3{0, 0, 1, 0};
        return d;
    }
    // Items of the hit and damage effects made under the fighter, in order.
    static std::vector<int32_t> HitEffectItems(CZp* zp) {
        std::vector<int32_t> items;
        // typeid matches the exact class, so children of other types, the looping stagger effect
        // among them, are left out of the list.
        for (ApTask* t = zp->GetFirstChild(); t; t = t->GetNext())
            if (typeid(*t) == typeid(TEffectTask))
                items.push_back(static_cast<TEffectTask*>(t)->GetEffect()->GetNumber());
        return items;
    }
    // Besides collecting the ids, checks that each call was made with player -1 and at full
    // volume.
    static std::vector<uint32_t> Sounds() {
        std::vector<uint32_t> ids;
        for (const ZpSoundCall& c : SoundRecorder::Calls()) {
            EXPECT_EQ(c.player, -1);
            EXPECT_EQ(c.volume, 1.0f);
            ids.push_back(c.id);
        }
        return ids;
    }
};

}  // namespace

// Parts 0, 1 and 15 and an index below the range have no class and give -1, which the stagger code
// takes as divisor 1.0.
TEST_F(ZpStaggerTest, BodyPartClasses) {
    KindZp* zp = MakeKind(0, 0);
    const int32_t expected[16] = {-1, -1, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 0, 0, -1};
    for (int32_t part = 0; part < 16; ++part) EXPECT_EQ(zp->GetBodyPartClass(part), expected[part]) << part;
    EXPECT_EQ(zp->GetBodyPartClass(-1), -1);
}

// Only types 1 and 2 add stagger. The first three rows leave 2.0 + 4.0 + 0.5 = 6.5 and the last
// two must not move it.
TEST_F(ZpStaggerTest, GunHitsStaggerByPartClassAndTheLimitItselfIsNotOver) {
    KindZp* zp = MakeKind(0, 0);
    struct Row {
        SZpDamage record;
        float added;
    } rows[] = {
        {Gun(3, 4.0f), 2.0f},     // class 1: divisor 2
        {Gun(0, 4.0f), 4.0f},     // class -1: divisor 1.0
        {Gun(2, 1.0f, 2), 0.5f},  // type 2 staggers too
        {Gun(3, 9.0f, 5), 0.0f},  // any other type does not
        {Gun(3, 9.0f, 3), 0.0f},
    };
    float stagger = 0.0f;
    // AddStagger() returns the new running total, not the amount added, and 0 for a type that does
    // not stagger.
    for (const Row& r : rows) {
        const float result = zp->AddStagger(r.record);
        stagger += r.added;
        EXPECT_FLOAT_EQ(zp->GetStagger(), stagger) << r.record.type << " " << r.record.bodyPart;
        EXPECT_FLOAT_EQ(result, r.record.type <= 2 ? stagger : 0.0f);
    }
    // 6.5 now; 3.5 more is exactly the limit, which is not over.
    zp->AddStagger(Gun(0, 3.5f));
    EXPECT_FLOAT_EQ(zp->GetStagger(), 10.0f);
    EXPECT_EQ(zp->IsStaggerOver(), 0);
    // The comparison with the limit is strict: 10.0 is not over, 10.01 is.
    zp->AddStagger(Gun(0, 0.01f));
    EXPECT_EQ(zp->IsStaggerOver(), 1);
}

// A zero in the table must not reach a division. Class 1 then uses 1.0 while class 2 keeps its
// 2.0, so the replacement is made per value.
TEST_F(ZpStaggerTest, AZeroDivisorOrLimitCountsAsOne) {
    table.SetFloat(0, CSD_STAGGER_DIVISOR + 4, 0.0f);  // class 1
    table.SetFloat(0, CSD_STAGGER_LIMIT, 0.0f);
    Reload();
    KindZp* zp = MakeKind(0, 0);
    EXPECT_EQ(zp->GetPartStaggerRate(1), 1.0f);
    EXPECT_EQ(zp->GetPartStaggerRate(2), 2.0f);
    EXPECT_EQ(zp->GetPartStaggerRate(-1), 1.0f);
    zp->AddStagger(Gun(3, 0.5f));
    EXPECT_FLOAT_EQ(zp->GetStagger(), 0.5f);
    EXPECT_EQ(zp->GetStaggerLimit(), 1.0f);
    zp->UpdateStaggerBand();
    EXPECT_EQ(zp->GetStaggerBand(), 2) << "ratio 0.5 against a limit of 1.0";
}

// Each upper edge belongs to the lower band: 0.1, 0.4 and 0.7 still give 0, 1 and 2. There is no
// upper bound, so a ratio of 5.0 stays in band 3.
TEST_F(ZpStaggerTest, BandsByTheRatioToTheLimit) {
    struct Row {
        float ratio;
        int32_t band;
    } rows[] = {{0.0f, 0}, {0.1f, 0}, {0.1001f, 1}, {0.4f, 1}, {0.4001f, 2}, {0.7f, 2}, {0.7001f, 3}, {5.0f, 3}};
    for (const Row& r : rows) EXPECT_EQ(CZp::GetStaggerBandOf(r.ratio), r.band) << r.ratio;
}

TEST_F(ZpStaggerTest, AFighterWithoutStaggerEffectStillTracksItsBand) {
    KindZp* zp = MakeKind(0, 0);
    ASSERT_NE(zp->GetSideEffect(), nullptr);
    zp->RequestAction(80);  // the stagger effect gone
    ASSERT_EQ(zp->GetSideEffect(), nullptr);
    // Part 0 has no class, so these values add up undivided. The ratios 0.1, 0.4 and 0.7 lie on
    // the band edges and 0.8 is past the last one.
    const float steps[] = {1.0f, 3.0f, 3.0f, 1.0f};  // stagger 1, 4, 7, 8 of 10
    const int32_t bands[] = {0, 1, 2, 3};
    for (int32_t i = 0; i < 4; ++i) {
        zp->AddStagger(Gun(0, steps[i]));
        zp->UpdateStaggerBand();
        EXPECT_EQ(zp->GetStaggerBand(), bands[i]) << zp->GetStagger();
    }
}

// One hit of 4.0 on part 0 passes the limit of 1.0. UpdateDamage() then gives level 4 and clears
// the stagger, so the value reached can be read afterwards only from staggerPeak.
TEST_F(ZpStaggerTest, AStaggerPastTheLimitMakesTheFramesHitALevel4Reaction) {
    table.SetFloat(0, CSD_STAGGER_LIMIT, 1.0f);
    Reload();
    KindZp* zp = MakeKind(0, 0);
    zp->Restart(SZpRestart{12, 0, 2, 0, 0});
    PlayerStatus::SetLife(0, 100);
    NextFrame();
    stepper.Step();
    // If the fighter could not stagger in this state, the level checked below would say nothing
    // about the limit.
    ASSERT_TRUE(zp->CanStagger());
    const xgVec3 from{0, 0, 5, 1}, at{0, 0, 0, 1};
    ASSERT_EQ(zp->AddDamage(1, 0, 4.0f, 0, &from, &at, nullptr), 1);
    zp->UpdateDamage();
    EXPECT_EQ(zp->GetDamageResult()->level, 4);
    EXPECT_FLOAT_EQ(zp->GetDamageResult()->staggerPeak, 4.0f);
    EXPECT_EQ(zp->GetStagger(), 0.0f) << "a level-4 reaction clears the stagger";
}

// AddPartDamage() returns 1 only when the sum reaches a new level. The sums here are 29, 30, 49,
// 50 and 150, so the second and fourth additions report a change; the last is large but the part
// is already at level 2.
TEST_F(ZpStaggerTest, WoundLevelsChangeAt30And50) {
    KindZp* zp = MakeKind(0, 0);
    struct Step {
        int32_t add;
        int32_t changed;
        int32_t level;
    } steps[] = {{29, 0, 0}, {1, 1, 1}, {19, 0, 1}, {1, 1, 2}, {100, 0, 2}};
    for (const Step& s : steps) {
        EXPECT_EQ(zp->AddPartDamage(4, s.add), s.changed) << zp->GetPartDamage(4);
        EXPECT_EQ(zp->GetPartWoundLevel(4), s.level);
    }
    EXPECT_EQ(zp->GetPartDamage(4), 150);
    EXPECT_EQ(zp->GetPartWoundLevel(3), 0) << "parts count apart";
    // Indices outside the parts are refused with 0, even though 60 would be enough for level 2.
    EXPECT_EQ(zp->AddPartDamage(15, 60), 0) << "no such part";
    EXPECT_EQ(zp->AddPartDamage(-1, 60), 0);
    zp->ClearPartDamage();
    EXPECT_EQ(zp->GetPartDamage(4), 0);
    EXPECT_EQ(zp->GetPartWoundLevel(4), 0);
    for (int32_t v : {-5, 0, 29}) EXPECT_EQ(CZp::GetWoundLevel(v), 0);
    for (int32_t v : {30, 49}) EXPECT_EQ(CZp::GetWoundLevel(v), 1);
    for (int32_t v : {50, 1000}) EXPECT_EQ(CZp::GetWoundLevel(v), 2);
}

// The window includes its end: a second hit 30 frames later still makes a combo of 2, and one 31
// frames later starts again at 1. Type 3 does not count at all, which leaves both the count and
// the time at 0.
TEST_F(ZpStaggerTest, HitsWithinThirtyFramesCountAsACombo) {
    struct Row {
        int32_t type;
        int32_t framesApart;
        int32_t combo;
    } rows[] = {{1, 29, 2}, {1, 30, 2}, {1, 31, 1}, {2, 10, 2}, {5, 10, 2}, {3, 10, 0}};
    const xgVec3 from{0, 0, 5, 1}, at{0, 0, 0, 1};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << ", " << r.framesApart << " frames apart");
        KindZp* zp = MakeKind(0, 0);
        zp->Restart(SZpRestart{12, 0, 2, 0, 0});
        PlayerStatus::SetLife(0, 100);
        NextFrame();
        zp->AddDamage(r.type, 5, 1.0f, 0, &from, &at, nullptr);
        stepper.Step();
        // The step above was the first, so this runs framesApart - 1 more; for 29 that is 1 + 28
        // steps between the two hits.
        for (int32_t i = 1; i < r.framesApart; ++i) stepper.Step();
        // A heavy type knocks back, and the knock-back ignores the second.
        const int32_t taken = zp->AddDamage(r.type, 5, 1.0f, 0, &from, &at, nullptr);
        if (r.combo) EXPECT_EQ(taken, 1) << Current(zp);
        stepper.Step();
        EXPECT_EQ(zp->GetHitComboCount(), r.combo);
        // A counted hit sets the time back to 30, also when it only starts a new combo.
        EXPECT_EQ(zp->GetComboTime(), r.combo ? 30.0f : 0.0f);
        zp->Kill();
        stepper.Step();
    }
}

// Family 1 is used for a side-0 fighter, and for the other side while the side-0 fighter zooms or
// while the fighter itself is knocked back. The family later picks between paired effect items.
TEST_F(ZpStaggerTest, HitEffectFamilyBySideKnockBackAndThePlayersZoom) {
    KindZp* player = MakeKind(0, 0);
    KindZp* enemy = MakeKind(1, 1);
    EXPECT_EQ(player->GetHitEffectFamily(), 1);
    EXPECT_EQ(enemy->GetHitEffectFamily(), 0);
    player->Enter(ZP_ST_ZOOM);
    EXPECT_EQ(enemy->GetHitEffectFamily(), 1) << "the side-0 fighter zooms";
    // Ends the zoom first, so that the knock-back alone has to account for the enemy's family in
    // the next check.
    player->Enter(ZP_ST_BASE_WAIT);
    enemy->Enter(ZP_ST_GO_OFF_START);
    EXPECT_EQ(enemy->GetHitEffectFamily(), 1) << "knocked back";
}

// The small knock's effect is item 20 for hit-effect family 1 and 21 for
// family 0.
TEST_F(ZpStaggerTest, TheSmallKnockShowsTheEffectOfItsFamily) {
    // The number serves as both player and side, which gives family 1 in the first pass and family
    // 0 in the second.
    for (int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        KindZp* zp = MakeKind(side, side);
        const int32_t family = zp->GetHitEffectFamily();
        EXPECT_EQ(family, side == 0 ? 1 : 0);
        zp->GoOffSmall_Start();
        EXPECT_EQ(HitEffectItems(zp), std::vector<int32_t>{family == 1 ? 20 : 21});
        zp->Kill();
        stepper.Step();
    }
}

// For types 1 and 2 the case decides the sound: a wound or an attacking fighter gives 0x8000277f,
// a defence state or a plain hit 0x80002780. The item also depends on the family, and in the
// attacking case on the type as well.
TEST_F(ZpStaggerTest, GunHitSoundsAndItemsByCaseAndFamily) {
    struct Row {
        const char* what;
        int32_t side;  // 0: family 1, 1: family 0
        int32_t state;
        int32_t type;
        int32_t wound;
        uint32_t sound;
        int32_t item;
    } rows[] = {
        {"wound, family 0", 1, ZP_ST_BASE_WAIT, 1, 1, 0x8000277fu, 19},
        {"wound, family 1", 0, ZP_ST_BASE_WAIT, 2, 1, 0x8000277fu, 18},
        {"attacking type 1, family 0", 1, ZP_ST_JUMP_ATTACK, 1, 0, 0x8000277fu, 14},
        {"attacking type 1, family 1", 0, ZP_ST_JUMP_ATTACK, 1, 0, 0x8000277fu, 12},
        {"attacking type 2, family 0", 1, ZP_ST_JUMP_ATTACK, 2, 0, 0x8000277fu, 13},
        {"attacking type 2, family 1", 0, ZP_ST_JUMP_ATTACK, 2, 0, 0x8000277fu, 11},
        {"defence state", 1, ZP_ST_JUMP_DEFENSE, 1, 0, 0x80002780u, 4},
        {"other, family 0", 1, ZP_ST_BASE_WAIT, 1, 0, 0x80002780u, 16},
        {"other, family 1", 0, ZP_ST_BASE_WAIT, 2, 0, 0x80002780u, 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        KindZp* zp = MakeKind(r.side, r.side);
        zp->Enter(r.state);
        // Item 4 appears only in the defence row, so it tells which row must be in a defence
        // state. This catches a state that Enter() did not bring about before the effect is
        // blamed.
        ASSERT_EQ(zp->IsDefenceState(), r.item == 4);
        SoundRecorder recorder;
        // Cleared after Enter(), so that only sounds of the hit itself are compared.
        SoundRecorder::Calls().clear();
        zp->SpawnHitEffect(Gun(3, 5.0f, r.type), r.wound);
        EXPECT_EQ(Sounds(), std::vector<uint32_t>{r.sound});
        EXPECT_EQ(HitEffectItems(zp), std::vector<int32_t>{r.item});
        zp->Kill();
        stepper.Step();
    }
}

// A wound level of 1 is passed for each type, yet neither the wound sound nor items 18 and 19 are
// expected: outside types 1 and 2 the wound makes no difference. Sound and effect are also
// independent, as type 9 has both, type 3 only the effect and type 6 only the sound.
TEST_F(ZpStaggerTest, OtherHitsSoundByTypeAndTheBulletTypesRaiseEffect5) {
    struct Row {
        int32_t type;
        std::vector<uint32_t> sounds;
        std::vector<int32_t> items;
    } rows[] = {
        {6, {0x80027539u}, {}},
        {16, {0x80027539u}, {}},
        {7, {0x80047600u}, {}},
        {9, {0x8008778fu}, {5}},
        {3, {}, {5}},
        {12, {}, {5}},
        {5, {}, {}},
        {13, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type);
        KindZp* zp = MakeKind(1, 1);
        SoundRecorder recorder;
        SoundRecorder::Calls().clear();
        zp->SpawnHitEffect(Gun(3, 5.0f, r.type), 1);
        EXPECT_EQ(Sounds(), r.sounds);
        EXPECT_EQ(HitEffectItems(zp), r.items);
        zp->Kill();
        stepper.Step();
    }
}

// The three records are handled one after another within a single UpdateDamage(), each against the
// sum left by the one before. The part goes 20, 35, 38, because 15.5 counts as 15.
TEST_F(ZpStaggerTest, EveryRecordOfTheFrameGetsItsWoundAndHitEffect) {
    KindZp* zp = MakeKind(1, 1);
    zp->Restart(SZpRestart{12, 0, 2, 0, 0});
    PlayerStatus::SetLife(1, 100);
    NextFrame();
    stepper.Step();
    SoundRecorder recorder;
    SoundRecorder::Calls().clear();
    const xgVec3 from{0, 0, 5, 1}, at{0, 0, 0, 1};
    // Part 5 crosses 30 with the second record: its wound sound and effect once.
    for (float value : {20.0f, 15.5f, 3.0f}) zp->AddDamage(1, 5, value, 0, &from, &at, nullptr);
    zp->UpdateDamage();
    EXPECT_EQ(zp->GetPartDamage(5), 38) << "values count as whole numbers";
    EXPECT_EQ(zp->GetPartWoundLevel(5), 1);
    const std::vector<int32_t> items = HitEffectItems(zp);
    // One item per record, in the order the records were added; the indices below rely on that.
    ASSERT_EQ(items.size(), 3u);
    // The fighter is on side 1 and so in family 0, whose wound item is 19. The third record shows
    // another item because the part was already at level 1.
    EXPECT_EQ(items[1], 19);
    EXPECT_NE(items[0], 19);
    EXPECT_NE(items[2], 19);
}
