// A blast among fighters on the sample model: their real hit bodies take
// its query, the fighters resolve it in their own step and the player
// status shows the life lost, or nothing for a spared slot, damage type 5
// and a blast for gimmicks only.
#include <gtest/gtest.h>

#include "game/stage/gim_area_damage.h"
#include "game/state/player_status.h"
#include "tests/game/fighter/fighter_model_fixture.h"

namespace {

class AreaDamageFighterTest : public ModelFighterTest {
protected:
    void SetUp() override {
        hitLists[1] = {Ball(0, 0.5f)};  // the attack-hit shape a blast meets
        ModelFighterTest::SetUp();
    }
};

TEST_F(AreaDamageFighterTest, BlastLowersTheLifeOfTheFightersItReaches) {
    struct Case {
        const char* name;
        int32_t selection, type, spared;
        bool hurts[2];  // player 0 (slot 1), player 1 (slot 2)
    };
    const Case cases[] = {
        {"every body shape", 0, 3, 0, {true, true}}, {"fighters only", 1, 14, 0, {true, true}},
        {"gimmicks only", 2, 3, 0, {false, false}},  {"slot 1 spared", 0, 13, 1, {false, true}},
        {"slot 2 spared", 1, 13, 2, {true, false}},  {"type 5", 0, 5, 0, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KindZp* fighters[2] = {MakeModelZp(0, 0, 0.0f, 0.0f), MakeModelZp(1, 1, 0.4f, 0.0f)};
        ASSERT_TRUE(fighters[0] && fighters[1]);
        PlayerStatus::SetLife(0, 100);
        PlayerStatus::SetLife(1, 100);
        NextFrame();
        stepper.Step(1);  // the hit bodies on their bones
        SGimAreaDamageParam p{};
        // Beside the fighters' feet, reaching their body bone.
        p.centre[0] = 0.2f;
        p.centre[3] = 1.0f;
        p.radius = p.maxRadius = 2.0f;
        p.life = 1.0f;
        p.selection = c.selection;
        p.damage = 20;
        ASSERT_NE(CGimAreaDamage::Create(root, &p, c.type, c.spared, 1), nullptr);
        stepper.Step(2);
        NextFrame();
        for (int player = 0; player < 2; ++player) {
            if (c.hurts[player]) {
                EXPECT_LT(PlayerStatus::GetLife(player), 100) << player;
            } else {
                EXPECT_EQ(PlayerStatus::GetLife(player), 100) << player;
            }
        }
        for (KindZp* zp : fighters) zp->Kill();
        stepper.Step(1);
    }
}

}  // namespace
