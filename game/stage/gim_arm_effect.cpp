/*
 * Plays one effect track at a matrix: the constructor starts it from a bank's cached holder, Main
 * passes on the newest matrix and advances it, Draw shows it, and Finish updates it and ends the
 * task once it is done.
 */
#include "game/stage/gim_arm_effect.h"

#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_placement.h"
#include "graphics/xg_env.h"

CGimArmEffectTask::CGimArmEffectTask(ApTask* owner, int32_t item, int32_t bank, const xgMatrix& matrix)
    : CGameTask(owner), m_Matrix(matrix), m_Item(item), m_Bank(bank) {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(bank, -1);
    if (!holder) return;
    m_Track = new CEffectTrack();
    m_Track->Start(holder->GetDataBank(), item, nullptr, holder->GetRegistry());
    m_Track->Respawn(-1, 1);
    m_Track->SetMatrix(m_Matrix.m);
}

CGimArmEffectTask::~CGimArmEffectTask() {
    delete m_Track;
    m_Track = nullptr;
}

void CGimArmEffectTask::Main() {
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!m_Track) return;
    m_Track->SetMatrix(m_Matrix.m);
    m_Track->Advance(GimFrameStep());
}

void CGimArmEffectTask::Draw() {
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!m_Track || !env || !xgEnvPushMatrix(env)) return;
    // The track already has its matrix from Main, so the environment gets a unit matrix and the
    // placement is not applied twice.
    xgMatrix unit;
    xgMatrixUnit(&unit);
    xgEnvSetMatrix(env, &unit);
    m_Track->Draw();
    xgEnvPopMatrix(env);
}

void CGimArmEffectTask::Finish() {
    if (!m_Track) return;
    // m_Track is still used after Kill, so Kill must leave this object in place until Finish
    // returns.
    if (m_Track->IsFinished()) Kill();
    m_Track->Update();
}

xgMatrix GimSparkMatrix(const xgVec3& at, const xgVec3& normal) {
    const xgVec3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    xgQuat turn;
    xgQuatFromVectors(&turn, &forward, &normal);
    xgMatrix rotation, m;
    xgQuatToMatrix(&rotation, &turn);
    xgMatrixUnit(&m);
    xgMatrixSetTranslation(&m, &at);
    xgMatrixMultiply(&m, &rotation, &m);
    return m;
}
