// Fuzz target of the collision worlds' readers: a bank image whose items
// become stage shapes (in groups taken from the input), area and two-group
// shapes, then casts, floor probes and area tests; and mesh targets, mesh
// body shapes and a hit body's three shape lists (placed on a skeleton of the
// first byte's size), then picks, notifications, sphere and mesh tests and
// property calls with codes and indices taken from the input. The stage and
// area shapes come first, so a bad block meets their checks before any test.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "game/collision/coll_area.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/collision/zp_hit_body.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"

namespace {

// Every input is loaded into this one bank and freed from it again, so the next input finds it
// empty.
constexpr int32_t kBank = 108;

// Runs once per process, before the first load. The object manager is made only if there is none
// yet.
bool Start() {
    KoDebugSetLevel(0);
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    return true;
}

// Gives the hit body fixed answers and keeps no state, so damage or hit counts from one shot
// cannot change the outcome of the next.
class Owner : public CZpHitOwner {
public:
    uint32_t GetUid() override { return 0x7FFF0001u; }
    int32_t GetSlotNo() override { return 1; }
    void CalcPosition(xgVec3* out) override { *out = xgVec3{0, 1, 0, 1}; }
    int32_t AddDamage(int32_t, int32_t, float, uint32_t, const xgVec3*, const xgVec3*, const xgVec3*) override {
        return 1;
    }
    void ClearShotHit() override {}
    void CountHitBodyRef(int32_t) override {}
};

// Reads the bytes in pairs, a code and a value, for at most 12 pairs; an odd last byte is ignored
// and fewer than two bytes do nothing.
void Properties(CCollShotTarget* t, const uint8_t* codes, size_t n) {
    for (size_t i = 0; i + 1 < n && i < 24; i += 2) {
        SShotRecord record;
        SCollRay ray{{0, 0, 5, 1}, {0, 0, -1, 1}};
        SCollProperty p;
        CollPropertyClear(&p);
        // The byte is taken as signed, so negative values occur too: 0xF0 gives value -16 and
        // value2 -4.
        p.value = int8_t(codes[i + 1]);
        p.value2 = int8_t(codes[i + 1]) >> 2;
        p.pointer2 = &record;
        // Codes run from -2 to 25, negative ones included. Byte 30 gives 30 % 28 - 2 = 0, which is
        // read but not set.
        const int32_t code = int32_t(codes[i] % 28) - 2;
        t->GetProperty(code, &p);
        if (code != 0) {  // notifications come from the world below
            // Cleared again so that nothing GetProperty left in the block is handed on to
            // SetProperty.
            CollPropertyClear(&p);
            p.pointer = &ray;
            t->SetProperty(code, &p);
        }
    }
}

// Stage, area and two-group shapes of the first six items: every query kind,
// then the worlds emptied (the stage clear deletes its shapes).
void StageAndAreas(int32_t bank, const uint8_t* codes) {
    // The worlds are static and outlive a single input, so they are emptied before the counts at
    // the end can mean anything.
    CCollStage::ClearAll();
    CCollArea::Clear();
    CCollTwoGroup::Clear();
    std::vector<CCollAreaShape*> areas;
    std::vector<CCollTwoGroupShape*> pairs;
    const int32_t count = CDataBank::GetEntryCount(bank);
    for (int32_t i = 0; i < count && i < 6; ++i) {
        // Picks one of the groups 1, 2, 4 or 8 from two bits of an input byte. With codes[0] = 12
        // and i = 2, 12 >> 2 = 3 gives group 8.
        const uint32_t flags = 1u << (codes[i & 1] >> (i % 4) & 3);
        if (CCollStageShape* s = CCollStageShape::CreateByItem(bank, i)) {
            CCollStageShape::SetTag(s, codes[0]);
            s->SetPositionXYZ(0.0f, float(i & 1), 0.0f);
            // Item 5 also joins group 16, so the mask 31 used by the queries covers every group a
            // shape can be in.
            CCollStage::Register(flags | (i == 5 ? 16 : 0), s);
        }
        if (CCollStageMesh* s = CCollStageMesh::CreateByItem(bank, i)) CCollStage::Register(flags, s);
        const xgVec3 at{0.0f, 0.0f, float(i) * 0.5f, 1.0f};
        const int32_t angles[3] = {0, codes[1] * 256, 0};
        if (CCollAreaShape* a = CCollAreaShape::CreateByItemAt(bank, i, &at, angles)) {
            CCollArea::Register(a);
            // Kept because the areas are unregistered and detached one by one at the end, unlike
            // the stage shapes.
            areas.push_back(a);
        }
        if (XgHandle* entry = CDataBank::GetEntry(bank, i)) {
            SCollMesh* mesh = static_cast<SCollMesh*>(const_cast<void*>(CBankData::GetData(entry)));
            // Here the mesh pointer and size are taken straight from the entry, without a creator
            // that looks up the item, so an entry without data has to be skipped.
            if (mesh != nullptr) {
                if (CCollTwoGroupShape* t = CCollTwoGroupShape::Create(mesh, CBankData::GetDataSize(entry))) {
                    // Even items go to group 1 and odd ones to group 2; the rays below ask both.
                    CCollTwoGroup::Register(1 + (i & 1), t);
                    pairs.push_back(t);
                }
            }
        }
    }
    const SCollSegment segments[] = {{{0.3f, 20, 0.2f, 1}, {0.3f, -20, 0.2f, 1}}, {{0, 0, 20, 1}, {0, 0, -20, 1}}};
    const SCollRay rays[] = {{{0.3f, 20, 0.2f, 1}, {0, -1, 0, 1}}, {{0.1f, -20, 0.4f, 1}, {0, 1, 0, 1}}};
    for (const SCollSegment& seg : segments) {
        SCollHit hit;
        CCollStageMesh* shape = nullptr;
        CCollStage::HitAny(31, &seg);
        // The shape is used only after a hit; on a miss it may still be null.
        if (CCollStage::RayCastShape(31, &seg, &hit, &shape)) {
            int32_t tag = 0;
            CCollStageShape::GetTag(shape, &tag);
            for (int32_t code = -1; code < 9; ++code) {
                SCollProperty p;
                CollPropertyClear(&p);
                shape->GetProperty(code, &p);
            }
            xgVec3 v;
            shape->FindFarthestVertex(&seg.start, &rays[0].direction, &v);
        }
    }
    for (const SCollRay& ray : rays) {
        SCollHit hit;
        CCollStage::HitAny2(31, &ray);
        CCollStage::HitAny3(31, &ray);
        CCollStage::RayCast2(31, &ray, &hit);
        CCollStage::RayCast3(31, &ray, &hit);
        CCollTwoGroup::HitAny(1, &ray);
        CCollTwoGroup::HitAny(2, &ray);
        xgVec3 floor = ray.origin, normal;
        // The same vector is the start point and the result, so the probe must cope with its
        // output overlapping its input.
        CCollStage::FindFloor(&floor, &floor, &normal, codes[0] & 31);
        // Made with 4 while up to six areas may answer, and not emptied between the two tests that
        // fill it.
        CCollList<int32_t> list(4);
        CCollArea::Test(&ray.origin, &list);
        const xgVec3 inside{0.0f, 0.5f, 0.5f, 1.0f};
        CCollArea::Test(&inside, &list);
        CCollArea::Test(&inside, nullptr);
    }
    CCollStage::ClearAll();
    CCollTwoGroup::Clear();
    // Clearing the world only takes the shapes out of it; the reference from their creation is
    // dropped here.
    for (CCollTwoGroupShape* t : pairs) static_cast<CCollider*>(t)->Detach();
    for (CCollAreaShape* a : areas) {
        CCollArea::Unregister(a);
        if (static_cast<CCollider*>(a)->Detach() != 0) std::abort();  // the last reference
    }
    if (CCollStage::GetCount(31) != 0 || CCollArea::GetCount() != 0 || CCollTwoGroup::GetCount() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    // Byte 0 is the bone count, bytes 1 and 2 are the codes and the bank image starts at byte 3,
    // so 4 bytes are the least that leaves any image.
    if (size < 4) return 0;
    const int32_t bones = data[0];
    const uint8_t* codes = data + 1;
    if (CDataBank::LoadFromMemory(kBank, data + 3, size - 3) == 1) {
        CDataBank::Request("fuzz", kBank);
        // The request is for a bank that is already in memory, so any job it queued is dropped
        // instead of being run.
        CJobQue::Clear();
        StageAndAreas(kBank, codes);
        CCollShot::OnDestroy();
        CCollBody::Clear();
        std::vector<CCollBodyTarget*> shapes;
        const int32_t count = CDataBank::GetEntryCount(kBank);
        for (int32_t i = 0; i < count && i < 6; ++i) {
            // Each creator decides for itself whether the item suits it and gives null if not, so
            // one item can become up to four shapes. The shot world takes over its two; the body
            // shapes stay in the vector for later release.
            if (CCollMesh* m = CCollMesh::CreateByItem(kBank, i)) CCollShot::Add(m);
            if (CCollNode* m = CCollNode::CreateByItem(kBank, i)) CCollShot::Add(m);
            if (CCollBodyShape2* s = CCollBodyShape2::CreateByItem(kBank, i)) shapes.push_back(s);
            if (CCollBodyShape3* s = CCollBodyShape3::CreateByItem(kBank, i)) shapes.push_back(s);
        }
        const xgVec3 at{0, 0, -3, 1};
        const xgQuat identity{0, 0, 0, 1};
        // Added whatever the bank holds, so the shot world has a target even when no item made
        // one.
        CCollShot::Add(CCollCapsuleShape::CreateAtRotation(2.0f, 0.5f, &at, &identity));
        for (CCollBodyTarget* s : shapes) CCollBody::Register(s);
        Owner owner;
        // The hit body takes its three shape lists from items 0, 1 and 2.
        const SZpHitBodyParam param{kBank, {0, 1, 2}};
        CZpHitBody* body = new CZpHitBody(&owner, &param);
        // One matrix more than the bones keeps the array from being empty when the count is 0. It
        // stays zero and is not included in the count passed to Update.
        std::vector<float> matrices(16 * size_t(bones) + 16, 0.0f);
        for (int32_t b = 0; b < bones; ++b) {
            // Steps of 5 run down the diagonal of a 4x4 matrix, making it a unit matrix: for bone
            // 2 the elements are 32, 37, 42 and 47.
            for (int k = 0; k < 4; ++k) matrices[16 * size_t(b) + 5 * size_t(k)] = 1.0f;
        }
        xgMatrix world;
        xgMatrixUnit(&world);
        // Must come before the picks, as it places the shapes. The bone count comes from the
        // input, so shapes may name bones beyond it.
        body->Update(&world, matrices.data(), bones);
        const SCollRay rays[] = {{{0, 0, 20, 1}, {0, 0, -1, 1}}, {{0.3f, 30, 0.2f, 1}, {0, -1, 0, 1}}};
        for (const SCollRay& ray : rays) {
            for (uint16_t mode = 0; mode < 3; ++mode) {
                SShotRecord shot;
                std::memset(&shot, 0, sizeof shot);
                shot.flags = codes[0] & 3;
                // The shot carries the uid of the hit body's own owner, so the picks meet the case
                // of a shooter aiming at itself.
                shot.shooterKey = owner.GetUid();
                shot.id = codes[1] & 1;
                shot.testMode = mode;
                SCollHit hit;
                CCollShotTarget* target = nullptr;
                if (CCollShot::PickRay(&ray, &shot, &hit, &target)) {
                    CCollShot::NotifyHit(target, &shot, &hit);
                    // The codes come from the start of the bank image itself, so the same input
                    // always makes the same calls.
                    Properties(target, data + 3, size - 3);
                }
            }
        }
        const xgVec3 point{0, 0.5f, 0, 1};
        SCollQuery query;
        query.Set(5, 1.0f, 2, 0);
        CCollBody::TestAll(&point, 1.0f, &query);
        CCollBody::TestAll(&point, 1.0f, nullptr);
        // Each shape is tested against the world it is itself registered in.
        for (CCollBodyTarget* s : shapes) CCollBody::TestMeshAll(s, &query);
        body->TestBody(&query);
        // Reaches the hit body's own target even when no ray struck it.
        Properties(body->ShotTarget(), data + 3, size - 3);
        CCollShot::ResetHits();
        CCollBody::ResetHits();
        // The world lets go of the body shapes before they are detached; the other way round it
        // would still list deleted ones.
        CCollBody::Clear();
        for (CCollBodyTarget* s : shapes) static_cast<CCollider*>(s)->Detach();
        CCollShot::Clear();  // deletes the targets, keeps the hit body
        delete body;
        if (CCollShot::GetCount() != 0 || CCollBody::GetCount() != 0) std::abort();
        CDataBank::ResetRefCounts(false);
        // Freed only after the shapes are gone, since they were made from this bank's items.
        CDataBank::Step(BANK_JOB_FREE, kBank);
    }
    // Also runs after a refused load. Released handles are deleted in later manager frames, so
    // without these they would pile up from input to input.
    for (int i = 0; i < 2; ++i) xgObjectManagerFrame();
    return 0;
}
