/*
 * Draws the game's picture as a numbered run of layers, each rendered straight to the screen or
 * into off-screen surfaces that may be put on the screen afterwards. One Manager, made by Create
 * and freed by Destroy, holds the shared state; the functions check for it and give a neutral
 * result without it. ResetMainBuffers gives the main layer its two buffers. Render hands layers to
 * RenderOne, which flips those buffers, renders, answers the sight probes, composites the post
 * effects' output layer and lays the fade over the 2D layer. The setters for tint, fade and screen
 * copy only store values that RenderOne reads later.
 */
#include "game/render/render_layer_mgr.h"

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/render/post_effect.h"
#include "game/render/sight_probe.h"
#include "graphics/xg_env.h"
#include "graphics/xg_framebuffer.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/scn_base.h"
#include "graphics/scn_scene.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Surface kinds handed to XgTextureSurface. A shadow surface sits in a layer's depth slot, for
// layers 1 and 2.
constexpr uint32_t kColorSurface = 0xF5000000u;
constexpr uint32_t kDepthSurface = 0xF7000000u;
constexpr uint32_t kShadowSurface = 0xF8000000u;

// Owns its env. The three targets are owned too, except in layer 4, where they only point at the
// Manager's main buffers. When color and depth are both null the layer renders to the screen.
struct Layer {
    XgEnv* env = nullptr;
    XgTextureSurface* color = nullptr;
    XgTextureSurface* depth = nullptr;
    HyFBOFrameBuffer* binding = nullptr;
};

// The size is kept even when the surface could not be made; color is null then.
struct CopyTarget {
    int32_t width = 0;
    int32_t height = 0;
    XgTextureSurface* color = nullptr;
};

struct Manager {
    // The buffer layer 4 drew last, -1 until ResetMainBuffers or a first render of layer 4 sets
    // it.
    int32_t mainIndex = -1;
    XgTextureSurface* mainColor[2] = {};
    XgTextureSurface* mainDepth = nullptr;
    HyFBOFrameBuffer* mainBinding[2] = {};
    int32_t current = RENDER_LAYER_MAIN;
    // Stays set until CopyScreen has run, so a request can wait over several frames.
    bool copyRequested = false;
    Layer layers[RENDER_LAYER_COUNT];
    XgScreen* screen = nullptr;
    uint32_t compositeColor = 0xFFFFFFFFu;
    bool fadeOn = false;
    float fadeLevel = 0.0f;
    uint32_t fadeColor = 0xFFFFFFFFu;
    // Slot 0 has the render size and slot 1 the screen size; CopyScreen fills slot 1.
    CopyTarget copy[2];
    XgPbufferContext* pbuffer = nullptr;
    // Emptied by Render(-1) alone; rendering a single layer adds to it.
    std::vector<int32_t> trace;
};

Manager* g_Mgr = nullptr;

bool InRange(int32_t layer) { return layer >= 0 && layer < RENDER_LAYER_COUNT; }

// Room for draw entries: 16 for layers 6 to 11 and 14, 1280 for the others.
int32_t Capacity(int32_t layer) { return (layer >= 6 && layer <= 11) || layer == 14 ? 16 : 1280; }

void ScreenSize(int32_t* w, int32_t* h) {
    AppGetScreenSize(w, h);
    if (*w <= 0 || *h <= 0) {
        *w = static_cast<int32_t>(xgGetDisplayWidth());
        *h = static_cast<int32_t>(xgGetDisplayHeight());
    }
}

// One bad dimension replaces both with the screen's, so width and height come from the same
// source.
void BufferSize(int32_t* w, int32_t* h) {
    uint32_t bw = 0, bh = 0;
    AppGetBufferSize(&bw, &bh);
    *w = static_cast<int32_t>(bw);
    *h = static_cast<int32_t>(bh);
    if (*w <= 0 || *h <= 0) ScreenSize(w, h);
}

// Returns null on failure, after releasing the half-made object, so callers need only test for
// null.
XgTextureSurface* NewSurface(int32_t w, int32_t h, uint32_t kind) {
    XgTextureSurface* surface = new XgTextureSurface(w, h, kind, nullptr);
    if (surface->IsConstructFailed()) {
        KoPrintError("[CRenderLayerMgr] a %d x %d render surface (kind 0x%08x) could not be made\n", w, h, kind);
        RenderReleaseHandle(surface);
        return nullptr;
    }
    return surface;
}

void FreeLayerTargets(Layer& layer) {
    // An env left empty is cleared once and then skipped; new targets (or
    // the screen again) have not had that clear yet. A shadow map that no
    // caster draws into is read by the receivers as it was cleared: made
    // after its empty layer's one clear went to the screen, it was never
    // cleared, and every receiver came out in the shadow's shading.
    if (layer.env) layer.env->drawnWhileEmpty = 0;
    // The binding was built on the two surfaces, so it is deleted while they still exist. The null
    // pointers left behind are what sends the layer's next render to the screen.
    delete layer.binding;
    RenderReleaseHandle(layer.color);
    RenderReleaseHandle(layer.depth);
    layer.binding = nullptr;
    layer.color = nullptr;
    layer.depth = nullptr;
}

// Both framebuffers share the one depth surface, so it is released after the loop. mainIndex keeps
// its value; ResetMainBuffers sets it anew.
void FreeMainBuffers(Manager& m) {
    for (int i = 0; i < 2; ++i) {
        delete m.mainBinding[i];
        RenderReleaseHandle(m.mainColor[i]);
        m.mainBinding[i] = nullptr;
        m.mainColor[i] = nullptr;
    }
    RenderReleaseHandle(m.mainDepth);
    m.mainDepth = nullptr;
    // Layer 4's slots only point at the buffers.
    m.layers[RENDER_LAYER_MAIN].color = nullptr;
    m.layers[RENDER_LAYER_MAIN].depth = nullptr;
    m.layers[RENDER_LAYER_MAIN].binding = nullptr;
}

// A screen-sized quad in pixels (y down), at the front, in the given colour,
// textured when a GL texture is given. A texture of the screen's own size
// maps texel to pixel: it is sampled nearest, which gives the same texels as
// a linear filter at texel centres at a fraction of a software renderer's
// cost. The quad replaces what is below it whatever its depth, so it skips
// the depth test rather than passing every fragment through it.
void DrawScreenQuad(uint32_t rgba, uint32_t texture, bool blend, bool textureFitsScreen = false) {
    int32_t w = 0, h = 0;
    ScreenSize(&w, &h);
    xgMakeCurrent();
    // The quad is drawn by the fixed-function pipeline, which a bound program would replace.
    if (glUseProgram) glUseProgram(0);
    // The attribute stack does not hold matrix contents, so the projection, modelview and texture
    // matrices are pushed one by one below.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom is h and top is 0, so y grows downwards from the screen's top edge.
    glOrtho(0.0, w, h, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (glActiveTexture) glActiveTexture(GL_TEXTURE0);
    // A model draw may leave a projector's texture matrix on unit 0 (a
    // received shadow map): the quad samples with the identity.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    if (texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The nearest filter only for this quad: other passes sample the
        // same texture scaled (the post effects' work layers).
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, textureFitsScreen ? GL_NEAREST : GL_LINEAR);
        if (textureFitsScreen) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    // Red is the highest byte and alpha the lowest: 0x000000FF is opaque black. With a texture
    // bound this colour multiplies the texels, so 0xFFFFFFFF leaves them unchanged.
    glColor4ub(static_cast<GLubyte>(rgba >> 24), static_cast<GLubyte>(rgba >> 16), static_cast<GLubyte>(rgba >> 8),
               static_cast<GLubyte>(rgba));
    glBegin(GL_TRIANGLE_STRIP);
    // GL's first texture row is the bottom one, so v = 1 goes to the top edge and the picture
    // stands upright.
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(static_cast<float>(w), 0.0f, -1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.0f, static_cast<float>(h), -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(static_cast<float>(w), static_cast<float>(h), -1.0f);
    glEnd();
    // The minifying filter gets back the value read above; the magnifying one is set to linear
    // whatever it was before.
    if (texture != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Popped while unit 0 is still active: glPopAttrib below brings back the caller's texture
    // unit, and the pop would then hit another unit's stack.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Comes after glPopAttrib on purpose of order: the depth function is GL_LEQUAL on return,
    // whatever the caller had set.
    glDepthFunc(GL_LEQUAL);
}

// An untinted picture of the screen's size is the framebuffer's colour as
// it is: a framebuffer copy puts it on the screen for less than a textured
// quad costs a software renderer. False when the copy is not available.
bool CopyToScreen(HyFBOFrameBuffer* binding, int32_t w, int32_t h) {
    // Name 0 would mean the default framebuffer, not the layer's picture, so it counts as not
    // available and the caller draws a quad.
    if (binding == nullptr || binding->glName == 0 || glBlitFramebufferEXT == nullptr) return false;
    xgMakeCurrent();
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
    // The copy is clipped by the scissor test like a draw.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, binding->glName);
    // Source and target rectangles are equal, so the surface must have exactly the size w x h;
    // Composite checks that first. Only the read binding is changed: the pixels land in the draw
    // framebuffer bound at the time.
    glBlitFramebufferEXT(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(read));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return true;
}

// Puts a layer's colour surface on the screen, replacing what is there. A layer that had no
// entries is skipped, so the screen keeps what it shows.
void Composite(Manager& m, int32_t layer, bool hadEntries) {
    if (!hadEntries) return;
    XgTextureSurface* color = m.layers[layer].color;
    const uint32_t name = color ? xgTextureGetGLName(color) : 0;
    if (name == 0) return;  // rendered to the screen already
    int32_t w = 0, h = 0;
    ScreenSize(&w, &h);
    // The plain copy can neither scale nor tint, so it needs an equal size and a white composite
    // colour. In other cases, or when the copy is refused, the quad does the work, with a linear
    // filter if the sizes differ.
    const bool fits = xgTextureUnitGetWidth(color->unit) == w && xgTextureUnitGetHeight(color->unit) == h;
    if (!(fits && m.compositeColor == 0xFFFFFFFFu && CopyToScreen(m.layers[layer].binding, w, h)))
        DrawScreenQuad(m.compositeColor, name, false, fits);
    m.trace.push_back(RENDER_TRACE_COMPOSITE + layer);
}

// Copies from the framebuffer bound for reading, starting at its lower left corner, into the
// screen-sized target. RenderOne calls it before the fade quad, so the copy holds the 2D layer
// without the fade. The request is dropped even when there is no surface to fill.
void CopyScreen(Manager& m) {
    CopyTarget& target = m.copy[1];
    const uint32_t name = target.color ? xgTextureGetGLName(target.color) : 0;
    if (name != 0) {
        glBindTexture(GL_TEXTURE_2D, name);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, target.width, target.height);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    m.copyRequested = false;
}

// One layer's whole turn. The order counts: the composite comes before the layers with higher
// numbers, so those that go to the screen draw over it, and the fade comes right after layer 13.
void RenderOne(Manager& m, int32_t i) {
    Layer& layer = m.layers[i];
    // The flip happens even if the layer turns out not to be ready. After ResetMainBuffers the
    // index is 0, so the first render takes buffer 1, the next buffer 0; GetNextMainColor works
    // out the same index beforehand.
    if (i == RENDER_LAYER_MAIN) {
        m.mainIndex = (m.mainIndex + 1) % 2;
        layer.color = m.mainColor[m.mainIndex];
        layer.depth = m.mainDepth;
        layer.binding = m.mainBinding[m.mainIndex];
    }
    // Taken before the render, so that Composite judges by what was queued and not by what the
    // render leaves in the env.
    const bool hadEntries = layer.env && layer.env->entryCount > 0;
    bool mainDrawn = false;
    if (CRenderLayerMgr::IsReady(i)) {
        m.trace.push_back(i);
        if (layer.color || layer.depth) {
            // Layer 0's target is cleared to transparent black. The colour is not put back here,
            // so it still holds for the layers that follow.
            if (i == 0) xgSetClearColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
            // The binding is the usual way. Without one, as when a main colour surface could not
            // be made but the depth surface could, the render goes through the pbuffer.
            if (layer.binding) {
                xgEnvRenderToFramebuffer(layer.env, layer.binding, 1, 1, nullptr, nullptr);
                // Only a render through the binding counts as drawn, since ReadMainDepth reads the
                // depth through that same binding.
                mainDrawn = i == RENDER_LAYER_MAIN;
            } else
                xgEnvRenderToSurface(layer.env, layer.color, layer.depth, 0, 0, 1, m.pbuffer);
            xgMakeCurrent();
        } else {
            xgEnvRender(layer.env, 1);
            // A pending copy is served only when layer 13 goes straight to the screen, because the
            // pixels are read from there.
            if (i == RENDER_LAYER_2D && m.copyRequested) CopyScreen(m);
        }
    }
    // The trace's sight probes read the picture before anything else draws.
    if (i == RENDER_LAYER_MAIN) SightProbeAnswer(mainDrawn);
    // The output layer is asked for again at each layer, so a change of the post effects takes
    // effect without any call here.
    if (i == CRenderLayerMgr::GetPostEffectOutputLayer()) Composite(m, i, hadEntries);
    // A fade quad of alpha 0 leaves every pixel as it is: it is not drawn.
    if (i == RENDER_LAYER_2D && m.fadeOn && (CRenderLayerMgr::GetFadeQuadColor() & 0xFFu) != 0) {
        DrawScreenQuad(CRenderLayerMgr::GetFadeQuadColor(), 0, true);
        m.trace.push_back(RENDER_TRACE_FADE);
    }
}

}  // namespace

// An active handle is released to its manager and an unlisted one deleted directly; in any other
// list state it is left alone.
void RenderReleaseHandle(XgHandle* handle) {
    if (!handle) return;
    if (handle->GetListState() == XgHandle::kActive)
        handle->Release();
    else if (handle->GetListState() == XgHandle::kNotListed)
        delete handle;
}

namespace CRenderLayerMgr {

void Create() {
    if (g_Mgr) return;
    g_Mgr = new Manager;
    Manager& m = *g_Mgr;
    // An env's draw entries live in the scene library's heap.
    const bool sceneLibrary = scnHeapGetCurrent() != nullptr;
    if (!sceneLibrary) {
        KoPrintWarning(
            "[CRenderLayerMgr] the scene library is not started: the render layers have no envs "
            "and draw nothing but the fade\n");
    }
    // Without the scene library the loop does not run and the envs stay null; Select, IsReady and
    // Clear then refuse those layers.
    for (int32_t i = 0; i < RENDER_LAYER_COUNT && sceneLibrary; ++i) {
        XgEnv* env = new XgEnv(Capacity(i));
        if (env->IsConstructFailed()) {
            KoPrintError("[CRenderLayerMgr] the env of layer %d could not be made\n", i);
            delete env;
            env = nullptr;
        }
        m.layers[i].env = env;
    }
    // The main scene writes no alpha: the composite shows it opaque.
    if (XgEnv* main = m.layers[RENDER_LAYER_MAIN].env) {
        // Unshared before the edit, so that the change is confined to layer 4's attributes.
        xgEnvUnshareAttr(main);
        if (XgAttr* attr = xgEnvEditAttr(main)) attr->alphaWriteOff = 1;
    }
    Select(RENDER_LAYER_MAIN);
    int32_t bw = 0, bh = 0, w = 0, h = 0;
    BufferSize(&bw, &bh);
    ScreenSize(&w, &h);
    // Each side is at least 512: a render size of 400 x 600 gives 512 x 600.
    m.pbuffer = new XgPbufferContext(bw < 512 ? 512 : bw, bh < 512 ? 512 : bh);
    m.screen = new XgScreen;
    // The layers start with one common screen, so a viewport set on it applies to each env that
    // still uses it. What IsReady then waits for is a camera.
    for (Layer& layer : m.layers) {
        if (layer.env) layer.env->screen = m.screen;
    }
    m.copy[1] = CopyTarget{w, h, NewSurface(w, h, kColorSurface)};
    m.copy[0] = CopyTarget{bw, bh, NewSurface(bw, bh, kColorSurface)};
}

// Takes everything down in order of dependence: targets, envs, then the screen the envs pointed
// at. Does nothing without a manager, so a second call is harmless.
void Destroy() {
    if (!g_Mgr) return;
    Manager& m = *g_Mgr;
    FreeMainBuffers(m);
    for (int32_t i = 0; i < RENDER_LAYER_COUNT; ++i) {
        Layer& layer = m.layers[i];
        // Runs before the env is deleted, because FreeLayerTargets writes to it. Layer 4's slots
        // were already emptied by FreeMainBuffers.
        if (i != RENDER_LAYER_MAIN) FreeLayerTargets(layer);
        if (xgCurrentEnv == layer.env) xgCurrentEnv = nullptr;
        delete layer.env;
        layer.env = nullptr;
    }
    RenderReleaseHandle(m.screen);
    for (CopyTarget& copy : m.copy) RenderReleaseHandle(copy.color);
    delete m.pbuffer;
    xgCurrentEnv = nullptr;
    delete g_Mgr;
    g_Mgr = nullptr;
}

bool Exists() { return g_Mgr != nullptr; }

// An env without a scene still becomes current, but the scene that was current before then stays
// so.
XgEnv* Select(int32_t layer) {
    if (!g_Mgr || !InRange(layer) || !g_Mgr->layers[layer].env) return nullptr;
    XgEnv* env = g_Mgr->layers[layer].env;
    xgCurrentEnv = env;
    if (env->scene) scnSceneSetCurrent(env->scene);
    g_Mgr->current = layer;
    return env;
}

// A negative layer is answered before the manager is looked at, so it works without one.
XgEnv* GetEnv(int32_t layer) {
    if (layer < 0) return xgCurrentEnv;
    if (!g_Mgr || layer >= RENDER_LAYER_COUNT) return nullptr;
    return g_Mgr->layers[layer].env;
}

int32_t GetCurrentIndex() { return g_Mgr ? g_Mgr->current : RENDER_LAYER_MAIN; }

bool IsReady(int32_t layer) {
    XgEnv* env = g_Mgr && InRange(layer) ? g_Mgr->layers[layer].env : nullptr;
    return env && env->camera && env->screen;
}

// Passes each env to xgEnvSyncSceneCamera; -1 calls itself for every layer, and layers without an
// env are passed over.
void Clear(int32_t layer) {
    if (!g_Mgr) return;
    if (layer == -1) {
        for (int32_t i = 0; i < RENDER_LAYER_COUNT; ++i) Clear(i);
        return;
    }
    if (!InRange(layer) || !g_Mgr->layers[layer].env) return;
    xgEnvSyncSceneCamera(g_Mgr->layers[layer].env);
}

// A single layer 4 render flips the main buffers just as a full pass does, and a single render
// leaves the earlier trace in place.
void Render(int32_t layer) {
    if (!g_Mgr) return;
    if (layer == -1) {
        g_Mgr->trace.clear();
        for (int32_t i = 0; i < RENDER_LAYER_COUNT; ++i) RenderOne(*g_Mgr, i);
        return;
    }
    if (InRange(layer)) RenderOne(*g_Mgr, layer);
}

// Returns 1 even when the layer is refused or a surface could not be made, so test GetColorTarget
// or GetDepthTarget for the outcome. Layer 4 is refused because its slots point at buffers the
// Manager owns, which FreeLayerTargets would release.
int32_t CreateTargets(int32_t layer, int32_t width, int32_t height) {
    if (!g_Mgr || !InRange(layer) || layer == RENDER_LAYER_MAIN) return 1;
    Layer& l = g_Mgr->layers[layer];
    FreeLayerTargets(l);
    // Layers 0 and 3 get colour and depth, 1 and 2 a shadow surface alone, and the rest colour
    // without depth.
    if (layer == 0 || layer == 3) {
        l.color = NewSurface(width, height, kColorSurface);
        l.depth = NewSurface(width, height, kDepthSurface);
    } else if (layer == 1 || layer == 2) {
        l.depth = NewSurface(width, height, kShadowSurface);
    } else {
        l.color = NewSurface(width, height, kColorSurface);
    }
    if (l.color || l.depth) l.binding = new HyFBOFrameBuffer(l.color, l.depth, nullptr);
    return 1;
}

int32_t ReleaseTargets(int32_t layer) {
    if (!g_Mgr) return 0;
    if (InRange(layer) && layer != RENDER_LAYER_MAIN) FreeLayerTargets(g_Mgr->layers[layer]);
    return 1;
}

XgTextureSurface* GetColorTarget(int32_t layer) {
    return g_Mgr && InRange(layer) ? g_Mgr->layers[layer].color : nullptr;
}
XgTextureSurface* GetDepthTarget(int32_t layer) {
    return g_Mgr && InRange(layer) ? g_Mgr->layers[layer].depth : nullptr;
}

// Sizes the main buffers to the screen, shrunk in proportion when the screen is wider than the
// render size. Only the width decides: a 2560 x 1440 screen with a render width of 1280 gives a
// scale of 0.5 and buffers of 1280 x 720. Calling it again replaces the old buffers, so surface
// pointers fetched earlier must be fetched anew.
void ResetMainBuffers() {
    if (!g_Mgr) return;
    Manager& m = *g_Mgr;
    int32_t sw = 0, sh = 0, bw = 0, bh = 0;
    ScreenSize(&sw, &sh);
    BufferSize(&bw, &bh);
    float w = static_cast<float>(sw);
    float h = static_cast<float>(sh);
    if (w > static_cast<float>(bw)) {
        const float scale = static_cast<float>(bw) / w;
        w *= scale;
        h *= scale;
    }
    if (m.screen) {
        // Layer 4 shares the one screen until the cameras bind their own.
        XgEnv* main = m.layers[RENDER_LAYER_MAIN].env;
        XgScreen* screen = main && main->screen ? main->screen : m.screen;
        xgScreenSetViewport(screen, 0.0f, 0.0f, w, h);
        xgScreenSetCenter(screen, w / 2.0f, h / 2.0f);
    }
    FreeMainBuffers(m);
    const int32_t iw = static_cast<int32_t>(w);
    const int32_t ih = static_cast<int32_t>(h);
    // One depth surface serves both framebuffers, as each render of layer 4 uses just one of them.
    m.mainDepth = NewSurface(iw, ih, kDepthSurface);
    for (int i = 0; i < 2; ++i) {
        m.mainColor[i] = NewSurface(iw, ih, kColorSurface);
        if (m.mainColor[i]) m.mainBinding[i] = new HyFBOFrameBuffer(m.mainColor[i], m.mainDepth, nullptr);
    }
    m.mainIndex = 0;
    m.layers[RENDER_LAYER_MAIN].color = m.mainColor[0];
    m.layers[RENDER_LAYER_MAIN].depth = m.mainDepth;
    m.layers[RENDER_LAYER_MAIN].binding = m.mainBinding[0];
    // The fade is on but at level 0, so its quad has alpha 0 and RenderOne leaves it out until
    // SetFadeAlpha raises the level.
    m.fadeOn = true;
    m.fadeLevel = 0.0f;
    m.fadeColor = 0;
}

XgTextureSurface* GetMainColor() {
    if (!g_Mgr || g_Mgr->mainIndex < 0) return nullptr;
    return g_Mgr->mainColor[g_Mgr->mainIndex];
}

// Before any index is set, (-1 + 1) % 2 gives slot 0, which is null until the buffers exist.
XgTextureSurface* GetNextMainColor() {
    if (!g_Mgr) return nullptr;
    return g_Mgr->mainColor[(g_Mgr->mainIndex + 1) % 2];
}

int32_t GetMainIndex() { return g_Mgr ? g_Mgr->mainIndex : -1; }

// When it returns false, *depth is left untouched.
bool ReadMainDepth(int32_t x, int32_t y, float* depth) {
    if (!g_Mgr || g_Mgr->mainIndex < 0 || !glBindFramebufferEXT) return false;
    const HyFBOFrameBuffer* binding = g_Mgr->mainBinding[g_Mgr->mainIndex];
    XgTextureSurface* surface = g_Mgr->mainDepth;
    if (!binding || binding->glName == 0 || !surface || !surface->unit) return false;
    int32_t sw = 0, sh = 0;
    ScreenSize(&sw, &sh);
    const int32_t bw = xgTextureUnitGetWidth(surface->unit), bh = xgTextureUnitGetHeight(surface->unit);
    if (x < 0 || y < 0 || x >= sw || y >= sh || bw <= 0 || bh <= 0) return false;
    // The composite shows the buffer stretched over the screen, its bottom
    // row at the screen's bottom.
    const GLint bx = static_cast<GLint>(static_cast<int64_t>(x) * bw / sw);
    // Screen y runs down and GL rows run up, hence the turn. On a 1280 x 720 screen with a 640 x
    // 360 buffer, y = 0 gives 719 * 360 / 720 = 359, the top row, and y = 719 gives row 0.
    // Multiplying in 64 bits before dividing keeps precision and cannot overflow.
    const GLint by = static_cast<GLint>(static_cast<int64_t>(sh - 1 - y) * bh / sh);
    xgMakeCurrent();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, binding->glName);
    GLfloat value = 1.0f;
    // The read waits until GL has finished drawing, so each call costs time. Should it fail, value
    // still holds 1, the far plane.
    glReadPixels(bx, by, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
    *depth = value;
    return true;
}

// Any colour but 0xFFFFFFFF makes Composite draw a quad in place of the cheaper copy.
int32_t SetCompositeColor(uint32_t rgba) {
    if (!g_Mgr) return 0;
    g_Mgr->compositeColor = rgba;
    return 1;
}

uint32_t GetCompositeColor() { return g_Mgr ? g_Mgr->compositeColor : 0xFFFFFFFFu; }

void RequestScreenCopy() {
    if (g_Mgr) g_Mgr->copyRequested = true;
}
bool IsScreenCopyRequested() { return g_Mgr && g_Mgr->copyRequested; }

XgTextureSurface* GetCopyTarget(int32_t n) {
    if (!g_Mgr || n < 0 || n > 1) return nullptr;
    return g_Mgr->copy[n].color;
}

void EnableFadeOverlay() {
    if (g_Mgr) g_Mgr->fadeOn = true;
}
void DisableFadeOverlay() {
    if (g_Mgr) g_Mgr->fadeOn = false;
}
void SetFadeAlpha(float level) {
    if (g_Mgr) g_Mgr->fadeLevel = level;
}
void SetFadeColor(uint32_t rgba) {
    if (g_Mgr) g_Mgr->fadeColor = rgba;
}
bool IsFadeOverlayEnabled() { return g_Mgr && g_Mgr->fadeOn; }
float GetFadeAlpha() { return g_Mgr ? g_Mgr->fadeLevel : 0.0f; }

// Level 0.5 gives 127.5, cut to 127, and level 1 gives 255. The fade colour's own alpha byte is
// ignored. Levels belong in 0 to 1: the result is masked, not clamped, so 2.0 gives 510 and then
// 254.
uint32_t GetFadeQuadColor() {
    if (!g_Mgr) return 0;
    const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(255.0f * g_Mgr->fadeLevel)) & 0xFF;
    return (g_Mgr->fadeColor & 0xFFFFFF00u) | alpha;
}

int32_t GetPostEffectOutputLayer() { return CPostEffect::ComputeOutputLayer(); }

// The static empty list lets a reference be returned without a manager. The manager's own list is
// emptied by the next Render(-1) and gone after Destroy, so copy it to keep it.
const std::vector<int32_t>& GetRenderTrace() {
    static const std::vector<int32_t> kEmpty;
    return g_Mgr ? g_Mgr->trace : kEmpty;
}

}  // namespace CRenderLayerMgr
