#include "testmode/test_main.h"

#include <GL/freeglut.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_board_devices.h"
#include "game/app_board_settings.h"
#include "game/app_launch.h"
#include "game/app_test_settings.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "platform/install_volume.h"
#include "platform/link_net.h"
#include "platform/monotonic_clock.h"
#include "platform/network_service.h"
#include "platform/system_clock.h"
#include "platform/system_paths.h"
#include "testmode/test_host.h"

// X11 last: its macros (None, Bool) clash with the names above.
#include <GL/glx.h>
#include <X11/Xlib.h>

// The "-t" test program: GLUT's window and callbacks around the test host.
// The process ends in TestModeExit, never by returning to the game.

namespace {

TestHost* g_Host = nullptr;
TestModeInputFeeder* g_Feeder = nullptr;
bool g_GameMode = false;
int64_t g_NextFrameUsec = 0;

constexpr int64_t kFrameUsec = 16667;  // the cabinet's 60 Hz
constexpr int kReadyWaitLimit = 1000;  // CheckReady calls before giving up the wait

// The marker the boot loader looks for, writable by every user.
void WriteExitMarker() {
    std::string error;
    if (!PlatformTouchSystemFile(kAppExitMarkerPath, &error)) {
        KoPrintWarning("exit marker %s not written: %s", kAppExitMarkerPath, error.c_str());
        return;
    }
    chmod(PlatformSystemPath(kAppExitMarkerPath).c_str(), 0666);
}

void TearDownBoard() {
    CBackupMgr::Destroy();
    CSystemIo::Destroy();
    AppRemoveBoardDevices();
}

[[noreturn]] void TestModeExit() {
    if (g_Host) {
        TestModeDebugPrintStop();
        if (g_GameMode) glutLeaveGameMode();
        TearDownBoard();
    }
    WriteExitMarker();
    std::fflush(stdout);
    std::exit(0);
}

// GLUT reports the pointer only when it moves or crosses the window's edge:
// a pointer resting in the window since the start would read as off the
// screen on the gun pages until then. The first frame asks where it is.
void QueryPointerOnce() {
    static bool asked = false;
    if (asked || !g_Feeder) return;
    asked = true;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (!display || !window) return;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask)) return;
    if (x >= 0 && y >= 0 && x < glutGet(GLUT_WINDOW_WIDTH) && y < glutGet(GLUT_WINDOW_HEIGHT)) {
        g_Feeder->Pointer(x, y, true);
    }
}

void TestModeDisplay() {
    QueryPointerOnce();
    if (g_Feeder) g_Feeder->Update();
    const int32_t leave = TestModeDisplayFrame(g_Host);
    glutSwapBuffers();
    AppPrintFrameClock();
    if (leave) TestModeExit();
}

// Frames at the cabinet's rate: the menus' auto-repeat counts frames.
void TestModeIdle() {
    const int64_t now = PlatformMonotonicUsec();
    if (g_NextFrameUsec > now) usleep(static_cast<useconds_t>(g_NextFrameUsec - now));
    g_NextFrameUsec = (g_NextFrameUsec > now ? g_NextFrameUsec : now) + kFrameUsec;
    glutPostRedisplay();
    if (g_Host) BoardIoUpdate();
}

void TestModeKeyboard(unsigned char key, int x, int y) {
    if (g_Feeder) g_Feeder->KeyDown(key);
    if (g_Host && g_Host->GetRoot()) g_Host->GetRoot()->OnKey(key, x, y);
}

void TestModeKeyboardUp(unsigned char key, int, int) {
    if (g_Feeder) g_Feeder->KeyUp(key);
}

void TestModeMouse(int button, int state, int x, int y) {
    if (!g_Feeder) return;
    g_Feeder->Pointer(x, y, true);
    g_Feeder->Button(button, state == GLUT_DOWN);
}

void TestModeMotion(int x, int y) {
    if (g_Feeder) g_Feeder->Pointer(x, y, true);
}

void TestModeEntry(int state) {
    if (g_Feeder && state == GLUT_LEFT) g_Feeder->Pointer(0, 0, false);
}

// The host's seams as board.def sets them, as the game launch does.
void InstallHostSeams(const PlatformBoardSettings& settings) {
    PlatformSetSystemRoot(settings.systemRoot);
    PlatformSetInstallVolume(settings.installVolume);
    AppInstallBoardDevices(settings);
    // The maker's service that NETWORK TEST checks.
    PlatformSetNetworkService(settings.networkService);
    static PlatformRealNetConfig s_RealNetConfig;
    PlatformSetNetConfig(settings.link.realNetwork ? &s_RealNetConfig : nullptr);
    static PlatformRealSystemClock s_RealClock;
    PlatformSetSystemClock(settings.realClock ? &s_RealClock : nullptr);
}

// Game mode only where the display may be taken over; a window of the
// mode's size otherwise, or when the mode cannot be set.
void OpenScreen(const TestModeVideoMode& mode, bool takeover) {
    if (takeover) {
        glutGameModeString(mode.gameMode);
        if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) && glutEnterGameMode() != 0) {
            g_GameMode = true;
            return;
        }
        KoPrintWarning("video mode %s cannot be set; the test program runs in a window.", mode.gameMode);
    }
    glutCreateWindow("TEST MODE");
}

}  // namespace

int TestModeMain(int argc, char** argv) {
    PlatformBoardSettings settings;
    // The test-only keys too: a test paces on the clock line's frames.
    AppTestSettings testSettings;
    AppReadBoardSettings(kAppBoardSettingsPath, &settings, &testSettings);
    AppSetTestSettings(testSettings);
    InstallHostSeams(settings);

    AppSetSystemUsed(1);
    std::memset(BoardIoGetState(), 0, sizeof(BoardIoState));
    CSystemIo::Create();
    CSystemIo::StartLib();
    const BoardIoState* board = CSystemIo::GetBoardState(1);
    const TestModeVideoMode mode = TestModeVideoModeFromDip(board ? board->startDip : 0);
    std::printf("Video mode %s\n", mode.gameMode);
    CBackupMgr::Create(mode.width, mode.height);
    KoTimerInit(0);
    KoTimerReset();

    // GLUT ends the process on its own when it finds no display: look first,
    // so the board is torn down as after any other end.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        KoPrint("the test screen could not be made (no display); shutting down.\n");
        TearDownBoard();
        WriteExitMarker();
        return 1;
    }
    glutInit(&argc, argv);
    // Closed only now: an X server that resets when its last client leaves
    // would refuse GLUT's connection in between.
    XCloseDisplay(display);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(mode.width, mode.height);
    glutInitWindowPosition(0, 0);
    TestHost host;
    g_Host = &host;
    TestModeInputFeeder feeder(settings.keys);
    g_Feeder = &feeder;

    OpenScreen(mode, settings.displayTakeover);
    glutDisplayFunc(TestModeDisplay);
    glutIdleFunc(TestModeIdle);
    glutKeyboardFunc(TestModeKeyboard);
    glutKeyboardUpFunc(TestModeKeyboardUp);
    glutMouseFunc(TestModeMouse);
    glutMotionFunc(TestModeMotion);
    glutPassiveMotionFunc(TestModeMotion);
    glutEntryFunc(TestModeEntry);
    glutIgnoreKeyRepeat(1);
    glutSetCursor(GLUT_CURSOR_NONE);
    glViewport(0, 0, mode.width, mode.height);
    host.Init(0);
    TestModeDebugPrintStart(mode.width, mode.height);

    CSystemIo::StartDevices();
    int waits = 0;
    while (!CSystemIo::CheckReady() && ++waits < kReadyWaitLimit) usleep(1000);
    if (BoardIoState* state = CSystemIo::GetBoardState(1)) state->testMode = 1;
    CBackupMgr::Load();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glFlush();

    std::printf("Enter main loop\n");
    std::fflush(stdout);
    glutMainLoop();
    std::printf("Leave main loop\n");
    TestModeExit();
}
