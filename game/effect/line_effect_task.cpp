/*
 * Runs one effect track along the line between two points, as a game task. The constructor reduces
 * the line to a length and three angles and starts the track from a cached holder's data bank;
 * then Main advances the track and counts the lifetime down, Draw builds the matrix, and Finish
 * updates the track and moves effect 2 along. Finish reads back the matrix Draw stored, so its
 * range test follows the position last drawn. A null track marks an ended task, and the three
 * methods leave it alone.
 */
#include "game/effect/line_effect_task.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/model/model_tasks.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xgld_math.h"

namespace {

constexpr int32_t kCommonBank = 320;   // "player_common"
constexpr int32_t kEffect6Bank = 139;  // "ch2_zp07"

xgVec3 Point(const float* p) { return xgVec3{p[0], p[1], p[2], 1.0f}; }

}  // namespace

TLineEffectTask::TLineEffectTask(ApTask* parent, const SLineEffectParam* param, Form form) : CGameTask(parent) {
    m_First = Point(param->first);
    m_Second = Point(param->second);
    // Points from the second point to the first. It is a difference, so w is 0 where the two
    // points carry 1.
    m_Line = xgVec3{m_First.x - m_Second.x, m_First.y - m_Second.y, m_First.z - m_Second.z, 0.0f};
    m_Owner = param->owner;
    m_Effect = param->effect;
    m_Lifetime = kLifetime;
    m_Scale[0] = m_Scale[1] = m_Scale[2] = 1.0f;
    m_Length = xgVec3Length(&m_Line);
    const float direction[3] = {m_Line.x, m_Line.y, m_Line.z};
    TaskAnglesFromDirection(direction, &m_Yaw, &m_Pitch, &m_Roll);
    // The stretch grows with the line: a length of 800 gives 800 x 0.125 = 100, so z is 90 for a
    // fighter and 60 for a gimmick.
    if (m_Effect == 2) m_Scale[2] = m_Length * 0.125f * (form == kGimmick ? 0.6f : 0.9f);
    xgMatrixIdentity(&m_Matrix);
    xgMatrixTranslate(&m_Matrix, &m_Matrix, &m_First);

    const int32_t bank = m_Effect == 6 ? kEffect6Bank : kCommonBank;
    CAvpDiamante* holder = CAvpDiamanteCache::Find(bank, -1);
    if (!holder || !holder->GetDataBank()) {
        static bool s_Told = false;
        if (!s_Told) {
            KoPrintError("[TLineEffectTask] no effect holder of bank %d is cached: the line effect ends at once\n",
                         bank);
            s_Told = true;
        }
        End();
        return;
    }
    m_Track = new CEffectTrack();
    if (!m_Track || !m_Track->Start(holder->GetDataBank(), m_Effect, nullptr, holder->GetRegistry())) {
        delete m_Track;
        m_Track = nullptr;
        End();
        return;
    }
    m_Track->Respawn(-1, 1);
    m_Track->SetMatrix(m_Matrix.m);
}

TLineEffectTask::~TLineEffectTask() {
    delete m_Track;
    m_Track = nullptr;
}

// The constructor reads through both point pointers unchecked, so they are tested here and a null
// one creates no task.
TLineEffectTask* TLineEffectTask::Create(ApTask* parent, const SLineEffectParam* param, Form form) {
    if (!param || !param->first || !param->second) return nullptr;
    return GameTaskCreate<TLineEffectTask>(parent, param, form);
}

void TLineEffectTask::End() {
    delete m_Track;
    m_Track = nullptr;
    SetStatus(GetStatus() | GAME_TASK_FINISHED);
    ApTask::Kill();
}

void TLineEffectTask::Main() {
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!m_Track) return;
    m_Track->Advance(AppGetFrameDelta() * AppGetTimeScale());
    // The lifetime drops by 1 a call whatever the frame time, unlike the track's advance, so the
    // 101st call ends the task.
    if (m_Lifetime > 0.0f) {
        m_Lifetime -= 1.0f;
        if (m_Lifetime <= 0.0f) End();
    } else if (m_Track->IsFinished()) {
        End();
    }
}

void TLineEffectTask::Draw() {
    if (!m_Track) return;
    xgMatrix m;
    xgMatrixIdentity(&m);
    if (m_Effect == 2) {
        xgMatrixTranslate(&m, &m, &m_First);
        m_Scale[0] = m_Scale[1] = 3.0f;
    } else {
        xgMatrixTranslate(&m, &m, &m_Second);
    }
    xgMatrixRotateXYZ(&m, &m, m_Pitch, m_Yaw, m_Roll);
    const xgVec3 along{0.0f, 0.0f, m_Travel, 0.0f};
    // The travel goes in after the rotation, along the line's own z, and before the stretch.
    xgMatrixTranslate(&m, &m, &along);
    xggldMatScale(m.m, m.m, m_Scale[0], m_Scale[1], m_Scale[2]);
    m_Track->SetMatrix(m.m);
    m_Matrix = m;
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    m_Track->Draw();
}

void TLineEffectTask::Finish() {
    if (!m_Track) return;
    m_Track->Update();
    if (m_Effect != 2) return;
    if (m_Scale[2] < 0.0f) {
        m_Scale[2] = 0.0f;
        ApTask::Kill();
        return;
    }
    m_Travel += 50.0f;
    xgVec3 origin;
    // This is the origin Draw last used, without the 50 units just added. Past the line's length
    // the travel restarts at 0, and later distances are measured from the first point.
    xgMatrixGetTranslation(&origin, &m_Matrix);
    const xgVec3 d{origin.x - m_Second.x, origin.y - m_Second.y, origin.z - m_Second.z, 0.0f};
    if (xgVec3Length(&d) > m_Length) {
        m_Second = m_First;
        m_Travel = 0.0f;
    }
}
