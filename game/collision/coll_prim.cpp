/*
 * Tests rays, segments and spheres against spheres, cylinders and capsules that are centred on the
 * origin of their own frame. A query first goes through the inverse matrix of the shape's
 * transform and is solved in that frame; a ray hit is carried back out through the world matrix of
 * the same transform. Cylinder and capsule rays share one quadratic for the curved side, and the
 * ends are tried only after the side has failed. A ray or segment miss leaves the caller's hit
 * record untouched, while the sphere queries give only a yes or no.
 */
#include "game/collision/coll_prim.h"

#include <cmath>
#include <initializer_list>

#include "game/collision/coll_vec.h"

using namespace coll;

namespace {

// The ray in the shape's frame; 1 when the transform is usable.
int ToLocal(const SCollRay* ray, SCollTransform* transform, xgVec3* o, xgVec3* d) {
    // Update must come before either matrix is read. Its result is handed on to WriteHit, so that
    // a ray taken in through the inverse is also carried out through the world matrix.
    const int usable = transform != nullptr ? transform->Update() : 0;
    if (usable) {
        xgMatrixTransformPoint(o, &transform->inverse, &ray->origin);
        // The direction is not normalised here, so the solvers below divide by its squared length
        // or an equivalent term.
        xgMatrixTransformVector(d, &transform->inverse, &ray->direction);
    } else {
        *o = ray->origin;
        *d = ray->direction;
        o->w = 1.0f;
    }
    return usable;
}

// Fills a hit from a local point and normal.
void WriteHit(SCollHit* hit, int usable, const SCollTransform* transform, float radius, const xgVec3& point,
              const xgVec3& normal) {
    if (hit == nullptr) return;
    hit->hit = 1;
    hit->attribute = 0;
    // These shapes have no parts or triangles, so both indices are -1.
    hit->part = -1;
    hit->triangle = -1;
    hit->radius = radius;
    if (usable) {
        xgMatrixTransformPoint(&hit->point, &transform->world, &point);
        xgMatrixTransformVector(&hit->normal, &transform->world, &normal);
        xgMatrixTransformPoint(&hit->centre, &transform->world, &g_CollOrigin);
    } else {
        hit->point = point;
        hit->point.w = 1.0f;
        hit->normal = normal;
        hit->normal.w = 1.0f;
        hit->centre = g_CollOrigin;
    }
}

// The smaller root of A t^2 + B t + C when it exists and lies ahead of the
// origin; the point is written.
bool SmallerRootAhead(float a, float b, float c, const xgVec3& o, const xgVec3& d, xgVec3* u) {
    const float disc = b * b - 4.0f * a * c;
    // The negated comparison also rejects a disc that is not a number. With a positive k, a is 0
    // only when the ray does not move across the axis, and the division below would fail.
    if (!(disc >= 0.0f) || a == 0.0f) return false;
    const float t = (-b - std::sqrt(disc)) / (2.0f * a);
    *u = Along(o, d, t);
    // The sign of this product is the sign of t. A ray starting within the infinite side surface
    // has its smaller root behind it and gets no side hit.
    return Dot(Sub(*u, o), d) >= 0.0f;
}

// Side of an elliptic cylinder or a capsule around the axis (0 x, 1 y); the
// two other components are p and q, with k weighting q.
struct AxisView {
    int axis;  // 0: X axis (side on y, z), 1: Y axis (side on x, z)
    float H(const xgVec3& v) const { return axis == 0 ? v.x : v.y; }
    float P(const xgVec3& v) const { return axis == 0 ? v.y : v.x; }
};

bool SideHit(const AxisView& view, const xgVec3& o, const xgVec3& d, float length, float rp, float k, xgVec3* u,
             xgVec3* normal) {
    const float dp = view.P(d), dq = d.z, op = view.P(o), oq = o.z;
    // Solves p^2 + k q^2 = rp^2 along the ray. With k = 1, rp = 1, o = (0, 0, 5) and d = (0, 0,
    // -1): a = 1, b = -10, c = 24, so disc = 4 and t = (10 - 2) / 2 = 4, which gives the point (0,
    // 0, 1).
    const float a = dp * dp + k * dq * dq;
    const float b = 2.0f * (dp * op + k * dq * oq);
    const float c = op * op - rp * rp + k * oq * oq;
    if (!SmallerRootAhead(a, b, c, o, d, u)) return false;
    const float half = length / 2.0f;
    const float h = view.H(*u);
    // Strictly between the ends; a point on the rim or beyond is left to the caller's end tests.
    if (!(-half < h && h < half)) return false;
    *normal = view.axis == 0 ? Normalize(V(0.0f, u->y, u->z)) : Normalize(V(u->x, 0.0f, u->z));
    return true;
}

// Radius of a sphere about the centre that holds the whole cylinder, using the larger radius:
// length 6 with radii 4 and 2 gives sqrt(9 + 16) = 5.
float CylinderRadius(float length, float r1, float r2) {
    const float half = length * 0.5f;
    const float r = r1 > r2 ? r1 : r2;
    return std::sqrt(half * half + r * r);
}

int RayCapsule(int axis, const SCollRay* ray, float length, float radius, SCollTransform* transform, SCollHit* hit) {
    xgVec3 o, d;
    const int usable = ToLocal(ray, transform, &o, &d);
    const AxisView view{axis};
    xgVec3 u, normal;
    // Reaches from the centre to the tip of either rounded end.
    const float bound = length * 0.5f + radius;
    if (SideHit(view, o, d, length, radius, 1.0f, &u, &normal)) {
        WriteHit(hit, usable, transform, bound, u, normal);
        return 1;
    }
    const float half = length / 2.0f;
    for (float sign : {1.0f, -1.0f}) {
        const xgVec3 c = axis == 0 ? V(sign * half, 0.0f, 0.0f) : V(0.0f, sign * half, 0.0f);
        const float dist = PointRayDistance(&c, &o, &d, &u);
        if (dist <= radius && Dot(Sub(u, o), d) >= 0.0f) {
            WriteHit(hit, usable, transform, bound, u, Normalize(Sub(u, c)));
            return 1;
        }
    }
    return 0;
}

}  // namespace

int CollRaySphere(const SCollRay* ray, float radius, SCollTransform* transform, SCollHit* hit) {
    xgVec3 o, d;
    const int usable = ToLocal(ray, transform, &o, &d);
    // The distance test below is made in world coordinates, before the quadratic; a null transform
    // puts the sphere at the origin.
    const xgVec3& position = transform != nullptr ? transform->position : g_CollOrigin;
    // A ray from inside (or on) the sphere never hits it.
    if (!(PointDistance(&ray->origin, &position) > radius)) return 0;
    // b leaves out the usual factor 2, so disc needs no factor 4. For o = (0, 0, 5), d = (0, 0,
    // -2) and radius 1: b = -10, a = 4, c = 24, disc = 4, t = 2.5 - 0.5 = 2, and the point is (0,
    // 0, 1).
    const float b = Dot(d, o);
    const float a = Dot(d, d);
    const float c = Dot(o, o) - radius * radius;
    const float disc = b * b - c * a;
    if (!(disc >= 0.0f)) return 0;
    const float t = -b / a - std::sqrt(disc) / a;
    // Not a number (a zero direction) misses as well.
    if (!(t >= 0.0f)) return 0;
    if (hit == nullptr) return 1;
    const xgVec3 point = Along(o, d, t);
    WriteHit(hit, usable, transform, radius, point, Normalize(point));
    // Replaces the centre from WriteHit with the position the distance test used.
    hit->centre = position;
    hit->centre.w = 1.0f;
    return 1;
}

int CollRayCylinderY(const SCollRay* ray, float length, float radiusX, float radiusZ, SCollTransform* transform,
                     SCollHit* hit) {
    if (radiusZ == 0.0f || std::isnan(radiusZ)) return 0;
    xgVec3 o, d;
    const int usable = ToLocal(ray, transform, &o, &d);
    const float bound = CylinderRadius(length, radiusX, radiusZ);
    // Squared, this weights z so that the ellipse becomes a circle of radiusX: with radii 2 and 1
    // the weight is 4, and z = 1 gives 4 = 2^2.
    const float ratio = radiusX / radiusZ;
    xgVec3 u, normal;
    // A side entry between the ends is where the ray first meets the solid, so no cap can be
    // nearer.
    if (SideHit(AxisView{1}, o, d, length, radiusX, ratio * ratio, &u, &normal)) {
        WriteHit(hit, usable, transform, bound, u, normal);
        return 1;
    }
    const float half = length / 2.0f;
    // The caps: inside when the distance from the axis is below the ellipse's
    // radius in that direction.
    auto insideCap = [&](const xgVec3& p) {
        const float rho = Length(V(p.x, 0.0f, p.z));
        // A point on the axis has no direction to divide out; h stays 1 and the point counts as
        // inside.
        float h = 1.0f;
        if (rho > 0.0f) {
            const float ex = p.x / rho * radiusX, ez = p.z / rho * radiusZ;
            h = std::sqrt(ex * ex + ez * ez);
        }
        return rho < h;
    };
    // The top cap needs a start above it and a downward ray, which also keeps the divisor from
    // being 0. From y = 5 with half = 2 and d.y = -1, t = 3.
    if (!(d.y >= 0.0f) && o.y - half > 0.0f) {
        const float t = (o.y - half) / (-d.y);
        u = Along(o, d, t);
        if (Dot(Sub(u, o), d) >= 0.0f && insideCap(u)) {
            WriteHit(hit, usable, transform, bound, u, V(0.0f, 1.0f, 0.0f));
            return 1;
        }
    }
    // Mirror case for the bottom cap: numerator and divisor are both negative, so t is positive.
    // From y = -5 with half = 2 and d.y = 1, t = -3 / -1 = 3.
    if (d.y > 0.0f && half + o.y < 0.0f) {
        const float t = (half + o.y) / (-d.y);
        u = Along(o, d, t);
        if (Dot(Sub(u, o), d) >= 0.0f && insideCap(u)) {
            WriteHit(hit, usable, transform, bound, u, V(0.0f, -1.0f, 0.0f));
            return 1;
        }
    }
    return 0;
}

int CollRayCylinderX(const SCollRay* ray, float length, float radiusY, float radiusZ, SCollTransform* transform,
                     SCollHit* hit) {
    if (radiusZ == 0.0f || std::isnan(radiusZ)) return 0;
    xgVec3 o, d;
    const int usable = ToLocal(ray, transform, &o, &d);
    const float ratio = radiusY / radiusZ;
    xgVec3 u, normal;
    // Only the curved side is tested, so a ray parallel to the X axis misses.
    if (!SideHit(AxisView{0}, o, d, length, radiusY, ratio * ratio, &u, &normal)) return 0;
    WriteHit(hit, usable, transform, CylinderRadius(length, radiusY, radiusZ), u, normal);
    return 1;
}

int CollRayCapsuleY(const SCollRay* ray, float length, float radius, SCollTransform* transform, SCollHit* hit) {
    return RayCapsule(1, ray, length, radius, transform, hit);
}

int CollRayCapsuleX(const SCollRay* ray, float length, float radius, SCollTransform* transform, SCollHit* hit) {
    return RayCapsule(0, ray, length, radius, transform, hit);
}

int CollSegmentSphere(const xgVec3* start, const xgVec3* end, const xgVec3* position, float radius, SCollHit* hit) {
    SCollRay ray;
    ray.origin = *start;
    ray.direction = Normalize(Sub(*end, *start));
    SCollTransform transform;
    transform.InitAt(position);
    // A local record supplies the hit point for the length check even when hit is null, and keeps
    // the caller's record unchanged when the sphere lies past the end.
    SCollHit local;
    if (!CollRaySphere(&ray, radius, &transform, &local)) return 0;
    // A hit exactly at the end of the segment counts.
    if (PointDistance(start, &local.point) > PointDistance(start, end)) return 0;
    if (hit != nullptr) *hit = local;
    return 1;
}

int CollLineNearPoint(const xgVec3* p0, const xgVec3* p1, float distance, const SCollTransform* transform) {
    if (transform == nullptr) return 0;
    const xgVec3 v = Sub(transform->position, *p0);
    const xgVec3 u = Normalize(Sub(*p1, *p0));
    // With u of unit length, the cross product's length is the perpendicular distance to the
    // infinite line, so positions beyond p0 or p1 can pass too.
    return Length(Cross(u, v)) <= distance ? 1 : 0;
}

namespace {

xgVec3 LocalPoint(const xgVec3* centre, SCollTransform* transform) {
    xgVec3 p = *centre;
    if (transform != nullptr && transform->Update()) xgMatrixTransformPoint(&p, &transform->inverse, centre);
    return p;
}

int SphereCapsule(int axis, const xgVec3* centre, float queryRadius, float length, float radius,
                  SCollTransform* transform) {
    const xgVec3 p = LocalPoint(centre, transform);
    float d;
    if (!(std::fabs(length) >= 1e-4f)) {
        // No axis to divide by: the capsule is a sphere.
        d = Length(p);
    } else {
        const float half = length / 2.0f;
        const float h = axis == 0 ? p.x : p.y;
        const xgVec3 q0 = axis == 0 ? V(-half, 0.0f, 0.0f) : V(0.0f, -half, 0.0f);
        const xgVec3 q1 = axis == 0 ? V(half, 0.0f, 0.0f) : V(0.0f, half, 0.0f);
        // Beyond either end the nearest axis point is that end; between them the perpendicular
        // distance applies.
        if (h < -half) {
            d = Length(Sub(p, q0));
        } else if (h > half) {
            d = Length(Sub(p, q1));
        } else {
            const xgVec3 axisVector = axis == 0 ? V(length, 0.0f, 0.0f) : V(0.0f, length, 0.0f);
            // The cross product is length times the distance from the axis. For axis Y, length 4
            // and p = (3, 1, 0): p - q0 = (3, 3, 0), the product has length 12, and d = 3.
            d = Length(Cross(Sub(p, q0), axisVector)) / length;
        }
    }
    // Exact contact counts as a touch here.
    return d > radius + queryRadius ? 0 : 1;
}

}  // namespace

int CollSphereSphere(const xgVec3* centre, float queryRadius, float shapeRadius, SCollTransform* transform) {
    const xgVec3 p = LocalPoint(centre, transform);
    // Exact contact is a miss here, unlike in the capsule test.
    return PointDistance(&p, &g_CollOrigin) < queryRadius + shapeRadius ? 1 : 0;
}

int CollSphereCapsuleY(const xgVec3* centre, float queryRadius, float length, float radius, SCollTransform* transform) {
    return SphereCapsule(1, centre, queryRadius, length, radius, transform);
}

int CollSphereCapsuleX(const xgVec3* centre, float queryRadius, float length, float radius, SCollTransform* transform) {
    return SphereCapsule(0, centre, queryRadius, length, radius, transform);
}
