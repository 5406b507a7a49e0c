/*
 * Runs one scene task at a time from a table of creators and sets up the cameras and lights of the
 * 2D layers. Requests from anywhere only record a scene number; Update, at the start of a frame,
 * carries the switch out in two steps, killing the old task in one call and creating the new one
 * in the next. The global tasks are made once, before the first scene, and outlive every switch.
 * The free functions at the end reach the manager through a global pointer or through task 1 of a
 * task's own system.
 */
#include "game/root_scene.h"

#include <cmath>

#include "game/hud/hud_overlay.h"
#include "game/app_test_settings.h"
#include "game/render/camera_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_light.h"

#include "game/machine/backup_mgr.h"
#include "game/machine/system_io.h"

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/lamp.h"
#include "game/machine/credit_mgr.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/state/game_state.h"
#include "game/flow/game_ctrl.h"
#include "game/movie_task.h"
#include "game/net/net_check.h"
#include "game/screens/advts_ctrl.h"
#include "game/screens/credit_disp.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/system_scenes.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_system.h"
#include "media/snd_manager.h"

namespace {

CRootScene* g_RootScene = nullptr;

// Indexed by scene number, so the rows must stay in the order of the ROOT_SCENE constants. The two
// error scenes have no successor: asking for the next scene from them gives -1, which RequestScene
// refuses.
const RootSceneEntry kRootSceneTable[ROOT_SCENE_COUNT] = {
    {TPowerOnInit::Create, 0, ROOT_SCENE_NETWORK_CHECK},
    {CNetNegotiation::Create, 0, ROOT_SCENE_WARNING},
    {TWarningDisp::Create, 0, ROOT_SCENE_ATTRACT},
    {TAdvtsCtrl::Create, 0, ROOT_SCENE_GAME},
    {TGameCtrl::Create, 0, ROOT_SCENE_ATTRACT_AFTER_GAME},
    {TAdvtsCtrl::CreateAfterGame, 0, ROOT_SCENE_GAME},
    {CJvsErr::Create, 0, -1},
    {CNetErrorMode::Create, 0, -1},
};

bool IsScene(int32_t n) { return n >= 0 && n < ROOT_SCENE_COUNT; }

// The manager of the task's own system: task 1 there, when it is one.
CRootScene* RootSceneOf(ApTask* task) {
    if (!task) return nullptr;
    // The cast gives null when task 1 of that system is some other kind of task.
    return dynamic_cast<CRootScene*>(task->FindById(1));
}

}  // namespace

const RootSceneEntry* AppGetRootSceneTable() { return kRootSceneTable; }

CRootScene::CRootScene(KoTaskSystem* system, const RootSceneEntry* table) : CGameTask(system) {
    m_Table = table ? table : kRootSceneTable;
    // Without a system nothing can live under the manager.
    if (!GetSystem()) return;
    g_RootScene = this;
    CreateGlobalTasks();
    SetupRender();
    xgSetClearColor(0.0f, 0.0f, 0.0f);
    SetSceneTask(CreateScene(m_Scene));
}

CRootScene::~CRootScene() {
    // Cleared before the children go, so an AppRequestScene made while they are torn down finds no
    // manager and does nothing.
    if (g_RootScene == this) g_RootScene = nullptr;
    KillDescendants();
    SetFlags(GetFlags() | KO_TASK_KILLED);
    SetSceneTask(nullptr);
    for (XgLight*& light : m_Lights) {
        if (light != nullptr) light->Release();
        light = nullptr;
    }
}

void CRootScene::CreateGlobalTasks() {
    // The tasks that live beside every scene, in this order, as their subsystems come:
    CCreditDisp::Create(this);
    CGimMgr::Create(this);
    TMovieTask::Create(this);
    CGameTimer::Create(this);
    OverlayCreate(this);
}

void CRootScene::SetupRender() {
    static const int32_t kBoundLayers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15};
    for (int32_t layer : kBoundLayers) CCameraMgr::Bind(CRenderLayerMgr::GetEnv(layer), layer);
    CRenderLayerMgr::ResetMainBuffers();
    for (XgLight*& light : m_Lights) light = nullptr;
    // The 2D layers' cameras and lights; the set-up stops at a missing camera
    // or env.
    const float grey[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    const float dim[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Scales (1, 1, 1) to unit length: each part is about 0.577 and the three squares add up to 1.
    const float s = 1.0f / std::sqrt(3.0f);
    const xgVec3 diagonal{s, s, s, 0.0f};
    // A full turn is 65536 units, so 0xD700 (55040) is about 302.3 degrees; overhead becomes
    // roughly (0, 0.535, 0.845), again of unit length.
    const float a = 0xD700 * (6.283185307f / 65536.0f);
    const xgVec3 overhead{0.0f, std::cos(a), -std::sin(a), 0.0f};
    int32_t next = 0;
    // Stores each light in m_Lights so that the destructor can release it. The index is not
    // checked: layer 12 takes four lights and layers 13 and 14 two each, 8 of the 10 places.
    auto newLight = [&]() -> XgLight* {
        XgLight* light = new XgLight;
        m_Lights[next++] = light;
        return light;
    };
    for (int32_t layer = 12; layer <= 15; ++layer) {
        XgCamera* camera = CCameraMgr::GetCamera(layer);
        XgEnv* env = CRenderLayerMgr::GetEnv(layer);
        if (!camera || !env) return;
        xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, 200.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetFov(camera, 0x1FFF);
        xgCameraSetRoll(camera, 0);
        // Layer 15 gets a camera but no lights of its own here.
        if (layer == 15) break;
        xgEnvUnshareLights(env);
        XgLightSet* set = xgEnvEditLights(env);
        if (!set) return;
        XgLight* ambient = newLight();
        // Layer 14 has no ambient part, so its set is lit by the white key light alone.
        xgLightSetAmbient(ambient, layer == 14 ? black : grey);
        xgLightSetSetAmbient(set, ambient);
        XgLight* key = newLight();
        xgLightSetDirectional(key, layer == 12 ? &diagonal : &overhead, layer == 12 ? dim : white);
        xgLightSetSetSlot(set, 0, key);
        // The extra lights of layer 12 are black: they fill slots 1 and 2 without adding
        // brightness.
        if (layer == 12) {
            XgLight* second = newLight();
            xgLightSetDirectional(second, &diagonal, black);
            xgLightSetSetSlot(set, 1, second);
            XgLight* point = newLight();
            xgLightSetPoint(point, &diagonal, black, 1.0f, 1.0f);
            xgLightSetSetSlot(set, 2, point);
        }
    }
}

void CRootScene::ResetBetweenScenes() {
    SndStopAll();
    xgDebugPrintSetSize(8);
    xgDebugPrintSetColor(0xFFFFFFFF);
}

ApTask* CRootScene::CreateScene(int32_t n) {
    if (!IsScene(n) || !m_Table[n].creator) return nullptr;
    return m_Table[n].creator(this);
}

// The checks come before the switch step, so a JVS error found here starts its switch in this same
// call: found in frame 10, the scene is killed in frame 10 and the error scene made in frame 11.
void CRootScene::Update() {
    // TEST (the board's or the I/O board's) quits outside power-on; SERVICE
    // never does.
    if (m_Scene != ROOT_SCENE_POWER_ON && (CSystemIo::GetSwitchTrigger() & SYSTEM_IO_SW_TEST)) AppRequestExit();
    // The error scene itself is exempt, otherwise a lasting fault would request it again and again
    // and restart it. A fault replaces whatever other request is pending.
    if (AppIsSystemUsed() && AppIsSystemReady() && m_Scene != ROOT_SCENE_POWER_ON && m_Scene != ROOT_SCENE_JVS_ERROR &&
        !CSystemIo::CheckStatus()) {
        KoPrintWarning("JVS_ERROR");
        RequestScene(ROOT_SCENE_JVS_ERROR);
    }
    if (!m_ChangeRequested) return;

    // A scene that is already gone gives null here, and the new one is then created without the
    // empty frame between.
    if (ApTask* scene = GetSceneTask()) {
        scene->KillDescendants();
        scene->Kill();
        SetSceneTask(nullptr);
        xgSetClearColor(0.0f, 0.0f, 0.0f);
        // The request flag stays set, which brings the next call to the creation below.
        return;
    }

    ResetBetweenScenes();
    m_Scene = m_RequestedScene;
    AppTrace("root scene %d", m_Scene);
    m_FrameCount = 0;
    // Cleared before the creator runs, so a request the new scene makes in its constructor is kept
    // for the next call.
    m_ChangeRequested = 0;
    // Appended after the global tasks, so it runs after them in every phase,
    // and its first Prepare and Main in this very frame.
    SetSceneTask(CreateScene(m_Scene));
}

ApTask* CRootScene::GetSceneTask() const {
    // A scene that was killed and reaped behind the manager's back is gone;
    // ids are never reused, so its id finds it only while it exists.
    if (m_SceneTask && FindByIdAny(m_SceneTaskId, const_cast<CRootScene*>(this)) != m_SceneTask) return nullptr;
    return m_SceneTask;
}

// Pointer and id must change together: GetSceneTask reports no scene when the id does not lead
// back to the pointer.
void CRootScene::SetSceneTask(ApTask* task) {
    m_SceneTask = task;
    m_SceneTaskId = task ? task->GetId() : 0;
}

void CRootScene::Draw() { CFadeMgr::DrawWipe(); }

// The count restarts when the scene is created, and that frame already counts as 1, so a timeout
// of 60 makes its request at the end of the scene's 60th frame. With no successor in the table the
// request is refused and the scene stays.
void CRootScene::CountFrame() {
    ++m_FrameCount;
    const int32_t timeout = GetSceneTimeout(-1);
    if (timeout != 0 && m_FrameCount >= timeout) RequestScene(GetNextScene(m_Scene));
}

int CRootScene::RequestScene(int32_t n) {
    if (!IsScene(n)) {
        KoPrintWarning("root scene: request for scene %d refused (no such scene)\n", n);
        return 0;
    }
    // Nothing is killed here, so a scene may request its own replacement and still finish its
    // frame.
    m_RequestedScene = n;
    m_ChangeRequested = 1;
    return 1;
}

int32_t CRootScene::GetNextScene(int32_t n) const { return IsScene(n) ? m_Table[n].next : -1; }

void CRootScene::SetScene(int32_t n) {
    if (!IsScene(n)) {
        KoPrintWarning("root scene: scene %d refused (no such scene)\n", n);
        return;
    }
    // A switch already pending will now lead to n as well. The running task is neither killed nor
    // replaced by this.
    m_Scene = m_RequestedScene = n;
    AppTrace("root scene %d", m_Scene);
    m_FrameCount = 0;
}

void CRootScene::SetTable(const RootSceneEntry* table, int32_t n) {
    if (!table || !IsScene(n)) {
        // Both arguments are checked before m_Table changes, so a refusal keeps the old table and
        // scene together.
        KoPrintWarning("root scene: table refused (%s)\n", table ? "no such scene" : "no table");
        return;
    }
    m_Table = table;
    SetScene(n);
}

int32_t CRootScene::GetSceneTimeout(int32_t n) const {
    if (n < 0) n = m_Scene;
    return IsScene(n) ? m_Table[n].timeout : 0;
}

CRootScene* AppCreateRootScene(ApTask*, KoTaskSystem* system) {
    return GameTaskCreate<CRootScene>(system, kRootSceneTable);
}

void AppDestroyRootScene() {
    delete g_RootScene;
    g_RootScene = nullptr;
}

CRootScene* AppGetRootScene() { return g_RootScene; }

void AppRequestScene(int32_t n) {
    if (g_RootScene) g_RootScene->RequestScene(n);
}

void AppGoNextScene() {
    // Goes by the current scene, not the requested one, so a second call before the switch asks
    // for the same successor: from scene 3 both calls ask for 4.
    if (g_RootScene) g_RootScene->RequestScene(g_RootScene->GetNextScene(g_RootScene->GetScene()));
}

void AppGoNextSceneOf(ApTask* task) {
    if (CRootScene* root = RootSceneOf(task)) root->RequestScene(root->GetNextScene(root->GetScene()));
}

int32_t AppGetScene() { return g_RootScene ? g_RootScene->GetScene() : -1; }

int32_t AppGetSceneOf(ApTask* task) {
    CRootScene* root = RootSceneOf(task);
    return root ? root->GetScene() : -1;
}

void AppReturnToAttract() {
    // The running scene is not killed until a later Update, so it may still see the cleared flags.
    CBackupMgr::ClearPlayFlags();
    AppRequestScene(ROOT_SCENE_ATTRACT);
}
