/*
 * Reads a monotonic microsecond clock, or a replacement function when one is installed, and
 * measures time against two global start marks. Elapsed time is the clock minus a channel's mark,
 * and conversions scale by that channel's rate. The functions for a fixed channel either touch its
 * entry directly or pass 0 or 1 to the form that takes a channel, which is where the range is
 * checked.
 */
#include "framework/ko_timer.h"

#include <cerrno>
#include <ctime>

#include <atomic>

#include "framework/ko_print.h"

namespace {

constexpr uint32_t kChannelCount = 2;
constexpr uint64_t kDefaultRate = 1000000;

struct TimerChannel {
    // Set before KoTimerInit too, so that a conversion on a channel that was
    // never started cannot divide by zero.
    uint64_t rate = kDefaultRate;
    int64_t start = 0;
};

TimerChannel g_Channels[kChannelCount];
// Atomic because the clock may be read from several threads; relaxed order is enough, since just
// the pointer itself is passed on.
std::atomic<KoClockSource> g_ClockSource{nullptr};

}  // namespace

int64_t KoClockUsec() {
    if (KoClockSource source = g_ClockSource.load(std::memory_order_relaxed)) return source();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before the multiplication, and nanoseconds are cut, not rounded: 5 s and
    // 250,999 ns give 5,000,250.
    return static_cast<int64_t>(now.tv_sec) * 1000000 + static_cast<int64_t>(now.tv_nsec) / 1000;
}

void KoClockSleepUntil(int64_t clockUsec) {
    // A clock the test drives moves only when read: nothing to sleep for.
    if (g_ClockSource.load(std::memory_order_relaxed)) return;
    // Also keeps the remainder below from going negative, which would be an invalid tv_nsec.
    if (clockUsec <= 0) return;
    timespec deadline;
    deadline.tv_sec = static_cast<time_t>(clockUsec / 1000000);
    // For 2,500,000 the deadline is 2 s and 500,000,000 ns.
    deadline.tv_nsec = static_cast<long>(clockUsec % 1000000) * 1000;
    // The deadline is absolute, so a sleep cut short by a signal resumes towards the same instant
    // instead of starting over. Other errors end the loop.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void KoClockSetSource(KoClockSource source) { g_ClockSource.store(source, std::memory_order_relaxed); }

int KoTimerInit(uint32_t channel) {
    if (channel >= kChannelCount) return 0;
    g_Channels[channel].rate = kDefaultRate;
    g_Channels[channel].start = KoClockUsec();
    return 1;
}

int KoTimerInit0() { return KoTimerInit(0); }
int KoTimerInit1() { return KoTimerInit(1); }

int64_t KoTimerReset() { return g_Channels[0].start = KoClockUsec(); }
int64_t KoTimerReset1() { return g_Channels[1].start = KoClockUsec(); }

int64_t KoTimerResetCh(uint32_t channel) {
    // Read before the range check because a bad channel still returns the time.
    const int64_t now = KoClockUsec();
    if (channel >= kChannelCount) {
        KoPrintWarning("invalid ch");
        return now;
    }
    g_Channels[channel].start = now;
    return now;
}

void KoTimerMark(uint32_t channel) {
    if (channel >= kChannelCount) return;
    g_Channels[channel].start = KoClockUsec();
}

int64_t KoTimerGetElapsed() { return KoClockUsec() - g_Channels[0].start; }
int64_t KoTimerGetElapsed1() { return KoClockUsec() - g_Channels[1].start; }

int64_t KoTimerGetElapsedCh(uint32_t channel) {
    if (channel >= kChannelCount) return 0;
    return KoClockUsec() - g_Channels[channel].start;
}

uint64_t KoTimerGetRate() { return g_Channels[0].rate; }
uint64_t KoTimerGetRate1() { return g_Channels[1].rate; }

uint64_t KoTimerGetRateCh(uint32_t channel) {
    // A rate of 1 rather than 0 keeps the divisions below defined for a bad channel.
    if (channel >= kChannelCount) return 1;
    return g_Channels[channel].rate;
}

// Division truncates: at the default rate 1,500 ticks are 1 msec, and 999 ticks are 0.
uint64_t KoTimerTicksToMsecCh(uint32_t channel, uint64_t ticks) { return ticks * 1000 / KoTimerGetRateCh(channel); }
uint64_t KoTimerTicksToUsecCh(uint32_t channel, uint64_t ticks) { return ticks * 1000000 / KoTimerGetRateCh(channel); }
uint64_t KoTimerMsecToTicksCh(uint32_t channel, uint64_t msec) { return msec * KoTimerGetRateCh(channel) / 1000; }
uint64_t KoTimerUsecToTicksCh(uint32_t channel, uint64_t usec) { return usec * KoTimerGetRateCh(channel) / 1000000; }

uint64_t KoTimerTicksToMsec(uint64_t ticks) { return KoTimerTicksToMsecCh(0, ticks); }
uint64_t KoTimerTicksToUsec(uint64_t ticks) { return KoTimerTicksToUsecCh(0, ticks); }
uint64_t KoTimerTicksToMsec1(uint64_t ticks) { return KoTimerTicksToMsecCh(1, ticks); }
uint64_t KoTimerTicksToUsec1(uint64_t ticks) { return KoTimerTicksToUsecCh(1, ticks); }
uint64_t KoTimerMsecToTicks(uint64_t msec) { return KoTimerMsecToTicksCh(0, msec); }
uint64_t KoTimerUsecToTicks(uint64_t usec) { return KoTimerUsecToTicksCh(0, usec); }
uint64_t KoTimerMsecToTicks1(uint64_t msec) { return KoTimerMsecToTicksCh(1, msec); }
uint64_t KoTimerUsecToTicks1(uint64_t usec) { return KoTimerUsecToTicksCh(1, usec); }

// In unsigned arithmetic: the 64-bit difference wraps rather than overflows.
int64_t KoTimerDiff(int64_t a, int64_t b) {
    // Converting back to signed restores the sign: a = 100 and b = 40 give -60.
    return static_cast<int64_t>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a));
}
