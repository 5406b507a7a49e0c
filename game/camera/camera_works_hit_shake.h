#pragma once

#include <cstdint>

#include "game/camera/camera_work.h"

// Type 5 (overlay slot): a damped swing of the camera after the view's
// fighter was hit, on top of whatever work positions the camera. The axis
// follows the body part hit (head hits 2, 13, 14 roll); the amplitude
// (strength + 300) / 1200 x 0.8 shrinks by 0.8 each full cycle. The step is
// taken once, from the frame of creation. It finishes after a cycle once the
// hit reaction is over; its destructor turns the camera back by the summed
// turn and resets up to (0, 1, 0).
class CCamWorkHitShake : public CCameraWork {
public:
    CCamWorkHitShake(CCameraCtrl* ctrl, int32_t strength, int32_t kind);
    ~CCamWorkHitShake() override;
    void Calc() override;

    int32_t GetPhase() const { return m_Phase; }
    int32_t GetCycles() const { return m_Cycles; }
    float GetAmplitude() const { return m_Amplitude; }
    float GetSwingStep() const { return m_SwingStep; }
    const float* GetTurned() const { return m_Turned; }
    // The swing value of this frame (before the advance).
    float SwingValue() const;

private:
    int32_t m_Phase = 0;
    int32_t m_Strength = 0;
    int32_t m_Kind = 0;
    float m_Elapsed = 0.0f;
    int32_t m_Cycles = 0;
    float m_SwingAngle = 0.0f, m_SwingStep = 0.0f;
    float m_RollAngle = 0.0f, m_RollStep = 0.0f;
    float m_Amplitude = 0.0f;
    float m_Turned[3] = {0, 0, 0};
};
