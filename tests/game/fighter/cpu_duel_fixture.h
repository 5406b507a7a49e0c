#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/camera/camera_ctrl.h"
#include "game/camera/camera_works_zoom.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/cpu_tables.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/zoom_ctrl.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "game/util/game_math.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/cover_state_fixture.h"

// A fighter of the sample model that the driver carries between covers;
// it leans out with a short still motion of the sample bank (the table's
// own motions are not in it).
class RunnerZp : public KindZp {
public:
    using KindZp::KindZp;
    const SMotionRef* GetAppearMotionA() override { return &kLeanOut; }
    const SMotionRef* GetAppearMotionB() override { return &kLeanOut; }
    const SMotionRef* GetAppearMotionSide() override { return &kLeanOut; }
    const SMotionRef* GetAppearMotionC() override { return &kLeanOut; }
    // Stands at the base's stand point, facing as the base asks.
    void StandAtBase() { PlaceAtBase(); }
    // The run to a neighbouring cover: the move toward the next base makes
    // the neighbour its base, but the sample bank holds none of the table's
    // turn and run motions, so the fighter would turn on the spot for ever.
    // A fighter that sets off is carried to its new base's stand point
    // instead; the run's own states then arrive and hide. True when carried.
    bool CarryRun() {
        if (GetActionStateId() != ZP_ST_MOVE_NEXT) return false;
        CGimBase* base = GetBase();
        const xgVec3* stand = base ? base->GetStandPoint() : nullptr;
        if (!stand) return false;
        xgVec3 at;
        CalcPosition(&at);
        if (DistanceXZ(&at, stand) < 1.0f) return false;  // there already
        PlaceAtBase();
        return true;
    }

private:
    // CoverStateTest's short motion (10 frames), played once.
    static constexpr SMotionRef kLeanOut{1, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA + 1};
};

// A runner that takes its input from its controller, as a real fighter
// does (the test stand-ins copy a test-set record instead).
class ControlledZp : public RunnerZp {
public:
    using RunnerZp::RunnerZp;
    void CopyInput() override { CZp::CopyInput(); }
    void UpdatePedalDirections() override { CZp::UpdatePedalDirections(); }
};

// One frame of a duel as the computer fighter played it.
struct CpuDuelFrame {
    uint32_t frame;
    int32_t state;   // the computer fighter's action state
    int32_t baseId;  // hide id of its base, 0 without one
    float x, z;      // its position on the ground
    SZpInput input;  // the record its controller filled
    int32_t act;     // CurrentAct
    int32_t actMode;
    int32_t low;  // the current low action's id, -1 none
    int32_t lowParam;
    int32_t queued;       // records on the action queue
    int32_t ownBlock;     // the own-cover block
    int32_t abort;        // the abort request
    int32_t cameraPhase;  // of the computer's view (0 without its own view)
    int32_t gunLife;      // the gun fighter's life after the frame
};

// The CPU duel: a computer fighter (player 1, slot 2, controller type 4, the
// table of the play scene, the default for this one) against a scripted gun
// fighter (player 0, slot 1) whose record a script fills every frame. Both
// on the sample model at covers of a placement file (three covers of slot
// 2 along x with hide ids 1-3, two of slot 1 facing them across 100 units),
// the main layer's camera behind the computer's row looking at the other.
// Frames run on the frame stepper after a seed for the game's generator,
// each advancing the game by `frameDelta` units of 1/60 s (the game's own
// rule gives 1 to 4 a drawn frame); every frame is traced (input, actions,
// queue count, the camera phase of the computer's view and the gun
// fighter's life) and, with the environment variable CPU_DUEL_DUMP set,
// printed. With AddCpuView the computer fighter sees through a view of its
// own with its zoom target controller, as a story scene gives its opponent,
// so that it zooms in on a gun fighter it keeps its gun on.
class CpuDuelTest : public CoverStateTest {
protected:
    static constexpr float kRowGap = 30.0f;
    static constexpr float kFieldDepth = 100.0f;
    // A story scene without a think table of its own.
    static constexpr int32_t kDefaultTableScene = 5;

    void SetUp() override {
        CoverStateTest::SetUp();
        // The frame delta lives in the frame timer.
        if (!AppHasFrameTimer()) {
            AppCreateFrameTimer();
            ownFrameTimer = true;
        }
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        CCameraMgr::Create();
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        const xgVec3 eye{kRowGap, 25.0f, -60.0f, 1.0f}, target{kRowGap, 5.0f, kFieldDepth, 1.0f};
        xgCameraSetPositionTarget(camera, &eye, &target);
        PlayerStatus::SetLife(0, 999);
        PlayerStatus::SetLife(1, 999);
    }
    // The lean-out and the duck back play at their motions' own pace.
    void SetCsd() override {
        table.SetFloat(0, CSD_APPEAR_SPEED, 1.0f);
        table.SetFloat(0, CSD_HIDE_SPEED, 1.0f);
    }
    void TearDown() override {
        delete system;  // the fighters (and their controllers) before the camera
        system = nullptr;
        if (cpuView) {
            PlayRootSetCameraLookup(nullptr);
            PlayRootSetZoomQueries(nullptr);
            cpuView = nullptr;
            cpuZoom = nullptr;
            g_Duel = nullptr;
        }
        CCameraMgr::Destroy();
        CoverStateTest::TearDown();
        if (ownFrameTimer) AppDestroyFrameTimer();
        ownFrameTimer = false;
    }

    // Covers from the placement writer: the computer's row (slot 2) at
    // z 0 hiding toward the opponent, the opponent's (slot 1) at z 100.
    void LoadCovers() {
        std::vector<testkit::CoverPlace> places;
        for (uint32_t id = 1; id <= 3; ++id) places.push_back({2, id, kRowGap * float(id - 1), 0.0f, 10.0f});
        for (uint32_t id = 1; id <= 2; ++id)
            places.push_back({1, id, kRowGap * float(id - 1), kFieldDepth, kFieldDepth - 10.0f});
        covers = LoadTestCovers(root, testkit::CoverRowFile(places));
    }
    // The computer's cover of a hide id (slot 2), the opponent's (slot 1).
    TestCover* CpuCover(int32_t id) const { return CoverOf(2, id); }
    TestCover* GunCover(int32_t id) const { return CoverOf(1, id); }
    TestCover* CoverOf(int32_t slot, int32_t id) const {
        for (TestCover* c : covers)
            if (c->GetSlotNo() == slot && c->GetHideId() == id) return c;
        return nullptr;
    }

    // Both fighters at their bases, standing at the bases' stand poses.
    void MakeFighters(int32_t cpuBase = 2, int32_t gunBase = 1) {
        // Story play in a scene of the default table, before the computer's
        // controller takes its table.
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayScene::Start(kDefaultTableScene);
        gun = Place(MakeModelZp<RunnerZp>(0, 0, 0.0f, kFieldDepth), gunBase);
        cpu = Place(MakeModelZp<ControlledZp>(1, 1, 0.0f, 0.0f, 4), cpuBase);
        cpu->SetInfiniteAmmo(1);
        cpu->SetAmmo(kMagazine);
        gun->SetAmmo(kMagazine);
        TakePrinted();
    }
    // Restarted at the base, standing at its stand point.
    template <class Zp>
    static Zp* Place(Zp* zp, int32_t baseId) {
        zp->Restart(SZpRestart{12, baseId, 2, 0, 0});
        zp->StandAtBase();
        zp->SetControlEnable(1);  // as the play scene turns it on
        return zp;
    }
    CZpCtrlCpu* Cpu() const { return cpu ? dynamic_cast<CZpCtrlCpu*>(cpu->GetController()) : nullptr; }

    // The computer's own view (1) and its zoom target controller, standing
    // in for the play root's, after MakeFighters: the camera accessors and
    // the zoom works find them as the play root's; the controller begins
    // with the fighter's own zoom delays. Play asks for the view's work as
    // the game main does for a view: the zoom work while the zoom is
    // engaged, else the cover work in cover and the aim work out of it.
    void AddCpuView() {
        g_Duel = this;
        cpuView = CCameraCtrl::Create(root, 1);
        ASSERT_NE(cpuView, nullptr);
        cpuView->SetStart(1);
        cpuZoom = TZoomCtrl::Create(root, 1);
        ASSERT_NE(cpuZoom, nullptr);
        int32_t records[12] = {};
        cpu->GetAimOffsets(records);
        const float delays[3] = {float(records[0]), float(records[4]), float(records[8])};
        cpuZoom->Begin(delays);
        PlayRootSetCameraLookup([](int32_t view) { return view == 1 && g_Duel ? g_Duel->cpuView : nullptr; });
        static const SPlayRootZoomQueries queries = {
            [](int32_t view) { return view == 1 && g_Duel && ZoomOnFighter() ? 1 : 0; },
            [](int32_t view) { return view == 1 && g_Duel && ZoomOnFighter() ? g_Duel->cpuZoom->GetTarget() - 1 : 3; },
            [](int32_t view) { return view == 1 && g_Duel ? g_Duel->cpuZoom->GetRangeClass() : 0; },
            [](int32_t view, xgVec3* out) {
                if (view != 1 || !g_Duel) return 0;
                *out = g_Duel->cpuZoom->GetTargetPosition();
                return 1;
            },
            [](int32_t view) { return view == 1 && g_Duel ? g_Duel->cpuZoom->GetObjectWord() : 0; },
        };
        PlayRootSetZoomQueries(&queries);
    }
    static bool ZoomOnFighter() {
        const int32_t t = g_Duel->cpuZoom->GetTarget();
        return t >= 1 && t <= 3;
    }
    void AskForViewWork() {
        if (!cpuView) return;
        int32_t work = CAMWORK_ZOOM;
        if (!cpuZoom->IsEngaged()) work = cpu->IsHiding() || cpu->IsWaiting() ? 4 : 1;
        if (cpuView->GetMainType() != work) cpuView->RequestWork(work, 0, 0);
    }

    // A gun script: in the first half of every period the gun is on the
    // computer fighter's point 2 as the main camera sees it, pulling the
    // trigger every eighth frame; off screen in the second half.
    std::function<SZpInput(uint32_t)> ShootAtCpu(uint32_t period) {
        return [this, period](uint32_t frame) {
            SZpInput in{};
            xgVec3 p{0, 0, 0, 1};
            cpu->GetPointPosition(&p, 2);
            const float q[4] = {p.x, p.y, p.z, 1.0f};
            int32_t x = 0, y = 0;
            if (frame % period < period / 2 &&
                AppProjectToScreen(&x, &y, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), q)) {
                in.x = int16_t(x), in.y = int16_t(y), in.onScreen = 1;
                in.trigger = frame % 8 == 0;
            }
            return in;
        };
    }
    // Seeds the game's generator; the same seed plays the same duel.
    static void Seed(uint32_t seed) { testkit::SeedGame(seed); }
    // Runs frames: the script fills the gun fighter's record first, then
    // the link takes its inputs and the stepper runs the frame.
    void Play(int32_t frames) {
        AppSetFixedFrameDelta(frameDelta);
        for (int32_t i = 0; i < frames; ++i) {
            if (script) gun->input = script(stepper.GetFrameCount());
            AskForViewWork();
            NextFrame();
            stepper.Step(1);
            if (carryRuns) {
                cpu->CarryRun();
                gun->CarryRun();
            }
            Record();
        }
    }
    void Record() {
        CZpCtrlCpu* c = Cpu();
        CpuDuelFrame f{};
        f.frame = stepper.GetFrameCount();
        f.state = cpu->GetActionStateId();
        f.baseId = cpu->GetBase() ? cpu->GetBase()->GetHideId() : 0;
        xgVec3 at;
        cpu->CalcPosition(&at);
        f.x = at.x, f.z = at.z;
        f.low = -1;
        if (c) {
            f.input = *c->GetInput();
            f.act = c->GetCurrentAct();
            f.actMode = c->GetActMode();
            if (c->IsLowActive()) {
                f.low = c->GetLowAction().id;
                f.lowParam = c->GetLowAction().param;
            }
            f.queued = c->GetQueue() ? c->GetQueue()->Count() : 0;
            f.ownBlock = c->IsOwnCoverBlocked();
            f.abort = c->IsAbortRequested();
        }
        f.cameraPhase = CtrlGenerateGetCameraPhase(1);
        f.gunLife = PlayerStatus::GetLife(0);
        trace.push_back(f);
        if (std::getenv("CPU_DUEL_DUMP")) std::printf("%s\n", Line(f).c_str());
    }
    static std::string Line(const CpuDuelFrame& f) {
        const SZpInput& in = f.input;
        const char* state = ZpStateName(f.state);
        char line[256];
        std::snprintf(
            line, sizeof line,
            "%5u %-18s base %d at %6.1f %6.1f | xy %4d %4d on %d trig %d %d pedal %d%d%d%d sp %d%d | %-24s mode %2d | "
            "%-11s %3d | queue %d%s%s | phase %d life %d",
            f.frame, state ? state : "-", f.baseId, f.x, f.z, in.x, in.y, in.onScreen, in.trigger, in.triggerHeld,
            in.pedalRight, in.pedalRightHeld, in.pedalLeft, in.pedalLeftHeld, in.special2, in.special2Held,
            CpuHighActionName(f.act), f.actMode, f.low >= 0 ? CpuLowActionName(f.low) : "-", f.lowParam, f.queued,
            f.ownBlock ? " own-block" : "", f.abort ? " abort" : "", f.cameraPhase, f.gunLife);
        return line;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const CpuDuelFrame& f : trace) out.push_back(Line(f));
        return out;
    }

    std::vector<TestCover*> covers;
    RunnerZp* gun = nullptr;
    ControlledZp* cpu = nullptr;
    std::function<SZpInput(uint32_t frame)> script;
    bool carryRuns = true;
    float frameDelta = 1.0f;
    std::vector<CpuDuelFrame> trace;
    CCameraCtrl* cpuView = nullptr;
    TZoomCtrl* cpuZoom = nullptr;
    bool ownFrameTimer = false;
    static inline CpuDuelTest* g_Duel = nullptr;
};
