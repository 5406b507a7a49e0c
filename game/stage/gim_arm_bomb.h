#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"

class CModelObj;
class XgMorph;

constexpr int32_t GIM_ARM_BOMB_TYPE = 43;
constexpr int32_t GIM_ARM_BOMB_BANK = 476;        // "stage_souko_morph": the morph model and the shot collider
constexpr int32_t GIM_ARM_BOMB_PLAIN_BANK = 469;  // "stage_factory": the plain bomb's model
constexpr int32_t GIM_ARM_BOMB_COLLIDER = 5;
constexpr uint32_t GIM_ARM_BOMB_SOUND = 0x80027535u;
// Fighter 0 sets a bomb off below this squared horizontal distance (6.5).
constexpr float GIM_ARM_BOMB_NEAR_SQ = 42.25f;
// The burst: an effect of bank 466 and a blast on every body shape.
constexpr int32_t GIM_ARM_BOMB_EFFECT = 19;
constexpr float GIM_ARM_BOMB_BLAST_RADIUS = 21.0f;
constexpr float GIM_ARM_BOMB_BLAST_LIFE = 25.0f;
constexpr float GIM_ARM_BOMB_BLAST_GROWTH = 1.5f;
constexpr int32_t GIM_ARM_BOMB_DAMAGE_TYPE = 13;

// How a bomb hangs: below a node of its arm's model, or at a fixed point.
struct SGimArmAttach {
    int32_t attached = 0;                   // 1: follows node of model; 0: stands at offset
    CModelObj* model = nullptr;             // the carrying arm's model object
    int32_t node = 0;                       // the arm passes 3
    xgVec3 offset{0.0f, 0.0f, 0.0f, 1.0f};  // below the node; the position when not attached
    int32_t hp = 0;                         // initial and maximum hit points
    int32_t blastDamage = 0;
};

// The bomb a factory arm carries: a shot target with hit points that
// bursts once, when they reach 0 or when fighter 0 walks under it, with an
// effect, a sound and a blast on every body shape near it; then it kills
// itself. Until its model and collider exist it stays loading (invisible,
// not shootable) and retries each frame. A child task of its arm, not
// listed with the gimmick manager. Main thread only.
class CGimArmBombBase : public CGimBase {
public:
    CGimArmBombBase(ApTask* arm, const SGimArmAttach& attach);
    ~CGimArmBombBase() override;

    void Main() override;
    void Draw() override;

    // 0 loading, 1 live.
    int32_t GetStep() const { return m_Step; }
    const xgMatrix& GetOrientation() const { return m_Orientation; }
    XgObject* GetObject() const { return m_Object; }
    int32_t HasBurst() const { return m_Burst; }
    // The key of its trace lines ("object K aim X Y", "object K life 0").
    uint32_t GetTraceKey() const { return m_TraceKey; }

protected:
    // Makes the model object (and what comes with it); false while missing.
    virtual bool MakeModel() = 0;
    virtual void BeforeDraw() {}
    void ReleaseObject();

private:
    void Place();
    void Burst();
    void TraceAim();

    ApTask* m_Arm;
    uint32_t m_TraceKey;
    int32_t m_TraceTick = 0;
    int32_t m_Step = 0;
    int32_t m_Burst = 0;
    SGimArmAttach m_Attach;
    xgMatrix m_Orientation;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};

// Load kind 1: its damage shows as a morph of its model (bank 476).
class CGimArmMorphBomb : public CGimArmBombBase {
public:
    CGimArmMorphBomb(ApTask* arm, const SGimArmAttach& attach) : CGimArmBombBase(arm, attach) {}
    ~CGimArmMorphBomb() override;
    // 1 - hp / max: 0 whole, 1 at 0 hit points.
    float MorphWeight() const;
    XgMorph* GetMorph() const { return m_Morph; }
    float GetMorphEndFrame() const { return m_MorphEnd; }

protected:
    bool MakeModel() override;
    void BeforeDraw() override;

private:
    XgMorph* m_Morph = nullptr;
    float m_MorphEnd = 0.0f;
};

// Load kind 2: a plain model (bank 469).
class CGimArmBomb : public CGimArmBombBase {
public:
    CGimArmBomb(ApTask* arm, const SGimArmAttach& attach) : CGimArmBombBase(arm, attach) {}

protected:
    bool MakeModel() override;
};
