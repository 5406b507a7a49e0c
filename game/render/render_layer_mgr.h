#pragma once

#include <cstdint>
#include <vector>

class XgEnv;
class XgHandle;
class XgTextureSurface;

// The 17 render layers (0 to 16): each a graphics-library env with its
// entry room, camera and screen, and off-screen targets for some. Layer 4 is
// the main 3D scene, double-buffered off screen once ResetMainBuffers made
// its buffers and composited onto the screen; layer 13 carries the 2D
// screens and is followed by the fade overlay; 14 and 15 draw after the
// fade; 16 is never bound, so it never renders. Main thread only; Create,
// Render and the target calls need the GL context.

constexpr int32_t RENDER_LAYER_COUNT = 17;
constexpr int32_t RENDER_LAYER_MAIN = 4;
constexpr int32_t RENDER_LAYER_2D = 13;
// In the render trace: the fade quad and the composite of a layer.
constexpr int32_t RENDER_TRACE_FADE = 100;
constexpr int32_t RENDER_TRACE_COMPOSITE = 200;  // plus the layer

namespace CRenderLayerMgr {

void Create();  // nothing when one exists
void Destroy();
bool Exists();

// Makes the layer current (env and scene camera); null and no change
// outside 0 to 16 or without an env.
XgEnv* Select(int32_t layer);
// The layer's env; a negative layer gives the current env; null above 16.
XgEnv* GetEnv(int32_t layer);
int32_t GetCurrentIndex();
// The env exists with a camera and a screen.
bool IsReady(int32_t layer);
// The layer camera's parameters to the env's scene camera; -1 all layers.
void Clear(int32_t layer);
// Renders one layer, or all 17 in order for -1.
void Render(int32_t layer);

int32_t CreateTargets(int32_t layer, int32_t width, int32_t height);
int32_t ReleaseTargets(int32_t layer);
XgTextureSurface* GetColorTarget(int32_t layer);
XgTextureSurface* GetDepthTarget(int32_t layer);

// (Re)makes layer 4's double buffer for the screen and render sizes.
void ResetMainBuffers();
XgTextureSurface* GetMainColor();
// The colour buffer layer 4 renders into at its next render (the post
// effects read this frame's picture from it); null before ResetMainBuffers.
XgTextureSurface* GetNextMainColor();
int32_t GetMainIndex();  // -1 before the first render of layer 4
// The depth (0 at the near plane, 1 at the far plane and for the clear) of
// the picture layer 4 drew last into its buffers, at a screen pixel (the
// screen's size, y down); false without the buffers or outside the screen.
bool ReadMainDepth(int32_t x, int32_t y, float* depth);

int32_t SetCompositeColor(uint32_t rgba);
// The colour the composite is drawn in (0xFFFFFFFF without a manager).
uint32_t GetCompositeColor();
void RequestScreenCopy();
bool IsScreenCopyRequested();
XgTextureSurface* GetCopyTarget(int32_t n);

void EnableFadeOverlay();
void DisableFadeOverlay();
void SetFadeAlpha(float level);
void SetFadeColor(uint32_t rgba);
bool IsFadeOverlayEnabled();
float GetFadeAlpha();
// The colour the quad is drawn in: the fade colour with its alpha byte
// replaced by trunc(255 x level).
uint32_t GetFadeQuadColor();

// The layer composited in place of the main picture: the post effects'
// output layer (CPostEffect::ComputeOutputLayer), 4 without them.
int32_t GetPostEffectOutputLayer();

// What the last Render(-1) drew, in order: layer numbers, composites
// (RENDER_TRACE_COMPOSITE + layer) and the fade quad (RENDER_TRACE_FADE).
const std::vector<int32_t>& GetRenderTrace();

}  // namespace CRenderLayerMgr

// Gives a handle back to the object manager (deleted at a later frame end),
// or deletes one that never reached a manager.
void RenderReleaseHandle(XgHandle* handle);
