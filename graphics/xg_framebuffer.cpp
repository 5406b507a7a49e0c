/*
 * Renders off screen in two independent ways: framebuffer objects within the current context, and
 * GLX pbuffers with a context of their own. Attachment setters only record surfaces and mark the
 * object dirty; Bind then compares the slots with boundNames and issues the GL calls. The pbuffer
 * half shares one display, main drawable and main context among its objects, and g_CurrentPbuffer
 * records which pbuffer context is current so that xgMakeCurrent knows whether to switch back.
 */
#include "graphics/xg_framebuffer.h"

#include "framework/ko_print.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Zero means not queried yet; the first framebuffer constructor fills it, which needs a current GL
// context.
int32_t g_MaxColorAttachments = 0;

Display* g_Display = nullptr;
GLXDrawable g_MainDrawable = 0;
GLXContext g_MainContext = nullptr;
XgPbufferContext* g_CurrentPbuffer = nullptr;

const int kFBConfigAttributes[] = {GLX_DOUBLEBUFFER,
                                   False,
                                   GLX_DEPTH_SIZE,
                                   16,
                                   GLX_RENDER_TYPE,
                                   GLX_RGBA_BIT,
                                   GLX_DRAWABLE_TYPE,
                                   GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                                   None};
// Not const because the constructor writes width and height into elements 1 and 3 before creating
// each pbuffer.
int g_PbufferAttributes[] = {GLX_PBUFFER_WIDTH, 0, GLX_PBUFFER_HEIGHT, 0, GLX_LARGEST_PBUFFER, False, None};

bool SlotAccepted(int32_t i) { return i >= 0 && i < HyFBOFrameBuffer::kMaxAttachments && i < g_MaxColorAttachments; }

// Slots 16 and 17 must be tested first, or they would map to colour attachments 16 and 17.
uint32_t AttachmentPoint(int32_t slot) {
    if (slot == HyFBOFrameBuffer::kDepthSlot) return GL_DEPTH_ATTACHMENT_EXT;
    if (slot == HyFBOFrameBuffer::kStencilSlot) return GL_STENCIL_ATTACHMENT_EXT;
    return GL_COLOR_ATTACHMENT0_EXT + uint32_t(slot);
}

}  // namespace

int32_t xgFramebufferGetMaxColorAttachments() { return g_MaxColorAttachments; }

HyFBOFrameBuffer::HyFBOFrameBuffer(XgTextureSurface* colour0, XgTextureSurface* depth, XgTextureSurface* stencil) {
    if (g_MaxColorAttachments == 0) {
        GLint count = 0;
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &count);
        g_MaxColorAttachments = count;
    }
    for (uint32_t& buffer : drawBuffers) buffer = 0;
    // -1 marks a slot with nothing attached.
    for (int32_t& name : boundNames) name = -1;
    attachments[0] = colour0;
    for (int32_t i = 1; i < kMaxAttachments; ++i) attachments[i] = nullptr;
    depthSurface = depth;
    stencilSurface = stencil;
    drawBufferCount = 0;
    GLuint name = 0;
    glGenFramebuffersEXT(1, &name);
    glName = name;
    if (g_MaxColorAttachments < 1) KoPrintWarning("HyFBOFrameBuffer::Invalid Attacment%d\n", 0);
    // No surface is attached to the GL object here; dirty makes the first Bind set every usable
    // slot.
    dirty = 1;
}

HyFBOFrameBuffer::~HyFBOFrameBuffer() {
    GLuint name = glName;
    glDeleteFramebuffersEXT(1, &name);
}

int HyFBOFrameBuffer::SetAttachment(int32_t i, XgTextureSurface* s) {
    if (!SlotAccepted(i)) {
        KoPrintWarning("HyFBOFrameBuffer::Invalid Attacment%d\n", i);
        return 1;
    }
    attachments[i] = s;
    dirty = 1;
    return 1;
}

int HyFBOFrameBuffer::ClearAttachment(int32_t i) {
    if (!SlotAccepted(i)) {
        KoPrintWarning("HyFBOFrameBuffer::Invalid Attacment%d\n", i);
        return 1;
    }
    attachments[i] = nullptr;
    dirty = 1;
    return 1;
}

int HyFBOFrameBuffer::Bind(int32_t face) {
    bool any = depthSurface != nullptr || stencilSurface != nullptr;
    for (XgTextureSurface* s : attachments) any = any || s != nullptr;
    // An object emptied since its last bind is still dirty, so it goes on and detaches its old
    // textures.
    if (!any && !dirty) return 1;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, glName);
    const uint32_t colourTarget = xgCubeFaceTarget(face);
    for (int32_t slot = 0; slot < 18; ++slot) {
        XgTextureSurface* s = nullptr;
        uint32_t target = GL_TEXTURE_2D;
        if (slot < kMaxAttachments) {
            // Skips rather than ends the loop, because the depth and stencil slots still follow.
            if (slot >= g_MaxColorAttachments) continue;
            s = attachments[slot];
            target = colourTarget;
        } else {
            s = slot == kDepthSlot ? depthSurface : stencilSurface;
        }
        const uint32_t point = AttachmentPoint(slot);
        if (s != nullptr) {
            const int32_t name = int32_t(xgTextureGetGLName(s));
            // The texture name does not tell which cube face is attached, so only an unchanged 2D
            // attachment can be skipped.
            if (!(target == GL_TEXTURE_2D && name == boundNames[slot] && !dirty)) {
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, point, target, GLuint(name), 0);
            }
            boundNames[slot] = name;
        } else if (boundNames[slot] != -1 || dirty) {
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, point, target, 0, 0);
            boundNames[slot] = -1;
        }
    }
    drawBufferCount = 0;
    for (int32_t i = 0; i < kMaxAttachments && i < g_MaxColorAttachments; ++i) {
        // Packs the used slots without gaps: with slots 0 and 2 filled, fragment output 1 goes to
        // colour attachment 2.
        if (attachments[i] != nullptr) drawBuffers[drawBufferCount++] = GL_COLOR_ATTACHMENT0_EXT + uint32_t(i);
    }
    if (drawBufferCount > 0) {
        glDrawBuffers(drawBufferCount, drawBuffers);
    } else {
        // Without colour images both buffers must be GL_NONE, or the EXT framebuffer counts as
        // incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    dirty = 0;
    return 1;
}

int HyFBOFrameBuffer::Unbind() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return 1;
}

// Every early return leaves pbuffer 0 or context null, the state MakeCurrent tests for.
XgPbufferContext::XgPbufferContext(int32_t w, int32_t h) : width(w), height(h) {
    g_Display = xgGetXDisplay();
    g_MainDrawable = xgGetXDrawable();
    g_MainContext = xgGetGLXContext();
    if (g_Display == nullptr) return;
    g_PbufferAttributes[1] = w;
    g_PbufferAttributes[3] = h;
    int found = 0;
    GLXFBConfig* configs = glXChooseFBConfig(g_Display, DefaultScreen(g_Display), kFBConfigAttributes, &found);
    if (configs == nullptr || found < 1) {
        if (configs != nullptr) XFree(configs);
        return;
    }
    XVisualInfo* visual = glXGetVisualFromFBConfig(g_Display, configs[0]);
    pbuffer = glXCreatePbuffer(g_Display, configs[0], g_PbufferAttributes);
    if (visual != nullptr) context = glXCreateContext(g_Display, visual, g_MainContext, True);
    // The array is freed only after the last use of configs[0]; this does not destroy the
    // configuration itself.
    XFree(configs);
    if (visual != nullptr) XFree(visual);
}

XgPbufferContext::~XgPbufferContext() {
    // Leaves this context before destroying it, which also keeps g_CurrentPbuffer from dangling.
    if (g_CurrentPbuffer == this) xgMakeCurrent();
    if (context != nullptr) glXDestroyContext(g_Display, context);
    if (pbuffer != 0) {
        KoPrintDebug("Release Context\n");
        glXDestroyPbuffer(g_Display, pbuffer);
    }
}

// Returns to the main context before checking p, so after a 0 result the main context is the
// current one. Null while no pbuffer is current matches the first test and gives 1.
int XgPbufferContext::MakeCurrent(XgPbufferContext* p) {
    if (p == g_CurrentPbuffer) return 1;
    if (g_CurrentPbuffer != nullptr) xgMakeCurrent();
    if (p == nullptr || p->pbuffer == 0 || p->context == nullptr) return 0;
    // Read again on each switch, so that xgMakeCurrent restores the library's present main
    // context.
    g_MainContext = xgGetGLXContext();
    if (!glXMakeCurrent(g_Display, p->pbuffer, p->context)) return 0;
    g_CurrentPbuffer = p;
    return 1;
}

XgPbufferContext* xgGetCurrentPbuffer() { return g_CurrentPbuffer; }

int xgMakeCurrent() {
    if (g_CurrentPbuffer != nullptr) {
        glXMakeCurrent(g_Display, g_MainDrawable, g_MainContext);
        g_CurrentPbuffer = nullptr;
    }
    return 1;
}
