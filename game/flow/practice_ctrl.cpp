/*
 * Keeps track of the newest practice controller, so that the course can look it up for each
 * hand-over instead of storing a pointer.
 */
#include "game/flow/practice_ctrl.h"

#include <new>

namespace {
CZpCtrlPractice* g_Practice = nullptr;
}  // namespace

CZpCtrlPractice::CZpCtrlPractice(CZp* owner, const SZpCpuParam& param) : CZpCtrlCpu(owner, param) { g_Practice = this; }

CZpCtrlPractice::~CZpCtrlPractice() {
    // A newer controller may have replaced this one already, and its registration must survive.
    if (g_Practice == this) g_Practice = nullptr;
}

CZpCtrl* CZpCtrlPractice::Create(CZp* owner, const SZpCpuParam& param) {
    return new (std::nothrow) CZpCtrlPractice(owner, param);
}

CZpCtrlPractice* CZpCtrlPractice::Get() { return g_Practice; }
