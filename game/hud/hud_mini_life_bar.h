#pragma once

#include <cstdint>

#include "game/hud/hud_spr.h"

class CScneTexList;
class ScneScene;

// A small life gauge standing in the 3D scene over a damageable object
// (vehicles, hostages, the boss's drones), facing the camera: a frame, a
// trailing damage bar and the bar (the sprite's own animation), 0.5 units
// apart towards the viewer, from bank 211. The owner constructs it under
// itself, places it every frame and passes its life rate. Without its bank
// it waits and draws nothing; a missing resource is retried each frame.
class CMiniLifeBar : public TCSpr {
public:
    // 0 request, 1 wait, 2 build, 3 idle, 4 damage trail
    enum : int32_t { STEP_REQUEST = 0, STEP_WAIT = 1, STEP_BUILD = 2, STEP_IDLE = 3, STEP_TRAIL = 4 };

    explicit CMiniLifeBar(ApTask* parent);
    ~CMiniLifeBar() override;
    static CMiniLifeBar* Construct(ApTask* parent);

    void Main() override;
    void Draw() override;

    // rate 0.0 to 1.0: the bar at once; once built, a fall starts the damage
    // bar's trail after a hold of 90 frames.
    void SetRate(float rate);
    // The world point under the gauge: a matrix's translation or a vector.
    void SetWorldPos(const xgMatrix& matrix);
    void SetWorldPosVec(const xgVec3& position);
    // Frame at p, damage bar at p - 10, bar at p - 20.
    void SetPriority(float p);
    void SetGaugeScale(float x, float y, float z);
    void SetGaugeOffset(const xgVec3& offset);

    int32_t GetBarStep() const { return m_BarStep; }
    float GetHold() const { return m_Hold; }
    float GetShown() const { return m_Shown; }
    float GetTarget() const { return m_Target; }
    int32_t IsPlaced() const { return m_Placed; }
    CScneAnim& FrameAnim() { return m_FrameAnim; }
    CScneAnim& DamageAnim() { return m_DamageAnim; }
    // World draws of the three layers since construction.
    uint32_t GetWorldDraws() const { return m_WorldDraws; }

private:
    void Build();

    int32_t m_BarStep = STEP_REQUEST;
    float m_Hold = 0.0f;
    int32_t m_Placed = 0;
    xgVec3 m_WorldPos{0.0f, 0.0f, 0.0f, 0.0f};
    float m_GaugeScale[3] = {1.0f, 1.0f, 1.0f};
    xgVec3 m_GaugeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Bank = HUD_BANK_MISSION;
    int32_t m_ImageItem = 36;
    int32_t m_ListItem = 29;
    int32_t m_FrameItem = 0;
    int32_t m_BarItem = 17;
    int32_t m_DamageItem = 18;
    float m_Shown = 100.0f;
    float m_Target = 100.0f;
    CScneAnim m_FrameAnim;
    CScneAnim m_DamageAnim;
    ScneScene* m_FrameScene = nullptr;
    ScneScene* m_DamageScene = nullptr;
    uint32_t m_WorldDraws = 0;
};
