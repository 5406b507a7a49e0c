// Geometry kernels: tables of the small operations, distances, bounds and
// overlaps (the edge cases of touching and degenerate input included), and
// agreement with double-precision references on seeded random shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/collision/coll_geometry.h"

namespace {

// The w component is 1 for points and directions alike, so the checks in this file read only x, y
// and z.
xgVec3 P(float x, float y, float z) { return xgVec3{x, y, z, 1}; }

// Compares x, y and z but not w. The tolerance is absolute, which suits the small coordinates used
// in these tables.
void ExpectNear(const xgVec3& got, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
    EXPECT_NEAR(got.z, z, tolerance);
}

// An axis-aligned cube of side 1 centred at c.
SGeoBox Cube(float cx, float cy, float cz) {
    // The corner is the minimum one and the edges run along +x, +y and +z, so Cube(0, 0, 0) spans
    // -0.5 to 0.5 on each axis.
    return SGeoBox{P(cx - 0.5f, cy - 0.5f, cz - 0.5f), {P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}};
}

// Turns a corner-and-edges box into its eight corners, so both box forms can be tested on the same
// shape. Corners 0 to 3 go round the face spanned by edges 0 and 1, in perimeter order rather than
// binary order. Corners 4 to 7 repeat them shifted by edge 2, so corner i + 4 sits opposite corner
// i.
SGeoCornerBox Corners(const SGeoBox& b) {
    SGeoCornerBox c;
    const xgVec3& o = b.corner;
    const xgVec3* e = b.edge;
    auto at = [&](int i, int j, int k) {
        return P(o.x + e[0].x * i + e[1].x * j + e[2].x * k, o.y + e[0].y * i + e[1].y * j + e[2].y * k,
                 o.z + e[0].z * i + e[1].z * j + e[2].z * k);
    };
    c.c[0] = at(0, 0, 0);
    c.c[1] = at(1, 0, 0);
    c.c[2] = at(1, 1, 0);
    c.c[3] = at(0, 1, 0);
    for (int i = 0; i < 4; ++i) {
        const xgVec3& q = c.c[i];
        c.c[i + 4] = P(q.x + e[2].x, q.y + e[2].y, q.z + e[2].z);
    }
    return c;
}

TEST(CollGeometryTest, LineParameterAndParallelRules) {
    // The point is deliberately off the line, so each axis would give a different parameter and
    // the result shows which one was used: x gives 2/4 = 0.5, y gives 5/4 = 1.25 and z gives 7.
    const SGeoLine line{P(0, 0, 0), P(4, 4, 1)};
    const xgVec3 p = P(2, 5, 7);
    EXPECT_FLOAT_EQ(LineParameter(&line, &p), 0.5f);  // x wins the tie with y
    // Again off the line: y gives 6/3 = 2, while z would give 9/3 = 3.
    const SGeoLine alongYZ{P(0, 0, 0), P(0, 3, 3)};
    const xgVec3 q = P(0, 6, 9);
    EXPECT_FLOAT_EQ(LineParameter(&alongYZ, &q), 2.0f);  // y wins the tie with z
    const SGeoLine none{P(1, 1, 1), P(0, 0, 0)};
    EXPECT_EQ(LineParameter(&none, &q), 0.0f);  // no direction, no division

    struct Case {
        xgVec3 a, b;
        int parallel;
    };
    // Opposite directions count as parallel, and so does a zero vector paired with another. The
    // test has a tolerance: a tilt of 1e-5 still passes, while 3 against 3.1 in one component does
    // not.
    const Case cases[] = {
        {P(1, 2, 3), P(2, 4, 6), 1},     {P(1, 2, 3), P(-1, -2, -3), 1}, {P(1, 0, 0), P(5, 0, 0), 1},
        {P(1, 0, 0), P(1, 1e-5f, 0), 1}, {P(1, 0, 0), P(0, 1, 0), 0},    {P(1, 2, 3), P(1, 2, 3.1f), 0},
        {P(0, 1, 0), P(1, 1, 0), 0},     {P(0, 0, 0), P(0, 0, 0), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VectorsParallel(&c.a, &c.b), c.parallel)
            << c.a.x << c.a.y << c.a.z << " / " << c.b.x << c.b.y << c.b.z;
    }
    // Lines x and y never meet, since y stays at z = 5, so perpendicularity here depends on the
    // directions alone. The direction of x2 is reversed and longer, which must not stop it being
    // parallel to x.
    const SGeoLine x{P(0, 0, 0), P(1, 0, 0)}, y{P(5, 5, 5), P(0, 2, 0)}, x2{P(0, 3, 0), P(-2, 0, 0)};
    EXPECT_EQ(LinesPerpendicular(&x, &y), 1);
    EXPECT_EQ(LinesPerpendicular(&x, &x2), 0);
    EXPECT_EQ(LinesParallel(&x, &x2), 1);

    // A segment is an origin plus a direction whose length counts, so this one runs from (1, 1, 1)
    // to (3, 1, 1). Both ends belong to it.
    const SGeoLine segment{P(1, 1, 1), P(2, 0, 0)};
    const xgVec3 on = P(2, 1, 1), end = P(3, 1, 1), past = P(3.5f, 1, 1), off = P(2, 1.5f, 1);
    EXPECT_EQ(PointOnSegment(&segment.origin, &segment), 1);
    EXPECT_EQ(PointOnSegment(&on, &segment), 1);
    EXPECT_EQ(PointOnSegment(&end, &segment), 1);
    EXPECT_EQ(PointOnSegment(&past, &segment), 0);
    EXPECT_EQ(PointOnSegment(&off, &segment), 0);
}

TEST(CollGeometryTest, PlanesAndLines) {
    // A plane without a normal measures from its point.
    const SGeoPlane flat{P(1, 2, 3), P(0, 0, 0)};
    // The offset from the plane's point is (3, 4, 0), hence 5, and the foot is the plane's point
    // itself.
    const xgVec3 p = P(4, 6, 3);
    xgVec3 foot{};
    EXPECT_FLOAT_EQ(PointPlaneDistance(&p, &flat, &foot), 5.0f);
    ExpectNear(foot, 1, 2, 3);
    // The normal has length 2 on purpose: from y = 5 to the plane y = 1 the distance must be 4,
    // not the raw dot product 8. The distance is also unsigned, so the point below at y = -2 gives
    // +3.
    const SGeoPlane y1{P(7, 1, -3), P(0, 2, 0)};
    const xgVec3 above = P(1, 5, 2), below = P(1, -2, 2);
    EXPECT_FLOAT_EQ(PointPlaneDistance(&above, &y1, &foot), 4.0f);
    ExpectNear(foot, 1, 1, 2);
    EXPECT_FLOAT_EQ(PointPlaneDistance(&below, &y1, &foot), 3.0f);
    ExpectNear(foot, 1, 1, 2);
    EXPECT_FLOAT_EQ(PointPlaneDistance(&below, &y1, nullptr), 3.0f);

    // A line that crosses the plane reports 0 and the crossing point, even though its origin is 4
    // above. Only a parallel line, such as the level one below, has a distance to report.
    const SGeoLine down{P(2, 5, 2), P(0, -3, 0)};
    xgVec3 crossing{};
    EXPECT_EQ(LinePlaneDistance(&down, &y1, &crossing), 0.0f);
    ExpectNear(crossing, 2, 1, 2);
    const SGeoLine level{P(2, 5, 2), P(1, 0, 0)};
    EXPECT_FLOAT_EQ(LinePlaneDistance(&level, &y1, &crossing), 4.0f);

    struct PlaneCase {
        const char* name;
        SGeoPlane a, b;
        float result;
    };
    // A result of 0 means the planes cross and the line is filled in. Parallel planes return their
    // gap instead: y = 0 and y = 3 give 3, whatever the lengths of their normals.
    const PlaneCase planes[] = {
        {"floor and wall", {P(0, 0, 0), P(0, 1, 0)}, {P(3, 0, 0), P(1, 0, 0)}, 0.0f},
        {"a line along x (no point at z = 0)", {P(0, 1, 0), P(0, 1, 0)}, {P(0, 0, 2), P(0, 0, 1)}, 0.0f},
        {"tilted", {P(1, 2, 3), P(1, 1, 0)}, {P(-1, 0, 4), P(0, 1, 1)}, 0.0f},
        {"parallel floors", {P(0, 0, 0), P(0, 1, 0)}, {P(0, 3, 0), P(0, 2, 0)}, 3.0f},
    };
    for (const PlaneCase& c : planes) {
        SCOPED_TRACE(c.name);
        // Filled with nines so that the parallel case can show that the direction and origin were
        // overwritten with zeros, not merely left alone.
        SGeoLine line{P(9, 9, 9), P(9, 9, 9)};
        EXPECT_FLOAT_EQ(PlanePlaneIntersection(&c.a, &c.b, &line), c.result);
        if (c.result != 0.0f) {
            EXPECT_EQ(line.direction.x, 0.0f);
            EXPECT_EQ(line.origin.y, 0.0f);
            continue;
        }
        // The point lies on both planes and the line along both.
        for (const SGeoPlane* plane : {&c.a, &c.b}) {
            const xgVec3& n = plane->normal;
            // The dot product is not divided by the length of n, which does not matter because the
            // expected value is zero.
            const float offset = (line.origin.x - plane->point.x) * n.x + (line.origin.y - plane->point.y) * n.y +
                                 (line.origin.z - plane->point.z) * n.z;
            EXPECT_NEAR(offset, 0.0f, 1e-5f);
            EXPECT_NEAR(line.direction.x * n.x + line.direction.y * n.y + line.direction.z * n.z, 0.0f, 1e-5f);
        }
    }

    // Skew lines and parallel lines.
    const SGeoLine x{P(0, 0, 0), P(1, 0, 0)}, z{P(3, 1, 7), P(0, 0, 2)}, x2{P(5, 0, 2), P(-3, 0, 0)};
    xgVec3 c1{}, c2{};
    // Lines are unbounded, unlike segments. The nearest point on x lies at parameter 3, and the
    // one on z at -3.5, since z = 7 - 3.5 * 2 = 0.
    EXPECT_FLOAT_EQ(LineLineDistance(&c1, &c2, &x, &z), 1.0f);
    ExpectNear(c1, 3, 0, 0);
    ExpectNear(c2, 3, 1, 0);
    EXPECT_FLOAT_EQ(LineLineDistance(&c1, &c2, &x, &x2), 2.0f);
}

TEST(CollGeometryTest, SegmentDistances) {
    struct Case {
        const char* name;
        SGeoLine a, b;
        float distance;
    };
    // Each segment is origin plus direction, so the far end has to be added up. In the clamped
    // case the first ends at (1, 0, 0) and the second passes through (3, 0, 1), giving sqrt(2 * 2
    // + 1 * 1). In the opposite case the second runs from x = 6 back to 4, so the gap from 1 is 3.
    // Zero directions turn a segment into a point.
    const Case cases[] = {
        {"crossing", {P(-1, 0, 0), P(2, 0, 0)}, {P(0, -1, 1), P(0, 2, 0)}, 1},
        {"skew, ends clamped", {P(0, 0, 0), P(1, 0, 0)}, {P(3, -1, 1), P(0, 2, 0)}, std::sqrt(5.0f)},
        {"parallel, overlapping", {P(0, 0, 0), P(4, 0, 0)}, {P(1, 2, 0), P(1, 0, 0)}, 2},
        {"parallel, behind", {P(0, 0, 0), P(1, 0, 0)}, {P(-3, 0, 0), P(1, 0, 0)}, 2},
        {"parallel, ahead", {P(0, 0, 0), P(1, 0, 0)}, {P(4, 0, 0), P(2, 0, 0)}, 3},
        {"opposite directions", {P(0, 0, 0), P(1, 0, 0)}, {P(6, 0, 0), P(-2, 0, 0)}, 3},
        {"both points", {P(0, 0, 0), P(0, 0, 0)}, {P(0, 3, 4), P(0, 0, 0)}, 5},
        {"first a point", {P(0, 5, 0), P(0, 0, 0)}, {P(-1, 0, 0), P(2, 0, 0)}, 5},
        {"second a point", {P(-1, 0, 0), P(2, 0, 0)}, {P(3, 0, 0), P(0, 0, 0)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xgVec3 c1{}, c2{};
        EXPECT_NEAR(SegmentSegmentDistance(&c1, &c2, &c.a, &c.b), c.distance, 1e-5f);
        // Parallel segments that overlap have many closest pairs, so the positions are not fixed
        // here. It is enough that the two returned points really are the reported distance apart.
        EXPECT_NEAR(
            std::sqrt((c1.x - c2.x) * (c1.x - c2.x) + (c1.y - c2.y) * (c1.y - c2.y) + (c1.z - c2.z) * (c1.z - c2.z)),
            c.distance, 1e-5f);
    }
    const SGeoLine segment{P(0, 0, 0), P(2, 0, 0)};
    // The first and last points project outside the segment and are clamped to its ends: (-3, 4,
    // 0) to the origin, and (5, 0, 4) to (2, 0, 0). Both then make a 3-4-5 triangle.
    const xgVec3 before = P(-3, 4, 0), over = P(1, 3, 0), after = P(5, 0, 4);
    xgVec3 closest{};
    EXPECT_FLOAT_EQ(PointSegmentDistance(&closest, &before, &segment), 5.0f);
    ExpectNear(closest, 0, 0, 0);
    EXPECT_FLOAT_EQ(PointSegmentDistance(&closest, &over, &segment), 3.0f);
    ExpectNear(closest, 1, 0, 0);
    EXPECT_FLOAT_EQ(PointSegmentDistance(nullptr, &after, &segment), 5.0f);
}

TEST(CollGeometryTest, Bounds) {
    xgVec3 hi{}, lo{};
    const SGeoSphere s{P(1, 2, 3), 2};
    SphereBounds(&hi, &lo, &s);
    ExpectNear(hi, 3, 4, 5);
    ExpectNear(lo, -1, 0, 1);
    // Each axis takes the larger and smaller end coordinate and widens them by the radius: x runs
    // from -2 - 0.5 to 1 + 0.5. The ends are not sorted by axis, so neither p0 nor p1 is the
    // maximum throughout.
    const SGeoCapsule c{P(1, 5, 0), P(-2, 3, 1), 0.5f};
    CapsuleBounds(&hi, &lo, &c);
    ExpectNear(hi, 1.5f, 5.5f, 1.5f);
    ExpectNear(lo, -2.5f, 2.5f, -0.5f);
    // The second edge points towards -x, so the stored corner is not the minimum: x spans -1 to 1
    // and y spans 0 to 2.
    const SGeoBox turned{P(0, 0, 0), {P(1, 1, 0), P(-1, 1, 0), P(0, 0, 2)}};
    BoxBounds(&hi, &lo, &turned);
    ExpectNear(hi, 1, 2, 2);
    ExpectNear(lo, -1, 0, 0);
    const SGeoCornerBox corners = Corners(turned);
    CornerBoxBounds(&hi, nullptr, &corners);
    ExpectNear(hi, 1, 2, 2);
}

TEST(CollGeometryTest, SpheresAndCapsules) {
    const SGeoSphere a{P(2, 3, 4), 1}, b{P(2, 3, 4), 2};
    xgVec3 out{};
    ASSERT_EQ(SphereSpherePushOut(&a, &b, &out), 1);
    ExpectNear(out, 2, 6, 4);  // equal centres: straight up by r1 + r2
    // The output is the new centre of the first sphere, not an offset: it moves along the line of
    // centres from x = 3 to the sum of radii, 4. Spheres exactly that sum apart still count as
    // overlapping, as the touching case below shows.
    const SGeoSphere c{P(3, 0, 0), 2}, origin{P(0, 0, 0), 2};
    ASSERT_EQ(SphereSpherePushOut(&c, &origin, &out), 1);
    ExpectNear(out, 4, 0, 0);
    const SGeoSphere far{P(5, 0, 0), 1};
    EXPECT_EQ(SphereSpherePushOut(&far, &origin, nullptr), 0);
    const SGeoSphere touching{P(3, 0, 0), 1};
    EXPECT_EQ(SphereSpherePushOut(&touching, &origin, nullptr), 1);

    const SGeoCapsule axis{P(-1, 0, 0), P(1, 0, 0), 0.5f};
    struct Case {
        xgVec3 centre;
        float radius;
        int overlap;
        xgVec3 push;
    };
    // The push is the sphere's resolved centre, placed at the sum of radii from the nearest point
    // of the axis. For the end cap that point is (1, 0, 0), so the centre goes to 1 + 0.5 + 0.5 =
    // 2. On the axis there is no direction to follow, so it rises by 0.5 + 0.2 = 0.7.
    const Case cases[] = {
        {P(0, 1, 0), 0.5f, 1, P(0, 1, 0)},           // touching the side
        {P(0, 1.2f, 0), 0.5f, 0, {}},                // apart
        {P(1.8f, 0, 0), 0.5f, 1, P(2, 0, 0)},        // end cap
        {P(0.5f, 0, 0), 0.2f, 1, P(0.5f, 0.7f, 0)},  // on the axis: straight up
        {P(-2.5f, 0, 0), 0.5f, 0, {}},
    };
    for (const Case& k : cases) {
        const SGeoSphere s{k.centre, k.radius};
        EXPECT_EQ(SphereCapsuleOverlap(&s, &axis), k.overlap) << k.centre.x << " " << k.centre.y;
        xgVec3 push{};
        EXPECT_EQ(SphereCapsulePushOut(&s, &axis, &push), k.overlap);
        if (k.overlap) ExpectNear(push, k.push.x, k.push.y, k.push.z);
    }

    // Capsules: touching exactly gives 1 and no push; apart the zero vector.
    const SGeoCapsule above{P(-1, 1, 0), P(1, 1, 0), 0.5f};
    // The axes are 0.8 apart and the radii sum to 1, so the depth is 0.2. Here the output is a
    // displacement for the first capsule, pointing away from the second, whereas the sphere
    // push-outs return a position.
    const SGeoCapsule closer{P(-1, 0.8f, 0), P(1, 0.8f, 0), 0.5f};
    const SGeoCapsule away{P(-1, 3, 0), P(1, 3, 0), 0.5f};
    out = P(9, 9, 9);
    EXPECT_EQ(CapsuleCapsulePushOut(&out, &axis, &above), 1);
    ExpectNear(out, 0, 0, 0);
    EXPECT_EQ(CapsuleCapsuleOverlap(&axis, &above), 1);
    EXPECT_EQ(CapsuleCapsulePushOut(&out, &axis, &closer), 1);
    ExpectNear(out, 0, -0.2f, 0);
    out = P(9, 9, 9);
    EXPECT_EQ(CapsuleCapsulePushOut(&out, &axis, &away), 0);
    ExpectNear(out, 0, 0, 0);
    EXPECT_EQ(CapsuleCapsuleOverlap(&axis, &away), 0);
}

TEST(CollGeometryTest, Boxes) {
    // Unit cubes 0.9 apart overlap by the early accept, 1.0 apart touch (the
    // separating test is strict), 1.1 apart are separated.
    const SGeoBox a = Cube(0, 0, 0);
    const SGeoBox b09 = Cube(0.9f, 0, 0), b10 = Cube(1.0f, 0, 0), b11 = Cube(1.1f, 0, 0);
    EXPECT_EQ(BoxBoxOverlap(&a, &b09), 1);
    EXPECT_EQ(BoxBoxOverlap(&a, &b10), 1);
    EXPECT_EQ(BoxBoxOverlap(&a, &b11), 0);
    // A cube turned an eighth about z reaches 0.707 along x.
    const float h = 0.5f * std::sqrt(2.0f);
    auto turned = [&](float cx) { return SGeoBox{P(cx, -h, -0.5f), {P(h, h, 0), P(-h, h, 0), P(0, 0, 1)}}; };
    const SGeoBox t120 = turned(1.2f), t125 = turned(1.25f);
    EXPECT_EQ(BoxBoxOverlap(&a, &t120), 1);
    EXPECT_EQ(BoxBoxOverlap(&a, &t125), 0);

    const SGeoSphere near{P(0.7f, 0.7f, 0), 0.3f}, far{P(0.7f, 0.7f, 0), 0.2f}, inside{P(0.1f, 0, 0), 0.01f};
    EXPECT_EQ(BoxSphereOverlap(&a, &near), 1);  // 0.283 to the edge
    EXPECT_EQ(BoxSphereOverlap(&a, &far), 0);
    EXPECT_EQ(BoxSphereOverlap(&a, &inside), 1);
    // Both ends lie 2.5 beyond the box, so only the middle of the axis can hit it; testing the end
    // points alone would miss. The axis at y = 0.7 is 0.2 above the top face, between the radii
    // 0.1 and 0.25.
    const SGeoCapsule crossing{P(-3, 0.2f, 0), P(3, 0.2f, 0), 0.1f};
    const SGeoCapsule over{P(-3, 0.7f, 0), P(3, 0.7f, 0), 0.1f};
    const SGeoCapsule reaching{P(-3, 0.7f, 0), P(3, 0.7f, 0), 0.25f};
    EXPECT_EQ(BoxCapsuleOverlap(&a, &crossing), 1);
    EXPECT_EQ(BoxCapsuleOverlap(&a, &over), 0);
    EXPECT_EQ(BoxCapsuleOverlap(&a, &reaching), 1);

    const SGeoCornerBox ca = Corners(a);
    const SGeoCornerBox c05 = Corners(Cube(0.5f, 0.5f, 0)), c15 = Corners(Cube(1.5f, 0, 0));
    EXPECT_EQ(CornerBoxOverlap(&ca, &c05), 1);
    EXPECT_EQ(CornerBoxOverlap(&ca, &c15), 0);
    const SGeoCornerBox c10 = Corners(b10);
    EXPECT_EQ(CornerBoxOverlap(&ca, &c10), 1);  // faces touching: corners on the planes
    EXPECT_EQ(CornerBoxSphereOverlap(&ca, &near), 1);
    EXPECT_EQ(CornerBoxSphereOverlap(&ca, &far), 0);
    EXPECT_EQ(CornerBoxSphereOverlap(&ca, &inside), 1);
    // Off a face, near a corner (0.52 away) and out of reach of it.
    const SGeoSphere face{P(0, 0, 0.9f), 0.5f}, corner{P(0.8f, 0.8f, 0.8f), 0.53f},
        cornerFar{P(0.8f, 0.8f, 0.8f), 0.5f};
    EXPECT_EQ(CornerBoxSphereOverlap(&ca, &face), 1);
    EXPECT_EQ(CornerBoxSphereOverlap(&ca, &corner), 1);
    EXPECT_EQ(CornerBoxSphereOverlap(&ca, &cornerFar), 0);
    EXPECT_EQ(CornerBoxCapsuleOverlap(&ca, &crossing), 1);
    EXPECT_EQ(CornerBoxCapsuleOverlap(&ca, &over), 0);
    EXPECT_EQ(CornerBoxCapsuleOverlap(&ca, &reaching), 1);
    const SGeoCapsule within{P(-0.1f, 0, 0), P(0.1f, 0, 0), 0.05f};
    EXPECT_EQ(CornerBoxCapsuleOverlap(&ca, &within), 1);
    // The face is at x = 0.5, so the gaps are 0.3 and 0.4 against a radius of 0.35.
    const SGeoCapsule dot{P(0.8f, 0, 0), P(0.8f, 0, 0), 0.35f}, dotFar{P(0.9f, 0, 0), P(0.9f, 0, 0), 0.35f};
    EXPECT_EQ(CornerBoxCapsuleOverlap(&ca, &dot), 1);  // shorter than 1e-4: a sphere
    EXPECT_EQ(CornerBoxCapsuleOverlap(&ca, &dotFar), 0);
}

TEST(CollGeometryTest, TrianglesRegularAndDegenerate) {
    SGeoTriangle t;
    const xgVec3 a = P(0, 0, 0), b = P(2, 0, 0), c = P(0, 2, 0);
    TriangleFromPoints(&t, &a, &b, &c);
    xgVec3 n{};
    TriangleNormal(&n, &t);
    // The normal is not scaled to unit length: it is the cross product of the edges, (2, 0, 0) x
    // (0, 2, 0), whose length is twice the area.
    ExpectNear(n, 0, 0, 4);
    const xgVec3 in = P(0.5f, 0.5f, 0), edge = P(1, 1, 0), out = P(1.5f, 1.5f, 0), lifted = P(0.5f, 0.5f, 1e-3f);
    EXPECT_EQ(PointInTriangle(&in, &t), 1);
    EXPECT_EQ(PointInTriangle(&edge, &t), 1);
    EXPECT_EQ(PointInTriangle(&out, &t), 0);
    EXPECT_EQ(PointInTriangle(&lifted, &t), 1);  // projected
    EXPECT_EQ(PointInTriangle3D(&in, &t), 1);
    EXPECT_EQ(PointInTriangle3D(&lifted, &t), 0);  // off the plane, no tolerance

    // Nearly a line: the third vertex 0.05 off the first edge.
    SGeoTriangle thin;
    const xgVec3 t0 = P(0, 0, 0), t1 = P(4, 0, 0), t2 = P(2, 0.05f, 0);
    TriangleFromPoints(&thin, &t0, &t1, &t2);
    // At x = 3 the sliver is only 0.025 high, so a point 0.04 up is outside it even though it is
    // very close to the edge.
    const xgVec3 onEdge = P(3, 0, 0), offEdge = P(3, 0.04f, 0);
    EXPECT_EQ(PointInTriangle3D(&onEdge, &thin), 1);
    EXPECT_EQ(PointInTriangle3D(&offEdge, &thin), 0);
    // All corners at one point.
    SGeoTriangle point;
    const xgVec3 q = P(1, 1, 1);
    TriangleFromPoints(&point, &q, &q, &q);
    // A collapsed triangle is matched with a small tolerance: 0.005 away is accepted and 0.5 away
    // is not.
    const xgVec3 close = P(1, 1, 1.005f), away = P(1, 1, 1.5f);
    EXPECT_EQ(PointInTriangle3D(&close, &point), 1);
    EXPECT_EQ(PointInTriangle3D(&away, &point), 0);

    struct Case {
        const char* name;
        const SGeoTriangle* triangle;
        SGeoLine segment;
        int meets;
    };
    // The regular triangle covers x, y >= 0 with x + y <= 2 at z = 0. Segments lying in its plane
    // have no single crossing point and must be decided by the edges. For the collapsed triangle,
    // half of (2, 2, 2) lands exactly on (1, 1, 1), while (2, 2, 1) passes it 0.5 lower at that
    // parameter.
    const Case cases[] = {
        {"through", &t, {P(0.5f, 0.5f, 1), P(0, 0, -2)}, 1},
        {"short of it", &t, {P(0.5f, 0.5f, 1), P(0, 0, -0.5f)}, 0},
        {"beside", &t, {P(3, 3, 1), P(0, 0, -2)}, 0},
        {"in the plane, across an edge", &t, {P(-1, 0.5f, 0), P(2, 0, 0)}, 1},
        {"in the plane, outside", &t, {P(-1, 3, 0), P(5, 0, 0)}, 0},
        {"across the thin one", &thin, {P(1, -1, 0), P(0, 2, 0)}, 1},
        {"past the thin one", &thin, {P(5, -1, 0), P(0, 2, 0)}, 0},
        {"through the point", &point, {P(0, 0, 0), P(2, 2, 2)}, 1},
        {"past the point", &point, {P(0, 0, 0), P(2, 2, 1)}, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(SegmentTriangleIntersect(&k.segment, k.triangle), k.meets) << k.name;
    }
    // Starts at -1, which no distance can be, so a call that leaves it unwritten fails. The second
    // segment starts 1 above the triangle and goes up, so its near end decides.
    float distance = -1;
    const xgVec3 p0 = P(0.5f, 0.5f, 1), p1 = P(0.5f, 0.5f, -1), p2 = P(0.5f, 0.5f, 3);
    EXPECT_EQ(SegmentTriangleDistance(&p0, &p1, &t, &distance), 1);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(SegmentTriangleDistance(&p0, &p2, &t, &distance), 0);
    EXPECT_FLOAT_EQ(distance, 1.0f);
}

// --- Agreement with double-precision references ---

struct D3 {
    double x, y, z;
};
D3 Of(const xgVec3& v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(D3 a) { return std::sqrt(Dot(a, a)); }
double Clamp(double v) { return std::fmax(0.0, std::fmin(1.0, v)); }

// Closest points of two segments by the clamped minimisation.
double SegSeg(D3 p1, D3 d1, D3 p2, D3 d2) {
    const D3 r = p1 - p2;
    const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r), c = Dot(d1, r), b = Dot(d1, d2);
    const double denom = a * e - b * b;
    double s = denom > 1e-12 ? Clamp((b * f - c * e) / denom) : 0.0;
    double t = (b * s + f) / e;
    if (t < 0) {
        t = 0;
        s = Clamp(-c / a);
    } else if (t > 1) {
        t = 1;
        s = Clamp((b - c) / a);
    }
    return Len((p1 + d1 * s) - (p2 + d2 * t));
}

// An oriented box in double: centre, unit axes, half extents.
struct DBox {
    D3 c, a[3];
    double e[3];
};
// Growing scales the half extents about a fixed centre, so a larger factor always contains the
// smaller box. Each edge must have a length, as it is divided by it to get the unit axis.
DBox Of(const SGeoBox& b, double grow) {
    DBox d;
    d.c = Of(b.corner) + (Of(b.edge[0]) + Of(b.edge[1]) + Of(b.edge[2])) * 0.5;
    for (int i = 0; i < 3; ++i) {
        d.e[i] = 0.5 * Len(Of(b.edge[i])) * grow;
        d.a[i] = Of(b.edge[i]) * (1.0 / Len(Of(b.edge[i])));
    }
    return d;
}
// Only the part of the offset beyond each half extent adds to the distance, so a point inside or
// on the surface gives 0.
double PointBox(D3 p, const DBox& b) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const double excess = std::fabs(Dot(p - b.c, b.a[i])) - b.e[i];
        if (excess > 0) sum += excess * excess;
    }
    return std::sqrt(sum);
}
// A segment meets the box: clipped against its three slabs.
bool SegmentMeetsBox(D3 p, D3 d, const DBox& b) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 3; ++i) {
        const double o = Dot(p - b.c, b.a[i]), v = Dot(d, b.a[i]);
        // Parallel to this slab, the segment is either wholly between its faces or misses the box;
        // dividing by v would be meaningless.
        if (std::fabs(v) < 1e-15) {
            if (std::fabs(o) > b.e[i]) return false;
            continue;
        }
        double t0 = (-b.e[i] - o) / v, t1 = (b.e[i] - o) / v;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::fmax(lo, t0);
        hi = std::fmin(hi, t1);
    }
    // The box is treated as solid: a segment wholly inside keeps lo = 0 and hi = 1 and counts as
    // meeting it, as does one that only touches.
    return lo <= hi;
}
// Two solid boxes that overlap always have an edge of one meeting the other. Both orders are
// needed: when a small box sits inside a large one, the edges of the large one miss it, but those
// of the small one are found inside.
bool BoxesMeet(const DBox& a, const DBox& b) {
    for (const auto& [x, y] : {std::pair<const DBox*, const DBox*>{&a, &b}, {&b, &a}}) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                // The four edges along axis i.
                const int u = (i + 1) % 3, v = (i + 2) % 3;
                const D3 start = x->c - x->a[i] * x->e[i] + x->a[u] * (x->e[u] * ((j & 1) ? 1 : -1)) +
                                 x->a[v] * (x->e[v] * ((j & 2) ? 1 : -1));
                if (SegmentMeetsBox(start, x->a[i] * (2 * x->e[i]), *y)) return true;
            }
        }
    }
    return false;
}
// Distance from a segment to a convex shape by ternary search on the
// (convex) distance along it.
template <class F>
double SegmentMin(F distance) {
    double lo = 0, hi = 1;
    // Each step keeps two thirds of the interval, so a hundred leave about 2.5e-18 of it, below
    // double resolution. The cut is only valid for a convex distance, where the larger of two
    // samples cannot have the minimum beyond it.
    for (int k = 0; k < 100; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (distance(m1) < distance(m2)) {
            hi = m2;
        } else {
            lo = m1;
        }
    }
    return distance((lo + hi) / 2);
}
// Projects the point onto the plane and returns its height if the projection is inside all three
// edges; otherwise the nearest edge decides. The unit normal comes from the same vertex order as
// the edge tests, so either winding works. The triangle must have an area, since the normal is
// divided by its length.
double PointTriangle(D3 p, const D3* v) {
    const D3 un = Cross(v[1] - v[0], v[2] - v[0]) * (1.0 / Len(Cross(v[1] - v[0], v[2] - v[0])));
    const double s = Dot(un, p - v[0]);
    const D3 q = p - un * s;
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
        if (Dot(Cross(v[(k + 1) % 3] - v[k], q - v[k]), un) < 0) inside = false;
    }
    if (inside) return std::fabs(s);
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        const D3 e = v[(k + 1) % 3] - v[k];
        best = std::fmin(best, Len(p - (v[k] + e * Clamp(Dot(p - v[k], e) / Dot(e, e)))));
    }
    return best;
}

// Source of repeatable shapes: with a fixed seed, a given build walks through the same cases each
// run, so the index printed on a failure identifies the case.
class Random {
public:
    explicit Random(uint32_t seed) : m_Rng(seed) {}
    float U() { return m_Dist(m_Rng); }
    xgVec3 Point(float scale) { return P(U() * scale, U() * scale, U() * scale); }
    SGeoBox Box() {
        // Three orthogonal edges from a random turn.
        D3 x{U(), U(), U()}, y{U(), U(), U()};
        // x has to be of unit length before its share is taken out of y, or the two would not end
        // up perpendicular. The cross product of the two unit vectors then supplies the third
        // axis.
        x = x * (1 / Len(x));
        y = y - x * Dot(x, y);
        y = y * (1 / Len(y));
        const D3 z = Cross(x, y);
        // U() lies in -1 to 1, so the edge lengths run from 0.5 to 2.5 and no box is degenerate.
        const double l[3] = {0.5 + (U() + 1), 0.5 + (U() + 1), 0.5 + (U() + 1)};
        const D3 axes[3] = {x * l[0], y * l[1], z * l[2]};
        SGeoBox b;
        b.corner = Point(3);
        for (int i = 0; i < 3; ++i) b.edge[i] = P(float(axes[i].x), float(axes[i].y), float(axes[i].z));
        return b;
    }

private:
    std::mt19937 m_Rng;
    std::uniform_real_distribution<float> m_Dist{-1.0f, 1.0f};
};

TEST(CollGeometryTest, DistancesAgreeWithADoublePrecisionReference) {
    Random r(3605);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const SGeoLine a{r.Point(4), r.Point(3)}, b{r.Point(4), r.Point(3)};
        const D3 da = Of(a.direction), db = Of(b.direction);
        if (Len(da) < 0.5 || Len(db) < 0.5) continue;
        const double sine = Len(Cross(da, db)) / (Len(da) * Len(db));
        if (sine < 0.05) continue;  // near-parallel pairs take the parallel rule
        ++compared;
        const double reference = SegSeg(Of(a.origin), da, Of(b.origin), db);
        // The tolerance grows with the distance, because the error of single-precision results
        // does too.
        EXPECT_NEAR(SegmentSegmentDistance(nullptr, nullptr, &a, &b), reference, 1e-4 * (1 + reference)) << i;
        SGeoTriangle t;
        const xgVec3 v0 = r.Point(3), v1 = r.Point(3), v2 = r.Point(3);
        TriangleFromPoints(&t, &v0, &v1, &v2);
        const D3 v[3] = {Of(v0), Of(v1), Of(v2)};
        // Skips triangles with an area under 0.25, as the reference divides by twice the area. The
        // pair was already counted above, so this does not lower the total checked at the end.
        if (Len(Cross(v[1] - v[0], v[2] - v[0])) < 0.5) continue;
        const double toTriangle = SegmentMin([&](double s) { return PointTriangle(Of(a.origin) + da * s, v); });
        // The triangle test takes two end points, not an origin and direction, so the end is added
        // up here.
        const xgVec3 end = P(a.origin.x + a.direction.x, a.origin.y + a.direction.y, a.origin.z + a.direction.z);
        float distance = -1;
        SegmentTriangleDistance(&a.origin, &end, &t, &distance);
        // Perpendicular distances under 0.1 (squares under 0.01) count as 0.
        if (toTriangle < 0.1) {
            EXPECT_LE(distance, toTriangle + 2e-3) << i;
        } else {
            EXPECT_NEAR(distance, toTriangle, 2e-3 * (1 + toTriangle)) << i;
        }
    }
    // Guards the filters above: if they dropped too many of the 3000 pairs, the loop would pass
    // while checking little.
    EXPECT_GT(compared, 2000);
}

TEST(CollGeometryTest, OverlapsAgreeWithADoublePrecisionReference) {
    Random r(3606);
    int compared[6] = {}, overlaps[6] = {};
    for (int i = 0; i < 3000; ++i) {
        const SGeoBox boxA = r.Box(), boxB = r.Box();
        const SGeoSphere sphere{r.Point(5), 0.2f + (r.U() + 1)};
        const SGeoCapsule cap{r.Point(5), r.Point(5), 0.2f + (r.U() + 1) * 0.5f};
        const SGeoCapsule cap2{r.Point(5), r.Point(5), 0.2f + (r.U() + 1) * 0.5f};
        const D3 c = Of(sphere.centre);
        const D3 p0 = Of(cap.p0), d = Of(cap.p1) - Of(cap.p0);
        // Each reference at sizes grown and shrunk by a little: a case where
        // they differ lies on a boundary and is skipped.
        auto judge = [&](int kind, int got, auto reference) {
            // Growing a shape can only turn a miss into a hit, so equal answers at both sizes mean
            // the true one is clear of the boundary by about a thousandth, and float rounding
            // cannot excuse a mismatch.
            const bool small = reference(0.999), large = reference(1.001);
            if (small != large) return;
            ++compared[kind];
            overlaps[kind] += got;
            EXPECT_EQ(got, small ? 1 : 0) << "kind " << kind << " case " << i;
        };
        // Here both boxes are scaled. The other kinds keep the box at 1.0 and scale the radius or
        // sum of radii instead.
        judge(0, BoxBoxOverlap(&boxA, &boxB), [&](double g) { return BoxesMeet(Of(boxA, g), Of(boxB, g)); });
        judge(1, BoxSphereOverlap(&boxA, &sphere),
              [&](double g) { return PointBox(c, Of(boxA, 1.0)) <= sphere.radius * g; });
        const SGeoCornerBox corners = Corners(boxA);
        judge(2, CornerBoxSphereOverlap(&corners, &sphere),
              [&](double g) { return PointBox(c, Of(boxA, 1.0)) <= sphere.radius * g; });
        // Distance to a convex box is convex along the segment, which the ternary search needs. It
        // is computed once outside the lambda because only the radius changes between the two
        // sizes.
        const double capBox = SegmentMin([&](double s) { return PointBox(p0 + d * s, Of(boxA, 1.0)); });
        judge(3, CornerBoxCapsuleOverlap(&corners, &cap), [&](double g) { return capBox <= cap.radius * g; });
        const double capSphere = SegmentMin([&](double s) { return Len(p0 + d * s - c); });
        judge(4, SphereCapsuleOverlap(&sphere, &cap),
              [&](double g) { return capSphere <= (sphere.radius + cap.radius) * g; });
        const double capCap = SegSeg(p0, d, Of(cap2.p0), Of(cap2.p1) - Of(cap2.p0));
        judge(5, CapsuleCapsuleOverlap(&cap, &cap2),
              [&](double g) { return capCap <= (cap.radius + cap2.radius) * g; });
        // The box-capsule and corner-box tests are quicker approximations:
        // they never miss an overlap, and what CornerBoxOverlap finds is real.
        if (capBox < cap.radius * 0.999) {
            EXPECT_EQ(BoxCapsuleOverlap(&boxA, &cap), 1) << i;
        }
        const SGeoCornerBox cornersB = Corners(boxB);
        if (CornerBoxOverlap(&corners, &cornersB)) {
            // The boxes are grown slightly so that a pair the float test finds just touching is
            // not rejected through rounding.
            EXPECT_TRUE(BoxesMeet(Of(boxA, 1.001), Of(boxB, 1.001))) << i;
        }
    }
    for (int kind = 0; kind < 6; ++kind) {
        // At most 199 of the 3000 cases may be lost to the boundary rule, and both answers must
        // occur more than 100 times, so that agreement is not reached on hits or misses alone.
        EXPECT_GT(compared[kind], 2800) << kind;
        EXPECT_GT(overlaps[kind], 100) << kind;
        EXPECT_LT(overlaps[kind], compared[kind] - 100) << kind;
    }
}

}  // namespace
