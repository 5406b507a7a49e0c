// Mesh draw state: materials, blending and texture stages.
#include "graphics/xgld_mesh_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_debug_vectors.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

namespace {

// Modes 1, 2 and 3 replace, add to or multiply the record's value; any other mode lets the record
// through. The alpha override shares this type and reads just value[0].
struct Override {
    int32_t mode;
    float value[3];
};
// Texture offset override with the same mode numbers as Override; u and v are combined with the
// stage's own offset in OffsetBy.
struct UvOverride {
    int32_t mode;
    float u, v;
};
// Override of a stage's LOD bias, looked up by role and applied in ShaderStage.
struct LodOverride {
    int32_t mode;
    float value;
};
// A projected texture: its GL name, the texture matrix loaded with it and a colour that is handed
// out through xggldGetProjectorColor.
struct Projector {
    uint32_t name;
    float matrix[16];
    float color[3];
};

// Units from 8 up have no override slot, so both the setter and the stage functions check against
// this before indexing.
constexpr int kUnitOverrides = 8;
// One slot for each index xggldStageRoleIndex can return, 0 to 19; a new role there needs this
// raised too.
constexpr int kRoles = 20;

// All state that outlives a draw. The setters only store into it; GL sees the values when a later
// draw applies them, and most of them also need the matching flag in that draw's flagsA or flagsB.
struct MeshState {
    XggldDrawMeshHook hook = nullptr;
    // The three cached values tell what was last sent to GL. They are compared with the material's
    // data alone, so a change of draw flags or overrides does not by itself cause a resend; that
    // takes xggldResetDrawStateCache or a forced draw.
    uint32_t cachedState = 0xFFFFFFFFu;
    const XggldColorRecord* cachedColor = nullptr;
    const XggldBlendRecord* cachedBlend = nullptr;
    Override diffuse{}, ambient{}, specular{};
    Override alpha{};
    int32_t blendMode = 0;
    UvOverride unitUv[kUnitOverrides]{};
    UvOverride roleUv[kRoles]{};
    LodOverride roleLod[kRoles]{};
    // Texture names for flagsB bits 26 to 31, in pairs by target: 0 and 1 are 2D, 2 and 3 are 3D,
    // 4 and 5 are cube maps.
    uint32_t special[6]{};
    Projector projector[2] = {{0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}},
                              {0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}}};
    // 0 selects eye-linear generation for fixed environment stages; any other value selects sphere
    // mapping.
    uint32_t envMode = 1;
    float envMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A packed 3x3 matrix, three floats per column, starting as the identity.
    float dualParaboloid[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

MeshState g_State;

// Maps v to 1 - v and leaves u alone: element 5 negates v and element 13, the y translation, adds
// 1, so v = 0.25 becomes 0.75.
const float kVFlip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};

// The draw's cull bits win over the material. When they are zero the material decides: two-sided
// gives 0x20 (no culling), anything else 0x60, which ends up as back-face culling.
void SetCull(uint32_t flagsA, uint32_t state) {
    uint32_t cull = flagsA & XGGLD_A_CULL_MASK;
    if (cull == 0) cull = (state & XGGLD_MS_TWO_SIDED) ? 0x20 : 0x60;
    if (cull == 0x20) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(cull == 0x40 ? GL_FRONT : GL_BACK);
}

// Material word 5: the stage count of both material kinds.
uint32_t StageCount(const XggldListEntry* entry) {
    // A missing entry or record counts as zero stages, so the debug colouring can call this
    // without checking first.
    if (entry == nullptr || !entry->record) return 0;
    uint32_t count;
    std::memcpy(&count, static_cast<const uint8_t*>(entry->record.Get()) + 20, 4);
    return count;
}

// Sends everything that depends on the material's state word w, combined with the draw flags, and
// remembers w as the cached state. The flags are not remembered with it.
void ApplyStateFlags(uint32_t w, uint32_t flagsA, uint32_t flagsB) {
    SetCull(flagsA, w);
    const bool twoSide = (w & (XGGLD_MS_TWO_SIDED_LIGHT | XGGLD_MS_TWO_SIDED_COLORS)) != 0;
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSide ? 1 : 0);
    // The light model setting serves fixed-function lighting; choosing between the front and back
    // colours written by a vertex program needs this separate enable, so both are kept in step.
    if (twoSide) {
        glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    } else {
        glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    }
    if ((flagsA & XGGLD_A_UNLIT) || (w & XGGLD_MS_UNLIT)) {
        glDisable(GL_LIGHTING);
    } else {
        glEnable(GL_LIGHTING);
    }
    // The material can opt out of fog but cannot turn it on: fog has to be enabled globally as
    // well.
    xggldFogApply(xggldFogIsEnabled() != 0 && !(w & XGGLD_MS_NO_FOG) ? 1 : 0);
    // Either the material or the draw can stop depth writes. GL applies this mask and the colour
    // mask to glClear too, so they matter beyond this mesh.
    glDepthMask(((w & XGGLD_MS_NO_DEPTH_WRITE) || (flagsB & XGGLD_B_NO_DEPTH_WRITE)) ? GL_FALSE : GL_TRUE);
    if (flagsA & XGGLD_A_NO_COLOR_WRITES) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    } else {
        // Each of these bits blocks one channel, red to alpha in order. A state word with 0x1000
        // alone still writes red, green and blue but keeps the alpha already in the target.
        glColorMask((w & 0x200) ? GL_FALSE : GL_TRUE, (w & 0x400) ? GL_FALSE : GL_TRUE,
                    (w & 0x800) ? GL_FALSE : GL_TRUE, (w & 0x1000) ? GL_FALSE : GL_TRUE);
    }
    g_State.cachedState = w;
}

// out = record with an override: 1 replace, 2 add, 3 multiply.
void OverrideRgb(float* out, const float* record, const Override& o) {
    for (int i = 0; i < 3; ++i) {
        switch (o.mode) {
            case 1:
                out[i] = o.value[i];
                break;
            case 2:
                out[i] = record[i] + o.value[i];
                break;
            case 3:
                out[i] = record[i] * o.value[i];
                break;
            default:
                out[i] = record[i];
                break;
        }
    }
}

float OverrideOne(float record, const Override& o) {
    switch (o.mode) {
        case 1:
            return o.value[0];
        case 2:
            return record + o.value[0];
        case 3:
            return record * o.value[0];
        default:
            return record;
    }
}

// Sends one colour record to the given face, building ambient, diffuse and specular in local
// copies so that overrides do not alter the shared record.
void ApplyColor(GLenum face, const XggldColorRecord* c, uint32_t flagsA) {
    if (c->flags & XGGLD_COLOR_MATERIAL) {
        // The tracked parameter is chosen before tracking is enabled, because enabling copies the
        // current colour into whichever parameter is selected at that moment. While tracking is
        // on, GL ignores glMaterial calls for that parameter.
        glColorMaterial(face, static_cast<GLenum>(c->modeOrLevel));
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
    // The current colour is used wherever a mesh supplies no colour array, so it is set to white
    // rather than left at what an earlier draw chose.
    glColor4f(1, 1, 1, 1);
    // The entry point is loaded at run time and may be absent.
    if (glSecondaryColor3f != nullptr) glSecondaryColor3f(1, 1, 1);

    float level = 1.0f;
    // The same word holds a GL enum for colour tracking or the bits of a float for the specular
    // level, hence the bitwise copy instead of a conversion.
    if (c->flags & XGGLD_COLOR_SPECULAR_LEVEL) std::memcpy(&level, &c->modeOrLevel, 4);
    float ambient[4], diffuse[4], specular[4];
    std::memcpy(ambient, c->ambient, 16);
    std::memcpy(diffuse, c->diffuse, 16);
    // The level scales red, green and blue only; specular alpha is carried over as recorded.
    for (int i = 0; i < 3; ++i) specular[i] = c->specular[i] * level;
    specular[3] = c->specular[3];
    if (flagsA & 0x73F00C80u) {
        if (flagsA & XGGLD_A_AMBIENT_OVERRIDE) {
            const Override& o = g_State.ambient;
            // Replacing ambient also forces its alpha to 1, while adding or multiplying keeps the
            // record's alpha.
            if (o.mode == 1) {
                std::memcpy(ambient, o.value, 12);
                ambient[3] = 1.0f;
            } else if (o.mode == 2 || o.mode == 3) {
                OverrideRgb(ambient, c->ambient, o);
            }
        }
        if (flagsA & XGGLD_A_DIFFUSE_OVERRIDE) OverrideRgb(diffuse, c->diffuse, g_State.diffuse);
        // Diffuse alpha has its own flag and override, so colour and opacity can be changed
        // independently of each other.
        if (flagsA & XGGLD_A_ALPHA_OVERRIDE) diffuse[3] = OverrideOne(c->diffuse[3], g_State.alpha);
        // Suppressing specular takes precedence over a specular override when both flags are set.
        if (flagsA & XGGLD_A_NO_SPECULAR) {
            specular[0] = specular[1] = specular[2] = 0.0f;
            specular[3] = 1.0f;
        } else if (flagsA & XGGLD_A_SPECULAR_OVERRIDE) {
            const Override& o = g_State.specular;
            if (o.mode == 1) {
                std::memcpy(specular, o.value, 12);
                specular[3] = 1.0f;
            } else {
                // Add and multiply start from the colour after the level was applied: a record of
                // 0.8 at level 0.5 is 0.4, and adding 0.1 gives 0.5. Replace mode bypasses the
                // level altogether.
                const float scaled[3] = {specular[0], specular[1], specular[2]};
                OverrideRgb(specular, scaled, o);
            }
        }
    }
    float maxShininess = xggldGetMaxShininess();
    if (maxShininess <= 0.0f) maxShininess = 128.0f;  // capabilities not queried yet
    glMaterialfv(face, GL_AMBIENT, ambient);
    glMaterialfv(face, GL_DIFFUSE, diffuse);
    glMaterialfv(face, GL_SPECULAR, specular);
    // GL rejects a shininess above its limit with an error and keeps the previous value, so the
    // exponent is clamped first.
    glMaterialf(face, GL_SHININESS, std::min(c->shininess, maxShininess));
    glMaterialfv(face, GL_EMISSION, c->emission);
}

// The draw's blend mode replaces just the blending part of the record; logic op, alpha test and
// depth test are still taken from the record below.
void ApplyBlend(const XggldBlendRecord* b, uint32_t flagsA, uint32_t flagsB) {
    if (flagsA & XGGLD_A_BLEND_MODE) {
        glEnable(GL_BLEND);
        switch (g_State.blendMode) {
            case 0:
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glBlendEquation(GL_FUNC_ADD);
                break;
            case 1:
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                glBlendEquation(GL_FUNC_ADD);
                break;
            // Subtractive: the result is destination minus source times source alpha. A
            // destination of 0.8 with a source of 0.6 at alpha 0.5 gives 0.5.
            case 2:
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
                break;
            // An unknown mode leaves blending on with whatever function and equation were set
            // before.
            default:
                break;
        }
    } else if (b->flags & XGGLD_BLEND_ON) {
        glEnable(GL_BLEND);
        if (b->flags & XGGLD_BLEND_SEPARATE) {
            glBlendFuncSeparate(b->src, b->dst, b->srcAlpha, b->dstAlpha);
        } else {
            glBlendFunc(b->src, b->dst);
        }
        glBlendColor(b->color[0], b->color[1], b->color[2], b->color[3]);
        glBlendEquation(b->equation);
    } else {
        glDisable(GL_BLEND);
    }
    // While a colour logic op is enabled GL skips blending, so this setting overrides the one made
    // above.
    if (b->flags & XGGLD_BLEND_LOGIC) {
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(b->logicOp);
    } else {
        glDisable(GL_COLOR_LOGIC_OP);
    }
    if ((b->flags & XGGLD_BLEND_ALPHA_TEST) && !(flagsB & XGGLD_B_NO_ALPHA_TEST)) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(b->alphaFunc, b->alphaRef);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    // Disabling the depth test also stops depth writes in GL, whatever glDepthMask says.
    if (b->flags & XGGLD_BLEND_DEPTH_TEST) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(b->depthFunc);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// A texture object takes precedence over the index. The stage functions call this first because
// the matrix, environment and sampler calls that follow act on the active unit and on the texture
// bound there.
void Bind(int32_t unit, const XggldTextureObject* object, int32_t index) {
    if (object != nullptr) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, object->name);
    } else {
        xggldBindTextureIndex(unit, index);
    }
}

// Offset by an override: 1 replace, 2 add, 3 multiply per axis.
void OffsetBy(float* m, int32_t mode, float u, float v, const float* offset) {
    switch (mode) {
        case 1:
            xggldMatTranslate(m, m, u, v, 0);
            break;
        case 2:
            xggldMatTranslate(m, m, offset[0] + u, offset[1] + v, 0);
            break;
        case 3:
            xggldMatTranslate(m, m, offset[0] * u, offset[1] * v, 0);
            break;
        default:
            break;
    }
}

bool IsOverrideMode(int32_t mode) { return mode >= 1 && mode <= 3; }

// Null border, filter or lod records leave those settings as they are. The glTexParameter values
// belong to the texture object, so when two stages share a texture the later stage's values hold
// for both. A NaN lodBias means that the caller has none and the LOD record's bias is used.
void SamplerParameters(const uint32_t* wrap, const float* border, const XggldFilterRecord* filter,
                       const XggldLodRecord* lod, float lodBias) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap[0]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap[1]));
    if (border != nullptr) glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    if (filter != nullptr) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter->magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter->minFilter);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, filter->maxAnisotropy);
    }
    if (lod != nullptr) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, lod->baseLevel);
        // An unset maximum level is not sent, which keeps the one the texture already has.
        if (lod->maxLevel != XGGLD_LOD_LEVEL_UNSET) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lod->maxLevel);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, lod->minLod);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, lod->maxLod);
    }
    // The LOD bias is state of the unit, not of the texture. The test also protects the read of
    // lod->lodBias below: a NaN bias gets here only with a non-null lod.
    if (lod != nullptr || !std::isnan(lodBias)) {
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, std::isnan(lodBias) ? lod->lodBias : lodBias);
    }
}

// Sets up one unit for fixed-function drawing: binding, texture matrix, coordinate generation,
// environment and sampler. The matrix is built by post-multiplying, so the step written last acts
// first on the coordinates.
void FixedStage(int32_t unit, const XggldFixedStage* s, uint32_t flagsA) {
    Bind(unit, s->object.Get(), s->texture);
    float m[16];
    xggldMatIdentity(m);
    const bool stageOffset = !(s->flags & XGGLD_FS_NO_OFFSET);
    if (flagsA & XGGLD_A_UV_OVERRIDE) {
        const UvOverride* o = unit < kUnitOverrides ? &g_State.unitUv[unit] : nullptr;
        // An active override is used even if the stage is flagged to have no offset. Units without
        // a slot, or with an inactive mode, fall back to the stage's own offset.
        if (o != nullptr && IsOverrideMode(o->mode)) {
            OffsetBy(m, o->mode, o->u, o->v, s->offset);
        } else if (stageOffset) {
            xggldMatTranslate(m, m, s->offset[0], s->offset[1], 0);
        }
    } else if (stageOffset) {
        xggldMatTranslate(m, m, s->offset[0], s->offset[1], 0);
    }
    // Scaling comes after the translation in code and therefore before it on coordinates: u = 0.5
    // with scale 2 and offset 0.25 becomes 1.25.
    if (s->flags & XGGLD_FS_SCALE) xggldMatScale(m, m, s->scale[0], s->scale[1], 1);

    const uint32_t coords = s->flags & 0xF01;
    if (coords == XGGLD_FS_ENV_MAP) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        // Here the environment matrix goes into the generation planes and not into the texture
        // matrix, which keeps just the stage's offset and scale.
        if ((flagsA & XGGLD_A_ENV_MATRIX) && g_State.envMode == 0) {
            glEnable(GL_TEXTURE_GEN_Q);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            const float* e = g_State.envMatrix;
            // Rows 0 and 1 of the column-major matrix become the S and T planes, so each
            // coordinate is that row's dot product with the eye-space position. The Q plane gives
            // q = w, which is 1 for an ordinary point.
            const float sPlane[4] = {e[0], e[4], e[8], e[12]}, tPlane[4] = {e[1], e[5], e[9], e[13]};
            const float qPlane[4] = {0, 0, 0, 1};
            // Eye planes are taken through the current modelview: set them
            // under an identity.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glTexGenfv(GL_S, GL_EYE_PLANE, sPlane);
            glTexGenfv(GL_T, GL_EYE_PLANE, tPlane);
            glTexGenfv(GL_Q, GL_EYE_PLANE, qPlane);
            glPopMatrix();
        } else {
            glDisable(GL_TEXTURE_GEN_Q);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            // The generated coordinates pass through the v flip first, then the environment
            // matrix, then the stage's scale and offset.
            if (flagsA & XGGLD_A_ENV_MATRIX) xggldMatMultiply(m, m, g_State.envMatrix);
            xggldMatMultiply(m, m, kVFlip);
        }
    } else if (coords == 0x100 || coords == 0x200 || coords == 0x400 || coords == 0x800) {
        // These stages take coordinates from the mesh, so generation left on by an earlier
        // environment stage on this unit has to be switched off.
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m);
    // The rest of the code assumes modelview is the current matrix mode, so each change to the
    // texture matrix ends by going back to it.
    glMatrixMode(GL_MODELVIEW);

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(s->envMode));
    if (const XggldCombineRecord* c = s->combine.Get()) {
        // The record's value array is indexed in step with this table, so the order of the names
        // is part of the record's layout.
        static const GLenum kNames[14] = {GL_COMBINE_RGB,   GL_SOURCE0_RGB,    GL_OPERAND0_RGB,  GL_SOURCE1_RGB,
                                          GL_OPERAND1_RGB,  GL_SOURCE2_RGB,    GL_OPERAND2_RGB,  GL_COMBINE_ALPHA,
                                          GL_SOURCE0_ALPHA, GL_OPERAND0_ALPHA, GL_SOURCE1_ALPHA, GL_OPERAND1_ALPHA,
                                          GL_SOURCE2_ALPHA, GL_OPERAND2_ALPHA};
        for (int i = 0; i < 14; ++i) glTexEnvi(GL_TEXTURE_ENV, kNames[i], c->value[i]);
    }
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s->envColor);
    SamplerParameters(s->wrap, s->border.Get(), s->filter.Get(), s->lod.Get(), std::nanf(""));
}

// The counterpart of FixedStage for program-drawn materials. It sets no texture environment or
// coordinate generation, just the binding, the texture matrix and the sampler parameters.
void ShaderStage(int32_t unit, const XggldShaderStage* s, uint32_t flagsA) {
    Bind(unit, s->object.Get(), s->texture);
    int32_t role = -1;
    // The role is looked up only when an override could use it; otherwise it stays -1 and the LOD
    // override below is skipped.
    if (flagsA & (XGGLD_A_UV_OVERRIDE | XGGLD_A_LOD_OVERRIDE))
        role = xggldStageRoleIndex(s->flags & XGGLD_SS_ROLE_MASK);
    float m[16];
    xggldMatIdentity(m);
    // Dual-paraboloid stages skip all offsets, scales and environment matrices and load an
    // identity texture matrix.
    if ((s->flags & XGGLD_SS_ROLE_MASK) != XGGLD_SS_DUAL_PARABOLOID) {
        const bool stageOffset = !(s->flags & XGGLD_SS_NO_OFFSET);
        if (flagsA & XGGLD_A_UV_OVERRIDE) {
            if (role >= 0) {
                const UvOverride& r = g_State.roleUv[role];
                const UvOverride* u = unit < kUnitOverrides ? &g_State.unitUv[unit] : nullptr;
                // An override set for the role beats one set for the unit, and the stage's own
                // offset applies when neither is active.
                if (IsOverrideMode(r.mode)) {
                    OffsetBy(m, r.mode, r.u, r.v, s->offset);
                } else if (u != nullptr && IsOverrideMode(u->mode)) {
                    OffsetBy(m, u->mode, u->u, u->v, s->offset);
                } else if (stageOffset) {
                    xggldMatTranslate(m, m, s->offset[0], s->offset[1], 0);
                }
            }
        } else if (stageOffset) {
            xggldMatTranslate(m, m, s->offset[0], s->offset[1], 0);
        }
        if (s->flags & XGGLD_SS_SCALE) xggldMatScale(m, m, s->scale[0], s->scale[1], 1);
        // Coordinate sets -1 and -2 both take the environment matrix when the draw asks for it;
        // only -1 also flips v.
        if (s->coordSet == -1) {
            if (flagsA & XGGLD_A_ENV_MATRIX) xggldMatMultiply(m, m, g_State.envMatrix);
            xggldMatMultiply(m, m, kVFlip);
        } else if (s->coordSet == -2) {
            if (flagsA & XGGLD_A_ENV_MATRIX) xggldMatMultiply(m, m, g_State.envMatrix);
        }
    }
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    const XggldLodRecord* lod = s->lod.Get();
    // Starting from 0 rather than NaN means that a stage without a LOD record still writes a bias,
    // clearing the one an earlier draw left on this unit.
    float bias = lod != nullptr ? lod->lodBias : 0.0f;
    if ((flagsA & XGGLD_A_LOD_OVERRIDE) && role >= 0) {
        const LodOverride& o = g_State.roleLod[role];
        // With a recorded bias of 0.5 and an override of -1, replace gives -1, add gives -0.5 and
        // multiply gives -0.5. Other modes keep the recorded bias.
        if (o.mode == 1) bias = o.value;
        if (o.mode == 2) bias += o.value;
        if (o.mode == 3) bias *= o.value;
    }
    SamplerParameters(s->wrap, s->border.Get(), s->filter.Get(), lod, bias);
}

// Fixed-function texturing is per-unit state that other draws (the 2D and
// immediate primitives) switch on and leave on. The units from `first` up,
// where this mesh sets no texture, are switched off: a mesh without stages
// (vertex colours only) drawn without a program would otherwise be
// modulated by whatever texture another draw left bound there, black when
// that texel is black. Unit `first - 1` (or 0) is left active.
void SwitchOffUnitsFrom(int32_t first) {
    // Queried once and kept, so the first call needs a current GL context. If the query writes
    // nothing, the count stays 0 and the function does nothing.
    static GLint fixedUnits = -1;
    if (fixedUnits < 0) {
        fixedUnits = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
    }
    // Programs can use more units than the fixed-function pipeline has; when the mesh has filled
    // all the fixed ones there is nothing to switch off and the active unit is left alone.
    if (first >= fixedUnits) return;
    for (int32_t u = first; u < fixedUnits; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0 + (first > 0 ? first - 1 : 0));
}

// Hands out units in a fixed order: material stages, projector textures, then special textures. A
// unit is used up only by something that is bound, so units stay contiguous and binding stops at
// the unit limit.
void TextureStages(const XggldListEntry* entry, uint32_t flagsA, uint32_t flagsB) {
    const uint32_t mask = xggldTextureStageMask(flagsB);
    const int32_t units = xggldGetTextureUnitCount();
    int32_t unit = 0;
    if (entry->flags & XGGLD_MAT_FIXED) {
        const XggldFixedMaterial* m = static_cast<const XggldFixedMaterial*>(entry->record.Get());
        for (uint32_t i = 0; i < m->stageCount && unit < units; ++i) {
            const XggldFixedStage* s = &m->stages.Get()[i];
            // Skipping a masked stage does not advance the unit. With stages 0x1 and 0x8 and the
            // first one masked out, 0x8 lands on unit 0, and unit overrides follow that packed
            // number, not the stage's index.
            if (s->flags & mask) FixedStage(unit++, s, flagsA);
        }
    } else {
        const XggldShaderMaterial* m = static_cast<const XggldShaderMaterial*>(entry->record.Get());
        for (uint32_t i = 0; i < m->stageCount && unit < units; ++i) {
            const XggldShaderStage* s = &m->stages.Get()[i];
            if (s->flags & mask) ShaderStage(unit++, s, flagsA);
        }
    }
    // A two-bit count: 1 binds projector 0, 2 binds both, and 0 or 3 binds none.
    const uint32_t shadows = (flagsA >> 29) & 3;
    if ((shadows == 1 || shadows == 2) && unit < units) xggldBindProjectorTexture(unit++, 0);
    if (shadows == 2 && unit < units) xggldBindProjectorTexture(unit++, 1);
    static const GLenum kTargets[6] = {GL_TEXTURE_2D, GL_TEXTURE_2D,       GL_TEXTURE_3D,
                                       GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP};
    // Bit 26 + i asks for special texture i. Bits that are clear use no unit, so the unit of a
    // given texture depends on which others are requested.
    for (int i = 0; i < 6; ++i) {
        if (!(flagsB & (1u << (26 + i))) || unit >= units) continue;
        glActiveTexture(GL_TEXTURE0 + unit++);
        glBindTexture(kTargets[i], g_State.special[i]);
    }
    SwitchOffUnitsFrom(unit);
}

// The fields are filled by position, so their order must match XggldShaderDrawInput.
XggldShaderDrawInput ShaderInput(const XggldDrawMeshRecord* r) {
    return XggldShaderDrawInput{r->materialEntry, r->vertexListEntry,  r->flagsA, r->flagsB,
                                r->material,      r->previousMaterial, r->force};
}

void SelectShaderProgram(XggldDrawMeshRecord* r) {
    const XggldShaderDrawInput input = ShaderInput(r);
    xggldSelectShaderProgram(&input);
}

}  // namespace

// Returns the stage kinds allowed to draw, starting from all 20 bits and clearing those that
// flagsB suppresses. For example, flagsB 0x400 gives 0xFFFFE. Kinds 0x2, 0x4, 0x80 and 0x100 have
// no suppressing bit.
uint32_t xggldTextureStageMask(uint32_t flagsB) {
    uint32_t mask = 0xFFFFF;
    // Each pair is the stage kind to clear, then the flagsB bit that clears it.
    static const uint32_t kPairs[][2] = {{0x1, 0x400},    {0x8, 0x800},   {0x200, 0x1000}, {0x400, 0x2000},
                                         {0x800, 0x4000}, {0x10, 0x8000}, {0x20, 0x10000}, {0x40, 0x20000}};
    for (const auto& pair : kPairs) {
        if (flagsB & pair[1]) mask &= ~pair[0];
    }
    // flagsB bits 18 to 25 suppress kinds 0x1000 to 0x80000 one for one, ending just below the
    // special texture bits.
    for (int i = 0; i < 8; ++i) {
        if (flagsB & (0x40000u << i)) mask &= ~(0x1000u << i);
    }
    return mask;
}

// Turns a single kind bit into an index for the role tables, or -1 for zero, several bits at once
// or a bit above 0x80000. The indices do not follow bit order (0x80 is 3, 0x8 is 5), and callers
// of the role setters pass these same numbers, so renumbering would redirect their overrides.
int32_t xggldStageRoleIndex(uint32_t kind) {
    if (kind == 0 || (kind & (kind - 1)) != 0 || kind > 0x80000) return -1;
    switch (kind) {
        case 0x1:
            return 0;
        case 0x2:
            return 1;
        case 0x4:
            return 2;
        case 0x80:
            return 3;
        case 0x100:
            return 4;
        case 0x8:
            return 5;
        case 0x200:
            return 6;
        case 0x800:
            return 7;
        case 0x10:
            return 8;
        case 0x20:
            return 9;
        case 0x40:
            return 10;
        case 0x400:
            return 19;
        default:
            break;
    }
    // Kinds 0x1000 to 0x80000 take indices 11 to 18, so 0x4000 gives 13. Index 19 is already used
    // by 0x400.
    for (int i = 0; i < 8; ++i) {
        if (kind == (0x1000u << i)) return 11 + i;
    }
    return -1;
}

// An installed hook replaces the default entirely. A hook that wants the normal behaviour as well
// must call xggldDrawMeshDefault, since calling this function would re-enter the hook.
int32_t xggldDrawMesh(XggldDrawMeshRecord* record) {
    if (g_State.hook != nullptr) return g_State.hook(record);
    return xggldDrawMeshDefault(record);
}

// Passing null brings back the default path.
void xggldSetDrawMeshHook(XggldDrawMeshHook hook) { g_State.hook = hook; }
XggldDrawMeshHook xggldGetDrawMeshHook() { return g_State.hook; }

// Makes the next draw that reaches the material code send its records again and choose its program
// afresh. Needed after GL state has been changed elsewhere, or when a record was edited in place,
// as records are compared by address.
void xggldResetDrawStateCache() {
    g_State.cachedState = 0xFFFFFFFFu;
    g_State.cachedColor = nullptr;
    g_State.cachedBlend = nullptr;
    xggldShaderResetSelection();
}

// Prepares GL state for one mesh. Vector and colour-mode draws return early with debug state;
// otherwise the material is compared with the previous one, changed parts are sent and the program
// is selected last.
int32_t xggldDrawMeshDefault(XggldDrawMeshRecord* r) {
    const uint32_t a = r->flagsA, b = r->flagsB;
    const XggldListEntry* entry = r->materialEntry;
    if (a & 0x7300) xggldDisableTexCoordArrays();
    if (a & XGGLD_A_VECTORS) {
        xggldDebugDrawState();
        return 1;
    }
    if (a & XGGLD_A_COLOR_MODE) {
        xggldDebugDrawState();
        // The debug colour modes still respect the material's culling. Without a record the state
        // stays 0, which culls back faces unless the draw flags say otherwise.
        uint32_t state = 0;
        if (entry != nullptr && entry->record) std::memcpy(&state, entry->record.Get(), 4);
        SetCull(a, state);
        switch (xggldColorMode(a)) {
            case 1:
                xggldApplyWireframeColor();
                break;
            case 2:
                xggldDebugColorOfCount(static_cast<int32_t>(StageCount(entry)));
                break;
            case 4:
                xggldDebugColorOf2Ids(r->mesh, r->meshSet);
                break;
            case 5:
                xggldDebugColorOfId(r->material);
                break;
            case 6:
                xggldDebugColorOfVertexList(r->vertexListEntry);
                break;
            case 7: {
                const XggldShaderDrawInput input = ShaderInput(r);
                xggldDrawMeshShaderKeyColor(&input);
                break;
            }
            default:
                break;
        }
        return 1;
    }
    // A previous material of -1 or a forced draw means that GL's state cannot be relied on, so the
    // caches are dropped and everything below is sent again.
    if (r->previousMaterial == -1 || r->force != 0) {
        xggldResetDrawStateCache();
    } else if (r->material == r->previousMaterial) {
        // The same material needs no state changes, except that with hardware blending the program
        // choice is repeated when the vertex list changes.
        if ((b & XGGLD_B_HW_BLEND) && r->vertexList != r->previousVertexList) SelectShaderProgram(r);
        return 1;
    }
    if (entry != nullptr && (entry->flags & (XGGLD_MAT_FIXED | XGGLD_MAT_SHADER))) {
        const bool fixed = (entry->flags & XGGLD_MAT_FIXED) != 0;
        const void* record = entry->record.Get();
        uint32_t state;
        // Both material kinds begin with the state word, so it can be read before the kind is
        // known.
        std::memcpy(&state, record, 4);
        const XggldColorRecord* color;
        const XggldColorRecord* back = nullptr;
        const XggldBlendRecord* blend;
        if (fixed) {
            const XggldFixedMaterial* m = static_cast<const XggldFixedMaterial*>(record);
            color = m->color.Get();
            if (state & XGGLD_MS_TWO_SIDED_COLORS) back = m->backColor.Get();
            blend = m->blend.Get();
        } else {
            const XggldShaderMaterial* m = static_cast<const XggldShaderMaterial*>(record);
            color = m->color.Get();
            blend = m->blend.Get();
        }
        // State, colour and blend are compared separately, so two materials that share a colour
        // record, for instance, do not send it twice.
        if (state != g_State.cachedState) ApplyStateFlags(state, a, b);
        if (color != g_State.cachedColor) {
            // The cache is updated even for a null record. GL then keeps the earlier colours, and
            // returning to the earlier record sends it again.
            g_State.cachedColor = color;
            if (color != nullptr) {
                if (fixed && (state & XGGLD_MS_TWO_SIDED_COLORS)) {
                    ApplyColor(GL_FRONT, color, a);
                    if (back != nullptr) ApplyColor(GL_BACK, back, a);
                } else {
                    ApplyColor(GL_FRONT_AND_BACK, color, a);
                }
            }
        }
        if (blend != g_State.cachedBlend) {
            g_State.cachedBlend = blend;
            if (blend != nullptr) ApplyBlend(blend, a, b);
        }
        // Texture stages are not cached: they are set up again whenever the material changes.
        if (a & XGGLD_A_NO_TEXTURES) {
            xggldDisableTexCoordArrays();
            SwitchOffUnitsFrom(0);
        } else {
            TextureStages(entry, a, b);
        }
    }
    // Runs also for a null entry or one of neither kind, so the program is still chosen when no
    // material state was sent.
    SelectShaderProgram(r);
    return 1;
}

// Takes effect in ApplyColor for draws that carry the diffuse override flag. Alpha is not touched
// here; it has its own setter.
void xggldSetDiffuseOverride(int32_t mode, float r, float g, float b) { g_State.diffuse = {mode, {r, g, b}}; }
void xggldSetAmbientOverride(int32_t mode, float r, float g, float b) { g_State.ambient = {mode, {r, g, b}}; }
void xggldSetSpecularOverride(int32_t mode, float r, float g, float b) { g_State.specular = {mode, {r, g, b}}; }
void xggldSetAlphaOverride(int32_t mode, float a) { g_State.alpha = {mode, {a, 0, 0}}; }
// 0 is ordinary alpha blending, 1 additive and 2 subtractive; used for draws with the blend mode
// flag.
void xggldSetBlendMode(int32_t mode) { g_State.blendMode = mode; }
int32_t xggldGetBlendMode() { return g_State.blendMode; }

// The unit is the packed number assigned while drawing. Numbers outside 0 to 7 are ignored.
void xggldSetUnitUvOverride(int32_t unit, int32_t mode, float u, float v) {
    if (unit >= 0 && unit < kUnitOverrides) g_State.unitUv[unit] = {mode, u, v};
}
// The role is an index as returned by xggldStageRoleIndex, not the kind bit. Indices out of range
// are ignored.
void xggldSetTextureStageParams(int32_t role, int32_t mode, float u, float v) {
    if (role >= 0 && role < kRoles) g_State.roleUv[role] = {mode, u, v};
}
// Sets the LOD bias override of a role, which only shader stages read.
void xggldSetTextureStageOverride(int32_t role, int32_t mode, float value) {
    if (role >= 0 && role < kRoles) g_State.roleLod[role] = {mode, value};
}
// Returns 0 for a bad role and leaves the outputs unwritten, so the result must be checked before
// using them.
int32_t xggldGetTextureStageParams(int32_t role, int32_t* mode, float* u, float* v) {
    if (role < 0 || role >= kRoles) return 0;
    *mode = g_State.roleUv[role].mode;
    *u = g_State.roleUv[role].u;
    *v = g_State.roleUv[role].v;
    return 1;
}
int32_t xggldGetTextureStageOverride(int32_t role, int32_t* mode, float* value) {
    if (role < 0 || role >= kRoles) return 0;
    *mode = g_State.roleLod[role].mode;
    *value = g_State.roleLod[role].value;
    return 1;
}
// The slot fixes the GL target, so the name must belong to a texture of that kind; GL refuses to
// bind a texture to a target other than its own.
void xggldSetSpecialTexture(int32_t index, uint32_t name) {
    if (index >= 0 && index < 6) g_State.special[index] = name;
}

// The matrix is copied, so the caller's array need not outlive the call; null stands for the
// identity.
void xggldSetProjectorTexture(int32_t slot, uint32_t name, const float* matrix, float r, float g, float b) {
    if (slot < 0 || slot > 1) return;
    Projector& p = g_State.projector[slot];
    p.name = name;
    if (matrix != nullptr) {
        std::memcpy(p.matrix, matrix, sizeof p.matrix);
    } else {
        xggldMatIdentity(p.matrix);
    }
    p.color[0] = r;
    p.color[1] = g;
    p.color[2] = b;
}

// Leaves the given unit active and modelview as the matrix mode. TextureStages uses it for the
// draw's projector count.
void xggldBindProjectorTexture(int32_t unit, int32_t slot) {
    if (slot < 0 || slot > 1) return;
    const Projector& p = g_State.projector[slot];
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, p.name);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(p.matrix);
    glMatrixMode(GL_MODELVIEW);
}

// The matrix is used by fixed and shader stages alike in draws with the environment matrix flag,
// whereas the mode matters to fixed stages alone.
void xggldSetEnvTexGen(uint32_t mode, const float* matrix) {
    g_State.envMode = mode;
    if (matrix != nullptr) {
        std::memcpy(g_State.envMatrix, matrix, sizeof g_State.envMatrix);
    } else {
        xggldMatIdentity(g_State.envMatrix);
    }
}

void xggldSetEnvShaderParams(const float* matrix) {
    // Picks the upper-left 3x3 part of a column-major 4x4 matrix, skipping row 3 and the
    // translation: element 4 goes to slot 3 and element 10 to slot 8.
    static const int kElements[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i) g_State.dualParaboloid[i] = matrix[kElements[i]];
}

// Returns the live array, so a later xggldSetEnvShaderParams changes what the pointer shows.
const float* xggldGetDualParaboloidMatrix() { return g_State.dualParaboloid; }

// Gives null for a slot other than 0 or 1, so callers that pass a computed slot must check the
// result.
const float* xggldGetProjectorColor(int32_t slot) {
    return (slot == 0 || slot == 1) ? g_State.projector[slot].color : nullptr;
}
