#pragma once

#include <cstddef>
#include <cstdint>

// The low region: one block of address space that ends below
// PLATFORM_LOW_REGION_LIMIT, so that every address inside it fits in a 32-bit
// pointer word (and stays clear of AddressSanitizer's shadow memory, which
// starts there). Reserved on the first call, once per process and
// thread-safely; pages are committed only when touched. The memory is never
// given back; the framework's heap manages it. Laid-out records with 32-bit pointer words live in it.
constexpr uintptr_t PLATFORM_LOW_REGION_LIMIT = 0x7FFF8000u;

struct PlatformLowRegion {
    void* base;   // null when no region could be reserved
    size_t size;  // bytes; 0 when base is null
};

// The region (the same on every call). Probes upward from 0x10000000 for a
// free range, trying smaller sizes when no range of the preferred size is free.
PlatformLowRegion PlatformLowRegionGet();

// Tells the region that memory from address up to the region's end is in use.
// Under AddressSanitizer the leak checker then scans it (objects in the region
// may hold the only pointers to ordinary heap blocks); otherwise it does nothing.
void PlatformLowRegionNoteUse(const void* address);
