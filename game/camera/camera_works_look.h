#pragma once

#include <cstdint>

#include "game/camera/camera_work.h"

// Type 20 (motion slot): glides the camera a quarter of the remaining way
// each frame to the controller's eye and target overrides; arrived once
// both snapped onto them. It never finishes by itself.
class CCamWorkLookAt : public CCameraWork {
public:
    explicit CCamWorkLookAt(CCameraCtrl* ctrl);
    // Clears the controller's motion-active word.
    ~CCamWorkLookAt() override;
    void Calc() override;
    int32_t IsArrived() const { return m_Arrived; }

private:
    int32_t m_Phase = 0;
    xgVec3 m_EyeGoal{0, 0, 0, 1};
    xgVec3 m_TargetGoal{0, 0, 0, 1};
    int32_t m_Arrived = 0;
};

// Type 15: leaves the camera where the previous work put it.
class CCamWorkHold : public CCameraWork {
public:
    explicit CCamWorkHold(CCameraCtrl* ctrl);
    void Calc() override;

private:
    int32_t m_Phase = 0;
};
