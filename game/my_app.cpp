#include "game/my_app.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <csignal>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"

namespace {

int32_t g_ServiceRepeat = 0;
int g_ViewportSet = 0;

// Singletons in creation order; each later subsystem adds its own here.
void AppCreateModules() { AppCreateFrameTimer(); }

// Singletons in destruction order.
void AppDestroyModules() { AppDestroyFrameTimer(); }

void AppInitGame() {
    // Field-of-view scale, random seeds, file assigns, "gamepad.def", input
    // devices and the command watcher come with their subsystems.
    AppCreateModules();
    // The movie system and the task systems with the root scene come with
    // their subsystems.
}

void AppInitDeviceObjects(Window) {
    // Graphics system and sound layer start here once they exist.
    // The render back end's viewport is set here (AppSetViewport).
    KoTimerInit(0);
    KoTimerReset();
    g_ServiceRepeat = 5;
    AppInitGame();
    std::signal(SIGINT, AppOnSignal);
    std::signal(SIGTERM, AppOnSignal);
    std::signal(SIGHUP, SIG_IGN);
    KoPrintDebug("InitDeviceObjects\n");
}

// One round of background service: texture uploads, the frame latch, the
// file server, the ADX server and the sound layer, as they come.
void AppServiceStep() {}

void AppExecGame() {
    // Per-frame singleton updates, render-layer reset, task phases 1 and 2,
    // the pre-draw hook, the draw phase, layer rendering, phase 4 with the
    // reap, movie step and end-of-frame work run here as their subsystems
    // come.
}

void AppExecFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    AppExecGame();
    AppServiceStep();
    for (int32_t i = 0; i < g_ServiceRepeat; ++i) AppServiceStep();
}

void AppExitGame() { AppDestroyModules(); }

void AppFinalize() { AppExitGame(); }

}  // namespace

MyApp::MyApp(const char* title, int32_t screenWidth, int32_t screenHeight, int32_t windowWidth, int32_t windowHeight,
             int32_t refreshRate, int argc, char** argv)
    : KoApplication(title, screenWidth, screenHeight, windowWidth, windowHeight, refreshRate, argc, argv) {}

int MyApp::Initialize() {
    KoPrint("MyApp::Initialize()\n");
    KoApplication::Initialize();
    AppInitDeviceObjects(GetWindow());
    return 1;
}

int MyApp::Update() {
    AppExecFrame();
    return KoApplication::Update();
}

int MyApp::FrameEnd() {
    KoApplication::FrameEnd();
    // The board's JVS requests go out here once the board library exists.
    glXSwapBuffers(GetDisplay(), GetWindow());
    AppWaitFrame();
    // The board's JVS replies are read here once the board library exists.
    return 1;
}

int MyApp::Finalize() {
    KoPrint("MyApp::Finalize()\n");
    AppFinalize();
    return KoApplication::Finalize();
}

void AppSetServiceRepeat(int32_t count) { g_ServiceRepeat = count; }
int32_t AppGetServiceRepeat() { return g_ServiceRepeat; }
int AppIsViewportSet() { return g_ViewportSet; }
