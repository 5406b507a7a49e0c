#include "graphics/xgld_chain.h"

#include <cmath>

#include "graphics/xgld_math.h"

namespace {

// Clamps a cosine to [-1, 1] (sine 0 there); a NaN takes the given value.
void SineOf(float cosine, float noValue, float* sinOut, float* cosOut) {
    if (std::isnan(cosine)) {
        *cosOut = noValue;
        *sinOut = 0.0f;
    } else if (cosine > 1.0f) {
        *cosOut = 1.0f;
        *sinOut = 0.0f;
    } else if (cosine < -1.0f) {
        *cosOut = -1.0f;
        *sinOut = 0.0f;
    } else {
        *cosOut = cosine;
        *sinOut = sqrtf(1.0f - cosine * cosine);
    }
}

void CopyRotation(float* dst, const float* src) {
    for (int c = 0; c < 3; ++c) {
        dst[4 * c] = src[4 * c];
        dst[4 * c + 1] = src[4 * c + 1];
        dst[4 * c + 2] = src[4 * c + 2];
    }
}

// The target (e's translation) in the space of r.
void TargetInParent(float* p, const float* r, const float* e) {
    float inverse[16];
    xggldMatInverse(inverse, r);
    float target[3] = {e[12], e[13], e[14]};
    xggldMatTransformPoint(p, inverse, target);
}

// la := la S(1 / a, 1, 1) for a = la's element 0, returned; a zero scale is
// left in place rather than divided by.
float RemoveXScale(float* la) {
    float a = la[0];
    xggldMatScale(la, la, a != 0.0f ? 1.0f / a : 1.0f, 1.0f, 1.0f);
    return a;
}

// e's rotation part becomes from's; returns the old one as q (identity
// elsewhere).
void SwapInRotation(float* q, float* e, const float* from) {
    xggldMatIdentity(q);
    CopyRotation(q, e);
    CopyRotation(e, from);
}

}  // namespace

void xggldTriangleCosines(float* sinA, float* cosA, float* sinB, float* cosB, float a, float b, float c) {
    SineOf((a * a + b * b - c * c) / (2.0f * a * b), 1.0f, sinA, cosA);
    SineOf((a * a - b * b + c * c) / (2.0f * a * c), -1.0f, sinB, cosB);
}

void xggldTriangleCosine(float* sinA, float* cosA, float a, float b, float c) {
    SineOf((a * a + b * b - c * c) / (2.0f * a * b), 1.0f, sinA, cosA);
}

void xggldAimAxisX(float* m, const float* p) {
    float d = sqrtf(p[0] * p[0] + p[1] * p[1]);
    // On the Z line the turn about Z has no direction: only the turn about Y.
    if (d > 0.0f) xggldMatRotateZSinCos(m, m, p[1] / d, p[0] / d);
    float h = p[2] * p[2] + d * d;
    if (h > 0.0f) {
        float e = 1.0f / sqrtf(h);
        xggldMatRotateYSinCos(m, m, -p[2] * e, d * e);
    }
}

void xggldChainSolve1(float* r, float* la, float* e, float lenA) {
    float p[3];
    TargetInParent(p, r, e);
    xggldAimAxisX(r, p);
    float a = RemoveXScale(la);
    xggldMatMultiply(r, r, la);
    float q[16];
    SwapInRotation(q, e, r);
    float local[3] = {a * lenA, 0.0f, 0.0f};
    xggldMatTransformPoint(e + 12, r, local);
    xggldMatMultiply(e, e, q);
    xggldMatScale(r, r, a, 1.0f, 1.0f);
    xggldMatScale(e, e, a, 1.0f, 1.0f);
}

void xggldChainSolve2(float* r, float* la, float* m, float* lb, float* e, float lenA, float lenB, int bend) {
    float p[3];
    TargetInParent(p, r, e);
    float distance = xggldVecLength(p);
    xggldAimAxisX(r, p);
    float sa = RemoveXScale(la);
    float sb = RemoveXScale(lb);
    float s2 = sa * sb;
    float l1 = sa * lenA;
    float l2 = s2 * lenB;
    float sinA, cosA, sinB, cosB;
    xggldTriangleCosines(&sinA, &cosA, &sinB, &cosB, l1, distance, l2);

    xggldMatMultiply(r, r, la);
    xggldMatRotateZSinCos(r, r, bend ? sinA : -sinA, cosA);
    xggldMatTranslate(m, r, l1, 0.0f, 0.0f);
    xggldMatRotateZSinCos(m, m, bend ? -sinB : sinB, -cosB);
    lb[12] = 0.0f;
    lb[13] = 0.0f;
    lb[14] = 0.0f;
    xggldMatMultiply(m, m, lb);

    float q[16];
    SwapInRotation(q, e, m);
    if (distance > l1 + l2) {
        // Out of reach: the end on the straight extension of the root-to-middle
        // segment. Without a first segment that direction is the root's X axis.
        for (int i = 0; i < 3; ++i) {
            if (l1 != 0.0f) {
                e[12 + i] = (m[12 + i] * (l1 + l2) - r[12 + i] * l2) / l1;
            } else {
                e[12 + i] = m[12 + i] + r[i] * l2;
            }
        }
    }
    xggldMatMultiply(e, e, q);
    xggldMatScale(r, r, sa, 1.0f, 1.0f);
    xggldMatScale(m, m, s2, 1.0f, 1.0f);
    xggldMatScale(e, e, s2, 1.0f, 1.0f);
}
