#pragma once

#include <cstdint>

struct XggldTexList;

// The back end's immediate primitives: fixed-function GL in two flavours.
// The 2D path takes vertices in screen pixels at one view-space depth and
// places them so that each projects onto its pixel (screen mapping and
// projection of graphics/xgld_view.h); the 3D path takes model-space
// vertices under the model matrix set beforehand.
//
// Settings are stored only and take effect at the next begin, which applies
// all of them; any number of runs follow; the end restores the colour mask
// only (blending, textures and matrices stay as the begin set them).
// Colours inside vertices are u32 RGBA with red in the top byte.
// Main thread only, with the GL context current; all state is globals.

// 2D vertex kinds: 0 x, y (8 bytes); 1 x, y, colour (12); 2 x, y, colour,
// u, v (20).
// 3D vertex formats: 0 x, y, z (12); 1 x, y, z, normal (24); 2 x, y, z,
// colour (16); 3 x, y, z, normal, u, v (32); 4 x, y, z, colour, u, v (24).

// --- Shared settings --------------------------------------------------------------

// 0 additive, 2 reverse subtract, any other value alpha blending.
void xggldPrimSetBlendMode(int32_t mode);
int32_t xggldPrimGetBlendMode();
// With a list and index >= 0 the GL name of entry index becomes the
// primitive texture and texturing is allowed; otherwise texturing is off.
void xggldPrimSetTexture(XggldTexList* list, int32_t index);
// 0 when texturing is off.
uint32_t xggldPrimGetTexture();
// Environment 1 GL_REPLACE, else GL_MODULATE; wrap 1 GL_CLAMP_TO_EDGE, else
// GL_REPEAT; mapped stored as given.
void xggldPrimSetTextureMode(int32_t environment, int32_t mapped, int32_t wrapS, int32_t wrapT);

// --- 2D settings --------------------------------------------------------------------

void xggldPrimSetAlphaTest(uint32_t function, float reference);
void xggldPrimSetDepthFunc(uint32_t function);
void xggldPrimSetDepthMask(int32_t flag);
void xggldPrimSetAlphaWrite(int32_t flag);
// The 2D path's settings as the next begin applies them.
struct XggldPrim2DSettings {
    uint32_t alphaFunc;
    float alphaRef;
    uint32_t depthFunc;
    int32_t depthMask;
    int32_t alphaWrite;
};
void xggldPrimGet2DSettings(XggldPrim2DSettings* out);
// The fixed state every 2D begin sets in the current context from the
// settings: smooth shading, no culling or lighting, filled polygons, the
// alpha and depth tests, the colour mask. It reads nothing of the path's
// own state, so another thread's context may apply it too.
void xggldPrimApply2DFixedState(const XggldPrim2DSettings* settings);

// --- 3D settings --------------------------------------------------------------------

void xggldPrim3DSetAlphaTest(uint32_t function, float reference);
void xggldPrim3DSetDepthFunc(uint32_t function);
void xggldPrim3DSetDepthMask(int32_t flag);
void xggldPrim3DSetAlphaWrite(int32_t flag);
void xggldPrim3DSetMatrix(const float* matrix);
// glMatrixMode (GL_MODELVIEW) and glLoadMatrixf.
void xggldGlLoadModelview(const float* matrix);
// Diffuse as given, ambient with alpha 1, specular (s, s, s, 1).
void xggldPrim3DSetMaterial(const float* diffuse, const float* ambient, float specular);
void xggldPrim3DSetMaterialEx(const float* diffuse, const float* ambient, const float* specular, float shininess,
                              const float* emission);

// --- 2D path ------------------------------------------------------------------------

// Blend 1 enables blending with the blend mode, anything else disables it.
void xggldPrimBegin(int32_t kind, int32_t blend);
void xggldPrimBeginColor(const float* color, int32_t blend);
// xggldPrimBegin and glColor4fv when a colour is given.
void xggldPrimBeginKindColor(int32_t kind, const float* color, int32_t blend);
// A run is drawn only when the depth lies within [-far, -near].
void xggldPrimDrawTriangles(int32_t strip, const void* vertices, int32_t count, float depth);
void xggldPrimDrawLines(int32_t strip, const void* vertices, int32_t count, float depth);
void xggldPrimDrawPoints(const void* vertices, int32_t count, float depth);
void xggldPrimDrawMode(uint32_t mode, const void* vertices, int32_t count, float depth);
void xggldPrimEnd();
void xggldPrimEndColor();
// The view-space point (3 floats) that projects onto screen pixel (x, y) at
// depth d under the current screen mapping and projection.
void xggldPrimScreenToView(float* out, float x, float y, float depth);

// --- 3D path ------------------------------------------------------------------------

// Lighting 0 unlit, 1 lit with the ambient and diffuse settings, 2 lit with
// all five material values. Cull 0 off, 1 back faces, 2 front faces, other
// values keep the culling as it is.
void xggldPrim3DBegin(int32_t format, int32_t blend, int32_t lighting, int32_t cull);
void xggldPrim3DBeginState(int32_t format, int32_t blend, int32_t lighting);
void xggldPrim3DBeginColor(const float* color, int32_t blend);
// Format 2 when mode is 1, else 0; unlit; the colour when given.
void xggldPrim3DBeginColorKind(int32_t mode, const float* color, int32_t blend);
void xggldPrim3DDrawTriangles(int32_t strip, const void* vertices, int32_t count);
void xggldPrim3DDrawLines(int32_t strip, const void* vertices, int32_t count);
void xggldPrim3DDrawPoints(const void* vertices, int32_t count);
void xggldPrim3DDrawMode(uint32_t mode, const void* vertices, int32_t count);
void xggldPrim3DEnd();

// Unit 0 active with the primitive texture bound, its environment and wraps;
// texture-coordinate arrays of units 1 to 3 off.
void xggldPrimBindTexture();
// Settings back to their defaults (back-end start).
void xggldPrimReset();
