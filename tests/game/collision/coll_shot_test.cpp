// The shot world: registration, the pick's candidate order and its tie
// rule, the filters, the sphere pre-test, notifications, resets, the clear
// and destroy hooks, the refused pick inside a pick and the screen edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "game/app_screen.h"
#include "game/collision/coll_shot_target.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/support/graphics_session.h"

using namespace collfix;

namespace {

// A target that records what the world asks of it.
class RecordingTarget : public CCollShotTarget {
public:
    explicit RecordingTarget(uint32_t key) : m_Key(key) {}
    uint32_t GetKey() override { return m_Key; }
    int32_t Attach() override { return 0; }
    int32_t Detach() override {
        ++detaches;
        // After the delete no member may be touched; the count is static so that the test can
        // still read it once the object is gone.
        if (deleteOnDetach) {
            ++s_Deleted;
            delete this;
        }
        return 0;
    }
    int32_t RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) override {
        ++rayTests;
        // Starts a second pick while the world is still inside the first one, and keeps the answer
        // for the test to read afterwards.
        if (nested) nestedAnswer = CCollShot::PickRay(ray, shot, nullptr, nullptr);
        if (!answerHit) return 0;
        if (hit != nullptr) *hit = myHit;
        return 1;
    }
    // Counts the calls as well as answering, so a test can tell a target that was asked and missed
    // from one that was never asked.
    int32_t RayTestBounds(const SCollRay*) override {
        ++boundsTests;
        return bounds;
    }
    int32_t OverlapSphere(const xgVec3*, float) override { return 1; }
    int32_t SetProperty(int32_t code, SCollProperty*) override {
        // The code is recorded even when the request is then refused, while the sequence number
        // below is taken for accepted requests alone.
        codes.push_back(code);
        if (code == 3 && refusePosition) return 0;
        order.push_back(s_Sequence++);
        return 1;
    }
    int32_t GetProperty(int32_t code, SCollProperty* p) override {
        // Code 1 asks for the centre, which the world sorts candidates by. A target that is not
        // given one answers 0.
        if (code == 1 && hasCentre) {
            p->vector = centre;
            return 1;
        }
        return 0;
    }

    static int s_Deleted;
    // Shared by all targets, so the numbers in their order lists can be compared to see which
    // target was told first.
    static int s_Sequence;
    uint32_t m_Key;
    int detaches = 0, rayTests = 0, boundsTests = 0;
    int32_t bounds = 1;
    bool deleteOnDetach = false, nested = false, refusePosition = false, answerHit = false, hasCentre = false;
    int nestedAnswer = -1;
    xgVec3 centre{0, 0, 0, 1};
    SCollHit myHit{};
    std::vector<int32_t> codes;
    std::vector<int> order;
};
int RecordingTarget::s_Deleted = 0;
int RecordingTarget::s_Sequence = 0;

using ShotWorldTest = WorldTest;
const xgQuat kIdentity{0, 0, 0, 1};

std::vector<uint32_t> SortedIndices(const std::vector<float>& keys) {
    std::vector<CCollShot::SCandidate> entries;
    // The index carries each key's original place through the sort. The target can stay null
    // because the order depends on the keys.
    for (size_t i = 0; i < keys.size(); ++i) entries.push_back({uint32_t(i), keys[i], nullptr});
    CCollShot::SortCandidates(entries.data(), int32_t(entries.size()));
    std::vector<uint32_t> out;
    for (const auto& e : entries) out.push_back(e.index);
    return out;
}

// The exact permutation matters, since Pick settles equal hits by sorted order. A stable sort
// would not do as a replacement: it would turn {2, 2, 1} into {2, 0, 1}, where {2, 1, 0} is
// expected.
TEST(ShotSort, OrderAndTieRuleOverTablesOfKeys) {
    struct Case {
        std::vector<float> keys;
        std::vector<uint32_t> order;  // original indices after the sort
    };
    const Case cases[] = {
        {{5.0f}, {0}},
        {{3, 1, 2}, {1, 2, 0}},
        {{1, 2, 3}, {0, 1, 2}},
        {{4, 4, 4}, {0, 1, 2}},  // all equal: left as it is
        {{1, 0, 1}, {1, 0, 2}},  // the swap that brings the pivot key down keeps 0 before 2
        {{2, 2, 1}, {2, 1, 0}},  // equal keys change places: 1 now before 0
        {{-1, 7, -1, 7}, {0, 2, 1, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(SortedIndices(c.keys), c.order) << c.keys.size();
}

TEST(ShotSort, RandomTablesComeOutAscendingAndComplete) {
    std::mt19937 random(37);
    for (int round = 0; round < 200; ++round) {
        std::vector<float> keys(1 + random() % 60);
        // Nine possible values over as many as 60 keys make ties common.
        for (float& k : keys) k = float(int(random() % 9)) - 4.0f;
        std::vector<uint32_t> order = SortedIndices(keys);
        for (size_t i = 1; i < order.size(); ++i) ASSERT_LE(keys[order[i - 1]], keys[order[i]]);
        // Sorting the indices must give back 0, 1, 2 and so on, which shows that no entry was lost
        // or doubled by a swap.
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    }
}

TEST(ShotSort, KeysThatCompareWithNothingEndTheSort) {
    // NaN compares false with everything, so a scan that waits for a comparison to turn true could
    // run on past the table. The order is left open; what counts is that the sort returns.
    EXPECT_EQ(SortedIndices({std::nanf(""), 1.0f, std::nanf(""), 0.0f}).size(), 4u);
}

TEST_F(ShotWorldTest, EmptyWorldPicksNothingAndNotifiesNobody) {
    SShotRecord shot = Shot();
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    CCollShotTarget* out = nullptr;
    EXPECT_EQ(CCollShot::Pick(&ray, &shot, nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(shot.flags, 0u);
    EXPECT_EQ(CCollShot::NotifyHit(nullptr, &shot, nullptr), 0);
}

TEST_F(ShotWorldTest, NearestPrimitiveWinsAndTheShotRecordsTheRay) {
    const xgVec3 far = P(0, 0, -20), near = P(0, 0, -10);
    CCollSphereShape* a = CCollSphereShape::CreateAtRotation(1.0f, &far, &kIdentity);
    CCollSphereShape* b = CCollSphereShape::CreateAtRotation(1.0f, &near, &kIdentity);
    CCollShot::Add(a);
    // The nearer sphere is added second, so it cannot win by being first in the list.
    CCollShot::Add(b);
    SShotRecord shot = Shot();
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    SCollHit hit{};
    CCollShotTarget* out = nullptr;
    ASSERT_EQ(CCollShot::Pick(&ray, &shot, &hit, &out), 1);
    EXPECT_EQ(out, b);
    EXPECT_NEAR(hit.point.z, -9.0f, 1e-4f);
    EXPECT_EQ(shot.flags & SHOT_PICKED, SHOT_PICKED);
    EXPECT_EQ(shot.ray.direction.z, -1.0f);
    // The hit and the misses are told apart.
    EXPECT_EQ(CCollShot::NotifyHit(out, &shot, &hit), 1);
    int32_t flag = -1;
    // The return value says that the target answered the question; whether it was hit is in flag.
    // Both spheres return 1, though one alone was hit.
    EXPECT_EQ(CCollider::HasHits(b, &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(CCollider::HasHits(a, &flag), 1);
    EXPECT_EQ(flag, 0);
    CCollShot::ResetHits();
    EXPECT_EQ(CCollider::HasHits(b, &flag), 1);
    EXPECT_EQ(flag, 0);
    // No delete follows for the two spheres. In the tests that use Remove the target is deleted by
    // hand, so the two ways out of the world leave ownership differently.
    CCollShot::Clear();
    EXPECT_EQ(CCollShot::GetCount(), 0);
}

TEST_F(ShotWorldTest, OwnBodyAndIdFilters) {
    RecordingOwner owner;
    owner.uid = 900;
    owner.position = P(0, 0, -5);
    HitBodyFixture body(&owner, {Sphere(2, 1.0f)}, {}, {});
    body.Place(0, 0, -5);
    const xgVec3 at = P(0, 0, -20);
    CCollSphereShape* sphere = CCollSphereShape::CreateAtRotation(1.0f, &at, &kIdentity);
    CCollShot::Add(sphere);
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    struct Case {
        const char* name;
        SShotRecord shot;
        CCollShotTarget* expected;
    };
    const Case cases[] = {
        {"no filter: the body in front", Shot(), body.hitBody->ShotTarget()},
        {"own body skipped", Shot(SHOT_SKIP_SHOOTER, 900), sphere},
        {"bit 0 with no shooter key skips nothing", Shot(SHOT_SKIP_SHOOTER, 0), body.hitBody->ShotTarget()},
        {"bit 0 with another key", Shot(SHOT_SKIP_SHOOTER, 901), body.hitBody->ShotTarget()},
        {"id 1 skips hit bodies", Shot(SHOT_SKIP_ID, 0, 1), sphere},
        {"id 0 skips the gimmick", Shot(SHOT_SKIP_ID, 0, 0), body.hitBody->ShotTarget()},
        {"id filter off", Shot(0, 0, 1), body.hitBody->ShotTarget()},
    };
    for (const Case& c : cases) {
        // Pick writes the ray and the flags into the record, so each case works on a copy.
        SShotRecord shot = c.shot;
        CCollShotTarget* out = nullptr;
        EXPECT_EQ(CCollShot::Pick(&ray, &shot, nullptr, &out), 1) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // The shooter key removes the body and id 0 removes the sphere, so the two filters together
    // leave no candidate.
    SShotRecord both = Shot(SHOT_SKIP_SHOOTER | SHOT_SKIP_ID, 900, 0);
    CCollShotTarget* out = nullptr;
    EXPECT_EQ(CCollShot::Pick(&ray, &both, nullptr, &out), 0);
    EXPECT_EQ(both.flags & SHOT_PICKED, 0u);
    // Taken out before the delete, or the world would keep a pointer to a dead target.
    CCollShot::Remove(sphere);
    delete sphere;
}

// A square facing +z at depth z, half-size h, as one part; a far triangle
// as another part pulls the mesh's centre back.
ToolCollMesh NearSquareFarTriangle(float z, float h, float farZ) {
    ToolCollPart square;
    square.vertices = {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}};
    square.triangles = {{0, 1, 2, 7}, {0, 2, 3, 7}};
    ToolCollPart far;
    far.vertices = {{-1, -1, farZ}, {1, -1, farZ}, {1, 1, farZ}};
    far.triangles = {{0, 1, 2, 9}};
    ToolCollMesh mesh;
    mesh.parts = {square, far};
    return mesh;
}

// The far triangle puts the mesh's centre far behind the sphere's, so the sphere is tried first
// and becomes the best hit. The mesh then has to touch it to be tested at all. The square's
// corners are about 2.83 from its centre, which is 10 from the sphere's: 2.83 + 1 does not reach,
// 2.83 + 9 does.
TEST_F(ShotWorldTest, SpherePreTestSkipsANearerTargetAwayFromTheBestShape) {
    struct Case {
        float sphereRadius;
        bool meshWins;
    };
    // Radius 1 at z = -20: the square's part sphere (z = -10) does not touch
    // it, so the nearer square is never tested. Radius 9: it touches, the
    // square competes and is nearer (10 against 11).
    for (const Case c : {Case{1.0f, false}, Case{9.0f, true}}) {
        Block block(NearSquareFarTriangle(-10.0f, 2.0f, -100.0f));
        CCollMesh* mesh = CCollMesh::Create(block.Mesh(), block.Size());
        ASSERT_NE(mesh, nullptr);
        const xgVec3 at = P(0, 0, -20);
        CCollSphereShape* sphere = CCollSphereShape::CreateAtRotation(c.sphereRadius, &at, &kIdentity);
        CCollShot::Add(mesh);
        CCollShot::Add(sphere);
        SShotRecord shot = Shot();
        const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
        CCollShotTarget* out = nullptr;
        SCollHit hit{};
        ASSERT_EQ(CCollShot::Pick(&ray, &shot, &hit, &out), 1);
        EXPECT_EQ(out == mesh, c.meshWins) << c.sphereRadius;
        EXPECT_NEAR(hit.point.z, c.meshWins ? -10.0f : -20.0f + c.sphereRadius, 1e-4f);
        // Has to come before the end of the round, because the mesh was created from the block,
        // which goes out of scope there.
        CCollShot::Clear();
    }
}

TEST_F(ShotWorldTest, EqualDistancesKeepTheEarlierSortedCandidate) {
    RecordingTarget a(1), b(2);
    for (RecordingTarget* t : {&a, &b}) {
        t->answerHit = true;
        t->hasCentre = true;
        t->myHit.point = P(0, 0, -5);
        CCollShot::Add(t);
    }
    // Both hits are at z = -5, so the centres alone decide: 4 away for b against 6 for a. Since a
    // was added first, a win for b cannot come from the order of registration.
    a.centre = P(0, 0, -6);
    b.centre = P(0, 0, -4);  // b sorts first
    SShotRecord shot = Shot();
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    CCollShotTarget* out = nullptr;
    ASSERT_EQ(CCollShot::Pick(&ray, &shot, nullptr, &out), 1);
    EXPECT_EQ(out, &b);
}

TEST_F(ShotWorldTest, NotificationsRemovalAndHooks) {
    RecordingTarget a(11), b(12);
    CCollShot::Add(&a);
    CCollShot::Add(&b);
    CCollShot::Add(&a);  // twice: two entries
    EXPECT_EQ(CCollShot::GetCount(), 3);
    SShotRecord shot = Shot();
    EXPECT_EQ(CCollShot::NotifyHit(nullptr, &shot, nullptr), 0);
    // Code 1 tells a target that it was missed and code 0, further down, that it was hit. The
    // world sends one for each entry, so a target added twice hears it twice.
    EXPECT_EQ(a.codes, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(b.codes, (std::vector<int32_t>{1}));
    a.codes.clear();
    b.codes.clear();
    EXPECT_EQ(CCollShot::NotifyHit(&b, &shot, nullptr), 1);
    EXPECT_EQ(a.codes, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(b.codes, (std::vector<int32_t>{0}));
    // One Remove takes the first entry: b now leads.
    RecordingTarget stranger(99);
    EXPECT_EQ(CCollShot::Remove(&stranger), 0);
    EXPECT_EQ(CCollShot::Remove(&a), 1);
    EXPECT_EQ(CCollShot::GetCount(), 2);
    a.order.clear();
    b.order.clear();
    CCollShot::ResetHits();
    ASSERT_EQ(a.order.size(), 1u);
    ASSERT_EQ(b.order.size(), 1u);
    // The list was a, b, a. With its first entry gone b comes before the remaining a, and the
    // shared sequence numbers show it.
    EXPECT_LT(b.order[0], a.order[0]);
    EXPECT_EQ(a.codes.back(), 2);
    // The destroy hook forgets without detaching.
    CCollShot::OnDestroy();
    EXPECT_EQ(CCollShot::GetCount(), 0);
    // Neither target was detached, which suits objects on the stack like these: the world drops
    // its pointers and leaves the objects alone.
    EXPECT_EQ(a.detaches + b.detaches, 0);
}

TEST_F(ShotWorldTest, ClearDetachesEachObjectOnceAndKeepsHitBodies) {
    RecordingOwner owner;
    owner.uid = 500;
    HitBodyFixture body(&owner, {Sphere(1, 1.0f)}, {}, {});
    auto* gimmick = new RecordingTarget(77);
    gimmick->deleteOnDetach = true;
    CCollShot::Add(gimmick);
    // Clear has to notice the repeat. A second Detach would be a call on an object that deleted
    // itself in the first.
    CCollShot::Add(gimmick);  // added twice: one Detach, one delete
    // The counter is static and may hold deletions from earlier tests.
    RecordingTarget::s_Deleted = 0;
    EXPECT_EQ(CCollShot::GetCount(), 3);
    EXPECT_EQ(CCollShot::Clear(), 1);
    EXPECT_EQ(RecordingTarget::s_Deleted, 1);
    EXPECT_EQ(owner.refs, -1);
    EXPECT_EQ(CCollShot::GetCount(), 0);
    // The hit body is alive and can be added again.
    EXPECT_EQ(CCollShot::Add(body.hitBody->ShotTarget()), 1);
}

TEST_F(ShotWorldTest, APickInsideAPickIsRefused) {
    RecordingTarget a(5);
    a.nested = true;
    CCollShot::Add(&a);
    SShotRecord shot = Shot();
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    EXPECT_EQ(CCollShot::Pick(&ray, &shot, nullptr, nullptr), 0);
    // It starts at -1, so 0 proves that the inner pick was made and refused, not that it was never
    // tried.
    EXPECT_EQ(a.nestedAnswer, 0);
    EXPECT_NE(Printed().find("pick inside a pick"), std::string::npos);
    // The world picks again afterwards.
    a.nested = false;
    a.answerHit = true;
    // The mark that refuses inner picks must be cleared when the outer pick ends, even one that
    // found nothing; otherwise this pick would be refused too.
    EXPECT_EQ(CCollShot::Pick(&ray, &shot, nullptr, nullptr), 1);
}

class ShotScreenTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The view is a member and so is built with the fixture, before SetUp runs; this is the
        // first place where its failure can stop the test.
        ASSERT_TRUE(m_View.Ok());
        m_Camera = m_View.Camera();
    }
    testkit::OriginCameraSession m_View;
    XgCamera* m_Camera = nullptr;
};

TEST_F(ShotScreenTest, EdgesAcceptedAndPointsOutsideRefusedWithoutARay) {
    for (int32_t mode : {1, 7}) {
        AppSetScreenMode(mode);
        AppTakeScreenModeChange();
        int32_t w = 0, h = 0;
        // Read after the mode change has been taken, so that the edge cases are built from the
        // size of the mode under test.
        AppGetScreenSize(&w, &h);
        RecordingTarget a(3);
        a.answerHit = true;
        CCollShot::Add(&a);
        struct Case {
            float x, y;
            int expected;
        };
        const Case cases[] = {
            {float(w), float(h), 1}, {0, 0, 1},     {-0.5f, 0, 0},
            {float(w) + 0.5f, 0, 0}, {0, -0.5f, 0}, {0, float(h) + 0.5f, 0},
        };
        for (const Case& c : cases) {
            // Reset for each point, so the count shows whether this one got as far as asking the
            // target. A point off the screen must be refused before that.
            a.boundsTests = 0;
            SShotRecord shot = Shot();
            EXPECT_EQ(CCollShot::PickScreen(c.x, c.y, 0, m_Camera, &shot, nullptr, nullptr), c.expected)
                << mode << " " << c.x << "," << c.y;
            EXPECT_EQ(a.boundsTests, c.expected) << mode << " " << c.x << "," << c.y;
            if (c.expected) {
                // The camera stands at the origin, so the ray of an accepted point must start
                // there.
                EXPECT_EQ(shot.ray.origin.x, 0.0f);
                EXPECT_EQ(shot.ray.origin.z, 0.0f);
            }
        }
        // The target lives on the stack and ends with this round, so the world has to forget it
        // before the next mode.
        CCollShot::OnDestroy();
    }
}

}  // namespace

namespace {

TEST(ShotWrappers, SetMatrixStopsAtARefusedPosition) {
    RecordingTarget refusing(1), taking(2);
    refusing.refusePosition = true;
    xgMatrix m;
    xgMatrixUnit(&m);
    EXPECT_EQ(CCollider::SetMatrix(&refusing, &m), 0);
    // The matrix is sent as two properties, the position as code 3 and then code 4. A refusal of
    // the first ends the call, so the target is not left half changed.
    EXPECT_EQ(refusing.codes, (std::vector<int32_t>{3}));
    EXPECT_EQ(CCollider::SetMatrix(&taking, &m), 1);
    EXPECT_EQ(taking.codes, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(CCollider::SetMatrix(&taking, nullptr), 0);
}

TEST_F(ShotWorldTest, AHitBodyBehindTheWinnerKeepsItsTestButTakesNoDamage) {
    RecordingOwner owner;
    owner.uid = 600;
    owner.position = P(0, 0, -20);
    HitBodyFixture body(&owner, {Sphere(4, 1.0f)}, {}, {});
    body.Place(0, 0, -20);
    const xgVec3 at = P(0, 0, -10);
    CCollSphereShape* sphere = CCollSphereShape::CreateAtRotation(5.0f, &at, &kIdentity);
    CCollShot::Add(sphere);
    // Id 2 has no effect here because the flag that turns the id filter on is not set.
    SShotRecord shot = Shot(0, 0, 2);
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    SCollHit hit{};
    CCollShotTarget* out = nullptr;
    ASSERT_EQ(CCollShot::Pick(&ray, &shot, &hit, &out), 1);
    EXPECT_EQ(out, sphere);
    EXPECT_EQ(body.hitBody->GetHitFlag(), 1);  // its exact test ran
    EXPECT_EQ(CCollShot::NotifyHit(out, &shot, &hit), 1);
    // Damage follows from being told of the hit, not from the ray having met the body. The sphere
    // in front ends at z = -5 and wins, so the body behind is told of a miss.
    EXPECT_TRUE(owner.damages.empty());
    // The miss does not clear the flag; ResetHits does. A set flag therefore means that the ray
    // met the body, not that the body was the one picked.
    EXPECT_EQ(body.hitBody->GetHitFlag(), 1);
    CCollShot::ResetHits();
    EXPECT_EQ(body.hitBody->GetHitFlag(), 0);
    CCollShot::Remove(sphere);
    delete sphere;
}

}  // namespace
