#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"

class CGimAreaDamage;
class CGimEffectTask;
class XgMotion;

constexpr int32_t GIM_CAR_BANK = 316;
constexpr uint32_t GIM_CAR_SHOT_SOUND = 0x80077725u;

// Story play: the link mode byte of player 0's shared game record is 0.
bool GimIsStoryPlay();
// An effect task held by id: the task, or null (and the id cleared) once
// it is gone.
CGimEffectTask* GimHeldEffect(ApTask* owner, int32_t* id);
// p taken into the space of a rigid matrix (rotation and translation).
void GimToLocal(xgVec3* out, const xgMatrix* m, const xgVec3* p);

// The base of the vehicle body and its parts: a child gimmick of its owner
// (the car for the body; the body, or a door for the door windows) on bank
// 316 with its own parameter block, a placement relative to the owner, the
// frame of the bank motion its drawn object plays, a visible and a
// destroyed flag, and the owner's angles, position and side that parts
// read. The drawn object is a model instance the part owns; the model and
// motion numbers it shows are kept (the look does not depend on graphics).
class CGimCarPartBase : public CGimBase {
public:
    explicit CGimCarPartBase(CGimBase* owner);
    ~CGimCarPartBase() override;

    void Prepare() override {}
    void Main() override {}
    void Draw() override {}

    int32_t GetSlotNo() override { return m_CarSlot; }
    xgMatrix* GetMatrix() override { return &m_World; }
    // The world matrix's translation, in a copy.
    xgVec3* GetPosition() override;
    // The body's stage collider of group 2 stays level on the ground (turned
    // only about y); the bomb blast follows 20.0 above the body.
    void UpdatePartTransforms() override;

    virtual int32_t* GetAngleXAddr() { return &m_Angles[0]; }
    virtual int32_t* GetAngleYAddr() { return &m_Angles[1]; }
    virtual int32_t* GetAngleZAddr() { return &m_Angles[2]; }
    virtual xgVec3* GetPositionAddr() { return &m_Position; }
    // Part matrix = T(position) x rotation of the angles.
    virtual xgMatrix* CalcMatrix();
    virtual int32_t GetSide() { return m_Side; }

    int32_t IsDestroyed() const { return m_Destroyed; }
    int32_t IsShown() const { return m_Shown; }
    int32_t GetStep() const { return m_Step; }
    float GetFrame() const { return m_Frame; }
    float GetEndFrame() const { return m_EndFrame; }
    int32_t GetModelNo() const { return m_ModelNo; }
    int32_t GetMotionNo() const { return m_MotionNo; }
    const xgVec3& GetLocalOffset() const { return m_LocalOffset; }
    CGimBase* GetOwner() const { return m_Owner; }
    CGimAreaDamage* GetBlast() const { return m_Blast; }
    const xgMatrix& GetPartMatrix() const { return m_PartMatrix; }
    int32_t GetSoundPlayer() const { return m_SoundPlayer; }

protected:
    // Model n of the bank as the drawn object (its motion cleared); n < 0
    // leaves none.
    void ShowModel(int32_t model);
    // Motion n of the bank on the drawn object from frame 0; the end frame
    // becomes its length - 1 (0 without the motion); n < 0 clears it.
    void PlayMotion(int32_t motion);
    // Node 0 of the drawn object's motion at the frame; identity without.
    void NodeMatrix(xgMatrix* out);
    // Stops and releases the own sound player once; -2 afterwards.
    void ReleaseSoundPlayer(bool stop);
    // Frame += step, up to the end frame; true when it reached it now.
    bool Advance(float step);

    CGimAreaDamage* m_Blast = nullptr;
    int32_t m_Side = 0;
    int32_t m_CarSlot = 0;
    CGimBase* m_Owner = nullptr;
    int32_t m_Step = 0;
    int32_t m_Shown = 1;
    xgMatrix m_PartMatrix;
    xgVec3 m_PositionCopy{0.0f, 0.0f, 0.0f, 1.0f};
    xgVec3 m_LocalOffset{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Frame = 0.0f;
    float m_EndFrame = 0.0f;
    int32_t m_EffectId = 0;
    int32_t m_SmokeFlag = 0;
    int32_t m_Destroyed = 0;
    int32_t m_SoundPlayer = -2;
    int32_t m_PartIndex = 0;
    int32_t m_ModelNo = -1;
    int32_t m_MotionNo = -1;
    XgMotion* m_Motion = nullptr;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};
