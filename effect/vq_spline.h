#pragma once

#include <cstdint>

#include "effect/vq_object.h"
#include "scene/scn_spline.h"

// The effect runtime's key spline (tag "VQIK"): the scene library's key
// layout, tangent rule and evaluation (scene/scn_spline.h). The owning
// module may set the loop words: A closes the curve and wraps the time, B
// only wraps the time. Keys come from the process allocator.
using VqSplineKey = ScnSplineKey;

class VqSpline : public VqObject {
public:
    VqSpline();
    VqSpline(const VqSplineKey* keys, int32_t count);
    ~VqSpline() override;

    // 1 done; 0 (not valid, no keys) when the copy cannot be had or fewer
    // than two keys are given.
    int32_t SetKeys(const VqSplineKey* keys, int32_t count);
    // Nothing for a spline that is not valid.
    void Evaluate(float* x, float* y, float* z, float time) const;
    // Evaluates count times over [0, span]; nothing below 2.
    void SampleUniform(float span, float ignored, int32_t count) const;
    int32_t IsValid() const { return int32_t(m_Valid); }

    VqSplineKey* m_Keys = nullptr;
    int32_t m_Count = 0;
    int32_t m_Last = 0;
    uint32_t m_LoopA = 0;
    uint32_t m_LoopB = 0;
    uint32_t m_Valid = 0;
};
