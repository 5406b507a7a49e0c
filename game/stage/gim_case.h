#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

class CCollSphereShape;

constexpr int32_t GIM_CASE_TYPE = 34;
constexpr int32_t GIM_CASE_PIECE_TYPE = 35;
constexpr int32_t GIM_CASE_BANK = 474;
constexpr float GIM_CASE_LIFE = 1200.0f;
constexpr float GIM_CASE_PIECE_LIFE = 180.0f;
constexpr int32_t GIM_CASE_GOAL = 10;
constexpr int32_t GIM_CASE_MARKS = 10;
constexpr uint32_t GIM_CASE_BREAK_SOUND = 0x800676CDu;
constexpr uint32_t GIM_CASE_CONTENTS_SOUND = 0x800676CEu;
constexpr uint32_t GIM_CASE_LAND_SOUND = 0x800676D0u;
constexpr uint32_t GIM_CASE_PIECE_SOUND = 0x800027D8u;

// Drop schedule 0 or 1: remaining stage seconds at which a case drops, the
// list ended by -1; null for another schedule.
const float* GimCaseSchedule(int32_t schedule);
// The pieces a broken case releases in a play scene: the count from a draw
// r in [0, sum of the scene's weights) (scene 6 gives 0, 1, 2, 3 pieces with
// weights 10, 60, 20, 9; scene 94 with 20, 70, 5, 4.5); -1 for scenes
// without contents.
int32_t GimCaseContentCount(int32_t scene, float r);
float GimCaseContentWeightSum(int32_t scene);
// The pieces collected in this stage (all pieces share it; a new dropper
// sets it to 0).
int32_t GimCaseCollected();

// What a dropper or a case hands a new case or piece.
struct SGimCaseDrop {
    int32_t bank;
    xgVec3 start;
    int32_t keep;
    float scale;
};

// The bank items of a falling class.
struct SGimCaseItems {
    int32_t model;
    int32_t brokenModel;
    int32_t collider;
    int32_t spare;
    int32_t motion;
};

// The invisible dropper of the ship's timed mission: once the play
// scene's sub index is 1 or more it shows the goal (10) and drops a case
// (registered with the gimmick manager) each time the stage timer's
// remaining time crosses the next mark of its schedule (schedule 0 when the
// base block's word 188 is 1, else 1), until the list's -1 mark. Placed
// with two blocks: the base block and {hit points of each case}.
class CGimCase : public CGimBase {
public:
    CGimCase(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimCase() override;

    void Main() override;
    void Draw() override {}

    int32_t GetStep() const { return m_Step; }
    int32_t GetNextDrop() const { return m_NextDrop; }
    int32_t GetSchedule() const { return m_Schedule; }

private:
    void Drop();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    float m_LastTime = 0.0f;  // seconds
    int32_t m_NextDrop = 0;
    int32_t m_Schedule = 1;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// A dropped case: it falls and tumbles, bounces on its corners through four
// landings (slowing and settling toward its rest pose), slides on the
// tilting deck, and breaks open at 0 hit points into pieces by the play
// scene's weights. While the sub index is 1 or more its life runs; at its
// end it stays drawn for 100 more frames and then leaves.
class CGimCaseBox : public CGimBase {
public:
    CGimCaseBox(CGimBase* creator, const SGimCaseDrop& drop, float life);
    ~CGimCaseBox() override;

    void Main() override;
    void Draw() override;
    virtual void CreatePartsForItem(int32_t index);

    int32_t GetStep() const { return m_Step; }
    int32_t GetLanding() const { return m_Landing; }
    float GetLife() const { return m_Life; }
    int32_t IsFading() const { return m_Fading; }
    int32_t IsMatrixReady() const { return m_MatrixReady; }
    float GetUpwardSpeed() const { return m_Upward; }
    const int32_t* GetAngles() const { return m_Angles; }
    int32_t GetRestYaw() const { return m_Rest[1]; }
    // The body's corners about its point (the case's or the piece's box).
    const xgVec3* GetCorners() const { return m_Corners; }
    // How far the body's surfaces reach from its point: its farthest
    // corner, at least the size any traced object has.
    float GetSightSize() const;

protected:
    void Physics();
    void UpdateMatrix();
    void CountLife(bool killAtEnd);
    void BuildWorld(xgMatrix* out) const;
    // Trace lines (tracing on): "object K aim X Y" of a case or piece that
    // a shot can take, every few frames; "object K life H" after a hit.
    void TraceAim();
    void TraceLife();

    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
    const SGimCaseItems* m_Items = nullptr;
    int32_t m_Step = 0;
    int32_t m_Fading = 0;
    int32_t m_Landing = 0;
    int32_t m_MatrixReady = 0;
    float m_Life = 0.0f;
    SGimFall m_Break;
    xgVec3 m_Ground{0.0f, 0.0f, 0.0f, 1.0f};
    xgVec3 m_Corners[8];
    xgVec3 m_Offset{0.0f, 0.0f, 0.0f, 1.0f};
    float m_XSlide = 0.0f;
    float m_SlideLoss = 5.0f;
    int32_t m_Rest[3] = {0x4000, 0, 0};  // pitch, yaw, roll
    float m_Upward = 0.0f;
    float m_Bounce = 0.0f;
    int32_t m_YawDirection = 1;
    int32_t m_YawAmplitude = 0x10000;
    int32_t m_RollDirection = 1;
    int32_t m_RollAmplitude = 0x10000;
    int32_t m_FallCount = 0;
    int32_t m_DriftCount = 0;
    int32_t m_TraceTick = 0;

private:
    void Break();
    void ReleaseContents();
};

// A piece of a broken case: it falls and settles like a case while the
// sub index is 1 or more; one shot takes it, counts it on the mission (the
// tenth clears the scene with reason 6) and in the play statistics. After
// its life of 180 frames it fades out over 100 frames and ends.
class CGimCasePiece : public CGimCaseBox {
public:
    CGimCasePiece(CGimBase* creator, const SGimCaseDrop& drop, float life);
    ~CGimCasePiece() override;

    void Main() override;
    void Draw() override;

    CCollSphereShape* GetTarget() const { return m_Sphere; }

private:
    void Collect();
    void ReleaseSphere();

    CCollSphereShape* m_Sphere = nullptr;
};
