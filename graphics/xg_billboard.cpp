/*
 * Turns model-view matrices so that an object faces the camera, and converts between points,
 * directions and angles. Each xgMatrixFaceView function takes one object axis into view space,
 * works out a normalised target from the matrix's translation and hands both to TurnOnto, which
 * does the rotation. The constant axes and target rotations sit in one table shared by the three.
 * The angle helpers chain: two points give a difference, and the difference gives pitch and yaw.
 */
#include "graphics/xg_billboard.h"

#include <cmath>

#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// Fixed axes and target rotations, built on first use.
struct FaceViewTables {
    xgVec3 axisX{1.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 axisY{0.0f, 1.0f, 0.0f, 0.0f};
    xgVec3 axisNegZ{0.0f, 0.0f, -1.0f, 0.0f};
    xgMatrix turnY;  // columns (0, 0, 1), (0, 1, 0), (-1, 0, 0)
    xgMatrix turnX;  // columns (1, 0, 0), (0, 0, 1), (0, -1, 0)

    FaceViewTables() {
        xgMatrixIdentity(&turnY);
        turnY.m[0] = 0.0f;
        turnY.m[2] = 1.0f;
        turnY.m[8] = -1.0f;
        turnY.m[10] = 0.0f;
        xgMatrixIdentity(&turnX);
        turnX.m[5] = 0.0f;
        turnX.m[6] = 1.0f;
        turnX.m[9] = -1.0f;
        turnX.m[10] = 0.0f;
    }
};

// The local static is built on the first call, so nothing depends on the start-up order of other
// files.
const FaceViewTables& Tables() {
    static const FaceViewTables tables;
    return tables;
}

bool IsZero(const xgVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

enum class HalfTurn { kX, kY, kZ };

// Turns m about its own position so that the axis a (already normalised,
// in view space) lines up with the target t.
void TurnOnto(xgMatrix* m, const xgVec3& a, const xgVec3& t, HalfTurn opposite) {
    // A zero axis or target has no direction to turn toward.
    if (IsZero(a) || IsZero(t)) return;
    float c = xgVec3Dot(&a, &t);
    // With an angle w between a and t, s is 2 cos(w/2) and the cross product has length sin w, so
    // dividing by s gives the quaternion's sin(w/2) part. At a quarter turn c is 0, s is 1.414,
    // and both q.w and the axis length come to 0.707.
    float s = sqrtf((c + 1.0f) * 2.0f);
    // Below 0.01 the vectors are within about 0.6 degrees of opposite: the cross product is nearly
    // zero and gives no usable axis.
    if (s < 0.01f) {
        switch (opposite) {
            case HalfTurn::kX:
                xgMatrixRotateX(m, m, 0x8000);
                break;
            case HalfTurn::kY:
                xgMatrixRotateY(m, m, 0x8000);
                break;
            case HalfTurn::kZ:
                xgMatrixRotateZ(m, m, 0x8000);
                break;
        }
        return;
    }
    xgVec3 axis;
    xgVec3Cross(&axis, &a, &t);
    xgQuat q{axis.x / s, axis.y / s, axis.z / s, s / 2.0f};
    xgMatrix r;
    xgQuatToMatrix(&r, &q);
    xgVec3 p;
    xgMatrixGetTranslation(&p, m);
    xgVec3 minusP{-p.x, -p.y, -p.z, 0.0f};
    xgMatrix x;
    xgMatrixIdentity(&x);
    xgMatrixTranslate(&x, &x, &p);
    xggldMatMultiply(x.m, x.m, r.m);
    xgMatrixTranslate(&x, &x, &minusP);
    xggldMatMultiply(m->m, x.m, m->m);
}

}  // namespace

void xgMatrixFaceViewY(xgMatrix* m) {
    const FaceViewTables& tables = Tables();
    xgVec3 a;
    xgMatrixTransformVector(&a, m, &tables.axisX);
    xgVec3Normalize(&a, nullptr);
    xgVec3 flat{m->m[12], 0.0f, m->m[14], 0.0f};
    xgVec3Normalize(&flat, nullptr);
    xgVec3 t;
    // Maps (x, 0, z) to (-z, 0, x). An object straight ahead at (0, 0, -10) gives the target (1,
    // 0, 0), so an unrotated one stays as it is.
    xgMatrixTransformVector(&t, &tables.turnY, &flat);
    TurnOnto(m, a, t, HalfTurn::kY);
}

void xgMatrixFaceViewX(xgMatrix* m) {
    const FaceViewTables& tables = Tables();
    xgVec3 a;
    xgMatrixTransformVector(&a, m, &tables.axisY);
    xgVec3Normalize(&a, nullptr);
    xgVec3 flat{0.0f, m->m[13], m->m[14], 0.0f};
    xgVec3Normalize(&flat, nullptr);
    xgVec3 t;
    xgMatrixTransformVector(&t, &tables.turnX, &flat);
    TurnOnto(m, a, t, HalfTurn::kZ);
}

void xgMatrixFaceView(xgMatrix* m) {
    const FaceViewTables& tables = Tables();
    xgVec3 a;
    xgMatrixTransformVector(&a, m, &tables.axisNegZ);
    xgVec3Normalize(&a, nullptr);
    xgVec3 t{m->m[12], m->m[13], m->m[14], 0.0f};
    xgVec3Normalize(&t, nullptr);
    TurnOnto(m, a, t, HalfTurn::kX);
}

float xgVec3LengthF(const xgVec3* v) { return sqrtf(v->x * v->x + v->y * v->y + v->z * v->z); }

void xgPointDiff(xgVec3* out, const xgVec3* a, const xgVec3* b) {
    *out = xgVec3{a->x - b->x, a->y - b->y, a->z - b->z, 0.0f};
}

float xgVec3Distance(const xgVec3* a, const xgVec3* b) {
    xgVec3 d;
    xgPointDiff(&d, b, a);
    return xgVec3LengthF(&d);
}

void xgVecToAnglesXYZ(xgAngle3* out, float x, float y, float z) {
    // Negated so that a direction pointing up has a negative pitch: (0, 1, 0) gives minus a
    // quarter turn.
    out->x = -xgAtan2(y, sqrtf(x * x + z * z));
    out->y = xgAtan2(x, z);
    out->z = 0;
}

void xgVecToAngles(xgAngle3* out, const xgVec3* v) { xgVecToAnglesXYZ(out, v->x, v->y, v->z); }

void xgPointsToAngles(xgAngle3* out, const xgVec3* from, const xgVec3* to) {
    xgVec3 d;
    xgPointDiff(&d, to, from);
    xgVecToAngles(out, &d);
}

void xgPointAlong(xgVec3* out, const xgVec3* from, const xgVec3* to, float d) {
    xgVec3 dir;
    xgPointDiff(&dir, to, from);
    xgVec3Normalize(&dir, nullptr);
    *out = xgVec3{from->x + dir.x * d, from->y + dir.y * d, from->z + dir.z * d, 1.0f};
}
