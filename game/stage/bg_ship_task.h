#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/model/model_obj.h"
#include "graphics/xg_vector.h"

class CBgCtrl;

// Bank and items of the ship's departure: models 7 (B) and 8 (A) of the
// ship bank, their departure motions and the voice at 40 % of the motion.
constexpr int32_t BG_SHIP_BANK = 474;
constexpr int32_t BG_SHIP_MODEL_B = 7;
constexpr int32_t BG_SHIP_MODEL_A = 8;
constexpr int32_t BG_SHIP_MOTION_B = 102;
constexpr int32_t BG_SHIP_MOTION_A = 103;
constexpr int32_t BG_SHIP_VOICE = 210;

// The ship leaving at the end of a versus match on the ship stage: two
// models that load on the first frame, show still, and play their
// departure motion once asked (CBgCtrl::PlayShipMotion), holding the last
// frame. The background keeps it in its ship-task slot; the ending
// sequence drives it through CBgCtrl. It draws on layer 4.
class CBgShipTask : public CGameTask {
public:
    enum : int32_t { kLoading = 0, kShowing = 1, kDeparting = 2 };

    CBgShipTask(ApTask* parent, CBgCtrl* owner);
    ~CBgShipTask() override = default;
    static CBgShipTask* Create(CBgCtrl* owner);

    void Main() override;
    void Draw() override;

    // Both departure motions from frame 0; nothing before the models are
    // loaded (step 0).
    void PlayMotion();

    int32_t GetStep() const { return m_Step; }
    float GetFrame() const { return m_Frame; }
    // Voices played since construction (one per departure).
    int32_t GetVoiceCount() const { return m_Voices; }
    CModelObj& ModelA() { return m_ModelA; }
    CModelObj& ModelB() { return m_ModelB; }

private:
    CModelObj m_ModelA;
    CModelObj m_ModelB;
    float m_Frame = 0.0f;
    xgMatrix m_Placement;
    int32_t m_Step = kLoading;
    CBgCtrl* m_Owner;
    int32_t m_Voices = 0;
};
