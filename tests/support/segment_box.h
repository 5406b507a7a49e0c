#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

namespace testkit {

// Whether the segment from a to b (x, y, z) passes through the axis-aligned
// box [lo, hi] (clipped against its three slabs).
inline bool SegmentCrossesBox(const float a[3], const float b[3], const float lo[3], const float hi[3]) {
    float enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = b[i] - a[i];
        if (std::fabs(d) < 1e-6f) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        float t0 = (lo[i] - a[i]) / d, t1 = (hi[i] - a[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace testkit
