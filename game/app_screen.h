#pragma once

#include <cstdint>

// The screen configuration, fixed once by the launch: the screen mode (size
// of the rendered image, and of the window and video mode it is shown in)
// and the render buffers' base width. Main thread only.

constexpr int32_t APP_SCREEN_MODE_COUNT = 12;

// Mode = mode, configured, no mode change marked, base width = baseWidth.
// argc and argv are not used. A mode outside 0 to 11 is refused with a
// warning (nothing changes); returns whether the mode was taken.
int AppInitScreen(int argc, char** argv, int32_t mode, uint32_t baseWidth);

// The current mode's screen or window size. Before AppInitScreen the mode is 0.
void AppGetScreenSize(int32_t* width, int32_t* height);
void AppGetWindowSize(int32_t* width, int32_t* height);
// Any mode's screen size; a mode outside 0 to 11 gives 0 x 0 and returns 0.
int AppGetScreenSizeOf(int32_t* width, int32_t* height, int32_t mode);
int32_t AppGetScreenMode();
// Modes 7 and 9 are the wide screens.
bool AppIsWideScreen();
// Changes the mode and marks the change when it differs from the current
// one; returns the mode now current (a mode outside 0 to 11 is refused with
// a warning and the current one returned).
int32_t AppSetScreenMode(int32_t mode);
// Returns the mode-change mark and clears it.
int AppTakeScreenModeChange();
int AppIsScreenConfigured();
// Render-buffer size: width = base width, height = base width x screen
// height / screen width (unsigned integer arithmetic).
void AppGetBufferSize(uint32_t* width, uint32_t* height);
