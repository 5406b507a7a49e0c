#pragma once

#include <cstddef>
#include <cstdint>

// The scene library's small vector types and the few plain routines kept
// with it. Every in-place operation returns the vector it changed.

struct ScnIVec3 {
    int32_t x, y, z;  // angles in 65536ths of a turn and the like

    ScnIVec3& Set(int32_t a, int32_t b, int32_t c);
    ScnIVec3& Copy(const ScnIVec3& v);
    ScnIVec3& Add(const ScnIVec3& v);
    ScnIVec3& Add(int32_t a, int32_t b, int32_t c);
    ScnIVec3& Sub(const ScnIVec3& v);
    ScnIVec3& Sub(int32_t a, int32_t b, int32_t c);
    ScnIVec3 operator+(const ScnIVec3& v) const;
    ScnIVec3 operator-(const ScnIVec3& v) const;
    ScnIVec3 operator-() const;
};

struct ScnVec3 {
    float x, y, z;

    ScnVec3& Set(float a, float b, float c);
    ScnVec3& Zero();
    // The library's rule (scnVecNormalize): a zero or unit vector stays as it is.
    ScnVec3& Normalize();
    ScnVec3& Copy(const ScnVec3& v);
    ScnVec3& Add(const ScnVec3& v);
    ScnVec3& Add(float a, float b, float c);
    ScnVec3& Sub(const ScnVec3& v);
    ScnVec3& Sub(float a, float b, float c);
    ScnVec3& Mul(const ScnVec3& v);  // component-wise
    ScnVec3& Mul(float a, float b, float c);
    ScnVec3& Div(const ScnVec3& v);  // component-wise
    ScnVec3& Scale(float s);
    // Multiplication by the reciprocal of s.
    ScnVec3& DivScalar(float s);
    ScnVec3 operator+(const ScnVec3& v) const;
    ScnVec3 operator-(const ScnVec3& v) const;
    ScnVec3 operator*(const ScnVec3& v) const;  // component-wise
    ScnVec3 operator/(const ScnVec3& v) const;  // component-wise
    ScnVec3 operator*(float s) const;
    ScnVec3 operator/(float s) const;  // by the reciprocal
    ScnVec3 operator-() const;
};

struct ScnVec4 {
    float x, y, z, w;

    ScnVec4& Set(float a, float b, float c, float d);
    ScnVec4& Zero();
};

// Two 32-bit words.
struct ScnWordPair {
    uint32_t first, second;

    ScnWordPair& Set(uint32_t a, uint32_t b);
    ScnWordPair& Copy(const ScnWordPair& p);
};

// The microseconds field of the current time of day.
int32_t scnTimeMicroseconds();
int32_t scnDiff(int32_t a, int32_t b);  // a - b
// Releases a block of the process allocator (null is allowed).
void scnFree(void* block);
void scnFillBytes(void* buffer, size_t length, uint8_t value);
