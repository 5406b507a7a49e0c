/*
 * Keeps a private copy of a key array and leaves tangents and evaluation to the scene library's
 * spline functions. SetKeys has to succeed first: until m_Valid is set, Evaluate leaves its
 * outputs untouched.
 */
#include "effect/vq_spline.h"

#include <cstring>
#include <new>
#include <vector>

VqSpline::VqSpline() { SetTag("VQIK"); }

VqSpline::VqSpline(const VqSplineKey* keys, int32_t count) : VqSpline() { SetKeys(keys, count); }

VqSpline::~VqSpline() { delete[] m_Keys; }

int32_t VqSpline::SetKeys(const VqSplineKey* keys, int32_t count) {
    delete[] m_Keys;
    m_Keys = nullptr;
    m_Count = 0;
    m_Last = 0;
    m_Valid = 0;
    if (keys == nullptr || count < 2) return 0;
    m_Keys = new (std::nothrow) VqSplineKey[size_t(count)];
    if (m_Keys == nullptr) return 0;
    std::memcpy(m_Keys, keys, sizeof(VqSplineKey) * size_t(count));
    m_Count = count;
    m_Last = count - 1;
    m_Valid = 1;
    // Tangents are computed only here, so a later change of m_LoopA affects how Evaluate treats
    // the time, but not the tangents until SetKeys runs again.
    scnSplineComputeTangents(m_Keys, count, m_LoopA != 0);
    return 1;
}

void VqSpline::Evaluate(float* x, float* y, float* z, float time) const {
    if (m_Valid == 0) return;
    float v[3];
    scnSplineEvaluate(m_Keys, m_Count, m_LoopA != 0 || m_LoopB != 0, time, v);
    *x = v[0];
    *y = v[1];
    *z = v[2];
}

void VqSpline::SampleUniform(float span, float, int32_t count) const {
    if (count < 2 || m_Valid == 0) return;
    std::vector<float> scratch(size_t(count) * 3);
    for (int32_t i = 0; i < count; ++i) {
        float* v = &scratch[size_t(i) * 3];
        Evaluate(&v[0], &v[1], &v[2], span * float(i) / float(count - 1));
    }
}
