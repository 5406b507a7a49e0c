/*
 * Gives the vehicle body and its parts their common machinery: an owned model instance, the motion
 * it plays, a sound player and colliders that follow a world matrix. A derived class calls
 * ShowModel, then PlayMotion, moves the frame with Advance and reads the pose through NodeMatrix.
 * It writes the result to m_World, from which UpdatePartTransforms places the colliders, the blast
 * and the parameter block. UpdatePartTransforms therefore works with whatever matrix was stored
 * last.
 */
#include "game/stage/gim_car_part_base.h"

#include "game/bank/data_bank.h"
#include "game/collision/coll_stage.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_placement.h"
#include "game/state/game_state.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "media/snd_manager.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_collider.h"
#include "game/collision/coll_shot_target.h"

bool GimIsStoryPlay() { return GameState::GetByte(SHARED_PLAY_KIND) == 0; }

// Holding an id instead of a pointer means an effect that has ended is noticed, not followed. The
// cast is unchecked, so the id must come from a CGimEffectTask.
CGimEffectTask* GimHeldEffect(ApTask* owner, int32_t* id) {
    ApTask* task = *id && owner ? owner->FindById(*id, owner) : nullptr;
    if (!task) *id = 0;
    return static_cast<CGimEffectTask*>(task);
}

// Subtracts the translation and takes the dot product with each axis, which inverts the matrix
// only if it has no scale. With no rotation and a translation of (10, 0, 0), the point (4, 0, 0)
// becomes (-6, 0, 0).
void GimToLocal(xgVec3* out, const xgMatrix* m, const xgVec3* p) {
    const float d[3] = {p->x - m->m[12], p->y - m->m[13], p->z - m->m[14]};
    out->x = m->m[0] * d[0] + m->m[1] * d[1] + m->m[2] * d[2];
    out->y = m->m[4] * d[0] + m->m[5] * d[1] + m->m[6] * d[2];
    out->z = m->m[8] * d[0] + m->m[9] * d[1] + m->m[10] * d[2];
    out->w = 1.0f;
}

CGimCarPartBase::CGimCarPartBase(CGimBase* owner) : CGimBase(owner), m_Owner(owner) {
    m_Bank = GIM_CAR_BANK;
    m_Position = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    xgMatrixUnit(&m_PartMatrix);
    m_CarSlot = owner ? owner->GetSlotNo() : 0;
    // The parameters point at the part's own block, so position updates do not touch the owner's.
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_ACTIVE, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_BREAKABLE, 1);
    GimSetBlockWord(m_Block, GIM_PARAM_176, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_SLOT, 0);
    if (owner)
        if (const xgVec3* at = owner->GetWorldPosition()) GimSetPlacementPosition(m_Block, *at);
}

CGimCarPartBase::~CGimCarPartBase() {
    if (m_Object) {
        xgObjectSetMotion(m_Object, nullptr);
        m_Object->Release();
        m_Object = nullptr;
    }
    ReleaseSoundPlayer(false);
    ReleaseParts();
}

// Can be called repeatedly: after the first release the player is negative and the call returns at
// once.
void CGimCarPartBase::ReleaseSoundPlayer(bool stop) {
    if (m_SoundPlayer < 0) return;
    if (stop) SndStopPlayer(m_SoundPlayer);
    // A handle the manager refuses is no player either: never asked again.
    SndReleasePlayer(m_SoundPlayer);
    m_SoundPlayer = -2;
}

// The pointer leads to a copy that the next call overwrites; writing through it does not move the
// part.
xgVec3* CGimCarPartBase::GetPosition() {
    xgMatrixGetTranslation(&m_PositionCopy, &m_World);
    m_PositionCopy.w = 1.0f;
    return &m_PositionCopy;
}

xgMatrix* CGimCarPartBase::CalcMatrix() {
    xgMatrixUnit(&m_PartMatrix);
    xgMatrixSetTranslation(&m_PartMatrix, &m_Position);
    xgMatrixRotateXYZ(&m_PartMatrix, &m_PartMatrix, m_Angles[0], m_Angles[1], m_Angles[2]);
    return &m_PartMatrix;
}

void CGimCarPartBase::UpdatePartTransforms() {
    xgVec3 t;
    xgMatrixGetTranslation(&t, &m_World);
    t.w = 1.0f;
    xgQuat q;
    xgMatrixToQuat(&q, &m_World);
    if (m_StageCollider) {
        if (m_TypeId == 12) {
            // Level on the ground whatever the body's motion tilts.
            const xgVec3 ground{t.x, 0.0f, t.z, 1.0f};
            xgVec3 radians;
            xgMatrixToAngles(&radians, &m_World);
            xgQuat yaw;
            // Converts radians to 65536 units per turn (65536 / 2 pi = 10430.378), so a quarter
            // turn of 1.5708 becomes about 16384.
            xgAngles3ToQuat(&yaw, 0, int32_t(radians.y * 10430.378f), 0);
            m_StageCollider->SetPosition(&ground);
            m_StageCollider->SetRotation(&yaw);
        } else {
            m_StageCollider->SetPosition(&t);
            m_StageCollider->SetRotation(&q);
        }
    }
    if (m_StageCollider16) {
        m_StageCollider16->SetPosition(&t);
        m_StageCollider16->SetRotation(&q);
    }
    if (m_ShotCollider) {
        CCollider::SetPosition(m_ShotCollider, &t);
        CCollider::SetRotation(m_ShotCollider, &q);
    }
    if (m_BodyShape) {
        CCollBodyShape::SetPosition(m_BodyShape, &t);
        CCollBodyShape::SetRotation(m_BodyShape, &q);
    }
    if (m_Blast) {
        const xgVec3 above{0.0f, 20.0f, 0.0f, 1.0f};
        xgVec3 centre;
        // The offset is turned with the matrix, so a tilted body carries the blast sideways as
        // well.
        xgMatrixTransformPoint(&centre, &m_World, &above);
        const float c[4] = {centre.x, centre.y, centre.z, 1.0f};
        m_Blast->SetCentre(c);
    }
    GimSetPlacementPosition(m_Params, t);
}

// Forgets the motion but leaves m_Frame and m_EndFrame alone, so a motion for the new model must
// be set afterwards.
void CGimCarPartBase::ShowModel(int32_t model) {
    if (m_Object) {
        xgObjectSetMotion(m_Object, nullptr);
        m_Object->Release();
        m_Object = nullptr;
    }
    m_ModelNo = model;
    m_Motion = nullptr;
    m_MotionNo = -1;
    if (model >= 0) m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, model));
}

// The entry type is checked before the cast. m_MotionNo keeps the requested number even if no
// motion is found, and the end frame of 0 then makes Advance return false.
void CGimCarPartBase::PlayMotion(int32_t motion) {
    m_Motion = nullptr;
    m_MotionNo = motion;
    if (motion >= 0 && CDataBank::GetEntryType(m_Bank, motion) == DBE_HMOT)
        m_Motion = static_cast<XgMotion*>(CDataBank::GetEntry(m_Bank, motion));
    if (m_Object) xgObjectSetMotion(m_Object, m_Motion);
    m_EndFrame = m_Motion ? xgMotionGetEndFrame(m_Motion) - 1.0f : 0.0f;
    m_Frame = 0.0f;
}

// Also sets the drawn object to m_Frame, so calling it before drawing is what poses the model.
void CGimCarPartBase::NodeMatrix(xgMatrix* out) {
    xgMatrixUnit(out);
    if (!m_Object || !m_Motion) return;
    xgObjectSetFrame(m_Object, m_Frame);
    xgObjectGetNodeMatrix(m_Object, out->m, 0);
}

// True just once per run: from 29.5 with a step of 1 and an end of 30, the frame stops at 30 and
// the next call returns false.
bool CGimCarPartBase::Advance(float step) {
    if (m_Frame >= m_EndFrame) return false;
    m_Frame += step;
    if (m_Frame < m_EndFrame) return false;
    m_Frame = m_EndFrame;
    return true;
}
