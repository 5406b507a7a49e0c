// Cost of the per-draw light work and of camera projection: one full
// conversion and application of the core light table (eight slot lights and
// the ambient light; the GL entry points are replaced by empty functions, so
// the figure is the library's own share), and projecting 1,000 points
// through a camera onto a screen rectangle.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_light_record.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"

#include "graphics/xg_gl.h"

namespace {

// Runs two separate benchmarks that need no window. The light one puts empty functions in place of
// GL entry points, fills light entries 1 to 10 once, and then dirties and reapplies the table in
// each iteration. The camera one starts a graphics system with no display, drawable or context
// inside a block it allocates itself, and counts the points its projection accepts. The GL table
// is global, so both save it before changing it and put it back before they return.
void NoMatrixMode(GLenum) {}
void NoLoadMatrix(const GLfloat*) {}
void NoLightModel(GLenum, const GLfloat*) {}
void NoEnable(GLenum) {}
void NoLightfv(GLenum, GLenum, const GLfloat*) {}
void NoLightf(GLenum, GLenum, GLfloat) {}

void BM_LightTableApply(benchmark::State& state) {
    const XgGLEntryTable saved = xgGLTable;
    glMatrixMode = NoMatrixMode;
    glLoadMatrixf = NoLoadMatrix;
    glLightModelfv = NoLightModel;
    glEnable = NoEnable;
    // glEnable and glDisable share a signature, so one empty function stands in for both.
    glDisable = NoEnable;
    glLightfv = NoLightfv;
    glLightf = NoLightf;
    xgStateReset();
    const float color[4] = {1.0f, 0.8f, 0.6f, 1.0f};
    for (int32_t entry = 1; entry <= 10; ++entry) {
        XgLightRecord r{};
        // Entries 3, 6 and 9 become directional lights; the rest start as point lights.
        if (entry % 3 == 0) {
            xgLightRecordMakeDirectional(&r, 0.0f, -1.0f, float(entry), color, color);
        } else {
            xgLightRecordMakePoint(&r, float(entry), 2.0f, 3.0f, 1.0f, 10.0f, color, color);
        }
        // 10 is not a multiple of 3, so this entry was made a point light above and keeps that
        // position and those colours as a spot.
        if (entry == 10) {
            r.type = XG_LIGHT_TYPE_SPOT;
            r.coneA = 0x800;
            r.coneB = 0x1000;
        }
        xgLightRecordSetIntensity(&r, 0.75f);
        xgLightTableSetEntry(entry, &r);
        xgLightTableEnable(entry, 1);
    }
    for (auto _ : state) {
        // Dirties the lights before each pass, so that each iteration measures the full work and
        // not a table that is already applied.
        xgStateMarkDirtyBits(XG_STATE_LIGHTS_CLEAN);
        xgLightTableApply();
        benchmark::ClobberMemory();
    }
    xgGLTable = saved;
}
BENCHMARK(BM_LightTableApply);

void BM_CameraProject1000(benchmark::State& state) {
    XgConfig config;
    xgSetDefaultConfig(&config, 640, 480);
    config.graphicsHeapSize = 0;
    config.objectHeapSize = 64 * 1024;
    config.textureHeapSize = 0;
    config.areaESize = 0;
    config.debugTextCapacity = 0;
    // The block size is computed from the config, so each config field has to be final before this
    // line.
    void* block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
    const XgGLEntryTable saved = xgGLTable;
    // There is no GL context here, so the entry has to be replaced before xgInitSystem runs.
    glClearColor = [](GLfloat, GLfloat, GLfloat, GLfloat) {};
    if (block == nullptr || xgInitSystem(nullptr, 0, nullptr, &config, block) != 1) {
        state.SkipWithError("graphics system did not start");
        xgGLTable = saved;
        return;
    }
    {
        const xgVec3 eye{0.0f, 5.0f, -20.0f, 1.0f};
        const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
        XgCamera* camera = new XgCamera(&eye, &target, 0);
        const XgScreenRect screen{320.0f, 240.0f, 0.0f, 0.0f, 640.0f, 480.0f};
        std::vector<xgVec3> points(1000);
        for (size_t i = 0; i < points.size(); ++i) {
            // The periods 37, 23 and 41 share no factor, so no two of the 1,000 points are equal.
            // Point 40 is (3 - 18, 17 - 11, 40 - 20) = (-15, 6, 20).
            points[i] = xgVec3{float(i % 37) - 18.0f, float(i % 23) - 11.0f, float(i % 41) - 20.0f, 1.0f};
        }
        for (auto _ : state) {
            int32_t inside = 0;
            for (const xgVec3& p : points) {
                float x, y;
                inside += xgCameraProject(camera, &p, &screen, &x, &y);
            }
            benchmark::DoNotOptimize(inside);
        }
        // The camera goes before the system, and the block is freed last because the system was
        // started in it.
        camera->Release();
        xgEndFrame();
    }
    xgTermSystem();
    KoHeapFree(block, 0);
    xgGLTable = saved;
}
BENCHMARK(BM_CameraProject1000);

}  // namespace
