/*
 * Works on MXCSR, which each thread holds separately, keeping its other bits.
 */
#include "platform/cpu_mode.h"

#include <xmmintrin.h>

void PlatformSetFlushToZero() { _mm_setcsr(_mm_getcsr() | 0x8000u); }

bool PlatformIsFlushToZero() { return (_mm_getcsr() & 0x8000u) != 0; }
