/*
 * Runs the clock page on a controller against a software clock pinned to a chosen time, and checks
 * the date text it shows and the commands it asks of the clock. A test that pins a new time ticks
 * once so the page reads it, since a press steps the time the page last read. The clock's request
 * list is the evidence of what was set, so it is emptied before the presses that count.
 */
#include "testmode/tcl_clock_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system_clock.h"
#include "tests/support/tcl_record_draw.h"

namespace {

// The page on a controller, over the software clock stopped at a set time.
class ClockSettingTest : public testing::Test {
protected:
    void SetUp() override {
        clock_.Pin(At(2026, 3, 31, 12, 30, 15));
        PlatformSetSystemClock(&clock_);
        page_ = new TCL_CLOCK_SETTING_MENU;
        test_.Push(page_);
        test_.Tick(0);  // the enter tick: no press counts on a controller's first tick
        // Drops whatever opening the page asked for, so a test sees just its own requests.
        clock_.ClearRequests();
    }
    void TearDown() override {
        // The page goes first: its destructor still asks the installed clock for a hardware sync.
        // A test that has deleted the page leaves null here, which delete ignores.
        delete page_;
        PlatformSetSystemClock(nullptr);
    }

    static PlatformClockTime At(int year, int month, int day, int hour, int minute, int second) {
        PlatformClockTime time;
        time.year = year;
        time.month = month;
        time.day = day;
        time.hour = hour;
        time.minute = minute;
        time.second = second;
        return time;
    }
    // The cursor on the n-th clock line (0 YEAR ... 5 SECOND), then one TEST
    // press and its release.
    void Decide(int line) {
        page_->SetCursor(line);
        test_.Tick(kTclInputTest);
        // The release makes the next call's TEST a new press, and this tick also reads the clock
        // again after the change.
        test_.Tick(0);
    }

    TclRecordDraw draw_;
    PlatformSoftwareSystemClock clock_;
    TCL_TEST test_;
    TCL_CLOCK_SETTING_MENU* page_ = nullptr;
};

TEST_F(ClockSettingTest, ShowsTheClockReadAgainEveryTick) {
    EXPECT_STREQ(page_->GetDateText(), "2026/ 3/31(TUE) 12:30:15");
    clock_.Pin(At(2009, 11, 2, 7, 5, 9));
    test_.Tick(0);
    EXPECT_STREQ(page_->GetDateText(), "2009/11/ 2(MON) 07:05:09");
    draw_.Clear();
    test_.Draw(TCL_POINT(0, 0));
    const std::vector<std::string> texts = draw_.Texts();
    const std::vector<std::string> expected = {"CLOCK SETTING", "2009/11/ 2(MON) 07:05:09",
                                               "  YEAR",        "  MONTH",
                                               "  DAY",         "  HOUR",
                                               "  MINUTE",      "  SECOND",
                                               "->EXIT",        "SELECT WITH SERVICE AND PRESS TEST"};
    EXPECT_EQ(texts, expected);
}

// A press steps one field and sends the whole date, with no carry into the next field: 8:59:30
// becomes 8:0:30. A month step keeps the day when the new month has it (5 December to 5 January)
// and otherwise goes to day 1, as 31 March does. SECOND goes to 0 from any value, here from 37.
TEST_F(ClockSettingTest, EachLineSetsItsFieldOnTheClock) {
    struct Case {
        const char* name;
        PlatformClockTime now;
        int line;
        const char* command;
    } cases[] = {
        // The year byte 37 steps to 38, which stands for 2000.
        {"year 2037", At(2037, 6, 10, 12, 0, 0), 0, "date -s 2000.6.10-12:0:0"},
        {"year 2036", At(2036, 6, 10, 12, 0, 0), 0, "date -s 2037.6.10-12:0:0"},
        {"month on 31 March", At(2026, 3, 31, 12, 0, 5), 1, "date -s 2026.4.1-12:0:5"},
        {"month December", At(2026, 12, 5, 12, 0, 5), 1, "date -s 2026.1.5-12:0:5"},
        {"day 29 Feb, leap", At(2024, 2, 29, 12, 0, 0), 2, "date -s 2024.2.1-12:0:0"},
        {"day 28 Feb", At(2026, 2, 28, 12, 0, 0), 2, "date -s 2026.2.1-12:0:0"},
        {"day 30 June", At(2026, 6, 30, 12, 0, 0), 2, "date -s 2026.6.1-12:0:0"},
        {"day 31 July", At(2026, 7, 31, 12, 0, 0), 2, "date -s 2026.7.1-12:0:0"},
        {"day 30 July", At(2026, 7, 30, 12, 0, 0), 2, "date -s 2026.7.31-12:0:0"},
        {"hour 23", At(2026, 5, 5, 23, 10, 0), 3, "date -s 2026.5.5-0:10:0"},
        {"minute 59", At(2026, 5, 5, 8, 59, 30), 4, "date -s 2026.5.5-8:0:30"},
        {"second", At(2026, 5, 5, 8, 41, 37), 5, "date -s 2026.5.5-8:41:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.Pin(c.now);
        test_.Tick(0);
        clock_.ClearRequests();
        Decide(c.line);
        // Comparing the whole list also proves that press and release together sent a single
        // command.
        EXPECT_EQ(clock_.Requests(), std::vector<std::string>{c.command});
    }
}

TEST_F(ClockSettingTest, TheNewYearShowsAtTheNextTick) {
    clock_.Pin(At(2037, 1, 1, 0, 0, 0));
    test_.Tick(0);
    Decide(0);
    // The software clock carries out the date command, so the release tick inside Decide already
    // reads the year 2000.
    EXPECT_STREQ(page_->GetDateText(), "2000/ 1/ 1(SAT) 00:00:00");
}

// Later steps build on the time set by earlier ones, so the hours run 23, 0, 1, 2. The day stays 5
// when the hour passes midnight.
TEST_F(ClockSettingTest, HoldingTestStepsAtThePressAndThenOnTheRepeat) {
    clock_.Pin(At(2026, 5, 5, 22, 0, 0));
    test_.Tick(0);
    page_->SetCursor(3);  // HOUR
    clock_.ClearRequests();
    for (int frame = 1; frame <= 72; ++frame) test_.Tick(kTclInputTest);
    // The press, then hold counts 60, 66 and 72; the hour wraps from 23 to 0.
    EXPECT_EQ(clock_.Requests(), (std::vector<std::string>{"date -s 2026.5.5-23:0:0", "date -s 2026.5.5-0:0:0",
                                                           "date -s 2026.5.5-1:0:0", "date -s 2026.5.5-2:0:0"}));
}

TEST_F(ClockSettingTest, ServiceMovesTheCursorWithoutSettingAnything) {
    page_->SetCursor(0);
    test_.Tick(kTclInputService);
    test_.Tick(0);
    // GetCursor counts all lines, title and date included, while SetCursor above takes the clock
    // line's number: YEAR is 0 there and 2 here.
    EXPECT_EQ(page_->GetCursor(), 3);  // MONTH, the line below YEAR
    EXPECT_TRUE(clock_.Requests().empty());
}

TEST_F(ClockSettingTest, LeavingAndDestroyingEachSyncTheHardwareClock) {
    test_.Tick(kTclInputTest);  // on EXIT
    test_.Tick(0);
    EXPECT_EQ(test_.GetDepth(), 0);
    EXPECT_EQ(clock_.Requests(), std::vector<std::string>{"hwclock --systohc"});
    delete page_;
    // Keeps TearDown from deleting the page a second time.
    page_ = nullptr;
    EXPECT_EQ(clock_.Requests(), (std::vector<std::string>{"hwclock --systohc", "hwclock --systohc"}));
}

}  // namespace
