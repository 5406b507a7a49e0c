/*
 * Runs the stage models and the decoration that makes them frame by frame without graphics, and
 * checks load steps, effects, colliders and sounds. A model is made under the root, stepped until
 * it runs, then shot from above; the shot is only handed over, and its outcome is read after the
 * next step. The shots aim at one fixed point and the models share one list of shot colliders, so
 * loops delete each model before making the next.
 */
#include <gmock/gmock.h>

#include "game/stage/gim_stage_model.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

using testing::Contains;
using testing::ElementsAre;

class StageModelTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        // The carried and break effects play on the cached holder of 474.
        ASSERT_NO_FATAL_FAILURE(CacheEffects(474));
    }
    // One playing effect task under the model that is this effect of bank
    // 474 in mode 1, or null.
    CGimEffectTask* PlayingEffect(CGimStageModel* model, int32_t item) {
        // The search goes through all effects instead of stopping at the first match, so that a
        // duplicate is reported. That does not end the test: the last match is returned.
        CGimEffectTask* found = nullptr;
        for (CGimEffectTask* effect : EffectsUnder(model)) {
            if (effect->GetBank() != 474 || effect->GetItem() != item || effect->GetMode() != 1) continue;
            EXPECT_EQ(found, nullptr) << "a second effect " << item;
            EXPECT_NE(effect->GetStatus() & GAME_TASK_STARTED, 0u);
            found = effect;
        }
        return found;
    }
    CGimStageModel* Make(int32_t item) {
        return GameTaskCreate<CGimStageModel>(root, SGimStageModelRef{474, item});
    }
    // Steps until the model runs (step 2).
    void Run(CGimStageModel* model) {
        // The function returns void because gtest's ASSERT macros need it. A model not running
        // within 5 steps ends this helper only, and the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(stepper.StepUntil([&] { return model->GetLoadStep() == 2; }, 5));
    }
    // A shot straight down onto the model's box (side 20 on the floor).
    static void Shoot(float damage) {
        SShotRecord shot = collfix::Shot(0, 0);
        shot.damage = damage;
        // The ray starts at height 100 and points down through x 0 and z 0, so it meets whatever
        // collider stands at the origin.
        const SCollRay ray = collfix::Ray(collfix::P(0.0f, 100.0f, 0.0f), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
        CCollShot::NotifyHit(target, &shot, &hit);
    }
};

TEST_F(StageModelTest, RowsZeroToFiveNameTheirEffectAndShotCollider) {
    struct Row {
        int32_t model, effect, collider;
    };
    // All three numbers rise by one with the item: item 3 has model 47, effect 5 and collider 240.
    const Row rows[GIM_STAGE_MODEL_ROWS] = {{44, 2, 237}, {45, 3, 238}, {46, 4, 239},
                                            {47, 5, 240}, {48, 6, 241}, {49, 7, 242}};
    for (int32_t item = 0; item < GIM_STAGE_MODEL_ROWS; ++item) {
        SCOPED_TRACE(item);
        const SGimStageModelRow* row = GimStageModelRow(item);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->model, rows[item].model);
        CGimStageModel* model = Make(item);
        EXPECT_EQ(model->GetHp(), 5);
        EXPECT_EQ(model->GetMaxHp(), 5);
        EXPECT_EQ(model->IsBreakable(), 0);
        EXPECT_EQ(model->GetTypeId(), 0);
        EXPECT_EQ(model->IsActive(), 0);
        stepper.Step();  // step 0: the model and its carried effect
        EXPECT_EQ(model->GetReady(), 1);
        // Exactly one effect: the carried one, of the row.
        ASSERT_EQ(EffectsUnder(model).size(), 1u);
        CGimEffectTask* carried = PlayingEffect(model, rows[item].effect);
        ASSERT_NE(carried, nullptr);
        EXPECT_EQ(model->GetHeldEffect(), carried);
        EXPECT_EQ(carried->GetLife(), -1.0f);
        EXPECT_EQ(model->GetObject(), nullptr);  // no model templates without graphics
        Run(model);
        ASSERT_NE(model->GetShotCollider(), nullptr);
        EXPECT_EQ(model->GetShotCollider()->GetMesh(), CBankData::GetData(CDataBank::GetEntry(474, rows[item].collider)));
        delete model;
    }
    EXPECT_EQ(GimStageModelRow(6), nullptr);
    EXPECT_EQ(GimStageModelRow(-1), nullptr);
    // Each model was deleted in the loop, and its shot collider must have left the list with it.
    EXPECT_EQ(CCollShot::GetCount(), 0);
}

TEST_F(StageModelTest, AnItemOutsideTheRowsDoesNothing) {
    CGimStageModel* model = Make(6);
    // A valid item is ready after one step, so three steps without progress show that the item
    // number is refused, not that loading is slow.
    stepper.Step(3);
    EXPECT_EQ(model->GetLoadStep(), 0);
    EXPECT_EQ(model->GetReady(), 0);
    EXPECT_TRUE(EffectsUnder(model).empty());
    EXPECT_EQ(model->GetHeldEffect(), nullptr);
}

// The decoration stands at a random point of the 50-unit cube with 5 HP,
// never listed; once bank 474 is loaded it makes the six stage models
// (items 0 to 5) under itself, also unlisted, and is ready.
TEST_F(StageModelTest, TheDecorationMakesTheSixStageModelsOnceItsBankIsLoaded) {
    const int32_t listed = CGimMgr::GetCount();
    CGimBgDeco* deco = GameTaskCreate<CGimBgDeco>(root);
    ASSERT_NE(deco, nullptr);
    EXPECT_EQ(deco->GetTypeId(), 36);
    EXPECT_EQ(deco->GetKeep(), 1);
    EXPECT_EQ(deco->GetBank(), 474);
    EXPECT_EQ(deco->GetHp(), 5);
    EXPECT_EQ(deco->GetMaxHp(), 5);
    // The point is random, so only its range and form are tested: 17.0 passes, while 17.5 would be
    // cut to 17 and fail the last check.
    for (float v : {deco->GetPosition()->x, deco->GetPosition()->y, deco->GetPosition()->z}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 49.0f);
        EXPECT_EQ(v, float(int32_t(v)));
    }
    EXPECT_EQ(deco->GetScale().x, 1.0f);
    EXPECT_EQ(deco->GetLoadStep(), 0);
    stepper.Step();
    EXPECT_EQ(deco->GetLoadStep(), 1);
    EXPECT_EQ(deco->GetReady(), 1);
    std::vector<int32_t> items;
    for (ApTask* child = deco->GetFirstChild(); child; child = child->GetNext())
        if (auto* model = dynamic_cast<CGimStageModel*>(child)) items.push_back(model->GetItem());
    EXPECT_THAT(items, ElementsAre(0, 1, 2, 3, 4, 5));
    stepper.Step(3);
    EXPECT_EQ(deco->GetLoadStep(), 2);
    for (ApTask* child = deco->GetFirstChild(); child; child = child->GetNext())
        if (auto* model = dynamic_cast<CGimStageModel*>(child)) EXPECT_EQ(model->GetLoadStep(), 2) << model->GetItem();
    EXPECT_EQ(CGimMgr::GetCount(), listed);
    delete deco;
}

TEST_F(StageModelTest, WaitsForItsBank) {
    CGimStageModel* model = GameTaskCreate<CGimStageModel>(root, SGimStageModelRef{475, 0});
    // Item 0 has a row, so the bank is the only thing left to wait for.
    stepper.Step(3);
    EXPECT_EQ(model->GetLoadStep(), 0);
}

TEST_F(StageModelTest, OneShotOfAnyDamageBreaksIt) {
    // Damage below, equal to and above the 5 hit points: taking 0.5 away would leave 4.5, yet the
    // model must end at 0.
    for (float damage : {0.5f, 5.0f, 100.0f}) {
        SCOPED_TRACE(damage);
        // Each pass expects exactly one sound, so the sounds of the pass before must go.
        Sounds().clear();
        CGimStageModel* model = Make(2);
        Run(model);
        EXPECT_EQ(model->GetVisible(), 1);
        CGimEffectTask* carried = model->GetHeldEffect();
        ASSERT_NE(carried, nullptr);
        EXPECT_EQ(carried->GetFlags() & KO_TASK_SKIP_DRAW, 0u);
        EXPECT_EQ(PlayingEffect(model, 11), nullptr);
        Shoot(damage);
        stepper.Step();
        EXPECT_EQ(model->GetHp(), 0);
        EXPECT_EQ(model->GetVisible(), 0);
        EXPECT_EQ(model->GetState(), 2);
        EXPECT_THAT(Sounds(), ElementsAre(GIM_STAGE_MODEL_BREAK_SOUND));
        // The break effect plays; the carried one lives on undrawn.
        EXPECT_NE(PlayingEffect(model, 11), nullptr);
        EXPECT_EQ(model->GetHeldEffect(), carried);
        EXPECT_NE(carried->GetFlags() & KO_TASK_SKIP_DRAW, 0u);
        EXPECT_EQ(EffectsUnder(model).size(), 2u);
        EXPECT_NEAR(model->GetHitPosition().y, 2.0f, 1e-4f);  // the box top
        // Broken remains take no more shots.
        EXPECT_EQ(model->GetShotCollider(), nullptr);
        EXPECT_EQ(CCollShot::GetCount(), 0);
        delete model;
    }
}

TEST_F(StageModelTest, TheCarriedEffectIsForgottenWhenItEnds) {
    CGimStageModel* model = Make(0);
    stepper.Step();
    ASSERT_NE(model->GetHeldEffect(), nullptr);
    // The sample effect ends by itself (its quad lives 60 frames); the model
    // lets go of it and keeps running.
    int frames = 0;
    // The limit of 100 frames turns an effect that never ends into a failed check instead of an
    // endless loop.
    while (model->GetHeldEffect() != nullptr && frames < 100) {
        stepper.Step();
        ++frames;
    }
    EXPECT_EQ(model->GetHeldEffect(), nullptr);
    EXPECT_GT(frames, 30);
    EXPECT_TRUE(EffectsUnder(model).empty());
    EXPECT_EQ(model->GetLoadStep(), 2);
    // Breaking must work without a carried effect to hide, so the model is shot once the pointer
    // is null.
    Shoot(1.0f);
    stepper.Step();
    EXPECT_EQ(model->GetVisible(), 0);
}

TEST_F(StageModelTest, FollowsTheFirstMovingFloor) {
    // Static, since the query is a plain function pointer: its lambda can capture nothing and
    // reaches the matrix only this way.
    static xgMatrix s_Floor;
    xgMatrixUnit(&s_Floor);
    const xgVec3 up{0.0f, 30.0f, 0.0f, 1.0f};
    xgMatrixSetTranslation(&s_Floor, &up);
    // Only floor number 1 has a matrix; the query answers null for all others.
    static const SPlayRootQueries queries = {
        nullptr, [](int32_t n) -> const xgMatrix* { return n == 1 ? &s_Floor : nullptr; }, nullptr, nullptr,
        nullptr};
    PlayRootSetQueries(&queries);
    CGimStageModel* model = Make(1);
    Run(model);
    stepper.Step();
    // Element 13 is the y of the translation, so the model and its collider must both stand at the
    // floor's 30.
    EXPECT_EQ(model->GetMatrix()->m[13], 30.0f);
    EXPECT_EQ(model->GetShotCollider()->GetPositionPtr()->y, 30.0f);
}

}  // namespace
