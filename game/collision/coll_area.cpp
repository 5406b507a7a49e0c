/*
 * Builds collision shapes on bank meshes and keeps them in two separate worlds: one answers rays,
 * the other tells which volumes hold a point. A block first passes Prepare, which relocates it in
 * place, and only then is a shape constructed around it. Each shape carries its own transform,
 * which the setters change and the mesh tests read. The worlds differ in ownership: the ray groups
 * hold bare pointers, so a shape must be unregistered before its last Detach, while the area list
 * holds a reference that keeps the shape alive until Unregister or Clear.
 */
#include "game/collision/coll_area.h"

#include <new>

#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/util/game_math.h"

namespace {

bool Prepare(SCollMesh* mesh, size_t size) { return mesh == nullptr || CollMeshRelocate(mesh, size) != 0; }

// Writes mesh and size only on success. The const of the bank data is cast away because relocation
// works on the block in place.
bool ItemData(int32_t bank, int32_t item, SCollMesh** mesh, size_t* size) {
    XgHandle* entry = CDataBank::GetEntry(bank, item);
    if (entry == nullptr) return false;
    const void* data = CBankData::GetData(entry);
    if (data == nullptr) return false;
    *mesh = static_cast<SCollMesh*>(const_cast<void*>(data));
    *size = CBankData::GetDataSize(entry);
    return true;
}

void MarkMoved(SCollTransform* transform) {
    // Assigning rather than or-ing drops whatever other flags were set. Under COLL_XF_ALWAYS
    // nothing is written, since the transform rebuilds at every test anyway and the assignment
    // would erase that flag.
    if ((transform->flags & COLL_XF_ALWAYS) == 0) transform->flags = COLL_XF_REBUILD;
}

}  // namespace

// --- Two-group shapes and world ---

CCollTwoGroupShape::CCollTwoGroupShape(SCollMesh* mesh) {
    m_Key = static_cast<uint32_t>(AppNewObjectId());
    m_Mesh = mesh;
    m_Transform.Init();
    m_RefCount = 1;
}

CCollTwoGroupShape* CCollTwoGroupShape::Create(SCollMesh* mesh, size_t size) {
    if (!Prepare(mesh, size)) return nullptr;
    return new (std::nothrow) CCollTwoGroupShape(mesh);
}

int32_t CCollTwoGroupShape::Attach() { return ++m_RefCount; }

int32_t CCollTwoGroupShape::Detach() {
    if (--m_RefCount <= 0) {
        // The object is gone after this, so the result is a constant and the member count is not
        // read again.
        delete this;
        return 0;
    }
    return m_RefCount;
}

int32_t CCollTwoGroupShape::TestRay(const SCollRay* ray) {
    if (m_Mesh == nullptr || ray == nullptr) return 0;
    return CollMeshRayNearest(ray, m_Mesh, &m_Transform, nullptr);
}

int CCollTwoGroupShape::SetPosition(const xgVec3* position) {
    if (position == nullptr) return 0;
    m_Transform.position = *position;
    MarkMoved(&m_Transform);
    return 1;
}

int CCollTwoGroupShape::SetRotation(const xgQuat* rotation) {
    if (rotation == nullptr) return 0;
    m_Transform.rotation = *rotation;
    MarkMoved(&m_Transform);
    return 1;
}

namespace CCollTwoGroup {

namespace {

using List = CCollList<CCollTwoGroupShape*>;

// Null for a type other than 1 or 2.
List* Group(int32_t type) {
    static List s_Groups[2] = {List(32), List(32)};
    if (type == 1 || type == 2) return &s_Groups[type - 1];
    return nullptr;
}

}  // namespace

int Register(int32_t type, CCollTwoGroupShape* shape) {
    List* list = Group(type);
    if (list != nullptr && shape != nullptr) list->Append(shape);
    return 1;
}

int Unregister(int32_t type, CCollTwoGroupShape* shape) {
    List* list = Group(type);
    if (list == nullptr || shape == nullptr) return 0;
    // Entries are matched by the id given at construction, not by pointer. With the same shape
    // registered twice, one call removes the first entry and the second stays in the group.
    const uint32_t key = static_cast<CCollider*>(shape)->GetKey();
    for (uint32_t i = 0; i < list->Count(); ++i) {
        if (static_cast<CCollider*>((*list)[i])->GetKey() == key) {
            list->Erase(i);
            return 1;
        }
    }
    return 0;
}

int HitAny(int32_t type, const SCollRay* ray) {
    List* list = Group(type);
    if (list == nullptr || ray == nullptr) return 0;
    // Stops at the first hit, so the list order decides how many shapes are tested but not the
    // answer.
    for (uint32_t i = 0; i < list->Count(); ++i) {
        if ((*list)[i]->TestRay(ray)) return 1;
    }
    return 0;
}

int32_t GetCount() { return static_cast<int32_t>(Group(1)->Count() + Group(2)->Count()); }

int Clear() {
    Group(1)->Clear();
    Group(2)->Clear();
    return 1;
}

int OnCreate() { return 1; }

}  // namespace CCollTwoGroup

// --- Area shapes and world ---

CCollAreaShape::CCollAreaShape(SCollMesh* mesh) {
    m_Key = static_cast<uint32_t>(AppNewObjectId());
    m_Transform.Init();
    m_Mesh = mesh;
    m_RefCount = 1;
}

CCollAreaShape* CCollAreaShape::Create(SCollMesh* mesh, size_t size) {
    if (!Prepare(mesh, size)) return nullptr;
    return new (std::nothrow) CCollAreaShape(mesh);
}

CCollAreaShape* CCollAreaShape::CreateByItem(int32_t bank, int32_t item) {
    SCollMesh* mesh = nullptr;
    size_t size = 0;
    if (!ItemData(bank, item, &mesh, &size)) return nullptr;
    return Create(mesh, size);
}

CCollAreaShape* CCollAreaShape::CreateByItemAt(int32_t bank, int32_t item, const xgVec3* position,
                                               const int32_t* angles) {
    CCollAreaShape* shape = CreateByItem(bank, item);
    if (shape == nullptr) return nullptr;
    if (position != nullptr) shape->SetPosition(position);
    if (angles != nullptr) shape->SetAngles(angles);
    return shape;
}

CCollAreaShape* CCollAreaShape::CreateByItemAtRotation(int32_t bank, int32_t item, const xgVec3* position,
                                                       const xgQuat* rotation) {
    CCollAreaShape* shape = CreateByItem(bank, item);
    if (shape == nullptr) return nullptr;
    if (position != nullptr) shape->SetPosition(position);
    if (rotation != nullptr) shape->SetRotation(rotation);
    return shape;
}

int32_t CCollAreaShape::Attach() { return ++m_RefCount; }

int32_t CCollAreaShape::Detach() {
    if (--m_RefCount <= 0) {
        delete this;
        return 0;
    }
    return m_RefCount;
}

int32_t CCollAreaShape::CollectAttributes(const xgVec3* point, CCollList<int32_t>* list) {
    if (m_Mesh == nullptr || point == nullptr) return 0;
    int32_t parts = 0;
    CollMeshGetPartCount(m_Mesh, &parts);
    int32_t inside = 0;
    // Each containing part appends its own entry, duplicates included: a point inside two
    // overlapping parts with attributes 0x105 and 0x205 adds 5 twice.
    for (int32_t part = 0; part < parts; ++part) {
        int32_t attribute = 0;
        if (!CollMeshPointInPart(point, m_Mesh, part, &m_Transform, &attribute)) continue;
        if (list != nullptr) list->Append(attribute & 0xFF);
        ++inside;
    }
    return inside != 0;
}

int32_t CCollAreaShape::Set(int32_t kind, const xgVec3* value) {
    if (value == nullptr) return 0;
    if (kind == 0) {
        m_Transform.position = *value;
    } else if (kind == 1) {
        m_Transform.rotation = xgQuat{value->x, value->y, value->z, value->w};
    } else {
        return 0;
    }
    // Unlike MarkMoved, this replaces the flags whatever they were and updates right away, so the
    // matrices already match when Set returns.
    m_Transform.flags = COLL_XF_REBUILD;
    m_Transform.Update();
    return 1;
}

int CCollAreaShape::SetPosition(const xgVec3* position) {
    if (position == nullptr) return 0;
    const xgVec3 copy = *position;
    return Set(0, &copy);
}

int CCollAreaShape::SetRotation(const xgQuat* rotation) {
    if (rotation == nullptr) return 0;
    // Set takes both kinds as an xgVec3, so the quaternion travels in x, y, z and w and is put
    // back together there.
    const xgVec3 copy{rotation->x, rotation->y, rotation->z, rotation->w};
    return Set(1, &copy);
}

int CCollAreaShape::SetAngles(const int32_t* angles) {
    if (angles == nullptr) return 0;
    xgQuat q;
    QuatFromAngles(&q, angles);
    return SetRotation(&q);
}

namespace CCollArea {

namespace {

CCollList<CCollAreaShape*>& Areas() {
    static CCollList<CCollAreaShape*> s_Areas(32);
    return s_Areas;
}

uint32_t KeyOf(CCollAreaShape* shape) { return static_cast<CCollider*>(shape)->GetKey(); }

}  // namespace

int Register(CCollAreaShape* shape) {
    if (shape == nullptr) return 0;
    CCollList<CCollAreaShape*>& list = Areas();
    const uint32_t key = KeyOf(shape);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (KeyOf(list[i]) == key) return 0;
    }
    if (!list.Append(shape)) return 0;
    // Taken only after Append has succeeded, so a failed call leaves the count as it was. A new
    // shape goes from 1 to 2 here, and its creator can then Detach while the area world keeps it
    // alive.
    static_cast<CCollider*>(shape)->Attach();
    return 1;
}

int Unregister(CCollAreaShape* shape) {
    if (shape == nullptr) return 0;
    CCollList<CCollAreaShape*>& list = Areas();
    const uint32_t key = KeyOf(shape);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (KeyOf(list[i]) != key) continue;
        // Saved before Erase takes it out of this slot. The entry leaves the list before Detach,
        // because Detach may delete the shape and the list must not keep a pointer to it.
        CCollAreaShape* entry = list[i];
        list.Erase(i);
        static_cast<CCollider*>(entry)->Detach();
        return 1;
    }
    return 0;
}

int Test(const xgVec3* point, CCollList<int32_t>* list) {
    if (point == nullptr) return 0;
    CCollList<CCollAreaShape*>& areas = Areas();
    int any = 0;
    // No early exit on a hit: every area has to be asked so that the list receives the attributes
    // of all areas holding the point.
    for (uint32_t i = 0; i < areas.Count(); ++i) {
        if (areas[i]->CollectAttributes(point, list)) any = 1;
    }
    return any;
}

int32_t GetCount() { return static_cast<int32_t>(Areas().Count()); }

void Clear() {
    // Keys are unique here, so each shape gives back its one reference.
    CCollList<CCollAreaShape*>& list = Areas();
    // Detach does not touch the list, so the indices hold during the loop; entries may point at
    // deleted shapes until the list is emptied below.
    for (uint32_t i = 0; i < list.Count(); ++i) static_cast<CCollider*>(list[i])->Detach();
    list.Clear();
}

}  // namespace CCollArea
