/*
 * Converts raw gun positions to screen pixels through the calibration, and back again. Both
 * directions rest on AxisToScreen, which handles one axis as two straight lines meeting at the
 * centre. The inverse searches that same function instead of inverting the formula, so its integer
 * rounding always agrees with the forward mapping.
 */
#include "game/machine/gun_map.h"

#include <cstdlib>

#include "game/machine/backup_mgr.h"

namespace {

constexpr int32_t kMargin = 32;
constexpr int32_t kRawMax = 0xFFFF;

// One axis at full precision: the low edge (top or left) below the centre
// value, the high edge (bottom or right) from it on.
int64_t AxisToScreen(int32_t raw, int32_t low, int32_t centre, int32_t high, int32_t size) {
    // With low 0x1000, centre 0x8000, high 0xF000 and size 640, half is 320: raw 0x1000 gives 320
    // - 288 = 32, raw 0x4800 gives 176 and raw 0xF000 gives 608.
    const int32_t half = size / 2;
    if (raw < centre) {
        // The fallback -1 avoids a division by zero and keeps the sign of a low edge below the
        // centre, so on a 640-pixel axis raw values under the centre still move towards pixel 0.
        const int32_t divisor = low != centre ? low - centre : -1;
        return half + static_cast<int64_t>(raw - centre) * (kMargin - half) / divisor;
    }
    const int32_t divisor = high != centre ? high - centre : 1;
    return half + static_cast<int64_t>(raw - centre) * ((size - kMargin) - half) / divisor;
}

struct AxisHit {
    int32_t raw;
    int64_t error;
};

// The raw value in [lo, hi] whose pixel lies nearest the target; the
// mapping is monotonic on each side of the centre.
template <typename Map>
AxisHit NearestOnSide(int32_t lo, int32_t hi, int32_t target, const Map& map) {
    // The direction comes from the end points, since a calibration with swapped edges makes the
    // mapping fall.
    const bool rising = map(hi) >= map(lo);
    int32_t a = lo;
    int32_t b = hi;
    // Finds the first raw value that reaches or passes the target; if none does, a ends at hi.
    while (a < b) {
        const int32_t mid = a + (b - a) / 2;
        const int64_t value = map(mid);
        if (rising ? value >= target : value <= target) {
            b = mid;
        } else {
            a = mid + 1;
        }
    }
    // The nearest pixel may lie just before the crossing, so the neighbour is compared too; a tie
    // keeps a. In the 640-pixel example, target 176 stops at raw 18333 with error 0, while 18332
    // maps to 175.
    AxisHit best{a, std::llabs(map(a) - target)};
    if (a > lo) {
        const int64_t error = std::llabs(map(a - 1) - target);
        if (error < best.error) best = {a - 1, error};
    }
    return best;
}

AxisHit AxisFromScreen(int32_t target, int32_t low, int32_t centre, int32_t high, int32_t size) {
    auto map = [&](int32_t raw) { return AxisToScreen(raw, low, centre, high, size); };
    // The sides are searched separately because slope and even direction may change at the centre,
    // which would break a single binary search. The centre belongs to the upper range, as in
    // AxisToScreen, and wins ties.
    AxisHit best = NearestOnSide(centre, kRawMax, target, map);
    // With centre 0 the lower range would be empty.
    if (centre > 0) {
        const AxisHit below = NearestOnSide(0, centre - 1, target, map);
        if (below.error < best.error) best = below;
    }
    return best;
}

bool OnAxis(int64_t value, int32_t size) { return value >= 0 && value < size; }

}  // namespace

int GunToScreenSized(int16_t* outX, int16_t* outY, uint16_t rawX, uint16_t rawY, const uint16_t* calibration,
                     int32_t width, int32_t height) {
    const int64_t y = AxisToScreen(rawY, calibration[GUN_CAL_TOP], calibration[GUN_CAL_CENTRE_Y],
                                   calibration[GUN_CAL_BOTTOM], height);
    const int64_t x =
        AxisToScreen(rawX, calibration[GUN_CAL_LEFT], calibration[GUN_CAL_CENTRE_X], calibration[GUN_CAL_RIGHT], width);
    *outX = static_cast<int16_t>(x);
    *outY = static_cast<int16_t>(y);
    // Judged before the truncation: a far-off value must not wrap onto the screen.
    return OnAxis(x, width) && OnAxis(y, height) ? 1 : 0;
}

int GunToScreen(int16_t* outX, int16_t* outY, uint16_t rawX, uint16_t rawY, const uint16_t* calibration) {
    int32_t width = 0;
    int32_t height = 0;
    CBackupMgr::GetScreenSize(&width, &height);
    return GunToScreenSized(outX, outY, rawX, rawY, calibration, width, height);
}

int GunFromScreenSized(uint16_t* rawX, uint16_t* rawY, int32_t x, int32_t y, const uint16_t* calibration, int32_t width,
                       int32_t height) {
    const AxisHit hitX =
        AxisFromScreen(x, calibration[GUN_CAL_LEFT], calibration[GUN_CAL_CENTRE_X], calibration[GUN_CAL_RIGHT], width);
    const AxisHit hitY =
        AxisFromScreen(y, calibration[GUN_CAL_TOP], calibration[GUN_CAL_CENTRE_Y], calibration[GUN_CAL_BOTTOM], height);
    *rawX = static_cast<uint16_t>(hitX.raw);
    *rawY = static_cast<uint16_t>(hitY.raw);
    return hitX.error == 0 && hitY.error == 0 ? 1 : 0;
}
