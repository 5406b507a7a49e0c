#pragma once

#include <ctime>
#include <string>
#include <vector>

// The machine's clock as the operator sets it: the local time of day, a new
// local time, and the copy of the system time into the hardware clock. The
// software backend (the default) runs its own clock from the host's and
// records every change; the real one sets the host's clock and runs
// "hwclock" and is installed only when board.def turns it on (REAL_CLOCK).

// A local date and time: full year, month 1 to 12, day 1 to 31.
struct PlatformClockTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Whether the fields name a real local date and time (1970 to 2037, the day
// within its month).
bool PlatformClockTimeIsValid(const PlatformClockTime& time);

class PlatformSystemClock {
public:
    virtual ~PlatformSystemClock() = default;
    // The local time now; false when it cannot be read.
    virtual bool Now(std::tm* local) = 0;
    // Sets the local time; 0, or -1 for an invalid date or a refusal.
    virtual int SetLocalTime(const PlatformClockTime& time) = 0;
    // Copies the system time into the hardware clock; 0, or -1 on failure.
    virtual int SyncHardwareClock() = 0;
};

// Runs from the host's time plus the offset the last SetLocalTime made (or
// stands at a pinned time); touches nothing on the host.
class PlatformSoftwareSystemClock : public PlatformSystemClock {
public:
    bool Now(std::tm* local) override;
    int SetLocalTime(const PlatformClockTime& time) override;
    int SyncHardwareClock() override;

    // Every change in order: "date -s <y>.<m>.<d>-<h>:<m>:<s>" (unpadded
    // numbers, as the shell command would be written) and "hwclock --systohc".
    const std::vector<std::string>& Requests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }
    // Stops the clock at a local time (tests); a later SetLocalTime moves the
    // stopped clock. Unpin runs it from the host's time again, offset 0.
    void Pin(const PlatformClockTime& time);
    void Unpin();

private:
    std::vector<std::string> m_Requests;
    bool m_Pinned = false;
    std::time_t m_PinnedTime = 0;
    std::time_t m_Offset = 0;
};

// Sets the host's clock (clock_settime) and runs "hwclock --systohc" from an
// argument vector.
class PlatformRealSystemClock : public PlatformSystemClock {
public:
    bool Now(std::tm* local) override;
    int SetLocalTime(const PlatformClockTime& time) override;
    int SyncHardwareClock() override;
};

// The installed clock: the software one unless another was set (null sets
// the software one back).
PlatformSystemClock* PlatformGetSystemClock();
void PlatformSetSystemClock(PlatformSystemClock* clock);
PlatformSoftwareSystemClock* PlatformGetSoftwareSystemClock();
