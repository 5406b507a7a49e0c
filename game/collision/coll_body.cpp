/*
 * Keeps a list of body shapes that attacks are tested against and lets each shape remember what
 * hit it. A sphere or mesh query goes through TestSphereOf or TestMeshOf to the registered bodies,
 * optionally limited to one body type; each body runs its own test and stores the outcome through
 * Record. Callers then read the hit back by property code, for example with the GetProp helpers,
 * until a later miss or ResetHits clears the flag. The same codes carry position, rotation, mesh
 * and transform between shapes, so the numbers must agree in every SetProperty and GetProperty.
 * The list takes no references and Detach deletes a shape at once, so a shape must leave the list
 * first.
 */
#include "game/collision/coll_body.h"

#include <cstring>
#include <new>

#include "game/app_task_system.h"
#include "game/collision/coll_prim.h"
#include "game/util/game_math.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"

namespace CCollBody {

namespace {

CCollList<CCollBodyTarget*>& Bodies() {
    static CCollList<CCollBodyTarget*> s_Bodies(32);
    return s_Bodies;
}

uint32_t KeyOf(CCollBodyTarget* body) { return static_cast<CCollider*>(body)->GetKey(); }

// -1 every entry; else only the entries of that body type.
int TestSphereOf(int32_t type, const xgVec3* point, float radius, const SCollQuery* query) {
    if (point == nullptr) return 0;
    CCollList<CCollBodyTarget*>& list = Bodies();
    int any = 0;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        CCollBodyTarget* body = list[i];
        // A negative type skips the filter. Otherwise the body is asked for its type through
        // property 0, and one that refuses is passed over; the mesh shapes below answer 0, so a
        // type 1 query does not reach them.
        if (type >= 0) {
            SCollProperty p;
            CollPropertyClear(&p);
            if (!body->GetProperty(0, &p) || p.value != type) continue;
        }
        // The loop goes on after a hit, because each body keeps its own record and must see the
        // attack.
        if (body->TestSphere(point, radius, query)) any = 1;
    }
    return any;
}

int TestMeshOf(int32_t type, CCollBodyTarget* shape, const SCollQuery* query) {
    if (shape == nullptr) return 0;
    SCollProperty mesh, transform;
    CollPropertyClear(&mesh);
    CollPropertyClear(&transform);
    // The attacking mesh is taken from the shape through properties 7 and 8. Sphere shapes refuse
    // both, so passing one here ends with 0 and no body is tested.
    if (!shape->GetProperty(7, &mesh) || !shape->GetProperty(8, &transform)) return 0;
    if (mesh.pointer == nullptr) return 0;
    CCollList<CCollBodyTarget*>& list = Bodies();
    int any = 0;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        CCollBodyTarget* body = list[i];
        if (type >= 0) {
            SCollProperty p;
            CollPropertyClear(&p);
            if (!body->GetProperty(0, &p) || p.value != type) continue;
        }
        if (body->TestMesh(static_cast<const SCollMesh*>(mesh.pointer), static_cast<SCollTransform*>(transform.pointer),
                           query)) {
            any = 1;
        }
    }
    return any;
}

}  // namespace

int Register(CCollBodyTarget* body) {
    if (body == nullptr) return 0;
    CCollList<CCollBodyTarget*>& list = Bodies();
    const uint32_t key = KeyOf(body);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (KeyOf(list[i]) == key) return 0;
    }
    // Append's result is handed on, so 0 can mean a null body, a key already present or a failed
    // append.
    return list.Append(body);
}

int Unregister(CCollBodyTarget* body) {
    if (body == nullptr) return 0;
    CCollList<CCollBodyTarget*>& list = Bodies();
    const uint32_t key = KeyOf(body);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (KeyOf(list[i]) == key) {
            list.Erase(i);
            return 1;
        }
    }
    return 0;
}

int Clear() {
    Bodies().Clear();
    return 1;
}

int32_t GetCount() { return static_cast<int32_t>(Bodies().Count()); }

int TestAll(const xgVec3* point, float radius, const SCollQuery* query) {
    return TestSphereOf(-1, point, radius, query);
}
int TestType0(const xgVec3* point, float radius, const SCollQuery* query) {
    return TestSphereOf(0, point, radius, query);
}
int TestType1(const xgVec3* point, float radius, const SCollQuery* query) {
    return TestSphereOf(1, point, radius, query);
}
int TestMeshAll(CCollBodyTarget* shape, const SCollQuery* query) { return TestMeshOf(-1, shape, query); }
int TestMeshType0(CCollBodyTarget* shape, const SCollQuery* query) { return TestMeshOf(0, shape, query); }
int TestMeshType1(CCollBodyTarget* shape, const SCollQuery* query) { return TestMeshOf(1, shape, query); }

void ResetHits() {
    CCollList<CCollBodyTarget*>& list = Bodies();
    // Code 0 clears the hit flag without looking at the property, so null may be passed. Any other
    // class put into the list must accept null for code 0 too.
    for (uint32_t i = 0; i < list.Count(); ++i) list[i]->SetProperty(0, nullptr);
}

void DrawAll() {
    // Called after the layers rendered, as the frame runs it: the main layer
    // has drawn and its entries go at the frame end, so outlines queued now
    // would show nowhere.
    if (xgEnvHasRendered(CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN))) return;
    CCollList<CCollBodyTarget*>& list = Bodies();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        CCollBodyTarget* body = list[i];
        if (auto* sphere = dynamic_cast<CCollBodyShape*>(body)) {
            CollDrawSphere(&sphere->m_Transform.position, sphere->m_Radius);
        } else if (auto* mesh = dynamic_cast<CCollBodyMeshShape*>(body)) {
            CollMeshDrawWire(mesh->GetMesh(), mesh->GetTransform());
        }
    }
}

void OnCreate() { Bodies().Clear(); }
void OnDestroy() { Bodies().Clear(); }

}  // namespace CCollBody

namespace {

// Codes 1 to 4 and 6 of every body shape: this frame's hit (flag, centre and
// radius) and the attack that made it.
int32_t HitProperty(int32_t code, SCollProperty* p, int32_t hitFlag, const xgVec3& centre, float radius,
                    const SCollQuery& attack) {
    // Code 1 is answered even without a hit, giving flag 0. The other codes are refused until
    // there is one, so values left from an older hit cannot be read.
    if (code == 1) {
        p->value = hitFlag;
        return 1;
    }
    if (!hitFlag) return 0;
    switch (code) {
        case 2:
            p->vector = centre;
            // The centre fills the property's vector, so the radius goes into the integer value
            // through CollFloatBits; GetProp2 turns it back with CollBitsFloat.
            p->value = CollFloatBits(radius);
            return 1;
        case 3:
            p->value = attack.damageType;
            return 1;
        case 4:
            p->value = static_cast<int32_t>(attack.attackerKey);
            return 1;
        case 6:
            p->value = CollFloatBits(attack.value);
            return 1;
        default:
            return 0;
    }
}

void CopyQuery(SCollQuery* to, const SCollQuery* from) {
    if (from != nullptr) {
        *to = *from;
    } else {
        // A hit without a query clears the record, so codes 3, 4 and 6 do not report the attack of
        // an earlier hit.
        std::memset(static_cast<void*>(to), 0, sizeof *to);
    }
}

int GetBody(CCollBodyTarget* body, int32_t code, SCollProperty* p) {
    CollPropertyClear(p);
    return body != nullptr && body->GetProperty(code, p) != 0;
}

int SetBody(CCollBodyTarget* body, int32_t code, const xgVec3& v) {
    if (body == nullptr) return 0;
    SCollProperty p;
    CollPropertyClear(&p);
    p.vector = v;
    return body->SetProperty(code, &p) != 0;
}

}  // namespace

// --- Sphere body shape ---

CCollBodyShape::CCollBodyShape(const xgVec3* position, int32_t bodyType, float radius) {
    m_Key = static_cast<uint32_t>(AppNewObjectId());
    m_Radius = radius;
    m_Transform.InitAt(position);
    // The matrices are built at once, and SetProperty does the same after each move, so the tests
    // find them current.
    m_Transform.Update();
    m_BodyType = bodyType;
}

CCollBodyShape* CCollBodyShape::CreateWithRadius(float radius) {
    return new (std::nothrow) CCollBodyShape(nullptr, 0, radius);
}
CCollBodyShape* CCollBodyShape::CreateAt(const xgVec3* position, float radius) {
    return new (std::nothrow) CCollBodyShape(position, 0, radius);
}
CCollBodyShape* CCollBodyShape::Create(const xgVec3* position, int32_t type, float radius) {
    // Any type other than 1 becomes 0: a type of 5 gives a body that TestType0 reaches once it is
    // registered.
    return new (std::nothrow) CCollBodyShape(position, type == 1 ? 1 : 0, radius);
}

int32_t CCollBodyShape::Detach() {
    delete this;
    return 0;
}

int32_t CCollBodyShape::Record(int32_t result, const xgVec3& centre, float radius, const SCollQuery* query) {
    // The flag follows the latest test alone, so a miss hides an earlier hit. The centre, radius
    // and attack then keep their old values, which HitProperty withholds while the flag is 0.
    m_HitFlag = result;
    if (result) {
        m_HitCentre = centre;
        m_HitRadius = radius;
        CopyQuery(&m_LastAttack, query);
    }
    return result;
}

int32_t CCollBodyShape::TestSphere(const xgVec3* point, float radius, const SCollQuery* query) {
    // A null point leaves the previous record as it is, while a null mesh in TestMesh records a
    // miss.
    if (point == nullptr) return 0;
    const int32_t result = CollSphereSphere(point, radius, m_Radius, &m_Transform);
    return Record(result, *point, radius, query);
}

int32_t CCollBodyShape::TestMesh(const SCollMesh* mesh, SCollTransform* transform, const SCollQuery* query) {
    if (mesh == nullptr) return Record(0, g_CollOrigin, 0.0f, query);
    const int32_t result = CollMeshSphere(&m_Transform.position, m_Radius, mesh, transform);
    xgVec3 centre = g_CollOrigin;
    float radius = 0.0f;
    // Worked out only on a hit, as Record ignores the centre and radius of a miss. The stored
    // sphere is that of the attacking mesh, not of this body.
    if (result) CollMeshGetBoundingSphere(mesh, transform, &centre, &radius);
    return Record(result, centre, radius, query);
}

int32_t CCollBodyShape::SetProperty(int32_t code, SCollProperty* p) {
    switch (code) {
        case 0:
            m_HitFlag = 0;
            return 1;
        case 1:
            if (p == nullptr) return 0;
            m_Transform.position = p->vector;
            m_Transform.flags = COLL_XF_REBUILD;
            m_Transform.Update();
            return 1;
        // Code 2 is refused as well, so SetRotation and SetAngles answer 0 for a sphere body.
        default:
            return 0;
    }
}

int32_t CCollBodyShape::GetProperty(int32_t code, SCollProperty* p) {
    if (p == nullptr) return 0;
    switch (code) {
        case 0:
            p->value = m_BodyType;
            return 1;
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
            return HitProperty(code, p, m_HitFlag, m_HitCentre, m_HitRadius, m_LastAttack);
        default:
            return 0;
    }
}

// This and the other getters work on any CCollBodyTarget through its property codes. They answer 0
// for a null body or a refused code and then leave the outputs unwritten; a null output pointer is
// skipped.
int CCollBodyShape::GetProp1(CCollBodyTarget* body, int32_t* hit) {
    SCollProperty p;
    if (!GetBody(body, 1, &p)) return 0;
    if (hit != nullptr) *hit = p.value;
    return 1;
}

int CCollBodyShape::GetProp2(CCollBodyTarget* body, xgVec3* centre, float* radius) {
    SCollProperty p;
    if (!GetBody(body, 2, &p)) return 0;
    if (centre != nullptr) *centre = p.vector;
    if (radius != nullptr) *radius = CollBitsFloat(p.value);
    return 1;
}

int CCollBodyShape::GetProp3(CCollBodyTarget* body, int32_t* damageType) {
    SCollProperty p;
    if (!GetBody(body, 3, &p)) return 0;
    if (damageType != nullptr) *damageType = p.value;
    return 1;
}

int CCollBodyShape::GetProp4(CCollBodyTarget* body, uint32_t* attacker) {
    SCollProperty p;
    if (!GetBody(body, 4, &p)) return 0;
    if (attacker != nullptr) *attacker = static_cast<uint32_t>(p.value);
    return 1;
}

int CCollBodyShape::GetProp5(CCollBodyTarget* body, int32_t* value) {
    SCollProperty p;
    if (!GetBody(body, 5, &p)) return 0;
    if (value != nullptr) *value = p.value;
    return 1;
}

int CCollBodyShape::GetProp6(CCollBodyTarget* body, float* value) {
    SCollProperty p;
    if (!GetBody(body, 6, &p)) return 0;
    if (value != nullptr) *value = CollBitsFloat(p.value);
    return 1;
}

int CCollBodyShape::SetPosition(CCollBodyTarget* body, const xgVec3* position) {
    return position != nullptr && SetBody(body, 1, *position);
}

int CCollBodyShape::SetAngles(CCollBodyTarget* body, const int32_t* angles) {
    if (angles == nullptr) return 0;
    xgQuat q;
    QuatFromAngles(&q, angles);
    return SetRotation(body, &q);
}

int CCollBodyShape::SetRotation(CCollBodyTarget* body, const xgQuat* rotation) {
    return rotation != nullptr && SetBody(body, 2, xgVec3{rotation->x, rotation->y, rotation->z, rotation->w});
}

// --- Mesh body shapes ---

CCollBodyMeshShape::CCollBodyMeshShape(SCollMesh* mesh, const xgVec3* position, const int32_t* angles) {
    m_Key = static_cast<uint32_t>(AppNewObjectId());
    m_Mesh = mesh;
    m_Transform.Init();
    if (position != nullptr) m_Transform.position = *position;
    if (angles != nullptr) QuatFromAngles(&m_Transform.rotation, angles);
}

bool CCollBodyMeshShape::ItemData(int32_t bank, int32_t item, SCollMesh** mesh, size_t* size) {
    XgHandle* entry = CDataBank::GetEntry(bank, item);
    if (entry == nullptr) return false;
    const void* data = CBankData::GetData(entry);
    if (data == nullptr) return false;
    *mesh = static_cast<SCollMesh*>(const_cast<void*>(data));
    *size = CBankData::GetDataSize(entry);
    return true;
}

int32_t CCollBodyMeshShape::Detach() {
    delete this;
    return 0;
}

void CCollBodyMeshShape::OwnBounds(xgVec3* centre, float* radius) {
    CollMeshGetBoundingSphere(m_Mesh, &m_Transform, centre, radius);
}

int32_t CCollBodyMeshShape::Record(int32_t result, const xgVec3& centre, float radius, const SCollQuery* query) {
    m_HitFlag = result;
    if (result) {
        m_HitCentre = centre;
        m_HitRadius = radius;
        CopyQuery(&m_LastAttack, query);
    }
    return result;
}

int32_t CCollBodyMeshShape::SetProperty(int32_t code, SCollProperty* p) {
    switch (code) {
        case 0:
            m_HitFlag = 0;
            return 1;
        case 1:
            if (p == nullptr) return 0;
            m_Transform.position = p->vector;
            // Only the rebuild is requested here, with no Update as in the sphere shape, so
            // setting a position and then a rotation does not build the matrices twice.
            m_Transform.flags = COLL_XF_REBUILD;
            return 1;
        case 2:
            if (p == nullptr) return 0;
            m_Transform.rotation = xgQuat{p->vector.x, p->vector.y, p->vector.z, p->vector.w};
            m_Transform.flags = COLL_XF_REBUILD;
            return 1;
        default:
            return 0;
    }
}

int32_t CCollBodyMeshShape::GetProperty(int32_t code, SCollProperty* p) {
    if (p == nullptr) return 0;
    switch (code) {
        case 0:
            // Mesh bodies store no type and count as type 0, so TestType0 and TestMeshType0
            // include them.
            p->value = 0;
            return 1;
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
            return HitProperty(code, p, m_HitFlag, m_HitCentre, m_HitRadius, m_LastAttack);
        case 7:
            p->pointer = m_Mesh;
            return 1;
        case 8:
            // Hands out the live transform, not a copy, so TestMeshOf sees the current placement;
            // the pointer is good only while the shape exists.
            p->pointer = &m_Transform;
            return 1;
        default:
            return 0;
    }
}

// Gives each class its own four factories, since a static factory in the base could not name the
// class to construct. All of them end in CreateAt, which refuses a null mesh or a block that
// CollMeshRelocate rejects, so the tests can use m_Mesh without a null check. Running out of
// memory also gives null.
#define COLL_BODY_MESH_CREATORS(T)                                                                          \
    T* T::Create(SCollMesh* mesh, size_t size) { return CreateAt(mesh, size, nullptr, nullptr); }           \
    T* T::CreateAt(SCollMesh* mesh, size_t size, const xgVec3* position, const int32_t* angles) {           \
        if (mesh == nullptr || CollMeshRelocate(mesh, size) == 0) return nullptr;                           \
        return new (std::nothrow) T(mesh, position, angles);                                                \
    }                                                                                                       \
    T* T::CreateByItem(int32_t bank, int32_t item) { return CreateByItemAt(bank, item, nullptr, nullptr); } \
    T* T::CreateByItemAt(int32_t bank, int32_t item, const xgVec3* position, const int32_t* angles) {       \
        SCollMesh* mesh = nullptr;                                                                          \
        size_t size = 0;                                                                                    \
        if (!ItemData(bank, item, &mesh, &size)) return nullptr;                                            \
        return CreateAt(mesh, size, position, angles);                                                      \
    }

COLL_BODY_MESH_CREATORS(CCollBodyShape2)
COLL_BODY_MESH_CREATORS(CCollBodyShape3)

int32_t CCollBodyShape2::TestSphere(const xgVec3* point, float radius, const SCollQuery* query) {
    if (point == nullptr) return Record(0, g_CollOrigin, 0.0f, query);
    const int32_t result = CollMeshSphere(point, radius, m_Mesh, &m_Transform);
    xgVec3 centre = g_CollOrigin;
    float r = 0.0f;
    // The record gets this body's own bounding sphere, where CCollBodyShape3 stores the attacking
    // sphere.
    if (result) OwnBounds(&centre, &r);
    return Record(result, centre, r, query);
}

int32_t CCollBodyShape2::TestMesh(const SCollMesh* mesh, SCollTransform* transform, const SCollQuery* query) {
    if (mesh == nullptr) return Record(0, g_CollOrigin, 0.0f, query);
    xgVec3 c = g_CollOrigin;
    float r = 0.0f;
    // The attacking mesh is reduced to its bounding sphere before it meets this body's mesh, so a
    // hit can count where only that sphere reaches the body. A bar 10 long needs a radius of at
    // least 5, so a body 4 to the side of its middle can already be hit.
    CollMeshGetBoundingSphere(mesh, transform, &c, &r);
    const int32_t result = CollMeshSphere(&c, r, m_Mesh, &m_Transform);
    xgVec3 centre = g_CollOrigin;
    float own = 0.0f;
    if (result) OwnBounds(&centre, &own);
    return Record(result, centre, own, query);
}

int32_t CCollBodyShape3::TestSphere(const xgVec3* point, float radius, const SCollQuery* query) {
    if (point == nullptr) return Record(0, g_CollOrigin, 0.0f, query);
    // This class tests through CollMeshSphereBounds instead of CollMeshSphere, and stores the
    // attacking sphere rather than its own bounds.
    const int32_t result = CollMeshSphereBounds(m_Mesh, &m_Transform, point, radius);
    return Record(result, *point, radius, query);
}

int32_t CCollBodyShape3::TestMesh(const SCollMesh* mesh, SCollTransform* transform, const SCollQuery* query) {
    if (mesh == nullptr) return Record(0, g_CollOrigin, 0.0f, query);
    xgVec3 c = g_CollOrigin;
    float r = 0.0f;
    // The reverse of CCollBodyShape2: here the body's own mesh is reduced to its bounding sphere
    // and the attacking mesh is tested as it is. The record then describes the attacker's bounds.
    OwnBounds(&c, &r);
    const int32_t result = CollMeshSphere(&c, r, mesh, transform);
    xgVec3 centre = g_CollOrigin;
    float given = 0.0f;
    if (result) CollMeshGetBoundingSphere(mesh, transform, &centre, &given);
    return Record(result, centre, given, query);
}
