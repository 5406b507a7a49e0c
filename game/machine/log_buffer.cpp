/*
 * Collects formatted lines in one heap block and writes them to a file on request. Alloc must
 * succeed before Printf keeps anything; m_Write then marks the terminator, where the next line
 * starts. Free and Clear keep that pointer in step with the block.
 */
#include "game/machine/log_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/ko_print.h"

namespace {

constexpr int kScratchSize = 1024;

CLogBuffer g_GameLog;

}  // namespace

CLogBuffer::~CLogBuffer() { Free(); }

int CLogBuffer::Alloc(int32_t size) {
    if (size < 1) return 0;
    // The old block goes before the new one is requested, so a failed allocation also loses the
    // earlier text.
    Free();
    m_Base = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
    if (!m_Base) return 0;
    m_Write = m_Base;
    m_Capacity = size;
    return 1;
}

int CLogBuffer::Free() {
    if (!m_Base) return 0;
    std::free(m_Base);
    // The write pointer goes too: nothing may be appended into freed memory.
    m_Base = nullptr;
    m_Write = nullptr;
    m_Capacity = 0;
    return 1;
}

int CLogBuffer::Clear() {
    if (!m_Base) return 0;
    std::memset(m_Base, 0, static_cast<size_t>(m_Capacity));
    m_Write = m_Base;
    return 1;
}

int CLogBuffer::Printf(const char* format, ...) {
    if (!m_Write) return 0;
    char scratch[kScratchSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    // Measured from the scratch text, because vsnprintf returns the untruncated length for a long
    // line.
    const size_t length = std::strlen(scratch);
    const size_t used = static_cast<size_t>(m_Write - m_Base);
    // Equality is refused to leave room for the terminator: with capacity 16 and 10 used, 5
    // characters fit and 6 do not. A refused line leaves the text unchanged.
    if (used + length >= static_cast<size_t>(m_Capacity)) return 0;
    std::memcpy(m_Write, scratch, length + 1);
    m_Write += length;
    return 1;
}

int CLogBuffer::SaveToFile(const CLogBuffer* buffer, const char* path, int append) {
    if (!buffer || !path) return 0;
    std::FILE* file = std::fopen(path, append ? "a+" : "w");
    if (!file) {
        KoPrintDebug("log save failure\n");
        return 0;
    }
    const char* text = buffer->GetText();
    const size_t length = std::strlen(text);
    const bool written = std::fwrite(text, 1, length, file) == length;
    // Closing flushes buffered output, so a write error may show only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        KoPrintDebug("log save failure\n");
        return 0;
    }
    return 1;
}

CLogBuffer* AppGetLogBuffer() { return &g_GameLog; }
