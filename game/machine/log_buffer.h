#pragma once

#include <cstdint>

// A fixed-capacity text buffer that collects formatted log lines in memory
// and can save them to a file. The text is always zero-terminated; one byte
// of the capacity stays free for the terminator.
class CLogBuffer {
public:
    CLogBuffer() = default;
    ~CLogBuffer();
    CLogBuffer(const CLogBuffer&) = delete;
    CLogBuffer& operator=(const CLogBuffer&) = delete;

    // Replaces any buffer by `size` zeroed bytes; 1, or 0 when the size is
    // below 1 (nothing changes) or the allocation failed (no buffer then).
    int Alloc(int32_t size);
    // Frees the buffer; later lines are refused until the next Alloc. 1, or
    // 0 when there was none.
    int Free();
    // Zero-fills the buffer and starts again at its beginning; 1, or 0
    // without a buffer.
    int Clear();
    // Formats a line (at most 1,023 characters) and appends it when it fits
    // with its terminator; 1, or 0 when refused or without a buffer.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes the buffer's text as it stands to path, appended (mode "a+")
    // or replacing the file ("w"). 1, or 0 with "log save failure" (debug
    // print) when the file cannot be opened or written; 0 for null arguments.
    static int SaveToFile(const CLogBuffer* buffer, const char* path, int append);

    // The text so far ("" without a buffer).
    const char* GetText() const { return m_Base ? m_Base : ""; }
    int32_t GetCapacity() const { return m_Capacity; }

private:
    char* m_Base = nullptr;
    char* m_Write = nullptr;
    int32_t m_Capacity = 0;
};

// The game's log holder. It starts without a buffer and nothing in the
// program attaches one, so its lines are kept only once a buffer is
// allocated.
CLogBuffer* AppGetLogBuffer();
