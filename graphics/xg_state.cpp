/*
 * Holds the render state record, the light table and a mask that tells which of the two has been
 * applied since its last change. Setters write the record and clear its clean bit, the light-table
 * calls clear the other bit, and xgStateApply sends a part down when its bit is clear and then
 * sets the bit. Repeated draws without changes therefore cost only the two tests. The mask knows
 * nothing of GL calls made elsewhere, so code that alters the same GL or back end state has to
 * clear the bits for the stored values to be sent again.
 */
#include "graphics/xg_state.h"

#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xg_flags.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"

#include "graphics/xg_gl.h"

namespace {

XgRenderState g_State;
uint32_t g_Mask = 0;
XgLightTable g_LightTable;

void Dirty() { g_Mask &= ~XG_STATE_RECORD_CLEAN; }
void LightsDirty() { g_Mask &= ~XG_STATE_LIGHTS_CLEAN; }

bool ValidEntry(int32_t i) { return i >= 0 && i < XG_LIGHT_TABLE_ENTRIES; }

// One nonzero value on any role is enough to send the pairs of all twenty roles.
bool AnyUvOffset() {
    for (float value : g_State.uvOffsets) {
        if (value != 0.0f) return true;
    }
    return false;
}

void ApplyRecord() {
    xggldFogEnable(g_State.fogOn);
    // The packed colour is split into channels from 0 to 1: 0xFF8000 gives 1.0, about 0.502 and 0.
    const uint32_t color = uint32_t(g_State.fogColor);
    xggldFogSetColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f);
    xggldFogSetLinear(g_State.fogStart, g_State.fogEnd);
    xggldFogSetDensity(g_State.fogDensity);

    if (AnyUvOffset()) {
        // Every role adds its pair.
        for (int32_t role = 0; role < 20; ++role) {
            xggldSetTextureStageParams(role, 2, g_State.uvOffsets[2 * role], g_State.uvOffsets[2 * role + 1]);
        }
        xgSetDrawFlags(~0u, ~0u, XG_DRAW_A_UV_OFFSET, 0);
    } else {
        // With every pair zero only the flag is cleared; the pairs sent earlier are not
        // overwritten.
        xgSetDrawFlags(~XG_DRAW_A_UV_OFFSET, ~0u, 0, 0);
    }

    // The mask is the compare mask of glStencilFunc, applied to both the reference and the stored
    // value; it does not limit stencil writes.
    glStencilFunc(GLenum(xgStateStencilFuncGL(g_State.stencilFunc)), g_State.stencilRef, GLuint(g_State.stencilMask));
    glStencilOp(GL_KEEP, GL_KEEP, GLenum(xgStateStencilOpGL(g_State.stencilOp)));

    xggldSetDrawMeshHook(g_State.drawMeshHook);

    if (g_State.lodBias != 0.0f) {
        for (int32_t role = 0; role < 20; ++role) xggldSetTextureStageOverride(role, 2, g_State.lodBias);
        xgSetDrawFlags(~0u, ~0u, XG_DRAW_A_LOD_BIAS, 0);
    } else {
        xgSetDrawFlags(~XG_DRAW_A_LOD_BIAS, ~0u, 0, 0);
    }

    // The first two arguments keep the bits outside the fields owned here, the last two carry the
    // new values. The seven-bit profile moves up by 2 to fill its field: 0x7F << 2 is 0x1FC,
    // XG_DRAW_B_USER_PROFILE.
    xgSetDrawFlags(~XG_DRAW_A_NO_TEXTURE, ~(XG_DRAW_B_STAGE_REMOVAL | XG_DRAW_B_USER_PROFILE),
                   uint32_t(g_State.noTextureBit),
                   uint32_t(g_State.stageRemovalBits) | uint32_t(g_State.userProfile) << 2);
    g_Mask |= XG_STATE_RECORD_CLEAN;
}

void Normalized(float* out, const float* v) { xggldVecNormalize(out, v); }

}  // namespace

// --- Render state -----------------------------------------------------------

void xgStateApply() {
    if ((g_Mask & XG_STATE_RECORD_CLEAN) == 0) ApplyRecord();
    xgLightTableApply();
}

// Clears the whole mask, whereas xgStateMarkDirty touches only the two named bits.
void xgStateInvalidate() { g_Mask = 0; }

void xgStateMarkDirty() { g_Mask &= ~(XG_STATE_RECORD_CLEAN | XG_STATE_LIGHTS_CLEAN); }

// Hooks registered through xgStateRegisterDrawMeshHook are kept, so their numbers stay valid
// across a reset.
void xgStateReset() {
    g_Mask = 0;
    std::memset(&g_State, 0, sizeof g_State);
    std::memset(&g_LightTable, 0, sizeof g_LightTable);
    xgStateSetDefaults();
}

void xgStateSetDefaults() {
    xgStateSetAttrFlagsA(0, 0, 1);
    xgStateSetAttrFlagsB(1, 1, 1);
    xgStateSetAllUvOffsets(0.0f, 0.0f);
    // Gives density 0.5 / 1000 = 0.0005, start 0 and end 0 + 0.5 / 0.0005 = 1000.
    xgStateSetFogRange(0.0f, 1000.0f, 0.0f, 0.5f);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    xgStateSetFogColorV(white);
    xgStateFogOff();
    xgStateSetStencilMask(255);
    xgStateSetStencilRef(0);
    xgStateSetStencilOp(0);
    // Code 7 has no case of its own in xgStateStencilFuncGL and so selects GL_ALWAYS.
    xgStateSetStencilFunc(7);
    xgStateSetDrawMeshHook(nullptr);
    xgStateSetLodBias(0.0f);
    xgStateSetDrawFlagBits(0, 0);
    xgStateSetUserProfile(0);
    // Some setters skip the dirty mark when the value is unchanged, as fog off is after the
    // zeroing in xgStateReset, so everything is marked dirty here, the lights too.
    g_Mask = 0;
}

// A write through this pointer does not clear the clean bit; follow it with xgStateMarkDirtyBits,
// or the change waits until something else dirties the record. The same holds for xgLightTableGet
// and the lights bit.
XgRenderState* xgStateGetRecord() { return &g_State; }
uint32_t* xgStateGetMask() { return &g_Mask; }
int32_t xgStateIsClean(uint32_t bits) { return (g_Mask & bits) != 0 ? 1 : 0; }
void xgStateMarkClean(uint32_t bits) { g_Mask |= bits; }
void xgStateMarkDirtyBits(uint32_t bits) { g_Mask &= ~bits; }

void xgStateFogOn() {
    if (g_State.fogOn == 1) return;
    g_State.fogOn = 1;
    Dirty();
}

void xgStateFogOff() {
    if (g_State.fogOn == 0) return;
    g_State.fogOn = 0;
    Dirty();
}

void xgStateSetFogRange(float a, float b, float c, float d) {
    const float s = a < 0.0f ? -a : a;
    const float e = b < 0.0f ? -b : b;
    // Signs are dropped first, so view-space depths of -100 and -1000 work as 100 and 1000. The
    // test also keeps a zero or negative span out of the division.
    if (e - s > 0.0f) {
        const float k = (d - c) / (e - s);
        g_State.fogDensity = k;
        // A zero slope (c = d) has no linear form: keep the plain range.
        if (k != 0.0f) {
            g_State.fogStart = s - c / k;
            g_State.fogEnd = s + d / k;
        } else {
            g_State.fogStart = s;
            g_State.fogEnd = e;
        }
    } else {
        g_State.fogStart = s;
        g_State.fogEnd = e;
        g_State.fogDensity = 1.0f;
    }
    Dirty();
}

void xgStateSetFogColor(int32_t r, int32_t g, int32_t b) {
    // Each channel keeps its low 8 bits, so values wrap instead of clamping: 2.0 through
    // xgStateSetFogColorV is 510, stored as 254.
    g_State.fogColor = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    Dirty();
}

void xgStateSetFogColorV(const float* rgb) {
    xgStateSetFogColor(int32_t(rgb[0] * 255.0f), int32_t(rgb[1] * 255.0f), int32_t(rgb[2] * 255.0f));
}

// Stored inverted: a zero argument is recorded as 1, so the default (0, 0, 1) becomes 1, 1, 0.
// xgStateSetAttrFlagsB records its arguments without inversion.
void xgStateSetAttrFlagsA(int32_t x, int32_t y, int32_t z) {
    g_State.attrFlagsA[0] = x == 0;
    g_State.attrFlagsA[1] = y == 0;
    g_State.attrFlagsA[2] = z == 0;
    Dirty();
}

void xgStateSetAttrFlagsB(int32_t x, int32_t y, int32_t z) {
    g_State.attrFlagsB[0] = x != 0;
    g_State.attrFlagsB[1] = y != 0;
    g_State.attrFlagsB[2] = z != 0;
    Dirty();
}

void xgStateSetAttrFlag(int32_t i, int32_t x) {
    // Words 42 + i: the two triples side by side.
    if (i < 0 || i >= 6) return;
    int32_t* words = i < 3 ? &g_State.attrFlagsA[i] : &g_State.attrFlagsB[i - 3];
    *words = x == 0;
    Dirty();
}

void xgStateSetUvOffset(int32_t role, float u, float v) {
    if (role < 0 || role >= XG_STATE_UV_ROLES) return;
    float* pair = &g_State.uvOffsets[2 * role];
    // An unchanged pair leaves the record clean, so setting the same offsets for each draw does
    // not force a full apply.
    if (pair[0] == u && pair[1] == v) return;
    pair[0] = u;
    pair[1] = v;
    Dirty();
}

void xgStateSetAllUvOffsets(float u, float v) {
    bool changed = false;
    for (int role = 0; role < XG_STATE_UV_ROLES; ++role) {
        float* pair = &g_State.uvOffsets[2 * role];
        if (pair[0] != u || pair[1] != v) changed = true;
        pair[0] = u;
        pair[1] = v;
    }
    if (changed) Dirty();
}

void xgStateSetStencilFunc(int32_t code) {
    g_State.stencilFunc = code;
    Dirty();
}

void xgStateSetStencilOp(int32_t code) {
    g_State.stencilOp = code;
    Dirty();
}

void xgStateSetStencilRef(int32_t v) {
    g_State.stencilRef = v;
    Dirty();
}

void xgStateSetStencilMask(int32_t v) {
    g_State.stencilMask = v;
    Dirty();
}

namespace {
constexpr uint32_t kHookWords = 8;
XgDrawMeshHook g_HookWords[kHookWords] = {};
}  // namespace

uint32_t xgStateRegisterDrawMeshHook(XgDrawMeshHook hook) {
    if (hook == nullptr) return 0;
    // The whole table is searched before a free place is taken, so registering a hook twice gives
    // the same number. Entries are never removed, which keeps the numbers handed out valid.
    for (uint32_t i = 0; i < kHookWords; ++i) {
        if (g_HookWords[i] == hook) return i + 1;
    }
    for (uint32_t i = 0; i < kHookWords; ++i) {
        if (g_HookWords[i] == nullptr) {
            g_HookWords[i] = hook;
            return i + 1;
        }
    }
    return 0;
}

void xgStateSetDrawMeshHookWord(uint32_t word) {
    xgStateSetDrawMeshHook(word >= 1 && word <= kHookWords ? g_HookWords[word - 1] : nullptr);
}

void xgStateSetDrawMeshHook(XgDrawMeshHook hook) {
    g_State.drawMeshHook = hook;
    Dirty();
}

void xgStateSetLodBias(float v) {
    g_State.lodBias = v;
    Dirty();
}

void xgStateSetDrawFlagBits(int32_t a, int32_t b) {
    // The masks keep foreign bits out, because ApplyRecord passes these words on as draw-flag bits
    // without masking them again.
    g_State.noTextureBit = a & 0x800;
    g_State.stageRemovalBits = b & 0x3FFFC00;
    Dirty();
}

void xgStateSetUserProfile(int32_t v) {
    g_State.userProfile = v & 0x7F;
    Dirty();
}

// The codes do not follow the order of GL's constants, where GL_EQUAL comes right after GL_LESS,
// so they are mapped one by one instead of by an offset.
uint32_t xgStateStencilFuncGL(int32_t code) {
    switch (code) {
        case 0:
            return GL_NEVER;
        case 1:
            return GL_LESS;
        case 2:
            return GL_LEQUAL;
        case 3:
            return GL_GREATER;
        case 4:
            return GL_GEQUAL;
        case 5:
            return GL_EQUAL;
        case 6:
            return GL_NOTEQUAL;
        default:
            return GL_ALWAYS;
    }
}

uint32_t xgStateStencilOpGL(int32_t code) {
    switch (code) {
        case 1:
            return GL_INCR;
        case 2:
            return GL_DECR;
        case 3:
            return GL_REPLACE;
        default:
            return GL_KEEP;
    }
}

// --- Core light table -------------------------------------------------------

void xgLightTableSetEntry(int32_t i, const XgLightRecord* r) {
    if (!ValidEntry(i)) return;
    xgLightRecordCopy(&g_LightTable.entries[i], r);
    LightsDirty();
}

void xgLightTableEnable(int32_t i, int32_t on) {
    if (!ValidEntry(i)) return;
    // The value is stored as given, but xgLightTableApply takes only 1 as on.
    g_LightTable.enabled[i] = on;
    LightsDirty();
}

int32_t xgLightTableIsEnabled(int32_t i) { return ValidEntry(i) ? g_LightTable.enabled[i] : 0; }

XgLightTable* xgLightTableGet() { return &g_LightTable; }

void xgLightTableApply() {
    if (g_Mask & XG_STATE_LIGHTS_CLEAN) return;
    // A disabled ambient entry sends nothing, so the ambient colour set earlier stays in force.
    if (g_LightTable.enabled[1] == 1) {
        const XgLightRecord& ambient = g_LightTable.entries[1];
        xggldLightSetAmbient(ambient.color[0], ambient.color[1], ambient.color[2]);
    }
    // Entry 3 feeds slot 0 and entry 10 feeds slot 7; entries 0 and 2 are not read here.
    for (int32_t entry = 3; entry < XG_LIGHT_TABLE_ENTRIES; ++entry) {
        const int32_t slot = entry - 3;
        if (g_LightTable.enabled[entry] != 1) {
            xggldLightEnable(slot, 0);
            continue;
        }
        const XgLightRecord& r = g_LightTable.entries[entry];
        // Zeroed for each light, so words that a light type does not fill are 0 and nothing
        // carries over from the light before.
        float block[25] = {};  // a light data block, offsets by 4
        std::memcpy(&block[1], r.color, sizeof r.color);
        block[5] = r.intensity;
        // Only the low byte selects the kind of light: 0x102 is handled as 2.
        switch (r.type & 0xFF) {
            case 1:
            case 3:
                // For parallel lights the position field serves as a direction, hence the
                // normalizing.
                Normalized(&block[6], r.position);
                xggldLightSet(slot, block, XGGLD_LIGHT_PARALLEL);
                break;
            case 2:
            case 4:
                std::memcpy(&block[6], r.position, 3 * sizeof(float));
                block[9] = r.innerRange;
                block[10] = r.outerRange;
                xggldLightSet(slot, block, XGGLD_LIGHT_POINT);
                break;
            case 7:
                std::memcpy(&block[6], r.position, 3 * sizeof(float));
                std::memcpy(&block[9], r.target, 3 * sizeof(float));
                // The cone words are copied as raw bytes, without a numeric conversion.
                std::memcpy(&block[12], &r.coneA, 4);
                std::memcpy(&block[13], &r.coneB, 4);
                block[14] = r.innerRange;
                block[15] = r.outerRange;
                xggldLightSet(slot, block, XGGLD_LIGHT_SPOT_TARGET);
                break;
            default:
                break;  // the slot keeps its parameters
        }
        xggldLightEnable(slot, 1);
    }
    xggldLightApplyAll();
    g_Mask |= XG_STATE_LIGHTS_CLEAN;
}

// --- Graphics system steps --------------------------------------------------

int32_t xgSystemStateInit() {
    xgStateReset();
    return 1;
}

void xgSystemStateTerm() { xgStateMarkDirty(); }
