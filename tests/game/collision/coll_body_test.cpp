// The body world and its shapes: unique keys, tests that visit every entry,
// the type split, mesh tests including a shape against itself, resets, the
// clear, and the body-target wrappers.
#include <gtest/gtest.h>

#include "game/collision/coll_body.h"
#include "game/util/game_math.h"
#include "tests/game/collision/coll_world_fixture.h"

using namespace collfix;

namespace {

using BodyWorldTest = WorldTest;

int32_t Flag(CCollBodyTarget* body) {
    int32_t flag = -1;
    EXPECT_EQ(CCollBodyShape::GetProp1(body, &flag), 1);
    return flag;
}

TEST_F(BodyWorldTest, KeysAreUniqueAndRemovalFindsTheFirst) {
    const xgVec3 at = P(0, 0, 0);
    CCollBodyShape* a = CCollBodyShape::CreateAt(&at, 1.0f);
    CCollBodyShape* b = CCollBodyShape::CreateWithRadius(1.0f);
    EXPECT_EQ(CCollBody::Register(a), 1);
    EXPECT_EQ(CCollBody::Register(a), 0);
    EXPECT_EQ(CCollBody::Register(b), 1);
    EXPECT_EQ(CCollBody::GetCount(), 2);
    EXPECT_EQ(CCollBody::Unregister(a), 1);
    EXPECT_EQ(CCollBody::Unregister(a), 0);
    EXPECT_EQ(CCollBody::GetCount(), 1);
    CCollBody::Clear();
    delete a;
    delete b;
}

TEST_F(BodyWorldTest, EveryEntryVisitedAndTypesSplit) {
    RecordingOwner owner;
    owner.uid = 7;
    owner.slot = 3;
    HitBodyFixture fighter(&owner, {}, {Sphere(1, 1.0f)}, {});
    fighter.Place(0, 0, 0);
    const xgVec3 p0 = P(0.5f, 0, 0), p1 = P(-0.5f, 0, 0), far = P(50, 0, 0);
    CCollBodyShape* near0 = CCollBodyShape::CreateAt(&p0, 1.0f);
    CCollBodyShape* near1 = CCollBodyShape::Create(&p1, 2, 1.0f);  // any type but 1 is 0
    CCollBodyShape* away = CCollBodyShape::CreateAt(&far, 1.0f);
    CCollBodyShape* typed1 = CCollBodyShape::Create(&p0, 1, 1.0f);
    for (CCollBodyTarget* b : std::vector<CCollBodyTarget*>{near0, near1, away, typed1}) CCollBody::Register(b);
    // The far shape touched first, so the next test has a flag to clear.
    EXPECT_EQ(CCollBody::TestAll(&far, 0.5f, nullptr), 1);
    EXPECT_EQ(Flag(away), 1);
    SCollQuery query;
    query.Set(99, 4.0f, 6, 0);
    const xgVec3 origin = P(0, 0, 0);
    EXPECT_EQ(CCollBody::TestAll(&origin, 0.5f, &query), 1);
    EXPECT_EQ(Flag(near0), 1);
    EXPECT_EQ(Flag(near1), 1);
    EXPECT_EQ(Flag(away), 0);
    EXPECT_EQ(owner.damages.size(), 1u);
    // Type 1: the fighter and the type-1 shape; type 0: the gimmick shapes.
    owner.damages.clear();
    CCollBody::ResetHits();
    EXPECT_EQ(CCollBody::TestType1(&origin, 0.5f, &query), 1);
    EXPECT_EQ(owner.damages.size(), 1u);
    EXPECT_EQ(Flag(typed1), 1);
    EXPECT_EQ(Flag(near0), 0);
    owner.damages.clear();
    EXPECT_EQ(CCollBody::TestType0(&origin, 0.5f, &query), 1);
    EXPECT_EQ(owner.damages.size(), 0u);
    EXPECT_EQ(Flag(near0), 1);
    EXPECT_EQ(CCollBody::TestType0(&far, 0.1f, &query), 1);
    EXPECT_EQ(CCollBody::TestType1(&far, 0.1f, &query), 0);
    // The last attack is readable while hit.
    int32_t type = 0;
    uint32_t attacker = 0;
    float value = 0;
    xgVec3 centre{};
    float radius = 0;
    EXPECT_EQ(CCollBodyShape::GetProp3(away, &type), 1);
    EXPECT_EQ(CCollBodyShape::GetProp4(away, &attacker), 1);
    EXPECT_EQ(CCollBodyShape::GetProp6(away, &value), 1);
    EXPECT_EQ(CCollBodyShape::GetProp2(away, &centre, &radius), 1);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(attacker, 99u);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(radius, 0.1f);
    int32_t five = 0;
    EXPECT_EQ(CCollBodyShape::GetProp5(away, &five), 0);
    CCollBody::ResetHits();
    EXPECT_EQ(CCollBodyShape::GetProp2(away, &centre, &radius), 0);
    EXPECT_EQ(CCollBodyShape::GetProp3(away, &type), 0);
    // Clear forgets the entries; the shapes keep their state.
    CCollBody::TestAll(&far, 0.1f, nullptr);
    EXPECT_EQ(CCollBody::Clear(), 1);
    EXPECT_EQ(CCollBody::GetCount(), 0);
    EXPECT_EQ(Flag(away), 1);
    // A touch without a record reads type 0.
    EXPECT_EQ(CCollBodyShape::GetProp3(away, &type), 1);
    EXPECT_EQ(type, 0);
    for (CCollBodyShape* s : {near0, near1, away, typed1}) delete s;
}

TEST_F(BodyWorldTest, MeshShapesAndTestMeshAll) {
    Block box2(ToolCollMeshBox({-1, -1, -1}, {1, 1, 1}));
    Block box3(ToolCollMeshBox({-1, -1, -1}, {1, 1, 1}));
    CCollBodyShape2* shape2 = CCollBodyShape2::Create(box2.Mesh(), box2.Size());
    const xgVec3 away = P(20, 0, 0);
    const int32_t angles[3] = {0, 16384, 0};
    CCollBodyShape3* shape3 = CCollBodyShape3::CreateAt(box3.Mesh(), box3.Size(), &away, angles);
    ASSERT_NE(shape2, nullptr);
    ASSERT_NE(shape3, nullptr);
    const xgVec3 near = P(0.5f, 0, 0);
    CCollBodyShape* sphere = CCollBodyShape::CreateAt(&near, 0.25f);
    CCollBody::Register(shape2);
    CCollBody::Register(shape3);
    CCollBody::Register(sphere);
    // The registered shape meets its own mesh; the far one and the sphere
    // inside the box (touching no face) do not.
    EXPECT_EQ(CCollBody::TestMeshAll(shape2, nullptr), 1);
    EXPECT_EQ(Flag(shape2), 1);
    EXPECT_EQ(Flag(shape3), 0);
    EXPECT_EQ(CCollBody::TestMeshType1(shape2, nullptr), 0);
    // A shape without a mesh tests nothing.
    EXPECT_EQ(CCollBody::TestMeshAll(sphere, nullptr), 0);
    // Spheres against the mesh shapes: triangles for 2, part bounds for 3.
    const xgVec3 face = P(1.1f, 0, 0), nearAway = P(21.5f, 0, 0);
    EXPECT_EQ(CCollBody::TestType0(&face, 0.2f, nullptr), 1);
    EXPECT_EQ(Flag(shape2), 1);
    EXPECT_EQ(CCollBody::TestType0(&nearAway, 0.2f, nullptr), 1);
    EXPECT_EQ(Flag(shape3), 1);
    EXPECT_EQ(Flag(shape2), 0);
    // Moves through the wrappers: the mesh shape follows at its next test.
    EXPECT_EQ(CCollBodyShape::SetPosition(shape2, &away), 1);
    EXPECT_EQ(CCollBodyShape::SetAngles(shape2, angles), 1);
    EXPECT_EQ(CCollBodyShape::SetAngles(sphere, angles), 0);
    const xgVec3 movedFace = P(21.1f, 0, 0);
    EXPECT_EQ(CCollBody::TestType0(&movedFace, 0.2f, nullptr), 1);
    EXPECT_EQ(Flag(shape2), 1);
    SCollProperty p;
    CollPropertyClear(&p);
    EXPECT_EQ(shape2->GetProperty(7, &p), 1);
    EXPECT_EQ(p.pointer, shape2->GetMesh());
    EXPECT_EQ(shape2->GetProperty(8, &p), 1);
    EXPECT_EQ(p.pointer, shape2->GetTransform());
    EXPECT_EQ(sphere->GetProperty(7, &p), 0);
    CCollBody::Clear();
    // The world never deletes; gimmicks detach their own.
    EXPECT_EQ(static_cast<CCollider*>(shape2)->Detach(), 0);
    EXPECT_EQ(static_cast<CCollider*>(shape3)->Detach(), 0);
    EXPECT_EQ(static_cast<CCollider*>(sphere)->Detach(), 0);
}

TEST_F(BodyWorldTest, PropertyCallsWithArbitraryCodes) {
    const xgVec3 at = P(0, 0, 0);
    CCollBodyShape* sphere = CCollBodyShape::CreateAt(&at, 1.0f);
    for (int32_t code = -3; code < 12; ++code) {
        SCollProperty p;
        CollPropertyClear(&p);
        const bool get = code == 0 || code == 1;
        EXPECT_EQ(sphere->GetProperty(code, &p) != 0, get) << code;
        EXPECT_EQ(sphere->GetProperty(code, nullptr), 0) << code;
        EXPECT_EQ(sphere->SetProperty(code, &p) != 0, code == 0 || code == 1) << code;
    }
    delete sphere;
}

}  // namespace

namespace {

TEST_F(BodyWorldTest, ListGrowthRefusesAnAppendItCannotAllocate) {
    CCollList<uint64_t> list(4);
    for (uint64_t i = 0; i < 4; ++i) ASSERT_EQ(list.Append(i), 1);
    // A tiny current heap (48 bytes of data) serves the growth and cannot.
    void* area = KoHeapAlloc(160, 0);
    {
        KoHeap heap(area, 160, 16);
        KoHeapSetCurrent(&heap);
        EXPECT_EQ(list.Append(4), 0);
        EXPECT_EQ(list.Append(5), 0);
        KoHeapSetCurrent(nullptr);
    }
    KoHeapFree(area, 0);
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.Capacity(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(list[i], uint64_t(i));
    EXPECT_EQ(Printed().find("CCollList: out of memory"), Printed().rfind("CCollList: out of memory"));
    EXPECT_NE(Printed().find("CCollList: out of memory"), std::string::npos);
    // With memory again it grows by its step, keeping the order.
    EXPECT_EQ(list.Append(4), 1);
    EXPECT_EQ(list.Capacity(), 8u);
    list.Erase(1);
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list[1], 2u);
    EXPECT_EQ(list[3], 4u);
    list.Erase(7);
    EXPECT_EQ(list.Count(), 4u);
}

}  // namespace
