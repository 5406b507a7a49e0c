/*
 * Computes one RGBA colour per module from a parameter block read in place and combines it into
 * the leaf's node. Construction checks the block through ReadCommon and raises the error flag on
 * failure, which Begin, Update and Apply test before they touch the block. Begin prepares state
 * and sets the valid flag, Update (where a class has one) rewrites m_Color, and Apply hands
 * m_Color to the node while the flag stands. The wave, key and lookup classes each have a variant
 * that reuses their evaluation on another block layout, so changes to Evaluate, Advance or Lookup
 * reach two module types.
 */
#include "effect/vq_modules_color.h"

#include <cmath>

#include "effect/vq_scene_view.h"
#include "effect/vq_util.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

using vqparam::F;
using vqparam::I;

namespace {

constexpr uint16_t kFailed = VQ_FLAG_ERROR;
constexpr uint16_t kValid = 0x8;
// Angle units per degree, with 65536 units to a full turn: 90 degrees becomes 16384.
constexpr float kDegrees = 182.04445f;

using vqscene::CurrentCamera;

// Random kinds: below 0 and above 3 give 0; 0 and 1 the fixed table at
// seed + n; 2 and 3 the C library's generator.
float DrawKind(int32_t kind, float minimum, float maximum, uint32_t seed, uint32_t n) {
    // Kinds 0 and 1 depend only on seed + n, so equal inputs repeat the same value. Kinds 2 and 3
    // ignore both and differ from call to call. Callers must therefore give each quantity its own
    // n if table draws are to differ.
    if (kind == 0 || kind == 1) return minimum + (maximum - minimum) * VqTableRandom(seed + n);
    if (kind == 2 || kind == 3) return minimum + scnRandomFraction(maximum - minimum);
    return 0.0f;
}

// Integer part of the clock a random kind names, plus the emission index.
uint32_t Seed(const VqModule* m, const VqBranchState* owner, const VqLeafOutput* out, int32_t kind) {
    const float t = kind == 1 ? owner->time : m->GetLocalTime();
    // The fraction of the time is dropped, so draws within one whole unit of time share a seed.
    // Time 12.7 with emission index 3 gives 12 + 3 = 15. Going through int32_t first lets a
    // negative time wrap round in the unsigned sum.
    return uint32_t(int32_t(t)) + uint32_t(out->emitIndex);
}

// Offsets in the blocks. Every block ends in the target and operation
// words of the colour combine; the size is the block's length.
enum : uint32_t {
    kConstColor = 0x00,
    kConstTarget = 0x10,
    kConstOperation = 0x14,
    kConstBlockSize = 0x18,
    kWavePeriod = 0x00,
    kWaveChannels = 0x04,  // per channel 8 bytes: high, low
    kWavePhase = 0x24,
    kWaveTimeKind = 0x28,
    kWaveTarget = 0x2C,
    kWaveOperation = 0x30,
    kWaveBlockSize = 0x34,
    kRandomRanges = 0x00,  // per channel 8 bytes: minimum, maximum
    kRandomKind = 0x20,
    kRandomTarget = 0x24,
    kRandomOperation = 0x28,
    kRandomBlockSize = 0x2C,
    kRandomWavePeriod = 0x00,    // range
    kRandomWaveChannels = 0x08,  // per channel 16 bytes: high range, low range
    kRandomWavePhase = 0x48,     // range
    kRandomWaveKind = 0x50,
    kRandomWaveTimeKind = 0x54,
    kRandomWaveTarget = 0x58,
    kRandomWaveOperation = 0x5C,
    kRandomWaveBlockSize = 0x60,
    kKeysLists = 0x00,  // one list pointer word per channel
    kKeysTimeKind = 0x10,
    kKeysTarget = 0x14,
    kKeysOperation = 0x18,
    kKeysBlockSize = 0x1C,
    kRandomKeysLists = 0x00,
    kRandomKeysKind = 0x10,
    kRandomKeysTimeKind = 0x14,
    kRandomKeysTarget = 0x18,
    kRandomKeysOperation = 0x1C,
    kRandomKeysBlockSize = 0x20,
    kDistanceTarget = 0x00,
    kDistanceOperation = 0x04,
    kDistanceTable = 0x08,
    kDistanceBlockSize = 0x0C,
    kAngleDirection = 0x00,
    kAngleTarget = 0x0C,
    kAngleOperation = 0x10,
    kAngleTable = 0x14,
    kAngleBlockSize = 0x18,
};

}  // namespace

// ---------------------------------------------------------------------------
// Shared

VqColorModule::VqColorModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {}

// On failure m_P stays null and the error flag is the only guard, so every method that reads the
// block has to test that flag first. The tag is written before the check, so a failed module
// carries it too.
bool VqColorModule::ReadCommon(const char* tag, size_t size, size_t targetAt, size_t operationAt) {
    WriteTag(tag);
    m_P = GetParams(size);
    if (!m_P) {
        scnPrintWarning("[Vqk][Err]%s: parameter block shorter than %zu bytes\n", tag, size);
        SetFlag(kFailed);
        return false;
    }
    m_Target = I(m_P, targetAt);
    m_Operation = I(m_P, operationAt);
    return true;
}

// Dropping the valid flag is what stops Apply once the window is over. m_Color itself is left as
// it was, so a held module goes on applying its last colour.
void VqColorModule::AfterEnd(float*, float) {
    if (!HoldsAfterEnd()) ClearFlag(kValid);
}

// Needs a valid colour and an output node, otherwise the node is left untouched. Target 0 combines
// into the first colour and also raises the override bit on both the node and the leaf output. Any
// other target goes to the second colour and raises no bits.
void VqColorModule::Apply(float*, float) {
    if (HasFlag(kFailed) || !HasFlag(kValid) || m_Output->node == nullptr) return;
    if (m_Target == 0) {
        m_Output->node->CombineColor(m_Operation, m_Color);
        m_Output->node->m_DrawFlags |= 0x2;  // the colour overrides the material
        m_Output->flags = uint16_t(m_Output->flags | 0x2);
    } else {
        m_Output->node->CombineColor2(m_Operation, m_Color);
    }
}

// ---------------------------------------------------------------------------
// 200 "MMCN"

VqModule* VqCreateColorConst(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorConst(c, o, out);
}
uint32_t VqColorConstTypeId() { return 200; }

VqColorConst::VqColorConst(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqColorModule(c, o, out) {
    // The result can be ignored here because a failure is already recorded in the error flag,
    // which Begin checks.
    ReadCommon("MMCN", kConstBlockSize, kConstTarget, kConstOperation);
}

// The colour is copied once and there is no Update, so it stays the same for as long as the valid
// flag is set.
void VqColorConst::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    for (int i = 0; i < 4; ++i) m_Color[i] = F(m_P, kConstColor + 4 * i);
    SetFlag(kValid);
}

// ---------------------------------------------------------------------------
// 201 "MMCS"

VqModule* VqCreateColorWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorWave(c, o, out);
}
uint32_t VqColorWaveTypeId() { return 201; }

VqColorWave::VqColorWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqColorModule(c, o, out) {
    ReadCommon("MMCS", kWaveBlockSize, kWaveTarget, kWaveOperation);
}

// The unnamed bool only selects this overload. It skips the MMCS block, so the derived constructor
// must call ReadCommon with its own tag and offsets.
VqColorWave::VqColorWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool) : VqColorModule(c, o, out) {}

void VqColorWave::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    const float period = F(m_P, kWavePeriod);
    // Degrees per unit of time: a period of 60 gives 6. A period of 0 gives speed 0, which freezes
    // the wave at its phase instead of dividing by zero.
    m_Speed = period != 0.0f ? 360.0f / period : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float high = F(m_P, kWaveChannels + 8 * i), low = F(m_P, kWaveChannels + 4 + 8 * i);
        m_Low[i] = low;
        // Half the range, because Evaluate multiplies it by sine + 1, which runs from 0 to 2. With
        // high 1.0 and low 0.2 this is 0.4, so the channel runs from 0.2 through 0.6 to 1.0.
        m_Half[i] = (high - low) * 0.5f;
    }
    m_Phase = F(m_P, kWavePhase);
    SetFlag(kValid);
}

// All four channels share one sine value, so they rise and fall together, each within its own
// range. The colour is worked out from the absolute time rather than accumulated, so uneven steps
// cause no drift.
void VqColorWave::Evaluate(int32_t timeKind) {
    const float t = GetTime(timeKind);
    const float s = scnSin(VqTruncate((m_Speed * t + m_Phase) * kDegrees)) + 1.0f;
    for (int i = 0; i < 4; ++i) m_Color[i] = m_Low[i] + m_Half[i] * s;
}

void VqColorWave::Update(float*, float) {
    if (HasFlag(kFailed)) return;
    Evaluate(I(m_P, kWaveTimeKind));
}

// ---------------------------------------------------------------------------
// 202 "MCRN"

VqModule* VqCreateColorRandom(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorRandom(c, o, out);
}
uint32_t VqColorRandomTypeId() { return 202; }

VqColorRandom::VqColorRandom(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqColorModule(c, o, out) {
    ReadCommon("MCRN", kRandomBlockSize, kRandomTarget, kRandomOperation);
}

// Each channel passes its own index as n, which keeps the four table draws apart under kinds 0 and
// 1. The kind also selects the clock for the seed: the owner's time for 1, local time for the
// rest.
void VqColorRandom::Draw() {
    const int32_t kind = I(m_P, kRandomKind);
    const uint32_t seed = Seed(this, m_Owner, m_Output, kind);
    for (int i = 0; i < 4; ++i)
        m_Color[i] =
            DrawKind(kind, F(m_P, kRandomRanges + 8 * i), F(m_P, kRandomRanges + 8 * i + 4), seed, uint32_t(i));
}

void VqColorRandom::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    // Kinds other than 3 draw here once and keep that colour. Kind 3 leaves the drawing to Update.
    if (I(m_P, kRandomKind) != 3) Draw();
    SetFlag(kValid);
}

void VqColorRandom::Update(float*, float step) {
    if (HasFlag(kFailed)) return;
    // A step of 0 keeps the last colour, so a kind 3 module does not flicker while time stands
    // still.
    if (I(m_P, kRandomKind) == 3 && step != 0.0f) Draw();
}

// ---------------------------------------------------------------------------
// 203 "MCRS"

VqModule* VqCreateColorRandomWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorRandomWave(c, o, out);
}
uint32_t VqColorRandomWaveTypeId() { return 203; }

VqColorRandomWave::VqColorRandomWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqColorWave(c, o, out, true) {
    ReadCommon("MCRS", kRandomWaveBlockSize, kRandomWaveTarget, kRandomWaveOperation);
}

// Sets up the same speed, low, half and phase that VqColorWave::Evaluate reads, but from random
// ranges. The n values are split as 0 for the period, 1 to 4 for the lows, 5 to 8 for the highs
// and 9 for the phase. Renumbering them changes what kinds 0 and 1 produce.
void VqColorRandomWave::Draw() {
    const int32_t kind = I(m_P, kRandomWaveKind);
    const uint32_t seed = Seed(this, m_Owner, m_Output, kind);
    const float period = DrawKind(kind, F(m_P, kRandomWavePeriod), F(m_P, kRandomWavePeriod + 4), seed, 0);
    m_Speed = period != 0.0f ? 360.0f / period : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* ch = m_P + kRandomWaveChannels + 16 * i;
        const float low = DrawKind(kind, F(ch, 8), F(ch, 12), seed, uint32_t(1 + i));
        const float high = DrawKind(kind, F(ch, 0), F(ch, 4), seed, uint32_t(5 + i));
        m_Low[i] = low;
        // Overlapping ranges can draw a low above the high. The half range is then negative and
        // the wave still covers the same span, only turned upside down.
        m_Half[i] = (high - low) * 0.5f;
    }
    m_Phase = DrawKind(kind, F(m_P, kRandomWavePhase), F(m_P, kRandomWavePhase + 4), seed, 9);
}

void VqColorRandomWave::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    Draw();
    // Evaluated at once, so a colour from this draw is in place before the first Update.
    Evaluate(I(m_P, kRandomWaveTimeKind));
    // Makes the first Update keep the wave drawn here; kind 3 redraws only from the second Update
    // on.
    m_Updated = 0;
    SetFlag(kValid);
}

void VqColorRandomWave::Update(float*, float step) {
    if (HasFlag(kFailed)) return;
    if (I(m_P, kRandomWaveKind) == 3 && step != 0.0f && m_Updated) Draw();
    m_Updated = 1;
    Evaluate(I(m_P, kRandomWaveTimeKind));
}

// ---------------------------------------------------------------------------
// 204 "MMCG" and 205 "MCRG"

namespace {

// Key records: 204 {value, ease, duration, exponent, ease in, continue,
// jump}; 205 {value range, ease, duration range, exponent range, ease in,
// continue}.
constexpr size_t kKeySize = 0x1C;
constexpr size_t kRandomKeySize = 0x24;
// A channel that would loop through more keys than this in one update
// (durations too small for the time to consume) stops where it is.
constexpr int32_t kMaxKeyLoads = 1 << 16;

}  // namespace

VqModule* VqCreateColorKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorKeys(c, o, out);
}
uint32_t VqColorKeysTypeId() { return 204; }
VqModule* VqCreateColorRandomKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorRandomKeys(c, o, out);
}
uint32_t VqColorRandomKeysTypeId() { return 205; }

VqColorKeys::VqColorKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqColorKeys(c, o, out, false) {}

// Both key classes are built here; the flag selects the tag, block offsets and record size. The
// time and random kinds must be read before the keys are loaded, because Load draws with them.
VqColorKeys::VqColorKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool random)
    : VqColorModule(c, o, out), m_Random(random) {
    const char* tag = random ? "MCRG" : "MMCG";
    if (!(random ? ReadCommon(tag, kRandomKeysBlockSize, kRandomKeysTarget, kRandomKeysOperation)
                 : ReadCommon(tag, kKeysBlockSize, kKeysTarget, kKeysOperation)))
        return;
    m_TimeKind = I(m_P, random ? kRandomKeysTimeKind : kKeysTimeKind);
    m_RandomKind = random ? I(m_P, kRandomKeysKind) : 0;
    for (int ch = 0; ch < 4; ++ch) {
        m_Lists[ch] = vqparam::List(m_Bank, m_P + (random ? kRandomKeysLists : kKeysLists) + 4 * ch,
                                    random ? kRandomKeySize : kKeySize);
        // An empty list has to fail the module: Load reads a key without checking, and Advance
        // takes the index modulo the count.
        if (!m_Lists[ch].Ok() || m_Lists[ch].Count() == 0) {
            scnPrintWarning("[Vqk][Err]%s: colour key list %d empty or outside the effect data\n", tag, ch);
            SetFlag(kFailed);
            return;
        }
    }
    // Runs only after all four lists have passed. The starting target of 1.0 becomes the start
    // value of the first key, so each channel eases from 1.0 towards that key's value.
    for (int ch = 0; ch < 4; ++ch) {
        VqColorChannel& k = m_Channels[ch];
        k.target = 1.0f;
        k.index = 0;
        k.pending = 0.0f;
        Load(ch, k.target);
    }
}

// Kind 1 seeds from the owner's time and ignores the time passed in; the other kinds use the
// passed time.
float VqColorKeys::Draw(float minimum, float maximum, uint32_t n, float time) const {
    const uint32_t seed = uint32_t(VqTruncate(m_RandomKind == 1 ? m_Owner->time : time)) + uint32_t(m_Output->emitIndex);
    return DrawKind(m_RandomKind, minimum, maximum, seed, n);
}

// Makes the key at k.index current and restarts its countdown. The start value arrives by copy, so
// callers may pass k.target even though it is overwritten below.
void VqColorKeys::Load(int c, float from) {
    VqColorChannel& k = m_Channels[c];
    const uint8_t* key = m_Lists[c].At(uint32_t(k.index));
    k.key = key;
    k.start = from;
    if (m_Random) {
        const float time = GetLocalTime();
        // Duration, target and exponent use n values c, c + 1 and c + 2, so under the table kinds
        // channel 0's target uses the same table position as channel 1's duration.
        k.duration = Draw(F(key, 0x0C), F(key, 0x10), uint32_t(c), time);
        k.target = Draw(F(key, 0x00), F(key, 0x04), uint32_t(c + 1), time);
        k.exponent = Draw(F(key, 0x14), F(key, 0x18), uint32_t(c + 2), time);
    } else {
        k.duration = F(key, 0x08);
        k.target = F(key, 0x00);
        k.exponent = F(key, 0x0C);
    }
    k.remaining = k.duration;
    // A key without length has nothing to ease through, so its target shows immediately.
    if (k.duration == 0.0f) k.value = k.target;
}

// Consumes the time left in pending by the previous call, then stores d for the next one, so a
// step takes effect one update later. With a duration of 10, pending 0 and steps of 1, the first
// update shows the start value and the second shows the value at 1.
void VqColorKeys::Advance(int c, float d) {
    VqColorChannel& k = m_Channels[c];
    if (k.key == nullptr) return;
    const size_t easeAt = m_Random ? 0x08 : 0x04, easeInAt = m_Random ? 0x1C : 0x10;
    const size_t continueAt = m_Random ? 0x20 : 0x14;
    // The pending time reaches or passes the end of the current key, so keys are stepped through
    // until one is long enough to hold the rest.
    if (!(k.pending < k.remaining)) {
        const int32_t begin = k.index;
        bool allZero = true;
        int32_t loads = 0;
        for (;;) {
            // A key whose continue word is 0 ends the animation on its target. Pending and
            // remaining are left alone, so later updates end here again until an event loads
            // another key.
            if (I(k.key, continueAt) == 0) {
                k.value = k.target;
                return;
            }
            // Time beyond the key's end carries over: pending 5 with 2 remaining leaves 3 for the
            // next key, and the modulo below wraps from the last key to the first.
            k.pending -= k.remaining;
            k.index = (k.index + 1) % int32_t(m_Lists[c].Count());
            Load(c, k.target);
            if (k.duration != 0.0f) allZero = false;
            // Coming back to the first index with only zero durations means the loop could never
            // use up the time. The channel then stops for good on its target, as it does after too
            // many loads; a null key marks this.
            if ((k.index == begin && allZero) || ++loads > kMaxKeyLoads) {
                k.key = nullptr;
                k.value = k.target;
                return;
            }
            if (k.pending < k.remaining) break;
        }
    }
    k.remaining -= k.pending;
    k.pending = d;
    // A zero duration takes the target directly, so VqEase is not called with an empty span.
    // Otherwise duration minus remaining is the time elapsed within the key.
    if (k.duration == 0.0f)
        k.value = k.target;
    else
        k.value = k.start + (k.target - k.start) * VqEase(I(k.key, easeAt), k.duration - k.remaining, k.duration,
                                                          I(k.key, easeInAt), k.exponent);
}

void VqColorKeys::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    // Time already on the clock at Begin becomes the first amount to consume, so a module that
    // starts late catches up in its first Update. The keys loaded by the constructor stay current.
    for (VqColorChannel& k : m_Channels) k.pending = GetTime(m_TimeKind);
    m_Updated = 0;
    SetFlag(kValid);
}

void VqColorKeys::Update(float*, float step) {
    if (HasFlag(kFailed)) return;
    for (int c = 0; c < 4; ++c) Advance(c, step);
    for (int c = 0; c < 4; ++c) m_Color[c] = m_Channels[c].value;
}

// Jumps the channels picked by the low four bits of b to another key. With a = 0 the index comes
// from each channel's current key; with a = 1 it is the upper half of b. For example, a = 1 and b
// = 0x00020005 sends channels 0 and 2 to key 2.
void VqColorKeys::OnEvent(int32_t a, int32_t b) {
    if (HasFlag(kFailed) || (a != 0 && a != 1)) return;
    for (int c = 0; c < 4; ++c) {
        VqColorChannel& k = m_Channels[c];
        if ((b & (1 << c)) == 0) continue;
        int32_t index;
        if (a == 0) {
            // A stopped channel has no current key to read a jump index from. The a = 1 form can
            // still restart it, since Load sets the key again.
            if (k.key == nullptr) continue;
            // This offset is the jump word of the plain record only. In a random record it lies
            // inside the exponent range, and VqColorRandomKeys overrides OnEvent to do nothing.
            index = I(k.key, 0x18);
        } else {
            index = int32_t(uint32_t(b) >> 16);
        }
        // An index outside the list is ignored and the channel carries on with its current key.
        if (index < 0 || uint32_t(index) >= m_Lists[c].Count()) continue;
        k.index = index;
        // Starts from the value now showing, so a key with a duration eases away from it without a
        // break.
        Load(c, k.value);
    }
}

VqColorRandomKeys::VqColorRandomKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqColorKeys(c, o, out, true) {}

// Kind 3 draws a new target and exponent on each moving frame, then lets the base class advance as
// usual. The duration is not drawn again, so the key's countdown is undisturbed. A channel resting
// on its final key takes each new target as well, since Advance copies the target there.
void VqColorRandomKeys::Update(float* matrix, float step) {
    if (HasFlag(kFailed)) return;
    // Begin clears m_Updated, so the first Update still plays the values drawn when the key was
    // loaded.
    if (m_RandomKind == 3 && step != 0.0f && m_Updated) {
        const float time = GetLocalTime();
        for (int c = 0; c < 4; ++c) {
            VqColorChannel& k = m_Channels[c];
            if (k.key == nullptr) continue;
            k.start = k.target;
            k.target = Draw(F(k.key, 0x00), F(k.key, 0x04), uint32_t(c + 1), time);
            k.exponent = Draw(F(k.key, 0x14), F(k.key, 0x18), uint32_t(c + 2), time);
            if (k.remaining == 0.0f) k.value = k.target;
        }
    }
    m_Updated = 1;
    VqColorKeys::Update(matrix, step);
}

// ---------------------------------------------------------------------------
// 206 and 207 "MCCD"

namespace {
constexpr size_t kLookupKeySize = 20;  // value, R, G, B, A
}

VqModule* VqCreateColorByDistance(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorByDistance(c, o, out);
}
uint32_t VqColorByDistanceTypeId() { return 206; }
VqModule* VqCreateColorByAngle(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqColorByAngle(c, o, out);
}
uint32_t VqColorByAngleTypeId() { return 207; }

VqColorByDistance::VqColorByDistance(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqColorByDistance(c, o, out, false) {}

VqColorByDistance::VqColorByDistance(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool angle)
    : VqColorModule(c, o, out) {
    // Both classes use the same table records and differ only in where the block keeps the list
    // pointer and the common words.
    const size_t listAt = angle ? kAngleTable : kDistanceTable;
    if (!(angle ? ReadCommon("MCCD", kAngleBlockSize, kAngleTarget, kAngleOperation)
                : ReadCommon("MCCD", kDistanceBlockSize, kDistanceTarget, kDistanceOperation)))
        return;
    m_Keys = vqparam::List(m_Bank, m_P + listAt, kLookupKeySize);
    // An empty table has no colour to give (the distance class as well as
    // the angle class refuses it).
    if (!m_Keys.Ok() || m_Keys.Count() == 0) {
        scnPrintWarning("[Vqk][Err]MCCD: colour table empty or outside the effect data\n");
        SetFlag(kFailed);
    }
}

void VqColorByDistance::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    SetFlag(kValid);
}

// Finds the first key whose value is at least x and blends from the key before it, so the table
// must be in ascending order. With keys at 10 and 20, x = 15 gives an even mix. Below the first
// key or above the last, the end colour is used unchanged.
void VqColorByDistance::Lookup(float x) {
    const uint32_t n = m_Keys.Count();
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* key = m_Keys.At(i);
        // Two keys with the same value make a hard edge: x equal to that value takes the first
        // one's colour, and anything just above it blends from the second.
        if (!(x <= F(key, 0))) continue;
        if (i == 0) {
            for (int c = 0; c < 4; ++c) m_Color[c] = F(key, 4 + 4 * c);
            return;
        }
        const uint8_t* prev = m_Keys.At(i - 1);
        const float span = F(key, 0) - F(prev, 0);
        const float t = span != 0.0f ? (x - F(prev, 0)) / span : 1.0f;
        for (int c = 0; c < 4; ++c) m_Color[c] = F(prev, 4 + 4 * c) + (F(key, 4 + 4 * c) - F(prev, 4 + 4 * c)) * t;
        return;
    }
    // The count minus one is valid only because the constructor fails the module on an empty
    // table.
    const uint8_t* last = m_Keys.At(n - 1);
    for (int c = 0; c < 4; ++c) m_Color[c] = F(last, 4 + 4 * c);
}

// Measures from the camera's eye to the translation part of the matrix, elements 12 to 14. Without
// a matrix or a current camera the previous colour stays.
void VqColorByDistance::Update(float* matrix, float) {
    if (HasFlag(kFailed) || matrix == nullptr) return;
    ScnCamera* camera = CurrentCamera();
    if (camera == nullptr) return;
    float eye[4];
    camera->GetEye(eye);
    Lookup(scnVecDistance(matrix + 12, eye));
}

VqColorByAngle::VqColorByAngle(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqColorByDistance(c, o, out, true) {}

// The direction is normalised here once, because ViewAngle treats the dot product as a cosine and
// so needs unit vectors.
void VqColorByAngle::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    const float d[3] = {F(m_P, kAngleDirection), F(m_P, kAngleDirection + 4), F(m_P, kAngleDirection + 8)};
    vqparam::Normalize3(m_Direction, d);
    SetFlag(kValid);
}

// Gets the arc cosine from an arc tangent plus a quarter turn, in units of 65536 to the turn. For
// perpendicular vectors the dot product is 0 and the angle is 16383, about 89.99 degrees. The
// result is an absolute value, so it does not tell on which side the view lies.
float VqColorByAngle::ViewAngle(const float* view, const float* direction) {
    float dot = scnVecDot(view, direction);
    // Rounding can push the dot product of unit vectors slightly past 1 in size. Below -1 it would
    // put a negative number under the square root. At exactly -1 the division yields infinity,
    // which scnAtanAngle has to accept.
    if (dot < -1.0f) dot = -1.0f;
    int32_t angle = 0;
    // A dot product of 1 or more skips the division and leaves the angle at 0.
    if (dot < 1.0f) angle = scnAtanAngle(-dot / std::sqrt(1.0f - dot * dot)) + 16383;
    float cross[3];
    scnVecCross(cross, view, direction);
    if (cross[1] < 0.0f) angle = -angle;
    return std::fabs(float(angle) * 0.005493164f);
}

// Uses the line from the camera's eye to its target, not the leaf's position, so leaves with the
// same direction and table get the same colour wherever they stand. Without a camera the last
// colour stays.
void VqColorByAngle::Update(float*, float) {
    if (HasFlag(kFailed)) return;
    ScnCamera* camera = CurrentCamera();
    if (camera == nullptr) return;
    float eye[4], target[4], f[3], n[3];
    camera->GetEye(eye);
    camera->GetTarget(target);
    scnVecSub(f, target, eye);
    vqparam::Normalize3(n, f);
    Lookup(ViewAngle(n, m_Direction));
}
