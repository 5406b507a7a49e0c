/*
 * Supplies the numeric groundwork for gameplay code: screen picking rays, random draws,
 * conversions between angles, vectors, matrices and quaternions, and small vector steps such as
 * steering and interpolation. Integer angles count 65536 to a full turn, and a yaw of 0 points
 * along +z. The random functions advance one of two file-wide states, so a repeatable result needs
 * the same seeds and the same sequence of calls. CRandStream runs the same generators on states of
 * its own by lending them to the globals for one draw. The remaining functions keep no state and
 * write their results through the caller's pointers.
 */
#include "game/util/game_math.h"

#include <cmath>

#include "game/app_screen.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"

// Builds the pixel's position in view space, where the camera looks down -z, and carries it to
// world space with the inverse view matrix. `point` is that position on the view plane, not the
// eye; `direction` is the unit vector from the eye through it.
int ScreenToRay(xgVec3* direction, xgVec3* point, float x, float y, XgCamera* camera) {
    const float s = xggldFovScaleGet();
    const float t = xgTan(xgCameraGetFov(camera) >> 1);
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    const float w = float(uint32_t(width));
    const float h = float(uint32_t(height));
    // The reference extent is a whole number of pixels, as on the cabinet.
    const float a = float(uint32_t(0.75f * w));
    xgVec3 local;
    // Pixels run 0 to w and become -1 to 1, then widen by w / a. With w = 1360, a is 1020, so the
    // right edge lands at 1.333 * s.
    local.x = (x / (0.5f * w) - 1.0f) * (w / a) * s;
    // The negative divisor turns the axis over: y = 0 at the top gives +1 and y = h gives -1.
    local.y = (y / (0.0f - 0.5f * h) + 1.0f) * (h / a) * s;
    local.z = (-1.0f / t) * s;
    local.w = 1.0f;
    xgMatrix inverse;
    xggldMatInverse(inverse.m, xgCameraGetViewMatrixPtr(camera));
    xgMatrixTransformPoint(point, &inverse, &local);
    const float* eye = xgCameraGetPositionPtr(camera);
    const xgVec3 eyePoint{eye[0], eye[1], eye[2], 1.0f};
    xgVec3Sub(direction, point, &eyePoint);
    direction->w = 1.0f;
    xgVec3Normalize(direction, direction);
    return 1;
}

// Same work with the two outputs in the opposite order. Both are xgVec3 pointers, so the compiler
// does not catch a mix-up between the two functions.
int ScreenPointToRay(xgVec3* point, xgVec3* direction, float x, float y, XgCamera* camera) {
    return ScreenToRay(direction, point, x, y, camera);
}

namespace {

// Float and integer draws run on separate states, so extra calls to one kind leave the other's
// sequence unchanged. Both are plain globals without locking.
uint64_t g_FloatState = 0;
uint64_t g_IntState = 0;

constexpr uint64_t kMultiplier = 6364136223846793005ull;

// A linear congruential step that wraps modulo 2^64 and hands out bits 32 to 62, giving 0 to
// 2147483647. From state 0 the new state is 1 and the draw is 0; the next draw is 1481765933.
uint32_t Step(uint64_t* state) {
    *state = *state * kMultiplier + 1;
    return static_cast<uint32_t>(*state >> 32) & 0x7FFFFFFFu;
}

// The cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Join(uint32_t lo, uint32_t hi) { return (static_cast<uint64_t>(hi) << 32) | lo; }

// Wraps an angle into -32768 to 32767; 40000 becomes -25536.
int32_t Signed16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a)); }

// The shared construction of the vector-to-angles forms: the first angle is
// atan2(a, b); the second comes from c against whichever of a and b carries
// more of the first angle's direction, so it stays exact near both axes.
void AnglesFromPair(float a, float b, float c, int32_t* second, int32_t* first) {
    const int32_t f = xgAtan2(a, b);
    // True when the first angle lies within an eighth of a turn of either quarter turn, for
    // example from 8192 to 24575. There |sin| is the larger of the two, so neither s nor d comes
    // near zero unless a and b both do.
    const bool useSine = ((f + 8192) & 0x4000) != 0;
    const float s = useSine ? xgSin(f) : xgCos(f);
    const float d = useSine ? a : b;
    int32_t g = xgAtan2(-c * s, d);
    // A negative s has flipped both atan2 arguments, which turns the result by half a turn; this
    // takes it back. For a = 0, b = -1, c = 0 the raw half turn becomes 0.
    if (s < 0.0f) g = Signed16(g - 0x8000);
    *first = f;
    *second = g;
}

// The matrix is stored by columns, so translation-style row-first indexing would read the
// transpose.
float M(const xgMatrix* m, int row, int column) { return m->m[4 * column + row]; }

// Euler angles of m = Rk Rj Ri (axis i acts first). The sign flips for the
// odd axis orders; the middle angle takes the quadrant-safe atan2 against
// the length of the first column's two other entries.
void AnglesFromMatrixOrder(const xgMatrix* m, int i, int j, int k, int32_t* a, int32_t* b, int32_t* c) {
    // Even orders are the cyclic ones: 0-1-2, 1-2-0 and 2-0-1.
    const bool even = (j == (i + 1) % 3);
    const float sign = even ? 1.0f : -1.0f;
    const float mii = M(m, i, i);
    const float mji = M(m, j, i);
    // Not negative, so the middle angle stays within a quarter turn either side of 0. Each atan2
    // takes a ratio, so a uniform positive scale in the matrix cancels out.
    const float horizontal = static_cast<float>(std::sqrt(double(mii) * mii + double(mji) * mji));
    *b = xgAtan2(-sign * M(m, k, i), horizontal);
    *a = xgAtan2(sign * M(m, k, j), M(m, k, k));
    *c = xgAtan2(sign * mji, mii);
}

float Dot3(const xgVec3& a, const xgVec3& b) { return xgVec3Dot(&a, &b); }

xgVec3 Diff(const xgVec3* a, const xgVec3* b) { return xgVec3{a->x - b->x, a->y - b->y, a->z - b->z, a->w}; }

}  // namespace

// Returns the replaced state, so a caller can put it back later by passing its low and high
// halves.
uint64_t RandSetFloatState(uint32_t lo, uint32_t hi) {
    const uint64_t old = g_FloatState;
    g_FloatState = Join(lo, hi);
    return old;
}

uint64_t RandSetIntState(uint32_t lo, uint32_t hi) {
    const uint64_t old = g_IntState;
    g_IntState = Join(lo, hi);
    return old;
}

uint64_t RandGetFloatState() { return g_FloatState; }
uint64_t RandGetIntState() { return g_IntState; }

// Gives 0 up to but not including x; a negative x gives values above x up to 0. The largest draw
// with x = 1 would round to 1.0f and is pulled down to the float just below.
float RandFloat(float x) {
    const uint32_t h = Step(&g_FloatState);
    float r = static_cast<float>(static_cast<double>(h) * (1.0 / 2147483648.0) * static_cast<double>(x));
    // The top draws round up to x in single precision; the range stays open.
    if ((x > 0.0f && r >= x) || (x < 0.0f && r <= x)) r = std::nextafter(x, 0.0f);
    return r;
}

int32_t RandInt(int32_t n) {
    // The state advances before the test for 0, so a call with n = 0 still uses up one draw and
    // later results keep their place in the sequence.
    const uint32_t h = Step(&g_IntState);
    if (n == 0) return 0;
    return static_cast<int32_t>(h % static_cast<uint32_t>(n));
}

// The upper bound is excluded: 3 and 7 give 3 to 6. Equal bounds return a.
int32_t RandRange(int32_t a, int32_t b) { return a + RandInt(b - a); }

float RandRangeF(float a, float b) {
    const double span = static_cast<double>(b) - static_cast<double>(a);
    return static_cast<float>(static_cast<double>(a) + RandFloat(static_cast<float>(span)));
}

int32_t RandChance(float p) {
    // Needed because the comparison below includes equality: a draw of 0 would pass even at p = 0.
    // This exit and the one above 1 leave the state untouched, so the number of draws depends on
    // p.
    if (p == 0.0f) return 0;
    if (p > 1.0f) return 1;
    const uint32_t h = Step(&g_FloatState);
    return static_cast<double>(h) * (1.0 / 2147483648.0) <= static_cast<double>(p) ? 1 : 0;
}

int32_t RandIntExcept(int32_t n, int32_t except) {
    int32_t r = RandInt(n);
    // On a clash the value moves on by 1 to n - 1 places, which cannot lead back to `except`. With
    // n = 4, r = except = 2 and a second draw of 1, the result is (2 + 1 + 1) % 4 = 0.
    if (n > 1 && except >= 0 && except < n && r == except) r = (r + RandInt(n - 1) + 1) % n;
    return r;
}

// Discards what the array held and fills it with 0 to n - 1. The second loop just swaps entries,
// so each number stays present exactly once; it takes n integer draws.
void Shuffle(int32_t* array, int32_t n) {
    if (!array || n <= 0) return;
    for (int32_t i = 0; i < n; ++i) array[i] = i;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = RandInt(n);
        const int32_t t = array[i];
        array[i] = array[j];
        array[j] = t;
    }
}

void CRandStream::Clear() {
    m_FloatState = 0;
    m_IntState = 0;
}

void CRandStream::SeedFloat(uint32_t lo, uint32_t hi) { m_FloatState = Join(lo, hi); }
void CRandStream::SeedInt(uint32_t lo, uint32_t hi) { m_IntState = Join(lo, hi); }

// Swaps the stream's state into the global for one RandFloat call and then restores the global, so
// the shared sequence is not disturbed. The two must not overlap with draws on another thread.
float CRandStream::NextFloat(float x) {
    const uint64_t saved = g_FloatState;
    g_FloatState = m_FloatState;
    const float r = RandFloat(x);
    m_FloatState = g_FloatState;
    g_FloatState = saved;
    return r;
}

int32_t CRandStream::NextInt(int32_t n) {
    const uint64_t saved = g_IntState;
    g_IntState = m_IntState;
    const int32_t r = RandInt(n);
    m_IntState = g_IntState;
    g_IntState = saved;
    return r;
}

float DeadZone(float x, float y) {
    if (std::fabs(x) <= y) return 0.0f;
    return x > 0.0f ? x - y : x + y;
}

// Lands exactly on the target once it is within one step, so it does not swing around it. `step`
// has to be 0 or more; a negative one would move x away.
float StepToward(float x, float target, float step) {
    const double diff = static_cast<double>(target) - static_cast<double>(x);
    if (std::fabs(diff) <= static_cast<double>(step)) return target;
    return static_cast<float>(diff > 0.0 ? static_cast<double>(x) + step : static_cast<double>(x) - step);
}

float AngleDiffF(float a, float b) {
    const float ra = std::fmod(a, 65536.0f);
    const float rb = std::fmod(b, 65536.0f);
    const float direct = rb - ra;
    const float wrapped = rb - 65536.0f - ra;
    return std::fabs(wrapped) <= std::fabs(direct) ? wrapped : direct;
}

int32_t AngleApproach(int32_t angle, int32_t target, int32_t step) {
    int32_t diff = AngleDiff(angle, target);
    if (diff > step) diff = step;
    if (diff < -step) diff = -step;
    // The sum is not wrapped again: an angle of 65500 with a limited difference of 100 returns
    // 65600.
    return static_cast<int32_t>(static_cast<uint16_t>(angle)) + diff;
}

// Heading in the ground plane, 0 to 65535; height is ignored. A target straight along +x gives
// 16384, one along -x gives 49152.
int32_t AngleToTarget(const xgVec3* from, const xgVec3* to) {
    return static_cast<uint16_t>(xgAtan2(to->x - from->x, to->z - from->z));
}

int32_t AngleBetween(const xgVec3* a, const xgVec3* b) {
    const float aa = a->x * a->x + a->y * a->y + a->z * a->z;
    const float bb = b->x * b->x + b->y * b->y + b->z * b->z;
    const float ab = a->x * b->x + a->y * b->y + a->z * b->z;
    // This equals the squared length of the cross product, so sine and cosine parts carry the same
    // scale and neither vector needs unit length. The factor below is 65536 / (2 * pi), from
    // radians to angle units.
    const float cross = aa * bb - ab * ab;
    if (!(cross > 0.0f)) return 0;
    return int32_t(std::atan2(std::sqrt(cross), ab) * 10430.378f);
}

// Yaw comes from x and z, pitch from y with its sign turned: the vector (0, 1, 1) gives yaw 0 and
// pitch -8192, so upward is negative.
void AnglesFromVector(float x, float y, float z, int32_t* pitch, int32_t* yaw) { AnglesFromPair(x, z, y, pitch, yaw); }
void AnglesFromVectorNegYZ(float x, float y, float z, int32_t* second, int32_t* first) {
    AnglesFromPair(-y, z, x, second, first);
}
void AnglesFromVectorYX(float x, float y, float z, int32_t* second, int32_t* first) {
    AnglesFromPair(y, x, z, second, first);
}
void AnglesFromVectorZY(float x, float y, float z, int32_t* second, int32_t* first) {
    AnglesFromPair(z, y, x, second, first);
}
void AnglesFromVectorXY(float x, float y, float z, int32_t* second, int32_t* first) {
    AnglesFromPair(x, y, z, second, first);
}
void AnglesFromVectorZX(float x, float y, float z, int32_t* second, int32_t* first) {
    AnglesFromPair(z, x, y, second, first);
}

// In this family a, b and c follow the order in which the axes act, not x, y, z. For the ZXY form
// a is about z, b about x and c about y.
void AnglesFromMatrixXYZ(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c) {
    AnglesFromMatrixOrder(m, 0, 1, 2, a, b, c);
}
void AnglesFromMatrixXZY(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c) {
    AnglesFromMatrixOrder(m, 0, 2, 1, a, b, c);
}
void AnglesFromMatrixYXZ(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c) {
    AnglesFromMatrixOrder(m, 1, 0, 2, a, b, c);
}
void AnglesFromMatrixYZX(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c) {
    AnglesFromMatrixOrder(m, 1, 2, 0, a, b, c);
}
void AnglesFromMatrixZXY(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c) {
    AnglesFromMatrixOrder(m, 2, 0, 1, a, b, c);
}
void AnglesFromMatrixZYX(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c) {
    AnglesFromMatrixOrder(m, 2, 1, 0, a, b, c);
}

int32_t QuatYaw(const xgQuat* q) {
    const xgVec3 axis{0.0f, 0.0f, 1.0f, 0.0f};
    xgVec3 turned;
    xgQuatRotateVector(&turned, q, &axis);
    return static_cast<uint16_t>(xgAtan2(turned.x, turned.z));
}

// Expects unit vectors. The cross product with 1 + dot as w points at the half-angle rotation, so
// normalising is all that remains: +z to +x gives (0, 1, 0, 1) before it, a quarter turn about y.
void QuatFromTo(xgQuat* out, const xgVec3* a, const xgVec3* b) {
    const float d = xgVec3Dot(a, b);
    // Near opposite directions the sum shrinks toward a zero quaternion with no usable axis, so a
    // fixed half turn about y is returned instead.
    if (d <= -0.999f) {
        xgQuatSet(out, 0.0f, 1.0f, 0.0f, 0.0f);
        return;
    }
    xgVec3 c;
    xgVec3Cross(&c, a, b);
    const xgQuat q{c.x, c.y, c.z, 1.0f + d};
    xgQuatNormalize(out, &q);
}

// The x rotation acts first, then y, then z, the order AnglesFromMatrixXYZ reads back. Halving is
// done on the integers, so the lowest bit of an odd angle is dropped.
void QuatFromAngles(xgQuat* out, const int32_t* angles) {
    constexpr double kUnit = 2.0 * 3.14159265358979323846 / 65536.0;
    const double hx = static_cast<double>(angles[0] >> 1) * kUnit;
    const double hy = static_cast<double>(angles[1] >> 1) * kUnit;
    const double hz = static_cast<double>(angles[2] >> 1) * kUnit;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    out->x = static_cast<float>(sx * cy * cz - cx * sy * sz);
    out->y = static_cast<float>(cx * sy * cz + sx * cy * sz);
    out->z = static_cast<float>(cx * cy * sz - sx * sy * cz);
    out->w = static_cast<float>(cx * cy * cz + sx * sy * sz);
}

float LengthXZ(const xgVec3* v) { return std::sqrt(v->x * v->x + v->z * v->z); }

float DistanceXZ(const xgVec3* a, const xgVec3* b) {
    const xgVec3 d = Diff(b, a);
    return LengthXZ(&d);
}

float DistanceXZ(const xgVec3& a, const xgVec3& b) { return DistanceXZ(&a, &b); }

// t is not limited, so values outside 0 to 1 extrapolate. `out` may be a or b; its w is left as it
// was.
void LerpVec3(xgVec3* out, const xgVec3* a, const xgVec3* b, float t) {
    out->x = a->x + (b->x - a->x) * t;
    out->y = a->y + (b->y - a->y) * t;
    out->z = a->z + (b->z - a->z) * t;
}

void VecToward(xgVec3* out, const xgVec3* from, const xgVec3* to, float length) {
    xgVec3 d = Diff(to, from);
    const float l = xgVec3Length(&d);
    if (l >= 0.01f) {
        const float k = length / l;
        d.x *= k;
        d.y *= k;
        d.z *= k;
    }
    out->x = d.x;
    out->y = d.y;
    out->z = d.z;
}

void VecAlong(xgVec3* out, const xgVec3* from, const xgVec3* to, float d) {
    xgVec3 u = Diff(to, from);
    xgVec3NormalizeSelf(&u);
    out->x = from->x + u.x * d;
    out->y = from->y + u.y * d;
    out->z = from->z + u.z * d;
}

void MoveToward(xgVec3* point, const xgVec3* target, float step) {
    xgVec3 d = Diff(target, point);
    const float l = xgVec3Length(&d);
    const float s = std::fabs(step);
    // Also catches a distance of 0, so the division below has a nonzero divisor. The sign of
    // `step` has no effect.
    if (l <= s) {
        point->x = target->x;
        point->y = target->y;
        point->z = target->z;
        return;
    }
    const float k = s / l;
    point->x += d.x * k;
    point->y += d.y * k;
    point->z += d.z * k;
}

// Steers by distance times gain, less the part of the last movement already heading for the target
// times damping. At distance 10, gain 0.2, speed 1 and damping 0.5 the step is 1.5. Returns 0 on
// arrival and 1 while still moving.
int32_t ApproachPoint(xgVec3* out, const xgVec3* previous, const xgVec3* current, const xgVec3* target, float gain,
                      float damping, float minStep) {
    xgVec3 u = Diff(target, current);
    const float distance = xgVec3Length(&u);
    // minStep has to be above 0, or a distance of 0 would reach the divisions. Written as a
    // negation so that a NaN distance also snaps to the target.
    if (!(distance >= minStep)) {
        out->x = target->x;
        out->y = target->y;
        out->z = target->z;
        return 0;
    }
    u.x /= distance;
    u.y /= distance;
    u.z /= distance;
    const xgVec3 velocity = Diff(current, previous);
    float step = distance * gain - Dot3(velocity, u) * damping;
    if (step < minStep) step = minStep;
    out->x = current->x + u.x * step;
    out->y = current->y + u.y * step;
    out->z = current->z + u.z * step;
    return 1;
}

// t is the travel time at `speed`; the height difference counts in it but does not otherwise shape
// out->y. An offset of (3, 0, 4) at speed 2.5 gives t = 2, so x = 1.5 and z = 2. The points must
// differ and speed must not be 0.
void ProjectileVelocity(xgVec3* out, const xgVec3* from, const xgVec3* to, float speed) {
    const xgVec3 d = Diff(to, from);
    const float t = xgVec3Length(&d) / speed;
    out->x = d.x / t;
    out->z = d.z / t;
    out->y = 0.013611111f * t;
}

// `axis` must have unit length. `along` must not be the same object as `v`, because v is read
// again after along is written.
void SplitVector(const xgVec3* v, const xgVec3* axis, xgVec3* along, xgVec3* across) {
    const float k = xgVec3Dot(v, axis);
    along->x = axis->x * k;
    along->y = axis->y * k;
    along->z = axis->z * k;
    across->x = v->x - along->x;
    across->y = v->y - along->y;
    across->z = v->z - along->z;
}

void ProjectOffset(xgVec3* out, const xgVec3* base, const xgVec3* a, const xgVec3* b, const xgVec3* axis) {
    const xgVec3 d = Diff(a, b);
    const float k = xgVec3Dot(&d, axis);
    out->x = base->x + axis->x * k;
    out->y = base->y + axis->y * k;
    out->z = base->z + axis->z * k;
}

// The foot of the perpendicular, moved on by `extra` along the line and not limited to the
// segment. From the origin toward (10, 0, 0), point (4, 3, 0) with extra 1 gives (5, 0, 0).
void ProjectOnLine(xgVec3* out, const xgVec3* origin, const xgVec3* toward, const xgVec3* point, float extra) {
    xgVec3 u = Diff(toward, origin);
    xgVec3NormalizeSelf(&u);
    const xgVec3 p = Diff(point, origin);
    const float k = xgVec3Dot(&p, &u) + extra;
    out->x = origin->x + u.x * k;
    out->y = origin->y + u.y * k;
    out->z = origin->z + u.z * k;
}

// The reverse of AngleToTarget: yaw 0 gives +z and 16384 gives +x.
void VecFromYaw(xgVec3* out, int32_t yaw, float length) {
    out->x = xgSin(yaw) * length;
    out->y = 0.0f;
    out->z = xgCos(yaw) * length;
}

void RandomDirection(xgVec3* out) {
    const int32_t a = RandInt(65536);
    const int32_t b = RandInt(65536);
    const int32_t c = RandInt(65536);
    const int32_t d = RandInt(65536);
    out->x = xgSin(a) * xgCos(b);
    out->y = xgSin(c);
    out->z = xgCos(a) * xgCos(d);
    // The components come from four separate angles, so their length is not 1 until this call.
    xgVec3NormalizeSelf(out);
}

// Uses four integer draws and one float draw, so repeating a point needs both states seeded.
void RandomPointNear(xgVec3* out, const xgVec3* centre, float radius) {
    xgVec3 d;
    RandomDirection(&d);
    const float r = RandFloat(radius);
    out->x = centre->x + d.x * r;
    out->y = centre->y + d.y * r;
    out->z = centre->z + d.z * r;
}

// Ties favour x, then y: (0, 2, 2) gives 1, and a zero vector gives 0.
int32_t DominantAxis(const xgVec3* v) {
    const float x = std::fabs(v->x), y = std::fabs(v->y), z = std::fabs(v->z);
    if (z > x && z > y) return 2;
    return x >= y ? 0 : 1;
}

// Runs from p1 at t = 0 to p2 at t = 1, with p0 and p3 shaping the bend. The weights add up to 1;
// at t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
void CatmullRom(xgVec3* out, const xgVec3* p0, const xgVec3* p1, const xgVec3* p2, const xgVec3* p3, float t) {
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float w0 = 0.5f * (-t3 + 2.0f * t2 - t);
    const float w1 = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
    const float w2 = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
    const float w3 = 0.5f * (t3 - t2);
    out->x = p0->x * w0 + p1->x * w1 + p2->x * w2 + p3->x * w3;
    out->y = p0->y * w0 + p1->y * w1 + p2->y * w2 + p3->y * w3;
    out->z = p0->z * w0 + p1->z * w1 + p2->z * w2 + p3->z * w3;
}
