/*
 * Serves the program's clock from two implementations and one switch between them. g_Clock holds
 * the installed clock, with null standing for g_SoftwareClock; it is not owned here, so a clock
 * given to PlatformSetSystemClock must live until it is replaced. Both SetLocalTime methods
 * validate, convert through ToTimeT and only then act, so a refused date leaves the clock as it
 * was and, in the software one, leaves no request behind.
 */
#include "platform/system_clock.h"

#include <cstdio>

#include "platform/process_run.h"

namespace {

PlatformSoftwareSystemClock g_SoftwareClock;
PlatformSystemClock* g_Clock = nullptr;

// Between 1970 and 2037 the only century year is 2000, which the 400 rule makes a leap year.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, since it indexes kDays; PlatformClockTimeIsValid tests it
    // before it calls here.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The time_t of a valid local time; -1 when mktime cannot place it.
std::time_t ToTimeT(const PlatformClockTime& time) {
    std::tm fields = {};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    // -1 lets mktime work out whether daylight saving applies on that date; 0 would place summer
    // times an hour off.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

}  // namespace

bool PlatformClockTimeIsValid(const PlatformClockTime& time) {
    // The upper year keeps times inside a signed 32-bit time_t, which runs out in January 2038.
    if (time.year < 1970 || time.year > 2037 || time.month < 1 || time.month > 12) return false;
    if (time.day < 1 || time.day > DaysInMonth(time.year, time.month)) return false;
    return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
           time.second <= 59;
}

bool PlatformSoftwareSystemClock::Now(std::tm* local) {
    const std::time_t now = m_Pinned ? m_PinnedTime : std::time(nullptr) + m_Offset;
    return localtime_r(&now, local) != nullptr;
}

int PlatformSoftwareSystemClock::SetLocalTime(const PlatformClockTime& time) {
    if (!PlatformClockTimeIsValid(time)) return -1;
    const std::time_t target = ToTimeT(time);
    if (target == static_cast<std::time_t>(-1)) return -1;
    char text[96];
    std::snprintf(text, sizeof text, "date -s %d.%d.%d-%d:%d:%d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    m_Requests.emplace_back(text);
    if (m_Pinned) {
        // A pinned clock jumps to the new time and stays stopped; m_Offset is not touched.
        m_PinnedTime = target;
    } else {
        // Keeps the distance to the host's clock, not the time itself, so the clock goes on
        // running: host 1000 and target 4600 give 3600, and ten seconds later Now reads 1010 +
        // 3600 = 4610.
        m_Offset = target - std::time(nullptr);
    }
    return 0;
}

int PlatformSoftwareSystemClock::SyncHardwareClock() {
    m_Requests.emplace_back("hwclock --systohc");
    return 0;
}

void PlatformSoftwareSystemClock::Pin(const PlatformClockTime& time) {
    m_Pinned = true;
    m_PinnedTime = ToTimeT(time);
}

void PlatformSoftwareSystemClock::Unpin() {
    m_Pinned = false;
    // Also drops an offset made before Pin, so the clock does not go back to an earlier
    // SetLocalTime.
    m_Offset = 0;
}

bool PlatformRealSystemClock::Now(std::tm* local) {
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, local) != nullptr;
}

int PlatformRealSystemClock::SetLocalTime(const PlatformClockTime& time) {
    if (!PlatformClockTimeIsValid(time)) return -1;
    const std::time_t target = ToTimeT(time);
    if (target == static_cast<std::time_t>(-1)) return -1;
    timespec value = {};
    value.tv_sec = target;
    // The host refuses this to a process without the privilege to set the clock, which comes back
    // as -1.
    return clock_settime(CLOCK_REALTIME, &value) == 0 ? 0 : -1;
}

int PlatformRealSystemClock::SyncHardwareClock() {
    const char* const argv[] = {"hwclock", "--systohc", nullptr};
    return PlatformRunProgram(argv) == 0 ? 0 : -1;
}

PlatformSystemClock* PlatformGetSystemClock() { return g_Clock ? g_Clock : &g_SoftwareClock; }
void PlatformSetSystemClock(PlatformSystemClock* clock) { g_Clock = clock; }
PlatformSoftwareSystemClock* PlatformGetSoftwareSystemClock() { return &g_SoftwareClock; }
