#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"

class CGimEffectTask;

// A bank and item pair that names a stage model row.
struct SGimStageModelRef {
    int32_t bank;
    int32_t item;
};

// One row of the stage models of bank 474: the model template, the effect
// it carries and its shot collider.
struct SGimStageModelRow {
    int32_t model;
    int32_t effect;
    int32_t collider;
};
constexpr int32_t GIM_STAGE_MODEL_ROWS = 6;
constexpr int32_t GIM_STAGE_MODEL_BREAK_EFFECT = 11;
constexpr uint32_t GIM_STAGE_MODEL_BREAK_SOUND = 0x800676C8u;
// Row 0-5, null for any other item.
const SGimStageModelRow* GimStageModelRow(int32_t item);

// The stage model object that the scenery decoration makes six of (child
// form, never listed with the manager): a model of its row with an effect
// that follows it, 5 HP, broken by the first shot whatever its damage (the
// break effect and sound, then hidden). Step 0 waits for the bank and makes
// the model and the carried effect, step 1 the shot collider, step 2 runs.
// Draws on layer 4 only while visible, the stage shown and not changed.
class CGimStageModel : public CGimBase {
public:
    CGimStageModel(ApTask* parent, SGimStageModelRef ref);
    ~CGimStageModel() override;

    void Main() override;
    void Draw() override;

    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetItem() const { return m_Item; }
    // The carried effect while it lives; null once it has ended.
    CGimEffectTask* GetHeldEffect();
    XgObject* GetObject() const { return m_Object; }

private:
    void UpdateTransform();
    void Break();

    int32_t m_LoadStep = 0;
    int32_t m_HeldEffectId = 0;  // task id of the carried effect, 0 when none
    int32_t m_Item = 0;
};

// The ship's scenery decoration (child form, made by the background
// scenery, never listed with the manager): keep word 1, type id 36, bank
// 474, a random position (each coordinate 0 to 49), 5 HP, its own parameter
// block. Once the bank is loaded it makes the six stage models of bank 474
// as its children; it draws nothing itself.
class CGimBgDeco : public CGimBase {
public:
    static constexpr int32_t kTypeId = 36;
    static constexpr int32_t kBank = 474;

    explicit CGimBgDeco(ApTask* parent);
    ~CGimBgDeco() override;

    void Main() override;
    void Draw() override {}

    int32_t GetLoadStep() const { return m_LoadStep; }
    const xgVec3& GetScale() const { return m_Scale; }

private:
    int32_t m_LoadStep = 0;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
