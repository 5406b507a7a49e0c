#include "game/app_launch.h"

#include <string>

#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "game/app_board_devices.h"
#include "game/app_board_settings.h"
#include "game/app_screen.h"
#include "game/my_app.h"
#include "platform/joystick.h"
#include "platform/system_paths.h"

namespace {

MyApp* g_App = nullptr;
int g_SystemUsed = 0;
int g_SystemReady = 0;

// The screen mode stays 1 (640 x 480, render-buffer base width 640) until
// the board library reads the DIP switches at launch.
constexpr int32_t kScreenMode = 1;
constexpr uint32_t kScreenBaseWidth = 640;

void WriteExitMarker() {
    std::string error;
    if (!PlatformTouchSystemFile(kAppExitMarkerPath, &error)) {
        KoPrintWarning("exit marker %s not written: %s", kAppExitMarkerPath, error.c_str());
    }
}

}  // namespace

int AppIsSystemUsed() { return g_SystemUsed; }
void AppSetSystemUsed(int flag) { g_SystemUsed = flag; }

void AppSetSystemReady(int flag) {
    if (g_SystemUsed) g_SystemReady = flag ? 1 : 0;
}

int AppIsSystemReady() { return g_SystemUsed ? g_SystemReady : 0; }

void AppOnSignal(int) {
    if (g_App) g_App->SetQuit(1);
}

int AppSetCursorMode(int flag) {
    if (g_App) g_App->SetCursorWanted(flag ? 1 : 0);
    return 1;
}

int AppRunGame(int argc, char** argv) {
    PlatformBoardSettings settings;
    AppReadBoardSettings(kAppBoardSettingsPath, &settings);
    PlatformSetSystemRoot(settings.systemRoot);
    AppInstallBoardDevices(settings);
    KoPadServerSetJoystickSource(settings.realJoysticks ? PlatformRealJoystickSource() : nullptr);

    // The graphics entry points are loaded here once the graphics library
    // exists.
    g_SystemReady = 0;
    // The board is not used until the machine I/O glue starts it here; the
    // screen mode is then chosen from its DIP switches and the backup
    // manager is made.
    g_SystemUsed = 0;
    AppInitScreen(argc, argv, kScreenMode, kScreenBaseWidth);
    int32_t screenWidth = 0, screenHeight = 0, windowWidth = 0, windowHeight = 0;
    AppGetScreenSize(&screenWidth, &screenHeight);
    AppGetWindowSize(&windowWidth, &windowHeight);

    g_App = new MyApp("TEST(CORAVEL)", screenWidth, screenHeight, windowWidth, windowHeight, 60, argc, argv);
    g_App->SetDisplayTakeover(settings.displayTakeover);

    int result = 1;
    if (g_App->Start(0)) {
        result = g_App->Run();
    } else {
        // The game needs its window: end through the teardown steps.
        KoPrintWarning("the game window could not be made; shutting down.");
    }

    MyApp* app = g_App;
    g_App = nullptr;
    delete app;
    // The board library is shut down here once it exists.
    AppRemoveBoardDevices();
    WriteExitMarker();
    return result;
}
