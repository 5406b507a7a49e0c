// The fighter's mover without a model: step smoothing, turn targets and
// modes, paths.
#include <gtest/gtest.h>

#include "game/fighter/zp_mover.h"

namespace {

TEST(ZpMover, SmoothsTheRawStepAndTakesSmallDifferencesExactly) {
    CZpMover mover;
    mover.Init(nullptr);
    mover.SetPositionMode(5);  // keeps the raw step of the last frame
    const xgVec3 step{1, 0, 0, 0};
    mover.SetRawStep(&step);
    mover.Update();
    EXPECT_FLOAT_EQ(mover.GetSmoothedStep().x, 0.42f);
    mover.Update();
    // 0.42 + 0.58 x 0.42 - 0.42 x 0.01
    EXPECT_NEAR(mover.GetSmoothedStep().x, 0.6594f, 1e-6f);
    EXPECT_NEAR(mover.GetPositionPtr()->x, 0.42f + 0.6594f, 1e-5f);
    for (int i = 0; i < 40; ++i) mover.Update();
    // Within 0.01 of the raw step it lands on it exactly.
    EXPECT_EQ(mover.GetSmoothedStep().x, 1.0f);
    const float x = mover.GetPositionPtr()->x;
    const xgVec3 small{1.005f, 0, 0, 0};
    mover.SetRawStep(&small);
    mover.Update();
    EXPECT_EQ(mover.GetSmoothedStep().x, 1.005f);
    EXPECT_FLOAT_EQ(mover.GetPositionPtr()->x, x + 1.005f);
    // Mode 0 brings it to rest.
    mover.SetPositionMode(ZP_MOVE_NONE);
    for (int i = 0; i < 40; ++i) mover.Update();
    EXPECT_EQ(mover.GetSmoothedStep().x, 0.0f);
}

TEST(ZpMover, TurnTargetAngleUnwrapsByDirection) {
    struct Row {
        int32_t from, to, direction, expected;
    };
    const Row rows[] = {
        {0, 0x4000, 0, -0xC000}, {0, 0x4000, 1, 0x4000},  {0, 0x4000, 2, 0x4000},  {0, -0x4000, 1, 0xC000},
        {0, -0x4000, 0, -0x4000}, {0, -0x4000, 7, -0x4000}, {0x10000, 0x4000, 2, 0x14000},
        {70000, 70000, 1, 70000}, {0, 0x8000, 2, -0x8000},
    };
    for (const Row& r : rows) EXPECT_EQ(TurnTargetAngle(r.from, r.to, r.direction), r.expected) << r.from << " " << r.to;
}

TEST(ZpMover, TurnToYawSetsTheFixedTargetAndTurnsBySpeed) {
    CZpMover mover;
    mover.Init(nullptr);
    mover.TurnToYaw(0x4000, 0, 5, 0x1000);
    EXPECT_EQ(mover.GetFixedTargetYaw(), -0xC000);
    EXPECT_EQ(mover.GetFacingMode(), ZP_FACE_FIXED);
    mover.TurnToYaw(0x4000, 2, 5, 0x1000);
    EXPECT_EQ(mover.GetFixedTargetYaw(), 0x4000);
    for (int i = 0; i < 3; ++i) mover.Update();
    EXPECT_EQ(mover.GetYaw(), 0x3000);  // 0x1000 a frame
    mover.Update();
    mover.Update();
    EXPECT_EQ(mover.GetYaw(), 0x4000);  // held at the target
    // Mode 7 jumps to the target at once.
    mover.TurnToYaw(0x2000, 2, 7, 0);
    mover.Update();
    EXPECT_EQ(mover.GetYaw(), 0x2000);
    // Mode 6 keeps the yaw.
    mover.TurnToYaw(0x6000, 2, 6, 0);
    mover.Update();
    EXPECT_EQ(mover.GetYaw(), 0x2000);
}

TEST(ZpMover, AnglesAndOrientationRoundTrip) {
    CZpMover mover;
    mover.Init(nullptr);
    const int32_t angles[4] = {0x0800, 0x3000, -0x0400, 0};
    mover.SetAngles(angles);
    const xgQuat q = *mover.GetOrientationPtr();
    CZpMover other;
    other.Init(nullptr);
    other.SetOrientation(&q);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(other.GetAnglesPtr()[i], angles[i], 2) << i;
    xgMatrix m;
    mover.GetMatrix(&m);
    m.m[12] = 4.0f;
    other.SetMatrix(&m);
    EXPECT_FLOAT_EQ(other.GetPositionPtr()->x, 4.0f);
    EXPECT_NEAR(other.GetYaw(), 0x3000, 2);
}

TEST(ZpMover, PathsKeepTheirFirst32PointsAndReportProgress) {
    CZpMover mover;
    mover.Init(nullptr);
    EXPECT_FLOAT_EQ(mover.GetPathProgress(), 1.0f);  // empty path
    EXPECT_FALSE(mover.IsPathDone());
    std::vector<xgVec3> points;
    for (int i = 0; i < 40; ++i) points.push_back(xgVec3{0, 5.0f, float(i) * 10.0f, 1});
    const SZpPointList list{40, 0, points.data()};
    mover.BuildPath(&list, 2);
    EXPECT_EQ(mover.GetPath().GetCount(), 32);
    // Distances count from the lead-in end point, 10 before the first point.
    EXPECT_NEAR(mover.GetPathLength(), 320.0f, 1.0f);
    // The start index counts the path's own points from the lead-in end
    // point (0): index 2 is the list's second point.
    EXPECT_NEAR(mover.GetPathStart(), 20.0f, 1.0f);
    xgVec3 p;
    mover.GetPathPoint(mover.GetPathLength(), &p);
    EXPECT_NEAR(p.z, 310.0f, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);  // points are laid at height 0
    mover.FollowPathByRoot();
    EXPECT_FLOAT_EQ(mover.GetPathDistance(), mover.GetPathStart());
    EXPECT_FALSE(mover.IsPathDone());
    EXPECT_NEAR(mover.GetPathRemaining(), mover.GetPathLength() - mover.GetPathStart(), 1e-3f);
    mover.BuildPath(&list, 99);
    EXPECT_FLOAT_EQ(mover.GetPathStart(), 0.0f);
}

}  // namespace
