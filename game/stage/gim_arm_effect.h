#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CEffectTrack;

// One effect of a bank's cached effect holder played at a matrix that its
// owner may rewrite every frame: the factory arms' strike trails and the
// sparks of shots on the arms. A child task of its owner; without a cached
// holder it stays idle (never ends by itself) until its owner goes. With a
// track it kills itself once the track has finished. Main thread only.
class CGimArmEffectTask : public CGameTask {
public:
    CGimArmEffectTask(ApTask* owner, int32_t item, int32_t bank, const xgMatrix& matrix);
    ~CGimArmEffectTask() override;

    void Main() override;
    void Draw() override;
    void Finish() override;

    void SetMatrix(const xgMatrix& matrix) { m_Matrix = matrix; }
    const xgMatrix& GetMatrix() const { return m_Matrix; }
    CEffectTrack* GetTrack() const { return m_Track; }
    int32_t GetItem() const { return m_Item; }
    int32_t GetBank() const { return m_Bank; }

private:
    xgMatrix m_Matrix;
    CEffectTrack* m_Track = nullptr;
    int32_t m_Item;
    int32_t m_Bank;
};

// The spark of a shot on an arm: an effect of the common bank 466.
constexpr int32_t GIM_SPARK_BANK = 466;
constexpr int32_t GIM_SPARK_ITEM = 13;
class CGimSparkTask : public CGimArmEffectTask {
public:
    CGimSparkTask(ApTask* owner, int32_t item, const xgMatrix& matrix)
        : CGimArmEffectTask(owner, item, GIM_SPARK_BANK, matrix) {}
};

// translation(at) x the turn that takes (0, 0, 1) to the normal: how a
// spark faces away from the surface it struck.
xgMatrix GimSparkMatrix(const xgVec3& at, const xgVec3& normal);
