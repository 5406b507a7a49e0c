/*
 * Interpolates 3D values over time through a row of keys. ScnSpline::SetKeys copies the keys and
 * has scnSplineComputeTangents fill in each key's tangents; Evaluate then wraps or clamps the
 * time, finds the segment around it, eases the position within it and blends the two end values
 * with their tangents. The keys must be in rising time order. m_Closed shapes the tangents only
 * while SetKeys runs, so set it before the keys; Evaluate reads it again for wrapping.
 */
#include "scene/scn_spline.h"

#include <cmath>
#include <cstring>
#include <new>

void ScnSplineKey::Set(float t, float x, float y, float z, float tensionValue, float continuityValue, float biasValue,
                       float easeInValue, float easeOutValue) {
    std::memset(this, 0, sizeof *this);
    time = t;
    value[0] = x;
    value[1] = y;
    value[2] = z;
    tension = tensionValue;
    continuity = continuityValue;
    bias = biasValue;
    easeIn = easeInValue;
    easeOut = easeOutValue;
}

namespace {

// Kochanek-Bartels tangents of key c between p and n; period is added to
// the later times where the times run backwards (a closed curve's wrap).
void InnerTangents(ScnSplineKey* c, const ScnSplineKey* p, const ScnSplineKey* n, float period) {
    const float tp = p->time;
    float tc = c->time, tn = n->time;
    // With key times 0, 1, 2, 4 closed, key 0 has p at 2 and n at 1. Adding the period 4 makes tc
    // 4 and tn 5, so span is 3, inScale 2/3 and outScale 1/3.
    if (tp > tc) {
        tc += period;
        tn += period;
    } else if (tc > tn) {
        tn += period;
    }
    const float T = c->tension, C = c->continuity, B = c->bias;
    const float span = tn - tp;
    const float inScale = span != 0.0f ? (tc - tp) / span : 0.0f;
    const float outScale = span != 0.0f ? (tn - tc) / span : 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float h = c->value[k] - p->value[k];
        const float g = n->value[k] - c->value[k];
        // With the three parameters at 0 and even spacing, both tangents are half the chord from p
        // to n: steps of 3 and 7 give 5. A tension of 1 makes them zero, and a nonzero continuity
        // makes them differ, which bends the curve sharply at the key.
        c->in[k] = ((1 + B) * (1 - C) * (1 - T) * h + (1 - B) * (1 + C) * (1 - T) * g) * inScale;
        c->out[k] = ((1 + B) * (1 + C) * (1 - T) * h + (1 - B) * (1 - C) * (1 - T) * g) * outScale;
    }
}

}  // namespace

void scnSplineLinearOut(ScnSplineKey* keys) {
    for (int k = 0; k < 3; ++k) keys[0].out[k] = (keys[1].value[k] - keys[0].value[k]) * (1 - keys[0].tension);
}

void scnSplineLinearIn(ScnSplineKey* keys) {
    for (int k = 0; k < 3; ++k) keys[1].in[k] = (keys[1].value[k] - keys[0].value[k]) * (1 - keys[1].tension);
}

void scnSplineStartTangent(ScnSplineKey* keys, int32_t) {
    const float span = 2 * (keys[2].time - keys[0].time);
    const float e = 0.25f - (span != 0.0f ? (keys[1].time - keys[0].time) / span : 0.0f);
    for (int k = 0; k < 3; ++k) {
        const float d = keys[2].value[k] - keys[0].value[k];
        // At even spacing e is 0, so values 0, 4, 10 give 5 + 1.5 * (4 - 5) = 3.5. Needs three
        // keys.
        keys[0].out[k] = (d * e + d / 2 + 1.5f * (keys[1].value[k] - d / 2 - keys[0].value[k])) * (1 - keys[0].tension);
    }
}

void scnSplineEndTangent(ScnSplineKey* keys, int32_t count) {
    ScnSplineKey& l = keys[count - 1];
    const ScnSplineKey& l1 = keys[count - 2];
    const ScnSplineKey& l2 = keys[count - 3];
    const float span = 2 * (l.time - l2.time);
    const float e = 0.25f - (span != 0.0f ? (l.time - l1.time) / span : 0.0f);
    for (int k = 0; k < 3; ++k) {
        const float d = l.value[k] - l2.value[k];
        l.in[k] = (d * e + d / 2 + 1.5f * (l.value[k] - d / 2 - l1.value[k])) * (1 - l.tension);
    }
}

void scnSplineComputeTangents(ScnSplineKey* keys, int32_t count, int32_t closed) {
    if (keys == nullptr || count < 2) return;
    if (count < 3) {
        scnSplineLinearOut(keys);
        scnSplineLinearIn(keys);
        return;
    }
    const int32_t last = count - 1;
    const float period = keys[last].time;
    for (int32_t i = 1; i < last; ++i) InnerTangents(&keys[i], &keys[i - 1], &keys[i + 1], period);
    // On a closed curve the last key stands for the same point as the first, so both take keys
    // last - 1 and 1 as neighbours and skip each other.
    if (closed != 0) {
        InnerTangents(&keys[0], &keys[last - 1], &keys[1], period);
        InnerTangents(&keys[last], &keys[last - 1], &keys[1], period);
    } else {
        scnSplineStartTangent(keys, count);
        scnSplineEndTangent(keys, count);
    }
}

// Speeds up over the first a of the segment, runs evenly, then slows over the last b. The pieces
// meet: for a = b = 0.25, g is 2/3 and both formulas give 1/6 at s = 0.25. Shares adding up to
// more than 1 are scaled to fit.
float scnSplineEase(float s, float a, float b) {
    const float sum = a + b;
    if (sum == 0.0f) return s;
    if (sum > 1.0f) {
        a /= sum;
        b /= sum;
    }
    const float g = 1.0f / (2.0f - a - b);
    if (s < a) return g / a * s * s;
    if (s >= 1.0f - b) return 1.0f - g / b * (1.0f - s) * (1.0f - s);
    return g * (2.0f * s - a);
}

void scnSplineEvaluate(const ScnSplineKey* keys, int32_t count, int32_t loop, float time, float* out) {
    if (keys == nullptr || count < 1) return;
    const float first = keys[0].time;
    const float lastTime = keys[count - 1].time;
    // Wrap before clamping: a clamp first would pin every later time to the end.
    if (loop != 0) {
        const float span = lastTime - first;
        if (span > 0.0f) {
            float r = std::fmod(time, span);
            // fmod keeps the sign of the time: with keys from 0 to 4, time -1 gives -1 and becomes
            // 3.
            if (r < 0.0f) r += span;
            time = first + r;
        }
    }
    if (time < 0.0f) time = 0.0f;
    if (time >= lastTime) time = lastTime - 0.0001f;
    if (time < first || count < 2) {
        for (int k = 0; k < 3; ++k) out[k] = keys[0].value[k];
        return;
    }
    // The loop bound keeps keys[i + 1] in the array. For key times 0, 1, 2, 4 and time 2.5, i
    // stops at 2 and u is 0.25 before easing.
    int32_t i = 0;
    while (i + 1 < count - 1 && keys[i + 1].time < time) ++i;
    const ScnSplineKey& a = keys[i];
    const ScnSplineKey& b = keys[i + 1];
    const float length = b.time - a.time;
    float u = length != 0.0f ? (time - a.time) / length : 0.0f;
    u = scnSplineEase(u, a.easeOut, b.easeIn);
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1, h01 = 3 * u2 - 2 * u3, h10 = u3 - 2 * u2 + u, h11 = u3 - u2;
    for (int k = 0; k < 3; ++k) out[k] = h00 * a.value[k] + h01 * b.value[k] + h10 * a.out[k] + h11 * b.in[k];
}

ScnSpline::ScnSpline() { SetTag("KOIK"); }

ScnSpline::ScnSpline(const ScnSplineKey* keys, int32_t count) : ScnSpline() { SetKeys(keys, count); }

ScnSpline::~ScnSpline() { delete[] m_Keys; }

int32_t ScnSpline::SetKeys(const ScnSplineKey* keys, int32_t count) {
    // The old array goes first, so keys must not point into m_Keys; a failed call leaves the
    // spline empty.
    delete[] m_Keys;
    m_Keys = nullptr;
    m_Count = 0;
    m_Last = 0;
    m_Valid = 0;
    if (keys == nullptr || count < 2) return 0;
    m_Keys = new (std::nothrow) ScnSplineKey[size_t(count)];
    if (m_Keys == nullptr) return 0;
    std::memcpy(m_Keys, keys, sizeof(ScnSplineKey) * size_t(count));
    m_Count = count;
    m_Last = count - 1;
    m_Valid = 1;
    scnSplineComputeTangents(m_Keys, count, m_Closed);
    return 1;
}

void ScnSpline::Evaluate(float time, float* x, float* y, float* z) const {
    if (m_Valid == 0) return;
    float v[3];
    scnSplineEvaluate(m_Keys, m_Count, m_Closed != 0 || m_Repeat != 0, time, v);
    *x = v[0];
    *y = v[1];
    *z = v[2];
}
