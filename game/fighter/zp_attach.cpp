// Attachments of a fighter: models (its gun) that follow a bone, the gun's
// muzzle and ejection point, its own motions and its muzzle flash.
#include "game/fighter/zp_attach.h"

#include "framework/ko_print.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/render/render_layer_mgr.h"

// A null parameter record is tolerated: no model is loaded, and Main then leaves the matrix at
// this identity.
CZpAttach::CZpAttach(CZp* owner, const SZpAttachParam* param) : CGameTask(owner), m_Owner(owner), m_Param(param) {
    xgMatrixIdentity(&m_Matrix);
    if (m_Param) m_Model.Load(m_Param->bank, m_Param->entry);
}

CZpAttach::~CZpAttach() = default;  // the model object releases its model

// A null owner or a slot other than 0 or 1 is turned away before any task exists. The slot is
// filled only once creation has succeeded.
CZpGunAttach* CZpAttach::Create(CZp* owner, int32_t slot, const SZpAttachParam* param, const SZpGunDesc* gun) {
    if (!owner || slot < 0 || slot > 1) return nullptr;
    CZpGunAttach* attach = GameTaskCreate<CZpGunAttach>(owner, slot, param, gun);
    if (attach) owner->SetAttachment(slot, attach);
    return attach;
}

void CZpAttach::Main() {
    // While detached, or once ForgetOwner has cleared the owner, the last matrix stays in force.
    // The model update below still runs.
    if (m_Attached && m_Owner && m_Param) {
        xgMatrix point;
        m_Owner->GetPointMatrix(&point, m_Param->point);
        const xgVec3 offset{m_Param->offset[0], m_Param->offset[1], m_Param->offset[2], 1.0f};
        // The offset goes in before the rotation, so it is measured along the followed point's
        // axes and changing the rotation does not shift the attachment's origin.
        xgMatrixTranslate(&m_Matrix, &point, &offset);
        xgMatrixRotateXYZSelf(&m_Matrix, m_Param->rotation[0], m_Param->rotation[1], m_Param->rotation[2]);
    }
    m_Model.Update();
}

void CZpAttach::Draw() {
    if (!m_Model.IsVisible() || !CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) return;
    m_Model.SetMatrix(m_Matrix.m);
    if (m_Owner && m_Owner->IsModelAlphaDrawn())
        m_Model.DrawAlpha(m_Owner->GetModelAlpha());
    else
        m_Model.Draw();
}

void CZpAttach::Reattach() {
    m_Attached = 1;
    SetModelVisible(1);
    m_Model.BindMaterials();
}

// --- Gun --------------------------------------------------------------------------------

CZpGunAttach::CZpGunAttach(CZp* owner, int32_t slot, const SZpAttachParam* param, const SZpGunDesc* gun)
    : CZpAttach(owner, param), m_Slot(slot), m_Gun(gun) {
    xgMatrixIdentity(&m_Muzzle);
    xgMatrixIdentity(&m_Ejection);
}

// After ForgetOwner the owner pointer is null, so a gun that outlives its fighter's teardown does
// not call back into it.
CZpGunAttach::~CZpGunAttach() {
    if (m_Owner) m_Owner->RemoveAttachment(m_Slot, this);
}

void CZpGunAttach::Main() {
    // The base class must run first, since both gun matrices are built from the m_Matrix it
    // refreshes.
    CZpAttach::Main();
    if (!m_Gun) {
        m_Muzzle = m_Ejection = m_Matrix;
        return;
    }
    const xgVec3 pre{m_Gun->preRotation[0], m_Gun->preRotation[1], m_Gun->preRotation[2], 1.0f};
    const xgVec3 muzzle{m_Gun->muzzle[0], m_Gun->muzzle[1], m_Gun->muzzle[2], 1.0f};
    const xgVec3 ejection{m_Gun->ejection[0], m_Gun->ejection[1], m_Gun->ejection[2], 1.0f};
    // Order matters: move to the pivot, turn there, then step out to the muzzle along the turned
    // axes. The ejection point skips pivot and turn and is offset straight from the attachment
    // matrix.
    xgMatrixTranslate(&m_Muzzle, &m_Matrix, &pre);
    xgMatrixRotateXYZSelf(&m_Muzzle, m_Gun->muzzleRotation[0], m_Gun->muzzleRotation[1], m_Gun->muzzleRotation[2]);
    xgMatrixTranslateSelf(&m_Muzzle, &muzzle);
    xgMatrixTranslate(&m_Ejection, &m_Matrix, &ejection);
}

void CZpGunAttach::PlayMotion(int32_t index) {
    if (!m_Gun || index <= 0 || index >= 12) return;
    const int32_t bank = m_Gun->motions[index][0], entry = m_Gun->motions[index][1];
    if (bank <= 0) return;
    m_Model.PlayMotion(bank, entry);
    m_Model.SetSpeed(m_Owner ? CsdFloat(m_Owner->GetCsdRecord(), CSD_RELOAD_SPEED) : 1.0f);
}

void CZp::PlayGunMotion(int32_t index) {
    // The cast gives null for a slot without a gun, so such slots are skipped.
    for (int32_t i = 0; i < 2; ++i)
        if (CZpGunAttach* gun = AsGunAttach(GetAttachment(i))) gun->PlayMotion(index);
}

void CZp::PlayFirstGunMotion(int32_t index) {
    if (CZpGunAttach* gun = AsGunAttach(GetAttachment(0))) gun->PlayMotion(index);
}

TEffectTaskEvent* CZpGunAttach::SpawnMuzzleFlash(CZpGunAttach* gun, int32_t kind) {
    if (!gun) return nullptr;
    // Any non-zero kind selects the second event, 200. The flash is created as a task under the
    // gun and reads its matrix through the gun's provider.
    return GameTaskCreate<TEffectTaskEvent>(gun, CAvpDiamanteCache::Find(kFlashBank, -1), kFlashEffect,
                                            gun->GetMuzzleProvider(), kFlashEvent[kind == 0 ? 0 : 1]);
}
