// The ship's mission objects: the hanging boat's sway and rocking, the iron
// box's slide with its cover, the ship bomb's life, blast, jump and
// replacement, the cases' drop schedule, landings and contents, and the
// pieces that count toward the mission.
#include <algorithm>
#include <cmath>
#include <map>

#include "game/app_test_settings.h"
#include "game/flow/game_main.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_boat.h"
#include "game/stage/gim_case.h"
#include "game/stage/gim_hide_position.h"
#include "game/stage/gim_iron_box.h"
#include "game/stage/gim_ship_bomb.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/bg_fixture.h"
#include "tests/support/print_capture.h"
#include "tests/support/trace_on.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_stage_banks.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> bytes;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    return bytes;
}

// The floor and base matrices the play root would give: matrix 1 of each,
// set by the test; identity for the others.
xgMatrix g_Deck;
const xgMatrix* Deck(int32_t index) {
    static xgMatrix unit;
    xgMatrixUnit(&unit);
    return index == 1 ? &g_Deck : &unit;
}
void RollDeck(int32_t aboutX, int32_t aboutZ = 0) {
    xgMatrix unit;
    xgMatrixUnit(&unit);
    xgMatrixRotateXYZ(&g_Deck, &unit, aboutX, 0, aboutZ);
}

class ShipMissionTest : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CacheEffects(474));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(466));
        RollDeck(0);
        PlayScene::Reset();
        PlayScene::Start(6);
        PlayScene::SetSubIndex(1);
        floor = std::make_unique<collfix::Block>(ToolWriteCollMesh(ToolCollMeshSquare(400.0f, 0)));
        floorShape = CCollStageShape::Create(floor->Mesh(), floor->Size());
        ASSERT_NE(floorShape, nullptr);
        ASSERT_EQ(CCollStage::Register(1, floorShape), 1);
    }
    void TearDown() override {
        CCollStage::Unregister(1, floorShape);
        delete floorShape;
        PlayScene::Reset();
        BgTest::TearDown();
    }
    // The main layer's camera (the caller destroys the manager), looking
    // down at the deck from 150 in front and 40 above.
    static void MakeMainCamera() {
        CCameraMgr::Create();
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        ASSERT_NE(camera, nullptr);
        const xgVec3 eye{0.0f, 40.0f, 150.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
        xgCameraSetPositionTarget(camera, &eye, &target);
        xgCameraSetFov(camera, 16384);
        xgCameraSetAspect(camera, 1.5f);
    }
    void UseDeck() {
        static const SPlayRootQueries queries{nullptr, &Deck, &Deck, nullptr, nullptr};
        PlayRootSetQueries(&queries);
    }
    template <class T>
    T* Place(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks) {
        return dynamic_cast<T*>(PlaceEntity(name, blocks));
    }
    static std::vector<uint8_t> Base(float x = 0.0f, float y = 0.0f, float z = 0.0f, int32_t word188 = 0) {
        ToolMxeBaseBlock base;
        base.position[0] = x;
        base.position[1] = y;
        base.position[2] = z;
        base.word188 = word188;
        return ToolMxeBaseBlockBytes(base);
    }
    // One frame as the game runs it: the tasks, then every target forgets
    // this frame's hits.
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    static size_t CountSound(uint32_t id) { return size_t(std::count(Sounds().begin(), Sounds().end(), id)); }
    template <class T>
    static std::vector<T*> Live(ApTask* parent) {
        return ChildrenOf<T>(parent);
    }

    std::unique_ptr<collfix::Block> floor;
    CCollStageShape* floorShape = nullptr;
};

// --- Hanging boat ------------------------------------------------------------------------

class BoatTest : public ShipMissionTest {
protected:
    CGimBoat* MakeBoat(int32_t variant = 0) {
        auto* boat = Place<CGimBoat>("CGimBoat", {Base(), ToolMxeHpVariantBlockBytes({100, variant})});
        if (!boat || !stepper.StepUntil([&] { return boat->GetStep() == 2; }, 5)) return nullptr;
        return boat;
    }
};

// The roll peaks at 90 degrees x 0.05 (819 units) once a second; the
// hangers swing about z with the variant's speed and about x twice as fast.
TEST_F(BoatTest, AtRestItRollsFivePercentOnceASecondAndTheHangersSway) {
    CGimBoat* boat = MakeBoat(0);
    ASSERT_NE(boat, nullptr);
    struct Case {
        float t;
        int32_t roll;
        int32_t hangerZ;
        int32_t hangerX;
    };
    const Case cases[] = {
        {0.0f, 0, 0, 0},      {15.0f, -819, -1392, -1286}, {30.0f, 0, -2573, -1820}, {45.0f, 819, -3362, -1286},
        {60.0f, 0, -3640, 0}, {120.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        timer->SetElapsed(c.t);
        Frame();
        EXPECT_NEAR(boat->GetRoll(), c.roll, 1);
        EXPECT_NEAR(boat->GetHangerAngles()[2], c.hangerZ, 1);
        EXPECT_NEAR(boat->GetHangerAngles()[0], c.hangerX, 1);
        EXPECT_FLOAT_EQ(boat->GetAmplitude(), GIM_BOAT_REST_AMPLITUDE);
    }
}

// The hull hangs midway between the hangers' lower ends, carried by the
// ship floor; without a background the floor is the identity.
TEST_F(BoatTest, HullHangsBetweenTheHangersOnTheShipFloor) {
    struct Case {
        bool deck;
        float dy;
    };
    for (const Case& c : {Case{false, 0.0f}, Case{true, 7.0f}}) {
        SCOPED_TRACE(c.deck);
        if (c.deck) {
            UseDeck();
            xgMatrixUnit(&g_Deck);
            const xgVec3 up{0.0f, c.dy, 0.0f, 1.0f};
            xgMatrixSetTranslation(&g_Deck, &up);
        }
        CGimBoat* boat = MakeBoat(0);
        ASSERT_NE(boat, nullptr);
        timer->SetElapsed(0.0f);
        Frame();
        const xgVec3* p = boat->GetPosition();
        EXPECT_NEAR(p->x, -116.171f, 1e-3f);
        EXPECT_NEAR(p->y, 46.205f + c.dy, 1e-3f);
        EXPECT_NEAR(p->z, (60.433f - 16.131f) / 2.0f, 1e-3f);
        EXPECT_NEAR(boat->GetHangerMatrix(0).m[13], 75.673f + c.dy, 1e-3f);
        delete boat->GetParent();
    }
}

// Each frame with hits adds 0.1 once, however many hits; the tenth would
// pass 1.0 and caps it there with state 1; then it dies down by 0.002 a
// frame back to its rest in 475 frames.
TEST_F(BoatTest, HitsRockItHarderUpToTheCapAndItDiesDownToItsRest) {
    CGimBoat* boat = MakeBoat(1);
    ASSERT_NE(boat, nullptr);
    float expected = GIM_BOAT_REST_AMPLITUDE;
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        for (int hit = 0; hit < (frame == 1 ? 3 : 1); ++hit) ASSERT_TRUE(HitTarget(boat->GetShotCollider(), 1.0f));
        Frame();
        float a = expected + 0.1f;
        const int32_t state = a > 1.0f ? 1 : 2;
        a = std::min(a, 1.0f);
        expected = std::max(a - 0.002f, GIM_BOAT_REST_AMPLITUDE);
        EXPECT_FLOAT_EQ(boat->GetAmplitude(), expected);
        EXPECT_EQ(boat->GetState(), state);
        EXPECT_EQ(state == 1, frame == 10);
    }
    int frames = 1;  // the capping frame took the first 0.002
    while (boat->GetAmplitude() > GIM_BOAT_REST_AMPLITUDE && frames < 600) {
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 475, 1);
    EXPECT_FLOAT_EQ(boat->GetAmplitude(), GIM_BOAT_REST_AMPLITUDE);
    EXPECT_GT(boat->GetHp(), 0);  // it never breaks
}

TEST_F(BoatTest, VariantsHaveTheirPartsAndSwaySpeeds) {
    const int32_t hulls[4] = {13, 14, 15, 16};
    const int32_t speeds[4] = {0x4000, 0x38E3, 0x238E, 0x4000};
    for (int32_t v = 0; v < GIM_BOAT_VARIANTS; ++v) {
        const SGimBoatVariant* variant = GimBoatVariant(v);
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(variant->parts[0].model, hulls[v]);
        EXPECT_EQ(variant->parts[0].target, 212 + v);
        EXPECT_EQ(variant->parts[1].model, 18 + 2 * v);
        EXPECT_EQ(variant->parts[2].target, 218 + 2 * v);
        EXPECT_EQ(variant->parts[3].model, -1);
        EXPECT_EQ(GimBoatSwaySpeed(v), speeds[v]);
        CGimBoat* boat = MakeBoat(v);
        ASSERT_NE(boat, nullptr);
        EXPECT_NE(boat->GetHangerTarget(0), nullptr);
        EXPECT_NE(boat->GetHangerShape16(1), nullptr);
        delete boat->GetParent();
    }
    EXPECT_EQ(GimBoatVariant(4), nullptr);
    EXPECT_EQ(GimBoatVariant(-1), nullptr);
}

// A boat needs its variant's parts and both blocks: other records are
// refused with one message and nothing is made or listed.
TEST_F(BoatTest, RecordsWithoutTwoBlocksOrAVariantAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> blocks;
        const char* message;
    };
    const Case cases[] = {
        {"variant 7", {Base(), ToolMxeHpVariantBlockBytes({100, 7})}, "variant 7"},
        {"variant -1", {Base(), ToolMxeHpVariantBlockBytes({100, -1})}, "variant -1"},
        {"one block", {Base()}, "1 parameter blocks"},
        {"three blocks", {Base(), ToolMxeHpVariantBlockBytes({100, 0}), Base()}, "3 parameter blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = CGimMgr::GetCount();
        testkit::PrintCapture capture;
        EXPECT_EQ(PlaceEntity("CGimBoat", c.blocks), nullptr);
        EXPECT_EQ(capture.CountLines("CGimBoat"), 1);
        EXPECT_EQ(capture.CountLines(c.message), 1);
        EXPECT_EQ(CGimMgr::GetCount(), before);
    }
}

// --- Sliding iron box --------------------------------------------------------------------

// It moves once cos of the roll falls below 0.99 + (1 - L / 200) / 100.
TEST_F(ShipMissionTest, IronBoxSlideSpeedStartsAtItsTiltForItsLoss) {
    const auto deg = [](float d) { return int32_t(d * GIM_DEGREES_TO_ANGLE); };
    struct Case {
        float degrees;
        int32_t loss;
        bool moves;
    };
    const Case cases[] = {
        {0.0f, 0, false},   {2.5f, 20, false}, {2.7f, 20, true},   {-2.7f, 20, true},
        {8.0f, 200, false}, {8.2f, 200, true}, {-8.2f, 200, true}, {1.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " " << c.loss);
        const float v = CGimIronBox::SlideSpeed(deg(c.degrees), c.loss);
        if (!c.moves) {
            EXPECT_EQ(v, 0.0f);
            continue;
        }
        const double radians = double(deg(c.degrees)) * 3.14159265358979 / 32768.0;
        const double expected = 1.0 - (std::cos(radians) - 0.99) * 100.0 - c.loss / 200.0;
        EXPECT_NEAR(std::fabs(v), expected, 1e-3);
        EXPECT_EQ(v > 0.0f, c.degrees > 0.0f);
    }
}

// While the background runs it slides within +-20 and moves its linked
// cover point by its offset every frame; stopped, it keeps its offset.
TEST_F(ShipMissionTest, IronBoxSlidesWithinItsLimitsCarryingItsCoverWhileTheBackgroundRuns) {
    UseDeck();
    {
        // The cover's bank: an empty one serves.
        ToolBankWriter bank;
        bank.Add(0, "NONE", {0, 0, 0, 0});
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(161) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        ASSERT_NO_FATAL_FAILURE(LoadBank(161));
    }
    CBgCtrl* bg = Make();
    ASSERT_NE(bg, nullptr);
    bg->StartStageSound();
    RollDeck(int32_t(10.0f * GIM_DEGREES_TO_ANGLE));  // loss 20: 1.37 a frame
    ToolMxeBaseBlock boxBase;
    boxBase.position[0] = boxBase.worldPosition[0] = 40.0f;
    auto* box = Place<CGimIronBox>("CGimIronBox", {ToolMxeBaseBlockBytes(boxBase), ToolMxePropBlockBytes({100, 20})});
    ASSERT_NE(box, nullptr);
    ToolMxeBaseBlock coverBase;
    coverBase.position[0] = 40.0f;
    ToolMxeHideRecord hide;
    hide.hidePoint[0] = hide.standPoint[0] = 40.0f;
    auto* cover = Place<CGimHidePosition>("CGimHidePosition",
                                          {ToolMxeBaseBlockBytes(coverBase), ToolMxeHideRecordBytes(hide), Words({0})});
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(stepper.StepUntil([&] { return box->GetStep() == 2; }, 5));
    Frame();
    EXPECT_EQ(cover->GetCarrier(), box);
    const float speed = CGimIronBox::SlideSpeed(int32_t(10.0f * GIM_DEGREES_TO_ANGLE), 20);
    ASSERT_GT(speed, 1.0f);
    float z = box->GetSlide().z;
    Frame();
    EXPECT_NEAR(box->GetSlide().z, z + speed, 1e-4f);
    EXPECT_FLOAT_EQ(cover->GetLinkPoint().z, box->GetSlide().z);
    Frame(30);
    EXPECT_FLOAT_EQ(box->GetSlide().z, GIM_IRON_BOX_SLIDE_LIMIT);
    EXPECT_FLOAT_EQ(cover->GetLinkPoint().z, GIM_IRON_BOX_SLIDE_LIMIT);
    // Its world position follows into the placement block.
    EXPECT_NEAR(GimBlockFloat(box->GetParamBlock(), GIM_PARAM_WORLD_POSITION + 8), box->GetMatrix()->m[14], 1e-4f);
    RollDeck(-int32_t(10.0f * GIM_DEGREES_TO_ANGLE));
    bg->StopStage();
    Frame(5);
    EXPECT_FLOAT_EQ(box->GetSlide().z, GIM_IRON_BOX_SLIDE_LIMIT);  // stopped: it keeps its offset
    bg->StartStageSound();
    Frame(60);
    EXPECT_FLOAT_EQ(box->GetSlide().z, -GIM_IRON_BOX_SLIDE_LIMIT);
    ASSERT_TRUE(HitTarget(box->GetShotCollider(), 500.0f));
    Frame();
    EXPECT_EQ(box->GetState(), 1);
    EXPECT_NE(box->GetShotCollider(), nullptr);  // never breaks
}

TEST_F(ShipMissionTest, IronBoxIsCollisionOnlyInALinkedMatch) {
    for (int32_t kind : {0, 1}) {
        GameState::SetByte(SHARED_PLAY_KIND, uint8_t(kind));
        auto* box = Place<CGimIronBox>("CGimIronBox", {Base(), ToolMxePropBlockBytes({100, 20})});
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetVisible(), kind == 0 ? 1 : 0);
        delete box->GetParent();
    }
    GameState::SetByte(SHARED_PLAY_KIND, 0);
}

}  // namespace

namespace {

// --- Ship bomb -------------------------------------------------------------------------------

class ShipBombTest : public ShipMissionTest {
protected:
    void SetUp() override {
        ShipMissionTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeMainCamera());
    }
    void TearDown() override {
        ShipMissionTest::TearDown();
        CCameraMgr::Destroy();
    }
    // A spawner of the HP at (x, 10, 0) whose first bomb has run its first
    // frame.
    CGimShipBomb* MakeSpawner(int32_t hp, float x = 0.0f) {
        auto* spawner = Place<CGimShipBomb>("CGimShipBomb", {Base(x, 10.0f), ToolMxeHpBlockBytes({hp})});
        if (!spawner) return nullptr;
        if (!stepper.StepUntil([&] { return spawner->GetBomb() && spawner->GetBomb()->GetStep() == 1; }, 5))
            return nullptr;
        return spawner;
    }
    // A fighter of the player, side and slot standing at x on the floor.
    TestZp* Fighter(int32_t player, int32_t side, int32_t slot, float x) {
        TestZp* zp = MakeZp(Participant(player, side, slot));
        if (!zp) return nullptr;
        zp->HoldStates();
        const xgVec3 at{x, 0.0f, 0.0f, 1.0f};
        zp->SetPosition(&at);
        return zp;
    }
};

// Life 2400 counted twice a frame: the 1201st running frame finds it
// spent. In view, the blast {r 21, max 21, 25 frames, growth 1.5, 50 of
// kind 3}; the sound; then 100 frames of fading, the finished bit, and the
// spawner's next bomb in the frame it removes this one, with its HP.
TEST_F(ShipBombTest, UntouchedItExplodesAfter1200FramesAndIsReplaced100FramesLater) {
    CGimShipBomb* spawner = MakeSpawner(10);
    ASSERT_NE(spawner, nullptr);
    CGimShipBombBody* bomb = spawner->GetBomb();
    EXPECT_EQ(bomb->GetHp(), 10);
    EXPECT_EQ(bomb->GetTypeId(), GIM_SHIP_BOMB_BODY_TYPE);
    Frame(1200);
    EXPECT_EQ(bomb->IsExploded(), 0);
    EXPECT_FLOAT_EQ(bomb->GetLife(), 0.0f);
    EXPECT_EQ(CountSound(GIM_SHIP_BOMB_SOUND), 0u);
    Frame();
    ASSERT_EQ(bomb->IsExploded(), 1);
    EXPECT_EQ(bomb->GetVisible(), 0);
    EXPECT_EQ(bomb->GetShotCollider(), nullptr);
    EXPECT_EQ(CountSound(GIM_SHIP_BOMB_SOUND), 1u);
    const std::vector<CGimAreaDamage*> blasts = Live<CGimAreaDamage>(bomb);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_FLOAT_EQ(blasts[0]->GetRadius(), 21.0f);
    EXPECT_EQ(blasts[0]->GetDamage(), 50u);
    EXPECT_EQ(blasts[0]->GetDamageType(), 3);
    EXPECT_EQ(blasts[0]->GetSpared(), 0);
    const std::vector<CGimEffectTask*> effects = EffectsUnder(bomb);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->GetBank(), 466);
    EXPECT_EQ(effects[0]->GetItem(), 19);
    int later = 0;
    while (!bomb->IsFinished() && later < 200) {
        Frame();
        ++later;
    }
    EXPECT_EQ(later, 100);
    EXPECT_EQ(spawner->GetBomb(), bomb);  // removed by the spawner's next Main
    Frame();
    ASSERT_NE(spawner->GetBomb(), nullptr);
    EXPECT_NE(spawner->GetBomb(), bomb);
    EXPECT_EQ(spawner->GetBomb()->GetHp(), 10);
    EXPECT_EQ(Live<CGimShipBombBody>(spawner).size(), 1u);
}

// Shot once, it jumps (upward 80) and drifts from the shooter's side at 100
// a second: slot 1 toward -x, slot 2 toward +x; without a shooter it only
// jumps.
TEST_F(ShipBombTest, ShotOnceItJumpsAndDriftsAwayFromTheShootersSide) {
    struct Case {
        const char* name;
        int32_t slot;  // 0: no fighter
        float dx;
    };
    const Case cases[] = {{"slot 1", 1, -100.0f / 60.0f}, {"slot 2", 2, 100.0f / 60.0f}, {"no shooter", 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestZp* shooter = c.slot ? Fighter(c.slot - 1, c.slot - 1, c.slot, c.slot == 1 ? -80.0f : 80.0f) : nullptr;
        CGimShipBomb* spawner = MakeSpawner(100);
        ASSERT_NE(spawner, nullptr);
        CGimShipBombBody* bomb = spawner->GetBomb();
        Frame(90);  // settled on the deck
        ASSERT_TRUE(HitTarget(bomb->GetShotCollider(), 10.0f, shooter ? shooter->GetUid() : 0));
        Frame();
        EXPECT_EQ(bomb->GetHp(), 90);
        EXPECT_FLOAT_EQ(bomb->GetUpwardSpeed(), 80.0f);
        EXPECT_FLOAT_EQ(bomb->GetDriftSpeed(), 100.0f);
        EXPECT_EQ(bomb->GetShooterSlot(), c.slot);
        const xgVec3 before = *bomb->GetPosition();
        Frame();
        EXPECT_NEAR(bomb->GetPosition()->x - before.x, c.dx, 1e-4f);
        EXPECT_GT(bomb->GetPosition()->y, before.y);
        EXPECT_EQ(bomb->IsExploded(), 0);
        delete spawner->GetParent();
        delete shooter;
    }
}

// It lands 2.0 above the ground and rebounds at a tenth of its speed.
TEST_F(ShipBombTest, ItLandsTwoAboveTheGroundAndReboundsAtATenth) {
    CGimShipBomb* spawner = MakeSpawner(100);
    ASSERT_NE(spawner, nullptr);
    CGimShipBombBody* bomb = spawner->GetBomb();
    int landings = 0;
    for (int frame = 0; frame < 240 && landings < 3; ++frame) {
        const float upward = bomb->GetUpwardSpeed();
        const float fall = float(bomb->GetFallCount()) / 60.0f;
        Frame();
        if (frame == 0 || bomb->GetFallCount() != 1) continue;  // restarted at 0 and counted this frame
        ++landings;
        EXPECT_FLOAT_EQ(bomb->GetPosition()->y, 2.0f);
        const float falling = upward + -49.0f * fall * fall;
        EXPECT_FLOAT_EQ(bomb->GetUpwardSpeed(), -falling * 0.1f);
        EXPECT_FLOAT_EQ(bomb->GetBounceSpeed(), bomb->GetUpwardSpeed());
    }
    EXPECT_EQ(landings, 3);
}

// Either duel fighter within sqrt(200) sets it off; 15 away does not.
TEST_F(ShipBombTest, AFighterComingCloseSetsItOff) {
    struct Case {
        float distance;
        int32_t player;
        bool explodes;
    };
    const Case cases[] = {{15.0f, 0, false}, {14.0f, 0, true}, {10.0f, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " player " << c.player);
        CGimShipBomb* spawner = MakeSpawner(100);
        ASSERT_NE(spawner, nullptr);
        CGimShipBombBody* bomb = spawner->GetBomb();
        Frame(90);
        const xgVec3 at = *bomb->GetPosition();
        TestZp* zp = Fighter(c.player, c.player, c.player + 1, 0.0f);
        ASSERT_NE(zp, nullptr);
        const xgVec3 near{at.x + c.distance, at.y, at.z, 1.0f};
        zp->SetPosition(&near);
        Frame();
        EXPECT_EQ(bomb->IsExploded(), c.explodes ? 1 : 0);
        delete spawner->GetParent();
        delete zp;
    }
}

// Shot down to 0 it explodes in that frame; the blast only when in view.
TEST_F(ShipBombTest, ShotDownItExplodesAtOnceWithTheBlastOnlyInView) {
    for (bool inView : {true, false}) {
        SCOPED_TRACE(inView);
        CGimShipBomb* spawner = MakeSpawner(10);
        ASSERT_NE(spawner, nullptr);
        CGimShipBombBody* bomb = spawner->GetBomb();
        if (!inView) {
            const xgVec3 eye{0.0f, 40.0f, -150.0f, 1.0f}, target{0.0f, 40.0f, -300.0f, 1.0f};
            xgCameraSetPositionTarget(CCameraMgr::GetCamera(RENDER_LAYER_MAIN), &eye, &target);
        }
        Frame(30);
        ASSERT_TRUE(HitTarget(bomb->GetShotCollider(), 10.0f));
        Frame();
        EXPECT_EQ(bomb->IsExploded(), 1);
        EXPECT_EQ(Live<CGimAreaDamage>(bomb).size(), inView ? 1u : 0u);
        EXPECT_EQ(EffectsUnder(bomb).size(), 1u);
        delete spawner->GetParent();
    }
}

// The bounce comes from the background's stream seeded from the shared
// seed, so both cabinets draw alike: the second of two integers below 10,
// plus 5; the x tilt from the third draw.
TEST_F(ShipBombTest, ItsBounceAndTiltComeFromTheSharedSeed) {
    CBgCtrl* bg = Make();
    ASSERT_NE(bg, nullptr);
    std::map<int32_t, float> speeds;
    for (uint32_t seed : {1u, 2u, 77u, 0x12345678u}) {
        SCOPED_TRACE(seed);
        GameState::SetWord(SHARED_RANDOM, seed);
        bg->StartStageSound();
        CRandStream expected;
        expected.SeedInt(seed, 0);
        expected.SeedFloat(seed, 0);
        (void)expected.NextInt(10);
        const float upward = float(expected.NextInt(10)) + 5.0f;
        const int32_t tilt = expected.NextInt(8192) - 4096;
        for (int twice = 0; twice < 2; ++twice) {
            xgSrand(seed + 100 * twice);  // the library's own generator plays no part
            auto* spawner = Place<CGimShipBomb>("CGimShipBomb", {Base(), ToolMxeHpBlockBytes({10})});
            ASSERT_NE(spawner, nullptr);
            ASSERT_TRUE(stepper.StepUntil([&] { return spawner->GetBomb() != nullptr; }, 5));
            EXPECT_FLOAT_EQ(spawner->GetBomb()->GetBounceSpeed(), upward);
            EXPECT_EQ(spawner->GetBomb()->GetAngles()[0], tilt);
            delete spawner->GetParent();
        }
    }
}

TEST_F(ShipBombTest, ASpawnerRecordWithoutTwoBlocksIsRefused) {
    testkit::PrintCapture capture;
    EXPECT_EQ(PlaceEntity("CGimShipBomb", {Base()}), nullptr);
    EXPECT_EQ(PlaceEntity("CGimShipBomb", {Base(), ToolMxeHpBlockBytes({1}), Base()}), nullptr);
    EXPECT_EQ(capture.CountLines("CGimShipBomb"), 2);
}

// Without a background the base matrix is the identity (no null matrix
// multiplied): the bomb falls and settles on the ground.
TEST_F(ShipBombTest, WithoutABackgroundItStillRuns) {
    PlayRootSetQueries(nullptr);
    CGimShipBomb* spawner = MakeSpawner(10, 5.0f);
    ASSERT_NE(spawner, nullptr);
    // The spawner's position through its own world matrix: twice over.
    EXPECT_FLOAT_EQ(spawner->GetBomb()->GetPosition()->x, 10.0f);
    EXPECT_FLOAT_EQ(spawner->GetBomb()->GetPosition()->y, 20.0f);
    Frame(300);
    EXPECT_EQ(spawner->GetBomb()->IsExploded(), 0);
    EXPECT_NEAR(spawner->GetBomb()->GetPosition()->y, 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(spawner->GetBomb()->GetPosition()->z, 0.0f);
}

}  // namespace

namespace {

// --- Falling cases and pieces ------------------------------------------------------------

class CaseTest : public ShipMissionTest {
protected:
    // The player's fighter and eleven pieces of one dropper, 20 apart
    // along x, each with its shot target.
    void MakeElevenPieces(std::vector<CGimCasePiece*>* pieces) {
        SZpParticipant p = Participant(0, 0, 1);
        p.charaType = 2;
        ASSERT_NE(MakeZp(p), nullptr);
        CGimCase* dropper = MakeDropper();
        ASSERT_NE(dropper, nullptr);
        for (int i = 0; i < 11; ++i) {
            pieces->push_back(Make<CGimCasePiece>(dropper, 5.0f, GIM_CASE_PIECE_LIFE, 20.0f * float(i)));
            ASSERT_NE(pieces->back(), nullptr);
            ASSERT_NE(pieces->back()->GetTarget(), nullptr);
        }
    }
    // A shot of one damage at piece i's place, with the hit's attribute;
    // true when the piece takes it.
    static bool ShootPiece(const std::vector<CGimCasePiece*>& pieces, int i, int32_t attribute) {
        SShotRecord shot = collfix::Shot(0, 0);
        shot.damage = 1.0f;
        SCollHit hit{};
        hit.hit = 1;
        hit.part = hit.triangle = -1;
        hit.attribute = attribute;
        hit.point = xgVec3{20.0f * float(i), 7.0f, 0.5f, 1.0f};
        hit.normal = xgVec3{0.0f, 1.0f, 0.0f, 0.0f};
        return CCollShot::NotifyHit(pieces[size_t(i)]->GetTarget(), &shot, &hit) == 1;
    }
    // A dropper of cases of the HP, placed 40 above the deck, once its
    // bank is in.
    CGimCase* MakeDropper(int32_t word188 = 1, int32_t hp = 10) {
        auto* dropper = Place<CGimCase>("CGimCase", {Base(0.0f, 40.0f, 0.0f, word188), ToolMxeHpBlockBytes({hp})});
        if (!dropper || !stepper.StepUntil([&] { return dropper->GetStep() == 2; }, 5)) return nullptr;
        return dropper;
    }
    static SGimCaseDrop DropAt(float x, float y, float z) {
        return SGimCaseDrop{GIM_CASE_BANK, xgVec3{x, y, z, 1.0f}, 1, 1.0f};
    }
    template <class T>
    T* Make(CGimBase* creator, float y, float life, float x = 0.0f) {
        T* made = GameTaskCreate<T>(creator, DropAt(x, y, 0.0f), life);
        if (!made || !stepper.StepUntil([&] { return made->GetStep() == 2; }, 5)) return nullptr;
        return made;
    }
};

TEST_F(CaseTest, SchedulesDropACaseAsTheRemainingTimeCrossesEachMark) {
    struct Case {
        const char* name;
        float limit;  // seconds
        int32_t word188;
        std::vector<float> marks;
    };
    const Case cases[] = {
        {"schedule 0, 60 s", 60.0f, 1, {20, 17, 15, 12, 10, 8, 5, 3, 1}},
        {"schedule 1, 60 s", 60.0f, 0, {19.5f, 18, 16, 13, 11, 9, 7, 4, 2}},
        {"starts below the first mark", 10.0f, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timer->SetRunning(0);
        timer->SetLimit(c.limit);
        CGimCase* dropper = MakeDropper(c.word188);
        ASSERT_NE(dropper, nullptr);
        EXPECT_EQ(dropper->GetSchedule(), c.word188 == 1 ? 0 : 1);
        timer->SetRunning(1);
        std::vector<float> drops;
        size_t cases = 0;
        for (int frame = 0; frame < int(c.limit * 60.0f) + 30; ++frame) {
            Frame();
            const size_t now = Live<CGimCaseBox>(dropper).size();
            if (now != cases) drops.push_back(GameTimerGetRemaining() / 60.0f);
            cases = now;
        }
        ASSERT_EQ(drops.size(), c.marks.size());
        for (size_t i = 0; i < drops.size(); ++i) {
            EXPECT_LT(drops[i], c.marks[i]) << i;
            EXPECT_GE(drops[i], c.marks[i] - 1.0f / 60.0f - 1e-4f) << i;
        }
        for (CGimCaseBox* box : Live<CGimCaseBox>(dropper)) EXPECT_EQ(box->GetHp(), 10);
        delete dropper->GetParent();
    }
}

// After its last mark the list ends at -1: a remaining time far below -1
// second drops nothing more.
TEST_F(CaseTest, TheScheduleEndsAtItsMinusOneMark) {
    timer->SetLimit(21.0f);
    CGimCase* dropper = MakeDropper(1);
    ASSERT_NE(dropper, nullptr);
    timer->SetRunning(1);
    Frame(21 * 60);
    EXPECT_EQ(dropper->GetNextDrop(), 9);
    timer->SetRunning(0);
    for (float below : {-0.5f, -1.5f, -30.0f}) {
        timer->SetElapsed(21.0f * 60.0f - below * 60.0f);
        Frame();
    }
    EXPECT_EQ(dropper->GetNextDrop(), 9);
    EXPECT_EQ(Live<CGimCaseBox>(dropper).size(), 9u);
}

TEST_F(CaseTest, ContentWeightsGiveTheCountByScene) {
    struct Case {
        int32_t scene;
        float r;
        int32_t count;
    };
    const Case cases[] = {
        {6, 0.0f, 0},  {6, 10.0f, 0},  {6, 10.5f, 1},  {6, 70.0f, 1},  {6, 70.5f, 2}, {6, 90.5f, 3},
        {6, 98.9f, 3}, {94, 20.0f, 0}, {94, 20.5f, 1}, {94, 95.5f, 3}, {7, 5.0f, -1}, {0, 0.0f, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GimCaseContentCount(c.scene, c.r), c.count) << c.scene << " " << c.r;
    EXPECT_FLOAT_EQ(GimCaseContentWeightSum(6), 99.0f);
    EXPECT_FLOAT_EQ(GimCaseContentWeightSum(94), 99.5f);
}

// The sample case's model fills the box the game's case body spans (its
// corners about its point), and the trace's sight probe takes a case and a
// piece to be as big as their farthest corner: seen face on, a case's
// surfaces lie up to 4.8 from its point, more than the 2 of other objects,
// and the probe read the case's own front as something before it.
TEST_F(CaseTest, TheSampleCaseFillsItsBodyAndItsSightSizeReachesItsCorners) {
    CGimCase* dropper = MakeDropper();
    ASSERT_NE(dropper, nullptr);
    auto* box = Make<CGimCaseBox>(dropper, 5.0f, GIM_CASE_LIFE);
    ASSERT_NE(box, nullptr);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f}, farthest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const xgVec3& c = box->GetCorners()[i];
        const float v[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
        farthest = std::max(farthest, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z));
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], kToolShipCaseLow[k], 1e-4f) << k;
        EXPECT_NEAR(hi[k], kToolShipCaseHigh[k], 1e-4f) << k;
    }
    EXPECT_FLOAT_EQ(box->GetSightSize(), farthest);
    EXPECT_GT(box->GetSightSize(), 5.0f);
    delete box;
    // A broken case's pieces (most cases release some).
    size_t pieces = 0;
    for (uint32_t seed = 0; seed < 20 && pieces == 0; ++seed) {
        xgSrand(seed);
        box = Make<CGimCaseBox>(dropper, 5.0f, GIM_CASE_LIFE);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(HitTarget(box->GetShotCollider(), 10.0f));
        Frame();
        for (CGimCasePiece* piece : Live<CGimCasePiece>(box)) {
            float reach = 0.0f;
            for (int i = 0; i < 8; ++i) {
                const xgVec3& c = piece->GetCorners()[i];
                reach = std::max(reach, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z));
            }
            EXPECT_FLOAT_EQ(piece->GetSightSize(), std::max(reach, kAppObjectSightSize));
            ++pieces;
        }
        delete box;
    }
    EXPECT_GT(pieces, 0u);
}

// In scene 6 a broken case releases 1, 2, 3 or no pieces with 60, 20, 9
// and 10 in 99; in another scene none and no sound.
TEST_F(CaseTest, BrokenCasesReleasePiecesByTheScenesWeights) {
    CGimCase* dropper = MakeDropper();
    ASSERT_NE(dropper, nullptr);
    std::map<size_t, int> counts;
    const int trials = 600;
    for (int seed = 0; seed < trials; ++seed) {
        xgSrand(uint32_t(seed));
        auto* box = Make<CGimCaseBox>(dropper, 5.0f, GIM_CASE_LIFE);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(HitTarget(box->GetShotCollider(), 10.0f));
        Frame();
        ASSERT_EQ(box->GetVisible(), 0);
        const size_t pieces = Live<CGimCasePiece>(box).size();
        ++counts[pieces];
        EXPECT_EQ(CountSound(GIM_CASE_CONTENTS_SOUND), pieces ? 1u : 0u);
        Sounds().clear();
        delete box;
    }
    const double expected[4] = {10.0 / 99.0, 60.0 / 99.0, 20.0 / 99.0, 9.0 / 99.0};
    for (size_t n = 0; n < 4; ++n) EXPECT_NEAR(double(counts[n]) / trials, expected[n], 0.06) << n << " pieces";
    EXPECT_EQ(counts.size() <= 4, true);
    PlayScene::Start(7);
    auto* box = Make<CGimCaseBox>(dropper, 5.0f, GIM_CASE_LIFE);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(HitTarget(box->GetShotCollider(), 10.0f));
    Frame();
    EXPECT_EQ(Live<CGimCasePiece>(box).size(), 0u);
    EXPECT_EQ(CountSound(GIM_CASE_BREAK_SOUND), 1u);
    EXPECT_EQ(CountSound(GIM_CASE_CONTENTS_SOUND), 0u);
}

// Every collected piece counts (sound, statistic 26 while the timer runs);
// the tenth clears the scene with reason 6 and further ones keep counting;
// the hit lock keeps pieces whole.
TEST_F(CaseTest, TheTenthCollectedPieceClearsTheScene) {
    CGimCase* dropper = MakeDropper();
    ASSERT_NE(dropper, nullptr);
    EXPECT_EQ(GimCaseCollected(), 0);
    timer->SetLimit(60.0f);
    timer->SetRunning(1);
    std::vector<CGimCasePiece*> pieces;
    for (int i = 0; i < 11; ++i) {
        pieces.push_back(Make<CGimCasePiece>(dropper, 5.0f, GIM_CASE_PIECE_LIFE, 20.0f * float(i)));
        ASSERT_NE(pieces.back(), nullptr);
        ASSERT_NE(pieces.back()->GetTarget(), nullptr);
        EXPECT_EQ(pieces.back()->GetHp(), 5);
        EXPECT_EQ(pieces.back()->GetTypeId(), GIM_CASE_PIECE_TYPE);
    }
    CGimMgr::SetHalt(1);
    ASSERT_TRUE(HitTarget(pieces[0]->GetTarget(), 1.0f));
    Frame();
    EXPECT_EQ(GimCaseCollected(), 0);
    CGimMgr::SetHalt(0);
    const int32_t stats = PlayStats::GetCounter(26);
    Frame(60);  // settled on the deck
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        // A shot from above, as the gun's pick delivers it; a second hit in
        // the frame counts once.
        const SCollRay ray = collfix::Ray(collfix::P(20.0f * float(i), 100.0f, 0.0f), collfix::P(0.0f, -1.0f, 0.0f));
        SShotRecord shot = collfix::Shot(0, 0, 0);
        shot.damage = 1.0f;
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
        ASSERT_EQ(target, pieces[i]->GetTarget());
        CCollShot::NotifyHit(target, &shot, &hit);
        ASSERT_TRUE(HitTarget(pieces[i]->GetTarget(), 1.0f));
        const xgVec3 at = hit.point;
        Frame();
        EXPECT_EQ(GimCaseCollected(), i + 1);
        EXPECT_EQ(PlayStats::GetCounter(26), stats + i + 1);
        EXPECT_EQ(pieces[i]->GetTarget(), nullptr);
        EXPECT_EQ(pieces[i]->GetVisible(), 0);
        EXPECT_EQ(pieces[i]->GetHp(), 0);
        const std::vector<CGimEffectTask*> effects = EffectsUnder(pieces[i]);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0]->GetBank(), GIM_CASE_BANK);
        EXPECT_EQ(effects[0]->GetItem(), 10);
        EXPECT_FLOAT_EQ(effects[0]->GetMatrix().m[13], at.y);
        EXPECT_EQ(PlayScene::GetState(), i < 9 ? PLAY_SCENE_RUNNING : PLAY_SCENE_CLEARED);
    }
    EXPECT_EQ(PlayScene::GetClearReason(), 6);
    EXPECT_EQ(CountSound(GIM_CASE_PIECE_SOUND), 11u);
    // While the timer stands the statistic is not counted.
    timer->SetRunning(0);
    auto* late = Make<CGimCasePiece>(dropper, 5.0f, GIM_CASE_PIECE_LIFE);
    ASSERT_NE(late, nullptr);
    ASSERT_TRUE(HitTarget(late->GetTarget(), 1.0f));
    Frame();
    EXPECT_EQ(GimCaseCollected(), 12);
    EXPECT_EQ(PlayStats::GetCounter(26), stats + 11);
}

// A piece takes its shot through the base, which records the contact.
// Once the match has judged
// the scene ended, pieces take no shots: the count stays at ten.
TEST_F(CaseTest, APieceShowsTheHitEffectAndTheEndedSceneStopsTheCount) {
    std::vector<CGimCasePiece*> pieces;
    ASSERT_NO_FATAL_FAILURE(MakeElevenPieces(&pieces));
    Frame(60);
    auto shoot = [&](int i) { return ShootPiece(pieces, i, 1); };
    ASSERT_TRUE(shoot(0));
    Frame();
    EXPECT_EQ(GimCaseCollected(), 1);
    // The base took the contact: its hit position is the contact's. A
    // sphere answers no hit attribute, so the base's effect shows nothing
    // beside the piece's own.
    const std::vector<CGimEffectTask*> effects = EffectsUnder(pieces[0]);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->GetBank(), GIM_CASE_BANK);
    const xgVec3 at = pieces[0]->GetHitPosition();
    EXPECT_FLOAT_EQ(at.x, effects[0]->GetMatrix().m[12]);
    EXPECT_FLOAT_EQ(at.y, effects[0]->GetMatrix().m[13]);
    EXPECT_FLOAT_EQ(at.z, effects[0]->GetMatrix().m[14]);
    for (int i = 1; i < 10; ++i) {
        ASSERT_TRUE(shoot(i));
        Frame();
    }
    EXPECT_EQ(GimCaseCollected(), 10);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    CGimMgr::SetSceneEnded(1);  // as the match task does when it judges the clear
    ASSERT_TRUE(shoot(10));
    Frame();
    EXPECT_EQ(GimCaseCollected(), 10);
    EXPECT_EQ(pieces[10]->GetVisible(), 1);
    EXPECT_EQ(CountSound(GIM_CASE_PIECE_SOUND), 10u);
    CGimMgr::SetSceneEnded(0);
}

// The case mission with the real match task: the tenth piece clears the
// scene, the game main judges the bout won (end kind 4) and ends it through
// the gimmick manager's one flag, which the pieces read as their hit lock;
// a piece shot after that is not counted, and the HUD count stays at ten.
TEST_F(CaseTest, TheMatchTasksJudgementOfTheTenthPieceStopsTheCount) {
    std::vector<CGimCasePiece*> pieces;
    ASSERT_NO_FATAL_FAILURE(MakeElevenPieces(&pieces));
    Frame(60);
    auto shoot = [&](int i) { return ShootPiece(pieces, i, 0); };
    // The match task of a story game, its own phases left to the test.
    TGameMain* main = TGameMain::Create(root, 0, 0);
    ASSERT_NE(main, nullptr);
    main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
    main->SetState(12);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(shoot(i));
        Frame();
        main->JudgeRound();
        main->Main();
        EXPECT_EQ(main->GetState(), i < 9 ? 12 : 20) << "after piece " << i + 1;
    }
    ASSERT_EQ(GimCaseCollected(), 10);
    EXPECT_EQ(CGimMgr::IsHitsLocked(), 1);
    ASSERT_TRUE(shoot(10));
    Frame();
    EXPECT_EQ(GimCaseCollected(), 10);
    EXPECT_EQ(pieces[10]->GetVisible(), 1);
    main->Kill();
    Frame();
    CGimMgr::SetSceneEnded(0);
}

// At the end of its life a case stays fully drawn for 100 frames, then
// leaves; a piece fades out over the same 100 frames and ends its task.
// Lives run only while the sub index is 1 or more.
TEST_F(CaseTest, SpentCasesStayFor100FramesWhilePiecesFadeOut) {
    CGimCase* dropper = MakeDropper();
    ASSERT_NE(dropper, nullptr);
    PlayScene::SetSubIndex(0);
    auto* box = Make<CGimCaseBox>(dropper, 5.0f, 10.0f);
    auto* piece = Make<CGimCasePiece>(dropper, 5.0f, 10.0f, 30.0f);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(piece, nullptr);
    Frame(20);
    EXPECT_FLOAT_EQ(box->GetLife(), 10.0f);
    EXPECT_FLOAT_EQ(piece->GetLife(), 10.0f);
    PlayScene::SetSubIndex(1);
    Frame(10);
    EXPECT_EQ(box->IsFading(), 1);
    EXPECT_EQ(piece->IsFading(), 1);
    EXPECT_NEAR(piece->GetAlpha(), 0.99f, 1e-6f);
    int frames = 0;  // after the frame that ended their lives
    int pieceGone = 0;
    while (!box->GetChanged() && frames < 200) {
        if (!pieceGone && frames == 49) EXPECT_NEAR(piece->GetAlpha(), 0.5f, 1e-4f);
        EXPECT_EQ(box->GetVisible(), 1);
        Frame();
        ++frames;
        if (!pieceGone && Live<CGimCasePiece>(dropper).empty()) pieceGone = frames;
    }
    EXPECT_EQ(frames, 100);
    EXPECT_EQ(pieceGone, 100);
}

// A dropped case falls, lands four times (each with its sound) and
// settles in its rest pose: pitch a quarter turn, its own yaw, no roll.
// Pieces land without the sound.
TEST_F(CaseTest, ACaseLandsFourTimesAndSettlesInItsRestPose) {
    CGimCase* dropper = MakeDropper();
    ASSERT_NE(dropper, nullptr);
    xgSrand(5);
    auto* box = Make<CGimCaseBox>(dropper, 30.0f, GIM_CASE_LIFE * 10.0f);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLanding(), 0);
    Frame(600);
    EXPECT_EQ(box->GetLanding(), 4);
    EXPECT_EQ(CountSound(GIM_CASE_LAND_SOUND), 4u);
    EXPECT_EQ(box->GetAngles()[0], 0x4000);
    EXPECT_EQ(box->GetAngles()[1], box->GetRestYaw());
    EXPECT_EQ(box->GetAngles()[2], 0);
    EXPECT_GE(box->GetRestYaw(), 0);
    EXPECT_LT(box->GetRestYaw(), int32_t(180.0f * GIM_DEGREES_TO_ANGLE));
    // No corner below the ground.
    EXPECT_GT(box->GetPosition()->y, 0.0f);
    Sounds().clear();
    auto* piece = Make<CGimCasePiece>(dropper, 30.0f, GIM_CASE_PIECE_LIFE * 10.0f);
    ASSERT_NE(piece, nullptr);
    Frame(600);
    EXPECT_EQ(piece->GetLanding(), 4);
    EXPECT_EQ(CountSound(GIM_CASE_LAND_SOUND), 0u);
}

// On a rolled deck a landed case slides along z, with the roll's sign.
TEST_F(CaseTest, CasesSlideOnTheTiltedDeck) {
    UseDeck();
    CGimCase* dropper = MakeDropper();
    ASSERT_NE(dropper, nullptr);
    for (int32_t sign : {1, -1, 0}) {
        SCOPED_TRACE(sign);
        RollDeck(0);
        auto* box = Make<CGimCaseBox>(dropper, 20.0f, GIM_CASE_LIFE * 10.0f);
        ASSERT_NE(box, nullptr);
        Frame(600);
        ASSERT_EQ(box->GetLanding(), 4);
        const float z = box->GetPosition()->z;
        RollDeck(sign * int32_t(10.0f * GIM_DEGREES_TO_ANGLE));
        Frame(10);
        if (sign == 0)
            EXPECT_FLOAT_EQ(box->GetPosition()->z, z);
        else
            EXPECT_EQ(box->GetPosition()->z > z, sign > 0);
        delete box;
    }
}

// With tracing on a case and a piece tell where they are on the screen (the
// case is no active stage object and the piece is not registered, so the
// manager's object lines leave them out) and a hit on one its hit points;
// a taken piece is told no more.
TEST_F(CaseTest, CasesAndPiecesTellTheirScreenPointsAndHits) {
    ASSERT_NO_FATAL_FAILURE(MakeMainCamera());
    std::vector<CGimCasePiece*> pieces;
    ASSERT_NO_FATAL_FAILURE(MakeElevenPieces(&pieces));
    CGimCase* dropper = MakeDropper();
    ASSERT_NE(dropper, nullptr);
    CGimCaseBox* box = Make<CGimCaseBox>(dropper, 5.0f, GIM_CASE_LIFE, -20.0f);
    ASSERT_NE(box, nullptr);
    const testkit::TraceOn tracing;
    std::string printed;
    {
        testkit::PrintCapture capture;
        Frame(12);
        ShootPiece(pieces, 1, 0);
        Frame(12);
        printed = capture.Text();
    }
    CCameraMgr::Destroy();
    auto told = [&](const std::string& line) { return printed.find("trace " + line) != std::string::npos; };
    EXPECT_TRUE(told("object " + std::to_string(box->GetKey()) + " aim ")) << printed;
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(told("object " + std::to_string(pieces[size_t(i)]->GetKey()) + " aim "));
    }
    const std::string taken = "object " + std::to_string(pieces[1]->GetKey());
    EXPECT_TRUE(told(taken + " life 0"));
    // After the hit its aim lines stop.
    EXPECT_EQ(printed.find("trace " + taken + " aim ", printed.find("trace " + taken + " life 0")), std::string::npos);
}

TEST_F(CaseTest, ADropperRecordWithoutTwoBlocksIsRefused) {
    testkit::PrintCapture capture;
    EXPECT_EQ(PlaceEntity("CGimCase", {Base()}), nullptr);
    EXPECT_EQ(capture.CountLines("CGimCase"), 1);
}

}  // namespace
