#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xg_chunk.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_light_record.h"
#include "graphics/xg_light_set.h"

// Light handles ("HLIT"), light sets and light-motion handles ("HLMT").
//
// A light holds one XgLightRecord and a kind word (0 ambient, 2 directional,
// 3 directional with specular, 4 point, 5 point with specular, 6 the kind-6
// light, 7 spot) chosen by the setter that last shaped it. The kind decides
// the record type only when the light is put into a set slot
// (xgLightSetSetSlot), which changes the light's own record.
//
// An env carries one XgLightSet: an ambient light and eight slot lights with
// the light numbers that xgLightSetAssignNumbers hands out (3 upward).
// xgLightSetApply copies the lit lights into the core light table
// (graphics/xg_state.h) under their numbers.

class XgLight : public XgHandle {
public:
    // A light at the defaults of xgLightReset.
    XgLight();
    // The same with a private copy of the data block, which is not read
    // (error 119 at level 3).
    XgLight(const void* data, size_t dataSize = XG_DATA_SIZE_UNKNOWN);
    ~XgLight() override;
    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

    XgLightRecord m_Record;
    int32_t m_Kind = 2;

private:
    friend void xgLightReset(XgLight* light);
};

class XgLightMotion : public XgHandle {
public:
    // A private copy of an NL file; the pair holds its first "NLLI" and
    // "NLML" payloads. Payloads that run outside their chunks are refused
    // with a message (the pair stays cleared).
    XgLightMotion(const void* data, size_t dataSize = XG_DATA_SIZE_UNKNOWN);
    ~XgLightMotion() override;
    void BeforeMove(void*, void*) override {}
    // The copy's relocated words and the pair follow a move of the copy.
    void AfterMove(void* oldAddress, void* newAddress) override;

    XgMotionPair* m_Pair = nullptr;
    float m_Frame = 0.0f;
    size_t m_CopySize = 0;  // bytes of the opened NL copy; 0 without one
};

// Light kinds.
constexpr int32_t XG_LIGHT_KIND_AMBIENT = 0;
constexpr int32_t XG_LIGHT_KIND_DIRECTIONAL = 2;
constexpr int32_t XG_LIGHT_KIND_DIRECTIONAL_SPECULAR = 3;
constexpr int32_t XG_LIGHT_KIND_POINT = 4;
constexpr int32_t XG_LIGHT_KIND_POINT_SPECULAR = 5;
constexpr int32_t XG_LIGHT_KIND_6 = 6;
constexpr int32_t XG_LIGHT_KIND_SPOT = 7;

// The defaults: record cleared, kind 2, words 1 to 4 (0, 0, -1, 1), colour
// and specular white, ranges 10 and 20, intensity 1.
void xgLightReset(XgLight* light);

// Shaping (each replaces the record and sets the kind). Colours are four
// floats.
void xgLightSetAmbient(XgLight* light, const float* color);
void xgLightSetDirectional(XgLight* light, const xgVec3* direction, const float* color);
void xgLightSetDirectionalSpecular(XgLight* light, const xgVec3* direction, const float* color, const float* specular);
void xgLightSetPoint(XgLight* light, const xgVec3* position, const float* color, float inner, float outer);
void xgLightSetPointSpecular(XgLight* light, const xgVec3* position, const float* color, const float* specular,
                             float inner, float outer);
void xgLightSetKind6(XgLight* light, const xgVec3* position, const float* color, float inner, float outer);
// Words 20/21: -1 / (outer - inner) and outer / (outer - inner); equal
// ranges take 1e12 for the reciprocal.
void xgLightSetSpot(XgLight* light, const xgVec3* position, const xgVec3* target, const float* color, float inner,
                    float outer, int32_t coneA, int32_t coneB);
void xgLightSetKind(XgLight* light, int32_t kind);
int32_t xgLightGetKind(const XgLight* light);

// Fields. Colour setters clamp each component to [0, 1]; the Raw forms do
// not. Ranges are clamped to at least 0.
void xgLightSetColor(XgLight* light, const float* color);
void xgLightSetColorRaw(XgLight* light, const float* color);
void xgLightGetColor(const XgLight* light, float* out);
void xgLightSetSpecular(XgLight* light, const float* color);
void xgLightSetSpecularRaw(XgLight* light, const float* color);
void xgLightGetSpecular(const XgLight* light, float* out);
void xgLightSetDirection(XgLight* light, const xgVec3* v);
void xgLightGetDirection(const XgLight* light, xgVec3* out);
void xgLightSetPosition(XgLight* light, const xgVec3* v);
void xgLightGetPosition(const XgLight* light, xgVec3* out);
void xgLightSetSpotTarget(XgLight* light, const xgVec3* v);
void xgLightGetSpotTarget(const XgLight* light, xgVec3* out);
void xgLightSetConeA(XgLight* light, int32_t a);
int32_t xgLightGetConeA(const XgLight* light);
void xgLightSetConeB(XgLight* light, int32_t b);
int32_t xgLightGetConeB(const XgLight* light);
void xgLightSetRange(XgLight* light, float inner, float outer);
void xgLightGetRange(const XgLight* light, float* inner, float* outer);
void xgLightSetInnerRange(XgLight* light, float inner);
float xgLightGetInnerRange(const XgLight* light);
void xgLightSetOuterRange(XgLight* light, float outer);
float xgLightGetOuterRange(const XgLight* light);
void xgLightSetIntensity(XgLight* light, float i);
float xgLightGetIntensity(const XgLight* light);

// Light sets.
void xgLightSetInit(XgLightSet* set);  // mask 0x3FF, no lights, numbers 0
void xgLightSetSetAmbient(XgLightSet* set, XgLight* light);
void xgLightSetSetSecond(XgLightSet* set, XgLight* light);
// Slot 0 to 7 (others ignored); prepares the light's record type by its kind.
void xgLightSetSetSlot(XgLightSet* set, int32_t slot, XgLight* light);
// Numbers from 3 for the slots holding lights of kinds 2 to 7; returns the
// next free number (the number of slot 7 when slot 7 receives one).
int32_t xgLightSetAssignNumbers(XgLightSet* set);
// Copies the lit lights (mask AND the set's mask) into the core light
// table, entries 1 to 10 switched off first; view is the matrix lights are
// placed with (null: identity).
void xgLightSetApply(const XgLightSet* set, const float* view, uint32_t mask);
// Only the enables of xgLightSetApply for a new mask.
void xgLightSetUpdateEnables(const XgLightSet* set, uint32_t mask);

// Light from a light block {kind, parameters} (also an evaluated light):
// 1 directional, 2 point, 4 spot, 16 directional from position to target,
// 32 directional by rotation angles; 8 changes nothing (result 1); other
// kinds change nothing (result 0).
int32_t xgLightSetFromParams(XgLight* light, const void* block);
// Evaluates the motion at its frame and sets the light from it. 0 when a
// handle has no implementation, the motion has no light, or the work area
// cannot be allocated.
int32_t xgLightApplyMotion(XgLight* light, XgLightMotion* motion);

void xgLightMotionSetFrame(XgLightMotion* motion, float frame);
float xgLightMotionGetFrame(const XgLightMotion* motion);
XgLightMotion* xgLightMotionAddFrame(XgLightMotion* motion, float frames);
// Frames of the "NLML" payload; 0 without one.
float xgLightMotionGetStartFrame(const XgLightMotion* motion);
float xgLightMotionGetEndFrame(const XgLightMotion* motion);
