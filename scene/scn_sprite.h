#pragma once

#include <cstdint>

class ScnDataHolder;

// Immediate sprite drawing: one library-wide sprite state (kind, texture,
// blend type, draw flags) and the drawers that the primitive node, the
// model object node and the effect runtime use. Every user brackets its
// drawing with scnSpriteBegin and scnSpriteEnd; a drawer that changes GL
// state behind the sprite state's back calls scnSpriteInvalidate, so that
// the next begin applies everything again.
//
// Records are little-endian 32-bit fields; colours are packed 0xRRGGBBAA
// (red in the top byte). Screen-space drawers take pixels of the current
// scene's viewport (y down) and place each vertex at eye depth -1 so that
// it lands on that pixel. Every drawer needs a current scene; the 3D
// drawers and the billboards draw nothing in the scene's shadow pass or
// while its sprite suppression is set.
//
// Main thread only, with the GL context current.

struct ScnStripVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ScnStripVertex) == 24);

struct ScnBillboard {
    float x, y, z;
    uint32_t color;
    float width, height;
    float uA, vA, uB, vB;
    int32_t angle;  // 65536 units a turn
    uint32_t textureWord;
};
static_assert(sizeof(ScnBillboard) == 48);

struct ScnLitBillboard {
    ScnBillboard sprite;
    int32_t tilt;
};
static_assert(sizeof(ScnLitBillboard) == 52);

// Sprite kinds: 0 and 1 unlit 3D (vertex format 4), 10 lit 3D (format 3),
// 2 textured 2D, 6 untextured 2D, 11 none.
enum : int32_t {
    SCN_SPRITE_3D = 0,
    SCN_SPRITE_BILLBOARD = 1,
    SCN_SPRITE_SCREEN = 2,
    SCN_SPRITE_SCREEN_UNTEXTURED = 6,
    SCN_SPRITE_LIT = 10,
    SCN_SPRITE_NONE = 11,
};

// Draw flags of scnSpriteBegin.
enum : uint32_t {
    SCN_SPRITE_NO_ALPHA_WRITE = 0x4,
    SCN_SPRITE_NO_DEPTH_WRITE = 0x10,
    SCN_SPRITE_NO_DEPTH_TEST = 0x40,
};

struct ScnSpriteState {
    int32_t kind;
    int32_t dirty;
    int32_t stale;
    uint32_t flags;
    int32_t savedFog;
    ScnDataHolder* texture;
    int32_t textureIndex;
    int32_t blendType;
};
// The state as it stands (for tests and diagnostics).
const ScnSpriteState& scnSpriteGetState();

// Stores the kind and marks the state dirty when it differs.
void scnSpriteSetKind(int32_t kind);
// Stores the type and marks dirty when it differs; 4 selects additive, 5
// reverse-subtract, 3 normal primitive blending; other types are stored only.
void scnSpriteSetBlendType(int32_t type);
// Stores both and marks dirty when either differs; with a texture holder
// that has a texture list, selects texture index of it (modulate, repeat).
void scnSpriteSetTexture(ScnDataHolder* holder, int32_t index);
// Applies the kind's set-up (always), then the flags' GL changes.
void scnSpriteBegin(uint32_t flags);
// Undoes the flags' changes, kind 11, fog flag restored.
void scnSpriteEnd();
// Re-selects the texture and blend type and applies the kind's set-up.
void scnSpriteRestore();
// Texture index -1, not dirty, flags 0, no texture holder, blend type 0.
void scnSpriteReset();
void scnSetAlphaWrite(bool on);
// How many times a kind's set-up ran (tests count re-applies).
uint32_t scnSpriteSetupCount();

// One triangle strip in 3D under the scene matrix x model (model may be
// null), normal (0, 0, 1).
void scnDrawStrip(const ScnStripVertex* vertices, int32_t count, const float* model);
// total / perStrip strips of perStrip vertices.
void scnDrawStrips(const ScnStripVertex* vertices, int32_t total, int32_t perStrip, const float* model);
void scnDrawBillboards(const ScnBillboard* sprites, int32_t count, const float* model);
void scnDrawLitBillboards(const ScnLitBillboard* sprites, int32_t count, const float* model);
// Screen space; count 4 is a quad rebuilt around its centre (scaled by the
// model matrix's axis lengths, moved by its translation).
void scnDrawScreenStrip(const ScnStripVertex* vertices, int32_t count, const float* model);
void scnDrawScreenQuads(const ScnStripVertex* vertices, int32_t count, int32_t perQuad, const float* model);
void scnDrawScreenStripUntextured(const ScnStripVertex* vertices, int32_t count, const float* model);
void scnDrawLineList(const float* vertices, uint32_t color, int32_t count, const float* model);

// The eye-space point at depth -1 that lands on screen pixel (x, y) of the
// current scene's viewport under its projection; false without a scene.
bool scnScreenToEye(float x, float y, float* out);
