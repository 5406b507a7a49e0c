#pragma once

#include <cstddef>
#include <cstdint>

#include "game/collision/coll_collider.h"
#include "game/collision/coll_mesh.h"

// The body world: bodies that touch, as opposed to shots. It holds the
// fighters' hit bodies (body type 1) and the gimmicks' body shapes (type 0)
// and answers query spheres and collision meshes thrown at them; every test
// visits every entry, so every touched body records the touch and an
// untouched one clears its flag. The world never attaches, detaches or
// deletes anything. One world of free functions; main thread only.
namespace CCollBody {

// 0 when an entry with the same key is present; else appended, 1.
int Register(CCollBodyTarget* body);
// Removes the first entry with the same key (order kept); 0 when none.
int Unregister(CCollBodyTarget* body);
// Forgets every entry (no Detach); 1.
int Clear();
int32_t GetCount();
int TestAll(const xgVec3* point, float radius, const SCollQuery* query);
int TestType0(const xgVec3* point, float radius, const SCollQuery* query);
int TestType1(const xgVec3* point, float radius, const SCollQuery* query);
// The shape's mesh and transform (its properties 7 and 8; both must be
// answered, else 0) against every entry, the shape itself included.
int TestMeshAll(CCollBodyTarget* shape, const SCollQuery* query);
int TestMeshType0(CCollBodyTarget* shape, const SCollQuery* query);
int TestMeshType1(CCollBodyTarget* shape, const SCollQuery* query);
// Set code 0 on every entry, once per frame after the shot world's reset.
void ResetHits();
// Queues the debug outlines of the registered body shapes on render layer 4:
// a sphere shape as a wire sphere at its position, a mesh shape as its wire.
// Fighters' hit bodies have no outline here. Nothing is queued once layer 4
// has rendered since its entries were last forgotten (the frame calls it
// after the render, where nothing would show the outlines).
void DrawAll();
void OnCreate();
void OnDestroy();

}  // namespace CCollBody

// A sphere body shape. The class also carries the body-target wrappers
// (static; 1 when the body answered, outputs written only then).
class CCollBodyShape : public CCollBodyTarget {
public:
    static CCollBodyShape* CreateWithRadius(float radius);
    static CCollBodyShape* CreateAt(const xgVec3* position, float radius);
    // type 1 gives body type 1, any other 0.
    static CCollBodyShape* Create(const xgVec3* position, int32_t type, float radius);

    uint32_t GetKey() override { return m_Key; }
    int32_t Attach() override { return 0; }
    int32_t Detach() override;
    int32_t TestSphere(const xgVec3* point, float radius, const SCollQuery* query) override;
    int32_t TestMesh(const SCollMesh* mesh, SCollTransform* transform, const SCollQuery* query) override;
    int32_t SetProperty(int32_t code, SCollProperty* property) override;
    int32_t GetProperty(int32_t code, SCollProperty* property) override;

    static int GetProp1(CCollBodyTarget* body, int32_t* hit);
    static int GetProp2(CCollBodyTarget* body, xgVec3* centre, float* radius);
    static int GetProp3(CCollBodyTarget* body, int32_t* damageType);
    static int GetProp4(CCollBodyTarget* body, uint32_t* attacker);
    static int GetProp5(CCollBodyTarget* body, int32_t* value);
    static int GetProp6(CCollBodyTarget* body, float* value);
    static int SetPosition(CCollBodyTarget* body, const xgVec3* position);
    static int SetAngles(CCollBodyTarget* body, const int32_t* angles);
    static int SetRotation(CCollBodyTarget* body, const xgQuat* rotation);

    float m_Radius;
    SCollTransform m_Transform;
    int32_t m_BodyType;

private:
    CCollBodyShape(const xgVec3* position, int32_t bodyType, float radius);
    int32_t Record(int32_t result, const xgVec3& centre, float radius, const SCollQuery* query);

    uint32_t m_Key;
    int32_t m_HitFlag = 0;
    xgVec3 m_HitCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float m_HitRadius = 0.0f;
    SCollQuery m_LastAttack;
};

// Base of the two mesh body shapes (body type 0): the mesh (bank data, not
// owned, relocated once in place) and its transform.
class CCollBodyMeshShape : public CCollBodyTarget {
public:
    uint32_t GetKey() override { return m_Key; }
    int32_t Attach() override { return 0; }
    int32_t Detach() override;
    int32_t SetProperty(int32_t code, SCollProperty* property) override;
    int32_t GetProperty(int32_t code, SCollProperty* property) override;

    const SCollMesh* GetMesh() const { return m_Mesh; }
    SCollTransform* GetTransform() { return &m_Transform; }

protected:
    CCollBodyMeshShape(SCollMesh* mesh, const xgVec3* position, const int32_t* angles);
    static bool ItemData(int32_t bank, int32_t item, SCollMesh** mesh, size_t* size);
    int32_t Record(int32_t result, const xgVec3& centre, float radius, const SCollQuery* query);
    void OwnBounds(xgVec3* centre, float* radius);

    uint32_t m_Key;
    SCollMesh* m_Mesh;
    SCollTransform m_Transform;
    int32_t m_HitFlag = 0;
    xgVec3 m_HitCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float m_HitRadius = 0.0f;
    SCollQuery m_LastAttack;
};

// A mesh tested triangle by triangle. Creation checks and relocates the
// block (size readable bytes); a refused block, missing entry or no memory
// gives null.
class CCollBodyShape2 : public CCollBodyMeshShape {
public:
    static CCollBodyShape2* Create(SCollMesh* mesh, size_t size);
    static CCollBodyShape2* CreateAt(SCollMesh* mesh, size_t size, const xgVec3* position, const int32_t* angles);
    static CCollBodyShape2* CreateByItem(int32_t bank, int32_t item);
    static CCollBodyShape2* CreateByItemAt(int32_t bank, int32_t item, const xgVec3* position, const int32_t* angles);
    int32_t TestSphere(const xgVec3* point, float radius, const SCollQuery* query) override;
    int32_t TestMesh(const SCollMesh* mesh, SCollTransform* transform, const SCollQuery* query) override;

private:
    using CCollBodyMeshShape::CCollBodyMeshShape;
};

// A mesh tested by the bounding spheres of its parts.
class CCollBodyShape3 : public CCollBodyMeshShape {
public:
    static CCollBodyShape3* Create(SCollMesh* mesh, size_t size);
    static CCollBodyShape3* CreateAt(SCollMesh* mesh, size_t size, const xgVec3* position, const int32_t* angles);
    static CCollBodyShape3* CreateByItem(int32_t bank, int32_t item);
    static CCollBodyShape3* CreateByItemAt(int32_t bank, int32_t item, const xgVec3* position, const int32_t* angles);
    int32_t TestSphere(const xgVec3* point, float radius, const SCollQuery* query) override;
    int32_t TestMesh(const SCollMesh* mesh, SCollTransform* transform, const SCollQuery* query) override;

private:
    using CCollBodyMeshShape::CCollBodyMeshShape;
};
