// Keyed transforms: positional ("GO") and rate ("AG") key sequences for
// translation, rotation and scale, fixed and random.
#include <cstring>

#include "effect/vq_data_bank.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_modules_util.h"
#include "effect/vq_param_list.h"
#include "effect/vq_util.h"
#include "graphics/scn_node.h"
#include "graphics/scn_util.h"

namespace {

using namespace vqmod;
using vqparam::F;
using vqparam::I;
using vqparam::U;

// Offsets in the blocks: the key list first, then the fixed sequence's time
// kind, or the random one's draw kind, time kind and (49 only) uniform flag.
enum : uint32_t {
    kKeys = 0x00,
    kFixedTimeKind = 0x04,
    kFixedBlockSize = 0x08,
    kRandomKind = 0x04,
    kRandomTimeKind = 0x08,
    kRandomBlockSize = 0x0C,
    kRandomUniform = 0x0C,
    kUniformBlockSize = 0x10,

    // Offsets in a fixed key; the bone fields (8 only) come before the
    // continue and jump words.
    kFixedValue = 0x00,
    kFixedEase = 0x0C,
    kFixedDuration = 0x10,
    kFixedExponent = 0x14,
    kFixedEaseIn = 0x18,
    kFixedBoneMode = 0x1C,
    kFixedBone = 0x20,
    kFixedTail = 0x1C,
    kFixedBoneTail = 0x24,

    // Offsets in a random key: ranges (minimum, maximum) in place of values.
    kRandomValue = 0x00,
    kRandomEase = 0x18,
    kRandomDuration = 0x1C,
    kRandomExponent = 0x24,
    kRandomEaseIn = 0x2C,
    kRandomBoneMode = 0x30,
    kRandomBone = 0x34,
    kRandomTail = 0x30,
    kRandomBoneTail = 0x38,
};

// One class plays all nine key modules; the type id picks the family, the record layout and the
// way of stepping. Update turns time into m_Value, and Apply puts m_Value into the matrix, so
// Apply shows what the last Update left. Positional types blend between key values, while rate
// types blend between speeds and sum them up.
class VqKeyedTransform : public VqModule {
public:
    static constexpr uint32_t kMaxKeys = 256;
    enum Family { kTranslation, kRotation, kScale };

    // Common form of both record layouts. A fixed key is stored with equal low and high ends, so
    // later code needs no second key type.
    struct Key {
        float lo[3], hi[3];
        int32_t ease;
        float durLo, durHi, expLo, expHi;
        uint32_t easeIn;
        int32_t mode, bone;
        uint32_t cont;
        int32_t jump;
    };

    VqKeyedTransform(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, uint32_t type) : VqModule(c, o, out) {
        // For example, 29 is at least 20 but below 40, so it is a rotation, and it is also in the
        // random set.
        m_Family = type >= 40 ? kScale : type >= 20 ? kRotation : kTranslation;
        m_Rate = type == 10 || type == 30 || type == 50;
        m_Random = type == 11 || type == 29 || type == 49;
        // The first Load copies these into the start of the segment, so the first key is
        // approached from a scale of 1 and not from 0.
        if (m_Family == kScale) {
            for (int i = 0; i < 3; ++i) m_Current[i] = 1.0f;
            if (m_Rate)
                for (int i = 0; i < 3; ++i) m_CurRate[i] = 1.0f;
            if (!m_Rate)
                for (int i = 0; i < 3; ++i) m_Value[i] = 1.0f;
        }
        const uint8_t* p = GetParams(type == 49 ? kUniformBlockSize : m_Random ? kRandomBlockSize : kFixedBlockSize);
        // The tail is where the continue and jump words begin, and it depends on the bone fields.
        // A fixed key is 0x1C + 8 = 36 bytes, or 0x24 + 8 = 44 with them.
        const size_t tail =
            m_Random ? (type == 11 ? kRandomBoneTail : kRandomTail) : (type == 8 ? kFixedBoneTail : kFixedTail);
        const size_t keySize = tail + 8;
        const uint8_t* records[kMaxKeys];
        // An empty list is an error too, since m_Keys[m_Index] is read without a further check.
        if (p == nullptr || !ReadList(m_Bank, U(p, kKeys), keySize, records, &m_Count, kMaxKeys) || m_Count == 0) {
            SetFlag(VQ_FLAG_ERROR);
            return;
        }
        m_Keys = static_cast<Key*>(VqHeapAlloc(sizeof(Key) * m_Count));
        if (m_Keys == nullptr) {
            SetFlag(VQ_FLAG_ERROR);
            return;
        }
        if (m_Random) {
            m_RandomMode = I(p, kRandomKind);
            m_TimeKind = I(p, kRandomTimeKind);
            m_Uniform = type == 49 && U(p, kRandomUniform) != 0;
        } else {
            m_TimeKind = I(p, kFixedTimeKind);
        }
        for (uint32_t i = 0; i < m_Count; ++i) {
            const uint8_t* r = records[i];
            Key& k = m_Keys[i];
            // Types without bone fields keep mode 0, which makes a translation relative to the
            // incoming matrix.
            k.mode = 0;
            k.bone = -1;
            if (m_Random) {
                for (int a = 0; a < 3; ++a) {
                    k.lo[a] = F(r, kRandomValue + a * 8);
                    k.hi[a] = F(r, kRandomValue + a * 8 + 4);
                }
                k.ease = I(r, kRandomEase);
                k.durLo = F(r, kRandomDuration);
                k.durHi = F(r, kRandomDuration + 4);
                k.expLo = F(r, kRandomExponent);
                k.expHi = F(r, kRandomExponent + 4);
                k.easeIn = U(r, kRandomEaseIn);
                if (type == 11) {
                    k.mode = I(r, kRandomBoneMode);
                    k.bone = I(r, kRandomBone);
                }
            } else {
                for (int a = 0; a < 3; ++a) k.lo[a] = k.hi[a] = F(r, kFixedValue + a * 4);
                k.ease = I(r, kFixedEase);
                k.durLo = k.durHi = F(r, kFixedDuration);
                k.expLo = k.expHi = F(r, kFixedExponent);
                k.easeIn = U(r, kFixedEaseIn);
                if (type == 8) {
                    k.mode = I(r, kFixedBoneMode);
                    k.bone = I(r, kFixedBone);
                }
            }
            // With cont at 0 the sequence stays on this key; jump is the key that event kind 0
            // goes to.
            k.cont = U(r, tail);
            k.jump = I(r, tail + 4);
        }
        // Has to come last: it reads the keys, the random mode and the uniform flag set above.
        Load(0);
    }
    ~VqKeyedTransform() override { VqHeapFree(m_Keys); }

    // The start time may lie well inside the sequence. The first Update uses it up key by key,
    // since key 0 is already loaded.
    void Begin(float*, float) override {
        if (HasFlag(VQ_FLAG_ERROR)) return;
        m_T = GetTime(m_TimeKind);
        SetFlag(kReady);
    }

    void Update(float* m, float s) override {
        if (HasFlag(VQ_FLAG_ERROR)) return;
        if (m_Rate)
            RateStep(s);
        else
            PositionStep(m, s);
    }

    // Without kReady, Apply leaves the matrix alone.
    void AfterEnd(float*, float) override {
        if (!HoldsAfterEnd()) ClearFlag(kReady);
    }

    void Apply(float* m, float) override {
        if (HasFlag(VQ_FLAG_ERROR) || !HasFlag(kReady)) return;
        if (m_Family == kRotation) {
            const int32_t angles[3] = {int32_t(m_Value[0]), int32_t(m_Value[1]), int32_t(m_Value[2])};
            scnMatRotateXYZ(m, angles, m);
        } else if (m_Family == kScale) {
            scnMatScale(m, m_Value, m);
        } else if (m_Rate || m_Keys[m_Index].mode == 0) {
            // A local key moves within the matrix's own axes.
            scnMatTranslate(m, m_Value, m);
        } else {
            // For the other modes Target has already worked out the final position, so it replaces
            // the translation instead of adding to it.
            scnMatSetTranslation(m, m_Value);
        }
    }

    // Kind 0 follows the current key's jump and kind 1 goes to the given index. A target outside
    // the list, such as -1, is ignored.
    void OnEvent(int32_t kind, int32_t index) override {
        if (m_Keys == nullptr) return;
        int32_t target;
        if (kind == 0)
            target = m_Keys[m_Index].jump;
        else if (kind == 1)
            target = index;
        else
            return;
        if (target < 0 || uint32_t(target) >= m_Count) return;
        // Load starts the new segment from these arrays. Putting the present value there makes the
        // jump blend from where the object is now, not from the target it had not yet reached.
        if (m_Rate)
            std::memcpy(m_CurRate, m_Applied, sizeof m_CurRate);
        else
            std::memcpy(m_Current, m_Value, sizeof m_Current);
        Load(target);
    }

private:
    float Units3(float v) const { return m_Family == kRotation ? float(Units(v)) : v; }

    // Index base for DrawRandom. In mode 0, an emitIndex of 5 at a local time of 12.7 gives 5 + 12
    // = 17. Modes above 1 do not depend on time or index.
    int32_t Base() const {
        if (m_RandomMode == 0) return m_Output->emitIndex + VqTruncate(GetLocalTime());
        if (m_RandomMode == 1) return m_Output->emitIndex + int32_t(m_Owner->time);
        return 0;
    }

    // Point and exponent of the current key (indices n + 1 to n + 4).
    void DrawPoint(int32_t n) {
        const Key& k = m_Keys[m_Index];
        for (int a = 0; a < 3; ++a) {
            // A uniform draw uses the first axis's range and the same index for all three axes.
            const int src = m_Uniform ? 0 : a;
            m_Current[a] = Units3(DrawRandom(m_RandomMode, n, m_Uniform ? 1 : 1 + a, k.lo[src], k.hi[src]));
        }
        m_DrawnExp = DrawRandom(m_RandomMode, n, 4, k.expLo, k.expHi);
    }

    // Loads key i; true when its duration is not 0.
    bool Load(int32_t i) {
        // The old target becomes the new start, so this copy must come before the target is
        // overwritten below.
        if (m_Rate)
            std::memcpy(m_PrevRate, m_CurRate, sizeof m_PrevRate);
        else
            std::memcpy(m_Start, m_Current, sizeof m_Start);
        // Needs the outgoing key, so it comes before m_Index changes. The first load has no
        // outgoing key and keeps the default.
        if (m_Family == kTranslation && !m_Rate && m_Loaded) m_PrevLocal = m_Keys[m_Index].mode == 0;
        m_Index = i;
        m_Loaded = true;
        const Key& k = m_Keys[i];
        float duration = k.durLo;
        if (m_Random) {
            const int32_t n = Base();
            // Index 0 draws the duration, which leaves 1 to 4 to DrawPoint.
            duration = m_DrawnDur = DrawRandom(m_RandomMode, n, 0, k.durLo, k.durHi);
            DrawPoint(n);
        } else {
            float* to = m_Rate ? m_CurRate : m_Current;
            for (int a = 0; a < 3; ++a) to[a] = Units3(k.lo[a]);
            m_DrawnDur = k.durLo;
            m_DrawnExp = k.expLo;
        }
        m_Remaining = duration;
        // Such a key has nothing to blend over, so its value takes effect at once. A random key is
        // judged by the upper end of its range.
        const bool zero = m_Random ? k.durHi == 0.0f : duration == 0.0f;
        if (zero) {
            if (m_Rate)
                std::memcpy(m_Applied, m_CurRate, sizeof m_Applied);
            else
                std::memcpy(m_Value, m_Current, sizeof m_Value);
        }
        return duration != 0.0f;
    }

    // The key's target for translation keys by their mode.
    void Target(float* out, const float* m, const float* p) {
        const Key& k = m_Keys[m_Index];
        for (int a = 0; a < 3; ++a) out[a] = p[a];
        if (m_Family != kTranslation) return;
        // Only the matrix's translation is added, not its rotation: a translation of (10, 0, 0)
        // and a point (1, 2, 3) give (11, 2, 3).
        if (k.mode == 2) {
            for (int a = 0; a < 3; ++a) out[a] = m[12 + a] + p[a];
        } else if (k.mode == -1 && m_Owner->attach != nullptr) {
            // Without the bone on the node the point stays as it is.
            const VqNodeRecord* node = m_Bank->GetNode();
            // The bone is looked up from the context's matrix for attach kind 1, and otherwise
            // from the matrix passed to Update.
            const float* base = node != nullptr && node->attachKind == 1 ? m_Context->matrix : m;
            float bone[16];
            if (m_Owner->attach->GetNodeWorldMatrix(bone, base, k.bone) != 0) scnMatTransformPoint(out, bone, p);
        }
    }

    void PositionStep(float* m, float s) {
        const uint32_t start = uint32_t(m_Index);
        bool progress = false;
        // Mode 3 draws a fresh target on each step, with the previous target as the start. Bit 0
        // of m_Word skips this on the first step, whose point Load has drawn, and a step of 0
        // draws nothing.
        if (m_Random && m_RandomMode == 3 && s != 0.0f && (m_Word & 1) != 0) {
            std::memcpy(m_Start, m_Current, sizeof m_Start);
            DrawPoint(0);
            if (m_Keys[m_Index].durHi == 0.0f) std::memcpy(m_Value, m_Current, sizeof m_Value);
        }
        m_Word |= 1;
        uint32_t advances = 0;
        // Uses up whole keys until the time left falls inside one. With a time of 25 and keys of
        // length 10, two are passed and the third is entered with 5 left.
        while (m_T >= m_Remaining) {
            if (++advances > kMaxAdvances) {
                SetFlag(VQ_FLAG_ERROR);
                return;
            }
            // The last key keeps m_T and m_Remaining as they are, so each later step returns here
            // and the target is worked out again from the current matrix.
            if (m_Keys[m_Index].cont == 0) {
                Target(m_Value, m, m_Current);
                if (m_Family == kRotation)
                    for (float& v : m_Value) v = float(int32_t(v));
                return;
            }
            m_T -= m_Remaining;
            const int32_t next = uint32_t(m_Index) + 1 >= m_Count ? 0 : m_Index + 1;
            // Load must stand on the left of the ||, or it would be skipped once progress is true.
            progress = Load(next) || progress;
            // Back at the first key without any duration on the way means the loop could go round
            // without using time.
            if (uint32_t(m_Index) == start && !progress) {
                SetFlag(VQ_FLAG_ERROR);
                return;
            }
        }
        m_Remaining -= m_T;
        // This step's time is spent by the next call; the current one used what was stored before.
        m_T = s;
        float from[3], to[3];
        std::memcpy(from, m_Start, sizeof from);
        Target(to, m, m_Current);
        if (m_Family == kTranslation) {
            // Start and target must be in the same space before they are blended. When a world key
            // is followed by a local one, the start goes through the inverse matrix, and in the
            // opposite case through the matrix. m_Start itself is not changed, so this is repeated
            // with each step's matrix.
            const bool local = m_Keys[m_Index].mode == 0;
            float inverse[16];
            if (local && !m_PrevLocal) {
                scnMatInverse(inverse, m);
                scnMatTransformPoint(from, inverse, m_Start);
            } else if (!local && m_PrevLocal) {
                scnMatTransformPoint(from, m, m_Start);
            }
        }
        const Key& k = m_Keys[m_Index];
        const float d = m_DrawnDur;
        if (d != 0.0f) {
            // VqEase gets the time spent in the key, which is its duration less what remains, and
            // returns the share of the target.
            const float u = VqEase(k.ease, d - m_Remaining, d, int32_t(k.easeIn), m_DrawnExp);
            for (int a = 0; a < 3; ++a) m_Value[a] = from[a] * (1.0f - u) + to[a] * u;
            if (m_Family == kRotation)
                for (float& v : m_Value) v = float(int32_t(v));
        } else {
            std::memcpy(m_Value, to, sizeof m_Value);
        }
    }

    // Works out the rate for this step, then adds rate times step to m_Value, so the value depends
    // on all the steps before it.
    void RateStep(float s) {
        const int32_t start = m_Index;
        bool hold = false;
        uint32_t advances = 0;
        while (m_T >= m_Remaining) {
            if (++advances > kMaxAdvances) {
                SetFlag(VQ_FLAG_ERROR);
                return;
            }
            if (m_Keys[m_Index].cont == 0) {
                // A held key applies its full rate and skips the timing below, but the value goes
                // on changing by that rate.
                std::memcpy(m_Applied, m_CurRate, sizeof m_Applied);
                hold = true;
                break;
            }
            m_T -= m_Remaining;
            const int32_t next = uint32_t(m_Index) + 1 >= m_Count ? 0 : m_Index + 1;
            // A single step may not come round to the key it began on, so a one-key list that
            // continues ends here.
            if (next == start) {
                SetFlag(VQ_FLAG_ERROR);
                return;
            }
            Load(next);
        }
        if (!hold) {
            m_Remaining -= m_T;
            m_T = 1.0f;
            const Key& k = m_Keys[m_Index];
            const float d = k.durLo;
            if (d != 0.0f) {
                const float u = VqEase(k.ease, d - m_Remaining, d, int32_t(k.easeIn), k.expLo);
                for (int a = 0; a < 3; ++a) m_Applied[a] = m_PrevRate[a] * (1.0f - u) + m_CurRate[a] * u;
            } else {
                std::memcpy(m_Applied, m_CurRate, sizeof m_Applied);
            }
        }
        for (int a = 0; a < 3; ++a) {
            // The sum is made in unsigned integers because signed overflow is undefined. The other
            // families add plainly: a rate of 2 over a step of 0.5 adds 1.
            if (m_Family == kRotation)
                // Angle units wrap at 32 bits, whatever the data.
                m_Value[a] = float(int32_t(uint32_t(VqTruncate(m_Value[a])) + uint32_t(Units(m_Applied[a] * s))));
            else
                m_Value[a] += m_Applied[a] * s;
        }
    }

    Family m_Family = kTranslation;
    bool m_Rate = false, m_Random = false, m_Uniform = false, m_PrevLocal = true, m_Loaded = false;
    int32_t m_RandomMode = 0, m_TimeKind = 0;
    Key* m_Keys = nullptr;
    uint32_t m_Count = 0;
    int32_t m_Index = 0;
    // A segment runs from m_Start to m_Current, and m_Value is the point reached on it.
    float m_Value[3] = {}, m_Start[3] = {}, m_Current[3] = {};
    // The same for rates: m_PrevRate to m_CurRate, with m_Applied as the blend in use.
    float m_Applied[3] = {}, m_PrevRate[3] = {}, m_CurRate[3] = {};
    // m_Remaining is what is left of the current key, and m_T is time not yet spent on keys.
    float m_Remaining = 0.0f, m_T = 0.0f, m_DrawnDur = 0.0f, m_DrawnExp = 0.0f;
};

}  // namespace

// The id is both the reported type and the constructor argument that selects the record layout, so
// the two cannot drift apart.
#define VQ_KEYED(Name, id, tag)                                                        \
    VqModule* VqCreate##Name(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) { \
        return Make<VqKeyedTransform>(tag, c, o, out, uint32_t(id));                   \
    }                                                                                  \
    uint32_t Vq##Name##TypeId() { return id; }
VQ_KEYED(TranslationKeys, 8, "MTGO")
VQ_KEYED(TranslationRateKeys, 10, "MTAG")
VQ_KEYED(RandomTranslationKeys, 11, "MTGO")
VQ_KEYED(RotationKeys, 28, "MRGO")
VQ_KEYED(RandomRotationKeys, 29, "MRGO")
VQ_KEYED(RotationRateKeys, 30, "MSAG")
VQ_KEYED(ScaleKeys, 48, "MSGO")
VQ_KEYED(RandomScaleKeys, 49, "MSGO")
VQ_KEYED(ScaleRateKeys, 50, "MSAG")
#undef VQ_KEYED
