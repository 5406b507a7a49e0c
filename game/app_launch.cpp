#include "game/app_launch.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/pc_input_feeder.h"
#include "game/machine/system_io.h"
#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "game/app_board_devices.h"
#include "game/app_board_settings.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/my_app.h"
#include "game/net/network_mgr.h"
#include "game/render/shader_setup.h"
#include "game/state/game_state.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xggld_shader_warm.h"
#include "platform/install_volume.h"
#include "platform/joystick.h"
#include "platform/link_net.h"
#include "platform/system_clock.h"
#include "platform/system_paths.h"

namespace {

MyApp* g_App = nullptr;
int g_SystemUsed = 0;
int g_SystemReady = 0;

void WriteExitMarker() {
    std::string error;
    if (!PlatformTouchSystemFile(kAppExitMarkerPath, &error)) {
        KoPrintWarning("exit marker %s not written: %s", kAppExitMarkerPath, error.c_str());
    }
}

// TEST_SHADER_HOLD_JOB: the worker that takes this job stays in it for good.
int32_t g_HeldShaderJob = 0;
void HoldShaderJob(int32_t job) {
    if (job != g_HeldShaderJob) return;
    for (;;) sleep(3600);
}

}  // namespace

int AppIsSystemUsed() { return g_SystemUsed; }
void AppSetSystemUsed(int flag) { g_SystemUsed = flag; }

void AppSetSystemReady(int flag) {
    if (g_SystemUsed) g_SystemReady = flag ? 1 : 0;
}

int AppIsSystemReady() { return g_SystemUsed ? g_SystemReady : 0; }

// The handler touches only this flag; the frame end hands it to the
// application's quit flag.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_QuitSignal{0};

void AppOnSignal(int) { g_QuitSignal.store(1, std::memory_order_relaxed); }

int AppTakeQuitSignal() { return g_QuitSignal.exchange(0, std::memory_order_relaxed); }

int AppQuitSignalRaised() { return g_QuitSignal.load(std::memory_order_relaxed); }

int AppSetCursorMode(int flag) {
    if (g_App) g_App->SetCursorWanted(flag ? 1 : 0);
    return 1;
}

void AppScreenModeFromDip(uint8_t dip, int32_t* mode, uint32_t* baseWidth) {
    const bool wide = (dip & 0xE0) == 0x60;
    *mode = wide ? 7 : 1;
    *baseWidth = wide ? 800 : 640;
}

int AppRunGame(int argc, char** argv) {
    PlatformBoardSettings settings;
    AppTestSettings testSettings;
    AppReadBoardSettings(kAppBoardSettingsPath, &settings, &testSettings);
    AppSetTestSettings(testSettings);
    AppSetOneUnitEachFrame(testSettings.steadyStep);
    if (testSettings.fixedStep > 0.0f) AppSetSteadyFrameDelta(testSettings.fixedStep);
    if (testSettings.autoClear) *GameWork::RefVar6() = 1;
    ShaderSetBuildWorkers(settings.shaderBuildWorkers);
    if (testSettings.shaderHoldJob > 0) {
        g_HeldShaderJob = testSettings.shaderHoldJob;
        xggldShaderWarmSetJobHook(HoldShaderJob);
        // As a driver stuck in a compile: the quick jobs before it must not
        // end the workers as cache hits before the hold shows.
        ShaderSetWarmJobSeconds(0.0);
    }
    PlatformSetSystemRoot(settings.systemRoot);
    PlatformSetInstallVolume(settings.installVolume);
    AppInstallBoardDevices(settings);
    KoPadServerSetJoystickSource(settings.realJoysticks ? PlatformRealJoystickSource() : nullptr);
    PcInputFeederSetKeyNames(settings.keys);
    NetSetLinkSettings(settings.link);
    PlatformSetNetworkService(settings.networkService);
    // The interface address is set for real only on a cabinet.
    static PlatformRealNetConfig s_RealNetConfig;
    PlatformSetNetConfig(settings.link.realNetwork ? &s_RealNetConfig : nullptr);
    static PlatformRealSystemClock s_RealClock;
    PlatformSetSystemClock(settings.realClock ? &s_RealClock : nullptr);

    xgLoadGLExtensions(0);
    g_SystemReady = 0;
    g_SystemUsed = 1;
    CSystemIo::Create();
    CSystemIo::StartLib();

    // The screen mode is fixed for the whole run by the DIP switches read at
    // the board's start (the ready flag is not needed for this read).
    const BoardIoState* board = CSystemIo::GetBoardState(1);
    int32_t mode = 1;
    uint32_t baseWidth = 640;
    AppScreenModeFromDip(board ? board->startDip : 0, &mode, &baseWidth);
    AppInitScreen(argc, argv, mode, baseWidth);
    int32_t screenWidth = 0, screenHeight = 0, windowWidth = 0, windowHeight = 0;
    AppGetScreenSize(&screenWidth, &screenHeight);
    AppGetWindowSize(&windowWidth, &windowHeight);
    CBackupMgr::Create(screenWidth, screenHeight);

    g_App = new MyApp("TEST(CORAVEL)", screenWidth, screenHeight, windowWidth, windowHeight, 60, argc, argv);
    g_App->SetDisplayTakeover(settings.displayTakeover);

    int result = 1;
    if (g_App->Start(0)) {
        result = g_App->Run();
    } else {
        // The game needs its window: end through the teardown steps.
        KoPrint("the game window could not be made; shutting down.\n");
    }

    MyApp* app = g_App;
    g_App = nullptr;
    delete app;
    CSystemIo::Destroy();
    AppRemoveBoardDevices();
    WriteExitMarker();
    return result;
}
