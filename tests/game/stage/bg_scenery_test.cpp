// The background's scenery without graphics: what each stage kind builds,
// the ship's departure task through the background, the lightning (storms
// and strikes against a stream of the same seed, no strikes while byte 25
// is clear, no draws while time stands still, the reseed), and the
// scenery objects' own rules (loop offsets, repeat, bolt life).
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "game/effect/effect_glue.h"
#include "game/machine/backup_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/bg_scenery.h"
#include "game/stage/gim_stage_model.h"
#include "game/stage/bg_scenery_obj.h"
#include "game/stage/bg_ship_task.h"
#include "game/stage/stage_light.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "tests/game/stage/bg_fixture.h"

namespace {

class BgSceneryTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        for (int32_t id : {464, 469, 475}) ASSERT_NO_FATAL_FAILURE(WriteSampleBank(id));
    }
    // The background of the kind, built over its stage bank with the
    // scenery banks' effects cached.
    // Time stands still while it builds, so the lightning has drawn nothing
    // yet when it returns.
    CBgCtrl* BuildKind(int32_t kind) {
        const int32_t bank = BgGetStageRow(kind)->bank;
        if (!CDataBank::IsReady(bank)) {
            WriteSampleBank(bank);
            LoadBank(bank);
        }
        for (int32_t id : {464, 469, 474}) {
            if (!CAvpDiamanteCache::Find(id, -1)) CacheEffects(id);
        }
        AppSetTimeScale(0.0f);
        CBgCtrl* bg = MakeBuilt(kind);
        AppSetTimeScale(1.0f);
        return bg;
    }
    // Direct children of exactly the class T.
    template <class T>
    static std::vector<T*> Exactly(ApTask* parent) {
        std::vector<T*> found;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext()) {
            if (typeid(*child) == typeid(T) && !child->IsKilled()) found.push_back(static_cast<T*>(child));
        }
        return found;
    }
    static int CountChildren(ApTask* parent) {
        int n = 0;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext()) n += !child->IsKilled();
        return n;
    }
    static int CountSounds(uint32_t id) {
        int n = 0;
        for (uint32_t s : Sounds()) n += s == id;
        return n;
    }
};

TEST_F(BgSceneryTest, WhatEachKindBuilds) {
    struct Case {
        int32_t kind;
        int models, deckModels, mirrors, placed, repeats, loops, deckEffects, cameraEffects;
        bool lightning;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0, 0, 0, 0, false},  {8, 1, 0, 0, 0, 0, 0, 0, 0, false},  {1, 0, 0, 0, 0, 0, 0, 0, 0, false},
        {2, 0, 0, 0, 0, 0, 0, 0, 0, false},  {3, 0, 0, 0, 0, 0, 0, 0, 0, false},  {4, 0, 0, 0, 0, 0, 0, 0, 0, false},
        {9, 0, 0, 0, 0, 0, 0, 0, 0, false},  {10, 0, 0, 0, 0, 0, 0, 0, 0, false}, {5, 0, 0, 0, 9, 0, 0, 0, 0, false},
        {6, 0, 0, 0, 0, 0, 16, 0, 0, false}, {7, 0, 1, 1, 0, 0, 0, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CBgCtrl* bg = BuildKind(c.kind);
        ASSERT_NE(bg, nullptr);
        CBgScenery* scenery = bg->GetScenery();
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(Exactly<CBgSceneryModel>(scenery).size(), size_t(c.models));
        EXPECT_EQ(Exactly<CBgSceneryDeckModel>(scenery).size(), size_t(c.deckModels));
        EXPECT_EQ(Exactly<CBgSceneryMirrorModel>(scenery).size(), size_t(c.mirrors));
        EXPECT_EQ(Exactly<CBgSceneryPlacedEffect>(scenery).size(), size_t(c.placed));
        EXPECT_EQ(Exactly<CBgSceneryRepeatEffect>(scenery).size(), size_t(c.repeats));
        EXPECT_EQ(Exactly<CBgSceneryLoopEffect>(scenery).size(), size_t(c.loops));
        EXPECT_EQ(Exactly<CBgSceneryDeckEffect>(scenery).size(), size_t(c.deckEffects));
        EXPECT_EQ(Exactly<CBgSceneryCameraEffect>(scenery).size(), size_t(c.cameraEffects));
        EXPECT_EQ(scenery->GetLightning() != nullptr, c.lightning);
        EXPECT_EQ(Exactly<CBgLightningTask>(scenery).size(), c.lightning ? 1u : 0u);
        // The ship's decoration, with the lightning.
        EXPECT_EQ(Exactly<CGimBgDeco>(scenery).size(), c.lightning ? 1u : 0u);
        // Every effect object found its track.
        for (ApTask* child = scenery->GetFirstChild(); child; child = child->GetNext()) {
            if (auto* obj = dynamic_cast<CBgSceneryObj*>(child)) {
                for (int32_t i = 0; i < obj->GetEffectCount(); ++i) EXPECT_NE(obj->GetTrack(i), nullptr);
            }
        }
        // Without lightning the reseed does nothing.
        CBgCtrl::SceneryEnd();
        stepper.Step(2);
        EXPECT_EQ(scenery->GetStep(), 1);
        EXPECT_GE(scenery->GetFrameCount(), 2);
        Destroy(bg);
    }
}

// The warehouse model in layer 2, light set 3; the boss hall's eight
// lights at their places, the two repeats in play-scene kind 10; the
// factory's sixteen effects in four groups of four.
TEST_F(BgSceneryTest, PlacesOfTheSceneryObjects) {
    CBgCtrl* bg = BuildKind(0);
    CBgSceneryModel* model = Exactly<CBgSceneryModel>(bg->GetScenery())[0];
    EXPECT_EQ(model->GetLayer(), 2);
    EXPECT_EQ(model->GetLightSet(), 3);
    Destroy(bg);

    bg = BuildKind(5);
    stepper.Step();
    const std::vector<CBgSceneryPlacedEffect*> lights = Exactly<CBgSceneryPlacedEffect>(bg->GetScenery());
    ASSERT_EQ(lights.size(), 9u);
    EXPECT_FLOAT_EQ(lights[0]->GetMatrix().m[12], 117.4f);
    EXPECT_FLOAT_EQ(lights[0]->GetMatrix().m[13], 81.93f);
    EXPECT_FLOAT_EQ(lights[7]->GetMatrix().m[12], -116.4f);
    EXPECT_FLOAT_EQ(lights[7]->GetMatrix().m[14], -113.9f);
    EXPECT_FLOAT_EQ(lights[8]->GetMatrix().m[12], 0.0f);  // effect 1 at the origin
    Destroy(bg);

    bg = BuildKind(6);
    stepper.Step();
    const std::vector<CBgSceneryLoopEffect*> belts = Exactly<CBgSceneryLoopEffect>(bg->GetScenery());
    ASSERT_EQ(belts.size(), 16u);
    const float z[16] = {320,  680,  437.5f, 437.5f, -180, 180,  -62.5f, -62.5f,
                         -415, -325, -560,   -675,   -915, -825, -1060,  -1175};
    const float x[16] = {0, 0, -200, 200, 0, 0, -200, 200, -90, 90, 90, -90, -90, 90, 90, -90};
    const int32_t code = CBgCtrl::GetFloorLoopCode();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const float loops = float(CBgCtrl::GetStageValue(i / 4));
        const float shift = code == 3 ? loops * -1500.0f : code == 4 ? loops * -2000.0f : 0.0f;
        EXPECT_FLOAT_EQ(belts[i]->GetMatrix().m[12], x[i]);
        EXPECT_FLOAT_EQ(belts[i]->GetMatrix().m[14], z[i] + shift);
    }
    Destroy(bg);

    PlayScene::Create();
    PlayScene::Start(0);
    const int32_t bossEvent = [] {
        for (int32_t s = 0; s < 200; ++s)
            if (PlayScene::GetKind(s) == 10) return s;
        return -1;
    }();
    EXPECT_GE(bossEvent, 0);
    if (bossEvent >= 0) {
        PlayScene::Start(bossEvent);
        bg = BuildKind(5);
        EXPECT_EQ(Exactly<CBgSceneryRepeatEffect>(bg->GetScenery()).size(), 2u);
        Destroy(bg);
    }
    PlayScene::Destroy();
}

// On a stage whose loop code is 1 a loop effect stays at its place; with
// a loop code of 3 or 4 it follows its group's loop counter back.
TEST_F(BgSceneryTest, LoopEffectOffsets) {
    CBgCtrl* bg = BuildKind(0);  // not the factory: loop code 1
    ASSERT_EQ(CBgCtrl::GetFloorLoopCode(), 1);
    auto* loop = GameTaskCreate<CBgSceneryLoopEffect>(root, 469, 2, 4, xgVec3{5.0f, 6.0f, 7.0f, 0.0f}, 2);
    stepper.Step(3);
    EXPECT_EQ(loop->GetOffset().z, 0.0f);
    EXPECT_FLOAT_EQ(loop->GetMatrix().m[12], 5.0f);
    EXPECT_FLOAT_EQ(loop->GetMatrix().m[14], 7.0f);
    Destroy(bg);
}

// A finished track is replaced in the same frame, before the advance; a
// bolt of life 60 dies on the 61st frame of its life.
TEST_F(BgSceneryTest, RepeatAndBoltLife) {
    CacheEffects(464);
    auto* repeat = GameTaskCreate<CBgSceneryRepeatEffect>(root, 464, 6, 4);
    ASSERT_NE(repeat->GetTrack(0), nullptr);
    CEffectTrack* first = repeat->GetTrack(0);
    ASSERT_TRUE(stepper.StepUntil([&] { return first->IsFinished() != 0; }, 400));
    EXPECT_EQ(repeat->GetRestarts(), 0);
    const float time = repeat->GetTime();
    stepper.Step();
    EXPECT_EQ(repeat->GetRestarts(), 1);
    ASSERT_NE(repeat->GetTrack(0), nullptr);
    EXPECT_FALSE(repeat->GetTrack(0)->IsFinished());
    EXPECT_EQ(repeat->GetTime(), time + 1.0f);

    CacheEffects(474);
    auto* bolt = GameTaskCreate<CBgSceneryLightning>(root, 474, 1, 4, 60.0f);
    stepper.Step(60);
    EXPECT_FALSE(bolt->IsKilled());
    EXPECT_EQ(bolt->GetLife(), 0.0f);
    stepper.Step();
    // Killed on its 61st frame (gone from the tree at the frame's end).
    bool alive = false;
    for (ApTask* t = root->GetFirstChild(); t; t = t->GetNext()) alive |= t == bolt && !t->IsKilled();
    EXPECT_FALSE(alive);
}

// --- Lightning -------------------------------------------------------------------------

class BgLightningTest : public BgSceneryTest {
protected:
    void SetUp() override {
        BgSceneryTest::SetUp();
        ASSERT_EQ(CLightMgr::Create(), 1);
        m_Light = CStageLight::Create(root);
        ASSERT_NE(m_Light, nullptr);
        PlayRootSetStageLight(m_Light);
        GameState::SetWord(SHARED_RANDOM, kSeed);
    }
    void TearDown() override {
        PlayRootSetStageLight(nullptr);
        BgSceneryTest::TearDown();
        CLightMgr::Destroy();
    }
    // What the rule gives for a stream of the seed at full frame rate: per
    // frame the storm timer after the frame and whether it strikes.
    struct Frame {
        float timer;
        bool strike;
    };
    static std::vector<Frame> Reference(uint32_t seed, int frames, bool allowed) {
        CRandStream r;
        r.SeedInt(seed, 0);
        r.SeedFloat(seed, 0);
        float timer = 0.0f;
        std::vector<Frame> out;
        for (int f = 0; f < frames; ++f) {
            Frame fr{0.0f, false};
            if (timer <= 0.0f && r.NextInt(900) % 100 == 0) timer = 30.0f;
            if (timer > 0.0f && allowed) fr.strike = r.NextInt(5) == 1;
            if (timer > 0.0f) timer -= 1.0f;
            fr.timer = timer;
            out.push_back(fr);
        }
        return out;
    }

    static void SetCabinetId(uint8_t id) {
        BackupSettings* settings = CBackupMgr::GetSettings();
        ASSERT_NE(settings, nullptr);
        settings->cabinetId = id;
        ASSERT_EQ(CBackupMgr::GetCabinetId(), id);
    }

    static constexpr uint32_t kSeed = 20261213u;
    CStageLight* m_Light = nullptr;
};

TEST_F(BgLightningTest, StormsAndStrikesFollowTheSharedSeed) {
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        GameState::SetByte(SHARED_VERSUS_RUNNING, allowed ? 1 : 0);
        CBgCtrl* bg = BuildKind(7);
        CBgLightningTask* lightning = bg->GetScenery()->GetLightning();
        ASSERT_NE(lightning, nullptr);
        const int kFrames = 1500;
        const std::vector<Frame> expected = Reference(kSeed, kFrames, allowed);
        Sounds().clear();
        int storms = 0, strikes = 0, stormLength = 0;
        for (int f = 0; f < kFrames; ++f) {
            const int32_t before = lightning->GetStrikes();
            stepper.Step();
            ASSERT_EQ(lightning->GetStormTimer(), expected[f].timer) << "frame " << f;
            const bool struck = lightning->GetStrikes() != before;
            ASSERT_EQ(struck, expected[f].strike) << "frame " << f;
            // A storm: 29 after its first frame down to 0 after its 30th.
            if (expected[f].timer == 29.0f) {
                ++storms;
                stormLength = 1;
            } else if (stormLength > 0) {
                ++stormLength;
                if (expected[f].timer == 0.0f) {
                    EXPECT_EQ(stormLength, 30);
                    stormLength = 0;
                }
            }
            if (struck) {
                ++strikes;
                EXPECT_EQ(bg->GetFlashTime(), 4.0f);
                const std::vector<CBgSceneryLightning*> bolts = Exactly<CBgSceneryLightning>(lightning);
                ASSERT_FALSE(bolts.empty());
                EXPECT_EQ(bolts.back()->GetLife(), 59.0f);  // its first frame ran after the strike
                for (int32_t set = 0; set < 11; ++set) EXPECT_EQ(m_Light->IsFlashActive(set), set < 6) << set;
            }
        }
        EXPECT_GT(storms, 3);
        EXPECT_EQ(CountSounds(CBgLightningTask::kThunderSound), strikes);
        if (allowed)
            EXPECT_GT(strikes, 0);
        else
            EXPECT_EQ(strikes, 0);
        Destroy(bg);
    }
}

// With time standing still no number is drawn; SceneryEnd reseeds the
// stream from the shared seed.
TEST_F(BgLightningTest, PauseDrawsNothingAndSceneryEndReseeds) {
    GameState::SetByte(SHARED_VERSUS_RUNNING, 1);
    CBgCtrl* bg = BuildKind(7);
    CBgLightningTask* lightning = bg->GetScenery()->GetLightning();
    CRandStream fresh;
    fresh.SeedInt(kSeed, 0);
    fresh.SeedFloat(kSeed, 0);
    EXPECT_EQ(lightning->GetStream().m_IntState, fresh.m_IntState);
    stepper.Step(10);
    const CRandStream moved = lightning->GetStream();
    EXPECT_NE(moved.m_IntState, fresh.m_IntState);
    AppSetTimeScale(0.0f);
    stepper.Step(50);
    EXPECT_EQ(lightning->GetStream().m_IntState, moved.m_IntState);
    EXPECT_EQ(lightning->GetStream().m_FloatState, moved.m_FloatState);
    AppSetTimeScale(1.0f);
    CBgCtrl::SceneryEnd();
    EXPECT_EQ(lightning->GetStream().m_IntState, fresh.m_IntState);
    EXPECT_EQ(lightning->GetStream().m_FloatState, fresh.m_FloatState);
    Destroy(bg);
}

// Cabinet 1 seeds from the record it received from cabinet 0.
TEST_F(BgLightningTest, CabinetOneTakesThePeerSeed) {
    GameState::SetWord(SHARED_RANDOM, 1);
    uint8_t peer[40] = {};
    CNetLinkData::ReadShared(peer, 1);
    const uint32_t seed = kSeed;
    for (int i = 0; i < 4; ++i) peer[SHARED_RANDOM + i] = uint8_t(seed >> (8 * i));
    CNetLinkData::WriteShared(peer, 0, 40, 1);
    ASSERT_NO_FATAL_FAILURE(SetCabinetId(1));
    CBgCtrl* bg = BuildKind(7);
    CRandStream fresh;
    fresh.SeedInt(kSeed, 0);
    EXPECT_EQ(bg->GetScenery()->GetLightning()->GetStream().m_IntState, fresh.m_IntState);
    Destroy(bg);
    ASSERT_NO_FATAL_FAILURE(SetCabinetId(0));
}

// --- Ship departure ---------------------------------------------------------------------

TEST_F(BgSceneryTest, ShipTaskOnlyInVersusPlayOnTheShip) {
    struct Case {
        int32_t kind, playKind;
        bool made;
    };
    for (const Case& c : {Case{7, 0, false}, Case{7, 1, true}, Case{7, 2, true}, Case{0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " play " << c.playKind);
        GameState::SetByte(SHARED_PLAY_KIND, c.playKind);
        CBgCtrl* bg = BuildKind(c.kind);
        CBgCtrl::StartShipTask();
        EXPECT_EQ(bg->GetShipTask() != nullptr, c.made);
        EXPECT_EQ(CBgCtrl::IsShipTaskReady(), !c.made);
        if (c.made) {
            CBgShipTask* ship = bg->GetShipTask();
            // A second start keeps the one there is.
            CBgCtrl::StartShipTask();
            EXPECT_EQ(bg->GetShipTask(), ship);
            // Before its first Main the motion does not start.
            CBgCtrl::PlayShipMotion();
            EXPECT_EQ(ship->GetStep(), CBgShipTask::kLoading);
            stepper.Step();
            EXPECT_TRUE(CBgCtrl::IsShipTaskReady());
            CBgCtrl::PlayShipMotion();
            EXPECT_EQ(ship->GetStep(), CBgShipTask::kDeparting);
            CBgCtrl::KillShipTask();
            EXPECT_EQ(bg->GetShipTask(), nullptr);
            EXPECT_TRUE(ship->IsKilled());
            EXPECT_TRUE(CBgCtrl::IsShipTaskReady());
        }
        Destroy(bg);
    }
    // Without a background nothing happens.
    CBgCtrl::StartShipTask();
    CBgCtrl::PlayShipMotion();
    CBgCtrl::KillShipTask();
    EXPECT_TRUE(CBgCtrl::IsShipTaskReady());
}

}  // namespace
