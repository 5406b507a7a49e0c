#pragma once

#include <cstdint>

#include "framework/ko_task.h"

// The game's task systems: the primary one holds the root scene manager
// (task 1) and below it every scene and game task; the secondary one is
// created, run and deleted beside it. Main thread only.

// Task phases selected by AppExecTasks' mask.
constexpr uint32_t APP_TASK_PREPARE = 0x01;
constexpr uint32_t APP_TASK_MAIN = 0x02;
constexpr uint32_t APP_TASK_DRAW = 0x04;
constexpr uint32_t APP_TASK_FINISH = 0x08;
constexpr uint32_t APP_TASK_REAP = 0x10;

// A task system whose deletion first kills every root task and reaps, so
// every task's Kill runs and the trees go bottom-up before the system.
class CGameTaskSystem : public KoTaskSystem {
public:
    CGameTaskSystem() = default;
    ~CGameTaskSystem() override;
};

// Makes the primary, then the secondary system, then the root scene manager
// as the primary's first root task. Returns 1; 0 when a system could not be
// allocated (no system and no root scene are left then).
int AppCreateTaskSystems();
// Deletes the primary system (every game task with it), then the secondary.
// Returns 1.
int AppDestroyTaskSystems();
// Runs the phases of the mask (APP_TASK_*), in the order prepare, main, draw,
// finish, reap, on the primary system and then the same on the secondary;
// a missing system is skipped. Returns 1. The frame uses 3, 4 and 0x18.
int AppExecTasks(uint32_t mask);
// 0 the primary, 1 the secondary system; null for any other index or when
// the system does not exist.
KoTaskSystem* AppGetTaskSystem(int32_t index);

// Game-wide unique ids of fighters, collision objects and gimmicks: 1 on the
// first call of the process, then one more each call.
int32_t AppNewObjectId();
