/*
 * Keeps numbered light sets and binds them to render layers. A set holds blocks of plain values
 * and, where CreateSet made them, the light objects built from those values. Setters write a block
 * and its light together, while Update rebuilds the lights from the blocks, so a direct edit of a
 * block shows after Update. ApplyToLayer puts the enabled lights into the layer's env; for set 0
 * it first recomputes them for the given point when the light mode is 1, 2 or 3. That result lasts
 * until the next Update, so Update has to come first.
 */
#include "game/render/light_mgr.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/flow/stage_env.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "graphics/xg_env.h"
#include "graphics/xg_light.h"
#include "graphics/xg_vector.h"

namespace {

struct Manager {
    SLightSet sets[LIGHT_SET_COUNT];
    int32_t mode = 0;
};

Manager* g_Lights = nullptr;
bool g_BadSetReported = false;
bool g_BadBlockReported = false;

// GetPreset checks against the literal counts 5 and 3, and ZonePreset picks the indices, so a new
// row in either table needs changes in both.
const SLightPreset kMode2Presets[5] = {
    {{0.15f, 0.2f, 0.2f}, {0.75f, 1.0f, 0.9f}, {0.25f, 0.3f, 0.3f}},
    {{0.05f, 0.1f, 0.1f}, {0.85f, 0.9f, 0.8f}, {0.05f, 0.1f, 0.1f}},
    {{0.15f, 0.2f, 0.2f}, {1.25f, 1.0f, 0.9f}, {0.25f, 0.3f, 0.3f}},
    {{0.15f, 0.2f, 0.2f}, {1.25f, 1.5f, 0.9f}, {0.25f, 0.3f, 0.3f}},
    {{0.15f, 0.2f, 0.2f}, {0.75f, 1.5f, 0.9f}, {0.25f, 0.3f, 0.3f}},
};
const SLightPreset kMode3Presets[3] = {
    {{0.1f, 0.1f, 0.1f}, {0.9f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}},
    {{0.1f, 0.1f, 0.1f}, {0.5f, 1.0f, 0.7f}, {0.5f, 0.6f, 0.7f}},
    {{0.25f, 0.2f, 0.1f}, {1.0f, 0.8f, 0.4f}, {0.6f, 0.5f, 0.4f}},
};

SLightSet* Set(int32_t s) {
    if (!g_Lights) return nullptr;
    if (s < 0 || s >= LIGHT_SET_COUNT) {
        if (!g_BadSetReported) {
            g_BadSetReported = true;
            KoPrintError("[CLightMgr] light set %d refused: sets are 0 to 10\n", s);
        }
        return nullptr;
    }
    return &g_Lights->sets[s];
}

// Set is asked first, so with both numbers bad the message names the set.
SLightBlock* Block(int32_t s, int32_t b) {
    SLightSet* set = Set(s);
    if (!set) return nullptr;
    if (b < 0 || b >= LIGHT_BLOCK_COUNT) {
        if (!g_BadBlockReported) {
            g_BadBlockReported = true;
            KoPrintError("[CLightMgr] light block %d refused: blocks are 0 to 4\n", b);
        }
        return nullptr;
    }
    return &set->blocks[b];
}

// The scale dims the colour only; the fourth component stays 1.
void Color4(float* out, const float* rgb, float scale = 1.0f) {
    out[0] = rgb[0] * scale;
    out[1] = rgb[1] * scale;
    out[2] = rgb[2] * scale;
    out[3] = 1.0f;
}

// A null light is skipped here and in the two functions below, which lets Update run over sets
// whose lights were never created.
void MakeDirectional(XgLight* light, const float* direction, const float* rgb, float scale = 1.0f) {
    if (!light) return;
    // The fourth component is 0 for a direction and 1 for the position in MakePoint.
    const xgVec3 d{direction[0], direction[1], direction[2], 0.0f};
    float c[4];
    Color4(c, rgb, scale);
    xgLightSetDirectional(light, &d, c);
}

void MakePoint(XgLight* light, const SLightBlock& b) {
    if (!light) return;
    const xgVec3 p{b.vector[0], b.vector[1], b.vector[2], 1.0f};
    float c[4];
    Color4(c, b.color);
    xgLightSetPoint(light, &p, c, b.inner, b.outer);
}

void MakeAmbient(XgLight* light, const float* rgb) {
    if (!light) return;
    float c[4];
    Color4(c, rgb);
    xgLightSetAmbient(light, c);
}

void ReleaseHandles(SLightSet* set) {
    for (XgLight*& h : set->handles) {
        if (h) RenderReleaseHandle(h);
        // The loop variable refers to the set's own pointer, so clearing it prevents a second
        // release at the next Reset.
        h = nullptr;
    }
}

void SetDefaults(SLightSet* set) {
    for (int32_t b = 0; b < LIGHT_BLOCK_COUNT; ++b) {
        SLightBlock& block = set->blocks[b];
        block = SLightBlock{0, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f};
        // The directional blocks start with the vector (0, 1, 0), because a zero vector has no
        // direction.
        if (b == 1 || b == 2) block.vector[1] = 1.0f;
        if (b == 3) {
            block.inner = 1.0f;
            block.outer = 1000.0f;
        }
        // The backup gets the defaults as well, so RestoreLight has something valid even before
        // the first SaveLight.
        set->backups[b] = block;
    }
    // ApplyToLayer writes this value as the level-of-detail bias of the current env.
    set->extraParam = -2.0f;
}

// Mode 1: a lamp at (0, 44, 180) whose light falls off linearly to none at
// 250 units.
void RecomputeLamp(SLightSet* set, float x, float y, float z) {
    const float v[3] = {0.0f - x, 44.0f - y, 180.0f - z};
    const float d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // This close to the lamp the division below has no useful direction, so the light keeps what
    // it had.
    if (!(d > 0.01f)) return;
    SLightBlock& light0 = set->blocks[1];
    for (int i = 0; i < 3; ++i) light0.vector[i] = v[i] / d;
    // At (0, 44, 55) the lamp is 125 units away: the direction is (0, 0, 1) and the scale 0.5.
    // Beyond 250 units the maximum holds it at 0. The scale goes to the light and not into the
    // block's colour, so repeated calls do not darken it further.
    const float scale = std::fmax(0.0f, 1.0f - d / 250.0f);
    MakeDirectional(set->handles[1], light0.vector, light0.color, scale);
}

// Modes 2 and 3: the preset of the background's light zone at the point.
void RecomputeZone(SLightSet* set, int32_t mode, float x, float y, float z) {
    const xgVec3 point{x, y, z, 1.0f};
    const SLightPreset* preset = CLightMgr::GetPreset(mode, CLightMgr::ZonePreset(mode, CBgCtrl::GetLightZone(&point)));
    if (!preset) return;
    MakeAmbient(set->handles[0], preset->ambient);
    MakeDirectional(set->handles[1], set->blocks[1].vector, preset->light0);
    MakeDirectional(set->handles[2], set->blocks[1].vector, preset->light1);
}

}  // namespace

namespace CLightMgr {

int32_t Create() {
    if (g_Lights) return 1;
    g_Lights = new Manager;
    // The handles must be null before Reset, which releases each one that is not.
    for (SLightSet& set : g_Lights->sets) set = SLightSet{};
    Reset();
    g_Lights->mode = 0;
    return 1;
}

int32_t Destroy() {
    if (!g_Lights) return 0;
    // Reset is called for its release of the lights, since the delete below frees only the table.
    Reset();
    delete g_Lights;
    g_Lights = nullptr;
    return 1;
}

bool Exists() { return g_Lights != nullptr; }

// Releases the lights as well as restoring the values, so CreateSet is needed again before
// SetDirectional or SetPoint will accept a slot. The light mode is left alone.
void Reset() {
    if (!g_Lights) return;
    for (SLightSet& set : g_Lights->sets) {
        ReleaseHandles(&set);
        SetDefaults(&set);
    }
}

// Adds what is absent and keeps lights that exist, so a repeated call is harmless and a smaller
// count removes nothing. A set gets at most two directional lights and one point light: counts of
// 5 and 3 still make handles 1, 2 and 3. A new light has no values from its block until a setter
// or Update writes them.
int32_t CreateSet(int32_t s, int32_t directionalCount, int32_t pointCount) {
    SLightSet* set = Set(s);
    if (!set) return 0;
    auto make = [](XgLight*& h) {
        if (!h) h = new XgLight;
    };
    make(set->handles[0]);
    if (directionalCount >= 1) make(set->handles[1]);
    if (directionalCount >= 2) make(set->handles[2]);
    if (pointCount > 0) make(set->handles[3]);
    return 1;
}

// Checks the range itself instead of calling Set, so a bad number gives null without a message.
SLightSet* GetSet(int32_t s) {
    if (!g_Lights || s < 0 || s >= LIGHT_SET_COUNT) return nullptr;
    return &g_Lights->sets[s];
}

// Only the flag changes; the layer follows at the next ApplyToLayer.
int32_t Enable(int32_t s, int32_t b) {
    SLightBlock* block = Block(s, b);
    if (!block) return 0;
    block->enabled = 1;
    return 1;
}

int32_t Disable(int32_t s, int32_t b) {
    SLightBlock* block = Block(s, b);
    if (!block) return 0;
    block->enabled = 0;
    return 1;
}

// The colour is stored even when the set has no ambient light yet, unlike SetDirectional and
// SetPoint, which refuse a slot without a light and store nothing.
int32_t SetAmbient(int32_t s, float r, float g, float b) {
    SLightSet* set = Set(s);
    if (!set) return 0;
    SLightBlock& block = set->blocks[0];
    block.color[0] = r;
    block.color[1] = g;
    block.color[2] = b;
    MakeAmbient(set->handles[0], block.color);
    return 1;
}

// One negative component is enough to keep the block's present colour, while the direction is
// still taken. A caller can thus turn a light without knowing its colour by passing -1 for red.
int32_t SetDirectional(int32_t s, int32_t slot, float r, float g, float b, float dx, float dy, float dz) {
    SLightBlock* block = Block(s, slot);
    if (!block || slot < 1) return 0;
    XgLight* handle = g_Lights->sets[s].handles[slot];
    if (!handle) return 0;
    // !(x >= 0) also catches not-a-number.
    if (r >= 0.0f && g >= 0.0f && b >= 0.0f) {
        block->color[0] = r;
        block->color[1] = g;
        block->color[2] = b;
    }
    block->vector[0] = dx;
    block->vector[1] = dy;
    block->vector[2] = dz;
    MakeDirectional(handle, block->vector, block->color);
    return 1;
}

int32_t SetPoint(int32_t s, int32_t slot, float r, float g, float b, float x, float y, float z, float inner,
                 float outer) {
    SLightBlock* block = Block(s, slot);
    if (!block || slot < 1) return 0;
    XgLight* handle = g_Lights->sets[s].handles[slot];
    if (!handle) return 0;
    block->color[0] = r;
    block->color[1] = g;
    block->color[2] = b;
    block->vector[0] = x;
    block->vector[1] = y;
    block->vector[2] = z;
    block->inner = inner;
    block->outer = outer;
    MakePoint(handle, *block);
    return 1;
}

// There is one backup per block, so a second save replaces the first. The enabled flag is saved
// with the rest.
int32_t SaveLight(int32_t s, int32_t b) {
    SLightBlock* block = Block(s, b);
    if (!block) return 0;
    g_Lights->sets[s].backups[b] = *block;
    return 1;
}

// Only the block is restored; its light follows at the next Update.
int32_t RestoreLight(int32_t s, int32_t b) {
    SLightBlock* block = Block(s, b);
    if (!block) return 0;
    *block = g_Lights->sets[s].backups[b];
    return 1;
}

int32_t CopySet(int32_t destination, int32_t source) {
    SLightSet* to = Set(destination);
    SLightSet* from = Set(source);
    if (!to || !from) return 0;
    // Backups, light objects and extraParam of the destination stay its own, and its lights take
    // the copied values at the next Update.
    for (int32_t b = 0; b < LIGHT_BLOCK_COUNT; ++b) to->blocks[b] = from->blocks[b];
    return 1;
}

void Update() {
    if (!g_Lights) return;
    for (SLightSet& set : g_Lights->sets) {
        MakeAmbient(set.handles[0], set.blocks[0].color);
        MakeDirectional(set.handles[1], set.blocks[1].vector, set.blocks[1].color);
        MakeDirectional(set.handles[2], set.blocks[2].vector, set.blocks[2].color);
        MakePoint(set.handles[3], set.blocks[3]);
    }
}

int32_t ApplyToLayer(int32_t layer, int32_t s, float x, float y, float z) {
    SLightSet* set = Set(s);
    if (!set) return 0;
    // Without render layers (no current env) there is nothing to bind to.
    XgEnv* current = CRenderLayerMgr::GetEnv(-1);
    if (XgAttr* attr = current ? xgEnvEditAttr(current) : nullptr) attr->lodBias = set->extraParam;
    if (s == 0) {
        if (g_Lights->mode == 1)
            RecomputeLamp(set, x, y, z);
        else if (g_Lights->mode == 2 || g_Lights->mode == 3)
            RecomputeZone(set, g_Lights->mode, x, y, z);
    }
    XgEnv* env = CRenderLayerMgr::GetEnv(layer);
    XgLightSet* lights = env ? xgEnvEditLights(env) : nullptr;
    // The result tells only whether the set was valid, so a layer without an env still gives 1.
    if (!lights) return 1;
    // A disabled block or an absent light binds null, which clears whatever an earlier set left in
    // that place.
    xgLightSetSetAmbient(lights, set->blocks[0].enabled ? set->handles[0] : nullptr);
    for (int32_t i = 0; i < 4; ++i) {
        // Env slot i takes block i + 1, because block 0 is the ambient light bound above.
        xgLightSetSetSlot(lights, i, set->blocks[i + 1].enabled ? set->handles[i + 1] : nullptr);
    }
    return 1;
}

void SetLightMode(int32_t mode) {
    if (g_Lights) g_Lights->mode = mode;
}

int32_t GetLightMode() { return g_Lights ? g_Lights->mode : 0; }

// Maps a background light zone to a row of the mode's preset table. In mode 2 zone 6 gives row 1,
// and zones without a case share row 0; in mode 3 they share row 1. Other modes give -1, for which
// GetPreset returns null and RecomputeZone leaves the lights alone.
int32_t ZonePreset(int32_t mode, int32_t zone) {
    if (mode == 2) {
        switch (zone) {
            case 6:
                return 1;
            case 3:
                return 2;
            case 4:
                return 3;
            case 5:
                return 4;
            default:
                return 0;
        }
    }
    if (mode == 3) {
        if (zone == 0 || zone == 3) return 0;
        if (zone == 2) return 2;
        return 1;
    }
    return -1;
}

const SLightPreset* GetPreset(int32_t mode, int32_t preset) {
    if (mode == 2 && preset >= 0 && preset < 5) return &kMode2Presets[preset];
    if (mode == 3 && preset >= 0 && preset < 3) return &kMode3Presets[preset];
    return nullptr;
}

}  // namespace CLightMgr

// The same index goes to the stage light and the stage fog. Each is looked up separately, so one
// can work without the other.
void ApplyStageLighting(int32_t layer, int32_t index, float x, float y, float z) {
    // Stage play is where the play root installed its stage light and fog
    // task; outside it this does nothing.
    if (CStageLight* light = PlayRootGetStageLight()) light->ApplyToLayer(layer, index, x, y, z);
    if (TStageEnv* fog = PlayRootGetStageEnv()) fog->SetFog(layer, index);
}
