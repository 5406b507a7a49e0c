#pragma once

#include <cstdint>

#include "game/camera/camera_view.h"
#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CCameraCtrl;
class XgCamera;
class XgCameraMotion;

constexpr int32_t CAMMOTION_BANK = 161;
constexpr uint32_t CAMMOTION_ATTACHED = 0x1;  // follow a fighter's point
constexpr uint32_t CAMMOTION_HOLD = 0x2;      // stay on the last frame, never finish
constexpr int32_t CAMMOTION_MARKS = 10;

// What a motion work asks of its motion task.
struct SCamMotionDesc {
    int32_t motionIndex;     // entry of bank 161; negative: `motion` instead
    XgCameraMotion* motion;  // used when the index is negative
    uint32_t flags;
    int32_t player;      // the fighter to attach to
    int32_t point;       // its point index
    int32_t attachMode;  // 0 position only, 1 point with the start rotation, 2 full point matrix
    xgMatrix offset;     // acts before the point matrix
    int32_t markCount;   // last frame mark in use; 0 plays continuously
    int32_t marks[CAMMOTION_MARKS];
};

// Plays one camera motion on the layer-4 camera of the controller's view,
// freely or attached to a fighter's point, as the child of the work that
// made it. The work polls GAME_TASK_FINISHED and kills it. Nothing runs
// while the view's fighter is no longer followed (view flag 0x200): the
// camera and the clock both stop. A motion that cannot be found finishes
// at once (said once); a missing fighter leaves the camera where it was.
class CCamMotionTask : public CGameTask {
public:
    // The mark count is clamped to 0-9 (said once).
    CCamMotionTask(ApTask* parent, CCameraCtrl* ctrl, const SCamMotionDesc& desc);
    ~CCamMotionTask() override;

    void Prepare() override {}
    void Main() override;
    void MainAfter() override {}
    void Draw() override {}

    float GetClock() const { return m_Clock; }
    int32_t GetState() const { return m_State; }
    int32_t IsHeld() const { return m_Held; }
    int32_t GetMarkIndex() const { return m_MarkIndex; }
    // The motion frame the last playing step set for the next application.
    float GetShownFrame() const { return m_ShownFrame; }
    const SCamMotionDesc& GetDesc() const { return m_Desc; }

    static int32_t ClampMarkCount(int32_t count);

private:
    void Start();
    void Play();
    void PlaceAtPoint();
    void FitToView();
    // The fighter's point matrix composed with the offset; false without it.
    bool AttachMatrix(xgMatrix* out, bool startRotation);

    CCameraView m_View;
    int32_t m_State = 0;
    CCameraCtrl* m_Ctrl;
    SCamMotionDesc m_Desc;
    XgCameraMotion* m_Motion = nullptr;
    XgCamera* m_Private = nullptr;
    xgMatrix m_StartMatrix;
    float m_StartDistance = 0.0f;
    SCameraViewRecord m_HeldView{};
    float m_Aspect = 1.0f;
    float m_Clock = 0.0f;
    int32_t m_Held = 0;
    int32_t m_MarkIndex = 0;
    float m_ShownFrame = 0.0f;
};
