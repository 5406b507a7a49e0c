#pragma once

#include <cstdint>
#include <span>

#include "graphics/xg_application.h"

// The game's application class. It fixes the order in which the engine comes
// up (Initialize), the work inside one frame (Update, then FrameEnd with the
// buffer swap and the frame-timer wait) and the order of shutdown
// (Finalize).
class MyApp : public XgApplication {
public:
    // Title, screen size as the framework's window size, window size as the
    // framework's mode size, refresh rate and the process's arguments.
    MyApp(const char* title, int32_t screenWidth, int32_t screenHeight, int32_t windowWidth, int32_t windowHeight,
          int32_t refreshRate, int argc, char** argv);

    int Initialize() override;
    int Update() override;
    int Finalize() override;
    int FrameEnd() override;
};

// The game's graphics configuration for a screen of the given size.
void AppSetGraphicsConfig(XgConfig* config, int32_t width, int32_t height);

// One pass of the background services: texture upload step, frame latch
// tick, file server, ADX server and sound library updates.
void AppServiceStep();
// The graphics start-up after the graphics system: the scene library on
// 32 MiB of the low region with its loaders and node types (the game's
// "DBLK" loader and scene-file node among them), then the render buffers
// of "buffer.ini" at the screen size. 1; 0 without the area.
int32_t AppGraphicsInit();
// Releases the render buffers, then stops the scene library and frees its
// area. 1.
int32_t AppGraphicsExit();

// Extra background-service rounds per frame (5 from initialisation on).
void AppSetServiceRepeat(int32_t count);
int32_t AppGetServiceRepeat();
// The render back end's screen mapping and viewport become the whole screen
// of the current screen mode (xggldInit), and the viewport-set flag is raised.
void AppSetViewport();
// Set once the render back end's viewport covers the screen.
int AppIsViewportSet();

// The render back end's field-of-view scale for the current screen:
// (height / 480 x 640) / width in single precision (1.0 at 640 x 480).
void AppSetFovScale();
// Seeds the graphics library's integer and float random generators, each
// from a fresh reading of the microsecond clock.
void AppSeedRandom();

// One named step of the game's singleton modules.
struct AppModuleStep {
    const char* name;
    void (*run)();
};
// The per-frame module updates in their order (input first, the link
// exchange before the camera, light and shadow updates) and the module
// teardown in its order (every bank released and the job queue run empty
// before any graphics object goes; the credit manager is kept).
std::span<const AppModuleStep> AppModuleUpdateSteps();
std::span<const AppModuleStep> AppModuleDestroySteps();
