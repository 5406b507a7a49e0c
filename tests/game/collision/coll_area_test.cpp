// The two-group and area worlds: registration rules and reference counts,
// the attribute bytes of every containing part of every area, boundaries,
// placement through Set, and the two-group world's clear and type rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/collision/coll_area.h"
#include "game/collision/coll_stage.h"
#include "tests/game/bank/bank_fixture.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tools/bank_writer.h"

using namespace collfix;

namespace {

// A closed box whose every triangle carries the attribute.
ToolCollMesh AreaBox(ToolCollPoint lo, ToolCollPoint hi, int32_t attribute) {
    ToolCollMesh m = ToolCollMeshBox(lo, hi);
    for (ToolCollTriangle& t : m.parts[0].triangles) t.attribute = attribute;
    return m;
}

std::vector<int32_t> Codes(const CCollList<int32_t>& list) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

class AreaTest : public testing::Test {
protected:
    void SetUp() override {
        CCollArea::Clear();
        CCollTwoGroup::Clear();
    }
    void TearDown() override {
        CCollArea::Clear();
        CCollTwoGroup::Clear();
        for (CCollider* s : m_Shapes) s->Detach();
    }
    // The creator's reference is the test's until its end.
    CCollAreaShape* Area(const ToolCollMesh& source) { return Keep(m_Blocks.Create<CCollAreaShape>(source)); }
    CCollTwoGroupShape* TwoGroup(const ToolCollMesh& source) {
        return Keep(m_Blocks.Create<CCollTwoGroupShape>(source));
    }

private:
    template <class Shape>
    Shape* Keep(Shape* s) {
        if (s) m_Shapes.push_back(s);
        return s;
    }
    MeshBlocks m_Blocks;
    std::vector<CCollider*> m_Shapes;
};

TEST_F(AreaTest, RegistrationTakesOneReferencePerKey) {
    CCollAreaShape* a = Area(AreaBox({0, 0, 0}, {1, 1, 1}, 3));
    EXPECT_EQ(a->GetRefCount(), 1);
    ASSERT_EQ(CCollArea::Register(a), 1);
    EXPECT_EQ(a->GetRefCount(), 2);
    // The same key again is refused and takes no reference; the first stays.
    EXPECT_EQ(CCollArea::Register(a), 0);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(CCollArea::GetCount(), 1);
    EXPECT_EQ(CCollArea::Register(nullptr), 0);
    const xgVec3 inside = P(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(CCollArea::Test(&inside, nullptr), 1);
    ASSERT_EQ(CCollArea::Unregister(a), 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(CCollArea::Unregister(a), 0);
    EXPECT_EQ(CCollArea::GetCount(), 0);
    EXPECT_EQ(CCollArea::Test(&inside, nullptr), 0);
    // Attach and Detach answer the new count.
    EXPECT_EQ(static_cast<CCollider*>(a)->Attach(), 2);
    EXPECT_EQ(static_cast<CCollider*>(a)->Detach(), 1);
}

// The owner's last Detach deletes a shape the world still held until its
// clear; the world's clear gives back its own reference (leak and
// use-after-free checks stand guard in the sanitizer run).
TEST_F(AreaTest, TheLastReferenceDeletes) {
    Block block(AreaBox({0, 0, 0}, {1, 1, 1}, 3));
    CCollAreaShape* a = CCollAreaShape::Create(block.Mesh(), block.Size());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(CCollArea::Register(a), 1);
    EXPECT_EQ(static_cast<CCollider*>(a)->Detach(), 1);  // the creator lets go
    const xgVec3 inside = P(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(CCollArea::Test(&inside, nullptr), 1);  // alive through the world's reference
    CCollArea::Clear();                               // deletes it
    EXPECT_EQ(CCollArea::GetCount(), 0);
}

TEST_F(AreaTest, PointsOnTheBoundaryAreInside) {
    CCollAreaShape* a = Area(AreaBox({0, 0, 0}, {1, 1, 1}, 9));
    ASSERT_EQ(CCollArea::Register(a), 1);
    struct Row {
        xgVec3 point;
        int inside;
    } rows[] = {{P(1, 0.5f, 0.5f), 1},       {P(0, 0, 0), 1},         {P(1, 1, 1), 1}, {P(1.001f, 0.5f, 0.5f), 0},
                {P(0.5f, -0.001f, 0.5f), 0}, {P(0.5f, 0.5f, 0.5f), 1}};
    for (const Row& row : rows) {
        CCollList<int32_t> list(4);
        EXPECT_EQ(CCollArea::Test(&row.point, &list), row.inside) << row.point.x << " " << row.point.y;
        EXPECT_EQ(list.Count(), uint32_t(row.inside));
    }
}

// Every containing part of every area adds its attribute's low byte, in
// registration and part order; the list is not emptied first; a null list
// still gets the answer.
TEST_F(AreaTest, EveryContainingPartOfEveryAreaAddsItsCode) {
    ToolCollMesh twoParts = AreaBox({0, 0, 0}, {2, 2, 2}, 0x10B);  // low byte 11
    twoParts.parts.push_back(AreaBox({1, 1, 1}, {3, 3, 3}, 12).parts[0]);
    CCollAreaShape* first = Area(twoParts);
    CCollAreaShape* second = Area(AreaBox({-1, -1, -1}, {1.5f, 1.5f, 1.5f}, 0x2FF));
    CCollAreaShape* away = Area(AreaBox({10, 10, 10}, {11, 11, 11}, 1));
    for (CCollAreaShape* s : {first, second, away}) ASSERT_EQ(CCollArea::Register(s), 1);
    struct Row {
        xgVec3 point;
        std::vector<int32_t> codes;
    } rows[] = {{P(1.2f, 1.2f, 1.2f), {11, 12, 0xFF}}, {P(0.5f, 0.5f, 0.5f), {11, 0xFF}},
                {P(2.5f, 2.5f, 2.5f), {12}},           {P(-0.5f, 0, 0), {0xFF}},
                {P(10.5f, 10.5f, 10.5f), {1}},         {P(5, 5, 5), {}}};
    for (const Row& row : rows) {
        CCollList<int32_t> list(1);  // grows by one
        list.Append(-7);
        EXPECT_EQ(CCollArea::Test(&row.point, &list), row.codes.empty() ? 0 : 1);
        std::vector<int32_t> expected{-7};
        expected.insert(expected.end(), row.codes.begin(), row.codes.end());
        EXPECT_EQ(Codes(list), expected) << row.point.x;
        EXPECT_EQ(CCollArea::Test(&row.point, nullptr), row.codes.empty() ? 0 : 1);
    }
}

TEST_F(AreaTest, SetPlacesTheAreaAtOnce) {
    CCollAreaShape* a = Area(AreaBox({0, 0, 0}, {1, 1, 1}, 4));
    ASSERT_EQ(CCollArea::Register(a), 1);
    const xgVec3 moved = P(10, 0, 0);
    ASSERT_EQ(a->SetPosition(&moved), 1);
    EXPECT_EQ(a->GetTransform()->flags, COLL_XF_CURRENT);  // made current in Set
    const xgVec3 old = P(0.5f, 0.5f, 0.5f), now = P(10.5f, 0.5f, 0.5f);
    EXPECT_EQ(CCollArea::Test(&old, nullptr), 0);
    EXPECT_EQ(CCollArea::Test(&now, nullptr), 1);
    // A quarter turn about y carries the box's x range onto -z.
    const int32_t quarter[3] = {0, 16384, 0};
    ASSERT_EQ(a->SetAngles(quarter), 1);
    const xgVec3 turned = P(10.5f, 0.5f, -0.5f);
    EXPECT_EQ(CCollArea::Test(&turned, nullptr), 1);
    EXPECT_EQ(CCollArea::Test(&now, nullptr), 0);
    const xgQuat identity{0, 0, 0, 1};
    ASSERT_EQ(a->SetRotation(&identity), 1);
    EXPECT_EQ(CCollArea::Test(&now, nullptr), 1);
    // Other kinds change nothing.
    const xgVec3 far = P(50, 50, 50);
    EXPECT_EQ(a->Set(2, &far), 0);
    EXPECT_EQ(a->Set(-1, &far), 0);
    EXPECT_EQ(a->GetTransform()->position.x, 10.0f);
    ASSERT_EQ(a->Set(0, &far), 1);
    EXPECT_EQ(a->GetTransform()->position.x, 50.0f);
}

TEST_F(AreaTest, ShapesWithoutPartsContainNothing) {
    CCollAreaShape* bare = CCollAreaShape::Create(nullptr, 0);
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(CCollArea::Register(bare), 1);
    const xgVec3 origin = P(0, 0, 0);
    CCollList<int32_t> list(4);
    EXPECT_EQ(CCollArea::Test(&origin, &list), 0);
    EXPECT_EQ(list.Count(), 0u);
    CCollArea::Clear();
    EXPECT_EQ(static_cast<CCollider*>(bare)->Detach(), 0);  // deleted
    std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox({0, 0, 0}, {1, 1, 1}));
    bytes[8] ^= 0x40;
    Block bad(bytes), bad2(bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CCollAreaShape::Create(bad.Mesh(), bad.Size()), nullptr);
    EXPECT_EQ(CCollTwoGroupShape::Create(bad2.Mesh(), bad2.Size()), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CCollAreaShape::CreateByItem(-1, 0), nullptr);
}

TEST_F(AreaTest, TwoGroupTypesOneAndTwoOnly) {
    CCollTwoGroupShape* floor = TwoGroup(ToolCollMeshSquare(2.0f, 0));
    CCollTwoGroupShape* other = TwoGroup(ToolCollMeshSquare(2.0f, 0));
    EXPECT_EQ(CCollTwoGroup::Register(3, floor), 1);  // answers 1, registers nothing
    EXPECT_EQ(CCollTwoGroup::Register(0, floor), 1);
    EXPECT_EQ(CCollTwoGroup::GetCount(), 0);
    ASSERT_EQ(CCollTwoGroup::Register(1, floor), 1);
    ASSERT_EQ(CCollTwoGroup::Register(1, floor), 1);  // no duplicate check
    ASSERT_EQ(CCollTwoGroup::Register(2, other), 1);
    EXPECT_EQ(CCollTwoGroup::GetCount(), 3);
    EXPECT_EQ(floor->GetRefCount(), 1);  // no reference taken
    const SCollRay down = Ray(P(0.5f, 5, 0.5f), CCollStage::Down);
    const SCollRay up = Ray(P(0.5f, 5, 0.5f), CCollStage::Up);
    EXPECT_EQ(CCollTwoGroup::HitAny(1, &down), 1);
    EXPECT_EQ(CCollTwoGroup::HitAny(1, &up), 0);
    EXPECT_EQ(CCollTwoGroup::HitAny(3, &down), 0);
    const xgVec3 aside = P(20, 0, 0);
    ASSERT_EQ(other->SetPosition(&aside), 1);
    EXPECT_EQ(other->GetTransform()->flags, COLL_XF_REBUILD);
    EXPECT_EQ(CCollTwoGroup::HitAny(2, &down), 0);
    // Unregister takes the first entry only.
    EXPECT_EQ(CCollTwoGroup::Unregister(3, floor), 0);
    EXPECT_EQ(CCollTwoGroup::Unregister(2, floor), 0);
    EXPECT_EQ(CCollTwoGroup::Unregister(1, floor), 1);
    EXPECT_EQ(CCollTwoGroup::GetCount(), 2);
    EXPECT_EQ(CCollTwoGroup::HitAny(1, &down), 1);
    // Clear forgets the entries and leaves the shapes and their counts.
    EXPECT_EQ(CCollTwoGroup::Clear(), 1);
    EXPECT_EQ(CCollTwoGroup::GetCount(), 0);
    EXPECT_EQ(floor->GetRefCount(), 1);
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(floor->TestRay(&down), 1);
    EXPECT_EQ(CCollTwoGroup::HitAny(1, &down), 0);
    EXPECT_EQ(CCollTwoGroup::OnCreate(), 1);
    // Flag 4 survives the setters; a shape without a mesh hits nothing.
    other->GetTransform()->flags = COLL_XF_ALWAYS;
    const xgQuat identity{0, 0, 0, 1};
    other->SetRotation(&identity);
    EXPECT_EQ(other->GetTransform()->flags, COLL_XF_ALWAYS);
    CCollTwoGroupShape* bare = CCollTwoGroupShape::Create(nullptr, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->TestRay(&down), 0);
    EXPECT_EQ(static_cast<CCollider*>(bare)->Attach(), 2);
    EXPECT_EQ(static_cast<CCollider*>(bare)->Detach(), 1);
    EXPECT_EQ(static_cast<CCollider*>(bare)->Detach(), 0);
}

using AreaBankTest = BankTest;

TEST_F(AreaBankTest, AreasPlacedFromABankEntry) {
    ToolBankWriter bank;
    const int32_t box = ToolAddCollMesh(&bank, 0, AreaBox({-1, -1, -1}, {1, 1, 1}, 6));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    constexpr int32_t kBank = 12;
    ASSERT_EQ(CDataBank::LoadFromMemory(kBank, bytes.data(), bytes.size()), 1);
    CDataBank::Request("area test", kBank);
    CJobQue::Clear();
    CCollArea::Clear();
    const xgVec3 at = P(5, 0, 0);
    const int32_t angles[3] = {0, 8192, 0};  // an eighth turn: corners reach out to sqrt 2
    const xgQuat identity{0, 0, 0, 1};
    CCollAreaShape* turned = CCollAreaShape::CreateByItemAt(kBank, box, &at, angles);
    CCollAreaShape* straight = CCollAreaShape::CreateByItemAtRotation(kBank, box, &at, &identity);
    CCollAreaShape* plain = CCollAreaShape::CreateByItem(kBank, box);
    ASSERT_NE(turned, nullptr);
    ASSERT_NE(straight, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CCollAreaShape::CreateByItemAt(kBank, box + 1, &at, angles), nullptr);
    const xgVec3 corner = P(6.3f, 0, 0);  // outside the straight box, inside the turned one
    CCollList<int32_t> list(4);
    EXPECT_EQ(turned->CollectAttributes(&corner, &list), 1);
    EXPECT_EQ(straight->CollectAttributes(&corner, &list), 0);
    EXPECT_EQ(plain->CollectAttributes(&corner, &list), 0);
    const xgVec3 origin = P(0, 0, 0);
    EXPECT_EQ(plain->CollectAttributes(&origin, &list), 1);
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{6, 6}));
    for (CCollAreaShape* s : {turned, straight, plain}) EXPECT_EQ(static_cast<CCollider*>(s)->Detach(), 0);
}

}  // namespace
