#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/ko_task.h"

// Status bits that parent tasks poll on their children (the KoObject status
// word). Every other status bit belongs to the class that uses it.
constexpr uint32_t GAME_TASK_STARTED = 0x20000000u;   // built what it shows, its banks loaded
constexpr uint32_t GAME_TASK_FINISHED = 0x08000000u;  // done; the parent kills it or moves on

// Flag bits that AppPauseTaskTree sets: the task's own Prepare, Main and
// Finish steps are skipped, its Draw goes on.
constexpr uint32_t GAME_TASK_PAUSE_FLAGS = KO_TASK_SKIP_PREPARE | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_FINISH;

// Base of every game task and fighter. Adds no fields. Its memory comes from
// the low region and is zero-filled, so subclass constructors need set only
// what is not zero. A failed allocation gives null and no construction.
class CGameTask : public ApTask {
public:
    explicit CGameTask(ApTask* parent) : ApTask(parent) {}
    // Root tasks: only the root scene manager and the debug task.
    explicit CGameTask(KoTaskSystem* system) : ApTask(system) {}

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    // Construction in memory that a creator was given.
    static void* operator new(size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}
};

// Allocates and constructs a game task: null when the allocation failed, and
// null (the task deleted again) when construction failed for want of a
// parent or system, so a creator never hands out a task linked nowhere.
template <class T, class... Args>
T* GameTaskCreate(Args&&... args) {
    T* task = new T(std::forward<Args>(args)...);
    if (!task) return nullptr;
    if (!task->GetSystem()) {
        delete task;
        return nullptr;
    }
    return task;
}

// Sets (pause) or clears (resume) GAME_TASK_PAUSE_FLAGS on the task and on
// every descendant, depth-first. A resume also clears such bits that a
// descendant had set for itself. A null task is ignored.
void AppPauseTaskTree(ApTask* task);
void AppResumeTaskTree(ApTask* task);

// A root task that only announces its creation and deletion at debug level.
// The game makes none; it serves task-tree debugging.
class CDebugTask : public CGameTask {
public:
    explicit CDebugTask(KoTaskSystem* system);
    ~CDebugTask() override;
};
