/*
 * Shows the machine's clock and steps it one field at a time. On each tick the menu first
 * refreshes its field bytes and date text from the system clock, then hands the tick to its lines.
 * A line that is decided steps its byte and sends a complete new time back to the clock. The bytes
 * are thus only a copy of the clock, replaced at the next successful read.
 */
#include "testmode/tcl_clock_setting.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "platform/system_clock.h"

namespace {

const char* const kWeekdays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A day past the month's end starts the month again, as the cabinet did:
// February above 29 (28 outside leap years), the 31st of a 30-day month.
int CorrectDay(int year, int month, int day) {
    // Changing the month or year can trigger this as well as the day: stepping from 31 March to
    // April gives 1 April.
    if (month == 2 && day > (IsLeapYear(year) ? 29 : 28)) return 1;
    if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31) return 1;
    return day;
}

}  // namespace

void TCL_CLOCK_SETTING_INTEGER_ITEM::OnTick(uint32_t flags) {
    // The cursor flag is stored before the test below, so a line that loses the cursor still
    // learns of it.
    StoreCursorFlag(flags);
    if (!(flags & kTclFlagCursor)) return;
    // TEST is looked at first, so it wins when an up or down flag comes in the same tick.
    if (flags & (kTclInputTest << 16)) {
        OnDecide();
    } else if (flags & kTclFlagUp) {
        OnUp();
    } else if (flags & kTclFlagDown) {
        OnDown();
    }
}

void TCL_CLOCK_SETTING_INTEGER_ITEM::Increment() {
    PlatformSystemClock* clock = PlatformGetSystemClock();
    std::tm now = {};
    // The time is read before the step, and the fields not being edited are sent back from this
    // reading. If it fails, the byte still steps but the clock is not set.
    const bool known = clock->Now(&now);
    TCL_INTEGER_ITEM::Increment();
    if (!known) return;
    const int v = GetValue();
    const char* text = GetLabel();
    PlatformClockTime time;
    time.year = now.tm_year + 1900;
    time.month = now.tm_mon + 1;
    time.day = now.tm_mday;
    time.hour = now.tm_hour;
    time.minute = now.tm_min;
    time.second = now.tm_sec;
    // The label text picks the field, so a renamed label must keep its key word or the step
    // changes nothing.
    if (std::strstr(text, "YEAR")) {
        // The line itself counts to 50, but the years sent end at 2037: a step from 37 gives 38,
        // which is sent as 2000.
        time.year = v < 38 ? 2000 + v : 2000;
    } else if (std::strstr(text, "MONTH")) {
        time.month = v;
    } else if (std::strstr(text, "DAY")) {
        time.day = v;
    } else if (std::strstr(text, "HOUR")) {
        time.hour = v;
    } else if (std::strstr(text, "MINUTE")) {
        time.minute = v;
    } else if (std::strstr(text, "SECOND")) {
        // The stepped value is ignored.
        time.second = 0;
    }
    time.day = CorrectDay(time.year, time.month, time.day);
    // A refused time leaves the clock as it was; the next tick shows it.
    clock->SetLocalTime(time);
}

TCL_CLOCK_SETTING_MENU::TCL_CLOCK_SETTING_MENU()
    : title_("CLOCK SETTING"),
      date_("", dateText_),
      yearLine_("YEAR", &year_, 0, 50),
      monthLine_("MONTH", &month_, 1, 12),
      dayLine_("DAY", &day_, 1, 31),
      hourLine_("HOUR", &hour_, 0, 23),
      minuteLine_("MINUTE", &minute_, 0, 59),
      secondLine_("SECOND", &second_, 0, 59),
      exit_("EXIT", nullptr),
      guide_("SELECT WITH SERVICE AND PRESS TEST", 0) {
    for (TCL_ITEM* item : std::initializer_list<TCL_ITEM*>{&title_, &date_, &yearLine_, &monthLine_, &dayLine_,
                                                           &hourLine_, &minuteLine_, &secondLine_, &exit_, &guide_}) {
        AddItem(item);
    }
    SetCursor(-1);
}

TCL_CLOCK_SETTING_MENU::~TCL_CLOCK_SETTING_MENU() { PlatformGetSystemClock()->SyncHardwareClock(); }

void TCL_CLOCK_SETTING_MENU::OnTick(uint32_t flags) {
    std::tm now = {};
    // Refreshing comes before the base tick so that a line steps the current time and not last
    // tick's. When the read fails, the previous values and text stay.
    if (PlatformGetSystemClock()->Now(&now)) {
        year_ = static_cast<uint8_t>(now.tm_year + 1900 - 2000);
        month_ = static_cast<uint8_t>(now.tm_mon + 1);
        day_ = static_cast<uint8_t>(now.tm_mday);
        hour_ = static_cast<uint8_t>(now.tm_hour);
        minute_ = static_cast<uint8_t>(now.tm_min);
        second_ = static_cast<uint8_t>(now.tm_sec);
        weekday_ = static_cast<uint8_t>(now.tm_wday);
        std::snprintf(dateText_, sizeof dateText_, "%4d/%2d/%2d(%s) %02d:%02d:%02d", 2000 + year_, month_, day_,
                      kWeekdays[weekday_ % 7], hour_, minute_, second_);
    }
    TCL_MENU::OnTick(flags);
}

void TCL_CLOCK_SETTING_MENU::OnExit() { PlatformGetSystemClock()->SyncHardwareClock(); }
