/*
 * Stores a short run of 3D points and answers where a given distance along them lies, by straight
 * lines, Catmull-Rom or a uniform cubic B-spline. The points are filled in first, then Finish
 * makes the two outer neighbours the curves need, then a measuring call writes each point's
 * cumulative distance. The position queries look up the segment by those stored distances, so
 * moving points or adding new ones calls for finishing and measuring again. Tangent, look-ahead,
 * angle and drawing calls are all built on GetPosition and change nothing in the path.
 */
#include "game/util/path.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/util/game_math.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_billboard.h"
#include "graphics/xg_debug_shapes.h"
#include "graphics/xg_env.h"
#include "graphics/xg_vector.h"

namespace {

xgVec3 Pos(const SPathPoint& p) { return xgVec3{p.x, p.y, p.z, p.w}; }

void SetPos(SPathPoint* p, const xgVec3& v) {
    p->x = v.x;
    p->y = v.y;
    p->z = v.z;
    p->w = v.w;
}

float Distance(const SPathPoint& a, const SPathPoint& b) {
    const xgVec3 d{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
    return xgVec3Length(&d);
}

void Out(xgVec3* out, const SPathPoint& p) {
    out->x = p.x;
    out->y = p.y;
    out->z = p.z;
    out->w = 1.0f;
}

// Uniform cubic B-spline weight of a point x index steps away. It is 4/6 at 0, 1/6 at 1 and 0 from
// 2 on, so at a whole index three points count (1/6 + 4/6 + 1/6 = 1) and between indices four.
float BasisWeight(float x) {
    const float a = std::fabs(x);
    if (a < 1.0f) return (3.0f * a * a * a - 6.0f * a * a + 4.0f) / 6.0f;
    if (a < 2.0f) {
        const float b = 2.0f - a;
        return b * b * b / 6.0f;
    }
    return 0.0f;
}

}  // namespace

CPath::CPath() {
    for (SPathPoint& p : m_Points) p = SPathPoint{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    m_Count = 0;
}

// Only the count is reset; the old points stay in the array until they are overwritten.
void CPath::Clear() { m_Count = 0; }

int32_t CPath::AddPoint(const xgVec3* p) {
    if (m_Count >= kMaxPoints) {
        static bool s_Told = false;
        if (!s_Told) {
            KoPrintError("[CPath] a path holds %d points: a further point is refused\n", kMaxPoints);
            s_Told = true;
        }
        return 0;
    }
    // The count goes up before the store because slot 0 is kept for the end point Finish makes;
    // the first point lands in slot 1. Its distance stays 0 until a measuring call or
    // CopyDistances sets it.
    ++m_Count;
    m_Points[m_Count] = SPathPoint{0.0f, p->x, p->y, p->z, p->w};
    return 1;
}

void CPath::Build(const SPathPoint* points, int32_t count) {
    m_Count = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (m_Count >= kMaxPoints) {
            const xgVec3 v = Pos(points[i]);
            AddPoint(&v);  // refuses and says so
            break;
        }
        // The whole record is copied, distance included, so a path built from points that already
        // carry distances can be queried without measuring.
        m_Points[++m_Count] = points[i];
    }
    Finish();
}

void CPath::BuildFromList(const SPathList* list) {
    m_Count = 0;
    for (int32_t i = 0; list && i < list->count; ++i) {
        if (!AddPoint(&list->points[i])) break;
    }
    Finish();
}

void CPath::Finish() {
    const int32_t n = m_Count;
    if (n < 2) {
        m_Points[0] = m_Points[1];
        m_Points[n + 1] = m_Points[n];
        return;
    }
    // Each end point mirrors the second point through the first. With p1.x = 3 and p2.x = 5, point
    // 0 gets 2 x 3 - 5 = 1, and the B-spline at index 1 gives (1 + 4 x 3 + 5) / 6 = 3, so the
    // curve passes exactly through the first point, and likewise through the last.
    const xgVec3 p1 = Pos(m_Points[1]), p2 = Pos(m_Points[2]);
    const xgVec3 pn = Pos(m_Points[n]), pm = Pos(m_Points[n - 1]);
    SetPos(&m_Points[0], xgVec3Diff(xgVec3Scaled(p1, 2.0f), p2));
    SetPos(&m_Points[n + 1], xgVec3Diff(xgVec3Scaled(pn, 2.0f), pm));
    // The fourth word is written after SetPos so that the reflected value replaces whatever the
    // vector helpers left there.
    m_Points[0].w = 2.0f * p1.w - p2.w;
    m_Points[n + 1].w = 2.0f * pn.w - pm.w;
}

// Distances start at end point 0, not at point 1: on a finished path of two or more points, point
// 1 gets the length from p0 to p1, which equals that from p1 to p2. Each step is the straight line
// between samples at neighbouring indices, so the total is an approximation of the curve's length.
float CPath::GetLength() {
    m_Points[0].distance = 0.0f;
    xgVec3 previous = Pos(m_Points[0]);
    for (int32_t i = 1; i <= m_Count; ++i) {
        xgVec3 sample;
        BSplineAtIndex(&sample, static_cast<float>(i));
        const xgVec3 d{sample.x - previous.x, sample.y - previous.y, sample.z - previous.z, 0.0f};
        m_Points[i].distance = m_Points[i - 1].distance + xgVec3Length(&d);
        previous = sample;
    }
    return m_Points[m_Count].distance;
}

// Here point 1 is at distance 0, unlike after GetLength, so the same d names a different place
// depending on which of the two measured the path last.
float CPath::ComputeLinearDistances() {
    m_Points[0].distance = 0.0f;
    m_Points[1].distance = 0.0f;
    for (int32_t i = 2; i <= m_Count; ++i)
        m_Points[i].distance = m_Points[i - 1].distance + Distance(m_Points[i], m_Points[i - 1]);
    return m_Points[m_Count].distance;
}

float CPath::GetPolygonLength() const {
    float total = 0.0f;
    for (int32_t i = 2; i <= m_Count; ++i) total += Distance(m_Points[i], m_Points[i - 1]);
    return total;
}

// Positions and this path's own count are kept; queries here then run on the other path's measure,
// which suits two paths with matching points.
void CPath::CopyDistances(const CPath* other) {
    if (!other) return;
    const int32_t last = other->m_Count < kMaxPoints + 1 ? other->m_Count : kMaxPoints + 1;
    for (int32_t i = 0; i <= last; ++i) m_Points[i].distance = other->m_Points[i].distance;
}

// The two end points are transformed too, so Finish need not run again. The stored distances are
// not touched; a matrix that scales makes them differ from the new lengths.
void CPath::Transform(const xgMatrix* m) {
    for (int32_t i = 0; i <= m_Count + 1; ++i) {
        xgVec3 p = Pos(m_Points[i]);
        xgMatrixTransformPoint(&p, m, &p);
        SetPos(&m_Points[i], p);
    }
}

// The index covers both end points (0 to 33) and is not checked against the count. The pointer is
// writable and refers into the path itself.
SPathPoint* CPath::GetPoint(int32_t i) { return i >= 0 && i < kMaxPoints + 2 ? &m_Points[i] : nullptr; }

void CPath::GetPosition(xgVec3* out, int32_t kind, float d) const {
    switch (kind) {
        case PATH_LINEAR:
            Linear(out, d);
            return;
        case PATH_CATMULL_ROM:
            CatmullRomAt(out, d);
            return;
        case PATH_BSPLINE:
            BSpline(out, d);
            return;
        default:
            *out = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
            return;
    }
}

void CPath::Linear(xgVec3* out, float d) const {
    const int32_t n = m_Count;
    if (d < m_Points[1].distance) return Out(out, m_Points[1]);
    for (int32_t i = 2; i <= n; ++i) {
        const SPathPoint& b = m_Points[i];
        if (!(d < b.distance)) continue;
        const SPathPoint& a = m_Points[i - 1];
        const float segment = b.distance - a.distance;
        // A segment shorter than 0.001 is not divided by; the query snaps to its later point.
        if (!(segment >= 0.001f)) return Out(out, b);
        const float t = (d - a.distance) / segment;
        *out = xgVec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f};
        return;
    }
    Out(out, m_Points[n]);
}

void CPath::CatmullRomAt(xgVec3* out, float d) const {
    const int32_t n = m_Count;
    if (n == 0) {
        *out = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    if (d <= m_Points[1].distance) return Out(out, m_Points[1]);
    for (int32_t i = 2; i <= n; ++i) {
        if (!(d < m_Points[i].distance)) continue;
        const float segment = m_Points[i].distance - m_Points[i - 1].distance;
        // Short segments snap to the earlier point here, where Linear takes the later one.
        if (!(segment >= 0.001f)) return Out(out, m_Points[i - 1]);
        const float t = (d - m_Points[i - 1].distance) / segment;
        const xgVec3 p0 = Pos(m_Points[i - 2]), p1 = Pos(m_Points[i - 1]);
        const xgVec3 p2 = Pos(m_Points[i]), p3 = Pos(m_Points[i + 1]);
        CatmullRom(out, &p0, &p1, &p2, &p3, t);
        out->w = 1.0f;
        return;
    }
    Out(out, m_Points[n]);
}

void CPath::BSpline(xgVec3* out, float d) const {
    const int32_t n = m_Count;
    if (n == 0) {
        *out = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    float s = static_cast<float>(n);
    // Turns the distance into a fractional point index by the first point at or beyond d. With
    // distances 10 at point 2 and 14 at point 3, d = 11 gives s = 3 + (11 - 14) / 4 = 2.25. A d
    // past the last point keeps s = n.
    for (int32_t i = 0; i <= n; ++i) {
        if (m_Points[i].distance < d) continue;
        if (i == 0) {
            s = 0.0f;
        } else {
            const float segment = m_Points[i].distance - m_Points[i - 1].distance;
            s = segment >= 0.001f ? static_cast<float>(i) + (d - m_Points[i].distance) / segment
                                  : static_cast<float>(i);
        }
        break;
    }
    BSplineAtIndex(out, s);
}

void CPath::BSplineAtIndex(xgVec3* out, float s) const {
    const int32_t n = m_Count;
    if (s < 0.0f) s = 0.0f;
    if (s > static_cast<float>(n)) s = static_cast<float>(n);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // Starts below 0 because an s near 0 also weighs index -1, which is read as point 0. As s is
    // held to n at most, index n + 2 never has weight and n + 1 is enough at the far end.
    for (int32_t i = -2; i <= n + 1; ++i) {
        const float weight = BasisWeight(s - static_cast<float>(i));
        if (weight == 0.0f) continue;
        const int32_t k = i < 0 ? 0 : (i > n + 1 ? n + 1 : i);
        x += m_Points[k].x * weight;
        y += m_Points[k].y * weight;
        z += m_Points[k].z * weight;
    }
    *out = xgVec3{x, y, z, 1.0f};
}

// The difference is neither normalised nor divided by step. The returned d + step can be fed back
// in as the next d to walk along the path.
float CPath::GetTangent(int32_t kind, xgVec3* out, float d, float step) const {
    xgVec3 a, b;
    GetPosition(&a, kind, d);
    GetPosition(&b, kind, d + step);
    *out = xgVec3{b.x - a.x, b.y - a.y, b.z - a.z, 1.0f};
    return d + step;
}

float CPath::FindDistanceAhead(int32_t kind, xgVec3* out, float d, float length) const {
    xgVec3 p0, p;
    GetPosition(&p0, kind, d);
    float r = d + length;
    float step = length;
    // The length is a straight-line distance, so on a bend r has to go further than d + length.
    // The offset from d grows as length x 1, 2, 4, 8 until the position is far enough away. The
    // ten rounds bound the search when the path ends first and the position stops moving.
    for (int32_t k = 0; k < 10; ++k) {
        GetPosition(&p, kind, r);
        const xgVec3 v{p.x - p0.x, p.y - p0.y, p.z - p0.z, 0.0f};
        if (xgVec3Length(&v) > length) break;
        r += step;
        step *= 2.0f;
    }
    // Halves back from the overshoot. On a straight path with length 10, the first loop stops at d
    // + 20; step becomes 10, r returns to d + 10 and the distance matches.
    step = r - d;
    for (int32_t k = 0; k < 10; ++k) {
        GetPosition(&p, kind, r);
        *out = xgVec3{p.x - p0.x, p.y - p0.y, p.z - p0.z, 1.0f};
        const float l = xgVec3Length(out);
        if (std::fabs(l - length) < 0.001f) break;
        step *= 0.5f;
        if (l >= length)
            r -= step;
        else
            r += step;
    }
    return r;
}

void CPath::GetAnglesAt(int32_t kind, xgAngle3* out, float d, float h) const {
    const float first = m_Points[1].distance;
    const float last = m_Points[m_Count].distance;
    xgVec3 a, b;
    // At or beyond either end the window is shifted inside the path, still 2h wide, because
    // positions past an end are clamped and the difference could shrink to zero.
    if (d > first && d < last) {
        GetPosition(&b, kind, d + h);
        GetPosition(&a, kind, d - h);
    } else if (d <= first) {
        GetPosition(&b, kind, first + 2.0f * h);
        GetPosition(&a, kind, first);
    } else {
        GetPosition(&b, kind, last);
        GetPosition(&a, kind, last - 2.0f * h);
    }
    const xgVec3 direction{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    xgVecToAngles(out, &direction);
}

void CPath::DebugDraw(int32_t kind, const xgMatrix* m) const {
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // This exit comes before the matrix push, so push and pop stay paired.
    if (!env) return;
    xgEnvPushMatrix(env);
    if (m) xgEnvSetMatrix(env, m);
    const float last = m_Points[m_Count].distance;
    xgVec3 previous;
    GetPosition(&previous, kind, 0.0f);
    // Running up to last + 2 lets the final segment reach the end: with last = 5 the samples are
    // at 2, 4 and 6, and the one at 6 is clamped to the last point.
    for (float d = 2.0f; d < last + 2.0f; d += 2.0f) {
        xgVec3 p;
        GetPosition(&p, kind, d);
        xgDrawLine(&previous, &p, 0);
        previous = p;
    }
    const xgVec3 radii{2.0f, 2.0f, 2.0f, 0.0f};
    for (int32_t i = 1; i <= m_Count; ++i) {
        const xgVec3 p = Pos(m_Points[i]);
        xgDrawCapsule(&p, &p, &radii, 6, 8, 0);
    }
    xgEnvPopMatrix(env);
}
