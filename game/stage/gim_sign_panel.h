#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"

class CGimSignboard;
class CGimEffectTask;
class XgModel;
class XgMotion;
class XgObject;

constexpr int32_t GIM_SIGN_PIECE_TYPE = 24;
constexpr uint32_t GIM_SIGN_HIT_SOUND = 0x800475FEu;
constexpr uint32_t GIM_SIGN_BREAK_SOUND = 0x800475FFu;
constexpr uint32_t GIM_SIGN_DUST_SOUND = 0x80047606u;
constexpr int32_t GIM_SIGN_BREAK_EFFECT = 3;  // bank 470
constexpr int32_t GIM_SIGN_SMOKE_EFFECT = 4;
constexpr int32_t GIM_SIGN_DUST_EFFECT = 1;
constexpr float GIM_SIGN_DROP_END = 9.0f;        // the fall frames of the first break
constexpr int32_t GIM_SIGN_PANEL_FLICKER = 229;  // the panels' flicker models 229-231
constexpr int32_t GIM_SIGN_PANEL_DAMAGE = 50;

// One piece of a signboard form (items of bank 470).
struct SGimSignPieceRow {
    int32_t model;
    int32_t broken;
    int32_t material;  // material motion entry, -1 none
    float startFrame;
    int32_t colliders;
    int32_t fall[2];  // the fall motion for fighter slot 1 and 2
    float offset[3];  // in the board
};
// Forms 0-3 by piece index; null for another form or index.
const SGimSignPieceRow* GimSignPieceRow(int32_t form, int32_t piece);

// Where dust rises as a piece falls: at the fall frame, a stage point.
struct SGimSignDust {
    int32_t frame;  // -1 ends the list
    float point[4];
};
// The dust list of a form's piece for a fighter slot; null when it has none.
const SGimSignDust* GimSignDustOf(int32_t form, int32_t piece, int32_t slot);

// A sign piece (type 24), a child of its signboard and listed with the
// gimmick manager: the lit (forms 0, 2, 3) or plain (1) sign that breaks in
// two stages, or (form 4, CGimSignboardPiece4) a panel at a fixed stage
// place that breaks once. It owns its parameter block (word 172 the
// signboard's slot, 176 its blast damage), the material model and the
// drawn object.
//
// Forms 0-3: the first time the HP runs out the piece blasts, swaps to its
// broken model, refills its HP and drops to fall frame 9; the second time it
// falls along its slot's fall motion to the end, raising dust at the frames
// of its dust list, then lies still. The material frame cycles through the
// material motion until the first break removes the material.
class CGimSignboardPiece : public CGimBase {
public:
    CGimSignboardPiece(ApTask* parent, CGimSignboard* owner, int32_t index, int32_t form);
    ~CGimSignboardPiece() override;

    void Prepare() override {}
    void Main() override {}
    void Draw() override {}

    int32_t GetHp() override { return m_PieceHp; }
    const xgVec3* GetWorldPosition() override { return &m_PieceWorldPosition; }
    xgVec3* GetPosition() override { return &m_PieceWorldPosition; }
    virtual int32_t* GetAngleX() { return &m_Angles[0]; }
    virtual int32_t* GetAngleY() { return &m_Angles[1]; }
    virtual int32_t* GetAngleZ() { return &m_Angles[2]; }

    // Forms 0-3, one running frame each.
    void ProcessHits();
    void ApplyDamage(int32_t contact);
    void Break();
    void SpawnBreakEffects(const xgVec3& point);
    void StepFall();
    void AdvanceState();
    void AdvanceMaterial();
    void LoadModel(int32_t materialItem, int32_t modelItem);
    void SetFallMotion(int32_t item);
    void DrawPiece();

    int32_t GetForm() const { return m_Form; }
    int32_t GetIndex() const { return m_Index; }
    int32_t GetStep() const { return m_Step; }
    int32_t GetBreakState() const { return m_BreakState; }
    int32_t IsBrokenOnce() const { return m_BrokenOnce; }
    float GetFallTimer() const { return m_FallTimer; }
    float GetFallEnd() const { return m_FallEnd; }
    float GetDelay() const { return m_Delay; }
    float GetMaterialFrame() const { return m_MaterialFrame; }
    void SetMaterialFrame(float frame) { m_MaterialFrame = frame; }
    float GetMaterialEndFrame() const { return m_MaterialEnd; }
    // Whether the piece still shows its animated material (the light).
    bool HasMaterial() const { return m_MaterialMotion && m_MaterialModel; }
    XgObject* GetObject() const { return m_Object; }
    XgMotion* GetFallMotion() const { return m_FallMotion; }
    int32_t GetDustIndex() const { return m_DustIndex; }
    const SGimSignDust* GetDust() const { return m_Dust; }
    // The half-damage smoke while it plays; null once it has ended or stopped.
    CGimEffectTask* GetSmoke();
    CGimSignboard* GetOwner() const { return m_Owner; }
    const int32_t* GetOwnerAngles() const { return m_OwnerAngles; }

protected:
    // The lit and plain forms' Main (step 0 load, step 1 run) and the
    // material frame's start value.
    void RunSign();
    void ResetMaterialFrame();
    void StopSmoke();
    int32_t SlotFallItem() const;
    void ReleaseModels();

    const SGimSignPieceRow* m_Row = nullptr;
    int32_t m_Form = 0;
    int32_t m_BrokenOnce = 0;
    const SGimSignDust* m_Dust = nullptr;
    int32_t m_DustIndex = 0;
    float m_Delay = 0.0f;
    CGimSignboard* m_Owner = nullptr;
    int32_t m_Step = 0;
    int32_t m_PieceHp = 0;
    int32_t m_BreakState = 0;
    float m_MaterialEnd = 0.0f;
    float m_MaterialFrame = 0.0f;
    XgMotion* m_MaterialMotion = nullptr;
    XgModel* m_MaterialModel = nullptr;
    xgMatrix m_Local;
    xgVec3 m_PieceWorldPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_OwnerAngles[3] = {0, 0, 0};
    int32_t m_Index = 0;
    float m_FallTimer = 0.0f;
    float m_FallEnd = 0.0f;
    int32_t m_SmokeId = 0;  // task id of the smoke effect, 0 when none
    XgMotion* m_FallMotion = nullptr;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};

// Form 0: the lit sign of one piece.
class CGimSignboardPiece0 : public CGimSignboardPiece {
public:
    CGimSignboardPiece0(ApTask* parent, CGimSignboard* owner, int32_t index);
    void Main() override { RunSign(); }
    void Draw() override { DrawPiece(); }
    void OnEventC() override { ResetMaterialFrame(); }
};

// Form 1: the unlit sign (no material).
class CGimSignboardPiece1 : public CGimSignboardPiece {
public:
    CGimSignboardPiece1(ApTask* parent, CGimSignboard* owner, int32_t index);
    void Main() override { RunSign(); }
    void Draw() override { DrawPiece(); }
};

// Form 2: one of three lit parts of a sign.
class CGimSignboardPiece2 : public CGimSignboardPiece {
public:
    CGimSignboardPiece2(ApTask* parent, CGimSignboard* owner, int32_t index);
    void Main() override { RunSign(); }
    void Draw() override { DrawPiece(); }
    void OnEventC() override { ResetMaterialFrame(); }
};

// Form 3: one of three lit parts of another sign.
class CGimSignboardPiece3 : public CGimSignboardPiece {
public:
    CGimSignboardPiece3(ApTask* parent, CGimSignboard* owner, int32_t index);
    void Main() override { RunSign(); }
    void Draw() override { DrawPiece(); }
    void OnEventC() override { ResetMaterialFrame(); }
};

// Form 4: one of six panels at fixed stage places. Its HP is the base's
// (the base's damage rules and hit effects); at 0 it swaps to its broken
// model, turns its back (angle y 0x7FFF) and blasts, once. A flicker model
// drawn on its back cycles through items 229, 230, 231 every 10 frames.
class CGimSignboardPiece4 : public CGimSignboardPiece {
public:
    CGimSignboardPiece4(ApTask* parent, CGimSignboard* owner, int32_t index);
    void Main() override;
    void Draw() override;
    int32_t GetHp() override { return m_Hp; }

    int32_t IsBroken() const { return m_Broken; }
    int32_t GetFlickerItem() const { return GIM_SIGN_PANEL_FLICKER + m_FlickerIndex; }
    float GetFlickerTimer() const { return m_FlickerTimer; }
    XgObject* GetFlickerObject() const { return m_Flicker; }
    // The panel's fixed stage position (index 0-5).
    static const float* PanelPosition(int32_t index);

private:
    int32_t m_Broken = 0;
    float m_FlickerTimer = 0.0f;
    XgObject* m_Flicker = nullptr;  // a bank template, not owned
    int32_t m_FlickerIndex = 0;
};
