#include "game/flow/mid_event_ctrl.h"

#include <new>

CZpCtrlMidEvent* CZpCtrlMidEvent::s_CurrentMidEvent = nullptr;

CZpCtrlMidEvent::CZpCtrlMidEvent(CZp* owner, const SZpCpuParam& param) : CZpCtrlCpu(owner, param) {
    s_CurrentMidEvent = this;
}

CZpCtrlMidEvent::~CZpCtrlMidEvent() {
    // The windows ask for the current controller before they use theirs, so
    // a controller gone with its fighter is never reached again.
    if (s_CurrentMidEvent == this) s_CurrentMidEvent = nullptr;
}

CZpCtrl* CZpCtrlMidEvent::Create(CZp* owner, const SZpCpuParam& param) {
    return new (std::nothrow) CZpCtrlMidEvent(owner, param);
}

int32_t CZpCtrlMidEvent::SetThinkSet(const SThinkTable* set) {
    m_LastSet = set;
    ++m_SetCount;
    return SetThinkTable(set);
}
