/*
 * Evaluates curves directly from their control values, and walks quadratic Beziers by forward
 * differences. The stepper set-ups turn three control values into a point, a first and a second
 * difference through one shared weight table. A step then needs only additions, so set-up must
 * come first and rounding error builds up along the walk.
 */
#include "scene/scn_curve.h"

float scnCubicBezier(const float* p, float t) {
    const float u = 1.0f - t;
    return p[0] * u * u * u + 3.0f * p[1] * t * u * u + 3.0f * p[2] * t * t * u + p[3] * t * t * t;
}

float scnQuadBezier(const float* p, float t) {
    const float u = 1.0f - t;
    return p[0] * u * u + 2.0f * p[1] * t * u + p[2] * t * t;
}

float scnCubicHermite(const float* p, float t) {
    const float u = 1.0f - t;
    return p[0] * (1.0f + 2.0f * t) * u * u + p[1] * t * t * (3.0f - 2.0f * t) + p[2] * t * u * u +
           p[3] * t * t * (t - 1.0f);
}

float scnQuadThrough(const float* y, float a) {
    // Neville's scheme on the nodes 0, 1, 2.
    const float p01 = y[0] + a * (y[1] - y[0]);
    // Line through nodes 1 and 2. For y = 0, 1, 4 and a = 1.5, p01 is 1.5, p12 is 2.5 and the
    // blend gives 2.25.
    const float p12 = y[1] + (a - 1.0f) * (y[2] - y[1]);
    return ((2.0f - a) * p01 + a * p12) * 0.5f;
}

namespace {

// The point, first and second difference weights of the three control
// values at parameter t with step h.
struct Weights {
    float point[3], first[3], second[3];
};

// The first difference is B(t+h) - B(t); the second is constant along a quadratic. With t = 0, h =
// 0.5 and values 0, 0, 4 they are 1 and 2, so the steps return 0, 1, 4.
Weights WeightsAt(float t, float h) {
    const float u = 1.0f - t;
    const float hh = h * h;
    return {{u * u, 2.0f * t * u, t * t},
            {2.0f * t * h - 2.0f * h + hh, 2.0f * h - 4.0f * t * h - 2.0f * hh, 2.0f * t * h + hh},
            {2.0f * hh, -4.0f * hh, 2.0f * hh}};
}

float Combine(const float* w, float a, float b, float c) { return w[0] * a + w[1] * b + w[2] * c; }

}  // namespace

void scnQuadStepperInit3(ScnQuadStepper3* s, const float* p0, const float* p1, const float* p2, float t, float h) {
    const Weights w = WeightsAt(t, h);
    for (int i = 0; i < 3; ++i) {
        s->point[i] = Combine(w.point, p0[i], p1[i], p2[i]);
        s->first[i] = Combine(w.first, p0[i], p1[i], p2[i]);
        s->second[i] = Combine(w.second, p0[i], p1[i], p2[i]);
        s->saved[i] = 0.0f;
    }
    s->point[3] = 0.0f;
    s->saved[3] = p0[3];
}

const float* scnQuadStepperStep3(ScnQuadStepper3* s) {
    for (int i = 0; i < 3; ++i) {
        // Save first, then move the point with the old first difference; another order would shift
        // the curve. The returned array is overwritten by the next step.
        s->saved[i] = s->point[i];
        s->point[i] += s->first[i];
        s->first[i] += s->second[i];
    }
    return s->saved;
}

void scnQuadStepperInit1(ScnQuadStepper1* s, const float* v, float t, float h) {
    const Weights w = WeightsAt(t, h);
    s->value = Combine(w.point, v[0], v[1], v[2]);
    s->first = Combine(w.first, v[0], v[1], v[2]);
    s->second = Combine(w.second, v[0], v[1], v[2]);
}

float scnQuadStepperStep1(ScnQuadStepper1* s) {
    const float value = s->value;
    s->value += s->first;
    s->first += s->second;
    return value;
}
