#include "game/my_app.h"

#include <csignal>

#include "game/collision/coll_area.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/credit_mgr.h"
#include "game/machine/pc_input_feeder.h"
#include "game/machine/swap_reclaim.h"
#include "game/machine/system_io.h"
#include "framework/ko_file.h"
#include "framework/ko_file_device.h"
#include "framework/ko_heap.h"
#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "framework/ko_thread.h"
#include "framework/ko_timer.h"
#include "media/ar_system.h"
#include "media/ko_adx_file.h"
#include "media/ko_adx_system.h"
#include "media/ml_sfd.h"
#include "media/snd_manager.h"
#include "game/app_frame_timer.h"
#include "game/app_input.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/app_sound_hooks.h"
#include "game/app_test_settings.h"
#include "game/app_task_system.h"
#include "game/util/game_math.h"
#include "game/lamp.h"
#include "game/flow/command_watcher.h"
#include "game/sprite/debug_print.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_math.h"
#include "game/render/camera_mgr.h"
#include "game/bank/data_bank.h"
#include "game/render/fade_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/bank/job_que.h"
#include "game/render/light_mgr.h"
#include "game/render/post_effect.h"
#include "game/render/render_buffer.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shader_env.h"
#include "game/render/shader_setup.h"
#include "game/render/shader_variant.h"
#include "game/render/shadow_mgr.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_model.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xgld_math.h"
#include "game/effect/avp_diamante.h"
#include "game/event/event_overlay.h"
#include "game/screens/screen_frame.h"
#include "game/effect/effect_glue.h"
#include "effect/vq_track.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_scene.h"
#include "scene/scn_scene_file.h"
#include "scene/scn_system.h"

// X11 headers last: their macros (None, Bool) clash with names above.
#include <GL/gl.h>
#include <GL/glx.h>

namespace {

int32_t g_ServiceRepeat = 0;
int g_ViewportSet = 0;

// The thread manager lays its heap out in this area (from the low region).
constexpr uint32_t kThreadManagerAreaSize = 512 * 1024;
void* g_ThreadManagerArea = nullptr;

// The ADX layer opens the files its assigns resolve, relative to the run
// folder; at most 16 open at once.
const KoAdxConfig kGameAdxConfig = {nullptr, nullptr, 0, 0, 16, 0, 0, 0};
// No sound ports; 16 ADX streams (music on 0, voices on 1).
const ArServerConfig kGameSoundServer = {0, 16};

struct GameAssign {
    const char* name;
    const char* hostPath;
};

const GameAssign kGameAssigns[] = {
    {"fsys+", "../fs"},     {"data+", "../fs/test/"},       {"afs+", "../fs/afs/"},       {"shader+", "../fs/shader/"},
    {"bgm+", "../fs/bgm/"}, {"csd_bin+", "../fs/csd_bin/"}, {"sofdec+", "../fs/sofdec/"},
};

// Singletons in creation order.
void AppCreateModules() {
    CCreditMgr::Create();
    CEffectModuleRegistry::Create();
    CRenderLayerMgr::Create();
    CCameraMgr::Create();
    CLayer3Camera::Create();
    CLightMgr::Create();
    ShadowMgr::Create();
    CFogMgr::Create();
    CShaderEnv::Create();
    CAvpDiamanteCache::Create();
    CShaderVariant::Create();
    CPostEffect::Create();
    PlayScene::Create();
    PlayStatsInit();
    GameLevelInit();
    CEventOverlay::Create();
    ScreenFrameCreate();
    CSlotRegistry::Create(0);
    CFrameLatch::Create();
    CDataBank::Create();
    CJobQue::Create();
    SndCreate();
    ShaderCreate();
    AppCreateFrameTimer();
    CFadeMgr::Create();
    CCollShot::OnCreate();
    CCollStage::OnCreate();
    CCollTwoGroup::OnCreate();
    CCollBody::OnCreate();
    CNetLinkData::Create();
    CPrivateNetworkMgr::Create(NET_TRANSPORT_UDP);
    LampCreate();
    CSwapReclaimer::Create();
    NetInitStub();
}

// Per-frame singleton updates in their order; input is sampled first, and
// the link exchange comes before the camera, light and shadow updates.
void AppUpdateModules() {
    for (const AppModuleStep& step : AppModuleUpdateSteps()) step.run();
}

// Singletons in destruction order; the credit manager is kept to the end of
// the process.
void AppDestroyModules() {
    for (const AppModuleStep& step : AppModuleDestroySteps()) step.run();
}

void AppInitSound(Window window) {
    // Framework allocations use the low region's allocator from here on.
    KoHeapSetCurrent(nullptr);
    g_ThreadManagerArea = KoHeapAlloc(kThreadManagerAreaSize, 0);
    if (g_ThreadManagerArea) {
        KoThreadManagerConfig config;
        config.area.Set(g_ThreadManagerArea);
        config.size = kThreadManagerAreaSize;
        KoThreadManagerCreate(&config);
    }
    AppInstallSoundHooks();
    KoAdxFileInstall();
    const ArSystemConfig soundConfig = {static_cast<int32_t>(window), 0};
    ArSystemInit(&soundConfig);
    KoAdxSystemInit(&kGameAdxConfig, 1);
    ArServerInit(&kGameSoundServer);
}

void AppFinishSound() {
    ArServerFinish();
    KoAdxSystemFinish();
    ArSystemFinish();
    KoThreadManagerDestroy();
    if (g_ThreadManagerArea) {
        KoHeapFree(g_ThreadManagerArea, 0);
        g_ThreadManagerArea = nullptr;
    }
    xgFreeWorkBuffers();
}

// The pad assignment file; a missing or unreadable file leaves the pads
// without assignments and reports nothing, one that does not parse says so
// (naming the file) and leaves them the same.
void AppLoadPadAssign() {
    KoFile* file = new KoFile("fsys+test", "gamepad.def");
    if (!file->IsError() && file->Load(nullptr, 0, 0) && !file->IsError()) {
        const char* name = file->GetDevice() ? file->GetDevice()->GetPath() : "gamepad.def";
        KoPadServerSetAssign(static_cast<const char*>(file->GetBuffer()), static_cast<size_t>(file->GetSize()), name);
        if (KoPadServerGet() && KoPadServerGet()->GetAssignTree()) KoPrintDebug("PAD ASSIGN SUCCESS");
    }
    delete file;
}

void AppInitGame() {
    AppSetFovScale();
    AppSeedRandom();
    for (const GameAssign& assign : kGameAssigns) {
        KoFileServerAssign(assign.name, KOFS_DEVICE_HOST, assign.hostPath, KOFS_MODE_ADX);
    }
    AppLoadPadAssign();
    AppInitInput();
    PcInputFeederCreate();
    CommandWatcherClearAll();
    AppCreateModules();
    MlSfdSystemCreate(60.0f, 1);
    AppCreateTaskSystems();
}

// The scene library's area, loader registry and node factory.
constexpr size_t kSceneAreaSize = 32u << 20;
constexpr int32_t kSceneDrawListCapacity = 4096;
void* g_SceneArea = nullptr;
ScnLoaderRegistry* g_SceneLoaders = nullptr;
ScnNodeFactory* g_SceneFactory = nullptr;

}  // namespace

std::span<const AppModuleStep> AppModuleUpdateSteps() {
    static const AppModuleStep kSteps[] = {
        {"AppUpdateInput", [] { AppUpdateInput(); }},
        // Feeds the software I/O node from the window (PC input).
        {"PcInputFeederUpdate", [] { PcInputFeederUpdate(); }},
        {"SndUpdate", [] { SndUpdate(); }},
        {"CFadeMgr::Update", [] { CFadeMgr::Update(); }},
        {"CNetLinkData::TakeInputs", [] { CNetLinkData::TakeInputs(); }},
        {"NetUpdate", [] { NetUpdate(); }},
        {"CNetLinkData::SendInputs", [] { CNetLinkData::SendInputs(); }},
        {"CLayer3Camera::Update", [] { CLayer3Camera::Update(); }},
        {"CLightMgr::Update", [] { CLightMgr::Update(); }},
        {"ShadowMgr::Update", [] { ShadowMgr::Update(); }},
        {"PlayScene::Update", [] { PlayScene::Update(); }},
        {"CEventOverlay::Update", [] { CEventOverlay::Update(); }},
        {"CSystemIo::Update", [] { CSystemIo::Update(); }},
        {"GameLevelUpdate", [] { GameLevelUpdate(); }},
        {"PlayStatsUpdate", [] { PlayStatsUpdate(); }},
        {"CCreditMgr::Update", [] { CCreditMgr::Update(); }},
        {"LampUpdate", [] { LampUpdate(); }},
    };
    return kSteps;
}

// Every resource bank is released and the job queue run empty before any
// graphics object goes.
std::span<const AppModuleStep> AppModuleDestroySteps() {
    static const AppModuleStep kSteps[] = {
        {"CAvpDiamanteCache::ReleaseAll", [] { CAvpDiamanteCache::ReleaseAll(); }},
        {"CDataBank::ReleaseAll", [] { CDataBank::ReleaseAll(); }},
        {"CJobQue::Flush", [] { CJobQue::Flush(); }},
        {"CPrivateNetworkMgr::Destroy", [] { CPrivateNetworkMgr::Destroy(); }},
        {"CNetLinkData::Destroy", [] { CNetLinkData::Destroy(); }},
        {"CFadeMgr::Destroy", [] { CFadeMgr::Destroy(); }},
        {"ShaderExit", [] { ShaderExit(); }},
        {"SndDestroy", [] { SndDestroy(); }},
        {"CJobQue::Destroy", [] { CJobQue::Destroy(); }},
        {"CDataBank::Destroy", [] { CDataBank::Destroy(); }},
        {"CFrameLatch::Destroy", [] { CFrameLatch::Destroy(); }},
        {"CCameraMgr::Destroy", [] { CCameraMgr::Destroy(); }},
        {"CLightMgr::Destroy", [] { CLightMgr::Destroy(); }},
        {"ShadowMgr::Destroy", [] { ShadowMgr::Destroy(); }},
        {"CFogMgr::Destroy", [] { CFogMgr::Destroy(); }},
        {"CShaderEnv::Destroy", [] { CShaderEnv::Destroy(); }},
        {"CAvpDiamanteCache::Destroy", [] { CAvpDiamanteCache::Destroy(); }},
        {"CPostEffect::Destroy", [] { CPostEffect::Destroy(); }},
        {"PlayScene::Destroy", [] { PlayScene::Destroy(); }},
        {"CEventOverlay::Destroy", [] { CEventOverlay::Destroy(); }},
        {"ScreenFrameDestroy", [] { ScreenFrameDestroy(); }},
        {"CLayer3Camera::Destroy", [] { CLayer3Camera::Destroy(); }},
        {"CRenderLayerMgr::Destroy", [] { CRenderLayerMgr::Destroy(); }},
        {"CSlotRegistry::Delete", [] { CSlotRegistry::Delete(0); }},
        {"CCollShot::OnDestroy", [] { CCollShot::OnDestroy(); }},
        {"CCollStage::ClearAll", [] { CCollStage::ClearAll(); }},
        {"CCollTwoGroup::Clear", [] { CCollTwoGroup::Clear(); }},
        {"CCollBody::OnDestroy", [] { CCollBody::OnDestroy(); }},
        {"CEffectModuleRegistry::Destroy", [] { CEffectModuleRegistry::Destroy(); }},
        {"CShaderVariant::Destroy", [] { CShaderVariant::Destroy(); }},
        {"AppDestroyFrameTimer", [] { AppDestroyFrameTimer(); }},
        {"GameLevelExit", [] { GameLevelExit(); }},
        {"PlayStatsExit", [] { PlayStatsExit(); }},
        {"LampDestroy", [] { LampDestroy(); }},
        {"CSwapReclaimer::Destroy", [] { CSwapReclaimer::Destroy(); }},
    };
    return kSteps;
}

int32_t AppGraphicsInit() {
    scnSetShaderDirectory("../fs/shader/");
    // From the low region: the library's records hold 32-bit pointer words.
    g_SceneArea = KoHeapAllocAlign(kSceneAreaSize, 64, 0);
    if (g_SceneArea == nullptr) {
        KoPrintError("scene library: no area of %zu bytes\n", kSceneAreaSize);
        return 0;
    }
    scnSystemInit(g_SceneArea, kSceneAreaSize);
    g_SceneLoaders = new ScnLoaderRegistry;
    g_SceneFactory = new ScnNodeFactory(kSceneDrawListCapacity);
    VqInstallHooks();
    scnRegisterLoaders(g_SceneLoaders, g_SceneFactory);
    scnLoaderRegistryAdd(g_SceneLoaders, scnLoadDblk, scnDblkTag);
    scnNodeFactoryAdd(g_SceneFactory, scnCreateSceneFileNode, scnSceneFileNodeTypeId);
    int32_t width = 0;
    int32_t height = 0;
    AppGetScreenSize(&width, &height);
    Buffer::Initialize("buffer.ini", width, height);
    KoPrintWarning("bufferini %d, %d\n", width, height);
    return 1;
}

int32_t AppGraphicsExit() {
    // The buffers are found through the id table, which goes with the library.
    if (scnSystemIsStarted()) Buffer::ReleaseAll();
    delete g_SceneFactory;
    g_SceneFactory = nullptr;
    delete g_SceneLoaders;
    g_SceneLoaders = nullptr;
    scnUnregisterLoaders();
    scnSystemExit();
    if (g_SceneArea != nullptr) KoHeapFree(g_SceneArea, 0);
    g_SceneArea = nullptr;
    return 1;
}

namespace {

// The handlers the game replaces, put back at teardown.
constexpr int kGameSignals[3] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_SavedSignals[3];
bool g_SignalsSaved = false;

void AppInstallSignalHandlers() {
    AppTakeQuitSignal();  // a flag left from an earlier run
    for (int i = 0; i < 3; ++i) {
        struct sigaction action {};
        action.sa_handler = kGameSignals[i] == SIGHUP ? SIG_IGN : AppOnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kGameSignals[i], &action, &g_SavedSignals[i]);
    }
    g_SignalsSaved = true;
}

void AppRestoreSignalHandlers() {
    if (!g_SignalsSaved) return;
    for (int i = 0; i < 3; ++i) sigaction(kGameSignals[i], &g_SavedSignals[i], nullptr);
    g_SignalsSaved = false;
}

void AppInitDeviceObjects(Window window) {
    AppGraphicsInit();
    AppInitSound(window);
    AppSetViewport();
    KoTimerInit(0);
    KoTimerReset();
    g_ServiceRepeat = 5;
    AppInitGame();
    AppInstallSignalHandlers();
    KoPrintDebug("InitDeviceObjects\n");
}

}  // namespace

// One round of background service.
void AppServiceStep() {
    xgTextureSystemUpdate();
    CFrameLatch::Tick();
    KoFileServerUpdate();
    KoAdxExecServer();
    ArUpdate();
}

namespace {

// End-of-frame work: one resource-bank job, then the shader service; the
// lock-step wait is always last.
void AppPostFrame() {
    CJobQue::Update();
    ShaderUpdate();
    CBackupMgr::Save();
    AppPrintFrameHash();
    AppPrintFrameClock();
    NetWaitSynch();
}

// Between the task Main and Draw phases: the link sends the frame number.
void AppPreDraw() { NetSendFrame(); }

void AppExecGame() {
    AppUpdateModules();
    CRenderLayerMgr::Clear(-1);
    AppExecTasks(APP_TASK_PREPARE | APP_TASK_MAIN);
    AppPreDraw();
    AppExecTasks(APP_TASK_DRAW);
    CShaderEnv::Update();
    CRenderLayerMgr::Render(-1);
    // Every shot target and body forgets this frame's hits once the layers
    // have drawn.
    CCollShot::ResetHits();
    CCollBody::ResetHits();
    // The body shapes' outlines come after the render: the main layer has
    // drawn, so they queue nothing and cost nothing.
    CCollBody::DrawAll();
    AppExecTasks(APP_TASK_FINISH | APP_TASK_REAP);
    xgSetRenderFlags(0xFFFFFFFFu, 0x300);
    MlSfdSystemUpdate();
    AppPostFrame();
}

void AppExecFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    AppExecGame();
    AppTakeScreenModeChange();
    AppServiceStep();
    for (int32_t i = 0; i < g_ServiceRepeat; ++i) AppServiceStep();
}

void AppExitGame() {
    DebugPrintDestroy();
    AppDestroyTaskSystems();
    AppDestroyModules();
    MlSfdSystemDestroy();
    KoPadServerClearAssign();
    PcInputFeederDestroy();
    AppFinishInput();
}

void AppFinalize() {
    // A signal during teardown ends the process as it would without the game.
    AppRestoreSignalHandlers();
    AppExitGame();
    AppFinishSound();
    AppGraphicsExit();
}

}  // namespace

MyApp::MyApp(const char* title, int32_t screenWidth, int32_t screenHeight, int32_t windowWidth, int32_t windowHeight,
             int32_t refreshRate, int argc, char** argv)
    : XgApplication(title, screenWidth, screenHeight, windowWidth, windowHeight, refreshRate, argc, argv) {
    AppSetGraphicsConfig(GetGraphicsConfig(), screenWidth, screenHeight);
}

int MyApp::Initialize() {
    KoPrint("MyApp::Initialize()\n");
    XgApplication::Initialize();
    AppInitDeviceObjects(GetWindow());
    return 1;
}

int MyApp::Update() {
    AppExecFrame();
    return XgApplication::Update();
}

int MyApp::FrameEnd() {
    KoApplication::FrameEnd();
    if (AppIsSystemUsed() && AppIsSystemReady()) BoardIoSendAll();
    xgEndFrame();
    glXSwapBuffers(GetDisplay(), GetWindow());
    AppWaitFrame();
    if (AppIsSystemUsed() && AppIsSystemReady()) BoardIoUpdate();
    if (AppTakeQuitSignal()) SetQuit(1);
    return 1;
}

int MyApp::Finalize() {
    KoPrint("MyApp::Finalize()\n");
    AppFinalize();
    return XgApplication::Finalize();
}

void AppSetGraphicsConfig(XgConfig* config, int32_t width, int32_t height) {
    *config = XgConfig{};
    config->refreshRate = 59.94f;
    config->displayWord = 1;
    config->displayWidth = width;
    config->displayHeight = height;
    config->secondWidth = width;
    config->secondHeight = height;
    config->bufferFlag = 1;
    config->objectHeapSize = 104857600;
    config->textureHeapSize = 1024;
    config->textureSystemWord = 4096;
    config->frameAreaSize = 4194304;
    config->graphicsHeapSize = 16777216;
    config->debugTextCapacity = 4608;
    config->debugPrintSize = 512;
    config->scratchSize = 196608;
}

void AppSetServiceRepeat(int32_t count) { g_ServiceRepeat = count; }
int32_t AppGetServiceRepeat() { return g_ServiceRepeat; }

void AppSetViewport() {
    int32_t width = 0;
    int32_t height = 0;
    AppGetScreenSize(&width, &height);
    xggldInit(width, height);
    g_ViewportSet = 1;
}

int AppIsViewportSet() { return g_ViewportSet; }

void AppSetFovScale() {
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    if (width <= 0 || height <= 0) return;
    const float scale = static_cast<float>(height) / 480.0f * 640.0f / static_cast<float>(width);
    xggldFovScaleSet(scale);
}

void AppSeedRandom() {
    const AppTestSettings& test = AppGetTestSettings();
    if (test.hasSeed) {
        // A repeatable run: each stream from the seed, told apart by its
        // number so no two draw alike and no state is all zero.
        xgSetRandState(test.seed, 1);
        xgSetRandfState(test.seed, 2);
        RandSetIntState(test.seed, 3);
        RandSetFloatState(test.seed, 4);
        return;
    }
    // Each generator gets its own clock reading.
    uint64_t seed = static_cast<uint64_t>(KoClockUsec());
    xgSetRandState(static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32));
    seed = static_cast<uint64_t>(KoClockUsec());
    xgSetRandfState(static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32));
    // The game's own two streams likewise; linked play keeps in step through
    // CRandStream with the shared seed, not through these.
    seed = static_cast<uint64_t>(KoClockUsec());
    RandSetIntState(static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32));
    seed = static_cast<uint64_t>(KoClockUsec());
    RandSetFloatState(static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32));
}
