#include "game/render/sight_probe.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/app_screen.h"
#include "game/app_test_settings.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"

namespace {

// A fade whose quad is at least this opaque leaves nothing of the picture.
constexpr uint32_t kFadedAlpha = 0xF0;
// Depth values this close to 1 are the clear: no surface was drawn there.
constexpr float kClearDepth = 1.0f - 1.0e-6f;
// Probes kept open at most (frames without a render leave them so).
constexpr size_t kMostOpen = 64;

// A thing's points a probe looks at, at most two (a fighter's body and head).
constexpr int32_t kMostPoints = 2;

struct Probe {
    char label[32];
    SightPoint points[kMostPoints];
    int32_t count;
};

std::vector<Probe> g_Probes;

void Tell(const Probe& p, int32_t sight) { AppTrace("%s sight %d", p.label, sight); }

// The world point's distance along the camera's view axis (negative or
// zero: behind the eye).
float ViewDistance(XgCamera* camera, const float* world) {
    xgMatrix view;
    xgCameraGetViewMatrix(camera, view.m);
    const xgVec3 p{world[0], world[1], world[2], 1.0f};
    xgVec3 v;
    xgMatrixTransformPoint(&v, &view, &p);
    return -v.z;
}

}  // namespace

float SightDepthDistance(float depth, float nearZ, float farZ) {
    // depth = f (d - n) / ((f - n) d)  =>  d = f n / (f - depth (f - n))
    const float below = farZ - depth * (farZ - nearZ);
    return below > 0.0f ? farZ * nearZ / below : farZ;
}

int32_t SightJudge(float depth, float nearZ, float farZ, float distance, float size) {
    if (!(depth < kClearDepth)) return SIGHT_NOTHING;
    const float surface = SightDepthDistance(depth, nearZ, farZ);
    if (surface < distance - size) return SIGHT_IN_FRONT;
    if (surface > distance + size) return SIGHT_BEHIND;
    return SIGHT_SEEN;
}

void SightProbeAsk(const char* label, const SightPoint* points, int32_t count) {
    const AppTestSettings& settings = AppGetTestSettings();
    if (!settings.trace || !settings.sightProbes || count <= 0) return;
    // Frames that rendered no layers at all left their probes open.
    if (g_Probes.size() >= kMostOpen) {
        for (const Probe& p : g_Probes) Tell(p, SIGHT_NO_PICTURE);
        g_Probes.clear();
    }
    Probe p{};
    std::snprintf(p.label, sizeof p.label, "%s", label);
    p.count = std::min(count, kMostPoints);
    for (int32_t i = 0; i < p.count; ++i) p.points[i] = points[i];
    g_Probes.push_back(p);
}

void SightProbeAsk(const char* label, bool onScreen, int32_t x, int32_t y, const float* world, float size) {
    const SightPoint point{onScreen, x, y, {world[0], world[1], world[2]}, size};
    SightProbeAsk(label, &point, 1);
}

void SightProbeAnswer(bool pictureDrawn) {
    if (g_Probes.empty()) return;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    XgCamera* camera = env ? env->camera : nullptr;
    const bool faded =
        CRenderLayerMgr::IsFadeOverlayEnabled() && (CRenderLayerMgr::GetFadeQuadColor() & 0xFFu) >= kFadedAlpha;
    // What the picture shows at one point.
    auto look = [&](const SightPoint& p) -> int32_t {
        const bool inside = p.onScreen && p.x >= 0 && p.y >= 0 && p.x < width && p.y < height;
        if (!inside) return SIGHT_OUTSIDE;
        if (!pictureDrawn || !camera) return SIGHT_NO_PICTURE;
        const float nearZ = xgCameraGetNear(camera), farZ = xgCameraGetFar(camera);
        const float distance = ViewDistance(camera, p.world);
        if (distance <= nearZ) return SIGHT_OUTSIDE;
        if (faded) return SIGHT_FADED;
        float depth = 1.0f;
        if (!CRenderLayerMgr::ReadMainDepth(p.x, p.y, &depth)) return SIGHT_NO_PICTURE;
        return SightJudge(depth, nearZ, farZ, distance, p.size);
    };
    for (const Probe& p : g_Probes) {
        int32_t sight = look(p.points[0]);
        for (int32_t i = 1; i < p.count && sight != SIGHT_SEEN; ++i)
            if (look(p.points[i]) == SIGHT_SEEN) sight = SIGHT_SEEN;
        Tell(p, sight);
    }
    g_Probes.clear();
}

int32_t SightProbeOpenCount() { return static_cast<int32_t>(g_Probes.size()); }
