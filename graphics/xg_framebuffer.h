#pragma once

#include <cstdint>

#include "framework/ko_object.h"

class XgTextureSurface;

typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef XID GLXPbuffer;
typedef struct __GLXcontextRec* GLXContext;

// Off-screen render targets under the env render functions.
//
// HyFBOFrameBuffer wraps one GL framebuffer object (EXT interface) with up
// to 16 colour attachments, a depth and a stencil attachment, each a texture
// surface it does not own. A bind re-attaches only what changed since the
// last one (cube-map faces every time) and sets the draw buffers to the
// attached colour slots (GL_NONE for a depth-only target).
//
// XgPbufferContext is a GLX pbuffer with its own context that shares
// textures and programs with the library's main context. xgMakeCurrent
// returns GL to the main context; the frame end and every env render call
// it first. Main thread only.
class HyFBOFrameBuffer : public KoObject {
public:
    static constexpr int32_t kMaxAttachments = 16;
    static constexpr int32_t kDepthSlot = 16;
    static constexpr int32_t kStencilSlot = 17;

    HyFBOFrameBuffer(XgTextureSurface* colour0, XgTextureSurface* depth, XgTextureSurface* stencil);
    // Deletes the GL framebuffer; the surfaces stay their owner's.
    ~HyFBOFrameBuffer() override;

    // Slot i (0 <= i < 16 and below the GL's colour attachment count) takes
    // s or is emptied; any other i prints a warning and changes nothing.
    // Both return 1.
    int SetAttachment(int32_t i, XgTextureSurface* s);
    int ClearAttachment(int32_t i);
    // Binds for drawing; face 0..5 attaches colour surfaces as that cube-map
    // face, any other value as 2D textures. Returns 1.
    int Bind(int32_t face);
    int Unbind();

    int32_t boundNames[18];
    XgTextureSurface* attachments[kMaxAttachments];
    XgTextureSurface* depthSurface;
    XgTextureSurface* stencilSurface;
    uint32_t glName = 0;
    int32_t dirty = 1;
    int32_t drawBufferCount = 0;
    uint32_t drawBuffers[kMaxAttachments];
};

// GL_MAX_COLOR_ATTACHMENTS_EXT as the first framebuffer read it (0 before).
int32_t xgFramebufferGetMaxColorAttachments();

class XgPbufferContext : public KoObject {
public:
    // Without a matching FB config the context has no pbuffer and no GL
    // context, and MakeCurrent refuses it.
    XgPbufferContext(int32_t width, int32_t height);
    ~XgPbufferContext() override;

    // Makes p current (the main context's other pbuffer first returned). 1,
    // or 0 when p has no pbuffer or context or glXMakeCurrent fails.
    static int MakeCurrent(XgPbufferContext* p);

    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    int32_t width;
    int32_t height;
};

// The pbuffer context that is current, or null when the main one is.
XgPbufferContext* xgGetCurrentPbuffer();
// Makes the main context current again when a pbuffer context is; no GLX
// call otherwise. Returns 1.
int xgMakeCurrent();
