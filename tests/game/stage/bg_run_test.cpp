// The background end to end: every stage kind built in turn on the fighter
// kit's field (sample stage banks, collision worlds, character manager),
// rebuilt, and released; fighters standing on the factory's conveyors and
// on the ship's deck are carried by them while a fighter on the ground
// stays where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/collision/coll_area.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_stage.h"
#include "game/stage/game_timer.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/fighter_kit.h"

namespace {

using testkit::ScriptedZp;

int32_t ListLength(const int32_t* list) {
    int32_t n = 0;
    while (n < BG_LIST_MAX && list[n] != -1) ++n;
    return n;
}

std::vector<uint32_t>& Sounds() {
    static std::vector<uint32_t> sounds;
    return sounds;
}

class BgRunTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        BgRestoreTables();
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;
        // Every kind's stage bank and the bullet holes' model bank.
        banks.sampleBanks = {464, 467, 469, 470, 472, 474, 475, 477, 490, 193, 161};
        ASSERT_TRUE(field.Start(table, banks));
        testkit::SeedGame(55);
        timer = CGameTimer::Create(field.Root());
        ASSERT_NE(timer, nullptr);
        PlayScene::Start(0);
        Sounds().clear();
        m_SoundHook = ZpSetSoundHook([](const ZpSoundCall& call) { Sounds().push_back(call.id); });
    }
    void TearDown() override {
        delete bg;
        bg = nullptr;
        PlayRootSetQueries(nullptr);
        field.Stop();
        ZpSetSoundHook(m_SoundHook);
        BgRestoreTables();
        StateTest::TearDown();
    }

    // A background of the kind under the field's stage root (it steps
    // before the fighters), answering the play root's queries as the play
    // root makes it, stepped until built.
    ::testing::AssertionResult Build(int32_t kind) {
        delete bg;
        bg = CBgCtrl::Create(field.StageRoot());
        if (!bg) return ::testing::AssertionFailure() << "no background";
        PlayRootSetQueries(CBgCtrl::PlayRootQueries());
        if (bg->SetStage(kind) != 1) return ::testing::AssertionFailure() << "kind " << kind << " refused";
        return StepUntilBuilt();
    }
    ::testing::AssertionResult StepUntilBuilt() {
        for (int i = 0; i < 5; ++i) {
            field.Play(1);
            if (bg->GetState() == CBgCtrl::kRunning && bg->IsBuilt()) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not built, state " << bg->GetState();
    }
    static void ExpectCollidersOf(int32_t kind) {
        const SBgCollLists* lists = BgGetDefaultCollLists(kind);
        EXPECT_EQ(CCollStage::GetCount(1), ListLength(lists->group1));
        EXPECT_EQ(CCollStage::GetCount(4), ListLength(lists->group4));
        EXPECT_EQ(CCollStage::GetCount(8), ListLength(lists->group8));
        EXPECT_EQ(CCollShot::GetCount(), ListLength(lists->shot));
        EXPECT_EQ(CCollArea::GetCount(), lists->area != -1 ? 1 : 0);
    }
    // Two fighters at a row of covers, standing still: one on the ground
    // (floor 0) and one on the floor given.
    void PlaceFighters(int32_t floor) {
        ASSERT_TRUE(field.LoadCovers({{1, 1, 0.0f, 0.0f, -10.0f}, {2, 1, 40.0f, -100.0f, -90.0f}}));
        PlayerStatus::SetLife(0, 999);
        PlayerStatus::SetLife(1, 999);
        field.placeFloor = 0;
        ground = field.AddFighter(SZpParticipant{2, 0, 0, 0, 1, 0, 0}, 1, 6);
        field.placeFloor = floor;
        rider = field.AddFighter(SZpParticipant{2, 0, 1, 1, 2, 0, 0}, 1, 6);
        field.placeFloor = 0;
        ASSERT_NE(ground, nullptr);
        ASSERT_NE(rider, nullptr);
        for (ScriptedZp* zp : {ground, rider}) zp->script = [](uint32_t, SNetInput*) {};  // no input
    }
    static xgVec3 At(CZp* zp) {
        xgVec3 at;
        zp->CalcPosition(&at);
        return at;
    }

    ToolCsdTable table;
    testkit::FighterField field;
    CGameTimer* timer = nullptr;
    CBgCtrl* bg = nullptr;
    ScriptedZp* ground = nullptr;
    ScriptedZp* rider = nullptr;
    ZpSoundHook m_SoundHook = nullptr;
};

// Every registered collider: stage groups 1, 4 and 8, shots, areas.
std::vector<int32_t> ColliderCounts() {
    return {CCollStage::GetCount(1), CCollStage::GetCount(4), CCollStage::GetCount(8), CCollShot::GetCount(),
            CCollArea::GetCount()};
}

TEST_F(BgRunTest, EveryKindBuildsRebuildsAndReleasesItsColliders) {
    for (int32_t kind = 0; kind <= 10; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(Build(kind));
        EXPECT_EQ(CBgCtrl::GetStageKind(), kind);
        EXPECT_EQ(CBgCtrl::IsShipStage(), kind == BG_SHIP_KIND);
        ASSERT_NE(bg->GetStageTask(), nullptr);
        ExpectCollidersOf(kind);
        // Running frames (the factory's parts add their pieces) and a
        // rebuild of the same kind leave one set.
        field.Play(10);
        const std::vector<int32_t> running = ColliderCounts();
        EXPECT_EQ(bg->SetStage(kind), 1);
        ASSERT_TRUE(StepUntilBuilt());
        field.Play(10);
        EXPECT_EQ(ColliderCounts(), running);
        int32_t stageTasks = 0;
        for (ApTask* child = bg->GetFirstChild(); child; child = child->GetNext())
            stageTasks += dynamic_cast<CBgStage*>(child) && !child->IsKilled();
        EXPECT_EQ(stageTasks, 1);
        delete bg;
        bg = nullptr;
        EXPECT_EQ(CBgCtrl::GetCurrent(), nullptr);
        EXPECT_EQ(ColliderCounts(), std::vector<int32_t>(5, 0));
    }
}

// The first hit of a shot along a ray through the background's shot world;
// false when nothing is hit.
bool ShotHit(const xgVec3& from, const xgVec3& to, SCollHit* hit) {
    SCollRay ray{from, {}};
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    ray.direction = xgVec3{dx / length, dy / length, dz / length, 1.0f};
    SShotRecord shot{};
    CCollShotTarget* target = nullptr;
    return CCollShot::PickRay(&ray, &shot, hit, &target) != 0;
}

// Every kind's shot mesh lies where its stage is: a shot from behind the
// player's cover at the opponent's body (the first story scene's places)
// passes everything up to the opponent, one aimed down between the cover
// crates lands on the floor (y = 0), one at a crate of the player's row
// lands on it (no such crate on the tutorial's stage and the factory's),
// and one along the ground lands on a wall beyond the play
// area: across it on every stage, along it on every stage but the factory,
// whose segments join into one hall open along z (the conveyors carry the
// fighters along it).
TEST_F(BgRunTest, EveryKindsShotMeshLetsShotsReachTheFightersAndStopsThemAtTheStage) {
    const xgVec3 eye{-10.0f, 6.0f, -30.0f, 1.0f}, opponent{0.0f, 2.0f, 150.0f, 1.0f};
    for (int32_t kind = 0; kind <= 10; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(Build(kind));
        SCollHit hit{};
        if (ShotHit(eye, opponent, &hit)) EXPECT_GT(hit.point.z, opponent.z) << "stopped short of the opponent";
        ASSERT_TRUE(ShotHit(eye, xgVec3{10.0f, 0.0f, 60.0f, 1.0f}, &hit)) << "a shot at the floor";
        EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
        EXPECT_NEAR(hit.point.z, 60.0f, 0.1f);
        // The tutorial's stage (kind 10) draws no crates and has none; the
        // factory's none in the player's row, which every fighter there
        // but the story player rides away from.
        ASSERT_TRUE(ShotHit(eye, xgVec3{0.0f, 2.0f, 1.8f, 1.0f}, &hit)) << "a shot at a crate";
        if (kind < 10 && kind != BG_FACTORY_KIND)
            EXPECT_LT(hit.point.z, 1.8f);
        else
            EXPECT_GT(hit.point.z, 1.8f);
        ASSERT_TRUE(ShotHit(eye, xgVec3{0.0f, 6.0f, -30.0f, 1.0f}, &hit)) << "a shot across the ground";
        EXPECT_GE(hit.point.x, 250.0f);
        if (kind == BG_FACTORY_KIND) {
            EXPECT_FALSE(ShotHit(eye, xgVec3{-10.0f, 6.0f, 0.0f, 1.0f}, &hit)) << "a wall across the factory's hall";
        } else {
            ASSERT_TRUE(ShotHit(eye, xgVec3{-10.0f, 6.0f, 0.0f, 1.0f}, &hit)) << "a shot along the ground";
            EXPECT_GE(hit.point.z, 250.0f);
        }
        delete bg;
        bg = nullptr;
    }
}

// On every kind's stage a fighter that runs from cover to cover stays on
// the floor the background builds (the tutorial's stage had none, and its
// runners fell through).
TEST_F(BgRunTest, AFighterRunningBetweenCoversStaysOnEveryKindsFloor) {
    for (int32_t kind = 0; kind <= 10; ++kind) {
        SCOPED_TRACE(kind);
        field.Stop();
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;
        banks.sampleBanks = {464, 467, 469, 470, 472, 474, 475, 477, 490, 193, 161};
        ASSERT_TRUE(field.Start(table, banks));
        ASSERT_TRUE(field.LoadCovers({{1, 1, 0.0f, 0.0f, -10.0f}, {1, 2, 40.0f, 0.0f, -10.0f}}));
        PlayerStatus::SetLife(0, 999);
        ScriptedZp* runner = field.AddFighter(SZpParticipant{2, 0, 0, 0, 1, 0, 0}, 1, 6);
        ASSERT_NE(runner, nullptr);
        ASSERT_TRUE(Build(kind));
        runner->script = [](uint32_t frame, SNetInput* in) {
            in->pedalRight = in->pedalRightHeld = int8_t(frame == 10);
        };
        field.ClearTrace();
        field.Play(200);
        float lowest = 0.0f, farthest = 0.0f;
        for (const testkit::FighterFrame& f : field.TraceOf(0)) {
            lowest = std::min(lowest, f.y);
            farthest = std::max(farthest, f.x);
        }
        EXPECT_GT(farthest, 20.0f) << "the run to the next cover";
        EXPECT_GT(lowest, -1.0f) << "fell through the floor";
        delete bg;
        bg = nullptr;
    }
}

TEST_F(BgRunTest, TheFactoryConveyorCarriesAFighterOnItAndNotOneOnTheGround) {
    ASSERT_NO_FATAL_FAILURE(PlaceFighters(1));
    ASSERT_TRUE(Build(BG_FACTORY_KIND));
    field.Play(5);
    const xgVec3 groundStart = At(ground), riderStart = At(rider);
    const float floorStart = bg->GetFloorPosition(1).z;
    bg->StartStageSound();
    bg->SetFloorSpeed(20.0f);
    field.Play(60);
    // The story schedule takes over the speed; the floor went well back.
    const float moved = bg->GetFloorPosition(1).z - floorStart;
    EXPECT_LT(moved, -50.0f);
    // The rider goes back with the floor. Its cover stays on the ground in
    // this field and the fighter steps back toward it a little, so most of
    // the way, not all of it.
    EXPECT_LT(At(rider).z - riderStart.z, 0.8f * moved);
    EXPECT_NEAR(At(rider).x, riderStart.x, 0.5f);
    EXPECT_NEAR(At(ground).z, groundStart.z, 0.5f);
    EXPECT_NEAR(At(ground).x, groundStart.x, 0.5f);
    EXPECT_FLOAT_EQ(CCharaMgr::GetBaseMatrix(1)->m[14], bg->GetFloorPosition(1).z);
}

TEST_F(BgRunTest, TheShipsDeckSwaysAFighterOnItAndNotOneOnTheGround) {
    ASSERT_NO_FATAL_FAILURE(PlaceFighters(3));
    ASSERT_TRUE(Build(BG_SHIP_KIND));
    field.Play(5);
    const xgVec3 groundStart = At(ground), riderStart = At(rider);
    bg->StartStageSound();
    // The deck's swing and the rider's: its cover stays on the ground in
    // this field and the fighter steps back toward it a little, so the
    // rider follows most of the swing, the fighter on the ground none.
    float deckSwing = 0.0f, riderSwing = 0.0f;
    for (int i = 0; i < 240; ++i) {
        field.Play(1);
        const xgMatrix* deck = CCharaMgr::GetBaseMatrix(3);
        deckSwing = std::max(deckSwing, std::fabs(deck->m[14]) + std::fabs(deck->m[13]));
        const xgVec3 now = At(rider);
        riderSwing = std::max(riderSwing, std::fabs(now.z - riderStart.z) + std::fabs(now.y - riderStart.y));
        // Not carried fore and aft. (Every fighter of the ship's scenes and
        // matches rides the deck; the one ground there that the deck does
        // not carry lies under the sea, so this fighter's height is not
        // the ground's rest height but wherever the deck left it.)
        EXPECT_NEAR(At(ground).z, groundStart.z, 0.5f);
    }
    EXPECT_GT(deckSwing, 1.0f);
    EXPECT_GT(riderSwing, 0.5f * deckSwing);
    EXPECT_NE(std::find(Sounds().begin(), Sounds().end(), BG_SWAY_SOUND), Sounds().end());
}

// The deck sinks and rises (up to 50 in play scene 4) and only its own
// colliders ride it. Wherever it is, a fighter on it finds the deck's floor
// under its feet and nothing of the stage within its height above them: a
// ground item that stayed at the deck's rest height would be met by the
// body probes of the fighters on the sunken deck and push them through its
// floor, to fall for the rest of the scene (their aim points thousands of
// pixels off the screen, the picture black or white).
TEST_F(BgRunTest, OnTheSwayingShipsDeckOnlyTheDecksFloorIsNearItsFighters) {
    ASSERT_TRUE(Build(BG_SHIP_KIND));
    bg->StartStageSound();
    constexpr float kFighterHeight = 4.0f;
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 1300; ++i) {
        field.Play(1);
        const xgMatrix* deck = CCharaMgr::GetBaseMatrix(3);
        lowest = std::min(lowest, deck->m[13]);
        highest = std::max(highest, deck->m[13]);
        for (const xgVec3 spot : {xgVec3{0, 0, 0, 1}, xgVec3{40, 0, -100, 1}, xgVec3{-40, 0, 100, 1}}) {
            xgVec3 feet, head, below;
            xgMatrixTransformPoint(&feet, deck, &spot);
            const xgVec3 up{spot.x, kFighterHeight, spot.z, 1}, down{spot.x, -0.5f, spot.z, 1};
            xgMatrixTransformPoint(&head, deck, &up);
            xgMatrixTransformPoint(&below, deck, &down);
            SCollHit hit{};
            const SCollSegment body{{feet.x, feet.y + 0.01f, feet.z, 1}, head};
            EXPECT_FALSE(CCollStage::RayCast(1, &body, &hit))
                << "frame " << i << ": a floor at " << hit.point.y << " over the deck at " << feet.y;
            const SCollSegment ground{head, below};
            ASSERT_TRUE(CCollStage::RayCast(1, &ground, &hit)) << "frame " << i;
            EXPECT_NEAR(hit.point.y, feet.y, 0.05f) << "frame " << i;
        }
    }
    EXPECT_LT(lowest, -25.0f);
    EXPECT_GT(highest, 25.0f);
}

// A fighter that rides the swaying deck and runs from cover to cover keeps
// its feet on the deck's floor, through the deck's whole rise and fall in
// the stormiest scene (play scene 4). The deck's collider and the fighter's
// carried position are the same floor by two roads (a quaternion and the
// deck's matrix), so a foot placed on the floor one frame may lie a rounding
// below it the next: a floor probe started at the feet then missed the deck
// and met the sea bed, or a run's floor ray missed it and the fighter fell
// through, to leave the picture for the rest of the scene.
TEST_F(BgRunTest, AFighterRunningBetweenCoversOnTheSwayingDeckStaysOnIt) {
    field.Stop();
    testkit::SampleFighterBanks banks;
    banks.defaultMotions = true;
    banks.sampleBanks = {474, 193, 161};
    ASSERT_TRUE(field.Start(table, banks));
    ASSERT_TRUE(field.LoadCovers({{1, 1, -16.0f, 100.0f, 90.0f}, {1, 2, 24.0f, 100.0f, 90.0f},
                                  {1, 3, 64.0f, 100.0f, 90.0f}}));
    PlayerStatus::SetLife(0, 999);
    field.placeFloor = 3;
    ScriptedZp* runner = field.AddFighter(SZpParticipant{2, 0, 0, 0, 1, 0, 0}, 1, 6);
    field.placeFloor = 0;
    ASSERT_NE(runner, nullptr);
    PlayScene::Start(4);
    ASSERT_TRUE(Build(BG_SHIP_KIND));
    bg->StartStageSound();
    // A pedal every two seconds, right twice and then left twice.
    runner->script = [](uint32_t frame, SNetInput* in) {
        if (frame % 120 != 10) return;
        const bool right = (frame / 240) % 2 == 0;
        (right ? in->pedalRight : in->pedalLeft) = 1;
        (right ? in->pedalRightHeld : in->pedalLeftHeld) = 1;
    };
    float lowest = 0.0f, highest = 0.0f, deckLowest = 0.0f, deckHighest = 0.0f, left = 1e9f, right = -1e9f;
    for (int i = 0; i < 1300; ++i) {
        field.Play(1);
        const xgMatrix* deck = CCharaMgr::GetBaseMatrix(3);
        deckLowest = std::min(deckLowest, deck->m[13]);
        deckHighest = std::max(deckHighest, deck->m[13]);
        xgVec3 world, local;
        runner->CalcPosition(&world);
        runner->ToBaseFloorSpace(&local, &world);
        lowest = std::min(lowest, local.y);
        highest = std::max(highest, local.y);
        left = std::min(left, local.x);
        right = std::max(right, local.x);
        ASSERT_GT(local.y, -1.0f) << "frame " << i << ": fell through the deck, " << local.y << " under it";
    }
    EXPECT_LT(deckLowest, -25.0f);
    EXPECT_GT(deckHighest, 25.0f);
    EXPECT_GT(right - left, 30.0f) << "the runs between the covers";
    EXPECT_LT(highest, 3.0f);
}

}  // namespace
