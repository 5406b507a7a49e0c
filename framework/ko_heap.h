#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_object.h"
#include "framework/ko_ptr32.h"

// The framework's allocator.
//
// A heap area is a block of memory supplied by its owner: a 64-byte area
// header tagged "KOHL", then blocks, each with a 48-byte header directly
// before the data address that callers hold. Free blocks are kept in one list
// of ascending size (best fit), used blocks in one list, newest first. Headers
// hold 32-bit pointer words, so an area must lie in the low region (any block
// from KoHeapAlloc with no current heap does).
//
// The global path (KoHeapAlloc, KoHeapAllocAlign, KoHeapFree) allocates from
// the current heap when one is selected, else from the framework's own heap
// over the low region ("system" blocks, magic "!USE", changed to "FREE" when
// released), which is the only part that takes a lock. Everything else is for
// one thread at a time.
//
// Messages name the caller's owner id: "@ %x".

class KoHeap;
struct KoHeapBlockHeader;

// Area header, at the start of the area.
struct KoHeapAreaHeader {
    char magic[4];                          // "KOHL"
    uint32_t constant;                      // 12
    KoPtr32<void> self;                     // the area's own address
    uint32_t size;                          // area size in bytes
    uint32_t alignment;                     // alignment of every block's data address
    KoPtr32<KoHeapBlockHeader> firstBlock;  // lowest-addressed block
    KoPtr32<KoHeapBlockHeader> freeList;    // ascending data size
    KoPtr32<KoHeapBlockHeader> usedList;    // most recent first
    uint32_t blockCount;                    // used + free
    uint32_t usedCount;
    uint32_t freeCount;
    uint32_t owner;       // id given at initialisation
    uint32_t serialLow;   // 64-bit serial counter of the next allocation,
    uint32_t serialHigh;  // starts at 16
    uint32_t unused[2];
};

// Block header, 48 bytes directly before the data address.
struct KoHeapBlockHeader {
    char magic[4];  // "KOH" + flag byte 0x80 used / 0x00 free; "!USE"/"FREE" system block
    uint32_t owner;
    KoPtr32<KoHeapBlockHeader> listPrevious;  // free or used list
    KoPtr32<KoHeapBlockHeader> listNext;
    KoPtr32<KoHeapBlockHeader> addressPrevious;  // system block: the address the low heap returned
    KoPtr32<KoHeapBlockHeader> addressNext;
    KoPtr32<KoHeapAreaHeader> area;  // null for a system block
    uint32_t size;                   // data bytes
    uint32_t serialLow;              // 64-bit serial; 0 for a system block
    uint32_t serialHigh;
    uint32_t refCount;  // extra owners beyond the first
    uint32_t reserved;
};

static_assert(sizeof(KoHeapAreaHeader) == 64);
static_assert(sizeof(KoHeapBlockHeader) == 48);

constexpr uint32_t KO_HEAP_AREA_HEADER_SIZE = 64;
constexpr uint32_t KO_HEAP_BLOCK_HEADER_SIZE = 48;
// Data offset of the first block when the area address + 112 is aligned.
constexpr uint32_t KO_HEAP_FIRST_DATA_OFFSET = 112;

// Fill flags (global path and per heap).
constexpr uint32_t KO_HEAP_FILL_ON_ALLOC = 0x1;
constexpr uint32_t KO_HEAP_FILL_ON_FREE = 0x2;

// Kinds from KoHeapGetBlockKind.
constexpr int KO_HEAP_BLOCK_NONE = 0;
constexpr int KO_HEAP_BLOCK_FREE = 1;
constexpr int KO_HEAP_BLOCK_USED = 2;  // used area block or system block

// Statistics record (8 words).
struct KoHeapInfo {
    uint32_t areaSize;
    uint32_t blockCount;
    uint32_t usedBytes;
    uint32_t largestUsed;
    uint32_t usedCount;
    uint32_t freeBytes;
    uint32_t largestFree;
    uint32_t freeCount;
};
static_assert(sizeof(KoHeapInfo) == 32);

// --- Global path -----------------------------------------------------------

// Allocates size bytes: from the current heap (its alignment), else a system
// block aligned to 32 bytes (KoHeapAllocAlign: to the given nonzero
// alignment). Null on failure ("koheap alloc fail @ %x" at debug level).
// With fill flag bit 0 the new block is filled.
void* KoHeapAlloc(size_t size, uint32_t owner);
void* KoHeapAllocAlign(size_t size, uint32_t alignment, uint32_t owner);

// Releases a block: to the current heap when one is selected, else through
// KoHeapSysFree. A block with references only loses one; fill flag bit 1
// fills the block when it is really released.
void KoHeapFree(void* address, uint32_t owner);

void KoHeapSetCurrent(KoHeap* heap);
KoHeap* KoHeapGetCurrent();
// Returns the flags given.
uint32_t KoHeapSetFillMode(uint32_t flags);
// Returns the fill byte given.
uint8_t KoHeapSetFillPattern(uint8_t fillByte, uint8_t mask);
// Clears every global setting: no current heap, no fills, fill state 0.
void KoHeapReset();
// The current heap's statistics (1); without a current heap all zero (0).
int KoHeapGetInfo(KoHeapInfo* info, uint32_t owner);

// --- Block queries ---------------------------------------------------------
// These work on blocks of any area and on system blocks. A bad address prints
// "Illegal heap block @ %x" (warning) and gives 0 or null.

// One more owner: the block then needs one more release. Returns the address;
// null when the count is at 0xFFFFFFFF ("INFO: Too many references. @ %x").
void* KoHeapAddRef(void* address, uint32_t owner);
// Data size of a used, free or system block.
uint32_t KoHeapGetSize(const void* address, uint32_t owner);
// KO_HEAP_BLOCK_USED, KO_HEAP_BLOCK_FREE or KO_HEAP_BLOCK_NONE (null included); never prints.
int KoHeapGetBlockKind(const void* address);
uint32_t KoHeapGetOwner(const void* address, uint32_t owner);
uint32_t KoHeapGetRefCount(const void* address, uint32_t owner);
uint64_t KoHeapGetSerial(const void* address, uint32_t owner);
// The next block in the same free or used list (data address) or null; null
// for a system block.
void* KoHeapGetNextBlock(const void* address, uint32_t owner);

// --- Areas -----------------------------------------------------------------

// Lays out an empty area of size bytes (one free block) whose data addresses
// are multiples of alignment (nonzero). 1 on success; 0 for a null area
// ("Illegal memory area @ %x"), an area too small for one block ("too small
// heap area @ %x") or one that does not lie in the low region.
int KoHeapAreaInit(void* area, size_t size, uint32_t alignment, uint32_t owner);
// Best fit from the area; null when nothing fits.
void* KoHeapAreaAlloc(void* area, size_t size, uint32_t owner);
// Releases a used block to the area named in its header, merging free
// neighbours. Null: "INFO: pointer is NULL. @ %x." (debug); not a used block
// (double release included): "Illegal free call @ %x." (error).
void KoHeapAreaFree(void* address, uint32_t owner);
int KoHeapAreaGetInfo(void* area, KoHeapInfo* info, uint32_t owner);
uint32_t KoHeapAreaGetOwner(const void* area);

// --- System blocks ---------------------------------------------------------

// A block from the framework's heap over the low region, wrapped in a block
// header with magic "!USE". Thread-safe. Null when the region is exhausted or
// cannot be reserved (reported as an error).
void* KoHeapSysAlloc(size_t size, uint32_t alignment, uint32_t owner);
// Area blocks go to KoHeapAreaFree; a "!USE" block loses a reference or
// becomes "FREE" and goes back; anything else: "Illegal free call @ %x.".
void KoHeapSysFree(void* address, uint32_t owner);
// KoHeap::Check and KoHeap::GetInfo of the framework's heap over the low
// region, under its lock (0 when the region could not be reserved).
int KoHeapSysCheck(uint32_t owner);
int KoHeapSysGetInfo(KoHeapInfo* info, uint32_t owner);

// Fills a block's data (KoHeapGetSize bytes): mask 0 sets every byte to the
// fill byte; otherwise byte = (fillByte & ~mask) | (mask & state) with the
// state xored with KoDebugRandom per byte. Returns the new state.
uint32_t KoHeapFill(void* block, uint32_t state, uint8_t fillByte, uint8_t mask);

// Integrity check of an area (KoHeap::Check). A fault's message goes to the
// report function when one is given (format with one "%x" for the owner id),
// else to KoPrintDebug.
using KoHeapReport = void (*)(const char* format, uint32_t owner);
int KoHeapAreaCheck(void* area, uint32_t owner, KoHeapReport report = nullptr);

// --- KoHeap ----------------------------------------------------------------

// Asked before a block moves (old and new data address); answer bit 2 (4)
// moves it, bit 1 (2) ends the walk after this block.
using KoHeapMoveQuery = uint32_t (*)(void* oldAddress, void* newAddress, void* userData);
// Told after a block moved.
using KoHeapMoved = void (*)(void* oldAddress, void* newAddress, void* userData);

// A heap over one caller-supplied area (tag "HEAP"). Status bit 29 is set when
// the area was laid out, bit 30 (construction failed) when not. The area's
// memory belongs to the caller; destroying the heap leaves it untouched.
// Every area operation checks the area's "KOHL" magic first and otherwise
// prints "Illegal heap area @ %x" and returns 0 or null.
class KoHeap : public KoObject {
public:
    static constexpr uint32_t kStatusInitialized = 0x20000000u;

    KoHeap(void* area, size_t size, uint32_t alignment);
    ~KoHeap() override;

    // Null without an area or when nothing fits ("koheap alloc fail @ %x",
    // debug); with the heap's fill bit 0 the block is filled.
    void* Alloc(size_t size, uint32_t owner);
    // With the heap's fill bit 1 the block is filled when really released.
    void Free(void* address, uint32_t owner);
    int GetInfo(KoHeapInfo* info, uint32_t owner);
    uint32_t GetSize(uint32_t owner);  // area size
    uint32_t GetAlignment(uint32_t owner);
    // 1 when the counts and the address, used and free chains are sound; else
    // 0 after a debug message naming the first fault.
    int Check(uint32_t owner);
    void* GetFirstFreeBlock(uint32_t owner);
    void* GetFirstUsedBlock(uint32_t owner);
    // Compaction: moves used blocks up into the free blocks above them, from
    // the highest block down. Without a query every possible move is made.
    // Returns the number of blocks moved. Data addresses of moved blocks change.
    uint32_t Walk(KoHeapMoveQuery moveQuery, KoHeapMoved moved, void* userData, uint32_t owner);

    void* GetArea() const { return m_Area; }
    // The heap's own fill settings (zero at construction).
    void SetFillMode(uint32_t flags) { m_FillFlags = flags; }
    void SetFillPattern(uint8_t fillByte, uint8_t mask) {
        m_FillByte = fillByte;
        m_FillMask = mask;
    }

private:
    void* m_Area;
    uint32_t m_FillFlags;
    uint32_t m_FillState;
    uint8_t m_FillByte;
    uint8_t m_FillMask;
};

// KoHeap::Walk on an area.
uint32_t KoHeapAreaWalk(void* area, KoHeapMoveQuery moveQuery, KoHeapMoved moved, void* userData, uint32_t owner);

// --- Memory utilities ------------------------------------------------------
// Counts are unsigned; a count of 0 does nothing. Copies are correct for
// overlapping ranges in either direction.

void KoMemFill(void* destination, uint8_t value, size_t count);
void KoMemFill16(void* destination, uint16_t value, size_t count);
uint32_t KoMemFill32(void* destination, uint32_t value, size_t count);  // returns the value
void KoMemCopy(void* destination, const void* source, size_t count);
void KoMemCopy16(void* destination, const void* source, size_t byteCount);  // byteCount / 2 values
void KoMemCopy32(void* destination, const void* source, size_t byteCount);  // byteCount / 4 words
uint16_t KoSwap16(uint16_t value);
uint32_t KoSwap32(uint32_t value);
