#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

// 32-bit pointer words inside laid-out records (file formats, banks, heap
// headers). Every block such a word may point into comes from the low region
// (below 0x7FFF8000), so the address fits in the word. This is the only place
// where a 32-bit word becomes a pointer or a pointer becomes a word.
//
// An address outside the low region (its end included, for end pointers)
// stops the program with a message on standard error whatever the debug
// level: a silently cut or stray address would corrupt data. Word 0 and null
// stand for each other and are always allowed.

// Stops the program: "KoPtr32: address %p does not fit in 32 bits" above
// 4 GiB, else "KoPtr32: address %p is outside the low region [%p, %p]".
[[noreturn]] void KoPtr32Overflow(uintptr_t address);

// Bounds of the low region, filled on first use (which reserves the region).
// end stays 0 until then, and also when no region could be reserved.
inline std::atomic<uintptr_t> g_KoPtr32RegionBase{0};
inline std::atomic<uintptr_t> g_KoPtr32RegionEnd{0};
// Fills the bounds when still unset; true when address lies inside them.
bool KoPtr32InRegionSlow(uintptr_t address);

// True when address lies in the low region (its end included).
inline bool KoPtr32InRegion(uintptr_t address) {
    const uintptr_t end = g_KoPtr32RegionEnd.load(std::memory_order_acquire);
    if (end == 0) return KoPtr32InRegionSlow(address);
    return address >= g_KoPtr32RegionBase.load(std::memory_order_relaxed) && address <= end;
}

// The word for an address (null gives 0); stops the program when it lies
// outside the low region.
inline uint32_t KoPtr32Word(const void* address) {
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    if (value != 0 && !KoPtr32InRegion(value)) KoPtr32Overflow(value);
    return static_cast<uint32_t>(value);
}

// The address a word holds (0 gives null); stops the program when it lies
// outside the low region.
inline void* KoPtr32Address(uint32_t word) {
    if (word != 0 && !KoPtr32InRegion(word)) KoPtr32Overflow(word);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

// Adds the base address to the word at wordAddress in place (any alignment);
// stops the program when the base or the sum lies outside the low region.
// Zero words are relocated too: callers that keep 0 as "none" test the word
// first.
inline void KoPtr32Relocate(void* wordAddress, const void* base) {
    uint32_t word;
    std::memcpy(&word, wordAddress, 4);
    uint64_t sum = static_cast<uint64_t>(word) + reinterpret_cast<uintptr_t>(base);
    KoPtr32Word(base);
    if (sum != 0 && !KoPtr32InRegion(static_cast<uintptr_t>(sum))) KoPtr32Overflow(static_cast<uintptr_t>(sum));
    word = static_cast<uint32_t>(sum);
    std::memcpy(wordAddress, &word, 4);
}

// Subtracts the base address from the word at wordAddress in place (the
// inverse of KoPtr32Relocate, modulo 2^32); stops the program when the base
// lies outside the low region.
inline void KoPtr32Unrelocate(void* wordAddress, const void* base) {
    uint32_t word;
    std::memcpy(&word, wordAddress, 4);
    word -= KoPtr32Word(base);
    std::memcpy(wordAddress, &word, 4);
}

// A pointer field of a laid-out record: exactly one 32-bit word, trivially
// copyable, no constructor (records are used in place).
template <class T>
struct KoPtr32 {
    uint32_t word;

    T* Get() const { return static_cast<T*>(KoPtr32Address(word)); }
    // The address the word holds without the region check: only for checkers
    // of untrusted records, which compare it against the bounds of their
    // block (itself inside the region) before any use. Everything else uses
    // Get.
    T* Peek() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(word)); }
    void Set(T* address) { word = KoPtr32Word(address); }
    T* operator->() const { return Get(); }
    std::add_lvalue_reference_t<T> operator*() const { return *Get(); }
    explicit operator bool() const { return word != 0; }

    // word += base, word -= base: offsets from a block's start to addresses and back.
    void Relocate(const void* base) { KoPtr32Relocate(&word, base); }
    void Unrelocate(const void* base) { KoPtr32Unrelocate(&word, base); }
};

static_assert(sizeof(KoPtr32<int>) == 4 && alignof(KoPtr32<int>) == 4);
static_assert(sizeof(KoPtr32<void>) == 4 && std::is_trivially_copyable_v<KoPtr32<void>>);
