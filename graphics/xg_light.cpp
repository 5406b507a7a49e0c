/*
 * Shapes light handles, evaluates light motions and feeds sets of lights into the core light
 * table. The shaping setters clear a light's record and rebuild it, while the field setters change
 * one part of it in place. A set only points at its lights: fill the slots first, then call
 * xgLightSetAssignNumbers, then xgLightSetApply, which copies each lit record into the table under
 * its number. A motion is evaluated at its frame into a temporary light block, which
 * xgLightSetFromParams turns back into calls of the shaping setters.
 */
#include "graphics/xg_light.h"

#include <cstring>
#include <new>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_error.h"
#include "graphics/xg_math.h"
#include "graphics/xg_state.h"
#include "graphics/xgld_light.h"

namespace {

constexpr float kDefaultDirection[4] = {0.0f, 0.0f, -1.0f, 1.0f};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kHuge = 1e12f;
constexpr float kTiny = 1e-12f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float AtLeast0(float v) { return v < 0.0f ? 0.0f : v; }

// The common part of the shaping setters.
void Shape(XgLight* light, uint32_t type, const float* color, const float* specular, int32_t kind) {
    // The clear comes first, so nothing of the earlier light survives a shaping call, its
    // intensity included. Callers must therefore write position, direction, ranges and their own
    // intensity after Shape. A null specular means black.
    XgLightRecord* r = &light->m_Record;
    xgLightRecordClear(r);
    r->type = type;
    xgLightRecordSetColor(r, color);
    xgLightRecordSetIntensity(r, 1.0f);
    xgLightRecordSetSpecular(r, specular != nullptr ? specular : kBlack);
    r->outerRange = 1.0f;
    light->m_Kind = kind;
}

void ShapePoint(XgLight* light, uint32_t type, const xgVec3* position, const float* color, const float* specular,
                float inner, float outer, int32_t kind) {
    // Shape has to run before the position and ranges are written, because it clears the whole
    // record.
    Shape(light, type, color, specular, kind);
    xgLightRecordSetPosition(&light->m_Record, position);
    xgLightRecordSetRange(&light->m_Record, inner, outer);
}

void ShapeDirectional(XgLight* light, const xgVec3* direction, const float* color, const float* specular,
                      int32_t kind) {
    Shape(light, XG_LIGHT_TYPE_DIRECTIONAL, color, specular, kind);
    xgLightRecordSetDirection(&light->m_Record, direction);
}

float LoadF(const uint8_t* p, uint32_t offset) {
    float value;
    // The copy through memcpy lets the offset be any byte position, without a demand on the
    // alignment of the block.
    std::memcpy(&value, p + offset, 4);
    return value;
}

int32_t LoadI(const uint8_t* p, uint32_t offset) {
    int32_t value;
    std::memcpy(&value, p + offset, 4);
    return value;
}

xgVec3 LoadVec(const uint8_t* p, uint32_t offset) {
    // Only 12 bytes are read and the fourth component is set to 1, so two vectors in a row lie 12
    // bytes apart, as at offsets 24 and 36 in xgLightSetFromParams.
    return xgVec3{LoadF(p, offset), LoadF(p, offset + 4), LoadF(p, offset + 8), 1.0f};
}

void MarkNumbersOff() {
    // This covers every number a set can use here: 1 for the ambient light and 3 to 10 for eight
    // filled slots.
    for (int32_t i = 1; i <= 10; ++i) xgLightTableEnable(i, 0);
}

}  // namespace

// --- Handles ----------------------------------------------------------------

XgLight::XgLight() : XgHandle(nullptr) {
    // The reset comes before the failure test, so that even a handle whose construction failed has
    // its tag and a defined record.
    xgLightReset(this);
    if (IsConstructFailed()) return;
    SetReady();
    SetStateWord(0);
}

XgLight::XgLight(const void* data, size_t dataSize) : XgHandle(data, dataSize) {
    xgLightReset(this);
    if (IsConstructFailed()) return;
    SetReady();
    SetStateWord(0);
    // Reached only when the base constructor succeeded; a failed copy returns above without this
    // report.
    xgReportError(3, 119);
}

XgLight::~XgLight() {
    if (IsReady()) xgLightRecordClear(&m_Record);
}

XgLightMotion::XgLightMotion(const void* data, size_t dataSize) : XgHandle(data, dataSize) {
    SetTag("HLMT");
    if (IsConstructFailed()) return;
    m_Pair = new (std::nothrow) XgMotionPair;
    // Without the pair the handle never becomes ready, and xgLightApplyMotion then returns 0 for
    // it.
    if (m_Pair == nullptr) return;
    xgMotionPairClear(m_Pair);
    void* copy = GetData();
    // No source data is a valid state: the handle is ready with a cleared pair, and its start and
    // end frame read as 0.
    if (copy == nullptr) {
        SetReady();
        return;
    }
    const size_t size = xgFindNlChunkSize(copy, dataSize);
    // The size is kept only when the search succeeds. AfterMove uses it as its switch, so 0 means
    // that there is nothing to relocate.
    if (xgNlFindLightMotion(&m_Pair->object, &m_Pair->motion, copy, size)) m_CopySize = size;
    // Both payloads are checked against the ends of their own chunks before anything evaluates
    // them.
    const uint8_t* lightEnd = xgNlPayloadChunkEnd(copy, size, m_Pair->object);
    const uint8_t* motionEnd = xgNlPayloadChunkEnd(copy, size, m_Pair->motion);
    if (!xggldLightCheckData(static_cast<const XggldLightBlock*>(m_Pair->object), lightEnd,
                             static_cast<const XggldMotionHeader*>(m_Pair->motion), motionEnd)) {
        KoPrintError("light motion: data refused\n");
        // Refused data clears both pointers, yet the handle still becomes ready below. A stored
        // m_CopySize also stays, so a move of the copy is still passed on to the pair.
        xgMotionPairClear(m_Pair);
    }
    SetReady();
}

void XgLightMotion::AfterMove(void* oldAddress, void* newAddress) {
    // A nonzero size implies that m_Pair exists, since the constructor sets the size only after
    // the allocation.
    if (m_CopySize != 0) xgMotionPairAfterMove(m_Pair, oldAddress, newAddress, m_CopySize);
}

XgLightMotion::~XgLightMotion() {
    // The pair is null when construction stopped early. Only the pair is deleted here; the data
    // copy belongs to the base class, whose destructor runs afterwards.
    if (m_Pair != nullptr) {
        xgMotionPairClear(m_Pair);
        delete m_Pair;
        m_Pair = nullptr;
    }
}

// --- Shaping ----------------------------------------------------------------

void xgLightReset(XgLight* light) {
    light->SetTag("HLIT");
    XgLightRecord* r = &light->m_Record;
    xgLightRecordClear(r);
    light->m_Kind = XG_LIGHT_KIND_DIRECTIONAL;
    // The default direction goes straight into the four position words, including the 1 in the
    // last one.
    std::memcpy(r->position, kDefaultDirection, sizeof r->position);
    xgLightRecordSetColor(r, kWhite);
    xgLightRecordSetSpecular(r, kWhite);
    xgLightRecordSetRange(r, 10.0f, 20.0f);
    xgLightRecordSetIntensity(r, 1.0f);
}

void xgLightSetAmbient(XgLight* light, const float* color) {
    Shape(light, XG_LIGHT_TYPE_NONE, color, nullptr, XG_LIGHT_KIND_AMBIENT);
    // Must follow Shape, which would clear this word again.
    light->m_Record.position[3] = 1.0f;
}

void xgLightSetDirectional(XgLight* light, const xgVec3* direction, const float* color) {
    ShapeDirectional(light, direction, color, nullptr, XG_LIGHT_KIND_DIRECTIONAL);
}

void xgLightSetDirectionalSpecular(XgLight* light, const xgVec3* direction, const float* color, const float* specular) {
    ShapeDirectional(light, direction, color, specular, XG_LIGHT_KIND_DIRECTIONAL_SPECULAR);
}

void xgLightSetPoint(XgLight* light, const xgVec3* position, const float* color, float inner, float outer) {
    ShapePoint(light, XG_LIGHT_TYPE_POINT, position, color, nullptr, inner, outer, XG_LIGHT_KIND_POINT);
}

void xgLightSetPointSpecular(XgLight* light, const xgVec3* position, const float* color, const float* specular,
                             float inner, float outer) {
    ShapePoint(light, XG_LIGHT_TYPE_POINT, position, color, specular, inner, outer, XG_LIGHT_KIND_POINT_SPECULAR);
}

void xgLightSetKind6(XgLight* light, const xgVec3* position, const float* color, float inner, float outer) {
    ShapePoint(light, XG_LIGHT_TYPE_KIND6, position, color, nullptr, inner, outer, XG_LIGHT_KIND_6);
}

void xgLightSetSpot(XgLight* light, const xgVec3* position, const xgVec3* target, const float* color, float inner,
                    float outer, int32_t coneA, int32_t coneB) {
    Shape(light, XG_LIGHT_TYPE_SPOT, color, nullptr, XG_LIGHT_KIND_SPOT);
    XgLightRecord* r = &light->m_Record;
    xgLightRecordSetPosition(r, position);
    xgLightRecordSetSpotTarget(r, target);
    xgLightRecordSetConeA(r, coneA);
    xgLightRecordSetConeB(r, coneB);
    // The sign of the span is kept, so an outer range below the inner one gives a negative
    // reciprocal.
    const float span = outer - inner;
    // Equal ranges have no fall-off span: take a steep one instead of 1 / 0.
    const float reciprocal = span > kTiny || span < -kTiny ? 1.0f / span : kHuge;
    // The two words describe a line, word 0 times distance plus word 1, that is 1 at the inner
    // range and 0 at the outer. For ranges 10 and 30 the reciprocal is 0.05 and the words are
    // -0.05 and 1.5: at 10 this gives 1, at 30 it gives 0.
    r->rangeWord[0] = -reciprocal;
    r->rangeWord[1] = outer * reciprocal;
    // The ranges are stored as given, without the clamp to 0 that xgLightSetRange applies.
    r->innerRange = inner;
    r->outerRange = outer;
}

// Changes the kind word alone. The record keeps its type until the light is put into a slot again
// with xgLightSetSetSlot.
void xgLightSetKind(XgLight* light, int32_t kind) { light->m_Kind = kind; }
int32_t xgLightGetKind(const XgLight* light) { return light->m_Kind; }

// --- Fields -----------------------------------------------------------------

void xgLightSetColor(XgLight* light, const float* color) {
    // The fourth component is clamped too. The result goes into a local array, so the caller's
    // colour is not changed.
    const float c[4] = {Clamp01(color[0]), Clamp01(color[1]), Clamp01(color[2]), Clamp01(color[3])};
    xgLightRecordSetColor(&light->m_Record, c);
}

void xgLightSetColorRaw(XgLight* light, const float* color) { xgLightRecordSetColor(&light->m_Record, color); }
void xgLightGetColor(const XgLight* light, float* out) { xgLightRecordGetColor(out, &light->m_Record); }

void xgLightSetSpecular(XgLight* light, const float* color) {
    const float c[4] = {Clamp01(color[0]), Clamp01(color[1]), Clamp01(color[2]), Clamp01(color[3])};
    xgLightRecordSetSpecular(&light->m_Record, c);
}

void xgLightSetSpecularRaw(XgLight* light, const float* color) { xgLightRecordSetSpecular(&light->m_Record, color); }
void xgLightGetSpecular(const XgLight* light, float* out) { xgLightRecordGetSpecular(out, &light->m_Record); }
void xgLightSetDirection(XgLight* light, const xgVec3* v) { xgLightRecordSetDirection(&light->m_Record, v); }
void xgLightGetDirection(const XgLight* light, xgVec3* out) { xgLightRecordGetDirection(out, &light->m_Record); }
void xgLightSetPosition(XgLight* light, const xgVec3* v) { xgLightRecordSetPosition(&light->m_Record, v); }
void xgLightGetPosition(const XgLight* light, xgVec3* out) { xgLightRecordGetPosition(out, &light->m_Record); }
void xgLightSetSpotTarget(XgLight* light, const xgVec3* v) { xgLightRecordSetSpotTarget(&light->m_Record, v); }
void xgLightGetSpotTarget(const XgLight* light, xgVec3* out) { xgLightRecordGetSpotTarget(out, &light->m_Record); }
void xgLightSetConeA(XgLight* light, int32_t a) { xgLightRecordSetConeA(&light->m_Record, a); }
int32_t xgLightGetConeA(const XgLight* light) { return xgLightRecordGetConeA(&light->m_Record); }
void xgLightSetConeB(XgLight* light, int32_t b) { xgLightRecordSetConeB(&light->m_Record, b); }
int32_t xgLightGetConeB(const XgLight* light) { return xgLightRecordGetConeB(&light->m_Record); }

void xgLightSetRange(XgLight* light, float inner, float outer) {
    // Each range is clamped on its own; an inner range above the outer one is neither swapped nor
    // refused.
    xgLightRecordSetRange(&light->m_Record, AtLeast0(inner), AtLeast0(outer));
}

void xgLightGetRange(const XgLight* light, float* inner, float* outer) {
    *inner = xgLightRecordGetInnerRange(&light->m_Record);
    *outer = xgLightRecordGetOuterRange(&light->m_Record);
}

void xgLightSetInnerRange(XgLight* light, float inner) {
    xgLightRecordSetInnerRange(&light->m_Record, AtLeast0(inner));
}

float xgLightGetInnerRange(const XgLight* light) { return xgLightRecordGetInnerRange(&light->m_Record); }

void xgLightSetOuterRange(XgLight* light, float outer) {
    xgLightRecordSetOuterRange(&light->m_Record, AtLeast0(outer));
}

float xgLightGetOuterRange(const XgLight* light) { return xgLightRecordGetOuterRange(&light->m_Record); }
void xgLightSetIntensity(XgLight* light, float i) { xgLightRecordSetIntensity(&light->m_Record, i); }
float xgLightGetIntensity(const XgLight* light) { return xgLightRecordGetIntensity(&light->m_Record); }

// --- Light sets -------------------------------------------------------------

void xgLightSetInit(XgLightSet* set) {
    *set = XgLightSet{};
    // Bit 0 stands for the ambient light and bit slot + 2 for a slot, so slot 7 uses bit 9, the
    // highest bit of the full mask.
    set->enableMask = XG_LIGHT_SET_ALL;
}

// The set stores the bare pointer and does not own the light. The light must outlive its place in
// the set, or be taken out by passing null.
void xgLightSetSetAmbient(XgLightSet* set, XgLight* light) { set->ambient = light; }
void xgLightSetSetSecond(XgLightSet* set, XgLight* light) { set->second = light; }

void xgLightSetSetSlot(XgLightSet* set, int32_t slot, XgLight* light) {
    if (slot < 0 || slot >= 8) return;
    // A null light empties the slot, and there is then no record to prepare.
    set->slots[slot] = light;
    if (light == nullptr) return;
    XgLightRecord* r = &light->m_Record;
    // Only the low byte of the type is replaced below; the upper bits are carried over. A type
    // word of 0x1203 keeps 0x1200 and gets a new low byte.
    const uint32_t upper = r->type & ~0xFFu;
    switch (light->m_Kind) {
        case XG_LIGHT_KIND_DIRECTIONAL:
            // Kinds without specular lose that colour in the light's own record. A freshly reset
            // light has kind 2 and white specular, so it turns black here.
            xgLightRecordSetSpecular(r, kBlack);
            r->type = upper | XG_LIGHT_TYPE_DIRECTIONAL;
            break;
        case XG_LIGHT_KIND_DIRECTIONAL_SPECULAR:
            r->type = upper | XG_LIGHT_TYPE_DIRECTIONAL;
            break;
        case XG_LIGHT_KIND_POINT:
            xgLightRecordSetSpecular(r, kBlack);
            r->type = upper | XG_LIGHT_TYPE_POINT;
            break;
        case XG_LIGHT_KIND_POINT_SPECULAR:
            r->type = upper | XG_LIGHT_TYPE_POINT;
            break;
        case XG_LIGHT_KIND_6:
            xgLightRecordSetSpecular(r, kBlack);
            r->type = upper | XG_LIGHT_TYPE_KIND6;
            break;
        case XG_LIGHT_KIND_SPOT:
            r->type = upper | XG_LIGHT_TYPE_SPOT;
            break;
        default:
            // Other kinds, ambient among them, are stored in the slot with their record unchanged.
            break;
    }
}

int32_t xgLightSetAssignNumbers(XgLightSet* set) {
    int32_t next = 3;
    for (int32_t slot = 0; slot < 8; ++slot) {
        const XgLight* light = set->slots[slot];
        // Skipped slots use up no number, so numbers stay consecutive: lights in slots 0, 2 and 5
        // get 3, 4 and 5, and the result is 6. A skipped slot keeps the number it had before.
        if (light == nullptr || light->m_Kind < 2 || light->m_Kind > 7) continue;
        set->numbers[slot] = next;
        // The last slot returns its own number instead of the one after it. Eight filled slots get
        // 3 to 10 and the result is 10, not 11.
        if (slot == 7) return next;
        ++next;
    }
    return next;
}

void xgLightSetApply(const XgLightSet* set, const float* view, uint32_t mask) {
    const uint32_t m = mask & set->enableMask;
    // Switching off first keeps lights of an earlier set or mask from staying lit under numbers
    // that this call does not use.
    MarkNumbersOff();
    xggldLightSetViewMatrix(view);
    if (set->ambient != nullptr && (m & 1)) {
        xgLightTableEnable(1, 1);
        xgLightTableSetEntry(1, &set->ambient->m_Record);
    }
    for (int32_t slot = 0; slot < 8; ++slot) {
        // Both masks must have the slot's bit. A combined mask of 0x5 lights the ambient light and
        // slot 0, whose bit is 2.
        if (set->slots[slot] == nullptr || (m & (1u << (slot + 2))) == 0) continue;
        xgLightTableEnable(set->numbers[slot], 1);
        xgLightTableSetEntry(set->numbers[slot], &set->slots[slot]->m_Record);
    }
}

void xgLightSetUpdateEnables(const XgLightSet* set, uint32_t mask) {
    // No records are copied here, so the table must already hold this set's entries. A light left
    // out by the mask of the last xgLightSetApply was not copied by that call, and a changed
    // record also needs a full apply.
    const uint32_t m = mask & set->enableMask;
    MarkNumbersOff();
    if (set->ambient != nullptr && (m & 1)) xgLightTableEnable(1, 1);
    for (int32_t slot = 0; slot < 8; ++slot) {
        if (set->slots[slot] != nullptr && (m & (1u << (slot + 2)))) xgLightTableEnable(set->numbers[slot], 1);
    }
}

// --- Light blocks and motions -----------------------------------------------

int32_t xgLightSetFromParams(XgLight* light, const void* block) {
    const XggldLightBlock* header = static_cast<const XggldLightBlock*>(block);
    const uint8_t* p = header->params.Get();
    float color[4];
    // Colour lies at bytes 4 to 19 and intensity at 20, for each kind alike. They are read before
    // the kind is looked at, so even a kind that changes nothing needs readable parameters. No
    // size is checked here; that is up to the caller.
    for (int i = 0; i < 4; ++i) color[i] = LoadF(p, 4 + 4 * uint32_t(i));
    const float intensity = LoadF(p, 20);
    switch (header->kind) {
        case 1: {
            const xgVec3 direction = LoadVec(p, 24);
            xgLightSetDirectional(light, &direction, color);
            break;
        }
        case 2: {
            const xgVec3 position = LoadVec(p, 24);
            xgLightSetPoint(light, &position, color, LoadF(p, 36), LoadF(p, 40));
            break;
        }
        case 4: {
            const xgVec3 position = LoadVec(p, 24);
            const xgVec3 target = LoadVec(p, 36);
            // The cone angles at 48 and 52 are integers and come before the two float ranges at 56
            // and 60.
            xgLightSetSpot(light, &position, &target, color, LoadF(p, 56), LoadF(p, 60), LoadI(p, 48), LoadI(p, 52));
            break;
        }
        case 16: {
            const xgVec3 position = LoadVec(p, 24);
            const xgVec3 target = LoadVec(p, 36);
            // The difference is not normalised here: a position of (0, 10, 0) and a target at the
            // origin give (0, -10, 0).
            const xgVec3 direction{target.x - position.x, target.y - position.y, target.z - position.z, 1.0f};
            xgLightSetDirectional(light, &direction, color);
            break;
        }
        case 32: {
            float sx, cx, sy, cy, sz, cz;
            xgSinCos(&sx, &cx, LoadI(p, 40));
            xgSinCos(&sy, &cy, LoadI(p, 44));
            xgSinCos(&sz, &cz, LoadI(p, 48));
            // The order word picks how the +Z axis is turned: 1 is about X, then Z, then Y; 4 is
            // about X, then Y, with the Z angle having no effect; any other value is about X, then
            // Y, then Z. With all angles zero each branch gives (0, 0, 1), and a quarter turn
            // about X alone gives (0, -1, 0).
            const int32_t order = LoadI(p, 36);
            xgVec3 d;
            if (order == 1) {
                d = xgVec3{cy * sz * sx + sy * cx, -cz * sx, cy * cx - sy * sz * sx, 1.0f};
            } else if (order == 4) {
                d = xgVec3{sy * cx, -sx, cy * cx, 1.0f};
            } else {
                d = xgVec3{cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx, 1.0f};
            }
            const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
            // Removes rounding drift from the products. A zero length is left alone to avoid
            // dividing by zero, and an exact 1 needs no scaling.
            if (lengthSq != 0.0f && lengthSq != 1.0f) {
                const float scale = 1.0f / xgSqrt(lengthSq);
                d.x *= scale;
                d.y *= scale;
                d.z *= scale;
            }
            xgLightSetDirectional(light, &d, color);
            break;
        }
        case 8:
            // Returns before the intensity is written, so the light stays entirely as it was.
            return 1;
        default:
            return 0;
    }
    // Has to come after the switch, because the shaping setters put the intensity back to 1.
    xgLightSetIntensity(light, intensity);
    return 1;
}

int32_t xgLightApplyMotion(XgLight* light, XgLightMotion* motion) {
    if (light == nullptr || motion == nullptr || !light->IsReady() || !motion->IsReady()) return 0;
    // A ready motion may still have a cleared pair, after missing or refused data, so the light
    // block needs its own test.
    if (motion->m_Pair == nullptr || motion->m_Pair->object == nullptr) return 0;
    auto* area = static_cast<XggldEvaluatedLight*>(KoHeapAlloc(XGGLD_EVALUATED_LIGHT_SIZE, 0));
    if (area == nullptr) return 0;
    xggldLightSetFromParams(area, static_cast<const XggldLightBlock*>(motion->m_Pair->object),
                            static_cast<const XggldMotionHeader*>(motion->m_Pair->motion), motion->m_Frame);
    // The evaluated light has the layout of a light block, so the same reader serves both. Its
    // result is dropped: an unknown kind leaves the light unchanged and this function still
    // returns 1.
    xgLightSetFromParams(light, area);
    // The setters have copied what they need into the record, so the work area can go at once.
    KoHeapFree(area, 0);
    return 1;
}

void xgLightMotionSetFrame(XgLightMotion* motion, float frame) { motion->m_Frame = frame; }
float xgLightMotionGetFrame(const XgLightMotion* motion) { return motion->m_Frame; }

XgLightMotion* xgLightMotionAddFrame(XgLightMotion* motion, float frames) {
    // The frame is neither wrapped nor clamped: with an end frame of 30, adding 1 to 29.5 leaves
    // 30.5. Looping is up to the caller, using the start and end frame getters.
    motion->m_Frame += frames;
    return motion;
}

float xgLightMotionGetStartFrame(const XgLightMotion* motion) {
    // A result of 0 can thus mean a missing motion as well as one that really starts at 0.
    if (motion->m_Pair == nullptr || motion->m_Pair->motion == nullptr) return 0.0f;
    return static_cast<const XggldMotionHeader*>(motion->m_Pair->motion)->startFrame;
}

float xgLightMotionGetEndFrame(const XgLightMotion* motion) {
    if (motion->m_Pair == nullptr || motion->m_Pair->motion == nullptr) return 0.0f;
    return static_cast<const XggldMotionHeader*>(motion->m_Pair->motion)->endFrame;
}
