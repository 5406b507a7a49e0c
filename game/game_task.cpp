#include "game/game_task.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"

namespace {

constexpr uint32_t kGameTaskAlignment = 32;
constexpr uint32_t kGameTaskOwner = 0;

void SetPauseFlags(ApTask* task, bool pause) {
    const uint32_t flags = task->GetFlags();
    task->SetFlags(pause ? (flags | GAME_TASK_PAUSE_FLAGS) : (flags & ~GAME_TASK_PAUSE_FLAGS));
    for (ApTask* child = task->GetFirstChild(); child; child = child->GetNext()) SetPauseFlags(child, pause);
}

}  // namespace

// Straight from the low region, whatever heap is current, so that a task
// freed after the current heap changed still goes back where it came from.
void* CGameTask::operator new(size_t size) noexcept {
    void* memory = KoHeapSysAlloc(size, kGameTaskAlignment, kGameTaskOwner);
    if (memory) std::memset(memory, 0, size);
    return memory;
}

void CGameTask::operator delete(void* memory) noexcept {
    if (memory) KoHeapSysFree(memory, kGameTaskOwner);
}

void AppPauseTaskTree(ApTask* task) {
    if (task) SetPauseFlags(task, true);
}

void AppResumeTaskTree(ApTask* task) {
    if (task) SetPauseFlags(task, false);
}

CDebugTask::CDebugTask(KoTaskSystem* system) : CGameTask(system) { KoPrintDebug("debug task create\n"); }

CDebugTask::~CDebugTask() { KoPrintDebug("debug task kill\n"); }
