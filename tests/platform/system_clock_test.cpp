/*
 * Checks which dates and times count as valid, how the software clock behaves when pinned, set and
 * running, and which clock is installed for the process. Setting the software clock changes only
 * the time it reports and records the matching system command as text. The installed clock is
 * shared state, so the fixture resets it after each test.
 */
#include "platform/system_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Takes the full year and months from 1, unlike std::tm, which counts years from 1900 and months
// from 0.
PlatformClockTime Time(int year, int month, int day, int hour, int minute, int second) {
    PlatformClockTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

TEST(PlatformClockTime, ValidOnlyForRealDatesAndTimes) {
    struct Case {
        PlatformClockTime time;
        bool valid;
    } cases[] = {
        {Time(2024, 2, 29, 12, 0, 0), true},    {Time(2023, 2, 29, 12, 0, 0), false},
        {Time(2000, 2, 29, 0, 0, 0), true},     {Time(2026, 4, 31, 0, 0, 0), false},
        {Time(2026, 12, 31, 23, 59, 59), true}, {Time(2026, 13, 1, 0, 0, 0), false},
        {Time(2026, 0, 1, 0, 0, 0), false},     {Time(2026, 1, 0, 0, 0, 0), false},
        {Time(2026, 1, 1, 24, 0, 0), false},    {Time(2026, 1, 1, 0, 60, 0), false},
        {Time(2026, 1, 1, 0, 0, 60), false},    {Time(1969, 12, 31, 0, 0, 0), false},
        {Time(2037, 12, 31, 0, 0, 0), true},    {Time(2038, 1, 1, 0, 0, 0), false},
    };
    // 2000 is a leap year because 400 divides it. Years run from 1970 to 2037, and second 60 is
    // refused.
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformClockTimeIsValid(c.time), c.valid)
            << c.time.year << "-" << c.time.month << "-" << c.time.day << " " << c.time.hour << ":" << c.time.minute
            << ":" << c.time.second;
    }
}

class SoftwareClockTest : public testing::Test {
protected:
    // A test may have installed clock_, which dies with the fixture; null brings the software
    // clock back.
    void TearDown() override { PlatformSetSystemClock(nullptr); }
    PlatformSoftwareSystemClock clock_;
};

TEST_F(SoftwareClockTest, APinnedClockStandsAndMovesOnlyWhenSet) {
    clock_.Pin(Time(2026, 3, 31, 12, 30, 15));
    std::tm now = {};
    ASSERT_TRUE(clock_.Now(&now));
    EXPECT_EQ(now.tm_year + 1900, 2026);
    EXPECT_EQ(now.tm_mon + 1, 3);
    EXPECT_EQ(now.tm_mday, 31);
    // Pin gets no weekday, so the clock must work it out from the date.
    EXPECT_EQ(now.tm_wday, 2);  // a Tuesday
    EXPECT_EQ(now.tm_sec, 15);

    EXPECT_EQ(clock_.SetLocalTime(Time(2000, 4, 1, 9, 5, 0)), 0);
    ASSERT_TRUE(clock_.Now(&now));
    EXPECT_EQ(now.tm_year + 1900, 2000);
    EXPECT_EQ(now.tm_mon + 1, 4);
    EXPECT_EQ(now.tm_mday, 1);
    EXPECT_EQ(now.tm_hour, 9);
    EXPECT_EQ(now.tm_min, 5);
    EXPECT_EQ(clock_.SyncHardwareClock(), 0);
    // Requests keep their order and have no zero padding. Pin leaves no entry.
    EXPECT_EQ(clock_.Requests(), (std::vector<std::string>{"date -s 2000.4.1-9:5:0", "hwclock --systohc"}));
}

TEST_F(SoftwareClockTest, AnInvalidTimeIsRefusedAndNotRecorded) {
    clock_.Pin(Time(2026, 1, 10, 8, 0, 0));
    EXPECT_EQ(clock_.SetLocalTime(Time(2026, 2, 30, 8, 0, 0)), -1);
    EXPECT_TRUE(clock_.Requests().empty());
    std::tm now = {};
    ASSERT_TRUE(clock_.Now(&now));
    EXPECT_EQ(now.tm_mday, 10);
}

TEST_F(SoftwareClockTest, ARunningClockKeepsTheOffsetItWasSetTo) {
    // Unpinned, the clock runs on, so only the date is compared; 10:00 leaves 14 hours before it
    // changes.
    ASSERT_EQ(clock_.SetLocalTime(Time(2001, 6, 15, 10, 0, 0)), 0);
    std::tm now = {};
    ASSERT_TRUE(clock_.Now(&now));
    EXPECT_EQ(now.tm_year + 1900, 2001);
    EXPECT_EQ(now.tm_mon + 1, 6);
    EXPECT_EQ(now.tm_mday, 15);
    clock_.Unpin();
    ASSERT_TRUE(clock_.Now(&now));
    // Unpin drops the offset, and the host's present year shows again.
    EXPECT_GT(now.tm_year + 1900, 2001);
}

TEST_F(SoftwareClockTest, TheSoftwareClockIsInstalledUnlessAnotherIsSet) {
    EXPECT_EQ(PlatformGetSystemClock(), PlatformGetSoftwareSystemClock());
    PlatformSetSystemClock(&clock_);
    EXPECT_EQ(PlatformGetSystemClock(), &clock_);
    PlatformSetSystemClock(nullptr);
    EXPECT_EQ(PlatformGetSystemClock(), PlatformGetSoftwareSystemClock());
}

}  // namespace
