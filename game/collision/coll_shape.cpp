/*
 * Keeps a position and rotation together with the world and inverse matrices made from them, and
 * puts three primitive solids on top. Changing a transform only stores values and marks the
 * matrices stale; Update rebuilds them, and the shape constructors and movers call it at once.
 * Shapes hand each query to the Coll functions with their dimensions and transform. Coarse ray
 * tests pass a null hit record, so only an exact test that hits changes the shape's own.
 */
#include "game/collision/coll_shape.h"

#include <cstring>

#include "game/collision/coll_prim.h"
#include "game/collision/coll_vec.h"
#include "graphics/xgld_math.h"

using namespace coll;

const xgVec3 g_CollOrigin{0.0f, 0.0f, 0.0f, 1.0f};
const xgVec3 g_CollUnitX{1.0f, 0.0f, 0.0f, 1.0f};
const xgVec3 g_CollUnitY{0.0f, 1.0f, 0.0f, 1.0f};
const xgVec3 g_CollUnitZ{0.0f, 0.0f, 1.0f, 1.0f};

namespace {

constexpr xgQuat kIdentityQuat{0.0f, 0.0f, 0.0f, 1.0f};

// Translation goes in before rotation, giving world = T R: a local point is turned first and then
// moved, so the position itself is never rotated. The inverse comes last because it is computed
// from the finished world matrix.
void Rebuild(SCollTransform* t) {
    xgMatrixUnit(&t->world);
    xgMatrixTranslate(&t->world, &t->world, &t->position);
    xgMatrix rotation;
    xgQuatToMatrix(&rotation, &t->rotation);
    xggldMatMultiply(t->world.m, t->world.m, rotation.m);
    xggldMatInverse(t->inverse.m, t->world.m);
}

void QuatOfAngles(xgQuat* q, const int32_t* angles) {
    xgAngle3 a{angles[0], angles[1], angles[2], 0};
    xgAnglesToQuat(q, &a);
}

}  // namespace

void SCollTransform::Init() {
    std::memset(this, 0, sizeof(*this));
    position = g_CollOrigin;
    rotation = kIdentityQuat;
    flags = COLL_XF_REBUILD;
}

void SCollTransform::InitFrom(const xgVec3* p, const xgQuat* q) {
    // Clearing comes first, so p and q must not point into this same record: they would be read
    // back as zeros.
    std::memset(this, 0, sizeof(*this));
    if (p != nullptr) position = *p;
    if (q != nullptr) rotation = *q;
    flags = COLL_XF_REBUILD;
}

void SCollTransform::InitFromAngles(const xgVec3* p, const int32_t* angles) {
    std::memset(this, 0, sizeof(*this));
    if (p != nullptr) position = *p;
    if (angles != nullptr) QuatOfAngles(&rotation, angles);
    flags = COLL_XF_REBUILD;
}

void SCollTransform::InitAt(const xgVec3* p) {
    std::memset(this, 0, sizeof(*this));
    if (p != nullptr) position = *p;
    rotation = kIdentityQuat;
    flags = COLL_XF_REBUILD;
}

void SCollTransform::Set(const xgVec3* p, const xgQuat* q) {
    if (p != nullptr) position = *p;
    if (q != nullptr) rotation = *q;
    flags = COLL_XF_REBUILD;
}

void SCollTransform::SetAngles(const xgVec3* p, const int32_t* angles) {
    if (p != nullptr) position = *p;
    if (angles != nullptr) QuatOfAngles(&rotation, angles);
    flags = COLL_XF_REBUILD;
}

int SCollTransform::Update() {
    // Current outranks the other two bits: with 1 set, the matrices are returned as they stand
    // even if 2 or 4 is set too. Code that writes position or rotation directly must therefore set
    // flag 2 and drop flag 1.
    if (flags & COLL_XF_CURRENT) return 1;
    if (flags & COLL_XF_REBUILD) {
        Rebuild(this);
        flags = (flags & ~COLL_XF_REBUILD) | COLL_XF_CURRENT;
        return 1;
    }
    if (flags & COLL_XF_ALWAYS) {
        Rebuild(this);
        return 1;
    }
    xgMatrixIdentity(&world);
    xgMatrixIdentity(&inverse);
    return 0;
}

void SCollRay::FromPoints(const xgVec3* a, const xgVec3* b) {
    // The ray leads away from b, not toward it: a at (0, 0, 5) and b at (0, 0, 0) give the
    // direction (0, 0, 1).
    origin = *a;
    direction = Normalize(Sub(*a, *b));
}

float PointDistance(const xgVec3* a, const xgVec3* b) {
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double PointDistanceSq(const xgVec3* a, const xgVec3* b) {
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return double(dx) * double(dx) + double(dy) * double(dy) + double(dz) * double(dz);
}

// The squared distance is the squared length of v less its squared part along the line. For p (3,
// 4, 0), origin (0, 0, 0) and direction (2, 0, 0), t is 3, e is 25 - 9 = 16, and the result is 4
// with the foot at (3, 0, 0).
float PointRayDistance(const xgVec3* p, const xgVec3* origin, const xgVec3* direction, xgVec3* foot) {
    const xgVec3 n = Normalize(*direction);
    const xgVec3 v = Sub(*p, *origin);
    const float t = Dot(v, n);
    const float e = Dot(v, v) - t * t;
    if (foot != nullptr) *foot = Along(*origin, n, t);
    // Rounding can push e slightly below zero for a point on the line; the threshold keeps that
    // from the square root. Distances up to about 0.1 therefore come back as 0.
    return e > 0.01f ? std::sqrt(e) : 0.0f;
}

// --- Shapes ---

CCollShape::CCollShape() {
    m_Transform.Init();
    m_Transform.Update();
}

CCollShape::CCollShape(const xgVec3* position, const xgQuat* rotation) {
    m_Transform.InitFrom(position, rotation);
    m_Transform.Update();
}

CCollShape::CCollShape(const xgVec3* position, const int32_t* angles) {
    m_Transform.InitFromAngles(position, angles);
    m_Transform.Update();
}

void CCollShape::SetPosition(const xgVec3* position) {
    m_Transform.Set(position, nullptr);
    m_Transform.Update();
}

void CCollShape::SetRotation(const xgQuat* rotation) {
    m_Transform.Set(nullptr, rotation);
    m_Transform.Update();
}

void CCollShape::SetAngles(const int32_t* angles) {
    m_Transform.SetAngles(nullptr, angles);
    m_Transform.Update();
}

void CCollShape::GetAngles(int32_t* out) const {
    xgAngle3 a;
    xgQuatToAngles(&a, &m_Transform.rotation);
    out[0] = a.x;
    out[1] = a.y;
    out[2] = a.z;
}

void CCollShape::BoundingCentre(xgVec3* centre) {
    if (m_Transform.Update()) {
        xgMatrixTransformPoint(centre, &m_Transform.world, &g_CollOrigin);
    } else {
        *centre = g_CollOrigin;
    }
}

CCollSphere::CCollSphere(float radius) : m_Radius(radius) {}
CCollSphere::CCollSphere(float radius, const xgVec3* position, const xgQuat* rotation)
    : CCollShape(position, rotation), m_Radius(radius) {}
CCollSphere::CCollSphere(float radius, const xgVec3* position, const int32_t* angles)
    : CCollShape(position, angles), m_Radius(radius) {}

int CCollSphere::GetBoundingSphere(xgVec3* centre, float* radius) {
    BoundingCentre(centre);
    *radius = m_Radius;
    return 1;
}
int CCollSphere::RayTestBounds(const SCollRay* ray) { return CollRaySphere(ray, m_Radius, &m_Transform, nullptr); }
int CCollSphere::OverlapSphere(const xgVec3* centre, float radius) {
    return CollSphereSphere(centre, radius, m_Radius, &m_Transform);
}
int CCollSphere::RayTest(const SCollRay* ray) { return CollRaySphere(ray, m_Radius, &m_Transform, &m_Hit); }

// The sphere has to reach the rim of a cap, so the radius is the hypotenuse of half the length and
// the larger radius: length 6 with radii 4 and 2 gives sqrt(9 + 16) = 5.
float CCollCylinder::BoundingRadius(float length, float radius1, float radius2) {
    const float half = length * 0.5f;
    const float r = radius1 > radius2 ? radius1 : radius2;
    return std::sqrt(half * half + r * r);
}

CCollCylinder::CCollCylinder(float length, float radius1, float radius2)
    : m_Length(length),
      m_Radius1(radius1),
      m_Radius2(radius2),
      m_BoundingRadius(BoundingRadius(length, radius1, radius2)) {}
CCollCylinder::CCollCylinder(float length, float radius1, float radius2, const xgVec3* position, const xgQuat* rotation)
    : CCollShape(position, rotation),
      m_Length(length),
      m_Radius1(radius1),
      m_Radius2(radius2),
      m_BoundingRadius(BoundingRadius(length, radius1, radius2)) {}
CCollCylinder::CCollCylinder(float length, float radius1, float radius2, const xgVec3* position, const int32_t* angles)
    : CCollShape(position, angles),
      m_Length(length),
      m_Radius1(radius1),
      m_Radius2(radius2),
      m_BoundingRadius(BoundingRadius(length, radius1, radius2)) {}

// The radius is computed from the current dimensions, while RayTestBounds and OverlapSphere use
// the m_BoundingRadius filled in by the constructors. Code that changes the length or a radius
// later must store a new m_BoundingRadius too.
int CCollCylinder::GetBoundingSphere(xgVec3* centre, float* radius) {
    BoundingCentre(centre);
    *radius = BoundingRadius(m_Length, m_Radius1, m_Radius2);
    return 1;
}
int CCollCylinder::RayTestBounds(const SCollRay* ray) {
    return CollRaySphere(ray, m_BoundingRadius, &m_Transform, nullptr);
}
int CCollCylinder::OverlapSphere(const xgVec3* centre, float radius) {
    return CollSphereSphere(centre, radius, m_BoundingRadius, &m_Transform);
}
int CCollCylinder::RayTest(const SCollRay* ray) {
    return CollRayCylinderY(ray, m_Length, m_Radius1, m_Radius2, &m_Transform, &m_Hit);
}

// Half the length reaches a cap centre and the radius goes on to the tip, so length 4 and radius 1
// give 3.
CCollCapsule::CCollCapsule(float length, float radius)
    : m_Length(length), m_Radius(radius), m_BoundingRadius(length * 0.5f + radius) {}
CCollCapsule::CCollCapsule(float length, float radius, const xgVec3* position, const xgQuat* rotation)
    : CCollShape(position, rotation), m_Length(length), m_Radius(radius), m_BoundingRadius(length * 0.5f + radius) {}
CCollCapsule::CCollCapsule(float length, float radius, const xgVec3* position, const int32_t* angles)
    : CCollShape(position, angles), m_Length(length), m_Radius(radius), m_BoundingRadius(length * 0.5f + radius) {}

int CCollCapsule::GetBoundingSphere(xgVec3* centre, float* radius) {
    BoundingCentre(centre);
    *radius = m_Length * 0.5f + m_Radius;
    return 1;
}
int CCollCapsule::RayTestBounds(const SCollRay* ray) {
    return CollRaySphere(ray, m_BoundingRadius, &m_Transform, nullptr);
}
// Only the bounding sphere is judged, so 1 can be returned for a sphere that clears the capsule
// itself, for instance one beside the middle of a long thin capsule.
int CCollCapsule::OverlapSphere(const xgVec3* centre, float radius) {
    return CollSphereSphere(centre, radius, m_BoundingRadius, &m_Transform);
}
int CCollCapsule::RayTest(const SCollRay* ray) {
    return CollRayCapsuleY(ray, m_Length, m_Radius, &m_Transform, &m_Hit);
}
