#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/model/model_obj.h"
#include "graphics/scn_node.h"

class CAvpDiamante;
class CEffectTrack;

// The node an attached effect follows: answers node i from the source's
// node-matrix array, for i below the node count it was given.
class CEffectAttachNode : public ScnNode {
public:
    CEffectAttachNode() { SetTag("SBOB"); }
    void SetNodes(const float* matrices, int32_t count) {
        m_Nodes = matrices;
        m_Count = matrices && count > 0 ? count : 0;
    }
    int32_t GetNodeMatrix(float* out, int32_t node) override;
    int32_t GetNodeWorldMatrix(float* out, const float* base, int32_t node) override;
    int32_t GetNodeCount() const { return m_Count; }

private:
    const float* m_Nodes = nullptr;
    int32_t m_Count = 0;
};

// One playing effect track started from an effect holder and placed every
// frame: at a local matrix, following a matrix provider (provider x local),
// attached to a node-matrix source (its matrix alone, its nodes for the
// effect's bones) or at a callback's matrix (x local). Module operations do
// nothing without a track. Main thread, task phases 2 to 4.
class CEffectObj {
public:
    CEffectObj();
    virtual void Release();
    virtual ~CEffectObj();
    CEffectObj(const CEffectObj&) = delete;
    CEffectObj& operator=(const CEffectObj&) = delete;

    void Play(CAvpDiamante* holder, int32_t number);
    void PlayFollow(CAvpDiamante* holder, int32_t number, CMatrixProvider* provider);
    // The effect may follow the source's nodes below its node count, as the
    // source tells it at the start.
    void PlayAttached(CAvpDiamante* holder, int32_t number, CNodeMatrixSource* source);
    void PlayCallback(CAvpDiamante* holder, int32_t number, CMatrixCallback* callback, int32_t argument);

    void SetMatrix(const float* m);
    void SetLayer(int32_t layer) { m_Layer = layer; }
    void SetSpeed(float speed) { m_Speed = speed; }
    void StartModule(int32_t node, int32_t force);
    void HideModule(int32_t node);
    void ShowModule(int32_t node);
    void StopModule(int32_t node);
    void SetNodeParam(int32_t node, int32_t a, float b);
    void SetColor(float r, float g, float b, float a);

    void Update();
    void PostUpdate();
    void Draw();
    bool IsFinished();
    bool HasReached(int32_t node);

    CEffectTrack* GetTrack() const { return m_Track; }
    int32_t GetNumber() const { return m_Number; }
    int32_t GetLayer() const { return m_Layer; }
    float GetSpeed() const { return m_Speed; }
    const float* GetLocalMatrix() const { return m_Local; }
    CEffectAttachNode* GetAttachNode() const { return m_Attach; }

private:
    void Start(CAvpDiamante* holder, int32_t number);

    CEffectTrack* m_Track = nullptr;
    int32_t m_Number = 0;
    int32_t m_Layer = 4;
    float m_Speed = 1.0f;
    CEffectAttachNode* m_Attach = nullptr;
    CMatrixProvider* m_Provider = nullptr;
    float m_Local[16];
    CNodeMatrixSource* m_Source = nullptr;
    CMatrixCallback* m_Callback = nullptr;
    int32_t m_Argument = 0;
};

// A task that plays one effect and kills itself once it is finished. While
// the run level is 1 or more it neither advances nor ends, but still draws.
class TEffectTask : public CGameTask {
public:
    TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number);
    TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixProvider* provider);
    TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CNodeMatrixSource* source);
    TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixCallback* callback, int32_t argument);
    // The callback form with the local matrix as an offset from its matrix.
    TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixCallback* callback, int32_t argument,
                const float* matrix);
    ~TEffectTask() override;

    void MainAfter() override { Update(); }
    void Draw() override;
    void Finish() override { PostUpdate(); }
    void Kill() override;

    virtual void Update();
    void PostUpdate();
    CEffectObj* GetEffect() { return &m_Effect; }

protected:
    // For subclasses that play themselves.
    explicit TEffectTask(ApTask* parent) : CGameTask(parent) {}
    static bool Paused();

    CEffectObj m_Effect;
};

// Plays until its owner kills it.
class TEffectTaskLoop : public TEffectTask {
public:
    using TEffectTask::TEffectTask;
    void Update() override;
};

// Re-creates one node's branch at construction and ends once that node has
// no live branch.
class TEffectTaskEvent : public TEffectTask {
public:
    TEffectTaskEvent(ApTask* parent, CAvpDiamante* holder, int32_t number, int32_t node);
    TEffectTaskEvent(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixProvider* provider, int32_t node);
    TEffectTaskEvent(ApTask* parent, CAvpDiamante* holder, int32_t number, CNodeMatrixSource* source, int32_t node);
    void Update() override;

private:
    void Arm();
    int32_t m_Node;
};

// Follows its own matrix, which the owner may rewrite every frame.
class TEffectTaskMtx : public TEffectTask, public CMatrixProvider {
public:
    TEffectTaskMtx(ApTask* parent, CAvpDiamante* holder, int32_t number, const float* matrix);
    const float* GetMatrix() override { return m_World; }
    float* GetWorld() { return m_World; }

private:
    float m_World[16];
};
