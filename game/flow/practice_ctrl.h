#pragma once

#include <cstdint>

#include "game/fighter/cpu_ctrl.h"

// The practice course's opponent controller (controller type 16): the
// computer controller, whose think sets the course hands over lesson by
// lesson. The latest one made is the current practice controller.
class CZpCtrlPractice : public CZpCtrlCpu {
public:
    CZpCtrlPractice(CZp* owner, const SZpCpuParam& param);
    ~CZpCtrlPractice() override;
    // Null when the allocation fails.
    static CZpCtrl* Create(CZp* owner, const SZpCpuParam& param);
    // The current practice controller, null without one.
    static CZpCtrlPractice* Get();

private:
    int32_t m_Word = 0;
};
