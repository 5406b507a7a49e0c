#pragma once

#include <cstdint>

#include "game/camera/camera_work.h"

// The main works of a fighter leaving its cover sideways: the camera rolls
// toward the open side and pulls in close behind the fighter's eye point
// while the move runs (move phases 1 and 2), then rolls and backs out again
// (phases 3 and 4). View flag 0x04 holds the field of view meanwhile.
class CCamWorkCoverMove : public CCameraWork {
public:
    static constexpr float kFarDistance = -32.0f;
    static constexpr float kNearLimit = -5.0f;
    static constexpr float kStep = 2.0f;
    static constexpr float kTimer = 10.0f;

    // Roll speed 3 and brake -0.15 toward a nonzero cover side, the
    // opposite toward side 0; up (0, 1, 0).
    CCamWorkCoverMove(CCameraCtrl* ctrl, int32_t type, int32_t coverSide);
    // Up (0, 1, 0), fov 6007, view flag 0x04 cleared.
    ~CCamWorkCoverMove() override;

    int32_t GetState() const { return m_State; }
    float GetTimer() const { return m_Timer; }
    float GetRoll() const { return m_Roll; }
    float GetRollSpeed() const { return m_RollSpeed; }
    float GetDistance() const { return m_Distance; }
    float GetEyeRate() const { return m_EyeRate; }
    // For tests of the phase rules.
    void SetRoll(float roll, float speed) {
        m_Roll = roll;
        m_RollSpeed = speed;
    }

protected:
    // The roll toward the open side while moving (phases 1 and 2).
    void RollOut(float dt);
    // The roll back (phases 3 and 4); below one step it snaps to 0.
    void RollBack(float dt);
    // Steps 2-4 and 6-7 around the phase rule of a subclass.
    void Follow(float dt, int32_t movePhase);
    virtual void ApplyPhase(float dt, int32_t movePhase) = 0;

    int32_t m_State = 0;
    float m_Timer = 0.0f;
    float m_Roll = 0.0f;
    float m_RollSpeed = 0.0f;
    float m_RollBrake = 0.0f;
    float m_EyeRate = 0.1f;
    int32_t m_CoverSide = 0;
    float m_Distance = 0.0f;
};

// Type 11: jump or counter attack out of cover, and a slide edge from which
// the fighter can shoot. On view 0 it asks for the depth-of-field focus at
// 0.95 and gives it back when the move ends.
class CCamWorkJump : public CCamWorkCoverMove {
public:
    CCamWorkJump(CCameraCtrl* ctrl, int32_t coverSide);
    // Also clears view flag 0x20 and the focus request it made.
    ~CCamWorkJump() override;
    void Calc() override;
    int32_t IsFocusSet() const { return m_FocusSet; }

private:
    void ApplyPhase(float dt, int32_t movePhase) override;
    int32_t m_FocusSet = 0;
    int32_t m_PreviousPhase = 0;
};

// Type 12: the slide along the cover. Its pull-back point lies 6.0 higher;
// phases 3 and 4 back out at once without the timer.
class CCamWorkSlide : public CCamWorkCoverMove {
public:
    CCamWorkSlide(CCameraCtrl* ctrl, int32_t coverSide);
    void Calc() override;
    void PullBack(const xgVec3* a, const xgVec3* b, xgVec3* out, float distance) override;

private:
    void ApplyPhase(float dt, int32_t movePhase) override;
};
