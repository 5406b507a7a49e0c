#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "game/collision/coll_collider.h"
#include "game/collision/coll_mesh.h"

// Shot targets of the stage's objects: mesh targets shaped by a collision
// mesh from a bank (CCollMesh reports the first triangle a ray meets in
// data order, CCollNode the nearest) that keep every hit of the frame as a
// contact, and primitive targets (sphere, elliptic cylinder, capsule) that
// keep a hit flag and the last shot. Keys come from AppNewObjectId. A world
// that gives one up (Detach) deletes it. Main thread only.

// One hit of a mesh target, with what the notification carried.
constexpr uint32_t COLL_CONTACT_SHOT = 1;  // shot holds a shot record
constexpr uint32_t COLL_CONTACT_HIT = 2;   // hit holds a hit record (world space)

struct SCollContact {
    uint32_t flags;
    SShotRecord shot;
    SCollHit hit;
};

class CCollMesh : public CCollShotTarget {
public:
    // The mesh data (size readable bytes) is checked and relocated in place
    // once; a refused block, a missing bank entry or no memory gives null.
    static CCollMesh* Create(SCollMesh* mesh, size_t size);
    static CCollMesh* CreateByItem(int32_t bank, int32_t item);

    uint32_t GetKey() override { return m_Key; }
    int32_t Attach() override { return 0; }
    int32_t Detach() override;
    // Test mode 0: front faces; 1: back faces; any other or no shot record:
    // 0. The hit comes back in world space.
    int32_t RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) override;
    int32_t RayTestBounds(const SCollRay* ray) override;
    int32_t OverlapSphere(const xgVec3* centre, float radius) override;
    int32_t SetProperty(int32_t code, SCollProperty* property) override;
    int32_t GetProperty(int32_t code, SCollProperty* property) override;

    // Moves keep a transform that rebuilds at every query (flag 4) as it is;
    // otherwise one rebuild. The bounding sphere follows at once.
    int SetPosition(const xgVec3* position);
    int SetPositionXYZ(float x, float y, float z);
    int SetRotation(const xgQuat* rotation);
    // Each angle reduced modulo 65536 (sign kept); null does nothing.
    int SetAngles(const int32_t* angles);
    xgVec3* GetPositionPtr() { return &m_Transform.position; }
    xgQuat* GetRotationPtr() { return &m_Transform.rotation; }
    void GetAngles(int32_t* angles) const;
    int HasHits() const { return m_Contacts.Count() != 0; }
    // Contact 0's hit part (zero when it has none); 0 without a contact.
    int GetFirstHitPosition(xgVec3* out) const;
    int GetFirstHitNormal(xgVec3* out) const;
    int32_t GetFirstHitAttr() const;

    SCollTransform* GetTransform() { return &m_Transform; }
    const SCollMesh* GetMesh() const { return m_Mesh; }
    // The world bounding sphere's centre as of the last move.
    const xgVec3& GetBoundCentre() const { return m_BoundCentre; }
    uint32_t GetContactCount() const { return m_Contacts.Count(); }

protected:
    explicit CCollMesh(SCollMesh* mesh);
    static bool Prepare(SCollMesh* mesh, size_t size);
    static bool ItemData(int32_t bank, int32_t item, SCollMesh** mesh, size_t* size);
    void RefreshBounds();
    // The mesh-frame hit record carried out to world space.
    void HitToWorld(SCollHit* hit);
    const SCollContact* Contact(const SCollProperty* property) const;

    uint32_t m_Key;
    SCollMesh* m_Mesh;
    SCollTransform m_Transform;
    xgVec3 m_BoundCentre;
    float m_BoundRadius;
    int32_t m_GroupId;
    CCollList<SCollContact> m_Contacts;
};

// A mesh target reporting the nearest triangle along the ray.
class CCollNode : public CCollMesh {
public:
    static CCollNode* Create(SCollMesh* mesh, size_t size);
    static CCollNode* CreateByItem(int32_t bank, int32_t item);

    int32_t RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) override;
    int32_t SetProperty(int32_t code, SCollProperty* property) override;

private:
    explicit CCollNode(SCollMesh* mesh) : CCollMesh(mesh) {}
};

// Base of the primitive targets: one shape, a hit flag and the last shot.
// Test mode other than 0 is refused. Objects come zero-filled, so the
// shape's own hit record reads zero until its first exact hit.
class CCollPrimTarget : public CCollShotTarget {
public:
    uint32_t GetKey() override { return m_Key; }
    int32_t Attach() override { return 0; }
    int32_t Detach() override;
    int32_t RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) override;
    int32_t RayTestBounds(const SCollRay* ray) override;
    int32_t OverlapSphere(const xgVec3* centre, float radius) override;
    int32_t SetProperty(int32_t code, SCollProperty* property) override;
    int32_t GetProperty(int32_t code, SCollProperty* property) override;

    CCollShape* GetShape() { return m_Shape; }
    int32_t GetHitFlag() const { return m_HitFlag; }

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;

protected:
    CCollPrimTarget();

    uint32_t m_Key;
    int32_t m_GroupId;
    int32_t m_HitFlag;
    CCollShape* m_Shape;
    SShotRecord m_LastShot;
};

class CCollSphereShape : public CCollPrimTarget {
public:
    static CCollSphereShape* Create(float radius);
    static CCollSphereShape* CreateAt(float radius, const xgVec3* position, const int32_t* angles);
    static CCollSphereShape* CreateAtRotation(float radius, const xgVec3* position, const xgQuat* rotation);
    CCollSphere m_Sphere;

private:
    template <typename... A>
    explicit CCollSphereShape(A... a) : m_Sphere(a...) {
        m_Shape = &m_Sphere;
    }
};

class CCollCylinderShape : public CCollPrimTarget {
public:
    static CCollCylinderShape* Create(float length, float radius1, float radius2);
    static CCollCylinderShape* CreateAt(float length, float radius1, float radius2, const xgVec3* position,
                                        const int32_t* angles);
    static CCollCylinderShape* CreateAtRotation(float length, float radius1, float radius2, const xgVec3* position,
                                                const xgQuat* rotation);
    CCollCylinder m_Cylinder;

private:
    template <typename... A>
    explicit CCollCylinderShape(A... a) : m_Cylinder(a...) {
        m_Shape = &m_Cylinder;
    }
};

class CCollCapsuleShape : public CCollPrimTarget {
public:
    static CCollCapsuleShape* Create(float length, float radius);
    static CCollCapsuleShape* CreateAt(float length, float radius, const xgVec3* position, const int32_t* angles);
    static CCollCapsuleShape* CreateAtRotation(float length, float radius, const xgVec3* position,
                                               const xgQuat* rotation);
    CCollCapsule m_Capsule;

private:
    template <typename... A>
    explicit CCollCapsuleShape(A... a) : m_Capsule(a...) {
        m_Shape = &m_Capsule;
    }
};
