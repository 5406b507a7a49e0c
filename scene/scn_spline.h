#pragma once

#include <cstdint>

#include "graphics/scn_base.h"

// Key splines: keys with a time, a 3D value and Kochanek-Bartels parameters
// (tension, continuity, bias) plus per-key ease, evaluated as cubic Hermite
// segments. One kernel serves the scene library's ScnSpline (tag "KOIK")
// and the effect runtime's VqSpline (tag "VQIK").

struct ScnSplineKey {
    float time;
    float value[3];
    float in[3];   // incoming tangent (computed)
    float out[3];  // outgoing tangent (computed)
    float tension;
    float continuity;
    float bias;
    float easeIn;   // towards this key
    float easeOut;  // away from this key

    // Fills the key; the tangents become 0.
    void Set(float t, float x, float y, float z, float tension, float continuity, float bias, float easeIn,
             float easeOut);
};
static_assert(sizeof(ScnSplineKey) == 60);

// Tangents of count keys (at least 2); closed: the end keys take their
// neighbours across the ends.
void scnSplineComputeTangents(ScnSplineKey* keys, int32_t count, int32_t closed);
// The eased segment parameter for the ease out a of the segment's first key
// and the ease in b of its second.
float scnSplineEase(float s, float a, float b);
// The value at the time into out (3 floats). With loop set the time is
// first wrapped into the keys' span, then clamped: below 0 to 0, at or after
// the last key to 0.0001 before it.
void scnSplineEvaluate(const ScnSplineKey* keys, int32_t count, int32_t loop, float time, float* out);
// The open-end and two-key tangent rules for single keys.
void scnSplineStartTangent(ScnSplineKey* keys, int32_t count);
void scnSplineEndTangent(ScnSplineKey* keys, int32_t count);
void scnSplineLinearOut(ScnSplineKey* keys);
void scnSplineLinearIn(ScnSplineKey* keys);

// The scene library's key spline (tag "KOIK"); its key array comes from
// the process allocator. The owner sets the closed and repeat flags.
class ScnSpline : public ScnBase {
public:
    ScnSpline();
    ScnSpline(const ScnSplineKey* keys, int32_t count);
    ~ScnSpline() override;

    // 1 done; 0 (no keys, not valid) when the copy cannot be allocated or
    // fewer than two keys are given.
    int32_t SetKeys(const ScnSplineKey* keys, int32_t count);
    int32_t IsValid() const { return m_Valid; }
    // Nothing for a spline that is not valid.
    void Evaluate(float time, float* x, float* y, float* z) const;

    ScnSplineKey* m_Keys = nullptr;
    int32_t m_Count = 0;
    int32_t m_Last = 0;
    int32_t m_Closed = 0;
    int32_t m_Repeat = 0;
    int32_t m_Valid = 0;
};
