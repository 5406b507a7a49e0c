#pragma once

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "effect/vq_data.h"
#include "effect/vq_data_bank.h"

// Reading the lists that parameter blocks point to: the block's field is
// one pointer word to the list {count, pointer to a table of item
// pointers}, the second word of each item pointing to its record. A null
// field is an empty list. Every word is checked against the bank's effect
// data before it is read, so bad data fails the module instead of reading
// outside the block. F, I and U read one float, signed or unsigned word at
// a byte offset of a block or record the caller has bounded already.

namespace vqparam {

// The address of n bytes at a pointer word when they lie inside the effect
// data of the bank (4-byte aligned); null otherwise.
inline const uint8_t* InBlock(const VqDataBank* bank, uint32_t word, size_t n) {
    const VqAbdaHeader* block = bank ? bank->GetBlock() : nullptr;
    if (!block || word == 0) return nullptr;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + static_cast<uint64_t>(block->headerLength) + block->bodyLength;
    const uintptr_t at = static_cast<uintptr_t>(word);
    if (at < begin || at > end || n > end - at || (at & 3) != 0) return nullptr;
    return reinterpret_cast<const uint8_t*>(at);
}

// A list of records of recordSize bytes read through the pointer word at
// field. Records are addressed on demand; Ok() is false
// when any word of the list leaves the data or there are more than max.
class List {
public:
    List() = default;
    List(const VqDataBank* bank, const uint8_t* field, size_t recordSize, uint32_t max = 4096) {
        uint32_t word, count, table;
        std::memcpy(&word, field, 4);
        if (word == 0) {
            m_Ok = true;
            return;
        }
        const uint8_t* list = InBlock(bank, word, 8);
        if (!list) return;
        std::memcpy(&count, list, 4);
        std::memcpy(&table, list + 4, 4);
        if (count == 0) {
            m_Ok = true;
            return;
        }
        if (count > max) return;
        const uint8_t* entries = InBlock(bank, table, size_t(count) * 4);
        if (!entries) return;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t entryWord, recordWord;
            std::memcpy(&entryWord, entries + i * 4, 4);
            const uint8_t* entry = InBlock(bank, entryWord, 8);
            if (!entry) return;
            std::memcpy(&recordWord, entry + 4, 4);
            if (!InBlock(bank, recordWord, recordSize)) return;
        }
        m_Bank = bank;
        m_Entries = entries;
        m_Count = count;
        m_Ok = true;
    }
    bool Ok() const { return m_Ok; }
    uint32_t Count() const { return m_Count; }
    // Record i (checked when the list was read).
    const uint8_t* At(uint32_t i) const {
        uint32_t entryWord, recordWord;
        std::memcpy(&entryWord, m_Entries + i * 4, 4);
        std::memcpy(&recordWord, reinterpret_cast<const uint8_t*>(uintptr_t(entryWord)) + 4, 4);
        return reinterpret_cast<const uint8_t*>(uintptr_t(recordWord));
    }

private:
    const VqDataBank* m_Bank = nullptr;
    const uint8_t* m_Entries = nullptr;
    uint32_t m_Count = 0;
    bool m_Ok = false;
};

// Three-float normalise (the library's copies four floats when the length
// is 0 or 1); a zero vector stays zero.
inline void Normalize3(float* dst, const float* src) {
    const float x = src[0], y = src[1], z = src[2];
    const double squared = double(x) * x + double(y) * y + double(z) * z;
    if (squared == 0.0) {
        dst[0] = dst[1] = dst[2] = 0.0f;
        return;
    }
    const float length = float(std::sqrt(squared));
    dst[0] = x / length;
    dst[1] = y / length;
    dst[2] = z / length;
}

inline float F(const uint8_t* p, size_t offset) {
    float v;
    std::memcpy(&v, p + offset, 4);
    return v;
}
inline int32_t I(const uint8_t* p, size_t offset) {
    int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}
inline uint32_t U(const uint8_t* p, size_t offset) {
    uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

}  // namespace vqparam
