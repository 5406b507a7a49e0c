#pragma once

#include <cstdint>

#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"

// Constant data of one character kind: banks, model descriptors, the
// parameter block, guns, sounds, effects, faces, wound nodes, turn pairs and
// body probes. Read-only; shared by every fighter of the kind.
struct SZpKindData {
    const char* name;
    int32_t charaType;
    int32_t ownBank;
    int32_t bones;                    // bones in the skeleton
    const SZpParam* param;            // the block the fighter keeps
    const SCharaModelDesc* model[2];  // by variation
    int32_t gunCount;                 // 0 (guns made elsewhere), 1 or 2
    const SZpAttachParam* gun[2][2];  // [variation][slot]
    const SZpGunDesc* gunDesc[2];     // by slot
    uint32_t se[7];
    uint32_t voice[6];
    SZpEffectParam effect1[2];   // by variation
    SZpEffectParam effect2;      // negative bank: none
    SZpEffectRef bulletHit;      // negative bank: the base's
    const SMotionRef* faces[2];  // seven rows by variation; null: no faces
    const int32_t* woundNodes;   // 15 nodes; null: no wound display
    const SZpTurnParam* turns;   // three rows; null: the base's
    const SZpProbe* probes;      // sixteen
    int32_t weaponKind;
    int32_t sideTurnCover;
    int32_t reverseFacing;
};

// The data of character type 0-9 (factory order: CZp01-CZp07, CZp09, CZp12,
// CZp08); null for any other type.
const SZpKindData* ZpKindData(int32_t charaType);

// The fighter of a character kind: the base fighter answering its hooks from
// the kind's constant data and its parameter getters from the kind's tables
// (zp_kind_params). A variation outside 0-1 is taken as 0 (said once).
class CZpKind : public CZp {
public:
    CZpKind(ApTask* parent, const SZpParticipant& participant, const SZpKindData& kind);

    const SZpKindData& GetKind() const { return m_Kind; }
    // The variation the model and attachments were made of (0 or 1).
    int32_t GetKindVariation() const { return m_Variation; }

    // The face's morph motion (face 0-6): row of the variation's face table;
    // all zero without faces.
    SMotionRef GetFaceMotion(int32_t face) override;
    // The model node that shows the wound level of body part code 0-14 (any
    // other code reads entry 0); -1 shows nothing.
    virtual int32_t GetWoundNode(int32_t part);
    int32_t GetVisibilityPart(int32_t part) override { return GetWoundNode(part); }
    SMotionRef GetMorphRecord() override { return GetFaceMotion(0); }

    void CreateAttachments() override;
    uint32_t GetSeId(int32_t i) override;
    uint32_t GetVoiceId(int32_t i) override;
    int32_t GetWeaponKind() override { return m_Kind.weaponKind; }
    int32_t IsSideTurnCover() override { return m_Kind.sideTurnCover; }
    int32_t IsReverseFacing() override { return m_Kind.reverseFacing; }
    const SZpProbe* GetProbePoints() override { return m_Kind.probes; }
    const SZpTurnParam* GetTurnParams(int32_t index) override;
    const SZpEffectParam* GetEffectParam1() override;
    const SZpEffectParam* GetEffectParam2() override;
    const SZpEffectRef* GetDamageParamTable(int32_t type) override;

    // --- Parameter getters of the kinds' own tables (zp_kind_params).
    const SMotionRef* GetBaseMotionB() override;
    const SMotionRef* GetBaseMotion() override;
    const SZpMotionLength* GetHideTableMotion() override;
    const SMotionRef* GetSlideMotions() override;
    const SMotionRef* GetAppearMotionA() override;
    const SMotionRef* GetAppearMotionB() override;
    const SMotionRef* GetAppearMotionSide() override;
    const SMotionRef* GetAppearMotionC() override;
    const SMotionRef* GetHideMotionA() override;
    const SMotionRef* GetHideMotionB() override;
    const SMotionRef* GetHideMotionSide() override;
    const SMotionRef* GetHideMotionC() override;
    const SZpMotionFI* GetTurnMotion(int32_t angle) override;
    const SZpMotionFI* GetTurnMotionBand1(int32_t angle) override;
    const SZpMotionFI* GetTurnMotionBand2(int32_t angle) override;
    const SZpMotionFI* GetTurnMotionBand3(int32_t angle) override;
    const SZpMotionIF* GetCoverTurnMotion() override;
    const SZpMotionIF* GetCoverTurnMotionA() override;
    const SZpMotionIF* GetCoverTurnMotionB() override;
    const SMotionRef* GetHideMoveMotionA() override;
    const SMotionRef* GetHideMoveMotionB() override;
    const SMotionRef* GetHideMoveMotionSide() override;
    const SMotionRef* GetMoveTurnMotion() override;
    const SZpReloadParam* GetReloadParamStand() override;
    const SZpReloadParam* GetReloadParam() override;
    const SZpMotionPhases* GetJumpAttackMotion(int32_t flag) override;
    const SZpMotionPhases* GetJumpDefenseMotion() override;
    const SZpMotionPhases* GetCounterMotion() override;
    const SZpEffectRef* GetJumpDefenceEffect() override;
    const SMotionRef* GetCarWaitMotion() override;
    const SZpMotionFI* GetCarDamageMotion() override;
    const SZpAimGrid* GetAimGrid0() override;
    const SZpAimGrid* GetAimGrid1() override;
    const SZpAimGrid* GetAimGrid3() override;
    const SZpAimGrid* GetAimGrid2() override;
    const SZpAimGrid* GetAimGridSpare1() override;
    const SZpAimGrid* GetAimGridSpare2() override;
    const SZpAimGrid* GetAimGrid4() override;
    const SZpAimGrid* GetAimGrid5() override;
    const SZpHeadShotParam* GetHeadShotParam() override;
    const SZpMotionPhases* GetKnockMotionsA() override;
    const SZpMotionPhases* GetKnockMotionsB() override;
    const SZpMotionFI* GetState16Motion() override;
    const SZpEffectRef* GetRecoverEffect() override;
    const SZpMotionPhases* GetSpinMotion() override;
    const SZpMotionPhases* GetSmallMotion() override;
    const SMotionRef* GetKibakuMotions() override;
    const SZpMotionFI* GetFlinchMotion0() override;
    const SMotionRef* GetFlinchMotionStand(int32_t index) override;
    const SMotionRef* GetFlinchMotionTurn(int32_t index, int32_t angle) override;
    const SMotionRef* GetFlinchMotionLow(int32_t index) override;
    const SMotionRef* GetQuickZoomMotion(int32_t index, int32_t flag) override;
    const SMotionRef* GetLoseTimeOutMotion() override;
    const SMotionRef* GetLoseFaceUpMotions() override;
    const SMotionRef* GetLoseNormalMotions() override;
    const SZpStepParam* GetStepParam() override;
    const SZpMotionPhases* GetSideStepMotion() override;
    const SZpMotionPhases* GetSideStepMoveMotion() override;
    const SMotionRef* GetSpareMotion() override;
    const SZpEffectRef* GetStaggerEffectParam() override;

protected:
    const SZpKindData& m_Kind;
    int32_t m_Variation;
};

// The ten kinds. Character types 0-6 are CZp01-CZp07, 7 CZp09, 8 CZp12, 9 CZp08.
class CZp01 : public CZpKind {
public:
    CZp01(ApTask* parent, const SZpParticipant& participant);
};
class CZp02 : public CZpKind {
public:
    CZp02(ApTask* parent, const SZpParticipant& participant);
};
// Keeps facing the target at group-A covers; guards while moving or at a
// base with its firing hold clear.
class CZp03 : public CZpKind {
public:
    CZp03(ApTask* parent, const SZpParticipant& participant);
    int32_t IsGuarding() override;
};
class CZp04 : public CZpKind {
public:
    CZp04(ApTask* parent, const SZpParticipant& participant);
};
// Two guns (slots 0 and 1); turns half a turn more at tables.
class CZp05 : public CZpKind {
public:
    CZp05(ApTask* parent, const SZpParticipant& participant);
};
// Fades while it moves.
class CZp06 : public CZpKind {
public:
    CZp06(ApTask* parent, const SZpParticipant& participant);
    bool HasFading() override { return true; }
};
// The explosive gun: its shot shows an impact effect by the distance from
// the main camera and its own line effect.
class CZp07 : public CZpKind {
public:
    static constexpr float kNearImpact = 100.0f;
    CZp07(ApTask* parent, const SZpParticipant& participant);
    void SpawnShotLine(int32_t attachment) override;
};
class CZp08 : public CZpKind {
public:
    CZp08(ApTask* parent, const SZpParticipant& participant);
};
class CZp12 : public CZpKind {
public:
    CZp12(ApTask* parent, const SZpParticipant& participant);
};

// The kind that changes its weapon each bout (zp09): at every base start it
// takes the weapon of the bout from an order drawn once per player and
// match, switches to that weapon's status record and mounts the gun; action
// 81 also gives it a carried device and switches fading on.
class CZp09 : public CZpKind {
public:
    // Remembered orders, one per player number 0-3, program-wide.
    static constexpr int32_t kPlayers = 4;
    CZp09(ApTask* parent, const SZpParticipant& participant);

    void RequestBaseStart() override;
    void RequestBaseStartPlain() override;  // action 81
    void CreateAttachments() override {}    // the gun comes at base start
    int32_t GetWeaponKind() override { return m_WeaponKind; }
    bool HasFading() override { return m_Fading != 0; }
    CZpAttach* GetDevice() const { return m_Device; }
    int32_t GetCsdIndex() const { return m_Participant.csdIndex; }

    // The weapon of an order (any value, taken unsigned) and a bout counter.
    static int32_t WeaponOf(uint32_t order, int32_t bout);
    // The status record of a weapon kind: 19 for 0, 20 for 2, 21 for 5 (and
    // any other value).
    static int32_t CsdOfWeapon(int32_t weaponKind);
    // The gun attachment record of a weapon kind and variation.
    static const SZpAttachParam* GunOf(int32_t weaponKind, int32_t variation);
    static const SZpGunDesc* GetGunDesc();
    static uint32_t GetRememberedOrder(int32_t player);
    static void ResetRememberedOrders();

private:
    int32_t m_WeaponKind = 5;
    int32_t m_Fading = 0;
    CZpAttach* m_Device = nullptr;
};

// Creates the fighter of character type 0-9 under the parent; null for any
// other type or when it could not be made.
CZp* ZpCreateKind(ApTask* parent, const SZpParticipant& participant);
