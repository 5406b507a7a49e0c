/*
 * Runs full-screen shader passes over the finished main picture and holds the one heap-allocated
 * state that the rest of the file works on. Create loads the programs into parameter blocks and
 * fills in default uniform values. The setters then write into a block's floatValues by position,
 * in the order of the names in kBlocks. Render draws the optional overlay, then the passes of the
 * selected filter, and records which layer holds the result. Create has to run first, because
 * without the state the setters store nothing and Render returns at once.
 */
#include "game/render/post_effect.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shader_setup.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_prim.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Names the uniforms of one shader program. extra[i] belongs to texture unit units[i], and both
// name lists end at their first null. The position of a name in floats is the index the setters
// use in floatValues, so reordering names here means changing the setters and SetDefaults too.
struct BlockDef {
    const char* program;
    const char* sampler;
    const char* extra[2];
    int32_t units[2];
    const char* floats[12];
};

// Blocks 0 to 11; the copies 12 to 17 take blocks 4 and 5.
const BlockDef kBlocks[12] = {
    {"Monochrome", "OrigPic", {}, {}, {"Rate"}},
    {"Sepia", "OrigPic", {}, {}, {"Rate", "R", "G", "B"}},
    {"Solarization", "OrigPic", {}, {}, {"ThresholdR", "ThresholdG", "ThresholdB"}},
    {"Posterization", "OrigPic", {}, {}, {"Divs"}},
    {"GaussH",
     "Texture0",
     {},
     {},
     {"WIDTH", "HEIGHT", "WIDTH8", "HEIGHT8", "GaussFactor[0]", "GaussFactor[1]", "GaussFactor[2]", "GaussFactor[3]",
      "GaussFactor[4]", "GaussFactor[5]", "GaussFactor[6]", "GaussFactor[7]"}},
    {"GaussV",
     "Texture0",
     {},
     {},
     {"WIDTH", "HEIGHT", "WIDTH8", "HEIGHT8", "GaussFactor[0]", "GaussFactor[1]", "GaussFactor[2]", "GaussFactor[3]",
      "GaussFactor[4]", "GaussFactor[5]", "GaussFactor[6]", "GaussFactor[7]"}},
    {"DoF",
     "OrigPic",
     {"OrigDepth", "BlurPic"},
     {4, 5},
     {"FocusDepthMin", "FocusDepthMax", "BlurRateNear", "BlurRateFar"}},
    {"Laplacian", "OrigPic", {}, {}, {"Width", "Height"}},
    {"Test0",
     "Texture0",
     {"GameDepth", "GameDepth2"},
     {4, 5},
     {"EdgeR", "EdgeG", "EdgeB", "Threshold", "Width", "Height"}},
    {"Test1", "OrigPic", {"OrigDepth", "BlurPic"}, {4, 5}, {"X", "Y", "R", "Focus", "R2", "Flat", "Focus2", "Aspect"}},
    {"GetBrightArea", "OrigPic", {}, {}, {"SpecThreshold", "adjustS", "adjustT"}},
    {"GlareCompose", "OrigPic", {"Glare"}, {4}, {"R", "G", "B"}},
};

// WIDTH, HEIGHT, WIDTH8 and HEIGHT8 take slots 0 to 3, so the eight weights fill slots 4 to 11,
// the last of the twelve names a BlockDef can hold.
constexpr int32_t kGaussFirst = 4;  // GaussFactor[0] among the Gauss floats
// Width and height of the small work targets. quadA is built to the same size, so a pass into
// layer 9 or 10 covers its target exactly.
constexpr int32_t kWorkSize = 256;

// Null until Create and again after Destroy. The helpers DrawPass, ChainUsable and OverlayPass use
// it unchecked, so their callers test it first.
SPostEffect* g_Post = nullptr;
// One flag for each of the filters 0 to 8, so Render reports a broken chain once and not on every
// frame. Create clears them.
bool g_ToldFailed[9] = {};

void BufferSize(int32_t* w, int32_t* h) {
    uint32_t bw = 0, bh = 0;
    AppGetBufferSize(&bw, &bh);
    *w = static_cast<int32_t>(bw);
    *h = static_cast<int32_t>(bh);
    // Falls back to the screen size when either side is zero, or is so large that it turned
    // negative in the cast.
    if (*w <= 0 || *h <= 0) AppGetScreenSize(w, h);
}

// The main layer screen's size.
void MainScreenSize(float* w, float* h) {
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    if (env && env->screen) {
        *w = xgScreenGetWidth(env->screen);
        *h = xgScreenGetHeight(env->screen);
    } else {
        *w = *h = 0.0f;
    }
    // The negated comparisons also catch a not-a-number size. Both results end up above zero,
    // which the divisions by w and h in SetDefaults and SetBlurParam rely on.
    if (!(*w > 0.0f) || !(*h > 0.0f)) {
        int32_t sw = 0, sh = 0;
        AppGetScreenSize(&sw, &sh);
        *w = static_cast<float>(sw > 0 ? sw : 1);
        *h = static_cast<float>(sh > 0 ? sh : 1);
    }
}

// Corners in the order (0,0), (w,0), (0,h), (w,h). The second texture coordinate runs against y:
// it is 1 at y = 0 and 0 at y = h. The vertex colour is opaque white, and OverlayPass replaces it
// to carry its alpha.
void SetQuad(XgPrimInputVertex* quad, float w, float h) {
    quad[0] = XgPrimInputVertex{0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0xFFFFFFFFu};
    quad[1] = XgPrimInputVertex{w, 0.0f, -1.0f, 1.0f, 1.0f, 0xFFFFFFFFu};
    quad[2] = XgPrimInputVertex{0.0f, h, -1.0f, 0.0f, 0.0f, 0xFFFFFFFFu};
    quad[3] = XgPrimInputVertex{w, h, -1.0f, 1.0f, 0.0f, 0xFFFFFFFFu};
}

// Returns -1 for a program that did not load or when the entry point is absent. OpenGL gives the
// same value for a name the program does not use, and it ignores writes to location -1, so callers
// need no special case.
int32_t Location(int32_t program, const char* name) {
    if (program <= 0 || !glGetUniformLocationARB) return -1;
    return glGetUniformLocationARB(static_cast<GLhandleARB>(program), name);
}

// Fills a block from its definition. A program that fails to load still leaves a complete block
// with locations of -1, and ChainUsable later keeps the filter from drawing with it.
void LoadBlock(XgPrimParams* block, const BlockDef& def) {
    std::memset(block, 0, sizeof *block);
    block->program = static_cast<int32_t>(LoadShaderProgram(def.program));
    block->baseSampler = Location(block->program, def.sampler);
    // Unused slots must hold -1, because the 0 left by memset is a valid uniform location and a
    // valid texture unit.
    for (int32_t i = 0; i < 4; ++i) block->samplerLocations[i] = block->samplerUnits[i] = -1;
    for (int32_t i = 0; i < 2 && def.extra[i]; ++i) {
        block->samplerLocations[i] = Location(block->program, def.extra[i]);
        block->samplerUnits[i] = def.units[i];
        // The count follows the last name found: DoF ends with 2 samplers on units 4 and 5, while
        // Monochrome keeps the 0 from the memset.
        block->samplerCount = i + 1;
    }
    // Clears 32 location slots although a definition names at most 12 floats, so the slots past
    // floatCount cannot point at uniform 0.
    for (int32_t i = 0; i < 32; ++i) block->floatLocations[i] = -1;
    for (int32_t i = 0; i < 12 && def.floats[i]; ++i) {
        block->floatLocations[i] = Location(block->program, def.floats[i]);
        block->floatCount = i + 1;
    }
}

void DeleteProgram(int32_t program) {
    if (program > 0 && glDeleteObjectARB) glDeleteObjectARB(static_cast<GLhandleARB>(program));
}

// Computes one set of weights and writes it to both blocks of a horizontal and vertical pair.
// Indices outside 0 to 17 are skipped, but the kind of block is not checked: pass Gauss blocks,
// since in block 9, for example, slots 4 to 7 hold R2, Flat, Focus2 and Aspect.
void SetWeights(int32_t blockA, int32_t blockB, float sigma, float k) {
    if (!g_Post) return;
    float w[8];
    CPostEffect::ComputeGaussWeights(w, sigma, k);
    for (int32_t b : {blockA, blockB}) {
        if (b < 0 || b >= POST_EFFECT_BLOCKS) continue;
        for (int32_t i = 0; i < 8; ++i) g_Post->blocks[b].floatValues[kGaussFirst + i] = w[i];
    }
}

// A work layer's screen and camera: viewport, projection centre, aspect.
void SetWorkScreen(int32_t layer, float w, float h) {
    // Screen and camera are looked up separately, so a layer that lacks one still gets the other
    // set. h must not be zero because of the aspect division.
    if (XgScreen* screen = CCameraMgr::GetScreen(layer)) {
        xgScreenSetViewport(screen, 0.0f, 0.0f, w, h);
        xgScreenSetCenter(screen, w / 2.0f, h / 2.0f);
    }
    if (XgCamera* camera = CCameraMgr::GetCamera(layer)) xgCameraSetAspect(camera, w / h);
}

// One full-screen pass: type 21 with the block's program into the target
// layer, at the front of its sort order.
void DrawPass(int32_t target, XgTextureSurface* source, int32_t block, const XgPrimInputVertex* quad,
              XgTextureSurface* stage0, XgTextureSurface* stage1, int32_t blend) {
    // Selecting the target changes the current layer and is not undone here. Render saves the
    // index before its passes and selects it again at the end.
    XgEnv* env = CRenderLayerMgr::Select(target);
    if (!env) return;
    // The pass's attributes are its own: the blend it sets must not stay
    // with the layer for the next filter.
    xgEnvPushAttr(env);
    xgEnvUnshareAttr(env);
    if (XgAttr* attr = xgEnvEditAttr(env)) attr->priority = 0xFFFE;
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    xgEnvSetMatrix(env, &identity);
    if (!xgPrimBegin()) {
        // The attribute push above needs its pop on this early return too, or the stack would grow
        // with each failed pass.
        xgEnvPopAttr(env);
        return;
    }
    xgPrimSetModeHigh(3);
    xgPrimSetType(21, 1);
    xgPrimSetTexture(source);
    xgPrimSetParams(&g_Post->blocks[block]);
    // One texture is enough to set both stages, a null one included. They follow the order of the
    // block's extra sampler names: for block 6 stage 0 gets the depth for OrigDepth and stage 1
    // the blurred picture for BlurPic.
    if (stage0 || stage1) {
        xgPrimSetStageCount(2);
        xgPrimSetStageTexture(stage0, 0);
        xgPrimSetStageTexture(stage1, 1);
    }
    // A negative blend leaves the primitive's blend setting untouched. Filters 5 and 7 pass 4 for
    // their last pass.
    if (blend >= 0) xgPrimSetBlend(blend);
    xgPrimAddVertices(quad, 4, 4, nullptr);
    xgPrimEnd();
    xgEnvPopAttr(env);
}

// True when the filter has a chain and each program in it loaded. An unknown index has no passes
// and counts as unusable. Render and ComputeOutputLayer both ask here, so the output moves to
// layer 11 under the same condition that lets the passes draw.
bool ChainUsable(int32_t filter) {
    CPostEffect::Pass passes[3];
    const int32_t n = CPostEffect::GetChain(filter, passes);
    if (n == 0) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (g_Post->blocks[passes[i].block].program <= 0) return false;
    }
    return true;
}

void OverlayPass() {
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    // The sort group and blend hold for the pass only.
    xgEnvPushAttr(env);
    xgEnvUnshareAttr(env);
    if (XgAttr* attr = xgEnvEditAttr(env)) attr->priority = 0xFFFF;
    // The pop below brings back the layer's own matrix after the identity used for this quad. Both
    // pops sit outside the xgPrimBegin branch, so they also run when no primitive could be
    // started.
    xgEnvPushMatrix(env);
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    xgEnvSetMatrix(env, &identity);
    if (xgPrimBegin()) {
        xgPrimSetType(3, 1);
        xgPrimSetBlend(2);
        xgPrimSetBlend(3);
        // The last finished picture, when the screen copies exist.
        if (CRenderLayerMgr::GetCopyTarget(0)) xgPrimSetTexture(CRenderLayerMgr::GetMainColor());
        int32_t w = 0, h = 0;
        BufferSize(&w, &h);
        XgPrimInputVertex quad[4];
        SetQuad(quad, static_cast<float>(w), static_cast<float>(h));
        // Truncates to an integer and keeps the low eight bits, so the level should stay within 0
        // to 1. A level of 0.5 gives 127.5, then 127, and the vertex colour 0x7FFFFFFF.
        const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(g_Post->overlayLevel * 255.0f)) & 0xFF;
        for (XgPrimInputVertex& v : quad) v.color = (alpha << 24) | 0x00FFFFFFu;
        xgPrimAddVertices(quad, 4, 4, nullptr);
        xgPrimEnd();
    }
    xgEnvPopMatrix(env);
    xgEnvPopAttr(env);
}

// Writes the starting uniform values by slot number, and slots it leaves out keep the 0 from
// LoadBlock. w and h must be above zero. Blocks 6 and 9 are filled later in Create through
// SetDepthOfField and SetBlurParam.
void SetDefaults(SPostEffect& p, float w, float h) {
    auto values = [&](int32_t b) { return p.blocks[b].floatValues; };
    values(0)[0] = 1.0f;  // monochrome in full
    values(1)[0] = 1.0f;
    values(1)[1] = 1.2f;  // a warm brown tone
    values(1)[2] = 1.0f;
    values(1)[3] = 0.8f;
    for (int32_t i = 0; i < 3; ++i) values(2)[i] = 0.5f;
    values(3)[0] = 4.0f;
    for (int32_t b : {4, 5}) {
        // Reciprocals of the main screen size, for one and for eight pixels: a width of 1280 gives
        // 0.00078125 in slot 0 and 0.00625 in slot 2.
        values(b)[0] = 1.0f / w;
        values(b)[1] = 1.0f / h;
        values(b)[2] = 8.0f / w;
        values(b)[3] = 8.0f / h;
    }
    values(7)[0] = 1.0f / w;
    values(7)[1] = 1.0f / h;
    values(8)[3] = 0.01f;  // edge colour black, threshold
    values(8)[4] = w;
    values(8)[5] = h;
    values(10)[0] = 0.7f;
    values(10)[1] = 1.0f;
    values(10)[2] = 1.0f;
    values(11)[0] = 1.0f;
    values(11)[1] = 0.6666667f;
    values(11)[2] = 0.12156863f;
}

}  // namespace

namespace CPostEffect {

// The order of the steps matters. The blocks are loaded before their defaults are set, the
// defaults are set before blocks 4 and 5 are copied, and the weights come last so that each pair
// gets its own. g_Post is assigned early because SetWeights, SetBlurParam and SetDepthOfField do
// nothing while it is null.
int32_t Create() {
    if (g_Post) return 0;
    g_Post = new SPostEffect{};
    SPostEffect& p = *g_Post;
    for (bool& told : g_ToldFailed) told = false;
    for (int32_t i = 0; i < 12; ++i) {
        LoadBlock(&p.blocks[i], kBlocks[i]);
        p.owned[i] = true;
    }
    // The depth-weighted blur is loaded with the rest (a missing or broken
    // pair says so now); its block is taken by the glare copy below, so its
    // program goes at once.
    XgPrimParams depthBlur;
    LoadBlock(&depthBlur, BlockDef{"GaussH_Depth", "Texture0", {}, {}, {"WIDTH"}});
    DeleteProgram(depthBlur.program);

    int32_t bw = 0, bh = 0;
    BufferSize(&bw, &bh);
    // Layers 5, 6, 7, 9 and 10 get small square targets, while 8 and 11 below match the frame
    // buffer. Layer 11 carries the final picture, so it needs the full size.
    for (int32_t layer : {5, 6, 7, 9, 10}) {
        CRenderLayerMgr::CreateTargets(layer, kWorkSize, kWorkSize);
        SetWorkScreen(layer, static_cast<float>(kWorkSize), static_cast<float>(kWorkSize));
    }
    for (int32_t layer : {8, 11}) {
        CRenderLayerMgr::CreateTargets(layer, bw, bh);
        SetWorkScreen(layer, static_cast<float>(bw), static_cast<float>(bh));
    }
    float w = 0.0f, h = 0.0f;
    MainScreenSize(&w, &h);
    SetDefaults(p, w, h);
    // Even blocks copy the horizontal pass 4 and odd ones the vertical pass 5, so 12 comes from 4
    // and 13 from 5. A copy shares the program id of its original and is marked as not owned,
    // which keeps Destroy from deleting that program several times.
    for (int32_t i = 12; i < POST_EFFECT_BLOCKS; ++i) {
        p.blocks[i] = p.blocks[i % 2 == 0 ? 4 : 5];
        p.owned[i] = false;
    }
    // Separate pairs let the effects blur by different amounts with the same two programs: 4 and 5
    // serve the blur filter, 12 and 13 depth of field, 14 and 15 the glare settings, 16 and 17
    // radial focus.
    SetWeights(4, 5, 2.0f, 1.0f);
    SetWeights(12, 13, 2.0f, 1.0f);
    SetWeights(14, 15, 2.0f, 1.0f);
    SetWeights(16, 17, 2.0f, 1.0f);
    p.filterOn = 0;
    p.filterIndex = 0;
    p.overlayLevel = 0.0f;
    p.outputLayer = RENDER_LAYER_MAIN;
    SetQuad(p.quadA, static_cast<float>(kWorkSize), static_cast<float>(kWorkSize));
    SetQuad(p.quadB, static_cast<float>(bw), static_cast<float>(bh));
    SPostRadialBlur radial{2.0f, 0.5f, 0.5f, 0.2f, 0.0f, 0.5f, 0.0f, 0.0f};
    SetBlurParam(&radial);
    // The distances are turned into depth values with the near and far planes the main camera has
    // at this moment.
    SPostDepthOfField dof{2.0f, {1.0f, 50.0f, 200.0f, 1000.0f}};
    SetDepthOfField(&dof);
    return 1;
}

void Destroy() {
    if (!g_Post) return;
    // OpenGL puts off deleting a program that is still in use, so the current one is unbound
    // first.
    if (glUseProgramObjectARB) glUseProgramObjectARB(0);
    for (int32_t i = 0; i < POST_EFFECT_BLOCKS; ++i) {
        if (g_Post->owned[i]) DeleteProgram(g_Post->blocks[i].program);
    }
    for (int32_t layer : {9, 10, 11}) CRenderLayerMgr::ReleaseTargets(layer);
    delete g_Post;
    g_Post = nullptr;
}

SPostEffect* Get() { return g_Post; }

void SetFocusTarget(float value) {
    if (!g_Post) return;
    g_Post->focusSet = 1;
    g_Post->focusTarget = value;
}

void ClearFocusTarget() {
    if (!g_Post) return;
    g_Post->focusSet = 0;
    g_Post->focusTarget = 0.0f;
}

// Describes a filter's passes for ChainUsable; the array must have room for three. Render draws
// from its own switch and does not read this table, so a change to a chain has to be made in both
// places. From filter 6 on, the last block is one above the filter number, because block 6 belongs
// to depth of field: filter 6 uses block 7, filter 7 block 8 and filter 8 block 9.
int32_t GetChain(int32_t filter, Pass* passes) {
    switch (filter) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6:
            passes[0] = Pass{11, -1, filter == 6 ? 7 : filter};
            return 1;
        case 4:
            passes[0] = Pass{10, -1, 4};
            passes[1] = Pass{11, 10, 5};
            return 2;
        case 5:
            passes[0] = Pass{9, -1, 12};
            passes[1] = Pass{10, 9, 13};
            // Source -1 is the sharp main picture. The blurred one from layer 10 is also needed
            // here, but as a stage texture, which a Pass does not record.
            passes[2] = Pass{11, -1, 6};
            return 3;
        case 7:
            passes[0] = Pass{11, -1, 8};
            return 1;
        case 8:
            passes[0] = Pass{9, -1, 16};
            passes[1] = Pass{10, 9, 17};
            passes[2] = Pass{11, -1, 9};
            return 3;
        default:
            return 0;
    }
}

void Render() {
    if (!g_Post) return;
    SPostEffect& p = *g_Post;
    // The passes select other layers, so the caller's current layer is remembered here and
    // selected again at the end.
    const int32_t before = CRenderLayerMgr::GetCurrentIndex();
    if (p.overlayLevel > 0.0f) OverlayPass();
    if (p.filterOn) {
        const bool usable = ChainUsable(p.filterIndex);
        const int32_t f = p.filterIndex;
        // The range test guards the flag array. An index outside 0 to 8 draws nothing and prints
        // nothing.
        if (!usable && f >= 0 && f < 9 && !g_ToldFailed[f]) {
            KoPrintError("[CPostEffect] filter %d has a program that did not load: it draws nothing\n", f);
            g_ToldFailed[f] = true;
        }
        if (usable) {
            int32_t bw = 0, bh = 0;
            BufferSize(&bw, &bh);
            SetWorkScreen(9, static_cast<float>(kWorkSize), static_cast<float>(kWorkSize));
            SetWorkScreen(10, static_cast<float>(kWorkSize), static_cast<float>(kWorkSize));
            SetWorkScreen(11, static_cast<float>(bw), static_cast<float>(bh));
            // This frame's main picture: the buffer layer 4 renders into next.
            XgTextureSurface* source = CRenderLayerMgr::GetNextMainColor();
            XgTextureSurface* depth = CRenderLayerMgr::GetDepthTarget(RENDER_LAYER_MAIN);
            switch (f) {
                case 0:
                case 1:
                case 2:
                case 3:
                case 6:
                    DrawPass(11, source, f == 6 ? 7 : f, p.quadB, nullptr, nullptr, -1);
                    break;
                case 4:
                    // The horizontal blur goes into the 256 by 256 layer 10, then the vertical one
                    // reads that result and stretches it over the full-size layer 11.
                    DrawPass(10, source, 4, p.quadA, nullptr, nullptr, -1);
                    DrawPass(11, CRenderLayerMgr::GetColorTarget(10), 5, p.quadB, nullptr, nullptr, -1);
                    break;
                case 5:
                    DrawPass(9, source, 12, p.quadA, nullptr, nullptr, -1);
                    DrawPass(10, CRenderLayerMgr::GetColorTarget(9), 13, p.quadA, nullptr, nullptr, -1);
                    // Combines the sharp picture, its depth and the blurred copy. The two Gauss
                    // passes above must come first, because this one reads layer 10.
                    DrawPass(11, source, 6, p.quadB, depth, CRenderLayerMgr::GetColorTarget(10), 4);
                    break;
                case 7:
                    xggldPrimSetDepthFunc(GL_LEQUAL);
                    // The same depth texture serves both GameDepth and GameDepth2.
                    DrawPass(11, source, 8, p.quadB, depth, depth, 4);
                    break;
                case 8:
                    DrawPass(9, source, 16, p.quadA, nullptr, nullptr, -1);
                    DrawPass(10, CRenderLayerMgr::GetColorTarget(9), 17, p.quadA, nullptr, nullptr, -1);
                    DrawPass(11, source, 9, p.quadB, depth, CRenderLayerMgr::GetColorTarget(10), -1);
                    break;
                default:
                    break;
            }
        }
    }
    // Recorded on each call, with or without a filter, so the output goes back to layer 4 once a
    // filter is switched off.
    p.outputLayer = ComputeOutputLayer();
    CRenderLayerMgr::Select(before);
}

void Enable() {
    if (g_Post) g_Post->filterOn = 1;
}
void Disable() {
    if (g_Post) g_Post->filterOn = 0;
}

// A negative index switches the filter off but keeps the stored one, which Enable then brings
// back. Other values are stored unchecked; an unknown one has no chain, so nothing is drawn and
// the output stays on layer 4.
void SetFilter(int32_t index) {
    if (!g_Post) return;
    if (index < 0) {
        g_Post->filterOn = 0;
        return;
    }
    g_Post->filterOn = 1;
    g_Post->filterIndex = index;
}

// Selects monochrome and sets the first rate only: from when there is at least one frame to fade
// over, otherwise to at once. The steps in between have to come through SetMonochromeRate.
void StartMonochromeFade(float from, float to, int32_t frames) {
    if (!g_Post) return;
    SetFilter(0);
    g_Post->blocks[0].floatValues[0] = frames >= 1 ? from : to;
}

void SetMonochromeRate(float rate) {
    if (g_Post) g_Post->blocks[0].floatValues[0] = rate;
}

void SetSepia(float rate, float r, float g, float b) {
    if (!g_Post) return;
    float* v = g_Post->blocks[1].floatValues;
    v[0] = rate;
    v[1] = r;
    v[2] = g;
    v[3] = b;
}

void SetSolarization(float r, float g, float b) {
    if (!g_Post) return;
    float* v = g_Post->blocks[2].floatValues;
    v[0] = r;
    v[1] = g;
    v[2] = b;
}

void SetPosterization(float divs) {
    if (g_Post) g_Post->blocks[3].floatValues[0] = divs;
}

void SetEdge(float r, float g, float b, float threshold) {
    if (!g_Post) return;
    // Slots 4 and 5 of this block hold the width and height from SetDefaults and are left alone.
    float* v = g_Post->blocks[8].floatValues;
    v[0] = r;
    v[1] = g;
    v[2] = b;
    v[3] = threshold;
}

// sigma goes into the weights of blocks 16 and 17, the blur passes of filter 8, and the other
// fields into the slots of block 9 in the order of its uniform names.
void SetBlurParam(const SPostRadialBlur* record) {
    if (!g_Post || !record) return;
    SetWeights(16, 17, record->sigma, 1.0f);
    float* v = g_Post->blocks[9].floatValues;
    v[0] = record->x;
    v[1] = record->y;
    v[2] = record->r;
    v[3] = record->focus;
    v[4] = record->r2;
    v[5] = record->flat;
    v[6] = record->focus2;
    float w = 0.0f, h = 0.0f;
    MainScreenSize(&w, &h);
    // The aspect comes from the main screen and not from the record, 1.78 for 1280 by 720. It is
    // taken at the time of the call, so a later change of size needs another call.
    v[7] = w / h;
}

void SetBlurWeights(const SPostBlur* record) {
    if (record) SetWeights(4, 5, record->sigma, record->intensity);
}

// Puts the four distances in ascending order, then converts them to depth-buffer values for block
// 6. The caller's record is corrected even when no state exists, since the state is tested after
// the correction.
void SetDepthOfField(SPostDepthOfField* record) {
    if (!record) return;
    float* d = record->d;
    d[0] = std::fmax(d[0], 1.0f);
    // Each distance is checked against the one already corrected before it: {5, 3, 200, 100}
    // becomes {5, 5.01, 200, 200.01}. Equal neighbours stay equal, which the slopes below allow
    // for.
    if (d[1] < d[0]) d[1] = d[0] + 0.01f;
    if (d[2] < d[1]) d[2] = d[1] + 0.01f;
    if (d[3] < d[2]) d[3] = d[2] + 0.01f;
    if (!g_Post) return;
    SetWeights(12, 13, record->sigma, 1.0f);
    // Planes used when the main layer has no camera.
    float n = 1.0f, f = 10000.0f;
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    if (env && env->camera) {
        n = xgCameraGetNear(env->camera);
        f = xgCameraGetFar(env->camera);
    }
    if (std::fabs(f - n) < 1e-7f) f += 1e-7f;
    const float z1 = DepthOf(d[0], n, f), z2 = DepthOf(d[1], n, f);
    const float z3 = DepthOf(d[2], n, f), z4 = DepthOf(d[3], n, f);
    float* v = g_Post->blocks[6].floatValues;
    v[0] = z2;
    v[1] = z3;
    // Slots 2 and 3 hold the reciprocal of each ramp's depth range. With near 1 and far 10000,
    // distances 1, 50, 200 and 1000 give depths of about 0, 0.9801, 0.9951 and 0.9991, so the
    // slopes are about 1.02 and 250. A ramp with no width gets 1.0e24, in effect a hard step, and
    // no division by zero.
    v[2] = z2 > z1 ? 1.0f / (z2 - z1) : 1.0e24f;
    v[3] = z3 < z4 ? 1.0f / (z4 - z3) : 1.0e24f;
}

void SetGlareParam(const SPostGlare* record) {
    if (!g_Post || !record) return;
    SetWeights(14, 15, record->sigma, record->intensity);
    g_Post->blocks[10].floatValues[0] = record->threshold;
}

void SetGaussWeights(int32_t blockA, int32_t blockB, const SPostBlur* record) {
    if (record) SetWeights(blockA, blockB, record->sigma, record->intensity);
}

void SetOverlayLevel(float level) {
    if (g_Post) g_Post->overlayLevel = level;
}
void ClearOverlayLevel() {
    if (g_Post) g_Post->overlayLevel = 0.0f;
}

bool IsActive() { return g_Post && g_Post->filterOn; }

// The layer recorded by the last Render. After a filter change it can differ from
// ComputeOutputLayer, which judges the present state, until Render runs again.
int32_t GetOutputLayer() { return g_Post ? g_Post->outputLayer : RENDER_LAYER_MAIN; }

int32_t ComputeOutputLayer() {
    if (!g_Post || !g_Post->filterOn || !ChainUsable(g_Post->filterIndex)) return RENDER_LAYER_MAIN;
    return POST_EFFECT_OUTPUT_LAYER;
}

// The pointer leads into the state itself, so writes through it take effect directly and it must
// not be kept past Destroy.
XgPrimParams* GetProgram(int32_t i) {
    return g_Post && i >= 0 && i < POST_EFFECT_BLOCKS ? &g_Post->blocks[i] : nullptr;
}

// Samples a Gauss curve at 0.5, 1.5 and so on to 7.5, then scales the eight weights to a sum of k
// / 2, so that both mirrored sides together give k. For sigma 2 and k 1 the weights start at about
// 0.193 and 0.151 and fall to about 0.0002.
void ComputeGaussWeights(float* weights, float sigma, float k) {
    for (int32_t i = 0; i < 8; ++i) weights[i] = 0.0f;
    // Written as a negation so that a not-a-number sigma also leaves the weights at 0.
    if (!(sigma > 1e-4f)) return;
    double w[8];
    double sum = 0.0;
    for (int32_t i = 0; i < 8; ++i) {
        const double x = i + 0.5;
        w[i] = std::exp(-(x * x) / (2.0 * double(sigma) * double(sigma)));
        sum += w[i];
    }
    // A small sigma above the limit can still make each exponential underflow to 0, as 0.001 does.
    // The weights then stay 0 and the division by the sum is avoided.
    if (!(sum > 0.0)) return;
    const double scale = double(k) / (2.0 * sum);
    for (int32_t i = 0; i < 8; ++i) weights[i] = static_cast<float>(w[i] * scale);
}

// Perspective depth from 0 at the near plane to 1 at the far plane. It is far from linear: with
// near 1 and far 10000, distance 50 already gives about 0.98. z must not be 0 and n must differ
// from f.
float DepthOf(float z, float n, float f) { return f * (z - n) / (z * (f - n)); }

}  // namespace CPostEffect
