/*
 * Puts collision meshes and primitive shapes behind one shot-target interface that is queried with
 * rays and read through numbered properties. A ray test on a mesh target only answers its caller;
 * a hit becomes a stored contact when it is handed to SetProperty code 0, can then be read through
 * GetProperty, and goes with code 2. Mesh targets work from a shared mesh pointer and a transform,
 * and their setters refresh a cached bounding sphere. Primitive targets pass the geometry on to
 * the shape embedded in the derived class and keep just a flag and one shot record.
 */
#include "game/collision/coll_shot_target.h"

#include <cstdlib>
#include <cstring>

#include "game/app_task_system.h"
#include "game/util/game_math.h"
#include "game/bank/data_bank.h"

namespace {

// Turns a part number from outside into a pointer, or null when it is out of range: with partCount
// 3, both -1 and 3 give null, so callers need a single test.
const SCollMeshPart* PartOf(const SCollMesh* mesh, int32_t part) {
    if (mesh == nullptr || part < 0 || part >= mesh->partCount) return nullptr;
    return mesh->Part(part);
}

}  // namespace

// --- Mesh targets ---

CCollMesh::CCollMesh(SCollMesh* mesh) : m_Contacts(32) {
    m_Key = static_cast<uint32_t>(AppNewObjectId());
    m_Mesh = mesh;
    m_Transform.Init();
    m_GroupId = 0;
    // Comes last because the sphere is worked out from m_Mesh and m_Transform, which must both be
    // set by then.
    RefreshBounds();
}

// A null mesh is refused here, so a target made through Create has one. The stage shapes' Prepare
// accepts null instead.
bool CCollMesh::Prepare(SCollMesh* mesh, size_t size) { return mesh != nullptr && CollMeshRelocate(mesh, size) != 0; }

// Fills mesh and size only when the item has data, and leaves both alone otherwise. The const is
// cast away because relocation writes into the block. The target later keeps this pointer and not
// a copy, so the memory must outlive it.
bool CCollMesh::ItemData(int32_t bank, int32_t item, SCollMesh** mesh, size_t* size) {
    XgHandle* entry = CDataBank::GetEntry(bank, item);
    if (entry == nullptr) return false;
    const void* data = CBankData::GetData(entry);
    if (data == nullptr) return false;
    *mesh = static_cast<SCollMesh*>(const_cast<void*>(data));
    *size = CBankData::GetDataSize(entry);
    return true;
}

// Relocation runs before the allocation, so a null result caused by lack of memory still leaves
// the block relocated.
CCollMesh* CCollMesh::Create(SCollMesh* mesh, size_t size) {
    if (!Prepare(mesh, size)) return nullptr;
    return new (std::nothrow) CCollMesh(mesh);
}

CCollMesh* CCollMesh::CreateByItem(int32_t bank, int32_t item) {
    SCollMesh* mesh = nullptr;
    size_t size = 0;
    if (!ItemData(bank, item, &mesh, &size)) return nullptr;
    return Create(mesh, size);
}

// Repeats the base factory because a static function builds one fixed class: going through
// CCollMesh::Create would give a target that reports the first triangle and not the nearest.
CCollNode* CCollNode::Create(SCollMesh* mesh, size_t size) {
    if (!Prepare(mesh, size)) return nullptr;
    return new (std::nothrow) CCollNode(mesh);
}

CCollNode* CCollNode::CreateByItem(int32_t bank, int32_t item) {
    SCollMesh* mesh = nullptr;
    size_t size = 0;
    if (!ItemData(bank, item, &mesh, &size)) return nullptr;
    return Create(mesh, size);
}

// The object frees itself, so it must come from new and no pointer to it may be used afterwards.
// m_Mesh is a plain pointer and its data is not freed.
int32_t CCollMesh::Detach() {
    delete this;
    return 0;
}

// Has to run after each change of the transform. A write through GetPositionPtr, GetRotationPtr or
// GetTransform does not come through here, so the cached sphere then keeps its old place until the
// next setter.
void CCollMesh::RefreshBounds() { CollMeshGetBoundingSphere(m_Mesh, &m_Transform, &m_BoundCentre, &m_BoundRadius); }

void CCollMesh::HitToWorld(SCollHit* hit) {
    if (!m_Transform.Update()) return;
    // The inputs are copied because the results go back into the same record; otherwise a
    // transform could read components it had already overwritten. The normal takes the vector
    // transform, since a direction must not pick up the translation. The radius is left as the
    // mesh gives it.
    const xgVec3 point = hit->point, centre = hit->centre, normal = hit->normal;
    xgMatrixTransformPoint(&hit->point, &m_Transform.world, &point);
    xgMatrixTransformPoint(&hit->centre, &m_Transform.world, &centre);
    xgMatrixTransformVector(&hit->normal, &m_Transform.world, &normal);
}

int32_t CCollMesh::RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) {
    if (ray == nullptr || shot == nullptr) return 0;
    // The test writes to a local record, so the caller's hit changes only on success. A miss, or a
    // test mode such as 2, returns 0 and leaves it as it was.
    SCollHit local;
    int result;
    if (shot->testMode == 0) {
        result = CollMeshRayFirst(ray, m_Mesh, &m_Transform, &local);
    } else if (shot->testMode == 1) {
        result = CollMeshRayBackFirst(ray, m_Mesh, &m_Transform, &local);
    } else {
        return 0;
    }
    if (!result) return 0;
    if (hit != nullptr) {
        *hit = local;
        HitToWorld(hit);
    }
    return 1;
}

// Follows the base version step by step; just the two mesh queries differ, asking for the nearest
// triangle where the base takes the first.
int32_t CCollNode::RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) {
    if (ray == nullptr || shot == nullptr) return 0;
    SCollHit local;
    int result;
    if (shot->testMode == 0) {
        result = CollMeshRayNearest(ray, m_Mesh, &m_Transform, &local);
    } else if (shot->testMode == 1) {
        result = CollMeshRayBackNearest(ray, m_Mesh, &m_Transform, &local);
    } else {
        return 0;
    }
    if (!result) return 0;
    if (hit != nullptr) {
        *hit = local;
        HitToWorld(hit);
    }
    return 1;
}

// Works from the mesh and the current transform, not from the sphere cached by RefreshBounds. The
// && also folds the answer to 0 or 1.
int32_t CCollMesh::RayTestBounds(const SCollRay* ray) {
    return ray != nullptr && CollMeshRayBounds(m_Mesh, &m_Transform, ray);
}

int32_t CCollMesh::OverlapSphere(const xgVec3* centre, float radius) {
    return centre != nullptr && CollMeshSphereBounds(m_Mesh, &m_Transform, centre, radius);
}

int CCollMesh::SetPosition(const xgVec3* position) {
    if (position == nullptr) return 0;
    m_Transform.position = *position;
    // The flags are assigned, not or-ed, so setting them on a COLL_XF_ALWAYS transform would drop
    // that bit and leave it with a single rebuild.
    if (!(m_Transform.flags & COLL_XF_ALWAYS)) m_Transform.flags = COLL_XF_REBUILD;
    RefreshBounds();
    return 1;
}

int CCollMesh::SetPositionXYZ(float x, float y, float z) {
    // Starts from the current position so that w keeps its value.
    xgVec3 p = m_Transform.position;
    p.x = x;
    p.y = y;
    p.z = z;
    return SetPosition(&p);
}

int CCollMesh::SetRotation(const xgQuat* rotation) {
    if (rotation == nullptr) return 0;
    m_Transform.rotation = *rotation;
    if (!(m_Transform.flags & COLL_XF_ALWAYS)) m_Transform.flags = COLL_XF_REBUILD;
    // The mesh's sphere need not be centred on the mesh origin, so turning the mesh can move the
    // world centre too.
    RefreshBounds();
    return 1;
}

int CCollMesh::SetAngles(const int32_t* angles) {
    if (angles == nullptr) return 0;
    // For example 70000 becomes 4464 and -70000 becomes -4464 before the quaternion is built.
    const int32_t reduced[3] = {CollReduceAngle(angles[0]), CollReduceAngle(angles[1]), CollReduceAngle(angles[2])};
    xgQuat q;
    QuatFromAngles(&q, reduced);
    return SetRotation(&q);
}

// angles must have room for three values and may not be null. They are worked out from the stored
// quaternion, so a triple given to SetAngles can come back as another triple for the same turn.
void CCollMesh::GetAngles(int32_t* angles) const {
    xgAngle3 a;
    xgQuatToAngles(&a, &m_Transform.rotation);
    angles[0] = a.x;
    angles[1] = a.y;
    angles[2] = a.z;
}

// Contact 0 is the oldest since the last clear. The result says whether a contact exists, and out
// may be null when that is all the caller wants.
int CCollMesh::GetFirstHitPosition(xgVec3* out) const {
    if (m_Contacts.Count() == 0) return 0;
    if (out != nullptr) *out = m_Contacts[0].hit.point;
    return 1;
}

int CCollMesh::GetFirstHitNormal(xgVec3* out) const {
    if (m_Contacts.Count() == 0) return 0;
    if (out != nullptr) *out = m_Contacts[0].hit.normal;
    return 1;
}

// Returns the low byte, so 0x0812 gives 0x12. A 0 can mean no contact or an attribute whose low
// byte is 0; HasHits tells them apart.
int32_t CCollMesh::GetFirstHitAttr() const {
    if (m_Contacts.Count() == 0) return 0;
    return m_Contacts[0].hit.attribute & 0xFF;
}

int32_t CCollMesh::SetProperty(int32_t code, SCollProperty* p) {
    switch (code) {
        case 0: {
            if (p == nullptr) return 0;
            SCollContact contact;
            // Either record may be absent, and the absent one must read as zero because the
            // GetFirstHit functions do not look at the contact's flags.
            std::memset(&contact, 0, sizeof contact);
            // Each record is copied in only when its pointer is set, and its flag bit records
            // that. GetProperty later refuses questions about a record whose bit is missing.
            if (p->pointer != nullptr) {
                contact.flags |= COLL_CONTACT_SHOT;
                contact.shot = *static_cast<const SShotRecord*>(p->pointer);
            }
            if (p->pointer2 != nullptr) {
                contact.flags |= COLL_CONTACT_HIT;
                contact.hit = *static_cast<const SCollHit*>(p->pointer2);
            }
            // Passes on the list's answer, so a contact that could not be stored is reported as
            // not accepted.
            return m_Contacts.Append(contact);
        }
        case 1:
            return 1;
        // Contacts pile up with each code 0 until this drops them all.
        case 2:
            m_Contacts.Clear();
            return 1;
        case 3:
            if (p == nullptr) return 0;
            m_Transform.position = p->vector;
            // Set whatever the flags were, so unlike SetPosition this also takes a transform out
            // of COLL_XF_ALWAYS. Code 4 does the same.
            m_Transform.flags = COLL_XF_REBUILD;
            RefreshBounds();
            return 1;
        // The vector carries the quaternion as x, y, z, w, in the order GetProperty code 18 gives
        // it out.
        case 4:
            if (p == nullptr) return 0;
            m_Transform.rotation = xgQuat{p->vector.x, p->vector.y, p->vector.z, p->vector.w};
            m_Transform.flags = COLL_XF_REBUILD;
            RefreshBounds();
            return 1;
        // The ray comes in through pointer and the part and triangle counts go back in value and
        // value2. No contact is added.
        case 5: {
            if (p == nullptr || p->pointer == nullptr) return 0;
            int32_t parts = 0, triangles = 0;
            CollMeshRayCount(static_cast<const SCollRay*>(p->pointer), m_Mesh, &m_Transform, &parts, &triangles);
            p->value = parts;
            p->value2 = triangles;
            return 1;
        }
        default:
            return 0;
    }
}

// Code 5 alone is answered here, with the bounds count in place of the base's ray count; the rest
// goes to the base.
int32_t CCollNode::SetProperty(int32_t code, SCollProperty* p) {
    if (code != 5) return CCollMesh::SetProperty(code, p);
    if (p == nullptr || p->pointer == nullptr) return 0;
    int32_t parts = 0, triangles = 0;
    CollMeshRayBoundsCount(static_cast<const SCollRay*>(p->pointer), m_Mesh, &m_Transform, &parts, &triangles);
    p->value = parts;
    p->value2 = triangles;
    return 1;
}

const SCollContact* CCollMesh::Contact(const SCollProperty* p) const {
    // A negative index turns into a huge unsigned one, -1 into 4294967295, so one comparison
    // covers both ends. The pointer leads into m_Contacts and must be used before the list
    // changes.
    const uint32_t index = static_cast<uint32_t>(p->value);
    return index < m_Contacts.Count() ? &m_Contacts[index] : nullptr;
}

// For codes 4 to 16 p->value goes in as the contact index, and several answers overwrite it.
// Asking code 7 about contact 2 may leave 5, the part, in value, so set the index again before
// each call.
int32_t CCollMesh::GetProperty(int32_t code, SCollProperty* p) {
    if (p == nullptr) return 0;
    if (code >= 4 && code <= 16) {
        const SCollContact* c = Contact(p);
        if (c == nullptr) return 0;
        // Codes 4 to 12 read the hit record and 13 to 16 the shot record. Each range is refused
        // when the contact came without that record, so zero filling is not taken for data.
        if (code <= 12 && !(c->flags & COLL_CONTACT_HIT)) return 0;
        if (code >= 13 && !(c->flags & COLL_CONTACT_SHOT)) return 0;
        switch (code) {
            case 4:
                p->value = c->hit.hit;
                return 1;
            case 5:
                p->vector = c->hit.point;
                return 1;
            case 6:
                p->vector = c->hit.normal;
                return 1;
            case 7:
                p->value = c->hit.part;
                return 1;
            case 8:
                p->value = c->hit.triangle;
                return 1;
            case 9: {
                // The contact's part and triangle come from whoever notified:
                // both and the vertex number are checked before reading.
                const SCollMeshPart* part = PartOf(m_Mesh, c->hit.part);
                if (part == nullptr || p->value2 < 0 || p->value2 > 2) return 0;
                if (c->hit.triangle < 0 || uint32_t(c->hit.triangle) >= part->triangleCount) return 0;
                const uint32_t v = part->triangles.Get()[c->hit.triangle].vertex[p->value2];
                if (v >= part->vertexCount) return 0;
                // The vertex is given as stored in the mesh; it does not go through m_Transform.
                p->vector = part->vertices.Get()[v];
                return 1;
            }
            case 10:
                p->value = c->hit.attribute & 0xFF;
                return 1;
            case 11:
                // The bit keeps its place, so the answer is 0 or 2048, not 0 or 1.
                p->value = c->hit.attribute & 0x800;
                return 1;
            case 12:
                p->vector = c->hit.centre;
                // value is an integer, so the radius travels through CollFloatBits. The reader has
                // to undo that; a plain cast to float gives a wrong number.
                p->value = CollFloatBits(c->hit.radius);
                return 1;
            case 13:
                p->value = CollFloatBits(c->shot.damage);
                return 1;
            case 14:
                p->value = static_cast<int32_t>(c->shot.shooterKey);
                return 1;
            case 15:
                if (p->pointer2 == nullptr) return 0;
                *static_cast<SShotRecord*>(p->pointer2) = c->shot;
                return 1;
            case 16:
                // The ray is handed out only for a shot flagged SHOT_PICKED; otherwise the
                // caller's ray stays untouched.
                if (p->pointer2 == nullptr || !(c->shot.flags & SHOT_PICKED)) return 0;
                *static_cast<SCollRay*>(p->pointer2) = c->shot.ray;
                return 1;
        }
        return 0;
    }
    switch (code) {
        case 0:
            p->value = m_GroupId;
            return 1;
        case 1:
            p->vector = m_BoundCentre;
            return 1;
        case 2:
            p->value = m_Contacts.Count() != 0;
            return 1;
        case 3:
            p->value = static_cast<int32_t>(m_Contacts.Count());
            return 1;
        case 17:
            p->vector = m_Transform.position;
            return 1;
        case 18: {
            const xgQuat& q = m_Transform.rotation;
            p->vector = xgVec3{q.x, q.y, q.z, q.w};
            return 1;
        }
        // Mesh targets answer 0 and primitive targets 1, which lets a caller holding only the
        // interface tell them apart.
        case 19:
            p->value = 0;
            return 1;
        case 20: {
            int32_t count = 0;
            CollMeshGetPartCount(m_Mesh, &count);
            p->value = count;
            return 1;
        }
        case 21: {
            int32_t sum = 0;
            // Parts with 12 and 30 triangles give 42. Without a mesh the loop does not start, and
            // 0 is still a valid answer.
            for (int32_t i = 0; m_Mesh != nullptr && i < m_Mesh->partCount; ++i) {
                sum += static_cast<int32_t>(m_Mesh->Part(i)->triangleCount);
            }
            p->value = sum;
            return 1;
        }
        default:
            return 0;
    }
}

// --- Primitive targets ---

void* CCollPrimTarget::operator new(size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size);
    if (p != nullptr) std::memset(p, 0, size);
    return p;
}

// Must stay paired with the malloc above, since the delete in Detach ends up here.
void CCollPrimTarget::operator delete(void* p) noexcept { std::free(p); }

CCollPrimTarget::CCollPrimTarget() {
    m_Key = static_cast<uint32_t>(AppNewObjectId());
    m_GroupId = 0;
    m_HitFlag = 0;
    // Stays null until the derived constructor's body runs, because the embedded shape is built
    // after this base. The methods below test for null for that reason.
    m_Shape = nullptr;
    std::memset(&m_LastShot, 0, sizeof m_LastShot);
}

int32_t CCollPrimTarget::Detach() {
    delete this;
    return 0;
}

int32_t CCollPrimTarget::RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) {
    if (ray == nullptr || shot == nullptr || shot->testMode != 0 || m_Shape == nullptr) return 0;
    const int result = m_Shape->RayTest(ray);
    // The shape keeps its own hit record, and it is copied out only after a hit. The target's hit
    // flag does not change here; SetProperty code 0 raises it.
    if (result && hit != nullptr) *hit = m_Shape->GetHit();
    return result;
}

int32_t CCollPrimTarget::RayTestBounds(const SCollRay* ray) {
    return ray != nullptr && m_Shape != nullptr && m_Shape->RayTestBounds(ray);
}

int32_t CCollPrimTarget::OverlapSphere(const xgVec3* centre, float radius) {
    return centre != nullptr && m_Shape != nullptr && m_Shape->OverlapSphere(centre, radius);
}

int32_t CCollPrimTarget::SetProperty(int32_t code, SCollProperty* p) {
    if (m_Shape == nullptr) return 0;
    switch (code) {
        // Unlike the mesh targets, this accepts a null property: the flag goes up and the last
        // shot reads zero. A hit record in pointer2 is not looked at.
        case 0:
            m_HitFlag = 1;
            if (p != nullptr && p->pointer != nullptr) {
                m_LastShot = *static_cast<const SShotRecord*>(p->pointer);
            } else {
                std::memset(&m_LastShot, 0, sizeof m_LastShot);
            }
            return 1;
        case 1:
            return 1;
        // Lowers the flag alone. The old shot stays in m_LastShot, which is why codes 14 to 16 of
        // GetProperty test the flag first.
        case 2:
            m_HitFlag = 0;
            return 1;
        case 3:
            if (p == nullptr) return 0;
            m_Shape->SetPosition(&p->vector);
            return 1;
        case 4: {
            if (p == nullptr) return 0;
            const xgQuat q{p->vector.x, p->vector.y, p->vector.z, p->vector.w};
            m_Shape->SetRotation(&q);
            return 1;
        }
        default:
            return 0;
    }
}

int32_t CCollPrimTarget::GetProperty(int32_t code, SCollProperty* p) {
    if (m_Shape == nullptr || p == nullptr) return 0;
    // This is the shape's own record, not one that came with a notification, so a ray test made in
    // between can have changed it.
    const SCollHit& own = m_Shape->GetHit();
    switch (code) {
        case 0:
            p->value = m_GroupId;
            return 1;
        case 1:
        case 17:
            m_Shape->GetPosition(&p->vector);
            return 1;
        case 2:
            p->value = m_HitFlag;
            return 1;
        case 3:
            // Hits are not counted: after three notifications this still gives 1.
            p->value = m_HitFlag != 0;
            return 1;
        case 4:
            if (!m_HitFlag) return 0;
            p->value = own.hit;
            return 1;
        case 5:
            p->vector = own.point;
            return 1;
        case 6:
            p->vector = own.normal;
            return 1;
        // Gives the shape's bounding sphere and needs no hit, where a mesh target answers the same
        // code from a contact.
        case 12: {
            float radius = 0.0f;
            m_Shape->GetBoundingSphere(&p->vector, &radius);
            p->value = CollFloatBits(radius);
            return 1;
        }
        case 13:
            p->value = 0;
            return 1;
        case 14:
            if (!m_HitFlag) return 0;
            p->value = static_cast<int32_t>(m_LastShot.shooterKey);
            return 1;
        case 15:
            if (!m_HitFlag || p->pointer2 == nullptr) return 0;
            *static_cast<SShotRecord*>(p->pointer2) = m_LastShot;
            return 1;
        case 16:
            if (!m_HitFlag || p->pointer2 == nullptr || !(m_LastShot.flags & SHOT_PICKED)) return 0;
            *static_cast<SCollRay*>(p->pointer2) = m_LastShot.ray;
            return 1;
        case 18: {
            xgQuat q;
            m_Shape->GetRotation(&q);
            p->vector = xgVec3{q.x, q.y, q.z, q.w};
            return 1;
        }
        case 19:
        case 22:
            p->value = 1;
            return 1;
        default:
            return 0;
    }
}

// The arguments pass through the template constructor to the matching CCollSphere constructor, so
// the last pointer's type decides between angles and a quaternion. Lack of memory gives null here
// and in the factories below.
CCollSphereShape* CCollSphereShape::Create(float radius) { return new (std::nothrow) CCollSphereShape(radius); }
CCollSphereShape* CCollSphereShape::CreateAt(float radius, const xgVec3* position, const int32_t* angles) {
    return new (std::nothrow) CCollSphereShape(radius, position, angles);
}
CCollSphereShape* CCollSphereShape::CreateAtRotation(float radius, const xgVec3* position, const xgQuat* rotation) {
    return new (std::nothrow) CCollSphereShape(radius, position, rotation);
}

CCollCylinderShape* CCollCylinderShape::Create(float length, float r1, float r2) {
    return new (std::nothrow) CCollCylinderShape(length, r1, r2);
}
CCollCylinderShape* CCollCylinderShape::CreateAt(float length, float r1, float r2, const xgVec3* position,
                                                 const int32_t* angles) {
    return new (std::nothrow) CCollCylinderShape(length, r1, r2, position, angles);
}
CCollCylinderShape* CCollCylinderShape::CreateAtRotation(float length, float r1, float r2, const xgVec3* position,
                                                         const xgQuat* rotation) {
    return new (std::nothrow) CCollCylinderShape(length, r1, r2, position, rotation);
}

CCollCapsuleShape* CCollCapsuleShape::Create(float length, float radius) {
    return new (std::nothrow) CCollCapsuleShape(length, radius);
}
CCollCapsuleShape* CCollCapsuleShape::CreateAt(float length, float radius, const xgVec3* position,
                                               const int32_t* angles) {
    return new (std::nothrow) CCollCapsuleShape(length, radius, position, angles);
}
CCollCapsuleShape* CCollCapsuleShape::CreateAtRotation(float length, float radius, const xgVec3* position,
                                                       const xgQuat* rotation) {
    return new (std::nothrow) CCollCapsuleShape(length, radius, position, rotation);
}
