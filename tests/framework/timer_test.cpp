/*
 * Checks the two-channel microsecond timer: clock source, elapsed times, resets and unit
 * conversions. TimerTest puts a hand-driven clock under the timer and collects printed text, so
 * its results are exact, while TimerClockTest brackets the real monotonic clock between readings.
 * The clock source is global: it has to be set before the channels take their start marks, and
 * given back for later tests.
 */
#include "framework/ko_timer.h"

#include <ctime>

#include <string>

#include <gtest/gtest.h>

#include "framework/ko_print.h"

namespace {

// Microseconds. Stands still until a test assigns a new value.
int64_t g_Now = 0;
int64_t FakeClock() { return g_Now; }

std::string g_Printed;
void CollectPrint(const char* text) { g_Printed += text; }

// Runs on a clock the test drives.
class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        g_Now = 1000000;
        // Set before KoTimerInit, so that both channels take 1000000 as their start mark; the
        // checks against 5000 - 1000000 rely on it.
        KoClockSetSource(FakeClock);
        KoDebugInit();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(CollectPrint);
        g_Printed.clear();
        KoTimerInit(0);
        KoTimerInit(1);
    }
    void TearDown() override {
        // Null brings back the monotonic clock; otherwise a later TimerClockTest would run on the
        // frozen g_Now.
        KoClockSetSource(nullptr);
        KoDebugInit();
    }
};

int64_t MonotonicUsec() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so a 32-bit tv_sec could not overflow. Nanoseconds are cut: 1 s
    // and 1999 ns give 1000001.
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

TEST(TimerClockTest, ClockIsTheMonotonicClockInMicroseconds) {
    const int64_t before = MonotonicUsec();
    // A monotonic clock does not step back, so this reading lies between its neighbours however
    // long the thread is interrupted.
    const int64_t clock = KoClockUsec();
    const int64_t after = MonotonicUsec();
    EXPECT_GE(clock, before);
    EXPECT_LE(clock, after);

    ASSERT_EQ(KoTimerInit(1), 1);
    const int64_t elapsed = KoTimerGetElapsed1();
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 1000000);  // "a few microseconds", with room for a slow machine
}

TEST_F(TimerTest, InjectedClockDrivesElapsedAndNullRestoresTheMonotonicClock) {
    EXPECT_EQ(KoClockUsec(), 1000000);
    EXPECT_EQ(KoTimerGetElapsed(), 0);
    g_Now += 2500000;
    EXPECT_EQ(KoTimerGetElapsed(), 2500000);
    EXPECT_EQ(KoTimerTicksToMsec(KoTimerGetElapsed()), 2500u);

    KoClockSetSource(nullptr);
    const int64_t before = MonotonicUsec();
    const int64_t clock = KoClockUsec();
    EXPECT_GE(clock, before);
    EXPECT_LE(clock, MonotonicUsec());
}

TEST_F(TimerTest, SleepUntilReturnsAtOnceWithAnInjectedClock) {
    // The injected clock moves only when read; a sleep on it would never end.
    KoClockSleepUntil(g_Now + 60 * int64_t{1000000});
    EXPECT_EQ(KoClockUsec(), 1000000);
}

TEST(TimerClockTest, SleepUntilWaitsForTheDeadline) {
    const int64_t deadline = KoClockUsec() + 2000;
    KoClockSleepUntil(deadline);
    EXPECT_GE(KoClockUsec(), deadline);
    KoClockSleepUntil(deadline - 1000000);  // already past: returns at once
}

TEST_F(TimerTest, ChannelsAreIndependent) {
    g_Now = 100;
    EXPECT_EQ(KoTimerInit0(), 1);
    g_Now = 300;
    EXPECT_EQ(KoTimerInit1(), 1);
    // Channel 0 began at 100 and channel 1 at 300, so they read 900 and 700. The calls without a
    // channel number use channel 0.
    g_Now = 1000;
    EXPECT_EQ(KoTimerGetElapsed(), 900);
    EXPECT_EQ(KoTimerGetElapsed1(), 700);
    EXPECT_EQ(KoTimerGetElapsedCh(0), 900);
    EXPECT_EQ(KoTimerGetElapsedCh(1), 700);

    // Reset returns the clock value, not the elapsed time, and moves the mark of its own channel
    // alone.
    EXPECT_EQ(KoTimerReset(), 1000);
    EXPECT_EQ(KoTimerGetElapsed(), 0);
    EXPECT_EQ(KoTimerGetElapsed1(), 700);
    g_Now = 1500;
    EXPECT_EQ(KoTimerReset1(), 1500);
    EXPECT_EQ(KoTimerGetElapsed(), 500);
    EXPECT_EQ(KoTimerGetElapsed1(), 0);

    g_Now = 2000;
    EXPECT_EQ(KoTimerResetCh(0), 2000);
    // Marking restarts channel 1 at 2000, the same moment as channel 0, so both read 10 at 2010.
    KoTimerMark(1);
    g_Now = 2010;
    EXPECT_EQ(KoTimerGetElapsed(), 10);
    EXPECT_EQ(KoTimerGetElapsed1(), 10);
    EXPECT_TRUE(g_Printed.empty());
}

TEST_F(TimerTest, InvalidChannelIsRefused) {
    g_Now = 5000;
    // A refused reset still returns the clock, but prints a message and moves no mark.
    EXPECT_EQ(KoTimerResetCh(2), 5000);
    EXPECT_EQ(g_Printed, "00000000/invalid ch\n");
    // Gives -995000: elapsed time is signed and not clamped at 0. A mark moved by the refused
    // reset would give 0 instead.
    EXPECT_EQ(KoTimerGetElapsed(), 5000 - 1000000);  // both marks still at the start
    EXPECT_EQ(KoTimerGetElapsed1(), 5000 - 1000000);

    g_Printed.clear();
    // Mark and init refuse a bad channel without printing, unlike reset.
    KoTimerMark(7);
    EXPECT_EQ(KoTimerInit(2), 0);
    EXPECT_EQ(KoTimerInit(0xFFFFFFFFu), 0);
    EXPECT_TRUE(g_Printed.empty());
    EXPECT_EQ(KoTimerGetElapsed(), 5000 - 1000000);
    EXPECT_EQ(KoTimerGetElapsedCh(2), 0);
    // The fallback rate is 1 and not 0, so a conversion can still divide by it.
    EXPECT_EQ(KoTimerGetRateCh(2), 1u);
}

TEST_F(TimerTest, Conversions) {
    EXPECT_EQ(KoTimerGetRate(), 1000000u);
    EXPECT_EQ(KoTimerGetRate1(), 1000000u);
    EXPECT_EQ(KoTimerGetRateCh(1), 1000000u);

    struct Row {
        const char* name;
        uint64_t got;
        uint64_t want;
    };
    // Milliseconds are ticks * 1000 / rate: 2500999 ticks at rate 1000000 are cut to 2500, and 5
    // ticks at rate 1 make 5000. In the wrapping rows, 2^63 * 1000000 and 2^62 * 1000 are
    // multiples of 2^64, so both products become 0.
    const Row rows[] = {
        {"TicksToMsec", KoTimerTicksToMsec(2500000), 2500},
        {"TicksToMsec rounds down", KoTimerTicksToMsec(2500999), 2500},
        {"TicksToUsec", KoTimerTicksToUsec(2500000), 2500000},
        {"TicksToMsec1", KoTimerTicksToMsec1(16667), 16},
        {"TicksToUsec1", KoTimerTicksToUsec1(16667), 16667},
        {"TicksToMsecCh", KoTimerTicksToMsecCh(0, 3000), 3},
        {"TicksToUsecCh", KoTimerTicksToUsecCh(1, 3000), 3000},
        {"MsecToTicks", KoTimerMsecToTicks(2500), 2500000},
        {"UsecToTicks", KoTimerUsecToTicks(42), 42},
        {"MsecToTicks1", KoTimerMsecToTicks1(1), 1000},
        {"UsecToTicks1", KoTimerUsecToTicks1(7), 7},
        {"MsecToTicksCh", KoTimerMsecToTicksCh(1, 2), 2000},
        {"UsecToTicksCh", KoTimerUsecToTicksCh(0, 9), 9},
        // A channel above 1 converts at rate 1.
        {"TicksToMsecCh invalid", KoTimerTicksToMsecCh(2, 5), 5000},
        {"TicksToUsecCh invalid", KoTimerTicksToUsecCh(2, 5), 5000000},
        {"MsecToTicksCh invalid", KoTimerMsecToTicksCh(2, 5000), 5},
        {"UsecToTicksCh invalid", KoTimerUsecToTicksCh(2, 5000000), 5},
        // Multiply first, modulo 2^64, then divide.
        {"TicksToUsec wraps", KoTimerTicksToUsec(uint64_t{1} << 63), 0},
        {"TicksToMsec wraps", KoTimerTicksToMsec(uint64_t{1} << 62), ((uint64_t{1} << 62) * 1000) / 1000000},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.name;

    // Second argument minus the first, so the result is negative when the first is later.
    EXPECT_EQ(KoTimerDiff(5, 3), -2);
    EXPECT_EQ(KoTimerDiff(3, 5), 2);
    // The true difference is 2^64 - 1, which reads as -1 in 64 signed bits.
    EXPECT_EQ(KoTimerDiff(INT64_MIN, INT64_MAX), -1);  // wraps
}

}  // namespace
