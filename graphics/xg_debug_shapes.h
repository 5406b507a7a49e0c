#pragma once

#include <cstdint>

#include "graphics/xg_vector.h"

// Debug shapes of the graphics core: lines, arrows, axes, grids, ellipses,
// discs, boxes, ellipsoids, capsules and a bone symbol, queued as typed
// primitive lists (graphics/xg_prim_list.h) into the current env
// (xgCurrentEnv) in the space of its current matrix. Shapes that place
// themselves push the env matrix and pop it again. Line shapes draw in the
// attribute colour (XgAttr::word, ARGB); shapes with a colour of their own
// set it there for their lists and restore it afterwards. Every operation
// returns 1 when all its lists were queued, else 0. Angles are 16-bit turns.
// Main thread only.

// Ellipse: radii, colour, two spare words, segment count.
struct XgEllipseRecord {
    float rx, ry;
    uint32_t color;
    uint32_t spare[2];
    int32_t segments;
};
// Disc: outer radii and colour, inner radii and colour, segments.
struct XgDiscRecord {
    float rx, ry;
    uint32_t rimColor;
    float innerRx, innerRy;
    uint32_t innerColor;
    int32_t segments;
};
struct XgBoxRecord {
    xgVec3 min, max;
    uint32_t color;
};
// Ellipsoid: radii, a spare word, colour, stacks, slices.
struct XgEllipsoidRecord {
    float rx, ry, rz;
    uint32_t spare;
    uint32_t color;
    int32_t stacks, slices;
};
struct XgCapsuleRecord {
    xgVec3 from, to;
    XgEllipsoidRecord shape;
};
// Red 0xFFFF3333, green 0xFF33FF33, blue 0xFF3333FF.
extern const uint32_t xgDebugAxisColors[3];

int32_t xgDrawLine(const xgVec3* from, const xgVec3* to, int32_t translucent);
int32_t xgDrawLineToward(const xgVec3* from, const xgVec3* toward, float length, int32_t translucent);
int32_t xgDrawArrowBetween(const xgVec3* from, const xgVec3* to, int32_t translucent);
int32_t xgDrawArrow(const xgVec3* from, const xgVec3* toward, float length, int32_t translucent);
int32_t xgDrawAxes(const xgVec3* origin, float length, const uint32_t* colors, int32_t translucent);
int32_t xgDrawAxesDefault(const xgVec3* origin, float length, int32_t translucent);

int32_t xgDrawGridXY(const xgVec3* origin, int32_t columns, int32_t rows, float spacing, int32_t translucent,
                     int32_t centred);
int32_t xgDrawGridXZ(const xgVec3* origin, int32_t columns, int32_t rows, float spacing, int32_t translucent,
                     int32_t centred);
int32_t xgDrawGridYZ(const xgVec3* origin, int32_t columns, int32_t rows, float spacing, int32_t translucent,
                     int32_t centred);
int32_t xgDrawGrids(const xgVec3* origin, int32_t nx, int32_t ny, int32_t nz, float spacing, const uint32_t* colors,
                    int32_t translucent, int32_t centred);
int32_t xgDrawGridsDefault(const xgVec3* origin, int32_t nx, int32_t ny, int32_t nz, float spacing, int32_t translucent,
                           int32_t centred);

int32_t xgDrawCircle(const XgEllipseRecord* record, int32_t translucent);
int32_t xgDrawEllipse(float rx, float ry, int32_t segments, int32_t translucent);
// Through list code 31, which draws nothing.
int32_t xgDrawCircleAlt(const XgEllipseRecord* record, int32_t translucent);
int32_t xgDrawEllipseAlt(float rx, float ry, int32_t segments, int32_t translucent);
int32_t xgDrawDisc(float rx, float ry, uint32_t rimColor, float innerRx, float innerRy, uint32_t innerColor,
                   int32_t segments, int32_t translucent);
int32_t xgDrawDiscRecord(const XgDiscRecord* record, int32_t translucent);
int32_t xgDrawDiscFrom(const XgEllipseRecord* outer, const XgEllipseRecord* inner, int32_t segments,
                       int32_t translucent);
// Radii x, y, z: the XY ellipse (rx, ry), the one turned about x (rx, rz),
// the one turned about y (rz, ry).
int32_t xgDrawAxisCircles(const xgVec3* centre, const xgVec3* radii, const uint32_t* colors, int32_t translucent);
int32_t xgDrawAxisCirclesDefault(const xgVec3* centre, const xgVec3* radii, int32_t translucent);

int32_t xgDrawBox(const xgVec3* min, const xgVec3* max, int32_t translucent);
int32_t xgDrawBoxRecord(const XgBoxRecord* record, int32_t translucent);
// Through codes 31 and 30, which draw nothing.
int32_t xgDrawBoxAlt(const xgVec3* min, const xgVec3* max, int32_t translucent);
int32_t xgDrawBoxAltRecord(const XgBoxRecord* record, int32_t translucent);
int32_t xgDrawSolidBox(const xgVec3* min, const xgVec3* max, int32_t translucent);
int32_t xgDrawSolidBoxRecord(const XgBoxRecord* record, int32_t translucent);

int32_t xgDrawEllipsoidBands(const XgEllipsoidRecord* record, int32_t translucent, int32_t firstStack, int32_t endStack,
                             float zOffset, int32_t alternative);
int32_t xgDrawSolidEllipsoidBands(const XgEllipsoidRecord* record, int32_t translucent, int32_t firstStack,
                                  int32_t endStack, float zOffset);
int32_t xgDrawSphere(const XgEllipsoidRecord* record, int32_t translucent);
int32_t xgDrawSphereRadii(const xgVec3* radii, int32_t stacks, int32_t slices, int32_t translucent);
int32_t xgDrawSphereAlt(const XgEllipsoidRecord* record, int32_t translucent);
int32_t xgDrawSolidSphere(const xgVec3* radii, int32_t stacks, int32_t slices, int32_t translucent);
int32_t xgDrawSolidSphereRecord(const XgEllipsoidRecord* record, int32_t translucent);
int32_t xgDrawCapsule(const xgVec3* from, const xgVec3* to, const xgVec3* radii, int32_t stacks, int32_t slices,
                      int32_t translucent);
int32_t xgDrawCapsuleRecord(const XgCapsuleRecord* record, int32_t translucent);
int32_t xgDrawSolidCapsule(const xgVec3* from, const xgVec3* to, const xgVec3* radii, int32_t stacks, int32_t slices,
                           int32_t translucent);
int32_t xgDrawSolidCapsuleRecord(const XgCapsuleRecord* record, int32_t translucent);
int32_t xgDrawBone(const xgVec3* from, const xgVec3* to, const xgVec3* radii, const uint32_t* colors,
                   int32_t translucent);
int32_t xgDrawBoneDefault(const xgVec3* from, const xgVec3* to, const xgVec3* radii, int32_t translucent);
