/*
 * Implements a heap whose block headers sit in the managed memory, below the data they describe.
 * Each area block is on two chains: neighbours in address order, which drive merging and
 * compaction, and either the used list or the free list kept by ascending size. Above that are a
 * mutex-guarded heap over the platform's low region, from which system blocks are cut, and the
 * KoHeapAlloc and KoHeapFree path, which goes to the current KoHeap when one is set and to system
 * blocks otherwise. Block functions take a data address and tell the kind of block by its magic.
 */
#include "framework/ko_heap.h"

#include <cstring>
#include <mutex>

#include "framework/ko_print.h"
#include "platform/low_region.h"

namespace {

using Block = KoHeapBlockHeader;
using Area = KoHeapAreaHeader;

constexpr uintptr_t kHeader = KO_HEAP_BLOCK_HEADER_SIZE;
constexpr uint8_t kUsedFlag = 0x80;
constexpr uint32_t kSysAlignment = 32;
constexpr uint32_t kLowHeapAlignment = 16;

// --- Headers ---------------------------------------------------------------

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
Block* HeaderAt(uintptr_t address) { return reinterpret_cast<Block*>(address); }
void* DataOf(const Block* block) { return reinterpret_cast<char*>(const_cast<Block*>(block)) + kHeader; }
// One past the last data byte. Within an area this is also the header address of the next block,
// since blocks tile the area without gaps.
uintptr_t DataEnd(const Block* block) { return Address(block) + kHeader + block->size; }
uintptr_t RoundDown(uintptr_t value, uint32_t alignment) { return value - value % alignment; }

// Every heap block lies in the low region, so a data address outside
// [48, 2^32) is refused without reading memory.
Block* HeaderOf(const void* data) {
    uintptr_t address = Address(data);
    if (address < kHeader || address > 0xFFFFFFFFu) return nullptr;
    return HeaderAt(address - kHeader);
}

// Matches used and free blocks alike; the fourth magic byte holds the state, 0x80 for used and 0
// for free.
bool IsAreaBlock(const Block* b) { return std::memcmp(b->magic, "KOH", 3) == 0; }
bool IsUsed(const Block* b) { return IsAreaBlock(b) && static_cast<uint8_t>(b->magic[3]) == kUsedFlag; }
bool IsFree(const Block* b) { return IsAreaBlock(b) && b->magic[3] == 0; }
bool IsSys(const Block* b) { return std::memcmp(b->magic, "!USE", 4) == 0; }

// Copies exactly four bytes, so "KOH" brings its terminator along as the state byte and the block
// starts out marked free.
void SetMagic(Block* b, const char* magic4) { std::memcpy(b->magic, magic4, 4); }
void SetUsedFlag(Block* b, bool used) { b->magic[3] = static_cast<char>(used ? kUsedFlag : 0); }
void ClearMagic(Block* b) { std::memset(b->magic, 0, 4); }

uint64_t Serial(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }
void SetSerial(Block* b, uint64_t serial) {
    b->serialLow = static_cast<uint32_t>(serial);
    b->serialHigh = static_cast<uint32_t>(serial >> 32);
}

// Takes the area's serial counter for a new block and advances it.
uint64_t NextSerial(Area* a) {
    uint64_t serial = Serial(a->serialLow, a->serialHigh);
    uint64_t next = serial + 1;
    a->serialLow = static_cast<uint32_t>(next);
    a->serialHigh = static_cast<uint32_t>(next >> 32);
    return serial;
}

Area* ValidArea(void* area, uint32_t owner) {
    Area* a = static_cast<Area*>(area);
    if (!a || std::memcmp(a->magic, "KOHL", 4) != 0) {
        KoPrintWarning("Illegal heap area @ %x", owner);
        return nullptr;
    }
    return a;
}

// --- Lists -----------------------------------------------------------------

void Unlink(KoPtr32<Block>& head, Block* b) {
    Block* previous = b->listPrevious.Get();
    Block* next = b->listNext.Get();
    if (previous) {
        previous->listNext.Set(next);
    } else {
        head.Set(next);
    }
    if (next) next->listPrevious.Set(previous);
    b->listPrevious.word = 0;
    b->listNext.word = 0;
}

void PushFront(KoPtr32<Block>& head, Block* b) {
    Block* first = head.Get();
    b->listPrevious.word = 0;
    b->listNext.Set(first);
    if (first) first->listPrevious.Set(b);
    head.Set(b);
}

// Before the first block at least as large, so among equal sizes the newest
// comes first.
void InsertFreeBySize(Area* a, Block* b) {
    Block* previous = nullptr;
    Block* current = a->freeList.Get();
    // The ascending order lets KoHeapAreaAlloc take the first block that fits as the smallest one
    // that does.
    while (current && current->size < b->size) {
        previous = current;
        current = current->listNext.Get();
    }
    b->listPrevious.Set(previous);
    b->listNext.Set(current);
    if (previous) {
        previous->listNext.Set(b);
    } else {
        a->freeList.Set(b);
    }
    if (current) current->listPrevious.Set(b);
}

// The higher block's span joins the lower one (both adjacent).
void Absorb(Block* lower, Block* higher) {
    // The higher header becomes data of the lower block. Lower at 0x1000 with 64 bytes and higher
    // at 0x1070 with 256 give 0x11A0 - 0x1030 = 368, which is 64 + 48 + 256.
    lower->size = static_cast<uint32_t>(DataEnd(higher) - Address(DataOf(lower)));
    Block* after = higher->addressNext.Get();
    lower->addressNext.Set(after);
    if (after) after->addressPrevious.Set(lower);
    // Without its magic, an old pointer to the merged block is refused instead of being taken for
    // a live one.
    ClearMagic(higher);
}

// --- The framework's heap over the low region ------------------------------

std::once_flag g_LowOnce;
std::mutex g_LowMutex;
KoHeap* g_LowHeap;  // never deleted: system blocks may be released at any time

KoHeap* LowHeap() {
    // Runs once per process. A failure is final: g_LowHeap stays null, and later calls return null
    // without trying or reporting again.
    std::call_once(g_LowOnce, [] {
        PlatformLowRegion region = PlatformLowRegionGet();
        if (!region.base) {
            KoPrintError("low memory region: no address range below %#lx could be reserved",
                         static_cast<unsigned long>(PLATFORM_LOW_REGION_LIMIT));
            return;
        }
        KoHeap* heap = new KoHeap(region.base, region.size, kLowHeapAlignment);
        if (!(heap->GetStatus() & KoHeap::kStatusInitialized)) {
            KoPrintError("low memory region: heap set-up failed");
            delete heap;
            return;
        }
        g_LowHeap = heap;
    });
    return g_LowHeap;
}

void* LowAlloc(uint64_t size, uint32_t owner) {
    KoHeap* heap = LowHeap();
    if (!heap) return nullptr;
    void* p = nullptr;
    if (size <= 0xFFFFFFFFu) {
        std::lock_guard<std::mutex> lock(g_LowMutex);
        p = heap->Alloc(static_cast<size_t>(size), owner);
        if (p) PlatformLowRegionNoteUse(p);
    }
    if (!p) {
        KoPrintError("low memory region exhausted: %llu bytes wanted, region of %u bytes @ %x",
                     static_cast<unsigned long long>(size), heap->GetSize(owner), owner);
    }
    return p;
}

void LowFree(void* address, uint32_t owner) {
    KoHeap* heap = LowHeap();
    if (!heap) return;
    std::lock_guard<std::mutex> lock(g_LowMutex);
    heap->Free(address, owner);
}

// --- Global settings -------------------------------------------------------

struct GlobalSettings {
    KoHeap* current;
    uint32_t fillFlags;
    // Running value of the random fill, carried from one filled block to the next.
    uint32_t fillState;
    uint8_t fillByte;
    uint8_t fillMask;
};

GlobalSettings g_Settings;

}  // namespace

// --- Areas -----------------------------------------------------------------

int KoHeapAreaInit(void* area, size_t size, uint32_t alignment, uint32_t owner) {
    // Lays out the area as its header, padding if needed, and one free block over the rest. The
    // padding makes the first data address, not its header, meet the alignment.
    if (!area) {
        KoPrintWarning("Illegal memory area @ %x", owner);
        return 0;
    }
    if (alignment == 0) {
        KoPrintError("Illegal heap alignment 0 @ %x", owner);
        return 0;
    }
    uintptr_t start = Address(area);
    uintptr_t offset = KO_HEAP_FIRST_DATA_OFFSET;
    uintptr_t misalignment = (start + offset) % alignment;
    if (misalignment) offset += alignment - misalignment;
    if (size <= offset) {
        KoPrintError("too small heap area @ %x", owner);
        return 0;
    }
    // Links in the headers are 32-bit addresses, so the whole area must lie below 4 GiB. The end
    // is exclusive and may be exactly 2^32.
    if (size > 0xFFFFFFFFu || start + size > uintptr_t{0xFFFFFFFFu} + 1) {
        KoPrintError("heap area outside the low memory region @ %x", owner);
        return 0;
    }

    Block* block = HeaderAt(start + offset - kHeader);
    std::memset(block, 0, sizeof(Block));
    SetMagic(block, "KOH");
    block->owner = owner;
    block->area.Set(static_cast<Area*>(area));
    block->size = static_cast<uint32_t>(size - offset);

    Area* a = static_cast<Area*>(area);
    std::memset(a, 0, sizeof(Area));
    std::memcpy(a->magic, "KOHL", 4);
    a->constant = 12;
    a->self.Set(area);
    a->size = static_cast<uint32_t>(size);
    a->alignment = alignment;
    a->firstBlock.Set(block);
    a->freeList.Set(block);
    a->blockCount = 1;
    a->usedCount = 0;
    a->freeCount = 1;
    a->owner = owner;
    a->serialLow = 16;
    return 1;
}

// Picks the smallest free block that fits and cuts the new block from its upper end, so the
// remainder keeps its address. Returns null without a message when nothing fits.
void* KoHeapAreaAlloc(void* area, size_t size, uint32_t owner) {
    Area* a = ValidArea(area, owner);
    if (!a || size > 0xFFFFFFFFu) return nullptr;

    Block* b = a->freeList.Get();
    while (b && b->size < size) b = b->listNext.Get();
    if (!b) return nullptr;
    Unlink(a->freeList, b);

    // Free block at 0x1000 with 1024 bytes, 100 wanted, alignment 16: the data end 0x1430 less 100
    // is 0x13CC, rounded down 0x13C0. The header goes to 0x1390, the new block has 112 bytes and
    // 864 stay free.
    uintptr_t data = RoundDown(DataEnd(b) - size, a->alignment);
    uintptr_t header = data - kHeader;
    if (header <= Address(b) + 2 * kHeader) {
        // The rest would keep 48 data bytes or fewer: hand out the whole block.
        SetUsedFlag(b, true);
        b->owner = owner;
        SetSerial(b, NextSerial(a));
        b->refCount = 0;
        b->reserved = 0;
        PushFront(a->usedList, b);
        a->usedCount++;
        a->freeCount--;
        return DataOf(b);
    }

    Block* used = HeaderAt(header);
    std::memset(used, 0, sizeof(Block));
    SetMagic(used, "KOH");
    SetUsedFlag(used, true);
    used->owner = owner;
    used->area.Set(a);
    SetSerial(used, NextSerial(a));
    used->size = static_cast<uint32_t>(DataEnd(b) - data);
    Block* after = b->addressNext.Get();
    used->addressPrevious.Set(b);
    used->addressNext.Set(after);
    if (after) after->addressPrevious.Set(used);
    b->addressNext.Set(used);
    PushFront(a->usedList, used);

    b->size = static_cast<uint32_t>(header - Address(b) - kHeader);
    // The remainder returns to the free list at the place of its smaller size, so freeCount is
    // unchanged.
    InsertFreeBySize(a, b);
    a->blockCount++;
    a->usedCount++;
    return reinterpret_cast<void*>(data);
}

// Finds the area through the block header. A block with references left just loses one; otherwise
// it is released and merged with free neighbours on either side.
void KoHeapAreaFree(void* address, uint32_t owner) {
    if (!address) {
        KoPrintDebug("INFO: pointer is NULL. @ %x.", owner);
        return;
    }
    Block* b = HeaderOf(address);
    if (!b || !IsUsed(b)) {
        KoPrintError("Illegal free call @ %x.", owner);
        return;
    }
    Area* a = ValidArea(b->area.Get(), owner);
    if (!a) return;
    if (b->refCount > 0) {
        b->refCount--;
        return;
    }

    SetUsedFlag(b, false);
    Unlink(a->usedList, b);
    // Released blocks merge at once, so two free blocks are not left adjacent and one look in each
    // direction is enough.
    Block* next = b->addressNext.Get();
    if (next && IsFree(next)) {
        Unlink(a->freeList, next);
        Absorb(b, next);
        a->freeCount--;
        a->blockCount--;
    }
    Block* previous = b->addressPrevious.Get();
    if (previous && IsFree(previous)) {
        Unlink(a->freeList, previous);
        Absorb(previous, b);
        a->freeCount--;
        a->blockCount--;
        // The lower header survives, so it is the one to insert. Between two free blocks the
        // counts go from 1 used and 2 free to 0 used and 1 free.
        b = previous;
    }
    a->usedCount--;
    a->freeCount++;
    InsertFreeBySize(a, b);
}

int KoHeapAreaGetInfo(void* area, KoHeapInfo* info, uint32_t owner) {
    if (!info) return 0;
    // Cleared before the area is checked, so a refused area leaves zeros. The byte sums below
    // count data only, without the 48-byte headers.
    std::memset(info, 0, sizeof *info);
    Area* a = ValidArea(area, owner);
    if (!a) return 0;
    info->areaSize = a->size;
    for (Block* b = a->firstBlock.Get(); b; b = b->addressNext.Get()) {
        if (static_cast<uint8_t>(b->magic[3]) & kUsedFlag) {
            info->usedBytes += b->size;
            info->usedCount++;
            if (b->size > info->largestUsed) info->largestUsed = b->size;
        } else {
            info->freeBytes += b->size;
            info->freeCount++;
            if (b->size > info->largestFree) info->largestFree = b->size;
        }
    }
    info->blockCount = info->usedCount + info->freeCount;
    return 1;
}

uint32_t KoHeapAreaGetOwner(const void* area) {
    const Area* a = static_cast<const Area*>(area);
    if (!a || std::memcmp(a->magic, "KOHL", 4) != 0) {
        KoPrintWarning("Illegal heap area @ %x", 0u);
        return 0;
    }
    return a->owner;
}

// --- System blocks ---------------------------------------------------------

void* KoHeapSysAlloc(size_t size, uint32_t alignment, uint32_t owner) {
    if (alignment == 0) {
        KoPrintError("Illegal heap alignment 0 @ %x", owner);
        return nullptr;
    }
    uint64_t total = static_cast<uint64_t>(size) + alignment + kHeader;
    if (size > 0xFFFFFFFFu || total > 0xFFFFFFFFu) {
        KoPrintError("low memory region: %llu bytes is beyond any block @ %x", static_cast<unsigned long long>(size),
                     owner);
        return nullptr;
    }
    void* raw = LowAlloc(total, owner);
    if (!raw) return nullptr;

    // The extra alignment + 48 bytes always leave room for the header above raw. Raw 0x10010,
    // alignment 32 and 100 bytes: the sum 0x10060 is already aligned, the header sits at 0x10030,
    // and the data ends at 0x100C4, exactly raw + 180.
    uintptr_t data = RoundDown(Address(raw) + alignment + kHeader, alignment);
    Block* b = HeaderAt(data - kHeader);
    std::memset(b, 0, sizeof(Block));
    SetMagic(b, "!USE");
    b->owner = owner;
    // System blocks have no address neighbours; the field keeps the raw pointer, which
    // KoHeapSysFree must give back to the low heap.
    b->addressPrevious.Set(static_cast<Block*>(raw));
    b->size = static_cast<uint32_t>(size);
    return reinterpret_cast<void*>(data);
}

void KoHeapSysFree(void* address, uint32_t owner) {
    Block* b = address ? HeaderOf(address) : nullptr;
    // Lets area blocks be released through the same call; their header names the area they belong
    // to.
    if (b && IsAreaBlock(b) && b->area) {
        KoHeapAreaFree(address, owner);
        return;
    }
    if (!b || !IsSys(b)) {
        KoPrintError("Illegal free call @ %x.", owner);
        return;
    }
    if (b->refCount > 0) {
        b->refCount--;
        return;
    }
    // Marked before the release, because afterwards the memory belongs to the low heap. A second
    // free then fails the magic test while the old header is still there.
    SetMagic(b, "FREE");
    LowFree(b->addressPrevious.Get(), owner);
}

int KoHeapSysCheck(uint32_t owner) {
    KoHeap* heap = LowHeap();
    if (!heap) return 0;
    std::lock_guard<std::mutex> lock(g_LowMutex);
    return heap->Check(owner);
}

int KoHeapSysGetInfo(KoHeapInfo* info, uint32_t owner) {
    KoHeap* heap = LowHeap();
    if (!heap) {
        if (info) std::memset(info, 0, sizeof *info);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_LowMutex);
    return heap->GetInfo(info, owner);
}

// --- Fill ------------------------------------------------------------------

uint32_t KoHeapFill(void* block, uint32_t state, uint8_t fillByte, uint8_t mask) {
    uint32_t length = KoHeapGetSize(block, 0);
    if (length == 0) return state;
    if (mask == 0) {
        KoMemFill(block, fillByte, length);
        return state;
    }
    uint8_t* bytes = static_cast<uint8_t*>(block);
    for (uint32_t i = 0; i < length; i++) {
        state ^= KoDebugRandom();
        // With fillByte 0xA5, mask 0x0F and a state ending in 0x37, the byte is 0xA0 | 0x07 =
        // 0xA7.
        bytes[i] = static_cast<uint8_t>((fillByte & ~mask) | (mask & state));
    }
    return state;
}

// --- Global path -----------------------------------------------------------

void* KoHeapAlloc(size_t size, uint32_t owner) { return KoHeapAllocAlign(size, kSysAlignment, owner); }

// The alignment applies to system blocks only; a current heap uses the alignment of its area, and
// its own fill settings.
void* KoHeapAllocAlign(size_t size, uint32_t alignment, uint32_t owner) {
    if (g_Settings.current) return g_Settings.current->Alloc(size, owner);
    void* p = KoHeapSysAlloc(size, alignment, owner);
    if (!p) {
        KoPrintDebug("koheap alloc fail @ %x", owner);
        return nullptr;
    }
    if (g_Settings.fillFlags & KO_HEAP_FILL_ON_ALLOC) {
        g_Settings.fillState = KoHeapFill(p, g_Settings.fillState, g_Settings.fillByte, g_Settings.fillMask);
    }
    return p;
}

// A system block must be released while no current heap is set: with one set, the call ends in
// KoHeapAreaFree, which refuses its magic. Area blocks can go either way.
void KoHeapFree(void* address, uint32_t owner) {
    if (g_Settings.current) {
        g_Settings.current->Free(address, owner);
        return;
    }
    // Only a block that is really released is filled; a bad address is left
    // for KoHeapSysFree to refuse.
    if ((g_Settings.fillFlags & KO_HEAP_FILL_ON_FREE) && KoHeapGetBlockKind(address) == KO_HEAP_BLOCK_USED &&
        KoHeapGetRefCount(address, owner) == 0) {
        g_Settings.fillState = KoHeapFill(address, g_Settings.fillState, g_Settings.fillByte, g_Settings.fillMask);
    }
    KoHeapSysFree(address, owner);
}

void KoHeapSetCurrent(KoHeap* heap) { g_Settings.current = heap; }

KoHeap* KoHeapGetCurrent() { return g_Settings.current; }

uint32_t KoHeapSetFillMode(uint32_t flags) {
    g_Settings.fillFlags = flags;
    return flags;
}

uint8_t KoHeapSetFillPattern(uint8_t fillByte, uint8_t mask) {
    g_Settings.fillByte = fillByte;
    g_Settings.fillMask = mask;
    return fillByte;
}

// Drops the current heap and all fill settings, including the running state. The low heap and its
// blocks are untouched.
void KoHeapReset() { g_Settings = GlobalSettings{}; }

int KoHeapGetInfo(KoHeapInfo* info, uint32_t owner) {
    if (g_Settings.current) return g_Settings.current->GetInfo(info, owner);
    if (info) std::memset(info, 0, sizeof *info);
    return 0;
}

// --- Block queries ---------------------------------------------------------

namespace {

// Used area block or system block, else a warning and null.
Block* OwnedBlock(const void* address, uint32_t owner) {
    Block* b = HeaderOf(address);
    if (b && (IsUsed(b) || IsSys(b))) return b;
    KoPrintWarning("Illegal heap block @ %x", owner);
    return nullptr;
}

}  // namespace

// Each added reference needs one more free: after two calls here, the third free releases the
// block. At the counter's limit the call returns null and the count stays.
void* KoHeapAddRef(void* address, uint32_t owner) {
    Block* b = OwnedBlock(address, owner);
    if (!b) return nullptr;
    if (b->refCount == 0xFFFFFFFFu) {
        KoPrintDebug("INFO: Too many references. @ %x", owner);
        return nullptr;
    }
    b->refCount++;
    return address;
}

// Accepts free blocks too. An area block can report more than was asked for, because of rounding;
// a system block reports the size asked for.
uint32_t KoHeapGetSize(const void* address, uint32_t owner) {
    Block* b = HeaderOf(address);
    if (b && (IsUsed(b) || IsFree(b) || IsSys(b))) return b->size;
    KoPrintWarning("Illegal heap block @ %x", owner);
    return 0;
}

// Gives no warning, so it can probe an address, as both free paths do before filling.
int KoHeapGetBlockKind(const void* address) {
    Block* b = HeaderOf(address);
    if (!b) return KO_HEAP_BLOCK_NONE;
    if (IsUsed(b) || IsSys(b)) return KO_HEAP_BLOCK_USED;
    if (IsFree(b)) return KO_HEAP_BLOCK_FREE;
    return KO_HEAP_BLOCK_NONE;
}

uint32_t KoHeapGetOwner(const void* address, uint32_t owner) {
    Block* b = OwnedBlock(address, owner);
    return b ? b->owner : 0;
}

uint32_t KoHeapGetRefCount(const void* address, uint32_t owner) {
    Block* b = OwnedBlock(address, owner);
    return b ? b->refCount : 0;
}

uint64_t KoHeapGetSerial(const void* address, uint32_t owner) {
    Block* b = OwnedBlock(address, owner);
    return b ? Serial(b->serialLow, b->serialHigh) : 0;
}

// Follows the list the block is on: free blocks by ascending size, used blocks with the latest
// added first. System blocks are on neither and give null silently.
void* KoHeapGetNextBlock(const void* address, uint32_t owner) {
    Block* b = HeaderOf(address);
    if (b && IsSys(b)) return nullptr;
    if (!b || !(IsUsed(b) || IsFree(b))) {
        KoPrintWarning("Illegal heap block @ %x", owner);
        return nullptr;
    }
    Block* next = b->listNext.Get();
    return next ? DataOf(next) : nullptr;
}

// --- KoHeap ----------------------------------------------------------------

KoHeap::KoHeap(void* area, size_t size, uint32_t alignment)
    : m_Area(nullptr), m_FillFlags(0), m_FillState(0), m_FillByte(0), m_FillMask(0) {
    SetTag("HEAP");
    // A failed set-up leaves m_Area null: Alloc then returns null silently, and the queries warn
    // and return 0 or null.
    if (KoHeapAreaInit(area, size, alignment, 0)) {
        m_Area = area;
        m_Status |= kStatusInitialized;
    } else {
        m_Status |= kStatusConstructFailed;
    }
}

// The area is not released; its memory stays with whoever passed it in.
KoHeap::~KoHeap() = default;

void* KoHeap::Alloc(size_t size, uint32_t owner) {
    if (!m_Area) return nullptr;
    void* p = KoHeapAreaAlloc(m_Area, size, owner);
    if (!p) {
        KoPrintDebug("koheap alloc fail @ %x", owner);
        return nullptr;
    }
    if (m_FillFlags & KO_HEAP_FILL_ON_ALLOC) m_FillState = KoHeapFill(p, m_FillState, m_FillByte, m_FillMask);
    return p;
}

void KoHeap::Free(void* address, uint32_t owner) {
    if ((m_FillFlags & KO_HEAP_FILL_ON_FREE) && KoHeapGetBlockKind(address) == KO_HEAP_BLOCK_USED &&
        KoHeapGetRefCount(address, owner) == 0) {
        m_FillState = KoHeapFill(address, m_FillState, m_FillByte, m_FillMask);
    }
    KoHeapAreaFree(address, owner);
}

int KoHeap::GetInfo(KoHeapInfo* info, uint32_t owner) { return KoHeapAreaGetInfo(m_Area, info, owner); }

uint32_t KoHeap::GetSize(uint32_t owner) {
    Area* a = ValidArea(m_Area, owner);
    return a ? a->size : 0;
}

uint32_t KoHeap::GetAlignment(uint32_t owner) {
    Area* a = ValidArea(m_Area, owner);
    return a ? a->alignment : 0;
}

void* KoHeap::GetFirstFreeBlock(uint32_t owner) {
    Area* a = ValidArea(m_Area, owner);
    Block* b = a ? a->freeList.Get() : nullptr;
    return b ? DataOf(b) : nullptr;
}

void* KoHeap::GetFirstUsedBlock(uint32_t owner) {
    Area* a = ValidArea(m_Area, owner);
    Block* b = a ? a->usedList.Get() : nullptr;
    return b ? DataOf(b) : nullptr;
}

int KoHeap::Check(uint32_t owner) { return KoHeapAreaCheck(m_Area, owner); }

// Checks the counts first, then follows each chain for as many blocks as the counts say, so a
// looped chain still ends. Stops at the first damage with 0.
int KoHeapAreaCheck(void* area, uint32_t owner, KoHeapReport report) {
    auto KoPrintDebug = [report](const char* format, uint32_t id) {
        if (report != nullptr)
            report(format, id);
        else
            ::KoPrintDebug(format, id);
    };
    Area* a = static_cast<Area*>(area);
    if (!a || std::memcmp(a->magic, "KOHL", 4) != 0) {
        KoPrintDebug("Bad heap area @ %x", owner);
        return 0;
    }
    if (a->usedCount + a->freeCount != a->blockCount) {
        KoPrintDebug("Bad heap block count @ %x", owner);
        return 0;
    }
    // A damaged link may point anywhere: only headers inside the area are read.
    uintptr_t low = Address(a) + KO_HEAP_AREA_HEADER_SIZE;
    uintptr_t high = Address(a) + a->size - kHeader;
    auto inside = [&](const Block* b) { return b && Address(b) >= low && Address(b) <= high; };

    Block* b = a->firstBlock.Get();
    for (uint32_t i = 0; i < a->blockCount; i++, b = b->addressNext.Get()) {
        // The loop reads the next link only after this test has passed for the current block.
        if (!inside(b) || !IsAreaBlock(b)) {
            KoPrintDebug("Bad heap block chain @ %x", owner);
            return 0;
        }
    }
    b = a->usedList.Get();
    for (uint32_t i = 0; i < a->usedCount; i++, b = b->listNext.Get()) {
        if (!inside(b) || !IsUsed(b)) {
            KoPrintDebug("Bad heap use block chain @ %x", owner);
            return 0;
        }
    }
    b = a->freeList.Get();
    for (uint32_t i = 0; i < a->freeCount; i++, b = b->listNext.Get()) {
        if (!inside(b) || !IsFree(b)) {
            KoPrintDebug("Bad heap free block chain @ %x", owner);
            return 0;
        }
    }
    return 1;
}

uint32_t KoHeap::Walk(KoHeapMoveQuery moveQuery, KoHeapMoved moved, void* userData, uint32_t owner) {
    return KoHeapAreaWalk(m_Area, moveQuery, moved, userData, owner);
}

// Compacts towards the high end: going from the last block down, a used block with a free block
// directly above it can slide up, and the hole moves below it, merging with a free block there.
// Returns the number of blocks moved; holders of old addresses learn the new ones through moved.
uint32_t KoHeapAreaWalk(void* area, KoHeapMoveQuery moveQuery, KoHeapMoved moved, void* userData, uint32_t owner) {
    Area* a = ValidArea(area, owner);
    if (!a) return 0;
    Block* b = a->firstBlock.Get();
    if (!b) return 0;
    while (b->addressNext) b = b->addressNext.Get();

    uint32_t count = 0;
    while (b) {
        Block* next = b->addressNext.Get();
        if (!IsUsed(b) || !next || !IsFree(next)) {
            b = b->addressPrevious.Get();
            continue;
        }
        // Block at 0x1000 with 64 bytes, free block of 256 above it, alignment 16: the data may
        // start at 0x1000 + 96 + 256 = 0x1160, so the header goes to 0x1130 and the gap left at
        // 0x1000 gets 256 bytes.
        uintptr_t target = RoundDown(Address(b) + 2 * kHeader + next->size, a->alignment) - kHeader;
        // The gap needs its own header below the moved block; with less than 48 bytes of travel
        // that header would overwrite the moved one.
        if (target < Address(b) + kHeader) {
            b = b->addressPrevious.Get();
            continue;
        }
        void* oldData = DataOf(b);
        void* newData = reinterpret_cast<void*>(target + kHeader);
        // In the answer, 4 asks for the move and 2 ends the walk after this block. Without a query
        // every possible move is made.
        uint32_t answer = moveQuery ? moveQuery(oldData, newData, userData) : 5;
        if (answer & 4) {
            // The free block above disappears into the moved block; the space
            // left below becomes a used block that is then released, so it
            // merges and enters the free list like any other.
            uintptr_t freeEnd = DataEnd(next);
            Block* above = next->addressNext.Get();
            Block* below = b->addressPrevious.Get();
            Unlink(a->freeList, next);
            a->freeCount--;
            a->blockCount--;

            Block* m = HeaderAt(target);
            // Old and new place overlap when the travel is shorter than the block. Owner, serial,
            // reference count and list links move with the header.
            std::memmove(m, b, kHeader + b->size);
            // Rounding the data address down can leave a few bytes at the end, which the block
            // takes over.
            m->size = static_cast<uint32_t>(freeEnd - Address(newData));
            if (Block* p = m->listPrevious.Get()) {
                p->listNext.Set(m);
            } else {
                a->usedList.Set(m);
            }
            if (Block* n = m->listNext.Get()) n->listPrevious.Set(m);
            m->addressNext.Set(above);
            if (above) above->addressPrevious.Set(m);

            Block* gap = b;
            // The cleared header gives a reference count of 0, so the free below releases the gap
            // at once rather than just counting down.
            std::memset(gap, 0, sizeof(Block));
            SetMagic(gap, "KOH");
            SetUsedFlag(gap, true);
            gap->owner = owner;
            gap->area.Set(a);
            gap->size = static_cast<uint32_t>(target - Address(gap) - kHeader);
            gap->addressPrevious.Set(below);
            gap->addressNext.Set(m);
            m->addressPrevious.Set(gap);
            PushFront(a->usedList, gap);
            a->blockCount++;
            a->usedCount++;
            KoHeapAreaFree(DataOf(gap), owner);

            if (moved) moved(oldData, newData, userData);
            count++;
            // The walk goes on below the moved block, where the gap now lies.
            b = m;
        }
        if (answer & 2) break;
        b = b->addressPrevious.Get();
    }
    return count;
}

// --- Memory utilities ------------------------------------------------------

void KoMemFill(void* destination, uint8_t value, size_t count) {
    // A count of 0 permits a null destination.
    if (count) std::memset(destination, value, count);
}

// Counts values, not bytes: the destination must hold 2 * count bytes, and it need not be aligned
// because memcpy writes each value.
void KoMemFill16(void* destination, uint16_t value, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; i++) std::memcpy(out + 2 * i, &value, 2);
}

uint32_t KoMemFill32(void* destination, uint32_t value, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; i++) std::memcpy(out + 4 * i, &value, 4);
    return value;
}

// Source and destination may overlap.
void KoMemCopy(void* destination, const void* source, size_t count) {
    if (count && destination != source) std::memmove(destination, source, count);
}

// Takes a byte count and drops an odd last byte: 7 copies 6.
void KoMemCopy16(void* destination, const void* source, size_t byteCount) {
    KoMemCopy(destination, source, byteCount & ~size_t{1});
}

// Rounds the byte count down to whole 32-bit words: 7 copies 4.
void KoMemCopy32(void* destination, const void* source, size_t byteCount) {
    KoMemCopy(destination, source, byteCount & ~size_t{3});
}

uint16_t KoSwap16(uint16_t value) { return __builtin_bswap16(value); }

uint32_t KoSwap32(uint32_t value) { return __builtin_bswap32(value); }
