#pragma once

#include <cstdint>

#include "scene/scne_data.h"

// The 2D scene player: plays one animation of a ScneScene with its texture
// list and evaluates every part of every layer into a quad record that its
// owner draws. Quad slots are addressed by cell (two parts showing one cell
// share a slot), values by part. No allocation in Update and Draw. Main
// thread only; the transform stack is shared by every player.

struct ScneQuad {
    uint8_t evaluated;
    uint8_t visible;
    uint8_t pad[2];
    float corners[4][2];  // (0, 0), (w, 0), (0, h), (w, h) of the cell
    uint32_t color;
    uint32_t vertexColors[4];
    int32_t textureIndex;
    float uv[4];  // uA, vA, uB, vB
    int32_t reserved;
    int32_t drawAttributes;
};

struct ScnePartValues {
    float x, y;
    float originX, originY;
    float scaleX, scaleY;
    float rotation;
    uint32_t color;
    uint32_t corners[4];
    int32_t hide;
    int32_t textureIndex;
    float uv[4];
    int32_t user[3];
};

struct ScneTransform {
    float m[3][3];
    float s[3][3];
    float r[3][3];
    uint32_t color;
    bool visible;
};

namespace ScneTransformStack {
constexpr int32_t kDepth = 32;
void Reset();
void Push();
void Pop();
void ResetToParent();
void Translate(float x, float y);
void Rotate(float degrees);
void Scale(float sx, float sy);
ScneTransform& Current();
int32_t GetDepth();
}  // namespace ScneTransformStack

void scneTransformPoint(float* point, const ScneTransform& entry);
void scneSetDrawFlags(bool scaleProduct, bool rotationProduct);

class ScnePlayer {
public:
    ScnePlayer() = default;
    virtual ~ScnePlayer();
    ScnePlayer(const ScnePlayer&) = delete;
    ScnePlayer& operator=(const ScnePlayer&) = delete;

    virtual void Update(float frameTime);
    virtual bool Draw(bool force);

    void Reset();
    void SetScene(const ScneScene* scene);
    void SetTexList(const ScneTexList* texList) { m_TexList = texList; }
    const ScneScene* GetScene() const { return m_Scene; }
    const ScneTexList* GetTexList() const { return m_TexList; }
    bool Bind();
    int32_t GetPartCount() const { return m_PartCount; }
    const ScneQuad* GetPartState(int32_t i) const;
    const ScnePartValues* GetPartValues(int32_t i) const;

    void SetLoop(bool loop) {
        m_Looping = loop;
        m_LoopCount = loop ? -1 : 1;
    }
    void SetLoopCount(int32_t n) {
        m_LoopCount = n;
        m_Looping = n < 0 || n > 1;
    }
    bool IsLooping() const { return m_Looping; }
    int32_t GetLoopCount() const { return m_LoopCount; }
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetFrame(float frame) { m_Frame = frame; }
    float GetFrame() const { return m_Frame; }
    void SetAnimation(int32_t index) { m_Animation = index; }
    int32_t GetAnimation() const { return m_Animation; }
    void SetSkipHidden(bool skip) { m_SkipHidden = skip; }
    bool GetSkipHidden() const { return m_SkipHidden; }

protected:
    void EvalLayer(const ScneLayer& layer, int32_t part, bool force);

    ScneQuad* m_Quads = nullptr;
    ScnePartValues* m_Values = nullptr;
    int32_t* m_CellSlots = nullptr;
    int32_t m_PartCount = 0;
    int32_t m_Animation = 0;
    int32_t m_LoopCount = 1;
    const ScneScene* m_Scene = nullptr;
    const ScneTexList* m_TexList = nullptr;
    float m_Frame = 0.0f;
    int32_t m_PartBase = 0;
    float m_Speed = 1.0f;
    bool m_Looping = false;
    bool m_SkipHidden = true;
    bool m_ScaleProduct = false;
    bool m_RotationProduct = false;
    int32_t m_VisitBudget = 0;
};
