#pragma once

#include <cstdint>

#include "effect/vq_context.h"
#include "effect/vq_data.h"
#include "effect/vq_object.h"

class ScnNode;
class VqBranch;
class VqDataBank;
class VqModuleRegistry;
class XgEnv;
struct XgDrawEntry;

// One playing effect of a data bank (tag "VQTR"): the effect's clock, start
// delay, end time and timed keys, one branch per node, and the upkeep that
// re-creates repeating nodes and starts successor nodes.
//
// Driven once a frame: Advance (delta), then Update, and when it is to be
// seen QueueDraw on the current env, whose render calls DrawEntry, which
// draws the branches. The track owns its branches; the data bank and
// registry must outlive it.
//
// Flags: 8 started, 1 running (start delay over), 2 error, 0x10 dead.
class VqTrack : public VqObject {
public:
    explicit VqTrack(float timeStep);
    ~VqTrack() override;

    // 1 started; 0 with nothing changed when started, running or dead,
    // without bank, or when the bank has no such effect.
    int32_t Start(VqDataBank* bank, int32_t effect, ScnNode* attach, VqModuleRegistry* registry);
    void Advance(float delta);
    void Update();
    void Draw();
    void Kill();
    // Kills and starts again with the stored arguments, the clock, keys and
    // latch reset; 0 when never started.
    int32_t Restart();
    // 1 once leaves have lived and none is left, none is still to be emitted
    // and no successor is waiting.
    int32_t IsFinished();
    // 1 while a live branch of a node with the id (-1: of any node) has
    // leaves, a persistence time or emissions still to come.
    int32_t IsNodeAlive(int32_t id);
    void SetStartParam(ScnNode* attach) { m_Context.attach = attach; }
    void SetKeyCallback(VqKeyCallback callback) { m_Context.callback = callback; }

    // Node operations by node id (-1 all): 1 when any node matched.
    virtual int32_t EmissionOff(int32_t id);
    virtual int32_t EmissionOn(int32_t id);
    virtual int32_t Respawn(int32_t id, int32_t force);
    virtual int32_t Hide(int32_t id);
    virtual int32_t Show(int32_t id);
    virtual int32_t Stop(int32_t id, int32_t soft);
    void SetNodeParam(int32_t id, int32_t leafId, float value);
    void SendEvent(int32_t id, int32_t event, int32_t valueA, int32_t valueB);
    void SetLeafByteA(int32_t id, int32_t leafId, uint8_t value);
    void SetLeafByteB(int32_t id, int32_t leafId, uint8_t value);
    void PinLeaves();
    void UnpinLeaves();

    VqBranch* FindBranch(int32_t id);
    const float* GetNodeMatrix(int32_t id);
    ScnNode* GetNodeState(int32_t id);
    const float* GetFirstBranchMatrix();
    ScnNode* GetFirstBranchState();
    int32_t IsCullable() const;

    // Queues a draw entry of the effect kind on the current env; 0 when the
    // entry list or the frame area is full (the track is not drawn then).
    static int32_t QueueDraw(VqTrack* track);
    // The env's callback for effect entries: draws the entry's track. 1.
    static int32_t DrawEntry(XgDrawEntry* entry, XgEnv* env);

    VqTrackContext* GetContext() { return &m_Context; }
    float GetElapsed() const { return m_Elapsed; }
    uint32_t GetNodeCount() const { return m_NodeCount; }
    VqBranch* GetBranch(uint32_t i) const { return m_Branches != nullptr && i < m_NodeCount ? m_Branches[i] : nullptr; }
    int32_t IsScreenCulled() const { return m_ScreenCulled; }
    int32_t IsDistanceCulled() const { return m_DistanceCulled; }

private:
    struct NodeSlot {
        uint32_t mark;
        uint32_t hasMatrix;
        float matrix[16];
    };

    void CreateBranch(uint32_t i, const float* matrix);
    void Maintain(bool suppressEndless);
    void DeleteBranch(uint32_t i);
    bool Usable() const;
    template <class F>
    int32_t ForNodes(int32_t id, F&& f);

    int32_t m_EffectIndex = 0;
    const VqEffectRecord* m_Effect = nullptr;
    VqTrackContext m_Context;
    VqBranch** m_Branches = nullptr;
    uint32_t m_NodeCount = 0;
    NodeSlot* m_Slots = nullptr;
    int32_t m_ScreenCulled = 0;
    int32_t m_DistanceCulled = 0;
    float m_Delay = 0.0f;
    float m_Elapsed = 0.0f;
    uint32_t m_NextKey = 0;
    int32_t m_FinishedLatch = 0;
    int32_t m_Deferred = 0;
};

// Library-wide hooks called with the node index before each branch advances
// and draws (only the first hook of the list is called).
using VqBranchHook = void (*)(int32_t node);
void VqAddBranchHook(VqBranchHook hook);
// Null removes every hook.
void VqRemoveBranchHook(VqBranchHook hook);

// Installs the effect runtime's hooks into the layers below it: the branch
// hook list into the scene library (scnSetEffectHooks) and DrawEntry as the
// graphics library's effect-entry draw (xgSetEffectEntryDraw). The game runs
// it at its graphics start, before scnRegisterLoaders.
void VqInstallHooks();
