#pragma once

#include <cstdint>

#include "game/camera/camera_view.h"
#include "game/camera/camera_work.h"
#include "game/game_task.h"

class XgCamera;
class XgScreen;
class CZp;

// The task that owns the camera of one player view. Each frame it re-applies
// the camera it carried in floor space (so a moving floor carries the camera
// even without a work), runs its rules (fighter visibility, depth-of-field
// focus, field of view, move timer, view flags), reaps finished works and
// turns a pending request into a camera work, a child task in its main,
// overlay or motion slot. The works run after it in the same phase.
//
// Requests: a main or motion request and an overlay (type 5) request are
// kept apart, so a hit shake never replaces a main request of the same
// frame. Types outside 0-21 stay pending without effect until replaced.
class CCameraCtrl : public CGameTask, public CCameraView {
public:
    // Flags here are the view's flags; the task's own are reached through ApTask.
    using CCameraView::GetFlags;
    using CCameraView::SetFlags;

    static constexpr int32_t kStartFov = 6007;   // 33 degrees
    static constexpr int32_t kParkedFov = 6006;  // the camera's fov while parked

    // Null when the allocation fails or the index lies outside 0-2 (said).
    static CCameraCtrl* Create(ApTask* parent, int32_t index);
    CCameraCtrl(ApTask* parent, int32_t index);
    ~CCameraCtrl() override;

    void Prepare() override {}
    void Main() override;
    // Layer 5's camera of the view becomes a copy of layer 4's.
    void MainAfter() override;
    void Draw() override {}
    // The camera the works left becomes the carried record.
    void Finish() override;

    // A later request of the same kind in a frame replaces the earlier one.
    void RequestWork(int32_t type, int32_t parameter1, int32_t parameter2);
    void SaveView();
    void RestoreView(int32_t restore);
    void SnapToFighter(int32_t setEye, int32_t setTarget, int32_t setUp, int32_t pullBack);
    void SetOverride(const xgVec3* eye, const xgVec3* target);
    int32_t GetWorkPhase() const;
    int32_t GetWork3Point(xgVec3* out) const;
    int32_t GetWork20Value() const;
    int32_t ChooseWorkType();
    void UpdateFlags();
    void UpdateFov();
    void UpdateFighterVisibility();
    void UpdateFocus();
    void UpdateMoveTime();
    // The fov goal of a stagger level: {4187, 3277, 2367, 1456} by level - 1
    // clamped to 0-3.
    static int32_t FovGoalOfLevel(int32_t level);

    // --- Accessors through the play root's lookup; null or 0 without it.
    static CCameraCtrl* GetCtrl(int32_t view);
    static XgCamera* GetMainCamera();
    static XgCamera* GetSubCamera();
    static XgScreen* GetMainScreen();
    static XgCamera* GetViewCamera(int32_t view);
    // The view's camera, or layer 4's camera when the view has no
    // controller (a story opponent's view, or outside a play root): what a
    // fighter aims and sees through.
    static XgCamera* GetViewCameraOrMain(int32_t view);
    static XgScreen* GetViewScreen(int32_t view);
    // The view's screen, or layer 4's screen when the view has no controller.
    static XgScreen* GetViewScreenOrMain(int32_t view);
    // SnapToFighter (1, 1, 1, 1) on each controller; 0 without a play root.
    static int32_t ResetAll();

    // --- State the works and the match read and write.
    int32_t GetState() const { return m_State; }
    void SetStart(int32_t start) { m_Start = start; }
    int32_t GetMainType() const { return m_MainType; }
    int32_t GetOverlayType() const { return m_OverlayType; }
    int32_t GetMotionType() const { return m_MotionType; }
    int32_t GetPreviousMainType() const { return m_PreviousMainType; }
    int32_t GetPreviousOverlayType() const { return m_PreviousOverlayType; }
    int32_t GetRequestedType() const { return m_RequestedType; }
    int32_t IsRequestPending() const { return m_RequestPending; }
    int32_t IsOverlayRequestPending() const { return m_OverlayPending; }
    CCameraWork* GetMainWork() const { return m_MainWork; }
    CCameraWork* GetOverlayWork() const { return m_OverlayWork; }
    CCameraWork* GetMotionWork() const { return m_MotionWork; }
    const SCameraViewRecord& GetViewRecord() const { return m_ViewRecord; }
    void SetFocusRequest(int32_t request, float target) {
        m_FocusRequest = request;
        m_FocusTarget = target;
    }
    void ClearFocusRequest() { m_FocusRequest = 0; }
    int32_t GetFocusRequest() const { return m_FocusRequest; }
    int32_t IsFocusActive() const { return m_FocusActive; }
    void SetVisibilityRule(int32_t enabled) { m_VisibilityRule = enabled; }
    int32_t GetCtrlFov() const { return m_Fov; }
    float GetMoveTime() const { return m_MoveTime; }
    void SetMotionActive(int32_t active) { m_MotionActive = active; }
    int32_t IsMotionActive() const { return m_MotionActive; }
    void SetFeaturedPlayer(int32_t player) { m_FeaturedPlayer = player; }
    int32_t GetFeaturedPlayer() const { return m_FeaturedPlayer; }
    const xgVec3& GetCameraOffset() const { return m_CameraOffset; }
    const xgVec3& GetEyeOverride() const { return m_EyeOverride; }
    const xgVec3& GetTargetOverride() const { return m_TargetOverride; }

private:
    void Reap();
    void TakeOverlayRequest();
    void TakeRequest();
    CCameraWork* CreateWork(int32_t type, int32_t parameter1, int32_t parameter2);
    static void KillWork(CCameraWork*& work);
    CZp* OwnFighter() const;
    CZp* TargetFighter() const;

    int32_t m_State = 0;
    int32_t m_MainType = 0;
    int32_t m_OverlayType = 0;
    int32_t m_MotionType = 0;
    int32_t m_PreviousMainType = 0;
    int32_t m_PreviousOverlayType = 0;
    int32_t m_RequestedType = 0;
    int32_t m_Parameter1 = 0, m_Parameter2 = 0;
    int32_t m_RequestPending = 0;
    int32_t m_OverlayParameter1 = 0, m_OverlayParameter2 = 0;
    int32_t m_OverlayPending = 0;
    CCameraWork* m_MainWork = nullptr;
    CCameraWork* m_OverlayWork = nullptr;
    CCameraWork* m_MotionWork = nullptr;
    int32_t m_Start = 0;
    SCameraViewRecord m_ViewRecord{};
    int32_t m_FocusRequest = 0, m_FocusActive = 0;
    float m_FocusTarget = 0.0f;
    int32_t m_VisibilityRule = 1;
    SCameraViewRecord m_SavedCamera{};
    SCameraViewRecord m_SavedRecord{};
    int32_t m_Fov = kStartFov;
    float m_MoveTime = 0.0f;
    int32_t m_MotionActive = 0;
    int32_t m_FeaturedPlayer = 0;
    xgVec3 m_CameraOffset{0, 0, 0, 1};
    xgVec3 m_EyeOverride{0, 0, 0, 1};
    xgVec3 m_TargetOverride{0, 0, 0, 1};
};
