/*
 * Puts an NL file image in a heap block, has it opened there and keeps pointers to its model and
 * to the data of its first motion chunk. Those pointers and the sizes taken from them hold until
 * the next Load or the destructor frees the block.
 */
#include "tests/support/xgld_model_fixture.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "graphics/xg_chunk.h"
#include "graphics/xgld_model_check.h"

XggldLoadedFile::~XggldLoadedFile() {
    if (m_Data != nullptr) KoHeapFree(m_Data, 0);
}

bool XggldLoadedFile::Load(const std::vector<uint8_t>& file) {
    if (m_Data != nullptr) KoHeapFree(m_Data, 0);
    // Cleared before any step can fail, so a failed Load leaves no pointer into the freed block.
    m_Model = nullptr;
    m_Motion = nullptr;
    m_Size = file.size();
    m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size, 0));
    if (m_Data == nullptr) return false;
    std::memcpy(m_Data, file.data(), m_Size);
    void* object = nullptr;
    if (xgNlFindObject(&object, nullptr, m_Data, m_Size) != XG_NL_OK) return false;
    m_Model = static_cast<XggldModel*>(object);
    // The motion search reopens nothing: walk the opened copy for "NLMO".
    const uint8_t* base = m_Data + NlWord(12);
    const int32_t count = static_cast<int32_t>(NlWord(8));
    size_t chunk = NlWord(12);
    for (int32_t i = 0; i < count && chunk + 12 <= m_Size; ++i) {
        uint32_t tag, size, payload;
        std::memcpy(&tag, m_Data + chunk, 4);
        std::memcpy(&size, m_Data + chunk + 4, 4);
        std::memcpy(&payload, m_Data + chunk + 8, 4);
        if (tag == XgNlTag("NEND")) break;
        if (tag == XgNlTag("NLMO") && m_Motion == nullptr) {
            // The payload word counts from the first chunk, not from this chunk's header.
            m_Motion = reinterpret_cast<XggldMotionData*>(const_cast<uint8_t*>(base) + payload);
        }
        // The size word leaves out the tag and itself: a size of 24 moves 32 bytes on.
        chunk += 8 + size_t{size};
    }
    return true;
}

uint32_t XggldLoadedFile::NlWord(size_t offset) const {
    uint32_t value;
    std::memcpy(&value, m_Data + offset, 4);
    return value;
}

size_t XggldLoadedFile::ModelSize() const { return xggldNlPayloadSize(m_Data, m_Size, m_Model); }
size_t XggldLoadedFile::MotionSize() const { return xggldNlPayloadSize(m_Data, m_Size, m_Motion); }
