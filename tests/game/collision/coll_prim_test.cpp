// Ray tests and sphere overlaps of the primitives: the table of cases for
// each solid, moved and turned shapes, segments and lines, and agreement
// with a double-precision reference on seeded random shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "game/collision/coll_prim.h"

namespace {

// Works each solid twice: first from tables of hand-worked rays and spheres, then on random
// placements against geometry done in double. Cast gives both ray tests one call for the five
// solids. The random tests place a shape with RandomTransform, carry the query into its local
// frame with ToLocalPoint and ToLocalVector, and work out the expected answer there, through
// ReferenceEntry for cylinders and capsules and inline for the rest. Cases too close to a boundary
// are dropped before the comparison, so counts at the end of each random test check that enough
// cases were left.
enum Solid { kSphere, kCylY, kCylX, kCapY, kCapX };

// Reads p by position, and the meaning shifts with the solid: p[0] is the radius of a sphere but
// the length of a cylinder or capsule, whose radii follow. A caller that fills p must make the
// same distinction.
int Cast(Solid solid, const SCollRay* ray, const float* p, SCollTransform* t, SCollHit* hit) {
    switch (solid) {
        case kSphere:
            return CollRaySphere(ray, p[0], t, hit);
        case kCylY:
            return CollRayCylinderY(ray, p[0], p[1], p[2], t, hit);
        case kCylX:
            return CollRayCylinderX(ray, p[0], p[1], p[2], t, hit);
        case kCapY:
            return CollRayCapsuleY(ray, p[0], p[1], t, hit);
        case kCapX:
            return CollRayCapsuleX(ray, p[0], p[1], t, hit);
    }
    return 0;
}

// Each row runs at the origin with an identity transform, so the expected points and normals can
// be read as local or world values alike. A start inside the solid counts as a miss, and so does a
// direction of zero length.
TEST(CollPrimTest, RaysAgainstEachSolid) {
    struct Case {
        const char* name;
        Solid solid;
        // A row may give fewer than three values: {1} for a sphere leaves the other two at zero,
        // and Cast does not read them for that solid.
        float params[3];
        xgVec3 origin, direction;
        int hit;
        struct {
            float x, y, z;
        } point, normal;
        // The bounding radius that comes with a hit, not the radius of the solid. A cylinder of
        // length 2 and radius 1 gives sqrt(1 * 1 + 1 * 1) = sqrt(2); a capsule of length 2 and
        // radius 0.5 gives 2 / 2 + 0.5 = 1.5.
        float radius;
    };
    // Capsule caps report the ray's closest point to the cap centre. For the ray falling at z =
    // 0.2 the top cap centre is (0, 1, 0), so the point is (0, 1, 0.2) and the normal is their
    // difference made unit length, (0, 0, 1), not the upward normal of the surface. Boundaries
    // differ too: a sphere grazed at exactly its radius is hit, while a cylinder side met at
    // exactly half its length is missed.
    const Case cases[] = {
        {"sphere front", kSphere, {1}, {0, 0, -10, 1}, {0, 0, 1, 1}, 1, {0, 0, -1}, {0, 0, -1}, 1},
        {"sphere, long direction", kSphere, {1}, {0, 0, -10, 1}, {0, 0, 7, 1}, 1, {0, 0, -1}, {0, 0, -1}, 1},
        {"sphere from inside", kSphere, {1}, {0, 0, 0, 1}, {0, 0, 1, 1}, 0, {}, {}, 0},
        {"sphere behind", kSphere, {1}, {0, 0, 10, 1}, {0, 0, 1, 1}, 0, {}, {}, 0},
        {"sphere grazed", kSphere, {1}, {-10, 1, 0, 1}, {1, 0, 0, 1}, 1, {0, 1, 0}, {0, 1, 0}, 1},
        {"sphere, zero direction", kSphere, {1}, {0, 0, -10, 1}, {0, 0, 0, 1}, 0, {}, {}, 0},
        {"cylinder top", kCylY, {2, 1, 1}, {0, 5, 0, 1}, {0, -1, 0, 1}, 1, {0, 1, 0}, {0, 1, 0}, std::sqrt(2.0f)},
        {"cylinder bottom", kCylY, {2, 1, 1}, {0, -5, 0, 1}, {0, 1, 0, 1}, 1, {0, -1, 0}, {0, -1, 0}, std::sqrt(2.0f)},
        {"cylinder side", kCylY, {2, 1, 1}, {5, 0, 0, 1}, {-1, 0, 0, 1}, 1, {1, 0, 0}, {1, 0, 0}, std::sqrt(2.0f)},
        {"cylinder at height L/2", kCylY, {2, 1, 1}, {5, 1, 0, 1}, {-1, 0, 0, 1}, 0, {}, {}, 0},
        {"cylinder radius Z 0, side", kCylY, {2, 1, 0}, {5, 0, 0, 1}, {-1, 0, 0, 1}, 0, {}, {}, 0},
        {"cylinder radius Z 0, cap", kCylY, {2, 1, 0}, {0, 5, 0, 1}, {0, -1, 0, 1}, 0, {}, {}, 0},
        {"cylinder from inside", kCylY, {2, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, 0, {}, {}, 0},
        {"elliptic cylinder side",
         kCylY,
         {2, 2, 1},
         {0, 0, 5, 1},
         {0, 0, -1, 1},
         1,
         {0, 0, 1},
         {0, 0, 1},
         std::sqrt(5.0f)},
        {"X-cylinder along its axis", kCylX, {2, 1, 1}, {5, 0, 0, 1}, {-1, 0, 0, 1}, 0, {}, {}, 0},
        {"X-cylinder side", kCylX, {2, 1, 1}, {0, 5, 0, 1}, {0, -1, 0, 1}, 1, {0, 1, 0}, {0, 1, 0}, std::sqrt(2.0f)},
        {"X-cylinder radius Z 0", kCylX, {2, 1, 0}, {0, 5, 0, 1}, {0, -1, 0, 1}, 0, {}, {}, 0},
        {"capsule cap (foot, not entry)",
         kCapY,
         {2, 0.5f},
         {0, 5, 0.2f, 1},
         {0, -1, 0, 1},
         1,
         {0, 1, 0.2f},
         {0, 0, 1},
         1.5f},
        {"capsule side", kCapY, {2, 0.5f}, {3, 0, 0, 1}, {-1, 0, 0, 1}, 1, {0.5f, 0, 0}, {1, 0, 0}, 1.5f},
        {"capsule bottom cap", kCapY, {2, 0.5f}, {0.3f, -1, -5, 1}, {0, 0, 1, 1}, 1, {0.3f, -1, 0}, {1, 0, 0}, 1.5f},
        // The top cap is tried first whatever the direction: a ray up the
        // axis reports the top cap's foot.
        {"capsule from below", kCapY, {2, 0.5f}, {0.3f, -5, 0, 1}, {0, 1, 0, 1}, 1, {0.3f, 1, 0}, {1, 0, 0}, 1.5f},
        {"capsule cap behind", kCapY, {2, 0.5f}, {0, 5, 0.2f, 1}, {0, 1, 0, 1}, 0, {}, {}, 0},
        {"capsule missed", kCapY, {2, 0.5f}, {3, 0, 0, 1}, {0, 0, 1, 1}, 0, {}, {}, 0},
        {"X-capsule cap", kCapX, {2, 0.5f}, {5, 0.2f, 0, 1}, {-1, 0, 0, 1}, 1, {1, 0.2f, 0}, {0, 1, 0}, 1.5f},
        {"X-capsule side", kCapX, {2, 0.5f}, {0, 3, 0, 1}, {0, -1, 0, 1}, 1, {0, 0.5f, 0}, {0, 1, 0}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCollTransform t;
        // Init leaves the transform flagged for a rebuild and no Update follows, so the ray
        // function itself has to deal with the stale matrices.
        t.Init();
        SCollHit hit;
        // A pattern other than zero shows up a miss that clears the record or writes part of it;
        // with a zeroed record such a write could go unseen.
        std::memset(&hit, 0x5A, sizeof(hit));
        const SCollHit untouched = hit;
        SCollRay ray{c.origin, c.direction};
        ASSERT_EQ(Cast(c.solid, &ray, c.params, &t, &hit), c.hit);
        if (!c.hit) {
            EXPECT_EQ(std::memcmp(&hit, &untouched, sizeof(hit)), 0);
            continue;
        }
        EXPECT_EQ(hit.hit, 1);
        // A primitive has no attribute, part or triangle to name, so the record must say so: 0 for
        // the attribute and -1 for both indices.
        EXPECT_EQ(hit.attribute, 0);
        EXPECT_EQ(hit.part, -1);
        EXPECT_EQ(hit.triangle, -1);
        EXPECT_FLOAT_EQ(hit.radius, c.radius);
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-5f);
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-5f);
        EXPECT_NEAR(hit.point.z, c.point.z, 1e-5f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
        EXPECT_EQ(hit.centre.x, 0.0f);
        EXPECT_EQ(hit.centre.w, 1.0f);
        // The answer alone.
        if (c.solid == kSphere) {
            EXPECT_EQ(CollRaySphere(&ray, c.params[0], &t, nullptr), 1);
        }
    }
    // Without a transform the sphere sits at the origin.
    SCollRay ray{{0, 0, -10, 1}, {0, 0, 1, 1}};
    SCollHit hit{};
    ASSERT_EQ(CollRaySphere(&ray, 1.0f, nullptr, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.z, -1.0f);
}

// The hit must come back in world coordinates. An answer left in the local frame would give x = 0
// for the sphere standing at x = 10.
TEST(CollPrimTest, MovedAndTurnedShapesAnswerInTheWorld) {
    // A sphere at (10, 0, 0).
    const xgVec3 at{10, 0, 0, 1};
    // The cast chooses the quaternion constructor; a bare nullptr would fit the overload that
    // takes three angles just as well.
    CCollSphere sphere(1.0f, &at, static_cast<const xgQuat*>(nullptr));
    sphere.GetTransform()->rotation = {0, 0, 0, 1};
    // Writing the rotation field directly does not mark the matrices as stale. Without this flag
    // the queries would go on using the ones already built.
    sphere.GetTransform()->flags = COLL_XF_REBUILD;
    SCollRay ray{{10, 0, -10, 1}, {0, 0, 1, 1}};
    ASSERT_EQ(sphere.RayTest(&ray), 1);
    EXPECT_NEAR(sphere.GetHit().point.x, 10.0f, 1e-5f);
    EXPECT_NEAR(sphere.GetHit().point.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(sphere.GetHit().centre.x, 10.0f);
    EXPECT_EQ(sphere.RayTestBounds(&ray), 1);
    SCollRay away{{0, 0, -10, 1}, {0, 0, 1, 1}};
    EXPECT_EQ(sphere.RayTest(&away), 0);

    // A cylinder turned a quarter about z lies along world x: its top cap
    // faces -x.
    const int32_t quarterZ[3] = {0, 0, 16384};
    const xgVec3 origin{0, 0, 0, 1};
    // 16384 is a quarter of the 65536 units in a full turn. It takes (x, y) to (-y, x), so the top
    // cap's centre moves from (0, 1, 0) to (-1, 0, 0), where the ray from x = -5 enters.
    CCollCylinder cylinder(2.0f, 1.0f, 1.0f, &origin, quarterZ);
    SCollRay fromLeft{{-5, 0, 0, 1}, {1, 0, 0, 1}};
    ASSERT_EQ(cylinder.RayTest(&fromLeft), 1);
    EXPECT_NEAR(cylinder.GetHit().point.x, -1.0f, 1e-3f);
    EXPECT_NEAR(cylinder.GetHit().normal.x, -1.0f, 1e-3f);
    xgVec3 n;
    cylinder.GetHitNormal(&n);
    EXPECT_NEAR(n.y, 0.0f, 1e-3f);
}

TEST(CollPrimTest, SegmentsAndLinesNearAPoint) {
    const xgVec3 centre{0, 0, 0, 1};
    const xgVec3 start{0, 0, -10, 1};
    const xgVec3 shortEnd{0, 0, -2, 1};
    const xgVec3 longEnd{0, 0, -0.5f, 1};
    SCollHit hit{};
    // The sphere's front lies at z = -1. The segment ending at z = -2 stops one unit short of it,
    // though its line would hit; the one ending at z = -0.5 gets past it.
    EXPECT_EQ(CollSegmentSphere(&start, &shortEnd, &centre, 1.0f, &hit), 0);
    ASSERT_EQ(CollSegmentSphere(&start, &longEnd, &centre, 1.0f, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.z, -1.0f);
    EXPECT_EQ(CollSegmentSphere(&start, &longEnd, &centre, 1.0f, nullptr), 1);

    SCollTransform t;
    const xgVec3 above{0, 1, 0, 1};
    t.InitAt(&above);
    const xgVec3 p0{-3, 0, 0, 1}, p1{5, 0, 0, 1};
    // The x axis passes exactly 1 from the point at (0, 1, 0), so the limit is inclusive: 1.0
    // accepts it and 0.9 does not.
    EXPECT_EQ(CollLineNearPoint(&p0, &p1, 1.0f, &t), 1);
    EXPECT_EQ(CollLineNearPoint(&p0, &p1, 0.9f, &t), 0);
    // A null transform is answered with 0 however wide the limit, unlike CollRaySphere, which
    // takes null to mean the origin.
    EXPECT_EQ(CollLineNearPoint(&p0, &p1, 10.0f, nullptr), 0);
}

// Shapes overlap when the centre's distance from the sphere centre or capsule axis is within the
// sum of the two radii. The boundary is not the same for both: spheres exactly 2 apart with radii
// 1 and 1 do not overlap, while a capsule touched at exactly 0.5 + 0.5 = 1 does. Past the end of
// the axis the distance is taken from its end point: 1.9 - 1 = 0.9 is inside, 2.1 - 1 = 1.1 is
// not.
TEST(CollPrimTest, SphereOverlaps) {
    SCollTransform t;
    t.Init();
    struct Case {
        const char* name;
        int kind;  // 0 sphere-sphere, 1 capsule X, 2 capsule Y
        xgVec3 centre;
        float queryRadius, length, radius;
        int overlap;
    };
    const Case cases[] = {
        {"spheres 2 apart", 0, {2, 0, 0, 1}, 1, 0, 1, 0},
        {"spheres 1.999 apart", 0, {1.999f, 0, 0, 1}, 1, 0, 1, 1},
        {"capsule X touching the side", 1, {0, 1, 0, 1}, 0.5f, 2, 0.5f, 1},
        {"capsule X past the side", 1, {0, 1.01f, 0, 1}, 0.5f, 2, 0.5f, 0},
        {"capsule X end cap", 1, {1.9f, 0, 0, 1}, 0.5f, 2, 0.5f, 1},
        {"capsule X beyond the end", 1, {2.1f, 0, 0, 1}, 0.5f, 2, 0.5f, 0},
        {"capsule Y touching the side", 2, {1, 0, 0, 1}, 0.5f, 2, 0.5f, 1},
        {"capsule Y end cap", 2, {0, -1.9f, 0, 1}, 0.5f, 2, 0.5f, 1},
        {"capsule Y past the end", 2, {0, 2.01f, 0, 1}, 0.5f, 2, 0.5f, 0},
        // A capsule without length is a sphere (no division by the length).
        {"capsule X of length 0, near", 1, {0, 0.9f, 0, 1}, 0.5f, 0, 0.5f, 1},
        {"capsule X of length 0, far", 1, {0, 5, 0, 1}, 0.5f, 0, 0.5f, 0},
        {"capsule Y of length 0, far", 2, {5, 0, 0, 1}, 0.5f, 0, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int got = 0;
        if (c.kind == 0) got = CollSphereSphere(&c.centre, c.queryRadius, c.radius, &t);
        if (c.kind == 1) got = CollSphereCapsuleX(&c.centre, c.queryRadius, c.length, c.radius, &t);
        if (c.kind == 2) got = CollSphereCapsuleY(&c.centre, c.queryRadius, c.length, c.radius, &t);
        EXPECT_EQ(got, c.overlap);
    }
    // A moved shape is judged at its place.
    const xgVec3 at{10, 0, 0, 1};
    const int32_t noTurn[3] = {0, 0, 0};
    CCollSphere sphere(1.0f, &at, noTurn);
    const xgVec3 nearIt{10, 1.5f, 0, 1}, origin{0, 1.5f, 0, 1};
    // The query is 1.5 from the sphere at x = 10, within the reach of 1 + 1 = 2. The next one
    // would be just as close to a sphere left at the origin, so it catches an ignored position.
    EXPECT_EQ(sphere.OverlapSphere(&nearIt, 1.0f), 1);
    EXPECT_EQ(sphere.OverlapSphere(&origin, 1.0f), 0);
    SCollTransform moved;
    moved.InitAt(&at);
    // Distance 1.5 against a reach of 0.5 + 1.0 = 1.5: the inclusive capsule boundary again, this
    // time after a move.
    EXPECT_EQ(CollSphereCapsuleX(&nearIt, 0.5f, 2, 1.0f, &moved), 1);
    EXPECT_EQ(CollSphereCapsuleX(&origin, 0.5f, 2, 1.0f, &moved), 0);
}

// --- Agreement with a double-precision reference ---

struct D3 {
    double x, y, z;
};
// Drops w, so a D3 no longer tells a point from a direction. The caller makes that choice by using
// ToLocalPoint or ToLocalVector.
D3 Of(const xgVec3& v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(D3 a) { return std::sqrt(Dot(a, a)); }

// A random placement: position and unit quaternion.
SCollTransform RandomTransform(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // Braced lists are evaluated from left to right, so the draws keep their order. As arguments
    // of an ordinary function call they could be drawn in another order, and a seed would stand
    // for other cases.
    xgVec3 p{u(rng) * 5, u(rng) * 5, u(rng) * 5, 1};
    xgQuat q{u(rng), u(rng), u(rng), u(rng)};
    // Four independent draws do not make a unit quaternion, and the matrices need one to be a pure
    // rotation.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = {q.x / n, q.y / n, q.z / n, q.w / n};
    SCollTransform t;
    t.InitFrom(&p, &q);
    // The ToLocal functions read the inverse matrix directly and do not refresh it, so it has to
    // be built before the transform is handed out.
    t.Update();
    return t;
}

// Local frame by the transform's own matrices (the reference then works in
// double there).
D3 ToLocalPoint(const SCollTransform& t, D3 p) {
    // The matrix is stored by columns, with the translation in m[12] to m[14]; local x is
    // therefore made from m[0], m[4], m[8] and m[12].
    const float* m = t.inverse.m;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
// Leaves out the translation, since a direction must turn with the frame but not move with it.
D3 ToLocalVector(const SCollTransform& t, D3 d) {
    const float* m = t.inverse.m;
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

// Entry parameter of a ray into a Y-axis solid (circular cylinder with caps
// or capsule) from outside; margin is how far the case lies from a boundary
// where float and double may disagree. -1 for a miss.
double ReferenceEntry(Solid solid, D3 o, D3 d, double half, double r, double* margin, double* side) {
    double best = -1.0;
    *side = -1.0;
    *margin = 1e9;
    // Keeps the smallest parameter that is not negative, so the side and the caps can be offered
    // in any order and crossings behind the origin drop out.
    auto take = [&](double t) {
        if (t >= 0 && (best < 0 || t < best)) best = t;
    };
    // Side.
    const double a = d.x * d.x + d.z * d.z, b = 2 * (d.x * o.x + d.z * o.z), c = o.x * o.x + o.z * o.z - r * r;
    const double disc = b * b - 4 * a * c;
    // A ray parallel to the axis has no side entry, and the divisions by a would fail. For the
    // others disc / (4 * a) equals r * r minus the squared distance between the ray's line and the
    // axis, so it is near zero when the ray grazes the side.
    if (a > 1e-9) {
        *margin = std::fmin(*margin, std::fabs(disc) / (4 * a));
        if (disc >= 0) {
            // The smaller root is the entry. The rays start outside the solid, so the larger root
            // is where they leave the side and is not needed.
            const double t = (-b - std::sqrt(disc)) / (2 * a);
            const double y = o.y + t * d.y;
            *margin = std::fmin(*margin, std::fabs(std::fabs(y) - half));
            // The side counts strictly between the ends, as in the table of cases. Its parameter
            // is also stored apart from best, because a capsule's cap may offer a smaller value
            // that is not a surface entry.
            if (std::fabs(y) < half && t >= 0) {
                take(t);
                *side = t;
            }
        }
    }
    // The X-axis cylinder is hit on its side alone: in the table a ray along its axis misses.
    // Running the cap code for it would predict hits that CollRayCylinderX does not report.
    if (solid == kCylX) return best;  // no caps
    if (solid == kCylY) {
        for (double s : {1.0, -1.0}) {
            if (std::fabs(d.y) < 1e-9) continue;
            const double t = (s * half - o.y) / d.y;
            const D3 p = o + d * t;
            const double rho = std::sqrt(p.x * p.x + p.z * p.z);
            *margin = std::fmin(*margin, std::fabs(rho - r));
            // The origin must lie beyond the cap's plane on its outer side. With o.y = 5 and half
            // = 1 the top gives (5 - 1) * 1 = 4 and may be entered; the bottom gives (5 + 1) * -1
            // = -6 and is refused, being the face where the ray leaves.
            if (rho < r && (o.y - s * half) * s > 0) take(t);
        }
    } else {
        for (double s : {1.0, -1.0}) {
            const D3 cap{0, s * half, 0};
            // Parameter of the ray's closest point to the cap centre. It is enough to decide
            // between hit and miss, but it is not where the ray enters the round surface.
            const double tc = Dot(cap - o, d) / Dot(d, d);
            const D3 foot = o + d * tc;
            const double dist = Len(foot - cap);
            *margin = std::fmin(*margin, std::fabs(dist - r));
            if (dist <= r && tc >= 0) take(tc);
        }
    }
    return best;
}

TEST(CollPrimTest, RaysAgreeWithADoublePrecisionReference) {
    std::mt19937 rng(3601);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int compared = 0, hits = 0;
    for (int i = 0; i < 4000; ++i) {
        SCollTransform t = RandomTransform(rng);
        const Solid solids[] = {kSphere, kCylY, kCapY, kCylX, kCapX};
        // Taking the solids in turn gives each of them 800 of the 4000 rounds.
        const Solid solid = solids[i % 5];
        const bool capsule = solid == kCapY || solid == kCapX;
        const float length = 0.5f + (u(rng) + 1) * 2, radius = 0.3f + (u(rng) + 1);
        // Length plus radius is more than the bounding radius of any of the solids, so an origin
        // placed farther out than this is outside whichever one is tested.
        const float bound = length + radius;
        // From outside the bounding sphere, aimed near the centre.
        xgVec3 from{t.position.x + u(rng) * 3, t.position.y + u(rng) * 3, t.position.z + u(rng) * 3, 1};
        D3 away{u(rng), u(rng), u(rng)};
        // A short vector would make a poor direction and a huge scale factor on the next line, so
        // the round is given up.
        if (Len(away) < 0.1) continue;
        away = away * ((bound + 1.0 + (u(rng) + 1) * 4) / Len(away));
        const xgVec3 origin{float(t.position.x + away.x), float(t.position.y + away.y), float(t.position.z + away.z),
                            1};
        const xgVec3 direction{from.x - origin.x, from.y - origin.y, from.z - origin.z, 1};
        SCollRay ray{origin, direction};
        // A sphere takes its radius in the first place, as Cast expects. Both cylinder radii are
        // equal because ReferenceEntry handles circular sections, not elliptic ones.
        const float params[3] = {solid == kSphere ? radius : length, radius, radius};
        SCollHit hit{};
        const int got = Cast(solid, &ray, params, &t, &hit);
        const D3 o = ToLocalPoint(t, Of(origin));
        const D3 d = ToLocalVector(t, Of(direction));
        double margin, entry, side = -1.0;
        if (solid == kSphere) {
            // Here b is half the usual coefficient, so the discriminant is b * b - a * c and the
            // root is divided by a, where ReferenceEntry has 4 * a * c and 2 * a.
            const double a = Dot(d, d), b = Dot(d, o), c = Dot(o, o) - double(radius) * radius;
            const double disc = b * b - a * c;
            margin = std::fabs(disc) / a;
            entry = disc >= 0 ? (-b - std::sqrt(disc)) / a : -1;
        } else {
            // The X-axis solids are the Y-axis ones with x and y swapped.
            const bool alongX = solid == kCylX || solid == kCapX;
            const D3 so = alongX ? D3{o.y, o.x, o.z} : o, sd = alongX ? D3{d.y, d.x, d.z} : d;
            entry = ReferenceEntry(solid, so, sd, length / 2.0, radius, &margin, &side);
        }
        // The margin mixes differences of squared distances, from grazing rays, with plain lengths
        // at ends and rims, so the limit is a coarse one.
        if (margin < 1e-3) continue;
        ++compared;
        ASSERT_EQ(got, entry >= 0 ? 1 : 0) << "case " << i << " solid " << solid;
        if (!got) continue;
        ++hits;
        // The reported point lies on the ray, at the entry (a capsule cap
        // reports the foot from its centre, whichever cap the ray meets
        // first; only its side hits are compared).
        const D3 p = ToLocalPoint(t, Of(hit.point));
        // For a capsule the overall entry may belong to a cap, so the side's own parameter is
        // used. When there is no side hit this point is meaningless, and the check below is
        // skipped.
        const D3 onRay = o + d * (capsule ? side : entry);
        const D3 rel = p - o;
        // The length of the cross product divided by that of d is the point's distance from the
        // ray's line. Cap feet must pass this as well, since they lie on the ray too.
        const double cross = Len({rel.y * d.z - rel.z * d.y, rel.z * d.x - rel.x * d.z, rel.x * d.y - rel.y * d.x});
        EXPECT_LT(cross / Len(d), 2e-3) << "case " << i;
        const bool capFoot = capsule && side < 0;
        if (!capFoot) {
            EXPECT_LT(Len(p - onRay), 2e-3 * (1 + Len(o)))
                << "case " << i << " solid " << solid << " p " << p.x << " " << p.y << " " << p.z << " ref " << onRay.x
                << " " << onRay.y << " " << onRay.z;
        }
    }
    // Skipped rounds and misses compare little or nothing, so without these floors the test could
    // pass while checking almost no hits.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 500);
}

TEST(CollPrimTest, OverlapsAgreeWithADoublePrecisionReference) {
    std::mt19937 rng(3602);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int compared = 0, overlaps = 0;
    for (int i = 0; i < 6000; ++i) {
        SCollTransform t = RandomTransform(rng);
        const int kind = i % 3;
        const float length = (u(rng) + 1) * 2, radius = 0.2f + (u(rng) + 1), query = 0.1f + (u(rng) + 1);
        const xgVec3 centre{t.position.x + u(rng) * 5, t.position.y + u(rng) * 5, t.position.z + u(rng) * 5, 1};
        const D3 p = ToLocalPoint(t, Of(centre));
        double distance;
        if (kind == 0) {
            distance = Len(p);
        } else {
            const double h = (kind == 1 ? p.x : p.y);
            // The point of the axis nearest to the centre: with length 2, a coordinate of 1.9 is
            // held at 1, which leaves 0.9 to the cap centre.
            const double clamped = std::fmax(-length / 2.0, std::fmin(length / 2.0, h));
            const D3 q = kind == 1 ? D3{clamped, 0, 0} : D3{0, clamped, 0};
            distance = Len(p - q);
        }
        const double reach = double(radius) + query;
        // Ties are left out, so it does not matter here that spheres exclude the exact boundary
        // and capsules include it.
        if (std::fabs(distance - reach) < 1e-4) continue;
        ++compared;
        int got;
        if (kind == 0) {
            got = CollSphereSphere(&centre, query, radius, &t);
        } else if (kind == 1) {
            got = CollSphereCapsuleX(&centre, query, length, radius, &t);
        } else {
            got = CollSphereCapsuleY(&centre, query, length, radius, &t);
        }
        ASSERT_EQ(got, distance < reach ? 1 : 0) << "case " << i << " kind " << kind;
        overlaps += got;
    }
    EXPECT_GT(compared, 5900);
    EXPECT_GT(overlaps, 300);
}

}  // namespace
