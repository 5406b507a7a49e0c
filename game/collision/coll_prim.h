#pragma once

#include "game/collision/coll_shape.h"

// Narrow tests of rays and spheres against the primitive solids. Each works
// in the shape's local frame: SCollTransform::Update first; when usable the
// query goes in through the inverse matrix and a hit comes back through the
// world matrix, otherwise the query is used in world space unchanged. A hit
// writes hit 1, attribute 0, part -1, triangle -1, the shape's bounding
// radius and world centre, and the world point and unit normal; a miss
// writes nothing. Only the smaller root of a side quadratic counts and it
// must lie ahead of the origin, so a ray starting inside a solid misses its
// side.

// A sphere of the radius at the transform's position (null: the origin,
// unrotated); hit may be null. A ray starting inside or on the sphere, a zero
// direction and a sphere behind the origin miss.
int CollRaySphere(const SCollRay* ray, float radius, SCollTransform* transform, SCollHit* hit);
// Elliptic cylinder along local Y with flat caps at +-length / 2; radius
// along X and along Z. A radius along Z of 0 (or not a number) is never hit.
int CollRayCylinderY(const SCollRay* ray, float length, float radiusX, float radiusZ, SCollTransform* transform,
                     SCollHit* hit);
// Elliptic cylinder along local X, side only (no caps).
int CollRayCylinderX(const SCollRay* ray, float length, float radiusY, float radiusZ, SCollTransform* transform,
                     SCollHit* hit);
// Capsules along local Y or X: side, then the cap at +length / 2, then the
// one at -length / 2. A cap hit reports the point of the ray nearest to the
// cap centre (not the entry point) and the normal from the cap centre to it.
int CollRayCapsuleY(const SCollRay* ray, float length, float radius, SCollTransform* transform, SCollHit* hit);
int CollRayCapsuleX(const SCollRay* ray, float length, float radius, SCollTransform* transform, SCollHit* hit);
// Segment from start to end against a sphere at position: the ray test from
// start toward end, a hit only when it lies no farther from start than end.
// hit may be null.
int CollSegmentSphere(const xgVec3* start, const xgVec3* end, const xgVec3* position, float radius, SCollHit* hit);
// The line through p0 and p1 passes within distance of the transform's
// position; a null transform gives 0.
int CollLineNearPoint(const xgVec3* p0, const xgVec3* p1, float distance, const SCollTransform* transform);

// A query sphere against a shape sphere: 1 when the centres are nearer than
// the sum of the radii (touching is apart).
int CollSphereSphere(const xgVec3* centre, float queryRadius, float shapeRadius, SCollTransform* transform);
// A query sphere against a capsule along local Y or X: 1 when the centre is
// no farther than the sum of the radii from the axis segment (touching
// overlaps). A capsule of length 0 is a sphere.
int CollSphereCapsuleY(const xgVec3* centre, float queryRadius, float length, float radius, SCollTransform* transform);
int CollSphereCapsuleX(const xgVec3* centre, float queryRadius, float length, float radius, SCollTransform* transform);
