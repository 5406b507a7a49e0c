#pragma once

#include <cstdint>

// Microseconds of the host's monotonic clock: unaffected by changes of the
// time of day, for waits and timeouts. The board layers put their own
// injectable clocks for tests in front of it.
int64_t PlatformMonotonicUsec();
