#pragma once

#include <cstdint>

class XgCamera;
struct xgMatrix;
struct xgQuat;
struct xgVec3;

// Game math helpers shared by the game's objects: the 16-bit angle (65536 to
// a turn), the screen ray, and the steering, aiming and chance helpers below.

// The signed 16-bit difference b - a.
inline int32_t AngleDiff(int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(b - a)); }

// The screen point under a gun or the pointer, as a world ray through a
// camera. (x, y) are pixels of the current screen mode (AppGetScreenSize), x
// from the left edge, y down from the top; the range is not checked. The
// point is placed in camera space at depth s / tan(fov / 2) (s the back end's
// field-of-view scale, the halved angle truncated by an arithmetic shift),
// both axes measured against a reference extent of floor(0.75 x width), and
// carried to the world by the inverse view matrix (a camera whose view cannot
// be inverted gives the world origin). The direction runs from the camera's
// eye to that point, normalised, fourth word 1.0. Every call writes both
// outputs, keeps no state and returns 1. The screen width must not be 0.
int ScreenToRay(xgVec3* direction, xgVec3* point, float x, float y, XgCamera* camera);

// The same ray with the outputs the other way round, as the collision code
// calls it.
int ScreenPointToRay(xgVec3* point, xgVec3* direction, float x, float y, XgCamera* camera);

// Maths the game's objects share for steering, aiming and chance. Angles
// are 16-bit (65536 to a turn) held in 32-bit integers; vectors are four
// floats with y up, so "horizontal" is the x-z plane. Main thread only: the
// random streams are plain globals.

// The game's two random streams (float and integer), 64-bit states stepped
// like the graphics library's generators: S := S x 6364136223846793005 + 1,
// h := the upper 32 bits of the new state with the top bit cleared. They
// are separate from the graphics library's states, so effects and debris
// drawing from those never shift the game's sequence. Both are 0 until the
// game start seeds them.
uint64_t RandSetFloatState(uint32_t lo, uint32_t hi);  // returns the old state
uint64_t RandSetIntState(uint32_t lo, uint32_t hi);
uint64_t RandGetFloatState();
uint64_t RandGetIntState();

// h / 2^31 x x, in [0, x): unlike xgRandf it never returns x itself.
float RandFloat(float x);
// h mod n (unsigned), in [0, n). n = 0 still steps the stream and gives 0.
int32_t RandInt(int32_t n);
int32_t RandRange(int32_t a, int32_t b);  // a + RandInt(b - a)
float RandRangeF(float a, float b);       // a + RandFloat(b - a), in double
// 0 for p = 0 and 1 for p above 1.0, without a draw; else 1 when a float
// draw h / 2^31 is not above p.
int32_t RandChance(float p);
// RandInt(n), redrawn once past except when it hit it (n above 1 and except
// inside [0, n)), so except never comes back.
int32_t RandIntExcept(int32_t n, int32_t except);
// array[i] = i for i below n, then each position in order swapped with
// array[RandInt(n)].
void Shuffle(int32_t* array, int32_t n);

// A sequence of one's own: its two saved states are swapped into the global
// streams for one draw and the advanced states kept, so two streams seeded
// alike repeat whatever else draws in between (the linked cabinets share a
// seed through it).
class CRandStream {
public:
    void Clear();
    void SeedFloat(uint32_t lo, uint32_t hi);
    void SeedInt(uint32_t lo, uint32_t hi);
    float NextFloat(float x);
    int32_t NextInt(int32_t n);

    uint64_t m_FloatState = 0;
    uint64_t m_IntState = 0;
};

// 0 when |x| <= y, else x shrunk toward 0 by y.
float DeadZone(float x, float y);
// target when within step, else x moved toward it by step (in double).
float StepToward(float x, float target, float step);

// Float angles reduced by truncating modulo 65536; b - a, or b - 65536 - a
// when that is not larger in magnitude.
float AngleDiffF(float a, float b);
// (uint16)angle + AngleDiff(angle, target) clamped to [-step, step]; the
// sum is not wrapped, so it may pass 65535 on its way across 0.
int32_t AngleApproach(int32_t angle, int32_t target, int32_t step);
// Unsigned 16-bit atan2(x, z) of to - from.
int32_t AngleToTarget(const xgVec3* from, const xgVec3* to);
// The unsigned angle between two vectors in 65536ths of a turn (truncated);
// 0 when they are parallel or one of them is zero.
int32_t AngleBetween(const xgVec3* a, const xgVec3* b);
// yaw = atan2(x, z); pitch from y against the larger horizontal component,
// turned half a turn when that component's sine or cosine is negative.
void AnglesFromVector(float x, float y, float z, int32_t* pitch, int32_t* yaw);
// The same construction for the other axis orders, named by the pair the
// first atan2 takes; the second angle comes from the remaining component.
void AnglesFromVectorNegYZ(float x, float y, float z, int32_t* second, int32_t* first);  // atan2(-y, z)
void AnglesFromVectorYX(float x, float y, float z, int32_t* second, int32_t* first);     // atan2(y, x)
void AnglesFromVectorZY(float x, float y, float z, int32_t* second, int32_t* first);     // atan2(z, y)
void AnglesFromVectorXY(float x, float y, float z, int32_t* second, int32_t* first);     // atan2(x, y)
void AnglesFromVectorZX(float x, float y, float z, int32_t* second, int32_t* first);     // atan2(z, x)
// Euler angles of a rotation matrix. The name lists the axes in the order
// they act on a point, as the graphics library's rotation names do (XYZ
// inverts xgMatrixRotateXYZ: m = Rz Ry Rx); a, b, c are the angles of the
// name's first, second and third axis.
void AnglesFromMatrixXYZ(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c);
void AnglesFromMatrixXZY(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c);
void AnglesFromMatrixYXZ(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c);
void AnglesFromMatrixYZX(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c);
void AnglesFromMatrixZXY(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c);
void AnglesFromMatrixZYX(const xgMatrix* m, int32_t* a, int32_t* b, int32_t* c);

// Unsigned 16-bit atan2(x, z) of the z axis rotated by q.
int32_t QuatYaw(const xgQuat* q);
// The shortest-arc rotation from unit a to unit b; for a dot product at or
// below -0.999 the half turn about y, (0, 1, 0, 0).
void QuatFromTo(xgQuat* out, const xgVec3* a, const xgVec3* b);
// The rotation Rz Ry Rx of angles {x, y, z}; each half angle is the angle
// shifted right once (its lowest bit dropped), in double precision.
void QuatFromAngles(xgQuat* out, const int32_t* angles);

float LengthXZ(const xgVec3* v);
float DistanceXZ(const xgVec3* a, const xgVec3* b);
float DistanceXZ(const xgVec3& a, const xgVec3& b);
void LerpVec3(xgVec3* out, const xgVec3* a, const xgVec3* b, float t);
// to - from scaled to length; a difference shorter than 0.01 is returned as
// it is.
void VecToward(xgVec3* out, const xgVec3* from, const xgVec3* to, float length);
// The point at distance d from from toward to.
void VecAlong(xgVec3* out, const xgVec3* from, const xgVec3* to, float d);
// point moves toward target by |step|, landing on it when nearer.
void MoveToward(xgVec3* point, const xgVec3* target, float step);
// A damped step from current toward target: 1 with out = current + u x
// max(distance x gain - ((current - previous) . u) x damping, minStep); when
// the target is nearer than minStep, 0 with out = target.
int32_t ApproachPoint(xgVec3* out, const xgVec3* previous, const xgVec3* current, const xgVec3* target, float gain,
                      float damping, float minStep);
// Horizontal velocity reaching to from from at the speed; y = 0.013611111 x
// the flight time.
void ProjectileVelocity(xgVec3* out, const xgVec3* from, const xgVec3* to, float speed);
// along = axis (v . axis), across = v - along; axis a unit vector.
void SplitVector(const xgVec3* v, const xgVec3* axis, xgVec3* along, xgVec3* across);
// base + the part of (a - b) along the unit axis.
void ProjectOffset(xgVec3* out, const xgVec3* base, const xgVec3* a, const xgVec3* b, const xgVec3* axis);
// origin + u ((point - origin) . u + extra), u the unit direction toward.
void ProjectOnLine(xgVec3* out, const xgVec3* origin, const xgVec3* toward, const xgVec3* point, float extra);
// (sin yaw, 0, cos yaw) x length.
void VecFromYaw(xgVec3* out, int32_t yaw, float length);
// A random unit direction from four random angles of the integer stream.
void RandomDirection(xgVec3* out);
// centre + RandomDirection x RandFloat(radius).
void RandomPointNear(xgVec3* out, const xgVec3* centre, float radius);
// 2 when |z| exceeds |x| and |y|, else 0 when |x| >= |y|, else 1.
int32_t DominantAxis(const xgVec3* v);
// The uniform Catmull-Rom point between p1 (t <= 0) and p2 (t >= 1).
void CatmullRom(xgVec3* out, const xgVec3* p0, const xgVec3* p1, const xgVec3* p2, const xgVec3* p3, float t);
