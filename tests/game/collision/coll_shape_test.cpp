// Primitive shapes and their transforms: construction, bounds, the flag
// rules of SCollTransform, the unusable zero-filled record, and the point
// to line distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/collision/coll_prim.h"
#include "game/collision/coll_shape.h"

namespace {

// Covers how shapes and their SCollTransform stay in step: constructors, SetPosition and Update
// bring the matrices up to date, and bounds and ray queries then read them. The flags decide
// whether Update rebuilds, so a field changed by hand takes effect only if the flags ask for it.
// IsIdentity compares exactly, which fits matrices that are written rather than computed with
// rounding. The last test checks the distance helpers by themselves.
bool IsIdentity(const xgMatrix& m) {
    for (int i = 0; i < 16; ++i) {
        if (m.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    }
    return true;
}

TEST(CollShapeTest, NewShapesAreCurrentAtTheOriginWithTheirBounds) {
    CCollSphere sphere(1.5f);
    CCollCylinder cylinder(2.0f, 1.0f, 3.0f);
    // The bounding radius uses the larger of the two radii, whichever place it is given in: sqrt(1
    // * 1 + 3 * 3) = sqrt(10) for both cylinders.
    CCollCylinder swapped(2.0f, 3.0f, 1.0f);
    CCollCapsule capsule(2.0f, 0.5f);
    struct Case {
        const char* name;
        CCollShape* shape;
        float radius;
    };
    const Case cases[] = {{"sphere", &sphere, 1.5f},
                          {"cylinder", &cylinder, std::sqrt(10.0f)},
                          {"cylinder, radii swapped", &swapped, std::sqrt(10.0f)},
                          {"capsule", &capsule, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape->GetTransform()->flags, COLL_XF_CURRENT);
        EXPECT_TRUE(IsIdentity(c.shape->GetTransform()->world));
        EXPECT_TRUE(IsIdentity(c.shape->GetTransform()->inverse));
        // Starts with values that are not expected, so a component the getter fails to write is
        // noticed, w included.
        xgVec3 centre{9, 9, 9, 9};
        float radius = 0;
        EXPECT_EQ(c.shape->GetBoundingSphere(&centre, &radius), 1);
        EXPECT_EQ(centre.x, 0.0f);
        EXPECT_EQ(centre.y, 0.0f);
        EXPECT_EQ(centre.z, 0.0f);
        EXPECT_EQ(centre.w, 1.0f);
        EXPECT_FLOAT_EQ(radius, c.radius);
    }
    EXPECT_FLOAT_EQ(cylinder.m_BoundingRadius, std::sqrt(10.0f));
    EXPECT_FLOAT_EQ(capsule.m_BoundingRadius, 1.5f);
}

TEST(CollShapeTest, ConstructorsPlaceAndTurnTheShape) {
    const xgVec3 at{1, 2, 3, 1};
    const int32_t quarterZ[3] = {0, 0, 16384};
    CCollCapsule capsule(2.0f, 0.5f, &at, quarterZ);
    const xgQuat q = capsule.GetTransform()->rotation;
    // A quarter turn about z has sin 45° and cos 45° in z and w, both 0.7071.
    EXPECT_NEAR(q.z, 0.7071068f, 1e-3f);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-3f);
    int32_t angles[3];
    capsule.GetAngles(angles);
    // Angles go to a quaternion and back, so a few units of rounding are allowed: 8 of 65536 is
    // about 0.04 degrees.
    EXPECT_NEAR(angles[2], 16384, 8);
    // Its axis now lies along world -X: a ray down at x = 1.5 meets the cap.
    SCollRay ray{{at.x + 1.3f, at.y + 5.0f, at.z, 1}, {0, -1, 0, 1}};
    // The turned capsule has its cap centres at x = 0 and x = 2. The ray falls at x = 1 + 1.3 =
    // 2.3, which is 0.3 from the nearer one and within the radius of 0.5. Unturned, the capsule
    // would reach no farther than x = 1.5 and be missed.
    EXPECT_EQ(capsule.RayTest(&ray), 1);
    EXPECT_EQ(capsule.GetHit().hit, 1);

    const xgQuat identity{0, 0, 0, 1};
    CCollSphere sphere(1.0f, &at, &identity);
    xgVec3 centre;
    float radius;
    sphere.GetBoundingSphere(&centre, &radius);
    EXPECT_FLOAT_EQ(centre.x, 1.0f);
    EXPECT_FLOAT_EQ(centre.z, 3.0f);
}

TEST(CollShapeTest, SetPositionMovesTheBoundsAndKeepsTheRotation) {
    const int32_t angles[3] = {1000, 2000, 3000};
    CCollCylinder cylinder(2.0f, 1.0f, 1.0f, nullptr, angles);
    const xgQuat before = cylinder.GetTransform()->rotation;
    const xgVec3 to{10, -4, 2, 1};
    cylinder.SetPosition(&to);
    // SetPosition must leave the matrices already rebuilt, not merely marked as stale.
    EXPECT_EQ(cylinder.GetTransform()->flags, COLL_XF_CURRENT);
    xgVec3 centre;
    float radius;
    cylinder.GetBoundingSphere(&centre, &radius);
    EXPECT_NEAR(centre.x, 10.0f, 1e-5f);
    EXPECT_NEAR(centre.y, -4.0f, 1e-5f);
    EXPECT_NEAR(centre.z, 2.0f, 1e-5f);
    // Compared byte by byte: a move may not even renormalise the rotation, or repeated moves could
    // let it drift.
    EXPECT_EQ(std::memcmp(&before, &cylinder.GetTransform()->rotation, sizeof(before)), 0);
}

TEST(CollShapeTest, TransformFlagRules) {
    SCollTransform t;
    t.Init();
    EXPECT_EQ(t.flags, COLL_XF_REBUILD);
    t.flags = COLL_XF_ALWAYS;
    EXPECT_EQ(t.Update(), 1);
    EXPECT_EQ(t.flags, COLL_XF_ALWAYS);  // rebuilt, still at every query
    const xgVec3 p{1, 2, 3, 1};
    t.Set(&p, nullptr);
    EXPECT_EQ(t.flags, COLL_XF_REBUILD);
    EXPECT_EQ(t.Update(), 1);
    EXPECT_EQ(t.flags, COLL_XF_CURRENT);
    EXPECT_EQ(t.world.m[12], 1.0f);
    // The inverse undoes the translation, so the y offset of 2 comes back as -2.
    EXPECT_EQ(t.inverse.m[13], -2.0f);
    // Current matrices are used as they are, even with flag 4.
    t.flags = COLL_XF_CURRENT | COLL_XF_ALWAYS;
    t.position.x = 50.0f;
    EXPECT_EQ(t.Update(), 1);
    EXPECT_EQ(t.world.m[12], 1.0f);

    // InitFrom without inputs leaves zero vectors; InitAt an identity turn.
    t.InitFrom(nullptr, nullptr);
    EXPECT_EQ(t.position.w, 0.0f);
    EXPECT_EQ(t.rotation.w, 0.0f);
    t.InitAt(&p);
    EXPECT_EQ(t.rotation.w, 1.0f);
    EXPECT_EQ(t.position.z, 3.0f);
}

TEST(CollShapeTest, AZeroFilledTransformTestsAtTheOrigin) {
    SCollTransform t;
    std::memset(&t, 0, sizeof(t));
    t.position = {5, 0, 0, 1};  // ignored: the record is unusable
    t.world.m[0] = 7.0f;
    // Flags of 0 make Update report failure, yet it still overwrites both matrices with the
    // identity, including the 7 put in above.
    EXPECT_EQ(t.Update(), 0);
    EXPECT_TRUE(IsIdentity(t.world));
    EXPECT_TRUE(IsIdentity(t.inverse));
    SCollRay ray{{0, 0, -10, 1}, {0, 0, 1, 1}};
    SCollHit hit{};
    // The Update above has already repaired the matrices, so they are zeroed again to make the ray
    // function cope with the raw record by itself.
    std::memset(&t, 0, sizeof(t));
    ASSERT_EQ(CollRayCylinderY(&ray, 2.0f, 1.0f, 1.0f, &t, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.z, -1.0f);
    EXPECT_EQ(hit.centre.x, 0.0f);
    const xgVec3 near{0, 0.5f, 0, 1};
    EXPECT_EQ(CollSphereSphere(&near, 0.1f, 1.0f, &t), 1);
}

TEST(CollShapeTest, PointRayDistanceFloorAndFoot) {
    const xgVec3 origin{0, 0, 0, 1};
    // The direction need not have unit length, because the foot is scaled by its squared length:
    // for x = -3 the parameter is -6 / 4 = -1.5, and -1.5 * 2 gives -3.
    const xgVec3 alongX{2, 0, 0, 1};  // any length
    struct Case {
        xgVec3 p;
        float distance;
        xgVec3 foot;
    };
    const Case cases[] = {
        {{0, 0.05f, 0, 1}, 0.0f, {0, 0, 0, 1}},  // 0.0025 squared is under the floor
        {{0, 0.2f, 0, 1}, 0.2f, {0, 0, 0, 1}},
        {{-3, 1, 0, 1}, 1.0f, {-3, 0, 0, 1}},  // the foot may lie behind the origin
        {{4, 0, 3, 1}, 3.0f, {4, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        xgVec3 foot{};
        EXPECT_NEAR(PointRayDistance(&c.p, &origin, &alongX, &foot), c.distance, 1e-6f);
        EXPECT_FLOAT_EQ(foot.x, c.foot.x);
        EXPECT_FLOAT_EQ(foot.y, c.foot.y);
        EXPECT_FLOAT_EQ(foot.z, c.foot.z);
        EXPECT_NEAR(PointRayDistance(&c.p, &origin, &alongX, nullptr), c.distance, 1e-6f);
    }
    const xgVec3 a{1, 2, 3, 1}, b{4, 6, 3, 1};
    EXPECT_FLOAT_EQ(PointDistance(&a, &b), 5.0f);
    EXPECT_DOUBLE_EQ(PointDistanceSq(&a, &b), 25.0);
    SCollRay ray;
    ray.FromPoints(&a, &b);
    // The direction runs from the second point towards the first: (1 - 4, 2 - 6) divided by the
    // distance 5 is (-0.6, -0.8).
    EXPECT_FLOAT_EQ(ray.direction.x, -0.6f);
    EXPECT_FLOAT_EQ(ray.direction.y, -0.8f);
}

}  // namespace
