// Property codes of the three shot-target families over real targets, the
// wrappers, and the mesh and primitive targets' own behaviour: contacts,
// back faces, first against nearest, moves and angle reduction.
#include <gtest/gtest.h>

#include "game/collision/coll_shot_target.h"
#include "game/util/game_math.h"
#include "tests/game/collision/coll_world_fixture.h"

using namespace collfix;

namespace {

// Sets a mesh target, a primitive sphere and a fighter's hit body on one line down -z, at -10, -20
// and -30, and checks how each answers the same numbered property codes. Targets builds the three
// and HitAll gives each one notified contact, which the tests on contact data read back. The tests
// speak to the targets either directly through GetProperty and SetProperty or through the
// CCollider wrappers. Tests that add a target to the shot world empty that world again before the
// target is deleted.
const xgQuat kIdentity{0, 0, 0, 1};
using TargetTest = WorldTest;

// Member order matters: block and owner are declared before body, so they are constructed before
// it and destroyed after it. body takes the owner's address in its constructor, and mesh is
// created on block's memory, which has to outlive it.
struct Targets {
    Targets() : block(NearSquare()), body(&owner, {Sphere(3, 1.0f)}, {}, {}) {
        owner.uid = 4242;
        owner.position = P(0, 0, -30);
        mesh = CCollMesh::Create(block.Mesh(), block.Size());
        const xgVec3 at = P(0, 0, -20);
        prim = CCollSphereShape::CreateAtRotation(1.0f, &at, &kIdentity);
        body.Place(0, 0, -30);
    }
    ~Targets() {
        // A destructor's own statements run before its members are destroyed, so the mesh is gone
        // before block frees the memory under it.
        delete mesh;
        delete prim;
    }
    // A 4 by 4 square in the plane z = -10. Its corners run counter-clockwise seen from the
    // origin, so the front faces +z and a ray going down -z meets that side. Reversing the order
    // would swap the answers the back-face test expects.
    static ToolCollMesh NearSquare() {
        ToolCollPart square;
        const float h = 2.0f, z = -10.0f;
        square.vertices = {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}};
        // The attribute word 0x8A5 is read back in two pieces by ValuesOfTheCodes: 0xA5 as the hit
        // attribute and 0x800, still in its place, as the flag.
        square.triangles = {{0, 1, 2, 0x8A5}, {0, 2, 3, 0x8A5}};
        ToolCollMesh m;
        m.parts = {square};
        return m;
    }
    // Each target hit once by its own test and notified.
    void HitAll() {
        const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
        // A failing ASSERT here returns from HitAll alone; the calling test goes on and then fails
        // on the contacts it misses.
        for (CCollShotTarget* t : All()) {
            SShotRecord shot = Shot(SHOT_PICKED, 77);
            shot.ray = ray;
            SCollHit hit{};
            ASSERT_EQ(t->RayTest(&ray, &shot, &hit), 1);
            SCollProperty p;
            CollPropertyClear(&p);
            // Code 0 is the notification: pointer carries the shot and pointer2 the hit. Either
            // may be null, and a mesh contact then lacks the codes of that half.
            p.pointer = &shot;
            p.pointer2 = &hit;
            ASSERT_EQ(t->SetProperty(0, &p), 1);
        }
    }
    std::vector<CCollShotTarget*> All() { return {mesh, prim, body.hitBody->ShotTarget()}; }

    Block block;
    RecordingOwner owner;
    HitBodyFixture body;
    CCollMesh* mesh = nullptr;
    CCollSphereShape* prim = nullptr;
};

TEST_F(TargetTest, GetCodesOfTheMPAndHColumns) {
    Targets t;
    t.HitAll();
    // 1 answered, 0 not; columns M, P, H.
    const int table[23][3] = {
        {1, 1, 1}, {1, 1, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 0, 0},
        {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 0},
        {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0},
    };
    std::vector<CCollShotTarget*> all = t.All();
    for (int code = 0; code < 23; ++code) {
        for (int k = 0; k < 3; ++k) {
            SShotRecord record;
            SCollProperty p;
            CollPropertyClear(&p);
            // Codes that hand out a whole shot record need a destination, so pointer2 is set for
            // every code.
            p.pointer2 = &record;
            EXPECT_EQ(all[k]->GetProperty(code, &p) != 0, table[code][k] != 0) << "code " << code << " column " << k;
        }
    }
    for (int k = 0; k < 3; ++k) {
        SCollProperty p;
        CollPropertyClear(&p);
        // One past the last code and a negative one: both ends of the range are refused by all
        // three families.
        EXPECT_EQ(all[k]->GetProperty(23, &p), 0);
        EXPECT_EQ(all[k]->GetProperty(-1, &p), 0);
    }
}

TEST_F(TargetTest, SetCodesOfTheMPAndHColumns) {
    Targets t;
    // Rows are codes 0 to 6. The last row is all zeros, so code 6 is already outside the range for
    // setting.
    const int table[7][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    std::vector<CCollShotTarget*> all = t.All();
    const SCollRay ray = Ray(P(0, 0, 0), P(0, 0, -1));
    for (int code = 0; code < 7; ++code) {
        for (int k = 0; k < 3; ++k) {
            SCollProperty p;
            CollPropertyClear(&p);
            // The vector serves as a position for code 3 and as a quaternion for code 4, where (0,
            // 0, 0, 1) is no rotation. The position works out as -10, -20 and -30 for k = 0, 1 and
            // 2, so the primitive and the hit body are offered the places they already have.
            p.vector = code == 4 ? P(0, 0, 0) : P(0, 0, -10 - 10.0f * k);
            if (code == 4) p.vector.w = 1.0f;
            if (code == 5) p.pointer = const_cast<SCollRay*>(&ray);
            EXPECT_EQ(all[k]->SetProperty(code, &p) != 0, table[code][k] != 0) << "code " << code << " column " << k;
        }
    }
}

TEST_F(TargetTest, ValuesOfTheCodes) {
    Targets t;
    t.HitAll();
    int32_t id = -1;
    EXPECT_EQ(CCollider::GetId(t.mesh, &id), 1);
    // The id doesn't tell a mesh from a primitive, as both answer 0; the hit body answers 1.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(CCollider::GetId(t.prim, &id), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(CCollider::GetId(t.body.hitBody->ShotTarget(), &id), 1);
    EXPECT_EQ(id, 1);
    xgVec3 v{};
    EXPECT_EQ(CCollider::GetHitPosition(t.mesh, 0, &v), 1);
    EXPECT_NEAR(v.z, -10.0f, 1e-4f);
    int32_t value = 0;
    EXPECT_EQ(CCollider::GetHitAttr(t.mesh, 0, &value), 1);
    EXPECT_EQ(value, 0xA5);
    EXPECT_EQ(CCollider::GetHitAttrFlag(t.mesh, 0, &value), 1);
    EXPECT_EQ(value, 0x800);
    float damage = 0;
    EXPECT_EQ(CCollider::GetHitValue(t.mesh, 0, &damage), 1);
    EXPECT_EQ(damage, 2.5f);
    // The primitive accepts the question but answers 0, although its shot carried the same 2.5 as
    // the mesh's. A return of 1 therefore doesn't mean that the shot's damage was passed on.
    EXPECT_EQ(CCollider::GetHitValue(t.prim, 0, &damage), 1);
    EXPECT_EQ(damage, 0.0f);
    uint32_t shooter = 0;
    EXPECT_EQ(CCollider::GetHitId(t.body.hitBody->ShotTarget(), 0, &shooter), 1);
    EXPECT_EQ(shooter, 77u);
    int32_t parts = 0, triangles = 0;
    EXPECT_EQ(CCollider::GetPartCount(t.mesh, &parts), 1);
    EXPECT_EQ(CCollider::GetTriangleCount(t.mesh, &triangles), 1);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(triangles, 2);
    xgVec3 v0{}, v2{};
    // A null among the three destinations skips that vertex and doesn't fail the call.
    EXPECT_EQ(CCollider::GetHitVertices(t.mesh, 0, &v0, nullptr, &v2), 1);
    EXPECT_EQ(v0.z, -10.0f);
    SCollRay ray{};
    EXPECT_EQ(CCollider::GetHitRay(t.prim, &ray, 0), 1);
    EXPECT_EQ(ray.direction.z, -1.0f);
    // Prop 19 and 22 tell the families apart.
    EXPECT_EQ(CCollider::GetProp19(t.mesh, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(CCollider::GetProp19(t.prim, &value), 1);
    EXPECT_EQ(value, 1);
}

TEST_F(TargetTest, WrappersWriteNothingOnFalse) {
    Targets t;
    t.HitAll();
    const xgVec3 sentinel = P(7, 7, 7);
    xgVec3 v = sentinel, v1 = sentinel;
    // HitAll leaves one contact, so 0 is the sole valid index and 1 and -1 lie just outside it.
    EXPECT_EQ(CCollider::GetHitPosition(t.mesh, 1, &v), 0);
    EXPECT_EQ(CCollider::GetHitPosition(t.mesh, -1, &v), 0);
    EXPECT_EQ(v.x, 7.0f);
    int32_t i = 123;
    // These two are refused because the family lacks the code, not because of the index: the
    // primitive has no hit part and the hit body doesn't answer HasHits.
    EXPECT_EQ(CCollider::GetHitPart(t.prim, 0, &i), 0);
    EXPECT_EQ(CCollider::HasHits(t.body.hitBody->ShotTarget(), &i), 0);
    EXPECT_EQ(i, 123);
    float r = 9.0f;
    EXPECT_EQ(CCollider::GetHitSphere(t.mesh, 3, &v, &r), 0);
    EXPECT_EQ(r, 9.0f);
    // A later vertex refused ends the call after an earlier one was written.
    EXPECT_EQ(CCollider::GetHitVertices(t.mesh, 4, &v, &v1, nullptr), 0);
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(CCollider::GetId(nullptr, &i), 0);
    // Null destinations: 0 without asking.
    EXPECT_EQ(CCollider::GetHitRecord(t.mesh, nullptr, 0), 0);
    EXPECT_EQ(CCollider::GetHitRay(t.mesh, nullptr, 0), 0);
    EXPECT_EQ(CCollider::SetAngles(t.mesh, nullptr), 0);
}

// The mesh stores whatever part and triangle a notification names and checks them when a vertex is
// read. All three notes are accepted, but contacts 1 and 2 point at part 5 and triangle 40 of a
// mesh with one part and two triangles, so reading them must answer 0.
TEST_F(TargetTest, VertexNumbersAndContactPartsAreChecked) {
    Targets t;
    SCollHit forged{};
    forged.part = 0;
    forged.triangle = 1;
    SCollProperty note;
    CollPropertyClear(&note);
    note.pointer2 = &forged;
    ASSERT_EQ(t.mesh->SetProperty(0, &note), 1);
    forged.part = 5;
    ASSERT_EQ(t.mesh->SetProperty(0, &note), 1);
    forged.part = 0;
    forged.triangle = 40;
    ASSERT_EQ(t.mesh->SetProperty(0, &note), 1);
    struct Case {
        int32_t contact, vertex, expected;
    };
    // Contact 0 is sound, so its rows test the vertex number, which may be 0 to 2. The other
    // contacts use the valid vertex 0, so their refusal comes from the forged part or triangle.
    const Case cases[] = {{0, 0, 1}, {0, 2, 1}, {0, 3, 0}, {0, -1, 0}, {0, 1000000, 0}, {1, 0, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCollProperty p;
        CollPropertyClear(&p);
        p.value = c.contact;
        p.value2 = c.vertex;
        EXPECT_EQ(t.mesh->GetProperty(9, &p), c.expected) << c.contact << " " << c.vertex;
    }
}

TEST_F(TargetTest, AnglesReduceAndMatricesNeedAPosition) {
    Targets t;
    struct Case {
        int32_t in, reduced;
    };
    // A full turn is 65536 units and the remainder keeps its sign: 70000 - 65536 = 4464, and
    // -70000 gives -4464 rather than 61072. A whole turn becomes 0.
    for (const Case c : {Case{70000, 4464}, Case{-70000, -4464}, Case{65536, 0}, Case{100, 100}}) {
        const int32_t angles[3] = {c.in, 0, 0};
        const int32_t expected[3] = {c.reduced, 0, 0};
        xgQuat q, got;
        QuatFromAngles(&q, expected);
        EXPECT_EQ(CCollider::SetAngles(t.mesh, angles), 1);
        EXPECT_EQ(CCollider::GetRotation(t.mesh, &got), 1);
        // Exact comparison works because both quaternions come from the same reduced integers.
        // Without the reduction the float results could differ in their last bits.
        EXPECT_EQ(got.x, q.x) << c.in;
        EXPECT_EQ(got.w, q.w) << c.in;
        t.mesh->SetAngles(angles);
        EXPECT_EQ(t.mesh->GetRotationPtr()->x, q.x) << c.in;
    }
    // A hit body refuses positions: SetMatrix answers 0 and no rotation is
    // tried (a primitive takes both).
    xgMatrix m;
    xgMatrixUnit(&m);
    // 8192 units are an eighth of a turn, 45 degrees about x, which gives the quaternion an x part
    // of about 0.38, clearly not 0.
    xgMatrixRotateX(&m, &m, 8192);
    const xgVec3 moved = P(1, 2, 3);
    xgMatrixSetTranslation(&m, &moved);
    EXPECT_EQ(CCollider::SetMatrix(t.body.hitBody->ShotTarget(), &m), 0);
    EXPECT_EQ(CCollider::SetMatrix(t.prim, &m), 1);
    xgVec3 position{};
    xgQuat rotation{};
    EXPECT_EQ(CCollider::GetPosition(t.prim, &position), 1);
    EXPECT_EQ(CCollider::GetRotation(t.prim, &rotation), 1);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_NE(rotation.x, 0.0f);
}

TEST_F(TargetTest, MeshContactsPerNotificationAndTheirParts) {
    Targets t;
    // Shot part only, hit part only, both.
    SShotRecord shot = Shot(SHOT_PICKED, 5);
    SCollHit hit{};
    hit.hit = 1;
    struct Note {
        void* shot;
        void* hit;
        bool hitCodes, shotCodes;
    };
    // The entry's place in this list is also its contact index, as each notification appends one
    // contact. The loop below relies on that when it looks up notes[i].
    const Note notes[] = {{&shot, nullptr, false, true}, {nullptr, &hit, true, false}, {&shot, &hit, true, true}};
    for (const Note& n : notes) {
        SCollProperty p;
        CollPropertyClear(&p);
        p.pointer = n.shot;
        p.pointer2 = n.hit;
        ASSERT_EQ(t.mesh->SetProperty(0, &p), 1);
    }
    int32_t count = 0;
    EXPECT_EQ(CCollider::GetHitCount(t.mesh, &count), 1);
    EXPECT_EQ(count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t code = 4; code <= 16; ++code) {
            SShotRecord copy;
            SCollProperty p;
            CollPropertyClear(&p);
            p.value = i;
            p.pointer2 = &copy;
            // Codes 4 to 12 read the hit half of a contact and 13 to 16 the shot half, so a
            // contact with one half missing refuses that whole group.
            const bool expected = code <= 12 ? notes[i].hitCodes : notes[i].shotCodes;
            EXPECT_EQ(t.mesh->GetProperty(code, &p) != 0, expected) << "contact " << i << " code " << code;
        }
    }
    // The ray only with the picked flag in the contact's shot.
    shot.flags = 0;
    SCollProperty p;
    CollPropertyClear(&p);
    p.pointer = &shot;
    t.mesh->SetProperty(0, &p);
    SCollRay ray;
    EXPECT_EQ(CCollider::GetHitRay(t.mesh, &ray, 3), 0);
    EXPECT_EQ(CCollider::GetHitRay(t.mesh, &ray, 0), 1);
    EXPECT_EQ(t.mesh->HasHits(), 1);
    // ResetHits reaches the targets through the shot world, so the mesh has to be added first.
    CCollShot::Add(t.mesh);
    CCollShot::ResetHits();
    EXPECT_EQ(t.mesh->HasHits(), 0);
    // Empties the world while the mesh still exists. TearDown does the same, but only after t has
    // deleted the mesh.
    CCollShot::OnDestroy();
}

TEST_F(TargetTest, BackFacesOnlyForMeshTargets) {
    Targets t;
    const SCollRay fromBehind = Ray(P(0, 0, -15), P(0, 0, 1));
    // The records differ in testMode alone: 0, 1 and 2. For a mesh, mode 0 hits fronts and mode 1
    // also finds the back; mode 2 and a missing record hit nothing. The primitive and the hit body
    // accept mode 0 but not mode 1.
    SShotRecord front = Shot(), back = Shot(0, 0, 0, 1), other = Shot(0, 0, 0, 2);
    SCollHit hit{};
    EXPECT_EQ(t.mesh->RayTest(&fromBehind, &front, &hit), 0);
    EXPECT_EQ(t.mesh->RayTest(&fromBehind, &back, &hit), 1);
    EXPECT_NEAR(hit.point.z, -10.0f, 1e-4f);
    EXPECT_EQ(t.mesh->RayTest(&fromBehind, &other, &hit), 0);
    EXPECT_EQ(t.mesh->RayTest(&fromBehind, nullptr, &hit), 0);
    const SCollRay ahead = Ray(P(0, 0, 0), P(0, 0, -1));
    EXPECT_EQ(t.prim->RayTest(&ahead, &front, nullptr), 1);
    EXPECT_EQ(t.prim->RayTest(&ahead, &back, nullptr), 0);
    EXPECT_EQ(t.prim->RayTest(&ahead, nullptr, nullptr), 0);
    const SCollRay atBody = Ray(P(0, 0, 0), P(0, 0, -1));
    EXPECT_EQ(t.body.hitBody->RayTest(&atBody, &back, nullptr), 0);
    EXPECT_EQ(t.body.hitBody->RayTest(&atBody, &front, nullptr), 1);
}

TEST_F(TargetTest, NodeReportsTheNearestMeshTheFirst) {
    // Two blocks with the same content, because creating a shape turns words of its block into
    // addresses; one block can't serve both shapes.
    Block a(ToolCollMeshStacked({1.0f, 3.0f}, 2.0f));
    Block b(ToolCollMeshStacked({1.0f, 3.0f}, 2.0f));
    CCollMesh* mesh = CCollMesh::Create(a.Mesh(), a.Size());
    CCollNode* node = CCollNode::Create(b.Mesh(), b.Size());
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(node, nullptr);
    const SCollRay down = Ray(P(0.1f, 10, 0.2f), P(0, -1, 0));
    SShotRecord shot = Shot();
    SCollHit hit{};
    // Coming down from y = 10 the ray meets the layer at 3 before the one at 1. The mesh stops at
    // the first layer listed and reports 1, while the node compares the hits and reports 3.
    ASSERT_EQ(mesh->RayTest(&down, &shot, &hit), 1);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
    ASSERT_EQ(node->RayTest(&down, &shot, &hit), 1);
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-4f);
    // Ray statistics: the node answers with the bounds count.
    int32_t parts = -1, triangles = -1;
    EXPECT_EQ(CCollider::GetRayStats(node, &down, &parts, &triangles), 1);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(triangles, 2);
    // Moved, the hit follows into world space.
    const xgVec3 up = P(0, 5, 0);
    EXPECT_EQ(mesh->SetPosition(&up), 1);
    ASSERT_EQ(mesh->RayTest(&down, &shot, &hit), 1);
    EXPECT_NEAR(hit.point.y, 6.0f, 1e-4f);
    delete mesh;
    delete node;
}

TEST_F(TargetTest, MovesKeepAnAlwaysRebuildingTransformButCode3SetsOneRebuild) {
    Targets t;
    t.mesh->GetTransform()->flags = COLL_XF_ALWAYS;
    const xgVec3 at = P(1, 0, 0);
    t.mesh->SetPosition(&at);
    // The mesh's own SetPosition leaves the always flag alone, whereas the wrapper, going through
    // code 3, replaces it with a single rebuild.
    EXPECT_EQ(t.mesh->GetTransform()->flags, COLL_XF_ALWAYS);
    EXPECT_EQ(CCollider::SetPosition(t.mesh, &at), 1);
    // One rebuild, already spent by the bounding sphere's refresh.
    EXPECT_EQ(t.mesh->GetTransform()->flags, COLL_XF_CURRENT);
    // The bounding centre follows the move (code 1).
    SCollProperty p;
    CollPropertyClear(&p);
    ASSERT_EQ(t.mesh->GetProperty(1, &p), 1);
    EXPECT_NEAR(p.vector.x, 1.0f, 1e-4f);
}

TEST_F(TargetTest, PrimitiveHitPointOutlivesTheResetButItsFlagDoesNot) {
    Targets t;
    t.HitAll();
    CCollShot::Add(t.prim);
    CCollShot::ResetHits();
    xgVec3 v{};
    EXPECT_EQ(CCollider::GetHitPosition(t.prim, 0, &v), 1);
    // The sphere's centre at -20 plus its radius 1 puts the entry point at -19.
    EXPECT_NEAR(v.z, -19.0f, 1e-4f);
    SCollProperty p;
    CollPropertyClear(&p);
    EXPECT_EQ(t.prim->GetProperty(4, &p), 0);
    EXPECT_EQ(t.prim->GetProperty(14, &p), 0);
    CCollShot::OnDestroy();
}

TEST_F(TargetTest, RefusedMeshDataAndMissingItemsGiveNoTarget) {
    std::vector<uint8_t> bytes = ToolWriteCollMesh(Targets::NearSquare());
    // The bytes are a valid mesh apart from this one flipped bit, so the refusal can be put down
    // to the offset alone.
    bytes[8] ^= 0x40;  // relocation table offset off
    Block bad(bytes);
    EXPECT_EQ(CCollMesh::Create(bad.Mesh(), bad.Size()), nullptr);
    EXPECT_EQ(CCollNode::Create(nullptr, 0), nullptr);
    EXPECT_EQ(CCollMesh::CreateByItem(3, 0), nullptr);
    EXPECT_EQ(CCollBodyShape2::CreateByItem(-1, 0), nullptr);
}

}  // namespace
