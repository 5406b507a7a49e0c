#pragma once

#include <cstdint>

#include "effect/vq_context.h"
#include "effect/vq_data.h"
#include "effect/vq_object.h"

class ScnNode;
class VqLeaf;

// The emitter of one node of a playing effect (tag "VQBR"). It waits out
// the node's start delay, follows the track's matrix, its initial matrix or
// an attachment, culls itself by view and distance, emits leaves of each
// leaf record by interval, probability and count, keeps them in one list
// per record (a tree under record 0 in hierarchical nodes, where the leaves
// of record i sit at depth i), updates, steps and draws them, removes the
// dead ones, and ends at the node's end time. It owns its leaves.
//
// Constructed while the data bank's cursor stands on its node (the track
// selects it); every operation expects the same.
class VqBranch : public VqObject {
public:
    enum Bits : uint32_t {
        kOffScreen = 0x1,
        kFar = 0x2,
        kHasMatrix = 0x4,
        kEmit = 0x8,
    };

    VqBranch(VqTrackContext* context, VqBranch** branches, const float* initial);
    ~VqBranch() override;

    // Emission and the leaves' first pass (called by VqTrack::Advance).
    void Update();
    // Clocks, dead-leaf removal, end time (called by VqTrack::Update).
    void Step();
    // The leaves' second pass and drawing (called by VqTrack::Draw).
    void Draw();
    // Deletes every leaf and array and marks the branch dead; again: nothing.
    void Release();

    void SetResourceIndexA(int32_t record, uint8_t value);
    void SetResourceIndexB(int32_t record, uint8_t value);
    void RequestModuleList(int32_t leafId, int32_t listId);
    void SetLeafParam(int32_t leafId, float value);
    void SendEvent(int32_t event, int32_t valueA, int32_t valueB);
    int32_t HasLeaves() const;
    ScnNode* GetFirstOutput() const;
    const float* GetFirstLeafMatrix() const;
    void MarkLeafRecords();
    void UnmarkLeafRecords();

    // 1 while a leaf record has not had its first emission yet.
    int32_t HasPendingEmission() const;
    const float* GetMatrix() const { return m_Local; }
    const VqNodeRecord* GetNodeRecord() const { return m_Node; }
    int32_t GetRepeat() const { return m_State.repeat; }
    void SetRepeat(int32_t count) { m_State.repeat = count; }
    void SetEmission(bool on) {
        if (on)
            m_Bits |= kEmit;
        else
            m_Bits &= ~uint32_t(kEmit);
    }
    uint32_t GetBits() const { return m_Bits; }
    VqBranchState* GetState() { return &m_State; }
    VqLeaf* GetHead(uint32_t record) const {
        return m_Heads != nullptr && record < m_LeafCount ? m_Heads[record] : nullptr;
    }
    uint32_t GetLeafCount() const { return m_LeafCount; }

private:
    struct Request {
        int32_t leafId;
        int32_t listId;
        uint8_t resourceA;
        uint8_t resourceB;
        uint8_t bits;  // 1 a module-list switch is pending
    };

    void Attach();
    void EmitPass(VqLeaf** head, uint32_t depth, VqLeaf* parent);
    bool EmissionTest(const VqLeafRecord* record, uint32_t depth, VqLeaf* parent);
    int32_t Count(const VqLeafRecord* record);
    void UpdateList(VqLeaf* list, const float* parent, uint32_t depth);
    void StepList(VqLeaf* list);
    void DrawList(VqLeaf* list);
    void RemoveDead(VqLeaf** head);
    void DeleteList(VqLeaf* list);
    void ForgetLinks(VqLeaf* list, const VqLeaf* gone);
    // The sibling list at the depth in a hierarchical node (first children
    // from the first root down), or head i in a flat one.
    VqLeaf* ListAt(uint32_t depth) const;
    bool Hierarchical() const { return (m_Node->flags & VQ_NODE_HIERARCHY) != 0; }
    template <class F>
    void ForEachLeaf(VqLeaf* list, F&& f);

    float m_Local[16];
    VqBranchState m_State;
    VqTrackContext* m_Context;
    VqDataBank* m_Bank;
    const VqNodeRecord* m_Node;
    VqBranch** m_Branches;
    VqLeaf** m_Heads = nullptr;
    uint32_t m_Bits = 0;
    float m_Delay = 0.0f;
    float* m_Accumulators = nullptr;
    uint32_t* m_FirstMarks = nullptr;
    uint32_t m_LeafCount = 0;
    Request* m_Requests = nullptr;
};
