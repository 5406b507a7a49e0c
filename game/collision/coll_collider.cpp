/*
 * Reads and moves shot-world colliders by translating typed calls into numbered property requests
 * and unpacking the answers. A read builds a cleared SCollProperty on the stack, adds any index or
 * destination pointer, asks the target through GetProperty and copies a result out only after a
 * nonzero answer. Moves and the ray statistics go through SetProperty in the same way. The number
 * is the only link between a wrapper and the target's handler, so both sides must agree on it and
 * on which words carry the data. The one thing kept between calls is the flag that limits the
 * list's out-of-memory message.
 */
#include "game/collision/coll_collider.h"

#include "game/util/game_math.h"

// The flag is shared by every CCollList whatever its element type, because this function is not
// part of the template. After the first message, later refusals show only in Append's 0.
void CollListGrowFailed() {
    static bool s_Printed = false;
    if (s_Printed) return;
    s_Printed = true;
    KoPrintError("CCollList: out of memory, element refused\n");
}

namespace {

// The null check sits here so that the read wrappers need none of their own, and any nonzero
// answer becomes 1.
int Get(CCollShotTarget* target, int32_t code, SCollProperty* p) {
    return target != nullptr && target->GetProperty(code, p) != 0;
}

int GetInt(CCollShotTarget* target, int32_t code, int32_t* out) {
    SCollProperty p;
    CollPropertyClear(&p);
    if (!Get(target, code, &p)) return 0;
    if (out != nullptr) *out = p.value;
    return 1;
}

// The index goes in through value, the same word in which integer answers come back, so a target
// has to read it before it writes its answer.
int GetIndexed(CCollShotTarget* target, int32_t code, int32_t index, SCollProperty* p) {
    CollPropertyClear(p);
    p->value = index;
    return Get(target, code, p);
}

int GetIndexedVector(CCollShotTarget* target, int32_t code, int32_t index, xgVec3* out) {
    SCollProperty p;
    if (!GetIndexed(target, code, index, &p)) return 0;
    if (out != nullptr) *out = p.vector;
    return 1;
}

int GetIndexedInt(CCollShotTarget* target, int32_t code, int32_t index, int32_t* out) {
    SCollProperty p;
    if (!GetIndexed(target, code, index, &p)) return 0;
    if (out != nullptr) *out = p.value;
    return 1;
}

}  // namespace

int CCollider::GetId(CCollShotTarget* t, int32_t* id) { return GetInt(t, 0, id); }
int CCollider::HasHits(CCollShotTarget* t, int32_t* has) { return GetInt(t, 2, has); }
int CCollider::GetHitCount(CCollShotTarget* t, int32_t* count) { return GetInt(t, 3, count); }
int CCollider::GetHitPosition(CCollShotTarget* t, int32_t i, xgVec3* out) { return GetIndexedVector(t, 5, i, out); }
int CCollider::GetHitNormal(CCollShotTarget* t, int32_t i, xgVec3* out) { return GetIndexedVector(t, 6, i, out); }
int CCollider::GetHitPart(CCollShotTarget* t, int32_t i, int32_t* out) { return GetIndexedInt(t, 7, i, out); }
int CCollider::GetHitTriangle(CCollShotTarget* t, int32_t i, int32_t* out) { return GetIndexedInt(t, 8, i, out); }

// One request per wanted corner: value holds the hit index and value2 the corner, 0 to 2. A
// refusal at corner 1 returns 0 with v0 already filled.
int CCollider::GetHitVertices(CCollShotTarget* t, int32_t index, xgVec3* v0, xgVec3* v1, xgVec3* v2) {
    xgVec3* outs[3] = {v0, v1, v2};
    for (int32_t k = 0; k < 3; ++k) {
        if (outs[k] == nullptr) continue;
        SCollProperty p;
        CollPropertyClear(&p);
        p.value = index;
        p.value2 = k;
        if (!Get(t, 9, &p)) return 0;
        *outs[k] = p.vector;
    }
    return 1;
}

int CCollider::GetHitAttr(CCollShotTarget* t, int32_t i, int32_t* out) { return GetIndexedInt(t, 10, i, out); }
int CCollider::GetHitAttrFlag(CCollShotTarget* t, int32_t i, int32_t* out) { return GetIndexedInt(t, 11, i, out); }

int CCollider::GetHitSphere(CCollShotTarget* t, int32_t index, xgVec3* centre, float* radius) {
    SCollProperty p;
    if (!GetIndexed(t, 12, index, &p)) return 0;
    if (centre != nullptr) *centre = p.vector;
    // The radius comes back as float bits in the word that carried the index in.
    if (radius != nullptr) *radius = CollBitsFloat(p.value);
    return 1;
}

int CCollider::GetHitValue(CCollShotTarget* t, int32_t index, float* out) {
    SCollProperty p;
    if (!GetIndexed(t, 13, index, &p)) return 0;
    if (out != nullptr) *out = CollBitsFloat(p.value);
    return 1;
}

int CCollider::GetHitId(CCollShotTarget* t, int32_t index, uint32_t* out) {
    SCollProperty p;
    if (!GetIndexed(t, 14, index, &p)) return 0;
    if (out != nullptr) *out = static_cast<uint32_t>(p.value);
    return 1;
}

// The target fills a local copy through pointer2, so a refusal leaves *out as it was. The copy
// starts uninitialised, so a target must write the whole record before it answers nonzero.
int CCollider::GetHitRecord(CCollShotTarget* t, SShotRecord* out, int32_t index) {
    if (out == nullptr) return 0;
    SShotRecord copy;
    SCollProperty p;
    CollPropertyClear(&p);
    p.value = index;
    p.pointer2 = &copy;
    if (!Get(t, 15, &p)) return 0;
    *out = copy;
    return 1;
}

int CCollider::GetHitRay(CCollShotTarget* t, SCollRay* out, int32_t index) {
    if (out == nullptr) return 0;
    SCollRay copy;
    SCollProperty p;
    CollPropertyClear(&p);
    p.value = index;
    p.pointer2 = &copy;
    if (!Get(t, 16, &p)) return 0;
    *out = copy;
    return 1;
}

int CCollider::GetPosition(CCollShotTarget* t, xgVec3* out) {
    SCollProperty p;
    CollPropertyClear(&p);
    if (!Get(t, 17, &p)) return 0;
    if (out != nullptr) *out = p.vector;
    return 1;
}

int CCollider::GetRotation(CCollShotTarget* t, xgQuat* out) {
    SCollProperty p;
    CollPropertyClear(&p);
    if (!Get(t, 18, &p)) return 0;
    // The quaternion travels in the four components of vector, so w is part of the rotation here
    // and not the 1 of a position.
    if (out != nullptr) *out = xgQuat{p.vector.x, p.vector.y, p.vector.z, p.vector.w};
    return 1;
}

// Angles are derived from the quaternion of code 18. They describe the same orientation as those
// given to SetAngles but need not be the same three numbers.
int CCollider::GetAngles(CCollShotTarget* t, int32_t* angles) {
    xgQuat q;
    if (!GetRotation(t, &q)) return 0;
    xgAngle3 a;
    xgQuatToAngles(&a, &q);
    if (angles != nullptr) {
        angles[0] = a.x;
        angles[1] = a.y;
        angles[2] = a.z;
    }
    return 1;
}

int CCollider::GetProp19(CCollShotTarget* t, int32_t* out) { return GetInt(t, 19, out); }
int CCollider::GetPartCount(CCollShotTarget* t, int32_t* out) { return GetInt(t, 20, out); }
int CCollider::GetTriangleCount(CCollShotTarget* t, int32_t* out) { return GetInt(t, 21, out); }
int CCollider::GetProp22(CCollShotTarget* t, int32_t* out) { return GetInt(t, 22, out); }

int CCollider::GetRayStats(CCollShotTarget* t, const SCollRay* ray, int32_t* parts, int32_t* triangles) {
    if (t == nullptr || ray == nullptr) return 0;
    SCollProperty p;
    CollPropertyClear(&p);
    p.pointer = const_cast<SCollRay*>(ray);
    // The request goes through SetProperty although it reads, because the ray is an input. The
    // counts come back in value and value2.
    if (!t->SetProperty(5, &p)) return 0;
    if (parts != nullptr) *parts = p.value;
    if (triangles != nullptr) *triangles = p.value2;
    return 1;
}

int CCollider::SetPosition(CCollShotTarget* t, const xgVec3* position) {
    if (t == nullptr || position == nullptr) return 0;
    SCollProperty p;
    CollPropertyClear(&p);
    p.vector = *position;
    return t->SetProperty(3, &p) != 0;
}

int CCollider::SetRotation(CCollShotTarget* t, const xgQuat* rotation) {
    if (t == nullptr || rotation == nullptr) return 0;
    SCollProperty p;
    CollPropertyClear(&p);
    p.vector = xgVec3{rotation->x, rotation->y, rotation->z, rotation->w};
    return t->SetProperty(4, &p) != 0;
}

int CCollider::SetAngles(CCollShotTarget* t, const int32_t* angles) {
    if (angles == nullptr) return 0;
    // For example 70000 becomes 4464 and -70000 becomes -4464.
    const int32_t reduced[3] = {CollReduceAngle(angles[0]), CollReduceAngle(angles[1]), CollReduceAngle(angles[2])};
    xgQuat q;
    QuatFromAngles(&q, reduced);
    return SetRotation(t, &q);
}

int CCollider::SetMatrix(CCollShotTarget* t, const xgMatrix* matrix) {
    if (matrix == nullptr) return 0;
    xgVec3 position{0.0f, 0.0f, 0.0f, 1.0f};
    xgMatrixGetTranslation(&position, matrix);
    if (!SetPosition(t, &position)) return 0;
    xgQuat q;
    xgMatrixToQuat(&q, matrix);
    // If the rotation is refused, the result is 0 but the position set above stays.
    return SetRotation(t, &q);
}
