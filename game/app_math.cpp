/*
 * Turns vectors, segments and world points into angles, distances, crossings and pixels, and draws
 * formatted debug text. Nothing is kept between calls; the functions that depend on the screen ask
 * AppGetScreenSize each time, so they follow a mode change. Both variadic text functions hand
 * their arguments to DrawText, and the heap printout is built on the first of them.
 */
#include "game/app_math.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "framework/ko_heap.h"
#include "game/app_screen.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_math.h"

namespace {

constexpr float kDegreesPerAngleUnit = 0.0054931640625f;  // 180 / 32768
constexpr size_t kDebugTextSize = 1024;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float* a) { return std::sqrt(Dot(a, a)); }

// Cross product of (b - a) and (c - a).
float Cross(const float* a, const float* b, const float* c) {
    // Twice the signed area of the triangle; the sign tells the side of line a-b on which c lies,
    // and 0 means on the line. With a (0, 0), b (2, 0), c (1, 1) it is 2.
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

int DrawText(int32_t x, int32_t y, const char* format, va_list args) {
    if (!format) return 0;
    char text[kDebugTextSize];
    std::vsnprintf(text, sizeof text, format, args);
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format
    // again. Longer text was cut to 1,023 characters above.
    xgDebugPrintf(x, y, "%s", text);
    return 1;
}

}  // namespace

float AppVecAngleDeg(const float* a, const float* b) {
    float c = Dot(a, b) / Length(a) / Length(b);
    // A vector without length (or with infinities) has no direction.
    if (!std::isfinite(c)) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, outside the arc cosine's
    // domain.
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    // xgAcos gives 16-bit angle units: 16384 becomes 90 degrees.
    return static_cast<float>(xgAcos(c)) * kDegreesPerAngleUnit;
}

float AppVecDistance(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Length(d);
}

int AppSegmentIntersect(float* out, const float* p1, const float* p2, const float* q1, const float* q2) {
    // Written as a negated "less than" so that not-a-number is refused too.
    if (!(Cross(p1, p2, q1) * Cross(p1, p2, q2) < 0.0f)) return 0;
    if (!(Cross(q1, q2, p1) * Cross(q1, q2, p2) < 0.0f)) return 0;
    // The lines cross strictly, so they are not parallel: the denominator is
    // not zero.
    const float dpx = p2[0] - p1[0];
    const float dpy = p2[1] - p1[1];
    const float dqx = q2[0] - q1[0];
    const float dqy = q2[1] - q1[1];
    // Fraction of the way from p1 to p2. For (0, 0)-(2, 2) and (0, 2)-(2, 0) it is -4 / -8 = 0.5,
    // giving (1, 1).
    const float t = ((q1[0] - p1[0]) * dqy - (q1[1] - p1[1]) * dqx) / (dpx * dqy - dpy * dqx);
    out[0] = p1[0] + t * dpx;
    out[1] = p1[1] + t * dpy;
    return 1;
}

void AppPrintHeapInfo(KoHeap* heap, int32_t column, int32_t row, const char* title) {
    if (!heap) return;
    KoHeapInfo info{};
    heap->GetInfo(&info, 0);
    if (title) {
        AppDrawDebugText(0, column * 8, row * 8, "%s", title);
        ++row;
    }
    static const char* const kFormats[8] = {
        "total     : %8X", "count     : %8d", "use       : %8X", "use_max   : %8X",
        "use_count : %8X", "free      : %8X", "free_max  : %8X", "free_count: %8X",
    };
    // Must stay in the order of kFormats, since the two are paired by index.
    const uint32_t values[8] = {info.areaSize,  info.blockCount, info.usedBytes,   info.largestUsed,
                                info.usedCount, info.freeBytes,  info.largestFree, info.freeCount};
    for (int i = 0; i < 8; ++i) {
        AppDrawDebugText(0, column * 8, (row + i) * 8, kFormats[i], values[i]);
    }
}

int AppDrawDebugText(int32_t, int32_t x, int32_t y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = DrawText(x, y, format, args);
    va_end(args);
    return result;
}

int AppDrawDebugTextCentered(int32_t centre, int32_t x, int32_t y, const char* format, ...) {
    // Moves the origin to mid-screen without measuring the text: on a 640-wide screen x = -40
    // becomes 280.
    if (centre == 1) {
        int32_t width = 0;
        int32_t height = 0;
        AppGetScreenSize(&width, &height);
        x += width / 2;
    }
    va_list args;
    va_start(args, format);
    const int result = DrawText(x, y, format, args);
    va_end(args);
    return result;
}

int AppNullCallback() { return 0; }

int AppProjectToScreen(int32_t* x, int32_t* y, XgCamera* camera, const float* point) {
    *x = 0;
    *y = 0;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    const float c = float(int32_t(0.75f * float(width)));
    xgVec3 p{point[0], point[1], point[2], 1.0f};
    xgVec3 v;
    xgMatrix view;
    xgCameraGetViewMatrix(camera, view.m);
    xgMatrixTransformPoint(&v, &view, &p);
    // The camera looks along negative z, so this drops points behind or almost at the eye and
    // keeps depth away from zero.
    if (v.z >= -0.01f) return 0;
    const float t = xgTan(xgCameraGetFov(camera) / 2);
    const float depth = -v.z * t;
    // With width 640, c is 480; v.x = 1 and depth = 1 give (640 + 480) / 2 = 560. Points beyond
    // the screen edges still count as success.
    const float px = (float(width) + c * v.x / depth) / 2.0f;
    const float py = (float(height) - c * v.y / depth) / 2.0f;
    // Not a number fails both tests.
    constexpr float kLimit = 2147483648.0f;
    if (!(px >= -kLimit && px <= kLimit) || !(py >= -kLimit && py <= kLimit)) return 0;
    // The limit is 2^31, one more than int32_t holds, while -2^31 fits; hence only the upper end
    // is refused. Converting an out-of-range float would be undefined.
    if (px == kLimit || py == kLimit) return 0;
    *x = int32_t(px);
    *y = int32_t(py);
    return 1;
}
