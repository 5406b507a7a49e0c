// The Hong Kong stage's outdoor machine and background wall on the sample
// bank 470 (unit i's box at x = 10 i; the wall a slab across z): units that
// share the placed hit points and break apart, the steam schedule of play
// scenes 29, 54 and 74 on the stage timer, and the wall's see-through and
// its countdown of updates.
#include <gmock/gmock.h>

#include "game/fighter/chara_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_hk_bg_wall.h"
#include "game/stage/gim_outdoor_machine.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "tests/game/stage/prop_fixture.h"

namespace {

// The query set holds a plain function pointer, which can't carry a captured camera, so the camera
// lives here where MainCamera can reach it. CameraAt fills it and TearDown releases it.
XgCamera* g_Camera = nullptr;
XgCamera* MainCamera() { return g_Camera; }

// Every test starts in scene 0, sub index 0 and play kind 0. None of the scheduled scenes is set,
// so a machine built without further setup is unscheduled; tests of the schedule change the scene
// before they call MakeMachine.
class HongKongTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(470));
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayScene::Start(0);
        PlayScene::SetSubIndex(0);
    }
    // The queries are cleared before the camera is released, so that MainCamera is no longer
    // registered when its pointer goes stale. The scene state is put back too, since it is global
    // and would otherwise carry over into the next test.
    void TearDown() override {
        PlayScene::Start(0);
        PlayScene::SetSubIndex(0);
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayRootSetQueries(nullptr);
        if (g_Camera) g_Camera->Release();
        g_Camera = nullptr;
        PropTest::TearDown();
    }
    // Places a machine whose units each start with hp, then steps up to 5 frames until it reaches
    // step 1. The checks here are EXPECTs because ASSERT can't be used in a function that returns
    // a value; the result may be null, so callers assert on it before use.
    CGimOutdoorMachine* MakeMachine(int32_t hp) {
        auto* machine = Place<CGimOutdoorMachine>("CGimOutdoorMachine", {Base(), ToolMxePumpBlockBytes({hp})});
        EXPECT_NE(machine, nullptr);
        if (machine) EXPECT_TRUE(stepper.StepUntil([&] { return machine->GetStep() == 1; }, 5));
        return machine;
    }
};

TEST_F(HongKongTest, UnitsShareThePlacedHitPointsAndLoseThemApart) {
    CGimOutdoorMachine* machine = MakeMachine(20);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->IsScheduled(), 0);
    // Shoot takes x, z and damage. With unit i at x = 10 i, x = 0 hits unit 0 and x = 30 hits unit
    // 3.
    ASSERT_TRUE(Shoot(0.0f, 0.0f, 5.0f));
    ASSERT_TRUE(Shoot(30.0f, 0.0f, 20.0f));
    Frame();
    for (int32_t unit = 0; unit < GIM_OUTDOOR_UNITS; ++unit) {
        SCOPED_TRACE(unit);
        // Each unit counts down from its own 20: unit 0 keeps 20 - 5 = 15, unit 3 reaches 20 - 20
        // = 0 and breaks, and the others stay untouched.
        EXPECT_EQ(machine->GetUnitHp(unit), unit == 0 ? 15 : unit == 3 ? 0 : 20);
        EXPECT_EQ(machine->IsUnitBroken(unit), unit == 3 ? 1 : 0);
        // A whole unit shows item 160 + unit, a broken one 91 + unit, hence 94 for unit 3.
        EXPECT_EQ(machine->GetUnitModelItem(unit), unit == 3 ? 94 : 160 + unit);
        EXPECT_EQ(machine->GetUnitArea(unit) != nullptr, unit == 3);
    }
    EXPECT_EQ(CountSound(GIM_OUTDOOR_HIT_SOUND), 2u);
    EXPECT_EQ(CountSound(GIM_OUTDOOR_BREAK_SOUND), 2u);  // twice for one break
    EXPECT_EQ(EffectsUnder(machine).size(), 1u);
    // A broken unit breaks once.
    ASSERT_TRUE(Shoot(30.0f, 0.0f, 20.0f));
    Frame();
    EXPECT_EQ(CountSound(GIM_OUTDOOR_BREAK_SOUND), 2u);
    // Damage is still taken off after the break, 0 - 20 = -20, so hit points at or below zero
    // can't by themselves be the signal for a new break.
    EXPECT_EQ(machine->GetUnitHp(3), -20);
}

TEST_F(HongKongTest, ABrokenUnitsSteamAndAreaEndAfter540Frames) {
    CGimOutdoorMachine* machine = MakeMachine(1);
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(Shoot(70.0f, 0.0f, 1.0f));
    Frame();
    ASSERT_EQ(machine->IsUnitBroken(7), 1);
    EXPECT_EQ(machine->GetSteamTimer(7), 539.0f);  // its first frame counts
    // 539 - 538 leaves 1, the last value at which the steam still runs.
    Frame(538);
    EXPECT_EQ(machine->IsSteamStopped(7), 0);
    EXPECT_NE(machine->GetUnitArea(7), nullptr);
    // Frame 540 brings the timer to its end and stops the steam. The area outlives it by one
    // frame, which is why the two are checked a frame apart.
    Frame();
    EXPECT_EQ(machine->IsSteamStopped(7), 1);
    EXPECT_NE(machine->GetUnitArea(7), nullptr);
    Frame();
    EXPECT_EQ(machine->GetUnitArea(7), nullptr);
}

TEST_F(HongKongTest, InScenes29_54And74NoUnitBreaksAndTheFirstThreeStartBroken) {
    struct Case {
        int32_t scene;
        int32_t linkMode;
        bool scheduled;
    };
    // The last two rows are the counterexamples: a scene outside the three, and scene 29 with a
    // nonzero play kind, which turns the schedule off.
    const Case cases[] = {{29, 0, true}, {54, 0, true}, {74, 0, true}, {28, 0, false}, {29, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << " link mode " << c.linkMode);
        PlayScene::Start(c.scene);
        GameState::SetByte(SHARED_PLAY_KIND, c.linkMode);
        CGimOutdoorMachine* machine = MakeMachine(10);
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->IsScheduled(), c.scheduled ? 1 : 0);
        for (int32_t unit = 0; unit < 4; ++unit)
            EXPECT_EQ(machine->GetUnitModelItem(unit), c.scheduled && unit < 3 ? 91 + unit : 160 + unit) << unit;
        for (int32_t k = 0; k < GIM_OUTDOOR_STEAM_POINTS; ++k) EXPECT_EQ(machine->IsPointSteaming(k), c.scheduled) << k;
        ASSERT_TRUE(Shoot(0.0f, 0.0f, 100.0f));
        Frame();
        // A scheduled unit loses hit points like any other, 10 - 100 = -90; only the break is held
        // back.
        EXPECT_EQ(machine->GetUnitHp(0), -90);
        EXPECT_EQ(machine->IsUnitBroken(0), c.scheduled ? 0 : 1);
        // The machine goes with its parent before the next case, whose shot at x = 0 must meet the
        // new machine's unit 0 and not this one's.
        delete machine->GetParent();
        Frame();
    }
}

TEST_F(HongKongTest, PointZeroSteamsFromTheStartToTenSecondsAndFromSixteenToTwentyOne) {
    PlayScene::Start(29);
    CGameTimer* timer = CGameTimer::Create(root);
    ASSERT_NE(timer, nullptr);
    GameTimerSetLimit(60.0f);
    GameTimerStart();
    CGimOutdoorMachine* machine = MakeMachine(10);
    ASSERT_NE(machine, nullptr);
    struct Case {
        float seconds;
        int32_t subIndex;
        bool steaming[3];
    };
    // The rows must stay in rising time, because an update moves a point by at most one schedule
    // entry: point 1 ends its first entry in the 4.0 row and so can begin its second in the 12.0
    // row at once. Rows just before and at a limit show that an entry's start is included and its
    // end is not, as with 9.9 and 10.0 for point 0.
    const Case cases[] = {
        {0.0f, 1, {true, true, true}},   {3.9f, 1, {true, true, true}},     {4.0f, 1, {true, false, true}},
        {9.9f, 1, {true, false, true}},  {10.0f, 1, {false, false, true}},  {12.0f, 1, {false, true, true}},
        {15.9f, 1, {false, true, true}}, {16.0f, 1, {true, true, false}},   {20.0f, 1, {true, true, true}},
        {20.9f, 1, {true, true, true}},  {21.0f, 1, {false, false, false}}, {40.0f, 1, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        PlayScene::SetSubIndex(c.subIndex);
        // The timer counts in frames, 60 to the second, so 3.9 s is set as 234.
        timer->SetElapsed(c.seconds * 60.0f);
        machine->Main();  // the schedule reads the time set, before the timer runs on
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(machine->IsPointSteaming(k), c.steaming[k]) << k;
    }
}

TEST_F(HongKongTest, TheScheduleWaitsForThePlaySubIndex) {
    PlayScene::Start(74);
    CGameTimer* timer = CGameTimer::Create(root);
    ASSERT_NE(timer, nullptr);
    CGimOutdoorMachine* machine = MakeMachine(10);
    ASSERT_NE(machine, nullptr);
    // 12 s lies past the end of the first entries of points 0 and 1, yet with sub index 0 the
    // update below leaves both steaming.
    timer->SetElapsed(12.0f * 60.0f);
    machine->Main();
    EXPECT_TRUE(machine->IsPointSteaming(0));  // not yet stopped at 10 s
    EXPECT_TRUE(machine->IsPointSteaming(1));
    PlayScene::SetSubIndex(1);
    machine->Main();
    EXPECT_FALSE(machine->IsPointSteaming(0));
    EXPECT_FALSE(machine->IsPointSteaming(1));  // its first entry ends at 4 s
    // Time hasn't moved since the last call. One update closed point 1's first entry and this one
    // opens the second, so catching up takes an update per change.
    machine->Main();
    EXPECT_TRUE(machine->IsPointSteaming(1));  // the second from 12 s
}

// Adds a wall and a movable main camera. A wall is ready at step 2, not at step 1 like the
// machine.
class HongKongWallTest : public HongKongTest {
protected:
    // The wall 50 down +z from player 0 at the origin.
    CGimHKBgWall* MakeWall(int32_t word0, int32_t variant = 0) {
        auto* wall = Place<CGimHKBgWall>("CGimHKBgWall", {Base(0.0f, 50.0f), Own(word0, variant)});
        EXPECT_NE(wall, nullptr);
        if (wall) EXPECT_TRUE(stepper.StepUntil([&] { return wall->GetStep() == 2; }, 5));
        return wall;
    }
    // Puts the main camera at height 10 and depth z, looking at the origin where player 0 stands.
    // The query set is static so that the pointer handed over stays valid after the return.
    void CameraAt(float z) {
        if (g_Camera) g_Camera->Release();
        const xgVec3 eye{0.0f, 10.0f, z, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
        g_Camera = new XgCamera(&eye, &target, 0);
        static const SPlayRootQueries queries{nullptr, nullptr, nullptr, &MainCamera, nullptr};
        PlayRootSetQueries(&queries);
    }
};

// The wall stands at z = 50 and the fighter at the origin. A camera at z = 100 looks through the
// wall and gives 0.3; one at z = -100 has nothing between and gives 1.0.
TEST_F(HongKongWallTest, APieceTurnsSeeThroughWhileItBlocksTheCameraToPlayerZero) {
    ASSERT_NE(MakeZp(Participant(0, 0, 1)), nullptr);
    for (int32_t variant : {0, 1}) {
        SCOPED_TRACE(variant);
        CGimHKBgWall* wall = MakeWall(1, variant);
        ASSERT_NE(wall, nullptr);
        struct Case {
            float cameraZ;
            bool camera;
            float alpha;
        };
        // Behind the wall, in front of it, then gone (the last alphas kept).
        const Case cases[] = {{100.0f, true, 0.3f}, {-100.0f, true, 1.0f}, {100.0f, true, 0.3f}, {0.0f, false, 0.3f}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.cameraZ);
            if (c.camera)
                CameraAt(c.cameraZ);
            else
                PlayRootSetQueries(nullptr);
            Frame();
            EXPECT_EQ(wall->GetAlphaA(), c.alpha);
            EXPECT_EQ(wall->GetAlphaB(), c.alpha);
        }
        delete wall->GetParent();
        Frame();
    }
}

TEST_F(HongKongWallTest, WithoutPlayerZerosFighterTheAlphasAreKept) {
    CameraAt(100.0f);
    auto* zp = MakeZp(Participant(0, 0, 1));
    ASSERT_NE(zp, nullptr);
    CGimHKBgWall* wall = MakeWall(1);
    ASSERT_NE(wall, nullptr);
    Frame();
    EXPECT_EQ(wall->GetAlphaA(), 0.3f);
    delete zp;
    ASSERT_EQ(CCharaMgr::GetZpByPlayer(0), nullptr);
    // From this side a wall with a fighter to look at would go back to 1.0, so an alpha still at
    // 0.3 shows that the update was skipped.
    CameraAt(-100.0f);
    Frame(2);
    EXPECT_EQ(wall->GetAlphaA(), 0.3f);
    EXPECT_EQ(wall->GetAlphaB(), 0.3f);
}

// The countdown drops by 1 per update whatever the delta: 359 frames leave 1.0 at delta 0.25 just
// as at 3.0. The second wall, with word 1, shows that only word 0 starts it.
TEST_F(HongKongWallTest, AWallOfWordZeroVanishesAfterExactly360UpdatesAtAnyDelta) {
    for (float delta : {1.0f, 0.25f, 3.0f}) {
        SCOPED_TRACE(delta);
        stepper.SetDelta(delta);
        auto* wall = Place<CGimHKBgWall>("CGimHKBgWall", {Base(0.0f, 50.0f), Own(0, 0)});
        auto* lasting = Place<CGimHKBgWall>("CGimHKBgWall", {Base(0.0f, -50.0f), Own(1, 1)});
        ASSERT_TRUE(wall && lasting);
        ASSERT_TRUE(stepper.StepUntil([&] { return wall->GetStep() == 2 && lasting->GetStep() == 2; }, 5));
        // The key is taken while the wall exists, since its pointer can't be used once the
        // countdown has removed it.
        const uint32_t key = wall->GetKey();
        Frame(359);
        EXPECT_EQ(wall->GetCountdown(), 1.0f);
        EXPECT_EQ(wall->GetState(), 2);
        EXPECT_EQ(wall->GetChanged(), 0);
        ASSERT_EQ(CGimMgr::FindByKey(key), wall);
        Frame();
        EXPECT_EQ(CGimMgr::FindByKey(key), nullptr);  // taken out of the lists and gone
        EXPECT_EQ(lasting->GetState(), 0);
        EXPECT_EQ(lasting->GetChanged(), 0);
        delete lasting->GetParent();
        Frame();
    }
    stepper.SetDelta(1.0f);
}

TEST_F(HongKongWallTest, ShotsNeverDamageTheWall) {
    CGimHKBgWall* wall = MakeWall(5);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetShotCollider(), nullptr);
    EXPECT_EQ(wall->IsMarked(), 0);
    int32_t hp = wall->GetHp();
    // Called directly, as the wall has no shot collider through which a shot could get here; even
    // so the 5 hit points stay.
    wall->ApplyDamage(&hp, 100.0f, 0);
    EXPECT_EQ(hp, 5);
    EXPECT_FALSE(Shoot(0.0f, 50.0f, 100.0f));
    EXPECT_EQ(wall->GetHp(), 5);
}

TEST_F(HongKongWallTest, AVariantOtherThanZeroOrOneIsToldOnceAndNotBuilt) {
    testkit::PrintCapture capture;
    auto* wall = Place<CGimHKBgWall>("CGimHKBgWall", {Base(), Own(1, 2)});
    ASSERT_NE(wall, nullptr);
    // Several frames run so that a message repeated on every update would be counted more than
    // once. The wall stays at step 0 without a stage collider.
    Frame(4);
    EXPECT_EQ(wall->GetStep(), 0);
    EXPECT_EQ(wall->GetStageCollider(), nullptr);
    EXPECT_EQ(capture.CountLines("CGimHKBgWall"), 1);
}

}  // namespace
