/*
 * Keeps the state of two shadow casters in one heap object and passes it to the render layers.
 * SetParam aims the light camera of layer c + 1 and stores the light's view and projection; Update
 * combines these with the main camera into texture matrices and fills the main env's projector
 * slots. Create has to come first, and SetParam before the Update that should show its values. The
 * texture matrices contain the inverse of the main view, so Update has to run again whenever the
 * main camera moves. ApplyReceive marks single envs from the receiver tables and the enabled
 * casters.
 */
#include "game/render/shadow_mgr.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/net/net_link_data.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_texture.h"
#include "graphics/xgld_math.h"

namespace {

// A layer's env may hold a pointer to lightProjection, set in SetParam, so a caster has to stay at
// its address while the manager exists.
struct Caster {
    int32_t enabled = 0;
    int32_t mode = 0;
    float shading[3] = {1.0f, 1.0f, 1.0f};
    float lightView[16];
    float lightProjection[16];
    float textureMatrix[16];
    XgTextureSurface* depth = nullptr;
    float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float nearZ = 0.0f;
    float farZ = 0.0f;
    float polygonOffsetFactor = 4.0f;
};

struct Manager {
    int32_t count = 0;
    int32_t mask = 0;
    Caster casters[SHADOW_CASTER_COUNT];
    SFitBox box{};
};

Manager* g_Shadow = nullptr;

// Rows are casters and columns are kinds. Kinds 4 and 5 draw into the map of caster 0, and no kind
// draws into that of caster 1.
constexpr int32_t kCasterTable[2][6] = {{0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}};
// Tables A and B differ only in kind 2, which receives both casters under A and neither under B.
constexpr int32_t kReceiverA[2][6] = {{1, 0, 1, 0, 1, 1}, {0, 0, 1, 0, 0, 0}};
constexpr int32_t kReceiverB[2][6] = {{1, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}};
constexpr uint32_t kReceiveBits = 0xFu * XG_ATTR_PROJECTOR0;

bool CasterOk(int32_t c) { return g_Shadow && c >= 0 && c < SHADOW_CASTER_COUNT; }

// Rebuilds both values from the enabled flags, so enabling a caster twice does not count it twice.
// The mask is a sum: 0x20000 for one caster, 0x40000 for two.
void Recount() {
    g_Shadow->count = 0;
    g_Shadow->mask = 0;
    for (const Caster& caster : g_Shadow->casters) {
        if (caster.enabled) {
            ++g_Shadow->count;
            g_Shadow->mask += 0x20000;
        }
    }
}

// Marks the layer's attribute block shared (its next change copies it) and
// writes the polygon offset into it.
void WritePolygonOffset(int32_t layer, float factor) {
    XgEnv* env = CRenderLayerMgr::GetEnv(layer);
    if (!env) return;
    env->attrShared = 1;
    if (XgAttr* attr = xgEnvEditAttr(env)) {
        attr->polygonOffsetFactor = factor;
        attr->polygonOffsetUnits = 0.0f;
    }
}

}  // namespace

namespace ShadowMgr {

int32_t Create() {
    // A repeated call keeps the existing casters and their settings.
    if (g_Shadow) return 1;
    g_Shadow = new Manager;
    for (int32_t c = 0; c < SHADOW_CASTER_COUNT; ++c) {
        Caster& caster = g_Shadow->casters[c];
        xggldMatIdentity(caster.lightView);
        xggldMatIdentity(caster.lightProjection);
        xggldMatIdentity(caster.textureMatrix);
        const int32_t layer = c + 1;
        // The targets have to exist before the depth surface is fetched from the layer.
        CRenderLayerMgr::CreateTargets(layer, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
        caster.depth = CRenderLayerMgr::GetDepthTarget(layer);
        WritePolygonOffset(layer, caster.polygonOffsetFactor);
        if (XgEnv* env = CRenderLayerMgr::GetEnv(layer)) {
            xgEnvSetSceneCameraParams(env, static_cast<int32_t>(caster.polygonOffsetFactor), 0);
        }
    }
    // The order of arguments is maxY, minY, minX, maxX, maxZ, minZ, so this box spans x -450 to
    // 500, y -50 to 200 and z -150 to 900.
    SetFitBox(200.0f, -50.0f, -450.0f, 500.0f, 900.0f, -150.0f);
    return 1;
}

int32_t Destroy() {
    if (!g_Shadow) return 0;
    // The main env's shadow slots (its own records) no longer name the
    // depth surfaces released below.
    if (XgEnv* main = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)) {
        for (int32_t c = 0; c < SHADOW_CASTER_COUNT; ++c) {
            if (main->projectors[c]) xgTextureProjectorInit(main->projectors[c]);
        }
    }
    CRenderLayerMgr::ReleaseTargets(1);
    CRenderLayerMgr::ReleaseTargets(2);
    for (Caster& caster : g_Shadow->casters) caster.enabled = 0;
    delete g_Shadow;
    g_Shadow = nullptr;
    return 1;
}

bool Exists() { return g_Shadow != nullptr; }

int32_t Enable(int32_t c) {
    if (!CasterOk(c)) return 0;
    g_Shadow->casters[c].enabled = 1;
    Recount();
    return 1;
}

int32_t Disable(int32_t c) {
    if (!CasterOk(c)) return 0;
    g_Shadow->casters[c].enabled = 0;
    Recount();
    return 1;
}

int32_t IsEnabled(int32_t c) { return CasterOk(c) ? g_Shadow->casters[c].enabled : 0; }

// Sets the light camera from the record first, whatever the mode; the fitted mode then lets
// ShadowFit place it anew. A refused call, with a bad number, a null record or a missing camera,
// changes nothing.
int32_t SetParam(int32_t c, const SShadowParam* record) {
    if (!CasterOk(c) || !record) return 0;
    const int32_t layer = c + 1;
    XgCamera* light = CCameraMgr::GetCamera(layer);
    XgCamera* main = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    if (!light || !main) return 0;
    Caster& caster = g_Shadow->casters[c];
    const float* p = record->position;
    const float* d = record->direction;
    xgCameraSetAspect(light, 1.0f);
    xgCameraSetPositionXYZ(light, p[0], p[1], p[2]);
    xgCameraSetTargetXYZ(light, p[0] + d[0], p[1] + d[1], p[2] + d[2]);
    // Position x direction gives an up axis perpendicular to the light direction, which therefore
    // depends on where the light stands relative to the world origin.
    float up[3] = {p[1] * d[2] - p[2] * d[1], p[2] * d[0] - p[0] * d[2], p[0] * d[1] - p[1] * d[0]};
    const float length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    if (length > 0.0f) {
        for (float& u : up) u /= length;
    }
    xgCameraSetUpXYZ(light, up[0], up[1], up[2]);
    xgCameraSetFov(light, record->fov);
    xgCameraSetNear(light, record->nearZ);
    xgCameraSetFar(light, record->farZ);
    xgCameraSetRoll(light, 0);
    if (XgScreen* screen = CCameraMgr::GetScreen(layer)) {
        xgScreenSetViewport(screen, 0.0f, 0.0f, float(SHADOW_MAP_SIZE), float(SHADOW_MAP_SIZE));
        xgScreenSetCenter(screen, SHADOW_MAP_SIZE / 2.0f, SHADOW_MAP_SIZE / 2.0f);
    }
    caster.mode = record->mode;
    caster.polygonOffsetFactor = record->polygonOffsetFactor;
    if (record->mode == 0) {
        xgCameraGetViewMatrix(light, caster.lightView);
        xggldMatPerspective(caster.lightProjection, record->fov, 1.0f, record->nearZ, record->farZ);
    } else if (record->mode == 1) {
        // This view stands if the fit below finds nothing to cover; the projection then stays as
        // it was.
        xgCameraGetViewMatrix(light, caster.lightView);
        float fitted[16];
        // The fit reads the main camera as it is now, so following a moving camera takes a new
        // SetParam call, not just Update.
        if (ShadowFit(fitted, light, CCameraMgr::GetScreen(layer), main, d, &g_Shadow->box, 1)) {
            xggldMatCopy(caster.lightProjection, fitted);
            if (XgEnv* env = CRenderLayerMgr::GetEnv(layer)) {
                // The env gets the address and not a copy, so later writes to lightProjection
                // reach it without setting it again.
                env->projectionOverride = caster.lightProjection;
                xgEnvSetAttrFlags(env, 0, 0x10000);
            }
            // ShadowFit has moved the light camera, and the fitted projection only matches the
            // view read after that.
            xgCameraGetViewMatrix(light, caster.lightView);
        }
        xgCameraSetFov(light, 0);
    } else {
        // The matrices are left alone here, so Update goes on with the last ones set, or with the
        // identity from Create.
        for (int i = 0; i < 4; ++i) caster.direction[i] = d[i];
        caster.nearZ = record->nearZ;
        caster.farZ = record->farZ;
    }
    for (int i = 0; i < 3; ++i) caster.shading[i] = record->shading[i];
    WritePolygonOffset(layer, caster.polygonOffsetFactor);
    return 1;
}

void SetFitBox(float maxY, float minY, float minX, float maxX, float maxZ, float minZ) {
    if (!g_Shadow) return;
    g_Shadow->box = SFitBox{minX, minY, minZ, maxX, maxY, maxZ};
}

void Update() {
    if (!g_Shadow) return;
    XgCamera* main = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    if (!main) return;
    float mainView[16], inverseView[16];
    xgCameraGetViewMatrix(main, mainView);
    // The texture matrices start from the main camera's eye space, so the main view has to be
    // undone first.
    FitMatInverse(inverseView, mainView);
    for (Caster& caster : g_Shadow->casters) {
        // A disabled caster keeps its last texture matrix, which is still copied to its slot
        // below.
        if (!caster.enabled) continue;
        // T S: from clip space [-1, 1] to texture space [0, 1] in x and y.
        float m[16];
        // Read from right to left, the product takes a point from main eye space to world space,
        // to light space and to the light's clip space.
        FitMatMultiply(m, caster.lightProjection, caster.lightView);
        FitMatMultiply(m, m, inverseView);
        xggldMatPreScale(m, 0.5f, 0.5f, 1.0f, m);
        xggldMatPreTranslate(m, 0.5f, 0.5f, 1.0f, m);
        xggldMatCopy(caster.textureMatrix, m);
    }
    // The matrices are finished before this check, so GetTextureMatrix is up to date even without
    // a main env.
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    if (!env) return;
    for (int32_t c = 0; c < SHADOW_CASTER_COUNT; ++c) {
        const Caster& caster = g_Shadow->casters[c];
        XgTextureProjector* slot = env->projectors[c];
        if (!slot) continue;
        slot->texture = CRenderLayerMgr::GetDepthTarget(c + 1);
        xggldMatCopy(slot->matrix, caster.textureMatrix);
        // A disabled caster passes 1.0 for all three values, the same as a fresh caster's shading.
        for (int i = 0; i < 3; ++i) slot->params[i] = caster.enabled ? caster.shading[i] : 1.0f;
    }
}

int32_t GetCasterCount() { return g_Shadow ? g_Shadow->count : 0; }
int32_t GetReceiveMask() { return g_Shadow ? g_Shadow->mask : 0; }

// Both indices are checked before the table is read, and a disabled caster answers 0 whatever its
// row holds.
int32_t GetParam(int32_t kind, int32_t c) {
    if (!CasterOk(c) || kind < 0 || kind > 5 || !g_Shadow->casters[c].enabled) return 0;
    return kCasterTable[c][kind];
}

// Without link data the answer is 0, which puts table B in force.
int32_t UsesTableA() {
    CNetLinkData* link = CNetLinkData::Get();
    if (!link) return 0;
    const uint8_t stage = link->Shared(0)[8];
    return stage == 0 || stage == 8 ? 1 : 0;
}

// The table is chosen anew on each call, so marks set by ApplyReceive do not follow a later change
// of stage; it has to be called again.
int32_t IsReceiver(int32_t kind, int32_t c) {
    if (!CasterOk(c) || kind < 0 || kind > 5 || !g_Shadow->casters[c].enabled) return 0;
    return UsesTableA() ? kReceiverA[c][kind] : kReceiverB[c][kind];
}

void ApplyReceive(XgEnv* env, int32_t kind) {
    if (!env) return;
    int32_t receivers = 0;
    for (int32_t c = 0; c < SHADOW_CASTER_COUNT; ++c) receivers += IsReceiver(kind, c);
    // The number of casters received picks the bits, not which caster it is. With both enabled,
    // kind 2 counts 2 under table A and gets 0x60000, and counts 0 under table B.
    const uint32_t bits = receivers == 1 ? 0x20000u : receivers == 2 ? 0x60000u : 0u;
    xgEnvSetAttrFlags(env, ~kReceiveBits, bits);
}

void ClearReceive(XgEnv* env) {
    if (env) xgEnvSetAttrFlags(env, ~kReceiveBits, 0);
}

// These pointers lead into the manager: SetParam and Update change what they show, and they end
// with Destroy.
const float* GetTextureMatrix(int32_t c) { return CasterOk(c) ? g_Shadow->casters[c].textureMatrix : nullptr; }
const float* GetLightProjection(int32_t c) { return CasterOk(c) ? g_Shadow->casters[c].lightProjection : nullptr; }
const float* GetLightView(int32_t c) { return CasterOk(c) ? g_Shadow->casters[c].lightView : nullptr; }
const SFitBox* GetFitBox() { return g_Shadow ? &g_Shadow->box : nullptr; }

}  // namespace ShadowMgr

// Takes its arguments in the opposite order to SetParam. A null record skips the log line and is
// then refused with 0.
int32_t ShadowMgr_SetParam(const SShadowParam* record, int32_t c) {
    if (record) {
        KoPrintWarning("ShadowMgr_SetParam %f %f %f ", record->direction[0], record->direction[1],
                       record->direction[2]);
    }
    return ShadowMgr::SetParam(c, record);
}
