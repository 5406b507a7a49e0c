/*
 * Prints printf-style messages to standard error, dropping those at level zero or below.
 */
#include "board/am_log.h"

#include <cstdarg>
#include <cstdio>

void amLogPrint(int level, const char* format, ...) {
    if (level <= 0) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
