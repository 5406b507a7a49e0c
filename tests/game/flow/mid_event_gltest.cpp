// The ship's window scene with its door models under the test's own Xvfb:
// a window's cycle (delay, opening, open time, closing) and its launch
// rules, the think sets it hands its controller from the first open frame,
// fighters and controllers gone before they are used again, shots on its
// doors with and without the common effect bank, and the ship's waves by
// game level with the one launch that carries the opponent.
#include <algorithm>

// The fighter kit first: the window system's headers define names it uses.
#include "tests/game/fighter/fighter_fixture.h"

#include <string>
#include <vector>

#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/cpu_tables.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_sound.h"
#include "game/flow/mid_event.h"
#include "game/flow/mid_event_ctrl.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "tests/game/effect/effect_task_gl_fixture.h"
#include "tests/support/print_capture.h"

namespace {

constexpr int32_t kWindow = 7;

std::vector<uint32_t>& Sounds() {
    static std::vector<uint32_t> sounds;
    return sounds;
}

// Bank 474 with its door models, the common effect bank 466 loaded (cached
// only when a test asks), the character manager, the play-scene progress at
// the window scene, and the sounds recorded. Frames run every phase, reap
// and render the layers.
class MidEventGLTest : public EffectTaskGLTest {
protected:
    void SetUp() override {
        EffectTaskGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(MID_EVENT_BANK));
        ASSERT_NO_FATAL_FAILURE(LoadSampleEffectBank(MID_EVENT_HIT_BANK));
        ASSERT_TRUE(LoadCsdDataFrom(m_Table.Bytes().data(), m_Table.Bytes().size()));
        CCollShot::OnDestroy();
        PlayScene::Create();
        PlayScene::Start(71);
        GameLevelInit();
        m_Root = new ApTask(&m_System);
        ASSERT_NE(CCharaMgr::Create(m_Root), nullptr);
        Sounds().clear();
        m_Hook = ZpSetSoundHook([](const ZpSoundCall& call) { Sounds().push_back(call.id); });
        testkit::SeedGame(68);
    }
    void TearDown() override {
        delete m_Root;
        delete controller;
        controller = nullptr;
        ZpSetSoundHook(m_Hook);
        CCollShot::OnDestroy();
        GameLevelExit();
        PlayScene::Destroy();
        ClearCsdData();
        EffectTaskGLTest::TearDown();
    }

    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ClearWindow(0.0f, 0.0f, 0.0f);
            CRenderLayerMgr::Clear(-1);
            m_System.ExecPrepare();
            m_System.ExecMain();
            m_System.ExecDraw();
            m_System.ExecFinish();
            m_System.Reap();
            CRenderLayerMgr::Render(-1);
            xgEnvResetAll();
            CCollShot::ResetHits();
        }
    }
    // A window made and loaded (idle).
    TMidEventWindow* LoadedWindow(int32_t index = kWindow) {
        TMidEventWindow* window = TMidEventWindow::Create(m_Root, index);
        if (!window) return nullptr;
        Frame();
        return window->IsIdle() ? window : nullptr;
    }
    // A fighter of the player with the character type.
    TestZp* Fighter(int32_t player, int32_t charaType) {
        const SCharaModelDesc noModel{};
        return GameTaskCreate<TestZp>(CCharaMgr::GetRootTask(),
                                      SZpParticipant{2, charaType, player, player, player + 1, 0, 0}, noModel, nullptr);
    }
    // A mid-event controller whose AI is set up (its first input step).
    CZpCtrlMidEvent* Controller(CZp* owner) {
        delete controller;
        controller = new CZpCtrlMidEvent(owner, CZpCtrl::MakeCpuParam(11));
        controller->ReadInput();
        return controller;
    }
    // One shot hit on the target at the point, as the shot world delivers it.
    static bool HitTarget(CCollShotTarget* target, const xgVec3& at) {
        if (!target) return false;
        SShotRecord shot{};
        shot.damage = 1.0f;
        SCollHit hit{};
        hit.hit = 1;
        hit.part = hit.triangle = -1;
        hit.point = at;
        hit.normal = xgVec3{0.0f, 0.0f, 1.0f, 0.0f};
        return CCollShot::NotifyHit(target, &shot, &hit) == 1;
    }
    static size_t CountSound(uint32_t id) { return size_t(std::count(Sounds().begin(), Sounds().end(), id)); }
    static int CountLines(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    template <class T>
    static std::vector<T*> Children(ApTask* parent) {
        std::vector<T*> found;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext()) {
            auto* t = dynamic_cast<T*>(child);
            if (t && !t->IsKilled()) found.push_back(t);
        }
        return found;
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    ToolCsdTable m_Table;
    ZpSoundHook m_Hook = nullptr;
    CZpCtrlMidEvent* controller = nullptr;
};

// --- A window ------------------------------------------------------------------------

TEST_F(MidEventGLTest, AWindowLoadsItsDoorsAndColliders) {
    TMidEventWindow* window = TMidEventWindow::Create(m_Root, kWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetState(), TMidEventWindow::LOADING);
    const int32_t before = CCollShot::GetCount();
    Frame();
    EXPECT_TRUE(window->IsIdle());
    EXPECT_NE(window->GetFirstCollider(), nullptr);
    EXPECT_NE(window->GetSecondCollider(), nullptr);
    EXPECT_EQ(CCollShot::GetCount(), before + 2);
    window->Kill();
    Frame();
    EXPECT_EQ(CCollShot::GetCount(), before);
    EXPECT_EQ(TMidEventWindow::Create(m_Root, 20), nullptr);
}

TEST_F(MidEventGLTest, AWindowDelaysOpensStaysOpenAndClosesAgain) {
    TMidEventWindow* window = LoadedWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Launch({0, 2, 3, 0x1800}, nullptr, nullptr), 1);
    EXPECT_EQ(window->GetState(), TMidEventWindow::DELAYING);
    std::vector<int32_t> states;
    std::vector<int32_t> second;
    for (int i = 0; i < 8; ++i) {
        Frame();
        states.push_back(window->GetState());
        second.push_back(window->GetSecondAngles()[1]);
        EXPECT_EQ(window->GetFirstAngles()[1], -window->GetSecondAngles()[1]);
    }
    const std::vector<int32_t> wantStates = {2, 2, 2, 3, 3, 3, 4, 4};
    EXPECT_EQ(states, wantStates);
    // The frame that passes 0x4000 sets both doors to their open angles.
    const std::vector<int32_t> wantAngles = {0, 0, 0, 0, 0x1800, 0x3000, 0x4000, 0x4000};
    EXPECT_EQ(second, wantAngles);
    EXPECT_EQ(CountSound(MID_EVENT_DOOR_SOUND), 1u);
    // Open time 3: states 4 on frames with time 3, 2, 1, 0, then closing.
    Frame(3);
    EXPECT_EQ(window->GetState(), TMidEventWindow::OPEN);
    Frame();
    EXPECT_EQ(window->GetState(), TMidEventWindow::CLOSING);
    EXPECT_EQ(CountSound(MID_EVENT_DOOR_SOUND), 2u);
    int frames = 0;
    int32_t last = window->GetSecondAngles()[1];
    while (!window->IsIdle() && frames < 200) {
        Frame();
        ++frames;
        if (!window->IsIdle()) {
            EXPECT_EQ(last - window->GetSecondAngles()[1], MID_EVENT_CLOSE_SPEED);
            last = window->GetSecondAngles()[1];
        }
    }
    EXPECT_EQ(frames, (0x4000 + MID_EVENT_CLOSE_SPEED - 1) / MID_EVENT_CLOSE_SPEED);
    EXPECT_EQ(window->GetSecondAngles()[1], 0);
    EXPECT_EQ(window->GetFirstAngles()[1], 0);
}

// Mode 0 starts only an idle or delaying window (a delaying one starts its
// delay again), mode 1 any window that has loaded; other modes never.
TEST_F(MidEventGLTest, ALaunchIsTakenOrRefusedByModeAndState) {
    struct Case {
        int32_t state;
        int32_t mode;
        int32_t taken;
    };
    const Case cases[] = {
        {TMidEventWindow::IDLE, 0, 1},     {TMidEventWindow::IDLE, 1, 1},    {TMidEventWindow::DELAYING, 0, 1},
        {TMidEventWindow::DELAYING, 1, 1}, {TMidEventWindow::OPENING, 0, 0}, {TMidEventWindow::OPENING, 1, 1},
        {TMidEventWindow::OPEN, 0, 0},     {TMidEventWindow::OPEN, 1, 1},    {TMidEventWindow::CLOSING, 0, 0},
        {TMidEventWindow::CLOSING, 1, 1},  {TMidEventWindow::IDLE, 2, 0},    {TMidEventWindow::IDLE, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.mode);
        TMidEventWindow* window = LoadedWindow();
        ASSERT_NE(window, nullptr);
        // Delay 5, a slow opening (4 frames), open for 20 frames.
        const SMidEventLaunch slow{0, 5, 20, 0x1000};
        if (c.state != TMidEventWindow::IDLE) {
            ASSERT_EQ(window->Launch(slow, nullptr, nullptr), 1);
        }
        for (int i = 0; i < 200 && window->GetState() != c.state; ++i) Frame();
        ASSERT_EQ(window->GetState(), c.state);
        if (c.state == TMidEventWindow::DELAYING) Frame(2);  // part of the delay gone
        const int32_t angle = window->GetSecondAngles()[1];
        EXPECT_EQ(window->Launch({c.mode, 9, 4, 0x2000}, nullptr, nullptr), c.taken);
        if (c.taken) {
            EXPECT_EQ(window->GetState(), TMidEventWindow::DELAYING);
            EXPECT_FLOAT_EQ(window->GetDelay(), 9.0f);
            EXPECT_FLOAT_EQ(window->GetOpenTime(), 4.0f);
            EXPECT_EQ(window->GetSpeed(), 0x2000);
        } else {
            EXPECT_EQ(window->GetState(), c.state);
            EXPECT_EQ(window->GetSpeed(), c.state == TMidEventWindow::IDLE ? 0 : 0x1000);
        }
        EXPECT_EQ(window->GetSecondAngles()[1], angle);
        window->Kill();
        Frame();
    }
}

// The target moves to the window's centre and its controller thinks with
// the event set at once; on the first open frame it gets the opening
// object set of player 0's character type, when the window closes the
// closing one.
TEST_F(MidEventGLTest, TheControllerThinksWithTheWindowsSetsFromTheFirstOpenFrame) {
    struct Case {
        int32_t playerType;
        int32_t openingSet;  // -1: none for the type
        int32_t closingSet;
    };
    const Case cases[] = {{3, 24, 23}, {5, 22, 21}, {0, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerType);
        TestZp* player = Fighter(0, c.playerType);
        TestZp* opponent = Fighter(1, 5);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(opponent, nullptr);
        CZpCtrlMidEvent* ctrl = Controller(opponent);
        ASSERT_EQ(CZpCtrlMidEvent::GetCurrent(), ctrl);
        TMidEventWindow* window = LoadedWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->Launch({0, 0, 5, 0x4000}, opponent, ctrl), 1);
        EXPECT_EQ(window->GetTarget(), opponent);
        EXPECT_EQ(window->GetController(), ctrl);
        xgVec3 at;
        opponent->CalcPosition(&at);
        const SMidEventWindowRow* row = MidEventWindowRow(kWindow);
        EXPECT_NEAR(at.x, row->centre.x, 1e-3f);
        EXPECT_NEAR(at.y, row->centre.y, 1e-3f);
        EXPECT_NEAR(at.z, row->centre.z, 1e-3f);
        EXPECT_EQ(ctrl->GetLastThinkSet(), CpuGetSet(10));
        ASSERT_NE(ctrl->GetNode(), nullptr);
        EXPECT_EQ(ctrl->GetNode()->GetTable(), CpuGetSet(10));
        const int32_t handed = ctrl->GetThinkSetCount();
        // Delay 0: delaying, then opening at once, then open.
        while (window->GetState() != TMidEventWindow::OPEN) {
            Frame();
            ASSERT_EQ(ctrl->GetThinkSetCount(), handed);
        }
        Frame();  // the first open frame
        EXPECT_EQ(window->IsThinkSent(), 1);
        if (c.openingSet >= 0) {
            EXPECT_EQ(ctrl->GetThinkSetCount(), handed + 1);
            EXPECT_EQ(ctrl->GetLastThinkSet(), CpuGetSet(c.openingSet));
        } else {
            EXPECT_EQ(ctrl->GetThinkSetCount(), handed);
        }
        const int32_t opened = ctrl->GetThinkSetCount();
        while (window->GetState() == TMidEventWindow::OPEN) Frame();
        if (c.closingSet >= 0) {
            EXPECT_EQ(ctrl->GetThinkSetCount(), opened + 1);
            EXPECT_EQ(ctrl->GetLastThinkSet(), CpuGetSet(c.closingSet));
        }
        while (!window->IsIdle()) Frame();
        EXPECT_EQ(window->GetTarget(), nullptr);
        window->Kill();
        player->Kill();
        opponent->Kill();
        Frame();
        delete controller;
        controller = nullptr;
    }
}

TEST_F(MidEventGLTest, AWindowWithATargetKeepsItAndAnEmptyLaunchTakesNoController) {
    TestZp* opponent = Fighter(1, 5);
    CZpCtrlMidEvent* ctrl = Controller(opponent);
    TMidEventWindow* window = LoadedWindow();
    ASSERT_NE(window, nullptr);
    // Neither target nor a kept one: the controller is not taken.
    ASSERT_EQ(window->Launch({0, 0, 5, 0x4000}, nullptr, ctrl), 1);
    EXPECT_EQ(window->GetController(), nullptr);
    EXPECT_EQ(ctrl->GetThinkSetCount(), 0);
    // A target taken; a later launch without one keeps it and moves it again.
    ASSERT_EQ(window->Launch({0, 0, 5, 0x4000}, opponent, nullptr), 1);
    const xgVec3 elsewhere{1.0f, 2.0f, 3.0f, 1.0f};
    opponent->SetPosition(&elsewhere);
    ASSERT_EQ(window->Launch({0, 0, 5, 0x4000}, nullptr, ctrl), 1);
    EXPECT_EQ(window->GetTarget(), opponent);
    EXPECT_EQ(window->GetController(), ctrl);
    xgVec3 at;
    opponent->CalcPosition(&at);
    EXPECT_NEAR(at.x, MidEventWindowRow(kWindow)->centre.x, 1e-3f);
}

// A target fighter or controller gone before the window uses it again is
// forgotten, and a missing player 0 is named once.
TEST_F(MidEventGLTest, GoneFightersAndControllersAreNeverReached) {
    TestZp* opponent = Fighter(1, 5);
    CZpCtrlMidEvent* ctrl = Controller(opponent);
    TMidEventWindow* window = LoadedWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Launch({0, 0, 30, 0x4000}, opponent, ctrl), 1);
    // No player 0: the opening set is skipped with one message.
    {
        testkit::PrintCapture capture;
        while (window->GetState() != TMidEventWindow::OPEN) Frame();
        Frame(3);
        EXPECT_EQ(window->IsThinkSent(), 1);
        EXPECT_EQ(CountLines(capture.Text(), "no fighter of player 0"), 1) << capture.Text();
    }
    EXPECT_EQ(ctrl->GetThinkSetCount(), 1);  // only the event set of the launch
    // The controller goes: the window forgets it and closes without it.
    delete controller;
    controller = nullptr;
    EXPECT_EQ(CZpCtrlMidEvent::GetCurrent(), nullptr);
    while (window->GetState() == TMidEventWindow::OPEN) Frame();
    EXPECT_EQ(window->GetController(), nullptr);
    while (!window->IsIdle()) Frame();
    // A fighter gone while the window kept it is not moved by a later launch.
    ASSERT_EQ(window->Launch({0, 0, 30, 0x4000}, opponent, nullptr), 1);
    opponent->Kill();
    Frame();
    ASSERT_EQ(CCharaMgr::GetZpByPlayer(1), nullptr);
    ASSERT_EQ(window->Launch({1, 0, 30, 0x4000}, nullptr, nullptr), 1);
    EXPECT_EQ(window->GetTarget(), nullptr);
}

// --- Shots on the doors --------------------------------------------------------------

TEST_F(MidEventGLTest, DoorHitsSoundAndShowASparkOnlyWithTheEffectBank) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        if (cached) CAvpDiamanteCache::Add(MID_EVENT_HIT_BANK, 0, 1);
        ASSERT_EQ(CAvpDiamanteCache::Find(MID_EVENT_HIT_BANK, -1) != nullptr, cached);
        Sounds().clear();
        TMidEventWindow* window = LoadedWindow();
        ASSERT_NE(window, nullptr);
        const xgVec3 at{-90.0f, 49.0f, -206.04f, 1.0f};
        ASSERT_TRUE(HitTarget(window->GetFirstCollider(), at));
        ASSERT_TRUE(HitTarget(window->GetSecondCollider(), at));
        Frame();
        EXPECT_EQ(CountSound(MID_EVENT_HIT_SOUND), 2u);
        auto sparks = Children<TMidEventHitEffect>(window);
        if (cached) {
            ASSERT_EQ(sparks.size(), 2u);
            for (TMidEventHitEffect* spark : sparks) {
                EXPECT_NE(spark->GetTrack(), nullptr);
                EXPECT_FLOAT_EQ(spark->GetMatrix().m[12], at.x);
                EXPECT_FLOAT_EQ(spark->GetMatrix().m[13], at.y);
            }
            // They end with their effect.
            for (int i = 0; i < 300 && !sparks.empty(); ++i) {
                Frame();
                sparks = Children<TMidEventHitEffect>(window);
            }
            EXPECT_TRUE(sparks.empty());
        } else {
            // Nothing to show: gone by the end of the frame.
            EXPECT_TRUE(sparks.empty());
        }
        Frame();
        EXPECT_EQ(CountSound(MID_EVENT_HIT_SOUND), 2u);
        window->Kill();
        Frame();
        CAvpDiamanteCache::ReleaseAll();
    }
}

// --- The ship ------------------------------------------------------------------------

class MidEventShipGLTest : public MidEventGLTest {
protected:
    // The ship under the root with its windows loaded and window 13 open.
    TMidEventShip* Ship() {
        TMidEventShip* ship = TMidEventShip::Create(m_Root);
        if (!ship) return nullptr;
        PlayScene::SetSubIndex(0);
        Frame(2);
        return ship;
    }
    // Steps until the ship has launched `waves` waves in all.
    bool RunToWave(TMidEventShip* ship, int32_t waves) {
        for (int i = 0; i < 5000 && ship->GetWaveCount() < waves; ++i) Frame();
        return ship->GetWaveCount() >= waves;
    }
};

TEST_F(MidEventShipGLTest, WindowThirteenStaysOpenUntilTheFightThenWavesBegin) {
    TMidEventShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    float saved[4] = {};
    PlayScene::LoadVector(saved);
    EXPECT_FLOAT_EQ(saved[1], 65.0f);
    EXPECT_FLOAT_EQ(saved[2], -200.0f);
    TMidEventWindow* thirteen = ship->GetWindow(MID_EVENT_START_WINDOW);
    ASSERT_NE(thirteen, nullptr);
    EXPECT_EQ(ship->GetStep(), 1);
    Frame(100);
    EXPECT_EQ(thirteen->GetState(), TMidEventWindow::OPEN);
    EXPECT_EQ(thirteen->GetSecondAngles()[1], MID_EVENT_OPEN_ANGLE);
    for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i) {
        if (i != MID_EVENT_START_WINDOW) {
            EXPECT_TRUE(ship->GetWindow(i)->IsIdle()) << i;
        }
    }
    EXPECT_EQ(ship->GetWaveCount(), 0);
    // The fight: window 13 closes, and after it the first wave.
    PlayScene::SetSubIndex(1);
    Frame();
    EXPECT_EQ(ship->GetStep(), 2);
    // It starts again from its open angles: delaying, opening, its open
    // time of 0 and then closing.
    for (int i = 0; i < 6 && thirteen->GetState() != TMidEventWindow::CLOSING; ++i) Frame();
    EXPECT_EQ(thirteen->GetState(), TMidEventWindow::CLOSING);
    while (!thirteen->IsIdle()) Frame();
    Frame();
    EXPECT_EQ(ship->GetStep(), 3);
    EXPECT_GE(ship->GetWavePause(), 15);
    EXPECT_LE(ship->GetWavePause(), 30);
    ASSERT_TRUE(RunToWave(ship, 1));
    EXPECT_EQ(ship->GetStep(), 4);
}

// Each level's wave launches its number of windows within the ranges of
// the table; one launch carries player 1 and the current controller.
TEST_F(MidEventShipGLTest, AWaveLaunchesTheLevelsWindowsAndOneCarriesTheOpponent) {
    TestZp* player = Fighter(0, 3);
    TestZp* opponent = Fighter(1, 5);
    ASSERT_NE(player, nullptr);
    CZpCtrlMidEvent* ctrl = Controller(opponent);
    for (int32_t level : {0, 7, 15}) {
        SCOPED_TRACE(level);
        GameLevelSet(level);
        TMidEventShip* ship = Ship();
        ASSERT_NE(ship, nullptr);
        PlayScene::SetSubIndex(1);
        for (int32_t wave = 1; wave <= 3; ++wave) {
            ASSERT_TRUE(RunToWave(ship, wave));
            const SMidEventWaveLog& log = ship->GetLastWave();
            ASSERT_EQ(log.count, MidEventWave(level).windows);
            ASSERT_GE(log.carrier, 0);
            ASSERT_LT(log.carrier, log.count);
            int32_t launched = 0;
            for (int32_t k = 0; k < log.count; ++k) {
                const SMidEventLaunch& l = log.launches[k];
                EXPECT_EQ(l.mode, 0);
                EXPECT_GE(l.delay, 0);
                EXPECT_LE(l.delay, 30);
                EXPECT_GE(l.openTime, 60);
                EXPECT_LE(l.openTime, 90);
                EXPECT_GE(l.speed, 0x4000 / 45);
                EXPECT_LE(l.speed, 0x4000 / 15);
                // Every launch of a wave meets a window that is idle or
                // still delaying from this wave: all are taken.
                EXPECT_EQ(log.accepted[k], 1);
                launched += log.accepted[k];
            }
            EXPECT_EQ(launched, log.count);
            // The carrier's window holds the opponent and the controller (a
            // later launch of the same window keeps the target and drops
            // the controller); no other window of the wave took either.
            const int32_t carrierWindow = log.windows[log.carrier];
            bool relaunched = false;
            for (int32_t k = log.carrier + 1; k < log.count; ++k) relaunched |= log.windows[k] == carrierWindow;
            EXPECT_EQ(ship->GetWindow(carrierWindow)->GetTarget(), opponent);
            EXPECT_EQ(ship->GetWindow(carrierWindow)->GetController(), relaunched ? nullptr : ctrl);
            for (int32_t k = 0; k < log.count; ++k) {
                if (log.windows[k] == carrierWindow) continue;
                EXPECT_EQ(ship->GetWindow(log.windows[k])->GetTarget(), nullptr);
                EXPECT_EQ(ship->GetWindow(log.windows[k])->GetController(), nullptr);
            }
            xgVec3 at;
            opponent->CalcPosition(&at);
            EXPECT_NEAR(at.x, MidEventWindowRow(carrierWindow)->centre.x, 1e-3f);
        }
        ship->Kill();
        Frame();
    }
}

// A window drawn twice in one wave takes both launches: the second starts
// its delay again from the second record.
TEST_F(MidEventShipGLTest, AWindowChosenTwiceInAWaveRestartsItsDelay) {
    GameLevelSet(15);
    TMidEventShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    PlayScene::SetSubIndex(1);
    bool seenTwice = false;
    for (int32_t wave = 1; wave <= 20 && !seenTwice; ++wave) {
        ASSERT_TRUE(RunToWave(ship, wave));
        const SMidEventWaveLog& log = ship->GetLastWave();
        for (int32_t k = 0; k < log.count; ++k) {
            int32_t last = -1;
            for (int32_t j = 0; j < log.count; ++j)
                if (log.windows[j] == log.windows[k]) last = j;
            if (last == k) continue;
            seenTwice = true;
            // The launches happened this frame; the window's values are the
            // last launch's (one frame of its delay already run).
            TMidEventWindow* w = ship->GetWindow(log.windows[k]);
            EXPECT_EQ(log.accepted[last], 1);
            EXPECT_EQ(w->GetSpeed(), log.launches[last].speed);
            EXPECT_FLOAT_EQ(w->GetOpenTime(), float(log.launches[last].openTime));
            EXPECT_FLOAT_EQ(w->GetDelay(), float(log.launches[last].delay) - 1.0f);
        }
    }
    EXPECT_TRUE(seenTwice) << "no wave of 12 chose a window twice";
}

TEST_F(MidEventShipGLTest, WithoutAnOpponentTheWindowsOpenEmptyWithOneMessage) {
    TMidEventShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    PlayScene::SetSubIndex(1);
    testkit::PrintCapture capture;
    ASSERT_TRUE(RunToWave(ship, 3));
    EXPECT_EQ(CountLines(capture.Text(), "no fighter of player 1"), 1) << capture.Text();
    for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i) EXPECT_EQ(ship->GetWindow(i)->GetTarget(), nullptr);
}

}  // namespace
