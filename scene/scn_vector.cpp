/*
 * Implements the in-place and value-returning arithmetic of the scene vectors, plus a few time,
 * memory and wrap-around helpers. The in-place operations work out their new components first and
 * then store them through Set, which returns the vector itself so that calls can be chained. The
 * operators leave both operands alone and build a new value.
 */
#include "scene/scn_vector.h"

#include <cstdlib>
#include <cstring>
#include <sys/time.h>

#include "graphics/scn_util.h"

ScnIVec3& ScnIVec3::Set(int32_t a, int32_t b, int32_t c) {
    x = a;
    y = b;
    z = c;
    return *this;
}
ScnIVec3& ScnIVec3::Copy(const ScnIVec3& v) { return Set(v.x, v.y, v.z); }
// The components go on by value, so v may be the vector itself: (1, 2, 3) added to itself gives
// (2, 4, 6).
ScnIVec3& ScnIVec3::Add(const ScnIVec3& v) { return Add(v.x, v.y, v.z); }
ScnIVec3& ScnIVec3::Add(int32_t a, int32_t b, int32_t c) { return Set(x + a, y + b, z + c); }
ScnIVec3& ScnIVec3::Sub(const ScnIVec3& v) { return Sub(v.x, v.y, v.z); }
ScnIVec3& ScnIVec3::Sub(int32_t a, int32_t b, int32_t c) { return Set(x - a, y - b, z - c); }
ScnIVec3 ScnIVec3::operator+(const ScnIVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
ScnIVec3 ScnIVec3::operator-(const ScnIVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
ScnIVec3 ScnIVec3::operator-() const { return {-x, -y, -z}; }

ScnVec3& ScnVec3::Set(float a, float b, float c) {
    x = a;
    y = b;
    z = c;
    return *this;
}
ScnVec3& ScnVec3::Zero() { return Set(0.0f, 0.0f, 0.0f); }
// scnVecNormalize works on plain float arrays, so the components pass through a local one that
// serves as both input and output.
ScnVec3& ScnVec3::Normalize() {
    float v[3] = {x, y, z};
    scnVecNormalize(v, v);
    return Set(v[0], v[1], v[2]);
}
ScnVec3& ScnVec3::Copy(const ScnVec3& v) { return Set(v.x, v.y, v.z); }
ScnVec3& ScnVec3::Add(const ScnVec3& v) { return Add(v.x, v.y, v.z); }
ScnVec3& ScnVec3::Add(float a, float b, float c) { return Set(x + a, y + b, z + c); }
ScnVec3& ScnVec3::Sub(const ScnVec3& v) { return Sub(v.x, v.y, v.z); }
ScnVec3& ScnVec3::Sub(float a, float b, float c) { return Set(x - a, y - b, z - c); }
ScnVec3& ScnVec3::Mul(const ScnVec3& v) { return Mul(v.x, v.y, v.z); }
ScnVec3& ScnVec3::Mul(float a, float b, float c) { return Set(x * a, y * b, z * c); }
// All three quotients exist before Set stores the first, so dividing a vector by itself is well
// defined.
ScnVec3& ScnVec3::Div(const ScnVec3& v) { return Set(x / v.x, y / v.y, z / v.z); }
ScnVec3& ScnVec3::Scale(float s) { return Set(x * s, y * s, z * s); }
// One division and three products; the last bit can differ from dividing each component. With s =
// 0 the reciprocal is infinite, and a zero component becomes NaN.
ScnVec3& ScnVec3::DivScalar(float s) { return Scale(1.0f / s); }
ScnVec3 ScnVec3::operator+(const ScnVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
ScnVec3 ScnVec3::operator-(const ScnVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
ScnVec3 ScnVec3::operator*(const ScnVec3& v) const { return {x * v.x, y * v.y, z * v.z}; }
ScnVec3 ScnVec3::operator/(const ScnVec3& v) const { return {x / v.x, y / v.y, z / v.z}; }
ScnVec3 ScnVec3::operator*(float s) const { return {x * s, y * s, z * s}; }
ScnVec3 ScnVec3::operator/(float s) const { return *this * (1.0f / s); }
ScnVec3 ScnVec3::operator-() const { return {-x, -y, -z}; }

ScnVec4& ScnVec4::Set(float a, float b, float c, float d) {
    x = a;
    y = b;
    z = c;
    w = d;
    return *this;
}
ScnVec4& ScnVec4::Zero() { return Set(0.0f, 0.0f, 0.0f, 0.0f); }

ScnWordPair& ScnWordPair::Set(uint32_t a, uint32_t b) {
    first = a;
    second = b;
    return *this;
}
ScnWordPair& ScnWordPair::Copy(const ScnWordPair& p) { return Set(p.first, p.second); }

// The result runs from 0 to 999999 and starts again each second, so a later call can return a
// smaller number.
int32_t scnTimeMicroseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int32_t>(now.tv_usec);
}

// Subtracts as unsigned because signed overflow is undefined; the result wraps instead, so
// INT32_MIN - 1 gives INT32_MAX.
int32_t scnDiff(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

void scnFree(void* block) { std::free(block); }

void scnFillBytes(void* buffer, size_t length, uint8_t value) {
    if (buffer != nullptr && length != 0) std::memset(buffer, value, length);
}
