/*
 * Holds the stage's collision meshes in five groups and answers segment and ray queries over
 * chosen groups: whether anything is hit, which hit is nearest, and where the floor lies near a
 * point. A shape runs the mesh test, keeps the raw result in m_LastHit, and Finish hands out a
 * copy in world space, which lets the group search compare distances between shapes. The groups
 * store plain pointers. Clear detaches and so deletes the shapes, while Unregister only drops
 * entries, so a shape must leave its groups before it is deleted any other way.
 */
#include "game/collision/coll_stage.h"

#include <cstring>
#include <new>

#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/util/game_math.h"

// The segment functions pass the address of start alone and the test takes the end point from
// right behind it. Padding or another field in SCollSegment would break that.
static_assert(sizeof(SCollSegment) == 2 * sizeof(xgVec3), "the mesh tests read a segment as two points");

// --- Stage shapes ---

CCollStageMesh::CCollStageMesh(SCollMesh* mesh) {
    m_Key = static_cast<uint32_t>(AppNewObjectId());
    m_Mesh = mesh;
    m_Transform.Init();
    // Lets the hit properties read zero until a test has filled the record.
    std::memset(&m_LastHit, 0, sizeof m_LastHit);
    m_Tag = 0;
}

// Null passes on purpose: it makes a shape without a mesh, which can be placed and tagged but
// answers 0 to every test. Data that is given must pass relocation.
bool CCollStageMesh::Prepare(SCollMesh* mesh, size_t size) {
    return mesh == nullptr || CollMeshRelocate(mesh, size) != 0;
}

// An item without data is refused, so a shape made by CreateByItem has a mesh; one without can
// come only from a null given to Create.
bool CCollStageMesh::ItemData(int32_t bank, int32_t item, SCollMesh** mesh, size_t* size) {
    XgHandle* entry = CDataBank::GetEntry(bank, item);
    if (entry == nullptr) return false;
    const void* data = CBankData::GetData(entry);
    if (data == nullptr) return false;
    *mesh = static_cast<SCollMesh*>(const_cast<void*>(data));
    *size = CBankData::GetDataSize(entry);
    return true;
}

CCollStageMesh* CCollStageMesh::Create(SCollMesh* mesh, size_t size) {
    if (!Prepare(mesh, size)) return nullptr;
    return new (std::nothrow) CCollStageMesh(mesh);
}

CCollStageMesh* CCollStageMesh::CreateByItem(int32_t bank, int32_t item) {
    SCollMesh* mesh = nullptr;
    size_t size = 0;
    if (!ItemData(bank, item, &mesh, &size)) return nullptr;
    return Create(mesh, size);
}

// The copy shares the mesh data and takes over the transform, but gets its own key, an empty last
// hit and tag 0. It is a plain CCollStageMesh even when the source is a CCollStageShape, so it
// reports the first triangle and not the nearest.
CCollStageMesh* CCollStageMesh::Clone(CCollStageMesh* shape) {
    if (shape == nullptr) return nullptr;
    // The mesh was checked when the original was made.
    CCollStageMesh* copy = new (std::nothrow) CCollStageMesh(shape->m_Mesh);
    if (copy != nullptr) copy->m_Transform = shape->m_Transform;
    return copy;
}

// Needs its own factory so that the object built is the one that looks for the nearest triangle.
CCollStageShape* CCollStageShape::Create(SCollMesh* mesh, size_t size) {
    if (!Prepare(mesh, size)) return nullptr;
    return new (std::nothrow) CCollStageShape(mesh);
}

CCollStageShape* CCollStageShape::CreateByItem(int32_t bank, int32_t item) {
    SCollMesh* mesh = nullptr;
    size_t size = 0;
    if (!ItemData(bank, item, &mesh, &size)) return nullptr;
    return Create(mesh, size);
}

// Deletes the shape without touching the groups. An entry left behind would point at freed memory,
// and Unregister reads the key of each entry it passes.
int32_t CCollStageMesh::Detach() {
    delete this;
    return 0;
}

// Takes the result of a test that has just filled m_LastHit. That record stays in the mesh's frame
// and only the caller's copy is moved to world space, so a null hit skips the matrix work.
int32_t CCollStageMesh::Finish(int32_t result, SCollHit* hit) {
    if (!result) return 0;
    if (hit != nullptr) {
        *hit = m_LastHit;
        // The mesh test left the transform current. The mesh's radius and
        // centre stay as its data gives them.
        xgMatrixTransformPoint(&hit->point, &m_Transform.world, &m_LastHit.point);
        xgMatrixTransformVector(&hit->normal, &m_Transform.world, &m_LastHit.normal);
    }
    return result;
}

// The yes-or-no forms run the full test with no output record, so they update m_LastHit just as
// the others do.
int32_t CCollStageMesh::TestSegment(const SCollSegment* segment) { return TestSegmentHit(segment, nullptr); }
int32_t CCollStageMesh::TestRay(const SCollRay* ray) { return TestRayHit(ray, nullptr); }
int32_t CCollStageMesh::TestRayBack(const SCollRay* ray) { return TestRayBackHit(ray, nullptr); }

int32_t CCollStageMesh::TestSegmentHit(const SCollSegment* segment, SCollHit* hit) {
    if (m_Mesh == nullptr || segment == nullptr) return 0;
    return Finish(CollMeshSegmentFirst(&segment->start, m_Mesh, &m_Transform, &m_LastHit), hit);
}

int32_t CCollStageMesh::TestRayHit(const SCollRay* ray, SCollHit* hit) {
    if (m_Mesh == nullptr || ray == nullptr) return 0;
    return Finish(CollMeshRayFirst(ray, m_Mesh, &m_Transform, &m_LastHit), hit);
}

// Back faces only: a ray that meets a triangle from its front side is not a hit here.
int32_t CCollStageMesh::TestRayBackHit(const SCollRay* ray, SCollHit* hit) {
    if (m_Mesh == nullptr || ray == nullptr) return 0;
    return Finish(CollMeshRayBackFirst(ray, m_Mesh, &m_Transform, &m_LastHit), hit);
}

int32_t CCollStageShape::TestSegment(const SCollSegment* segment) { return TestSegmentHit(segment, nullptr); }
int32_t CCollStageShape::TestRay(const SCollRay* ray) { return TestRayHit(ray, nullptr); }
int32_t CCollStageShape::TestRayBack(const SCollRay* ray) { return TestRayBackHit(ray, nullptr); }

// Differs from the base in the mesh query alone. It costs a search for the nearest triangle, where
// the base may stop at the first.
int32_t CCollStageShape::TestSegmentHit(const SCollSegment* segment, SCollHit* hit) {
    if (m_Mesh == nullptr || segment == nullptr) return 0;
    return Finish(CollMeshSegmentNearest(&segment->start, m_Mesh, &m_Transform, &m_LastHit), hit);
}

int32_t CCollStageShape::TestRayHit(const SCollRay* ray, SCollHit* hit) {
    if (m_Mesh == nullptr || ray == nullptr) return 0;
    return Finish(CollMeshRayNearest(ray, m_Mesh, &m_Transform, &m_LastHit), hit);
}

int32_t CCollStageShape::TestRayBackHit(const SCollRay* ray, SCollHit* hit) {
    if (m_Mesh == nullptr || ray == nullptr) return 0;
    return Finish(CollMeshRayBackNearest(ray, m_Mesh, &m_Transform, &m_LastHit), hit);
}

int32_t CCollStageMesh::FindFarthestVertex(const xgVec3* origin, const xgVec3* direction, xgVec3* vertex) {
    if (m_Mesh == nullptr || origin == nullptr || direction == nullptr) return 0;
    xgVec3 local;
    if (!CollMeshSupportVertex(origin, direction, m_Mesh, &m_Transform, &local)) return 0;
    // The vertex comes back in the mesh's frame. The matrix is used without an Update call, so
    // this relies on the search above having brought it up to date.
    if (vertex != nullptr) xgMatrixTransformPoint(vertex, &m_Transform.world, &local);
    return 1;
}

// Only notes that the matrix is out of date; the next mesh test rebuilds it, so several moves in a
// row cost one rebuild. A COLL_XF_ALWAYS transform keeps its flag, which the assignment would
// otherwise wipe.
void CCollStageMesh::MarkMoved() {
    if ((m_Transform.flags & COLL_XF_ALWAYS) == 0) m_Transform.flags = COLL_XF_REBUILD;
}

int32_t CCollStageMesh::GetPosition(xgVec3* out) {
    if (out != nullptr) *out = m_Transform.position;
    return 1;
}

int32_t CCollStageMesh::SetPosition(const xgVec3* position) {
    // Null changes nothing but still returns 1, as in the other setters here, so the result does
    // not tell whether the shape moved.
    if (position == nullptr) return 1;
    m_Transform.position = *position;
    MarkMoved();
    return 1;
}

int32_t CCollStageMesh::GetRotation(xgQuat* out) {
    if (out != nullptr) *out = m_Transform.rotation;
    return 1;
}

int32_t CCollStageMesh::SetRotation(const xgQuat* rotation) {
    if (rotation == nullptr) return 1;
    m_Transform.rotation = *rotation;
    MarkMoved();
    return 1;
}

int32_t CCollStageMesh::SetPositionXYZ(float x, float y, float z) {
    // Keeps the current w, as only the three coordinates are given.
    const xgVec3 p{x, y, z, m_Transform.position.w};
    return SetPosition(&p);
}

int32_t CCollStageMesh::SetAngles(const int32_t* angles) {
    if (angles == nullptr) return 1;
    xgQuat q;
    QuatFromAngles(&q, angles);
    return SetRotation(&q);
}

void CCollStageMesh::GetAngles(int32_t* angles) const {
    if (angles == nullptr) return;
    xgAngle3 a;
    xgQuatToAngles(&a, &m_Transform.rotation);
    angles[0] = a.x;
    angles[1] = a.y;
    angles[2] = a.z;
}

// The tag is written with code 0 but read back with GetProperty code 7; code 0 there is the last
// hit point.
int32_t CCollStageMesh::SetProperty(int32_t code, SCollProperty* p) {
    if (code != 0 || p == nullptr) return 0;
    m_Tag = p->value;
    return 1;
}

// Codes 0 to 2 read m_LastHit as the test left it, so the point and normal are in the mesh's
// frame, while the hit from TestRayHit is in world space.
int32_t CCollStageMesh::GetProperty(int32_t code, SCollProperty* p) {
    if (p == nullptr) return 0;
    switch (code) {
        case 0:
            p->vector = m_LastHit.point;
            return 1;
        case 1:
            p->vector = m_LastHit.normal;
            return 1;
        case 2:
            p->value = m_LastHit.attribute & 0xFF;
            return 1;
        case 3:
            p->value = 0;
            return 1;
        case 4:
        case 5: {
            // Without a mesh there is nothing to count: not answered.
            if (m_Mesh == nullptr) return 0;
            int32_t parts = 0;
            CollMeshGetPartCount(m_Mesh, &parts);
            if (code == 4) {
                p->value = parts;
                return 1;
            }
            int32_t triangles = 0;
            // Parts with 10, 0 and 5 triangles give 15.
            for (int32_t i = 0; i < parts; ++i) triangles += static_cast<int32_t>(m_Mesh->Part(i)->triangleCount);
            p->value = triangles;
            return 1;
        }
        case 7:
            p->value = m_Tag;
            return 1;
        default:
            return 0;
    }
}

// Goes through the property interface, with the other fields cleared so that none is passed on
// unset.
int CCollStageShape::SetTag(CCollStageMesh* shape, int32_t tag) {
    if (shape == nullptr) return 0;
    SCollProperty p;
    CollPropertyClear(&p);
    p.value = tag;
    return shape->SetProperty(0, &p) != 0;
}

int CCollStageShape::GetTag(CCollStageMesh* shape, int32_t* tag) {
    if (shape == nullptr) return 0;
    SCollProperty p;
    CollPropertyClear(&p);
    if (!shape->GetProperty(7, &p)) return 0;
    if (tag != nullptr) *tag = p.value;
    return 1;
}

// out is written only when the shape answers, so a default the caller put there survives a
// refusal. The result also tells a real 0 from no answer.
int CCollStageShape::GetInt(CCollStageMesh* shape, int32_t code, int32_t* out) {
    if (shape == nullptr) return 0;
    SCollProperty p;
    CollPropertyClear(&p);
    if (!shape->GetProperty(code, &p)) return 0;
    if (out != nullptr) *out = p.value;
    return 1;
}

int CCollStageShape::GetHitAttr(CCollStageMesh* shape, int32_t* out) { return GetInt(shape, 2, out); }
int CCollStageShape::GetProp3(CCollStageMesh* shape, int32_t* out) { return GetInt(shape, 3, out); }
int CCollStageShape::GetPartCount(CCollStageMesh* shape, int32_t* out) { return GetInt(shape, 4, out); }
int CCollStageShape::GetTriangleCount(CCollStageMesh* shape, int32_t* out) { return GetInt(shape, 5, out); }
int CCollStageShape::GetProp6(CCollStageMesh* shape, int32_t* out) { return GetInt(shape, 6, out); }

// --- The world ---

namespace CCollStage {

const xgVec3 Down{0.0f, -1.0f, 0.0f, 1.0f};
const xgVec3 Up{0.0f, 1.0f, 0.0f, 1.0f};

namespace {

// Bits 0 to 4 of a flags value choose the groups. Changing this number also means changing the
// list initialisers below and the 31 in ClearAll, which is all five bits.
constexpr int kGroups = 5;
using List = CCollList<CCollStageMesh*>;

// The lists are built on the first call, so code that runs during static initialisation can
// already register shapes. index must be 0 to 4.
List& Group(int index) {
    static List s_Groups[kGroups] = {List(32), List(32), List(32), List(32), List(32)};
    return s_Groups[index];
}

// Flags 5, for example, choose groups 0 and 2.
bool Flagged(uint32_t flags, int index) { return (flags & (1u << index)) != 0; }

uint32_t KeyOf(CCollStageMesh* shape) { return static_cast<CCollider*>(shape)->GetKey(); }

// The nearest hit of one test kind over the flagged groups.
template <typename Query, typename Test>
int Nearest(uint32_t flags, const Query* query, const xgVec3* from, SCollHit* hit, CCollStageMesh** shapeOut,
            Test test) {
    if (query == nullptr) return 0;
    // Minus one stands for no hit yet. A distance is not negative, so a hit at distance 0 still
    // counts as a real one.
    float best = -1.0f;
    int improved = 0;
    // Each hit overwrites scratch, so the best one so far is kept apart from it.
    SCollHit scratch, kept;
    CCollStageMesh* keptShape = nullptr;
    for (int g = 0; g < kGroups; ++g) {
        if (!Flagged(flags, g)) continue;
        List& list = Group(g);
        for (uint32_t i = 0; i < list.Count(); ++i) {
            CCollStageMesh* shape = list[i];
            if (!test(shape, query, &scratch)) continue;
            // Works across shapes because each hit point is in world space. With hits at 5, 3 and
            // 3 the second one is kept.
            const float distance = PointDistance(&scratch.point, from);
            // Equal distances keep the earlier group, then the earlier entry.
            if (best < 0.0f || distance < best) {
                kept = scratch;
                keptShape = shape;
                best = distance;
                ++improved;
            }
        }
    }
    // Both outputs are left untouched when nothing was hit.
    if (improved == 0) return 0;
    if (hit != nullptr) *hit = kept;
    if (shapeOut != nullptr) *shapeOut = keptShape;
    return 1;
}

template <typename Query, typename Test>
int Any(uint32_t flags, const Query* query, Test test) {
    if (query == nullptr) return 0;
    int any = 0;
    for (int g = 0; g < kGroups; ++g) {
        if (!Flagged(flags, g)) continue;
        List& list = Group(g);
        for (uint32_t i = 0; i < list.Count(); ++i) {
            if (test(list[i], query)) {
                any = 1;
                // Leaves this group only. Later chosen groups are still searched, which cannot
                // change the answer but does update the last hit of shapes tested there.
                break;
            }
        }
    }
    return any;
}

// These three give the segment, ray and back-face tests one call form, so that a single search
// serves them all.
int SegmentHit(CCollStageMesh* s, const SCollSegment* q, SCollHit* h) { return s->TestSegmentHit(q, h); }
int RayHit(CCollStageMesh* s, const SCollRay* q, SCollHit* h) { return s->TestRayHit(q, h); }
int RayBackHit(CCollStageMesh* s, const SCollRay* q, SCollHit* h) { return s->TestRayBackHit(q, h); }

}  // namespace

// Goes on after a failed append, so 0 can mean the shape is in some of the chosen groups and not
// in others; Unregister with the same flags takes it out again. A shape already listed is added
// once more.
int Register(uint32_t flags, CCollStageMesh* shape) {
    if (shape == nullptr) return 0;
    int ok = 1;
    for (int g = 0; g < kGroups; ++g) {
        if (Flagged(flags, g) && !Group(g).Append(shape)) ok = 0;
    }
    return ok;
}

void Unregister(uint32_t flags, CCollStageMesh* shape) {
    if (shape == nullptr) return;
    // Entries are matched by key, so the shape and all entries in the chosen groups must still be
    // alive. Nothing is deleted here.
    const uint32_t key = KeyOf(shape);
    for (int g = 0; g < kGroups; ++g) {
        if (!Flagged(flags, g)) continue;
        List& list = Group(g);
        // Not advancing after an erase also removes neighbouring duplicates.
        for (uint32_t i = 0; i < list.Count();) {
            if (KeyOf(list[i]) == key) {
                list.Erase(i);
            } else {
                ++i;
            }
        }
    }
}

void Clear(uint32_t flags) {
    // Gather the distinct objects first: an object registered twice (in two
    // groups, or twice in one) is detached once, and the entries it has in
    // groups outside the flags go too, so no list keeps a deleted shape.
    List doomed(32);
    for (int g = 0; g < kGroups; ++g) {
        if (!Flagged(flags, g)) continue;
        List& list = Group(g);
        for (uint32_t i = 0; i < list.Count(); ++i) {
            bool seen = false;
            for (uint32_t j = 0; j < doomed.Count() && !seen; ++j) seen = doomed[j] == list[i];
            // An object that cannot be remembered stays registered rather
            // than risk a second detach.
            if (!seen) doomed.Append(list[i]);
        }
    }
    // Runs over all groups, not just the chosen ones. With flags 1, a shape in groups 0 and 3 is
    // gathered from group 0, erased from both and detached once.
    for (int g = 0; g < kGroups; ++g) {
        List& list = Group(g);
        for (uint32_t i = 0; i < list.Count();) {
            bool gone = false;
            for (uint32_t j = 0; j < doomed.Count() && !gone; ++j) gone = doomed[j] == list[i];
            if (gone) {
                list.Erase(i);
            } else {
                ++i;
            }
        }
    }
    // Comes after the erasing, because Detach deletes the shape. The pointers in doomed are dead
    // from here on and are not read again.
    for (uint32_t j = 0; j < doomed.Count(); ++j) static_cast<CCollider*>(doomed[j])->Detach();
}

void ClearAll() { Clear(31); }

void OnCreate() {}

// Counts entries, not shapes: one registered in two of the chosen groups counts twice.
int32_t GetCount(uint32_t flags) {
    int32_t count = 0;
    for (int g = 0; g < kGroups; ++g) {
        if (Flagged(flags, g)) count += static_cast<int32_t>(Group(g).Count());
    }
    return count;
}

int HitAny(uint32_t flags, const SCollSegment* segment) {
    return Any(flags, segment, [](CCollStageMesh* s, const SCollSegment* q) { return s->TestSegment(q); });
}

int HitAny2(uint32_t flags, const SCollRay* ray) {
    return Any(flags, ray, [](CCollStageMesh* s, const SCollRay* q) { return s->TestRay(q); });
}

int HitAny3(uint32_t flags, const SCollRay* ray) {
    return Any(flags, ray, [](CCollStageMesh* s, const SCollRay* q) { return s->TestRayBack(q); });
}

int RayCast(uint32_t flags, const SCollSegment* segment, SCollHit* hit) {
    return RayCastShape(flags, segment, hit, nullptr);
}

int RayCastShape(uint32_t flags, const SCollSegment* segment, SCollHit* hit, CCollStageMesh** shape) {
    // The test keeps the address from being formed out of a null segment; Nearest then returns 0
    // before it uses the start point.
    return Nearest(flags, segment, segment ? &segment->start : nullptr, hit, shape, SegmentHit);
}

int RayCast2(uint32_t flags, const SCollRay* ray, SCollHit* hit) { return RayCast2Shape(flags, ray, hit, nullptr); }

int RayCast2Shape(uint32_t flags, const SCollRay* ray, SCollHit* hit, CCollStageMesh** shape) {
    return Nearest(flags, ray, ray ? &ray->origin : nullptr, hit, shape, RayHit);
}

int RayCast3(uint32_t flags, const SCollRay* ray, SCollHit* hit) {
    return Nearest(flags, ray, ray ? &ray->origin : nullptr, hit, nullptr, RayBackHit);
}

// These flags are options, not groups: 1 searches downward, 2 upward, 4 and 8 settle which hit
// wins when both exist, and 16 asks for a fallback. The groups searched are fixed to 0 and 1, the
// 3 in both casts.
int FindFloor(const xgVec3* point, xgVec3* position, xgVec3* normal, uint32_t flags) {
    if (point == nullptr) return 0;
    // Copied first: position may be the point itself.
    SCollRay down{*point, Down};
    SCollRay up{*point, Up};
    SCollHit downHit, upHit;
    const int hasDown = (flags & 1) != 0 && RayCast2(3, &down, &downHit);
    // A floor above the point is met from below, where its back faces the ray, so the upward
    // search uses the back-face test.
    const int hasUp = (flags & 2) != 0 && RayCast3(3, &up, &upHit);
    const SCollHit* chosen = nullptr;
    if (hasDown && hasUp) {
        // The upper hit wins only with 8 set and 4 clear. Flags 11 take the upper one; 3 and 15
        // take the lower.
        chosen = (flags & 8) != 0 && (flags & 4) == 0 ? &upHit : &downHit;
    } else if (hasDown) {
        chosen = &downHit;
    } else if (hasUp) {
        chosen = &upHit;
    }
    if (chosen != nullptr) {
        if (position != nullptr) *position = chosen->point;
        if (normal != nullptr) {
            *normal = chosen->normal;
            // Gives w the same 1 that Up and Down carry, whatever the transform left there.
            normal->w = 1.0f;
        }
        return 1;
    }
    // With 16 set, a search that found nothing reports level ground at height 0: the point (4, 7,
    // -2) gives (4, 0, -2) and a normal pointing up. The result is 1, as for a real hit.
    if ((flags & 16) == 0) return 0;
    const float x = down.origin.x, z = down.origin.z;
    if (position != nullptr) {
        position->x = x;
        position->y = 0.0f;
        position->z = z;
    }
    if (normal != nullptr) {
        normal->x = 0.0f;
        normal->y = 1.0f;
        normal->z = 0.0f;
    }
    return 1;
}

}  // namespace CCollStage
