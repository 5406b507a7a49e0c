#pragma once

#include <cstdint>

#include "game/camera/camera_work.h"

class CZp;
class TStageEffect;

constexpr int32_t CAMWORK_ZOOM = 2;
constexpr int32_t CAMWORK_QUICK_ZOOM = 3;

// The fighter's quick-zoom state the zoom works and the controller read:
// 1 in the quick-zoom start, 2 while held (its loop), 3 once released (its
// end); 0 otherwise or without a fighter.
int32_t CamQuickZoomState(CZp* zp);

// The zoom works narrow a view onto a point in phases: a build-up (the
// stage effect gathers on the aimed screen point), the zoom-in (the field
// of view narrows while the aimed world point stays under its screen
// point), a sway, and a rest. View flag 0x04 holds the field of view
// meanwhile. Sounds and the stage effect belong to the local view only.
class CCamWorkZoomBase : public CCameraWork {
public:
    static constexpr uint32_t kStartSound = 0x800027b0u;
    static constexpr uint32_t kBuildUpSound = 0x80002782u;
    static constexpr int32_t kStartFov = 6007;

    CCamWorkZoomBase(CCameraCtrl* ctrl, int32_t type);
    // The fov back to 6007, the saved target player restored.
    ~CCamWorkZoomBase() override;
    void Draw() override {}

    int32_t StartZoom();
    void EndZoom();
    // atan(25 / d) in 65536ths of a turn, d the eye's distance to the point
    // (floor space).
    int32_t FovForPoint(const xgVec3* point) const;
    void TrackTarget();
    int32_t BuildUp();
    int32_t ZoomIn();
    int32_t Sway();
    void StartStageEffect();

    int32_t GetPhase() const { return m_Phase; }
    int32_t GetZoomFov() const { return m_ZoomFov; }
    int32_t IsLocalView() const { return m_LocalView; }
    float GetCountdown() const { return m_Countdown; }
    void GetScreenPoint(int32_t* x, int32_t* y) const {
        *x = m_ScreenX;
        *y = m_ScreenY;
    }
    const xgVec3& GetZoomPoint() const { return m_ZoomPoint; }
    float GetStartDistance() const { return m_StartDistance; }
    // For tests and the controller's zoom requests.
    void SetTimes(int32_t buildUp, int32_t zoomIn, float sway) {
        m_BuildUpTime = buildUp;
        m_ZoomInTime = zoomIn;
        m_SwayTime = sway;
        m_Countdown = float(zoomIn);
    }

protected:
    // The stage effect's centre: the screen point in normalised screen
    // coordinates (y up).
    void SetStageEffectCentre(TStageEffect* effect) const;
    // The fighter's zoom timing of a class: build-up, zoom-in and sway time.
    void TakeTiming(CZp* zp);

    float m_Countdown = 0.0f;
    int32_t m_ZoomClass = 0;
    xgVec3 m_ZoomPoint{0, 0, 0, 1};
    int32_t m_BuildUpTime = 0;
    int32_t m_ZoomInTime = 0;
    float m_BuildUpClock = 0.0f;
    float m_SwayTime = 0.0f;
    int32_t m_ZoomFov = kStartFov;
    int32_t m_LocalView = 0;
    int32_t m_ScreenX = 0, m_ScreenY = 0;
    float m_SwayClock = 0.0f;
    float m_StartDistance = 0.0f;
    int32_t m_SavedTargetPlayer = 0;
    int32_t m_Phase = 0;
};

// Type 2: the player's zoom controller's zoom. A view without its fighter
// rests (said once).
class CCamWorkZoom : public CCamWorkZoomBase {
public:
    explicit CCamWorkZoom(CCameraCtrl* ctrl);
    // The target back at the start distance along the view.
    ~CCamWorkZoom() override;
    void Calc() override;
};

// Type 3: the fighter's own quick zoom. A view without its fighter rests.
class CCamWorkQuickZoom : public CCamWorkZoomBase {
public:
    explicit CCamWorkQuickZoom(CCameraCtrl* ctrl);
    void Calc() override;
    void FollowEye();
    // Steps 1-6 of phase 1 once the countdown has run out.
    void Aim(CZp* zp);

private:
    void ReleaseCheck(CZp* zp);
    xgVec3 m_HeldTarget{0, 0, 0, 1};
};
