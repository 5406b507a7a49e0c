// Check and loop handlers of the knock-back, head-shot, down and lose
// states: they wait for their motion or a timer, let the pedals shorten the
// time on the ground, turn a flight into a wall impact and play their sounds.
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/hud/hud_callins.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The defeat cue of LoseNormal: cue-sheet slot 0, cue 10163, in the
// sound-effect id form (bit 31, slot in bits 16-30, cue in bits 0-15).
constexpr uint32_t kLoseCue = 0x80000000u | (0u << 16) | 10163u;
constexpr float kLoseCueFrame = 66.0f;
// A defeated fighter falls this long before the camera lets go of it and
// floors and walls stop it again.
constexpr float kLoseFallFreeTime = 30.0f;
// The knock-back type that flies through walls.
constexpr int32_t kKnockThroughWalls = 16;

void SetGuideVisible(int32_t visible) { HudSetGuide5Visible(visible); }

}  // namespace

void CZp::SetPhaseTimer(const float thresholds[3]) {
    for (int32_t i = 0; i < 3; ++i) m_PhaseTimer.thresholds[i] = thresholds[i];
    m_PhaseTimer.time = 0.0f;
    m_PhaseTimer.phase = 1;
}

void CZp::UpdatePhaseTimer() {
    int32_t phase = 1;
    while (phase < 4 && m_PhaseTimer.time >= m_PhaseTimer.thresholds[phase - 1]) ++phase;
    m_PhaseTimer.phase = phase;
    m_PhaseTimer.time += FrameStep();
}

void CZp::PlayActionSound(int32_t entry) { ZpPlaySound(-1, GetActionSe(entry), GetSoundVolume()); }

void CZp::AdvanceAtMotionEnd() {
    if (m_Model.IsMotionEnd(0)) m_ActionMachine.Advance();
}

void CZp::LoopHeadShot() {
    // Strictly past the sound frame, once.
    if (!m_StateFlag && m_Model.GetFrame(0) > GetHeadShotParam()->soundFrame) {
        m_StateFlag = 1;
        PlayActionSound(4);
    }
    AdvanceAtMotionEnd();
}

void CZp::LoopKnockFlight() {
    if (m_Grounded && m_Model.IsMotionEnd(0)) {
        m_ActionMachine.Advance();
        return;
    }
    if (!m_WallContact || m_KnockBack.type == kKnockThroughWalls) return;
    if (m_Lost)
        RequestAction(GetActionStateId() == ZP_ST_LOSE_FALL ? 50 : 49);
    else
        RequestAction(22);
}

void CZp::CheckGoOffEnd() {
    // The landing turns into a recovery roll only before the window's last frame.
    if (m_Model.GetFrame(0) < CsdFloat(GetCsdRecord(), CSD_RECOVER_FRAME) && m_PedalPressed != 2) RequestAction(19);
}

void CZp::LoopGoOffEnd() {
    if (m_Participant.side == 0) {
        if (m_StateCounter == 0) {
            SetGuideVisible(1);
            m_StateCounter = 1;
        } else if (m_StateCounter == 1 && m_Model.GetFrame(0) > CsdFloat(GetCsdRecord(), CSD_RECOVER_FRAME)) {
            SetGuideVisible(0);
            m_StateCounter = 2;
        }
    }
    UpdatePhaseTimer();
    AdvanceAtMotionEnd();
}

void CZp::LoopDown() {
    const int32_t* csd = GetCsdRecord();
    if (m_PedalPressed != 2) {
        m_CoverSide = m_PedalPressed;
        m_StateTimer += CsdFloat(csd, CSD_DOWN_PEDAL_TIME);
    }
    m_StateTimer += FrameStep();
    if (m_StateTimer > CsdFloat(csd, CSD_DOWN_TIME)) m_ActionMachine.Advance();
}

void CZp::LoopPhaseAdvance() {
    UpdatePhaseTimer();
    AdvanceAtMotionEnd();
}

void CZp::LoopGoOffWall() {
    UpdatePhaseTimer();
    if (m_Grounded && m_Model.IsMotionEnd(0)) m_ActionMachine.Advance();
}

void CZp::LoopGoOffSmall() {
    UpdatePhaseTimer();
    AdvanceAtMotionEnd();
    if (!m_StateFlag && m_PhaseTimer.phase == 3) {
        m_StateFlag = 1;
        PlayActionSound(4);
    }
}

void CZp::LoopLoseNormal() {
    if (!m_StateFlag && m_Model.GetFrame(0) >= kLoseCueFrame) {
        m_StateFlag = 1;
        ZpPlaySound(-1, kLoseCue, 1.0f);
    }
    MarkDefeat();
}

void CZp::LoopLoseFall() {
    m_StateTimer += FrameStep();
    if (m_StateTimer > kLoseFallFreeTime) {
        m_CameraWord = 0;
        m_FloorNormalEnable = 1;
        m_WallNormalEnable = 1;
    }
    LoopKnockFlight();
}

void CZp::MarkDefeat() {
    if (m_MotionQueue.GetRecordCount() >= 1 && m_EventWord != 2) m_EventWord = 2;
}
