#pragma once

#include <cstdint>

#include "framework/ko_object.h"
#include "graphics/xg_light_set.h"
#include "graphics/scn_node.h"

// Render contexts ("HENV"). An env collects what a frame draws: camera,
// screen, a 64-deep matrix stack, the current render-attribute block, light
// set and uniform list, and a fixed array of draw entries. Game code makes
// an env current (xgCurrentEnv), edits its state and queues entries; the
// render functions draw all entries at once through the draw list; the
// frame end (xgEnvResetAll) forgets the entries and keeps the state.
//
// Copy-on-write: each entry points to the attribute block, light set and
// uniform list current when it was queued, and marks them shared. A change
// goes through xgEnvUnshareAttr (Lights, Uniforms) first, which copies a
// shared block into the frame area, so queued entries keep what they had.
// When the frame area is full the unshare fails (returns 0) and the block
// stays shared: the caller must not write it (the setters here refuse).
//
// Main thread only; the env list, xgCurrentEnv and xgDrawingEnv are plain
// globals.

class XgCamera;
class XgScreen;
class XgTexture;
class XgTextureSurface;
class XgTextureUnit;
struct XgTextureProjector;
class HyFBOFrameBuffer;
class XgPbufferContext;
class XgMatrixArray;
class ScnScene;
class XgEnv;
struct XgDrawEntry;
struct xgMatrix;
struct xgVec3;

// Render-attribute block. Defaults are those of xgAttrInit.
struct XgAttr {
    float color[3];            // override colour
    float alpha;               // override alpha
    uint32_t samplerA;         // 0
    uint32_t samplerB;         // 0
    uint32_t flags;            // 0; bits below
    uint32_t words[2];         // 0, no reader
    float lineWidth;           // 0.5
    int32_t word;              // -1: the colour of line shapes and lists (ARGB)
    float fog[4];              // -65536.0, -1.0, 0.0, 0.0
    uint32_t fogColor;         // 0xFFFFFFFF, 0xRRGGBB in the low 24 bits
    float floats[2];           // 0.5, 1.0, no reader
    uint32_t stateWord;        // 0
    float lodBias;             // 0.0
    uint32_t optionWord;       // 0; the low 7 bits go to the render state
    uint16_t priority;         // 127; first sort key
    uint8_t depthWriteOff[3];  // 0, 0, 1: first pass, middle kind, second pass
    uint8_t depthTestOn[3];    // 1, 1, 1
    uint8_t byte;
    uint8_t alphaWriteOff;  // 0
    uint8_t bytes[2];
    float polygonOffsetFactor;  // 0.0
    float polygonOffsetUnits;   // 0.0
    uint8_t blendMode;          // 3: 4 additive, 5 reverse subtract, else alpha
    uint8_t primitiveMode;      // 7
    uint8_t bytes2[2];
    // Stencil codes, handed to the render state unchanged (it gives them
    // their GL meaning).
    int32_t stencilFunc;  // 7
    int32_t stencilOp;    // 0
    int32_t stencilRef;   // 0
    int32_t stencilMask;  // 255
};

// Attribute flag bits.
enum : uint32_t {
    XG_ATTR_DIFFUSE_OVERRIDE = 1u << 0,
    XG_ATTR_DIFFUSE_OVERRIDE2 = 1u << 1,
    XG_ATTR_BLEND_OVERRIDE = 1u << 2,
    XG_ATTR_ALPHA_OVERRIDE = 1u << 3,
    XG_ATTR_DRAW_FLAG_80 = 1u << 4,
    XG_ATTR_AMBIENT_BLACK = 1u << 5,
    XG_ATTR_FOG = 1u << 6,
    XG_ATTR_KEEP_TRANSLATION = 1u << 8,
    XG_ATTR_KEEP_ROTATION = 1u << 9,
    XG_ATTR_VIEW_SPACE = 1u << 11,
    XG_ATTR_FACE_VIEW_Y = 1u << 12,
    XG_ATTR_FACE_VIEW_X = 1u << 13,
    XG_ATTR_FACE_VIEW = 1u << 14,
    XG_ATTR_DRAW_FLAG_400 = 1u << 15,
    XG_ATTR_NO_CULL = 1u << 16,
    XG_ATTR_PROJECTOR0 = 1u << 17,  // to 20: projectors 0 to 3
    XG_ATTR_SAMPLER_BITS = 1u << 21,
    XG_ATTR_DRAW_FLAG_A31 = 1u << 22,
    XG_ATTR_NO_FRAGMENT_LIGHTS = 1u << 23,
    XG_ATTR_DRAW_FLAG_20 = 1u << 24,
    XG_ATTR_FIRST_PASS_ONLY = 1u << 25,
    XG_ATTR_FIRST_PASS_ONLY2 = 1u << 27,
    XG_ATTR_AMBIENT_OVERRIDE = 1u << 28,
    XG_ATTR_AMBIENT_OVERRIDE2 = 1u << 29,
};

// One user shader constant: kind 1 a point, 2 a direction, 3 and 7 the
// first of four slots holding a matrix's columns, others passed as given.
struct XgUniformSlot {
    uint32_t kind;
    float value[4];
};

// Saved block pointers of an attribute or light stack; the last block of
// the chain is the top.
constexpr int32_t XG_ENV_STACK_BLOCK_SLOTS = 30;
struct XgEnvStackBlock {
    XgEnvStackBlock* next;
    int32_t count;
    void* saved[XG_ENV_STACK_BLOCK_SLOTS];
};

// Draw-entry callback: (entry, drawing env, pass 1 or 2).
using XgDrawEntryCallback = int32_t (*)(XgDrawEntry* entry, XgEnv* env, int32_t pass);

// Entry types.
enum : int32_t {
    XG_ENTRY_OBJECT = 1,  // the env's object entry type by default
    XG_ENTRY_PRIM = 4,
    XG_ENTRY_EFFECT = 5,
};

// One queued draw of an env, a scene node of the draw list.
struct XgDrawEntry : public ScnNode {
    XgDrawEntry();
    ~XgDrawEntry() override;

    int32_t Attach(ScnDataHolder* holder) override;  // 0
    // The distance from the camera's eye to the entry's world position
    // (0 without camera).
    float GetCameraDistance(const ScnCamera* camera) override;
    // The sort depth: see xgDrawEntryViewDepth.
    float GetViewDepth(const ScnCamera* camera) override;
    // Calls the callback, when set, with the drawing env.
    void Draw(int32_t pass) override;

    // World matrix W (first 16 floats of the slot) and model-view matrix WV
    // (the next 16, valid after xgDrawEntryCalcViewMatrix).
    float* World() const { return matrixSlot; }
    float* ModelView() const { return matrixSlot + 16; }

    uint32_t attrFlags = 0;
    int32_t type = 0;
    int32_t priority = 0;
    int32_t passA = 0;
    int32_t passB = 0;
    float* matrixSlot = nullptr;
    XgDrawEntryCallback callback = nullptr;
    void* callbackData = nullptr;
    XgAttr* attr = nullptr;
    XgLightSet* lights = nullptr;
    XgUniformSlot* uniforms = nullptr;
};

constexpr int32_t XG_ENV_MATRIX_STACK_DEPTH = 64;
constexpr int32_t XG_ENV_TEXTURE_SLOTS = 8;
constexpr int32_t XG_ENV_PROJECTORS = 4;

class XgEnv : public KoObject {
public:
    // Makes the env with room for capacity entries and links it at the head
    // of the env list. A failed allocation reports error 87, sets status
    // bit 30 and leaves no buffers.
    explicit XgEnv(int32_t capacity);
    ~XgEnv() override;

    XgEnv* previous = nullptr;
    XgEnv* next = nullptr;
    XgTexture* textureHandle = nullptr;
    XgTextureUnit* textureUnit = nullptr;
    XgCamera* camera = nullptr;
    XgScreen* screen = nullptr;
    const float* projectionOverride = nullptr;
    XgTextureUnit* textureSlots[XG_ENV_TEXTURE_SLOTS] = {};
    int32_t textureSelector = 1;
    float viewMatrix[16];
    XgAttr baseAttr;
    XgAttr* attr = nullptr;
    int32_t attrShared = 0;
    const XgAttr* lastAttr = nullptr;
    XgLightSet baseLights;
    XgLightSet* lights = nullptr;
    int32_t lightsShared = 0;
    const XgLightSet* lastLights = nullptr;
    int32_t lastLightMask = 0x3FF;
    XgUniformSlot* baseUniforms = nullptr;
    XgUniformSlot* uniforms = nullptr;
    int32_t uniformsShared = 0;
    int32_t uniformCount = 0;
    const XgUniformSlot* lastUniforms = nullptr;
    XgMatrixArray* matrixStack = nullptr;
    XgEnvStackBlock* attrStack = nullptr;
    XgEnvStackBlock* lightStack = nullptr;
    XgDrawEntry* entries = nullptr;
    void* matrixBlock = nullptr;
    int32_t capacity = 0;
    float* matrixSlots = nullptr;
    int32_t entryCount = 0;
    XgTextureSurface* targetSurface = nullptr;
    XgTextureSurface* targetSecond = nullptr;
    int32_t targetFlag = 0;
    unsigned long pbuffer = 0;       // GLXPbuffer
    void* pbufferContext = nullptr;  // GLXContext
    ScnScene* scene = nullptr;
    XgTextureProjector* projectors[XG_ENV_PROJECTORS] = {};
    int32_t objectEntryType = XG_ENTRY_OBJECT;
    int32_t drawnWhileEmpty = 0;
    // A render call passed the env since its entries were last forgotten:
    // entries added now show nowhere.
    int32_t renderedSinceReset = 0;
    uint64_t skipMask = 0;
    uint64_t drawOption = 0;
    int32_t cull = 1;
    uint64_t drawFlagMask = 0;
};

// The env that queueing functions use; game code sets it directly.
extern XgEnv* xgCurrentEnv;
// The env being rendered; null outside a render.
extern XgEnv* xgDrawingEnv;

// --- System (xgInitSystem, xgTermSystem, xgEndFrame) --------------------------

// Clears the current env and the env list. 1.
int32_t xgEnvSystemInit();
void xgEnvSystemTerm();
// The newest env of the list (null: none).
XgEnv* xgEnvGetListHead();
// xgEnvReset on every env of the list.
void xgEnvResetAll();
// Frame end of one env: the current attribute block, light set and uniform
// list become its base, the stacks are reported when not empty (and kept),
// the entries are forgotten.
void xgEnvReset(XgEnv* env);
// 1 when a render call (xgEnvRender and the target forms) passed the env
// since its last reset: what is queued now is forgotten unseen at the frame
// end. 0 for null.
int32_t xgEnvHasRendered(const XgEnv* env);
// (Re)makes the buffers for capacity entries. 1, or 0 after error 87.
int32_t xgEnvAllocBuffers(XgEnv* env, int32_t capacity);

// --- Attribute blocks ---------------------------------------------------------

void xgAttrInit(XgAttr* attr);
// flags := (flags & keep) | set; returns the new flags.
uint32_t xgAttrSetFlags(XgAttr* attr, uint32_t keep, uint32_t set);

// Makes the current block private: a shared block is copied into the frame
// area and the copy made current. 1 when the current block may be written;
// 0 when the frame area is full ("prim buffer full.", the block stays
// shared and must not be written).
int32_t xgEnvUnshareAttr(XgEnv* env);
int32_t xgEnvUnshareLights(XgEnv* env);
int32_t xgEnvUnshareUniforms(XgEnv* env);
// The current block, made private first; null when that failed.
XgAttr* xgEnvEditAttr(XgEnv* env);
XgLightSet* xgEnvEditLights(XgEnv* env);
XgUniformSlot* xgEnvEditUniforms(XgEnv* env);
// Sets the current block's flags as xgAttrSetFlags, through an unshare.
// Returns the new flags, or the unchanged ones when the unshare failed.
uint32_t xgEnvSetAttrFlags(XgEnv* env, uint32_t keep, uint32_t set);

// Push the current block's pointer ("attr stack over." / "light stack
// over.": 0); pop copies the saved contents into the (private) current
// block ("attr stack under." / "light stack under.": 0).
int32_t xgEnvPushAttr(XgEnv* env);
int32_t xgEnvPopAttr(XgEnv* env);
int32_t xgEnvPushLights(XgEnv* env);
int32_t xgEnvPopLights(XgEnv* env);
// Stack chains: push appends a block of 30 when the last is full (graphics
// heap; 0 when that fails), pop frees a block it leaves empty. Pop of an
// empty chain gives null.
int32_t xgEnvStackPush(XgEnvStackBlock** stack, void* pointer);
void* xgEnvStackPop(XgEnvStackBlock** stack);
int32_t xgEnvStackCount(const XgEnvStackBlock* stack);
int32_t xgEnvStackBlockCount(const XgEnvStackBlock* stack);

// --- Matrix stack -------------------------------------------------------------

// The new top (a copy of the old); null when full (error 82) or no stack.
xgMatrix* xgEnvPushMatrix(XgEnv* env);
// The new top; null when empty (error 83) or no stack.
xgMatrix* xgEnvPopMatrix(XgEnv* env);
xgMatrix* xgEnvGetMatrix(XgEnv* env);
xgMatrix* xgEnvSetMatrix(XgEnv* env, const xgMatrix* matrix);

// --- Draw entries -------------------------------------------------------------
// Each returns the new entry, or null when the env is full (error 88). The
// caller then stores the callback and its data.

XgDrawEntry* xgEnvAddObjectEntry(XgEnv* env);
XgDrawEntry* xgEnvAddPrimEntry(XgEnv* env);
XgDrawEntry* xgEnvAddEffectEntry(XgEnv* env);
// Pass words are stored & 15.
XgDrawEntry* xgEnvAddEntry(XgEnv* env, int32_t passA, int32_t passB, int32_t type);

// --- Scene link and settings ----------------------------------------------------

int32_t xgEnvSyncSceneCamera(XgEnv* env);
void xgEnvIgnoreSceneCamera(XgEnv* env, int32_t flag);
void xgEnvSetProjectorCount(XgEnv* env, int32_t count);
void xgEnvSetSceneCameraParams(XgEnv* env, int32_t a, int32_t b);
void xgEnvSetSkipMask(XgEnv* env, uint32_t ignored, uint32_t value);
uint64_t xgEnvGetSkipMask(const XgEnv* env);
void xgEnvSetDrawOption(XgEnv* env, uint32_t value);
uint32_t xgEnvGetDrawOption(const XgEnv* env);
void xgEnvSetCull(XgEnv* env, int32_t value);
int32_t xgEnvGetCull(const XgEnv* env);
void xgEnvSetDrawFlagMask(XgEnv* env, uint32_t value);
uint64_t xgEnvGetDrawFlagMask(const XgEnv* env);
// What the env adds to the draw flags of every model draw of its objects:
// the draw option (bits 2 to 8) and the draw-flag mask; 0 without an env.
uint64_t xgEnvDrawFlagAdditions(const XgEnv* env);

// --- Texture words and slots ----------------------------------------------------
// The env keeps unit pointers only (no reference): the handles that own the
// units must outlive their use here. An index outside a texture gives null.

void xgEnvSetTextureHandle(XgEnv* env, XgTexture* texture);
void xgEnvSetTextureUnitWord(XgEnv* env, XgTextureUnit* unit);
void xgEnvSetSlotUnit(XgEnv* env, int32_t slot, XgTextureUnit* unit);
// The handle and its unit i.
void xgEnvSetTextureFromHandle(XgEnv* env, XgTexture* texture, int32_t i);
void xgEnvSetTextureSurfaceUnit(XgEnv* env, XgTextureSurface* surface);
void xgEnvSetSlotSurface(XgEnv* env, int32_t slot, XgTextureSurface* surface);
void xgEnvSetSlotFromTexture(XgEnv* env, int32_t slot, XgTexture* texture, int32_t j);
// xgTextureListRefresh of the texture (the env is not used).
int32_t xgEnvRefreshTextureList(XgEnv* env, XgTexture* texture);
// Makes the surface's unit resident for the stage (xgTextureSurfaceMakeResident;
// the env is not used): 1, or 0 with error 49 for a surface without unit.
int32_t xgEnvSelectTextureUnit(XgEnv* env, XgTextureSurface* surface, int32_t stage);

// --- Render-state application (the draw list) ------------------------------------

void xgEnvApplyAttr(XgEnv* env, const XgAttr* attr);
void xgEnvApplyLights(XgEnv* env, const XgLightSet* lights, int32_t mask);
void xgEnvApplyUniforms(XgEnv* env, const XgUniformSlot* uniforms);
// Forgets what was applied (last block, set, list; mask 1023).
void xgEnvResetCaches(XgEnv* env);

// --- Rendering --------------------------------------------------------------------

// Every render first returns GL to the library's main context (except the
// surface render) and drops the env's pbuffer target (except the pbuffer
// render); an env without entries is drawn once, then skipped.

// Renders to the current drawable without clearing colour. 1.
int32_t xgEnvRender(XgEnv* env, int32_t clearDepth);
// Renders into the framebuffer's surfaces (2D target); a non-zero clear
// colour clears colour with the stored clear colour, 0 keeps the old
// content. A copy surface with a texture receives a copy of the result.
// 0 (error 94) when the framebuffer cannot be bound.
int32_t xgEnvRenderToFramebuffer(XgEnv* env, HyFBOFrameBuffer* framebuffer, int32_t clearDepth, int32_t clearColor,
                                 XgTextureSurface* copySurface, XgTextureSurface* second);
// Renders the env six times into the framebuffer's cube-map faces 0 to 5,
// from a copy of the camera (the env's own when null) moved to the
// position, with a quarter-turn field of view and aspect 1, on a screen of
// the largest attached surface's size. The env keeps its own camera and
// screen. 0 without a framebuffer or when no surface has a size; else the
// last face's draw result.
int32_t xgEnvRenderCubeMap(XgEnv* env, HyFBOFrameBuffer* framebuffer, const xgVec3* position, XgCamera* camera,
                           int32_t clearDepth, int32_t clearColor);
// With a pbuffer context: draws in it (it stays current until the next
// xgMakeCurrent) and copies into the surface and the second surface.
// Without: draws into the current drawable and copies into the surface.
int32_t xgEnvRenderToSurface(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second, int32_t unused1,
                             int32_t unused2, int32_t clearDepth, XgPbufferContext* context);
// Renders into the env's own pbuffer (copy mode 0; the second surface
// becomes a shadow-map depth texture) or the current drawable (copy mode
// non-zero, or no matching FB config), then copies into the surface(s).
// 0 (error 94) when the surface has no texture.
int32_t xgEnvRenderToPbuffer(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second, int32_t unused1,
                             int32_t unused2, int32_t clearDepth, int32_t copyMode);
// Draws an effect entry (XG_ENTRY_EFFECT) by adding its track's leaf nodes to
// the draw list under the defaults the env draw sets first: the effect
// runtime's VqTrack::DrawEntry, installed by the effect runtime at start-up
// (VqInstallHooks). Not installed (null): there is no effect runtime, and the
// entry adds nothing to the list.
using XgEffectEntryDraw = int32_t (*)(XgDrawEntry* entry, XgEnv* env);
void xgSetEffectEntryDraw(XgEffectEntryDraw draw);
// Camera, projection, screen, clears, the draw list filled, sorted and drawn
// in two passes. Colour mode 1 clears colour with the stored clear colour.
// Returns 1.
int32_t xgEnvDraw(XgEnv* env, int32_t clearDepth, int32_t colorMode);
// Fills the entry's model-view matrix from its world matrix and the view
// matrix V, by the entry's attribute flags 0x7F00.
void xgDrawEntryCalcViewMatrix(XgDrawEntry* entry, const float* view);
// The sort depth of an entry (larger is farther).
float xgDrawEntryViewDepth(const XgDrawEntry* entry);
// Sets the pbuffer target: a new copy-mode-0 target makes the env's pbuffer
// and context (and sets up the surfaces' textures); leaving such a target
// destroys them. Null drops the target. Returns 1.
int32_t xgEnvSetPbufferTarget(XgEnv* env, XgTextureSurface* surface, XgTextureSurface* second, int32_t copyMode);
