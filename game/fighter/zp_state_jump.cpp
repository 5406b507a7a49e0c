// Check and loop handlers of the jumps, the counter jumps, the quick zoom
// and the crane, car and rope rides.
#include "game/app_frame_timer.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/flow/ctrl_generate.h"
#include "game/stage/gim_crane.h"
#include "game/util/game_math.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Frames of the jump motions past which the jump sound plays.
constexpr float kJumpSoundFrame = 54.0f;
constexpr float kJumpBackSoundFrame = 40.0f;
constexpr float kJumpBackFade = 10.0f;
constexpr float kQuickZoomTurnFrame = 15.0f;
constexpr int32_t kQuickZoomTurnMode = 4;
// The crane's vertical aim angle that gives a full aim-up or aim-down pose.
constexpr float kCranePitchFull = 8000.0f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

bool CraneHasNoTarget() { return GimCraneHasNoTarget() != 0; }

}  // namespace

void CZp::CheckJump() {
    // A pedal during the jump only chooses the side to land on.
    if (m_PedalPressed != 2) m_CoverSide = m_PedalPressed;
}

void CZp::LoopJump() {
    UpdatePhaseTimer();
    AdvanceAtMotionEnd();
    if (m_PhaseTimer.phase == 4 && m_StateCounter != 4) {
        m_StateCounter = 4;
        const int32_t magazine = GetMagazineSize();
        if (GetAmmo() != magazine) {
            PlayActionSound(0);
            SetAmmo(magazine);
        }
    }
    if (m_StateCounter == 0 && m_Model.GetFrame(0) > kJumpSoundFrame) {
        PlayActionSound(1);
        ++m_StateCounter;
    }
}

void CZp::LoopJumpAttackEnd() {
    m_StateTimer -= FrameStep();
    if (m_StateTimer < 0.0f) m_ActionMachine.Advance();
}

void CZp::LoopJumpDefense() {
    const int32_t* csd = GetCsdRecord();
    m_StateTimer += FrameStep();
    // Letting go of the cover-side pedal early turns the jump back, once.
    if (m_StateTimer < float(CsdInt(csd, CSD_JUMP_DEFENSE_WINDOW)) && !m_StateFlag && m_PedalHeld != m_CoverSide) {
        m_StateFlag = 1;
        const SZpMotionPhases* back = GetCounterMotion();
        m_Model.PlayMotion(back->motion, 0);
        m_Model.CrossFade(kJumpBackFade);
        m_Model.SetSpeed(CsdFloat(csd, CSD_JUMP_DEFENSE_SPEED), 0);
        SetPhaseTimer(back->phaseEnd);
    }
    UpdatePhaseTimer();
    if (m_Model.IsChannelFree(0)) {
        // The channel record keeps the root path length of the last motion.
        const SMotionChannel* channel = m_Model.GetChannel(0);
        const float blend = channel ? channel->play.pathLength : 0.0f;
        if (m_Mover.GetPathRemaining() >= blend && m_PedalHeld == m_CoverSide) return;
        if (channel && channel->pose) m_ActionMachine.Advance();
        return;
    }
    AdvanceAtMotionEnd();
    if (m_StateCounter == 0 && m_Model.GetFrame(0) > kJumpBackSoundFrame) {
        PlayActionSound(1);
        ++m_StateCounter;
    }
}

// From frame 15 of the motion on, the fighter turns from its zoom point
// (kept as the knock target) toward the point its player's quick-zoom
// camera looks at; once, and only while that camera runs.
void CZp::LoopQuickZoomStart() {
    xgVec3 camera{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t seen = CtrlGenerateGetCameraInfo(GetPlayerNo(), &camera);
    if (!m_StateFlag && seen == 1 && m_Model.GetFrame(0) > kQuickZoomTurnFrame) {
        m_StateFlag = 1;
        m_Mover.TurnToYawShortest(AngleToTarget(&m_KnockTarget, &camera), kQuickZoomTurnMode, 0);
    }
    AdvanceAtMotionEnd();
}

void CZp::LoopQuickZoomLoop() {
    m_StateTimer += FrameStep();
    if (m_StateTimer <= CsdFloat(GetCsdRecord(), CSD_QUICK_ZOOM_LOOP_TIME) && m_Aiming)
        m_ZoomRequest = 2;
    else
        m_ActionMachine.Advance();
    if (m_ShotThisFrame) PlayActionSound(2);
}

void CZp::LoopQuickZoomEnd() {
    m_StateTimer += FrameStep();
    if (m_StateTimer > CsdFloat(GetCsdRecord(), CSD_QUICK_ZOOM_END_TIME)) m_ActionMachine.Advance();
}

void CZp::CheckCraneAttack() {
    if (CraneHasNoTarget()) RequestAction(37);
}

void CZp::CheckCraneDefense() {
    if (!CraneHasNoTarget()) RequestAction(36);
}

void CZp::LoopCraneAim() {
    // The rider sits at the origin of its moving base.
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    m_Mover.SetMatrix(&identity);
    const xgMatrix* base = CCharaMgr::GetBaseMatrix(3);
    int32_t pitch = 0, yaw = 0;
    AnglesFromVector(-base->m[12], -base->m[13], -base->m[14], &pitch, &yaw);
    const float p = float(pitch) / kCranePitchFull;
    m_Model.SetWeight(Clamp01(p), 2);
    m_Model.SetWeight(Clamp01(-p), 1);
}
