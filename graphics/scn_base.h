#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_heap.h"
#include "graphics/scn_util.h"

// The scene library's root object and its own heap: what the graphics
// library needs of them today. Every scene-library object (scenes, cameras,
// nodes, the draw list) is a ScnBase and lives on the library heap, a second
// heap core of the framework's design on one caller-supplied area.
//
// Main thread only.

// Front end of the library heap: the framework heap core (KoHeapArea*) on
// one area of the low region, with 32-byte alignment when the library's start
// builds it. Unlike the framework heap it never falls back to malloc, and
// every message (front and core) goes through scnPrintWarning with the
// caller's owner id.
struct ScnHeap {
    void* core = nullptr;    // the area, once its heap core is built; null: none
    uint32_t fillFlags = 0;  // bit 0 fill new blocks, bit 1 fill released ones
    uint32_t pattern = 0;    // running value of the debug fill
    uint8_t fillByte = 0;    // written where the mask is 0
    uint8_t fillMask = 0;    // where a bit is 1 the pattern's bit is written

    // Clears the fill settings, seeds the pattern and builds the heap core on
    // the area (which must lie in the low region). 1 on success; 0 with the
    // core left null ("too small heap area @ %x", "Illegal memory area @ %x").
    int Init(void* area, size_t size, uint32_t alignment);
    // Null when there is no core or nothing fits ("heap alloc fail @ %x"
    // with the owner id).
    void* Alloc(size_t size, uint32_t owner);
    // A block that is not a used block of this heap: "Illegal free call @
    // %x." and nothing changes; null: "INFO: pointer is NULL. @ %x.". A
    // block with references only loses one.
    void Free(void* block, uint32_t owner);
    int GetInfo(KoHeapInfo* info, uint32_t owner);
    uint32_t GetSize(uint32_t owner);
    uint32_t GetAlignment(uint32_t owner);
    int Check(uint32_t owner);
    void* GetFirstFree(uint32_t owner);
    void* GetFirstUsed(uint32_t owner);
    uint32_t Walk(KoHeapMoveQuery decide, KoHeapMoved notify, void* user, uint32_t owner);

private:
    void Fill(void* block);
    bool ValidCore(uint32_t owner);
};

// The heap that scnNew, scnDelete, scnHeapAlloc and scnHeapFree use. The
// library's start makes its heap current and its stop clears it; tests that
// run without the library's start may set one themselves.
void scnHeapSetCurrent(ScnHeap* heap);
ScnHeap* scnHeapGetCurrent();
// The heap library objects take their records and buffers from (set by
// every ScnBase construction to the library's heap).
ScnHeap* scnHeapGetObjectHeap();
// From the current heap; null when none is current or it is exhausted.
void* scnHeapAlloc(size_t size, uint32_t owner);
// To the current heap; does nothing and returns 0 when none is current.
int scnHeapFree(void* block, uint32_t owner);
void* scnNew(size_t size);
void scnDelete(void* block);

// Block queries on blocks of the library heap (forwarded to the core).
void* scnHeapAddRef(void* block, uint32_t owner);
uint32_t scnHeapGetBlockSize(const void* block, uint32_t owner);
int scnHeapGetBlockState(const void* block);  // 2 used, 1 free, 0 none
uint32_t scnHeapGetBlockOwner(const void* block, uint32_t owner);
uint32_t scnHeapGetRefCount(const void* block, uint32_t owner);
uint64_t scnHeapGetUserWords(const void* block, uint32_t owner);
void* scnHeapGetNextBlock(const void* block, uint32_t owner);

// Root of the scene library's objects. Allocated only on the library heap:
// new returns null when that fails (callers test before use) and the
// constructor then does not run.
class ScnBase {
public:
    static constexpr uint16_t kFlagConstructFailed = 2;

    ScnBase();
    virtual ~ScnBase();
    ScnBase(const ScnBase&) = delete;
    ScnBase& operator=(const ScnBase&) = delete;

    static void* operator new(size_t size) noexcept { return scnNew(size); }
    static void* operator new[](size_t size) noexcept { return scnNew(size); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) { scnDelete(block); }
    static void operator delete[](void* block) { scnDelete(block); }

    // Four ASCII characters in memory order ("BASE" at the root).
    const char* GetTag() const { return m_Tag; }
    uint16_t GetFlags() const { return m_Flags; }
    bool IsConstructFailed() const { return (m_Flags & kFlagConstructFailed) != 0; }

protected:
    void SetTag(const char* tag4);

    char m_Tag[4];
    uint32_t m_Spare = 0;
    uint16_t m_Flags = 0;
};

// Clears the depth buffer to 1.0.
void scnClearDepth();
// Marks the sprite drawing's GL state stale, so that the next sprite draw
// sets it again.
void scnSpriteInvalidate();
// 1 while the sprite state is marked stale.
int scnSpriteIsInvalid();
// Clears the mark once the sprite state has been applied again.
void scnSpriteClearInvalid();
