#pragma once

#include <cstdint>

// The scene library's curve evaluators (t from 0 to 1, the control values
// given as one array) and the quadratic Bezier steppers, which walk a curve
// by forward differences: each step advances the curve parameter by the
// step given at set-up, with two additions per component.

// p[0](1-t)^3 + 3 p[1] t (1-t)^2 + 3 p[2] t^2 (1-t) + p[3] t^3.
float scnCubicBezier(const float* p, float t);
// p[0](1-t)^2 + 2 p[1] t (1-t) + p[2] t^2.
float scnQuadBezier(const float* p, float t);
// Values p[0], p[1] and tangents p[2], p[3]:
// p0(1+2t)(1-t)^2 + p1 t^2(3-2t) + t0 t(1-t)^2 + t1 t^2(t-1).
float scnCubicHermite(const float* p, float t);
// The quadratic through (0, y[0]), (1, y[1]), (2, y[2]) at a (Neville).
float scnQuadThrough(const float* y, float a);

struct ScnQuadStepper3 {
    float point[4];   // the curve at the current parameter (x, y, z; word 3 unused)
    float first[3];   // first difference
    float second[3];  // second difference
    float saved[4];   // the point before the last step; word 3 from the first control point
};

struct ScnQuadStepper1 {
    float value;
    float first;
    float second;
};

// Sets the stepper at parameter t with step h on the quadratic Bezier curve
// of the three control points (4 floats each; the first one's word 3 is
// kept in the saved point).
void scnQuadStepperInit3(ScnQuadStepper3* stepper, const float* p0, const float* p1, const float* p2, float t, float h);
// Saves the current point, advances by one step and returns the saved point.
const float* scnQuadStepperStep3(ScnQuadStepper3* stepper);
void scnQuadStepperInit1(ScnQuadStepper1* stepper, const float* values, float t, float h);
// The current value; the stepper then advances by one step.
float scnQuadStepperStep1(ScnQuadStepper1* stepper);
