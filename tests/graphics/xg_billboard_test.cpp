#include "graphics/xg_billboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

xgMatrix At(float x, float y, float z) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

void ExpectSame(const xgMatrix& a, const xgMatrix& b) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
}

// Column c of m as a direction.
xgVec3 Column(const xgMatrix& m, int c) { return xgVec3{m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2], 0}; }

TEST(XgBillboard, AlreadyFacingKeepsTheMatrix) {
    struct Case {
        const char* name;
        void (*face)(xgMatrix*);
        xgMatrix m;
    };
    const Case cases[] = {
        {"free, -Z along P", xgMatrixFaceView, At(0, 0, -5)},
        {"vertical axis, straight ahead", xgMatrixFaceViewY, At(0, 0, -5)},
        {"vertical axis, ahead and above", xgMatrixFaceViewY, At(0, 3, -5)},
        {"horizontal axis, straight ahead", xgMatrixFaceViewX, At(0, 0, -5)},
    };
    for (const Case& c : cases) {
        xgMatrix m = c.m;
        c.face(&m);
        SCOPED_TRACE(c.name);
        ExpectSame(m, c.m);
    }
}

TEST(XgBillboard, TurnsAboutItsOwnPosition) {
    // An object to the right of the viewer: its X axis turns onto
    // (-Pz, 0, Px)/len = (0, 0, 1), a quarter turn about Y. The quaternion
    // path rounds in the last bits of float.
    xgMatrix m = At(5, 1, 0);
    xgMatrixFaceViewY(&m);
    xgVec3 x = Column(m, 0), y = Column(m, 1);
    EXPECT_NEAR(x.x, 0.0f, 1e-6);
    EXPECT_NEAR(x.y, 0.0f, 1e-6);
    EXPECT_NEAR(x.z, 1.0f, 1e-6);
    EXPECT_NEAR(y.y, 1.0f, 1e-6);
    EXPECT_NEAR(m.m[12], 5.0f, 1e-5);
    EXPECT_NEAR(m.m[13], 1.0f, 1e-5);
    EXPECT_NEAR(m.m[14], 0.0f, 1e-5);

    // Free turn: -Z onto the direction of P = (3, 0, -4).
    xgMatrix f = At(3, 0, -4);
    xgMatrixFaceView(&f);
    xgVec3 z = Column(f, 2);
    EXPECT_NEAR(-z.x, 0.6f, 1e-6);
    EXPECT_NEAR(-z.y, 0.0f, 1e-6);
    EXPECT_NEAR(-z.z, -0.8f, 1e-6);
    EXPECT_NEAR(f.m[12], 3.0f, 1e-5);
    EXPECT_NEAR(f.m[14], -4.0f, 1e-5);

    // Horizontal axis: Y onto (0, -Pz, Py)/len for an object below: (0, 4, -3)/5.
    xgMatrix h = At(0, -3, -4);
    xgMatrixFaceViewX(&h);
    xgVec3 hy = Column(h, 1);
    EXPECT_NEAR(hy.x, 0.0f, 1e-6);
    EXPECT_NEAR(hy.y, 0.8f, 1e-6);
    EXPECT_NEAR(hy.z, -0.6f, 1e-6);
}

TEST(XgBillboard, OppositeAxisTakesTheHalfTurn) {
    // -Z points away from an object behind the viewer: m Rx(0x8000), whose
    // sine and cosine are exact.
    xgMatrix m = At(0, 0, 5);
    xgMatrixFaceView(&m);
    const float want[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 5, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], want[i]) << i;
    // X axis opposite to the target of the vertical turn: m Ry(0x8000).
    xgMatrix y = At(0, 0, 5);  // T = (-5, 0, 0)/5, A = (1, 0, 0)
    xgMatrixFaceViewY(&y);
    EXPECT_EQ(y.m[0], -1.0f);
    EXPECT_EQ(y.m[5], 1.0f);
    EXPECT_EQ(y.m[10], -1.0f);
    xgMatrix x = At(0, 0, 5);  // T = (0, -5, 0)/5, A = (0, 1, 0)
    xgMatrixFaceViewX(&x);
    EXPECT_EQ(x.m[0], -1.0f);
    EXPECT_EQ(x.m[5], -1.0f);
    EXPECT_EQ(x.m[10], 1.0f);
}

TEST(XgBillboard, NoDirectionLeavesTheMatrixUnchanged) {
    // At the viewer, or straight above it for the vertical turn, there is no
    // direction to face: no NaN, no shrinking.
    struct Case {
        const char* name;
        void (*face)(xgMatrix*);
        xgMatrix m;
    };
    xgMatrix zeroAxis = At(1, 2, -3);
    zeroAxis.m[0] = zeroAxis.m[1] = zeroAxis.m[2] = 0;
    const Case cases[] = {
        {"free at the origin", xgMatrixFaceView, At(0, 0, 0)},
        {"vertical straight above", xgMatrixFaceViewY, At(0, 7, 0)},
        {"horizontal straight aside", xgMatrixFaceViewX, At(4, 0, 0)},
        {"zero X axis", xgMatrixFaceViewY, zeroAxis},
    };
    for (const Case& c : cases) {
        xgMatrix m = c.m;
        c.face(&m);
        SCOPED_TRACE(c.name);
        ExpectSame(m, c.m);
    }
}

TEST(XgDirection, VecToAnglesTable) {
    struct Case {
        xgVec3 v;
        int32_t pitch, yaw;
    };
    const Case cases[] = {
        {{0, 0, 1, 0}, 0, 0},        {{1, 0, 0, 0}, 0, 0x4000},  {{0, 1, 0, 0}, -0x4000, 0}, {{0, 0, -1, 0}, 0, 0x8000},
        {{-1, 0, 0, 0}, 0, -0x4000}, {{0, -2, 0, 0}, 0x4000, 0}, {{1, 0, 1, 0}, 0, 0x2000},  {{0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        xgAngle3 a{9, 9, 9, 77};
        xgVecToAngles(&a, &c.v);
        EXPECT_EQ(a.x, c.pitch) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_EQ(a.y, c.yaw) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_EQ(a.z, 0);
        EXPECT_EQ(a.w, 77);
    }
    xgVec3 from{1, 1, 1, 0}, to{2, 1, 1, 0};
    xgAngle3 a;
    xgPointsToAngles(&a, &from, &to);
    EXPECT_EQ(a.y, 0x4000);
    xgVecToAnglesXYZ(&a, 0, 0, 3);
    EXPECT_EQ(a.y, 0);
}

TEST(XgDirection, DistancesAndPointsAlong) {
    xgVec3 a{1, 2, 3, 9}, b{4, 6, 3, 9}, d;
    xgPointDiff(&d, &b, &a);
    EXPECT_EQ(d.x, 3.0f);
    EXPECT_EQ(d.y, 4.0f);
    EXPECT_EQ(d.w, 0.0f);
    EXPECT_EQ(xgVec3LengthF(&d), 5.0f);
    EXPECT_EQ(xgVec3Distance(&a, &b), 5.0f);

    xgVec3 origin{0, 0, 0, 0}, far{0, 0, 10, 0}, out;
    xgPointAlong(&out, &origin, &far, 3.0f);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 3.0f);
    EXPECT_EQ(out.w, 1.0f);
    xgPointAlong(&out, &a, &b, 10.0f);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 10.0f);
    xgPointAlong(&out, &a, &a, 10.0f);  // no direction: from itself
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 3.0f);
    EXPECT_EQ(out.w, 1.0f);
}

}  // namespace
