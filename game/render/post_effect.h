#pragma once

#include <cstdint>

#include "graphics/xg_prim.h"

// Post effects: the finished main picture (layer 4) filtered through
// full-screen shader passes drawn into the work layers 5 to 11, and an
// overlay that blends the last picture over the main layer. The render-layer
// manager shows ComputeOutputLayer (11 while a filter is on, else 4). Main
// thread only; Create, Render and Destroy need the GL context, the render
// layers and the camera manager.
//
// Filters: 0 monochrome, 1 sepia, 2 solarization, 3 posterization, 4 blur, 5
// depth of field, 6 Laplacian, 7 depth edge, 8 radial focus.

constexpr int32_t POST_EFFECT_BLOCKS = 18;
constexpr int32_t POST_EFFECT_OUTPUT_LAYER = 11;

// Two-parameter Gauss weights {sigma, intensity}.
struct SPostBlur {
    float sigma;
    float intensity;
};
struct SPostGlare {
    float sigma;
    float intensity;
    float threshold;
};
// {sigma, d1, d2, d3, d4}: blur ramps in between d1 and d2 and out between
// d3 and d4 (distances from the camera); corrected in place.
struct SPostDepthOfField {
    float sigma;
    float d[4];
};
// {sigma, X, Y, R, Focus, R2, Flat, Focus2}.
struct SPostRadialBlur {
    float sigma;
    float x, y, r, focus, r2, flat, focus2;
};

// The state, for inspection.
struct SPostEffect {
    XgPrimParams blocks[POST_EFFECT_BLOCKS];
    bool owned[POST_EFFECT_BLOCKS];
    int32_t filterOn;
    int32_t filterIndex;
    float overlayLevel;
    int32_t outputLayer;
    XgPrimInputVertex quadA[4];
    XgPrimInputVertex quadB[4];
    // The depth-of-field focus the camera hands on (focusSet 0: none).
    int32_t focusSet;
    float focusTarget;
};

namespace CPostEffect {

// Loads the programs, makes the work layers' targets and screens and binds
// the uniforms; filter off, output layer 4. 1, or 0 when one exists.
int32_t Create();
// Deletes the owned programs and releases the targets of layers 9 to 11.
void Destroy();
SPostEffect* Get();

// The overlay pass, then the chain of the filter on (passes into layers 9 to
// 11); records the output layer. A chain whose program failed to load draws
// nothing and the output stays 4 (printed once).
void Render();

void Enable();
void Disable();
// Below 0: filter off; else on with that index.
void SetFilter(int32_t index);
void StartMonochromeFade(float from, float to, int32_t frames);
void SetMonochromeRate(float rate);
void SetSepia(float rate, float r, float g, float b);
void SetSolarization(float r, float g, float b);
void SetPosterization(float divs);
void SetEdge(float r, float g, float b, float threshold);
void SetBlurParam(const SPostRadialBlur* record);
void SetBlurWeights(const SPostBlur* record);
void SetDepthOfField(SPostDepthOfField* record);
void SetGlareParam(const SPostGlare* record);
void SetGaussWeights(int32_t blockA, int32_t blockB, const SPostBlur* record);
void SetOverlayLevel(float level);
void ClearOverlayLevel();
bool IsActive();
int32_t GetOutputLayer();
// 11 while the filter is on, else 4; 4 without post effects.
int32_t ComputeOutputLayer();
XgPrimParams* GetProgram(int32_t i);
// Store and clear the depth-of-field focus value; nothing without post effects.
void SetFocusTarget(float value);
void ClearFocusTarget();

// The passes of a filter as {target layer, source layer (-1 the main
// picture), block}, up to three; returns the count (0 for an unknown index).
struct Pass {
    int32_t target;
    int32_t source;
    int32_t block;
};
int32_t GetChain(int32_t filter, Pass* passes);

// The eight Gauss weights of one side for {sigma, k}: all 0 for sigma at
// most 1e-4.
void ComputeGaussWeights(float* weights, float sigma, float k);
// The depth-buffer value of distance z for near n and far f.
float DepthOf(float z, float n, float f);

}  // namespace CPostEffect
