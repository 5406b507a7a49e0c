#pragma once

#include <cstdint>

#include "game/camera/camera_view.h"
#include "game/game_task.h"

class CCameraCtrl;

// Camera work types: the controller's table (main, overlay and motion slots).
constexpr int32_t CAMWORK_NONE = 0;
constexpr int32_t CAMWORK_HIT_SHAKE = 5;  // the overlay slot
constexpr int32_t CAMWORK_JUMP = 11;
constexpr int32_t CAMWORK_SLIDE = 12;
constexpr int32_t CAMWORK_HOLD = 15;
constexpr int32_t CAMWORK_MATCH_START = 16;
constexpr int32_t CAMWORK_LOOK_AT = 20;
constexpr int32_t CAMWORK_LAST = 21;

// The base of every camera work: a child task of a CCameraCtrl that computes
// the camera of the controller's view each frame in its Main (after the
// controller's), unless paused. Points are in the floor space of the view's
// fighter. Works that end by themselves set GAME_TASK_FINISHED; the
// controller reaps finished overlay and motion works and kills the others
// when they are replaced.
class CCameraWork : public CGameTask, public CCameraView {
public:
    // Flags here are the view's flags; the task's own are reached through ApTask.
    using CCameraView::GetFlags;
    using CCameraView::SetFlags;

    CCameraWork(CCameraCtrl* ctrl, int32_t type);
    ~CCameraWork() override = default;

    void Prepare() override {}
    void Main() override;
    void MainAfter() override {}

    virtual void Calc() = 0;
    // No work calls it; the works carry their own smoothing.
    virtual void SmoothTarget(const xgVec3* goal, xgVec3* out, float factor);
    // out = a + distance x normalize(b - a).
    virtual void PullBack(const xgVec3* a, const xgVec3* b, xgVec3* out, float distance);
    // Moves eye and target toward their goals (or onto them under view flag
    // 0x02 or without smoothing), sets view flag 0x20 when both arrived, and
    // writes the camera through LookAtRolled.
    virtual void MoveToGoal(const xgVec3* eyeGoal, const xgVec3* targetGoal, int32_t smoothEye, float eyeRate,
                            int32_t smoothTarget, float targetRate, float rollDegrees);

    // Types 1-5, 8-12 and 15 pause while the view is saved (0x100); every
    // work pauses while the own fighter is no longer followed (0x200).
    bool IsPaused() const;
    // Floor-space eye and target to the world, wall clamps from the eye the
    // controller carried into this frame, the up guard, then the look-at.
    void LookAtRolled(const xgVec3* eye, const xgVec3* target, int32_t roll);

    CCameraCtrl* GetCtrl() const { return m_Ctrl; }
    int32_t GetWorkType() const { return m_WorkType; }

protected:
    // Status bits the controller polls.
    void MarkStarted() { SetStatus(GetStatus() | GAME_TASK_STARTED); }
    void MarkFinished() { SetStatus(GetStatus() | GAME_TASK_FINISHED); }

private:
    CCameraCtrl* m_Ctrl;
    int32_t m_WorkType;
};
