// The pump: its looks by HP, the smoke from half its HP, the one explosion
// with its blast on every fighter, the stand point it makes, and the
// refusal of a record without three blocks.
#include <algorithm>
#include <tuple>

#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_pump.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"

namespace {

// Takes pumps from placement records through damage to the wreck and checks what each hit leaves
// behind. MakePump places a three-block record and steps until the pump runs; Shoot then reports a
// hit to its shot collider and steps one frame. The tests read the outcome from the pump, from the
// effects and blasts under it and from the shared sound list. That list grows with each sound, so
// a test that counts sounds over several pumps has to clear it in between.
class GimPumpTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        // The sample bank is written before its effects are cached. Bank 467 supplies the smoke
        // and the burst, 466 the explosion effect.
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(467));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(467));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(466));
    }
    // A pump of the HP placed at x 30, built and running.
    CGimPump* MakePump(int32_t hp, ToolMxeHideRecord hide = ToolMxeHideRecord{}, int32_t word176 = 40) {
        ToolMxeBaseBlock base;
        base.position[0] = 30.0f;
        // This word becomes the blast's damage: the explosion test passes 33 and reads 33 back
        // from the blast.
        base.word176 = word176;
        auto* pump = dynamic_cast<CGimPump*>(PlaceEntity(
            "CGimPump", {ToolMxeBaseBlockBytes(base), ToolMxeHideRecordBytes(hide), ToolMxePumpBlockBytes({hp})}));
        if (!pump) return nullptr;
        // A pump that has not reached step 2 within the 5 allowed steps counts as a failure, so
        // callers must test for null before using it.
        if (!stepper.StepUntil([&] { return pump->GetStep() == 2; }, 5)) return nullptr;
        return pump;
    }
    // The hit point is at x 31, one unit off the pump's own 30, so a blast centred on the hit can
    // be told from one centred on the pump. The damage shows only after the step. An assertion
    // failing here leaves just this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Shoot(CGimPump* pump, float damage) {
        ASSERT_TRUE(HitTarget(pump->GetShotCollider(), damage, 0, xgVec3{31.0f, 2.0f, 0.0f, 1.0f}));
        stepper.Step();
        CCollShot::ResetHits();
    }
    // Looks at direct children only and skips blasts that are killed but still linked under the
    // parent.
    static std::vector<CGimAreaDamage*> Blasts(ApTask* parent) {
        std::vector<CGimAreaDamage*> blasts;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext())
            if (auto* blast = dynamic_cast<CGimAreaDamage*>(child); blast && !blast->IsKilled())
                blasts.push_back(blast);
        return blasts;
    }
    static size_t Count(uint32_t sound) { return size_t(std::count(Sounds().begin(), Sounds().end(), sound)); }
};

// The 70 % test comes first and excludes the 30 % test in the same hit.
TEST_F(GimPumpTest, LooksFollowTheHitPointsCrossedByEachHit) {
    struct Case {
        const char* name;
        std::vector<float> hits;
        int32_t model;
    };
    // Hits come off 100 HP in turn. {20, 60} leaves 80, then 20: the second hit crosses both
    // bounds and still stops at model 1. {40, 45} leaves 60, then 15, so the second hit crosses
    // only 30 and gives model 2. {30, 40, 1} leaves 70, 30 and 29: landing on a bound does not
    // cross it.
    const Case cases[] = {
        {"above 70", {25.0f}, 0},
        {"at exactly 70", {30.0f}, 0},
        {"below 70", {31.0f}, 1},
        {"80 to 20 in one hit", {20.0f, 60.0f}, 1},
        {"then below 30", {40.0f, 45.0f}, 2},
        {"70 then 30 exactly, then 29", {30.0f, 40.0f, 1.0f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the hit sounds of earlier cases would add to the count compared with this
        // case's hits.
        Sounds().clear();
        CGimPump* pump = MakePump(100);
        ASSERT_NE(pump, nullptr);
        EXPECT_EQ(pump->GetModelNo(), 0);
        for (float damage : c.hits) ASSERT_NO_FATAL_FAILURE(Shoot(pump, damage));
        EXPECT_EQ(pump->GetModelNo(), c.model);
        EXPECT_EQ(Count(GIM_PUMP_HIT_SOUND), c.hits.size());
        EXPECT_EQ(pump->IsExploded(), 0);
    }
}

TEST_F(GimPumpTest, SmokeStartsOnceAtHalfAndStopsAtTheExplosion) {
    CGimPump* pump = MakePump(100);
    ASSERT_NE(pump, nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot(pump, 49.0f));
    EXPECT_EQ(pump->GetSmoke(), nullptr);  // 51 left
    ASSERT_NO_FATAL_FAILURE(Shoot(pump, 1.0f));
    CGimEffectTask* smoke = pump->GetSmoke();
    ASSERT_NE(smoke, nullptr);  // exactly 50: half
    EXPECT_EQ(smoke->GetBank(), 467);
    EXPECT_EQ(smoke->GetItem(), 5);
    EXPECT_FLOAT_EQ(smoke->GetMatrix().m[13], 10.0f);  // 10 above the pump
    ASSERT_NO_FATAL_FAILURE(Shoot(pump, 10.0f));
    EXPECT_EQ(pump->GetSmoke(), smoke);
    // The unchanged pointer would not reveal a second smoke effect hanging under the pump, so the
    // effects are counted too.
    size_t smokes = 0;
    for (CGimEffectTask* e : EffectsUnder(pump)) smokes += e->GetItem() == 5 && e->GetBank() == 467 ? 1 : 0;
    EXPECT_EQ(smokes, 1u);
    // Takes the last 40 points: 100 - 49 - 1 - 10 - 40 = 0.
    ASSERT_NO_FATAL_FAILURE(Shoot(pump, 40.0f));
    EXPECT_EQ(pump->IsExploded(), 1);
    EXPECT_EQ(pump->GetSmoke(), nullptr);
}

// The explosion happens once: the wreck model with its collapse motion,
// hide type 1, the effects, and a blast on the fighters that spares nobody;
// later hits only sound.
TEST_F(GimPumpTest, ExplodesOnceIntoACoverWreckWithABlastSparingNobody) {
    ToolMxeHideRecord hide;
    // Type 4 differs from the wreck's type 1, so the change at the explosion is visible.
    hide.hideType = 4;
    CGimPump* pump = MakePump(10, hide, 33);
    ASSERT_NE(pump, nullptr);
    EXPECT_EQ(pump->GetHideType(), 4);
    ASSERT_NO_FATAL_FAILURE(Shoot(pump, 10.0f));
    EXPECT_EQ(pump->IsExploded(), 1);
    EXPECT_EQ(pump->GetModelNo(), 9);
    EXPECT_EQ(pump->GetHideType(), 1);
    EXPECT_GT(pump->GetEndFrame(), 0.0f);
    EXPECT_EQ(Count(GIM_PUMP_EXPLODE_SOUND), 1u);
    // The hit that destroys the pump plays the explosion sound in place of the hit sound.
    EXPECT_EQ(Count(GIM_PUMP_HIT_SOUND), 0u);
    ASSERT_NE(pump->GetShotCollider(), nullptr);  // the wreck's
    std::vector<CGimAreaDamage*> blasts = Blasts(pump);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->GetSpared(), 0);
    EXPECT_EQ(blasts[0]->GetDamageType(), 3);
    EXPECT_EQ(blasts[0]->GetDamage(), 33u);
    EXPECT_FLOAT_EQ(blasts[0]->GetRadius(), 21.0f);
    EXPECT_FLOAT_EQ(blasts[0]->GetCentre()[0], 31.0f);  // where it was hit
    EXPECT_EQ(blasts[0]->IsSelfEnding(), 1);
    bool burst = false, explosion = false;
    for (CGimEffectTask* e : EffectsUnder(pump)) {
        burst |= e->GetBank() == 467 && e->GetItem() == 0;
        explosion |= e->GetBank() == 466 && e->GetItem() == 18;
    }
    EXPECT_TRUE(burst);
    EXPECT_TRUE(explosion);
    ASSERT_NO_FATAL_FAILURE(Shoot(pump, 5.0f));
    EXPECT_EQ(Count(GIM_PUMP_EXPLODE_SOUND), 1u);
    EXPECT_EQ(Count(GIM_PUMP_HIT_SOUND), 1u);
    // The blast ends by itself, so it may already be gone; what matters is that the second hit
    // adds none.
    EXPECT_LE(Blasts(pump).size(), 1u);
    // The end frame was checked to be above 0, so the equality below cannot hold merely because no
    // motion was set.
    stepper.Step(70);
    EXPECT_FLOAT_EQ(pump->GetFrame(), pump->GetEndFrame());  // the collapse played to its end
}

TEST_F(GimPumpTest, AZeroStandPointMovesOffThePump) {
    ToolMxeHideRecord moved, placed;
    placed.standPoint[0] = 40.0f;
    placed.standPoint[2] = 5.0f;
    // The all-zero stand point becomes the pump's position plus 0.1 on each axis, and the float at
    // byte 32 of the hide record becomes 2. The one given as (40, 0, 5) is kept and that float
    // stays 0.
    for (const auto& [hide, expected, word32] : {std::tuple{moved, xgVec3{30.1f, 0.1f, 0.1f, 1.0f}, 2.0f},
                                                 std::tuple{placed, xgVec3{40.0f, 0.0f, 5.0f, 1.0f}, 0.0f}}) {
        CGimPump* pump = MakePump(10, hide);
        ASSERT_NE(pump, nullptr);
        const xgVec3* stand = pump->GetStandPoint();
        ASSERT_NE(stand, nullptr);
        EXPECT_NEAR(stand->x, expected.x, 1e-5f);
        EXPECT_NEAR(stand->y, expected.y, 1e-5f);
        EXPECT_NEAR(stand->z, expected.z, 1e-5f);
        float word = 0.0f;
        std::memcpy(&word, static_cast<const uint8_t*>(pump->GetHideRecord()) + 32, 4);
        EXPECT_EQ(word, word32);
        EXPECT_FLOAT_EQ(pump->GetHidePoint()->x, 30.0f);  // the hide point is the position
    }
}

TEST_F(GimPumpTest, BeingMarkedChangedReleasesTheCollidersAtOnce) {
    CGimPump* pump = MakePump(10);
    ASSERT_NE(pump, nullptr);
    ASSERT_NE(pump->GetShotCollider(), nullptr);
    ASSERT_NE(pump->GetStageCollider(), nullptr);
    // No frame is stepped after this call, so the colliders must be gone by the time it returns.
    pump->MarkChanged();
    EXPECT_EQ(pump->GetShotCollider(), nullptr);
    EXPECT_EQ(pump->GetStageCollider(), nullptr);
    EXPECT_EQ(pump->GetChanged(), 1);
}

TEST_F(GimPumpTest, CarAndPumpRecordsWithoutThreeBlocksAreRefusedWithOneMessage) {
    const std::vector<uint8_t> base = ToolMxeBaseBlockBytes({});
    const std::vector<uint8_t> hide = ToolMxeHideRecordBytes({});
    const std::vector<uint8_t> own = ToolMxeCarBlockBytes({10, 0});
    for (const char* name : {"CGimCar", "CGimPump"}) {
        // Two, four and no blocks: too few, too many and none. The first list spells out its type
        // because the element type cannot be deduced from the bare braces after it.
        for (const std::vector<std::vector<uint8_t>>& blocks :
             {std::vector<std::vector<uint8_t>>{base, hide}, {base, hide, own, own}, {}}) {
            SCOPED_TRACE(testing::Message() << name << " with " << blocks.size() << " blocks");
            testkit::PrintCapture capture;
            // Taken before placing, so the comparison below shows that a refused record leaves no
            // extra entry in the manager's count.
            const int32_t listed = CGimMgr::GetCount();
            EXPECT_EQ(PlaceEntity(name, blocks), nullptr);
            EXPECT_EQ(capture.CountLines(name), 1);
            EXPECT_EQ(CGimMgr::GetCount(), listed);
        }
    }
}

}  // namespace
