#pragma once

#include "graphics/xg_vector.h"

// Axis-locked billboards and direction helpers.
//
// The three turning operations work on a model-view matrix (camera at the
// origin) and rotate the object about its own position P (the matrix's
// translation) so that one of its axes lines up with the line of sight:
// m := T(P) R T(-P) m, R the shortest arc from the object axis A to the
// target direction T. When A and T are nearly opposite, m is turned half a
// turn about a fixed axis instead. When A or T has no direction (a zero
// axis column, or P with no component in the turning plane), m is left
// unchanged.

// About a vertical axis (entry flag 0x1000): X axis onto (-Pz, 0, Px)/len;
// opposite case m Ry(0x8000).
void xgMatrixFaceViewY(xgMatrix* m);
// About a horizontal axis (entry flag 0x2000): Y axis onto (0, -Pz, Py)/len;
// opposite case m Rz(0x8000).
void xgMatrixFaceViewX(xgMatrix* m);
// Freely (entry flag 0x4000): -Z axis onto P/len; opposite case m Rx(0x8000).
void xgMatrixFaceView(xgMatrix* m);

float xgVec3LengthF(const xgVec3* v);                             // sqrt(x^2 + y^2 + z^2)
void xgPointDiff(xgVec3* out, const xgVec3* a, const xgVec3* b);  // a - b, w := 0
float xgVec3Distance(const xgVec3* a, const xgVec3* b);           // length of b - a
// (pitch, yaw, roll) of direction v: yaw = xgAtan2(x, z),
// pitch = -xgAtan2(y, sqrt(x^2 + z^2)), roll = 0. The fourth word is kept.
void xgVecToAngles(xgAngle3* out, const xgVec3* v);
void xgVecToAnglesXYZ(xgAngle3* out, float x, float y, float z);
void xgPointsToAngles(xgAngle3* out, const xgVec3* from, const xgVec3* to);  // of to - from
// from + normalise(to - from) d, w := 1; from == to gives from.
void xgPointAlong(xgVec3* out, const xgVec3* from, const xgVec3* to, float d);
