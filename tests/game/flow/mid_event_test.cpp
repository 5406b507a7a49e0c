// The ship's window scene without graphics: the window and wave tables, the
// random ranges, a window that cannot load its doors, the spark's turn, the
// controller of type 11 and the scene's rows in the play tables. The
// windows' cycle and the waves run in mid_event_gltest.cpp (the door models
// need GL buffers).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/cpu_tables.h"
#include "game/flow/mid_event.h"
#include "game/flow/mid_event_ctrl.h"
#include "game/state/play_scene.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/fighter_kit.h"

namespace {

constexpr int32_t kWindow = 7;

// The gimmick kit (bank 474 there has no model templates).
class MidEventTest : public GimTest {
protected:
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            CCollShot::ResetHits();
        }
    }
};

TEST(MidEventTables, WindowsStandInFiveColumnsAndFourRowsWithTwoDoorModelsEach) {
    struct Case {
        int32_t window;
        float firstX, secondX, centreX, pivotY;
        int32_t firstModel;
    };
    const Case cases[] = {{0, -98.93f, -60.58f, -79.76f, 4.6f, 54},
                          {6, -59.0f, -20.65f, -39.83f, 44.6f, 66},
                          {13, 20.86f, 59.21f, 40.04f, 84.6f, 80},
                          {19, 60.79f, 99.14f, 79.97f, 124.6f, 92}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const SMidEventWindowRow* row = MidEventWindowRow(c.window);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->index, c.window);
        EXPECT_FLOAT_EQ(row->firstPivot.x, c.firstX);
        EXPECT_FLOAT_EQ(row->secondPivot.x, c.secondX);
        EXPECT_FLOAT_EQ(row->centre.x, c.centreX);
        EXPECT_FLOAT_EQ(row->firstPivot.y, c.pivotY);
        EXPECT_FLOAT_EQ(row->secondPivot.y, c.pivotY);
        EXPECT_FLOAT_EQ(row->centre.y, c.pivotY + 4.0f);
        EXPECT_FLOAT_EQ(row->firstPivot.z, -206.04f);
        EXPECT_FLOAT_EQ(row->secondPivot.z, -206.04f);
        EXPECT_FLOAT_EQ(row->centre.z, -214.04f);
        EXPECT_EQ(row->firstModel, c.firstModel);
        EXPECT_EQ(row->secondModel, c.firstModel + 1);
    }
    EXPECT_EQ(MidEventWindowRow(-1), nullptr);
    EXPECT_EQ(MidEventWindowRow(MID_EVENT_WINDOWS), nullptr);
}

TEST(MidEventTables, WavesGrowWithTheLevelAndKeepTheirTimes) {
    const int32_t windows[MID_EVENT_LEVELS] = {4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9, 9, 10, 11, 12};
    for (int32_t level = 0; level < MID_EVENT_LEVELS; ++level) {
        SCOPED_TRACE(level);
        const SMidEventWave& w = MidEventWave(level);
        EXPECT_EQ(w.windows, windows[level]);
        EXPECT_EQ(w.pauseMax, 30);
        EXPECT_EQ(w.pauseMin, 15);
        EXPECT_EQ(w.openingMax, 45);
        EXPECT_EQ(w.openingMin, 15);
        EXPECT_EQ(w.delayMax, 30);
        EXPECT_EQ(w.delayMin, 0);
        EXPECT_EQ(w.openMax, 90);
        EXPECT_EQ(w.openMin, 60);
    }
    // No level chosen yet (-1) plays level 0; past the top, level 15.
    EXPECT_EQ(MidEventWave(-1).windows, 4);
    EXPECT_EQ(MidEventWave(40).windows, 12);
}

TEST(MidEventTables, RandomValuesCoverTheirClosedRange) {
    testkit::SeedGame(5);
    EXPECT_EQ(MidEventRandom(7, 7), 7);
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) {
        const int32_t v = MidEventRandom(15, 30);
        ASSERT_GE(v, 15);
        ASSERT_LE(v, 30);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 16u);
}

// Without the door models (or without the bank) a window keeps loading and
// refuses every launch; its colliders are made once and kept.
TEST_F(MidEventTest, AWindowWithoutItsDoorModelsKeepsLoadingAndRefusesLaunches) {
    TMidEventWindow* window = TMidEventWindow::Create(root, kWindow);
    ASSERT_NE(window, nullptr);
    Frame(2);
    EXPECT_EQ(window->GetState(), TMidEventWindow::LOADING);
    EXPECT_EQ(window->GetFirstCollider(), nullptr);
    ASSERT_NO_FATAL_FAILURE(LoadBank(MID_EVENT_BANK));
    const int32_t before = CCollShot::GetCount();
    Frame(3);
    EXPECT_EQ(window->GetState(), TMidEventWindow::LOADING);
    EXPECT_NE(window->GetFirstCollider(), nullptr);
    EXPECT_NE(window->GetSecondCollider(), nullptr);
    EXPECT_EQ(CCollShot::GetCount(), before + 2);
    for (int32_t mode : {0, 1}) EXPECT_EQ(window->Launch({mode, 0, 10, 0x1000}, nullptr, nullptr), 0);
    window->Kill();
    Frame();
    EXPECT_EQ(CCollShot::GetCount(), before);
    EXPECT_EQ(TMidEventWindow::Create(root, MID_EVENT_WINDOWS), nullptr);
}

// The fighter a window takes comes out at that window: the cover nearest
// the window's centre becomes its base, also when its base does not track
// covers (the scene's opponent starts free), so coming out it has no stand
// point to run back to. With only its placement moved, it went back to its
// start cover (window 13's) 40 away.
class WindowZp : public TestZp {
public:
    using TestZp::TestZp;
    void RequestMoveCurrent() override { ++runsBack; }
    void SetBaseTrackingOff() { m_BaseTracking = 0; }
    int32_t runsBack = 0;
};

TEST_F(MidEventTest, AFighterHandedAWindowsCentreComesOutThere) {
    const SCharaModelDesc noModel{};
    WindowZp* zp = GameTaskCreate<WindowZp>(CCharaMgr::GetRootTask(), Participant(), noModel, nullptr);
    const int32_t windows[2] = {MID_EVENT_START_WINDOW, kWindow};
    for (uint32_t id = 1; id <= 2; ++id) {
        const xgVec3 hide = MidEventWindowRow(windows[id - 1])->centre;
        const xgVec3 stand{hide.x + 4.0f, hide.y, hide.z, 1.0f};
        TestCover* cover = MakeCover();
        cover->Record(zp->GetSlotNo(), id, hide, stand).Type(0).At(hide.x, hide.y, hide.z);
        Register(cover);
    }
    zp->Restart(SZpRestart{0, 1, 2, 0, 0});
    zp->SetBaseTrackingOff();
    const xgVec3 centre = MidEventWindowRow(kWindow)->centre;
    // Its placement moved alone: it is 40 from its stand point and runs back.
    zp->SetPosition(&centre);
    EXPECT_EQ(zp->CheckReturnToCover(), 1);
    EXPECT_EQ(zp->runsBack, 1);
    zp->runsBack = 0;
    MidEventStandAt(zp, centre);
    xgVec3 at;
    zp->CalcPosition(&at);
    EXPECT_NEAR(at.x, centre.x, 1e-3f);
    EXPECT_NEAR(at.z, centre.z, 1e-3f);
    EXPECT_EQ(zp->GetCurrentBaseId(), 2);
    const xgVec3 stand = zp->GetBaseStandWorld();
    EXPECT_NEAR(stand.x, centre.x + 4.0f, 1e-3f);
    EXPECT_NEAR(stand.z, centre.z, 1e-3f);
    EXPECT_EQ(zp->CheckReturnToCover(), 1);
    EXPECT_EQ(zp->runsBack, 0);
}

TEST(MidEventSpark, ASparkTurnsFromUpToTheContactNormal) {
    const xgVec3 normals[] = {
        {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.6f, -0.8f, 0.0f}};
    for (const xgVec3& n : normals) {
        SCOPED_TRACE(testing::Message() << n.x << " " << n.y << " " << n.z);
        const xgMatrix m = TMidEventHitEffect::MatrixAt(xgVec3{1.0f, 2.0f, 3.0f, 1.0f}, n);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // The second row is where up goes.
        EXPECT_NEAR(m.m[4], n.x / length, 1e-5f);
        EXPECT_NEAR(m.m[5], n.y / length, 1e-5f);
        EXPECT_NEAR(m.m[6], n.z / length, 1e-5f);
        EXPECT_FLOAT_EQ(m.m[12], 1.0f);
        EXPECT_FLOAT_EQ(m.m[13], 2.0f);
        EXPECT_FLOAT_EQ(m.m[14], 3.0f);
    }
    // A contact without a normal keeps the spark upright, and so does one
    // facing straight down (the turn between opposite directions is the
    // half turn about y).
    for (const xgVec3& n : {xgVec3{0.0f, 0.0f, 0.0f, 0.0f}, xgVec3{0.0f, -1.0f, 0.0f, 0.0f}}) {
        const xgMatrix m = TMidEventHitEffect::MatrixAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f}, n);
        EXPECT_NEAR(m.m[5], 1.0f, 1e-5f);
    }
}

TEST_F(MidEventTest, ControllerTypeElevenIsTheCurrentMidEventController) {
    TestZp* opponent = MakeZp(SZpParticipant{2, 5, 1, 1, 2, 0, 0});
    ASSERT_NE(opponent, nullptr);
    CZpCtrl* made = CZpCtrl::Create(opponent, 11);
    auto* mid = dynamic_cast<CZpCtrlMidEvent*>(made);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(CZpCtrlMidEvent::GetCurrent(), mid);
    EXPECT_EQ(mid->GetThinkParam().thinkMode, 1);
    // Before its first frame the AI takes no set.
    EXPECT_EQ(mid->SetThinkSet(CpuGetSet(10)), 0);
    mid->ReadInput();
    EXPECT_EQ(mid->SetThinkSet(CpuGetSet(10)), 1);
    ASSERT_NE(mid->GetNode(), nullptr);
    EXPECT_EQ(mid->GetNode()->GetTable(), CpuGetSet(10));
    EXPECT_EQ(mid->GetThinkSetCount(), 2);
    // A newer one is current; deleting the older leaves it so.
    CZpCtrl* second = CZpCtrl::Create(opponent, 11);
    EXPECT_EQ(CZpCtrlMidEvent::GetCurrent(), second);
    delete made;
    EXPECT_EQ(CZpCtrlMidEvent::GetCurrent(), second);
    delete second;
    EXPECT_EQ(CZpCtrlMidEvent::GetCurrent(), nullptr);
}

TEST(MidEventPlayScenes, BothWindowScenesNameTheShipAndAnOpponentOfControllerEleven) {
    for (int32_t route : {3, 5}) {
        SCOPED_TRACE(route);
        const int32_t scene = route * PLAY_SCENE_STEPS + 5;
        const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, 26);
        EXPECT_STREQ(d->file1, "mid_3_02_zp04.mxe");
        EXPECT_EQ(d->creator, &TMidEventShip::Creator);
        EXPECT_EQ(d->startHook, nullptr);
        EXPECT_EQ(d->opponent[0].controller, 11);
    }
    // No other kind names the ship.
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
        if (d && d->kind != 26) {
            EXPECT_NE(d->creator, &TMidEventShip::Creator) << scene;
        }
    }
}

}  // namespace
