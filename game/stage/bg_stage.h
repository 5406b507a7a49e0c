#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/stage/bg_tables.h"
#include "graphics/xg_vector.h"

class CBgCtrl;
class XgObject;

// The render attribute value of layer 4 after the stage models are drawn.
constexpr uint16_t BG_STAGE_ATTR_RESET = 127;

// The stage's background models, a child of the background control: the
// model list of its stage table row (at most 20) drawn on render layer 4
// with the factory segments shifted back by the floor's loop counters, the
// ship's models on the swaying deck and its sky shown only after a flash;
// on the factory and the ship it keeps the stage colliders at their
// models' placement. The models are the bank's; the task does not release
// them. Main thread only.
class CBgStage : public CGameTask {
public:
    enum : int32_t { kLoad = 0, kRunning = 1, kIdle = 2 };

    explicit CBgStage(CBgCtrl* owner);
    // Null when the allocation or the link under the owner failed.
    static CBgStage* Create(CBgCtrl* owner);

    void Prepare() override;
    void Main() override;
    void Draw() override;

    // Factory segment of a record's name (pointer identity): 0-6, else -1.
    static int32_t GetFactoryPart(const char* name) { return BgFactoryPartOfName(name); }

    int32_t GetState() const { return m_State; }
    int32_t GetModelCount() const { return m_Count; }
    XgObject* GetModel(int32_t i) const { return i >= 0 && i < BG_MODELS_MAX ? m_Models[i] : nullptr; }
    // Models queued by the last Draw (tests).
    int32_t GetDrawnCount() const { return m_Drawn; }
    // The z a record was drawn at in the last Draw (tests); 0 when not.
    float GetDrawnZ(int32_t i) const { return i >= 0 && i < BG_MODELS_MAX ? m_DrawnZ[i] : 0.0f; }

private:
    // Shot slot k and stage slots k, 8 + k, 16 + k to a matrix.
    void PlaceColliderSet(int32_t set, const xgMatrix* m);
    // The z shift of a factory record by its name.
    float FactoryShift(const char* name) const;

    int32_t m_State = kLoad;
    CBgCtrl* m_Owner;
    XgObject* m_Models[BG_MODELS_MAX] = {};
    int32_t m_Count = 0;
    int32_t m_Drawn = 0;
    float m_DrawnZ[BG_MODELS_MAX] = {};
};
