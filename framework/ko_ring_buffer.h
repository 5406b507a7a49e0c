#pragma once

#include <cstdint>

#include "framework/ko_object.h"

// Byte FIFO over caller-supplied storage (tag "BASE"). The storage is not
// owned and must outlive the buffer. Lack of room or data shows only in the
// returned counts: a write into a full buffer and a read from an empty one
// return 0. No lock: producer and consumer share one thread or lock around it.
class KoRingBuffer : public KoObject {
public:
    // Starts empty.
    KoRingBuffer(void* buffer, uint32_t capacity);
    ~KoRingBuffer() override = default;

    // Bytes stored; GetUsed() + GetFree() == capacity.
    uint32_t GetUsed() const;
    // Bytes that can still be written.
    uint32_t GetFree() const;
    uint32_t GetCapacity() const { return m_Capacity; }
    // Bytes read since construction (wraps at 2^32).
    uint32_t GetTotalRead() const { return m_TotalRead; }

    // Copies up to count bytes in; returns how many were taken.
    uint32_t Write(const void* source, uint32_t count);
    // Copies up to count bytes out; returns how many were delivered.
    uint32_t Read(void* destination, uint32_t count);

private:
    uint8_t* m_Buffer;
    uint32_t m_Capacity;
    uint32_t m_WritePos = 0;
    uint32_t m_ReadPos = 0;
    // Tells apart the two meanings of equal positions: 1 empty, 0 full.
    uint32_t m_Empty = 1;
    uint32_t m_TotalRead = 0;
};
