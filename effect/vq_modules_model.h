#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_param_list.h"

class ScnDataHolder;

// Modules that drive the node of a leaf showing a model: 501 "MMT2" plays
// a list of the leaf's motions with loops, holds, cross-fades, a callback at
// the end and the root movement carried from one motion into the next;
// 500 "MMTS" plays motions in a node slot of object, camera, light or
// scene-file leaves with speeds (backwards too), start frames synced to a
// time, loops, holds and cross-fades; 502 "MBMT" plays
// the node's frame at a speed up to an end frame, 230 "MMDS" picks which of
// the leaf's models is attached (fixed, drawn once or drawn again at every
// interval).

VqModule* VqCreateMotionFrame(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqMotionFrameTypeId();
VqModule* VqCreateMotionSequence(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqMotionSequenceTypeId();
VqModule* VqCreateModelMotion(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqModelMotionTypeId();
VqModule* VqCreateModelSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqModelSelectTypeId();

// What the two motion players share: a list of entries in the block and
// the order they run in. Both blocks start with the order (0 in turn, 1
// drawn at every change, 2 drawn once), the repeats of the whole list and
// the kind of draw (0 by the local clock, 1 by the branch clock, each with
// the emission index, from the fixed table; 2 from the C library).
class VqMotionList : public VqModule {
protected:
    using VqModule::VqModule;
    // The index the draw kind gives; the current one for an unknown kind.
    int32_t RandomIndex() const;
    // Moves m_Index to the next entry by the order; false (m_Index kept)
    // when an in-turn list has no repeats left.
    bool AdvanceIndex(bool hasRun);

    const uint8_t* m_P = nullptr;
    vqparam::List m_Entries;
    int32_t m_Index = 0;
    int32_t m_SequenceLoops = 0;
};

class VqModelMotion : public VqMotionList {
public:
    VqModelMotion(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void AfterEnd(float* matrix, float step) override;
    void Apply(float* matrix, float step) override;
    void AddParamOffset(int32_t index, float value) override;
    void ResetParamOffsets() override;

    int32_t GetEntryIndex() const { return m_Index; }
    int32_t GetEntriesStarted() const { return m_Started; }
    float GetFrame() const { return m_Frame; }
    float GetFadeWeight() const { return m_Weight; }
    bool IsFading() const { return (m_Bits & kFading) != 0; }
    bool HasSequenceEnded() const { return m_SequenceEnded; }

private:
    enum : uint16_t { kHasRun = 1, kFading = 2 };
    void NextEntry();
    void CarryRoot();

    const uint8_t* m_Entry = nullptr;
    int32_t m_EntryLoops = 0;
    int32_t m_Started = 0;
    float m_FrameOffset = 0.0f;
    float m_Speed = 0.0f;
    float m_Frame = 0.0f;
    float m_End = 0.0f;
    float m_Length = 0.0f;  // frame count of the current motion
    float m_Weight = 0.0f;
    float m_FadeRate = 0.0f;
    float m_FadeFrame = 0.0f;
    float m_LoopHold = 0.0f;
    float m_EndHold = 0.0f;
    bool m_RootChanged = false;
    bool m_SequenceEnded = false;
    uint16_t m_Bits = 0;
    float m_Carried[16];
    float m_LastRoot[16];
};

class VqMotionSequence : public VqMotionList {
public:
    VqMotionSequence(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void AfterEnd(float* matrix, float step) override;
    void OnEvent(int32_t valueA, int32_t valueB) override;

    int32_t GetEntryIndex() const { return m_Index; }
    float GetFrame() const { return m_Frame; }
    int32_t GetEntryLoops() const { return m_EntryLoops; }

private:
    enum : uint16_t { kHasRun = 1, kFading = 2, kReverse = 8 };
    void StartEntry(bool advance);
    void Callback();
    int32_t Slot() const;

    const uint8_t* m_Entry = nullptr;
    int32_t m_EntryLoops = 0;
    float m_Speed = 0.0f;
    float m_Frame = 0.0f;
    float m_End = 0.0f;
    float m_LoopStart = 0.0f;
    float m_Span = 0.0f;
    float m_Length = 0.0f;
    float m_Weight = 0.0f;
    float m_FadeRate = 0.0f;
    float m_FadeFrame = 0.0f;
    float m_LoopHold = 0.0f;
    float m_EndHold = 0.0f;
    uint16_t m_Bits = 0;
};

class VqMotionFrame : public VqModule {
public:
    VqMotionFrame(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;

private:
    const uint8_t* m_P = nullptr;
};

class VqModelSelect : public VqModule {
public:
    VqModelSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void OnEvent(int32_t valueA, int32_t valueB) override;

    int32_t GetIndex() const { return m_Index; }

private:
    // The drawn or fixed index when below the model count (error otherwise).
    bool Choose(bool draw);
    void AttachCurrent();

    const uint8_t* m_P = nullptr;
    int32_t m_Index = -1;
    float m_Timer = 0.0f;
    ScnDataHolder* m_Current = nullptr;
    ScnDataHolder* m_Attached = nullptr;
};
