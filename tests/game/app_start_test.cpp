// Start-up steps of the game application that need no window: the field of
// view scale for the screen and the seeding of the random generators.
#include <gtest/gtest.h>

#include <vector>

#include "framework/ko_timer.h"
#include "game/util/game_math.h"
#include "game/app_screen.h"
#include "game/my_app.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

int64_t g_FakeClock = 0;
int64_t FakeClock() { return g_FakeClock += 7919; }

std::vector<int32_t> Draws() {
    std::vector<int32_t> values;
    for (int i = 0; i < 16; ++i) values.push_back(xgRand(1u << 30));
    return values;
}

class AppStartTest : public testing::Test {
protected:
    void TearDown() override {
        KoClockSetSource(nullptr);
        xgResetRand();
        xggldFovScaleSet(1.0f);
        AppInitScreen(0, nullptr, 1, 640);
    }
};

TEST_F(AppStartTest, FovScaleFollowsTheScreen) {
    struct Row {
        int32_t mode;
        uint32_t base;
        float scale;
    };
    // 640 x 480 gives 1.0, 1280 x 768 gives 0.8.
    for (const Row& row : {Row{1, 640, 1.0f}, Row{7, 800, 0.8f}}) {
        ASSERT_EQ(AppInitScreen(0, nullptr, row.mode, row.base), 1);
        AppSetFovScale();
        EXPECT_FLOAT_EQ(xggldFovScaleGet(), row.scale) << "mode " << row.mode;
    }
}

TEST_F(AppStartTest, TwoStartsDrawDifferentSequencesAndResetStillRepeats) {
    xgResetRand();
    const std::vector<int32_t> reset = Draws();

    KoClockSetSource(FakeClock);
    g_FakeClock = 1000000;
    AppSeedRandom();
    const std::vector<int32_t> first = Draws();
    g_FakeClock = 5000000;
    AppSeedRandom();
    const std::vector<int32_t> second = Draws();
    EXPECT_NE(first, second);
    EXPECT_NE(first, reset);

    // Both generators took a seed, each its own reading.
    EXPECT_NE(xgSetRandState(0, 0), 0u);
    EXPECT_NE(xgSetRandfState(0, 0), 0u);
    // So did the game's two streams, again each its own reading.
    const uint64_t gameInt = RandSetIntState(0, 0);
    const uint64_t gameFloat = RandSetFloatState(0, 0);
    EXPECT_NE(gameInt, 0u);
    EXPECT_NE(gameFloat, 0u);

    xgResetRand();
    EXPECT_EQ(Draws(), reset);
}

}  // namespace
