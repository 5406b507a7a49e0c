// The route between bases: the raw route along the chain, detours around
// walls (5.0 off, shifted sideways unless the surface faces up or an area
// of code 100/101 holds the hit), the other side when the cover side has
// no room, the sideways offset of an attacking run, the steering point 15.0
// ahead of the fighter, and waypoint lists that refuse what does not fit.
#include <gtest/gtest.h>

#include <vector>

#include "game/collision/coll_area.h"
#include "game/collision/coll_stage.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"

namespace {

using collfix::P;

// Every point of the routes here lies 2.0 above the floor.
constexpr float kH = 2.0f;

void ExpectPoint(const xgVec3& got, const xgVec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

bool Add(CZpRoute& route, const xgVec3& p, int32_t code, int32_t value) { return route.AddWaypoint(&p, code, value); }

template <class List>
void ExpectPoints(const List& list, const std::vector<xgVec3>& want) {
    ASSERT_EQ(list.count, int32_t(want.size()));
    for (int32_t i = 0; i < list.count; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        ExpectPoint(list.items[i].point, want[size_t(i)]);
    }
}

class RouteTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        CCollArea::Clear();
    }
    void TearDown() override {
        GimTest::TearDown();
        CCollArea::Clear();
        m_Boxes.Clear();
        m_Areas.Clear();
    }
    // Covers of slot 1 along x, 30 apart from x = 0, standing at z = 0 and
    // hiding toward +z (type 0: hide group G).
    void Chain(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const float x = 30.0f * float(i);
            TestCover* cover = MakeCover();
            cover->Record(1, uint32_t(i + 1), P(x, kH, 10), P(x, kH, 0)).Type(0).At(x, kH, 10);
            Register(cover);
        }
    }
    TestZp* Fighter(int32_t baseId, int32_t coverSide, const xgVec3& at) {
        TestZp* zp = MakeZp();
        zp->Restart(SZpRestart{0, baseId, coverSide, 0, 0});
        zp->SetPosition(&at);
        if (baseId) zp->SetBase(baseId);
        return zp;
    }
    void AddFloor() { m_Boxes.Add({-400, -10, -200}, {1200, 0, 200}); }
    void AddWall(ToolCollPoint min, ToolCollPoint max) { m_Boxes.Add(min, max); }
    // A closed box of the area world whose every face carries the code.
    void AddArea(ToolCollPoint min, ToolCollPoint max, int32_t code) {
        ToolCollMesh mesh = ToolCollMeshBox(min, max);
        for (ToolCollTriangle& t : mesh.parts[0].triangles) t.attribute = code;
        CCollAreaShape* shape = m_Areas.Create<CCollAreaShape>(mesh);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(CCollArea::Register(shape), 1);
        shape->Detach();  // the world keeps the only reference
    }

private:
    collfix::StageBoxes m_Boxes;
    collfix::MeshBlocks m_Areas;
};

// --- The raw route along the chain --------------------------------------------------------

TEST_F(RouteTest, AStraightRunKeepsTheEndPointTheBasesBetweenAndTheCurrentBase) {
    struct Case {
        const char* name;
        int32_t side, current, routeMode;
        float fighterX;
        std::vector<float> xs;  // the raw route's points along x
    };
    const Case cases[] = {
        {"toward the next bases", 0, 4, 0, 5.0f, {5, 0, 30, 60, 90}},
        {"toward the previous bases", 1, 1, 0, 85.0f, {85, 90, 60, 30, 0}},
        {"the walk stops at the current base", 0, 3, 0, 5.0f, {5, 0, 30, 60}},
        {"direct: every base to the chain's end", 0, 3, 1, 5.0f, {5, 0, 30, 60, 90}},
        {"no side: the first base only", 2, 4, 0, 5.0f, {5, 0, 90}},
    };
    AddFloor();
    Chain(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestZp* zp = Fighter(c.current, c.side, P(c.fighterX, kH, 0));
        zp->ResetRoute();
        xgVec3 target;
        zp->GetMoveTarget(&target);
        ExpectPoint(target, P(c.fighterX, kH, 0));  // the run starts where the fighter is
        if (c.routeMode) {
            zp->SetRouteMode(c.routeMode);
            zp->UpdateMove();
        }
        std::vector<xgVec3> want;
        for (float x : c.xs) want.push_back(P(x, kH, 0));
        const CZpRoute& route = zp->GetRoute();
        ExpectPoints(route.GetRaw(), want);
        // The end point, then bases of slot 1 (hide kind 1: kind 0) in group G.
        EXPECT_EQ(route.GetRaw().items[0].kind, 2);
        for (int32_t i = 0; i < route.GetRaw().count; ++i) {
            if (i > 0) {
                EXPECT_EQ(route.GetRaw().items[i].kind, 0);
            }
            EXPECT_EQ(route.GetRaw().items[i].value, 1);
        }
        // Nothing in the way and no attack: planned unchanged.
        ExpectPoints(route.GetOffsetRoute(), want);
        EXPECT_EQ(zp->GetPlannerSide(), c.side);
        EXPECT_EQ(zp->GetRouteMode(), c.routeMode);
        EXPECT_EQ(zp->IsAttackMove(), 0);
    }
}

// A run that ends within the current cover's radius (16) of its stand point
// passes the cover's hide point; farther runs and direct routes do not.
TEST_F(RouteTest, ARunAroundTheCurrentCoverPassesItsHidePoint) {
    struct Case {
        const char* name;
        float fighterX;
        int32_t routeMode;
        std::vector<xgVec3> want;
    };
    const Case cases[] = {
        {"within the radius", 40.0f, 0, {P(40, kH, 0), P(30, kH, 10), P(30, kH, 0)}},
        {"just inside", 45.9f, 0, {P(45.9f, kH, 0), P(30, kH, 10), P(30, kH, 0)}},
        {"beyond the radius", 47.0f, 0, {P(47, kH, 0), P(30, kH, 0)}},
        {"direct: no base-point waypoint", 40.0f, 1, {P(40, kH, 0), P(30, kH, 0), P(60, kH, 0), P(90, kH, 0)}},
    };
    AddFloor();
    Chain(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestZp* zp = Fighter(2, 0, P(c.fighterX, kH, 0));
        EXPECT_EQ(zp->GetBasePoint().radius, 16.0f);
        ExpectPoint(zp->GetBasePoint().hidePoint, P(30, kH, 10));
        zp->ResetRoute();
        if (c.routeMode) {
            zp->SetRouteMode(c.routeMode);
            zp->UpdateMove();
        }
        ExpectPoints(zp->GetRoute().GetRaw(), c.want);
        if (c.routeMode == 0 && c.want.size() == 3 && c.want[1].z == 10.0f)
            EXPECT_EQ(zp->GetRoute().GetRaw().items[1].kind, zp->GetRoute().GetRaw().items[2].kind);
    }
}

// --- Detours -------------------------------------------------------------------------------

// A wall across x = 20..30 between (0, 2, 0) and (50, 2, 0): the ray meets
// its face at x = 20 with the normal (-1, 0, 0).
TEST_F(RouteTest, AWallInsertsADetourFiveOffShiftedSidewaysByTheOffsetDistance) {
    struct Case {
        const char* name;
        int32_t kindCode, side, areaCode;
        float z;  // the detour's sideways shift (its x is always 15)
    };
    const Case cases[] = {
        {"side 0 of an end-kind waypoint", 0, 0, 0, 20.0f},
        {"side 1 of an end-kind waypoint", 0, 1, 0, -20.0f},
        {"a kind-0 waypoint keeps its sign on side 1", 1, 1, 0, 20.0f},
        {"a kind-1 waypoint keeps its sign on side 0", 2, 0, 0, -20.0f},
        {"inside an area of code 100", 0, 0, 100, 0.0f},
        {"inside an area of code 101", 0, 0, 101, 0.0f},
        {"inside an area of another code", 0, 0, 103, 20.0f},
    };
    AddWall({20, -10, -3}, {30, 50, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCollArea::Clear();
        if (c.areaCode) AddArea({10, -10, -10}, {25, 50, 10}, c.areaCode);
        TestZp* zp = Fighter(0, c.side, P(0, kH, 0));
        CZpRoute& route = zp->GetRoute();
        route.Reset(c.side, 20.0f, 0.0f, 0, 0);
        Add(route, P(0, kH, 0), 0, 1);
        Add(route, P(50, kH, 0), c.kindCode, 0);
        EXPECT_EQ(route.Plan(), 0);
        const auto& detoured = route.GetDetoured();
        ASSERT_GE(detoured.count, 3);
        ExpectPoint(detoured.items[1].point, P(15, kH, c.z));
        if (c.z != 0.0f) {
            // Shifted clear of the wall: the route goes on to the waypoint.
            ExpectPoints(detoured, {P(0, kH, 0), P(15, kH, c.z), P(50, kH, 0)});
        }
    }
}

TEST_F(RouteTest, ADetourOffASurfaceFacingUpIsNotShifted) {
    AddWall({-10, -10, -10}, {10, 0, 10});  // its top at y = 0 faces up
    TestZp* zp = Fighter(0, 0, P(0, 40, 0));
    CZpRoute& route = zp->GetRoute();
    route.Reset(0, 20.0f, 0.0f, 0, 0);
    Add(route, P(0, 40, 0), 0, 1);
    Add(route, P(0, -40, 0), 0, 0);
    route.Plan();
    ASSERT_GE(route.GetDetoured().count, 3);
    ExpectPoint(route.GetDetoured().items[1].point, P(0, 5, 0));
}

// Raw routes of n waypoints along x up to (0, 2, 0), then (50, 2, 0) behind
// the wall: only the last segment is blocked. A detour must leave a free
// place beyond the waypoints still to come in the 28 of the list.
TEST_F(RouteTest, ARouteWithoutRoomForItsDetoursIsPlannedOnTheOtherSide) {
    struct Case {
        const char* name;
        int32_t count;
        bool secondWall;  // blocks the way on from side 0's detour
        int32_t result, planned;
        float detourZ;  // 0: no detour
    };
    const Case cases[] = {
        {"26 waypoints: the detour fits on the cover side", 26, false, 0, 27, 20.0f},
        {"27 waypoints: no detour fits on either side", 27, false, 0, 27, 0.0f},
        {"26 waypoints, two detours on side 0: side 1", 26, true, 1, 27, -20.0f},
        {"27 waypoints, two detours on side 0: kept", 27, true, 0, 27, 0.0f},
    };
    TestZp* zp = Fighter(0, 0, P(0, kH, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCollStage::ClearAll();
        AddWall({20, -10, -3}, {30, 50, 3});
        if (c.secondWall) AddWall({33, -10, 4}, {37, 50, 14});
        CZpRoute& route = zp->GetRoute();
        route.Reset(0, 20.0f, 0.0f, 0, 1);
        std::vector<xgVec3> raw;
        for (int32_t i = 0; i < c.count - 1; ++i) raw.push_back(P(-10.0f * float(c.count - 2 - i), kH, 0));
        raw.push_back(P(50, kH, 0));
        for (const xgVec3& p : raw) ASSERT_TRUE(route.AddWaypoint(&p, 0, 0));
        EXPECT_EQ(route.Plan(), c.result);
        const auto& planned = route.GetDetoured();
        EXPECT_EQ(planned.count, c.planned);
        if (c.detourZ == 0.0f) {
            ExpectPoints(planned, raw);
        } else {
            ExpectPoint(planned.items[c.count - 1].point, P(15, kH, c.detourZ));
            ExpectPoint(planned.Last().point, P(50, kH, 0));
        }
        ExpectPoints(route.GetOffsetRoute(), [&] {
            std::vector<xgVec3> points;
            for (int32_t i = 0; i < planned.count; ++i) points.push_back(planned.items[i].point);
            return points;
        }());
    }
}

// --- The offset of an attacking run --------------------------------------------------------

// Base turn mode 0: the wall clearance r is 10.0.
TEST_F(RouteTest, AnAttackingRunIsShiftedTowardItsSideButNotOnSide2) {
    struct Case {
        const char* name;
        int32_t side, attack;
        std::vector<float> xs, values;
        std::vector<xgVec3> want;  // empty: the route unshifted
    };
    const std::vector<float> run = {0, 30, 60, 90};
    const std::vector<float> marked = {1, 1, 1, 1};
    const Case cases[] = {
        {"side 0", 0, 1, run, marked, {P(0, kH, 0), P(40, kH, 10), P(60, kH, 10), P(80, kH, 10), P(90, kH, 0)}},
        {"side 1", 1, 1, run, marked, {P(0, kH, 0), P(40, kH, -10), P(60, kH, -10), P(80, kH, -10), P(90, kH, 0)}},
        {"an attack flag other than 1: no lead-in point",
         0,
         2,
         run,
         marked,
         {P(0, kH, 0), P(60, kH, 10), P(80, kH, 10), P(90, kH, 0)}},
        {"the offset starts at the first marked waypoint",
         0,
         1,
         run,
         {1, 0, 1, 1},
         {P(0, kH, 0), P(70, kH, 10), P(80, kH, 10), P(90, kH, 0)}},
        {"side 2", 2, 1, run, marked, {}},
        {"not attacking", 0, 0, run, marked, {}},
        {"no marked waypoint", 0, 1, run, {1, 0, 0, 0}, {}},
        {"shorter than twice the clearance", 0, 1, {0, 30, 45}, {1, 1, 1}, {}},
    };
    TestZp* zp = Fighter(0, 0, P(0, kH, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZpRoute& route = zp->GetRoute();
        route.Reset(c.side, 0.0f, 0.0f, c.attack, 1);
        std::vector<xgVec3> raw;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            raw.push_back(P(c.xs[i], kH, 0));
            route.AddWaypoint(&raw.back(), 0, int32_t(c.values[i]));
        }
        EXPECT_EQ(route.Plan(), 0);
        ExpectPoints(route.GetOffsetRoute(), c.want.empty() ? raw : c.want);
        const SZpPointList* points = route.GetPoints();
        ASSERT_EQ(points->count, route.GetOffsetRoute().count);
        for (int32_t i = 0; i < points->count; ++i)
            ExpectPoint(points->points[i], route.GetOffsetRoute().items[i].point);
    }
}

TEST_F(RouteTest, ResetTakesTheSettingsAndEmptiesTheRawRoute) {
    TestZp* zp = Fighter(0, 0, P(0, kH, 0));
    CZpRoute& route = zp->GetRoute();
    Add(route, P(1, 2, 3), 1, 0);
    route.Reset(1, 7.5f, 10.0f, 1, 0);
    EXPECT_EQ(route.GetRaw().count, 0);
    EXPECT_EQ(route.GetCoverSide(), 1);
    EXPECT_FLOAT_EQ(route.GetOffsetDistance(), 7.5f);
    EXPECT_EQ(route.GetTurnAngle(), 1820);  // 182.04445 x 10, truncated
    EXPECT_EQ(route.GetMode(), 0);
    // Codes 1 and 2 carry the chain's sign in mode 0 only.
    struct Case {
        int32_t mode, code, kind;
    };
    for (const Case& c : {Case{0, 0, 2}, Case{0, 1, 0}, Case{0, 2, 1}, Case{0, 3, 2}, Case{1, 1, 2}, Case{2, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " code " << c.code);
        route.SetMode(c.mode);
        ASSERT_TRUE(Add(route, P(0, 0, 0), c.code, 0));
        EXPECT_EQ(route.GetRaw().count, 1);
        EXPECT_EQ(route.GetRaw().items[0].kind, c.kind);
    }
    // Without raw waypoints nothing is planned and no old route remains.
    route.SetMode(1);
    EXPECT_EQ(route.Plan(), 0);
    EXPECT_EQ(route.GetDetoured().count, 0);
    EXPECT_EQ(route.GetPoints()->count, 0);
}

// --- The steering point ------------------------------------------------------------------

// A straight path from the move target (0, 2, 0) to the base stand position
// (90, 2, 0), without covers: the fighter steers to the point 15.0 beyond
// the farthest step (from the path's end, 15.0 apart) that lies within
// 15.0 of it, never before the path's start nor beyond its end.
TEST_F(RouteTest, TheFighterSteersFifteenAheadAlongThePathFromItsEnd) {
    struct Case {
        const char* name;
        xgVec3 at;
        float distance;  // along the path from its start
        float steerX;
    };
    const Case cases[] = {
        {"on the path", P(40, 7, 0), 55.0f, 55.0f},
        {"at the start", P(0, 7, 0), 15.0f, 15.0f},
        {"near the end: beyond it, steering at the end", P(80, 7, 0), 95.0f, 90.0f},
        {"far off the path: raised to its start", P(45, 7, 100), 0.0f, 0.0f},
    };
    TestZp* zp = Fighter(0, 0, P(0, kH, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xgVec3 target = P(0, kH, 0), base = P(90, kH, 0);
        zp->SetMoveTarget(&target);
        zp->SetBaseStandPosition(&base);
        zp->SetPosition(&c.at);
        zp->UpdateMove();
        ExpectPoints(zp->GetRoute().GetOffsetRoute(), {target, base});
        // At the fighter's own height, in its floor's space (the stage's).
        ExpectPoint(zp->GetSteerPoint(), P(c.steerX, 7, 0));
        CZpMover* mover = zp->GetMover();
        EXPECT_NEAR(mover->GetPathLength() - mover->GetPathStart(), 90.0f, 1e-3f);
        EXPECT_NEAR(zp->GetRoutePathDistance() - mover->GetPathStart(), c.distance, 1e-3f);
    }
}

// --- Capacity ------------------------------------------------------------------------------

TEST_F(RouteTest, WaypointsPastTheListsCapacityAreRefusedWithOneMessage) {
    TestZp* zp = Fighter(0, 0, P(0, kH, 0));
    CZpRoute& route = zp->GetRoute();
    route.Reset(0, 0.0f, 0.0f, 0, 1);
    int32_t taken = 0;
    {
        testkit::PrintCapture print;
        for (int32_t i = 0; i < 31; ++i) taken += Add(route, P(float(i), kH, 0), 0, 0) ? 1 : 0;
        EXPECT_EQ(print.CountLines("more than 28 waypoints"), 1);
    }
    EXPECT_EQ(taken, CZpRoute::kRouteCapacity);
    EXPECT_EQ(route.GetRaw().count, CZpRoute::kRouteCapacity);
    EXPECT_EQ(route.Plan(), 0);
    EXPECT_EQ(route.GetPoints()->count, CZpRoute::kRouteCapacity);
}

TEST_F(RouteTest, ALongChainFillsTheRouteAsFarAsItReaches) {
    AddFloor();
    Chain(34);
    TestZp* zp = Fighter(34, 0, P(5, kH, 0));
    zp->ResetRoute();
    const CZpRoute& route = zp->GetRoute();
    ASSERT_EQ(route.GetRaw().count, CZpRoute::kRouteCapacity);
    // The end point and the first 27 bases; the rest and the current base
    // did not fit.
    ExpectPoint(route.GetRaw().items[0].point, P(5, kH, 0));
    ExpectPoint(route.GetRaw().Last().point, P(30.0f * 26, kH, 0));
    EXPECT_EQ(route.GetOffsetRoute().count, CZpRoute::kRouteCapacity);
}

}  // namespace
