// Env rendering and the render-state application of env blocks.
#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_framebuffer.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "scene/scn_scene.h"

#include "graphics/xg_gl.h"

namespace {

// Draw-flag A bits the material step keeps. Bit 25 (the blend step's
// override) is kept with them: clearing it would undo the blend override
// that attribute flag bit 2 asks for.
constexpr uint32_t kMaterialKeepA = 0x0E00F31Fu;
constexpr uint32_t kBlendOverrideA = 0x02000000u;
constexpr uint32_t kDepthWriteOffB = 0x200u;

void TellOnce(bool* told, const char* text) {
    if (*told) return;
    *told = true;
    KoPrintWarning("%s", text);
}

// The pass kind of the render flag word: 5 the first pass, 2 the second.
bool SecondPass() { return (xgGetRenderFlags() & 7u) == 2u; }

}  // namespace

// --- Render-state application ------------------------------------------------------

void xgEnvResetCaches(XgEnv* env) {
    env->lastAttr = nullptr;
    env->lastLights = nullptr;
    env->lastUniforms = nullptr;
    env->lastLightMask = 1023;
    // The core render state is invalidated here (xgStateInvalidate) once it
    // exists.
}

void xgEnvApplyAttr(XgEnv* env, const XgAttr* a) {
    if (a == nullptr || a == env->lastAttr) return;
    env->lastAttr = a;
    const uint32_t flags = a->flags;

    // 1. Fog. The render state's fog set-up (colour, the four values) joins
    // here once the render state exists.
    xgGetDisplayInfo()->fogFlag = (flags & XG_ATTR_FOG) ? 1 : 0;

    // 2. Depth. The depth bytes go to the render state and the primitives'
    // depth state here once they exist.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(a->polygonOffsetFactor, a->polygonOffsetUnits);
    const bool depthWriteOff = SecondPass() ? a->depthWriteOff[2] != 0 : a->depthWriteOff[0] != 0;
    xgSetDrawFlags(0xFFFFFFFFu, ~kDepthWriteOffB, 0, depthWriteOff ? kDepthWriteOffB : 0);

    // 3. Stencil: function, operation, reference and mask go to the render
    // state unchanged once it exists (it gives the codes their GL meaning).

    // 4. Blend. The back end's blend mode (xggldSetBlendMode: 4 gives 1, 5
    // gives 2, else 0) is set here once mesh drawing exists.
    if (flags & XG_ATTR_BLEND_OVERRIDE) {
        xgSetDrawFlags(0xFFFFFFFFu, 0xFFFFFFFFu, kBlendOverrideA, 0);
    } else {
        xgSetDrawFlags(~kBlendOverrideA, 0xFFFFFFFFu, 0, 0);
    }

    // 5. Material overrides and draw flags. The override setters of the mesh
    // draw (diffuse, ambient, alpha) are called here once mesh drawing
    // exists; the draw-flag bits are collected now.
    uint64_t collectA = 0;
    uint64_t collectB = 0;
    if (flags & (XG_ATTR_DIFFUSE_OVERRIDE | XG_ATTR_DIFFUSE_OVERRIDE2)) collectA |= 0x100000;
    if (flags & (XG_ATTR_AMBIENT_OVERRIDE | XG_ATTR_AMBIENT_OVERRIDE2 | XG_ATTR_AMBIENT_BLACK)) collectA |= 0x200000;
    if (flags & XG_ATTR_ALPHA_OVERRIDE) collectA |= 0x800000;
    if (flags & XG_ATTR_DRAW_FLAG_80) collectA |= 0x80;
    if (!(flags & XG_ATTR_NO_FRAGMENT_LIGHTS)) collectA |= xgGetFragmentLightBits();
    if (flags & XG_ATTR_DRAW_FLAG_400) collectA |= 0x400;
    if (flags & XG_ATTR_DRAW_FLAG_20) collectA |= 0x20;
    if (flags & (0xFu * XG_ATTR_PROJECTOR0)) {
        // Projectors 0 to 3 go to the next free projected-texture slot; each
        // applied one adds 0x20000000, and none is tried once bit 30 is set.
        XgEnv* drawing = xgDrawingEnv != nullptr ? xgDrawingEnv : env;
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
    xgSetDrawFlags(kMaterialKeepA, 0xFFFFFFFFu, uint32_t(collectA), uint32_t(collectB));
    xgSetCullEnable((flags & XG_ATTR_NO_CULL) ? 0 : 1);

    // 6. State word, LOD bias, sampler words (with the flag bit 21
    // additions) and the option word go to the render state here once it
    // exists.
}

void xgEnvApplyLights(XgEnv* env, const XgLightSet* lights, int32_t mask) {
    if (lights != env->lastLights) {
        env->lastLights = lights;
        env->lastLightMask = mask;
        // The whole set is applied here (xgLightSetApply with the camera's
        // view matrix, or the identity) once the lights exist.
        return;
    }
    if (mask != env->lastLightMask) {
        env->lastLightMask = mask;
        // The enables are updated here (xgLightSetUpdateEnables) once the
        // lights exist.
    }
}

void xgEnvApplyUniforms(XgEnv* env, const XgUniformSlot* uniforms) {
    if (uniforms == nullptr || uniforms == env->lastUniforms) return;
    env->lastUniforms = uniforms;
    // The user constants are uploaded here (xggldSetUserUniform, points and
    // directions through the camera's view matrix, kind 3 and 7 matrices with
    // the "uniform number [%d] out of range." check) once shader parameters
    // exist.
}

// --- Entry matrices and depth ------------------------------------------------------

void xgDrawEntryCalcViewMatrix(XgDrawEntry* entry, const float* view) {
    const float* w = entry->World();
    float* wv = entry->ModelView();
    const uint32_t f = entry->attrFlags & 0x7F00u;
    if (f & XG_ATTR_VIEW_SPACE) {
        std::memmove(wv, w, 16 * sizeof(float));
        return;
    }
    xggldMatMultiply(wv, view, w);
    if (f & (XG_ATTR_KEEP_TRANSLATION | XG_ATTR_KEEP_ROTATION | 0x400u)) {
        if (f & XG_ATTR_KEEP_TRANSLATION) {
            xgMatrixCopyTranslation(reinterpret_cast<xgMatrix*>(wv), reinterpret_cast<const xgMatrix*>(w));
        }
        if (f & XG_ATTR_KEEP_ROTATION) {
            xgMatrixCopyRotation(reinterpret_cast<xgMatrix*>(wv), reinterpret_cast<const xgMatrix*>(w));
        }
        return;
    }
    if (f & (XG_ATTR_FACE_VIEW_Y | XG_ATTR_FACE_VIEW_X | XG_ATTR_FACE_VIEW)) {
        static bool s_Told = false;
        TellOnce(&s_Told,
                 "xgDrawEntryCalcViewMatrix: axis-locked billboard entries are not built yet; drawn unturned.");
    }
}

float xgDrawEntryViewDepth(const XgDrawEntry* entry) {
    // Object entries (types 1 to 3) measure their model's bounding sphere
    // here once object draw records exist; until then every entry uses the
    // translation of its model-view matrix.
    if (entry->matrixSlot == nullptr) return 0.0f;
    return -entry->ModelView()[14];
}

// --- Render functions -----------------------------------------------------------------

namespace {

const int kPbufferConfigAttributes[] = {GLX_DOUBLEBUFFER,
                                        False,
                                        GLX_DEPTH_SIZE,
                                        24,
                                        GLX_RENDER_TYPE,
                                        GLX_RGBA_BIT,
                                        GLX_DRAWABLE_TYPE,
                                        GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                                        None};
int g_EnvPbufferAttributes[] = {GLX_PBUFFER_WIDTH, 0, GLX_PBUFFER_HEIGHT, 0, GLX_LARGEST_PBUFFER, False, None};

// A surface's GL texture (0: none) and size.
uint32_t SurfaceName(XgTextureSurface* s) { return xgTextureGetGLName(s); }
int32_t SurfaceWidth(XgTextureSurface* s) { return xgTextureUnitGetWidth(s->unit); }
int32_t SurfaceHeight(XgTextureSurface* s) { return xgTextureUnitGetHeight(s->unit); }

// Copies the read buffer's lower-left corner into the surface's texture.
void CopyInto(XgTextureSurface* s) {
    glBindTexture(GL_TEXTURE_2D, SurfaceName(s));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, SurfaceWidth(s), SurfaceHeight(s));
}

void CopyIntoNew(XgTextureSurface* s) {
    glBindTexture(GL_TEXTURE_2D, SurfaceName(s));
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, SurfaceWidth(s), SurfaceHeight(s), 0);
}

void DestroyEnvPbuffer(XgEnv* env) {
    Display* display = xgGetXDisplay();
    if (env->pbuffer != 0 && display != nullptr) glXDestroyPbuffer(display, env->pbuffer);
    if (env->pbufferContext != nullptr && display != nullptr) {
        glXDestroyContext(display, static_cast<GLXContext>(env->pbufferContext));
    }
    env->pbuffer = 0;
    env->pbufferContext = nullptr;
}

void CreateEnvPbuffer(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second) {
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
            env->pbufferContext = glXCreateContext(display, visual, xgGetGLXContext(), True);
            XFree(visual);
        }
    }
    if (configs != nullptr) XFree(configs);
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
    if (surface == env->targetSurface && (surface == nullptr || copyMode == env->targetFlag)) return 1;
    if (env->targetSurface != nullptr && env->targetFlag == 0) DestroyEnvPbuffer(env);
    env->targetSurface = surface;
    env->targetSecond = second;
    env->targetFlag = surface != nullptr ? copyMode : 0;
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
    if (env->entryCount != 0) {
        env->drawnWhileEmpty = 0;
    } else if (env->drawnWhileEmpty) {
        return false;
    } else {
        env->drawnWhileEmpty = 1;
    }
    xgDrawingEnv = env;
    if (kind != kRenderSurface) xgMakeCurrent();
    if (kind != kRenderPbuffer) xgEnvSetPbufferTarget(env, nullptr, nullptr, 0);
    return true;
}

}  // namespace

int32_t xgEnvRenderToFramebuffer(XgEnv* env, HyFBOFrameBuffer* framebuffer, int32_t clearDepth, int32_t clearColor,
                                 XgTextureSurface* copySurface, XgTextureSurface*) {
    if (!BeginRender(env)) return 1;
    if (framebuffer == nullptr || !framebuffer->Bind(6)) {
        xgReportError(3, 94);
        xgDrawingEnv = nullptr;
        return 0;
    }
    const int32_t result = xgEnvDraw(env, clearDepth, clearColor != 0 ? 1 : 2);
    if (copySurface != nullptr && SurfaceName(copySurface) != 0) CopyInto(copySurface);
    framebuffer->Unbind();
    xgDrawingEnv = nullptr;
    return result;
}

int32_t xgEnvRenderToSurface(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second, int32_t, int32_t,
                             int32_t clearDepth, XgPbufferContext* context) {
    if (!BeginRender(env, kRenderSurface)) return 1;
    if (context != nullptr) XgPbufferContext::MakeCurrent(context);
    const int32_t result = xgEnvDraw(env, clearDepth, 1);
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
    xgEnvSetPbufferTarget(env, surface, second, copyMode);
    if (surface == nullptr || SurfaceName(surface) == 0) {
        xgReportError(3, 94);
        xgDrawingEnv = nullptr;
        return 0;
    }
    Display* display = xgGetXDisplay();
    const bool own = copyMode == 0 && env->pbuffer != 0 && env->pbufferContext != nullptr && display != nullptr;
    if (own) glXMakeCurrent(display, env->pbuffer, static_cast<GLXContext>(env->pbufferContext));
    const int32_t result = xgEnvDraw(env, clearDepth, 1);
    glFlush();
    if (copyMode != 0) {
        CopyIntoNew(surface);
    } else {
        CopyInto(surface);
        if (second != nullptr && SurfaceName(second) != 0) CopyInto(second);
        if (display != nullptr) glXMakeCurrent(display, xgGetXDrawable(), xgGetGLXContext());
    }
    xgDrawingEnv = nullptr;
    return result;
}

int32_t xgEnvRender(XgEnv* env, int32_t clearDepth) {
    if (!BeginRender(env)) return 1;
    const int32_t result = xgEnvDraw(env, clearDepth, 0);
    xgDrawingEnv = nullptr;
    return result;
}

int32_t xgEnvDraw(XgEnv* env, int32_t clearDepth, int32_t colorMode) {
    ScnNodeFactory* factory = scnNodeFactoryGetCurrent();
    XgDrawList* list = factory != nullptr ? factory->GetDrawList() : nullptr;
    if (list == nullptr) {
        static bool s_Told = false;
        TellOnce(&s_Told, "xgEnvDraw: no node factory with a draw list; env entries are not drawn.");
    }

    // 2. Scene link.
    ScnScene* scene = env->scene;
    if (scene != nullptr) {
        scnSceneSetCurrent(scene);
        if (env->screen != nullptr) {
            scene->m_ViewportWidth = uint32_t(int32_t(xgScreenGetWidth(env->screen)));
            scene->m_ViewportHeight = uint32_t(int32_t(xgScreenGetHeight(env->screen)));
        }
        // Changes of the scene camera go into the env camera here
        // (ScnCamera::TakeChanged, xgCameraSet*) once cameras exist.
    }

    // 3. Saved boxes.
    GLint savedViewport[4] = {};
    GLint savedScissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    glGetIntegerv(GL_SCISSOR_BOX, savedScissor);

    // 4. Camera and projection. Without a camera the far distance is
    // 1000000.0 and the clip range, clear depth, projection and view matrix
    // stay as they were.
    if (env->camera != nullptr) {
        // With a camera: near and far, its view matrix, the clip range, the
        // clear depth and the projection (override, perspective, the screen's
        // or the scissor box's orthographic) are set here once cameras exist.
        static bool s_Told = false;
        TellOnce(&s_Told, "xgEnvDraw: cameras are not built yet; the env draws as without camera.");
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
            xgDrawListSetState(entry->attr, entry->lights, entry->uniforms);
            if (entry->type == XG_ENTRY_EFFECT) {
                list->m_DefaultPassA = 7;
                list->m_DefaultPassB = 2;
                list->m_DefaultPriority = entry->priority;
                xgDrawListSetImmediate(1);
                static bool s_Told = false;
                TellOnce(&s_Told, "xgEnvDraw: effect entries are not drawn: the effect runtime is not built yet.");
                continue;
            }
            xgDrawEntryCalcViewMatrix(entry, view);
            entry->m_PassMode = 2;
            entry->m_DrawFlags = 0;
            xgDrawListSetImmediate(0);
            xgDrawListAddEx(list, entry, entry->passA, entry->passB, entry->priority);
        }
        // 8. The scene's camera orders the list.
        xgDrawListSort(list, scene != nullptr ? scene->m_Camera : nullptr);
    }

    // 9, 10. Caches; the env's shader parameters (xggldSetEnvShaderParams with
    // the inverse view matrix) are set here once mesh drawing exists.
    xgEnvResetCaches(env);

    // 11. Clear the scissor box the screen set.
    glStencilMask(0xFFFFFFFFu);
    glDepthMask(GL_TRUE);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glClearStencil(0);
    if (colorMode == 1) {
        const float* color = xgGetClearColor();
        glClearColor(color[0], color[1], color[2], color[3]);
    }
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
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
        xgSetRenderFlags(~0x307u, 0x305u);
        xgDrawListDrawFirst(list, 0.0f, 1);
        xgSetKindFilterBypass(0);
        // 13, 14. Second pass: kind 2.
        xgEnvResetCaches(env);
        xgSetRenderFlags(~0x307u, 0x302u);
        xgDrawListDrawSecond(list, 0.0f, 0);
        // 15.
        xgDrawListClear(list);
    }

    // 16, 17.
    if (env->screen != nullptr) {
        glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
        glScissor(savedScissor[0], savedScissor[1], savedScissor[2], savedScissor[3]);
    }
    glDisable(GL_STENCIL_TEST);
    return 1;
}
