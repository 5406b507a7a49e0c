/*
 * Keeps a table of cameras and screens for the render layer slots and turns the camera of layer 3
 * into a reflection of the main one. CCameraMgr::Create fills the table and calls Reset for the
 * defaults; the getters hand out pointers from it, and BindN writes a camera and a screen into an
 * env. CLayer3Camera has no camera of its own: its Update works on camera 0 of slot 3 in the same
 * table, so the table must exist first, and it does nothing until its own Create has set g_Layer3.
 */
#include "game/render/camera_mgr.h"

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/state/game_state.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_system.h"

namespace {

constexpr int32_t kSlots = RENDER_LAYER_COUNT;
// The message in RefuseN spells out the range 0 to 2, so it has to change together with this
// count.
constexpr int32_t kCamerasPerSlot = 3;
constexpr int32_t kMirrorLayer = 3;
constexpr float kMirrorWidth = 800.0f;
constexpr float kMirrorHeight = 480.0f;

struct Manager {
    XgCamera* cameras[kSlots][kCamerasPerSlot] = {};
    XgScreen* screens[kSlots] = {};
};

Manager* g_Mgr = nullptr;
bool g_Layer3 = false;
bool g_BadNReported = false;

bool SlotInRange(int32_t slot) { return slot >= 0 && slot < kSlots; }

// True means refused. Callers test it last, so a missing manager or a bad slot ends their check
// earlier and prints nothing here. Destroy does not clear g_BadNReported, so a second manager does
// not print the message again.
bool RefuseN(int32_t n) {
    if (n >= 0 && n < kCamerasPerSlot) return false;
    if (!g_BadNReported) {
        g_BadNReported = true;
        KoPrintError("[CCameraMgr] camera %d of a slot refused: a slot has cameras 0 to 2\n", n);
    }
    return true;
}

void ScreenSize(int32_t* w, int32_t* h) {
    AppGetScreenSize(w, h);
    // One bad dimension replaces both, so that width and height come from the same source.
    if (*w <= 0 || *h <= 0) {
        *w = static_cast<int32_t>(xgGetDisplayWidth());
        *h = static_cast<int32_t>(xgGetDisplayHeight());
    }
}

// A screen already bound to layer 3's env takes precedence over the one in the table.
// CCameraMgr::Reset gives the table's screens the full screen size, which is why
// CLayer3Camera::Update calls this again and does not rely on Create alone.
void SetMirrorScreen() {
    XgEnv* env = CRenderLayerMgr::GetEnv(kMirrorLayer);
    XgScreen* screen = env && env->screen ? env->screen : CCameraMgr::GetScreen(kMirrorLayer);
    if (!screen) return;
    xgScreenSetViewport(screen, 0.0f, 0.0f, kMirrorWidth, kMirrorHeight);
    xgScreenSetCenter(screen, kMirrorWidth / 2.0f, kMirrorHeight / 2.0f);
}

// p - 2 ((p - plane point) . n) n; for directions the plane point is 0.
xgVec3 Reflect(const xgVec3& p, const xgVec3& point, const xgVec3& n) {
    // d is the signed distance from the plane, which holds only for a normal of length 1. For the
    // plane y = 0 the point (2, 5, 10) has d = 5 and becomes (2, -5, 10).
    const float d = (p.x - point.x) * n.x + (p.y - point.y) * n.y + (p.z - point.z) * n.z;
    return xgVec3{p.x - 2.0f * d * n.x, p.y - 2.0f * d * n.y, p.z - 2.0f * d * n.z};
}

}  // namespace

namespace CCameraMgr {

void Create() {
    if (g_Mgr) return;
    g_Mgr = new Manager;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        g_Mgr->screens[slot] = new XgScreen;
        // The loop variable is a reference to the pointer, so the new camera lands in the table
        // and not in a copy.
        for (XgCamera*& camera : g_Mgr->cameras[slot]) camera = new XgCamera;
    }
    Reset();
}

void Destroy() {
    if (!g_Mgr) return;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        RenderReleaseHandle(g_Mgr->screens[slot]);
        for (XgCamera* camera : g_Mgr->cameras[slot]) RenderReleaseHandle(camera);
    }
    // This frees only the table of pointers; the screens and cameras were given back through
    // RenderReleaseHandle above.
    delete g_Mgr;
    g_Mgr = nullptr;
}

bool Exists() { return g_Mgr != nullptr; }

// Rewrites the values of the existing objects and allocates nothing, so pointers handed out
// earlier stay good.
void Reset() {
    if (!g_Mgr) return;
    int32_t w = 0, h = 0;
    ScreenSize(&w, &h);
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (XgScreen* screen = g_Mgr->screens[slot]) {
            xgScreenSetViewport(screen, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
            // Both halves drop an odd pixel: 853 x 480 gives the centre (426, 240).
            xgScreenSetCenter(screen, static_cast<float>(w >> 1), static_cast<float>(h / 2));
        }
        for (XgCamera* camera : g_Mgr->cameras[slot]) {
            if (!camera || camera->IsConstructFailed()) continue;
            xgCameraSetPositionXYZ(camera, 0.0f, 1.0f, 10.0f);
            xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
            xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
            xgCameraSetRoll(camera, 0);
            xgCameraSetFov(camera, 6007);
            // The test avoids a division by zero; a height of 0 gives a square aspect.
            xgCameraSetAspect(camera, h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f);
            xgCameraSetNear(camera, 1.0f);
            xgCameraSetFar(camera, 5000.0f);
        }
    }
}

XgCamera* GetCamera(int32_t slot) { return GetCameraN(slot, 0); }

XgCamera* GetCameraN(int32_t slot, int32_t n) {
    if (!g_Mgr || !SlotInRange(slot) || RefuseN(n)) return nullptr;
    return g_Mgr->cameras[slot][n];
}

XgScreen* GetScreen(int32_t slot) { return g_Mgr && SlotInRange(slot) ? g_Mgr->screens[slot] : nullptr; }

int32_t Bind(XgEnv* env, int32_t slot) { return BindN(env, slot, 0); }

// All checks come before the first write, so a refused call leaves the env as it was. The screen
// is the same for each n, since a slot has just one.
int32_t BindN(XgEnv* env, int32_t slot, int32_t n) {
    if (!g_Mgr || !env || !SlotInRange(slot) || RefuseN(n)) return 0;
    env->camera = g_Mgr->cameras[slot][n];
    env->screen = g_Mgr->screens[slot];
    return 1;
}

int32_t NotifyA() { return 1; }
int32_t NotifyB() { return 1; }
int32_t NotifyC() { return 1; }

}  // namespace CCameraMgr

namespace CLayer3Camera {

int32_t Create() {
    g_Layer3 = true;
    SetMirrorScreen();
    CRenderLayerMgr::CreateTargets(kMirrorLayer, static_cast<int32_t>(kMirrorWidth),
                                   static_cast<int32_t>(kMirrorHeight));
    return 1;
}

int32_t Destroy() {
    CRenderLayerMgr::ReleaseTargets(kMirrorLayer);
    g_Layer3 = false;
    return 1;
}

bool Exists() { return g_Layer3; }

void Update() {
    if (!g_Layer3) return;
    XgCamera* mirror = CCameraMgr::GetCamera(kMirrorLayer);
    XgCamera* main = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    if (!mirror || !main || !mirror->m_Record || !main->m_Record) return;
    // The whole record is copied first, so the mirror follows the main camera's other settings as
    // well. The reflected eye, target and up must be written after it, or the copy would overwrite
    // them.
    xgCameraRecordCopy(mirror->m_Record, main->m_Record);
    SetMirrorScreen();
    xgVec3 eye{}, target{}, up{};
    xgCameraGetPosition(main, &eye);
    xgCameraGetTarget(main, &target);
    xgCameraGetUp(main, &up);
    // The ground plane y = 0, carried by the ship's swaying deck (the
    // background's moving-floor matrix 1) on the ship stage.
    xgVec3 point{0.0f, 0.0f, 0.0f, 1.0f};
    xgVec3 normal{0.0f, 1.0f, 0.0f, 0.0f};
    if (GameState::GetByte(SHARED_AREA) == BG_SHIP_KIND && CBgCtrl::GetCurrent()) {
        const xgMatrix* deck = CBgCtrl::GetCurrent()->GetFloorMatrix(1);
        // The copies keep the input of each transform apart from its output. The plane's point
        // moves with the deck's translation, while the normal is a direction and only turns with
        // it.
        const xgVec3 p = point, n = normal;
        xgMatrixTransformPoint(&point, deck, &p);
        xgMatrixTransformVector(&normal, deck, &n);
    }
    const xgVec3 eyeR = Reflect(eye, point, normal);
    const xgVec3 targetR = Reflect(target, point, normal);
    // On a level plane an up of (0, 1, 0) becomes (0, -1, 0).
    const xgVec3 upR = Reflect(up, xgVec3{0.0f, 0.0f, 0.0f}, normal);
    xgCameraSetPosition(mirror, &eyeR);
    xgCameraSetTarget(mirror, &targetR);
    xgCameraSetUp(mirror, &upR);
}

}  // namespace CLayer3Camera
