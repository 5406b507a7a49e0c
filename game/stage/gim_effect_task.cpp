#include "game/stage/gim_effect_task.h"

#include "framework/ko_print.h"

namespace {
std::vector<CGimEffectTask::SRecord>& Records() {
    static std::vector<CGimEffectTask::SRecord> s_Records;
    return s_Records;
}
}  // namespace

CGimEffectTask::CGimEffectTask(ApTask* parent, const SGimEffectParam& param, int32_t mode)
    : CGameTask(parent), m_Param(param), m_Mode(mode) {
    m_Param.direction = nullptr;  // the caller's vector need not outlive the call
    xgMatrixUnit(&m_Matrix);
    xgMatrixSetTranslation(&m_Matrix, &param.position);
}

CGimEffectTask* CGimEffectTask::Create(ApTask* parent, const SGimEffectParam& param, int32_t mode) {
    Records().push_back(SRecord{param.bank, param.item, mode});
    KoPrintNotBuilt("the gimmick effect task (CGimEffectTask: requests are recorded, no effect plays)");
    return GameTaskCreate<CGimEffectTask>(parent, param, mode);
}

void CGimEffectTask::Main() {
    if (m_Mode == 1) Kill();
}

void CGimEffectTask::SetMatrix(const xgMatrix* matrix) {
    if (matrix) m_Matrix = *matrix;
}

const std::vector<CGimEffectTask::SRecord>& CGimEffectTask::GetRecords() { return Records(); }
void CGimEffectTask::ClearRecords() { Records().clear(); }
