#pragma once

#include <cstdint>
#include <vector>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CEffectTrack;
class XgObject;

// A stage's scenery piece: a few model instances and effect tracks placed
// in a render layer every frame. The base advances its tracks (Main), does
// their end-of-frame bookkeeping (Finish) and draws its models at their
// item positions and rotations and queues its tracks (Draw) under the
// stage lighting of its light set. Everything it holds is released with
// it. Scenery lives under the background's scenery root.
class CBgSceneryObj : public CGameTask {
public:
    static constexpr int32_t kModelItem = 2;
    static constexpr int32_t kEffectItem = 1;

    CBgSceneryObj(ApTask* parent, int32_t models, int32_t effects);
    ~CBgSceneryObj() override;

    void Prepare() override {}
    void Main() override;
    void Draw() override;
    void Finish() override;

    int32_t GetLayer() const { return m_Layer; }
    int32_t GetLightSet() const { return m_LightSet; }
    int32_t GetModelCount() const { return m_ModelCount; }
    int32_t GetEffectCount() const { return m_EffectCount; }
    XgObject* GetModel(int32_t i) const { return i >= 0 && i < m_ModelCount ? m_Models[i] : nullptr; }
    CEffectTrack* GetTrack(int32_t i) const { return i >= 0 && i < m_EffectCount ? m_Tracks[i] : nullptr; }
    // Draws handed to the layer since construction (models drawn and tracks
    // queued), for a test or a debug page.
    uint32_t GetDrawCount() const { return m_DrawCount; }

protected:
    // A new track started on effect `effect` of the bank's cached effect
    // holder; null (one message per bank) when the bank has none cached.
    static CEffectTrack* StartTrack(int32_t bank, int32_t effect);
    void SetTrackMatrices(const xgMatrix& m);
    // The models at one matrix (the deck models' draw): nothing while
    // camera 3 or 4 is missing.
    void DrawModelsAt(const xgMatrix& m);

    int32_t m_Layer = 4;
    int32_t m_LightSet = 3;
    int32_t m_EffectCount;
    int32_t m_ModelCount;
    std::vector<xgVec3> m_Positions;
    std::vector<int32_t> m_Rotations;  // three angles per item
    std::vector<int32_t> m_Kinds;
    std::vector<XgObject*> m_Models;
    std::vector<CEffectTrack*> m_Tracks;
    uint32_t m_DrawCount = 0;
};

// One model instance of a bank standing in the background.
class CBgSceneryModel : public CBgSceneryObj {
public:
    CBgSceneryModel(ApTask* parent, int32_t bank, int32_t model, int32_t lightSet, int32_t layer);
};

// A model riding the ship's deck (the background's floor matrix 1).
class CBgSceneryDeckModel : public CBgSceneryModel {
public:
    CBgSceneryDeckModel(ApTask* parent, int32_t bank, int32_t model, int32_t lightSet, int32_t layer);
    void Main() override;
    void Draw() override;
    const xgMatrix& GetMatrix() const { return m_Matrix; }

protected:
    xgMatrix m_Matrix;
};

// A deck model whose texture slot 1 shows what layer 3 (the mirror camera)
// rendered.
class CBgSceneryMirrorModel : public CBgSceneryDeckModel {
public:
    CBgSceneryMirrorModel(ApTask* parent, int32_t bank, int32_t model, int32_t lightSet, int32_t layer);
};

// One effect track of a bank's cached effect holder.
class CBgSceneryEffect : public CBgSceneryObj {
public:
    CBgSceneryEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer);
};

// An effect riding the ship's deck.
class CBgSceneryDeckEffect : public CBgSceneryEffect {
public:
    using CBgSceneryEffect::CBgSceneryEffect;
    void Main() override;
};

// An effect that follows the main camera's eye.
class CBgSceneryCameraEffect : public CBgSceneryEffect {
public:
    using CBgSceneryEffect::CBgSceneryEffect;
    void Main() override;
};

// An effect at a fixed place and turn.
class CBgSceneryPlacedEffect : public CBgSceneryEffect {
public:
    CBgSceneryPlacedEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer,
                           const xgVec3& position = xgVec3{0.0f, 0.0f, 0.0f, 0.0f}, const int32_t* angles = nullptr);
    void Main() override;
    const xgMatrix& GetMatrix() const { return m_Matrix; }

protected:
    xgVec3 m_Place;
    int32_t m_Angles[3] = {0, 0, 0};
    xgMatrix m_Matrix;
};

// A factory effect that leapfrogs back with its conveyor segment: its
// offset follows the loop counter of its group (0-3) by the floor's loop
// code (3: 1500 a loop, 4: 2000 a loop; other codes leave it).
class CBgSceneryLoopEffect : public CBgSceneryPlacedEffect {
public:
    CBgSceneryLoopEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer, const xgVec3& position,
                         int32_t group);
    void Main() override;
    const xgVec3& GetOffset() const { return m_Offset; }

private:
    int32_t m_Group;
    xgVec3 m_Offset{0.0f, 0.0f, 0.0f, 0.0f};
    xgMatrix m_LoopMatrix;
};

// A lightning bolt on the deck with a life in frames; it kills itself on
// the first frame after its life has run out.
class CBgSceneryLightning : public CBgSceneryEffect {
public:
    CBgSceneryLightning(ApTask* parent, int32_t bank, int32_t effect, int32_t layer, float life);
    void Main() override;
    float GetLife() const { return m_Life; }

private:
    float m_Life;
};

// An effect started again on the same bank and effect whenever its track
// has finished (replaced before the frame's advance).
class CBgSceneryRepeatEffect : public CBgSceneryEffect {
public:
    CBgSceneryRepeatEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer);
    void Main() override;
    float GetTime() const { return m_Time; }
    int32_t GetRestarts() const { return m_Restarts; }

private:
    int32_t m_Bank;
    int32_t m_Effect;
    float m_Time = 0.0f;
    int32_t m_Restarts = 0;
};
