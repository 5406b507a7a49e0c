#pragma once

#include <cstdint>

#include "game/camera/camera_work.h"

class CZp;

constexpr int32_t CAMWORK_SHOULDER = 1;
constexpr int32_t CAMWORK_FOLLOW = 4;
constexpr int32_t CAMWORK_FOLLOW_DAMAGED = 10;
constexpr int32_t CAMWORK_MOVE = 8;
constexpr int32_t CAMWORK_RUN = 9;

// The main works of ordinary play, behind the view's own fighter: the eye
// point is its model point 2, the target the target player's floor-sampled
// point. Their destructors clear view flag 0x20 (the run work leaves it).

// Type 1: over the shoulder, 12 behind the eye point (42 while the fighter
// notices a gimmick) and the shoulder width of its character type to the
// side of its cover (none for side 2 or types above 8).
class CCamWorkShoulder : public CCameraWork {
public:
    explicit CCamWorkShoulder(CCameraCtrl* ctrl);
    ~CCamWorkShoulder() override;
    void Calc() override;
    // 6.0 for types 0-8 but 7.0 for type 2; 0 for others.
    static float ShoulderWidth(int32_t charaType);

private:
    int32_t m_State = 0;
};

// Types 4 and 10: 32 straight behind the eye point; under view flag 0x02
// the target and eye snap.
class CCamWorkFollow : public CCameraWork {
public:
    CCamWorkFollow(CCameraCtrl* ctrl, int32_t type);
    ~CCamWorkFollow() override;
    void Calc() override;
    void Draw() override {}

private:
    int32_t m_State = 0;
};

// Type 8: over the shoulder, the eye first holding still and then
// following ever faster (its rate grows 0.1 a frame), snapping from 0.99.
class CCamWorkMove : public CCameraWork {
public:
    explicit CCamWorkMove(CCameraCtrl* ctrl);
    ~CCamWorkMove() override;
    void Calc() override;
    // 12 behind a, the side amount to the side of the a-b line.
    void PullBack(const xgVec3* a, const xgVec3* b, xgVec3* out, float distance) override;
    float GetEyeRate() const { return m_EyeRate; }
    float GetSideAmount() const { return m_SideAmount; }

private:
    int32_t m_State = 0;
    float m_SideAmount = 0.0f;
    float m_EyeRate = 0.0f;
};

// Type 9: behind a fighter moving between covers. It chases the eye point
// (states 1 and 3) until the run loops, then aligns with the fighter's
// heading turned toward the stage direction of its slot (state 2) until
// the fighter turns.
class CCamWorkRun : public CCameraWork {
public:
    explicit CCamWorkRun(CCameraCtrl* ctrl);
    void Calc() override;
    void Draw() override {}
    int32_t GetState() const { return m_State; }
    int32_t GetStartState() const { return m_StartState; }
    float GetTurnAngle() const { return m_TurnAngle; }

private:
    void Chase(CZp* zp);
    void Align(CZp* zp);

    int32_t m_State = 0;
    int32_t m_StartState = 1;
    float m_TurnAngle = 0.0f;
};
