#pragma once

#include <cstdint>

#include "game/effect/effect_obj.h"
#include "game/model/model_obj.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

class CGimAreaDamage;
class CGimTrainPart;

constexpr int32_t GIM_TRAIN_TYPE = 23;
constexpr int32_t GIM_TRAIN_BANK = 477;  // "stage_subway"
constexpr int32_t GIM_TRAIN_MAX_PARTS = 23;
constexpr uint32_t GIM_TRAIN_HIT_SOUND = 0x8005765Eu;
constexpr uint32_t GIM_TRAIN_PASS_SOUND_A = 0x8005765Fu;
constexpr uint32_t GIM_TRAIN_PASS_SOUND_B = 0x8005765Du;
constexpr uint32_t GIM_TRAIN_DEPART_SOUND = 0x80057667u;
constexpr uint32_t GIM_TRAIN_PART_SOUND = 0x80057664u;
constexpr int32_t GIM_TRAIN_DODGE_STATISTIC = 20;
constexpr float GIM_TRAIN_ZONE_SQ = 2025.0f;  // 45 units
constexpr float GIM_TRAIN_PASS_SPEED = 0.5f;  // motion frames per frame
constexpr float GIM_TRAIN_ACCELERATION = 0.005f;
constexpr float GIM_TRAIN_DEPART_LIMIT = 5000.0f;

// A pane row: the train model's node it hides, the piece model and motion
// it leaves, and its shot collider.
struct SGimTrainPartRow {
    int32_t node, pieceModel, pieceMotion, collider;
};
// Row i of variant group B (0) or A (1), null past the end; the offset of
// the row in the train's frame.
const SGimTrainPartRow* GimTrainPartRow(int32_t group, int32_t row);
const float* GimTrainPartOffset(int32_t group, int32_t row);
int32_t GimTrainPartCount(int32_t group);
// The variant's group: 0 for B (0, 2, 5), 1 for A (1, 3, 4), -1 outside.
int32_t GimTrainGroup(int32_t variant);
// The pose motion of a motion-driven train, -1 for variants 0 and 1 (none).
int32_t GimTrainPoseMotion(int32_t variant, int32_t kindList);

// The subway's train: outside its three special scenes (and always in
// versus play) it is driven by its pose motion, which plays a pass (0.5
// frames a frame) at each mark of its timetable on the stage timer; in the
// standing scene (13) it stands with breakable panes; in the departure
// scenes (79, 118) it pulls away once the timer runs or the play has
// begun, accelerating until |x| is 5000; in the timed scenes (78, 117) one
// train carries a blast that hurts fighters it runs into, and leaving its
// 45-unit zone counts statistic 20 unless fighter 0 dodged inside it. A hit
// on its body plays a sound once a frame; it never breaks. Placed with two
// blocks: the base block and {hit points, variant 0-5} (another variant,
// or another count of blocks, is refused with one message).
class CGimTrain : public CGimBase {
public:
    CGimTrain(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimTrain() override;
    // The factory's create function: the refusals, then the train.
    static CEntity* Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record);

    void Main() override;
    void MainAfter() override;
    void Draw() override;
    void Finish() override;
    void UpdatePartTransforms() override;

    void StartRun();
    void UpdateRun();
    void UpdateDepart();

    int32_t GetStep() const { return m_Step; }
    int32_t IsMotionDriven() const { return m_MotionDriven; }
    int32_t GetRunMode() const { return m_RunMode; }
    int32_t GetVariant() const { return m_Variant; }
    int32_t IsRunning() const { return m_Running; }
    int32_t GetPassIndex() const { return m_PassIndex; }
    float GetFrame() const { return m_Frame; }
    float GetSpeed() const { return m_Speed; }
    float GetOffsetX() const { return m_Offset[0]; }
    int32_t GetMotionItem() const { return m_MotionItem; }
    int32_t GetModelItem() const { return m_ModelItem; }
    int32_t GetShotItem() const { return m_ShotItem; }
    int32_t GetStageItem() const { return m_StageItem; }
    int32_t IsStanding() const { return m_Standing; }
    int32_t IsDeparture() const { return m_Departure; }
    int32_t IsTimed() const { return m_Timed; }
    int32_t IsDodged() const { return m_Dodge; }
    int32_t GetDamaged() const { return m_State; }
    CGimAreaDamage* GetAreaAttack() const { return m_AreaAttack; }
    CGimTrainPart* GetPart(int32_t i) const { return i >= 0 && i < GIM_TRAIN_MAX_PARTS ? m_Parts[i] : nullptr; }
    CModelObj* GetModel() { return &m_Model; }
    CEffectObj* GetEffect(int32_t i) { return i == 0 ? &m_EffectA : &m_EffectB; }
    // The motion's last frame the pass runs to (end frame - 1).
    float PassEnd() const;
    // Sets the pose frame (kept by the train and given to its model).
    void SetFrame(float frame);

private:
    void SetUp();
    void PlayEffects();
    void MakeParts();
    void CreateAreaAttack();
    void UpdateZone();
    void UpdateWorld();
    void UpdateLight();

    int32_t m_Step = 0;
    int32_t m_Timed = 0;
    int32_t m_Departure = 0;
    int32_t m_Standing = 0;
    int32_t m_Group = -1;
    CGimTrainPart* m_Parts[GIM_TRAIN_MAX_PARTS] = {};
    CModelObj m_Model;
    CEffectObj m_EffectA, m_EffectB;
    const float* m_PassTimes = nullptr;
    int32_t m_PassIndex = 0;
    int32_t m_Running = 0;
    float m_Speed = 0.0f;
    int32_t m_Near = 0;
    int32_t m_Dodge = 0;
    float m_Offset[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_ModelItem = -1;
    int32_t m_MotionItem = -1;
    int32_t m_ShotItem = -1;
    int32_t m_StageItem = -1;
    CGimAreaDamage* m_AreaAttack = nullptr;
    xgMatrix m_LightMatrix;
    int32_t m_Variant = 0;
    int32_t m_MotionDriven = 0;
    int32_t m_RunMode = 0;
    int32_t m_KindList = 0;
    float m_Frame = 0.0f;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
    void* m_Block1 = nullptr;
};

// A breakable pane of the standing train: a shot target at its row's
// offset that breaks on the first hit of at least 1, hides its node in the
// train's model and leaves a piece that plays once and fades. A child task
// of the train, not listed with the manager.
class CGimTrainPart : public CGimBase {
public:
    CGimTrainPart(CGimTrain* train, const xgVec3* position, const int32_t* angles, int32_t row);
    ~CGimTrainPart() override;

    void Prepare() override {}
    void Main() override;
    void Draw() override;
    void DrawAfter() override {}

    int32_t GetStep() const { return m_Step; }
    int32_t GetRow() const { return m_Row; }
    int32_t IsBroken() const { return m_Broken[0]; }
    const SGimFall& GetPiece() const { return m_Piece; }

private:
    int32_t m_Step = 0;
    CGimTrain* m_Train;
    int32_t m_Row;
    int32_t m_Group;
    SGimFall m_Piece;
    int32_t m_Broken[2] = {0, 0};
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};
