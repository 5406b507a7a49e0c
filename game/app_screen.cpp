/*
 * Keeps the current screen mode as an index into a constant table and answers size questions from
 * it. AppInitScreen sets the starting state; AppSetScreenMode may later change the mode and leaves
 * a mark that AppTakeScreenModeChange collects. The base width is set by AppInitScreen alone.
 */
#include "game/app_screen.h"

#include "framework/ko_print.h"

namespace {

// One mode: the rendered image and the video mode it is shown in.
struct AppScreenMode {
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t windowWidth;
    int32_t windowHeight;
};

// The position in the table is the mode number, and AppIsWideScreen relies on it. Image and window
// differ in modes 0 and 9.
const AppScreenMode kScreenModes[APP_SCREEN_MODE_COUNT] = {
    {320, 240, 640, 480},   {640, 480, 640, 480},   {1280, 480, 1280, 480},   {800, 600, 800, 600},
    {1024, 768, 1024, 768}, {2048, 768, 2048, 768}, {1280, 720, 1280, 720},   {1280, 768, 1280, 768},
    {2560, 768, 2560, 768}, {1280, 768, 1280, 960}, {1280, 1024, 1280, 1024}, {1400, 1050, 1400, 1050},
};

// Both writers check with IsMode first, so the getters index the table without a check.
int32_t g_Mode = 0;
int g_Configured = 0;
int g_ModeChanged = 0;
// Stays 0 until AppInitScreen, which makes the buffer size 0 x 0.
uint32_t g_BaseWidth = 0;

bool IsMode(int32_t mode) { return mode >= 0 && mode < APP_SCREEN_MODE_COUNT; }

}  // namespace

int AppInitScreen(int, char**, int32_t mode, uint32_t baseWidth) {
    if (!IsMode(mode)) {
        KoPrintWarning("screen mode %d refused (no such mode)\n", mode);
        return 0;
    }
    g_Mode = mode;
    g_Configured = 1;
    g_ModeChanged = 0;
    g_BaseWidth = baseWidth;
    return 1;
}

void AppGetScreenSize(int32_t* width, int32_t* height) {
    *width = kScreenModes[g_Mode].screenWidth;
    *height = kScreenModes[g_Mode].screenHeight;
}

void AppGetWindowSize(int32_t* width, int32_t* height) {
    *width = kScreenModes[g_Mode].windowWidth;
    *height = kScreenModes[g_Mode].windowHeight;
}

int AppGetScreenSizeOf(int32_t* width, int32_t* height, int32_t mode) {
    if (!IsMode(mode)) {
        *width = 0;
        *height = 0;
        return 0;
    }
    *width = kScreenModes[mode].screenWidth;
    *height = kScreenModes[mode].screenHeight;
    return 1;
}

int32_t AppGetScreenMode() { return g_Mode; }

bool AppIsWideScreen() { return g_Mode == 7 || g_Mode == 9; }

int32_t AppSetScreenMode(int32_t mode) {
    if (!IsMode(mode)) {
        KoPrintWarning("screen mode %d refused (no such mode)\n", mode);
        return g_Mode;
    }
    // Setting the current mode again neither sets nor clears the mark; switching away and back
    // leaves it set.
    if (mode != g_Mode) {
        g_ModeChanged = 1;
        g_Mode = mode;
    }
    return g_Mode;
}

int AppTakeScreenModeChange() {
    const int changed = g_ModeChanged;
    g_ModeChanged = 0;
    return changed;
}

int AppIsScreenConfigured() { return g_Configured; }

void AppGetBufferSize(uint32_t* width, uint32_t* height) {
    // The product comes before the division, as 768 / 1280 alone would be 0: mode 7 with base
    // width 800 gives 800 * 768 / 1280 = 480.
    const AppScreenMode& mode = kScreenModes[g_Mode];
    *width = g_BaseWidth;
    *height = g_BaseWidth * static_cast<uint32_t>(mode.screenHeight) / static_cast<uint32_t>(mode.screenWidth);
}
