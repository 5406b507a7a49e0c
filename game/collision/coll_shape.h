#pragma once

#include <cstdint>

#include "graphics/xg_vector.h"

// Collision records and the three primitive shapes.
//
// Vectors are four floats; points carry w = 1 and only x, y, z take part in
// the geometry. Matrices are the graphics library's (column vectors,
// translation in elements 12 to 14). Every test is a plain function: it
// returns 1 (hit, overlap) or 0, writes only the caller's records, never
// allocates and never reports an error. Zero lengths and denominators are
// judged with 1e-4, squared perpendicular distances of 0.01 or less count as
// 0. Main thread only.

// Transform flag bits.
constexpr uint32_t COLL_XF_CURRENT = 1;  // world and inverse are current
constexpr uint32_t COLL_XF_REBUILD = 2;  // rebuild at the next query, then current
constexpr uint32_t COLL_XF_ALWAYS = 4;   // rebuild at every query

// Where a shape sits: position and unit quaternion, and the matrices made
// from them (world = T(position) R(rotation), inverse its inverse). A record
// that was only zero-filled has no flag and is unusable: tests then run in
// world space as if the shape sat at the origin, unrotated.
struct SCollTransform {
    uint32_t flags;
    xgVec3 position;
    xgQuat rotation;
    xgMatrix world;
    xgMatrix inverse;

    // Null inputs leave a field at its default (zero for the vectors of
    // InitFrom and InitFromAngles). Every initialiser zeroes the record first
    // and leaves flags 2.
    void Init();                                                         // origin, identity rotation
    void InitFrom(const xgVec3* position, const xgQuat* rotation);       // copies what is given
    void InitFromAngles(const xgVec3* position, const int32_t* angles);  // three angles, 65536 to a turn
    void InitAt(const xgVec3* position);                                 // identity rotation
    // Copy what is given and set the flags to exactly 2 (a flag 4 is
    // dropped): the matrices are rebuilt once, at the next Update.
    void Set(const xgVec3* position, const xgQuat* rotation);
    void SetAngles(const xgVec3* position, const int32_t* angles);
    // Makes the matrices current by the flags (1: as they are; 2: rebuild and
    // mark current; 4: rebuild, flags kept). 1 when usable; 0 with both
    // matrices set to identity when no flag is set.
    int Update();
};

// The result of a narrow test. A test writes every field on a hit and
// nothing on a miss.
struct SCollHit {
    int32_t hit;        // 1 for primitives; meshes: 1 front side, 0 back side
    int32_t attribute;  // triangle attribute (meshes); 0
    int32_t part;       // mesh part; -1
    int32_t triangle;   // triangle within the part; -1
    float radius;       // bounding radius of the shape hit
    xgVec3 centre;      // its centre
    xgVec3 point;
    xgVec3 normal;  // unit surface normal (meshes: the stored plane normal)
};

// A ray from its origin, infinite along its direction (any length).
struct SCollRay {
    xgVec3 origin;
    xgVec3 direction;

    // Origin a, direction normalize(a - b).
    void FromPoints(const xgVec3* a, const xgVec3* b);
};

// The constant points every test uses: origin (0, 0, 0, 1) and the three
// unit points (1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1).
extern const xgVec3 g_CollOrigin;
extern const xgVec3 g_CollUnitX;
extern const xgVec3 g_CollUnitY;
extern const xgVec3 g_CollUnitZ;

// Distances on x, y, z. PointDistance in single precision; PointDistanceSq
// squares and sums the single-precision differences in double.
float PointDistance(const xgVec3* a, const xgVec3* b);
double PointDistanceSq(const xgVec3* a, const xgVec3* b);
// Distance from p to the infinite line through origin along direction: n =
// normalize(direction), t = (p - origin) . n, e = |p - origin|^2 - t^2;
// sqrt(e) when e > 0.01, else 0. The foot origin + t n (t not clamped) is
// written when foot is not null.
float PointRayDistance(const xgVec3* p, const xgVec3* origin, const xgVec3* direction, xgVec3* foot);

// Base of the primitive shapes: a transform and the record of the last exact
// ray hit. Constructors initialise the transform and make it current at once;
// the hit record is left as found (shapes live in zero-filled memory or are
// reset by their owners).
class CCollShape {
public:
    CCollShape();
    CCollShape(const xgVec3* position, const xgQuat* rotation);
    CCollShape(const xgVec3* position, const int32_t* angles);
    virtual ~CCollShape() = default;

    // World centre and bounding radius; 1.
    virtual int GetBoundingSphere(xgVec3* centre, float* radius) = 0;
    // The ray meets the bounding sphere (no hit record written).
    virtual int RayTestBounds(const SCollRay* ray) = 0;
    // A sphere overlaps the bounding sphere.
    virtual int OverlapSphere(const xgVec3* centre, float radius) = 0;
    // Exact test; a hit fills the shape's own record.
    virtual int RayTest(const SCollRay* ray) = 0;

    // Move or turn and rebuild the matrices at once.
    void SetPosition(const xgVec3* position);
    void SetRotation(const xgQuat* rotation);
    void SetAngles(const int32_t* angles);

    void GetPosition(xgVec3* out) const { *out = m_Transform.position; }
    void GetRotation(xgQuat* out) const { *out = m_Transform.rotation; }
    // The rotation as three integer angles (through its matrix).
    void GetAngles(int32_t* out) const;
    const SCollHit& GetHit() const { return m_Hit; }
    void GetHitPoint(xgVec3* out) const { *out = m_Hit.point; }
    void GetHitNormal(xgVec3* out) const { *out = m_Hit.normal; }
    SCollTransform* GetTransform() { return &m_Transform; }

protected:
    // The world centre: the position through the world matrix, or the origin
    // for an unusable transform.
    void BoundingCentre(xgVec3* centre);

    SCollTransform m_Transform;
    SCollHit m_Hit;
};

class CCollSphere : public CCollShape {
public:
    explicit CCollSphere(float radius);
    CCollSphere(float radius, const xgVec3* position, const xgQuat* rotation);
    CCollSphere(float radius, const xgVec3* position, const int32_t* angles);

    int GetBoundingSphere(xgVec3* centre, float* radius) override;
    int RayTestBounds(const SCollRay* ray) override;
    int OverlapSphere(const xgVec3* centre, float radius) override;
    int RayTest(const SCollRay* ray) override;

    float m_Radius;
};

// An elliptic cylinder along local Y with flat caps: length, radius 1 along
// X, radius 2 along Z.
class CCollCylinder : public CCollShape {
public:
    CCollCylinder(float length, float radius1, float radius2);
    CCollCylinder(float length, float radius1, float radius2, const xgVec3* position, const xgQuat* rotation);
    CCollCylinder(float length, float radius1, float radius2, const xgVec3* position, const int32_t* angles);

    int GetBoundingSphere(xgVec3* centre, float* radius) override;
    int RayTestBounds(const SCollRay* ray) override;
    int OverlapSphere(const xgVec3* centre, float radius) override;
    int RayTest(const SCollRay* ray) override;

    // sqrt((length / 2)^2 + max(radius 1, radius 2)^2).
    static float BoundingRadius(float length, float radius1, float radius2);

    float m_Length;
    float m_Radius1;
    float m_Radius2;
    float m_BoundingRadius;
};

// A capsule along local Y: cap centres at +-length / 2.
class CCollCapsule : public CCollShape {
public:
    CCollCapsule(float length, float radius);
    CCollCapsule(float length, float radius, const xgVec3* position, const xgQuat* rotation);
    CCollCapsule(float length, float radius, const xgVec3* position, const int32_t* angles);

    int GetBoundingSphere(xgVec3* centre, float* radius) override;
    int RayTestBounds(const SCollRay* ray) override;
    int OverlapSphere(const xgVec3* centre, float radius) override;
    int RayTest(const SCollRay* ray) override;

    float m_Length;
    float m_Radius;
    float m_BoundingRadius;  // length x 0.5 + radius
};
