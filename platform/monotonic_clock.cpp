/*
 * Turns the monotonic clock's seconds and nanoseconds into one microsecond count.
 */
#include "platform/monotonic_clock.h"

#include <ctime>

int64_t PlatformMonotonicUsec() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
