#pragma once

// One frame of a task system for the benchmarks, in the game's phase order:
// Prepare, Main, Draw, Finish, then the reap of what was killed.

#include "framework/ko_task.h"

inline void BenchFrame(KoTaskSystem& system) {
    system.ExecPrepare();
    system.ExecMain();
    system.ExecDraw();
    system.ExecFinish();
    system.Reap();
}

// The same without the draw phase, for benchmarks that run outside GL.
inline void BenchFrameNoDraw(KoTaskSystem& system) {
    system.ExecPrepare();
    system.ExecMain();
    system.ExecFinish();
    system.Reap();
}
