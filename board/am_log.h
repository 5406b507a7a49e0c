#pragma once

// Diagnostics of the board library's modules: each module keeps its own
// verbosity level (0 at start, never raised by the game) and prints only
// above it, to standard error.
void amLogPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
