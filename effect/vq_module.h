#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/vq_context.h"
#include "effect/vq_data.h"
#include "effect/vq_object.h"

class ScnDataHolder;

// Base of every effect module (tag "VQMB"): a behaviour of a leaf made from
// one module record through the registry. Its place in the data, its clock
// and its time window are kept here; the leaf drives it in two passes a
// frame (RunUpdatePass while the track advances, RunSecondPass while it
// draws) and steps its clock (Step). The hooks' base bodies do nothing.
//
// Constructed while the data bank's cursor stands on the module's record
// and its leaf record. The parameter block is read in place; GetParams
// answers null when fewer bytes than asked for are readable there, so a
// class never reads past the block.
class VqModule : public VqObject {
public:
    enum State : uint32_t {
        kBegun = 0x1,
        kBegun2 = 0x2,
        kEnded = 0x4,
        kEnded2 = 0x8,
        kActive = 0x10,
        kDone = 0x20,
        kSecondPass = 0x40,
    };

    VqModule(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
    ~VqModule() override;

    virtual void Begin(float* matrix, float step);
    virtual void Update(float* matrix, float step);
    virtual void End(float* matrix, float step);
    virtual void AfterEnd(float* matrix, float step);
    virtual void Apply(float* matrix, float step);
    virtual void Begin2(float* matrix, float step);
    virtual void Update2(float* matrix, float step);
    virtual void End2(float* matrix, float step);
    virtual void AfterEnd2(float* matrix, float step);
    virtual void Apply2(float* matrix, float step);
    virtual void OnEvent(int32_t valueA, int32_t valueB);
    virtual void AddParamOffset(int32_t index, float value);
    virtual void ResetParamOffsets();
    virtual void OnTimeStep();

    // The window and hook order of the two passes.
    static void RunUpdatePass(VqModule* module, float* matrix, float step);
    static void RunSecondPass(VqModule* module, float* matrix, float step);
    static void SendEvent(VqModule* module, int32_t event, int32_t valueA, int32_t valueB);

    // This frame's step: the track's fixed step with record flag 4, else the
    // frame delta (times the output's rate while its flag 0x10 is set).
    float GetStep() const;
    // Adds the step to the clock (after ResetParamOffsets).
    void Step();

    float GetLocalTime() const;
    float GetTime(int32_t kind) const;
    int32_t HoldsAfterEnd() const { return (m_Record->flags & 2) != 0 ? 1 : 0; }
    int32_t IsEffectFlagMode() const;
    void SetDone() { m_State |= kDone; }
    int32_t IsDone() const { return (m_State & kDone) != 0 ? 1 : 0; }
    void SetDetach();
    void SetStepScale(float value);
    void ClearStepScale();
    uint32_t GetResourceCount() const;
    ScnDataHolder* GetResource(int32_t i) const;
    uint32_t GetObjectResourceCount() const;
    ScnDataHolder* GetObjectResource(int32_t i) const;
    // kind 0 local, 1 world offset, 2 world absolute, 3 camera offset,
    // 4 camera absolute (3 and 4 need a camera in the current scene).
    static void ApplyTranslation(float* matrix, int32_t kind, const float* v);
    // The second-pass placement of translation spaces 5 and 6, with the
    // member's second-pass parameter. Nothing in this program gives those
    // spaces a placement, so the matrix stays as it is.
    static void ApplyTranslation2(float* matrix, int32_t space, const float* v, uint32_t parameter);

    // The parameter block when at least size bytes are readable there.
    const uint8_t* GetParams(size_t size) const { return size <= m_ParamSize ? m_Params : nullptr; }

    const VqModuleRecord* GetRecord() const { return m_Record; }
    const VqLeafRecord* GetLeafRecord() const { return m_LeafRecord; }
    uint32_t GetState() const { return m_State; }
    float GetClock() const { return m_Time; }
    VqModule* GetNext() const { return m_Next; }
    void SetNext(VqModule* next) { m_Next = next; }

protected:
    VqDataBank* m_Bank;
    const VqModuleRecord* m_Record;
    const VqLeafRecord* m_LeafRecord;
    uint32_t m_State = 0;
    float m_Time = 0.0f;
    VqModule* m_Next = nullptr;
    VqTrackContext* m_Context;
    VqBranchState* m_Owner;
    VqLeafOutput* m_Output;
    uint16_t m_Word = 0;
    const uint8_t* m_Params = nullptr;
    size_t m_ParamSize = 0;
};

// kind 0 linear, 1 quarter sine (ease in: 1 - cos), other: power.
float VqEase(int32_t kind, float t, float duration, int32_t easeIn, float exponent);
// Per component on four floats: 0 b x a, 1 a + b, 2 b - a, other nothing;
// b null: the result's old value.
void VqCombine4(float* result, int32_t operation, const float* a, const float* b);

// Create function of a module class and its type-id function.
using VqModuleCreateFunc = VqModule* (*)(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
using VqModuleTypeFunc = uint32_t (*)();

// Type ids to create functions (tag "VQMS"): five chains by id modulo 5,
// each in registration order.
class VqModuleRegistry : public VqObject {
public:
    struct Node {
        VqModuleCreateFunc create;
        uint32_t type;
        Node* next;
    };

    VqModuleRegistry();
    ~VqModuleRegistry() override;

    // 0 for a null create function or an id present already; else 1. A node
    // the heap cannot supply registers nothing and answers 0.
    int32_t Register(VqModuleCreateFunc create, VqModuleTypeFunc type);
    VqModuleCreateFunc Find(uint32_t type) const;
    // Classes in chain b (0 to 4).
    uint32_t GetChainLength(int32_t b) const;

    Node* m_Heads[5] = {};
};

// 0 (nothing changed) when one is set already, else 1.
int32_t VqSetDefaultRegistry(VqModuleRegistry* registry);
VqModuleRegistry* VqGetDefaultRegistry();
void VqClearDefaultRegistry();
