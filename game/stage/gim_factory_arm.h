#pragma once

#include <cstdint>

#include "game/collision/coll_collider.h"
#include "game/model/model_obj.h"
#include "game/stage/gim_base.h"

class CCollShotTarget;
class CGimArmBombBase;
class CGimArmEffectTask;

constexpr int32_t GIM_FACTORY_ARM_TYPE = 42;
constexpr int32_t GIM_FACTORY_ARM_BANK = 469;  // "stage_factory"
constexpr uint32_t GIM_ARM_RICOCHET_SOUND = 0x8000277Du;
constexpr uint32_t GIM_ARM_MACHINE_SOUND = 0x8008778Cu;
constexpr int32_t GIM_ARM_SOUND_PLAYER_KIND = 5;
// The swinging arm's strike: 18 spheres of radius 1 along node 7, every 2.
constexpr int32_t GIM_ARM_SWEEP_POINTS = 18;
constexpr float GIM_ARM_SWEEP_STEP = 2.0f;
constexpr float GIM_ARM_SWEEP_RADIUS = 1.0f;
constexpr int32_t GIM_ARM_STRIKE_DAMAGE_TYPE = 9;

// What the trap controller gives a hanging or sliding arm.
struct SGimFactoryArmDesc {
    xgVec3 position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t bank = GIM_FACTORY_ARM_BANK;
    int32_t model = 0;
    int32_t motion = -1;  // negative: none
    float triggerRadius = 0.0f;
    int32_t loadKind = 0;  // 0 none, 1 CGimArmMorphBomb, 2 CGimArmBomb
    int32_t loadHp = 0;
    int32_t loadBlastDamage = 0;
    // Sliding arms only.
    xgVec3 endPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float slideTime = 0.0f;
    float slideTriggerRadius = 0.0f;
};

// The overhead arm of the factory that hangs from the ceiling: it plays its
// motion once fighter 0 comes within its trigger radius (horizontally) and
// may carry a bomb below its node 3. It cannot be destroyed; outside a
// versus match a shot cylinder on node 2 throws sparks with a ricochet
// sound. A child task of the trap controller, not listed with the manager.
class CGimFactoryArm : public CGimBase {
public:
    CGimFactoryArm(ApTask* parent, const SGimFactoryArmDesc& desc);
    ~CGimFactoryArm() override;

    void Main() override;
    void Draw() override;
    // A spark and the ricochet sound for every readable contact of the
    // cylinder this frame.
    void EmitHitSparks();

    int32_t GetArmState() const { return m_ArmState; }
    // The bomb while it lives (it kills itself at its burst).
    CGimArmBombBase* GetLoad() const;
    CCollShotTarget* GetCylinder() const { return m_Cylinder; }
    CModelObj* GetModel() { return &m_Model; }
    const xgVec3& GetArmPosition() const { return m_ArmPosition; }
    const SGimFactoryArmDesc& GetDesc() const { return m_Desc; }

protected:
    void PlaceCylinder();

    int32_t m_ArmState = 0;  // 0 waiting, 1 running
    xgVec3 m_ArmPosition;
    SGimFactoryArmDesc m_Desc;
    float m_TriggerSq;
    CModelObj m_Model;
    CCollShotTarget* m_Cylinder = nullptr;
    int32_t m_LoadId = 0;  // by task id: the bomb goes on its own
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};

// An arm that first slides sideways to its end point, over its slide time,
// when fighter 0 comes within the slide trigger radius; otherwise as above.
class CGimFactoryArmSlide : public CGimFactoryArm {
public:
    CGimFactoryArmSlide(ApTask* parent, const SGimFactoryArmDesc& desc);

    void Main() override;

    int32_t GetSlideState() const { return m_SlideState; }

private:
    int32_t m_SlideState = 0;  // 0 waiting, 1 sliding, 2 done
    float m_Remaining;
    float m_SlideTriggerSq;
    xgVec3 m_Velocity;
};

// What the trap controller gives a swinging arm.
struct SGimFactoryArmSwingDesc {
    xgVec3 position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t yaw = 0;  // 65536 to a turn
    int32_t bank = GIM_FACTORY_ARM_BANK;
    int32_t model = 0;
    int32_t motion = -1;
    int32_t loop = 0;
    int32_t strikeEffect = -1;  // effect of the bank at the strike; -1: no strike
    float strikeStartFrame = 0.0f;
    float triggerRadius = 0.0f;
    float guideDelay = -1.0f;  // negative: no guide
    float guideTime = 0.0f;
    int32_t strikeDamage = 0;
};

// The arm that swings at the fighters: once fighter 0 is near it plays its
// motion, and from the strike start frame on it carries a strike effect on
// node 7, runs a machine sound on a player of its own (until the bout is
// decided) and sweeps spheres along node 7 against the fighters' bodies
// every frame. It may show the mission guide for a while after its trigger.
class CGimFactoryArmSwing : public CGimBase {
public:
    CGimFactoryArmSwing(ApTask* parent, const SGimFactoryArmSwingDesc& desc);
    ~CGimFactoryArmSwing() override;

    void Prepare() override;
    void Main() override;
    void Draw() override;

    int32_t GetArmState() const { return m_ArmState; }
    int32_t HasStruck() const { return m_StrikeStarted; }
    int32_t GetGuideState() const { return m_GuideState; }
    int32_t GetSoundPlayer() const { return m_SoundPlayer; }
    // The strike effect while it lives (it ends with its track).
    CGimArmEffectTask* GetStrikeEffect() const;
    const SCollQuery& GetStrikeQuery() const { return m_StrikeQuery; }
    CCollShotTarget* GetCylinder(int32_t i) const { return m_Cylinders[i]; }
    CModelObj* GetModel() { return &m_Model; }
    const SGimFactoryArmSwingDesc& GetDesc() const { return m_Desc; }
    // The point of sweep sphere i: node 7's matrix applied to (0, 2i, 0).
    xgVec3 SweepPoint(int32_t i);

private:
    void NodeMatrix(xgMatrix* out, int32_t node);
    void StrikeMatrix(xgMatrix* out);
    void PlaceCylinders();
    void ModelMatrix(xgMatrix* out) const;
    void RunGuide();

    int32_t m_ArmState = 0;
    SGimFactoryArmSwingDesc m_Desc;
    float m_TriggerSq;
    int32_t m_StrikeStarted = 0;
    int32_t m_StrikeEffectId = 0;
    CModelObj m_Model;
    CCollShotTarget* m_Cylinders[2] = {nullptr, nullptr};
    SCollQuery m_StrikeQuery;
    int32_t m_GuideState;
    float m_GuideDelay;
    float m_GuideTime;
    int32_t m_SoundPlayer = -2;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};

// Whether a sound player handle is one the arm made and so may stop and
// release: never -2 (none), nor 0 and 1, the system's and the game's own
// players, which SndCreatePlayer never hands out.
bool GimArmHoldsSoundPlayer(int32_t handle);
