// One frame of the ship's window scene at game level 15, the heaviest waves
// (12 windows each): the ship, its 20 windows opening, staying open and
// closing, their 40 door colliders placed each frame, and one gun shot a
// frame picked against the shot world and landing on a door (its sound and
// a spark, which without the effect bank ends at once). The door models
// need a GL context to load (a private Xvfb); the frame itself draws
// nothing: the game work outside GL. Times in microseconds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/zp_sound.h"
#include "game/flow/mid_event.h"
#include "game/game_task.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"

// Last: the X11 headers they bring define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"
#include "tests/support/xvfb.h"

namespace {

struct WindowWall {
    WindowWall() {
        KoDebugSetLevel(1);
        previousHook = ZpSetSoundHook([](const ZpSoundCall&) {});
        if (!xvfb.Start(256, 256)) return;
        xgLoadGLExtensions(0);
        if (!gl.Open(128, 128, testkit::kGlColourDepthStencil) || xgCheckGLEntryPoints() != 1) return;
        testkit::GraphicsSessionOptions options;
        options.width = options.height = 128;
        options.display = gl.display;
        options.drawable = gl.window;
        options.context = gl.context;
        session = new testkit::GraphicsSession(options);
        if (!session->Ok()) return;
        xggldInit(128, 128);
        CJobQue::Create();
        CDataBank::Create();
        CCollShot::OnDestroy();
        ToolBankWriter writer;
        if (!ToolSampleBank(MID_EVENT_BANK, &writer, true) || !writer.Build(&image) ||
            CDataBank::LoadFromMemory(MID_EVENT_BANK, image.data(), image.size()) != 1)
            return;
        CDataBank::Request("bench", MID_EVENT_BANK);
        CJobQue::Clear();  // loaded already
        xgSrand(15);
        xgSetRandState(15, 0);
        PlayScene::Reset();
        PlayScene::Start(71);
        PlayScene::SetSubIndex(1);
        GameLevelSet(15);
        root = new CGameTask(&system);
        ship = TMidEventShip::Create(root);
        if (!ship) return;
        // Until the first wave is out.
        for (int i = 0; i < 600 && ship->GetWaveCount() == 0; ++i) Frame();
        ready = ship->GetWaveCount() > 0;
    }
    ~WindowWall() {
        delete root;
        PlayScene::Reset();
        CCollShot::OnDestroy();
        if (session) {
            CDataBank::ReleaseAll();
            CDataBank::Destroy();
            CJobQue::Destroy();
        }
        delete session;
        gl.Close();
        ZpSetSoundHook(previousHook);
    }
    // A shot straight at the wall through a door of the next window.
    void Shoot() {
        const SMidEventWindowRow* row = MidEventWindowRow(shots++ % MID_EVENT_WINDOWS);
        SCollRay ray;
        ray.origin = xgVec3{row->firstPivot.x + 5.0f, row->centre.y, 0.0f, 1.0f};
        ray.direction = xgVec3{0.0f, 0.0f, -1.0f, 0.0f};
        SShotRecord shot;
        std::memset(&shot, 0, sizeof shot);
        shot.damage = 1.0f;
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target) == 1) CCollShot::NotifyHit(target, &shot, &hit);
    }
    void Frame() {
        Shoot();
        BenchFrameNoDraw(system);
        CCollShot::ResetHits();
    }

    testkit::Xvfb xvfb;
    testkit::GlWindow gl;
    testkit::GraphicsSession* session = nullptr;
    bool ready = false;
    ZpSoundHook previousHook = nullptr;
    std::vector<uint8_t> image;
    CGameTaskSystem system;
    ApTask* root = nullptr;
    TMidEventShip* ship = nullptr;
    uint32_t shots = 0;
};

void BM_MidEventLevel15Frame(benchmark::State& state) {
    WindowWall wall;
    if (!wall.ready) {
        state.SkipWithError("the window wall did not start its waves");
        return;
    }
    for (auto _ : state) wall.Frame();
    state.counters["waves"] = double(wall.ship->GetWaveCount());
}
BENCHMARK(BM_MidEventLevel15Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
