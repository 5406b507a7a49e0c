#pragma once

#include <cstddef>
#include <cstdint>

#include "game/collision/coll_collider.h"
#include "game/collision/coll_mesh.h"

// Two small collision worlds of reference-counted mesh shapes. The two-group
// world (world 2) answers any-hit rays in two groups; the area world (world
// 3) holds closed convex volumes and tells which of them contain a point,
// handing back each containing part's attribute byte. Shapes start with one
// reference (their creator's); Attach adds one and answers the new count,
// Detach takes one off and deletes the shape when none is left (answering
// 0). Meshes are bank data, checked and relocated in place once, never
// owned. Main thread only.

// A mesh shape of the two-group world.
class CCollTwoGroupShape : public virtual CCollider {
public:
    // The block (size readable bytes) is checked and relocated once; a null
    // mesh gives a shape that hits nothing; a refused block or no memory
    // gives null.
    static CCollTwoGroupShape* Create(SCollMesh* mesh, size_t size);

    uint32_t GetKey() override { return m_Key; }
    ~CCollTwoGroupShape() override = default;
    int32_t Attach() override;
    int32_t Detach() override;
    // Nearest front-face ray test, no record; 0 without a mesh.
    virtual int32_t TestRay(const SCollRay* ray);

    // Store the value and ask for one rebuild at the next test, unless the
    // transform rebuilds at every test (flag 4 kept). 1; 0 for null.
    int SetPosition(const xgVec3* position);
    int SetRotation(const xgQuat* rotation);
    int32_t GetRefCount() const { return m_RefCount; }
    SCollTransform* GetTransform() { return &m_Transform; }

private:
    explicit CCollTwoGroupShape(SCollMesh* mesh);

    uint32_t m_Key;
    int32_t m_RefCount;
    SCollMesh* m_Mesh;
    SCollTransform m_Transform;
};

// World 2: two global lists (types 1 and 2) that take no reference.
namespace CCollTwoGroup {

// Appends to the type's group (no duplicate check); 1 for every type, a
// type other than 1 or 2 registering nothing.
int Register(int32_t type, CCollTwoGroupShape* shape);
// Removes the first entry keyed as the shape (order kept); 1, or 0 when none
// or the type is neither 1 nor 2. No reference is given back.
int Unregister(int32_t type, CCollTwoGroupShape* shape);
// 1 at the first shape of the group whose ray test passes.
int HitAny(int32_t type, const SCollRay* ray);
// Entries of both groups together.
int32_t GetCount();
// Forgets every entry, the shapes untouched; 1. The engine's destroy hook.
int Clear();
// The engine's create hook; 1.
int OnCreate();

}  // namespace CCollTwoGroup

// An area: a mesh whose parts are closed convex volumes with outward normals.
class CCollAreaShape : public virtual CCollider {
public:
    // As CCollTwoGroupShape::Create.
    static CCollAreaShape* Create(SCollMesh* mesh, size_t size);
    // Null when the bank entry or its data is missing, the block is refused
    // or memory runs out.
    static CCollAreaShape* CreateByItem(int32_t bank, int32_t item);
    // Also placed: position and three angles (65536 to a turn), or position
    // and quaternion. Null position or rotation: left at the default.
    static CCollAreaShape* CreateByItemAt(int32_t bank, int32_t item, const xgVec3* position, const int32_t* angles);
    static CCollAreaShape* CreateByItemAtRotation(int32_t bank, int32_t item, const xgVec3* position,
                                                  const xgQuat* rotation);

    uint32_t GetKey() override { return m_Key; }
    ~CCollAreaShape() override = default;
    int32_t Attach() override;
    int32_t Detach() override;
    // For every part containing the point (the boundary counts as inside),
    // the low 8 bits of its first triangle's attribute are appended to the
    // list (may be null). 1 when any part contained it; 0 without parts.
    virtual int32_t CollectAttributes(const xgVec3* point, CCollList<int32_t>* list);
    // Kind 0: the position; kind 1: the rotation (x, y, z, w). The matrices
    // are rebuilt at once; 1. Other kinds (or null): 0, nothing changed.
    virtual int32_t Set(int32_t kind, const xgVec3* value);

    // Set with a copy of the value (kinds 0, 1, 1).
    int SetPosition(const xgVec3* position);
    int SetRotation(const xgQuat* rotation);
    int SetAngles(const int32_t* angles);
    int32_t GetRefCount() const { return m_RefCount; }
    SCollTransform* GetTransform() { return &m_Transform; }

private:
    explicit CCollAreaShape(SCollMesh* mesh);

    uint32_t m_Key;
    int32_t m_RefCount;
    SCollTransform m_Transform;
    SCollMesh* m_Mesh;
};

// World 3: one global list with unique keys; registering takes a reference,
// unregistering gives it back.
namespace CCollArea {

// 0 when an entry with the same key is present (nothing else happens);
// otherwise Attach and append, 1 (0 and no reference kept when the list
// cannot grow).
int Register(CCollAreaShape* shape);
// Detach on the first entry keyed as the shape and remove it (order kept);
// 1, or 0 when none.
int Unregister(CCollAreaShape* shape);
// Every registered area in order collects the point's attributes into the
// list (may be null; not emptied first). 1 when any area contains the point.
int Test(const xgVec3* point, CCollList<int32_t>* list);
int32_t GetCount();
// Detach on every entry, then empty the list.
void Clear();

}  // namespace CCollArea
