#pragma once

#include <cstdint>

#include "game/game_task.h"

class XgLight;

// The game's root scenes, in scene-table order.
constexpr int32_t ROOT_SCENE_POWER_ON = 0;
constexpr int32_t ROOT_SCENE_NETWORK_CHECK = 1;
constexpr int32_t ROOT_SCENE_WARNING = 2;
constexpr int32_t ROOT_SCENE_ATTRACT = 3;
constexpr int32_t ROOT_SCENE_GAME = 4;
constexpr int32_t ROOT_SCENE_ATTRACT_AFTER_GAME = 5;
constexpr int32_t ROOT_SCENE_JVS_ERROR = 6;
constexpr int32_t ROOT_SCENE_NETWORK_ERROR = 7;
constexpr int32_t ROOT_SCENE_COUNT = 8;

// Makes a scene task under the parent; null when it could not be made.
using RootSceneCreator = ApTask* (*)(ApTask* parent);

// One scene-table entry: creator, timeout in frames (0 none), next scene
// (-1 none). A table always has ROOT_SCENE_COUNT entries.
struct RootSceneEntry {
    RootSceneCreator creator;
    int32_t timeout;
    int32_t next;
};

// The game's table: power-on, network check, warning, attract, game flow,
// attract after a game, JVS error, network error.
const RootSceneEntry* AppGetRootSceneTable();

// The root scene manager: the primary system's first root task (id 1). It
// owns the running scene task, switches scenes on request, keeps the tasks
// that live for the whole run and sets up the render layers once.
//
// A request made in frame N kills the running scene at the start of frame
// N+1 (deleted by that frame's reap) and creates the requested scene at the
// start of frame N+2, where it runs its first Prepare and Main. Requests
// before the switch completes replace each other: one switch, to the last.
// A creator that returns null leaves the manager without a scene until the
// next request.
class CRootScene : public CGameTask {
public:
    // Root task of system with the table (ROOT_SCENE_COUNT entries) and its
    // scene 0 created; sets the global manager.
    CRootScene(KoTaskSystem* system, const RootSceneEntry* table);
    ~CRootScene() override;

    // Phase 1 (Update): quit and JVS checks, then one step of a pending
    // switch, before any child's Prepare.
    void Prepare() override { Update(); }
    void Update();
    // Phase 3: the screen fade's wipe overlays.
    void Draw() override;
    // Phase 4 (CountFrame): counts the scene's frames and applies its
    // timeout.
    void Finish() override { CountFrame(); }
    void CountFrame();

    // Records a switch to scene n (0 to ROOT_SCENE_COUNT - 1); a later
    // request before the switch replaces it. Any other n is refused with a
    // warning and changes nothing. Returns whether it was taken.
    virtual int RequestScene(int32_t n);

    int32_t GetScene() const { return m_Scene; }
    int32_t GetRequestedScene() const { return m_RequestedScene; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int IsChangeRequested() const { return m_ChangeRequested; }
    void SetChangeRequested(int flag) { m_ChangeRequested = flag; }
    // The running scene task; null between scenes.
    ApTask* GetSceneTask() const;
    // The successor of scene n in the table; -1 for none or n out of range.
    int32_t GetNextScene(int32_t n) const;
    // Current = requested = n, frame count 0; nothing else (n out of range is
    // refused with a warning).
    void SetScene(int32_t n);
    // Table (ROOT_SCENE_COUNT entries) and current = requested = n, frame
    // count 0. A null table or n out of range is refused with a warning.
    void SetTable(const RootSceneEntry* table, int32_t n);
    // Timeout of entry n; a negative n means the current scene; n of
    // ROOT_SCENE_COUNT or more gives 0.
    int32_t GetSceneTimeout(int32_t n) const;

private:
    void CreateGlobalTasks();
    void SetupRender();
    void ResetBetweenScenes();
    ApTask* CreateScene(int32_t n);
    void SetSceneTask(ApTask* task);

    int32_t m_Scene = 0;
    int32_t m_RequestedScene = 0;
    int32_t m_FrameCount = 0;
    int32_t m_ChangeRequested = 0;
    ApTask* m_SceneTask = nullptr;
    int32_t m_SceneTaskId = 0;
    const RootSceneEntry* m_Table = nullptr;
    XgLight* m_Lights[10] = {};
};

// Makes the manager as a root task of system with the game's table and
// returns it (null when the allocation failed). parent is not used.
CRootScene* AppCreateRootScene(ApTask* parent, KoTaskSystem* system);
// Deletes the manager (with every scene and global task) and clears it.
void AppDestroyRootScene();
// The manager, or null.
CRootScene* AppGetRootScene();

// Requests on the global manager; nothing without one.
void AppRequestScene(int32_t n);
void AppGoNextScene();
// Requests the successor of the current scene on the manager of the task's
// own system (task 1 there); nothing when that task is not a root scene
// manager. Scene tasks call it when they are done.
void AppGoNextSceneOf(ApTask* task);
// The current scene of the global manager, or of the task's system's
// manager; -1 without one.
int32_t AppGetScene();
int32_t AppGetSceneOf(ApTask* task);
// Clears the play flags of the running game and requests the attract loop.
void AppReturnToAttract();
