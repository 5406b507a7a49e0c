#pragma once

#include <cstdint>

#include "game/collision/coll_shape.h"

// Geometry kernels: distances between points, lines, segments and planes and
// overlap tests of spheres, capsules, boxes and triangles, on plain caller
// records in single precision (x, y, z of four-float vectors). "Zero" means
// below 1e-4 for lengths, squared lengths, denominators and dot products; a
// squared perpendicular distance of 0.01 or less is reported as 0. Output
// pointers may be null. Nothing allocates or reports. PointDistance,
// PointDistanceSq and PointRayDistance live with the shapes.

struct SGeoSphere {
    xgVec3 centre;
    float radius;
};
struct SGeoCapsule {
    xgVec3 p0, p1;
    float radius;
};
// As a segment it covers origin + s direction for s in [0, 1].
struct SGeoLine {
    xgVec3 origin;
    xgVec3 direction;
};
struct SGeoTriangle {
    xgVec3 p[3];
};
// A point of the plane and its normal (any length).
struct SGeoPlane {
    xgVec3 point;
    xgVec3 normal;
};
// Corner and the three full edges from it.
struct SGeoBox {
    xgVec3 corner;
    xgVec3 edge[3];
};
// Corners 0-3 around one face, 4-7 around the opposite one, i + 4 joined to i.
struct SGeoCornerBox {
    xgVec3 c[8];
};

// The library's identity matrix and origin point.
extern const xgMatrix g_GeoIdentity;
extern const xgVec3 g_GeoOrigin;

// Distances.
float PointSegmentDistance(xgVec3* closest, const xgVec3* point, const SGeoLine* segment);
float SegmentSegmentDistance(xgVec3* closest1, xgVec3* closest2, const SGeoLine* s1, const SGeoLine* s2);
float LineLineDistance(xgVec3* closest1, xgVec3* closest2, const SGeoLine* l1, const SGeoLine* l2);
// 0 with the crossing written when the line crosses the plane, else the
// line's distance from it.
float LinePlaneDistance(const SGeoLine* line, const SGeoPlane* plane, xgVec3* crossing);
// A plane without a normal measures from its point (the foot is that point).
float PointPlaneDistance(const xgVec3* point, const SGeoPlane* plane, xgVec3* foot);
// 0 with the line of the two planes; parallel planes: a zeroed line and
// their distance.
float PlanePlaneIntersection(const SGeoPlane* a, const SGeoPlane* b, SGeoLine* line);

// Small operations.
void LineFromPoints(SGeoLine* line, const xgVec3* p0, const xgVec3* p1);
void TriangleFromPoints(SGeoTriangle* triangle, const xgVec3* a, const xgVec3* b, const xgVec3* c);
void TriangleNormal(xgVec3* normal, const SGeoTriangle* triangle);  // (p1 - p0) x (p2 - p0), not unit
// The parameter of p along the line, on the direction's largest component
// (x wins ties over y and z, y over z); 0 for a zero direction.
float LineParameter(const SGeoLine* line, const xgVec3* p);
int VectorsParallel(const xgVec3* a, const xgVec3* b);
int LinesParallel(const SGeoLine* a, const SGeoLine* b);
int LinesPerpendicular(const SGeoLine* a, const SGeoLine* b);
int PointOnSegment(const xgVec3* p, const SGeoLine* segment);
// Inside (or on the border of) the triangle projected on the coordinate
// plane that drops the normal's largest component.
int PointInTriangle(const xgVec3* p, const SGeoTriangle* triangle);
// The same, on the triangle's plane exactly; degenerate triangles by their
// longest edge or their point.
int PointInTriangle3D(const xgVec3* p, const SGeoTriangle* triangle);

// Bounds: maximum and minimum corner.
void SphereBounds(xgVec3* max, xgVec3* min, const SGeoSphere* sphere);
void CapsuleBounds(xgVec3* max, xgVec3* min, const SGeoCapsule* capsule);
void BoxBounds(xgVec3* max, xgVec3* min, const SGeoBox* box);
void CornerBoxBounds(xgVec3* max, xgVec3* min, const SGeoCornerBox* box);

// Overlaps: 1 overlap (touching included unless stated), 0 apart.
// Contact: c2 + normalize(c1 - c2) (r1 + r2), straight up for equal centres.
int SphereSpherePushOut(const SGeoSphere* a, const SGeoSphere* b, xgVec3* out);
int SphereCapsuleOverlap(const SGeoSphere* sphere, const SGeoCapsule* capsule);
// Contact: q + normalize(c - q) (r1 + r2), q the nearest axis point.
int SphereCapsulePushOut(const SGeoSphere* sphere, const SGeoCapsule* capsule, xgVec3* out);
int CapsuleCapsuleOverlap(const SGeoCapsule* a, const SGeoCapsule* b);
// out := normalize(closest a - closest b) x depth; zero when apart.
int CapsuleCapsulePushOut(xgVec3* out, const SGeoCapsule* a, const SGeoCapsule* b);
int BoxSphereOverlap(const SGeoBox* box, const SGeoSphere* sphere);
int BoxCapsuleOverlap(const SGeoBox* box, const SGeoCapsule* capsule);
// Separating axes; a separating projection must be strictly apart.
int BoxBoxOverlap(const SGeoBox* a, const SGeoBox* b);
int CornerBoxOverlap(const SGeoCornerBox* a, const SGeoCornerBox* b);
int CornerBoxSphereOverlap(const SGeoCornerBox* box, const SGeoSphere* sphere);
int CornerBoxCapsuleOverlap(const SGeoCornerBox* box, const SGeoCapsule* capsule);
int SegmentTriangleIntersect(const SGeoLine* segment, const SGeoTriangle* triangle);
// 1 with distance 0 when the segment p0-p1 passes through the triangle, else
// 0 with the smallest distance between them.
int SegmentTriangleDistance(const xgVec3* p0, const xgVec3* p1, const SGeoTriangle* triangle, float* distance);
