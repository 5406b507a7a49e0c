#include "framework/ko_init.h"

#include <gtest/gtest.h>

#include "framework/ko_graphics_hooks.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "graphics/xg_math.h"
#include "graphics/xg_error.h"
#include "graphics/xg_framework_hooks.h"

namespace {

int64_t g_Now = 0;
int64_t FakeClock() { return g_Now; }
void IgnoreText(const char*) {}

class InitTest : public testing::Test {
protected:
    // The graphics library's hooks, as every graphics application installs them.
    void SetUp() override {
        xgInstallFrameworkHooks();
        KoClockSetSource(FakeClock);
    }
    void TearDown() override {
        KoClockSetSource(nullptr);
        KoDebugInit();
    }
};

TEST_F(InitTest, InitResetsDebugSettingsAndStartsChannel1Only) {
    int user = 0;
    KoDebugSetLevel(0);
    KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
    KoDebugSetCallback(IgnoreText);
    KoDebugSetUserData(&user);
    g_Now = 10;
    KoTimerInit(0);
    g_Now = 500;

    EXPECT_EQ(KoInit(), 1);

    EXPECT_EQ(KoDebugGetLevel(), 2);
    EXPECT_EQ(KoDebugGetOutput(), KO_DEBUG_OUTPUT_STDERR);
    EXPECT_EQ(KoDebugGetCallback(), nullptr);
    EXPECT_EQ(KoDebugGetUserData(), nullptr);

    EXPECT_EQ(KoTimerGetRate1(), 1000000u);
    EXPECT_EQ(KoTimerGetElapsed1(), 0);
    EXPECT_EQ(KoTimerGetElapsed(), 490);  // channel 0 is the game's to start
    g_Now = 16667 + 500;
    EXPECT_EQ(KoTimerGetElapsed1(), 16667);
}

TEST_F(InitTest, TerminateLeavesSettingsAsTheyAre) {
    ASSERT_EQ(KoInit(), 1);
    KoDebugSetLevel(3);
    EXPECT_EQ(KoTerminate(), 1);
    EXPECT_EQ(KoDebugGetLevel(), 3);
    EXPECT_EQ(KoDebugGetOutput(), KO_DEBUG_OUTPUT_STDERR);
}

void IgnoreReport(int32_t, int32_t) {}

TEST_F(InitTest, SetsUpTheGraphicsErrorTableBeforeTheDebugPrintHook) {
    xgSetErrorHandler(IgnoreReport);
    xgSetPrintHook(nullptr);
    xgClearErrorBuckets();

    ASSERT_EQ(KoInit(), 1);

    // The table's set-up clears the hook; the debug set-up after it installs
    // the framework's, so the hook is there only when the order is right.
    EXPECT_EQ(xgGetPrintHook(), &KoDebugPrintHook);
    EXPECT_EQ(xgGetErrorHandler(), nullptr);
    EXPECT_STREQ(xgGetErrorCodeMessage(29), "POF0 is not found.");
    EXPECT_EQ(xgGetErrorCodeLevel(), 3);
}

TEST_F(InitTest, InitResetsTheGraphicsRandomGenerators) {
    xgSetRandState(123, 456);
    xgSetRandfState(789, 1);
    xgRand(10);
    xgRandf(1.0f);

    ASSERT_EQ(KoInit(), 1);

    // Both states are back at 0: the first draws use h = 0.
    EXPECT_EQ(xgRand(1000), 0);
    EXPECT_EQ(xgRandf(1.0f), 0.0f);
    EXPECT_EQ(xgSetRandState(0, 0), 1u);
    EXPECT_EQ(xgSetRandfState(0, 0), 1u);
}

TEST_F(InitTest, WithoutTheGraphicsHooksLeavesTheGraphicsStateAlone) {
    KoSetGraphicsHooks(nullptr);
    xgSetPrintHook(nullptr);
    xgSetRandState(123, 456);
    const int32_t before = xgRand(1000000);
    xgSetRandState(123, 456);

    ASSERT_EQ(KoInit(), 1);

    EXPECT_EQ(xgGetPrintHook(), nullptr);
    EXPECT_EQ(xgRand(1000000), before);
    EXPECT_EQ(KoDebugGetLevel(), 2);  // the framework's own part still runs
    xgInstallFrameworkHooks();
}

}  // namespace
