// Env rendering and the render-state application of env blocks.
#include <algorithm>
#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xg_billboard.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_framebuffer.h"
#include "graphics/xg_light.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_prim.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_scene.h"

#include "graphics/xg_gl.h"

namespace {

// Draw-flag A bits the material step keeps. Bit 25 (the blend step's
// override) is kept with them: clearing it would undo the blend override
// that attribute flag bit 2 asks for.
constexpr uint32_t kMaterialKeepA = 0x0E00F31Fu;
// Bit 25 of draw-flag word A. The blend step sets or clears it before the material step runs, so
// it must stay inside kMaterialKeepA: the 0x0E in the top byte of that mask covers bits 25 to 27.
constexpr uint32_t kBlendOverrideA = 0x02000000u;
constexpr uint32_t kDepthWriteOffB = 0x200u;

// The pass kind of the render flag word: 5 the first pass, 2 the second.
bool SecondPass() { return (xgGetRenderFlags() & 7u) == 2u; }

}  // namespace

// --- Render-state application ------------------------------------------------------

void xgEnvResetCaches(XgEnv* env) {
    // The three apply functions skip a block whose address equals the last one applied, so these
    // pointers must be cleared whenever the render state or the pass changes. With lastLights null
    // the next light set takes the full path, which overwrites the mask stored here.
    env->lastAttr = nullptr;
    env->lastLights = nullptr;
    env->lastUniforms = nullptr;
    env->lastLightMask = 1023;
    xgStateInvalidate();
}

// Turns one attribute block into render state, primitive state and draw flags. Blocks are compared
// by address, not by content: a block changed in place after it was applied is not applied again
// until xgEnvResetCaches runs or another block comes between. The pass kind in the render flags
// must be set before the call, because the depth step reads it.
void xgEnvApplyAttr(XgEnv* env, const XgAttr* a) {
    if (a == nullptr || a == env->lastAttr) return;
    env->lastAttr = a;
    const uint32_t flags = a->flags;

    // 1. Fog.
    if (flags & XG_ATTR_FOG) {
        xgGetDisplayInfo()->fogFlag = 1;
        xgStateFogOn();
        // The colour is split from the low 24 bits and the top byte is ignored: 0xFF804020 gives
        // 128, 64, 32.
        xgStateSetFogColor(int32_t((a->fogColor >> 16) & 0xFF), int32_t((a->fogColor >> 8) & 0xFF),
                           int32_t(a->fogColor & 0xFF));
        // The first two fog values go in swapped order. With the defaults of the block the call
        // receives -1.0, -65536.0, 0.0, 0.0.
        xgStateSetFogRange(a->fog[1], a->fog[0], a->fog[2], a->fog[3]);
    } else {
        xgGetDisplayInfo()->fogFlag = 0;
        xgStateFogOff();
    }

    // 2. Depth, also for both primitive sets.
    xgStateSetAttrFlagsA(a->depthWriteOff[0], a->depthWriteOff[1], a->depthWriteOff[2]);
    xgStateSetAttrFlagsB(a->depthTestOn[0], a->depthTestOn[1], a->depthTestOn[2]);
    {
        // The primitive sets take one value for the running pass, while the two calls above hand
        // over the settings of all three kinds. In a pass kind other than 5 or 2 both tests below
        // are false, which leaves depth writes on and the test at GL_LEQUAL.
        const uint32_t passKind = xgGetRenderFlags() & 7u;
        const bool writeOff =
            (passKind == 2 && a->depthWriteOff[2] != 0) || (passKind == 5 && a->depthWriteOff[0] != 0);
        const bool always = (passKind == 2 && a->depthTestOn[2] == 0) || (passKind == 5 && a->depthTestOn[0] == 0);
        const int32_t alphaWrite = a->alphaWriteOff != 0 ? 0 : 1;
        xggldPrimSetDepthMask(writeOff ? 0 : 1);
        xggldPrim3DSetDepthMask(writeOff ? 0 : 1);
        xggldPrimSetDepthFunc(always ? GL_ALWAYS : GL_LEQUAL);
        xggldPrim3DSetDepthFunc(always ? GL_ALWAYS : GL_LEQUAL);
        xggldPrimSetAlphaWrite(alphaWrite);
        xggldPrim3DSetAlphaWrite(alphaWrite);
    }
    // The offset stays enabled for every block. Factor and units of 0.0, the defaults, shift
    // nothing, so a block without an offset also cancels the one set by the block before it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(a->polygonOffsetFactor, a->polygonOffsetUnits);
    // The mesh draw gets the same choice as a bit of draw-flag word B. With the default bytes 0,
    // 0, 1 the bit is clear in the first pass and set in the second, so one block gives different
    // state in each pass.
    const bool depthWriteOff = SecondPass() ? a->depthWriteOff[2] != 0 : a->depthWriteOff[0] != 0;
    xgSetDrawFlags(0xFFFFFFFFu, ~kDepthWriteOffB, 0, depthWriteOff ? kDepthWriteOffB : 0);

    // 3. Stencil: the render state gives the codes their GL meaning.
    xgStateSetStencilFunc(a->stencilFunc);
    xgStateSetStencilOp(a->stencilOp);
    xgStateSetStencilRef(a->stencilRef);
    xgStateSetStencilMask(a->stencilMask);

    // 4. Blend: the back end's blend mode from the blend byte (4 gives 1, 5
    // gives 2, else 0).
    if (flags & XG_ATTR_BLEND_OVERRIDE) {
        // The blend mode is written only under the override flag. Without the flag the old mode
        // stays in the back end, and clearing bit 25 below is what ends the override.
        xggldSetBlendMode(a->blendMode == 4 ? 1 : a->blendMode == 5 ? 2 : 0);
        xgSetDrawFlags(0xFFFFFFFFu, 0xFFFFFFFFu, kBlendOverrideA, 0);
    } else {
        xgSetDrawFlags(~kBlendOverrideA, 0xFFFFFFFFu, 0, 0);
    }

    // 5. Material overrides of the mesh draw and draw flags.
    uint64_t collectA = 0;
    uint64_t collectB = 0;
    const float* c = a->color;
    // When both diffuse flags are set, mode 1 wins. With neither, the stored override colour is
    // left alone and only its bit 0x100000 goes away, through the keep mask.
    if (flags & XG_ATTR_DIFFUSE_OVERRIDE) {
        xggldSetDiffuseOverride(1, c[0], c[1], c[2]);
    } else if (flags & XG_ATTR_DIFFUSE_OVERRIDE2) {
        xggldSetDiffuseOverride(2, c[0], c[1], c[2]);
    }
    if (flags & (XG_ATTR_DIFFUSE_OVERRIDE | XG_ATTR_DIFFUSE_OVERRIDE2)) collectA |= 0x100000;
    if (flags & XG_ATTR_AMBIENT_OVERRIDE) {
        xggldSetAmbientOverride(1, c[0], c[1], c[2]);
    } else if (flags & XG_ATTR_AMBIENT_OVERRIDE2) {
        xggldSetAmbientOverride(2, c[0], c[1], c[2]);
    }
    // Black comes last and wins.
    if (flags & XG_ATTR_AMBIENT_BLACK) xggldSetAmbientOverride(1, 0.0f, 0.0f, 0.0f);
    // The three ambient flags share one bit, since each of them ends in the same ambient override
    // slot of the back end.
    if (flags & (XG_ATTR_AMBIENT_OVERRIDE | XG_ATTR_AMBIENT_OVERRIDE2 | XG_ATTR_AMBIENT_BLACK)) collectA |= 0x200000;
    if (flags & XG_ATTR_ALPHA_OVERRIDE) {
        xggldSetAlphaOverride(3, a->alpha);
        collectA |= 0x800000;
    }
    if (flags & XG_ATTR_DRAW_FLAG_80) collectA |= 0x80;
    if (!(flags & XG_ATTR_NO_FRAGMENT_LIGHTS)) collectA |= xgGetFragmentLightBits();
    if (flags & XG_ATTR_DRAW_FLAG_400) collectA |= 0x400;
    if (flags & XG_ATTR_DRAW_FLAG_20) collectA |= 0x20;
    if (flags & (0xFu * XG_ATTR_PROJECTOR0)) {
        // Projectors 0 to 3 go to the next free projected-texture slot; each
        // applied one adds 0x20000000, and none is tried once bit 30 is set.
        XgEnv* drawing = xgDrawingEnv != nullptr ? xgDrawingEnv : env;
        // Bits 29 and 30 of collectA serve as a counter. Starting from zero, the first applied
        // projector gets slot 0 and makes the value 0x20000000, the second gets slot 1 and makes
        // it 0x40000000, and the next flagged one ends the loop. A projector that is null or fails
        // to apply uses up no slot.
        for (uint32_t k = 0; k < 4; ++k) {
            if ((flags & (XG_ATTR_PROJECTOR0 << k)) == 0) continue;
            if (collectA & 0x40000000u) break;
            const uint32_t slot = uint32_t(collectA >> 29) & 3u;
            if (drawing->projectors[k] != nullptr && xgTextureProjectorApply(drawing->projectors[k], slot)) {
                collectA += 0x20000000u;
            }
        }
    }
    if (flags & XG_ATTR_SAMPLER_BITS) {
        collectA |= 0x800004C0u;
        collectB |= 0x3FDFC00u;
    }
    if (flags & XG_ATTR_DRAW_FLAG_A31) collectA |= 0x80000000u;
    // Word A is first cut down to the kept bits and then receives the collected ones. Word B is
    // only added to here, because its keep mask is all ones.
    xgSetDrawFlags(kMaterialKeepA, 0xFFFFFFFFu, uint32_t(collectA), uint32_t(collectB));
    xgSetCullEnable((flags & XG_ATTR_NO_CULL) ? 0 : 1);

    // 6. State word (the per-mesh hook), LOD bias, sampler words and the
    // option word.
    xgStateSetDrawMeshHookWord(a->stateWord);
    xgStateSetLodBias(a->lodBias);
    // The words are copied to locals before the extra bits go in, because the block may be shared
    // with other queued entries and must not be written. The added values match those put into the
    // draw flags in step 5, apart from bit 31 of word A.
    uint32_t samplerA = a->samplerA;
    uint32_t samplerB = a->samplerB;
    if (flags & XG_ATTR_SAMPLER_BITS) {
        samplerA |= 0x4C0u;
        samplerB |= 0x3FDFC00u;
    }
    xgStateSetDrawFlagBits(int32_t(samplerA), int32_t(samplerB));
    xgStateSetUserProfile(int32_t(a->optionWord & 0x7Fu));
}

// Applies a light set at one of two costs. A new set is applied in full with the view matrix; the
// same set with another mask only has its enables updated; the same set and mask does nothing. A
// null set leaves the lights as they are. A changed view matrix alone is not noticed, so
// xgEnvResetCaches must follow a camera change.
void xgEnvApplyLights(XgEnv* env, const XgLightSet* lights, int32_t mask) {
    if (lights == nullptr) return;
    if (lights != env->lastLights) {
        env->lastLights = lights;
        env->lastLightMask = mask;
        xgLightSetApply(lights, env->camera != nullptr ? env->viewMatrix : nullptr, uint32_t(mask));
        return;
    }
    if (mask != env->lastLightMask) {
        env->lastLightMask = mask;
        xgLightSetUpdateEnables(lights, uint32_t(mask));
    }
}

// Sends a uniform list to the shader constants, with the slot index as the constant number. The
// length comes from the env and not from the list, so a list passed here must hold at least
// env->uniformCount slots.
void xgEnvApplyUniforms(XgEnv* env, const XgUniformSlot* uniforms) {
    if (uniforms == nullptr || uniforms == env->lastUniforms) return;
    env->lastUniforms = uniforms;
    // Points and directions go to eye space through the camera's view matrix
    // (the identity without camera); matrices take four slots, one a column.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* v = env->camera != nullptr ? env->viewMatrix : kIdentity;
    // Column-major product dst = a * b, where element (row r, column c) lies at c * 4 + r. dst
    // must be a separate array, since a and b are still read while it is being filled.
    auto multiply = [](float* dst, const float* a, const float* b) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
                dst[c * 4 + r] = sum;
            }
    };
    const int32_t count = env->uniformCount;
    for (int32_t i = 0; i < count;) {
        const XgUniformSlot& slot = uniforms[i];
        const float* x = slot.value;
        if (slot.kind == 1 || slot.kind == 2) {
            // A point takes the translation of the view matrix, a direction does not. With a view
            // that only moves by (0, 0, -10), the value (1, 2, 3) becomes (1, 2, -7) as a point
            // and stays (1, 2, 3) as a direction. The fourth component passes through untouched.
            const float w = slot.kind == 1 ? 1.0f : 0.0f;
            float out[3];
            for (int r = 0; r < 3; ++r) out[r] = v[r] * x[0] + v[4 + r] * x[1] + v[8 + r] * x[2] + v[12 + r] * w;
            xggldSetUserUniform(i, out[0], out[1], out[2], x[3]);
            ++i;
        } else if (slot.kind == 3 || slot.kind == 7) {
            // A matrix needs slots i to i + 3 inside the list. With count 8, a matrix at 4 fits (7
            // < 8), while one at 5 is reported as number 8 and skipped. Only the first slot's kind
            // is read, and the index moves on by four either way, so the tail of a matrix is not
            // taken for single constants.
            if (i + 3 < count) {
                float m[16], product[16];
                for (int c = 0; c < 4; ++c) std::memcpy(&m[c * 4], uniforms[i + c].value, sizeof(float) * 4);
                if (slot.kind == 3) {
                    // Kind 3 gives V * M, which carries the matrix's result from world space on
                    // into eye space.
                    multiply(product, v, m);
                } else {
                    // Kind 7 gives M * inverse(V): the product takes eye-space input back to world
                    // space before M acts on it. The bottom row of the inverse is forced to 0, 0,
                    // 0, 1 so that it stays an affine matrix.
                    float inverse[16] = {};
                    xggldMatInverse(inverse, v);
                    inverse[3] = inverse[7] = inverse[11] = 0.0f;
                    inverse[15] = 1.0f;
                    multiply(product, m, inverse);
                }
                for (int c = 0; c < 4; ++c)
                    xggldSetUserUniform(i + c, product[c * 4], product[c * 4 + 1], product[c * 4 + 2],
                                        product[c * 4 + 3]);
            } else {
                KoPrintWarning("uniform number [%d] out of range.", int(i + 3));
            }
            i += 4;
        } else {
            xggldSetUserUniform(i, x[0], x[1], x[2], x[3]);
            ++i;
        }
    }
}

// --- Entry matrices and depth ------------------------------------------------------

void xgDrawEntryCalcViewMatrix(XgDrawEntry* entry, const float* view) {
    // Works in order of precedence: the view-space flag beats everything, then the keep flags,
    // then the billboards. The view matrix must already belong to the camera of this render, so
    // the result holds for one render only and xgEnvDraw computes it anew each time.
    const float* w = entry->World();
    float* wv = entry->ModelView();
    const uint32_t f = entry->attrFlags & 0x7F00u;
    if (f & XG_ATTR_VIEW_SPACE) {
        // The world matrix is taken as already being in view space, so the camera has no effect on
        // such an entry.
        std::memmove(wv, w, 16 * sizeof(float));
        return;
    }
    xggldMatMultiply(wv, view, w);
    // Any of these three bits ends the function before the billboard steps. Bit 0x400 has no copy
    // of its own: set alone it leaves the plain product V * W and just keeps the billboard flags
    // from acting.
    if (f & (XG_ATTR_KEEP_TRANSLATION | XG_ATTR_KEEP_ROTATION | 0x400u)) {
        if (f & XG_ATTR_KEEP_TRANSLATION) {
            // Overwrites the translation of the product with that of W, so the entry's position is
            // read relative to the eye while its rotation still follows the camera. The rotation
            // copy below does the reverse; with both flags, both parts come from W.
            xgMatrixCopyTranslation(reinterpret_cast<xgMatrix*>(wv), reinterpret_cast<const xgMatrix*>(w));
        }
        if (f & XG_ATTR_KEEP_ROTATION) {
            xgMatrixCopyRotation(reinterpret_cast<xgMatrix*>(wv), reinterpret_cast<const xgMatrix*>(w));
        }
        return;
    }
    // Billboards turn the view-space matrix in place, in this order.
    xgMatrix* m = reinterpret_cast<xgMatrix*>(wv);
    if (f & XG_ATTR_FACE_VIEW_Y) xgMatrixFaceViewY(m);
    if (f & XG_ATTR_FACE_VIEW_X) xgMatrixFaceViewX(m);
    if (f & XG_ATTR_FACE_VIEW) xgMatrixFaceView(m);
}

// Needs the model-view matrix, so xgDrawEntryCalcViewMatrix must have run for the current view. An
// entry without a matrix slot sorts at depth 0. The eye looks along negative z, hence the sign
// change that makes larger values farther.
float xgDrawEntryViewDepth(const XgDrawEntry* entry) {
    if (entry->matrixSlot == nullptr) return 0.0f;
    const float* wv = entry->ModelView();
    // Object entries measure their model's bounding sphere: type 1 its
    // centre, type 2 its near side, type 3 its far side.
    // Only entries that carry an object draw record are read as one.
    if (entry->type >= 1 && entry->type <= 3 && entry->callbackData != nullptr &&
        entry->callback == xgDrawObjectEntry) {
        // The cast is valid only because the callback was compared with xgDrawObjectEntry above:
        // the type number alone does not tell what callbackData points to.
        const XgObjectDrawRecord* record = static_cast<const XgObjectDrawRecord*>(entry->callbackData);
        const XgModel* model = record->block.model;
        const XggldModel* data = model != nullptr && model->OwnsModelObject() ? model->GetModelData() : nullptr;
        if (data != nullptr) {
            float centre[3];
            xggldMatTransformPoint(centre, wv, data->bound);
            // With the sphere's centre at view z -10 and a radius of 3, type 1 gives 0 + 10 = 10,
            // type 2 gives -3 + 10 = 7 and type 3 gives 3 + 10 = 13.
            const float offset = entry->type == 1 ? 0.0f : (entry->type == 2 ? -data->bound[3] : data->bound[3]);
            return offset - centre[2];
        }
    }
    // Fallback for all other entries and for objects without model data: the z of the matrix's
    // translation, negated. An origin at view z -10 gives depth 10.
    return -wv[14];
}

// --- Render functions -----------------------------------------------------------------

namespace {

// Asks for a single-buffered RGBA configuration with at least 24 depth bits, usable for both
// windows and pbuffers. CreateEnvPbuffer builds its context from the X visual of the
// configuration, so pbuffer support alone would not be enough.
const int kPbufferConfigAttributes[] = {GLX_DOUBLEBUFFER,
                                        False,
                                        GLX_DEPTH_SIZE,
                                        24,
                                        GLX_RENDER_TYPE,
                                        GLX_RGBA_BIT,
                                        GLX_DRAWABLE_TYPE,
                                        GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                                        None};
// Elements 1 and 3 are filled in by CreateEnvPbuffer before each use. GLX_LARGEST_PBUFFER is
// False, so GLX does not quietly hand back a smaller pbuffer when the wanted size cannot be had.
int g_EnvPbufferAttributes[] = {GLX_PBUFFER_WIDTH, 0, GLX_PBUFFER_HEIGHT, 0, GLX_LARGEST_PBUFFER, False, None};

// A surface's GL texture (0: none) and size.
uint32_t SurfaceName(XgTextureSurface* s) { return xgTextureGetGLName(s); }
// Both size helpers dereference the surface, so callers check it for null first.
int32_t SurfaceWidth(XgTextureSurface* s) { return xgTextureUnitGetWidth(s->unit); }
int32_t SurfaceHeight(XgTextureSurface* s) { return xgTextureUnitGetHeight(s->unit); }

// Copies the read buffer's lower-left corner into the surface's texture.
void CopyInto(XgTextureSurface* s) {
    // Writes into the storage the texture already has and keeps its format, so level 0 must have
    // been defined at this size or larger. For a depth texture GL takes the pixels from the depth
    // buffer, which is how the second surface of a pbuffer render becomes a shadow map.
    glBindTexture(GL_TEXTURE_2D, SurfaceName(s));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, SurfaceWidth(s), SurfaceHeight(s));
}

void CopyIntoNew(XgTextureSurface* s) {
    // Unlike CopyInto, this defines level 0 anew as RGBA at the surface's size, so the texture
    // needs no storage beforehand and loses the format it had.
    glBindTexture(GL_TEXTURE_2D, SurfaceName(s));
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, SurfaceWidth(s), SurfaceHeight(s), 0);
}

void DestroyEnvPbuffer(XgEnv* env) {
    // Without a display nothing can be destroyed, yet both fields are cleared in any case, so a
    // second call does nothing and the env counts as having no pbuffer.
    Display* display = xgGetXDisplay();
    if (env->pbuffer != 0 && display != nullptr) glXDestroyPbuffer(display, env->pbuffer);
    if (env->pbufferContext != nullptr && display != nullptr) {
        glXDestroyContext(display, static_cast<GLXContext>(env->pbufferContext));
    }
    env->pbuffer = 0;
    env->pbufferContext = nullptr;
}

void CreateEnvPbuffer(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second) {
    // The screen's size goes before the surface's, because xgEnvDraw sets its viewport from the
    // screen. The later copy still takes only a corner of the surface's own size.
    if (env->screen != nullptr) {
        g_EnvPbufferAttributes[1] = int(xgScreenGetWidth(env->screen));
        g_EnvPbufferAttributes[3] = int(xgScreenGetHeight(env->screen));
    } else {
        g_EnvPbufferAttributes[1] = SurfaceWidth(surface);
        g_EnvPbufferAttributes[3] = SurfaceHeight(surface);
    }
    Display* display = xgGetXDisplay();
    GLXFBConfig* configs = nullptr;
    int found = 0;
    if (display != nullptr) {
        configs = glXChooseFBConfig(display, DefaultScreen(display), kPbufferConfigAttributes, &found);
    }
    // Without a matching configuration there is no pbuffer: the render then
    // draws into the current drawable.
    if (configs != nullptr && found > 0) env->pbuffer = glXCreatePbuffer(display, configs[0], g_EnvPbufferAttributes);
    // Gives the second texture depth storage without data; the copy after the draw fills it. The
    // compare mode makes a lookup return the result of r <= stored depth instead of the depth
    // itself, and the luminance mode spreads that result over red, green and blue.
    if (second != nullptr && SurfaceName(second) != 0) {
        static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glBindTexture(GL_TEXTURE_2D, SurfaceName(second));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, SurfaceWidth(second), SurfaceHeight(second), 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kWhite);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    }
    if (configs != nullptr && found > 0) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
        if (visual != nullptr) {
            // The main context is passed as the share partner, so textures and other shared
            // objects made there can be used while drawing in the pbuffer. GL state such as
            // enables and bindings is not shared between contexts.
            env->pbufferContext = glXCreateContext(display, visual, xgGetGLXContext(), True);
            XFree(visual);
        }
    }
    // The array is freed only here because configs[0] is still needed for the visual. The pbuffer
    // and the context do not depend on the array afterwards.
    if (configs != nullptr) XFree(configs);
    // Reserves the storage that CopyInto later writes to. This happens whether or not a pbuffer
    // was made, so the fallback render into the current drawable can copy in the same way. The
    // null data pointer means that no pixels are read.
    if (SurfaceName(surface) != 0) {
        glBindTexture(GL_TEXTURE_2D, SurfaceName(surface));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SurfaceWidth(surface), SurfaceHeight(surface), 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
}

}  // namespace

int32_t xgEnvSetPbufferTarget(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second, int32_t copyMode) {
    // Naming the same surface and copy mode again keeps the existing pbuffer, so an env rendered
    // to one target each frame does not rebuild it. Dropping a target that is already null also
    // ends here, whatever the copy mode.
    if (surface == env->targetSurface && (surface == nullptr || copyMode == env->targetFlag)) return 1;
    // Must run before the fields change: the old targetFlag tells whether the target being left
    // was of the kind that owns a pbuffer.
    if (env->targetSurface != nullptr && env->targetFlag == 0) DestroyEnvPbuffer(env);
    env->targetSurface = surface;
    env->targetSecond = second;
    env->targetFlag = surface != nullptr ? copyMode : 0;
    // A surface without a GL texture is still recorded as the target but gets no pbuffer, as there
    // would be nothing to copy the result into.
    if (surface != nullptr && copyMode == 0 && surface->unit != nullptr && surface->unit->glTexture != nullptr) {
        CreateEnvPbuffer(env, surface, second);
    }
    return 1;
}

namespace {

enum RenderKind { kRenderMain, kRenderSurface, kRenderPbuffer };

// Steps common to every render: the empty-env rule, the drawing env, the
// main context (not for the surface render), the pbuffer target dropped
// (not for the pbuffer render). Returns false when the render ends at once.
bool BeginRender(XgEnv* env, RenderKind kind = kRenderMain) {
    // Set before the empty test, so a render that is skipped also counts as having passed the env.
    env->renderedSinceReset = 1;
    // An empty env is drawn once so that its clears still happen, then skipped. Two empty renders
    // in a row set the flag and then return false; as soon as a render finds an entry the flag
    // falls back to 0, and the next empty render draws again.
    if (env->entryCount != 0) {
        env->drawnWhileEmpty = 0;
    } else if (env->drawnWhileEmpty) {
        return false;
    } else {
        env->drawnWhileEmpty = 1;
    }
    // From here on the caller has to set xgDrawingEnv back to null on each way out. The early
    // return above leaves it untouched.
    xgDrawingEnv = env;
    if (kind != kRenderSurface) xgMakeCurrent();
    // Comes after xgMakeCurrent, so the env's own pbuffer context is no longer current when it is
    // destroyed.
    if (kind != kRenderPbuffer) xgEnvSetPbufferTarget(env, nullptr, nullptr, 0);
    return true;
}

}  // namespace

int32_t xgEnvRenderToFramebuffer(XgEnv* env, HyFBOFrameBuffer* framebuffer, int32_t clearDepth, int32_t clearColor,
                                 XgTextureSurface* copySurface, XgTextureSurface*) {
    if (!BeginRender(env)) return 1;
    // Indices 0 to 5 select cube-map faces, and 6 stands for the plain 2D target.
    if (framebuffer == nullptr || !framebuffer->Bind(6)) {
        xgReportError(3, 94);
        xgDrawingEnv = nullptr;
        return 0;
    }
    // xgEnvDraw clears colour for mode 1 alone, so mode 2 leaves the old colour in place.
    const int32_t result = xgEnvDraw(env, clearDepth, clearColor != 0 ? 1 : 2);
    // The copy reads from the bound framebuffer and therefore has to come before Unbind.
    if (copySurface != nullptr && SurfaceName(copySurface) != 0) CopyInto(copySurface);
    framebuffer->Unbind();
    xgDrawingEnv = nullptr;
    return result;
}

namespace {

// The largest size among the framebuffer's attached surfaces.
void LargestAttachment(const HyFBOFrameBuffer* framebuffer, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    // Width and height are maximised separately: surfaces of 256 x 128 and 64 x 512 give 256 x
    // 512. Surfaces without a unit have no size to read and are passed over.
    auto take = [&](XgTextureSurface* s) {
        if (s == nullptr || s->unit == nullptr) return;
        *width = std::max(*width, SurfaceWidth(s));
        *height = std::max(*height, SurfaceHeight(s));
    };
    for (XgTextureSurface* s : framebuffer->attachments) take(s);
    take(framebuffer->depthSurface);
    take(framebuffer->stencilSurface);
}

}  // namespace

int32_t xgEnvRenderCubeMap(XgEnv* env, HyFBOFrameBuffer* framebuffer, const xgVec3* position, XgCamera* camera,
                           int32_t clearDepth, int32_t clearColor) {
    // The entries stay queued over all six draws: each xgEnvDraw fills the draw list from them
    // again and recomputes their model-view matrices for the face's camera.
    if (!BeginRender(env)) return 1;
    if (framebuffer == nullptr) {
        xgDrawingEnv = nullptr;
        return 0;
    }
    XgCamera* const ownCamera = env->camera;
    XgScreen* const ownScreen = env->screen;
    // Camera changes go to a copy, so neither the caller's camera nor the env's own is altered.
    // Moving it by the difference between position and eye places it exactly at the position.
    auto* eyeCamera = new XgCamera(camera != nullptr ? camera : ownCamera);
    xgVec3 eye;
    xgCameraGetPosition(eyeCamera, &eye);
    xgCameraMoveXYZ(eyeCamera, position->x - eye.x, position->y - eye.y, position->z - eye.z);
    // Angles here count 65536 to a full turn, so 16384 is 90 degrees. With aspect 1, six such
    // views meet at their edges and cover all directions without gaps.
    xgCameraSetFov(eyeCamera, 16384);
    xgCameraSetAspect(eyeCamera, 1.0f);
    float view[16];
    xgMatrix c;
    xgCameraGetViewMatrix(eyeCamera, view);
    // The inverse of the view matrix holds the camera's axes in world space. Each face starts from
    // this one matrix, so no rotation builds up from face to face.
    xggldMatInverse(c.m, view);

    auto* screen = new XgScreen;
    int32_t width = 0, height = 0;
    LargestAttachment(framebuffer, &width, &height);
    int32_t result = 0;
    // Without any sized surface nothing is drawn and the result stays 0, but the clean-up below
    // still runs.
    if (width != 0 && height != 0) {
        xgScreenSetViewport(screen, 0.0f, 0.0f, float(width), float(height));
        xgScreenSetCenter(screen, float(width) * 0.5f, float(height) * 0.5f);
        env->screen = screen;
        for (int32_t face = 0; face < 6; ++face) {
            xgMatrix r;
            // Quarter turns are 16384 and half turns 32768. GL lays out the x and z faces of a
            // cube map with their rows running along -Y, which is why these faces carry a half
            // turn about z and faces 2 and 3 do not.
            switch (face) {
                case 0:
                    xgMatrixRotateY(&r, &c, -16384);
                    xgMatrixRotateZSelf(&r, 32768);
                    break;
                case 1:
                    xgMatrixRotateY(&r, &c, 16384);
                    xgMatrixRotateZSelf(&r, 32768);
                    break;
                case 2:
                    xgMatrixRotateX(&r, &c, 16384);
                    break;
                case 3:
                    xgMatrixRotateX(&r, &c, -16384);
                    break;
                case 4:
                    xgMatrixRotateY(&r, &c, 32768);
                    xgMatrixRotateZSelf(&r, 32768);
                    break;
                default:
                    xgMatrixRotateZ(&r, &c, 32768);
                    break;
            }
            // Column 1 of the matrix is the up axis and column 2 points backwards, so the target
            // lies one step in front of the eye. At position (5, 0, 0) with a backward axis of (0,
            // 0, 1) it is (5, 0, -1).
            const xgVec3 up{r.m[4], r.m[5], r.m[6], 1.0f};
            const xgVec3 target{position->x - r.m[8], position->y - r.m[9], position->z - r.m[10], 1.0f};
            xgCameraSetTarget(eyeCamera, &target);
            xgCameraSetUp(eyeCamera, &up);
            env->camera = eyeCamera;
            // A failed bind ends the loop; the result is then that of the last face drawn, or 0
            // when the first one failed.
            if (!framebuffer->Bind(face)) {
                xgReportError(3, 94);
                break;
            }
            result = xgEnvDraw(env, clearDepth, clearColor != 0 ? 1 : 2);
        }
    }
    // The env gets its own camera and screen back before returning. It must not keep the temporary
    // ones, whose references from new are given up here.
    framebuffer->Unbind();
    eyeCamera->Release();
    screen->Release();
    env->camera = ownCamera;
    env->screen = ownScreen;
    xgDrawingEnv = nullptr;
    return result;
}

int32_t xgEnvRenderToSurface(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second, int32_t, int32_t,
                             int32_t clearDepth, XgPbufferContext* context) {
    // This render does not switch to the main context first, so without a pbuffer context it draws
    // into whatever is current at the call.
    if (!BeginRender(env, kRenderSurface)) return 1;
    if (context != nullptr) XgPbufferContext::MakeCurrent(context);
    const int32_t result = xgEnvDraw(env, clearDepth, 1);
    // The pbuffer case copies into existing texture storage, whereas the case without a context
    // defines the texture anew and needs none.
    if (context != nullptr) {
        if (surface != nullptr && SurfaceName(surface) != 0) CopyInto(surface);
        if (second != nullptr && SurfaceName(second) != 0) CopyInto(second);
    } else if (surface != nullptr && SurfaceName(surface) != 0) {
        CopyIntoNew(surface);
    }
    xgDrawingEnv = nullptr;
    return result;
}

int32_t xgEnvRenderToPbuffer(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second, int32_t, int32_t,
                             int32_t clearDepth, int32_t copyMode) {
    if (!BeginRender(env, kRenderPbuffer)) return 1;
    // Runs while the main context is current, so the textures it sets up belong to that context.
    // It also comes before the surface check, so a null surface drops the old target as well.
    xgEnvSetPbufferTarget(env, surface, second, copyMode);
    if (surface == nullptr || SurfaceName(surface) == 0) {
        xgReportError(3, 94);
        xgDrawingEnv = nullptr;
        return 0;
    }
    Display* display = xgGetXDisplay();
    // When any of these is missing, a copy-mode-0 render goes on in the current drawable; only the
    // context switch is left out.
    const bool own = copyMode == 0 && env->pbuffer != 0 && env->pbufferContext != nullptr && display != nullptr;
    if (own) glXMakeCurrent(display, env->pbuffer, static_cast<GLXContext>(env->pbufferContext));
    const int32_t result = xgEnvDraw(env, clearDepth, 1);
    glFlush();
    if (copyMode != 0) {
        CopyIntoNew(surface);
    } else {
        // Both copies read the drawable just drawn to, so they must be done before the main
        // drawable is made current again.
        CopyInto(surface);
        if (second != nullptr && SurfaceName(second) != 0) CopyInto(second);
        if (display != nullptr) glXMakeCurrent(display, xgGetXDrawable(), xgGetGLXContext());
    }
    xgDrawingEnv = nullptr;
    return result;
}

int32_t xgEnvRender(XgEnv* env, int32_t clearDepth) {
    if (!BeginRender(env)) return 1;
    // Mode 0 leaves colour alone; depth is cleared on request and stencil in any case.
    const int32_t result = xgEnvDraw(env, clearDepth, 0);
    xgDrawingEnv = nullptr;
    return result;
}

namespace {
// Stays null until xgSetEffectEntryDraw is called; xgEnvDraw tests it before each effect entry.
XgEffectEntryDraw g_EffectEntryDraw = nullptr;
}  // namespace

void xgSetEffectEntryDraw(XgEffectEntryDraw draw) { g_EffectEntryDraw = draw; }

int32_t xgEnvDraw(XgEnv* env, int32_t clearDepth, int32_t colorMode) {
    // A missing list does not end the draw. Camera, screen and clears still take effect, and just
    // the steps that fill and draw the list are left out.
    ScnNodeFactory* factory = scnNodeFactoryGetCurrent();
    XgDrawList* list = factory != nullptr ? factory->GetDrawList() : nullptr;
    if (list == nullptr) {
        static bool s_Told = false;
        KoPrintWarningOnce(&s_Told, "xgEnvDraw: no node factory with a draw list; env entries are not drawn.");
    }

    // 2. Scene link.
    ScnScene* scene = env->scene;
    if (scene != nullptr) {
        scnSceneSetCurrent(scene);
        if (env->screen != nullptr) {
            scene->m_ViewportWidth = uint32_t(int32_t(xgScreenGetWidth(env->screen)));
            scene->m_ViewportHeight = uint32_t(int32_t(xgScreenGetHeight(env->screen)));
        }
        ScnCamera* sceneCamera = scene->m_Camera;
        // TakeChanged stands last in the condition so that it is asked only when its answer can be
        // used: with no env camera, no scene camera or the ignore flag set, it is not called.
        if (env->camera != nullptr && sceneCamera != nullptr && scene->m_IgnoreCamera == 0 &&
            sceneCamera->TakeChanged()) {
            float eye[4], target[4];  // the scene camera copies four words
            sceneCamera->GetEye(eye);
            sceneCamera->GetTarget(target);
            xgCameraSetPositionXYZ(env->camera, eye[0], eye[1], eye[2]);
            xgCameraSetTargetXYZ(env->camera, target[0], target[1], target[2]);
            xgCameraSetUpXYZ(env->camera, sceneCamera->m_Up[0], sceneCamera->m_Up[1], sceneCamera->m_Up[2]);
            xgCameraSetFov(env->camera, sceneCamera->m_Fov);
            xgCameraSetNear(env->camera, sceneCamera->m_Near);
            xgCameraSetFar(env->camera, sceneCamera->m_Far);
        }
    }

    // 3. Saved boxes.
    GLint savedViewport[4] = {};
    // Both boxes have to be read before xgScreenApply changes them. They are put back at the end,
    // and the scissor box also gives the size of the orthographic view when there is no screen.
    GLint savedScissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    glGetIntegerv(GL_SCISSOR_BOX, savedScissor);

    // 4. Camera and projection. Without a camera the far distance is
    // 1000000.0 and the clip range, clear depth, projection and view matrix
    // stay as they were.
    if (env->camera != nullptr) {
        XgCamera* camera = env->camera;
        const float nearZ = xgCameraGetNear(camera);
        const float farZ = xgCameraGetFar(camera);
        xgCameraGetViewMatrix(camera, env->viewMatrix);
        xggldSetClipRange(nearZ, farZ);
        // GL clamps the clear depth to the range 0 to 1, so a far distance of 1 or more clears to
        // 1.0.
        glClearDepth(farZ);
        float projection[16];
        // Kind 0 marks the perspective case and 1 the others. An override matrix also goes out as
        // 1, whatever its contents. A field of view of 0 is how a camera asks for an orthographic
        // view.
        int32_t kind = 1;
        if (env->projectionOverride != nullptr) {
            std::memcpy(projection, env->projectionOverride, sizeof projection);
        } else if (xgCameraGetFov(camera) != 0) {
            xggldMatPerspective(projection, xgCameraGetFov(camera), xgCameraGetAspect(camera), nearZ, farZ);
            kind = 0;
        } else if (env->screen != nullptr) {
            float x0, y0, x1, y1, cx, cy, sx, sy;
            xgScreenGetViewport(env->screen, &x0, &y0, &x1, &y1);
            xgScreenGetCenter(env->screen, &cx, &cy);
            xgScreenGetScale(env->screen, &sx, &sy);
            // The edges are measured from the screen's centre and then scaled: a viewport from 0
            // to 640 with centre 320 and scale 1 gives -320 to 320.
            xggldMatOrtho(projection, (x0 - cx) * sx, (x1 - cx) * sx, (y0 - cy) * sy, (y1 - cy) * sy, nearZ, farZ);
        } else {
            // The halves are whole numbers: a scissor width of 641 gives 320, so the view spans
            // 640 units around the middle.
            const int32_t halfW = savedScissor[2] / 2;
            const int32_t halfH = savedScissor[3] / 2;
            xggldMatOrtho(projection, float(-halfW), float(halfW), float(-halfH), float(halfH), nearZ, farZ);
        }
        xggldSetProjection(projection, kind);
        if (scene != nullptr) {
            scene->LoadMatrix(env->viewMatrix);
            scnMatCopy(scene->m_Projection, projection);
        }
    }

    // 5. Screen.
    if (env->screen != nullptr) xgScreenApply(env->screen);

    // 6, 7. The draw list is filled in queue order.
    const float* view = env->camera != nullptr ? env->viewMatrix : nullptr;
    float identity[16];
    xggldMatIdentity(identity);
    if (view == nullptr) view = identity;
    if (list != nullptr) {
        xgDrawListSetEnv(xgDrawingEnv);
        for (int32_t i = 0; i < env->entryCount; ++i) {
            XgDrawEntry* entry = &env->entries[i];
            // The state must be set before the entry is added, because each entry carries its own
            // blocks, and for an effect the nodes added by the hook come under the same state.
            xgDrawListSetState(entry->attr, entry->lights, entry->uniforms);
            if (entry->type == XG_ENTRY_EFFECT) {
                // An effect entry is not added as a node itself and gets no model-view matrix
                // here. The list's defaults supply the passes and the priority for what the hook
                // adds.
                list->m_DefaultPassA = 7;
                list->m_DefaultPassB = 2;
                list->m_DefaultPriority = entry->priority;
                xgDrawListSetImmediate(1);
                // The track adds its leaves' nodes to the list under these defaults.
                if (g_EffectEntryDraw != nullptr) g_EffectEntryDraw(entry, xgDrawingEnv);
                continue;
            }
            // The matrix has to be ready before the list is sorted, since the entry's sort depth
            // is read from it.
            xgDrawEntryCalcViewMatrix(entry, view);
            entry->m_PassMode = 2;
            entry->m_DrawFlags = 0;
            // Set for each entry, because an effect entry earlier in the loop leaves the immediate
            // flag at 1.
            xgDrawListSetImmediate(0);
            xgDrawListAddEx(list, entry, entry->passA, entry->passB, entry->priority);
        }
        // 8. The scene's camera orders the list.
        xgDrawListSort(list, scene != nullptr ? scene->m_Camera : nullptr);
    }

    // 9, 10. Caches; the env's shader parameters from the inverse view matrix.
    xgEnvResetCaches(env);
    float inverseView[16];
    // A view matrix that cannot be inverted gives the shaders the identity instead of an undefined
    // result.
    if (xggldMatInverse(inverseView, env->viewMatrix) == 0) xggldMatIdentity(inverseView);
    xggldSetEnvShaderParams(inverseView);

    // 11. Clear the scissor box the screen set.
    glStencilMask(0xFFFFFFFFu);
    // glClear obeys the depth, stencil and colour write masks, so they are opened first; an
    // earlier draw may have left depth or alpha writes off.
    glDepthMask(GL_TRUE);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glClearStencil(0);
    if (colorMode == 1) {
        const float* color = xgGetClearColor();
        glClearColor(color[0], color[1], color[2], color[3]);
    }
    // The scissor test confines the clear to the screen's box and keeps the rest of the drawable.
    // It goes off again right after the clear.
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    // The entry point is an extension function and may be null where the driver lacks it.
    if (glUseProgramObjectARB != nullptr) glUseProgramObjectARB(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLbitfield mask = GL_STENCIL_BUFFER_BIT;
    if (clearDepth != 0) mask |= GL_DEPTH_BUFFER_BIT;
    if (colorMode == 1) mask |= GL_COLOR_BUFFER_BIT;
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);

    if (list != nullptr) {
        // 12. First pass: mesh kinds 1 and 4.
        xgSetKindFilterBypass(1);
        // The low three bits of 0x305 are 5, which xgEnvApplyAttr reads as the first pass; those
        // of 0x302 further down are 2, the second. Bits outside 0x307 are kept.
        xgSetRenderFlags(~0x307u, 0x305u);
        xgDrawListDrawFirst(list, 0.0f, 1);
        xgSetKindFilterBypass(0);
        // 13, 14. Second pass: kind 2.
        xgEnvResetCaches(env);
        // The caches were just reset because a block from the first pass may come up again here:
        // its address is the same, but its depth bytes for this pass can differ.
        xgSetRenderFlags(~0x307u, 0x302u);
        xgDrawListDrawSecond(list, 0.0f, 0);
        // 15.
        xgDrawListClear(list);
    }

    // 16, 17.
    if (env->screen != nullptr) {
        // Only a screen changes the two boxes in this function's own steps, so without one there
        // is nothing to put back.
        glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
        glScissor(savedScissor[0], savedScissor[1], savedScissor[2], savedScissor[3]);
    }
    glDisable(GL_STENCIL_TEST);
    return 1;
}
