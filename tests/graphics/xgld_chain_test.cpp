#include "graphics/xgld_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/xgld_math.h"

namespace {

struct Mat {
    float m[16];
};

Mat Identity() {
    Mat r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Mat Target(float x, float y, float z) {
    Mat r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

void ExpectTranslation(const Mat& m, float x, float y, float z) {
    EXPECT_EQ(m.m[12], x);
    EXPECT_EQ(m.m[13], y);
    EXPECT_EQ(m.m[14], z);
}

void ExpectFinite(const Mat& m) {
    for (float v : m.m) EXPECT_TRUE(std::isfinite(v));
}

// A two-joint chain from identity parent and local matrices.
struct Chain2 {
    Mat r = Identity(), la = Identity(), m = Identity(), lb = Identity(), e;

    explicit Chain2(Mat target) : e(target) {}
    void Solve(float lenA, float lenB, int bend) { xggldChainSolve2(r.m, la.m, m.m, lb.m, e.m, lenA, lenB, bend); }
};

// --- Triangle cosines ---

TEST(XggldTriangle, CosinesTable) {
    struct Case {
        float a, b, c;
        float cosA, sinA, cosB, sinB;
    };
    const Case cases[] = {
        {3, 5, 4, 0.6f, std::sqrt(1.0f - 0.6f * 0.6f), 0, 1},  // right angle between a and c
        {1, 2, 1, 1, 0, -1, 0},                                // straight
        {1, 3, 1, 1, 0, -1, 0},                                // too short: clamped
        {2, 0, 2, 1, 0, 1, 0},                                 // b = 0: 0 / 0 -> straight for A
        {0, 2, 0, 1, 0, -1, 0},                                // no sides at all
    };
    for (const Case& c : cases) {
        float sa = -9, ca = -9, sb = -9, cb = -9;
        xggldTriangleCosines(&sa, &ca, &sb, &cb, c.a, c.b, c.c);
        EXPECT_EQ(ca, c.cosA) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(sa, c.sinA) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(cb, c.cosB) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(sb, c.sinB) << c.a << " " << c.b << " " << c.c;
        float s1, c1;
        xggldTriangleCosine(&s1, &c1, c.a, c.b, c.c);
        EXPECT_EQ(c1, ca);
        EXPECT_EQ(s1, sa);
    }
}

// --- Aiming ---

TEST(XggldAim, PointsTheXAxisAtThePoint) {
    Mat m = Identity();
    const float p[3] = {3, 4, 0};
    xggldAimAxisX(m.m, p);
    EXPECT_EQ(m.m[0], 0.6f);
    EXPECT_EQ(m.m[1], 0.8f);
    EXPECT_EQ(m.m[2], 0.0f);
    // On the Z line only the turn about Y: X onto +Z.
    Mat z = Identity();
    const float up[3] = {0, 0, 2};
    xggldAimAxisX(z.m, up);
    EXPECT_EQ(z.m[0], 0.0f);
    EXPECT_EQ(z.m[2], 1.0f);
    EXPECT_EQ(z.m[5], 1.0f);
    // The origin: no direction, nothing changes.
    Mat o = Identity();
    const float zero[3] = {0, 0, 0};
    xggldAimAxisX(o.m, zero);
    Mat id = Identity();
    EXPECT_EQ(std::memcmp(&o, &id, sizeof(o)), 0);
}

// --- One-joint chain ---

TEST(XggldChain1, EndSitsAtTheSegmentLengthTowardsTheTarget) {
    Mat r = Identity(), la = Identity(), e = Target(3, 4, 0);
    xggldChainSolve1(r.m, la.m, e.m, 2.0f);
    EXPECT_EQ(r.m[0], 0.6f);
    EXPECT_EQ(r.m[1], 0.8f);
    ExpectTranslation(e, 1.2f, 1.6f, 0.0f);
    ExpectTranslation(r, 0, 0, 0);
}

TEST(XggldChain1, XScaleStretchesTheSegmentAndStays) {
    Mat r = Identity(), la = Identity(), e = Target(0, 5, 0);
    la.m[0] = 2.0f;
    xggldChainSolve1(r.m, la.m, e.m, 1.5f);
    ExpectTranslation(e, 0.0f, 3.0f, 0.0f);
    // X column of the root: (0, 2, 0) after the solve.
    EXPECT_EQ(r.m[0], 0.0f);
    EXPECT_EQ(r.m[1], 2.0f);
}

TEST(XggldChain1, EndKeepsItsLocalRotationAsAnOffset) {
    Mat r = Identity(), la = Identity(), e = Target(4, 0, 0);
    xggldMatRotateZ(e.m, e.m, 16384);  // local quarter turn (exact sines)
    Mat local = e;
    xggldChainSolve1(r.m, la.m, e.m, 1.0f);
    ExpectTranslation(e, 1, 0, 0);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(e.m[i], local.m[i]) << i;
}

TEST(XggldChain1, DegenerateInputsStayFinite) {
    struct Case {
        const char* name;
        float target[3];
        float scale, len;
    };
    const Case cases[] = {
        {"zero length", {3, 0, 0}, 1, 0},
        {"target at the root", {0, 0, 0}, 1, 1},
        {"zero X scale", {3, 0, 0}, 0, 1},
        {"target on the Z line", {0, 0, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mat r = Identity(), la = Identity(), e = Target(c.target[0], c.target[1], c.target[2]);
        la.m[0] = c.scale;
        xggldChainSolve1(r.m, la.m, e.m, c.len);
        ExpectFinite(r);
        ExpectFinite(la);
        ExpectFinite(e);
    }
    Mat r = Identity(), la = Identity(), e = Target(0, 0, 2);
    xggldChainSolve1(r.m, la.m, e.m, 1.0f);
    ExpectTranslation(e, 0, 0, 1);
}

// --- Two-joint chain ---

TEST(XggldChain2, StraightAndOutOfReach) {
    struct Case {
        float target, middle, end;
    };
    const Case cases[] = {
        {2, 1, 2},  // exactly in reach: straight
        {3, 1, 2},  // out of reach: straight, the end at the full length
        {10, 1, 2},
    };
    for (const Case& c : cases) {
        for (int bend : {0, 1}) {
            Chain2 chain(Target(c.target, 0, 0));
            chain.Solve(1.0f, 1.0f, bend);
            ExpectTranslation(chain.m, c.middle, 0, 0);
            ExpectTranslation(chain.e, c.end, 0, 0);
            ExpectTranslation(chain.r, 0, 0, 0);
            EXPECT_EQ(chain.m.m[0], 1.0f);  // the middle points along X too
        }
    }
}

TEST(XggldChain2, RightAngleAtTheMiddleBendsToTheChosenSide) {
    // Segments 3 and 4 reaching a target 5 away: cos B = 0 at the middle,
    // cos A = 0.6 at the root. The middle lies at 3 (0.6, +-0.8).
    for (int bend : {1, 0}) {
        Chain2 chain(Target(5, 0, 0));
        chain.Solve(3.0f, 4.0f, bend);
        float side = bend ? 1.0f : -1.0f;
        // Float rounding of the root's rotation by (sin A, cos A).
        EXPECT_NEAR(chain.m.m[12], 1.8f, 1e-6);
        EXPECT_NEAR(chain.m.m[13], side * 2.4f, 1e-6);
        ExpectTranslation(chain.e, 5, 0, 0);  // in reach: the end keeps the target
        // The middle's X axis points from the middle to the target: (0.8, -+0.6).
        EXPECT_NEAR(chain.m.m[0], 0.8f, 1e-6);
        EXPECT_NEAR(chain.m.m[1], -side * 0.6f, 1e-6);
        // The two axes are perpendicular (cos B = 0).
        float dot = chain.r.m[0] * chain.m.m[0] + chain.r.m[1] * chain.m.m[1] + chain.r.m[2] * chain.m.m[2];
        EXPECT_NEAR(dot, 0.0f, 1e-6);
    }
}

TEST(XggldChain2, RootXScaleDoublesTheReach) {
    Chain2 chain(Target(4, 0, 0));
    chain.la.m[0] = 2.0f;
    chain.Solve(1.0f, 1.0f, 1);
    // L1 = 2, L2 = 2 x 1: straight, the middle at 2.
    ExpectTranslation(chain.m, 2, 0, 0);
    ExpectTranslation(chain.e, 4, 0, 0);
    EXPECT_EQ(chain.r.m[0], 2.0f);  // the root keeps its X scale of 2
    EXPECT_EQ(chain.m.m[0], 2.0f);  // the middle's scale is sa sb = 2
}

TEST(XggldChain2, TargetOutsideTheParentFrame) {
    // A translated, rotated parent: the target is solved in the parent's space.
    Chain2 chain(Target(0, 5, 0));
    xggldMatRotateZ(chain.r.m, chain.r.m, 16384);  // parent X along world Y
    chain.r.m[12] = 0;
    chain.r.m[13] = 1;
    chain.Solve(1.0f, 1.0f, 1);
    ExpectTranslation(chain.r, 0, 1, 0);
    ExpectTranslation(chain.m, 0, 2, 0);
    ExpectTranslation(chain.e, 0, 3, 0);  // 4 away, reach 2: the extension
}

TEST(XggldChain2, DegenerateLengthsStayFinite) {
    struct Case {
        const char* name;
        float target[3];
        float lenA, lenB, scaleA, scaleB;
    };
    const Case cases[] = {
        {"both lengths zero", {3, 0, 0}, 0, 0, 1, 1},
        {"first length zero", {3, 0, 0}, 0, 1, 1, 1},
        {"second length zero", {3, 0, 0}, 1, 0, 1, 1},
        {"target at the root", {0, 0, 0}, 1, 1, 1, 1},
        {"target at the root, zero lengths", {0, 0, 0}, 0, 0, 1, 1},
        {"zero scales", {3, 0, 0}, 1, 1, 0, 0},
        {"target on the Z line", {0, 0, 1}, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain2 chain(Target(c.target[0], c.target[1], c.target[2]));
        chain.la.m[0] = c.scaleA;
        chain.lb.m[0] = c.scaleB;
        chain.Solve(c.lenA, c.lenB, 1);
        ExpectFinite(chain.r);
        ExpectFinite(chain.m);
        ExpectFinite(chain.e);
    }
    // Without a first segment the chain is the second one from the root.
    Chain2 chain(Target(3, 0, 0));
    chain.Solve(0.0f, 1.0f, 1);
    ExpectTranslation(chain.m, 0, 0, 0);
    ExpectTranslation(chain.e, 1, 0, 0);
}

}  // namespace
