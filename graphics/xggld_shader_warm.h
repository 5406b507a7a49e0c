#pragma once

#include <cstdint>

// Shader warm-up workers: GL programs linked from their texts and drawn
// once on worker threads while the main thread goes on with its frames.
//
// Software GL drivers (Mesa llvmpipe) compile a program's machine code at
// its first draw, not at link time, and they compile it again in every
// context that draws it; they keep what they compiled in their shader disk
// cache, keyed on the program's compiled form and the draw's state. Each
// worker has a context of its own that shares objects with the main
// context and an off-screen 16x16 surface of the configuration of the
// main context's surface; it links each program it takes from the texts,
// draws it with the 2D primitive path's untextured state
// (graphics/xgld_prim.h) and deletes it, so that the main context's own
// program of the same texts, drawn in that state with no texture bound,
// finds the code in the cache instead of compiling it. Each worker first
// settles its context's immediate-mode vertex layout with a few draws of
// its own. Without a disk cache the work is done twice (in parallel once,
// then on the main thread), which is no slower for the main thread than
// without workers.
//
// All functions are for the main thread, with the main context current.

// Starts up to `workers` workers sharing objects with the current context.
// Returns how many run (0 when there is no current context, no off-screen
// surface or no shared context, or workers is 0).
int32_t xggldShaderWarmStart(int32_t workers);
// Hands the workers the vertex and fragment texts of a program (copied) to
// link in their own context with the standard build's attribute places,
// draw once and delete. The driver keys its compiled code on the program's
// compiled form, so the same texts linked later in any context find the
// code in its cache. Returns the job's number (1, 2, ... in the order
// queued since Start), 0 when no worker runs or a text is null.
int32_t xggldShaderWarmQueueTexts(const char* vertex, const char* fragment);
// The number of jobs finished from the first without a gap: job n is done
// when this is n or more.
int32_t xggldShaderWarmFinished();
// Jobs queued or being drawn.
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
