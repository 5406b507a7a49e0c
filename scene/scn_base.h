#pragma once

#include <cstddef>
#include <cstdint>

// The scene library's root object and its own heap: what the graphics
// library needs of them today. Every scene-library object (scenes, cameras,
// nodes, the draw list) is a ScnBase and lives on the library heap, a second
// heap core of the framework's design on one caller-supplied area.
//
// Main thread only.

// Front end of the library heap: the framework heap core on one area.
struct ScnHeap {
    void* core = nullptr;  // the area, once its heap core is built; null: none
    uint32_t fillFlags = 0;
    uint32_t pattern = 0;
    uint8_t fillByte = 0;
    uint8_t fillMask = 0;

    // Builds the heap core on the area (which must lie in the low region).
    // 1 on success; 0 with the core left null.
    int Init(void* area, size_t size, uint32_t alignment);
    // Null when there is no core or nothing fits ("heap alloc fail @ %x"
    // with the owner id).
    void* Alloc(size_t size, uint32_t owner);
    // Null is allowed.
    void Free(void* block, uint32_t owner);
};

// The heap that scnNew, scnDelete, scnHeapAlloc and scnHeapFree use. The
// library's start makes its heap current and its stop clears it; until the
// game starts the library, tests set it themselves.
void scnHeapSetCurrent(ScnHeap* heap);
ScnHeap* scnHeapGetCurrent();
// From the current heap; null when none is current or it is exhausted.
void* scnHeapAlloc(size_t size, uint32_t owner);
// To the current heap; does nothing and returns 0 when none is current.
int scnHeapFree(void* block, uint32_t owner);
void* scnNew(size_t size);
void scnDelete(void* block);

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

// Copies 16 floats.
void scnMatCopy(float* destination, const float* source);
// Clears the depth buffer to 1.0.
void scnClearDepth();
// Marks the sprite drawing's GL state stale, so that the next sprite draw
// sets it again.
void scnSpriteInvalidate();
// 1 while the sprite state is marked stale.
int scnSpriteIsInvalid();
