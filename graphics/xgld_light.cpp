/*
 * Keeps a table of light slots, evaluates animated light parameter blocks and holds the fog
 * settings of the GL back end. Setters, called one by one or through xggldLightSet for a whole
 * block, write only to the slots; xggldLightApplyAll then turns the enabled slots into
 * fixed-function GL lights and fills the fall-off data for shaders. Animated lights take a
 * separate path: the static block is copied, channels overwrite fields of the copy, and the result
 * has the same byte layout that xggldLightSet reads. Fog keeps its range and density here until
 * xggldFogApply sends them, while fog mode and colour go to GL at once.
 */
#include "graphics/xgld_light.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xgld_anim_value.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

namespace {

XggldLight g_Slots[XGGLD_LIGHT_SLOTS];
// The setter changes only the first three values; the fourth is 0 until xggldLightTableDefaults
// makes it 1.
float g_GlobalAmbient[4];
// Starts as all zeros and is not touched by xggldLightTableDefaults, so xggldLightSetViewMatrix
// has to run before the first xggldLightApplyAll.
float g_LightViewMatrix[16];
// Refilled by xggldLightApplyAll. Entries at or beyond the current counts keep values from earlier
// calls, so readers must go by the counts.
XggldShaderLights g_ShaderLights;

// Only a record for xggldFogIsEnabled: xggldFogApply switches GL fog by its own argument and does
// not read this.
int32_t g_FogEnabled = 0;
float g_FogStart = 0.0f;
float g_FogEnd = 1.0f;
float g_FogDensity = 1.0f;

// Limits for divisions: a divisor no larger than kTiny is not divided by, and kHuge stands in for
// the reciprocal.
constexpr float kTiny = 1e-12f;
constexpr float kHuge = 1e12f;

// Null for an index outside the table, which makes the setters ignore a bad index instead of
// writing past the array.
XggldLight* Slot(int32_t i) { return i >= 0 && i < XGGLD_LIGHT_SLOTS ? &g_Slots[i] : nullptr; }

// Blocks are untyped bytes addressed by offset; copying through memcpy avoids aliasing and
// alignment trouble. Values are taken in the machine's byte order.
float LoadF(const void* block, uint32_t offset) {
    float value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, 4);
    return value;
}

int32_t LoadI(const void* block, uint32_t offset) {
    int32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, 4);
    return value;
}

void StoreF(void* block, uint32_t offset, float value) {
    std::memcpy(static_cast<uint8_t*>(block) + offset, &value, 4);
}

void StoreI(void* block, uint32_t offset, int32_t value) {
    std::memcpy(static_cast<uint8_t*>(block) + offset, &value, 4);
}

void StoreN(void* block, uint32_t offset, const float* values, int n) {
    for (int i = 0; i < n; ++i) StoreF(block, offset + 4 * uint32_t(i), values[i]);
}

// Colour lies at bytes 4 to 15 and intensity at 20. The fourth colour float at 16 is passed over,
// so the slot's alpha values stay as they were.
void SetColorAndIntensity(int32_t i, const void* block) {
    xggldLightSetColor(i, LoadF(block, 4), LoadF(block, 8), LoadF(block, 12));
    xggldLightSetIntensity(i, LoadF(block, 20));
}

void SetPositionFrom(int32_t i, const void* block) {
    xggldLightSetPosition(i, LoadF(block, 24), LoadF(block, 28), LoadF(block, 32));
}

void SetTargetFrom(int32_t i, const void* block, uint32_t at) {
    xggldLightSetTarget(i, LoadF(block, at), LoadF(block, at + 4), LoadF(block, at + 8));
}

// The order word at 36 comes before the three angles, so the fields after them sit 4 bytes later
// than in the kinds with a target.
void SetRotationFrom(int32_t i, const void* block) {
    xggldLightSetRotation(i, LoadI(block, 36), LoadI(block, 40), LoadI(block, 44), LoadI(block, 48));
}

void Normalize3(float* dst, const float* v) { xggldVecNormalize(dst, v); }

// 1 / d, or the large value when d is too small to divide by.
float SafeReciprocal(float d, float fallback) { return std::fabs(d) > kTiny ? 1.0f / d : fallback; }

enum LightClass { kClassParallel, kClassPoint, kClassSpot, kClassOther };

// The result also indexes the count and number arrays in xggldLightApplyAll, where parallel,
// point, spot and other follow each other in enum order. Reordering the enum would reorder the GL
// light numbers.
LightClass ClassOf(int32_t kind) {
    switch (kind) {
        case XGGLD_LIGHT_PARALLEL:
        case XGGLD_LIGHT_PARALLEL_TARGET:
        case XGGLD_LIGHT_PARALLEL_ROTATION:
            return kClassParallel;
        case XGGLD_LIGHT_POINT:
            return kClassPoint;
        case XGGLD_LIGHT_SPOT_TARGET:
        case XGGLD_LIGHT_SPOT_ROTATION:
            return kClassSpot;
        default:
            return kClassOther;
    }
}

// Intensity scales red, green and blue only; alpha is passed on unscaled.
void ScaledColor(float* out, const float* color, float intensity) {
    if (intensity != 1.0f) {
        out[0] = color[0] * intensity;
        out[1] = color[1] * intensity;
        out[2] = color[2] * intensity;
    } else {
        out[0] = color[0];
        out[1] = color[1];
        out[2] = color[2];
    }
    out[3] = color[3];
}

// GL transforms light position and spot direction by the modelview matrix current at the time of
// the call, so xggldLightApplyAll must have loaded the view matrix before this runs.
void ApplySlot(const XggldLight& s, GLenum light) {
    glEnable(light);
    float color[4];
    ScaledColor(color, s.ambient, s.intensity);
    glLightfv(light, GL_AMBIENT, color);
    ScaledColor(color, s.diffuse, s.intensity);
    glLightfv(light, GL_DIFFUSE, color);
    ScaledColor(color, s.specular, s.intensity);
    glLightfv(light, GL_SPECULAR, color);

    float position[4];
    // A fourth component of 0 makes GL treat the position as a direction towards the light. The
    // slot stores the way the light travels, hence the negation: light going (0, 0, -1) is sent as
    // (0, 0, 1, 0).
    if (s.kind == XGGLD_LIGHT_PARALLEL || s.kind == XGGLD_LIGHT_PARALLEL_ROTATION) {
        position[0] = -s.direction[0];
        position[1] = -s.direction[1];
        position[2] = -s.direction[2];
        position[3] = 0.0f;
    } else if (s.kind == XGGLD_LIGHT_PARALLEL_TARGET) {
        // Position minus target already points towards the light, so no negation is needed: a
        // light at (0, 10, 0) aimed at the origin gives (0, 1, 0, 0).
        float d[3];
        xggldVecSub(d, s.position, s.target);
        Normalize3(position, d);
        position[3] = 0.0f;
    } else {
        // All four components are copied, so a raw light keeps the fourth component of its block
        // and may be directional or positional.
        std::memcpy(position, s.position, sizeof position);
    }
    glLightfv(light, GL_POSITION, position);

    float direction[3];
    // The spot direction is the way the light shines, so the subtraction runs from position to
    // target, opposite to the parallel case above.
    if (s.kind == XGGLD_LIGHT_SPOT_TARGET) {
        float d[3];
        xggldVecSub(d, s.target, s.position);
        Normalize3(direction, d);
    } else {
        std::memcpy(direction, s.direction, sizeof direction);
    }
    glLightfv(light, GL_SPOT_DIRECTION, direction);

    const bool spotLike =
        s.kind == XGGLD_LIGHT_SPOT_TARGET || s.kind == XGGLD_LIGHT_SPOT_ROTATION || s.kind == XGGLD_LIGHT_RAW;
    // A cutoff of 180 is GL's value for a light without a cone. It has to be sent explicitly,
    // because the same GL light number may have served a spot light in the previous call.
    glLightf(light, GL_SPOT_EXPONENT, spotLike ? s.spotExponent : 0.0f);
    glLightf(light, GL_SPOT_CUTOFF, spotLike ? s.spotCutoff : 180.0f);
    const bool attenuated = spotLike || s.kind == XGGLD_LIGHT_POINT;
    // Factors 1, 0, 0 divide by 1 at any distance, which leaves parallel lights unattenuated.
    glLightf(light, GL_CONSTANT_ATTENUATION, attenuated ? s.attenuation[0] : 1.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, attenuated ? s.attenuation[1] : 0.0f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, attenuated ? s.attenuation[2] : 0.0f);
}

// --- Light data evaluation --------------------------------------------------

constexpr uint32_t kColorBits = 0xE00000;
constexpr uint32_t kScalarBit = 0x2000000;
constexpr uint32_t kPositionBits = 0x700;
constexpr uint32_t kInnerRangeBit = 0x4000000;
constexpr uint32_t kOuterRangeBit = 0x8000000;
// The three-component masks hold one bit per component: 0x1C0000 is 0x40000, 0x80000 and 0x100000,
// the bits passed one by one to xggldValueEvalComponents.
constexpr uint32_t kTargetBits = 0x1C0000;
constexpr uint32_t kAngleABit = 0x10000000;
constexpr uint32_t kAngleBBit = 0x20000000;
constexpr uint32_t kRotationBits = 0x7800;
constexpr uint32_t kFloatABit = 0x40000000;
constexpr uint32_t kFloatBBit = 0x80000000;

// Where the animatable fields of a kind lie (0: the kind has no such field).
struct FieldLayout {
    // Byte offsets into the parameter block. 0 can mean "absent" because none of these fields lies
    // at the start of a block.
    uint32_t innerRange, outerRange, target, angleA, angleB, order, rotation, floatA, floatB;
};

// Colour, scalar and the three floats at 24 are common to the kinds listed here and so have no
// entry. Kind 1 ends after those floats and takes the empty default. The offsets must agree with
// xggldLightSet: kind 8, for example, has its order at 36, angles at 40, cone at 52 and 56, and
// range at 60 and 64.
FieldLayout LayoutOf(uint32_t kind) {
    switch (kind & 0x1003F) {
        case 2:
            return {36, 40, 0, 0, 0, 0, 0, 0, 0};
        case 4:
            return {56, 60, 36, 48, 52, 0, 0, 0, 0};
        case 16:
            return {56, 60, 36, 0, 0, 0, 0, 48, 52};
        case 8:
            return {60, 64, 0, 52, 56, 36, 40, 0, 0};
        case 32:
            return {60, 64, 0, 0, 0, 36, 40, 52, 56};
        default:
            return {};
    }
}

// The animatable values of a light, loaded from and stored back to its copy.
struct LightValues {
    float color[3];
    float scalar;
    // The three floats at byte 24; for a kind 1 block xggldLightSet reads them as the direction.
    float position[3];
    float innerRange, outerRange;
    float target[3];
    int32_t angleA, angleB;
    int32_t rotation[3];
    uint32_t order;  // the block's rotation order word (0 without one)
    float floatA, floatB;
};

// Reads the current block contents first, so that fields no channel touches are written back
// unchanged by StoreValues. Absent fields stay 0.
void LoadValues(LightValues* v, const uint8_t* data, const FieldLayout& f) {
    *v = LightValues{};
    for (int i = 0; i < 3; ++i) {
        v->color[i] = LoadF(data, 4 + 4 * uint32_t(i));
        v->position[i] = LoadF(data, 24 + 4 * uint32_t(i));
    }
    v->scalar = LoadF(data, 20);
    if (f.innerRange) v->innerRange = LoadF(data, f.innerRange);
    if (f.outerRange) v->outerRange = LoadF(data, f.outerRange);
    if (f.target) {
        for (int i = 0; i < 3; ++i) v->target[i] = LoadF(data, f.target + 4 * uint32_t(i));
    }
    if (f.angleA) v->angleA = LoadI(data, f.angleA);
    if (f.angleB) v->angleB = LoadI(data, f.angleB);
    if (f.order) v->order = uint32_t(LoadI(data, f.order));
    if (f.rotation) {
        for (int i = 0; i < 3; ++i) v->rotation[i] = LoadI(data, f.rotation + 4 * uint32_t(i));
    }
    if (f.floatA) v->floatA = LoadF(data, f.floatA);
    if (f.floatB) v->floatB = LoadF(data, f.floatB);
}

// Mirror of LoadValues, except that the order word is not written: no channel changes it. A new
// field needs a line in both functions.
void StoreValues(uint8_t* data, const LightValues& v, const FieldLayout& f) {
    StoreN(data, 4, v.color, 3);
    StoreF(data, 20, v.scalar);
    StoreN(data, 24, v.position, 3);
    if (f.innerRange) StoreF(data, f.innerRange, v.innerRange);
    if (f.outerRange) StoreF(data, f.outerRange, v.outerRange);
    if (f.target) StoreN(data, f.target, v.target, 3);
    if (f.angleA) StoreI(data, f.angleA, v.angleA);
    if (f.angleB) StoreI(data, f.angleB, v.angleB);
    if (f.rotation) {
        for (int i = 0; i < 3; ++i) StoreI(data, f.rotation + 4 * uint32_t(i), v.rotation[i]);
    }
    if (f.floatA) StoreF(data, f.floatA, v.floatA);
    if (f.floatB) StoreF(data, f.floatB, v.floatB);
}

// Evaluates one channel into the values, by the first matching target bits.
void EvalChannel(LightValues* v, const XggldChannel* channel, float frame) {
    // A channel aimed at a field the kind does not have is still evaluated into the values, but
    // StoreValues drops the result because its offset is 0.
    const uint32_t bits = channel->kind;
    if (bits & kColorBits) {
        xggldLightEvalColorChannel(channel, frame, v->color);
    } else if (bits & kScalarBit) {
        xggldLightEvalFloatChannel(channel, frame, &v->scalar);
    } else if (bits & kPositionBits) {
        xggldValueEvalTranslation(channel, frame, v->position);
    } else if (bits & kInnerRangeBit) {
        xggldLightEvalFloatChannel(channel, frame, &v->innerRange);
    } else if (bits & kOuterRangeBit) {
        xggldLightEvalFloatChannel(channel, frame, &v->outerRange);
    } else if (bits & kTargetBits) {
        xggldLightEvalTargetChannel(channel, frame, v->target);
    } else if (bits & kAngleABit) {
        xggldLightEvalAngleChannel(channel, frame, &v->angleA);
    } else if (bits & kAngleBBit) {
        xggldLightEvalAngleChannel(channel, frame, &v->angleB);
    } else if (bits & kRotationBits) {
        // A quaternion result has no field in the block and is dropped.
        float quaternion[4];
        xggldChannelEvalRotation(channel, frame, v->rotation, quaternion, v->order);
    } else if (bits & kFloatABit) {
        xggldLightEvalFloatChannel(channel, frame, &v->floatA);
    } else if (bits & kFloatBBit) {
        xggldLightEvalFloatChannel(channel, frame, &v->floatB);
    }
}

// Key bytes the evaluation of a channel reads (same dispatch as above).
uint64_t ChannelKeyBytes(const XggldChannel* channel) {
    // The tests must stay in the same order as in EvalChannel. A channel with both colour and
    // rotation bits is evaluated as colour, so it must be measured as colour too; otherwise
    // xggldLightCheckData would approve a size other than the one read.
    const uint32_t bits = channel->kind;
    if (bits & kColorBits) return xggldValueComponentsKeyBytes(channel, 0x200000, 0x400000, 0x800000);
    if (bits & kScalarBit) return xggldValueFloatKeyBytes(channel);
    if (bits & kPositionBits) return xggldValueTranslationKeyBytes(channel);
    if (bits & (kInnerRangeBit | kOuterRangeBit)) return xggldValueFloatKeyBytes(channel);
    if (bits & kTargetBits) return xggldValueComponentsKeyBytes(channel, 0x40000, 0x80000, 0x100000);
    if (bits & (kAngleABit | kAngleBBit)) return xggldValueIntKeyBytes(channel);
    if (bits & kRotationBits) return xggldValueRotationKeyBytes(channel);
    if (bits & (kFloatABit | kFloatBBit)) return xggldValueFloatKeyBytes(channel);
    return 0;
}

// True when the whole record lies between lower and end. The size is compared with the room left,
// hi - s, rather than by adding it to the start, so a huge size cannot wrap around; s <= hi has to
// be tested first to keep that subtraction from going below zero. With 64 bytes left, a record of
// 64 passes and one of 68 fails.
bool Inside(const void* start, uint64_t bytes, const void* lower, const uint8_t* end) {
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(lower);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(end);
    // Records are read in place: keep them word-aligned.
    return s % 4 == 0 && s >= lo && s <= hi && bytes <= hi - s;
}

}  // namespace

// --- Slots ------------------------------------------------------------------

void xggldLightEnable(int32_t i, int32_t on) {
    // The value is stored as given, but xggldLightApplyAll lights a slot only when it is exactly
    // 1.
    if (XggldLight* s = Slot(i)) s->enabled = on;
}

void xggldLightSetKind(int32_t i, int32_t kind) {
    if (XggldLight* s = Slot(i)) s->kind = kind;
}

void xggldLightSetIntensity(int32_t i, float v) {
    if (XggldLight* s = Slot(i)) s->intensity = v;
}

void xggldLightSetAmbientColor(int32_t i, float r, float g, float b) {
    if (XggldLight* s = Slot(i)) {
        s->ambient[0] = r;
        s->ambient[1] = g;
        s->ambient[2] = b;
    }
}

void xggldLightSetDiffuseAlpha(int32_t i, float a) {
    if (XggldLight* s = Slot(i)) s->diffuse[3] = a;
}

// Sets diffuse and specular alike. Call xggldLightSetDiffuse or xggldLightSetSpecular afterwards
// for differing colours, since this overwrites both.
void xggldLightSetColor(int32_t i, float r, float g, float b) {
    xggldLightSetDiffuse(i, r, g, b);
    xggldLightSetSpecular(i, r, g, b);
}

void xggldLightSetDiffuse(int32_t i, float r, float g, float b) {
    if (XggldLight* s = Slot(i)) {
        s->diffuse[0] = r;
        s->diffuse[1] = g;
        s->diffuse[2] = b;
    }
}

void xggldLightSetSpecular(int32_t i, float r, float g, float b) {
    if (XggldLight* s = Slot(i)) {
        s->specular[0] = r;
        s->specular[1] = g;
        s->specular[2] = b;
    }
}

void xggldLightSetDirection(int32_t i, float x, float y, float z) {
    if (XggldLight* s = Slot(i)) xggldVecSet(s->direction, x, y, z);
}

void xggldLightSetPosition(int32_t i, float x, float y, float z) {
    if (XggldLight* s = Slot(i)) {
        xggldVecSet(s->position, x, y, z);
        // Marks the position as a point in space, also undoing a different fourth component left
        // by a raw block.
        s->position[3] = 1.0f;
    }
}

void xggldLightSetTarget(int32_t i, float x, float y, float z) {
    if (XggldLight* s = Slot(i)) xggldVecSet(s->target, x, y, z);
}

// Stores the angles and derives the direction at once, so ApplySlot needs no rotation code. The
// result is the vector (0, 0, -1) turned by the three rotations: x, z, y for order 1, z, x, y for
// order 4, and x, y, z otherwise. All angles 0 give (0, 0, -1) in each branch.
void xggldLightSetRotation(int32_t i, int32_t order, int32_t a, int32_t b, int32_t c) {
    XggldLight* s = Slot(i);
    if (s == nullptr) return;
    s->rotationOrder = order;
    s->rotationAngles[0] = a;
    s->rotationAngles[1] = b;
    s->rotationAngles[2] = c;
    float sa, ca, sb, cb, sc, cc;
    xggldSinCos(a, &sa, &ca);
    xggldSinCos(b, &sb, &cb);
    xggldSinCos(c, &sc, &cc);
    if (order == 1) {
        xggldVecSet(s->direction, -cb * sc * sa - sb * ca, cc * sa, sb * sc * sa - cb * ca);
    } else if (order == 4) {
        // Here the turn about z comes first and leaves (0, 0, -1) where it is, so angle c has no
        // part in the result.
        xggldVecSet(s->direction, -sb * ca, sa, -cb * ca);
    } else {
        xggldVecSet(s->direction, -cc * sb * ca - sc * sa, cc * sa - sc * sb * ca, -cb * ca);
    }
}

void xggldLightSetCone(int32_t i, int32_t inner, int32_t outer) {
    if (XggldLight* s = Slot(i)) {
        s->innerCone = inner;
        s->outerCone = outer;
        s->spotExponent = 0.0f;
        // Angles count 65536 to a full turn while GL wants degrees: 0x2000 gives 8192 * 360 /
        // 65536 = 45. The exponent of 0 keeps GL from dimming inside the cone; the softening
        // between inner and outer angle is passed to shaders as spotAngleScale.
        s->spotCutoff = float(outer) * 360.0f / 65536.0f;
    }
}

void xggldLightSetSpotParams(int32_t i, float exponent, float cutoff) {
    if (XggldLight* s = Slot(i)) {
        s->spotExponent = exponent;
        s->spotCutoff = cutoff;
    }
}

void xggldLightSetRange(int32_t i, float start, float end) {
    XggldLight* s = Slot(i);
    if (s == nullptr) return;
    s->rangeStart = start;
    s->rangeEnd = end;
    s->attenuation[0] = 1.0f;
    s->attenuation[1] = 0.0f;
    // Makes GL's factor 1 / (1 + d * d / (start * start)), which is one half at distance start: a
    // start of 10 gives 0.01, and at d = 10 the divisor is 1 + 1. A zero or negative start takes
    // the large value, so the light fades almost at once.
    s->attenuation[2] = start > kTiny ? 1.0f / (start * start) : kHuge;
}

// Overwrites the same three factors that xggldLightSetRange derives, so the later of the two calls
// wins. The range kept for shaders is not changed.
void xggldLightSetAttenuation(int32_t i, float c, float l, float q) {
    if (XggldLight* s = Slot(i)) {
        s->attenuation[0] = c;
        s->attenuation[1] = l;
        s->attenuation[2] = q;
    }
}

void xggldLightSetExtra(int32_t i, float a, float b) {
    if (XggldLight* s = Slot(i)) {
        s->extra[0] = a;
        s->extra[1] = b;
    }
}

// Loads a parameter block into a slot without changing whether it is enabled. The block must hold
// at least xggldLightDataSize(kind) bytes. The kind word is stored whole, while the layout is
// chosen from its masked bits; a kind with no case changes nothing but the stored kind.
void xggldLightSet(int32_t i, const void* block, int32_t kind) {
    XggldLight* s = Slot(i);
    if (s == nullptr) return;
    s->kind = kind;
    switch (kind & 0x1003F) {
        case XGGLD_LIGHT_PARALLEL:
            SetColorAndIntensity(i, block);
            xggldLightSetDirection(i, LoadF(block, 24), LoadF(block, 28), LoadF(block, 32));
            break;
        case XGGLD_LIGHT_POINT:
            SetColorAndIntensity(i, block);
            SetPositionFrom(i, block);
            xggldLightSetRange(i, LoadF(block, 36), LoadF(block, 40));
            break;
        case XGGLD_LIGHT_SPOT_TARGET:
            SetColorAndIntensity(i, block);
            SetPositionFrom(i, block);
            // Only the target is stored; ApplySlot works out the direction from it, so a later
            // change of position or target still takes effect.
            SetTargetFrom(i, block, 36);
            xggldLightSetCone(i, LoadI(block, 48), LoadI(block, 52));
            xggldLightSetRange(i, LoadF(block, 56), LoadF(block, 60));
            break;
        case XGGLD_LIGHT_SPOT_ROTATION:
            SetColorAndIntensity(i, block);
            SetPositionFrom(i, block);
            SetRotationFrom(i, block);
            xggldLightSetCone(i, LoadI(block, 52), LoadI(block, 56));
            xggldLightSetRange(i, LoadF(block, 60), LoadF(block, 64));
            break;
        case XGGLD_LIGHT_PARALLEL_TARGET:
            SetColorAndIntensity(i, block);
            SetPositionFrom(i, block);
            SetTargetFrom(i, block, 36);
            xggldLightSetExtra(i, LoadF(block, 48), LoadF(block, 52));
            break;
        case XGGLD_LIGHT_PARALLEL_ROTATION:
            SetColorAndIntensity(i, block);
            SetPositionFrom(i, block);
            SetRotationFrom(i, block);
            xggldLightSetExtra(i, LoadF(block, 52), LoadF(block, 56));
            break;
        case XGGLD_LIGHT_RAW:
            // Raw colours are meant as final values, so an intensity left from an earlier light
            // must not scale them.
            s->intensity = 1.0f;
            for (int k = 0; k < 4; ++k) {
                s->ambient[k] = LoadF(block, 4 + 4 * uint32_t(k));
                s->diffuse[k] = LoadF(block, 20 + 4 * uint32_t(k));
                s->specular[k] = LoadF(block, 36 + 4 * uint32_t(k));
                s->position[k] = LoadF(block, 52 + 4 * uint32_t(k));
            }
            for (int k = 0; k < 3; ++k) s->direction[k] = LoadF(block, 68 + 4 * uint32_t(k));
            s->spotExponent = LoadF(block, 80);
            s->spotCutoff = LoadF(block, 84);
            for (int k = 0; k < 3; ++k) s->attenuation[k] = LoadF(block, 88 + 4 * uint32_t(k));
            // Returns early to keep the ambient colour just loaded, which the line after the
            // switch would clear.
            return;
        default:
            return;
    }
    // The other kinds carry no ambient colour; clearing it removes what a raw light may have left
    // in the slot.
    xggldLightSetAmbientColor(i, 0.0f, 0.0f, 0.0f);
}

void xggldLightSetAmbient(float r, float g, float b) {
    g_GlobalAmbient[0] = r;
    g_GlobalAmbient[1] = g;
    g_GlobalAmbient[2] = b;
}

void xggldLightSetViewMatrix(const float* m) {
    if (m != nullptr) {
        xggldMatCopy(g_LightViewMatrix, m);
    } else {
        xggldMatIdentity(g_LightViewMatrix);
    }
}

// Works in passes because a light's GL number depends on how many lights the earlier classes have:
// first limit and count, then number and send. It leaves GL in modelview mode with the light view
// matrix loaded, so callers must set their own matrix afterwards.
void xggldLightApplyAll() {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(g_LightViewMatrix);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, g_GlobalAmbient);

    int32_t counts[4] = {};
    for (XggldLight& s : g_Slots) {
        if (s.enabled != 1) continue;
        const LightClass c = ClassOf(s.kind);
        if (c == kClassOther) continue;
        if (counts[c] >= XGGLD_LIGHTS_PER_CLASS) {
            // The slot itself is switched off, since the later passes look only at this flag.
            // Lower slots win, and a slot dropped here stays off until xggldLightEnable is called
            // again.
            s.enabled = 0;
            continue;
        }
        ++counts[c];
    }
    // Lights outside the three shader classes have no limit per class and no count in the shader
    // data; they are counted only to be numbered.
    for (const XggldLight& s : g_Slots) {
        if (s.enabled == 1 && ClassOf(s.kind) == kClassOther) ++counts[kClassOther];
    }
    g_ShaderLights.parallelLightCount = counts[kClassParallel];
    g_ShaderLights.pointLightCount = counts[kClassPoint];
    g_ShaderLights.spotLightCount = counts[kClassSpot];

    // Each class follows all lights of the classes before it.
    int32_t next[4] = {0, counts[0], counts[0] + counts[1], counts[0] + counts[1] + counts[2]};
    // With 2 parallel, 1 point and 1 spot light, next starts as 0, 2, 3, 4: the point light
    // becomes GL_LIGHT2 and the spot light GL_LIGHT3, whatever their slot order.
    int32_t lit = 0;
    for (const XggldLight& s : g_Slots) {
        if (s.enabled != 1) continue;
        const LightClass c = ClassOf(s.kind);
        const int32_t number = next[c]++;
        if (number >= XGGLD_LIGHT_SLOTS) continue;
        ++lit;
        ApplySlot(s, GLenum(GL_LIGHT0 + number));
        // Index within the light's own class, for the shader arrays: with the counts above, the
        // spot light numbered 3 gets 3 - (2 + 1) = 0. For parallel and other lights the value has
        // no meaning and is not used.
        const int32_t n = number - (c == kClassPoint ? counts[0] : counts[0] + counts[1]);
        const float fallOff = SafeReciprocal(s.rangeEnd - s.rangeStart, kHuge);
        if (c == kClassPoint) {
            g_ShaderLights.pointFallOffEnd[n] = s.rangeEnd;
            // A range from 10 to 30 gives 1 / 20 = 0.05. The second test catches reversed ranges,
            // which SafeReciprocal lets through because it looks at the absolute value: from 30 to
            // 10 it returns -0.05, and kHuge is stored instead.
            g_ShaderLights.pointFallOffScale[n] = s.rangeEnd - s.rangeStart > kTiny ? fallOff : kHuge;
        } else if (c == kClassSpot) {
            g_ShaderLights.spotFallOffEnd[n] = s.rangeEnd;
            g_ShaderLights.spotFallOffScale[n] = s.rangeEnd - s.rangeStart > kTiny ? fallOff : kHuge;
            const float d = xggldCos(s.outerCone) - xggldCos(s.innerCone);
            // The cosine falls as the angle grows, so the difference is negative when the outer
            // cone is wider than the inner one. The fallback for equal cones is negative as well,
            // to keep that sign and give a hard edge.
            g_ShaderLights.spotAngleScale[n] = SafeReciprocal(d, -kHuge);
        }
    }
    // The numbers handed out run from 0 to lit - 1 without gaps, so this turns off exactly the
    // rest, including lights still on from the previous call.
    for (int32_t number = lit; number < XGGLD_LIGHT_SLOTS; ++number) glDisable(GLenum(GL_LIGHT0 + number));
}

void xggldLightTableDefaults() {
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    std::memcpy(g_GlobalAmbient, ambient, sizeof ambient);
    for (XggldLight& s : g_Slots) {
        s.enabled = 0;
        s.kind = XGGLD_LIGHT_PARALLEL;
        s.intensity = 1.0f;
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::memcpy(s.ambient, black, sizeof black);
        std::memcpy(s.diffuse, white, sizeof white);
        std::memcpy(s.specular, white, sizeof white);
        xggldVecSet(s.direction, 0.0f, 0.0f, -1.0f);
        xggldVecSet(s.position, 0.0f, 0.0f, 0.0f);
        s.position[3] = 1.0f;
        xggldVecSet(s.target, 0.0f, 0.0f, 0.0f);
        s.rotationOrder = 0;
        s.rotationAngles[0] = s.rotationAngles[1] = s.rotationAngles[2] = 0;
        s.innerCone = s.outerCone = 0x4000;
        s.extra[0] = s.extra[1] = kHuge;
        // Start and end are equal, so a point or spot light left at this range gets the fall-off
        // scale kHuge with its end at 1e12, far beyond ordinary scene distances.
        s.rangeStart = s.rangeEnd = kHuge;
        s.attenuation[0] = 1.0f;
        s.attenuation[1] = 0.0f;
        s.attenuation[2] = 0.0f;
    }
}

// Points into the live table, so later setter calls show through it; null for an index out of
// range.
const XggldLight* xggldLightGetSlot(int32_t i) { return Slot(i); }
const float* xggldLightGetAmbient() { return g_GlobalAmbient; }
const float* xggldLightGetViewMatrix() { return g_LightViewMatrix; }
const XggldShaderLights* xggldLightGetShaderData() { return &g_ShaderLights; }

// The block builders write from byte 4 on and leave the first four bytes alone. The caller
// provides the room, as given by xggldLightDataSize: here 24 + 12 = 36 bytes.
void xggldLightMakeParallel(void* block, const float* color, float intensity, const float* direction) {
    StoreN(block, 4, color, 4);
    StoreF(block, 20, intensity);
    StoreN(block, 24, direction, 3);
}

void xggldLightMakePoint(void* block, const float* color, float intensity, const float* position, float rangeStart,
                         float rangeEnd) {
    StoreN(block, 4, color, 4);
    StoreF(block, 20, intensity);
    StoreN(block, 24, position, 3);
    StoreF(block, 36, rangeStart);
    StoreF(block, 40, rangeEnd);
}

void xggldLightMakeSpotTarget(void* block, const float* color, float intensity, const float* position,
                              const float* target, int32_t innerCone, int32_t outerCone, float rangeStart,
                              float rangeEnd) {
    StoreN(block, 4, color, 4);
    StoreF(block, 20, intensity);
    StoreN(block, 24, position, 3);
    StoreN(block, 36, target, 3);
    StoreI(block, 48, innerCone);
    StoreI(block, 52, outerCone);
    StoreF(block, 56, rangeStart);
    StoreF(block, 60, rangeEnd);
}

void xggldLightMakeSpotRotation(void* block, const float* color, float intensity, const float* position, int32_t order,
                                int32_t a, int32_t b, int32_t c, int32_t innerCone, int32_t outerCone, float rangeStart,
                                float rangeEnd) {
    StoreN(block, 4, color, 4);
    StoreF(block, 20, intensity);
    StoreN(block, 24, position, 3);
    StoreI(block, 36, order);
    StoreI(block, 40, a);
    StoreI(block, 44, b);
    StoreI(block, 48, c);
    StoreI(block, 52, innerCone);
    StoreI(block, 56, outerCone);
    StoreF(block, 60, rangeStart);
    StoreF(block, 64, rangeEnd);
}

// The largest layout: the last three floats start at 88 and end at byte 100, the default size in
// xggldLightDataSize.
void xggldLightMakeRaw(void* block, const float* ambient, const float* diffuse, const float* specular,
                       const float* position4, const float* direction, float spotExponent, float spotCutoff,
                       const float* attenuation) {
    StoreN(block, 4, ambient, 4);
    StoreN(block, 20, diffuse, 4);
    StoreN(block, 36, specular, 4);
    StoreN(block, 52, position4, 4);
    StoreN(block, 68, direction, 3);
    StoreF(block, 80, spotExponent);
    StoreF(block, 84, spotCutoff);
    StoreN(block, 88, attenuation, 3);
}

// --- Fog --------------------------------------------------------------------

void xggldFogEnable(int32_t on) { g_FogEnabled = on; }
int32_t xggldFogIsEnabled() { return g_FogEnabled; }

void xggldFogSetColor(float r, float g, float b) {
    const float color[4] = {r, g, b, 1.0f};
    glFogfv(GL_FOG_COLOR, color);
}

// The mode reaches GL now, but start and end only with the next xggldFogApply(1), so call this
// before it.
void xggldFogSetLinear(float start, float end) {
    glFogi(GL_FOG_MODE, GL_LINEAR);
    g_FogStart = start;
    g_FogEnd = end;
}

void xggldFogSetLinear2(float start, float end) { xggldFogSetLinear(start, end); }

void xggldFogSetExp(float density) {
    glFogi(GL_FOG_MODE, GL_EXP);
    g_FogDensity = density;
}

// Shares the stored density with xggldFogSetExp; the two differ only in the GL mode.
void xggldFogSetExp2(float density) {
    glFogi(GL_FOG_MODE, GL_EXP2);
    g_FogDensity = density;
}

void xggldFogSetDensity(float density) { g_FogDensity = density; }

void xggldFogApply(int32_t on) {
    if (on) {
        glEnable(GL_FOG);
        glFogf(GL_FOG_START, g_FogStart);
        glFogf(GL_FOG_END, g_FogEnd);
        glFogf(GL_FOG_DENSITY, g_FogDensity);
    } else {
        glDisable(GL_FOG);
        float nearZ = 0.0f, farZ = 0.0f;
        xggldGetClipRange(&nearZ, &farZ);
        // Shaders can read the fog parameters whether or not GL_FOG is enabled, so they too are
        // set to give no fog. With a far plane at 1000 the range is 1000 to 1001, and the linear
        // factor (1001 - z) / 1 stays at 1 or more for visible depths; a density of 0 gives exp(0)
        // = 1. The added 1.0 keeps end - start from being a zero divisor.
        glFogf(GL_FOG_START, farZ);
        glFogf(GL_FOG_END, farZ + 1.0f);
        glFogf(GL_FOG_DENSITY, 0.0f);
    }
}

// Reports the stored settings, not the neutral values sent while fog is off. Null pointers are
// skipped.
void xggldFogGetRange(float* start, float* end, float* density) {
    if (start) *start = g_FogStart;
    if (end) *end = g_FogEnd;
    if (density) *density = g_FogDensity;
}

// --- Light data -------------------------------------------------------------

uint32_t xggldLightDataSize(uint32_t kind) {
    // Must match the highest byte that the builders, LayoutOf and xggldLightSet use for each kind,
    // because it sets both the copy length in xggldLightSetFromParams and the bounds check in
    // xggldLightCheckData. Kinds without a case count as 100 bytes.
    switch (kind & 0x1003F) {
        case 1:
            return 36;
        case 2:
            return 44;
        case 4:
        case 16:
            return 64;
        case 8:
        case 32:
            return 68;
        default:
            return 100;
    }
}

// Evaluates into a copy, leaving the source block as it was, so each call starts again from the
// static values. With no motion, without the range flag, or when the frame mapping returns 0 (play
// once outside its range), the plain copy is the result.
void xggldLightSetFromParams(XggldEvaluatedLight* out, const XggldLightBlock* light, const XggldMotionHeader* motion,
                             float frame) {
    out->kind = light->kind;
    // Has to come before xggldLightEvalMotion, which finds the block to change through this
    // pointer.
    out->params.Set(out->data);
    std::memcpy(out->data, light->params.Get(), xggldLightDataSize(light->kind));
    if (motion == nullptr || (motion->flags & XGGLD_LIGHT_MOTION_RANGE) == 0) return;
    float mapped = 0.0f;
    if (xggldMotionMapFrame(&mapped, motion->flags, motion->startFrame, motion->endFrame, frame)) {
        xggldLightEvalMotion(out, light, motion, mapped);
    }
}

// Changes the light's block in place: load the fields, let the channels overwrite them, store them
// back. Channels run in array order, so when two drive the same field the later one wins.
void xggldLightEvalMotion(XggldEvaluatedLight* light, const XggldLightBlock* source, const XggldMotionHeader* motion,
                          float frame) {
    (void)source;
    const FieldLayout layout = LayoutOf(light->kind);
    uint8_t* data = light->params.Get();
    LightValues values;
    LoadValues(&values, data, layout);
    const XggldChannel* channels = motion->channels.Get();
    for (uint32_t c = 0; c < motion->channelCount; ++c) {
        const XggldChannel* channel = &channels[c];
        // Both ends are included. Written as a negated test so that a NaN frame, which fails each
        // comparison, skips the channel.
        if (!(frame >= channel->activeFirst && frame <= channel->activeLast)) continue;
        float local = 0.0f;
        // Second mapping, now by the channel's own play mode and key range: a repeating channel
        // with keys from 0 to 30 is read at 10 for frame 70.
        if (!xggldMotionMapFrame(&local, channel->mode, channel->keyFirst, channel->keyLast, frame)) continue;
        EvalChannel(&values, channel, local);
    }
    StoreValues(data, values, layout);
}

int xggldLightEvalFloatChannel(const XggldChannel* channel, float frame, float* out) {
    return xggldValueEvalFloat(channel, frame, out);
}

int xggldLightEvalAngleChannel(const XggldChannel* channel, float frame, int32_t* out) {
    return xggldValueEvalInt(channel, frame, out);
}

// The masks are the single bits of kColorBits in red, green, blue order. ChannelKeyBytes passes
// the same three and must change along with them.
int xggldLightEvalColorChannel(const XggldChannel* channel, float frame, float* rgb) {
    return xggldValueEvalComponents(channel, frame, rgb, 0x200000, 0x400000, 0x800000);
}

int xggldLightEvalTargetChannel(const XggldChannel* channel, float frame, float* xyz) {
    return xggldValueEvalComponents(channel, frame, xyz, 0x40000, 0x80000, 0x100000);
}

// Meant to run before the data is evaluated, since the evaluators read without bounds checks.
// Either pointer may be null, which skips its part; the result is 1 when nothing failed.
int xggldLightCheckData(const XggldLightBlock* light, const uint8_t* lightEnd, const XggldMotionHeader* motion,
                        const uint8_t* motionEnd) {
    if (light != nullptr) {
        // A block at an odd address is not one the writer made; its fields
        // cannot even be read safely.
        if (reinterpret_cast<uintptr_t>(light) % alignof(XggldLightBlock) != 0) {
            KoPrintError("light: block at a misaligned address\n");
            return 0;
        }
        // The block itself is tested first, because the second test takes its pointer and size
        // from it. The parameters must lie between the block's start and the end of the chunk.
        if (!Inside(light, sizeof *light, light, lightEnd) ||
            !Inside(light->params.Peek(), xggldLightDataSize(light->kind), light, lightEnd)) {
            KoPrintError("light: parameters of kind %u run outside their chunk\n", light->kind);
            return 0;
        }
    }
    // ChannelKeyBytes is handed over as a callback, so the shared motion check can size the keys
    // by the light meaning of the channel bits.
    if (motion != nullptr && !xggldValueCheckMotion(motion, motionEnd, ChannelKeyBytes, "light motion")) return 0;
    return 1;
}
