#include "framework/ko_init.h"

#include <gtest/gtest.h>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"

namespace {

int64_t g_Now = 0;
int64_t FakeClock() { return g_Now; }
void IgnoreText(const char*) {}

class InitTest : public testing::Test {
protected:
    void SetUp() override { KoClockSetSource(FakeClock); }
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

}  // namespace
