#pragma once

#include <cstdint>

#include "effect/vq_context.h"
#include "effect/vq_data.h"
#include "effect/vq_object.h"

class ScnDataHolder;
class VqModule;

// One emitted element of a branch (tag "VQLF"): its output scene node made
// by the node factory from the leaf record's kind, and its chain of modules
// from the record's module list. Each frame the branch calls Update (the
// working matrix from the parent's, the modules' first pass, the node's
// matrix), SecondPass while the track draws (the modules' second pass, the
// node handed to the draw list or drawn at once) and Step (clocks and
// life). A leaf whose chain cannot be built is in error and does nothing
// until its branch deletes it.
//
// Constructed while the data bank's cursor stands on its leaf record.
class VqLeaf : public VqObject {
public:
    VqLeaf(VqTrackContext* context, VqBranchState* branch, const VqLeafSpawn& spawn);
    ~VqLeaf() override;

    void Update(const float* parent);
    void SecondPass();
    void Step();
    void SendEvent(int32_t event, int32_t valueA, int32_t valueB);
    // 0 in error or when the record has no list with the id (-1: the first).
    int32_t SelectModuleList(int32_t listId);
    // (Re)creates or refreshes the output node by its kind.
    void SetResourceIndices(uint8_t indexA, uint8_t indexB);

    // The step of this frame: the frame delta, times the own rate with
    // output flag 0x10.
    float GetStep() const;

    VqLeafRecord* GetRecord() const { return m_Record; }
    VqLeafOutput* GetOutput() { return &m_Output; }
    const float* GetMatrix() const { return m_Matrix; }
    float GetTime() const { return m_Time; }
    float GetLife() const { return m_Life; }
    VqModule* GetFirstModule() const { return m_Modules; }
    uint32_t GetDepth() const { return m_Depth; }
    int32_t GetListId() const { return m_ListId; }

    // Emission requests of the branch (hierarchical children use these).
    float m_Accumulator = 0.0f;
    uint16_t m_TestBits = 4;  // 1 off screen, 2 culled by distance, 4 first update pending, 8 first child emission done

    VqLeaf* m_Previous = nullptr;
    VqLeaf* m_Next = nullptr;
    VqLeaf* m_Parent = nullptr;
    VqLeaf* m_FirstChild = nullptr;
    VqLeaf* m_Linked = nullptr;
    float* m_BoneMatrix = nullptr;  // for children on a bone of this leaf's node (on demand)
    uint8_t m_RequestA = 0;
    uint8_t m_RequestB = 0;
    int32_t m_ParamLeafId = 0;
    float m_ParamValue = 0.0f;
    uint8_t m_ParamSet = 0;

private:
    bool BuildChain(int32_t listId);
    void DeleteChain();
    ScnDataHolder* ListItem(int32_t list, uint32_t r) const;
    ScnNode* MakeNode();

    float m_Matrix[16];
    VqLeafOutput m_Output;
    VqLeafRecord* m_Record;
    float m_Time = 0.0f;
    uint32_t m_Depth;
    VqTrackContext* m_Context;
    VqBranchState* m_Branch;
    VqDataBank* m_Bank;
    float m_Life = -1.0f;
    VqModule* m_Modules = nullptr;
    float* m_OffsetMatrix = nullptr;
    float* m_FrozenMatrix = nullptr;
    int32_t m_ListId = -1;
};
