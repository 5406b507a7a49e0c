/*
 * Puts the graphics library's heap interface on top of a framework heap area, and holds a few
 * small pieces of shared library state. A ScnHeap must pass Init before use; its calls then check
 * the area before handing work to the framework and report trouble through scnPrintWarning with
 * the caller's owner value. The free functions work on one current heap, set by scnHeapSetCurrent,
 * or directly on a block's own header. The globals carry no locking.
 */
#include "graphics/scn_base.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_gl.h"

namespace {

ScnHeap* g_CurrentHeap = nullptr;
ScnHeap* g_ObjectHeap = nullptr;
int g_SpriteInvalid = 0;

}  // namespace

int ScnHeap::Init(void* area, size_t size, uint32_t alignment) {
    fillFlags = 0;
    fillByte = 0;
    fillMask = 0;
    pattern = scnRandomInt(255);
    // The core stays null until the area is fully set up, so after a failed Init ValidCore refuses
    // the calls that depend on it.
    core = nullptr;
    // The core's own checks, worded as the library words them.
    if (area == nullptr) {
        scnPrintWarning("Illegal memory area @ %x", 0u);
        return 0;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    uintptr_t offset = KO_HEAP_FIRST_DATA_OFFSET;
    // Moves the first data address up to the next multiple of the alignment: with alignment 32 and
    // a remainder of 20, the offset grows by 12. An area that ends at or before that address has
    // no room for data.
    if (alignment != 0 && (start + offset) % alignment != 0) offset += alignment - (start + offset) % alignment;
    if (size <= offset) {
        scnPrintWarning("too small heap area @ %x", 0u);
        return 0;
    }
    if (!KoHeapAreaInit(area, size, alignment, 0)) return 0;
    core = area;
    return 1;
}

// A null core fails silently, while a header without its magic is also reported. Calls that read
// the header or pass the core on as a heap go through this first.
bool ScnHeap::ValidCore(uint32_t owner) {
    if (core == nullptr) return false;
    if (std::memcmp(static_cast<const KoHeapAreaHeader*>(core)->magic, "KOHL", 4) != 0) {
        scnPrintWarning("Illegal heap area @ %x", owner);
        return false;
    }
    return true;
}

void ScnHeap::Fill(void* block) {
    uint8_t* bytes = static_cast<uint8_t*>(block);
    const uint32_t size = KoHeapGetSize(block, 0);
    if (fillMask == 0) {
        std::memset(bytes, fillByte, size);
        return;
    }
    // Bits set in fillMask come from the running random pattern, the others from fillByte. With
    // fillByte 0xA5, fillMask 0x0F and pattern 0x3C the byte is 0xA0 | 0x0C = 0xAC.
    for (uint32_t i = 0; i < size; ++i) {
        pattern ^= scnRandomInt(255);
        bytes[i] = static_cast<uint8_t>((fillByte & ~fillMask) | (fillMask & pattern));
    }
}

void* ScnHeap::Alloc(size_t size, uint32_t owner) {
    if (!ValidCore(owner)) return nullptr;
    void* block = KoHeapAreaAlloc(core, size, owner);
    if (block == nullptr) {
        scnPrintWarning("heap alloc fail @ %x", owner);
        return nullptr;
    }
    // Bit 0 of fillFlags fills new blocks, bit 1 fills blocks on release.
    if (fillFlags & 1) Fill(block);
    return block;
}

void ScnHeap::Free(void* block, uint32_t owner) {
    if (block == nullptr) {
        scnPrintWarning("INFO: pointer is NULL. @ %x.", owner);
        return;
    }
    if (!ValidCore(owner)) return;
    // Only a used block of this very area is released; anything else (a
    // second release included) would otherwise reach the core's own prints.
    const auto* header =
        reinterpret_cast<const KoHeapBlockHeader*>(static_cast<const uint8_t*>(block) - KO_HEAP_BLOCK_HEADER_SIZE);
    // The kind is tested first, so the header fields are read only for a used block. The area
    // comparison turns away blocks that belong to another heap.
    if (KoHeapGetBlockKind(block) != KO_HEAP_BLOCK_USED || std::memcmp(header->magic, "KOH", 3) != 0 ||
        header->area.Get() != core) {
        scnPrintWarning("Illegal free call @ %x.", owner);
        return;
    }
    // Filling has to come before the release, since Fill asks the block for its size and writes
    // into it. A block with a nonzero reference count keeps its contents.
    if ((fillFlags & 2) && header->refCount == 0) Fill(block);
    KoHeapAreaFree(block, owner);
}

int ScnHeap::GetInfo(KoHeapInfo* info, uint32_t owner) {
    return ValidCore(owner) ? KoHeapAreaGetInfo(core, info, owner) : 0;
}

uint32_t ScnHeap::GetSize(uint32_t owner) {
    return ValidCore(owner) ? static_cast<const KoHeapAreaHeader*>(core)->size : 0;
}

uint32_t ScnHeap::GetAlignment(uint32_t owner) {
    return ValidCore(owner) ? static_cast<const KoHeapAreaHeader*>(core)->alignment : 0;
}

namespace {
void ReportThroughLibrary(const char* format, uint32_t owner) { scnPrintWarning(format, owner); }
}  // namespace

int ScnHeap::Check(uint32_t owner) {
    if (core == nullptr) {
        scnPrintWarning("Bad heap area @ %x", owner);
        return 0;
    }
    return KoHeapAreaCheck(core, owner, ReportThroughLibrary);
}

// The area's lists link block headers, while callers work with data addresses, so the header size
// is added; an empty list gives null.
void* ScnHeap::GetFirstFree(uint32_t owner) {
    if (!ValidCore(owner)) return nullptr;
    KoHeapBlockHeader* b = static_cast<KoHeapAreaHeader*>(core)->freeList.Get();
    return b != nullptr ? reinterpret_cast<uint8_t*>(b) + KO_HEAP_BLOCK_HEADER_SIZE : nullptr;
}

void* ScnHeap::GetFirstUsed(uint32_t owner) {
    if (!ValidCore(owner)) return nullptr;
    KoHeapBlockHeader* b = static_cast<KoHeapAreaHeader*>(core)->usedList.Get();
    return b != nullptr ? reinterpret_cast<uint8_t*>(b) + KO_HEAP_BLOCK_HEADER_SIZE : nullptr;
}

uint32_t ScnHeap::Walk(KoHeapMoveQuery decide, KoHeapMoved notify, void* user, uint32_t owner) {
    return ValidCore(owner) ? KoHeapAreaWalk(core, decide, notify, user, owner) : 0;
}

// Only the pointer is kept, so the heap must outlive its time as current. With null set,
// scnHeapAlloc returns null and scnHeapFree returns 0.
void scnHeapSetCurrent(ScnHeap* heap) { g_CurrentHeap = heap; }
ScnHeap* scnHeapGetCurrent() { return g_CurrentHeap; }
ScnHeap* scnHeapGetObjectHeap() { return g_ObjectHeap; }

void* scnHeapAlloc(size_t size, uint32_t owner) {
    return g_CurrentHeap != nullptr ? g_CurrentHeap->Alloc(size, owner) : nullptr;
}

// A return of 1 means that a current heap was there, not that the block was released:
// ScnHeap::Free may still refuse it with a warning.
int scnHeapFree(void* block, uint32_t owner) {
    if (g_CurrentHeap == nullptr) return 0;
    g_CurrentHeap->Free(block, owner);
    return 1;
}

void* scnNew(size_t size) { return scnHeapAlloc(size, 0); }
// The heap that supplied the block must be current again at this point, because Free refuses
// blocks of another area.
void scnDelete(void* block) { scnHeapFree(block, 0); }

namespace {
// Block queries print through the library: the framework's own query prints
// are reached only for blocks that passed this test.
bool IsBlock(const void* block, uint32_t owner) {
    if (KoHeapGetBlockKind(block) != KO_HEAP_BLOCK_NONE) return true;
    scnPrintWarning("Illegal heap block @ %x", owner);
    return false;
}
}  // namespace

void* scnHeapAddRef(void* block, uint32_t owner) {
    if (!IsBlock(block, owner)) return nullptr;
    // The count is 32 bits wide; one more reference at 0xFFFFFFFF would wrap it to 0, so the
    // request is refused with null.
    if (KoHeapGetRefCount(block, owner) == 0xFFFFFFFFu) {
        scnPrintWarning("INFO: Too many references. @ %x", owner);
        return nullptr;
    }
    return KoHeapAddRef(block, owner);
}

// This and the queries for owner, reference count and user words answer 0 for something that is
// not a block, after a warning; a 0 alone does not tell the two cases apart.
uint32_t scnHeapGetBlockSize(const void* block, uint32_t owner) {
    return IsBlock(block, owner) ? KoHeapGetSize(block, owner) : 0;
}
// Asks for the kind directly, so a non-block yields KO_HEAP_BLOCK_NONE without a warning.
int scnHeapGetBlockState(const void* block) { return KoHeapGetBlockKind(block); }
uint32_t scnHeapGetBlockOwner(const void* block, uint32_t owner) {
    return IsBlock(block, owner) ? KoHeapGetOwner(block, owner) : 0;
}
uint32_t scnHeapGetRefCount(const void* block, uint32_t owner) {
    return IsBlock(block, owner) ? KoHeapGetRefCount(block, owner) : 0;
}
uint64_t scnHeapGetUserWords(const void* block, uint32_t owner) {
    return IsBlock(block, owner) ? KoHeapGetSerial(block, owner) : 0;
}
void* scnHeapGetNextBlock(const void* block, uint32_t owner) {
    return IsBlock(block, owner) ? KoHeapGetNextBlock(block, owner) : nullptr;
}

// The object heap is the heap current when objects are built; the library's
// start makes its heap current.
ScnBase::ScnBase() {
    SetTag("BASE");
    g_ObjectHeap = g_CurrentHeap;
}
ScnBase::~ScnBase() = default;

// Exactly four bytes are copied, without a terminator, so the source needs at least four and the
// tag is not to be read as a C string.
void ScnBase::SetTag(const char* tag4) { std::memcpy(m_Tag, tag4, 4); }

// 1.0 is the far end of the depth range and remains the GL clear value afterwards. The clear obeys
// the GL depth mask and scissor, so with depth writes off it changes nothing.
void scnClearDepth() {
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// The flag holds until scnSpriteClearInvalid; several invalidations before that count as one.
void scnSpriteInvalidate() { g_SpriteInvalid = 1; }
int scnSpriteIsInvalid() { return g_SpriteInvalid; }
void scnSpriteClearInvalid() { g_SpriteInvalid = 0; }
