#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

class CMiniLifeBar;

constexpr int32_t GIM_HOSTAGE_TYPE = 46;
constexpr int32_t GIM_HOSTAGE_BANK = 472;
constexpr int32_t GIM_HOSTAGE_TARGETS = 7;
constexpr int32_t GIM_HOSTAGE_PROTECTED_PLAYER = 2;

// The bank items of hostage target i (0-6): its pose 0 and pose 1 models,
// its dying motion and its shot target.
struct SGimHostageTarget {
    int32_t pose0;
    int32_t pose1;
    int32_t dying;
    int32_t collider;
};
const SGimHostageTarget* GimHostageTarget(int32_t i);
// The targets' hit points at a game level (0-15; others read level 0).
int32_t GimHostageTargetHp(int32_t level);
// Which targets still stand: kept for the whole run, so that a route that
// comes back to the hostage scene finds the ones destroyed before. Set all
// standing when a hostage is made with the play-scene counter at 0.
int32_t GimHostageIsAlive(int32_t i);

// The hostage mission of the Japan stage: the protected fighter (player 2)
// must live while the player destroys seven targets. Its life running out
// fails the scene (reason 5) before any target is looked at that frame;
// the seventh target destroyed clears it (reason 6). The destroyed count
// outlives the object in the play-scene counter. Placed with one block (the
// base block); a record with another count stands at the origin.
class CGimHostage : public CGimBase {
public:
    CGimHostage(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimHostage() override;

    void Main() override;
    void Draw() override;

    // 0 loading, 1 waiting for the protected fighter, 2 running, 3 ended.
    int32_t GetStep() const { return m_Step; }
    int32_t GetRemaining() const { return m_Remaining; }
    int32_t GetTargetHp(int32_t i) const { return i >= 0 && i < GIM_HOSTAGE_TARGETS ? m_TargetHp[i] : 0; }
    CCollNode* GetTargetCollider(int32_t i) const {
        return i >= 0 && i < GIM_HOSTAGE_TARGETS ? m_Collider[i] : nullptr;
    }
    // Whether target i shows its dying motion, and the frame it stands at.
    int32_t IsDying(int32_t i) const { return i >= 0 && i < GIM_HOSTAGE_TARGETS ? m_Dying[i] : 0; }
    float GetTargetFrame(int32_t i) const { return i >= 0 && i < GIM_HOSTAGE_TARGETS ? m_Frame[i] : 0.0f; }
    int32_t GetPose() const { return m_Pose; }
    float GetPoseTimer() const { return m_PoseTimer; }
    // The protected fighter's life as the gauge would show it (0-1).
    float GetGaugeRate() const { return m_GaugeRate; }
    CMiniLifeBar* GetGauge() const { return m_Gauge; }
    const xgMatrix& GetOrientation() const { return m_Orientation; }

private:
    bool Load();
    void Start();
    void Run();
    void DestroyTarget(int32_t i);
    void DeleteGauge();
    void AdvanceDying();
    void TogglePose();
    // The key a target's trace lines go by, apart from every gimmick's.
    uint32_t TargetTraceKey(int32_t i);
    void TraceTargets();

    static constexpr uint32_t kTargetTraceKeys = 0x40000000u;
    int32_t m_TraceTick = 0;

    int32_t m_Step = 0;
    XgObject* m_Objects[2][GIM_HOSTAGE_TARGETS] = {};
    CCollNode* m_Collider[GIM_HOSTAGE_TARGETS] = {};
    int32_t m_TargetHp[GIM_HOSTAGE_TARGETS] = {};
    int32_t m_Dying[GIM_HOSTAGE_TARGETS] = {};
    float m_Frame[GIM_HOSTAGE_TARGETS] = {};
    float m_EndFrame[GIM_HOSTAGE_TARGETS] = {};
    int32_t m_Remaining = GIM_HOSTAGE_TARGETS;
    CMiniLifeBar* m_Gauge = nullptr;  // over the protected fighter while the mission runs
    float m_GaugeRate = 0.0f;
    float m_PoseTimer = 30.0f;
    int32_t m_Pose = 0;
    xgMatrix m_Orientation;
};
