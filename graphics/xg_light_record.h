#pragma once

#include <cstdint>

#include "graphics/xg_vector.h"

// The light record of light handles (96 bytes, 24 words), copied as it is
// into the core light table (graphics/xg_state.h) that the back end turns
// into GL lights. The functions below are the one place each field is
// written and read; they know nothing of handles, kinds or light sets.
//
// Word 0 carries the record type in its low byte (1 directional, 2 point,
// 7 spot, 18 the kind-6 light, 0 none or ambient); changing the type keeps
// the upper 24 bits. Vectors come in as xgVec3 (x, y, z read) and go out
// with w = 1.0.
struct XgLightRecord {
    uint32_t type;       // 0: type in the low byte
    float position[4];   // 1-4: position, or the negated direction; w 1.0
    float target[4];     // 5-8: spot target point; w 1.0 for spots
    int32_t coneA;       // 9: inner cone angle (65536 a turn)
    int32_t coneB;       // 10: outer cone angle
    float color[4];      // 11-14: diffuse colour r, g, b, a
    float intensity;     // 15
    float specular[4];   // 16-19
    float rangeWord[2];  // 20-21: squared ranges, or the spot fall-off pair
    float innerRange;    // 22
    float outerRange;    // 23
};
static_assert(sizeof(XgLightRecord) == 96);

// Record types.
constexpr uint32_t XG_LIGHT_TYPE_NONE = 0;
constexpr uint32_t XG_LIGHT_TYPE_DIRECTIONAL = 1;
constexpr uint32_t XG_LIGHT_TYPE_POINT = 2;
constexpr uint32_t XG_LIGHT_TYPE_SPOT = 7;
constexpr uint32_t XG_LIGHT_TYPE_KIND6 = 18;

// dst := src; a null src clears dst. Returns 1.
int xgLightRecordCopy(XgLightRecord* dst, const XgLightRecord* src);
void xgLightRecordClear(XgLightRecord* r);

// Colours: four floats stored unclamped.
void xgLightRecordSetColor(XgLightRecord* r, const float* c);
void xgLightRecordGetColor(float* out, const XgLightRecord* r);
void xgLightRecordSetSpecular(XgLightRecord* r, const float* c);
void xgLightRecordGetSpecular(float* out, const XgLightRecord* r);

// Direction: stored negated (towards the light), read back as given.
void xgLightRecordSetDirection(XgLightRecord* r, const xgVec3* v);
void xgLightRecordGetDirection(xgVec3* out, const XgLightRecord* r);
void xgLightRecordSetPosition(XgLightRecord* r, const xgVec3* v);
void xgLightRecordGetPosition(xgVec3* out, const XgLightRecord* r);
// The point a spot light aims at.
void xgLightRecordSetSpotTarget(XgLightRecord* r, const xgVec3* v);
void xgLightRecordGetSpotTarget(xgVec3* out, const XgLightRecord* r);

// Ranges: setting one rewrites both squares from the two ranges.
void xgLightRecordSetRange(XgLightRecord* r, float inner, float outer);
void xgLightRecordSetInnerRange(XgLightRecord* r, float inner);
void xgLightRecordSetOuterRange(XgLightRecord* r, float outer);
float xgLightRecordGetInnerRange(const XgLightRecord* r);
float xgLightRecordGetOuterRange(const XgLightRecord* r);

void xgLightRecordSetConeA(XgLightRecord* r, int32_t a);
void xgLightRecordSetConeB(XgLightRecord* r, int32_t b);
int32_t xgLightRecordGetConeA(const XgLightRecord* r);
int32_t xgLightRecordGetConeB(const XgLightRecord* r);
void xgLightRecordSetIntensity(XgLightRecord* r, float i);
float xgLightRecordGetIntensity(const XgLightRecord* r);

// Renderer light code <-> record type: 1 -> 5, 2 -> 6, 3 -> 1, 4 -> 2,
// 7 -> 18, 9 -> 3, 10 -> 4, 11 -> 7, any other code -> 0. Setting writes the
// low byte only; the reverse gives 0 for a type without a code.
void xgLightRecordSetTypeFromKind(XgLightRecord* r, int32_t code);
int32_t xgLightRecordKindOfType(const XgLightRecord* r);

// Record makers; each leaves the words it does not name untouched.
// Colours and speculars are four floats.
void xgLightRecordMakeAmbient(XgLightRecord* r, float cr, float cg, float cb, float ca);
void xgLightRecordMakeDirectional(XgLightRecord* r, float dx, float dy, float dz, const float* color,
                                  const float* specular);
void xgLightRecordMakePoint(XgLightRecord* r, float px, float py, float pz, float inner, float outer,
                            const float* color, const float* specular);
void xgLightRecordMakeDirectionalType0(XgLightRecord* r, float dx, float dy, float dz, float cr, float cg, float cb);
