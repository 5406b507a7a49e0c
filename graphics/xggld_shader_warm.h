#pragma once

#include <cstdint>

// Shader warm-up workers: GL programs drawn once on worker threads while the
// main thread goes on with its frames.
//
// Software GL drivers (Mesa llvmpipe) compile a program's machine code at
// its first draw, not at link time, and they compile it again in every
// context that draws it; they keep what they compiled in their shader disk
// cache, though. Each worker has a context of its own that shares objects
// with the main context and an off-screen 16x16 surface of the main
// context's configuration; it draws each program it takes with the 2D
// primitive path's untextured state (graphics/xgld_prim.h), so the main
// context's own draw of the program in that state finds the code in the
// cache instead of compiling it. Without a disk cache the work is done
// twice (in parallel once, then on the main thread), which is no slower
// for the main thread than without workers.
//
// Start, Queue, Pending, Stop and Count are for the main thread, with the
// main context current; a program handed to Queue must not be used or
// deleted by the main thread until Pending is 0 or Stop has returned.

// Starts up to `workers` workers sharing objects with the current context.
// Returns how many run (0 when there is no current context, no off-screen
// surface or no shared context, or workers is 0).
int32_t xggldShaderWarmStart(int32_t workers);
// Hands a linked GLSL program to the workers. 1 queued; 0 when no worker
// runs or the program is 0.
int32_t xggldShaderWarmQueue(uint32_t program);
// Programs queued or being drawn.
int32_t xggldShaderWarmPending();
// Workers running.
int32_t xggldShaderWarmCount();
// Waits until the workers have drawn everything queued (at once without
// workers).
void xggldShaderWarmWait();
// Drops what no worker has taken yet, waits for the draws in progress,
// destroys the workers' contexts and hands the drivers' freed compile
// memory back to the system. Harmless when nothing runs.
void xggldShaderWarmStop();
// Sets the current vertex attributes that the dummy draws do not give
// (normal, secondary colour, fog coordinate, texture coordinates of units 0
// to 7, the generic attributes the standard shader binds) to fixed values in
// the current context. The driver's code depends on their formats, which
// the last immediate-mode values set: the workers and the main context's
// own dummy draws start from the same ones.
void xggldShaderWarmResetCurrentAttributes();
// The number of workers this machine affords: one core is left to the main
// thread (at least 1, at most 8).
int32_t xggldShaderWarmDefaultWorkers();
