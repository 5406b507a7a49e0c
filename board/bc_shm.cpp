/*
 * Hands out buffers in a shared memory area and moves bytes between the program and that area or
 * the board's SRAM through the device driver. With a newer driver, allocation and release are
 * passed on as driver calls; otherwise a local ring of blocks tracks the area, and bcShmInit has
 * to build it before bcShmAlloc can succeed. One mutex guards the ring and each seek-and-transfer
 * pair, another guards single SRAM chunks. SRAM ranges are checked as a whole first, then cut into
 * chunks that go through SramChunk.
 */
#include "board/bc_shm.h"

#include <cstring>
#include <mutex>
#include <new>

#include "board/bc_lib.h"

const char bcShmVersionText[] = "bcShm Ver.0.20 Build:" __DATE__ " " __TIME__;

namespace {

constexpr uint32_t MAX_ALLOC = 524288;
constexpr uint32_t FREE_LIST_START = 4096;
constexpr uint32_t FREE_LIST_SIZE = 520192;  // up to the end of the 512 KB area
constexpr uint32_t SRAM_READ_CHUNK = 512;
constexpr uint32_t SRAM_WRITE_CHUNK = 1024;
constexpr uint32_t SRAM_SET_CHUNK = 256;
constexpr uint32_t SRAM_HEADER_OFFSET = 64;
constexpr int64_t SRAM_SETTLE_US = 50;

// One block of the local free list; the ring is kept in offset order from
// the block at 4,096 to the sentinel, which closes it and is never merged
// or handed out.
struct Block {
    Block* next;
    Block* prev;
    bool inUse;
    uint32_t start;
    uint32_t size;
};

std::mutex g_ShmMutex;
std::mutex g_SramMutex;
// Guarded by g_ShmMutex. Null means there is no local ring, and bcShmAlloc and bcShmFree then
// return 0 on the local path.
Block* g_Head = nullptr;

void FreeList() {
    if (g_Head == nullptr) return;
    Block* block = g_Head;
    do {
        Block* next = block->next;
        delete block;
        block = next;
    } while (block != g_Head);
    g_Head = nullptr;
}

// Must not be given g_Head, which would be left pointing at freed memory. bcShmFree keeps to this
// because the sentinel before the head is always in use, so the head is never merged backward.
void Unlink(Block* block) {
    block->prev->next = block->next;
    block->next->prev = block->prev;
    delete block;
}

void Settle() {
    const int64_t start = bcNowMicroseconds();
    while (bcElapsedMicroseconds(start) < SRAM_SETTLE_US) {
    }
}

// Misaligned, or reaching past the SRAM (where a wrapped offset would land
// on the wrong bytes).
bool BadSramCopy(uint32_t offset, const void* memory, uint32_t size) {
    // OR-ing the values tests their low two bits together: with aligned memory, offset 8 and size
    // 6 give 14, and 14 & 3 is 2, so the copy is refused.
    if (memory == nullptr || ((offset | size | reinterpret_cast<uintptr_t>(memory)) & 3) != 0) return true;
    // Testing the size first keeps the subtraction from wrapping, and the sum offset + size, which
    // could overflow 32 bits, is never formed.
    return size > CBB_SRAM_SIZE || offset > CBB_SRAM_SIZE - size;
}

// One chunk under the SRAM lock, settle included.
bool SramChunk(unsigned long request, uintptr_t destination, uintptr_t source, uint32_t size) {
    // Held through Settle so that another thread cannot start a chunk during the wait. It is
    // released between chunks, so long copies from two threads may interleave.
    std::lock_guard<std::mutex> lock(g_SramMutex);
    PlatformBaseboardDevice* device = bcGetDevice();
    if (device == nullptr || bcGetDeviceFd() < 0) return false;
    CbbSramCopyRecord record = {destination, source, size};
    const bool ok = device->Ioctl(bcGetDeviceFd(), request, reinterpret_cast<uintptr_t>(&record)) == 0;
    Settle();
    return ok;
}

}  // namespace

int bcShmInit() {
    std::lock_guard<std::mutex> lock(g_ShmMutex);
    // Drops the ring of an earlier init; handles given out from it are no longer known afterwards.
    FreeList();
    if (bcIsNewSharedMemory()) return 1;
    Block* first = new (std::nothrow) Block{nullptr, nullptr, false, FREE_LIST_START, FREE_LIST_SIZE};
    Block* sentinel = new (std::nothrow) Block{nullptr, nullptr, true, 0, 0};
    if (first == nullptr || sentinel == nullptr) {
        delete first;
        delete sentinel;
        return 0;
    }
    first->next = first->prev = sentinel;
    sentinel->next = sentinel->prev = first;
    g_Head = first;
    return 1;
}

void bcShmExit() {
    std::lock_guard<std::mutex> lock(g_ShmMutex);
    FreeList();
}

uint32_t bcShmAlloc(uint32_t size) {
    if (size == 0 || size > MAX_ALLOC) return 0;
    if (bcIsNewSharedMemory()) {
        PlatformBaseboardDevice* device = bcGetDevice();
        if (device == nullptr || bcGetDeviceFd() < 0) return 0;
        // Carries the size into the driver call and the handle back out of it.
        uint32_t word = size;
        if (device->Ioctl(bcGetDeviceFd(), CBB_IOCTL_SHM_ALLOC, reinterpret_cast<uintptr_t>(&word)) != 0) return 0;
        return word;
    }
    std::lock_guard<std::mutex> lock(g_ShmMutex);
    if (g_Head == nullptr) return 0;
    // 100 becomes 111 + 1 = 112, while 16 becomes 31 + 1 = 32, so an exact multiple of 16 still
    // gains 16 bytes. Block starts and sizes therefore stay multiples of 16.
    const uint32_t rounded = (size | 15) + 1;
    Block* block = g_Head;
    do {
        if (!block->inUse && block->size >= rounded) {
            if (block->size > rounded) {
                Block* rest =
                    new (std::nothrow) Block{block->next, block, false, block->start + rounded, block->size - rounded};
                // Nothing has been relinked yet, so a failed split leaves the ring as it was.
                if (rest == nullptr) return 0;
                block->next->prev = rest;
                block->next = rest;
                block->size = rounded;
            }
            block->inUse = true;
            return block->start;
        }
        block = block->next;
    } while (block != g_Head);
    return 0;
}

int bcShmFree(uint32_t handle) {
    if (handle == 0) return 0;
    if (bcIsNewSharedMemory()) {
        PlatformBaseboardDevice* device = bcGetDevice();
        if (device == nullptr || bcGetDeviceFd() < 0) return 0;
        return device->Ioctl(bcGetDeviceFd(), CBB_IOCTL_SHM_FREE, handle) == 0 ? 1 : 0;
    }
    std::lock_guard<std::mutex> lock(g_ShmMutex);
    if (g_Head == nullptr) return 0;
    Block* block = g_Head;
    do {
        if (block->inUse && block->size != 0 && block->start == handle) {
            block->inUse = false;
            // Merging with both sides keeps two free blocks from ever staying neighbours. The
            // forward merge comes first because the backward one deletes this block.
            if (!block->next->inUse) {
                block->size += block->next->size;
                Unlink(block->next);
            }
            if (!block->prev->inUse) {
                block->prev->size += block->size;
                Unlink(block);
            }
            return 1;
        }
        block = block->next;
    } while (block != g_Head);
    return 0;
}

int bcShmRead(void* buffer, uint32_t handle, uint32_t size) {
    if (buffer == nullptr) return -1;
    // The seek sets a position that the read then uses, so both run under one lock; otherwise
    // another thread could move it in between.
    std::lock_guard<std::mutex> lock(g_ShmMutex);
    PlatformBaseboardDevice* device = bcGetDevice();
    const int fd = bcGetDeviceFd();
    if (device == nullptr || fd < 0) return -1;
    if (device->Ioctl(fd, CBB_IOCTL_SEEK, handle) != 0) return -1;
    return static_cast<int>(device->Read(fd, buffer, size));
}

int bcShmWrite(uint32_t handle, const void* data, uint32_t size) {
    if (data == nullptr) return -1;
    std::lock_guard<std::mutex> lock(g_ShmMutex);
    PlatformBaseboardDevice* device = bcGetDevice();
    const int fd = bcGetDeviceFd();
    if (device == nullptr || fd < 0) return -1;
    if (device->Ioctl(fd, CBB_IOCTL_SEEK, handle) != 0) return -1;
    return static_cast<int>(device->Write(fd, data, size));
}

int bcShmRead32(uint32_t handle, uint32_t* value) { return bcShmRead(value, handle, 4); }
int bcShmRead16(uint32_t handle, uint16_t* value) { return bcShmRead(value, handle, 2); }
int bcShmRead8(uint32_t handle, uint8_t* value) { return bcShmRead(value, handle, 1); }
int bcShmWrite32(uint32_t handle, uint32_t value) { return bcShmWrite(handle, &value, 4); }
int bcShmWrite16(uint32_t handle, uint16_t value) { return bcShmWrite(handle, &value, 2); }
int bcShmWrite8(uint32_t handle, uint8_t value) { return bcShmWrite(handle, &value, 1); }

int bcSramCopyFrom(void* destination, uint32_t sramOffset, uint32_t size) {
    if (BadSramCopy(sramOffset, destination, size)) return -1;
    auto* memory = static_cast<uint8_t*>(destination);
    for (uint32_t done = 0; done < size;) {
        // 1,300 bytes go as 512, 512 and 276. A size of 0 makes no driver call and returns 0.
        const uint32_t chunk = size - done < SRAM_READ_CHUNK ? size - done : SRAM_READ_CHUNK;
        if (!SramChunk(CBB_IOCTL_SRAM_READ, reinterpret_cast<uintptr_t>(memory + done), sramOffset + done, chunk)) {
            return -1;
        }
        done += chunk;
    }
    return static_cast<int>(size);
}

int bcSramCopyTo(uint32_t sramOffset, const void* source, uint32_t size) {
    if (BadSramCopy(sramOffset, source, size)) return -1;
    const auto* memory = static_cast<const uint8_t*>(source);
    for (uint32_t done = 0; done < size;) {
        const uint32_t chunk = size - done < SRAM_WRITE_CHUNK ? size - done : SRAM_WRITE_CHUNK;
        if (!SramChunk(CBB_IOCTL_SRAM_WRITE, sramOffset + done, reinterpret_cast<uintptr_t>(memory + done), chunk)) {
            return -1;
        }
        done += chunk;
    }
    return static_cast<int>(size);
}

int bcSramSet(uint32_t sramOffset, uint8_t value, uint32_t size) {
    // The full range is checked here because bcSramCopyTo sees one chunk at a time and would
    // refuse a bad end only after earlier chunks were written.
    if (((sramOffset | size) & 3) != 0 || size > CBB_SRAM_SIZE || sramOffset > CBB_SRAM_SIZE - size) return -1;
    // Aligned because bcSramCopyTo refuses a source address that is not a multiple of 4.
    alignas(4) uint8_t fill[SRAM_SET_CHUNK];
    std::memset(fill, value, sizeof(fill));
    for (uint32_t done = 0; done < size;) {
        const uint32_t chunk = size - done < SRAM_SET_CHUNK ? size - done : SRAM_SET_CHUNK;
        if (bcSramCopyTo(sramOffset + done, fill, chunk) < 0) return -1;
        done += chunk;
    }
    return static_cast<int>(size);
}

int bcSramWriteHeader() {
    const uint32_t words[3] = {0xFFFFFFFFu, 512, 0};
    return bcSramCopyTo(SRAM_HEADER_OFFSET, words, sizeof words);
}

int bcSramReadHeaderWord() {
    // SRAM copies move whole 32-bit words: the word at 68, first two bytes.
    alignas(4) uint8_t bytes[4];
    if (bcSramCopyFrom(bytes, SRAM_HEADER_OFFSET + 4, sizeof bytes) < 0) return -1;
    // High byte first: bytes 0x12 and 0x34 give 0x1234, which is 4,660.
    return bytes[0] << 8 | bytes[1];
}
