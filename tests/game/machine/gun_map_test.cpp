#include <gtest/gtest.h>

#include <cstdint>

#include "game/machine/gun_map.h"
#include "game/machine/backup_mgr.h"

namespace {

struct Mapped {
    int16_t x;
    int16_t y;
    int on;
};

Mapped Map(uint16_t rawX, uint16_t rawY, const uint16_t* calibration, int32_t width, int32_t height) {
    Mapped m{};
    m.on = GunToScreenSized(&m.x, &m.y, rawX, rawY, calibration, width, height);
    return m;
}

TEST(GunMapTest, DefaultCalibrationMapsCentreEdgesAndOffScreen) {
    struct Case {
        uint16_t rawX, rawY;
        int32_t width, height;
        int16_t x, y;
        int on;
    };
    const Case cases[] = {
        {0x8000, 0x8000, 640, 480, 320, 240, 1},   // centre
        {0x1000, 0x1000, 640, 480, 32, 32, 1},     // top left calibration point
        {0xF000, 0xF000, 640, 480, 608, 448, 1},   // bottom right calibration point
        {0x0000, 0x0000, 640, 480, -9, 3, 0},      // beyond the left edge
        {0xFFFF, 0xFFFF, 640, 480, 649, 477, 0},   // beyond the right edge
        {0x8000, 0x8000, 1280, 768, 640, 384, 1},  // the wide screen
        {0x1000, 0xF000, 1280, 768, 32, 736, 1},  {0xF000, 0x1000, 1280, 768, 1248, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rawX << "," << c.rawY << " on " << c.width << "x" << c.height);
        const Mapped m = Map(c.rawX, c.rawY, kGunCalibrationDefault, c.width, c.height);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_EQ(m.on, c.on);
    }
}

TEST(GunMapTest, EachEdgeOfTheScreenIsTheLastPixelOn) {
    // Scan raw X across the screen's right edge: the first pixel off it is W.
    for (int32_t width : {640, 1280}) {
        SCOPED_TRACE(width);
        int lastOn = -1;
        for (uint32_t raw = 0x8000; raw <= 0xFFFF; ++raw) {
            const Mapped m = Map(static_cast<uint16_t>(raw), 0x8000, kGunCalibrationDefault, width, 480);
            if (!m.on) {
                EXPECT_EQ(m.x, width);
                break;
            }
            lastOn = m.x;
        }
        EXPECT_EQ(lastOn, width - 1);
    }
}

TEST(GunMapTest, EqualCalibrationValuesDivideByMinusOneOrOne) {
    // Top equals the centre: raw Y below the centre divides by -1.
    const uint16_t calibration[GUN_CAL_COUNT] = {0x8000, 0x1000, 0x8000, 0x8000, 0xF000, 0x8000};
    Mapped m = Map(0x8000, 0x7FFF, calibration, 640, 480);
    // 240 + (-1) * (32 - 240) / -1 = 32
    EXPECT_EQ(m.y, 32);
    EXPECT_EQ(m.on, 1);
    // Bottom equals the centre: divides by 1.
    m = Map(0x8000, 0x8001, calibration, 640, 480);
    EXPECT_EQ(m.y, 240 + 208);
    // Far from the centre the value is cut to 16 bits, and stays off the
    // screen even where the cut value would fall on it.
    m = Map(0x8000, 0x8000 - 315, calibration, 640, 480);
    EXPECT_EQ(m.y, static_cast<int16_t>(240 - 315 * 208));  // 256 after the cut
    EXPECT_EQ(m.on, 0);
}

TEST(GunMapTest, ScreenSizeIsTheBackupManagers) {
    CBackupMgr::Create(1280, 768);
    int16_t x = 0, y = 0;
    EXPECT_EQ(GunToScreen(&x, &y, 0xF000, 0xF000, kGunCalibrationDefault), 1);
    EXPECT_EQ(x, 1248);
    EXPECT_EQ(y, 736);
    CBackupMgr::Create(640, 480);
    EXPECT_EQ(GunToScreen(&x, &y, 0xF000, 0xF000, kGunCalibrationDefault), 1);
    EXPECT_EQ(x, 608);
    EXPECT_EQ(y, 448);
    CBackupMgr::Destroy();
}

// The inverse puts the gun exactly on every pixel the raw range reaches
// (the default calibration's raw 0 and 0xFFFF fall a few rows short of the
// top and bottom of a 4:3 screen), and on the nearest one elsewhere.
TEST(GunMapTest, InverseHitsEveryReachablePixel) {
    const uint16_t skewed[GUN_CAL_COUNT] = {0x2100, 0x0F00, 0x7A00, 0x8500, 0xE800, 0xF400};
    // A gun mounted the other way round: raw values fall to the right.
    const uint16_t mirrored[GUN_CAL_COUNT] = {0xF000, 0xF000, 0x8000, 0x8000, 0x1000, 0x1000};
    struct Case {
        const char* name;
        const uint16_t* calibration;
        int32_t width, height;
    };
    const Case cases[] = {
        {"default 640x480", kGunCalibrationDefault, 640, 480},
        {"default 1280x768", kGunCalibrationDefault, 1280, 768},
        {"default 320x240", kGunCalibrationDefault, 320, 240},
        {"skewed 640x480", skewed, 640, 480},
        {"mirrored 1280x768", mirrored, 1280, 768},
    };
    auto clamp = [](int32_t v, int32_t a, int32_t b) { return v < a ? a : (v > b ? b : v); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mapped low = Map(0, 0, c.calibration, c.width, c.height);
        const Mapped high = Map(0xFFFF, 0xFFFF, c.calibration, c.width, c.height);
        const int32_t minX = low.x < high.x ? low.x : high.x, maxX = low.x < high.x ? high.x : low.x;
        const int32_t minY = low.y < high.y ? low.y : high.y, maxY = low.y < high.y ? high.y : low.y;
        int misses = 0;
        const int32_t longest = c.width > c.height ? c.width : c.height;
        for (int32_t p = 0; p < longest; ++p) {
            const int32_t x = p < c.width ? p : c.width - 1;
            const int32_t y = p < c.height ? p : c.height - 1;
            const bool reachable = x >= minX && x <= maxX && y >= minY && y <= maxY;
            uint16_t rawX = 0, rawY = 0;
            const int exact = GunFromScreenSized(&rawX, &rawY, x, y, c.calibration, c.width, c.height);
            const Mapped m = Map(rawX, rawY, c.calibration, c.width, c.height);
            if (exact != (reachable ? 1 : 0) || m.x != clamp(x, minX, maxX) || m.y != clamp(y, minY, maxY)) ++misses;
        }
        EXPECT_EQ(misses, 0);
    }
    // The default calibration on 640 x 480 reaches rows 3 to 477 and every column.
    const Mapped low = Map(0, 0, kGunCalibrationDefault, 640, 480);
    const Mapped high = Map(0xFFFF, 0xFFFF, kGunCalibrationDefault, 640, 480);
    EXPECT_EQ(low.y, 3);
    EXPECT_EQ(high.y, 477);
    EXPECT_LT(low.x, 0);
    EXPECT_GE(high.x, 640);
}

TEST(GunMapTest, InverseOfAnUnreachablePixelIsTheNearest) {
    // A calibration that reaches only part of the screen: the left edge at
    // raw 0 maps to pixel 32, so pixels left of it are out of reach.
    const uint16_t narrow[GUN_CAL_COUNT] = {0x1000, 0x0000, 0x8000, 0x8000, 0xF000, 0xF000};
    uint16_t rawX = 0, rawY = 0;
    EXPECT_EQ(GunFromScreenSized(&rawX, &rawY, 5, 240, narrow, 640, 480), 0);
    EXPECT_EQ(rawX, 0);
    const Mapped m = Map(rawX, rawY, narrow, 640, 480);
    EXPECT_EQ(m.x, 32);
    EXPECT_EQ(m.y, 240);
}

}  // namespace
