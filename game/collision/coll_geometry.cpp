/*
 * Answers distance, intersection, bounds and overlap questions about lines, triangles, planes,
 * spheres, capsules and two forms of box: a corner with three edge vectors, and eight free
 * corners. The layers build on each other: small line and triangle operations feed the distance
 * functions, and the overlap tests compare those distances with radii or project shapes onto axes.
 * A line stores its full, unnormalised direction, so a segment is the part with parameter 0 to 1,
 * and many functions find a point on the infinite line first and then check its parameter. Nothing
 * is remembered between calls; the functions share only constants and tolerances.
 */
#include "game/collision/coll_geometry.h"

#include <cmath>
#include <initializer_list>

#include "game/collision/coll_vec.h"

using namespace coll;

const xgMatrix g_GeoIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
const xgVec3 g_GeoOrigin{0.0f, 0.0f, 0.0f, 1.0f};

namespace {

constexpr float kZero = 1e-4f;
constexpr float kFloor = 0.01f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
xgVec3 End(const SGeoLine& l) { return Add(l.origin, l.direction); }
// Lets callers pass null for results they don't need, as CapsuleCapsuleOverlap does for both
// closest points.
void Put(xgVec3* out, const xgVec3& v) {
    if (out != nullptr) *out = v;
}

// How a triangle is used: regular, replaced by its longest edge, or by a point.
enum TriangleKind { kRegular, kEdge, kPoint };

// Works on squared side lengths. All sides under 0.01 long make a point; any side under 0.1, or a
// third vertex within 0.1 of the line through the first two, makes an edge. For (0,0,0), (10,0,0),
// (5,0.05,0) the squared offset is 0.0025, so the triangle is used as its first side. The longest
// edge is written for kEdge and kRegular but not for kPoint.
TriangleKind Classify(const SGeoTriangle& t, SGeoLine* longest) {
    const xgVec3* p = t.p;
    float len[3];
    for (int k = 0; k < 3; ++k) len[k] = LengthSq(Sub(p[(k + 1) % 3], p[k]));
    if (len[0] < kZero && len[1] < kZero && len[2] < kZero) return kPoint;
    int best = 0;
    for (int k = 1; k < 3; ++k) {
        if (len[k] > len[best]) best = k;
    }
    LineFromPoints(longest, &p[best], &p[(best + 1) % 3]);
    if (len[0] < kFloor || len[1] < kFloor || len[2] < kFloor) return kEdge;
    // The third vertex's squared distance from the line of the first two.
    const xgVec3 d = Sub(p[1], p[0]);
    const xgVec3 v = Sub(p[2], p[0]);
    // The divisor is at least kFloor here, because a shorter first side has already returned
    // kEdge.
    const float along = Dot(v, d) / len[0];
    if (LengthSq(Sub(v, Scale(d, along))) <= kFloor) return kEdge;
    return kRegular;
}

xgVec3 UnitNormal(const SGeoTriangle& t) {
    xgVec3 n;
    TriangleNormal(&n, &t);
    return Normalize(n);
}

// The six faces of a corner box, each as four corners in order.
constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
// Corners 0 to 3 run round one face and 4 to 7 round the opposite one, with corner i joined to
// corner i + 4. The face and edge tables hold only for boxes whose corners follow this order.
constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

xgVec3 BoxCentroid(const SGeoCornerBox& b) {
    xgVec3 c = V(0.0f, 0.0f, 0.0f);
    for (const xgVec3& p : b.c) c = Add(c, p);
    return Scale(c, 0.125f);
}

// Face f's unit normal (of its first triangle), turned to point out of the box.
xgVec3 OuterNormal(const SGeoCornerBox& b, int f, const xgVec3& centroid) {
    SGeoTriangle t;
    TriangleFromPoints(&t, &b.c[kFaces[f][0]], &b.c[kFaces[f][1]], &b.c[kFaces[f][2]]);
    xgVec3 n = UnitNormal(t);
    // The centroid is on the inner side of each face of a convex box, so a positive product means
    // the normal points inward. This makes the winding of the face table irrelevant.
    if (Dot(Sub(centroid, b.c[kFaces[f][0]]), n) > 0.0f) n = Scale(n, -1.0f);
    return n;
}

// The box must be convex: a point is outside as soon as it lies more than kZero in front of one
// face. Points on the surface count as inside.
bool InsideCornerBox(const SGeoCornerBox& b, const xgVec3& p) {
    const xgVec3 centroid = BoxCentroid(b);
    for (int f = 0; f < 6; ++f) {
        if (Dot(Sub(p, b.c[kFaces[f][0]]), OuterNormal(b, f, centroid)) > kZero) return false;
    }
    return true;
}

// Splits the face along the diagonal from its first to its third corner, so the two triangles
// cover it without overlap as long as the corners run round it in order.
void FaceTriangles(const SGeoCornerBox& b, int f, SGeoTriangle* t0, SGeoTriangle* t1) {
    const int* q = kFaces[f];
    TriangleFromPoints(t0, &b.c[q[0]], &b.c[q[1]], &b.c[q[2]]);
    TriangleFromPoints(t1, &b.c[q[0]], &b.c[q[2]], &b.c[q[3]]);
}

struct BoxFrame {
    xgVec3 centre;
    xgVec3 axis[3];
    float half[3];
};

// Turns the corner form into centre, unit axes and half lengths. Corner (0,0,0) with edges
// (2,0,0), (0,4,0), (0,0,6) gives centre (1,2,3) and halves 1, 2, 3. The tests built on it treat
// the axes as face normals, which holds only when the edges are perpendicular.
BoxFrame FrameOf(const SGeoBox& b) {
    BoxFrame f;
    f.centre = Add(b.corner, Scale(Add(Add(b.edge[0], b.edge[1]), b.edge[2]), 0.5f));
    for (int i = 0; i < 3; ++i) {
        f.half[i] = 0.5f * Length(b.edge[i]);
        f.axis[i] = Normalize(b.edge[i]);
    }
    return f;
}

}  // namespace

// --- Small operations ---

void LineFromPoints(SGeoLine* line, const xgVec3* p0, const xgVec3* p1) {
    // The direction keeps its length, so parameter 0 is p0 and parameter 1 is p1. The clamps and
    // range checks elsewhere depend on this.
    line->origin = *p0;
    line->origin.w = 1.0f;
    line->direction = Sub(*p1, *p0);
}

void TriangleFromPoints(SGeoTriangle* triangle, const xgVec3* a, const xgVec3* b, const xgVec3* c) {
    triangle->p[0] = *a;
    triangle->p[1] = *b;
    triangle->p[2] = *c;
}

void TriangleNormal(xgVec3* normal, const SGeoTriangle* t) {
    *normal = Cross(Sub(t->p[1], t->p[0]), Sub(t->p[2], t->p[0]));
}

// Divides along the largest direction component, which avoids a tiny divisor. With origin 0 and
// direction (2,10,0), the point (1,5,0) gives 5 / 10 = 0.5. The point is assumed to lie on the
// line, since the other two coordinates are ignored.
float LineParameter(const SGeoLine* line, const xgVec3* p) {
    const xgVec3& d = line->direction;
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    float num, den;
    if (ax >= ay && ax >= az) {
        num = p->x - line->origin.x;
        den = d.x;
    } else if (ay >= az) {
        num = p->y - line->origin.y;
        den = d.y;
    } else {
        num = p->z - line->origin.z;
        den = d.z;
    }
    // A line without direction has every point at parameter 0.
    if (den == 0.0f) return 0.0f;
    return num / den;
}

// Compares the ratios of matching components, so opposite directions count as parallel: (1,2,0)
// and (-2,-4,0) both give -0.5. A component below kZero counts as zero and must be so in both
// vectors. A near-zero vector is therefore parallel only to another near-zero one.
int VectorsParallel(const xgVec3* a, const xgVec3* b) {
    const float av[3] = {a->x, a->y, a->z};
    const float bv[3] = {b->x, b->y, b->z};
    bool haveRatio = false;
    float ratio = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const bool za = std::fabs(av[i]) < kZero;
        const bool zb = std::fabs(bv[i]) < kZero;
        if (za != zb) return 0;
        if (za) continue;
        const float r = av[i] / bv[i];
        if (!haveRatio) {
            ratio = r;
            haveRatio = true;
        } else if (!(std::fabs(r - ratio) < kZero)) {
            return 0;
        }
    }
    return 1;
}

int LinesParallel(const SGeoLine* a, const SGeoLine* b) { return VectorsParallel(&a->direction, &b->direction); }

int LinesPerpendicular(const SGeoLine* a, const SGeoLine* b) {
    // The product is not divided by the lengths, so the allowed deviation in angle shrinks as the
    // lines get longer.
    return std::fabs(Dot(a->direction, b->direction)) < kZero ? 1 : 0;
}

int PointOnSegment(const xgVec3* p, const SGeoLine* segment) {
    // The start needs its own test: its offset is the zero vector, which VectorsParallel would
    // reject against a real direction.
    if (Equal(*p, segment->origin)) return 1;
    const xgVec3 offset = Sub(*p, segment->origin);
    if (!VectorsParallel(&offset, &segment->direction)) return 0;
    const float s = LineParameter(segment, p);
    return s >= 0.0f && s <= 1.0f ? 1 : 0;
}

// Tests the projection onto a coordinate plane, so the distance of p from the triangle's plane is
// ignored and callers must check or accept it. Winding doesn't matter, because each edge compares
// p's side with the centroid's. If all three vertices coincide, every product is 0 and any point
// is accepted.
int PointInTriangle(const xgVec3* p, const SGeoTriangle* triangle) {
    xgVec3 n;
    TriangleNormal(&n, triangle);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Keep the two coordinates of the plane that drops the largest component.
    int u = 1, v = 2;
    if (!(ax >= ay && ax >= az)) {
        if (ay >= az) {
            u = 0;
            v = 2;
        } else {
            u = 0;
            v = 1;
        }
    }
    auto at = [](const xgVec3& q, int i) { return i == 0 ? q.x : (i == 1 ? q.y : q.z); };
    const xgVec3* t = triangle->p;
    const float cu = (at(t[0], u) + at(t[1], u) + at(t[2], u)) / 3.0f;
    const float cv = (at(t[0], v) + at(t[1], v) + at(t[2], v)) / 3.0f;
    const float pu = at(*p, u), pv = at(*p, v);
    for (int k = 0; k < 3; ++k) {
        const xgVec3& a = t[k];
        const xgVec3& b = t[(k + 1) % 3];
        const float eu = at(b, u) - at(a, u), ev = at(b, v) - at(a, v);
        const float sideP = eu * (pv - at(a, v)) - ev * (pu - at(a, u));
        const float sideC = eu * (cv - at(a, v)) - ev * (cu - at(a, u));
        // Zero means on the edge line and is let through. For the triangle (0,0), (3,0), (0,3) and
        // the point (4,1), the second edge gives -6 for the point and 3 for the centroid, so the
        // point is refused.
        if (sideP * sideC < 0.0f) return 0;
    }
    return 1;
}

int PointInTriangle3D(const xgVec3* p, const SGeoTriangle* triangle) {
    SGeoLine longest;
    switch (Classify(*triangle, &longest)) {
        case kPoint:
            return PointDistance(p, &triangle->p[0]) <= kFloor ? 1 : 0;
        case kEdge:
            return PointOnSegment(p, &longest);
        case kRegular:
            break;
    }
    const xgVec3 n = UnitNormal(*triangle);
    // PointInTriangle doesn't look at the height above the plane, so it is settled here; a regular
    // triangle accepts only a computed distance of exactly zero.
    if (std::fabs(Dot(n, Sub(*p, triangle->p[0]))) != 0.0f) return 0;
    return PointInTriangle(p, triangle);
}

// --- Distances ---

float PointSegmentDistance(xgVec3* closest, const xgVec3* point, const SGeoLine* segment) {
    // Drops the point onto the line, then replaces a foot beyond either end with that end. The
    // distance is measured again to the final point, because the one to the line would be too
    // short past an end.
    xgVec3 foot;
    PointRayDistance(point, &segment->origin, &segment->direction, &foot);
    const float s = LineParameter(segment, &foot);
    xgVec3 q = foot;
    if (s < 0.0f) {
        q = segment->origin;
    } else if (s > 1.0f) {
        q = End(*segment);
    }
    q.w = 1.0f;
    Put(closest, q);
    return PointDistance(point, &q);
}

// Minimises the distance over both parameters, with segments shorter than 0.01 handled as points
// so that neither a nor e is a tiny divisor below. The closest points are real positions on the
// two segments, so reversing the second one doesn't affect them.
float SegmentSegmentDistance(xgVec3* closest1, xgVec3* closest2, const SGeoLine* s1, const SGeoLine* s2) {
    const xgVec3 o1 = s1->origin;
    const xgVec3 d1 = s1->direction;
    xgVec3 o2 = s2->origin;
    xgVec3 d2 = s2->direction;
    if (Dot(d1, d2) < 0.0f) {
        // Walk the second segment the same way as the first.
        o2 = Add(o2, d2);
        d2 = Scale(d2, -1.0f);
    }
    const float a = Dot(d1, d1);
    const float e = Dot(d2, d2);
    const bool point1 = a < kZero, point2 = e < kZero;
    xgVec3 c1, c2;
    if (point1 && point2) {
        c1 = o1;
        c2 = o2;
    } else if (point1) {
        SGeoLine seg{o2, d2};
        c1 = o1;
        PointSegmentDistance(&c2, &o1, &seg);
    } else if (point2) {
        c2 = o2;
        PointSegmentDistance(&c1, &o2, s1);
    } else {
        const float b = Dot(d1, d2);
        const xgVec3 r = Sub(o1, o2);
        const float c = Dot(d1, r);
        const float f = Dot(d2, r);
        const float denom = a * e - b * b;
        // For parallel lines the denominator vanishes and the closest pair is not unique, so a
        // projected start point is used where one falls on the other segment. Otherwise the
        // nearest ends face each other, and this relies on the common direction set above. With x
        // from 0 to 1 and x from 5 to 3, the second is turned into 3 to 5, w is 3, v is -1.5, and
        // the last branch gives 1 and 3, a distance of 2.
        if (VectorsParallel(&d1, &d2) || denom < kZero) {
            const float w = Dot(Sub(o2, o1), d1) / a;
            const float v = Dot(Sub(o1, o2), d2) / e;
            if (w >= 0.0f && w <= 1.0f) {
                c1 = Along(o1, d1, w);
                c2 = o2;
            } else if (v >= 0.0f && v <= 1.0f) {
                c1 = o1;
                c2 = Along(o2, d2, v);
            } else if (w < 0.0f) {
                c1 = o1;
                c2 = Add(o2, d2);
            } else {
                c1 = Add(o1, d1);
                c2 = o2;
            }
        } else {
            float s = (b * f - c * e) / denom;
            float t = (a * f - b * c) / denom;
            // Clamping one parameter moves the best value of the other, so it is computed again
            // and clamped, and then the first is refined once more. For origin (0,0,0) with
            // direction (1,0,0) against (3,1,0) with (0,2,0), s goes from 3 to 1 and t from -0.5
            // to 0, giving the points (1,0,0) and (3,1,0).
            if (s < 0.0f || s > 1.0f) {
                s = Clamp01(s);
                t = Clamp01((b * s + f) / e);
                s = Clamp01((b * t - c) / a);
            } else if (t < 0.0f || t > 1.0f) {
                t = Clamp01(t);
                s = Clamp01((b * t - c) / a);
                t = Clamp01((b * s + f) / e);
            }
            c1 = Along(o1, d1, s);
            c2 = Along(o2, d2, t);
        }
    }
    c1.w = c2.w = 1.0f;
    Put(closest1, c1);
    Put(closest2, c2);
    return PointDistance(&c1, &c2);
}

float LineLineDistance(xgVec3* closest1, xgVec3* closest2, const SGeoLine* l1, const SGeoLine* l2) {
    const xgVec3 u = Normalize(l1->direction);
    const xgVec3 v = Normalize(l2->direction);
    const float b = Dot(u, v);
    // With unit directions this is the squared sine of the angle between the lines, so lines
    // within about 0.01 radian are treated as parallel. The parameters s and t are plain lengths
    // here, unlike those of the segment functions.
    if (std::fabs(1.0f - b * b) >= kZero) {
        const xgVec3 r = Sub(l1->origin, l2->origin);
        const float c = Dot(u, r);
        const float f = Dot(v, r);
        const float t = (f - b * c) / (1.0f - b * b);
        const float s = b * t - c;
        const xgVec3 p1 = Along(l1->origin, u, s);
        const xgVec3 p2 = Along(l2->origin, v, t);
        Put(closest1, p1);
        Put(closest2, p2);
        return PointDistance(&p1, &p2);
    }
    xgVec3 foot;
    // Parallel lines are equally far apart everywhere, so the first line's origin serves as its
    // closest point.
    const float d = PointRayDistance(&l1->origin, &l2->origin, &l2->direction, &foot);
    xgVec3 p1 = l1->origin;
    p1.w = 1.0f;
    Put(closest1, p1);
    Put(closest2, foot);
    return d;
}

// The line is infinite, so 0 says only that it meets the plane somewhere; a caller with a segment
// has to check the parameter of the crossing. For a line parallel to the plane, the distance is
// returned and crossing is left unwritten.
float LinePlaneDistance(const SGeoLine* line, const SGeoPlane* plane, xgVec3* crossing) {
    const xgVec3 n = Normalize(plane->normal);
    const float nd = Dot(n, line->direction);
    if (std::fabs(nd) >= kZero) {
        Put(crossing, Along(line->origin, line->direction, (Dot(n, plane->point) - Dot(n, line->origin)) / nd));
        return 0.0f;
    }
    return std::fabs(Dot(n, Sub(line->origin, plane->point)));
}

float PointPlaneDistance(const xgVec3* point, const SGeoPlane* plane, xgVec3* foot) {
    const float length = Length(plane->normal);
    if (!(length >= kZero)) {
        // No plane to drop onto: measure from the plane's point.
        xgVec3 p = plane->point;
        p.w = 1.0f;
        Put(foot, p);
        return PointDistance(point, &plane->point);
    }
    const xgVec3 n = Scale(plane->normal, 1.0f / length);
    const float distance = std::fabs(Dot(n, Sub(*point, plane->point)));
    // The distance has no sign, so the side is found by trial: step along the normal, and if that
    // point is not on the plane, step the other way.
    xgVec3 f = Along(*point, n, distance);
    if (std::fabs(Dot(Sub(f, plane->point), plane->normal)) >= kZero) f = Along(*point, n, -distance);
    Put(foot, f);
    return distance;
}

float PlanePlaneIntersection(const SGeoPlane* a, const SGeoPlane* b, SGeoLine* line) {
    const xgVec3& n1 = a->normal;
    const xgVec3& n2 = b->normal;
    if (VectorsParallel(&n1, &n2)) {
        if (line != nullptr) {
            line->origin = V(0.0f, 0.0f, 0.0f);
            line->origin.w = 0.0f;
            line->direction = line->origin;
        }
        // The normals may have any length, so the projection is divided by that of n2 to give the
        // true gap between parallel planes.
        return std::fabs(Dot(n2, Sub(a->point, b->point))) / Length(n2);
    }
    const xgVec3 dir = Cross(n1, n2);
    const float d1 = Dot(n1, a->point);
    const float d2 = Dot(n2, b->point);
    // The point where the line meets z = 0; a line lying in such a plane
    // meets x = 0 or y = 0 instead (by its larger component).
    const float ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    xgVec3 p;
    if (az >= kZero || (az >= ax && az >= ay)) {
        // This determinant is the z component of dir, which the branch condition favours, and the
        // rest is Cramer's rule with z = 0. The planes x = 2 and y = 3 give det 1, the point
        // (2,3,0) and direction (0,0,1).
        const float det = n1.x * n2.y - n1.y * n2.x;
        p = V((d1 * n2.y - d2 * n1.y) / det, (n1.x * d2 - n2.x * d1) / det, 0.0f);
    } else if (ax >= ay) {
        const float det = n1.y * n2.z - n1.z * n2.y;
        p = V(0.0f, (d1 * n2.z - d2 * n1.z) / det, (n1.y * d2 - n2.y * d1) / det);
    } else {
        const float det = n1.x * n2.z - n1.z * n2.x;
        p = V((d1 * n2.z - d2 * n1.z) / det, 0.0f, (n1.x * d2 - n2.x * d1) / det);
    }
    if (line != nullptr) {
        line->origin = p;
        line->direction = dir;
    }
    return 0.0f;
}

// --- Bounds ---

void SphereBounds(xgVec3* max, xgVec3* min, const SGeoSphere* s) {
    const float r = s->radius;
    Put(max, V(s->centre.x + r, s->centre.y + r, s->centre.z + r));
    Put(min, V(s->centre.x - r, s->centre.y - r, s->centre.z - r));
}

void CapsuleBounds(xgVec3* max, xgVec3* min, const SGeoCapsule* c) {
    const float r = c->radius;
    // The bounds of the two end spheres enclose the whole capsule, so only the ends are looked at.
    Put(max, V(std::fmax(c->p0.x, c->p1.x) + r, std::fmax(c->p0.y, c->p1.y) + r, std::fmax(c->p0.z, c->p1.z) + r));
    Put(min, V(std::fmin(c->p0.x, c->p1.x) - r, std::fmin(c->p0.y, c->p1.y) - r, std::fmin(c->p0.z, c->p1.z) - r));
}

void CornerBoxBounds(xgVec3* max, xgVec3* min, const SGeoCornerBox* box) {
    // Starting from a real corner keeps the origin out of the bounds of a box that lies away from
    // it.
    xgVec3 hi = box->c[0], lo = box->c[0];
    for (const xgVec3& p : box->c) {
        hi = V(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        lo = V(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
    }
    hi.w = lo.w = 1.0f;
    Put(max, hi);
    Put(min, lo);
}

void BoxBounds(xgVec3* max, xgVec3* min, const SGeoBox* box) {
    SGeoCornerBox corners;
    // Each bit of i adds one edge vector; i = 5 gives corner + edge 0 + edge 2. This order is not
    // the one the face and edge tables expect, so these corners serve for bounds only.
    for (int i = 0; i < 8; ++i) {
        xgVec3 p = box->corner;
        if (i & 1) p = Add(p, box->edge[0]);
        if (i & 2) p = Add(p, box->edge[1]);
        if (i & 4) p = Add(p, box->edge[2]);
        corners.c[i] = p;
    }
    CornerBoxBounds(max, min, &corners);
}

// --- Overlaps ---

int SphereSpherePushOut(const SGeoSphere* a, const SGeoSphere* b, xgVec3* out) {
    // The output is the new centre for a that makes it just touch b, not an offset. With a at
    // (1,0,0) of radius 1 and b at the origin of radius 2, it is (3,0,0). Equal centres give no
    // direction, so a goes up along y. When the spheres are apart, out is not written.
    const float reach = a->radius + b->radius;
    if (!(PointDistance(&a->centre, &b->centre) <= reach)) return 0;
    xgVec3 dir = Equal(a->centre, b->centre) ? V(0.0f, 1.0f, 0.0f) : Normalize(Sub(a->centre, b->centre));
    Put(out, Along(b->centre, dir, reach));
    return 1;
}

namespace {

// The nearest point of the capsule's axis segment to c and its distance (the
// perpendicular distance keeps the 0.01 floor).
float CapsuleAxisDistance(const xgVec3& c, const SGeoCapsule& cap, xgVec3* q) {
    SGeoLine axis;
    LineFromPoints(&axis, &cap.p0, &cap.p1);
    xgVec3 foot;
    const float d = PointRayDistance(&c, &axis.origin, &axis.direction, &foot);
    const float s = LineParameter(&axis, &foot);
    if (s < 0.0f) {
        *q = cap.p0;
    } else if (s > 1.0f) {
        *q = cap.p1;
    } else {
        *q = foot;
        // Between the ends the distance to the line is also the distance to the segment; past an
        // end it has to be measured again from that end.
        return d;
    }
    return PointDistance(&c, q);
}

}  // namespace

int SphereCapsuleOverlap(const SGeoSphere* sphere, const SGeoCapsule* capsule) {
    xgVec3 q;
    return CapsuleAxisDistance(sphere->centre, *capsule, &q) <= sphere->radius + capsule->radius ? 1 : 0;
}

int SphereCapsulePushOut(const SGeoSphere* sphere, const SGeoCapsule* capsule, xgVec3* out) {
    xgVec3 q;
    const float reach = sphere->radius + capsule->radius;
    if (!(CapsuleAxisDistance(sphere->centre, *capsule, &q) <= reach)) return 0;
    const xgVec3 dir = Equal(sphere->centre, q) ? V(0.0f, 1.0f, 0.0f) : Normalize(Sub(sphere->centre, q));
    // As with two spheres, this is a new centre for the sphere, placed at the sum of the radii
    // from the nearest axis point.
    Put(out, Along(q, dir, reach));
    return 1;
}

int CapsuleCapsuleOverlap(const SGeoCapsule* a, const SGeoCapsule* b) {
    SGeoLine la, lb;
    LineFromPoints(&la, &a->p0, &a->p1);
    LineFromPoints(&lb, &b->p0, &b->p1);
    return SegmentSegmentDistance(nullptr, nullptr, &la, &lb) <= a->radius + b->radius ? 1 : 0;
}

int CapsuleCapsulePushOut(xgVec3* out, const SGeoCapsule* a, const SGeoCapsule* b) {
    SGeoLine la, lb;
    LineFromPoints(&la, &a->p0, &a->p1);
    LineFromPoints(&lb, &b->p0, &b->p1);
    xgVec3 ca, cb;
    // Here the output is a displacement for a, not a position: it points from b's axis to a's and
    // is as long as the penetration. Radii 1 and 1 with axes 1.5 apart give a length of 0.5.
    // Capsules apart give a zero vector.
    const float depth = a->radius + b->radius - SegmentSegmentDistance(&ca, &cb, &la, &lb);
    if (!(depth >= 0.0f)) {
        Put(out, V(0.0f, 0.0f, 0.0f));
        return 0;
    }
    Put(out, Scale(Normalize(Sub(ca, cb)), depth));
    return 1;
}

int BoxSphereOverlap(const SGeoBox* box, const SGeoSphere* sphere) {
    const BoxFrame f = FrameOf(*box);
    const xgVec3 rel = Sub(sphere->centre, f.centre);
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // The excess is how far the centre lies beyond the box along this axis, and the squares
        // add up to the distance to the box. Halves of 1 and an offset of (4,5,0) give 3 and 4, so
        // a distance of 5. A centre inside has no excess and overlaps.
        const float excess = std::fabs(Dot(rel, f.axis[i])) - f.half[i];
        if (excess > 0.0f) sum += excess * excess;
    }
    return std::sqrt(sum) <= sphere->radius ? 1 : 0;
}

// Looks for a separating axis among the three box axes and one more, running from the box centre
// to the nearest point of the capsule's line. A result of 1 means that none of these four
// separates the shapes.
int BoxCapsuleOverlap(const SGeoBox* box, const SGeoCapsule* capsule) {
    const BoxFrame f = FrameOf(*box);
    const xgVec3 h = Scale(Sub(capsule->p1, capsule->p0), 0.5f);
    const xgVec3 t = Sub(Add(capsule->p0, h), f.centre);
    const float r = capsule->radius;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(Dot(t, f.axis[i])) > f.half[i] + r + std::fabs(Dot(f.axis[i], h))) return 0;
    }
    xgVec3 foot;
    const xgVec3 d = Sub(capsule->p1, capsule->p0);
    PointRayDistance(&f.centre, &capsule->p0, &d, &foot);
    const xgVec3 l = Normalize(Sub(foot, f.centre));
    float reach = r + std::fabs(Dot(h, l));
    for (int i = 0; i < 3; ++i) reach += f.half[i] * std::fabs(Dot(f.axis[i], l));
    return std::fabs(Dot(t, l)) > reach ? 0 : 1;
}

int BoxBoxOverlap(const SGeoBox* a, const SGeoBox* b) {
    const BoxFrame fa = FrameOf(*a);
    const BoxFrame fb = FrameOf(*b);
    const xgVec3 t = Sub(fb.centre, fa.centre);
    const float minA = std::fmin(fa.half[0], std::fmin(fa.half[1], fa.half[2]));
    const float minB = std::fmin(fb.half[0], std::fmin(fb.half[1], fb.half[2]));
    // Each box contains a sphere with its smallest half length as radius, so centres this close
    // prove an overlap without the axis tests.
    if (Length(t) <= minA + minB) return 1;
    xgVec3 axes[15];
    for (int i = 0; i < 3; ++i) {
        axes[i] = fa.axis[i];
        axes[3 + i] = fb.axis[i];
        // The three axes of each box come first, then the nine cross products in slots 6 to 14; i
        // = 2, j = 1 lands in slot 13.
        for (int j = 0; j < 3; ++j) axes[6 + 3 * i + j] = Normalize(Cross(fa.axis[i], fb.axis[j]));
    }
    for (const xgVec3& l : axes) {
        float reach = 0.0f;
        for (int i = 0; i < 3; ++i) {
            reach += fa.half[i] * std::fabs(Dot(fa.axis[i], l));
            reach += fb.half[i] * std::fabs(Dot(fb.axis[i], l));
        }
        // The boxes are apart if their centres, seen along one axis, are further from each other
        // than the two half extents together.
        if (std::fabs(Dot(t, l)) > reach) return 0;
    }
    return 1;
}

namespace {

// A corner or edge midpoint of a lies inside b.
bool CornersInside(const SGeoCornerBox& a, const SGeoCornerBox& b) {
    for (const xgVec3& p : a.c) {
        if (InsideCornerBox(b, p)) return true;
    }
    for (const auto& e : kEdges) {
        // The midpoints catch edges that pass through b with both ends outside it.
        if (InsideCornerBox(b, Scale(Add(a.c[e[0]], a.c[e[1]]), 0.5f))) return true;
    }
    return false;
}

}  // namespace

int CornerBoxOverlap(const SGeoCornerBox* a, const SGeoCornerBox* b) {
    // Both directions are needed: when b lies wholly inside a, no corner of a is inside b.
    return CornersInside(*a, *b) || CornersInside(*b, *a) ? 1 : 0;
}

// After the corners, only faces with the centre in front of them matter. One further away than the
// radius separates the shapes, and one whose foot lies on the face is a hit. With no such face the
// centre is inside the box.
int CornerBoxSphereOverlap(const SGeoCornerBox* box, const SGeoSphere* sphere) {
    const xgVec3& c = sphere->centre;
    const float r = sphere->radius;
    for (const xgVec3& p : box->c) {
        if (PointDistance(&p, &c) <= r) return 1;
    }
    const xgVec3 centroid = BoxCentroid(*box);
    float recorded[3];
    int records = 0;
    bool front = false;
    for (int f = 0; f < 6; ++f) {
        const xgVec3 n = OuterNormal(*box, f, centroid);
        const xgVec3& corner = box->c[kFaces[f][0]];
        if (!(Dot(Sub(c, corner), n) >= 0.0f)) continue;
        front = true;
        const SGeoPlane plane{corner, n};
        xgVec3 foot;
        const float d = PointPlaneDistance(&c, &plane, &foot);
        // A skewed box can show the centre more than three faces, so the check keeps the writes
        // within the array.
        if (records < 3) recorded[records++] = d;
        if (d > r) return 0;
        SGeoTriangle t0, t1;
        FaceTriangles(*box, f, &t0, &t1);
        if (PointInTriangle(&foot, &t0) || PointInTriangle(&foot, &t1)) return 1;
    }
    if (!front) return 1;
    // The centre is near an edge or corner region. The face distances are combined as if the faces
    // were perpendicular: 3 and 4 need a radius of at least 5.
    float sum = 0.0f;
    for (int i = 0; i < records; ++i) sum += recorded[i] * recorded[i];
    return r * r >= sum ? 1 : 0;
}

int CornerBoxCapsuleOverlap(const SGeoCornerBox* box, const SGeoCapsule* capsule) {
    // With its ends together the axis has no usable direction for the segment tests, so the
    // capsule is handled as a sphere.
    if (PointDistance(&capsule->p0, &capsule->p1) < kZero) {
        const SGeoSphere sphere{capsule->p0, capsule->radius};
        return CornerBoxSphereOverlap(box, &sphere);
    }
    for (int f = 0; f < 6; ++f) {
        SGeoTriangle t[2];
        FaceTriangles(*box, f, &t[0], &t[1]);
        for (const SGeoTriangle& tri : t) {
            float d;
            SegmentTriangleDistance(&capsule->p0, &capsule->p1, &tri, &d);
            if (d <= capsule->radius) return 1;
        }
    }
    // No face comes within the radius, so the axis does not cross the surface and lies entirely
    // inside or outside; one end decides which.
    return InsideCornerBox(*box, capsule->p0) ? 1 : 0;
}

// The return value says whether the segment passes through the triangle, not whether it is near;
// callers such as CornerBoxCapsuleOverlap use the distance. That is 0 for a crossing and otherwise
// the smallest of the candidates from the face, the edges and the vertices.
int SegmentTriangleDistance(const xgVec3* p0, const xgVec3* p1, const SGeoTriangle* triangle, float* distance) {
    SGeoLine segment;
    LineFromPoints(&segment, p0, p1);
    const xgVec3 n = UnitNormal(*triangle);
    const float nd = Dot(n, segment.direction);
    const SGeoPlane plane{triangle->p[0], n};
    if (std::fabs(nd) >= kZero) {
        const float s = Dot(n, Sub(triangle->p[0], *p0)) / nd;
        const xgVec3 crossing = Along(*p0, segment.direction, s);
        // A crossing at the very start, with s below kZero, is not reported as one and goes on to
        // the distance candidates.
        if (s >= kZero && s <= 1.0f && PointInTriangle(&crossing, triangle)) {
            if (distance != nullptr) *distance = 0.0f;
            return 1;
        }
    }
    float best = INFINITY;
    auto keep = [&](float d) {
        if (d < best) best = d;
    };
    for (const xgVec3* end : {p0, p1}) {
        xgVec3 foot;
        const float d = PointPlaneDistance(end, &plane, &foot);
        if (PointInTriangle(&foot, triangle)) keep(d);
        for (int k = 0; k < 3; ++k) {
            SGeoLine edge;
            LineFromPoints(&edge, &triangle->p[k], &triangle->p[(k + 1) % 3]);
            xgVec3 edgeFoot;
            const float de = PointRayDistance(end, &edge.origin, &edge.direction, &edgeFoot);
            const float s = LineParameter(&edge, &edgeFoot);
            // A foot beyond the edge is skipped, since the vertices are measured against the
            // segment below.
            if (s >= 0.0f && s <= 1.0f) keep(de);
        }
    }
    for (int k = 0; k < 3; ++k) {
        keep(PointSegmentDistance(nullptr, &triangle->p[k], &segment));
        SGeoLine edge;
        LineFromPoints(&edge, &triangle->p[k], &triangle->p[(k + 1) % 3]);
        keep(SegmentSegmentDistance(nullptr, nullptr, &segment, &edge));
    }
    if (distance != nullptr) *distance = best;
    return 0;
}

// Triangles that have collapsed to a point or an edge are sorted out first, because their normal
// gives no usable plane. Touching at an end of the segment or on the triangle's border counts as
// meeting.
int SegmentTriangleIntersect(const SGeoLine* segment, const SGeoTriangle* triangle) {
    SGeoLine longest;
    switch (Classify(*triangle, &longest)) {
        case kPoint:
            return PointOnSegment(&triangle->p[0], segment);
        case kEdge:
            return SegmentSegmentDistance(nullptr, nullptr, segment, &longest) < kFloor ? 1 : 0;
        case kRegular:
            break;
    }
    xgVec3 normal;
    TriangleNormal(&normal, triangle);
    const SGeoPlane plane{triangle->p[0], normal};
    xgVec3 crossing;
    if (LinePlaneDistance(segment, &plane, &crossing) != 0.0f) return 0;
    // This repeats LinePlaneDistance's own condition, so crossing is read only when that call has
    // written it. The two have to stay in step.
    if (std::fabs(Dot(Normalize(normal), segment->direction)) >= kZero) {
        const float s = LineParameter(segment, &crossing);
        return s >= 0.0f && s <= 1.0f && PointInTriangle(&crossing, triangle) ? 1 : 0;
    }
    // The segment lies in the plane: it meets the triangle when an end lies
    // inside or it crosses an edge.
    const xgVec3 end = End(*segment);
    if (PointInTriangle(&segment->origin, triangle) || PointInTriangle(&end, triangle)) return 1;
    for (int k = 0; k < 3; ++k) {
        SGeoLine edge;
        LineFromPoints(&edge, &triangle->p[k], &triangle->p[(k + 1) % 3]);
        if (SegmentSegmentDistance(nullptr, nullptr, segment, &edge) < kFloor) return 1;
    }
    return 0;
}
