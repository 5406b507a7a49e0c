#pragma once

#include <cstdint>

#include "scene/scne_data.h"
#include "scene/scne_player.h"

struct XggldTexList;

// The 2D scene player as a scene node plays it: the node-side settings the
// scene-file player's drawing reads (two mirror words, colour, blend mode,
// flags, a value, four override records) and a queued animation switch.
// It holds its scene and texture list by reference. Main thread only.
class ScneNodePlayer : public ScnePlayer {
public:
    struct Override {
        int32_t words[4];  // first word -1: free
    };

    ScneNodePlayer();
    ~ScneNodePlayer() override;

    // The scene-file node's draw (flag 1: world placement); nothing here.
    virtual void DrawImmediate(int32_t world, const float* matrix);

    // Texture list and scene (kept and given to the player), looping when
    // loop is not 0, speed and value; then binds the player.
    bool Setup(const ScneTexList* texList, const ScneScene* scene, int32_t loop, float speed, int32_t value);
    void SetScene(const ScneScene* scene);
    void SetTexList(const ScneTexList* texList);
    const ScneScene* GetNodeScene() const { return m_NodeScene; }
    const ScneTexList* GetNodeTexList() const { return m_NodeTexList; }

    // Stores the number as the queued animation and turns looping off.
    void QueueAnimation(int32_t number);
    // A queued animation becomes current at frame 0, looping; in any case
    // the frame then goes to the current animation's length.
    void SwitchAnimation();
    // The player's update; then a queued animation takes over once the
    // frame has reached the current animation's length.
    void UpdateAndSwitch(float delta);
    // Frames of the current animation; -1 without a scene (or animation).
    int32_t GetCurrentLength() const;
    int32_t GetQueuedAnimation() const { return m_Queued; }
    void ClearQueuedAnimation() { m_Queued = -1; }

    using ScnePlayer::Draw;
    void Draw(const float* matrix) { DrawImmediate(0, matrix); }
    void DrawAlt(const float* matrix) { DrawImmediate(1, matrix); }

    void SetColor(float r, float g, float b, float a);
    void GetColor(float* out) const;
    void SetColorChannel(int32_t channel, float value);
    float GetColorChannel(int32_t channel) const;
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetFlags(uint32_t bits) { m_NodeFlags |= bits; }
    void ClearFlags(uint32_t bits) { m_NodeFlags &= ~bits; }
    uint32_t GetFlags() const { return m_NodeFlags; }
    void SetWord(int32_t which, int32_t value);
    int32_t GetWord(int32_t which) const;
    void SetValue(int32_t value) { m_Value = value; }
    int32_t GetValue() const { return m_Value; }

    // Index 0 to 3; others are refused (false).
    bool SetOverride(int32_t index, const int32_t* words);
    bool ClearOverride(int32_t index);
    const Override* GetOverride(int32_t index) const;

protected:
    int32_t m_Words[2] = {0, 0};
    float m_NodeColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_BlendMode = 3;
    uint32_t m_NodeFlags = 0;
    int32_t m_Value = 5000;
    int32_t m_Queued = -1;
    const ScneScene* m_NodeScene = nullptr;
    const ScneTexList* m_NodeTexList = nullptr;
    Override m_Overrides[4];
};

// A "TEXC" texture list that also carries the GL texture list of the
// attached "TEX " holder (null until one is attached).
class ScneNodeTexList : public ScneTexList {
public:
    ~ScneNodeTexList() override;
    void SetTextureList(XggldTexList* list) { m_GLList = list; }
    XggldTexList* GetTextureList() const { return m_GLList; }

private:
    XggldTexList* m_GLList = nullptr;
};
