#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/net/net_packet.h"
#include "graphics/xg_vector.h"

// What a zoom target controller sees in one frame. GatherFrame reads it from
// the play root, the player's camera controller and fighter, the other
// fighters and the gimmicks; Update reads nothing else, so one frame's rules
// can be followed (and tested) from this record alone. Screen distances are
// pixels between the gun and a point projected through the player's view
// camera; a point that does not project counts 10000.
struct SZoomFrame {
    static constexpr float kFar = 10000.0f;

    bool hasFighter = false;
    bool hasCamera = false;
    int32_t workType = 0;    // the camera controller's main work
    int32_t workPhase = 0;   // CCameraCtrl::GetWorkPhase
    int32_t viewTarget = 0;  // the player the view looks at
    bool zoomLock = false;   // the camera controller holds its view (a camera motion runs)
    bool canZoom = false;
    bool attacking = false;
    bool knockedBack = false;
    int32_t slot = 0;  // the fighter's slot (its side of the gimmick kind lists)
    int32_t bullets = 0;
    SNetInput gun{};
    xgVec3 ownPoint{0, 0, 0, 1};  // the fighter's point 0
    // The nearest other fighter on the screen (player 3: none) at the nearer
    // of its points 0 and 2.
    struct Fighter {
        int32_t player = 3;
        float distance = kFar;
        xgVec3 point{0, -10000.0f, -10000.0f, 1};
        bool moving = false, slideEdge = false, knockedBack = false, hiding = false;
        int32_t hideId = -1;  // its cover while it stays, the nearest cover while it moves
    } fighter;
    // The nearest gimmick below 5000 pixels that may be a zoom target (id -1: none).
    struct Gimmick {
        int32_t id = -1;
        float distance = kFar;
        xgVec3 position{0, 0, 0, 1};
        int32_t objectWord = 0;
    } gimmick;
    float step = 1.0f;  // frame delta times time scale
};

// The zoom target controller of one player: while the player's fighter is
// out of cover attacking, it finds what the gun points at (another fighter or
// a gimmick), classes how far that target is from the fighter, counts the
// class's delay down while the gun stays on it and then engages the zoom.
// The play root's zoom accessors read it. Steps: 0 waits for the built
// stage, 1 runs, 2 is off for good.
class TZoomCtrl : public CGameTask {
public:
    static constexpr float kHoldFrames = 40.0f;
    static constexpr float kGimmickLimit = 5000.0f;
    // Zoom target values: 0 none, 1-3 the fighter of player 0-2, 4 a gimmick.
    static constexpr int32_t kTargetGimmick = 4;

    TZoomCtrl(ApTask* parent, int32_t player);
    // Null when the allocation failed.
    static TZoomCtrl* Create(ApTask* parent, int32_t player);

    void Main() override;

    // Step 0's end: the three delays by range class, the countdown of the
    // current class, step 1.
    void Begin(const float delays[3]);
    // One frame of step 1.
    void Update(const SZoomFrame& frame);
    // The search of one frame: 0 nothing, 1 tracking, 2 hold.
    int32_t Search(const SZoomFrame& frame);
    // The world as the player sees it this frame.
    void GatherFrame(SZoomFrame* frame) const;

    int32_t GetStep() const { return m_Step; }
    int32_t GetPlayer() const { return m_Player; }
    int32_t GetRangeClass() const { return m_RangeClass; }
    float GetCountdown() const { return m_Countdown; }
    float GetDelay() const { return m_Delays[m_RangeClass]; }
    int32_t GetResult() const { return m_Result; }
    int32_t IsEngaged() const { return m_Engaged; }
    int32_t GetTarget() const { return m_Target; }
    const xgVec3& GetTargetPosition() const { return m_TargetPosition; }
    int32_t GetObjectWord() const { return m_ObjectWord; }
    float GetHoldTimer() const { return m_HoldTimer; }
    int32_t GetNearestFighter() const { return m_NearestFighter; }
    int32_t GetZoomGimmickId() const { return m_ZoomGimmickId; }
    float GetReleaseX() const { return m_ReleaseX; }

private:
    void Reset();  // countdown of the class, engaged 0, target 0, result 0

    int32_t m_Step = 0;
    float m_Delays[3] = {};
    int32_t m_RangeClass = 2;
    float m_Countdown = 0.0f;
    int32_t m_Result = 0;
    int32_t m_Engaged = 0;
    int32_t m_Target = 0;
    xgVec3 m_TargetPosition{0, 0, 0, 1};
    int32_t m_ObjectWord = 0;
    int16_t m_LockX = 0, m_LockY = 0;
    int32_t m_Player = 0;
    int32_t m_NearestFighter = 3;
    bool m_NearestMoving = false;
    float m_HoldTimer = 0.0f;
    float m_ReleaseX = 120.0f, m_ReleaseY = 120.0f;
    int32_t m_ZoomGimmickId = -1;
    int32_t m_HideGimmickId = -1;
};
