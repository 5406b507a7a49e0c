// The fighter at its covers: the bases of its slot's chain, stand poses,
// the jump landing and the move path, the cover geometry test and the cover
// motions chosen by hide group.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/collision/coll_stage.h"
#include "game/fighter/zp_ctrl.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

using collfix::P;

// Fighters of slot 1 among test covers of slot 1 on a stage of meshes the
// test adds (the stage world is empty before and after).
class StandTest : public GimTest {
protected:
    void TearDown() override {
        GimTest::TearDown();  // the stage world cleared with the fighters gone
        m_Boxes.Clear();
    }
    TestCover* Cover(uint32_t id, int32_t type, const xgVec3& hide, const xgVec3& stand) {
        TestCover* cover = MakeCover();
        cover->Record(1, id, hide, stand).Type(type).At(hide.x, hide.y, hide.z);
        Register(cover);
        return cover;
    }
    // A fighter of slot 1 restarted at the base with its cover side, at the
    // given world position.
    TestZp* Fighter(int32_t baseId, int32_t coverSide, const xgVec3& at) {
        TestZp* zp = MakeZp();
        zp->Restart(SZpRestart{0, baseId, coverSide, 0, 0});
        zp->SetPosition(&at);
        return zp;
    }
    void AddBox(ToolCollPoint min, ToolCollPoint max) { m_Boxes.Add(min, max); }

private:
    collfix::StageBoxes m_Boxes;
};

TEST_F(StandTest, AGroupHCoverGivesExactlyItsStandPoint) {
    // Stand point 2 above the floorless stage's height 0: the lift of the
    // pose puts it back there. Facing from the stand point to the hide point.
    const xgVec3 stand = P(3, 2, -7), hide = P(13, 2, 3);
    const int32_t facing = xgAtan2(10.0f, 10.0f);
    struct Case {
        int32_t type;
        int32_t angle;
    };
    const Case cases[] = {
        {1, facing},                       // B and H
        {18, facing},                      // B and H
        {19, (facing - 0x8000) & 0xFFFF},  // A: faces away from the cover
        {23, (facing - 0x8000) & 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CGimMgr::Clear();
        Cover(1, c.type, hide, stand);
        TestZp* zp = Fighter(1, 2, P(0, 0, 0));
        EXPECT_EQ(zp->GetStandRecord().hideType, c.type);  // the restart keeps the base's record
        xgVec3 point;
        int32_t angle = -1;
        zp->CalcStandPose(&zp->GetStandRecord(), &point, &angle);
        EXPECT_FLOAT_EQ(point.x, stand.x);
        EXPECT_FLOAT_EQ(point.y, stand.y);
        EXPECT_FLOAT_EQ(point.z, stand.z);
        EXPECT_EQ(angle, c.angle);
        // The same through the target base: the move target and stand angle.
        zp->SetTargetBase(1);
        EXPECT_EQ(zp->GetTargetHideId(), 1);
        xgVec3 target;
        zp->GetMoveTarget(&target);
        EXPECT_FLOAT_EQ(target.x, stand.x);
        EXPECT_FLOAT_EQ(target.z, stand.z);
        EXPECT_EQ(zp->GetStandAngle(), c.angle);
        zp->Kill();
    }
}

// The fighter's controller aims at the opponent at (20, 0, 30); the cover
// faces +z from its stand point (0, 2, 0) to its hide point (0, 2, 10).
TEST_F(StandTest, OtherCoversPutTheFighterBehindThemAsSeenFromItsTarget) {
    TestZp* opponent = MakeZp(Participant(1, 1, 2));
    const xgVec3 there = P(20, 0, 30);
    opponent->SetPosition(&there);
    const float h = std::sqrt(0.5f);  // the unit vector from the hide point to the target is (h, 0, h)
    const int32_t toTarget = xgAtan2(h, h);
    struct Case {
        int32_t type;
        xgVec3 point;
        int32_t angle;
    };
    const Case cases[] = {
        {0, P(-10 * h, 2, 10 - 10 * h), (toTarget - 0x8000) & 0xFFFF},  // A: turned away from the target
        {5, P(-10 * h, 2, 10 - 10 * h), (toTarget - 0x8000) & 0xFFFF},
        {15, P(-10 * h, 2, 10 - 10 * h), toTarget},   // B only
        {3, P(-10 * h, 2, 10), xgAtan2(1.0f, 0.0f)},  // B and C: onto the side line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CGimMgr::Clear();
        Cover(1, c.type, P(0, 2, 10), P(0, 2, 0));
        TestZp* zp = Fighter(1, 2, P(0, 0, 0));
        zp->Init();  // the base controller: it aims at the opponent
        ASSERT_NE(zp->GetController(), nullptr);
        zp->GetController()->UpdateTarget();
        xgVec3 point;
        int32_t angle = 0;
        zp->CalcStandPose(&zp->GetStandRecord(), &point, &angle);
        EXPECT_NEAR(point.x, c.point.x, 1e-4f);
        EXPECT_NEAR(point.y, c.point.y, 1e-4f);
        EXPECT_NEAR(point.z, c.point.z, 1e-4f);
        EXPECT_EQ(angle, c.angle);
        zp->Kill();
    }
}

TEST_F(StandTest, StandPosesOnTheCoverSide) {
    struct Case {
        int32_t type, side;
        xgVec3 point;
    };
    const Case cases[] = {
        {4, 1, P(16, 2, 0)},                         // D: the radius a quarter turn to the side's sign
        {4, 0, P(-16, 2, 0)}, {6, 1, P(-16, 2, 0)},  // D and E: always side 0
        {5, 0, P(16, 2, 0)},                         // D and F: always side 1
        {2, 0, P(10, 2, 0)},                         // C: 10 across, against the side's sign
        {2, 1, P(-10, 2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " side " << c.side);
        CGimMgr::Clear();
        Cover(1, c.type, P(0, 2, 10), P(0, 2, 0));
        TestZp* zp = Fighter(1, c.side, P(0, 0, 0));
        xgVec3 point;
        int32_t angle = -1;
        zp->CalcStandPoseOnSide(&zp->GetStandRecord(), c.side, &point, &angle);
        EXPECT_NEAR(point.x, c.point.x, 1e-3f);
        EXPECT_NEAR(point.y, c.point.y, 1e-3f);
        EXPECT_NEAR(point.z, c.point.z, 1e-3f);
        EXPECT_EQ(angle, zp->GetMover()->GetYaw());  // no controller: the fighter's own yaw
        zp->Kill();
    }
    // Another group: the current move target.
    CGimMgr::Clear();
    Cover(1, 15, P(0, 2, 10), P(0, 2, 0));
    TestZp* zp = Fighter(1, 0, P(0, 0, 0));
    const xgVec3 target = P(7, 0, 3);
    zp->SetMoveTarget(&target);
    xgVec3 point;
    int32_t angle = 0;
    zp->CalcStandPoseOnSide(&zp->GetStandRecord(), 0, &point, &angle);
    EXPECT_FLOAT_EQ(point.x, 7.0f);
    EXPECT_FLOAT_EQ(point.y, 2.0f);  // on the floorless stage, lifted
    EXPECT_FLOAT_EQ(point.z, 3.0f);
}

TEST_F(StandTest, WithoutABaseTheStandRecordStaysAndTheTargetEnableGates) {
    Cover(1, 18, P(0, 2, 10), P(0, 2, 0));
    TestZp* zp = Fighter(1, 2, P(0, 0, 0));
    const SZpStand kept = zp->GetStandRecord();
    zp->Restart(SZpRestart{0, 9, 2, 0, 0});  // no base 9 in the list
    EXPECT_EQ(zp->GetBase(), nullptr);
    zp->SetTargetBase(9);
    EXPECT_EQ(zp->GetStandRecord().hideType, kept.hideType);
    EXPECT_FLOAT_EQ(zp->GetStandRecord().hidePoint.z, 10.0f);
    zp->SetStandTargetEnable(0);
    zp->SetTargetBase(4);
    EXPECT_EQ(zp->GetTargetHideId(), 9);
}

TEST_F(StandTest, JumpLandingAlongTheFacingByTheSideSignAndCutAtAWall) {
    // One base facing +z from its stand point at the origin: the bases on
    // both sides are the same, so the jump goes a quarter turn off the
    // facing, to -x for side 0 and +x for side 1.
    struct Case {
        const char* name;
        int32_t side;
        bool wall;      // a box from x = 10 to 12 across the way to +x
        bool previous;  // the chain has a cover before the base
        float x;        // the landing's x (y and z stay 0)
    };
    const Case cases[] = {
        {"side 0", 0, false, false, -20.0f},
        {"side 1", 1, false, false, 20.0f},
        {"side 1 into a wall", 1, true, false, 10.0f},
        {"side 0, the wall behind", 0, true, false, -20.0f},
        {"side 1, a cover that way", 1, true, true, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        CCollStage::Clear(31);
        if (c.wall) AddBox({10, -5, -5}, {12, 5, 5});
        Cover(2, 0, P(0, 0, 10), P(0, 0, 0));
        if (c.previous) Cover(1, 0, P(-100, 0, 10), P(-100, 0, 0));
        TestZp* zp = Fighter(2, c.side, P(0, 0, 0));
        xgVec3 landing;
        zp->CalcJumpLanding(20.0f, &landing);
        EXPECT_NEAR(landing.x, c.x, 1e-3f);
        EXPECT_NEAR(landing.y, 0.0f, 1e-3f);
        EXPECT_NEAR(landing.z, 0.0f, 1e-3f);
        zp->Kill();
    }
}

TEST_F(StandTest, JumpBetweenTwoBasesGoesFromTheOtherSidesBaseToTheCurrentOnes) {
    // The chain runs toward -x (covers facing +z): the fighter between them
    // stands on side 1 of base 1 and on side 0 of base 2.
    Cover(1, 0, P(30, 0, 10), P(30, 0, 0));
    Cover(2, 0, P(-30, 0, 10), P(-30, 0, 0));
    TestZp* zp = Fighter(1, 1, P(0, 0, 0));
    ASSERT_NE(zp->FindNearestBase(1), nullptr);
    ASSERT_NE(zp->FindNearestBase(0), nullptr);
    EXPECT_EQ(zp->FindNearestBase(1)->GetHideId(), 1);
    EXPECT_EQ(zp->FindNearestBase(0)->GetHideId(), 2);
    xgVec3 landing;
    zp->CalcJumpLanding(5.0f, &landing);
    // From base 2's stand point toward base 1's (+x): base 1's stand point
    // plus the fighter's offset along it (-30) plus the root distance.
    EXPECT_NEAR(landing.x, 5.0f, 1e-3f);
    EXPECT_NEAR(landing.z, 0.0f, 1e-3f);
}

TEST_F(StandTest, BaseLookupsWalkTheChainOfTheSlot) {
    // The chain runs toward -x; the covers face +z from their stand points,
    // so a point at +x of a cover lies on its side 0.
    Cover(1, 0, P(60, 0, 10), P(60, 0, 0));
    Cover(2, 0, P(30, 0, 10), P(30, 0, 0));
    Cover(3, 0, P(0, 0, 10), P(0, 0, 0));
    TestZp* zp = Fighter(1, 2, P(60, 0, 0));
    ASSERT_NE(zp->GetBase(), nullptr);
    EXPECT_EQ(zp->GetBase()->GetHideId(), 1);
    EXPECT_EQ(zp->FindBase(3)->GetHideId(), 3);
    EXPECT_EQ(zp->FindBase(4), nullptr);
    std::vector<int32_t> chain;
    for (CGimBase* b = zp->GetBase(); b; b = CZp::GetNeighbourBase(b, 0, 1)) chain.push_back(b->GetHideId());
    EXPECT_EQ(chain, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(CZp::GetNeighbourBase(zp->FindBase(3), 1, 1)->GetHideId(), 2);
    EXPECT_EQ(CZp::GetNeighbourBase(zp->GetBase(), 2, 1), nullptr);
    struct Case {
        xgVec3 point;
        int32_t side;
        int32_t id;  // 0 none
    };
    const Case cases[] = {
        {P(25, 0, 0), 2, 2},  // the nearest
        {P(25, 0, 0), 1, 2},  // on side 1 of the nearest
        {P(25, 0, 0), 0, 3},  // walked on to base 3, whose side 0 holds it
        {P(65, 0, 0), 1, 0},  // on side 0 of base 1, before which there is none
        {P(-5, 0, 0), 0, 0},  // on side 1 of the last base: the walk runs out
        {P(-5, 0, 0), 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " side " << c.side);
        CGimBase* found = zp->FindBaseToward(&c.point, c.side);
        EXPECT_EQ(found ? found->GetHideId() : 0, c.id);
    }
    EXPECT_EQ(CZp::GetOppositeSide(0), 1);
    EXPECT_EQ(CZp::GetOppositeSide(1), 0);
    EXPECT_EQ(CZp::GetOppositeSide(2), 2);
}

TEST_F(StandTest, PathPointsAndTheExtension) {
    TestZp* zp = MakeZp();
    zp->ClearPath();
    EXPECT_EQ(zp->GetPath().closed, 1);
    const xgVec3 a = P(0, 0, 0), b = P(10, 0, 0);
    zp->AddPathPoint(&a);
    zp->AddPathExtension(5.0f);  // one point: nothing
    EXPECT_EQ(zp->GetPath().count, 1);
    zp->AddPathPoint(&b);
    zp->AddPathExtension(5.0f);
    ASSERT_EQ(zp->GetPath().count, 3);
    EXPECT_FLOAT_EQ(zp->GetPath().points[2].point.x, 15.0f);
    EXPECT_EQ(zp->GetPath().points[2].kind, 2);
    EXPECT_EQ(zp->GetPath().points[2].flag, 1);
    zp->FinishPath();
    ASSERT_EQ(zp->GetPathPoints()->count, 3);
    EXPECT_FLOAT_EQ(zp->GetPathPoints()->points[1].x, 10.0f);
    for (int i = 0; i < ZP_PATH_CAPACITY + 2; ++i) zp->AddPathPoint(&a);
    EXPECT_EQ(zp->GetPath().count, ZP_PATH_CAPACITY);
    zp->ClearPath();
    EXPECT_EQ(zp->GetPath().count, 0);
}

TEST_F(StandTest, MoveToTheStandPointHandsTheMoverAPath) {
    Cover(1, 4, P(0, 2, 10), P(0, 2, 0));  // group D: beside the stand point
    TestZp* zp = Fighter(1, 1, P(-20, 0, 0));
    zp->MoveToStandPoint(1);
    ASSERT_EQ(zp->GetPath().count, 2);
    EXPECT_FLOAT_EQ(zp->GetPath().points[0].point.x, -20.0f);
    EXPECT_FLOAT_EQ(zp->GetPath().points[1].point.z, 0.0f);
    EXPECT_GT(zp->GetMover()->GetPathLength(), 0.0f);
    EXPECT_EQ(zp->GetMover()->GetPositionMode(), ZP_MOVE_PATH_PROGRESS);
}

TEST_F(StandTest, ASideMoveAcrossTheCoverIsACrossing) {
    const SZpStand r{0, P(0, 0, -10), P(0, 0, 0), 16.0f, 0};
    struct Case {
        xgVec3 a, b;
        int32_t crossing;
    };
    const Case cases[] = {
        {P(-20, 0, 5), P(20, 0, 5), 1},
        {P(-20, 0, 5), P(-20, 0, -5), 0},
        {P(-5, 0, -10), P(20, 0, 5), 0},  // a at the stand point
        {P(-20, 0, 5), P(0, 0, -19.5f), 0},
    };
    TestZp* zp = MakeZp();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.z << " -> " << c.b.x << "," << c.b.z);
        EXPECT_EQ(zp->IsPathCrossing(&r, &c.a, &c.b), c.crossing);
    }
}

TEST_F(StandTest, CoverMotionsByHideGroup) {
    struct Case {
        int32_t type, side;
        int32_t gun;  // the appear motion's gun motion
        int which;    // hide motion: 0 A, 1 B, 2 C, 3 side
    };
    const Case cases[] = {
        {0, 2, 11, 0},   // not B
        {3, 1, 8, 3},    // B and C, side 1
        {3, 0, 9, 3},    // B and C, other sides
        {4, 2, 10, 2},   // B and D
        {15, 2, 0, 1},   // other B
        {25, 2, 11, 0},  // a plain gimmick's type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " side " << c.side);
        CGimMgr::Clear();
        Cover(1, c.type, P(0, 0, 10), P(0, 0, 0));
        TestZp* zp = Fighter(1, c.side, P(0, 0, 0));
        SMotionRef appear{};
        EXPECT_EQ(zp->GetAppearMotion(&appear), c.gun);
        const SMotionRef* hides[4] = {zp->GetHideMotionA(), zp->GetHideMotionB(), zp->GetHideMotionC(),
                                      zp->GetHideMotionSide()};
        EXPECT_EQ(zp->GetHideMotion(), hides[c.which]);
        const bool groupB = CGimHideBase::IsHideGroupB(c.type);
        EXPECT_EQ(zp->GetHideMoveMotion(1), groupB ? zp->GetHideMoveMotionSide() : zp->GetHideMoveMotionA());
        EXPECT_EQ(zp->GetHideMoveMotion(0), groupB ? zp->GetHideMoveMotionB() : zp->GetHideMoveMotionA());
        zp->Kill();
    }
    TestZp* zp = MakeZp();
    EXPECT_EQ(zp->GetKnockMotions(3), zp->GetKnockMotionsB());
    EXPECT_EQ(zp->GetKnockMotions(13), zp->GetKnockMotionsA());
}

}  // namespace
