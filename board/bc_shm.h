#pragma once

#include <cstdint>

// Baseboard shared buffers and SRAM access. Handles are 32-bit values, 0
// meaning none. With a driver below 0x1000000 the layer keeps its own free
// list over the 512 KB shared area (one free block from 4,096 bytes to the
// end at start; requests round up to (size | 15) + 1 bytes, first fit) and a
// handle is the buffer's byte offset. Safe to call from several threads.

extern const char bcShmVersionText[];  // "bcShm Ver.0.20 Build:" date and time

// Module start and stop, called by bcLibInit and bcLibExit. Init returns 1,
// or 0 when the free list cannot be built.
int bcShmInit();
void bcShmExit();

// A buffer of 1 to 524,288 bytes, or 0 (bad size, no room, driver refused).
uint32_t bcShmAlloc(uint32_t size);
// Non-zero on success; 0 for the handle 0 or a handle not in use.
int bcShmFree(uint32_t handle);

// Copy bytes out of and into a buffer; the transferred byte count or -1.
int bcShmRead(void* buffer, uint32_t handle, uint32_t size);
int bcShmWrite(uint32_t handle, const void* data, uint32_t size);
// Single values in host order; the byte count (4, 2, 1) or -1.
int bcShmRead32(uint32_t handle, uint32_t* value);
int bcShmRead16(uint32_t handle, uint16_t* value);
int bcShmRead8(uint32_t handle, uint8_t* value);
int bcShmWrite32(uint32_t handle, uint32_t value);
int bcShmWrite16(uint32_t handle, uint16_t value);
int bcShmWrite8(uint32_t handle, uint8_t value);

// SRAM copies: 512-byte chunks when reading, 1,024-byte chunks when
// writing, each one driver call followed by a 50-microsecond settle.
// Return the size, or -1 when the SRAM offset, the memory address or the
// size is not a multiple of 4 or the range reaches past the 256 KB SRAM
// (nothing is transferred), or when a driver call fails (earlier chunks
// have been transferred).
int bcSramCopyFrom(void* destination, uint32_t sramOffset, uint32_t size);
int bcSramCopyTo(uint32_t sramOffset, const void* source, uint32_t size);
// Fills size bytes of SRAM with `value` in writes of at most 256 bytes;
// offset and size multiples of 4 and inside the SRAM (else -1). The size,
// or -1 on failure.
int bcSramSet(uint32_t sramOffset, uint8_t value, uint32_t size);

// Two SRAM helpers without a user in this program: the first writes the
// twelve bytes {0xFFFFFFFF, 512, 0} (32-bit words in host order) at SRAM
// offset 64 and returns 12 or -1; the second reads the 16-bit big-endian
// value at SRAM offset 68 and returns it (0 to 65535) or -1.
int bcSramWriteHeader();
int bcSramReadHeaderWord();
