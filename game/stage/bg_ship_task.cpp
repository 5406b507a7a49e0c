/*
 * Shows two ship models and plays their departure together: the first Main loads them, later ones
 * only update them until PlayMotion sets both motions, and from then on a single frame counter
 * drives the pair.
 */
#include "game/stage/bg_ship_task.h"

#include "game/app_frame_timer.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "media/snd_manager.h"

namespace {

constexpr float kVoiceAt = 2.5f;  // the voice at E / 2.5 of the end frame E

}  // namespace

CBgShipTask::CBgShipTask(ApTask* parent, CBgCtrl* owner) : CGameTask(parent), m_Owner(owner) {
    xgMatrixUnit(&m_Placement);
}

CBgShipTask* CBgShipTask::Create(CBgCtrl* owner) { return GameTaskCreate<CBgShipTask>(owner, owner); }

void CBgShipTask::PlayMotion() {
    // Refused only before the load; while departing it passes, so a second call starts again from
    // frame 0 and the voice can play again.
    if (m_Step < kShowing) return;
    m_ModelB.SetMotion(BG_SHIP_BANK, BG_SHIP_MOTION_B);
    m_ModelA.SetMotion(BG_SHIP_BANK, BG_SHIP_MOTION_A);
    m_Step = kDeparting;
    m_Frame = 0.0f;
}

void CBgShipTask::Main() {
    switch (m_Step) {
        case kLoading:
            m_ModelB.Load(BG_SHIP_BANK, BG_SHIP_MODEL_B);
            m_ModelA.Load(BG_SHIP_BANK, BG_SHIP_MODEL_A);
            m_Step = kShowing;
            return;
        case kShowing:
            m_ModelB.Update();
            m_ModelA.Update();
            return;
        default:
            break;
    }
    const float end = m_ModelB.GetEndFrame();
    const float f0 = m_Frame;
    // The frame stops one short of the end: an end of 100 holds at 99, with the voice crossed at
    // 40. Once it holds, f0 equals the frame and the voice cannot repeat.
    if (m_Frame < end - 1.0f) {
        m_Frame += AppGetFrameDelta() * AppGetTimeScale();
        if (m_Frame > end - 1.0f) m_Frame = end - 1.0f;
    }
    // Crossing the voice point, also in one long step, says it once.
    const float voiceAt = end / kVoiceAt;
    if (f0 < voiceAt && m_Frame >= voiceAt) {
        SndPlayVoice(BG_SHIP_VOICE);
        ++m_Voices;
    }
    m_ModelB.SetFrame(m_Frame);
    m_ModelA.SetFrame(m_Frame);
}

void CBgShipTask::Draw() {
    if (m_Step < kShowing) return;
    // The stage models' layer; the task may draw while another is current.
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    m_ModelB.SetMatrix(m_Placement.m);
    m_ModelA.SetMatrix(m_Placement.m);
    m_ModelB.Draw();
    m_ModelA.Draw();
}
