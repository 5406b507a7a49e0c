/*
 * Gathers pointer positions in a sorted set and encodes them as distances, each from the position
 * before and the first from the base. The order keeps distances from going negative and mostly
 * small, which lets many entries take one or two bytes.
 */
#include "framework/ko_offset_list.h"

#include <cstring>

#include "framework/ko_chunk.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"

// --- KoOffsetListBuilder ---------------------------------------------------

namespace {

// Entry width in bytes for a distance of d bytes.
uint32_t EntryWidth(uintptr_t d) {
    // Distances are stored in words beside a two-bit width mark: 255 bytes is at most 63 words,
    // which fits six bits, and 65535 at most 16383, which fits fourteen.
    if (d <= 255) return 1;
    if (d > 65535) return 4;
    return 2;
}

}  // namespace

KoOffsetListBuilder::KoOffsetListBuilder(void* base)
    : m_Valid(base != nullptr), m_Dirty(false), m_Base(reinterpret_cast<uintptr_t>(base)), m_Size(0) {}

KoOffsetListBuilder::~KoOffsetListBuilder() = default;

int KoOffsetListBuilder::AddPointer(uint32_t offset) {
    if (!m_Valid) return 0;
    void* slot = reinterpret_cast<void*>(m_Base + offset);
    // A null pointer needs no relocation, so it is left unlisted and still counts as success.
    if (KoChunkLoad32(slot) == 0) return 1;
    // Listing comes first: a repeated position is refused here, so its word is not converted to an
    // offset twice.
    if (Add(slot) == 0) return 0;
    KoPtr32Unrelocate(slot, reinterpret_cast<void*>(m_Base));
    return 1;
}

int KoOffsetListBuilder::Add(const void* address) {
    if (!m_Valid) return 0;
    if (address == nullptr) return 1;
    const uintptr_t position = reinterpret_cast<uintptr_t>(address);
    // The lower bound is tested first because the unsigned subtraction would wrap below the base.
    if (position < m_Base || (position - m_Base) % 4 != 0 || position - m_Base > 0xFFFFFFFCu) {
        KoPrintError("offset list: position %p cannot be listed from base %p\n", address,
                     reinterpret_cast<void*>(m_Base));
        return 0;
    }
    if (!m_Positions.insert(position).second) return 0;
    m_Dirty = true;
    return 1;
}

int KoOffsetListBuilder::Contains(const void* address) const {
    return m_Positions.count(reinterpret_cast<uintptr_t>(address)) != 0;
}

void KoOffsetListBuilder::Layout() {
    if (!m_Dirty) return;
    uint32_t bytes = 0;
    uintptr_t previous = m_Base;
    for (uintptr_t position : m_Positions) {
        bytes += EntryWidth(position - previous);
        previous = position;
    }
    // Four bytes for the size word, then the entries rounded up to whole words: 5 entry bytes give
    // 4 + 8 = 12.
    m_Size = 4 + (bytes + 3) / 4 * 4;
    m_Dirty = false;
}

uint32_t KoOffsetListBuilder::GetSize() {
    if (!m_Valid || m_Positions.empty()) return 0;
    Layout();
    return m_Size;
}

int KoOffsetListBuilder::Write(void* buffer) {
    const uint32_t size = GetSize();
    if (size == 0 || buffer == nullptr) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Zeroing also fills the padding after the last entry.
    std::memset(out, 0, size);
    KoChunkStore32(out, size);
    uint8_t* at = out + 4;
    uintptr_t previous = m_Base;
    for (uintptr_t position : m_Positions) {
        const uintptr_t d = position - previous;
        const uint32_t words = static_cast<uint32_t>(d / 4);
        // A distance of 8 is 2 words and becomes 0x42; 256 is 64 words and becomes 0x80, 0x40.
        switch (EntryWidth(d)) {
            case 1:
                *at++ = static_cast<uint8_t>(0x40 | words);
                break;
            case 2:
                *at++ = static_cast<uint8_t>(0x80 | words >> 8);
                *at++ = static_cast<uint8_t>(words);
                break;
            default:
                *at++ = static_cast<uint8_t>(0xC0 | words >> 24);
                *at++ = static_cast<uint8_t>(words >> 16);
                *at++ = static_cast<uint8_t>(words >> 8);
                *at++ = static_cast<uint8_t>(words);
                break;
        }
        previous = position;
    }
    return 1;
}
