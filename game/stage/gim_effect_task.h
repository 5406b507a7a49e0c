#pragma once

#include <cstdint>
#include <vector>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

// What a gimmick asks of an effect: where, which effect of which bank, and
// for how long.
struct SGimEffectParam {
    xgVec3 position;
    xgVec3 rotation;
    const xgVec3* direction;  // null: none
    int32_t bank;             // -1: nothing to show
    int32_t item;
    float life;  // frames; -1.0 for none
};

// The gimmick effect task as far as it is built: a child task of the
// gimmick that keeps the request and the matrix it is told to follow, but
// plays no effect yet (said once on standard error). Every Create is
// recorded (bank, item, mode) so that tests can read what the gimmicks
// asked for. With the end flag (mode 1) the task ends in its first Main:
// there is no effect to outlive. Main thread only.
class CGimEffectTask : public CGameTask {
public:
    struct SRecord {
        int32_t bank;
        int32_t item;
        int32_t mode;
    };

    CGimEffectTask(ApTask* parent, const SGimEffectParam& param, int32_t mode);
    // Records the request, then makes the task under the parent (null when
    // that fails).
    static CGimEffectTask* Create(ApTask* parent, const SGimEffectParam& param, int32_t mode);

    void Main() override;
    void SetMatrix(const xgMatrix* matrix);
    const xgMatrix& GetMatrix() const { return m_Matrix; }
    const SGimEffectParam& GetParam() const { return m_Param; }

    // Every request since the last clear, in order.
    static const std::vector<SRecord>& GetRecords();
    static void ClearRecords();

private:
    SGimEffectParam m_Param;
    int32_t m_Mode;
    xgMatrix m_Matrix;
};
