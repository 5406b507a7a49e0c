#pragma once

#include <cstdint>

// The gun's raw analog position and the screen, through the operator's gun
// calibration: six raw values in the settings' order (top Y, left X, centre
// X, centre Y, right X, bottom Y). The raw top and left values map to pixel
// 32, the centre values to the screen centre (integer halves), the right and
// bottom values to W - 32 and H - 32, linearly on each side of the centre.

enum GunCalibrationIndex {
    GUN_CAL_TOP = 0,
    GUN_CAL_LEFT = 1,
    GUN_CAL_CENTRE_X = 2,
    GUN_CAL_CENTRE_Y = 3,
    GUN_CAL_RIGHT = 4,
    GUN_CAL_BOTTOM = 5,
    GUN_CAL_COUNT = 6,
};

// The settings' default calibration.
inline constexpr uint16_t kGunCalibrationDefault[GUN_CAL_COUNT] = {0x1000, 0x1000, 0x8000, 0x8000, 0xF000, 0xF000};

// Writes the screen position (signed 16-bit pixels, truncated) on a screen
// of width x height and returns 1 when it lies on the screen, else 0. Equal
// edge and centre values divide by -1 (top, left) or 1 (bottom, right).
int GunToScreenSized(int16_t* outX, int16_t* outY, uint16_t rawX, uint16_t rawY, const uint16_t* calibration,
                     int32_t width, int32_t height);
// GunToScreenSized on the game's screen (the backup manager's screen size).
int GunToScreen(int16_t* outX, int16_t* outY, uint16_t rawX, uint16_t rawY, const uint16_t* calibration);

// The inverse, for feeding a pointer in as the gun: raw values that
// GunToScreenSized maps onto pixel (x, y), or as near to it as the
// calibration allows. Returns 1 when the mapping hits the pixel exactly.
int GunFromScreenSized(uint16_t* rawX, uint16_t* rawY, int32_t x, int32_t y, const uint16_t* calibration, int32_t width,
                       int32_t height);
