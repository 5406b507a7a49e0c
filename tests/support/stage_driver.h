#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "graphics/xg_vector.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/temp_dirs.h"

class ApTask;
class CCameraCtrl;
class CEntityLoader;
class CGameTaskSystem;
class CGameTimer;
class CStageLight;

namespace testkit {

// A stage on the frame stepper: a game task system with a root task, the
// stage timer under it, stage placement loaders under the root (from files
// in fs/MxTestData of a private data tree, reached as the game does through
// "fsys+MxTestData", or from bytes), and frames run with the stepper's delta
// as the fixed frame delta (time scale 1; the frame timer made when there
// is none). The destructor deletes the system with every task, removes the
// file server (and the frame timer it made), turns the fixed delta off and
// clears the play time.
class StageDriver {
public:
    StageDriver();
    ~StageDriver();
    StageDriver(const StageDriver&) = delete;
    StageDriver& operator=(const StageDriver&) = delete;

    CGameTaskSystem* System() const { return m_System; }
    ApTask* Root() const { return m_Root; }
    CGameTimer* Timer() const;
    FrameStepper& Stepper() { return m_Stepper; }
    const TempDirs& Dirs() const { return m_Dirs; }

    // Writes fs/MxTestData/<name>; returns success.
    bool WriteMxe(const std::string& name, const std::vector<uint8_t>& bytes);
    // A loader of "fsys+MxTestData" and the name under the root (or the
    // given parent): it loads on its first frame.
    CEntityLoader* AddLoader(const std::string& name, ApTask* parent = nullptr);
    // An empty-form loader under the root that loads the bytes at once.
    CEntityLoader* LoadBytes(const std::string& name, const std::vector<uint8_t>& bytes, ApTask* parent = nullptr);

    // Camera views: controllers of views 0 to count - 1 under the root,
    // started and found by the camera accessors as the play root's are
    // (the driver stands in for the play root). The play root's base matrix
    // of every moving-floor slot (1 to 3) is the floor matrix, identity
    // until SetFloorMatrix moves it; the character manager's base slots 1 to
    // 3 follow it when a manager exists. Index outside: null.
    void AddCameraViews(int count);
    CCameraCtrl* View(int index) const;
    void SetFloorMatrix(const xgMatrix& floor);
    // The background's moving-floor matrix of object 1 and on (the ship's
    // roll that boxes slide on): identity until set. Like the camera views,
    // it makes the driver stand in for the play root.
    void SetObjectFloorMatrix(const xgMatrix& floor);

    // The play root's stage light under the root, installed for
    // CStageLight::Flash and ApplyStageLighting (one; a second call gives
    // the first). The light manager must exist.
    CStageLight* AddStageLight();
    CStageLight* StageLight() const { return m_StageLight; }

    // Whole frames.
    void Step(int frames = 1);

    // The direct children of a task, in order.
    static std::vector<ApTask*> Children(const ApTask* task);

private:
    TempDirs m_Dirs;
    CGameTaskSystem* m_System;
    ApTask* m_Root;
    FrameStepper m_Stepper;
    bool m_OwnFrameTimer = false;
    std::list<std::string> m_Names;  // loaders keep the names until they load
    std::vector<CCameraCtrl*> m_Views;
    bool m_PlayRoot = false;
    CStageLight* m_StageLight = nullptr;
    void StandInForPlayRoot();
};

}  // namespace testkit
