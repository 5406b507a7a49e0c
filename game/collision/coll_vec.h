#pragma once

#include <cmath>

#include "graphics/xg_vector.h"

// Small by-value vector steps of the collision code, on x, y, z in single
// precision (w := 1); dot products accumulate in double as the graphics
// library's do.
namespace coll {

inline xgVec3 V(float x, float y, float z) { return xgVec3{x, y, z, 1.0f}; }
inline xgVec3 Sub(const xgVec3& a, const xgVec3& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
inline xgVec3 Add(const xgVec3& a, const xgVec3& b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
inline xgVec3 Scale(const xgVec3& a, float s) { return V(a.x * s, a.y * s, a.z * s); }
// a + d t
inline xgVec3 Along(const xgVec3& a, const xgVec3& d, float t) {
    return V(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t);
}
inline xgVec3 Cross(const xgVec3& a, const xgVec3& b) {
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// The graphics library's xgVec3Dot and xgVec3Length, step for step (the
// same results), inline for the triangle loops.
inline float Dot(const xgVec3& a, const xgVec3& b) {
    double sum = static_cast<double>(a.x) * b.x;
    sum += static_cast<double>(a.y) * b.y;
    sum += static_cast<double>(a.z) * b.z;
    return static_cast<float>(sum);
}
inline float Length(const xgVec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline float LengthSq(const xgVec3& a) { return Dot(a, a); }
// The graphics library's rule: a zero (or unit) vector stays as it is.
inline xgVec3 Normalize(const xgVec3& a) {
    xgVec3 out = a;
    xgVec3Normalize(&out, &a);
    out.w = 1.0f;
    return out;
}
inline bool Equal(const xgVec3& a, const xgVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace coll
