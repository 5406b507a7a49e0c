/*
 * Owns the game's two task systems and runs the phases chosen by a bit mask on both, the primary
 * first. AppCreateTaskSystems must run before the systems can be fetched or executed; until then,
 * and again after AppDestroyTaskSystems, execution does nothing and the getter gives null.
 */
#include "game/app_task_system.h"

#include <new>

#include "game/root_scene.h"

namespace {

CGameTaskSystem* g_Primary = nullptr;
CGameTaskSystem* g_Secondary = nullptr;
int32_t g_ObjectId = 0;

void ExecSystem(KoTaskSystem* system, uint32_t mask) {
    if (!system) return;
    if (mask & APP_TASK_PREPARE) system->ExecPrepare();
    if (mask & APP_TASK_MAIN) system->ExecMain();
    if (mask & APP_TASK_DRAW) system->ExecDraw();
    if (mask & APP_TASK_FINISH) system->ExecFinish();
    if (mask & APP_TASK_REAP) system->Reap();
}

}  // namespace

CGameTaskSystem::~CGameTaskSystem() {
    KillAll();
    Reap();
}

int AppCreateTaskSystems() {
    g_Primary = new (std::nothrow) CGameTaskSystem;
    g_Secondary = new (std::nothrow) CGameTaskSystem;
    // Both or neither: deleting the null one has no effect, and the pointers go back to null so
    // that later calls skip them.
    if (!g_Primary || !g_Secondary) {
        delete g_Primary;
        delete g_Secondary;
        g_Primary = nullptr;
        g_Secondary = nullptr;
        return 0;
    }
    AppCreateRootScene(nullptr, g_Primary);
    return 1;
}

int AppDestroyTaskSystems() {
    delete g_Primary;
    g_Primary = nullptr;
    delete g_Secondary;
    g_Secondary = nullptr;
    return 1;
}

int AppExecTasks(uint32_t mask) {
    ExecSystem(g_Primary, mask);
    ExecSystem(g_Secondary, mask);
    return 1;
}

KoTaskSystem* AppGetTaskSystem(int32_t index) {
    if (index == 0) return g_Primary;
    if (index == 1) return g_Secondary;
    return nullptr;
}

int32_t AppNewObjectId() { return ++g_ObjectId; }
