/*
 * Fills, reads and copies light records that the caller owns. Setters and makers go through small
 * helpers that keep the conventions: vectors are stored with w = 1.0, directions are negated on
 * the way in and again on the way out, and the type shares its word with bits that must survive.
 * Position and direction use the same four floats, so the last one written wins and must be read
 * back with the matching getter. No function tests its destination pointer for null.
 */
#include "graphics/xg_light_record.h"

#include <cstring>

namespace {

struct CodeType {
    int32_t code;
    uint32_t type;
};
// Codes and types each appear once, so both lookups have a single answer; with a duplicate they
// could disagree, since one keeps the last match and the other returns the first.
constexpr CodeType kCodeTypes[] = {{1, 5}, {2, 6}, {3, 1}, {4, 2}, {7, 18}, {9, 3}, {10, 4}, {11, 7}};

// Replaces the low byte alone: 0xABCD1202 with type 7 becomes 0xABCD1207.
void SetTypeByte(XgLightRecord* r, uint32_t type) { r->type = (r->type & ~0xFFu) | (type & 0xFFu); }

void Copy4(float* dst, const float* src) { std::memcpy(dst, src, 4 * sizeof(float)); }

void SetVec(float* dst, float x, float y, float z) {
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
    dst[3] = 1.0f;
}

void GetVec(xgVec3* out, const float* src, float sign) {
    out->x = sign * src[0];
    out->y = sign * src[1];
    out->z = sign * src[2];
    out->w = 1.0f;
}

// Words 20 to 23 of the lights without a range.
void NoRange(XgLightRecord* r) {
    // These words are not squares of the ranges: outer is 1 while its square word is 0. A later
    // xgLightRecordSetInnerRange(r, 0.5) recomputes both, giving 0.25 and 1.
    r->rangeWord[0] = 0.0f;
    r->rangeWord[1] = 0.0f;
    r->innerRange = 0.0f;
    r->outerRange = 1.0f;
}

}  // namespace

int xgLightRecordCopy(XgLightRecord* dst, const XgLightRecord* src) {
    if (src == nullptr) {
        xgLightRecordClear(dst);
    } else {
        // memmove keeps the copy defined when both pointers name the same record.
        std::memmove(dst, src, sizeof *dst);
    }
    return 1;
}

void xgLightRecordClear(XgLightRecord* r) { xgMemZero(r, sizeof *r); }

void xgLightRecordSetColor(XgLightRecord* r, const float* c) { Copy4(r->color, c); }
void xgLightRecordGetColor(float* out, const XgLightRecord* r) { Copy4(out, r->color); }
void xgLightRecordSetSpecular(XgLightRecord* r, const float* c) { Copy4(r->specular, c); }
void xgLightRecordGetSpecular(float* out, const XgLightRecord* r) { Copy4(out, r->specular); }

// A light shining straight down, (0, -1, 0), is stored as (0, 1, 0). The type byte is left alone.
void xgLightRecordSetDirection(XgLightRecord* r, const xgVec3* v) { SetVec(r->position, -v->x, -v->y, -v->z); }
void xgLightRecordGetDirection(xgVec3* out, const XgLightRecord* r) { GetVec(out, r->position, -1.0f); }
void xgLightRecordSetPosition(XgLightRecord* r, const xgVec3* v) { SetVec(r->position, v->x, v->y, v->z); }
void xgLightRecordGetPosition(xgVec3* out, const XgLightRecord* r) { GetVec(out, r->position, 1.0f); }
void xgLightRecordSetSpotTarget(XgLightRecord* r, const xgVec3* v) { SetVec(r->target, v->x, v->y, v->z); }
void xgLightRecordGetSpotTarget(xgVec3* out, const XgLightRecord* r) { GetVec(out, r->target, 1.0f); }

void xgLightRecordSetRange(XgLightRecord* r, float inner, float outer) {
    r->rangeWord[0] = inner * inner;
    r->rangeWord[1] = outer * outer;
    r->innerRange = inner;
    r->outerRange = outer;
}

// Relies on the outer range already in the record; after a clear the outer square stays 0 until
// that range is set.
void xgLightRecordSetInnerRange(XgLightRecord* r, float inner) {
    r->innerRange = inner;
    r->rangeWord[0] = inner * inner;
    r->rangeWord[1] = r->outerRange * r->outerRange;
}

void xgLightRecordSetOuterRange(XgLightRecord* r, float outer) {
    r->outerRange = outer;
    r->rangeWord[1] = outer * outer;
    r->rangeWord[0] = r->innerRange * r->innerRange;
}

float xgLightRecordGetInnerRange(const XgLightRecord* r) { return r->innerRange; }
float xgLightRecordGetOuterRange(const XgLightRecord* r) { return r->outerRange; }

void xgLightRecordSetConeA(XgLightRecord* r, int32_t a) { r->coneA = a; }
void xgLightRecordSetConeB(XgLightRecord* r, int32_t b) { r->coneB = b; }
int32_t xgLightRecordGetConeA(const XgLightRecord* r) { return r->coneA; }
int32_t xgLightRecordGetConeB(const XgLightRecord* r) { return r->coneB; }
void xgLightRecordSetIntensity(XgLightRecord* r, float i) { r->intensity = i; }
float xgLightRecordGetIntensity(const XgLightRecord* r) { return r->intensity; }

void xgLightRecordSetTypeFromKind(XgLightRecord* r, int32_t code) {
    uint32_t type = 0;
    for (const CodeType& entry : kCodeTypes) {
        // A code outside the table leaves type at 0.
        if (entry.code == code) type = entry.type;
    }
    SetTypeByte(r, type);
}

int32_t xgLightRecordKindOfType(const XgLightRecord* r) {
    const uint32_t type = r->type & 0xFFu;
    for (const CodeType& entry : kCodeTypes) {
        if (entry.type == type) return entry.code;
    }
    return 0;
}

// The type word is not written, so a reused record keeps its type; a cleared one has 0.
void xgLightRecordMakeAmbient(XgLightRecord* r, float cr, float cg, float cb, float ca) {
    const float color[4] = {cr, cg, cb, ca};
    Copy4(r->color, color);
    SetVec(r->position, 0.0f, 0.0f, 0.0f);
    r->intensity = 0.0f;
    std::memset(r->specular, 0, sizeof r->specular);
    NoRange(r);
}

void xgLightRecordMakeDirectional(XgLightRecord* r, float dx, float dy, float dz, const float* color,
                                  const float* specular) {
    SetTypeByte(r, XG_LIGHT_TYPE_DIRECTIONAL);
    SetVec(r->position, -dx, -dy, -dz);
    Copy4(r->color, color);
    r->intensity = 0.0f;
    Copy4(r->specular, specular);
    NoRange(r);
}

void xgLightRecordMakePoint(XgLightRecord* r, float px, float py, float pz, float inner, float outer,
                            const float* color, const float* specular) {
    SetTypeByte(r, XG_LIGHT_TYPE_POINT);
    SetVec(r->position, px, py, pz);
    Copy4(r->color, color);
    r->intensity = 0.0f;
    Copy4(r->specular, specular);
    // Keeps ranges and squares in step: inner 2 and outer 10 store 4 and 100.
    xgLightRecordSetRange(r, inner, outer);
}

// Negates the vector like a directional light, but with type byte 0, alpha 1 and zero specular.
void xgLightRecordMakeDirectionalType0(XgLightRecord* r, float dx, float dy, float dz, float cr, float cg, float cb) {
    SetTypeByte(r, XG_LIGHT_TYPE_NONE);
    SetVec(r->position, -dx, -dy, -dz);
    const float color[4] = {cr, cg, cb, 1.0f};
    Copy4(r->color, color);
    r->intensity = 0.0f;
    std::memset(r->specular, 0, sizeof r->specular);
    NoRange(r);
}
