// The fighter's reload machine: the reload motion on channel 5 faded in
// over the action, the magazine refilled at its end, the arms' return.
#include <algorithm>

#include "game/app_frame_timer.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"
#include "game/fighter/zp_sound.h"
#include "graphics/xg_math.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

constexpr int32_t kReloadChannel = 5;
// Gun motions of a reload: standing (kind 1) and at cover.
constexpr int32_t kGunReloadStand = 5, kGunReload = 4;
constexpr int32_t kQuarterTurn = 16384;

// Elapsed over duration, capped at 1; a duration of 0 (or less) is over at
// once rather than 0/0.
float Progress(float time, float duration) { return duration > 0.0f ? std::min(time / duration, 1.0f) : 1.0f; }

}  // namespace

void CZp::RequestReload(int32_t kind) {
    if (!m_ReloadEnable || IsInReloadStart()) return;
    m_ReloadMode = kind;
    m_ReloadMachine.Request(StateRecord(kReloadStart), StateRecord(kReloadEnd), StateRecord(kReloadBack),
                            StateRecord(kReloadWait));
}

void CZp::SetReloadWait() {
    m_ReloadMachine.ChangeNow(StateRecord(kReloadWait));
    m_Model.SetCombineMode(1, kReloadChannel);
}

const SZpReloadParam* CZp::GetReloadMotion() { return m_ReloadMode == 1 ? GetReloadParamStand() : GetReloadParam(); }

void CZp::RequestReloadAtBase() { RequestReload(m_BaseTurnMode); }

// --- States ------------------------------------------------------------------------

void CZp::ReloadWaitStart() { m_Model.SetWeight(0.0f, kReloadChannel); }

void CZp::ReloadStartStart() {
    m_ReloadTime = 0.0f;
    const SZpReloadParam* p = GetReloadMotion();
    m_Model.PlayMotion(p->motion, kReloadChannel);
    m_Model.SetWeight(0.0f, kReloadChannel);
    if (p->boneCount < 1 || !p->bones) {
        m_Model.SetBoneMask(1, kReloadChannel);
    } else {
        m_Model.SetBoneMask(0, kReloadChannel);
        m_Model.SetBoneMaskList(1, p->boneCount, p->bones, kReloadChannel);
    }
    m_Model.SetSpeed(CsdFloat(GetCsdRecord(), CSD_RELOAD_SPEED), kReloadChannel);
    for (int32_t i = 0; i < 2; ++i)
        if (CZpGunAttach* gun = AsGunAttach(GetAttachment(i)))
            gun->PlayMotion(m_ReloadMode == 1 ? kGunReloadStand : kGunReload);
}

void CZp::ReloadStartLoop() {
    m_ReloadTime += FrameStep();
    m_Model.SetWeight(Progress(m_ReloadTime, GetReloadMotion()->duration), kReloadChannel);
    if (!m_Model.IsMotionEnd(kReloadChannel)) return;
    // The magazine refills; a full one keeps its count and makes no sound.
    const int32_t size = GetMagazineSize();
    if (GetAmmo() < size) {
        ZpPlaySound(-1, GetSeId(0), GetSoundVolume());
        SetAmmo(size);
    }
    m_ReloadMachine.Advance();
}

void CZp::ReloadEndLoop() {
    if (m_Model.IsMotionEnd(kReloadChannel))
        m_ReloadMachine.Advance();
    else if (m_Aiming)  // the firing hold cuts the reload short
        RequestReloadWait();
}

void CZp::ReloadBackStart() { m_ReloadTime = 0.0f; }

void CZp::ReloadBackLoop() {
    m_ReloadTime += FrameStep();
    const float duration = GetReloadMotion()->duration;
    const float turn = Progress(m_ReloadTime, duration) * float(kQuarterTurn);
    m_Model.SetWeight(1.0f - xgSin(int32_t(turn)), kReloadChannel);
    if (m_ReloadTime >= duration) m_ReloadMachine.Advance();
}

void CZp::ReloadBackEnd() { m_Model.SetWeight(0.0f, kReloadChannel); }

// The reload groups' handlers; every check is empty.
bool CZp::ReloadHandler(int32_t group, int32_t which) {
    if (group < kReloadWait || group >= kGroupCount) return false;
    switch (group * 4 + which) {
        case kReloadWait * 4 + 0:
            ReloadWaitStart();
            break;
        case kReloadStart * 4 + 0:
            ReloadStartStart();
            break;
        case kReloadStart * 4 + 2:
            ReloadStartLoop();
            break;
        case kReloadEnd * 4 + 2:
            ReloadEndLoop();
            break;
        case kReloadBack * 4 + 0:
            ReloadBackStart();
            break;
        case kReloadBack * 4 + 2:
            ReloadBackLoop();
            break;
        case kReloadBack * 4 + 3:
            ReloadBackEnd();
            break;
        default:
            break;
    }
    return true;
}
