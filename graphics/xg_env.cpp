/*
 * Holds the render state of an env and turns draw requests into entries that keep that state until
 * they are drawn. Attributes, lights and uniforms are copy-on-write blocks: an entry stores
 * pointers to them and marks them shared, and the next edit first moves the env to a fresh copy in
 * the frame area. Changes therefore have to go through the edit functions, which can return null.
 * Matrices are copied by value into a slot per entry. xgEnvReset brings the current values back
 * into the env's own blocks and starts the entries over.
 */
#include "graphics/xg_env.h"

#include <cstring>
#include <new>

#include "framework/ko_print.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_error.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_light.h"
#include "graphics/xg_matrix_stack.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/scn_scene.h"

#include "graphics/xg_gl.h"

XgEnv* xgCurrentEnv = nullptr;
XgEnv* xgDrawingEnv = nullptr;

namespace {

// Head of a doubly linked list; the constructor puts each new env in front.
XgEnv* g_EnvList = nullptr;

constexpr int32_t kMatrixFloats = 16;
constexpr uintptr_t kSlotAlignment = 64;
// A slot has room for two matrices, 32 floats or 128 bytes; xgEnvAddEntry fills the first.
constexpr int32_t kSlotFloats = 2 * kMatrixFloats;
constexpr int32_t kSceneLightSlots = 3;

void InitLightSet(XgLightSet* set) {
    std::memset(set, 0, sizeof *set);
    set->enableMask = XG_LIGHT_SET_ALL;
}

// Copies a shared block into the frame area and makes the copy current.
// Returns false (with the env's message) when the frame area is full; the
// shared block then stays current and stays marked shared.
template <typename T>
bool Unshare(XgEnv* env, T** current, int32_t* shared, size_t size) {
    // A private block can be edited in place, so repeated edits between two entries cost one copy
    // at most.
    if (!*shared) return true;
    // There is nothing to copy, as with uniforms when no uniform slots exist, so dropping the mark
    // is enough.
    if (size == 0 || *current == nullptr) {
        *shared = 0;
        return true;
    }
    void* copy = xgFrameAlloc(uint32_t(size));
    if (copy == nullptr) {
        KoObject::DebugPrint(env, "prim buffer full.");
        return false;
    }
    // The old block keeps its contents for the entries and stack slots that still point to it.
    std::memcpy(copy, *current, size);
    *current = static_cast<T*>(copy);
    *shared = 0;
    return true;
}

size_t UniformBytes(const XgEnv* env) { return size_t(env->uniformCount) * sizeof(XgUniformSlot); }

// Frees the stack's own blocks, not the state blocks whose pointers are saved in them.
void FreeStack(XgEnvStackBlock** stack) {
    while (*stack != nullptr) {
        XgEnvStackBlock* next = (*stack)->next;
        xgHeapFree(*stack);
        *stack = next;
    }
}

// Also runs on a partly built env, so null pointers are accepted, and everything is cleared so
// that a second call frees nothing twice. matrixSlots points into matrixBlock and is not freed by
// itself. The zero capacity and null entries make xgEnvAddEntry refuse.
void FreeBuffers(XgEnv* env) {
    FreeStack(&env->attrStack);
    FreeStack(&env->lightStack);
    delete env->matrixStack;
    env->matrixStack = nullptr;
    delete[] env->entries;
    env->entries = nullptr;
    if (env->matrixBlock != nullptr) xgHeapFree(env->matrixBlock);
    env->matrixBlock = nullptr;
    env->matrixSlots = nullptr;
    if (env->baseUniforms != nullptr) xgHeapFree(env->baseUniforms);
    env->baseUniforms = nullptr;
    env->uniforms = nullptr;
    env->uniformCount = 0;
    env->capacity = 0;
    env->entryCount = 0;
}

// The env's render state at (re)creation: base blocks current and private.
void InitState(XgEnv* env) {
    xgAttrInit(&env->baseAttr);
    env->attr = &env->baseAttr;
    env->attrShared = 0;
    InitLightSet(&env->baseLights);
    env->lights = &env->baseLights;
    env->lightsShared = 0;
    env->uniforms = env->baseUniforms;
    env->uniformsShared = 0;
    xgEnvResetCaches(env);
}

}  // namespace

// --- Construction ---------------------------------------------------------------

XgEnv::XgEnv(int32_t entryCapacity) {
    xgAttrInit(&baseAttr);
    attr = &baseAttr;
    InitLightSet(&baseLights);
    lights = &baseLights;
    xggldMatIdentity(viewMatrix);
    SetTag("HENV");
    next = g_EnvList;
    if (g_EnvList != nullptr) g_EnvList->previous = this;
    g_EnvList = this;
    // Without a library heap the env has no scene; nothing that draws needs
    // one.
    scene = new ScnScene(-1, kSceneLightSlots);
    for (XgTextureProjector*& projector : projectors) {
        // A projector stays null when its allocation fails, so code that uses the array has to
        // test each pointer.
        projector = new (std::nothrow) XgTextureProjector;
        if (projector != nullptr) xgTextureProjectorInit(projector);
    }
    // The result is not used here; a failure can be read from the construct-failed status.
    xgEnvAllocBuffers(this, entryCapacity);
}

XgEnv::~XgEnv() {
    xgEnvSetPbufferTarget(this, nullptr, nullptr, 0);
    FreeBuffers(this);
    // A destroyed env must not stay current, nor stay reachable through its neighbours or the list
    // head, so all of these are updated before the object goes.
    if (xgCurrentEnv == this) xgCurrentEnv = nullptr;
    if (previous != nullptr) previous->next = next;
    if (next != nullptr) next->previous = previous;
    if (g_EnvList == this) g_EnvList = next;
    previous = next = nullptr;
    delete scene;
    scene = nullptr;
    for (XgTextureProjector*& projector : projectors) {
        delete projector;
        projector = nullptr;
    }
}

// May be called again to change the capacity. Everything is freed first, so queued entries, the
// matrix stack, saved state and uniform values are lost, attributes and lights return to their
// defaults, and entry pointers handed out earlier become invalid.
int32_t xgEnvAllocBuffers(XgEnv* env, int32_t entryCapacity) {
    env->SetStatus(env->GetStatus() & ~KoObject::kStatusConstructFailed);
    FreeBuffers(env);
    // Each step runs only if the one before succeeded, which lets a single block at the end handle
    // every failure. A capacity of zero or less takes that path too.
    bool ok = entryCapacity > 0;
    if (ok) {
        env->matrixStack = new (std::nothrow) XgMatrixArray(XG_ENV_MATRIX_STACK_DEPTH, xgGetHeap());
        ok = env->matrixStack != nullptr && env->matrixStack->GetTop() != nullptr;
    }
    if (ok) {
        env->entries = new XgDrawEntry[size_t(entryCapacity)];
        ok = env->entries != nullptr;
    }
    if (ok) {
        // One slot more than entries, so the slots can start on a 64-byte
        // boundary inside the block.
        const size_t bytes = size_t(entryCapacity + 1) * kSlotFloats * sizeof(float);
        // The heap call takes a 32-bit size, so a larger one is refused before the cast could cut
        // it. A capacity of 100 asks for 101 * 128 = 12928 bytes.
        env->matrixBlock = bytes <= UINT32_MAX ? xgHeapAlloc(uint32_t(bytes)) : nullptr;
        ok = env->matrixBlock != nullptr;
    }
    if (ok) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(env->matrixBlock);
        // Rounds up to the next multiple of 64: 0x1010 becomes 0x1040. This skips 63 bytes at
        // most, which the 128 bytes of the extra slot cover. As a slot is 128 bytes long, the
        // later slots are aligned as well.
        env->matrixSlots = reinterpret_cast<float*>((start + kSlotAlignment - 1) & ~(kSlotAlignment - 1));
        env->capacity = entryCapacity;
        const int32_t count = xgGetUniformSlotCount();
        // Having no uniform slots is no failure; the uniform pointers then stay null and the count
        // 0.
        if (count > 0) {
            env->baseUniforms = static_cast<XgUniformSlot*>(xgHeapAlloc(uint32_t(count) * sizeof(XgUniformSlot)));
            ok = env->baseUniforms != nullptr;
            if (ok) {
                std::memset(env->baseUniforms, 0, size_t(count) * sizeof(XgUniformSlot));
                env->uniformCount = count;
            }
        }
    }
    // A failure undoes the whole allocation, but InitState still leaves valid base attributes and
    // lights. Such an env can be edited, yet it takes no entries until a later call succeeds.
    if (!ok) {
        xgReportError(3, 87);
        env->SetStatus(env->GetStatus() | KoObject::kStatusConstructFailed);
        FreeBuffers(env);
        InitState(env);
        return 0;
    }
    InitState(env);
    return 1;
}

// --- System -----------------------------------------------------------------------

int32_t xgEnvSystemInit() {
    // Drops the list without deleting any env, so it belongs before the first one is built. Envs
    // made earlier would no longer be reached by xgEnvResetAll.
    xgCurrentEnv = nullptr;
    g_EnvList = nullptr;
    return 1;
}

void xgEnvSystemTerm() {
    xgCurrentEnv = nullptr;
    g_EnvList = nullptr;
}

XgEnv* xgEnvGetListHead() { return g_EnvList; }

void xgEnvResetAll() {
    for (XgEnv* env = g_EnvList; env != nullptr; env = env->next) xgEnvReset(env);
}

int32_t xgEnvHasRendered(const XgEnv* env) { return env != nullptr && env->renderedSinceReset != 0 ? 1 : 0; }

void xgEnvReset(XgEnv* env) {
    env->renderedSinceReset = 0;
    // The values are copied before the pointer moves back, so the state in force at the end of a
    // frame carries over to the next one instead of returning to the defaults. Lights and uniforms
    // follow the same pattern.
    if (env->attr != &env->baseAttr) env->baseAttr = *env->attr;
    env->attr = &env->baseAttr;
    env->attrShared = 0;
    if (env->lights != &env->baseLights) env->baseLights = *env->lights;
    env->lights = &env->baseLights;
    env->lightsShared = 0;
    if (env->baseUniforms != nullptr) {
        // The test also keeps memcpy from being given the same block as source and target, which
        // it does not allow.
        if (env->uniforms != env->baseUniforms) std::memcpy(env->baseUniforms, env->uniforms, UniformBytes(env));
        env->uniforms = env->baseUniforms;
        env->uniformsShared = 0;
    }
    // Pushes without a matching pop are only reported; they stay on the stack.
    if (env->attrStack != nullptr && env->attrStack->count != 0) KoObject::DebugPrint(env, "Attr stack was left.");
    if (env->lightStack != nullptr && env->lightStack->count != 0) KoObject::DebugPrint(env, "Light stack was left.");
    // The entries themselves stay allocated and are filled again from index 0.
    env->entryCount = 0;
    env->renderedSinceReset = 0;
}

// --- Attribute blocks ---------------------------------------------------------------

void xgAttrInit(XgAttr* a) {
    // Fields not set below start at zero. word is an ARGB colour, so -1 means opaque white.
    std::memset(a, 0, sizeof *a);
    a->lineWidth = 0.5f;
    a->word = -1;
    a->fog[0] = -65536.0f;
    a->fog[1] = -1.0f;
    a->fogColor = 0xFFFFFFFFu;
    a->floats[0] = 0.5f;
    a->floats[1] = 1.0f;
    a->priority = 127;
    a->depthWriteOff[2] = 1;
    a->depthTestOn[0] = a->depthTestOn[1] = a->depthTestOn[2] = 1;
    a->blendMode = 3;
    a->primitiveMode = 7;
    a->stencilFunc = 7;
    a->stencilMask = 255;
}

uint32_t xgAttrSetFlags(XgAttr* attr, uint32_t keep, uint32_t set) {
    // Bits outside keep are cleared before set is added: flags 0x35 with keep 0xF0 and set 0x02
    // become 0x32.
    attr->flags = (attr->flags & keep) | set;
    return attr->flags;
}

int32_t xgEnvUnshareAttr(XgEnv* env) { return Unshare(env, &env->attr, &env->attrShared, sizeof(XgAttr)) ? 1 : 0; }

int32_t xgEnvUnshareLights(XgEnv* env) {
    return Unshare(env, &env->lights, &env->lightsShared, sizeof(XgLightSet)) ? 1 : 0;
}

int32_t xgEnvUnshareUniforms(XgEnv* env) {
    return Unshare(env, &env->uniforms, &env->uniformsShared, UniformBytes(env)) ? 1 : 0;
}

// Null means that the frame area is full. The current block must then not be written, because
// queued entries or saved state may still refer to it. A returned pointer is good for writing only
// until the next entry or push, which shares the block again.
XgAttr* xgEnvEditAttr(XgEnv* env) { return xgEnvUnshareAttr(env) ? env->attr : nullptr; }
XgLightSet* xgEnvEditLights(XgEnv* env) { return xgEnvUnshareLights(env) ? env->lights : nullptr; }
XgUniformSlot* xgEnvEditUniforms(XgEnv* env) { return xgEnvUnshareUniforms(env) ? env->uniforms : nullptr; }

uint32_t xgEnvSetAttrFlags(XgEnv* env, uint32_t keep, uint32_t set) {
    XgAttr* attr = xgEnvEditAttr(env);
    // Without a private block the change is dropped and the flags still in force are returned.
    return attr != nullptr ? xgAttrSetFlags(attr, keep, set) : env->attr->flags;
}

// --- Stacks ---------------------------------------------------------------------------

int32_t xgEnvStackPush(XgEnvStackBlock** stack, void* pointer) {
    // The top of the stack is in the last block. link ends at the pointer that leads to that
    // block, or at the head when the stack is empty.
    XgEnvStackBlock** link = stack;
    while (*link != nullptr && (*link)->next != nullptr) link = &(*link)->next;
    XgEnvStackBlock* last = *link;
    // A new block is chained on when there is none or the last is full. If its allocation fails,
    // the stack is left as it was.
    if (last == nullptr || last->count >= XG_ENV_STACK_BLOCK_SLOTS) {
        auto* block = static_cast<XgEnvStackBlock*>(xgHeapAlloc(sizeof(XgEnvStackBlock)));
        if (block == nullptr) return 0;
        block->next = nullptr;
        block->count = 0;
        if (last == nullptr) {
            *stack = block;
        } else {
            last->next = block;
        }
        last = block;
    }
    last->saved[last->count++] = pointer;
    return 1;
}

void* xgEnvStackPop(XgEnvStackBlock** stack) {
    XgEnvStackBlock** link = stack;
    while (*link != nullptr && (*link)->next != nullptr) link = &(*link)->next;
    XgEnvStackBlock* last = *link;
    if (last == nullptr || last->count == 0) return nullptr;
    void* pointer = last->saved[--last->count];
    // An emptied block is freed and unhooked at once. The last block therefore holds at least one
    // pointer, and the next pop finds its value there without looking further back.
    if (last->count == 0) {
        xgHeapFree(last);
        *link = nullptr;
    }
    return pointer;
}

int32_t xgEnvStackCount(const XgEnvStackBlock* stack) {
    int32_t count = 0;
    for (; stack != nullptr; stack = stack->next) count += stack->count;
    return count;
}

int32_t xgEnvStackBlockCount(const XgEnvStackBlock* stack) {
    int32_t count = 0;
    for (; stack != nullptr; stack = stack->next) ++count;
    return count;
}

int32_t xgEnvPushAttr(XgEnv* env) {
    // Only the pointer is saved. Marking the block shared then forces a copy, so later edits leave
    // the saved values alone. If the frame area is full the push still counts: the block stays
    // shared and the next edit tries the copy again.
    if (!xgEnvStackPush(&env->attrStack, env->attr)) {
        KoObject::DebugPrint(env, "attr stack over.");
        return 0;
    }
    env->attrShared = 1;
    xgEnvUnshareAttr(env);
    return 1;
}

int32_t xgEnvPopAttr(XgEnv* env) {
    // The saved values are copied into the current block; the env does not go back to the saved
    // block, which entries may still use. A pop can itself need frame memory, namely when an entry
    // has been added since the last edit.
    auto* saved = static_cast<XgAttr*>(xgEnvStackPop(&env->attrStack));
    if (saved == nullptr) {
        KoObject::DebugPrint(env, "attr stack under.");
        return 0;
    }
    // A full frame area leaves the current block shared: it is not written.
    if (xgEnvUnshareAttr(env)) *env->attr = *saved;
    return 1;
}

int32_t xgEnvPushLights(XgEnv* env) {
    if (!xgEnvStackPush(&env->lightStack, env->lights)) {
        KoObject::DebugPrint(env, "light stack over.");
        return 0;
    }
    // Works as in xgEnvPushAttr, but on a stack of its own, so attributes and lights can be pushed
    // and popped independently.
    env->lightsShared = 1;
    xgEnvUnshareLights(env);
    return 1;
}

int32_t xgEnvPopLights(XgEnv* env) {
    auto* saved = static_cast<XgLightSet*>(xgEnvStackPop(&env->lightStack));
    if (saved == nullptr) {
        KoObject::DebugPrint(env, "light stack under.");
        return 0;
    }
    if (xgEnvUnshareLights(env)) *env->lights = *saved;
    return 1;
}

// --- Matrix stack ---------------------------------------------------------------------

xgMatrix* xgEnvPushMatrix(XgEnv* env) {
    // A missing matrix stack gives null without a report here, while the pop also reports an
    // error.
    return env->matrixStack != nullptr ? xgMatrixArrayPush(env->matrixStack) : nullptr;
}

xgMatrix* xgEnvPopMatrix(XgEnv* env) {
    if (env->matrixStack == nullptr) {
        xgReportError(3, 83);
        return nullptr;
    }
    return xgMatrixArrayPop(env->matrixStack);
}

xgMatrix* xgEnvGetMatrix(XgEnv* env) { return env->matrixStack != nullptr ? env->matrixStack->GetTop() : nullptr; }

xgMatrix* xgEnvSetMatrix(XgEnv* env, const xgMatrix* matrix) {
    xgMatrix* top = xgEnvGetMatrix(env);
    // Replaces the top in place, so a caller that needs the old matrix again has to push first.
    if (top != nullptr) xgMatrixCopy(top, matrix);
    return top;
}

// --- Draw entries ------------------------------------------------------------------------

XgDrawEntry* xgEnvAddEntry(XgEnv* env, int32_t passA, int32_t passB, int32_t type) {
    // Null entries mean that allocation failed or has not happened. Callers have to test for null,
    // since a full env is an ordinary outcome. Past this test the matrix stack exists too, because
    // both are allocated and freed together.
    if (env->entries == nullptr || env->entryCount >= env->capacity) {
        xgReportError(3, 88);
        return nullptr;
    }
    const int32_t index = env->entryCount;
    XgDrawEntry* entry = &env->entries[index];
    entry->attrFlags = env->attr->flags;
    entry->priority = env->attr->priority;
    entry->type = type;
    // Only the low four bits are kept: 0x17 becomes 7.
    entry->passA = passA & 15;
    entry->passB = passB & 15;
    // Slots go by entry index, so entry 3 starts at float 96.
    entry->matrixSlot = env->matrixSlots + size_t(index) * kSlotFloats;
    // The entry may have been used before a reset, and its old callback must not run for the new
    // request.
    entry->callback = nullptr;
    entry->callbackData = nullptr;
    // The matrix is copied because the stack top goes on changing after this call, whereas the
    // state blocks below are only pointed to.
    std::memcpy(entry->matrixSlot, env->matrixStack->GetTop()->m, kMatrixFloats * sizeof(float));
    entry->attr = env->attr;
    // From here on the entry and the env use the same blocks. Without these marks the next edit
    // would change the state of an entry that is already queued.
    env->attrShared = 1;
    env->lightsShared = 1;
    xgLightSetAssignNumbers(env->lights);
    entry->lights = env->lights;
    entry->uniforms = env->uniforms;
    env->uniformsShared = 1;
    env->entryCount = index + 1;
    return entry;
}

XgDrawEntry* xgEnvAddObjectEntry(XgEnv* env) { return xgEnvAddEntry(env, 7, 2, env->objectEntryType); }
XgDrawEntry* xgEnvAddPrimEntry(XgEnv* env) { return xgEnvAddEntry(env, 7, 2, XG_ENTRY_PRIM); }
XgDrawEntry* xgEnvAddEffectEntry(XgEnv* env) { return xgEnvAddEntry(env, 7, 2, XG_ENTRY_EFFECT); }

XgDrawEntry::XgDrawEntry() = default;
XgDrawEntry::~XgDrawEntry() = default;

int32_t XgDrawEntry::Attach(ScnDataHolder*) { return 0; }

float XgDrawEntry::GetCameraDistance(const ScnCamera* camera) {
    if (camera == nullptr || matrixSlot == nullptr) return 0.0f;
    // Elements 12 to 14 are the translation of the entry's matrix. With the eye at (0, 0, 10) and
    // a translation of (3, 4, 10) the squared distance is 25.
    const float dx = camera->m_Eye[0] - matrixSlot[12];
    const float dy = camera->m_Eye[1] - matrixSlot[13];
    const float dz = camera->m_Eye[2] - matrixSlot[14];
    return xggldSqrtSigned(dx * dx + dy * dy + dz * dz);
}

float XgDrawEntry::GetViewDepth(const ScnCamera*) { return xgDrawEntryViewDepth(this); }

void XgDrawEntry::Draw(int32_t pass) {
    // The callback gets xgDrawingEnv, not xgCurrentEnv. An entry without a callback draws nothing.
    if (callback != nullptr) callback(this, xgDrawingEnv, pass);
}

// --- Scene link and settings ------------------------------------------------------------

int32_t xgEnvSyncSceneCamera(XgEnv* env) {
    // Returns 0 and leaves the scene's camera as it is when either side is missing.
    if (env->scene == nullptr || env->camera == nullptr) return 0;
    XgCamera* camera = env->camera;
    const float* eye = xgCameraGetPositionPtr(camera);
    const float* target = xgCameraGetTargetPtr(camera);
    const float* up = xgCameraGetUpPtr(camera);
    env->scene->SetCamera(eye, target, up, xgCameraGetFov(camera), xgCameraGetNear(camera), xgCameraGetFar(camera),
                          xgCameraGetAspect(camera));
    return 1;
}

void xgEnvIgnoreSceneCamera(XgEnv* env, int32_t flag) {
    if (env->scene != nullptr) env->scene->m_IgnoreCamera = flag;
}

void xgEnvSetProjectorCount(XgEnv* env, int32_t count) {
    // The count is stored as given; xgDrawListApplyState limits it to four when it applies
    // projectors.
    if (env->scene != nullptr) env->scene->m_ProjectorCount = count;
}

void xgEnvSetSceneCameraParams(XgEnv* env, int32_t a, int32_t b) {
    if (env->scene == nullptr) return;
    env->scene->m_CameraParams[0] = a;
    env->scene->m_CameraParams[1] = b;
}

void xgEnvSetSkipMask(XgEnv* env, uint32_t, uint32_t value) {
    // The top six bits of value land in bits 58 to 63: 0x04000000 becomes 1 << 58. The env keeps
    // its own copy, so the getter also works without a scene.
    env->skipMask = uint64_t(value & 0xFC000000u) << 32;
    if (env->scene != nullptr) env->scene->m_SkipMask = env->skipMask;
}

uint64_t xgEnvGetSkipMask(const XgEnv* env) { return env->skipMask; }

void xgEnvSetDrawOption(XgEnv* env, uint32_t value) {
    // Seven bits are stored two places up: 5 is kept as 20, and the getter shifts it back to 5.
    env->drawOption = uint64_t(value & 127u) << 2;
    if (env->scene != nullptr) env->scene->m_DrawOption = env->drawOption;
}

uint32_t xgEnvGetDrawOption(const XgEnv* env) { return uint32_t(env->drawOption >> 2) & 127u; }

void xgEnvSetCull(XgEnv* env, int32_t value) {
    env->cull = value;
    if (env->scene != nullptr) env->scene->m_Cull = value;
}

int32_t xgEnvGetCull(const XgEnv* env) { return env->cull; }

void xgEnvSetDrawFlagMask(XgEnv* env, uint32_t value) {
    // Only bits 5 and 6 pass: 0xFF is stored as 0x60.
    env->drawFlagMask = value & 0x60u;
    if (env->scene != nullptr) env->scene->m_DrawFlagMask = env->drawFlagMask;
}

uint64_t xgEnvGetDrawFlagMask(const XgEnv* env) { return env->drawFlagMask; }

// A bit set in either word is set in the result, and a null env adds nothing.
uint64_t xgEnvDrawFlagAdditions(const XgEnv* env) { return env != nullptr ? env->drawOption | env->drawFlagMask : 0; }

// Changes the handle alone; the unit stays as it was, unlike in xgEnvSetTextureFromHandle.
void xgEnvSetTextureHandle(XgEnv* env, XgTexture* texture) { env->textureHandle = texture; }
void xgEnvSetTextureUnitWord(XgEnv* env, XgTextureUnit* unit) { env->textureUnit = unit; }

void xgEnvSetSlotUnit(XgEnv* env, int32_t slot, XgTextureUnit* unit) {
    // A slot outside the array is ignored without a report, which also covers the setters below
    // that pass their slot through here.
    if (slot >= 0 && slot < XG_ENV_TEXTURE_SLOTS) env->textureSlots[slot] = unit;
}

void xgEnvSetTextureFromHandle(XgEnv* env, XgTexture* texture, int32_t i) {
    // The handle is stored even when the index is out of range; the unit then becomes null.
    env->textureHandle = texture;
    env->textureUnit =
        texture != nullptr && texture->units != nullptr && i >= 0 && i < texture->count ? texture->units[i] : nullptr;
}

void xgEnvSetTextureSurfaceUnit(XgEnv* env, XgTextureSurface* surface) {
    env->textureUnit = surface != nullptr ? surface->unit : nullptr;
}

void xgEnvSetSlotSurface(XgEnv* env, int32_t slot, XgTextureSurface* surface) {
    xgEnvSetSlotUnit(env, slot, surface != nullptr ? surface->unit : nullptr);
}

void xgEnvSetSlotFromTexture(XgEnv* env, int32_t slot, XgTexture* texture, int32_t j) {
    XgTextureUnit* unit = nullptr;
    // A missing texture or a bad index empties the slot instead of leaving the old unit in it.
    if (texture != nullptr && texture->units != nullptr && j >= 0 && j < texture->count) unit = texture->units[j];
    xgEnvSetSlotUnit(env, slot, unit);
}

// The env plays no part in the result; the call goes straight to the texture list.
int32_t xgEnvRefreshTextureList(XgEnv*, XgTexture* texture) { return xgTextureListRefresh(texture); }

int32_t xgEnvSelectTextureUnit(XgEnv*, XgTextureSurface* surface, int32_t stage) {
    return xgTextureSurfaceMakeResident(surface, stage);
}
