/*
 * Implements effect modules that translate, turn and scale a matrix, feed numbers to other
 * modules, shift texture coordinates, and drive the camera's field of view or the leaf's step
 * rate. A typical module reads its parameter block in the constructor, seeds its state and raises
 * kReady in Begin, works out a value for the current time in Update, and writes it out in Apply
 * while kReady holds. Parameter sources write instead into the next module that is not a source,
 * through AddParamOffset. A failed block, list or allocation sets kFailed, which stops the later
 * work. The table at the end maps type ids to the creators.
 */
#include "effect/vq_modules_transform.h"

#include <cstring>

#include "effect/vq_data_bank.h"
#include "effect/vq_modules_util.h"
#include "effect/vq_param_list.h"
#include "effect/vq_spline.h"
#include "effect/vq_util.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

using namespace vqmod;
using vqparam::F;
using vqparam::I;
using vqparam::U;
// Once set, nothing in this code clears it, so a module that fails in its constructor or in Begin
// stays idle from then on.
constexpr uint16_t kFailed = VQ_FLAG_ERROR;

// Offsets in the transforms' blocks, by kind. The word after the values
// (the tail) is the space of a translation or the uniform flag of a random
// scale; a translation's second-pass parameter follows its space.
enum : uint32_t {
    // For type 0 the tail is at 0x0C, so the space is read at 0x0C and this parameter at 0x10,
    // which fills the 20 bytes that TransformParamSize gives.
    kTailSecondPassParam = 0x04,  // from the tail
    kFixedValue = 0x00,
    kFixedTimeKind = 0x0C,  // rates and accelerations only
    kFixedConstantTail = 0x0C,
    kFixedTail = 0x10,
    kSinePeriod = 0x00,
    // The bounds interleave: x has 0x04 and 0x08, y has 0x0C and 0x10, z has 0x14 and 0x18, and
    // the phase follows at 0x1C.
    kSineFirst = 0x04,  // per axis 8 bytes: first bound, second bound
    kSineSecond = 0x08,
    kSinePhase = 0x1C,
    kSineTimeKind = 0x20,
    kSineTail = 0x24,
    kRandomLow = 0x00,
    kRandomHigh = 0x0C,
    kRandomMode = 0x18,
    kRandomTimeKind = 0x1C,  // rates and accelerations only
    kRandomConstantTail = 0x1C,
    kRandomTail = 0x20,

    // Ranges (minimum, maximum) of the random sine.
    kRandomSinePeriod = 0x00,
    // Each bound is itself a minimum and a maximum, so x takes 0x08 to 0x17, y 0x18 to 0x27 and z
    // 0x28 to 0x37, right up to the phase at 0x38.
    kRandomSineFirst = 0x08,  // per axis 16 bytes: first range, second range
    kRandomSineSecond = 0x10,
    kRandomSinePhase = 0x38,
    kRandomSineMode = 0x40,
    kRandomSineTimeKind = 0x44,
    kRandomSineTail = 0x48,

    // Offsets in the wrap box's block.
    kWrapSize = 0x00,  // per axis; 0 or less does not wrap
    kWrapDistance = 0x0C,
    kWrapBlockSize = 0x10,

    // Offsets in the parameter sources' blocks: every block starts with the
    // list of parameter ids fed; the fields after it depend on the type.
    kSourceTargets = 0x00,
    kSourceValue = 0x04,     // 700, 701, 702 (the rate or acceleration)
    kSourceTimeKind = 0x08,  // 701, 702
    kSourceMapKind = 0x0C,
    kSourceMapFrom = 0x10,
    kSourceMapTo = 0x14,
    kSineSourcePeriod = 0x04,  // 703
    kSineSourceHigh = 0x08,
    kSineSourceLow = 0x0C,
    kSineSourcePhase = 0x10,
    kSineSourceTimeKind = 0x14,
    kRandomSourceRange = 0x04,  // 704, 705, 706
    kRandomSourceMode = 0x0C,
    kRandomSourceTimeKind = 0x10,  // 705, 706
    kRandomSourceMapKind = 0x14,
    kRandomSourceMapFrom = 0x18,
    kRandomSourceMapTo = 0x1C,
    kRandomSineSourcePeriod = 0x04,  // 707, ranges
    // The second bound's range lies before the first one's here, the reverse of the random sine
    // transform above.
    kRandomSineSourceSecond = 0x0C,
    kRandomSineSourceFirst = 0x14,
    kRandomSineSourcePhase = 0x1C,
    kRandomSineSourceMode = 0x24,
    kRandomSineSourceTimeKind = 0x28,
    kKeySourceKeys = 0x04,        // 708 to 711
    kKeySourceTimeKind = 0x08,    // 708, 709, 710
    kRandomKeySourceMode = 0x08,  // 711
    kRandomKeySourceTimeKind = 0x0C,
    kSpreadSourceFirst = 0x04,  // 712
    kSpreadSourceLast = 0x08,

    // Offsets in the sources' keys: 708 and 709 {target, ease, duration,
    // exponent, ease in, continue, jump}; 711 the same with ranges; 710 a
    // spline key.
    kKeyTarget = 0x00,
    kKeyEase = 0x04,
    kKeyDuration = 0x08,
    kKeyExponent = 0x0C,
    kKeyEaseIn = 0x10,
    // Zero makes KeyStep hold this key's target; nonzero lets it run on into the next key, or from
    // the last key back to key 0.
    kKeyContinue = 0x14,
    kKeyJump = 0x18,
    kKeySize = 0x1C,
    kRandomKeyTarget = 0x00,
    kRandomKeyEase = 0x08,
    kRandomKeyDuration = 0x0C,
    kRandomKeyExponent = 0x14,
    kRandomKeyEaseIn = 0x1C,
    kRandomKeyContinue = 0x20,
    kRandomKeyJump = 0x24,
    kRandomKeySize = 0x28,
    kSplineKeyDuration = 0x00,
    // A spline source has one value per key, so its shape words start at 0x08, while a path key
    // has three and its shape starts at 0x10.
    kSplineKeyValue = 0x04,
    kSplineKeyShape = 0x08,  // tension, continuity, bias, ease in, ease out
    kSplineKeySize = 0x1C,

    // Offsets in the UV modules' blocks.
    kScrollSpeed = 0x00,  // u, v
    kScrollIndex = 0x08,
    kScrollTimeKind = 0x0C,
    kScrollBlockSize = 0x10,
    kSineScrollPeriod = 0x00,
    kSineScrollBounds = 0x04,  // per axis 8 bytes: one bound, the other
    kSineScrollPhase = 0x14,
    kSineScrollTimeKind = 0x18,
    kSineScrollBlockSize = 0x1C,
    kFedRect = 0x00,  // nonzero: the four fed values are a rectangle
    kFedIndex = 0x04,
    kFedBlockSize = 0x08,
    kCameraUvVector = 0x00,
    kCameraUvIndex = 0x0C,
    kCameraUvU = 0x10,
    kCameraUvV = 0x14,
    kCameraUvBlockSize = 0x18,

    // Offsets in a segment of the camera UV tables.
    kSegmentStart = 0x00,
    kSegmentEnd = 0x04,
    kSegmentRate = 0x08,
    kSegmentSize = 0x0C,

    // Offsets in the spline path's block and its keys.
    kPathKeys = 0x00,
    kPathTimeKind = 0x04,
    kPathSpace = 0x08,
    kPathSecondPassParam = 0x0C,
    kPathBlockSize = 0x10,
    kPathKeyDuration = 0x00,
    kPathKeyPosition = 0x04,
    kPathKeyShape = 0x10,  // tension, continuity, bias, ease in, ease out
    kPathKeySize = 0x24,

    // Offsets in the camera-facing block.
    kFaceStyle = 0x00,
    kFaceDistance = 0x04,
    kFaceAxis = 0x08,
    kFaceBlockSize = 0x0C,
};

// The parameter block size of each transform type id.
size_t TransformParamSize(uint32_t type) {
    // Sizes follow from the layout: a rate has three values and a time kind, 16 bytes, which is
    // the whole block of rotation 21 and scale 41. Translation 1 adds the space and the
    // second-pass parameter for 24, and random scale 44 adds the uniform flag to a 32-byte random
    // rate for 36. An id without a case gives 0.
    switch (type) {
        case 0:
            return 20;
        case 1:
        case 2:
            return 24;
        case 3:
            return 36;
        case 4:
        case 5:
            return 40;
        case 6:
            return 44;
        case 7:
            return 80;
        case 20:
        case 40:
            return 12;
        case 21:
        case 22:
        case 41:
            return 16;
        case 23:
            return 28;
        case 24:
        case 25:
            return 32;
        case 26:
        case 46:
            return 36;
        case 27:
            return 72;
        case 43:
            return 32;
        case 44:
        case 45:
            return 36;
        case 47:
            return 76;
        default:
            return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Constant, rate, acceleration and sine transforms

VqTransformModule::VqTransformModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, uint32_t type)
    : VqModule(c, o, out) {
    // The id splits into a family base and a kind index k: 25 gives base 20 and k 5, a random
    // angular acceleration. k must stay within 0 to 7 because it indexes kKinds, so ids such as 31
    // cannot be built with this class.
    const uint32_t base = type >= 40 ? 40 : type >= 20 ? 20 : 0;
    m_Family = base == 40 ? kScale : base == 20 ? kRotation : kTranslation;
    const uint32_t k = type - base;
    static const Kind kKinds[8] = {kConstant, kRate, kAcceleration, kConstant, kRate, kAcceleration, kSine, kSine};
    m_Kind = kKinds[k];
    m_Random = k == 3 || k == 4 || k == 5 || k == 7;
    if (m_Random) {
        // Both bits live in m_Word and have to differ: the second-pass bit can be set from
        // construction on, and with a shared bit the first Update would already count as a later
        // one.
        m_FirstStepBit = 1;
        m_SecondPassBit = 2;
    }
    // A scale of 1 is the neutral start; zeros would collapse the matrix if Apply ran before a
    // value had been worked out.
    if (m_Family == kScale) m_Value[0] = m_Value[1] = m_Value[2] = 1.0f;
    const uint8_t* p = GetParams(TransformParamSize(type));
    if (p == nullptr) {
        SetFlag(kFailed);
        return;
    }
    // Where the words after the values lie, by kind.
    size_t tail = 0;
    // Fixed kinds are read straight into the working values. Each branch also leaves in tail the
    // offset just past its own words, which the family-specific part below relies on.
    if (!m_Random) {
        if (m_Kind == kSine) {
            m_Period = F(p, kSinePeriod);
            for (int i = 0; i < 3; ++i) {
                m_First[i] = F(p, kSineFirst + i * 8);
                m_Second[i] = F(p, kSineSecond + i * 8);
            }
            m_Phase = F(p, kSinePhase);
            m_TimeKind = I(p, kSineTimeKind);
            tail = kSineTail;
        } else {
            for (int i = 0; i < 3; ++i) m_V[i] = F(p, kFixedValue + i * 4);
            if (m_Kind != kConstant) m_TimeKind = I(p, kFixedTimeKind);
            tail = m_Kind == kConstant ? kFixedConstantTail : kFixedTail;
        }
    } else if (m_Kind == kSine) {
        // Draw order: period, second bounds x y z, first bounds x y z, phase.
        static const uint32_t kAt[8] = {kRandomSinePeriod,      kRandomSineSecond, kRandomSineSecond + 16,
                                        kRandomSineSecond + 32, kRandomSineFirst,  kRandomSineFirst + 16,
                                        kRandomSineFirst + 32,  kRandomSinePhase};
        // In m_Lo and m_Hi, index 0 is the period, 1 to 3 the second bounds, 4 to 6 the first
        // bounds and 7 the phase. Draw uses the same numbers, both to pick a range and as offsets
        // into the random table.
        for (int i = 0; i < 8; ++i) {
            m_Lo[i] = F(p, kAt[i]);
            m_Hi[i] = F(p, kAt[i] + 4);
        }
        m_RandomMode = I(p, kRandomSineMode);
        m_TimeKind = I(p, kRandomSineTimeKind);
        tail = kRandomSineTail;
    } else {
        for (int i = 0; i < 3; ++i) {
            m_Lo[i] = F(p, kRandomLow + i * 4);
            m_Hi[i] = F(p, kRandomHigh + i * 4);
        }
        m_RandomMode = I(p, kRandomMode);
        if (m_Kind != kConstant) m_TimeKind = I(p, kRandomTimeKind);
        tail = m_Kind == kConstant ? kRandomConstantTail : kRandomTail;
    }
    if (m_Family == kTranslation) {
        m_Space = I(p, tail);
        m_SecondPassParam = U(p, tail + kTailSecondPassParam);
        // Translations in these two spaces are done by Apply2. The state flag announces the second
        // pass, and the bit in m_Word makes Apply leave the matrix alone so that the move is not
        // made twice.
        if (m_Space == 5 || m_Space == 6) {
            m_State |= kSecondPass;
            m_Word |= m_SecondPassBit;
        }
    } else if (m_Family == kScale && m_Random) {
        // Rotations have no word after their values, so the tail is read just for translations and
        // random scales.
        m_Uniform = U(p, tail) != 0;
    }
}

// Fills the working values from the ranges. Modes 0 and 1 derive a table index n from the emit
// index plus a time, so particles with neighbouring emit indices read neighbouring entries; in
// mode 1, emit index 3 at owner time 12.7 gives n = 15, and x, y, z use 15, 16, 17. Modes 2 and 3
// take scnRandomFraction instead, and mode 3 is also drawn again during Update.
void VqTransformModule::Draw() {
    int32_t n = 0;
    if (m_RandomMode == 0)
        n = m_Output->emitIndex + VqTruncate(GetLocalTime());
    else if (m_RandomMode == 1)
        n = m_Output->emitIndex + int32_t(m_Owner->time);
    // k is the value's place in the draw and keeps the values of one draw on different table
    // entries. A mode outside 0 to 3 gives 0, even when the range does not contain 0.
    auto draw = [&](int32_t k, float lo, float hi) {
        if (m_RandomMode == 0 || m_RandomMode == 1) return lo + VqTableRandom(uint32_t(n + k)) * (hi - lo);
        if (m_RandomMode == 2 || m_RandomMode == 3) return lo + scnRandomFraction(hi - lo);
        return 0.0f;
    };
    if (m_Kind != kSine) {
        // A uniform scale draws x alone and copies it, which works because m_V[0] is assigned
        // before i reaches 1.
        for (int i = 0; i < 3; ++i) m_V[i] = m_Uniform && i > 0 ? m_V[0] : draw(i, m_Lo[i], m_Hi[i]);
    } else if (m_Uniform) {
        // The uniform sine uses the x ranges, at 1 and 4, for all axes. Its draw numbers run 0 to
        // 3 without gaps, so in the table modes its first bound and phase come from other entries
        // than in the case below.
        m_Period = draw(0, m_Lo[0], m_Hi[0]);
        const float second = draw(1, m_Lo[1], m_Hi[1]);
        const float first = draw(2, m_Lo[4], m_Hi[4]);
        m_Phase = draw(3, m_Lo[7], m_Hi[7]);
        for (int i = 0; i < 3; ++i) {
            m_Second[i] = second;
            m_First[i] = first;
        }
    } else {
        m_Period = draw(0, m_Lo[0], m_Hi[0]);
        for (int i = 0; i < 3; ++i) m_Second[i] = draw(1 + i, m_Lo[1 + i], m_Hi[1 + i]);
        for (int i = 0; i < 3; ++i) m_First[i] = draw(4 + i, m_Lo[4 + i], m_Hi[4 + i]);
        m_Phase = draw(7, m_Lo[7], m_Hi[7]);
    }
    if (m_Kind == kSine) {
        // The sine swings by m_Half around m_Centre: bounds 2 and 6 give centre 4 and half 2. The
        // absolute value makes swapped bounds give the same motion; the phase alone shifts where
        // it starts.
        m_Frequency = Frequency(m_Period);
        for (int i = 0; i < 3; ++i) {
            m_Centre[i] = (m_First[i] + m_Second[i]) * 0.5f;
            m_Half[i] = scnFabs(m_First[i] - m_Second[i]) * 0.5f;
        }
    }
}

// Takes values as the block states them. Rotations are converted by Units into the integer angles
// that scnMatRotateXYZ is given, while translations and scales are stored unchanged.
void VqTransformModule::SetFromScalar(const float* v) {
    if (m_Family == kRotation)
        for (int i = 0; i < 3; ++i) m_Angles[i] = Units(v[i]);
    else
        for (int i = 0; i < 3; ++i) m_Value[i] = v[i];
}

void VqTransformModule::Evaluate(float t) {
    const float s = SineAt(m_Frequency, t, m_Phase);
    float w[3];
    for (int i = 0; i < 3; ++i) w[i] = m_Centre[i] + m_Half[i] * s;
    SetFromScalar(w);
}

// Seeds the kinds that later grow step by step, so that they start from the value belonging to
// time t and not from zero. Kinds that Update computes directly from t need no seed. Draw has to
// come before the switch, since the seeds use the drawn values.
void VqTransformModule::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    const float t = GetTime(m_TimeKind);
    if (m_Random) Draw();
    float w[3];
    switch (m_Kind) {
        case kConstant:
            break;
        case kRate:
            if (m_Random || m_Family == kRotation) {
                // A random rate of 3 at t = 2 starts at 6, and a scale at 7, because scales grow
                // from 1. The fixed translation and scale are left out, as Update computes them
                // from t.
                for (int i = 0; i < 3; ++i) w[i] = m_V[i] * t + (m_Family == kScale ? 1.0f : 0.0f);
                SetFromScalar(w);
            }
            break;
        case kAcceleration:
            // With time kind 0 no distance is credited for time already passed, and the
            // accumulated value is left as it is.
            if ((m_Random || m_Family == kRotation) && m_TimeKind != 0) {
                for (int i = 0; i < 3; ++i) w[i] = m_V[i] * (t * t / 2.0f) + (m_Family == kScale ? 1.0f : 0.0f);
                SetFromScalar(w);
            }
            break;
        case kSine:
            // The fixed sine has to derive frequency, centre and half here. The random one got
            // them in Draw, but needs a value now because its first Update does not evaluate.
            if (!m_Random) {
                m_Frequency = Frequency(m_Period);
                for (int i = 0; i < 3; ++i) {
                    m_Centre[i] = (m_First[i] + m_Second[i]) * 0.5f;
                    m_Half[i] = scnFabs(m_First[i] - m_Second[i]) * 0.5f;
                }
            } else {
                Evaluate(t);
            }
            break;
    }
    SetFlag(kReady);
}

// Brings the value to time t. Kinds that accumulate skip the addition on the first call, marked by
// the first-step bit, since Begin has already accounted for t; adding there would count a step
// twice.
void VqTransformModule::Update(float*, float s) {
    if (HasFlag(kFailed)) return;
    const float t = GetTime(m_TimeKind);
    const bool later = (m_Word & m_FirstStepBit) != 0;
    // Mode 3 draws anew on each later step, but not on a step of 0, so a paused effect keeps its
    // values.
    const bool redraw = m_Random && later && m_RandomMode == 3 && s != 0.0f;
    float w[3];
    switch (m_Kind) {
        case kConstant:
            if (redraw) Draw();
            // The constant is multiplied by this step's length and replaces the former value: 5
            // with s = 0.5 gives 2.5, and nothing builds up.
            for (int i = 0; i < 3; ++i) w[i] = m_V[i] * s;
            SetFromScalar(w);
            break;
        case kRate:
            // Fixed translations and scales come directly from t, so rounding does not build up
            // and the step length does not matter. Rotations and random rates add up instead; for
            // random ones the rate may change on the way.
            if (!m_Random && m_Family != kRotation) {
                for (int i = 0; i < 3; ++i) m_Value[i] = m_V[i] * t + (m_Family == kScale ? 1.0f : 0.0f);
            } else if (later) {
                if (redraw) Draw();
                for (int i = 0; i < 3; ++i) {
                    if (m_Family == kRotation)
                        m_Angles[i] = AddUnits(m_Angles[i], Units(m_V[i] * s));
                    else
                        m_Value[i] += m_V[i] * s;
                }
            }
            break;
        case kAcceleration:
            if (!m_Random && m_Family == kTranslation) {
                for (int i = 0; i < 3; ++i) m_Value[i] = m_V[i] * t * t / 2.0f;
            } else if (!m_Random) {
                // The angle gets the increment prepared by the previous call, then the one for the
                // coming step is prepared. It is the growth of v*t*t/2 from t to t + s: v = 2, t =
                // 3, s = 1 gives 2 * (16 - 9) / 2 = 7, the way from 9 to 16.
                for (int i = 0; i < 3; ++i) {
                    m_Angles[i] = AddUnits(m_Angles[i], m_PendingUnits[i]);
                    m_PendingUnits[i] = Units(m_V[i] * ((t + s) * (t + s) - t * t) / 2.0f);
                }
            } else {
                // The pending amount is added after a redraw but was computed with the old
                // acceleration, so a new draw first shows one step later. Here the amount is kept
                // in the block's own measure and converted when added.
                if (later) {
                    if (redraw) Draw();
                    for (int i = 0; i < 3; ++i) {
                        if (m_Family == kRotation)
                            m_Angles[i] = AddUnits(m_Angles[i], Units(m_Pending[i]));
                        else
                            m_Value[i] += m_Pending[i];
                    }
                }
                for (int i = 0; i < 3; ++i) m_Pending[i] = m_V[i] * ((t + s) * (t + s) - t * t) / 2.0f;
            }
            break;
        case kSine:
            // Sines depend on t alone and carry nothing over from step to step, so a missed or
            // uneven step leaves no lasting error.
            if (!m_Random) {
                Evaluate(t);
            } else if (later) {
                if (redraw) Draw();
                Evaluate(t);
            }
            break;
    }
    // Set at the very end, because the tests above must still see it clear during the first call.
    m_Word |= m_FirstStepBit;
}

// Clearing kReady stops Apply and Apply2. A module that holds after its end keeps applying its
// last value.
void VqTransformModule::AfterEnd(float*, float) {
    if (!HoldsAfterEnd()) ClearFlag(kReady);
}

// Changes the matrix in place, so the order in which modules are applied matters. Nothing happens
// before Begin has raised kReady.
void VqTransformModule::Apply(float* m, float s) {
    if (HasFlag(kFailed) || !HasFlag(kReady)) return;
    switch (m_Family) {
        case kTranslation:
            if ((m_Word & m_SecondPassBit) != 0) return;
            // The fixed constant is scaled by the s of this very call and does not read m_Value;
            // it moves the matrix with scnMatTranslate, without consulting m_Space.
            if (m_Kind == kConstant && !m_Random) {
                const float v[3] = {m_V[0] * s, m_V[1] * s, m_V[2] * s};
                scnMatTranslate(m, v, m);
            } else {
                ApplyTranslation(m, m_Space, m_Value);
            }
            return;
        case kRotation:
            scnMatRotateXYZ(m, m_Angles, m);
            return;
        case kScale:
            scnMatScale(m, m_Value, m);
            return;
    }
}

// Only translation members in spaces 5 and 6 take the second pass.
void VqTransformModule::Apply2(float* m, float s) {
    // Counterpart of Apply for translations. It does not test the second-pass bit, so the caller
    // has to call it just for modules whose state carries kSecondPass.
    if (HasFlag(kFailed) || !HasFlag(kReady) || m_Family != kTranslation) return;
    if (m_Kind == kConstant && !m_Random) {
        const float v[3] = {m_V[0] * s, m_V[1] * s, m_V[2] * s};
        ApplyTranslation2(m, m_Space, v, m_SecondPassParam);
    } else {
        ApplyTranslation2(m, m_Space, m_Value, m_SecondPassParam);
    }
}

// ---------------------------------------------------------------------------
// "MRER", "TRSR", "MSCP"

namespace {

// Acts on the matrix in Update and has no Apply step, so kReady plays no part. It reads no
// parameter block.
class VqRotationReset : public VqModule {
public:
    using VqModule::VqModule;
    void Update(float* m, float) override {
        if (!HasFlag(kFailed)) scnMatClearRotation(m, nullptr);
    }
};

// Keeps a position inside a box that travels with the camera: the box centre lies a set distance
// from the eye along the view direction, and a position leaving one side re-enters at the other. A
// few particles can so fill the space around the viewer.
class VqWrapBox : public VqModule {
public:
    VqWrapBox(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        if (GetParams(kWrapBlockSize) == nullptr) SetFlag(kFailed);
    }
    void Update(float* m, float) override {
        ScnCamera* camera = SceneCamera();
        if (HasFlag(kFailed) || camera == nullptr) return;
        const uint8_t* p = GetParams(kWrapBlockSize);
        float eye[4], target[4], dir[3], centre[3];
        camera->GetEye(eye);
        camera->GetTarget(target);
        scnVecSub(dir, target, eye);
        scnVecNormalize(dir, dir);
        // Distance and box sizes are stored as integers in this block, unlike the float values of
        // the transforms.
        const float distance = float(I(p, kWrapDistance));
        for (int i = 0; i < 3; ++i) centre[i] = eye[i] + dir[i] * distance;
        for (int a = 0; a < 3; ++a) {
            // Elements 12 to 14 of the matrix hold the translation; each axis is wrapped
            // separately as an offset from the box centre.
            float d = m[12 + a] - centre[a];
            const int32_t size = I(p, kWrapSize + a * 4);
            if (size > 0) {
                // The remainder is taken on whole numbers and the fraction is put back afterwards,
                // so movement stays smooth. With size 100, an offset of 130.25 gives r = 30, then
                // 30 - 50 + 0.25 = -19.75; an offset of -30 gives r = -30, then 20. Results stay
                // within about half the size on either side, and a remainder of 0 lands on +half.
                const int32_t i = int32_t(d);
                const float f = d - float(i);
                const int32_t r = i % size;
                const int32_t half = size / 2;
                d = float(r > 0 ? r - half : r + half) + f;
            }
            m[12 + a] = centre[a] + d;
        }
    }
};

// Has no block of its own: the angle is the sum of what parameter sources add under index 0 since
// the last ResetParamOffsets. Sources must therefore have been applied before Update reads it.
class VqFieldOfView : public VqModule {
public:
    using VqModule::VqModule;
    void AddParamOffset(int32_t index, float value) override {
        if (index == 0) m_Value += value;
    }
    void ResetParamOffsets() override { m_Value = 0.0f; }
    void Update(float*, float) override {
        ScnCamera* camera = SceneCamera();
        if (HasFlag(kFailed) || camera == nullptr) return;
        camera->m_Fov = Units(m_Value);
        // The field is written directly, so the camera has to be told that it changed.
        camera->MarkChanged();
    }
    float m_Value = 0.0f;
};

// ---------------------------------------------------------------------------
// Parameter sources

class VqParamSource : public VqModule {
public:
    // Bounds both the list read in the constructor and m_Ids, so the copy loop cannot run past the
    // array.
    static constexpr uint32_t kMaxTargets = 32;

    // Produces one number per step and adds it to parameters of another module. The type, 700 to
    // 712, selects both the block layout and the way the number arises, and must lie in that range
    // because type - 700 indexes the size table.
    VqParamSource(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, uint32_t type)
        : VqModule(c, o, out), m_Type(type) {
        // Marks this module as one to pass over when a source looks for its target; several
        // sources in a row thus feed the same module behind them.
        m_State |= kDone;
        static const size_t kSizes[13] = {8, 24, 24, 24, 16, 32, 32, 44, 12, 12, 12, 16, 12};
        m_P = GetParams(kSizes[type - 700]);
        const uint8_t* ids[kMaxTargets];
        if (m_P == nullptr || !ReadList(m_Bank, U(m_P, kSourceTargets), 4, ids, &m_TargetCount, kMaxTargets) ||
            m_TargetCount == 0) {
            SetFlag(kFailed);
            return;
        }
        for (uint32_t i = 0; i < m_TargetCount; ++i) m_Ids[i] = I(ids[i], 0);
        if (type >= 708 && type <= 711) {
            const size_t keySize = type == 711 ? kRandomKeySize : type == 710 ? kSplineKeySize : kKeySize;
            // The list is gathered in a local array of the greatest size, then just the used
            // pointers go to the heap. The key data itself is not copied, so it must outlive this
            // module.
            const uint8_t* keys[kMaxKeys];
            if (!ReadList(m_Bank, U(m_P, kKeySourceKeys), keySize, keys, &m_KeyCount, kMaxKeys) || m_KeyCount == 0) {
                SetFlag(kFailed);
                return;
            }
            m_Keys = static_cast<const uint8_t**>(VqHeapAlloc(sizeof(uint8_t*) * m_KeyCount));
            if (m_Keys == nullptr) {
                SetFlag(kFailed);
                return;
            }
            for (uint32_t i = 0; i < m_KeyCount; ++i) m_Keys[i] = keys[i];
            // The first key eases from 0 towards its target. The spline source has no current key,
            // and its keys use another layout, so StartKey must not touch them.
            if (type != 710) StartKey(0, 0.0f);
        }
    }
    // The pointer array came from VqHeapAlloc and the spline from new, so each goes back by its
    // own route. m_Target belongs to the module chain and is left alone.
    ~VqParamSource() override {
        VqHeapFree(m_Keys);
        delete m_Spline;
    }

    // Switches keys from outside: kind 0 follows the current key's jump word, kind 1 goes to the
    // key given by index. A target outside the list, such as a jump of -1, changes nothing.
    void OnEvent(int32_t kind, int32_t index) override {
        if (m_Keys == nullptr || m_Type == 710) return;
        int32_t target;
        if (kind == 0)
            target = Jump(m_Key);
        else if (kind == 1)
            target = index;
        else
            return;
        if (target < 0 || uint32_t(target) >= m_KeyCount) return;
        // Passing m_Current as the previous value makes the new key ease from where the value
        // stands now, so there is no sudden leap.
        StartKey(target, m_Current);
    }

    // Finds the module to feed, then seeds the value by type. The search belongs here and not in
    // the constructor, because it needs the modules that follow to be linked already.
    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        for (VqModule* m = m_Next; m != nullptr; m = m->GetNext()) {
            if ((m->GetState() & kDone) == 0) {
                m_Target = m;
                break;
            }
        }
        // Without a module to feed the source has no effect, so it is switched off as failed.
        if (m_Target == nullptr) {
            SetFlag(kFailed);
            return;
        }
        const float t = GetTime(TimeKind());
        switch (m_Type) {
            case 700:
                m_Value = F(m_P, kSourceValue);
                break;
            case 703: {
                const float high = F(m_P, kSineSourceHigh), low = F(m_P, kSineSourceLow);
                m_Frequency = Frequency(F(m_P, kSineSourcePeriod));
                m_Centre = (high + low) * 0.5f;
                m_Half = scnFabs(high - low) * 0.5f;
                m_Phase = F(m_P, kSineSourcePhase);
                break;
            }
            case 704:
                m_Value = DrawRange();
                break;
            case 705:
                m_Rate = DrawRange();
                m_Value = m_Rate * t;
                break;
            case 706:
                m_Rate = DrawRange();
                // As with the accelerating transforms, time kind 0 starts at 0; otherwise a rate
                // of 4 at t = 3 starts at 0.5 * 4 * 9 = 18.
                m_Value = TimeKind() != 0 ? 0.5f * m_Rate * t * t : 0.0f;
                break;
            case 707:
                DrawSine();
                break;
            case 708:
            case 709:
            case 711: {
                // The time already passed is handed to the first KeyStep to walk through. Duration
                // reads the first word of a range for 711, so there the total is the sum of the
                // lower bounds.
                m_Consume = t;
                float total = 0.0f;
                bool all = true;
                for (uint32_t i = 0; i < m_KeyCount; ++i) {
                    total += Duration(i);
                    all = all && Continues(i);
                }
                // When the keys loop, whole rounds are cut off: with a total of 10, t = 37 becomes
                // 17. One full round is kept on purpose, because key 0 eases from 0 in the first
                // round but from the last key's target in later ones. The test for a total above 0
                // keeps scnFmod from dividing by 0.
                if (all && total > 0.0f && t > total) m_Consume = total + scnFmod(t, total);
                break;
            }
            case 710: {
                // Each key gets the time before its own duration is added: durations 5, 3, 4 give
                // times 0, 5, 8. The spline works on points, so the single value goes in as x,
                // with y and z at 0.
                VqSplineKey keys[kMaxKeys];
                float time = 0.0f;
                for (uint32_t i = 0; i < m_KeyCount; ++i) {
                    const uint8_t* k = m_Keys[i];
                    keys[i].Set(time, F(k, kSplineKeyValue), 0.0f, 0.0f, F(k, kSplineKeyShape),
                                F(k, kSplineKeyShape + 4), F(k, kSplineKeyShape + 8), F(k, kSplineKeyShape + 12),
                                F(k, kSplineKeyShape + 16));
                    time += F(k, kSplineKeyDuration);
                }
                m_Spline = new VqSpline();
                if (m_Spline == nullptr || m_Spline->SetKeys(keys, int32_t(m_KeyCount)) == 0) {
                    SetFlag(kFailed);
                    return;
                }
                break;
            }
            case 712: {
                // Spreads the particles of one emission evenly from first to last: 0 to 8 over
                // five gives 0, 2, 4, 6, 8. A single particle gets the middle, which also avoids
                // dividing by count - 1 = 0.
                const float first = F(m_P, kSpreadSourceFirst), last = F(m_P, kSpreadSourceLast);
                const int32_t count = m_Output->emitCount;
                m_Value = count <= 1 ? (first + last) * 0.5f
                                     : first + float(m_Output->emitIndex) * (last - first) / float(count - 1);
                break;
            }
            default:
                break;
        }
        SetFlag(kReady);
    }

    // Rates and accelerations from the block are computed directly from t. The random ones, 705
    // and 706, build on the seed from Begin and skip their first addition, as the transforms do.
    void Update(float*, float s) override {
        if (HasFlag(kFailed)) return;
        const float t = GetTime(TimeKind());
        const bool later = (m_Word & 1) != 0;
        const bool redraw = later && RandomMode() == 3 && s != 0.0f;
        switch (m_Type) {
            case 701:
                m_Value = F(m_P, kSourceValue) * t;
                break;
            case 702:
                m_Value = 0.5f * F(m_P, kSourceValue) * t * t;
                break;
            case 703:
            case 707:
                if (m_Type == 707 && redraw) DrawSine();
                m_Value = m_Centre + m_Half * SineAt(m_Frequency, t, m_Phase);
                break;
            case 704:
                if (redraw) m_Value = DrawRange();
                break;
            case 708:
            case 709:
            case 711:
                KeyStep(s, redraw);
                break;
            case 710: {
                // The source's value travels in x; y and z are needed to satisfy the call and are
                // dropped.
                float y, z;
                m_Spline->Evaluate(&m_Value, &y, &z, t);
                break;
            }
            case 705:
                if (later) {
                    if (redraw) m_Rate = DrawRange();
                    m_Value += m_Rate * s;
                }
                break;
            case 706:
                if (later) {
                    if (redraw) m_Rate = DrawRange();
                    // The amount prepared in the previous step is added, then the next one is
                    // prepared below: rate 2, t = 3, s = 1 gives (16 - 9) / 2 * 2 = 7.
                    m_Value += m_Pending;
                }
                m_Pending = ((t + s) * (t + s) - t * t) / 2.0f * m_Rate;
                break;
            default:
                break;
        }
        m_Word |= 1;
    }

    void AfterEnd(float*, float) override {
        if (!HoldsAfterEnd()) ClearFlag(kReady);
    }

    // Hands the value over by adding, so several sources on one parameter sum up until the
    // target's ResetParamOffsets clears them.
    void Apply(float*, float s) override {
        if (HasFlag(kFailed) || !HasFlag(kReady) || m_Target == nullptr) return;
        float v = m_Value;
        // The mapping is applied to a local copy, so m_Value itself keeps growing unmapped. The
        // spread value is scaled by the step.
        if (m_Type == 701 || m_Type == 702)
            v = VqMapRange(v, F(m_P, kSourceMapFrom), F(m_P, kSourceMapTo), I(m_P, kSourceMapKind));
        else if (m_Type == 705 || m_Type == 706)
            v = VqMapRange(v, F(m_P, kRandomSourceMapFrom), F(m_P, kRandomSourceMapTo), I(m_P, kRandomSourceMapKind));
        else if (m_Type == 712)
            v *= s;
        for (uint32_t i = 0; i < m_TargetCount; ++i) m_Target->AddParamOffset(m_Ids[i], v);
    }

    float GetValue() const { return m_Value; }

private:
    static constexpr uint32_t kMaxKeys = 128;

    float Duration(uint32_t i) const { return F(m_Keys[i], m_Type == 711 ? kRandomKeyDuration : kKeyDuration); }
    bool Continues(uint32_t i) const { return U(m_Keys[i], m_Type == 711 ? kRandomKeyContinue : kKeyContinue) != 0; }
    int32_t Jump(uint32_t i) const { return I(m_Keys[i], m_Type == 711 ? kRandomKeyJump : kKeyJump); }

    // Key i becomes current with the previous value given; true when its
    // duration is not 0.
    bool StartKey(int32_t i, float previous) {
        m_Key = uint32_t(i);
        m_Previous = previous;
        const uint8_t* k = m_Keys[i];
        // Random keys draw target, duration and exponent as draws 0, 1 and 2, with the index n
        // built as in DrawOne. The duration is settled here for the whole stay in the key.
        if (m_Type == 711) {
            const int32_t mode = I(m_P, kRandomKeySourceMode);
            int32_t n = 0;
            if (mode == 0)
                n = m_Output->emitIndex + VqTruncate(GetLocalTime());
            else if (mode == 1)
                n = m_Output->emitIndex + int32_t(m_Owner->time);
            m_KeyTarget = DrawRandom(mode, n, 0, F(k, kRandomKeyTarget), F(k, kRandomKeyTarget + 4));
            m_Duration = DrawRandom(mode, n, 1, F(k, kRandomKeyDuration), F(k, kRandomKeyDuration + 4));
            m_Exponent = DrawRandom(mode, n, 2, F(k, kRandomKeyExponent), F(k, kRandomKeyExponent + 4));
        } else {
            m_KeyTarget = F(k, kKeyTarget);
            m_Duration = F(k, kKeyDuration);
            m_Exponent = F(k, kKeyExponent);
        }
        m_Remaining = m_Duration;
        // A key of duration 0 has no time to ease in, so its target counts at once.
        if (m_Duration == 0.0f) m_Current = m_KeyTarget;
        return m_Duration != 0.0f;
    }

    // Runs the key sequence forward by m_Consume, then eases within the key it ends up in. Key 10
    // long, 10 remaining, 4 to consume: 6 remain, and the ease is taken at 4 of 10.
    void KeyStep(float s, bool redraw) {
        const uint8_t* k = m_Keys[m_Key];
        // The duration is left out of the redraw, because m_Remaining is already counting it down.
        // Redraws happen in mode 3 alone, so no table index is built.
        if (m_Type == 711 && redraw) {
            const int32_t mode = I(m_P, kRandomKeySourceMode);
            m_KeyTarget = DrawRandom(mode, 0, 0, F(k, kRandomKeyTarget), F(k, kRandomKeyTarget + 4));
            m_Exponent = DrawRandom(mode, 0, 2, F(k, kRandomKeyExponent), F(k, kRandomKeyExponent + 4));
        }
        const uint32_t start = m_Key;
        bool progress = false, hold = false;
        uint32_t advances = 0;
        // Equality counts as finished, so a key whose time is just used up gives way to the next
        // in the same step. One long step can pass several keys; the count of advances bounds the
        // loop.
        while (m_Consume >= m_Remaining) {
            if (++advances > kMaxAdvances) {
                SetFlag(VQ_FLAG_ERROR);
                return;
            }
            // Both times stay as they are on a hold, so the next call arrives here again and the
            // value rests at the target until an event starts another key.
            if (!Continues(m_Key)) {
                m_Current = m_KeyTarget;
                hold = true;
                break;
            }
            m_Consume -= m_Remaining;
            const uint32_t next = m_Key + 1 >= m_KeyCount ? 0 : m_Key + 1;
            // StartKey stands first in the expression because it must run on every pass; with
            // progress in front, the short circuit would skip it once progress is true. The
            // finished key's target becomes the start of the next ease.
            progress = StartKey(int32_t(next), m_KeyTarget) || progress;
            // A whole pass through keys of duration 0 makes no progress.
            if (m_Key == start && !progress) {
                SetFlag(kFailed);
                return;
            }
        }
        if (!hold) {
            m_Remaining -= m_Consume;
            // This step's length is saved for the next call, so the value shown now belongs to the
            // time before the step, in line with the types computed from t.
            m_Consume = s;
            // The loop may have moved on to another key, so the pointer taken at the top can be
            // out of date.
            k = m_Keys[m_Key];
            const int32_t ease = I(k, m_Type == 711 ? kRandomKeyEase : kKeyEase);
            const uint32_t easeIn = U(k, m_Type == 711 ? kRandomKeyEaseIn : kKeyEaseIn);
            m_Current = m_Duration != 0.0f
                            ? m_Previous + (m_KeyTarget - m_Previous) * VqEase(ease, m_Duration - m_Remaining,
                                                                               m_Duration, int32_t(easeIn), m_Exponent)
                            : m_KeyTarget;
        }
        // For 709 the keys describe a rate, which is added up over the steps: a rate of 3 with s =
        // 0.5 adds 1.5. For the others the eased number is the value itself.
        if (m_Type == 709)
            m_Value += m_Current * s;
        else
            m_Value = m_Current;
    }

    // The time kind sits at a different offset in each layout. Types 700, 704 and 712 have no such
    // word and use kind 0.
    int32_t TimeKind() const {
        switch (m_Type) {
            case 708:
            case 709:
            case 710:
                return I(m_P, kKeySourceTimeKind);
            case 711:
                return I(m_P, kRandomKeySourceTimeKind);
            case 701:
            case 702:
                return I(m_P, kSourceTimeKind);
            case 703:
                return I(m_P, kSineSourceTimeKind);
            case 705:
            case 706:
                return I(m_P, kRandomSourceTimeKind);
            case 707:
                return I(m_P, kRandomSineSourceTimeKind);
            default:
                return 0;
        }
    }
    // The -1 for types that draw nothing can match no mode, so their redraw test in Update stays
    // false.
    int32_t RandomMode() const {
        switch (m_Type) {
            case 704:
            case 705:
            case 706:
                return I(m_P, kRandomSourceMode);
            case 707:
                return I(m_P, kRandomSineSourceMode);
            case 711:
                return I(m_P, kRandomKeySourceMode);
            default:
                return -1;
        }
    }
    // Same rule as Draw of the transforms: table index from emit index and a time for modes 0 and
    // 1, scnRandomFraction for 2 and 3, else 0.
    float DrawOne(int32_t k, float lo, float hi) const {
        const int32_t mode = RandomMode();
        int32_t n = 0;
        if (mode == 0)
            n = m_Output->emitIndex + VqTruncate(GetLocalTime());
        else if (mode == 1)
            n = m_Output->emitIndex + int32_t(m_Owner->time);
        if (mode == 0 || mode == 1) return lo + VqTableRandom(uint32_t(n + k)) * (hi - lo);
        if (mode == 2 || mode == 3) return lo + scnRandomFraction(hi - lo);
        return 0.0f;
    }
    // The first draw from the range of 704 to 706.
    float DrawRange() const { return DrawOne(0, F(m_P, kRandomSourceRange), F(m_P, kRandomSourceRange + 4)); }
    // The draw numbers 0 to 3 follow the block's order, with the second bound before the first. In
    // the table modes they decide which entry each value gets, so renumbering them would change
    // existing effects.
    void DrawSine() {
        auto draw = [&](int32_t k, uint32_t at) { return DrawOne(k, F(m_P, at), F(m_P, at + 4)); };
        const float cycles = draw(0, kRandomSineSourcePeriod);
        const float second = draw(1, kRandomSineSourceSecond);
        const float first = draw(2, kRandomSineSourceFirst);
        m_Phase = draw(3, kRandomSineSourcePhase);
        m_Frequency = Frequency(cycles);
        m_Centre = (first + second) * 0.5f;
        m_Half = scnFabs(first - second) * 0.5f;
    }

    uint32_t m_Type;
    const uint8_t* m_P = nullptr;
    // Borrowed pointer into the module chain, found in Begin; null until then, which Apply checks.
    VqModule* m_Target = nullptr;
    float m_Value = 0.0f;
    float m_Rate = 0.0f, m_Pending = 0.0f;
    float m_Frequency = 0.0f, m_Centre = 0.0f, m_Half = 0.0f, m_Phase = 0.0f;
    uint32_t m_TargetCount = 0;
    int32_t m_Ids[kMaxTargets] = {};
    const uint8_t** m_Keys = nullptr;
    uint32_t m_KeyCount = 0, m_Key = 0;
    float m_Previous = 0.0f, m_KeyTarget = 0.0f, m_Current = 0.0f, m_Duration = 0.0f, m_Exponent = 1.0f;
    // Time left in the current key, and time the next KeyStep has to use up: all of t after Begin,
    // afterwards the length of the previous step.
    float m_Remaining = 0.0f, m_Consume = 0.0f;
    VqSpline* m_Spline = nullptr;
};

// ---------------------------------------------------------------------------
// UV modules

class VqUvScroll : public VqModule {
public:
    // One class serves both scroll types. The flag selects the block layout, so each offset used
    // later has to be chosen by it as well.
    VqUvScroll(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool sine) : VqModule(c, o, out), m_Sine(sine) {
        m_P = GetParams(sine ? kSineScrollBlockSize : kScrollBlockSize);
        if (m_P == nullptr) SetFlag(kFailed);
    }
    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        if (m_Sine) {
            m_Frequency = Frequency(F(m_P, kSineScrollPeriod));
            for (int i = 0; i < 2; ++i) {
                const float a = F(m_P, kSineScrollBounds + i * 8), b = F(m_P, kSineScrollBounds + 4 + i * 8);
                m_Centre[i] = (a + b) * 0.5f;
                m_Half[i] = scnFabs(a - b) * 0.5f;
            }
        }
        SetFlag(kReady);
    }
    void Update(float*, float) override {
        if (HasFlag(kFailed)) return;
        const float t = GetTime(I(m_P, m_Sine ? kSineScrollTimeKind : kScrollTimeKind));
        if (m_Sine) {
            const float s = SineAt(m_Frequency, t, F(m_P, kSineScrollPhase));
            // Bounds 0.2 and 0.6 give centre 0.4 and half 0.2, so the coordinate swings between
            // them.
            for (int i = 0; i < 2; ++i) m_Uv[i] = m_Half[i] * s + m_Centre[i];
        } else {
            // Whole repeats of the texture are dropped: a speed of 0.3 at t = 5 gives 1.5, kept as
            // 0.5. Small numbers keep their precision however long the effect runs.
            for (int i = 0; i < 2; ++i) m_Uv[i] = scnFmod(F(m_P, kScrollSpeed + i * 4) * t, 1.0f);
        }
    }
    void AfterEnd(float*, float) override {
        if (!HoldsAfterEnd()) ClearFlag(kReady);
    }
    void Apply(float*, float) override {
        if (HasFlag(kFailed) || !HasFlag(kReady) || m_Output->node == nullptr) return;
        // The sine layout has no index word, so it addresses index 0.
        m_Output->node->ScrollUV(m_Sine ? 0 : I(m_P, kScrollIndex), m_Uv[0], m_Uv[1]);
    }

private:
    bool m_Sine;
    const uint8_t* m_P = nullptr;
    float m_Uv[2] = {};
    float m_Frequency = 0.0f, m_Centre[2] = {}, m_Half[2] = {};
};

// Passes on four numbers fed by parameter sources. They are sums since the last reset, and are
// handed to the node in Update, so the sources have to be applied earlier in the step.
class VqUvFed : public VqModule {
public:
    VqUvFed(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        m_P = GetParams(kFedBlockSize);
        if (m_P == nullptr) SetFlag(kFailed);
    }
    void AddParamOffset(int32_t index, float value) override {
        if (index >= 0 && index < 4) m_Fed[index] += value;
    }
    void ResetParamOffsets() override { m_Fed[0] = m_Fed[1] = m_Fed[2] = m_Fed[3] = 0.0f; }
    void Update(float*, float) override {
        if (HasFlag(kFailed) || m_Output->node == nullptr) return;
        const int32_t index = I(m_P, kFedIndex);
        // A rectangle uses all four fed values; an offset takes the first two and ignores the
        // others.
        if (U(m_P, kFedRect) != 0)
            m_Output->node->SetUVRect(index, m_Fed[0], m_Fed[1], m_Fed[2], m_Fed[3]);
        else
            m_Output->node->SetUVOffset(index, m_Fed[0], m_Fed[1]);
    }

private:
    const uint8_t* m_P = nullptr;
    float m_Fed[4] = {};
};

// Makes a texture slide with the viewing direction: the two angles of the line from the camera's
// target to its eye are each looked up in a table of rates, one for u and one for v.
class VqUvCamera : public VqModule {
public:
    static constexpr uint32_t kMaxSegments = 64;

    VqUvCamera(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        // Both tables are required and need at least one segment; a missing one disables the whole
        // module, not just its axis.
        m_P = GetParams(kCameraUvBlockSize);
        if (m_P == nullptr || !ReadList(m_Bank, U(m_P, kCameraUvU), kSegmentSize, m_U, &m_UCount, kMaxSegments) ||
            !ReadList(m_Bank, U(m_P, kCameraUvV), kSegmentSize, m_V, &m_VCount, kMaxSegments) || m_UCount == 0 ||
            m_VCount == 0)
            SetFlag(kFailed);
    }
    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        for (int i = 0; i < 3; ++i) m_Vector[i] = F(m_P, kCameraUvVector + i * 4);
        SetFlag(kReady);
    }
    void Update(float*, float) override {
        ScnCamera* camera = SceneCamera();
        if (HasFlag(kFailed) || camera == nullptr) return;
        float eye[4], target[4];
        camera->GetEye(eye);
        camera->GetTarget(target);
        int32_t angles[3];
        VqDirectionToAngles(angles, eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]);
        // Angle 1 drives u through the first table and angle 0 drives v through the second.
        m_Uv[0] = Lookup(m_U, m_UCount, Degrees(angles[1]));
        m_Uv[1] = Lookup(m_V, m_VCount, Degrees(angles[0]));
    }
    void AfterEnd(float*, float) override {
        if (!HoldsAfterEnd()) ClearFlag(kReady);
    }
    void Apply(float*, float) override {
        if (HasFlag(kFailed) || !HasFlag(kReady) || m_Output->node == nullptr) return;
        m_Output->node->ScrollUV(I(m_P, kCameraUvIndex), m_Uv[0], m_Uv[1]);
        scnDebugPrintf(1, 12, "U:%f V:%f", double(m_Uv[0]), double(m_Uv[1]));
    }

    // A full turn is 0x10000 units, so one unit is 360 / 65536 degrees. Angles over half a turn
    // are first made negative: 0xC000 becomes -0x4000, which is -90 degrees. One correction is
    // enough for inputs within a turn of zero.
    static float Degrees(int32_t a) {
        if (a > 0x8000) a -= 0x10000;
        if (a < -0x8000) a += 0x10000;
        return float(a) * 0.0054931640625f;
    }
    // The integral of the table's piecewise rate from 0 to |a|, signed and
    // wrapped into 0 to 1; 0 when no segment holds |a|.
    static float Lookup(const uint8_t* const* table, uint32_t count, float a) {
        // Segments 0 to 90 at 0.002 and 90 to 180 at 0.001 give 0.18 + 0.03 = 0.21 for 120
        // degrees. Segments passed on the way count in full, so the table has to be in rising
        // order from 0 without gaps for the sum to be the integral.
        const float h = scnFabs(a);
        float sum = 0.0f;
        bool found = false;
        for (uint32_t i = 0; i < count; ++i) {
            const float start = F(table[i], kSegmentStart), end = F(table[i], kSegmentEnd);
            const float rate = F(table[i], kSegmentRate);
            if (start <= h && h <= end) {
                sum += (h - start) * rate;
                found = true;
                break;
            }
            sum += (end - start) * rate;
        }
        if (!found) return 0.0f;
        // The table covers positive angles; a negative one mirrors the result. One unit is then
        // added or taken once: -0.21 becomes 0.79, and 1.3 becomes 0.3.
        if (a < 0.0f) sum = -sum;
        if (sum < 0.0f)
            sum += 1.0f;
        else if (sum > 1.0f)
            sum -= 1.0f;
        return sum;
    }

private:
    const uint8_t* m_P = nullptr;
    const uint8_t* m_U[kMaxSegments];
    const uint8_t* m_V[kMaxSegments];
    uint32_t m_UCount = 0, m_VCount = 0;
    float m_Uv[2] = {};
    float m_Vector[4] = {};
};

// Moves the matrix along a spline through keyed positions. The constructor collects the keys,
// Begin builds the curve, Update samples it, and either Apply or Apply2 uses the sample, depending
// on the space.
class VqSplinePath : public VqModule {
public:
    static constexpr uint32_t kMaxKeys = 128;

    VqSplinePath(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        m_P = GetParams(kPathBlockSize);
        if (m_P == nullptr || !ReadList(m_Bank, U(m_P, kPathKeys), kPathKeySize, m_Keys, &m_Count, kMaxKeys) ||
            m_Count < 2) {
            SetFlag(kFailed);
            return;
        }
        // This block numbers its spaces differently from the transforms, so the code is translated
        // first: -1 becomes 0, 0 becomes 2, and the rest stay, including the second-pass spaces 5
        // and 6.
        const int32_t code = I(m_P, kPathSpace);
        m_Space = code == -1 ? 0 : code == 0 ? 2 : code == 1 ? 1 : code;
        if (m_Space == 5 || m_Space == 6) {
            m_State |= kSecondPass;
            // Bit 0 of m_Word means second pass in this class, while random transforms use that
            // bit for the first step.
            m_Word |= 1;
        }
    }
    ~VqSplinePath() override { delete m_Spline; }
    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        VqSplineKey keys[kMaxKeys];
        float time = 0.0f;
        for (uint32_t i = 0; i < m_Count; ++i) {
            const uint8_t* k = m_Keys[i];
            // The duration is added before the key's time is set, the opposite of the spline
            // source: durations 5, 3, 4 give times 5, 8, 12. A key's duration is thus the time to
            // reach it.
            time += F(k, kPathKeyDuration);
            keys[i].Set(time, F(k, kPathKeyPosition), F(k, kPathKeyPosition + 4), F(k, kPathKeyPosition + 8),
                        F(k, kPathKeyShape), F(k, kPathKeyShape + 4), F(k, kPathKeyShape + 8), F(k, kPathKeyShape + 12),
                        F(k, kPathKeyShape + 16));
        }
        // Begin can run again on the same module, so a curve from an earlier run is freed first.
        delete m_Spline;
        m_Spline = new VqSpline();
        if (m_Spline == nullptr || m_Spline->SetKeys(keys, int32_t(m_Count)) == 0) {
            SetFlag(kFailed);
            return;
        }
        SetFlag(kReady);
    }
    void Update(float*, float) override {
        if (HasFlag(kFailed) || m_Spline == nullptr) return;
        m_Spline->Evaluate(&m_Value[0], &m_Value[1], &m_Value[2], GetTime(I(m_P, kPathTimeKind)));
    }
    void AfterEnd(float*, float) override {
        if (!HoldsAfterEnd()) ClearFlag(kReady);
    }
    void Apply(float* m, float) override {
        // With the second-pass bit set the move is left to Apply2; doing it here too would shift
        // the matrix twice.
        if (HasFlag(kFailed) || !HasFlag(kReady) || (m_Word & 1) != 0) return;
        ApplyTranslation(m, m_Space, m_Value);
    }
    void Apply2(float* m, float) override {
        if (HasFlag(kFailed) || !HasFlag(kReady)) return;
        ApplyTranslation2(m, m_Space, m_Value, U(m_P, kPathSecondPassParam));
    }

private:
    const uint8_t* m_P = nullptr;
    const uint8_t* m_Keys[kMaxKeys];
    uint32_t m_Count = 0;
    int32_t m_Space = 0;
    VqSpline* m_Spline = nullptr;
    float m_Value[3] = {};
};

// ---------------------------------------------------------------------------
// "MTCM", "MTRN"

class VqFaceCamera : public VqModule {
public:
    VqFaceCamera(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        // Raised before the block is checked, so the output carries this flag even if the module
        // fails.
        m_Output->flags |= VQ_OUT_REPEAT;
        m_P = GetParams(kFaceBlockSize);
        if (m_P == nullptr) SetFlag(kFailed);
    }
    // The billboard with a step of 0 on any matrix.
    virtual void UpdateMatrix(float* m) { Update(m, 0.0f); }
    // Turns the matrix towards the eye in Update. Style 0 swings the z axis freely onto the eye,
    // style 1 rebuilds the axes around the camera's up direction, and any other style turns about
    // one local axis. Position and eye direction are taken first, because the branches change the
    // matrix and the final shift needs the original values.
    void Update(float* m, float) override {
        ScnCamera* camera = SceneCamera();
        if (HasFlag(kFailed) || camera == nullptr) return;
        const int32_t style = I(m_P, kFaceStyle);
        float p[3] = {m[12], m[13], m[14]}, eye[4], d[3];
        camera->GetEye(eye);
        scnVecSub(d, eye, p);
        float inverse[16];
        if (style == 0) {
            // The direction is brought into the matrix's own frame, so the turn found there can be
            // multiplied on without discarding the rotation and scale already present.
            scnMatInverse(inverse, m);
            float l[3];
            scnMatTransformVector(l, inverse, d);
            scnVecNormalize(l, l);
            // Shortest arc from +z onto l.
            const float c[3] = {-l[1], l[0], 0.0f};
            const float k = l[2];
            // With k the cosine of the angle between z and l, s is twice the cosine of half that
            // angle: at 90 degrees k = 0 and s = 1.414. Dividing the cross product by s gives the
            // vector part of a unit quaternion, and s / 2 its scalar part.
            const float s = scnSqrt((k + 1.0f) * 2.0f);
            // When l points almost straight along -z, s nears 0 and the division would blow up.
            // The arc's axis is undefined there, so a half turn about y is used.
            if (s < 0.01f) {
                scnMatRotateY(m, 0x8000, m);
            } else {
                const float x = c[0] / s, y = c[1] / s, z = c[2] / s, w = s * 0.5f;
                float r[16];
                scnMatIdentity(r);
                // The quaternion is written out as a rotation matrix whose third axis is l itself:
                // r[8] is 2 * w * y, which is l[0], as z is 0.
                r[0] = 1.0f - 2.0f * (y * y + z * z);
                r[1] = 2.0f * (x * y + w * z);
                r[2] = 2.0f * (x * z - w * y);
                r[4] = 2.0f * (x * y - w * z);
                r[5] = 1.0f - 2.0f * (x * x + z * z);
                r[6] = 2.0f * (y * z + w * x);
                r[8] = 2.0f * (x * z + w * y);
                r[9] = 2.0f * (y * z - w * x);
                r[10] = 1.0f - 2.0f * (x * x + y * y);
                scnMatMultiply(m, m, r);
            }
        } else if (style == 1) {
            float view[16], turned[16], up[3], z[3], x[3];
            camera->CopyViewMatrix(view);
            // The view matrix's rotation is transposed, which inverts it, so axis 1 is the
            // camera's up direction in the world.
            scnMatTransposeRotation(turned, view);
            scnMatGetAxis(up, turned, 1);
            scnVecNormalize(up, up);
            scnVecNormalize(z, d);
            scnVecCross(x, up, z);
            scnVecNormalize(x, x);
            // All three axes are replaced by unit vectors, so rotation and scale held in the
            // matrix before are lost; the saved position is put back last.
            scnMatSetAxis(m, 0, x);
            scnMatSetAxis(m, 1, up);
            scnMatSetAxis(m, 2, z);
            scnMatSetTranslation(m, p);
        } else {
            scnMatInverse(inverse, m);
            float l[3];
            scnMatTransformVector(l, inverse, d);
            // The turn is measured in the local plane across the chosen axis. The factor is 65536
            // / (2 * pi), so a quarter turn gives 16384 units. The x case is negated because a
            // positive turn about x carries z towards -y.
            const int32_t axis = I(m_P, kFaceAxis);
            if (axis == 0)
                scnMatRotateX(m, VqTruncate(-scnAtan2(l[1], l[2]) * 10430.378f), m);
            else if (axis == 1)
                scnMatRotateY(m, VqTruncate(scnAtan2(l[0], l[2]) * 10430.378f), m);
            else
                scnMatRotateZ(m, VqTruncate(scnAtan2(l[1], l[0]) * 10430.378f), m);
        }
        // Moves the matrix towards the eye by this distance, measured from the saved position; a
        // negative value moves it away.
        const float distance = F(m_P, kFaceDistance);
        if (distance != 0.0f) {
            float n[3];
            scnVecNormalize(n, d);
            for (int i = 0; i < 3; ++i) m[12 + i] = p[i] + n[i] * distance;
        }
    }

private:
    const uint8_t* m_P = nullptr;
};

// Sets the leaf's step scale from the value fed under index 0. The setting would outlast the
// module, so the destructor clears it.
class VqLeafRate : public VqModule {
public:
    using VqModule::VqModule;
    ~VqLeafRate() override { ClearStepScale(); }
    void AddParamOffset(int32_t index, float value) override {
        if (index == 0) m_Fed += value;
    }
    void ResetParamOffsets() override { m_Fed = 0.0f; }
    void Update(float*, float) override {
        // A fed value of 0 is accepted. A negative one is ignored, which leaves the scale set
        // before in force.
        if (!HasFlag(kFailed) && m_Fed >= 0.0f) SetStepScale(m_Fed);
    }

private:
    float m_Fed = 0.0f;
};

}  // namespace

// Writes a creator and a type id function for one module. The expression refers to c, o and out by
// name, so the parameter names here are part of the macro's contract.
#define VQ_DEFINE(Name, id, expr)                                                                     \
    VqModule* VqCreate##Name(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) { return expr; } \
    uint32_t Vq##Name##TypeId() { return id; }
// The same id goes to the type function and to the constructor, which derives family, kind and
// block size from it, so the two cannot drift apart.
#define VQ_TRANSFORM(Name, id, tag) VQ_DEFINE(Name, id, (Make<VqTransformModule>(tag, c, o, out, uint32_t(id))))
// Tags are not unique: 302 and 303 share one, as do 701 and 703. The number is what tells the
// types apart.
VQ_TRANSFORM(Translation, 0, "MTNO")
VQ_TRANSFORM(TranslationRate, 1, "MTAD")
VQ_TRANSFORM(TranslationAccel, 2, "MTAX")
VQ_TRANSFORM(RandomTranslation, 3, "TRNO")
VQ_TRANSFORM(RandomTranslationRate, 4, "TRAD")
VQ_TRANSFORM(RandomTranslationAccel, 5, "TRAX")
VQ_TRANSFORM(TranslationSine, 6, "MTSI")
VQ_TRANSFORM(RandomTranslationSine, 7, "TRSI")
VQ_TRANSFORM(Rotation, 20, "MRNO")
VQ_TRANSFORM(RotationRate, 21, "MRAD")
VQ_TRANSFORM(RotationAccel, 22, "MRAX")
VQ_TRANSFORM(RandomRotation, 23, "RRNO")
VQ_TRANSFORM(RandomRotationRate, 24, "RRAD")
VQ_TRANSFORM(RandomRotationAccel, 25, "RRAX")
VQ_TRANSFORM(RotationSine, 26, "MRSI")
VQ_TRANSFORM(RandomRotationSine, 27, "RRSI")
VQ_TRANSFORM(Scale, 40, "MSNO")
VQ_TRANSFORM(ScaleRate, 41, "MSAD")
VQ_TRANSFORM(RandomScale, 43, "SRNO")
VQ_TRANSFORM(RandomScaleRate, 44, "SRAD")
VQ_TRANSFORM(RandomScaleAccel, 45, "SRAX")
VQ_TRANSFORM(ScaleSine, 46, "MSSI")
VQ_TRANSFORM(RandomScaleSine, 47, "SRSI")
VQ_DEFINE(RotationReset, 31, (Make<VqRotationReset>("MRER", c, o, out)))
VQ_DEFINE(WrapBox, 810001, (Make<VqWrapBox>("TRSR", c, o, out)))
VQ_DEFINE(FieldOfView, 550, (Make<VqFieldOfView>("MSCP", c, o, out)))
VQ_DEFINE(UvScroll, 301, (Make<VqUvScroll>("MUVN", c, o, out, false)))
VQ_DEFINE(UvSineScroll, 302, (Make<VqUvScroll>("MUVS", c, o, out, true)))
VQ_DEFINE(UvFed, 303, (Make<VqUvFed>("MUVS", c, o, out)))
VQ_DEFINE(FaceCamera, 150, (Make<VqFaceCamera>("MTCM", c, o, out)))
VQ_DEFINE(LeafRate, 650, (Make<VqLeafRate>("MTRN", c, o, out)))
#define VQ_SOURCE(Name, id, tag) VQ_DEFINE(Name, id, (Make<VqParamSource>(tag, c, o, out, uint32_t(id))))
VQ_DEFINE(UvCamera, 300, (Make<VqUvCamera>("UVCD", c, o, out)))
VQ_DEFINE(SplinePath, 9, (Make<VqSplinePath>("MTSP", c, o, out)))
VQ_SOURCE(SourceConstant, 700, "SPNR")
VQ_SOURCE(SourceRate, 701, "SPAD")
VQ_SOURCE(SourceAccel, 702, "SPAC")
VQ_SOURCE(SourceSine, 703, "SPAD")
VQ_SOURCE(RandomSource, 704, "SRNR")
VQ_SOURCE(RandomSourceRate, 705, "SRAD")
VQ_SOURCE(RandomSourceAccel, 706, "SRAC")
VQ_SOURCE(RandomSourceSine, 707, "SRSI")
VQ_SOURCE(SourceKeys, 708, "SPGL")
VQ_SOURCE(SourceRateKeys, 709, "SPAG")
VQ_SOURCE(SourceSpline, 710, "SPSP")
VQ_SOURCE(RandomSourceKeys, 711, "SPRG")
VQ_SOURCE(SourceSpread, 712, "SPES")
#undef VQ_SOURCE
#undef VQ_TRANSFORM
#undef VQ_DEFINE

namespace {
// Builds a table row by pasting the name into the two function names, so a misspelt name fails to
// build. Id and tag are typed again here and must match the definition.
#define ROW(Name, id, tag) \
    { id, tag, VqCreate##Name, Vq##Name##TypeId }
// Order has no meaning, as lookups scan the whole table, but each id may appear once: a second row
// with the same id would not be reached. A new module needs its row here to be found by type.
const VqModuleClass kClasses[] = {
    ROW(Translation, 0, "MTNO"),
    ROW(TranslationRate, 1, "MTAD"),
    ROW(TranslationAccel, 2, "MTAX"),
    ROW(RandomTranslation, 3, "TRNO"),
    ROW(RandomTranslationRate, 4, "TRAD"),
    ROW(RandomTranslationAccel, 5, "TRAX"),
    ROW(TranslationSine, 6, "MTSI"),
    ROW(RandomTranslationSine, 7, "TRSI"),
    ROW(Rotation, 20, "MRNO"),
    ROW(RotationRate, 21, "MRAD"),
    ROW(RotationAccel, 22, "MRAX"),
    ROW(RandomRotation, 23, "RRNO"),
    ROW(RandomRotationRate, 24, "RRAD"),
    ROW(RandomRotationAccel, 25, "RRAX"),
    ROW(RotationSine, 26, "MRSI"),
    ROW(RandomRotationSine, 27, "RRSI"),
    ROW(RotationReset, 31, "MRER"),
    ROW(Scale, 40, "MSNO"),
    ROW(ScaleRate, 41, "MSAD"),
    ROW(RandomScale, 43, "SRNO"),
    ROW(RandomScaleRate, 44, "SRAD"),
    ROW(RandomScaleAccel, 45, "SRAX"),
    ROW(ScaleSine, 46, "MSSI"),
    ROW(RandomScaleSine, 47, "SRSI"),
    ROW(FaceCamera, 150, "MTCM"),
    ROW(UvScroll, 301, "MUVN"),
    ROW(UvSineScroll, 302, "MUVS"),
    ROW(UvFed, 303, "MUVS"),
    ROW(FieldOfView, 550, "MSCP"),
    ROW(LeafRate, 650, "MTRN"),
    ROW(SourceConstant, 700, "SPNR"),
    ROW(SourceRate, 701, "SPAD"),
    ROW(SourceAccel, 702, "SPAC"),
    ROW(SourceSine, 703, "SPAD"),
    ROW(RandomSource, 704, "SRNR"),
    ROW(RandomSourceRate, 705, "SRAD"),
    ROW(RandomSourceAccel, 706, "SRAC"),
    ROW(RandomSourceSine, 707, "SRSI"),
    ROW(SourceKeys, 708, "SPGL"),
    ROW(SourceRateKeys, 709, "SPAG"),
    ROW(SourceSpline, 710, "SPSP"),
    ROW(RandomSourceKeys, 711, "SPRG"),
    ROW(SourceSpread, 712, "SPES"),
    ROW(Strip, 600, "MTHU"),
    ROW(UvCamera, 300, "UVCD"),
    ROW(SplinePath, 9, "MTSP"),
    ROW(WrapBox, 810001, "TRSR"),
    ROW(TranslationKeys, 8, "MTGO"),
    ROW(TranslationRateKeys, 10, "MTAG"),
    ROW(RandomTranslationKeys, 11, "MTGO"),
    ROW(RotationKeys, 28, "MRGO"),
    ROW(RandomRotationKeys, 29, "MRGO"),
    ROW(RotationRateKeys, 30, "MSAG"),
    ROW(ScaleKeys, 48, "MSGO"),
    ROW(RandomScaleKeys, 49, "MSGO"),
    ROW(ScaleRateKeys, 50, "MSAG"),
    ROW(TextureFlipBook, 250, "MTSA"),
    ROW(CellFlipBook, 251, "MTPA"),
    ROW(TextureRange, 253, "MTAE"),
    ROW(CellRange, 254, "MTPE"),
    ROW(ResourceFlipBook, 255, "MTLA"),
    ROW(TextureSelect, 256, "MTXS"),
};
#undef ROW
}  // namespace

// Returns a pointer into the static table, valid for the whole run and not to be freed. An unknown
// type gives null, which the caller has to check.
const VqModuleClass* VqFindTransformClass(uint32_t type) {
    for (const VqModuleClass& c : kClasses)
        if (c.type == type) return &c;
    return nullptr;
}

const VqModuleClass* VqTransformClasses(size_t* count) {
    *count = sizeof(kClasses) / sizeof(kClasses[0]);
    // The row count goes through the pointer, which must not be null, and follows the array's
    // size, so adding a row needs no change here.
    return kClasses;
}
