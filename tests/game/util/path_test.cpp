// Paths: end points, distances, the three interpolations, look-ahead and
// direction angles, and the 32-point limit.
#include <gtest/gtest.h>

#include <cmath>

#include "game/util/path.h"
#include "graphics/xg_math.h"
#include "graphics/xg_vector.h"

namespace {

// The kinds that GetPosition interpolates; for the other values tried below it gives the origin.
constexpr int32_t kKinds[] = {PATH_LINEAR, PATH_CATMULL_ROM, PATH_BSPLINE};

// The kind and distance go into each message, since a failure is reported at a line in this helper
// and not at the caller's. The point starts as zeros, so a call that leaves it alone also reads as
// the origin.
void ExpectAt(const CPath& path, int32_t kind, float d, float x, float y, float z, float tolerance = 1e-4f) {
    xgVec3 p{};
    path.GetPosition(&p, kind, d);
    EXPECT_NEAR(p.x, x, tolerance) << "kind " << kind << " d " << d;
    EXPECT_NEAR(p.y, y, tolerance) << "kind " << kind << " d " << d;
    EXPECT_NEAR(p.z, z, tolerance) << "kind " << kind << " d " << d;
}

// Finish comes after the last point because the added end points are worked out from the points
// next to them. No distances are set here, so the caller has to compute them before asking for
// positions.
CPath StraightLine(int32_t points, float spacing) {
    CPath path;
    for (int32_t i = 0; i < points; ++i) {
        const xgVec3 p{spacing * static_cast<float>(i), 0.0f, 0.0f, 1.0f};
        path.AddPoint(&p);
    }
    path.Finish();
    return path;
}

TEST(PathTest, FreshPathAndOtherKinds) {
    CPath path;
    EXPECT_FALSE(path.HasPoints());
    const SPathPoint* p = path.GetPoint(5);
    EXPECT_EQ(p->distance, 0.0f);
    EXPECT_EQ(p->w, 1.0f);
    for (int32_t kind : kKinds) ExpectAt(path, kind, 3.0f, 0, 0, 0);
    CPath line = StraightLine(3, 10.0f);
    line.ComputeLinearDistances();
    // Distance 5 would be x = 5 on this line, so the origin shows that an unknown kind is not
    // treated as one of the three.
    for (int32_t kind : {3, -1, 100}) ExpectAt(line, kind, 5.0f, 0, 0, 0);
}

TEST(PathTest, OnePointAnswersEveryDistanceAndKind) {
    CPath path;
    const xgVec3 p{4.0f, -2.0f, 7.5f, 1.0f};
    path.AddPoint(&p);
    path.Finish();
    EXPECT_EQ(path.GetPoint(0)->x, 4.0f);  // both end points copy it
    EXPECT_EQ(path.GetPoint(2)->z, 7.5f);
    for (bool bspline : {false, true}) {
        if (bspline)
            path.GetLength();
        else
            path.ComputeLinearDistances();
        // The outer loop sets the distances both ways, by the polygon and by the spline. With a
        // single point neither has a segment of any length to divide by, and the answer must still
        // be that point.
        for (int32_t kind : kKinds)
            for (float d : {-5.0f, 0.0f, 0.5f, 1.0f, 100.0f}) ExpectAt(path, kind, d, 4.0f, -2.0f, 7.5f);
    }
}

TEST(PathTest, FinishReflectsTheEnds) {
    const SPathPoint points[] = {
        {0, 1, 0, 0, 1},
        {0, 2, 1, 0, 1},
        {0, 4, 1, 3, 1},
        {0, 5, 5, 5, 1},
    };
    CPath path;
    // Build also sets the two end points, so no Finish follows. The given points take indices 1 to
    // 4, and the added ones 0 and 5.
    path.Build(points, 4);
    EXPECT_EQ(path.GetCount(), 4);
    const SPathPoint* first = path.GetPoint(0);
    const SPathPoint* last = path.GetPoint(5);
    EXPECT_FLOAT_EQ(first->x, 0.0f);  // 2 p1 - p2
    EXPECT_FLOAT_EQ(first->y, -1.0f);
    // Per component for the last point: 2 * 5 - 4 = 6, 2 * 5 - 1 = 9 and 2 * 5 - 3 = 7.
    EXPECT_FLOAT_EQ(last->x, 6.0f);  // 2 p4 - p3
    EXPECT_FLOAT_EQ(last->y, 9.0f);
    EXPECT_FLOAT_EQ(last->z, 7.0f);
    EXPECT_FLOAT_EQ(last->w, 1.0f);
    // Two points: reflections too; one and none: copies.
    CPath two = StraightLine(2, 3.0f);
    EXPECT_FLOAT_EQ(two.GetPoint(0)->x, -3.0f);
    EXPECT_FLOAT_EQ(two.GetPoint(3)->x, 6.0f);
}

TEST(PathTest, DistancesLinearAndBySpline) {
    CPath path = StraightLine(4, 10.0f);  // 0, 10, 20, 30 on x
    // Returns the total length and also stores each point's running distance, here 0, 10, 20 and
    // 30.
    EXPECT_FLOAT_EQ(path.ComputeLinearDistances(), 30.0f);
    EXPECT_FLOAT_EQ(path.GetPoint(1)->distance, 0.0f);
    EXPECT_FLOAT_EQ(path.GetPoint(3)->distance, 20.0f);
    EXPECT_FLOAT_EQ(path.GetPolygonLength(), 30.0f);
    // On a straight evenly spaced line the spline passes through the points,
    // and the reflected point 0 puts point 1 one segment in.
    EXPECT_NEAR(path.GetLength(), 40.0f, 1e-4f);
    EXPECT_NEAR(path.GetPoint(1)->distance, 10.0f, 1e-4f);
    EXPECT_NEAR(path.GetPoint(4)->distance, 40.0f, 1e-4f);
    CPath copy = StraightLine(4, 1.0f);
    copy.CopyDistances(&path);
    // The copy's own spacing is 1, so the 20 can only have come from the other path's spline
    // distances.
    EXPECT_NEAR(copy.GetPoint(2)->distance, 20.0f, 1e-4f);
}

TEST(PathTest, PositionsOnAStraightLine) {
    CPath path = StraightLine(4, 10.0f);
    path.ComputeLinearDistances();
    struct Case {
        int32_t kind;
        float d, x;
    } cases[] = {
        {PATH_LINEAR, -3.0f, 0.0f},       {PATH_LINEAR, 5.0f, 5.0f},        {PATH_LINEAR, 25.0f, 25.0f},
        {PATH_LINEAR, 99.0f, 30.0f},      {PATH_CATMULL_ROM, 0.0f, 0.0f},   {PATH_CATMULL_ROM, 15.0f, 15.0f},
        {PATH_CATMULL_ROM, 29.0f, 29.0f}, {PATH_CATMULL_ROM, 50.0f, 30.0f},
    };
    // Distances outside the path are held at its ends: -3 gives the first point and 99 the last, x
    // = 30.
    for (const Case& c : cases) ExpectAt(path, c.kind, c.d, c.x, 0.0f, 0.0f);
    // The spline by fractional index, on its own distances.
    path.GetLength();
    ExpectAt(path, PATH_BSPLINE, 10.0f, 0.0f, 0, 0);
    // Point 1 lies at spline distance 10, so a distance of 25 is 15 beyond it.
    ExpectAt(path, PATH_BSPLINE, 25.0f, 15.0f, 0, 0);
    ExpectAt(path, PATH_BSPLINE, 40.0f, 30.0f, 0, 0);
    ExpectAt(path, PATH_BSPLINE, 500.0f, 30.0f, 0, 0);
}

TEST(PathTest, CurvedPathPassesThroughItsPoints) {
    const SPathPoint points[] = {{0, 0, 0, 0, 1}, {0, 10, 0, 0, 1}, {0, 10, 0, 10, 1}, {0, 0, 5, 10, 1}};
    CPath path;
    path.Build(points, 4);
    // The running distances are 0, 10, 20 and about 31.18, the last segment being sqrt(10 * 10 + 5
    // * 5) long.
    path.ComputeLinearDistances();
    for (int32_t i = 1; i <= 4; ++i) {
        const SPathPoint& p = *path.GetPoint(i);
        ExpectAt(path, PATH_LINEAR, p.distance, p.x, p.y, p.z);
        ExpectAt(path, PATH_CATMULL_ROM, p.distance, p.x, p.y, p.z);
    }
    // Between points the Catmull-Rom curve bows outward from the corner.
    xgVec3 mid{};
    // Distance 15 is halfway between points 2 and 3, both at x = 10. Their neighbours at x = 0
    // have negative weights there, which gives 180 / 16 = 11.25.
    path.GetPosition(&mid, PATH_CATMULL_ROM, 15.0f);
    EXPECT_GT(mid.x, 10.0f);
}

TEST(PathTest, FindDistanceAheadOnALine) {
    CPath path = StraightLine(5, 25.0f);
    path.ComputeLinearDistances();
    struct Case {
        float d, length;
    } cases[] = {{0.0f, 10.0f}, {12.5f, 7.0f}, {40.0f, 33.3f}, {3.0f, 0.5f}};
    for (const Case& c : cases) {
        xgVec3 out{};
        // On a line the distance along the path equals the straight gap, so 40 with a length of
        // 33.3 gives 73.3. The vector is the offset from the start position, which is why its x is
        // the length alone.
        const float r = path.FindDistanceAhead(PATH_LINEAR, &out, c.d, c.length);
        EXPECT_NEAR(r, c.d + c.length, 0.001f) << c.d << " " << c.length;
        EXPECT_NEAR(out.x, c.length, 0.001f);
        const float r2 = path.FindDistanceAhead(PATH_CATMULL_ROM, &out, c.d, c.length);
        EXPECT_NEAR(r2, c.d + c.length, 0.001f);
    }
}

TEST(PathTest, TangentAndAngles) {
    CPath path;
    for (int32_t i = 0; i < 4; ++i) {
        const xgVec3 p{0.0f, static_cast<float>(i) * 5.0f, static_cast<float>(i) * 5.0f, 1.0f};
        path.AddPoint(&p);
    }
    path.Finish();
    path.ComputeLinearDistances();
    xgVec3 t{};
    // The return value is the distance reached, 1 + 2 = 3.
    EXPECT_FLOAT_EQ(path.GetTangent(PATH_LINEAR, &t, 1.0f, 2.0f), 3.0f);
    EXPECT_NEAR(t.y, t.z, 1e-5f);
    // Rising along +z at 45 degrees: yaw 0, pitch -8192; the same at both ends.
    for (float d : {-1.0f, 0.0f, 7.0f, path.GetPoint(4)->distance, 100.0f}) {
        // The 77 marks w, which GetAnglesAt must leave untouched.
        xgAngle3 a{0, 0, 0, 77};
        // The distances -1 and 100 lie off the path, and at the last point nothing is left ahead
        // to aim at. The angles must still be those of the line.
        path.GetAnglesAt(PATH_LINEAR, &a, d, 0.5f);
        EXPECT_EQ(a.y, 0) << d;
        EXPECT_NEAR(a.x, -8192, 2) << d;
        EXPECT_EQ(a.z, 0);
        EXPECT_EQ(a.w, 77);
    }
}

TEST(PathTest, TransformMovesEveryPoint) {
    CPath path = StraightLine(3, 1.0f);
    xgMatrix m;
    xgMatrixIdentity(&m);
    const xgVec3 shift{0.0f, 5.0f, 0.0f, 1.0f};
    xgMatrixTranslate(&m, &m, &shift);
    path.Transform(&m);
    // Indices 0 and 4 are the added end points. They move with the rest, so no new Finish is
    // needed after a Transform.
    for (int32_t i = 0; i <= 4; ++i) EXPECT_FLOAT_EQ(path.GetPoint(i)->y, 5.0f) << i;
}

TEST(PathTest, ThirtyThreeRefused) {
    CPath path;
    for (int32_t i = 0; i < CPath::kMaxPoints; ++i) {
        const xgVec3 p{static_cast<float>(i), 0, 0, 1};
        ASSERT_EQ(path.AddPoint(&p), 1);
    }
    testing::internal::CaptureStderr();
    const xgVec3 extra{99, 99, 99, 1};
    EXPECT_EQ(path.AddPoint(&extra), 0);
    EXPECT_EQ(path.AddPoint(&extra), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(path.GetCount(), 32);
    path.Finish();
    // The last two accepted points have x = 30 and 31, so the end point is 2 * 31 - 30 = 32.
    EXPECT_FLOAT_EQ(path.GetPoint(33)->x, 32.0f);  // the reflection, not the refused point
    // Build and BuildFromList stop at 32 too.
    std::vector<SPathPoint> many(40, SPathPoint{0, 1, 2, 3, 1});
    path.Build(many.data(), 40);
    EXPECT_EQ(path.GetCount(), 32);
    std::vector<xgVec3> list(40, xgVec3{1, 2, 3, 1});
    const SPathList record{40, 0, list.data()};
    path.BuildFromList(&record);
    EXPECT_EQ(path.GetCount(), 32);
    // The message is optional: its text is checked only when something was printed.
    if (!printed.empty()) {
        EXPECT_NE(printed.find("refused"), std::string::npos);
    }
}

}  // namespace
