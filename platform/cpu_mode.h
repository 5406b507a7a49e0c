#pragma once

// Sets the flush-to-zero bit (0x8000) of the SSE control and status register,
// so denormal results become zero for the rest of the process. Every main
// (game, tools, test runners) calls it first: two linked cabinets must
// compute the same results.
void PlatformSetFlushToZero();

// True when the flush-to-zero bit is set on the calling thread.
bool PlatformIsFlushToZero();
