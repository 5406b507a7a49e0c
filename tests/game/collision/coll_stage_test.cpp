// The stage collision world and its shapes: group masks, the nearest-hit
// tie rule, the floor probe's choices and fallback, unregistering and
// clearing, tags and the last-hit property codes, hits carried out to world
// space, and the transform's rebuild flags.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_stage.h"
#include "tests/game/bank/bank_fixture.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tools/bank_writer.h"

using namespace collfix;

namespace {

// A shape that counts its detaches (without a mesh: it only sits in lists).
class CountingShape : public CCollStageMesh {
public:
    explicit CountingShape(int* detaches) : CCollStageMesh(nullptr), m_Detaches(detaches) {}
    int32_t Detach() override {
        ++*m_Detaches;
        delete this;
        return 0;
    }

private:
    int* m_Detaches;
};

SCollSegment Segment(xgVec3 a, xgVec3 b) { return SCollSegment{a, b}; }

// The world empty before and after; shapes made here are unregistered and
// detached at the end, their blocks freed after them.
class StageTest : public testing::Test {
protected:
    void SetUp() override { CCollStage::ClearAll(); }
    void TearDown() override {
        for (CCollStageMesh* s : m_Shapes) {
            CCollStage::Unregister(31, s);
            s->Detach();
        }
        EXPECT_EQ(CCollStage::GetCount(31), 0);
        CCollStage::ClearAll();
    }
    CCollStageShape* Shape(const ToolCollMesh& source) { return Keep(m_Blocks.Create<CCollStageShape>(source)); }
    CCollStageMesh* BaseShape(const ToolCollMesh& source) { return Keep(m_Blocks.Create<CCollStageMesh>(source)); }
    // A square floor of half size 4 facing up at the given height.
    CCollStageShape* Floor(float y, int32_t attribute = 0) {
        CCollStageShape* s = Shape(ToolCollMeshSquare(4.0f, attribute));
        s->SetPositionXYZ(0.0f, y, 0.0f);
        return s;
    }
    // The shape is the test's until its end.
    template <class Shape>
    Shape* Keep(Shape* s) {
        if (s) m_Shapes.push_back(s);
        return s;
    }

private:
    MeshBlocks m_Blocks;  // outlive the shapes: declared first
    std::vector<CCollStageMesh*> m_Shapes;
};

// The three nearest-hit casts, each aimed down at floors from height 5 (the
// back-face cast aims up from below).
enum class Cast { Segment, Ray, RayBack };
int CastAt(Cast kind, uint32_t flags, SCollHit* hit, CCollStageMesh** shape, float x = 0.5f, float z = 0.5f) {
    switch (kind) {
        case Cast::Segment: {
            const SCollSegment s = Segment(P(x, 5, z), P(x, -5, z));
            return CCollStage::RayCastShape(flags, &s, hit, shape);
        }
        case Cast::Ray: {
            const SCollRay r = Ray(P(x, 5, z), CCollStage::Down);
            return CCollStage::RayCast2Shape(flags, &r, hit, shape);
        }
        case Cast::RayBack: {
            const SCollRay r = Ray(P(x, -5, z), CCollStage::Up);
            if (shape != nullptr) *shape = nullptr;  // this cast names no shape
            return CCollStage::RayCast3(flags, &r, hit);
        }
    }
    return 0;
}

TEST_F(StageTest, FlagsZeroAndEmptyGroupsAnswerNothing) {
    CCollStageShape* floor = Floor(0.0f);
    ASSERT_EQ(CCollStage::Register(1, floor), 1);
    for (Cast kind : {Cast::Segment, Cast::Ray, Cast::RayBack}) {
        for (uint32_t flags : {0u, 2u, 4u, 8u, 16u, 30u}) {
            SCollHit hit;
            std::memset(&hit, 0x5A, sizeof hit);
            const SCollHit before = hit;
            CCollStageMesh* shape = reinterpret_cast<CCollStageMesh*>(&hit);
            EXPECT_EQ(CastAt(kind, flags, &hit, kind == Cast::RayBack ? nullptr : &shape), 0) << flags;
            EXPECT_EQ(std::memcmp(&hit, &before, sizeof hit), 0);
            EXPECT_EQ(shape, reinterpret_cast<CCollStageMesh*>(&hit));
        }
        SCollHit hit;
        EXPECT_EQ(CastAt(kind, 1, &hit, nullptr), 1);
    }
    const SCollSegment s = Segment(P(0, 5, 0), P(0, -5, 0));
    const SCollRay down = Ray(P(0, 5, 0), CCollStage::Down), up = Ray(P(0, -5, 0), CCollStage::Up);
    EXPECT_EQ(CCollStage::HitAny(0, &s), 0);
    EXPECT_EQ(CCollStage::HitAny2(0, &down), 0);
    EXPECT_EQ(CCollStage::HitAny3(0, &up), 0);
    EXPECT_EQ(CCollStage::HitAny(31, &s), 1);
    EXPECT_EQ(CCollStage::HitAny2(1, &down), 1);
    EXPECT_EQ(CCollStage::HitAny3(1, &up), 1);
    EXPECT_EQ(CCollStage::HitAny2(1, &up), 0);  // front faces only
}

// Two floors at the same height: the lower group bit wins, then the earlier
// registration.
TEST_F(StageTest, TiesGoToTheLowerGroupThenTheEarlierEntry) {
    struct Row {
        uint32_t first, second;  // groups of the shape registered first and second
        int winner;              // 0 first, 1 second
    } rows[] = {{1, 1, 0}, {2, 1, 1}, {1, 2, 0}, {16, 4, 1}, {8, 8, 0}, {16, 2, 1}};
    for (const Row& row : rows) {
        CCollStageShape* a = Floor(1.0f);
        CCollStageShape* b = Floor(1.0f);
        CCollStage::Register(row.first, a);
        CCollStage::Register(row.second, b);
        for (Cast kind : {Cast::Segment, Cast::Ray}) {
            SCollHit hit;
            CCollStageMesh* shape = nullptr;
            ASSERT_EQ(CastAt(kind, 31, &hit, &shape), 1);
            EXPECT_EQ(shape, row.winner == 0 ? static_cast<CCollStageMesh*>(a) : b)
                << row.first << " " << row.second << " kind " << int(kind);
            EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
        }
        CCollStage::Unregister(31, a);
        CCollStage::Unregister(31, b);
    }
}

// A farther hit found after the nearer one leaves the nearer in the record,
// whichever order the two were registered in.
TEST_F(StageTest, TheNearestHitWinsWhateverTheOrder) {
    for (bool nearFirst : {true, false}) {
        CCollStageShape* nearer = Floor(1.0f, 11);
        CCollStageShape* farther = Floor(-1.0f, 22);
        CCollStage::Register(1, nearFirst ? nearer : farther);
        CCollStage::Register(1, nearFirst ? farther : nearer);
        for (Cast kind : {Cast::Segment, Cast::Ray}) {
            SCollHit hit;
            CCollStageMesh* shape = nullptr;
            ASSERT_EQ(CastAt(kind, 1, &hit, &shape), 1);
            EXPECT_EQ(shape, nearer);
            EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
            EXPECT_EQ(hit.attribute, 11);
            EXPECT_EQ(hit.point.w, 1.0f);
            EXPECT_EQ(hit.normal.w, 1.0f);
        }
        // From below, up through back faces, the lower floor is the nearer.
        SCollHit hit;
        ASSERT_EQ(CastAt(Cast::RayBack, 1, &hit, nullptr), 1);
        EXPECT_FLOAT_EQ(hit.point.y, -1.0f);
        EXPECT_EQ(hit.attribute, 22);
        CCollStage::Unregister(1, nearer);
        CCollStage::Unregister(1, farther);
    }
}

TEST_F(StageTest, TheFloorProbeFallsBackToHeightZeroOnlyWithFlag16) {
    struct Row {
        uint32_t flags;
        int result;
    } rows[] = {{17, 1}, {16, 1}, {19, 1}, {1, 0}, {2, 0}, {3, 0}, {0, 0}};
    // Groups 4, 8 and 16 are never probed.
    CCollStageShape* elsewhere = Floor(-1.0f);
    CCollStage::Register(4 | 8 | 16, elsewhere);
    for (const Row& row : rows) {
        const xgVec3 point = P(2.5f, 7.0f, -3.0f);
        xgVec3 position{9, 9, 9, 5.0f}, normal{9, 9, 9, 6.0f};
        EXPECT_EQ(CCollStage::FindFloor(&point, &position, &normal, row.flags), row.result) << row.flags;
        if (row.result) {
            EXPECT_EQ(position.x, 2.5f);
            EXPECT_EQ(position.y, 0.0f);
            EXPECT_EQ(position.z, -3.0f);
            EXPECT_EQ(position.w, 5.0f);  // left as it was
            EXPECT_EQ(normal.x, 0.0f);
            EXPECT_EQ(normal.y, 1.0f);
            EXPECT_EQ(normal.z, 0.0f);
            EXPECT_EQ(normal.w, 6.0f);
        } else {
            EXPECT_EQ(position.y, 9.0f);
            EXPECT_EQ(normal.y, 9.0f);
        }
    }
    const xgVec3 point = P(1, 2, 3);
    EXPECT_EQ(CCollStage::FindFloor(&point, nullptr, nullptr, 17), 1);
    CCollStage::Unregister(31, elsewhere);
}

// A floor below the point (found by the down probe) and one above it (found
// from below by the up probe through its back face).
TEST_F(StageTest, TheFloorProbeChoosesBetweenTheDownAndTheUpHit) {
    CCollStageShape* below = Floor(-1.0f);
    CCollStageShape* above = Shape(ToolCollMeshSlope(4.0f, 0));
    above->SetPositionXYZ(0.0f, 2.0f, 0.0f);  // at x = 0 the slope stands at y = 2
    CCollStage::Register(1, below);
    CCollStage::Register(2, above);
    const float kAbove = 2.0f, kBelow = -1.0f;
    struct Row {
        uint32_t flags;
        float y;
    } rows[] = {{1, kBelow},         {2, kAbove},     {3, kBelow},     {1 | 2 | 8, kAbove}, {1 | 2 | 4 | 8, kBelow},
                {1 | 2 | 4, kBelow}, {2 | 4, kAbove}, {1 | 8, kBelow}, {17, kBelow},        {18 | 8, kAbove}};
    for (const Row& row : rows) {
        const xgVec3 point = P(0.0f, 0.0f, 0.5f);
        xgVec3 position{}, normal{};
        ASSERT_EQ(CCollStage::FindFloor(&point, &position, &normal, row.flags), 1) << row.flags;
        EXPECT_NEAR(position.y, row.y, 1e-5f) << row.flags;
        EXPECT_NEAR(position.x, 0.0f, 1e-5f);
        EXPECT_EQ(normal.w, 1.0f);
        if (row.y == kAbove) {
            EXPECT_NEAR(normal.x, -std::sqrt(0.5f), 1e-5f);
            EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-5f);
        } else {
            EXPECT_EQ(normal.y, 1.0f);
        }
    }
    // The point and the position out may be one vector.
    xgVec3 same = P(0.0f, 0.0f, 0.5f);
    ASSERT_EQ(CCollStage::FindFloor(&same, &same, nullptr, 1), 1);
    EXPECT_FLOAT_EQ(same.y, kBelow);
    EXPECT_FLOAT_EQ(same.z, 0.5f);
    CCollStage::Unregister(31, below);
    CCollStage::Unregister(31, above);
    xgVec3 fallback = P(4.0f, 3.0f, 5.0f);
    ASSERT_EQ(CCollStage::FindFloor(&fallback, &fallback, nullptr, 17), 1);
    EXPECT_EQ(fallback.x, 4.0f);
    EXPECT_EQ(fallback.y, 0.0f);
    EXPECT_EQ(fallback.z, 5.0f);
}

TEST_F(StageTest, UnregisterRemovesEveryEntryOfTheKeyInTheFlaggedGroups) {
    CCollStageShape* a = Floor(0.0f);
    CCollStageShape* b = Floor(1.0f);
    for (CCollStageMesh* s : {static_cast<CCollStageMesh*>(a), static_cast<CCollStageMesh*>(a),
                              static_cast<CCollStageMesh*>(b), static_cast<CCollStageMesh*>(a)}) {
        CCollStage::Register(1, s);
    }
    CCollStage::Register(2, a);
    ASSERT_EQ(CCollStage::GetCount(1), 4);
    CCollStage::Unregister(1, a);
    EXPECT_EQ(CCollStage::GetCount(1), 1);
    EXPECT_EQ(CCollStage::GetCount(2), 1);
    SCollHit hit;
    CCollStageMesh* shape = nullptr;
    ASSERT_EQ(CastAt(Cast::Ray, 1, &hit, &shape), 1);
    EXPECT_EQ(shape, b);
    ASSERT_EQ(CastAt(Cast::Ray, 2, &hit, &shape), 1);
    EXPECT_EQ(shape, a);           // still alive and still in group 2
    CCollStage::Unregister(1, a);  // absent: nothing
    CCollStage::Unregister(31, a);
    CCollStage::Unregister(31, nullptr);
    EXPECT_EQ(CCollStage::GetCount(31), 1);
    CCollStage::Unregister(1, b);
}

// A shape in two groups (and twice in one) is detached once, and an object
// detached by a clear of some groups leaves the others too.
TEST_F(StageTest, ClearDetachesEachObjectOnce) {
    int detachesX = 0, detachesY = 0;
    CountingShape* x = new CountingShape(&detachesX);
    CountingShape* y = new CountingShape(&detachesY);
    CCollStage::Register(1 | 2, x);
    CCollStage::Register(1, x);
    CCollStage::Register(16, y);
    CCollStage::Clear(3);
    EXPECT_EQ(detachesX, 1);
    EXPECT_EQ(detachesY, 0);
    EXPECT_EQ(CCollStage::GetCount(31), 1);

    int detachesZ = 0;
    CountingShape* z = new CountingShape(&detachesZ);
    CCollStage::Register(1 | 16, z);
    CCollStage::Clear(1);
    EXPECT_EQ(detachesZ, 1);
    EXPECT_EQ(CCollStage::GetCount(16), 1);  // y only
    CCollStage::ClearAll();
    EXPECT_EQ(detachesY, 1);
    EXPECT_EQ(CCollStage::GetCount(31), 0);
}

// The integer wrappers read codes 2 to 6: the last hit's attribute, code
// 3's zero, the part and triangle counts; code 6 is never answered and a
// null shape answers nothing.
TEST_F(StageTest, IntegerWrappersReadCodesTwoToSix) {
    CCollStageShape* s = Floor(0.0f, 5);
    const SCollRay ray = collfix::Ray(collfix::P(0.5f, 5.0f, 0.5f), collfix::P(0.0f, -1.0f, 0.0f));
    SCollHit hit{};
    ASSERT_EQ(s->TestRayHit(&ray, &hit), 1);
    struct Row {
        int (*get)(CCollStageMesh*, int32_t*);
        int answered;
        int32_t value;
    };
    const Row rows[] = {{&CCollStageShape::GetHitAttr, 1, 5},
                        {&CCollStageShape::GetProp3, 1, 0},
                        {&CCollStageShape::GetPartCount, 1, 1},
                        {&CCollStageShape::GetTriangleCount, 1, 2},
                        {&CCollStageShape::GetProp6, 0, -1}};
    for (const Row& r : rows) {
        int32_t value = -1;
        EXPECT_EQ(r.get(s, &value), r.answered);
        EXPECT_EQ(value, r.value);
        value = -1;
        EXPECT_EQ(r.get(nullptr, &value), 0);
        EXPECT_EQ(value, -1);
    }
}

TEST_F(StageTest, TagsGoThroughPropertyCodesZeroAndSeven) {
    CCollStageShape* s = Floor(0.0f);
    int32_t tag = -1;
    ASSERT_EQ(CCollStageShape::GetTag(s, &tag), 1);
    EXPECT_EQ(tag, 0);  // never set
    ASSERT_EQ(CCollStageShape::SetTag(s, 16), 1);
    ASSERT_EQ(CCollStageShape::GetTag(s, &tag), 1);
    EXPECT_EQ(tag, 16);
    tag = -1;
    EXPECT_EQ(CCollStageShape::SetTag(nullptr, 3), 0);
    EXPECT_EQ(CCollStageShape::GetTag(nullptr, &tag), 0);
    EXPECT_EQ(tag, -1);
    SCollProperty p;
    CollPropertyClear(&p);
    p.value = 99;
    for (int32_t code : {1, 2, 7, -1}) EXPECT_EQ(s->SetProperty(code, &p), 0) << code;
    for (int32_t code : {6, 8, 20, -1}) EXPECT_EQ(s->GetProperty(code, &p), 0) << code;
    EXPECT_EQ(p.value, 99);
    ASSERT_EQ(CCollStageShape::GetTag(s, &tag), 1);
    EXPECT_EQ(tag, 16);
    // A clone starts untagged with a new key, the same mesh and placement.
    CCollStageMesh* copy = CCollStageMesh::Clone(s);
    ASSERT_NE(copy, nullptr);
    Keep(copy);
    EXPECT_NE(copy->GetKey(), s->GetKey());
    EXPECT_EQ(copy->GetMesh(), s->GetMesh());
    EXPECT_EQ(copy->GetPositionPtr()->y, s->GetPositionPtr()->y);
    ASSERT_EQ(CCollStageShape::GetTag(copy, &tag), 1);
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(CCollStageMesh::Clone(nullptr), nullptr);
}

// Codes 0 to 2 read the last successful test of any kind, in the mesh's
// frame; a failed test leaves them.
TEST_F(StageTest, LastHitCodesFollowEverySuccessfulTest) {
    CCollStageShape* s = Floor(3.0f, 0x1234);
    CCollStage::Register(1, s);
    auto code = [&](int32_t c, SCollProperty* p) {
        CollPropertyClear(p);
        return s->GetProperty(c, p);
    };
    SCollProperty p;
    ASSERT_EQ(code(0, &p), 1);  // zero before any hit
    EXPECT_EQ(p.vector.x, 0.0f);
    const SCollRay down = Ray(P(1.5f, 9, 0.5f), CCollStage::Down);
    ASSERT_EQ(CCollStage::HitAny2(1, &down), 1);  // no record of the caller's
    ASSERT_EQ(code(0, &p), 1);
    EXPECT_FLOAT_EQ(p.vector.x, 1.5f);
    EXPECT_FLOAT_EQ(p.vector.y, 0.0f);  // mesh frame: the shape stands at y = 3
    ASSERT_EQ(code(1, &p), 1);
    EXPECT_EQ(p.vector.y, 1.0f);
    ASSERT_EQ(code(2, &p), 1);
    EXPECT_EQ(p.value, 0x34);
    // Failed tests of every kind leave them.
    const SCollRay away = Ray(P(1.5f, 9, 0.5f), CCollStage::Up);
    const SCollSegment beside = Segment(P(20, 5, 0), P(20, -5, 0));
    EXPECT_EQ(s->TestRay(&away), 0);
    EXPECT_EQ(s->TestRayBack(&away), 0);
    EXPECT_EQ(s->TestSegment(&beside), 0);
    ASSERT_EQ(code(0, &p), 1);
    EXPECT_FLOAT_EQ(p.vector.x, 1.5f);
    // A segment test elsewhere moves them.
    const SCollSegment through = Segment(P(-2, 5, 1), P(-2, -5, 1));
    ASSERT_EQ(CCollStage::HitAny(1, &through), 1);
    ASSERT_EQ(code(0, &p), 1);
    EXPECT_FLOAT_EQ(p.vector.x, -2.0f);
    EXPECT_FLOAT_EQ(p.vector.z, 1.0f);
    ASSERT_EQ(code(3, &p), 1);
    EXPECT_EQ(p.value, 0);
    ASSERT_EQ(code(7, &p), 1);
    EXPECT_EQ(p.value, 0);
    CCollStage::Unregister(1, s);
}

TEST_F(StageTest, PartAndTriangleCountsNeedAMesh) {
    ToolCollMesh two = ToolCollMeshSquare(1.0f, 0);
    two.parts.push_back(ToolCollMeshBox({0, 0, 0}, {1, 1, 1}).parts[0]);
    CCollStageShape* s = Shape(two);
    SCollProperty p;
    CollPropertyClear(&p);
    ASSERT_EQ(s->GetProperty(4, &p), 1);
    EXPECT_EQ(p.value, 2);
    ASSERT_EQ(s->GetProperty(5, &p), 1);
    EXPECT_EQ(p.value, 14);
    // Without a mesh nothing is counted, every test fails, the tag answers.
    CCollStageShape* bare = CCollStageShape::Create(nullptr, 0);
    ASSERT_NE(bare, nullptr);
    Keep(bare);
    p.value = 77;
    EXPECT_EQ(bare->GetProperty(4, &p), 0);
    EXPECT_EQ(bare->GetProperty(5, &p), 0);
    EXPECT_EQ(p.value, 77);
    EXPECT_EQ(bare->GetProperty(7, &p), 1);
    const SCollRay down = Ray(P(0, 5, 0), CCollStage::Down);
    const SCollSegment seg = Segment(P(0, 5, 0), P(0, -5, 0));
    SCollHit hit;
    xgVec3 v;
    EXPECT_EQ(bare->TestRayHit(&down, &hit), 0);
    EXPECT_EQ(bare->TestRayBackHit(&down, &hit), 0);
    EXPECT_EQ(bare->TestSegmentHit(&seg, &hit), 0);
    EXPECT_EQ(bare->FindFarthestVertex(&down.origin, &down.direction, &v), 0);
}

// The caller's record is in world space: point and normal through the
// placement, the mesh's own radius and centre as its data gives them.
TEST_F(StageTest, HitsComeOutInWorldSpace) {
    CCollStageShape* slope = Shape(ToolCollMeshSlope(2.0f, 5));
    const xgVec3 at = P(10, 1, 0);
    slope->SetPosition(&at);
    CCollStage::Register(1, slope);
    struct Row {
        int32_t yaw;
        float nx;
    } rows[] = {{0, -std::sqrt(0.5f)}, {32768, std::sqrt(0.5f)}};
    for (const Row& row : rows) {
        const int32_t angles[3] = {0, row.yaw, 0};
        slope->SetAngles(angles);
        const SCollSegment s = Segment(P(10, 6, 0.5f), P(10, -6, 0.5f));
        SCollHit hit;
        ASSERT_EQ(CCollStage::RayCast(1, &s, &hit), 1);
        EXPECT_NEAR(hit.point.x, 10.0f, 1e-5f);
        EXPECT_NEAR(hit.point.y, 1.0f, 1e-5f);
        EXPECT_NEAR(hit.point.z, 0.5f, 1e-5f);
        EXPECT_NEAR(hit.normal.x, row.nx, 1e-5f);
        EXPECT_NEAR(hit.normal.y, std::sqrt(0.5f), 1e-5f);
        EXPECT_EQ(hit.normal.w, 1.0f);
        EXPECT_EQ(hit.attribute, 5);
        EXPECT_EQ(hit.radius, slope->GetMesh()->radius);
        EXPECT_EQ(hit.centre.x, slope->GetMesh()->centre.x);
    }
    const int32_t eighth[3] = {0, 8192, 0};
    slope->SetAngles(eighth);
    int32_t back[3];
    slope->GetAngles(back);
    EXPECT_EQ(back[0], 0);
    EXPECT_NEAR(back[1], 8192, 2);
    EXPECT_EQ(back[2], 0);
    // Off the slope's side the cast misses.
    const SCollSegment off = Segment(P(13, 6, 0), P(13, -6, 0));
    EXPECT_EQ(CCollStage::RayCast(1, &off, nullptr), 0);
    CCollStage::Unregister(1, slope);
}

// The base class reports the first triangle in data order, the stage shape
// the nearest along the query.
TEST_F(StageTest, TheBaseReportsTheFirstTriangleTheShapeTheNearest) {
    const ToolCollMesh stacked = ToolCollMeshStacked({0.0f, 1.0f}, 2.0f);
    CCollStageMesh* first = BaseShape(stacked);
    CCollStageShape* nearest = Shape(stacked);
    const SCollRay down = Ray(P(0, 5, 0), CCollStage::Down);
    const SCollRay up = Ray(P(0, -5, 0), CCollStage::Up);
    const SCollSegment seg = Segment(P(0, 5, 0), P(0, -5, 0));
    SCollHit hit;
    ASSERT_EQ(first->TestRayHit(&down, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 0.0f);
    ASSERT_EQ(nearest->TestRayHit(&down, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
    ASSERT_EQ(first->TestSegmentHit(&seg, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 0.0f);
    ASSERT_EQ(nearest->TestSegmentHit(&seg, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
    ASSERT_EQ(nearest->TestRayBackHit(&up, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 0.0f);
    ASSERT_EQ(first->TestRayBackHit(&up, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 0.0f);
}

TEST_F(StageTest, TheFarthestVertexAheadInWorldSpace) {
    CCollStageShape* box = Shape(ToolCollMeshBox({0, 0, 0}, {1, 1, 1}));
    box->SetPositionXYZ(5, 0, 0);
    struct Row {
        xgVec3 origin, direction;
        int result;
        float x;
    } rows[] = {{P(0, 0.5f, 0.5f), P(1, 0, 0), 1, 6.0f},
                {P(10, 0.5f, 0.5f), P(-1, 0, 0), 1, 5.0f},
                {P(20, 0.5f, 0.5f), P(1, 0, 0), 0, 0.0f}};
    for (const Row& row : rows) {
        xgVec3 v{};
        EXPECT_EQ(box->FindFarthestVertex(&row.origin, &row.direction, &v), row.result);
        if (row.result) {
            EXPECT_FLOAT_EQ(v.x, row.x);
            EXPECT_EQ(v.w, 1.0f);
        }
    }
}

// A move asks for one rebuild at the next test; a transform that rebuilds
// at every test keeps doing so after any setter.
TEST_F(StageTest, SettersAskForOneRebuildUnlessEveryTestRebuilds) {
    CCollStageShape* s = Floor(0.0f);
    const SCollRay down = Ray(P(0.5f, 9, 0.5f), CCollStage::Down);
    SCollHit hit;
    const xgVec3 up3 = P(0, 3, 0);
    ASSERT_EQ(s->SetPosition(&up3), 1);
    EXPECT_EQ(s->GetTransform()->flags, COLL_XF_REBUILD);
    ASSERT_EQ(s->TestRayHit(&down, &hit), 1);
    EXPECT_EQ(s->GetTransform()->flags, COLL_XF_CURRENT);
    EXPECT_FLOAT_EQ(hit.point.y, 3.0f);
    EXPECT_FLOAT_EQ(s->GetTransform()->world.m[13], 3.0f);
    // A change behind the setters' back is not seen: the matrices are reused.
    s->GetTransform()->position.y = 5.0f;
    ASSERT_EQ(s->TestRayHit(&down, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 3.0f);
    EXPECT_EQ(s->GetTransform()->flags, COLL_XF_CURRENT);

    s->GetTransform()->flags = COLL_XF_ALWAYS;
    const int32_t angles[3] = {0, 1000, 0};
    const xgQuat identity{0, 0, 0, 1};
    const xgVec3 at = P(0, 1, 0);
    s->SetPosition(&at);
    s->SetPositionXYZ(0, 2, 0);
    s->SetRotation(&identity);
    s->SetAngles(angles);
    s->SetRotation(&identity);
    EXPECT_EQ(s->GetTransform()->flags, COLL_XF_ALWAYS);
    ASSERT_EQ(s->TestRayHit(&down, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 2.0f);
    s->GetTransform()->position.y = 4.0f;  // seen at once
    ASSERT_EQ(s->TestRayHit(&down, &hit), 1);
    EXPECT_FLOAT_EQ(hit.point.y, 4.0f);
    EXPECT_EQ(s->GetTransform()->flags, COLL_XF_ALWAYS);
    xgVec3 position{};
    xgQuat rotation{};
    s->GetPosition(&position);
    s->GetRotation(&rotation);
    EXPECT_EQ(position.y, 4.0f);
    EXPECT_EQ(rotation.w, 1.0f);
}

TEST_F(StageTest, RefusedBlocksGiveNoShape) {
    std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(1.0f, 0));
    bytes[8] ^= 0x40;  // relocation table offset off
    Block bad(bytes), bad2(bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CCollStageShape::Create(bad.Mesh(), bad.Size()), nullptr);
    EXPECT_EQ(CCollStageMesh::Create(bad2.Mesh(), bad2.Size()), nullptr);
    testing::internal::GetCapturedStderr();
    // The refused block was left without parts: a later user hits nothing.
    CCollStageShape* empty = CCollStageShape::Create(bad.Mesh(), bad.Size());
    ASSERT_NE(empty, nullptr);
    Keep(empty);
    const SCollRay down = Ray(P(0, 5, 0), CCollStage::Down);
    EXPECT_EQ(empty->TestRay(&down), 0);
    SCollProperty p;
    CollPropertyClear(&p);
    ASSERT_EQ(empty->GetProperty(4, &p), 1);
    EXPECT_EQ(p.value, 0);
    EXPECT_EQ(CCollStageShape::CreateByItem(-1, 0), nullptr);
    EXPECT_EQ(CCollStageMesh::CreateByItem(-1, 0), nullptr);
}

using StageBankTest = BankTest;

TEST_F(StageBankTest, ShapesFromABankEntry) {
    ToolBankWriter bank;
    const int32_t square = ToolAddCollMesh(&bank, 0, ToolCollMeshSquare(2.0f, 5, 1.5f));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    constexpr int32_t kBank = 11;
    ASSERT_EQ(CDataBank::LoadFromMemory(kBank, bytes.data(), bytes.size()), 1);
    CDataBank::Request("stage test", kBank);
    CJobQue::Clear();
    CCollStage::ClearAll();
    CCollStageShape* a = CCollStageShape::CreateByItem(kBank, square);
    CCollStageMesh* b = CCollStageMesh::CreateByItem(kBank, square);  // the block relocated once already
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CCollStageShape::CreateByItem(kBank, square + 1), nullptr);
    CCollStage::Register(1, a);
    CCollStage::Register(1, b);
    xgVec3 floor = P(0.5f, 9, 0.5f);
    ASSERT_EQ(CCollStage::FindFloor(&floor, &floor, nullptr, 17), 1);
    EXPECT_FLOAT_EQ(floor.y, 1.5f);
    CCollStage::ClearAll();  // deletes both
    EXPECT_EQ(CCollStage::GetCount(31), 0);
}

}  // namespace
