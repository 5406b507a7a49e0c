// The fighter's hit body with a recording owner: the gun-hit test and its
// last-listed rule, notifications and resets through both worlds, attacks
// refused and accepted, the source point, shape types, shapes on bones,
// refused shape lists and TestBody's last answer.
#include <gtest/gtest.h>

#include "game/collision/coll_body.h"
#include "tests/game/collision/coll_world_fixture.h"

using namespace collfix;

namespace {

using HitBodyTest = WorldTest;

// Drives a fighter's hit body with rays, spheres and body queries and reads the outcome from a
// RecordingOwner, which stores each damage call. The body's three shape lists have separate uses:
// rays test the gun list, TestSphere the attack list and TestBody the body list. A HitBodyFixture
// must be placed before its shapes can be hit, since Place or Update puts them on the bones.
// Constructing a body enters it in both collision worlds and destroying it takes it out, so a
// test's scopes decide which bodies the worlds hold.
TEST_F(HitBodyTest, TheLastListedShapeDecidesPartAndPoint) {
    RecordingOwner owner;
    owner.uid = 31;
    // Both on the ray; the nearer one is listed first.
    HitBodyFixture f(&owner, {Sphere(2, 1.0f, 0, 0, -5), Sphere(3, 1.0f, 0, 0, -8)}, {}, {});
    f.Place(0, 0, 0);
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    SShotRecord shot = Shot(SHOT_PICKED, 8, 2);
    shot.ray = ray;
    SCollHit hit{};
    ASSERT_EQ(f.hitBody->RayTest(&ray, &shot, &hit), 1);
    EXPECT_EQ(f.hitBody->GetHitPart(), 3);
    EXPECT_NEAR(hit.point.z, -7.0f, 1e-4f);
    // RayTest has already raised the flag at this point; the notification comes later.
    EXPECT_EQ(f.hitBody->GetHitFlag(), 1);
    // The notification hands the damage over with that part.
    EXPECT_EQ(CCollShot::NotifyHit(f.hitBody->ShotTarget(), &shot, &hit), 1);
    ASSERT_EQ(owner.damages.size(), 1u);
    // The damage type is the shot's id, 2, and the attacker is its shooter key, 8.
    EXPECT_EQ(owner.damages[0].type, 2);
    EXPECT_EQ(owner.damages[0].part, 3);
    EXPECT_EQ(owner.damages[0].value, 2.5f);
    EXPECT_EQ(owner.damages[0].attacker, 8u);
    EXPECT_EQ(owner.damages[0].source.z, 0.0f);
    EXPECT_NEAR(owner.damages[0].point.z, -7.0f, 1e-4f);
    // Shot reset, then body reset: the flag drops once, ClearShotHit twice.
    CCollShot::ResetHits();
    EXPECT_EQ(f.hitBody->GetHitFlag(), 0);
    CCollBody::ResetHits();
    EXPECT_EQ(owner.clears, 2);
}

TEST_F(HitBodyTest, ShapeTypesAndTestModes) {
    RecordingOwner owner;
    owner.uid = 32;
    ToolHitShape odd = Sphere(1, 5.0f);
    odd.type = 3;
    ToolHitShape capsule = Sphere(4, 0.5f);
    capsule.type = 1;
    capsule.size12 = 4.0f;  // along X
    ToolHitShape cylinder = Sphere(5, 0.5f, 0, 10, 0);
    cylinder.type = 2;
    cylinder.size12 = 0.5f;
    cylinder.size16 = 4.0f;
    // The type-3 shape is in the attack list too, so the TestSphere call at its very centre shows
    // that it is passed over there as well as by rays.
    HitBodyFixture f(&owner, {odd, capsule, cylinder}, {odd}, {});
    f.Place(0, 0, -10);
    struct Case {
        xgVec3 origin;
        int32_t expected, part;
    };
    // The third ray isolates the type-3 shape: at y = 3 it is inside that radius of 5, but above
    // the capsule, which ends at 0.5, and below the cylinder, which starts at 9.5. The rays at x =
    // 1.8 and 1.5 hit because they stay within 2, half of the length 4.
    const Case cases[] = {
        {P(0, 0, 0), 1, 4},      // the capsule's middle
        {P(1.8f, 0, 0), 1, 4},   // inside its length along X
        {P(0, 3, 0), 0, 0},      // the type-3 sphere of radius 5 is never hit
        {P(1.5f, 10, 0), 1, 5},  // the cylinder, along X
    };
    for (const Case& c : cases) {
        const SCollRay ray = Ray(c.origin, P(0, 0, -1));
        SShotRecord shot = Shot();
        EXPECT_EQ(f.hitBody->RayTest(&ray, &shot, nullptr), c.expected) << c.origin.x << "," << c.origin.y;
        if (c.expected) EXPECT_EQ(f.hitBody->GetHitPart(), c.part);
    }
    const xgVec3 inside = P(0, 0, -10);
    EXPECT_EQ(f.hitBody->TestSphere(&inside, 0.1f, nullptr), 0);
    // Coarse tests always pass.
    const SCollRay away = Ray(P(100, 0, 0), P(1, 0, 0));
    EXPECT_EQ(f.hitBody->RayTestBounds(&away), 1);
    EXPECT_EQ(f.hitBody->OverlapSphere(&inside, 0.0f), 1);
}

TEST_F(HitBodyTest, AttacksRefusedAndAccepted) {
    RecordingOwner owner;
    owner.uid = 40;
    owner.slot = 2;
    owner.position = P(0, 1, 0);
    HitBodyFixture f(&owner, {}, {Sphere(1, 1.0f)}, {});
    f.Place(0, 0, 0);
    const xgVec3 point = P(0.5f, 0, 0);
    struct Case {
        const char* name;
        uint32_t attacker;
        int32_t slot, type;
        int32_t expected;
    };
    // Each refused row breaks one rule: the attacker is the owner itself, it shares the owner's
    // slot 2, or the type is 5. The accepted row must stay last, because damages is cleared for
    // every row and the checks after the loop read what it left.
    const Case cases[] = {
        {"own id", 40, 0, 1, 0},
        {"own slot", 41, 2, 1, 0},
        {"type 5", 41, 0, 5, 0},
        {"accepted", 41, 0, 7, 1},
    };
    for (const Case& c : cases) {
        owner.damages.clear();
        // Drops the hit flag, so that the check below sees the flag this row's touch raised and
        // not one left from the row before.
        CCollShot::ResetHits();
        SCollQuery query;
        query.Set(c.attacker, 3.0f, c.type, c.slot);
        EXPECT_EQ(f.hitBody->TestSphere(&point, 0.5f, &query), c.expected) << c.name;
        // The flag goes up even for refused attacks. It records that a shape was touched, not that
        // damage was dealt.
        EXPECT_EQ(f.hitBody->GetHitFlag(), 1) << c.name;
        EXPECT_EQ(owner.damages.size(), size_t(c.expected)) << c.name;
    }
    ASSERT_EQ(owner.damages.size(), 1u);
    EXPECT_EQ(owner.damages[0].type, 7);
    // The touched shape is on bone 1, but attacks report part 0, unlike gun hits, which report the
    // bone.
    EXPECT_EQ(owner.damages[0].part, 0);
    EXPECT_EQ(owner.damages[0].value, 3.0f);
    EXPECT_EQ(owner.damages[0].point.y, 1.0f);  // the owner's position
    EXPECT_EQ(owner.damages[0].normal.z, 1.0f);
    // Without a record: type 13, value 0, from the query point.
    owner.damages.clear();
    EXPECT_EQ(f.hitBody->TestSphere(&point, 0.5f, nullptr), 1);
    ASSERT_EQ(owner.damages.size(), 1u);
    EXPECT_EQ(owner.damages[0].type, 13);
    EXPECT_EQ(owner.damages[0].value, 0.0f);
    EXPECT_EQ(owner.damages[0].attacker, 0u);
    EXPECT_EQ(owner.damages[0].source.x, 0.5f);
    // Far away: no touch, no damage.
    const xgVec3 far = P(10, 0, 0);
    EXPECT_EQ(f.hitBody->TestSphere(&far, 0.5f, nullptr), 0);
}

TEST_F(HitBodyTest, AttackDirectionMovesTheSourceOnlyWhenHorizontal) {
    RecordingOwner owner;
    owner.uid = 50;
    owner.slot = 1;
    HitBodyFixture f(&owner, {}, {Sphere(1, 1.0f)}, {});
    f.Place(0, 0, 0);
    struct Case {
        xgVec3 direction;
        float radius;
        xgVec3 source;
    };
    // A moved source is the point minus the direction times twice the radius: 0.5 - 1 * 2 * 0.5 =
    // -0.5 in the second row. In the last row y and z both move by 2 * 0.25 = 0.5, so the height
    // follows once the horizontal part is large enough, and the direction isn't cut to unit
    // length, which would give about 0.35. A purely vertical direction and a horizontal part of
    // 0.05 leave the source at the point.
    const Case cases[] = {
        {P(0, 5, 0), 0.5f, P(0.5f, 0, 0)},
        {P(1, 0, 0), 0.5f, P(-0.5f, 0, 0)},
        {P(0, 0, 0.05f), 0.5f, P(0.5f, 0, 0)},
        {P(0, 1, 1), 0.25f, P(0.5f, -0.5f, -0.5f)},
    };
    for (const Case& c : cases) {
        owner.damages.clear();
        SCollQuery query;
        // Attacker 9 and slot 0 differ from the owner's 50 and 1. With either of them equal the
        // attack would be refused and no source recorded.
        query.SetWithVector(9, 1.0f, 2, 0, &c.direction);
        const xgVec3 point = P(0.5f, 0, 0);
        ASSERT_EQ(f.hitBody->TestSphere(&point, c.radius, &query), 1);
        ASSERT_EQ(owner.damages.size(), 1u);
        EXPECT_NEAR(owner.damages[0].source.x, c.source.x, 1e-6f);
        EXPECT_NEAR(owner.damages[0].source.y, c.source.y, 1e-6f);
        EXPECT_NEAR(owner.damages[0].source.z, c.source.z, 1e-6f);
    }
}

TEST_F(HitBodyTest, ShapesFollowTheBones) {
    RecordingOwner owner;
    owner.uid = 60;
    HitBodyFixture f(&owner, {Sphere(1, 0.5f, 1, 0, 0)}, {}, {});
    std::vector<float> bones(16 * 2, 0.0f);
    for (int b = 0; b < 2; ++b) {
        xgMatrix m;
        xgMatrixUnit(&m);
        if (b == 1) {
            xgMatrixRotateY(&m, &m, 16384);  // a quarter turn about y
            const xgVec3 t = P(0, 2, 0);
            xgMatrixSetTranslation(&m, &t);
        }
        std::memcpy(&bones[16 * size_t(b)], m.m, sizeof m.m);
    }
    xgMatrix world;
    xgMatrixUnit(&world);
    const xgVec3 at = P(10, 0, 0);
    xgMatrixSetTranslation(&world, &at);
    f.hitBody->Update(&world, bones.data(), 2);
    const SCollTransform& t = f.hitBody->GetTransforms(CZpHitBody::kGunHit)[0];
    EXPECT_EQ(t.flags, COLL_XF_CURRENT);
    // The quarter turn takes the offset (1, 0, 0) to (0, 0, -1); the bone adds 2 in y and the
    // world matrix 10 in x, giving (10, 2, -1). Leaving out any of the three steps would change
    // one of these checks.
    EXPECT_NEAR(t.position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(t.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(t.position.z, -1.0f, 1e-5f);
    // A ray through the placed shape hits it there.
    const SCollRay ray = Ray(P(10, 2, 10), P(0, 0, -1));
    SShotRecord shot = Shot();
    SCollHit hit{};
    ASSERT_EQ(f.hitBody->RayTest(&ray, &shot, &hit), 1);
    // Coming from +z, the ray meets the sphere at its centre -1 plus the radius 0.5.
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-4f);
}

TEST_F(HitBodyTest, BadListsAndBonesAreRefused) {
    RecordingOwner owner;
    owner.uid = 70;
    // A bone outside the skeleton: skipped, its transform left unusable.
    {
        HitBodyFixture f(&owner, {Sphere(9, 1.0f), Sphere(1, 1.0f)}, {}, {});
        // With four bones, 0 to 3 are valid. Bone 9 is refused, and the shape listed after it must
        // still be placed, so one bad entry doesn't end the update.
        f.Place(0, 0, 0, 4);
        EXPECT_EQ(f.hitBody->GetTransforms(0)[0].flags, 0u);
        EXPECT_EQ(f.hitBody->GetTransforms(0)[1].flags, COLL_XF_CURRENT);
        EXPECT_NE(Printed().find("outside a skeleton"), std::string::npos);
    }
    // A count past the item: the list is empty.
    std::vector<uint8_t> bytes = ToolWriteHitShapeList({Sphere(1, 1.0f)});
    // The count starts at byte 4. The item has room for one shape, 80 bytes, while two would need
    // 16 + 2 * 64 = 144.
    bytes[4] = 2;
    Block list(bytes);
    const void* lists[3] = {list.Bytes(), nullptr, list.Bytes()};
    // The third list is the same block cut to 15 bytes, one short of the 16-byte header, so not
    // even its count may be used.
    const size_t sizes[3] = {list.Size(), 0, 15};
    CZpHitBody body(&owner, lists, sizes);
    EXPECT_EQ(body.GetCount(0), 0);
    EXPECT_EQ(body.GetCount(2), 0);
    EXPECT_NE(Printed().find("refused as empty"), std::string::npos);
    // Missing bank items: empty lists.
    RecordingOwner other;  // worlds find bodies by their owner's id
    other.uid = 71;
    const SZpHitBodyParam param{-3, {0, 1, 2}};
    CZpHitBody fromBank(&other, &param);
    EXPECT_EQ(fromBank.GetCount(0) + fromBank.GetCount(1) + fromBank.GetCount(2), 0);
    struct Case {
        size_t size;
        uint32_t count;
        int32_t expected;
    };
    // A list needs 16 + 64 * count bytes: 16 holds none, 80 holds one, and 79 is a byte short. The
    // last count guards the arithmetic, because in signed 32 bits it would be -1 and the need -48,
    // which would seem to fit. A refusal is -1, distinct from the valid empty list's 0.
    for (const Case c : {Case{16, 0, 0}, Case{80, 1, 1}, Case{79, 1, -1}, Case{15, 0, -1}, Case{80, 0xFFFFFFFF, -1}}) {
        std::vector<uint8_t> b(c.size, 0);
        if (c.size >= 8) std::memcpy(&b[4], &c.count, 4);
        EXPECT_EQ(ZpHitShapeListCount(b.data(), b.size()), c.expected) << c.size << " " << c.count;
    }
}

TEST_F(HitBodyTest, WorldsHoldItOnceAndNeverDeleteIt) {
    RecordingOwner owner;
    owner.uid = 80;
    {
        HitBodyFixture f(&owner, {}, {}, {});
        EXPECT_EQ(CCollShot::GetCount(), 1);
        EXPECT_EQ(CCollBody::GetCount(), 1);
        EXPECT_EQ(static_cast<CCollider*>(f.hitBody->ShotTarget())->GetKey(), 80u);
        EXPECT_EQ(static_cast<CCollider*>(f.hitBody->BodyTarget())->GetKey(), 80u);
        EXPECT_EQ(static_cast<CCollider*>(f.hitBody->ShotTarget())->Attach(), 1);
        EXPECT_EQ(owner.refs, 1);
        SCollProperty p;
        CollPropertyClear(&p);
        EXPECT_EQ(f.hitBody->BodyTarget()->GetProperty(0, &p), 1);
        EXPECT_EQ(p.value, 1);
        EXPECT_EQ(f.hitBody->BodyTarget()->GetProperty(1, &p), 0);
        EXPECT_EQ(f.hitBody->BodyTarget()->SetProperty(1, &p), 0);
        EXPECT_EQ(f.hitBody->BodyTarget()->TestMesh(nullptr, nullptr, nullptr), 0);
    }
    EXPECT_EQ(CCollShot::GetCount(), 0);
    EXPECT_EQ(CCollBody::GetCount(), 0);
}

TEST_F(HitBodyTest, TestBodyAnswersWithTheLastRecord) {
    RecordingOwner owner;
    owner.uid = 90;
    const xgVec3 stage = P(0, 0, 0);
    CCollBodyShape* shape = CCollBodyShape::CreateAt(&stage, 1.0f);
    CCollBody::Register(shape);
    struct Case {
        std::vector<ToolHitShape> body;
        int32_t expected;
    };
    // The stage sphere has radius 1 at the origin, so a shape at the origin touches it and one at
    // x = 10 doesn't. The first two rows hold the same pair in reverse order: the answer is that
    // of the last shape tested, so an earlier touch is lost when a later shape misses. An empty
    // list answers 0.
    const Case cases[] = {
        {{Sphere(1, 0.5f), Sphere(1, 0.5f, 10, 0, 0)}, 0},  // only the first touches
        {{Sphere(1, 0.5f, 10, 0, 0), Sphere(1, 0.5f)}, 1},
        {{}, 0},
    };
    for (const Case& c : cases) {
        HitBodyFixture f(&owner, {}, {}, c.body);
        f.Place(0, 0, 0);
        SCollQuery query;
        query.Set(90, 1.0f, 15, 0);
        EXPECT_EQ(f.hitBody->TestBody(&query), c.expected);
    }
    // The world still holds the shape the test created, so it is cleared before the shape is
    // deleted.
    CCollBody::Clear();
    delete shape;
}

TEST(HitReceiver, AnswersZeroUntilFightersCanBeFound) {
    CHitReceiver receiver;
    EXPECT_EQ(receiver.Receive(1, 0), 0);
    EXPECT_EQ(receiver.Receive(1, 1), 0);
    // Notify gives no result to compare; the call just has to return.
    receiver.Notify(1, 0);
}

}  // namespace
