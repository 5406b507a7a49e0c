/*
 * Byte queue in a circular buffer: writing advances one position, reading the other, and both
 * return to 0 at the capacity. Equal positions can mean empty or full, so m_Empty decides between
 * them. Because of the wrap, a transfer takes up to two copies.
 */
#include "framework/ko_ring_buffer.h"

#include <algorithm>

#include "framework/ko_heap.h"

KoRingBuffer::KoRingBuffer(void* buffer, uint32_t capacity)
    : m_Buffer(static_cast<uint8_t*>(buffer)), m_Capacity(capacity) {}

uint32_t KoRingBuffer::GetUsed() const {
    if (m_WritePos == m_ReadPos) return m_Empty ? 0 : m_Capacity;
    // The data wraps: with capacity 10, read position 8 and write position 3, 3 + 10 - 8 = 5 bytes
    // are stored.
    if (m_WritePos < m_ReadPos) return m_WritePos + m_Capacity - m_ReadPos;
    return m_WritePos - m_ReadPos;
}

uint32_t KoRingBuffer::GetFree() const {
    if (m_WritePos == m_ReadPos) return m_Empty ? m_Capacity : 0;
    if (m_ReadPos < m_WritePos) return m_ReadPos + m_Capacity - m_WritePos;
    return m_ReadPos - m_WritePos;
}

uint32_t KoRingBuffer::Write(const void* source, uint32_t count) {
    if (count == 0) return 0;
    if (m_WritePos == m_ReadPos && !m_Empty) return 0;
    // Without storage nothing can be taken; the buffer stays empty.
    if (m_Capacity == 0) return 0;

    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint32_t written = 0;
    while (written < count) {
        // Only contiguous room counts here; space beyond the wrap is taken in the next pass.
        const uint32_t room = m_WritePos < m_ReadPos ? m_ReadPos - m_WritePos : m_Capacity - m_WritePos;
        const uint32_t chunk = std::min(room, count - written);
        KoMemCopy(m_Buffer + m_WritePos, from + written, chunk);
        written += chunk;
        m_WritePos += chunk;
        if (m_WritePos == m_Capacity) m_WritePos = 0;
        if (m_WritePos == m_ReadPos) break;  // full
    }
    // At least one byte was stored, so equal positions now mean full.
    m_Empty = 0;
    return written;
}

uint32_t KoRingBuffer::Read(void* destination, uint32_t count) {
    if (m_Empty) return 0;

    uint8_t* to = static_cast<uint8_t*>(destination);
    uint32_t delivered = 0;
    while (delivered < count) {
        const uint32_t data = m_ReadPos < m_WritePos ? m_WritePos - m_ReadPos : m_Capacity - m_ReadPos;
        const uint32_t chunk = std::min(data, count - delivered);
        KoMemCopy(to + delivered, m_Buffer + m_ReadPos, chunk);
        delivered += chunk;
        m_ReadPos += chunk;
        if (m_ReadPos == m_Capacity) m_ReadPos = 0;
        // The reader has caught up with the writer, so equal positions now mean empty.
        if (m_ReadPos == m_WritePos) {
            m_Empty = 1;
            break;
        }
    }
    m_TotalRead += delivered;
    return delivered;
}
