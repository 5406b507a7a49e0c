/*
 * Routes scene allocations through one current heap and adds small tag, matrix, depth and
 * sprite-flag helpers. The free functions reach a ScnHeap through g_CurrentHeap, so a heap that
 * has passed Init must be made current before anything allocates. Without one, allocation gives
 * null and freeing does nothing.
 */
#include "scene/scn_base.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_gl.h"

namespace {

ScnHeap* g_CurrentHeap = nullptr;
int g_SpriteInvalid = 0;

}  // namespace

int ScnHeap::Init(void* area, size_t size, uint32_t alignment) {
    fillFlags = 0;
    fillByte = 0;
    fillMask = 0;
    // Cleared first, so after a failed init Alloc returns null and Free does nothing.
    core = nullptr;
    if (!KoHeapAreaInit(area, size, alignment, 0)) return 0;
    core = area;
    return 1;
}

void* ScnHeap::Alloc(size_t size, uint32_t owner) {
    if (core == nullptr) return nullptr;
    void* block = KoHeapAreaAlloc(core, size, owner);
    if (block == nullptr) KoPrintWarning("heap alloc fail @ %x", owner);
    return block;
}

void ScnHeap::Free(void* block, uint32_t owner) {
    if (block == nullptr || core == nullptr) return;
    KoHeapAreaFree(block, owner);
}

void scnHeapSetCurrent(ScnHeap* heap) { g_CurrentHeap = heap; }
ScnHeap* scnHeapGetCurrent() { return g_CurrentHeap; }

void* scnHeapAlloc(size_t size, uint32_t owner) {
    return g_CurrentHeap != nullptr ? g_CurrentHeap->Alloc(size, owner) : nullptr;
}

int scnHeapFree(void* block, uint32_t owner) {
    if (g_CurrentHeap == nullptr) return 0;
    g_CurrentHeap->Free(block, owner);
    return 1;
}

void* scnNew(size_t size) { return scnHeapAlloc(size, 0); }
void scnDelete(void* block) { scnHeapFree(block, 0); }

ScnBase::ScnBase() { SetTag("BASE"); }
ScnBase::~ScnBase() = default;

// Copies exactly four bytes and no terminator.
void ScnBase::SetTag(const char* tag4) { std::memcpy(m_Tag, tag4, 4); }

// memmove keeps the result right even when the two matrices overlap.
void scnMatCopy(float* destination, const float* source) { std::memmove(destination, source, 16 * sizeof(float)); }

void scnClearDepth() {
    // glClear fills with the value set here, so this must come first.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void scnSpriteInvalidate() { g_SpriteInvalid = 1; }
int scnSpriteIsInvalid() { return g_SpriteInvalid; }
