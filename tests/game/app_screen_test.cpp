/*
 * Checks the table of screen modes: the sizes each mode gives, the buffer height worked out from a
 * base width, the mark left by a mode change and the refusal of unknown modes. The current mode,
 * base width and mark are shared by the whole process, so each test sets its own start and the
 * fixture restores a common one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/app_screen.h"

namespace {

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Screen and window differ in modes 0 and 9 only: mode 9 shows 1280 x 768 in a window of 1280 x
// 960. As an example of the buffer height, mode 6 at base 800 gives 800 x 720 / 1280 = 450.
struct ModeRow {
    int32_t mode;
    int32_t screenWidth, screenHeight;
    int32_t windowWidth, windowHeight;
    uint32_t bufferHeight640, bufferHeight800;  // buffer heights at base widths 640 and 800
};

// Buffer height = base width x screen height / screen width, truncated.
const ModeRow kModes[] = {
    {0, 320, 240, 640, 480, 480, 600},   {1, 640, 480, 640, 480, 480, 600},      {2, 1280, 480, 1280, 480, 240, 300},
    {3, 800, 600, 800, 600, 480, 600},   {4, 1024, 768, 1024, 768, 480, 600},    {5, 2048, 768, 2048, 768, 240, 300},
    {6, 1280, 720, 1280, 720, 360, 450}, {7, 1280, 768, 1280, 768, 384, 480},    {8, 2560, 768, 2560, 768, 192, 240},
    {9, 1280, 768, 1280, 960, 384, 480}, {10, 1280, 1024, 1280, 1024, 512, 640}, {11, 1400, 1050, 1400, 1050, 480, 600},
};

class AppScreenTest : public testing::Test {
protected:
    void TearDown() override {
        AppInitScreen(0, nullptr, 1, 640);
        // Taking the mark clears it, so a change left by one test cannot show up in the next.
        AppTakeScreenModeChange();
    }
};

TEST_F(AppScreenTest, EveryModeGivesItsSizesAndBufferSizes) {
    for (const ModeRow& row : kModes) {
        SCOPED_TRACE(row.mode);
        int32_t w = -1, h = -1;
        EXPECT_EQ(AppGetScreenSizeOf(&w, &h, row.mode), 1);
        EXPECT_EQ(w, row.screenWidth);
        EXPECT_EQ(h, row.screenHeight);

        for (uint32_t base : {640u, 800u}) {
            ASSERT_EQ(AppInitScreen(0, nullptr, row.mode, base), 1);
            EXPECT_TRUE(AppIsScreenConfigured());
            EXPECT_EQ(AppGetScreenMode(), row.mode);
            AppGetScreenSize(&w, &h);
            EXPECT_EQ(w, row.screenWidth);
            EXPECT_EQ(h, row.screenHeight);
            AppGetWindowSize(&w, &h);
            EXPECT_EQ(w, row.windowWidth);
            EXPECT_EQ(h, row.windowHeight);
            uint32_t bw = 0, bh = 0;
            AppGetBufferSize(&bw, &bh);
            EXPECT_EQ(bw, base);
            EXPECT_EQ(bh, base == 640 ? row.bufferHeight640 : row.bufferHeight800);
            // Only the two 1280 x 768 modes count as wide; 1280 x 720 and the double-width modes
            // do not.
            EXPECT_EQ(AppIsWideScreen(), row.mode == 7 || row.mode == 9);
        }
    }
}

TEST_F(AppScreenTest, ModeChangeIsMarkedOnceAndOnlyForAnotherMode) {
    AppInitScreen(0, nullptr, 7, 800);
    EXPECT_EQ(AppTakeScreenModeChange(), 0);
    EXPECT_EQ(AppSetScreenMode(7), 7);
    EXPECT_EQ(AppTakeScreenModeChange(), 0);
    EXPECT_EQ(AppSetScreenMode(9), 9);
    EXPECT_EQ(AppTakeScreenModeChange(), 1);
    EXPECT_EQ(AppTakeScreenModeChange(), 0);
    int32_t w = 0, h = 0;
    AppGetWindowSize(&w, &h);
    // Modes 7 and 9 share their screen size, so the window height is what tells them apart.
    EXPECT_EQ(h, 960);
}

TEST_F(AppScreenTest, ModesOutsideTheTableAreRefused) {
    AppInitScreen(0, nullptr, 7, 800);
    CaptureStderr();
    // A refused set returns the mode still in force. The table ends at 11, so 12 is the first mode
    // past it.
    EXPECT_EQ(AppSetScreenMode(12), 7);
    EXPECT_EQ(AppSetScreenMode(-1), 7);
    EXPECT_EQ(AppInitScreen(0, nullptr, 99, 640), 0);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("screen mode 12 refused"));
    EXPECT_EQ(AppTakeScreenModeChange(), 0);
    EXPECT_EQ(AppGetScreenMode(), 7);
    uint32_t bw = 0, bh = 0;
    AppGetBufferSize(&bw, &bh);
    // The refused init asked for base 640; 800 shows that it changed nothing.
    EXPECT_EQ(bw, 800u);

    int32_t w = -1, h = -1;
    EXPECT_EQ(AppGetScreenSizeOf(&w, &h, 12), 0);
    // The size query, by contrast, does write on refusal: both outputs go from -1 to 0.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

}  // namespace
