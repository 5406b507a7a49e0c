/*
 * Builds wire and solid debug shapes as lists of coloured vertices and queues them for drawing. A
 * shape checks its input, takes vertices from the frame area, fills them in and hands them to
 * xgDrawPrimListAdd; bad input or a failed allocation gives 0. Shapes without a colour of their
 * own read it from the current env's attribute, which ScopedColour swaps for the length of a call.
 * Shapes with a direction are built around the local origin along z, and ScopedPlace pushes the
 * matrix that carries them into position. The vertices are valid for the current frame only, so
 * shapes have to be drawn again in each frame.
 */
#include "graphics/xg_debug_shapes.h"

#include <cmath>
#include <initializer_list>

#include "graphics/xg_billboard.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_prim_list.h"
#include "graphics/xg_system.h"

// Used whenever a caller passes null colours. The index stands for x, y and z in the axes, but for
// the XY, XZ and YZ planes in the grids.
const uint32_t xgDebugAxisColors[3] = {0xFFFF3333u, 0xFF33FF33u, 0xFF3333FFu};

namespace {

struct PC {
    float x, y, z;
    uint32_t color;
};

// Vertices in the frame area (valid for the frame, like the lists).
PC* Take(int32_t n) { return n > 0 ? static_cast<PC*>(xgFrameAlloc(uint32_t(n) * sizeof(PC))) : nullptr; }

// With no current env the colour falls back to all bits set, so the vertices still get a defined
// value.
uint32_t AttrColour() { return xgCurrentEnv != nullptr ? uint32_t(xgCurrentEnv->attr->word) : 0xFFFFFFFFu; }

// Sets the attribute colour for a shape's lists and restores the previous
// one afterwards; both writes go to a private block, so queued entries keep
// the colour they were queued with.
class ScopedColour {
public:
    explicit ScopedColour(uint32_t colour) {
        XgEnv* env = xgCurrentEnv;
        // On failure m_Set stays false, so the destructor writes nothing back and Ok() tells the
        // caller that the colour was not applied.
        if (env == nullptr || !xgEnvUnshareAttr(env)) return;
        m_Saved = env->attr->word;
        env->attr->word = int32_t(colour);
        m_Set = true;
    }
    ~ScopedColour() {
        // The env is read again here and not remembered, so the current env must stay the same for
        // as long as the object lives.
        XgEnv* env = xgCurrentEnv;
        if (!m_Set || env == nullptr) return;
        // Entries queued during the scope may share the block by now, so it is made private again
        // before the old word goes back.
        if (xgEnvUnshareAttr(env)) env->attr->word = m_Saved;
    }
    bool Ok() const { return m_Set; }

private:
    int32_t m_Saved = 0;
    bool m_Set = false;
};

// Pushes the env matrix, translated to the point and turned by the angles.
class ScopedPlace {
public:
    ScopedPlace(const xgVec3* at, const xgAngle3* angles) {
        XgEnv* env = xgCurrentEnv;
        xgMatrix* m = env != nullptr ? xgEnvPushMatrix(env) : nullptr;
        if (m == nullptr) return;
        m_Pushed = true;
        // Translating first makes the turn happen about the point itself; the other order would
        // swing the point around the origin. A null argument leaves its step out.
        if (at != nullptr) xgMatrixTranslateSelf(m, at);
        if (angles != nullptr) xgMatrixRotateXYZSelf(m, angles->x, angles->y, angles->z);
    }
    ~ScopedPlace() {
        // Pops only what was pushed, so a failed push can't cost the caller its own matrix.
        if (m_Pushed) xgEnvPopMatrix(xgCurrentEnv);
    }
    bool Ok() const { return m_Pushed; }

private:
    bool m_Pushed = false;
};

// Fills a closed outline in the local XY plane, starting at (0, ry), with one vertex more than
// there are segments. The caller picks the list type; the colour goes into each vertex.
int32_t EllipseVertices(float rx, float ry, int32_t segments, uint32_t colour, int32_t type, int32_t translucent) {
    if (segments < 3 || rx == 0.0f || ry == 0.0f) return 0;
    PC* v = Take(segments + 1);
    if (v == nullptr) return 0;
    // A full turn is 65536, so 16 segments give steps of 4096. With 3 segments the step is 21845
    // and three steps reach only 65535, which is why the last vertex is copied from the first and
    // not computed.
    const int32_t d = 65536 / segments;
    for (int32_t i = 0; i < segments; ++i) v[i] = {xgSin(i * d) * rx, xgCos(i * d) * ry, 0.0f, colour};
    v[segments] = v[0];
    return xgDrawPrimListAdd(type, v, segments + 1, segments + 1, translucent);
}

// a and b are the coordinate indices (0, 1, 2 for x, y, z) along which columns and rows advance;
// the third coordinate stays that of the origin.
int32_t Grid(const xgVec3* origin, int32_t columns, int32_t rows, float s, int32_t translucent, int32_t centred, int a,
             int b) {
    if (origin == nullptr || columns <= 0 || rows <= 0) return 0;
    // There are rows + 1 lines one way and columns + 1 the other, with two ends each: 4 columns by
    // 2 rows make 3 + 5 = 8 lines, so n is 16. The two loops below must write exactly this many
    // vertices.
    const int32_t n = 2 * (columns + rows + 2);
    PC* v = Take(n);
    if (v == nullptr) return 0;
    float o[3] = {origin->x, origin->y, origin->z};
    if (centred) {
        // Moves the starting corner back by half the extent, so the origin ends up in the middle:
        // 4 columns at spacing 2 shift it by 4.
        o[a] -= float(columns) * s / 2.0f;
        o[b] -= float(rows) * s / 2.0f;
    }
    const uint32_t colour = AttrColour();
    int32_t k = 0;
    auto put = [&](float pa, float pb) {
        float p[3] = {o[0], o[1], o[2]};
        p[a] = pa;
        p[b] = pb;
        v[k++] = {p[0], p[1], p[2], colour};
    };
    for (int32_t r = 0; r <= rows; ++r) {
        put(o[a], o[b] + float(r) * s);
        put(o[a] + float(columns) * s, o[b] + float(r) * s);
    }
    for (int32_t c = 0; c <= columns; ++c) {
        put(o[a] + float(c) * s, o[b]);
        put(o[a] + float(c) * s, o[b] + float(rows) * s);
    }
    return xgDrawPrimListAdd(10, v, n, 2, translucent);
}

int32_t BoxLines(const xgVec3* lo, const xgVec3* hi, int32_t stripType, int32_t edgeType, int32_t translucent) {
    if (lo == nullptr || hi == nullptr) return 0;
    PC* v = Take(16);
    if (v == nullptr) return 0;
    const uint32_t c = AttrColour();
    const float x0 = lo->x, y0 = lo->y, z0 = lo->z, x1 = hi->x, y1 = hi->y, z1 = hi->z;
    // Two closed loops of five corners, at z0 and at z1, run on as one strip. The step from the
    // fifth corner to the sixth is itself the box edge at (x0, y0).
    const PC strip[10] = {{x0, y0, z0, c}, {x1, y0, z0, c}, {x1, y1, z0, c}, {x0, y1, z0, c}, {x0, y0, z0, c},
                          {x0, y0, z1, c}, {x1, y0, z1, c}, {x1, y1, z1, c}, {x0, y1, z1, c}, {x0, y0, z1, c}};
    // The strip covers 4 + 4 + 1 of the twelve edges; these pairs are the three remaining ones
    // along z.
    const PC edges[6] = {{x1, y0, z0, c}, {x1, y0, z1, c}, {x1, y1, z0, c},
                         {x1, y1, z1, c}, {x0, y1, z0, c}, {x0, y1, z1, c}};
    for (int i = 0; i < 10; ++i) v[i] = strip[i];
    for (int i = 0; i < 6; ++i) v[10 + i] = edges[i];
    // Both lists are queued before either result is looked at, so a return of 0 can still leave
    // part of a box queued.
    const int32_t a = xgDrawPrimListAdd(stripType, v, 10, 10, translucent);
    const int32_t b = xgDrawPrimListAdd(edgeType, v + 10, 6, 2, translucent);
    return a && b ? 1 : 0;
}

// lat runs from 0 at the +z pole to 32768 at the -z pole, and lon goes once around in 65536.
// zOffset is added after the scaling, so it shifts the point without changing the shape; Capsule
// uses it to pull the two halves apart.
PC EllipsoidPoint(const XgEllipsoidRecord* r, int32_t lat, int32_t lon, float zOffset) {
    const float sl = xgSin(lat);
    return {xgSin(lon) * r->rx * sl, xgCos(lon) * r->ry * sl, xgCos(lat) * r->rz + zOffset, r->color};
}

// Callers divide by stacks and by slices + 1, so this test has to come before their step sizes are
// worked out.
bool EllipsoidOk(const XgEllipsoidRecord* r) {
    return r != nullptr && r->stacks > 0 && r->slices > 0 && r->rx != 0.0f && r->ry != 0.0f && r->rz != 0.0f;
}

XgEllipsoidRecord FromRadii(const xgVec3* radii, int32_t stacks, int32_t slices, uint32_t colour) {
    return {radii->x, radii->y, radii->z, 0, colour, stacks, slices};
}

// Builds the capsule along local z around the origin: one half raised by h, the other lowered by
// h, and a side wall between them. The pushed matrix carries it to the middle of the line and
// turns it to the line's direction. The ends of the line are therefore the centres of the caps,
// and the caps reach beyond them by rz.
int32_t Capsule(const xgVec3* from, const xgVec3* to, const XgEllipsoidRecord* shape, int32_t translucent, bool solid) {
    if (from == nullptr || to == nullptr || !EllipsoidOk(shape)) return 0;
    const float h = xgVec3Distance(from, to) / 2.0f;
    xgVec3 mid{(from->x + to->x) / 2.0f, (from->y + to->y) / 2.0f, (from->z + to->z) / 2.0f, 1.0f};
    xgAngle3 angles{};
    xgPointsToAngles(&angles, from, to);
    ScopedPlace place(&mid, &angles);
    if (!place.Ok()) return 0;
    XgEllipsoidRecord r = *shape;
    // Rounds stacks up to an even number, so 5 becomes 6 and 6 stays. Only then is n / 2 the
    // equator, where the ellipsoid is cut in two.
    const int32_t n = (r.stacks + 1) & ~1;
    r.stacks = n;
    ScopedColour colour(r.color);
    // Results are combined with &=, so one failed part makes the whole 0 while the other parts are
    // still queued.
    int32_t ok = 1;
    if (solid) {
        ok &= xgDrawSolidEllipsoidBands(&r, translucent, 0, n / 2, h);
        ok &= xgDrawSolidEllipsoidBands(&r, translucent, n / 2, n, -h);
    } else {
        ok &= xgDrawEllipsoidBands(&r, translucent, 0, n / 2, h, 0);
        ok &= xgDrawEllipsoidBands(&r, translucent, n / 2, n, -h, 0);
    }
    // The same count as the meridians of the bands, so the lines of the wall carry on from those
    // of the caps.
    const int32_t segments = r.slices + 1;
    // The two extra vertices are for the closing pair of the solid wall; the wire wall leaves them
    // unused.
    PC* v = Take(2 * segments + 2);
    if (v == nullptr) return 0;
    for (int32_t k = 0; k < segments; ++k) {
        const int32_t a = k * 65536 / segments;
        const float x = r.rx * xgSin(a), y = r.ry * xgCos(a);
        v[2 * k] = {x, y, h, r.color};
        v[2 * k + 1] = {x, y, -h, r.color};
    }
    if (solid) {
        // Repeating the first pair closes the gap between the last column and the first. The wire
        // wall needs no such step, since its lines are separate pairs.
        v[2 * segments] = v[0];
        v[2 * segments + 1] = v[1];
        ok &= xgDrawPrimListAdd(1, v, 2 * segments + 2, 2 * segments + 2, translucent);
    } else {
        ok &= xgDrawPrimListAdd(10, v, 2 * segments, 2, translucent);
    }
    return ok;
}

}  // namespace

// --- Lines and arrows ------------------------------------------------------------

int32_t xgDrawLine(const xgVec3* from, const xgVec3* to, int32_t translucent) {
    if (from == nullptr || to == nullptr) return 0;
    PC* v = Take(2);
    if (v == nullptr) return 0;
    const uint32_t c = AttrColour();
    v[0] = {from->x, from->y, from->z, c};
    v[1] = {to->x, to->y, to->z, c};
    return xgDrawPrimListAdd(11, v, 2, 2, translucent);
}

// toward gives only the direction; how far the line goes depends on length, so it can stop short
// of that point or pass it.
int32_t xgDrawLineToward(const xgVec3* from, const xgVec3* toward, float length, int32_t translucent) {
    if (from == nullptr || toward == nullptr) return 0;
    xgVec3 to{};
    xgPointAlong(&to, from, toward, length);
    return xgDrawLine(from, &to, translucent);
}

int32_t xgDrawArrowBetween(const xgVec3* from, const xgVec3* to, int32_t translucent) {
    if (!xgDrawLine(from, to, translucent)) return 0;
    const float length = xgVec3Distance(from, to);
    xgAngle3 angles{};
    xgPointsToAngles(&angles, from, to);
    // The shaft is already queued in the caller's space. From here on the tip is the local origin
    // and the shaft lies on the negative z side, so the base of the head has a negative z.
    ScopedPlace place(to, &angles);
    if (!place.Ok()) return 0;
    PC* v = Take(10);
    if (v == nullptr) return 0;
    const uint32_t c = AttrColour();
    // Tip and base corner alternate, with the four corners a quarter turn (16384) apart. An arrow
    // of length 10 gets corners 1.5 from the shaft and 2 behind the tip. The first pair is
    // repeated afterwards to close the head, which makes 10 vertices.
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t a = k * 16384;
        v[2 * k] = {0.0f, 0.0f, 0.0f, c};
        v[2 * k + 1] = {0.15f * length * xgSin(a), 0.15f * length * xgCos(a), -0.2f * length, c};
    }
    v[8] = v[0];
    v[9] = v[1];
    return xgDrawPrimListAdd(1, v, 10, 10, translucent);
}

int32_t xgDrawArrow(const xgVec3* from, const xgVec3* toward, float length, int32_t translucent) {
    if (from == nullptr || toward == nullptr) return 0;
    xgVec3 to{};
    xgPointAlong(&to, from, toward, length);
    return xgDrawArrowBetween(from, &to, translucent);
}

int32_t xgDrawAxes(const xgVec3* origin, float length, const uint32_t* colors, int32_t translucent) {
    if (origin == nullptr) return 0;
    if (colors == nullptr) colors = xgDebugAxisColors;
    int32_t ok = 1;
    for (int axis = 0; axis < 3; ++axis) {
        // The indexing below relies on x, y and z lying next to each other as floats in xgVec3.
        xgVec3 end = *origin;
        (&end.x)[axis] += length;
        ScopedColour colour(colors[axis]);
        // The arrow reads its colour from the attribute, so if that could not be set the arrow is
        // left out and the result becomes 0. The other axes are still tried.
        ok &= colour.Ok() && xgDrawArrowBetween(origin, &end, translucent) ? 1 : 0;
    }
    return ok;
}

int32_t xgDrawAxesDefault(const xgVec3* origin, float length, int32_t translucent) {
    return xgDrawAxes(origin, length, xgDebugAxisColors, translucent);
}

// --- Grids --------------------------------------------------------------------------

int32_t xgDrawGridXY(const xgVec3* o, int32_t columns, int32_t rows, float s, int32_t translucent, int32_t centred) {
    return Grid(o, columns, rows, s, translucent, centred, 0, 1);
}
int32_t xgDrawGridXZ(const xgVec3* o, int32_t columns, int32_t rows, float s, int32_t translucent, int32_t centred) {
    return Grid(o, columns, rows, s, translucent, centred, 0, 2);
}
int32_t xgDrawGridYZ(const xgVec3* o, int32_t columns, int32_t rows, float s, int32_t translucent, int32_t centred) {
    return Grid(o, columns, rows, s, translucent, centred, 1, 2);
}

// nx, ny and nz count cells along x, y and z, so each of them serves two of the three grids. The
// blocks matter: each scoped colour has to end, and restore the attribute, before the next grid
// sets its own.
int32_t xgDrawGrids(const xgVec3* origin, int32_t nx, int32_t ny, int32_t nz, float spacing, const uint32_t* colors,
                    int32_t translucent, int32_t centred) {
    if (colors == nullptr) colors = xgDebugAxisColors;
    int32_t ok = 1;
    {
        ScopedColour c(colors[0]);
        ok &= xgDrawGridXY(origin, nx, ny, spacing, translucent, centred);
    }
    {
        ScopedColour c(colors[1]);
        ok &= xgDrawGridXZ(origin, nx, nz, spacing, translucent, centred);
    }
    {
        ScopedColour c(colors[2]);
        ok &= xgDrawGridYZ(origin, ny, nz, spacing, translucent, centred);
    }
    return ok;
}

int32_t xgDrawGridsDefault(const xgVec3* origin, int32_t nx, int32_t ny, int32_t nz, float spacing, int32_t translucent,
                           int32_t centred) {
    return xgDrawGrids(origin, nx, ny, nz, spacing, xgDebugAxisColors, translucent, centred);
}

// --- Ellipses and discs -------------------------------------------------------------

int32_t xgDrawCircle(const XgEllipseRecord* r, int32_t translucent) {
    // Tested here as well as in EllipseVertices, so that a circle which can't be drawn leaves the
    // attribute block alone.
    if (r == nullptr || r->segments < 3 || r->rx == 0.0f || r->ry == 0.0f) return 0;
    ScopedColour colour(r->color);
    // The list is queued while the return value is worked out, which is before the destructor of
    // colour restores the attribute.
    return EllipseVertices(r->rx, r->ry, r->segments, r->color, 11, translucent);
}

int32_t xgDrawEllipse(float rx, float ry, int32_t segments, int32_t translucent) {
    return EllipseVertices(rx, ry, segments, AttrColour(), 11, translucent);
}

int32_t xgDrawCircleAlt(const XgEllipseRecord* r, int32_t translucent) {
    if (r == nullptr) return 0;
    // The attribute is not touched here; the record's colour goes only into the vertices.
    return EllipseVertices(r->rx, r->ry, r->segments, r->color, 31, translucent);
}

int32_t xgDrawEllipseAlt(float rx, float ry, int32_t segments, int32_t translucent) {
    return EllipseVertices(rx, ry, segments, AttrColour(), 31, translucent);
}

// Makes a band of vertex pairs, inner at the even places and rim at the odd ones, so the colour
// runs from innerColor to rimColor across it. 4 segments give 4 pairs and the repeated first one,
// 10 vertices in all.
int32_t xgDrawDisc(float rx, float ry, uint32_t rimColor, float innerRx, float innerRy, uint32_t innerColor,
                   int32_t segments, int32_t translucent) {
    if (segments < 3) return 0;
    const int32_t n = 2 * segments + 2;
    PC* v = Take(n);
    if (v == nullptr) return 0;
    const int32_t d = 65536 / segments;
    // Only when both inner radii are zero does each inner vertex become the centre, which fills
    // the disc. Otherwise the inner ellipse bounds a hole.
    const bool centre = innerRx == 0.0f && innerRy == 0.0f;
    for (int32_t i = 0; i < segments; ++i) {
        const float s = xgSin(i * d), c = xgCos(i * d);
        v[2 * i] = centre ? PC{0.0f, 0.0f, 0.0f, innerColor} : PC{innerRx * s, innerRy * c, 0.0f, innerColor};
        v[2 * i + 1] = {rx * s, ry * c, 0.0f, rimColor};
    }
    v[n - 2] = v[0];
    v[n - 1] = v[1];
    return xgDrawPrimListAdd(1, v, n, n, translucent);
}

int32_t xgDrawDiscRecord(const XgDiscRecord* r, int32_t translucent) {
    if (r == nullptr) return 0;
    return xgDrawDisc(r->rx, r->ry, r->rimColor, r->innerRx, r->innerRy, r->innerColor, r->segments, translucent);
}

// The segments fields of the two records are not read. One count from the argument serves both
// outlines, as their points have to pair up.
int32_t xgDrawDiscFrom(const XgEllipseRecord* outer, const XgEllipseRecord* inner, int32_t segments,
                       int32_t translucent) {
    if (outer == nullptr || inner == nullptr) return 0;
    return xgDrawDisc(outer->rx, outer->ry, outer->color, inner->rx, inner->ry, inner->color, segments, translucent);
}

int32_t xgDrawAxisCircles(const xgVec3* centre, const xgVec3* radii, const uint32_t* colors, int32_t translucent) {
    if (centre == nullptr || radii == nullptr) return 0;
    if (colors == nullptr) colors = xgDebugAxisColors;
    // Circles are built in the local XY plane. A quarter turn (16384) about x takes that plane to
    // XZ, no turn leaves it at XY, and a quarter turn about y takes it to ZY. colors follows this
    // order too.
    const xgAngle3 turns[3] = {{16384, 0, 0, 0}, {0, 0, 0, 0}, {0, 16384, 0, 0}};
    // Radii in local x, y order, chosen for where those axes point after the turn. In the first
    // circle local y ends up along z, so it takes radii->z.
    const float r[3][2] = {{radii->x, radii->z}, {radii->x, radii->y}, {radii->z, radii->y}};
    int32_t ok = 1;
    for (int k = 0; k < 3; ++k) {
        ScopedPlace place(centre, &turns[k]);
        const XgEllipseRecord e{r[k][0], r[k][1], colors[k], {0, 0}, 16};
        ok &= place.Ok() ? xgDrawCircle(&e, translucent) : 0;
    }
    return ok;
}

int32_t xgDrawAxisCirclesDefault(const xgVec3* centre, const xgVec3* radii, int32_t translucent) {
    return xgDrawAxisCircles(centre, radii, xgDebugAxisColors, translucent);
}

// --- Boxes --------------------------------------------------------------------------

int32_t xgDrawBox(const xgVec3* min, const xgVec3* max, int32_t translucent) {
    return BoxLines(min, max, 11, 10, translucent);
}

int32_t xgDrawBoxRecord(const XgBoxRecord* r, int32_t translucent) {
    if (r == nullptr) return 0;
    // BoxLines takes its vertex colour from the attribute, so the record's colour has to be put
    // there first.
    ScopedColour colour(r->color);
    return BoxLines(&r->min, &r->max, 11, 10, translucent);
}

int32_t xgDrawBoxAlt(const xgVec3* min, const xgVec3* max, int32_t translucent) {
    return BoxLines(min, max, 31, 30, translucent);
}

int32_t xgDrawBoxAltRecord(const XgBoxRecord* r, int32_t translucent) {
    if (r == nullptr) return 0;
    ScopedColour colour(r->color);
    return BoxLines(&r->min, &r->max, 31, 30, translucent);
}

int32_t xgDrawSolidBox(const xgVec3* lo, const xgVec3* hi, int32_t translucent) {
    if (lo == nullptr || hi == nullptr) return 0;
    PC* v = Take(18);
    if (v == nullptr) return 0;
    const uint32_t c = AttrColour();
    const float x0 = lo->x, y0 = lo->y, z0 = lo->z, x1 = hi->x, y1 = hi->y, z1 = hi->z;
    // The first ten vertices wrap the four sides z0, x1, z1 and x0, and end on the starting pair.
    // The next four are the y0 face and the last four the y1 face. The y0 face steps along x first
    // and the y1 face along z first; this opposite order makes both face outwards when lo is below
    // hi.
    const PC all[18] = {{x0, y0, z0, c}, {x0, y1, z0, c}, {x1, y0, z0, c}, {x1, y1, z0, c}, {x1, y0, z1, c},
                        {x1, y1, z1, c}, {x0, y0, z1, c}, {x0, y1, z1, c}, {x0, y0, z0, c}, {x0, y1, z0, c},
                        {x0, y0, z0, c}, {x1, y0, z0, c}, {x0, y0, z1, c}, {x1, y0, z1, c}, {x0, y1, z0, c},
                        {x0, y1, z1, c}, {x1, y1, z0, c}, {x1, y1, z1, c}};
    for (int i = 0; i < 18; ++i) v[i] = all[i];
    int32_t ok = xgDrawPrimListAdd(1, v, 10, 10, translucent);
    ok &= xgDrawPrimListAdd(1, v + 10, 4, 4, translucent);
    ok &= xgDrawPrimListAdd(1, v + 14, 4, 4, translucent);
    return ok;
}

int32_t xgDrawSolidBoxRecord(const XgBoxRecord* r, int32_t translucent) {
    if (r == nullptr) return 0;
    ScopedColour colour(r->color);
    return xgDrawSolidBox(&r->min, &r->max, translucent);
}

// --- Ellipsoids and capsules ---------------------------------------------------------

int32_t xgDrawEllipsoidBands(const XgEllipsoidRecord* r, int32_t translucent, int32_t first, int32_t end, float zOffset,
                             int32_t alternative) {
    if (!EllipsoidOk(r) || first < 0 || end > r->stacks || first > end) return 0;
    const int32_t latStep = 32768 / r->stacks;
    const int32_t lonStep = 65536 / (r->slices + 1);
    ScopedColour colour(r->color);
    int32_t ok = 1;
    // Meridians.
    const int32_t length = end - first + 1;
    if (length >= 2) {
        PC* v = Take(length * (r->slices + 1));
        if (v == nullptr) return 0;
        for (int32_t j = 0; j <= r->slices; ++j) {
            for (int32_t i = 0; i < length; ++i) {
                v[j * length + i] = EllipsoidPoint(r, (first + i) * latStep, j * lonStep, zOffset);
            }
        }
        ok &= xgDrawPrimListAdd(alternative ? 30 : 10, v, length * (r->slices + 1), length, translucent);
    }
    // Rings strictly between the poles.
    const int32_t lo = first > 1 ? first : 1;
    const int32_t hi = end < r->stacks - 1 ? end : r->stacks - 1;
    const int32_t ringLength = r->slices + 2;
    if (hi >= lo) {
        PC* v = Take((hi - lo + 1) * ringLength);
        // The meridians are already queued at this point and stay so, although the result is 0.
        if (v == nullptr) return 0;
        for (int32_t i = lo; i <= hi; ++i) {
            PC* ring = v + (i - lo) * ringLength;
            for (int32_t j = 0; j <= r->slices; ++j) ring[j] = EllipsoidPoint(r, i * latStep, j * lonStep, zOffset);
            ring[ringLength - 1] = ring[0];
        }
        ok &= xgDrawPrimListAdd(alternative ? 30 : 10, v, (hi - lo + 1) * ringLength, ringLength, translucent);
    }
    return ok;
}

int32_t xgDrawSolidEllipsoidBands(const XgEllipsoidRecord* r, int32_t translucent, int32_t first, int32_t end,
                                  float zOffset) {
    // An empty range is refused here, unlike in the wire version, because a strip needs two
    // latitudes to span.
    if (!EllipsoidOk(r) || first < 0 || end > r->stacks || first >= end) return 0;
    const int32_t latStep = 32768 / r->stacks;
    const int32_t lonStep = 65536 / (r->slices + 1);
    // Each strip has slices + 1 columns and one more to close it, with two vertices a column: 7
    // slices give 18.
    const int32_t per = 2 * (r->slices + 2);
    PC* v = Take(per * (end - first));
    if (v == nullptr) return 0;
    for (int32_t i = first; i < end; ++i) {
        PC* strip = v + (i - first) * per;
        for (int32_t j = 0; j <= r->slices + 1; ++j) {
            // The modulo brings the closing column back to longitude 0. Multiplying on would miss
            // it when the step was cut short: with 2 slices the step is 21845 and the third one
            // stops at 65535, leaving a thin gap.
            const int32_t lon = (j % (r->slices + 1)) * lonStep;
            strip[2 * j] = EllipsoidPoint(r, i * latStep, lon, zOffset);
            strip[2 * j + 1] = EllipsoidPoint(r, (i + 1) * latStep, lon, zOffset);
        }
    }
    return xgDrawPrimListAdd(0, v, per * (end - first), per, translucent);
}

int32_t xgDrawSphere(const XgEllipsoidRecord* r, int32_t translucent) {
    // stacks is read here, before the bands get to check the record, so null has to be caught
    // first.
    return r != nullptr ? xgDrawEllipsoidBands(r, translucent, 0, r->stacks, 0.0f, 0) : 0;
}

int32_t xgDrawSphereRadii(const xgVec3* radii, int32_t stacks, int32_t slices, int32_t translucent) {
    if (radii == nullptr) return 0;
    const XgEllipsoidRecord r = FromRadii(radii, stacks, slices, AttrColour());
    return xgDrawSphere(&r, translucent);
}

int32_t xgDrawSphereAlt(const XgEllipsoidRecord* r, int32_t translucent) {
    return r != nullptr ? xgDrawEllipsoidBands(r, translucent, 0, r->stacks, 0.0f, 1) : 0;
}

int32_t xgDrawSolidSphere(const xgVec3* radii, int32_t stacks, int32_t slices, int32_t translucent) {
    if (radii == nullptr) return 0;
    const XgEllipsoidRecord r = FromRadii(radii, stacks, slices, AttrColour());
    return xgDrawSolidEllipsoidBands(&r, translucent, 0, stacks, 0.0f);
}

int32_t xgDrawSolidSphereRecord(const XgEllipsoidRecord* r, int32_t translucent) {
    return r != nullptr ? xgDrawSolidEllipsoidBands(r, translucent, 0, r->stacks, 0.0f) : 0;
}

int32_t xgDrawCapsule(const xgVec3* from, const xgVec3* to, const xgVec3* radii, int32_t stacks, int32_t slices,
                      int32_t translucent) {
    if (radii == nullptr) return 0;
    const XgEllipsoidRecord r = FromRadii(radii, stacks, slices, AttrColour());
    return Capsule(from, to, &r, translucent, false);
}

int32_t xgDrawCapsuleRecord(const XgCapsuleRecord* r, int32_t translucent) {
    // The null test must come before the addresses of the members are formed.
    return r != nullptr ? Capsule(&r->from, &r->to, &r->shape, translucent, false) : 0;
}

int32_t xgDrawSolidCapsule(const xgVec3* from, const xgVec3* to, const xgVec3* radii, int32_t stacks, int32_t slices,
                           int32_t translucent) {
    if (radii == nullptr) return 0;
    const XgEllipsoidRecord r = FromRadii(radii, stacks, slices, AttrColour());
    return Capsule(from, to, &r, translucent, true);
}

int32_t xgDrawSolidCapsuleRecord(const XgCapsuleRecord* r, int32_t translucent) {
    return r != nullptr ? Capsule(&r->from, &r->to, &r->shape, translucent, true) : 0;
}

int32_t xgDrawBone(const xgVec3* from, const xgVec3* to, const xgVec3* radii, const uint32_t* colors,
                   int32_t translucent) {
    if (from == nullptr || to == nullptr || radii == nullptr) return 0;
    if (colors == nullptr) colors = xgDebugAxisColors;
    xgAngle3 angles{};
    xgPointsToAngles(&angles, from, to);
    int32_t ok = 1;
    for (const xgVec3* at : {from, to}) {
        ScopedPlace place(at, &angles);
        // Four segments put the vertices a quarter turn apart, which makes a diamond across the
        // bone at each end. Its radii are the x and y radii of the capsule.
        const XgEllipseRecord diamond{radii->x, radii->y, colors[1], {0, 0}, 4};
        ok &= place.Ok() ? xgDrawCircle(&diamond, translucent) : 0;
    }
    {
        ScopedColour colour(colors[2]);
        // One slice gives two meridians, at longitudes 0 and 32768, so the capsule becomes a flat
        // outline through the bone's axis.
        ok &= xgDrawCapsule(from, to, radii, 4, 1, translucent);
    }
    {
        const xgAngle3 quarter{0, 0, 16384, 0};
        ScopedPlace place(nullptr, &quarter);
        ScopedColour colour(colors[0]);
        ok &= place.Ok() ? xgDrawCapsule(from, to, radii, 4, 1, translucent) : 0;
    }
    return ok;
}

int32_t xgDrawBoneDefault(const xgVec3* from, const xgVec3* to, const xgVec3* radii, int32_t translucent) {
    return xgDrawBone(from, to, radii, xgDebugAxisColors, translucent);
}
