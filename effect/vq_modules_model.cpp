/*
 * Drives the motion and the model shown by a leaf's scene node. One module steps a single motion's
 * frame, one chooses among the leaf's models, and two play lists of motion entries, sharing
 * VqMotionList for the order of the entries. Each constructor checks its parameter block and sets
 * kFailed if it cannot be used, which the later steps test before reading the block. In both
 * players Begin starts an entry, and Update shows the stored frame, advances it and starts the
 * next entry at the end. The fade between motions is kept as a weight that Update hands to the
 * node.
 */
#include "effect/vq_modules_model.h"

#include <cmath>
#include <cstring>

#include "effect/vq_util.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

using vqparam::F;
using vqparam::I;

namespace {

constexpr uint16_t kFailed = VQ_FLAG_ERROR;
// Set at the end of the model motion's Begin; its Apply does nothing before that.
constexpr uint16_t kValid = 0x8;
// Freezes the frame of a player, while a fade that has begun still runs to its end.
constexpr uint16_t kStopped = 0x10;
constexpr uint32_t kBlendPrevious = 0x2000000u;

// Offsets shared by the blocks of both motion players.
enum : uint32_t {
    // VqMotionList reads these through m_P without knowing which player it serves, so both blocks
    // must keep them at the same places.
    kOrder = 0x00,
    kSequenceLoops = 0x04,
    kRandomKind = 0x08,
};

// Offsets in the model motion's block and in its entries.
enum : uint32_t {
    kMotionSpeed = 0x0C,
    kMotionFade = 0x10,
    kMotionFadeLength = 0x14,
    kMotionFadeFrame = 0x18,  // -1: the replaced motion's length
    kMotionCarryRoot = 0x1C,
    kMotionRootNode = 0x20,
    kMotionCallback = 0x24,
    kMotionCallbackA = 0x28,
    kMotionCallbackB = 0x2C,
    kMotionEntries = 0x30,
    kMotionBlockSize = 0x34,
};
enum : uint32_t {
    kMotionEntryNumber = 0x00,
    kMotionEntryEnd = 0x04,
    kMotionEntryLoops = 0x08,
    kMotionEntryLoopHold = 0x0C,
    kMotionEntryEndHold = 0x10,
    kMotionEntryPosition = 0x14,
    kMotionEntryPoint = 0x18,
    kMotionEntryRotation = 0x24,
    kMotionEntryAngles = 0x28,  // degrees
    // Three angles of 4 bytes from 0x28 end at 0x34.
    kMotionEntrySize = 0x34,
};

// Offsets in the motion sequence's block and in its entries.
enum : uint32_t {
    kSequenceFade = 0x0C,
    kSequenceFadeFrame = 0x10,  // -1: the replaced motion's length
    kSequenceEntries = 0x14,
    kSequenceCallback = 0x18,
    kSequenceCallbackA = 0x1C,
    kSequenceCallbackB = 0x20,
    kSequenceBlockSize = 0x24,
};
enum : uint32_t {
    kSequenceEntryNumber = 0x00,
    kSequenceEntrySpeed = 0x04,
    kSequenceEntryStart = 0x08,
    kSequenceEntryEnd = 0x0C,
    kSequenceEntryLoops = 0x10,
    kSequenceEntrySlot = 0x14,
    kSequenceEntrySync = 0x18,
    kSequenceEntrySyncLoops = 0x1C,
    kSequenceEntryLoopHold = 0x20,
    kSequenceEntryEndHold = 0x24,
    kSequenceEntryRestart = 0x28,
    kSequenceEntrySize = 0x2C,
};

// Offsets in the motion frame's block.
enum : uint32_t {
    kFrameSpeed = 0x04,
    kFrameStart = 0x08,
    kFrameEnd = 0x0C,  // -1: no end
    kFrameBlockSize = 0x10,
};

// Offsets in the model select's block.
enum : uint32_t {
    kSelectIndex = 0x00,  // the fixed index, or the largest index drawn
    kSelectMode = 0x04,
    kSelectInterval = 0x08,
    kSelectBlockSize = 0x0C,
};

}  // namespace

VqModule* VqCreateMotionFrame(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqMotionFrame(c, o, out);
}
uint32_t VqMotionFrameTypeId() { return 502; }
VqModule* VqCreateModelMotion(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqModelMotion(c, o, out);
}
uint32_t VqModelMotionTypeId() { return 501; }
VqModule* VqCreateMotionSequence(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqMotionSequence(c, o, out);
}
uint32_t VqMotionSequenceTypeId() { return 500; }
VqModule* VqCreateModelSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqModelSelect(c, o, out);
}
uint32_t VqModelSelectTypeId() { return 230; }

// ---------------------------------------------------------------------------
// 502 "MBMT"

VqMotionFrame::VqMotionFrame(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MBMT");
    m_P = GetParams(kFrameBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MBMT: parameter block shorter than %u bytes\n", kFrameBlockSize);
        SetFlag(kFailed);
    }
}

// The running frame is kept in the node, not here: Update reads it back and adds to it.
void VqMotionFrame::Begin(float*, float) {
    if (HasFlag(kFailed) || m_Output->node == nullptr) return;
    m_Output->node->SetFrame(F(m_P, kFrameStart));
}

void VqMotionFrame::Update(float*, float step) {
    if (HasFlag(kFailed) || m_Output->node == nullptr) return;
    const float end = F(m_P, kFrameEnd);
    const float f = m_Output->node->GetMotionFrame(0);
    // The frame stops at the first one that reaches the end.
    if (end == -1.0f || f < end) m_Output->node->SetFrame(F(m_P, kFrameSpeed) * step + f);
}

// ---------------------------------------------------------------------------
// 230 "MMDS"

VqModelSelect::VqModelSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MMDS");
    m_P = GetParams(kSelectBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MMDS: parameter block shorter than %u bytes\n", kSelectBlockSize);
        SetFlag(kFailed);
    }
}

// Sets m_Index and m_Current but attaches nothing. Without a draw, mode 0 takes the index from the
// block and other modes take 0. A failure sets kFailed, which stops Begin and Update from then on.
bool VqModelSelect::Choose(bool draw) {
    const uint32_t n = GetObjectResourceCount();
    if (n == 0) {
        scnPrintWarning("[Vqk][Err]MMDS: the leaf has no models\n");
        SetFlag(kFailed);
        return false;
    }
    int32_t index = 0;
    if (draw) {
        // The parameter is the largest index drawn; below 0 nothing can be.
        const int32_t largest = I(m_P, kSelectIndex);
        if (largest < 0) {
            scnPrintWarning("[Vqk][Err]MMDS: largest model index %d\n", largest);
            SetFlag(kFailed);
            return false;
        }
        // A largest index of 3 asks for a draw out of 4. The sum is made unsigned, so the largest
        // int32_t does not overflow.
        index = int32_t(scnRandomInt(uint32_t(largest) + 1));
    } else if (I(m_P, kSelectMode) == 0) {
        index = I(m_P, kSelectIndex);
    }
    // The block's largest index may exceed the leaf's list, so drawn indices are checked as well
    // as fixed ones.
    if (index < 0 || uint32_t(index) >= n) {
        scnPrintWarning("[Vqk][Err]MMDS: model index %d outside the %u models\n", index, n);
        SetFlag(kFailed);
        return false;
    }
    m_Index = index;
    m_Current = GetObjectResource(index);
    return true;
}

// m_Attached changes only on a real attach. A choice made while there is no node stays pending,
// and choosing the same model again costs nothing.
void VqModelSelect::AttachCurrent() {
    if (m_Current == m_Attached || m_Output->node == nullptr) return;
    m_Output->node->Attach(m_Current);
    m_Attached = m_Current;
}

void VqModelSelect::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    // Modes 1 and 2 both draw here, but only mode 2 draws again in Update.
    const int32_t mode = I(m_P, kSelectMode);
    if (!Choose(mode == 1 || mode == 2)) return;
    AttachCurrent();
}

void VqModelSelect::Update(float*, float step) {
    if (HasFlag(kFailed) || I(m_P, kSelectMode) != 2) return;
    // The timer is compared before the step is added. With an interval of 2 and steps of 1, two
    // updates count up and the third draws.
    if (m_Timer < F(m_P, kSelectInterval)) {
        m_Timer += step;
        return;
    }
    if (!Choose(true)) return;
    AttachCurrent();
    m_Timer = 0.0f;
}

void VqModelSelect::OnEvent(int32_t a, int32_t) {
    if (HasFlag(kFailed)) return;
    // Chosen only: the next draw of mode 2 replaces it before any attach.
    const uint32_t n = GetObjectResourceCount();
    // An index outside the list selects the first model instead of failing.
    const int32_t index = a < 0 || uint32_t(a) >= n ? 0 : a;
    m_Index = index;
    m_Current = GetObjectResource(index);
}

// ---------------------------------------------------------------------------
// The entry order of both motion players

int32_t VqMotionList::RandomIndex() const {
    // Both players refuse an empty list in their constructors, so the remainder by count below
    // never divides by zero.
    const uint32_t count = m_Entries.Count();
    // Kinds 0 and 1 build the table position from the emit index plus the leaf's or the owner's
    // time. Kind 2 uses the general generator, and an unknown kind keeps the present index.
    switch (I(m_P, kRandomKind)) {
        case 0:
            return int32_t(VqTableRandomByte(uint32_t(VqTruncate(GetLocalTime()) + m_Output->emitIndex)) % count);
        case 1:
            return int32_t(VqTableRandomByte(uint32_t(int32_t(m_Owner->time) + m_Output->emitIndex)) % count);
        case 2:
            return int32_t(scnRandomInt(count));
        default:
            return m_Index;
    }
}

// Moves m_Index according to the order and returns false only when order 0 has no passes left.
// hasRun is false for the first entry, which order 0 then takes as it stands.
bool VqMotionList::AdvanceIndex(bool hasRun) {
    switch (I(m_P, kOrder)) {
        case 0:
            if (!hasRun) break;
            if (m_Index + 1 < int32_t(m_Entries.Count())) {
                ++m_Index;
                break;
            }
            // The count gives the extra passes, and a negative one repeats without end. Three
            // entries with a count of 1 play 0, 1, 2, 0, 1, 2 and then stop.
            if (m_SequenceLoops == 0) return false;
            if (m_SequenceLoops > 0) --m_SequenceLoops;
            m_Index = 0;
            break;
        case 1:
            m_Index = RandomIndex();
            break;
        case 2:
            // Order 2 draws one entry at the start and keeps it; the players do not ask for
            // another when it ends.
            if (!hasRun) m_Index = RandomIndex();
            break;
        default:
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// 501 "MMT2"

VqModelMotion::VqModelMotion(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqMotionList(c, o, out) {
    WriteTag("MMT2");
    // Apply multiplies by m_Carried even before any root has been carried, so it has to begin as
    // the identity.
    scnMatIdentity(m_Carried);
    scnMatIdentity(m_LastRoot);
    m_P = GetParams(kMotionBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MMT2: parameter block shorter than %u bytes\n", kMotionBlockSize);
        SetFlag(kFailed);
        return;
    }
    m_Entries = vqparam::List(m_Bank, m_P + kMotionEntries, kMotionEntrySize);
    // An empty list is refused here because entries are later fetched and drawn on the assumption
    // that there is at least one.
    if (!m_Entries.Ok() || m_Entries.Count() == 0) {
        scnPrintWarning("[Vqk][Err]MMT2: no entries\n");
        SetFlag(kFailed);
        return;
    }
    m_SequenceLoops = I(m_P, kSequenceLoops);
    m_Speed = F(m_P, kMotionSpeed);
    // A fade length of 0 or less ends the fade at its first step.
    const float length = F(m_P, kMotionFadeLength);
    m_FadeRate = length > 0.0f ? 1.0f / length : 2.0f;
}

// Chooses the next entry, attaches its motion and loads its counters. When the order has run out
// it reports through the callback and stops; m_Entry then still points at the last entry played.
void VqModelMotion::NextEntry() {
    const bool run = (m_Bits & kHasRun) != 0;
    if (!AdvanceIndex(run)) {
        if (I(m_P, kMotionCallback) != 0 && m_Context->callback != nullptr)
            m_Context->callback(3, GetLocalTime(), uint32_t(I(m_P, kMotionCallbackA)),
                                uint32_t(I(m_P, kMotionCallbackB)));
        SetFlag(kStopped);
        m_SequenceEnded = true;
        // One past the last entry, so the index no longer names an entry.
        m_Index = int32_t(m_Entries.Count());
        return;
    }
    m_Entry = m_Entries.At(uint32_t(m_Index));
    float length = 0.0f;
    if (m_Output->kind != 0) {
        scnPrintWarning("[Vqk][Err]MMT2: leaf kind %d has no models\n", m_Output->kind);
        SetFlag(kFailed);
    } else {
        // kindData is read as resource lists only after the kind has been checked. The second list
        // holds the motions.
        const auto* lists = static_cast<const VqResourceList*>(m_Output->kindData);
        const int32_t number = I(m_Entry, kMotionEntryNumber);
        // The number comes from effect data, so it is checked against the list before it is used
        // as an index.
        if (lists != nullptr && number >= 0 && uint32_t(number) < lists[1].count) {
            // The fade of the motion being replaced.
            m_Bits = uint16_t(m_Bits & ~kFading);
            // The first entry replaces nothing and so does not fade. m_Length still belongs to the
            // old motion at this point, which is why it is overwritten only further down.
            if (I(m_P, kMotionFade) != 0 && run) {
                m_Weight = 0.0f;
                m_FadeFrame = F(m_P, kMotionFadeFrame) == -1.0f ? m_Length : F(m_P, kMotionFadeFrame);
                m_Bits |= kFading;
            }
            ScnDataHolder* holder = m_Bank->GetItem(lists[1].items.Get()[number]);
            // An item that is not a motion keeps a length of 0.
            if (auto* motion = dynamic_cast<ScnMotionHolder*>(holder)) length = motion->GetFrameCount();
            if (holder != nullptr && m_Output->node != nullptr) m_Output->node->Attach(holder);
        } else {
            scnPrintWarning("[Vqk][Err]MMT2: motion %d outside the leaf's motions\n", number);
            SetFlag(kFailed);
        }
    }
    m_Length = length;
    m_Frame = m_FrameOffset > 0.0f ? m_FrameOffset : 0.0f;
    // A negative end in the entry means the whole motion.
    m_End = F(m_Entry, kMotionEntryEnd) >= 0.0f ? F(m_Entry, kMotionEntryEnd) : length;
    m_EntryLoops = I(m_Entry, kMotionEntryLoops);
    m_LoopHold = F(m_Entry, kMotionEntryLoopHold);
    m_EndHold = F(m_Entry, kMotionEntryEndHold);
    if (m_Output->node != nullptr) m_Output->node->SetFrame(m_Frame);
    ++m_Started;
}

void VqModelMotion::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    NextEntry();
    if (HasFlag(kFailed)) return;
    // NextEntry has turned a negative offset into 0; here it is put back, so the first entry
    // starts below frame 0 and needs time to reach it.
    m_Frame = m_FrameOffset;
    // An offset beyond the end is wrapped into the motion: 25 with an end of 10 becomes 25 - 10 *
    // 2 = 5.
    if (m_FrameOffset != 0.0f && m_End > 0.0f && m_FrameOffset >= m_End)
        m_Frame = m_FrameOffset - m_End * std::floor(m_FrameOffset / m_End);
    SetFlag(kValid);
}

// Stores in m_LastRoot the root transform to be carried into the next motion or repeat. It uses
// the finished entry and the node's present pose, so it has to run before either is replaced.
void VqModelMotion::CarryRoot() {
    ScnNode* node = m_Output->node;
    if (node == nullptr) return;
    float root[16];
    scnMatIdentity(root);
    node->GetNodeMatrix(root, I(m_P, kMotionRootNode));
    // With both entry modes at 0 the root's matrix is carried whole; otherwise the one built below
    // takes its place.
    std::memcpy(m_LastRoot, root, sizeof root);
    const int32_t position = I(m_Entry, kMotionEntryPosition), rotation = I(m_Entry, kMotionEntryRotation);
    if (position != 0 || rotation != 0) {
        // Heading of the root's forward axis.
        const float v[3] = {root[8] * 100.0f, root[9] * 100.0f, root[10] * 100.0f};
        // Yaw comes from the axis's x and z, pitch from its height over the horizontal length. The
        // common factor of 100 leaves both angles unchanged. Roll cannot be read from a single
        // axis.
        const int32_t ay = scnAtan2Angle(v[0], v[2]);
        const int32_t ax = -scnAtan2Angle(v[1], std::sqrt(v[0] * v[0] + v[2] * v[2]));
        // Whole degrees are brought to the angle units of the matrix call; 90 becomes 16380.
        const int32_t fx = I(m_Entry, kMotionEntryAngles) * 182, fy = I(m_Entry, kMotionEntryAngles + 4) * 182;
        const int32_t fz = I(m_Entry, kMotionEntryAngles + 8) * 182;
        float m[16], identity[16];
        scnMatIdentity(identity);
        scnMatIdentity(m);
        // Each case picks, axis by axis, the root's own angle, the entry's fixed one or 0. Case 5,
        // for instance, keeps only the root's yaw. Any other value leaves the rotation as the
        // identity.
        switch (rotation) {
            case 0:
                scnMatRotateXYZAngles(m, ax, ay, 0, identity);
                break;
            case 1:
                scnMatRotateXYZAngles(m, fx, fy, fz, identity);
                break;
            case 2:
                scnMatRotateXYZAngles(m, ax, fy, 0, identity);
                break;
            case 3:
                scnMatRotateXYZAngles(m, ax, ay, fz, identity);
                break;
            case 4:
                scnMatRotateXYZAngles(m, fx, fy, 0, identity);
                break;
            case 5:
                scnMatRotateXYZAngles(m, fx, ay, fz, identity);
                break;
            case 6:
                scnMatRotateXYZAngles(m, ax, fy, fz, identity);
                break;
            default:
                break;
        }
        const float t[3] = {root[12], root[13], root[14]};
        const float p[3] = {F(m_Entry, kMotionEntryPoint), F(m_Entry, kMotionEntryPoint + 4),
                            F(m_Entry, kMotionEntryPoint + 8)};
        // A 1 takes that coordinate from the entry's point and a 0 from the root. Position 4 with
        // a point of (1, 2, 3) and a root at (7, 8, 9) gives (1, 2, 9).
        static const int8_t kPick[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
        for (int k = 0; k < 3; ++k)
            m[12 + k] = position >= 0 && position <= 6 ? (kPick[position][k] ? p[k] : t[k]) : 0.0f;
        std::memcpy(m_LastRoot, m, sizeof m);
    }
    // Tells Apply to add m_LastRoot to the carried transform once.
    m_RootChanged = true;
}

void VqModelMotion::Update(float*, float step) {
    if (HasFlag(kFailed) || m_Entry == nullptr) return;
    ScnNode* node = m_Output->node;
    if (!HasFlag(kStopped)) {
        // The stored frame is shown before it is advanced, so the step made below appears in the
        // next update.
        if (node != nullptr) node->SetFrame(m_Frame);
        const float next = m_Speed * step + m_Frame;
        const bool carry = I(m_P, kMotionCarryRoot) != 0;
        if (next < m_End) {
            m_Frame = next;
        } else if (m_EntryLoops == 0) {
            if (m_EndHold > 0.0f) {
                // m_Frame is not changed while the hold runs, so the motion rests on the last
                // frame before the end.
                m_EndHold -= step;
            } else {
                // Must come before NextEntry, which replaces both the entry and the node's motion.
                if (carry) CarryRoot();
                m_Frame = m_End;
                // NextEntry sets its own start frame. With order 2, or after the last entry, the
                // end frame stays.
                if (I(m_P, kOrder) != 2) NextEntry();
            }
        } else if (m_LoopHold > 0.0f) {
            // Taken only when the entry starts: it delays the first repeat.
            m_LoopHold -= step;
        } else {
            if (carry) CarryRoot();
            // A repeat starts at exactly 0 and drops any overshoot. A loop count of 2 plays the
            // motion three times in all, and a negative count repeats without end.
            m_Frame = 0.0f;
            if (m_EntryLoops > 0) --m_EntryLoops;
            if (node != nullptr) node->SetFrame(0.0f);
        }
    }
    // Stands outside the stop test, so a fade is not cut off halfway. The weight is passed on
    // before it grows: with a rate of 0.25 and steps of 1 the node gets 0, 0.25, 0.5, 0.75 and 1,
    // and the fifth update then clears the flag.
    if (node != nullptr && (m_Bits & kFading) != 0) {
        node->m_DrawFlags |= kBlendPrevious;
        node->SetBlendParams(m_FadeFrame, m_Weight);
        m_Weight += m_FadeRate * step;
        if (m_Weight > 1.0f) {
            node->m_DrawFlags &= ~kBlendPrevious;
            m_Bits = uint16_t(m_Bits & ~kFading);
        }
    }
    // From here on NextEntry treats the entry as one that has played, so it moves on in the list
    // and may fade.
    m_Bits |= kHasRun;
}

// Stopping only freezes the frame; Apply goes on using the transform carried so far.
void VqModelMotion::AfterEnd(float*, float) {
    if (HasFlag(kFailed) || HasFlag(kStopped)) return;
    if (!HoldsAfterEnd()) SetFlag(kStopped);
}

void VqModelMotion::Apply(float* matrix, float) {
    if (HasFlag(kFailed) || !HasFlag(kValid) || matrix == nullptr) return;
    // Clearing m_RootChanged makes each carried root count once, however often Apply runs. After
    // the sequence has ended no motion starts anew from the root, so the last one is left out.
    if (!m_SequenceEnded && m_RootChanged) {
        float m[16];
        scnMatMultiply(m, m_Carried, m_LastRoot);
        std::memcpy(m_Carried, m, sizeof m);
        m_RootChanged = false;
    }
    float m[16];
    // The carried transform is applied within the leaf's matrix, after the matrix's own placement.
    scnMatMultiply(m, matrix, m_Carried);
    std::memcpy(matrix, m, sizeof m);
}

// Replaces the value rather than adding to it. The speed counts from the next Update, the frame
// offset from the next entry or Begin.
void VqModelMotion::AddParamOffset(int32_t index, float value) {
    if (index == 0) m_FrameOffset = value;
    if (index == 1) m_Speed = value;
}

void VqModelMotion::ResetParamOffsets() {
    m_FrameOffset = 0.0f;
    // The block may be missing after a failed constructor.
    m_Speed = m_P != nullptr ? F(m_P, kMotionSpeed) : 0.0f;
}

// ---------------------------------------------------------------------------
// 500 "MMTS"

namespace {

// Events carry integers, so a float arrives as its bit pattern: 0x3F800000 becomes 1.0. Copying
// the bytes avoids an aliasing violation.
float BitsAsFloat(int32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

}  // namespace

VqMotionSequence::VqMotionSequence(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqMotionList(c, o, out) {
    WriteTag("MMTS");
    m_P = GetParams(kSequenceBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MMTS: parameter block shorter than %u bytes\n", kSequenceBlockSize);
        SetFlag(kFailed);
        return;
    }
    m_Entries = vqparam::List(m_Bank, m_P + kSequenceEntries, kSequenceEntrySize);
    if (!m_Entries.Ok() || m_Entries.Count() == 0) {
        scnPrintWarning("[Vqk][Err]MMTS: no entries\n");
        SetFlag(kFailed);
        return;
    }
    m_SequenceLoops = I(m_P, kSequenceLoops);
}

// Falls back to slot 0 until the first entry is set.
int32_t VqMotionSequence::Slot() const { return m_Entry != nullptr ? I(m_Entry, kSequenceEntrySlot) : 0; }

// Called at each repeat as well as at the end of an entry, whereas the model motion reports only
// the end of its whole list.
void VqMotionSequence::Callback() {
    if (I(m_P, kSequenceCallback) != 0 && m_Context->callback != nullptr)
        m_Context->callback(3, GetLocalTime(), uint32_t(I(m_P, kSequenceCallbackA)),
                            uint32_t(I(m_P, kSequenceCallbackB)));
}

// Loads the entry at m_Index, after moving the index on if advance is set. OnEvent passes false
// because it has chosen the index itself.
void VqMotionSequence::StartEntry(bool advance) {
    const bool run = (m_Bits & kHasRun) != 0;
    if (advance && !AdvanceIndex(run)) {
        SetFlag(kStopped);
        return;
    }
    m_Entry = m_Entries.At(uint32_t(m_Index));
    m_Speed = F(m_Entry, kSequenceEntrySpeed);
    // The sign of the speed gives the direction, and the start, end and end tests all depend on
    // this bit.
    m_Bits = uint16_t(m_Speed < 0.0f ? (m_Bits | kReverse) : (m_Bits & ~kReverse));
    ScnNode* node = m_Output->node;
    const auto* lists = static_cast<const VqResourceList*>(m_Output->kindData);
    const int32_t number = I(m_Entry, kSequenceEntryNumber);
    const int32_t kind = m_Output->kind;
    float length = 0.0f;
    // Also requires a node, so the branches that use this test may call the node without checking
    // it again.
    auto listed = [&](int32_t list) {
        return node != nullptr && lists != nullptr && number >= 0 && uint32_t(number) < lists[list].count;
    };
    if (kind == 0 || kind == 5) {
        if (!listed(1)) {
            scnPrintWarning("[Vqk][Err]MMTS: motion %d outside the leaf's motions\n", number);
            SetFlag(kFailed);
            return;
        }
        ScnDataHolder* holder = m_Bank->GetItem(lists[1].items.Get()[number]);
        if (auto* motion = dynamic_cast<ScnMotionHolder*>(holder))
            length = kind == 0 ? motion->GetFrameCount() : motion->GetFrameCount2();
        if (holder != nullptr) node->Attach(holder);
        // Only slot 0 fades. The replaced motion's length is still in m_Length, so this must come
        // before the assignment below.
        if (kind == 0 && Slot() == 0) {
            m_Bits = uint16_t(m_Bits & ~kFading);
            if (I(m_P, kSequenceFade) != 0 && run) {
                // A fade value of -1 fades over the replaced motion's length.
                const float value = F(m_P, kSequenceFadeFrame);
                const float fade = value == -1.0f ? m_Length : value;
                m_Weight = 0.0f;
                m_FadeFrame = fade;
                // A fade value of 20 grows the weight by 0.05 per unit of time; one of 0 or less
                // ends the fade almost at once.
                m_FadeRate = fade > 0.0f ? 1.0f / fade : 2.0f;
                m_Bits |= kFading;
            }
        }
    } else if (kind == 4) {
        if (!listed(0)) {
            scnPrintWarning("[Vqk][Err]MMTS: scene file %d outside the leaf's list\n", number);
            SetFlag(kFailed);
            return;
        }
        length = node->GetFrameCount();
        node->SetAnimation(Slot());
    } else if (kind != 7) {
        scnPrintWarning("[Vqk][Err]MMTS: leaf kind %d has no motions\n", kind);
        SetFlag(kFailed);
        return;
    }
    // Kind 7 arrives here with a length of 0, so only the entry's own start and end give it a
    // range.
    m_Length = length;
    const float start = F(m_Entry, kSequenceEntryStart), end = F(m_Entry, kSequenceEntryEnd);
    const bool restart = I(m_Entry, kSequenceEntryRestart) != 0;
    float syncEnd;
    // Negative limits mean the motion's own. For a length of 30, forward play runs from 0 to 30
    // and reverse play from 29 down to 0. syncEnd is the frame to rest on when the sync time lies
    // past the last repeat.
    if ((m_Bits & kReverse) == 0) {
        m_Frame = start > 0.0f ? start : 0.0f;
        m_End = end >= 0.0f ? end : length;
        syncEnd = end >= 0.0f ? end : length - 1.0f;
        m_LoopStart = restart ? 0.0f : m_Frame;
    } else {
        m_Frame = start >= 0.0f ? start : length - 1.0f;
        m_End = end > 0.0f ? end : 0.0f;
        syncEnd = m_End;
        m_LoopStart = restart ? length - 1.0f : m_Frame;
    }
    m_EntryLoops = I(m_Entry, kSequenceEntryLoops);
    m_LoopHold = F(m_Entry, kSequenceEntryLoopHold);
    m_EndHold = F(m_Entry, kSequenceEntryEndHold);
    // The distance covered by one repeat. It is measured from the loop start and before the sync
    // moves m_Frame.
    m_Span = std::fabs(m_End - m_LoopStart);
    const int32_t sync = I(m_Entry, kSequenceEntrySync);
    // A span of 0 has no place to sync into.
    if (sync != 0 && m_Span > 0.0f) {
        // Places the entry as if it had been playing since the sync time began. A time of 25 at
        // speed 2 gives 50; with a span of 30 the frame moves by 20 and one repeat counts as used,
        // so 3 loops become 2. In reverse t is negative and fmod keeps the sign, so the frame
        // moves back.
        const float t = GetTime(sync) * m_Speed;
        m_Frame += std::fmod(t, m_Span);
        if (I(m_Entry, kSequenceEntrySyncLoops) != 0) {
            const float n = std::fabs(std::floor(t / m_Span));
            if (n > float(m_EntryLoops)) {
                m_Frame = syncEnd;
                m_EntryLoops = 0;
            } else {
                m_EntryLoops -= int32_t(n);
            }
        }
    }
    if (node != nullptr) node->SetMotionFrame(Slot(), m_Frame);
}

void VqMotionSequence::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    StartEntry(true);
}

void VqMotionSequence::Update(float*, float step) {
    if (HasFlag(kFailed) || m_Entry == nullptr) return;
    // Set before the frame is advanced, so an entry that ends in its very first update still moves
    // on in the list.
    m_Bits |= kHasRun;
    ScnNode* node = m_Output->node;
    if (node != nullptr) node->SetMotionFrame(Slot(), m_Frame);
    if (!HasFlag(kStopped)) {
        const float next = m_Speed * step + m_Frame;
        const bool reverse = (m_Bits & kReverse) != 0;
        if (m_EntryLoops == 0) {
            // The last pass ends on the final frame, one before m_End when playing forward: with
            // an end of 30 the motion rests on 29.
            const bool atEnd = reverse ? next < m_End : next > m_End - 1.0f;
            if (!atEnd) {
                m_Frame = next;
            } else {
                m_Frame = reverse ? m_End : m_End - 1.0f;
                if (m_EndHold > 0.0f) {
                    m_EndHold -= step;
                } else if (I(m_P, kOrder) != 2) {
                    // The callback comes first, so it is also made when no entry follows.
                    Callback();
                    StartEntry(true);
                }
            }
        } else {
            // A repeat runs up to m_End itself, which gives the last frame its full time before
            // the loop start.
            const bool atEnd = reverse ? next <= m_End : next >= m_End;
            if (!atEnd) {
                m_Frame = next;
            } else if (m_LoopHold > 0.0f) {
                m_Frame = reverse ? m_End : m_End - 1.0f;
                m_LoopHold -= step;
            } else {
                // The overshoot carries into the repeat.
                m_Frame = reverse ? next + m_Span : next - m_Span;
                Callback();
                if (m_EntryLoops > 0) --m_EntryLoops;
                // Loaded again for each repeat, so each one is held, unlike in the model motion.
                m_LoopHold = F(m_Entry, kSequenceEntryLoopHold);
            }
        }
    }
    // Same fade as in VqModelMotion::Update, and it too goes on after the player has stopped.
    if (node != nullptr && (m_Bits & kFading) != 0) {
        node->m_DrawFlags |= kBlendPrevious;
        node->SetBlendParams(m_FadeFrame, m_Weight);
        m_Weight += m_FadeRate * step;
        if (m_Weight > 1.0f) {
            node->m_DrawFlags &= ~kBlendPrevious;
            m_Bits = uint16_t(m_Bits & ~kFading);
        }
    }
}

void VqMotionSequence::AfterEnd(float*, float) {
    if (HasFlag(kFailed) || HasFlag(kStopped)) return;
    if (!HoldsAfterEnd()) SetFlag(kStopped);
}

// Event 0 starts entry b at once, whatever the order, and ignores an index outside the list.
// Events 1 and 2 set the frame and the speed from the bits of b. None of them clears kStopped, so
// a stopped player shows the new frame but does not advance it.
void VqMotionSequence::OnEvent(int32_t a, int32_t b) {
    if (HasFlag(kFailed)) return;
    if (a == 0) {
        if (b < 0 || uint32_t(b) >= m_Entries.Count()) return;
        m_Index = b;
        StartEntry(false);
    } else if (a == 1) {
        m_Frame = BitsAsFloat(b);
    } else if (a == 2) {
        m_Speed = BitsAsFloat(b);
    }
}
