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
// The workers share the main context's X connection: the program must call
// XInitThreads before its first Xlib call (and turn the workers off with
// xggldShaderWarmAllow when that fails).
//
// All functions are for the main thread, with the main context current
// for Start.

// Starts up to `workers` workers sharing objects with the current context;
// each makes its context on its own thread (one that cannot draws nothing
// but still takes its share of the queue). Returns how many threads run (0
// when there is no current context or configuration, or workers is 0).
int32_t xggldShaderWarmStart(int32_t workers);
// false: Start starts none (Xlib cannot serve threads). Allowed at first.
void xggldShaderWarmAllow(bool allowed);
// Hands the workers the vertex and fragment texts of a program (copied) to
// link in their own context with the standard build's attribute places,
// draw once and delete. The driver keys its compiled code on the program's
// compiled form, so the same texts linked later in any context find the
// code in its cache. Returns the job's number (1, 2, ... in the order
// queued since Start), 0 when no worker runs or a text is null.
int32_t xggldShaderWarmQueueTexts(const char* vertex, const char* fragment);
// The same for a standard-shader variant: the worker makes its texts
// (xggldShaderVariantTexts, from the sources stored then) itself, so that
// the main thread's frame does not. A variant without texts is a job done
// with nothing drawn. The sources must stay until the workers are stopped.
struct XggldShaderFeatures;
int32_t xggldShaderWarmQueueFeatures(const XggldShaderFeatures* features);
// The number of jobs finished from the first without a gap: job n is done
// when this is n or more.
int32_t xggldShaderWarmFinished();
// The number of jobs finished in any order.
int32_t xggldShaderWarmFinishedAny();
// The mean seconds a worker took for a job it drew (linking and drawing the
// program), over the jobs drawn since Start; their number in *drawn (may
// be null). A job whose code the driver's cache already holds takes a few
// milliseconds, a compile tens to hundreds.
double xggldShaderWarmMeanDrawnJobSeconds(int32_t* drawn);
// Jobs queued or being drawn.
int32_t xggldShaderWarmPending();
// Jobs queued since Start (the number of the last one).
int32_t xggldShaderWarmQueued();
// Workers running.
int32_t xggldShaderWarmCount();
// Seconds since Start or since a job last finished (in any order); 0
// without workers. A caller that sees no progress for long gives them up.
double xggldShaderWarmSecondsSinceProgress();
// Stopping comes in three calls: ask, poll, and a shut-down by a deadline.
//
// Asks the workers to end without waiting: drops what no worker has taken
// yet and wakes them. xggldShaderWarmStopped then tells when they have, so
// that no frame waits for their contexts' teardown. Harmless when nothing
// runs.
void xggldShaderWarmRequestStop();
// True when no worker runs any more: after RequestStop, once every worker
// has ended (they are joined then); at once when none ran. Workers given
// up earlier are not counted (xggldShaderWarmAbandoned).
bool xggldShaderWarmStopped();
// Shuts the workers down by a deadline, waitMs from now (0: at once): asks
// them to stop, waits until the deadline for every running worker to end,
// joins those that ended and gives up those still running. Workers given
// up earlier are not waited for: no frame waits for a driver stuck in a
// compile. The workers destroy their
// contexts as they end and the drivers' freed compile memory goes back to
// the system. A worker given up ends on its own whenever its draw returns,
// without touching the counts again; a log line says how many were.
// With leaveDisplay (the exit, once nothing else needs the workers and
// before the display closes) it then leaves the display: from now on no
// worker of this display makes an X or GLX call (one given up ends without
// releasing its context, which is left to the process's exit), and it waits
// until the same deadline until no worker is making its context, which
// shares the main context's objects, or releasing it: the main context and
// the display go only after that.
// True when nothing is left behind: no worker given up and still running,
// or with leaveDisplay none making or releasing its context. Harmless when
// nothing runs.
bool xggldShaderWarmShutdown(int32_t waitMs, bool leaveDisplay);
// Workers given up that have not ended yet.
int32_t xggldShaderWarmAbandoned();
// Shutdowns that waited their whole time for a worker that did not end (a
// frame held by a stuck worker); counted since the process started.
int32_t xggldShaderWarmWaitsRunOut();
// Workers running that are still making their context (seconds on a busy
// machine): they have not had the chance to finish a job yet.
int32_t xggldShaderWarmPreparing();
// Called on a worker's thread with the job's number before the job is
// drawn (null: none). For tests and diagnostics: a hook that blocks stands
// for a driver that never returns from a compile.
using XggldShaderWarmJobHook = void (*)(int32_t job);
void xggldShaderWarmSetJobHook(XggldShaderWarmJobHook hook);
// Called on a worker's thread before it makes its context (null: none).
// For tests: a hook that blocks stands for a context slow to make.
using XggldShaderWarmPrepareHook = void (*)();
void xggldShaderWarmSetPrepareHook(XggldShaderWarmPrepareHook hook);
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
