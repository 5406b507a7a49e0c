/*
 * Implements three effect modules: a pooled particle system drawn as billboards, a scene light
 * written into a free slot on each update, and a four-corner quad with moving corners, changing
 * colours and a scrolling texture. Their constructors check the parameter block and set a failure
 * flag, which turns the later update calls into early returns. The two drawing modules allocate in
 * Begin, advance state in Update and pass a draw command to a primitive node in Update2. Particles
 * are emitted and recycled in Update but aged, moved and marked dead in Update2, so the step
 * length travels between the two in m_LastStep.
 */
#include "effect/vq_modules_basic.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "effect/vq_data_bank.h"
#include "effect/vq_param_list.h"
#include "effect/vq_util.h"
#include "framework/ko_ptr32.h"
#include "scene/scn_holder.h"
#include "graphics/scn_scene.h"
#include "scene/scn_spline.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

constexpr uint16_t kFailed = VQ_FLAG_ERROR;
// Limits of the particle system's counts: the pool and the particles one
// step may ask for. Data past them is refused rather than run for minutes.
constexpr int32_t kMaxParticles = 65536;
// The limit applies to columns and rows separately. The largest sheet is 4096 * 4096 = 16777216
// cells, so the product and the sums made with it in StartCell stay within 32 bits.
constexpr int32_t kMaxCells = 4096;

// Offsets in the particle system's block (216 bytes).
enum : uint32_t {
    // Selects the path on which one step's particles are spread: 0 a line through 2 recorded
    // points, 1 a quadratic curve through 3, 2 a spline through 5.
    kTrailMode = 0,
    kEmissionStart = 4,
    kMinPerStep = 8,
    kMaxPerStep = 12,
    kKeepPoint = 16,
    // Three floats, x, y, z at 20, 24 and 28.
    kOffset = 20,
    kMinWidth = 32,
    kMaxWidth = 36,
    kMinHeight = 40,
    kMaxHeight = 44,
    kKeepAspect = 48,
    kSizeCurve = 52,
    kSizeKeys = 56,
    kSizeEnd = 60,
    kColorMode = 64,
    kPriority = 68,
    kMaxLive = 72,
    kStopMode = 76,
    // Read as an unsigned particle count in stop mode 1 and as a float clock time in stop mode 2.
    kStopValue = 80,
    kMinAngle = 84,
    kMaxAngle = 88,
    kAlign = 92,
    kDirectionMode = 96,
    // Three pairs of minimum and maximum, one per axis: x at 100 and 104, y at 108 and 112, z at
    // 116 and 120. The acceleration block at 132 has the same layout.
    kBoxVelocity = 100,
    kMinSpeed = 124,
    kMaxSpeed = 128,
    kAcceleration = 132,
    kDeathMode = 156,
    // A lifetime in death mode 0, a speed limit in death modes 1 and 2.
    kLifeOrLimit = 160,
    kColorKeys = 164,
    kColorLoop = 168,
    kCellAnimation = 172,
    kTextureIndex = 176,
    kSpriteWord = 180,
    kCellDuration = 184,
    kCellLoop = 188,
    kColumns = 192,
    kRows = 196,
    kFirstCell = 200,
    kLastCell = 204,
    kCellOrder = 208,
    kRandomStartCell = 212,
    kParticleBlockSize = 216,
};

// Offsets in the scene light's block.
enum : uint32_t {
    kLightUseNodeColor = 0x04,
    // Three floats at 0x08, 0x0C and 0x10; there is no fourth component in the block.
    kLightColor = 0x08,
    kLightBlockSize = 0x14,
};

// Offsets in the corner quad's block.
enum : uint32_t {
    kQuadMode = 0x00,
    kQuadPriority = 0x08,
    kQuadScrollSpeed = 0x14,
    kQuadScrollFirst = 0x1C,
    kQuadScrollLast = 0x20,
    kQuadUV = 0x28,
    // Four list words, one per corner, from 0x38 to 0x44.
    kQuadCornerKeys = 0x38,
    kQuadUseNodeColor = 0x48,
    kQuadBlockSize = 0x4C,
};

using vqparam::InBlock;

// Reads a key list {u32 count, count pointer words to entries whose second
// word points to a key of keySize bytes}. false when any word leaves the
// data or there are more than max keys.
template <class K>
bool ReadKeyList(const VqDataBank* bank, uint32_t listWord, const K** keys, uint32_t* count, uint32_t max) {
    *count = 0;
    // A zero word means an empty list and counts as success, so callers must look at the count
    // before they use a key.
    if (listWord == 0) return true;
    const uint8_t* list = InBlock(bank, listWord, 4);
    if (!list) return false;
    uint32_t n;
    std::memcpy(&n, list, 4);
    // The count is limited before the table's size is worked out from it, and then the whole table
    // is checked at once: 3 entries need 4 + 3 * 4 = 16 bytes. The limit also protects the
    // caller's array, which has room for max pointers.
    if (n > max || !InBlock(bank, listWord, 4 + size_t(n) * 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t entryWord, keyWord;
        std::memcpy(&entryWord, list + 4 + i * 4, 4);
        const uint8_t* entry = InBlock(bank, entryWord, 8);
        if (!entry) return false;
        std::memcpy(&keyWord, entry + 4, 4);
        const uint8_t* key = InBlock(bank, keyWord, sizeof(K));
        if (!key) return false;
        // The pointer goes straight into the effect data, so the keys are valid only as long as
        // the bank's data stays in place. The count is written after the last entry has passed; on
        // failure it is still 0 even if some pointers were stored.
        keys[i] = reinterpret_cast<const K*>(key);
    }
    *count = n;
    return true;
}

// Linear between the two limits: a draw of 0.5 between 2 and 6 gives 4. A number is taken from the
// table even when both limits are equal, so changing the order or number of calls changes what
// later draws receive.
float DrawRange(float minimum, float maximum) { return minimum + VqTableRandomNext() * (maximum - minimum); }

// Red ends up in the top byte and alpha in the lowest: {1, 0, 0, 1} becomes 0xFF0000FF. The mask
// wraps instead of clamping, so 2.0 gives 510 & 0xFF = 254; components are expected in 0 to 1.
uint32_t PackColor(const float* c) {
    auto byte = [](float v) { return static_cast<uint32_t>(VqTruncate(v * 255.0f)) & 0xFFu; };
    return byte(c[0]) << 24 | byte(c[1]) << 16 | byte(c[2]) << 8 | byte(c[3]);
}

// The test comes before the cast because a negative count would turn into a huge unsigned one.
int32_t RandomInt(int32_t n) { return n >= 1 ? static_cast<int32_t>(scnRandomInt(static_cast<uint32_t>(n))) : 0; }

// Frames from first to last; spans of keys from bad data saturate at 32 bits.
int32_t FrameSpan(int32_t first, int32_t last) {
    // Subtracts in 64 bits because the 32-bit difference can overflow: from -2000000000 to
    // 2000000000 is 4000000000, returned as INT32_MAX. Callers test the sign of the result, which
    // a wrapped value would reverse.
    const int64_t span = int64_t(last) - first;
    return span > INT32_MAX ? INT32_MAX : span < INT32_MIN ? INT32_MIN : int32_t(span);
}

}  // namespace

// ---------------------------------------------------------------------------
// "MPBT"

VqModule* VqCreateParticleSystem(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqParticleSystem(c, o, out);
}
uint32_t VqParticleSystemTypeId() { return 105; }

// Only validates; memory is taken in Begin. A bad block sets the failure flag and the object still
// exists, so each later step has to test the flag before it reads parameters through m_P.
VqParticleSystem::VqParticleSystem(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output)
    : VqModule(context, owner, output) {
    WriteTag("MPBT");
    m_State |= kSecondPass;
    m_P = GetParams(kParticleBlockSize);
    if (!m_P) {
        scnPrintWarning("[Vqk][Err]MPBT: parameter block shorter than %u bytes\n", kParticleBlockSize);
        SetFlag(kFailed);
        return;
    }
    // A size curve runs between keys, so it needs at least two of them.
    if (!ReadKeys() || (Pu(kSizeCurve) && m_SizeKeyCount < 2)) SetFlag(kFailed);
    // The pool size sets both allocations in Begin. The limits on particles per step hold on the
    // negative side as well, so that the span maximum - minimum + 1 in Update is at most 131073 in
    // size and cannot overflow.
    if (Pi(kMaxLive) < 1 || Pi(kMaxLive) > kMaxParticles) {
        scnPrintWarning("[Vqk][Err]MPBT: maximum particles %d outside 1 to %d\n", Pi(kMaxLive), kMaxParticles);
        SetFlag(kFailed);
    } else if (Pi(kMinPerStep) > kMaxParticles || Pi(kMaxPerStep) > kMaxParticles || Pi(kMinPerStep) < -kMaxParticles ||
               Pi(kMaxPerStep) < -kMaxParticles) {
        scnPrintWarning("[Vqk][Err]MPBT: particles per step %d to %d beyond %d\n", Pi(kMinPerStep), Pi(kMaxPerStep),
                        kMaxParticles);
        SetFlag(kFailed);
    }
    if (Pi(kTrailMode) < 0 || Pi(kTrailMode) > 2) SetFlag(kFailed);
}

// Size keys are read only when the curve is switched on, colour keys in every case. The limit of
// 64 matches the local spline key array in Begin, so raising it here means enlarging that array
// too.
bool VqParticleSystem::ReadKeys() {
    if (Pu(kSizeCurve) && !ReadKeyList(m_Bank, Pu(kSizeKeys), m_SizeKeys, &m_SizeKeyCount, 64)) {
        scnPrintWarning("[Vqk][Err]MPBT: size keys outside the effect data\n");
        return false;
    }
    if (!ReadKeyList(m_Bank, Pu(kColorKeys), m_ColorKeys, &m_ColorKeyCount, 64)) {
        scnPrintWarning("[Vqk][Err]MPBT: colour keys outside the effect data\n");
        return false;
    }
    return true;
}

VqParticleSystem::~VqParticleSystem() { FreeAll(); }

float VqParticleSystem::Pf(uint32_t offset) const { return vqparam::F(m_P, offset); }
int32_t VqParticleSystem::Pi(uint32_t offset) const { return vqparam::I(m_P, offset); }
uint32_t VqParticleSystem::Pu(uint32_t offset) const { return vqparam::U(m_P, offset); }

// Runs from End and again from the destructor, so the pointers are cleared to keep a block from
// being released twice. Both list heads point into the pool and must go with it; afterwards Update
// stops at the null pool and Update2 at the null live list.
void VqParticleSystem::FreeAll() {
    VqHeapFree(m_Pool);
    VqHeapFree(m_Sprites);
    m_Pool = nullptr;
    m_Sprites = nullptr;
    m_Live = m_Free = nullptr;
    delete m_SizeSpline;
    m_SizeSpline = nullptr;
}

// Sets up the cell sheet, pool, texture, size curve and colour total in that order. A failure part
// way leaves earlier allocations in the members, where FreeAll finds them.
void VqParticleSystem::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    if (Pi(kCellAnimation) == 1) {
        if (Pi(kColumns) > kMaxCells || Pi(kRows) > kMaxCells) {
            scnPrintWarning("[Vqk][Err]MPBT: %d by %d cells beyond %d\n", Pi(kColumns), Pi(kRows), kMaxCells);
            SetFlag(kFailed);
            return;
        }
        // Fewer than one column counts as one, and fewer than one row copies the column count: 4
        // by 0 becomes 4 by 4, 16 cells.
        m_Columns = Pi(kColumns) < 1 ? 1 : Pi(kColumns);
        m_Rows = Pi(kRows) < 1 ? m_Columns : Pi(kRows);
        m_Cells = m_Columns * m_Rows;
        // First and last cell must lie in 0 to m_Cells - 1, since the stepping code compares and
        // wraps around these bounds without checking them again.
        const uint32_t count = GetResourceCount();
        if (count == 0 || Pi(kTextureIndex) < 0 || uint32_t(Pi(kTextureIndex)) >= count || Pi(kFirstCell) < 0 ||
            Pi(kFirstCell) >= m_Cells || Pi(kLastCell) < 0 || Pi(kLastCell) >= m_Cells) {
            SetFlag(kFailed);
            return;
        }
        // Codes 0 and 3 run straight up or down, 1 and 2 wrap over the end of the sheet. With
        // first 2 and last 5 of 8 cells, order 0 plays 2, 3, 4, 5 (code 0); another order plays 2,
        // 1, 0, 7, 6, 5 (code 2).
        if (Pi(kCellOrder) == 0)
            m_CellOrderCode = Pi(kFirstCell) < Pi(kLastCell) ? 0 : 1;
        else
            m_CellOrderCode = Pi(kFirstCell) < Pi(kLastCell) ? 2 : 3;
    }
    const size_t n = static_cast<size_t>(Pi(kMaxLive));
    m_Pool = static_cast<Particle*>(VqHeapAlloc(sizeof(Particle) * n));
    // One sprite for each pool slot, so the sprites Update2 fills can never outnumber the array.
    m_Sprites = static_cast<ScnBillboard*>(VqHeapAlloc(sizeof(ScnBillboard) * n));
    if (!m_Pool || !m_Sprites) {
        SetFlag(kFailed);
        return;
    }
    std::memset(static_cast<void*>(m_Pool), 0, sizeof(Particle) * n);
    // Threads every slot into the free list in index order; the last one ends it with null.
    for (size_t i = 0; i < n; ++i) m_Pool[i].next = i + 1 < n ? &m_Pool[i + 1] : nullptr;
    m_Free = m_Pool;
    // The texture: list 0 of a primitive node, list 3 of an object node.
    if (m_Output->node && m_Output->kind == 8)
        m_Texture = GetResource(Pi(kTextureIndex));
    else if (m_Output->node && m_Output->kind == 0)
        m_Texture = GetObjectResource(Pi(kTextureIndex));
    if (!m_Texture) {
        SetFlag(kFailed);
        return;
    }
    // Entry 0 is the newest point. The length is the number of points the chosen path needs.
    m_HistorySize = Pi(kTrailMode) == 0 ? 2 : Pi(kTrailMode) == 1 ? 3 : 5;
    std::memset(m_History, 0, sizeof m_History);
    if (Pu(kSizeCurve)) {
        if (m_SizeKeyCount == 2) {
            m_SizeTotal = m_SizeKeys[0]->duration + m_SizeKeys[1]->duration;
            const float d = m_SizeKeys[1]->duration;
            // A second key without duration gets slope 0, which avoids the division and holds the
            // first key's size.
            m_SizeSlope[0] = d != 0.0f ? (m_SizeKeys[1]->x - m_SizeKeys[0]->x) / d : 0.0f;
            m_SizeSlope[1] = d != 0.0f ? (m_SizeKeys[1]->y - m_SizeKeys[0]->y) / d : 0.0f;
        } else {
            ScnSplineKey keys[64];
            float t = 0.0f;
            for (uint32_t i = 0; i < m_SizeKeyCount; ++i) {
                const VqSizeKey& k = *m_SizeKeys[i];
                // Keys store durations, the spline wants absolute times: durations 0, 10, 5 become
                // times 0, 10, 15 and a total of 15.
                t += k.duration;
                keys[i].Set(t, k.x, k.y, 0.0f, k.tension, k.continuity, k.bias, k.easeIn, k.easeOut);
            }
            m_SizeTotal = t;
            m_SizeSpline = new ScnSpline(keys, static_cast<int32_t>(m_SizeKeyCount));
        }
    }
    m_ColorTotal = 0.0f;
    for (uint32_t i = 0; i < m_ColorKeyCount; ++i) {
        // Color walks the keys by adding up durations, which needs times that never run backwards.
        if (m_ColorKeys[i]->duration < 0.0f) {
            SetFlag(kFailed);
            return;
        }
        m_ColorTotal += m_ColorKeys[i]->duration;
    }
    if (Pi(kCellAnimation) == 1) {
        m_CellWidth = 1.0f / static_cast<float>(m_Columns);
        m_CellHeight = 1.0f / static_cast<float>(m_Rows);
    }
}

// Takes a slot from the free list, fills it and puts it at the head of the live list. With no free
// slot it does nothing and m_Emitted stays as it was, so a full pool doesn't use up the emission
// limit.
void VqParticleSystem::Emit(const float* point) {
    Particle* p = m_Free;
    if (!p) return;
    m_Free = p->next;
    // Must come after the free list has moved on, since it wipes the next link. It also resets the
    // ages, the dead mark and the previous link left by the slot's last use.
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    std::memcpy(p->position, point, sizeof(float) * 3);
    DrawMotion(p);
    p->width = DrawRange(Pf(kMinWidth), Pf(kMaxWidth));
    // Scales the height by the drawn width: a minimum size of 2 by 3 and a width of 4 give 4 / 2 *
    // 3 = 6. A minimum width of 0 falls back to the minimum height.
    if (Pu(kKeepAspect))
        p->height = Pf(kMinWidth) != 0.0f ? p->width / Pf(kMinWidth) * Pf(kMinHeight) : Pf(kMinHeight);
    else
        p->height = DrawRange(Pf(kMinHeight), Pf(kMaxHeight));
    // The factor is 65536 / 360 in float precision, so a drawn value of 90 becomes 16384.
    p->angle = VqTruncate(DrawRange(Pf(kMinAngle), Pf(kMaxAngle)) * 182.04445f);
    StartCell(p);
    p->life = Pf(kLifeOrLimit);
    p->next = m_Live;
    if (m_Live) m_Live->previous = p;
    m_Live = p;
    ++m_Emitted;
}

// In direction mode 1 a random vector, each component between -1 and 1, is normalised and
// multiplied by a drawn speed; a zero vector gives zero velocity instead of a division by zero.
// Other modes draw every axis from its own range.
void VqParticleSystem::DrawMotion(Particle* p) const {
    if (Pi(kDirectionMode) == 1) {
        float d[3];
        for (float& v : d) v = scnRandomFraction(2.0f) - 1.0f;
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float speed = scnRandomFraction(Pf(kMaxSpeed) - Pf(kMinSpeed)) + Pf(kMinSpeed);
        for (int i = 0; i < 3; ++i) p->velocity[i] = length > 0.0f ? d[i] / length * speed : 0.0f;
    } else {
        for (int i = 0; i < 3; ++i) p->velocity[i] = DrawRange(Pf(kBoxVelocity + i * 8), Pf(kBoxVelocity + i * 8 + 4));
    }
    for (int i = 0; i < 3; ++i)
        p->acceleration[i] = DrawRange(Pf(kAcceleration + i * 8), Pf(kAcceleration + i * 8 + 4));
}

// Without a random start, each particle begins on the first cell with a full duration. With one,
// it begins on a cell of the played range and with a random part of the duration left, so
// particles don't change cells in unison.
void VqParticleSystem::StartCell(Particle* p) const {
    const int32_t first = Pi(kFirstCell), last = Pi(kLastCell);
    if (Pi(kCellAnimation) != 1 || !Pu(kRandomStartCell)) {
        p->cell = first;
        p->cellTimer = Pf(kCellDuration);
        return;
    }
    switch (m_CellOrderCode) {
        case 0:
            p->cell = first + RandomInt(last - first + 1);
            break;
        case 3:
            p->cell = last + RandomInt(first - last + 1);
            break;
        case 1:
            // The range runs over the end of the sheet, so it is drawn unwrapped and folded back.
            // With first 5, last 2 and 8 cells there are 2 + 8 - 5 + 1 = 6 choices, 5 to 10, where
            // 8, 9 and 10 become 0, 1 and 2.
            p->cell = first + RandomInt(last + m_Cells - first + 1);
            if (p->cell >= m_Cells) p->cell -= m_Cells;
            break;
        default:
            p->cell = last + RandomInt(first + m_Cells - last + 1);
            if (p->cell >= m_Cells) p->cell -= m_Cells;
            break;
    }
    p->cellTimer = scnRandomFraction(Pf(kCellDuration));
}

// Records the emission point, emits along the path since the previous one, refreshes the camera
// axes and recycles dead particles. New particles are added before the sweep, so slots freed here
// serve the next emission.
void VqParticleSystem::Update(float* matrix, float step) {
    if (HasFlag(kFailed) || !m_Pool) return;
    m_LastStep = step;
    const bool zero = step < 0.0001f;
    // The first of several steps near zero passes through and may emit one particle; the rest are
    // ignored until a real step clears the mark, so a paused effect doesn't keep emitting.
    if (zero) {
        if (m_ZeroStep) return;
        m_ZeroStep = 1;
    } else {
        m_ZeroStep = 0;
    }
    m_Clock += step;
    // Before the start time nothing is recorded either, so the path begins where the emitter is
    // when emission starts.
    if (m_Clock < Pf(kEmissionStart)) return;
    if (!zero)
        for (int32_t i = m_HistorySize - 1; i > 0; --i)
            std::memcpy(m_History[i], m_History[i - 1], sizeof m_History[0]);
    if (!(m_Owner->attach && Pi(kKeepPoint) >= 0)) {
        // Elements 12 to 14 are the matrix's translation. The offset is added as it stands and
        // does not turn with the matrix.
        for (int i = 0; i < 3; ++i) m_History[0][i] = matrix[12 + i] + Pf(kOffset + i * 4);
    }
    if (m_Filled < m_HistorySize) ++m_Filled;

    bool stopped = false;
    if (Pi(kStopMode) == 1) {
        stopped = m_Emitted >= Pu(kStopValue);
    } else if (Pi(kStopMode) == 2) {
        stopped = m_Clock >= Pf(kStopValue);
    }
    if (!stopped) {
        // A maximum below the minimum draws from nothing: the minimum.
        int32_t n = 1;
        if (!zero) {
            // The + 1 makes the maximum itself reachable: 2 to 5 gives a span of 4 and counts of
            // 2, 3, 4 or 5.
            const int32_t span = Pi(kMaxPerStep) - Pi(kMinPerStep) + 1;
            n = Pi(kMinPerStep) + (span >= 1 ? RandomInt(span) : 0);
        }
        // Trims the last batch to the limit: with a limit of 100, 98 emitted and 5 drawn, 2
        // remain. A negative draw counts as 0 in the test, and the loop below then emits nothing.
        if (Pi(kStopMode) == 1 && m_Emitted + uint32_t(n > 0 ? n : 0) > Pu(kStopValue))
            n = static_cast<int32_t>(Pu(kStopValue) - m_Emitted);
        const bool full = m_Filled >= m_HistorySize;
        // A full pool takes no more this step.
        for (int32_t k = 0; k < n && m_Free != nullptr; ++k) {
            float point[3];
            // With a single recorded point there is no path to spread particles along, so one is
            // placed on the point and the loop ends.
            if (m_Filled <= 1) {
                std::memcpy(point, m_History[0], sizeof point);
                Emit(point);
                break;
            }
            if (full && Pi(kTrailMode) == 1) {
                // Three points span two steps, so only the half of the curve nearest the newest
                // point is used: with n = 4, t is 0, 0.125, 0.25 and 0.375. The weights are those
                // of a quadratic Bezier curve, which passes near the middle point but generally
                // not through it.
                const float t = 0.5f / static_cast<float>(n) * static_cast<float>(k);
                const float a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
                for (int i = 0; i < 3; ++i) point[i] = a * m_History[0][i] + b * m_History[1][i] + c * m_History[2][i];
            } else if (full && Pi(kTrailMode) == 2) {
                // The five points sit at times 0, 0.2, 0.4, 0.6 and 0.8, and particles fill just
                // the first interval, from the newest point towards the one before it. With n = 4
                // the times are 0, 0.05, 0.1 and 0.15. The tangents must be computed before the
                // evaluation.
                ScnSplineKey keys[5];
                for (int j = 0; j < 5; ++j)
                    keys[j].Set(0.2f * j, m_History[j][0], m_History[j][1], m_History[j][2], 0, 0, 0, 0, 0);
                scnSplineComputeTangents(keys, 5, 0);
                scnSplineEvaluate(keys, 5, 0, 0.2f / static_cast<float>(n) * static_cast<float>(k), point);
            } else {
                // Also used by the curved modes until their history is full. t stays below 1, so
                // the older point, where t was 0 for the step before, isn't used twice.
                const float t = static_cast<float>(k) / static_cast<float>(n);
                for (int i = 0; i < 3; ++i) point[i] = m_History[0][i] * (1 - t) + m_History[1][i] * t;
            }
            Emit(point);
        }
    }
    if (Pi(kAlign)) {
        ScnScene* scene = scnGetDefaultScene();
        if (scene && scene->m_Camera) {
            const float* view = scene->m_Camera->GetViewMatrix();
            // The camera's right and up axes lie across the view matrix at stride 4. They are kept
            // for AlignedAngle, which runs in Update2; without a scene or camera the previous axes
            // remain.
            const float right[3] = {view[0], view[4], view[8]};
            const float up[3] = {view[1], view[5], view[9]};
            const float lr = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
            const float lu = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
            for (int i = 0; i < 3; ++i) {
                m_Right[i] = lr > 0 ? right[i] / lr : 0.0f;
                m_Up[i] = lu > 0 ? up[i] / lu : 0.0f;
            }
        }
    }
    for (Particle* p = m_Live; p;) {
        // Saved first, because recycling the particle overwrites its next link with the free
        // list's head.
        Particle* next = p->next;
        if (p->dead) {
            if (p->previous) p->previous->next = p->next;
            if (p->next) p->next->previous = p->previous;
            if (m_Live == p) m_Live = p->next;
            p->previous = nullptr;
            p->next = m_Free;
            m_Free = p;
        }
        p = next;
    }
}

// Walks the live list, so particles that Update2 marked dead are still counted until the next
// sweep in Update.
int32_t VqParticleSystem::GetLiveCount() const {
    int32_t n = 0;
    for (const Particle* p = m_Live; p; p = p->next) ++n;
    return n;
}

void VqParticleSystem::End(float*, float) { FreeAll(); }

// Advances each live particle by the step stored in Update and collects the survivors as one
// billboard list. If the scene, primitive node or texture holder is absent it returns before the
// loop, and the particles neither age nor move.
void VqParticleSystem::Update2(float*, float) {
    if (HasFlag(kFailed) || !m_Live || !m_Sprites) return;
    ScnNode* node = m_Output->node;
    // Only a primitive node takes sprite lists.
    auto* prim = dynamic_cast<ScnPrimitiveNode*>(node);
    if (!scnGetDefaultScene() || !prim || !prim->GetTextureHolder()) return;
    const float x = m_LastStep;
    int32_t count = 0;
    for (Particle* p = m_Live; p; p = p->next) {
        if (p->dead) continue;
        float uv[4] = {0, 0, 1, 1};
        if (Pi(kCellAnimation) == 1) {
            StepCell(p, x);
            // Cells are numbered row by row. In a sheet of 4 columns and 2 rows, cell 6 is column
            // 2, row 1: u from 0.5 to 0.75, v from 0.5 to 1.
            uv[0] = static_cast<float>(p->cell % m_Columns) * m_CellWidth;
            uv[1] = static_cast<float>(p->cell / m_Columns) * m_CellHeight;
            uv[2] = uv[0] + m_CellWidth;
            uv[3] = uv[1] + m_CellHeight;
        }
        float scale[2] = {1.0f, 1.0f};
        SizeScale(p, x, scale);
        // A particle that dies in this step is not drawn. As the sprite index grows only after
        // this test, the array stays without gaps.
        if (Move(p, x)) continue;
        float color[4] = {1, 1, 1, 1};
        if (Pi(kColorMode) == 1)
            std::memcpy(color, node->m_Color, sizeof color);
        else
            Color(p, x, node->m_Color, color);
        // Comes after Move so that the sprite follows the velocity of this step.
        if (Pi(kAlign)) p->angle = AlignedAngle(p);
        ScnBillboard& s = m_Sprites[count++];
        s.x = p->position[0];
        s.y = p->position[1];
        s.z = p->position[2];
        s.color = PackColor(color);
        s.width = p->width * scale[0];
        s.height = p->height * scale[1];
        s.uA = uv[0];
        s.vA = uv[1];
        s.uB = uv[2];
        s.vB = uv[3];
        s.angle = p->angle;
        s.textureWord = Pu(kSpriteWord);
    }
    m_Items.items = m_Sprites;
    m_Items.count = count;
    node->m_Priority = static_cast<int32_t>(Pu(kPriority));
    // Positions already contain the translation taken from the matrix in Update; applying a node
    // matrix on top would shift them again.
    node->m_DrawFlags |= SCN_PRIM_NO_NODE_MATRIX;
    if (count > 0) prim->AddCommand(SCN_PRIM_BILLBOARD, &m_Items);
    // Clearing the step means that a second call without an Update in between draws the particles
    // again without advancing them.
    m_LastStep = 0.0f;
}

// Moves on by one cell at most per call, and time beyond the timer is dropped: with a duration of
// 2, 0.5 left and a step of 1, the next cell gets the full 2. At the end of the range the particle
// returns to the first cell if looping is on, otherwise it holds the last.
void VqParticleSystem::StepCell(Particle* p, float x) const {
    if (x < p->cellTimer) {
        p->cellTimer -= x;
        return;
    }
    p->cellTimer = Pf(kCellDuration);
    const int32_t first = Pi(kFirstCell), last = Pi(kLastCell);
    switch (m_CellOrderCode) {
        case 0:
            if (p->cell + 1 > last || p->cell + 1 >= m_Cells) {
                if (Pu(kCellLoop)) p->cell = first;
            } else {
                ++p->cell;
            }
            break;
        case 1: {
            // Counts up with a wrap to 0. First 5, last 2 of 8 cells plays 5, 6, 7, 0, 1, 2; the
            // next candidate, 3, is last + 1 and ends the run. The second half of the test covers
            // a last cell at the sheet's end, where last + 1 has already wrapped to 0.
            int32_t c = p->cell + 1 >= m_Cells ? 0 : p->cell + 1;
            if (c == last + 1 || (last + 1 >= m_Cells && c == 0 && p->cell == last))
                c = Pu(kCellLoop) ? first : p->cell;
            p->cell = c;
            break;
        }
        case 2: {
            // The mirror image of code 1: counts down and wraps from 0 to the highest cell, ending
            // when the candidate is last - 1.
            int32_t c = p->cell - 1 < 0 ? m_Cells - 1 : p->cell - 1;
            if (c == last - 1 || (last == 0 && p->cell == 0)) c = Pu(kCellLoop) ? first : p->cell;
            p->cell = c;
            break;
        }
        default:
            if (p->cell - 1 < last) {
                if (Pu(kCellLoop)) p->cell = first;
            } else {
                --p->cell;
            }
            break;
    }
}

// Leaves the scale at the caller's 1 when there is no curve. Past the end of the curve the age
// either restarts at 0, dropping the excess, or stays at the total so the final size holds.
void VqParticleSystem::SizeScale(Particle* p, float x, float* scale) const {
    if (Pu(kSizeCurve) && m_SizeKeyCount >= 2) {
        p->sizeAge += x;
        if (p->sizeAge > m_SizeTotal) p->sizeAge = Pi(kSizeEnd) == 1 ? 0.0f : m_SizeTotal;
        if (m_SizeKeyCount == 2) {
            scale[0] = m_SizeKeys[0]->x + m_SizeSlope[0] * p->sizeAge;
            scale[1] = m_SizeKeys[0]->y + m_SizeSlope[1] * p->sizeAge;
        } else if (m_SizeSpline) {
            float z;
            m_SizeSpline->Evaluate(p->sizeAge, &scale[0], &scale[1], &z);
        }
    }
}

// Velocity is updated before position, so the new velocity counts for the whole step: from rest,
// acceleration 2 and step 1 move the particle by 2. Returns true once it is dead. Mode 0 counts
// life down, mode 1 kills at or above the speed limit, mode 2 at or below it; other modes let it
// live on.
bool VqParticleSystem::Move(Particle* p, float x) const {
    for (int i = 0; i < 3; ++i) {
        p->velocity[i] += p->acceleration[i] * x;
        p->position[i] += p->velocity[i] * x;
    }
    const float speed =
        std::sqrt(p->velocity[0] * p->velocity[0] + p->velocity[1] * p->velocity[1] + p->velocity[2] * p->velocity[2]);
    if (Pi(kDeathMode) == 0) {
        p->life -= x;
        if (p->life <= 0.0f) p->dead = 1;
    } else if (Pi(kDeathMode) == 1) {
        if (speed >= p->life) p->dead = 1;
    } else if (Pi(kDeathMode) == 2) {
        if (speed <= p->life) p->dead = 1;
    }
    return p->dead != 0;
}

// The first key's duration is how long its colour holds; every later duration is the time taken to
// blend from the key before. Without keys the caller's white stays as the base. The age advances
// only here, so colour mode 1, which skips this call, leaves it alone.
void VqParticleSystem::Color(Particle* p, float x, const float* nodeColor, float* color) const {
    p->colorAge += x;
    if (Pu(kColorLoop) && m_ColorTotal > 0.0001f)
        p->colorAge = std::fmod(p->colorAge, m_ColorTotal);
    else if (p->colorAge > m_ColorTotal)
        p->colorAge = m_ColorTotal;
    // A single key, or keys that add up to practically no time, leave nothing to blend.
    if (m_ColorKeyCount == 1 || (m_ColorKeyCount && m_ColorTotal < 0.0001f)) {
        std::memcpy(color, m_ColorKeys[0]->rgba, sizeof(float) * 4);
    } else if (m_ColorKeyCount > 1) {
        // t is the time at which the blend towards key k begins. With durations 2, 4, 4 and an age
        // of 7, the walk stops at t = 6 and k = 2, so h = (7 - 6) / 4 = 0.25 between keys 1 and 2.
        float t = m_ColorKeys[0]->duration;
        uint32_t k = 1;
        while (k < m_ColorKeyCount - 1 && p->colorAge > t + m_ColorKeys[k]->duration) t += m_ColorKeys[k++]->duration;
        const float d = m_ColorKeys[k]->duration;
        // A key without duration is reached at once, which also avoids dividing by zero.
        float h = d > 0.0f ? (p->colorAge - t) / d : 1.0f;
        h = h < 0.0f ? 0.0f : h > 1.0f ? 1.0f : h;
        if (p->colorAge <= m_ColorKeys[0]->duration) h = 0.0f, k = 1, t = 0.0f;
        for (int i = 0; i < 4; ++i)
            color[i] = m_ColorKeys[k - 1]->rgba[i] + (m_ColorKeys[k]->rgba[i] - m_ColorKeys[k - 1]->rgba[i]) * h;
    }
    if (Pi(kColorMode) == 2) {
        for (int i = 0; i < 4; ++i) color[i] += nodeColor[i];
    } else if (Pi(kColorMode) == 3) {
        for (int i = 0; i < 4; ++i) color[i] *= nodeColor[i];
    } else if (Pi(kColorMode) != 0) {
        VqClampColor(color);
    }
}

// Projects the velocity on the camera axes and takes its cosine against up. A velocity with no
// extent on screen counts as pointing up.
int32_t VqParticleSystem::AlignedAngle(const Particle* p) const {
    const float vx = p->velocity[0] * m_Right[0] + p->velocity[1] * m_Right[1] + p->velocity[2] * m_Right[2];
    const float vy = p->velocity[0] * m_Up[0] + p->velocity[1] * m_Up[1] + p->velocity[2] * m_Up[2];
    const float l = std::sqrt(vx * vx + vy * vy);
    float c = l > 0.0f ? vy / l : 1.0f;
    // An arc cosine covers only half a turn, so velocities to the right are reversed. The sprite
    // lies along the same line either way: 45 degrees to the right of up and 135 degrees to the
    // left share one axis.
    if (vx > 0.0f) c = -c;
    if (Pi(kAlign) == 1) return scnAcosAngle(c);
    // Other alignments: a stepped slope of the angle by how steep the
    // velocity is on screen.
    const float a = std::fabs(c);
    const bool same = vx * vy > 0.0f;
    // The angle grows from 0 at c = 1 in proportion to 1 - c, and the slope changes by band. At c
    // = 0 it is 16384 and at c = -1 it is 32768; at c = 0.5, where vx and vy differ in sign, it is
    // 0.5 * 23500 = 11750.
    float k = -16384.0f;
    if (a > 0.9f)
        k = -16384.0f;
    else if (a > 0.8f)
        k = same ? -15000.0f : -21500.0f;
    else if (a > 0.6f)
        k = same ? -14200.0f : -27000.0f;
    else if (a > 0.4f)
        k = same ? -15000.0f : -23500.0f;
    else if (a > 0.2f)
        k = same ? -15600.0f : -20000.0f;
    return VqTruncate((c - 1.0f) * k);
}

// Shifts the recorded points together with the live particles, so the next batch doesn't stretch
// between the old place and the new one. Only event 0 is handled, and the address must lead to
// three floats.
void VqParticleSystem::OnEvent(int32_t valueA, int32_t valueB) {
    // The vector must be a block of the low region (as 32-bit words are).
    if (valueA != 0 || valueB == 0 || !KoPtr32InRegion(static_cast<uint32_t>(valueB))) return;
    const float* v = static_cast<const float*>(KoPtr32Address(static_cast<uint32_t>(valueB)));
    for (auto& h : m_History)
        for (int i = 0; i < 3; ++i) h[i] += v[i];
    for (Particle* p = m_Live; p; p = p->next)
        for (int i = 0; i < 3; ++i) p->position[i] += v[i];
}

// ---------------------------------------------------------------------------
// "MSLD"

VqModule* VqCreateSceneLight(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqSceneLight(c, o, out);
}
uint32_t VqSceneLightTypeId() { return 373; }

VqSceneLight::VqSceneLight(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output)
    : VqModule(context, owner, output) {
    WriteTag("MSLD");
    m_State |= kSecondPass;
    if (!GetParams(kLightBlockSize)) SetFlag(kFailed);
}

// Looks for a free slot on every update and keeps no hold on the one it used before. With no scene
// or no free slot, this update adds no light.
void VqSceneLight::Update(float* matrix, float) {
    if (HasFlag(kFailed)) return;
    ScnScene* scene = scnGetDefaultScene();
    ScnLightSlot* slot = scene ? scene->FindFreeLight() : nullptr;
    if (!slot) return;
    const uint8_t* p = GetParams(kLightBlockSize);
    const uint32_t useNode = vqparam::U(p, kLightUseNodeColor);
    slot->kind = 2;
    slot->position[0] = matrix[12];
    slot->position[1] = matrix[13];
    slot->position[2] = matrix[14];
    slot->position[3] = 1.0f;
    if (useNode && m_Output->node) {
        std::memcpy(slot->color, m_Output->node->m_Color, sizeof slot->color);
    } else {
        for (int i = 0; i < 3; ++i) slot->color[i] = vqparam::F(p, kLightColor + i * 4);
        slot->color[3] = 0.0f;
    }
    // Set after the slot has been filled; it marks the slot as taken.
    slot->inUse = 1;
}

// ---------------------------------------------------------------------------
// "MPBE"

VqModule* VqCreateCornerQuad(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqCornerQuad(c, o, out);
}
uint32_t VqCornerQuadTypeId() { return 611; }

VqCornerQuad::VqCornerQuad(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output)
    : VqModule(context, owner, output) {
    WriteTag("MPBE");
    m_State |= kSecondPass;
    if (!GetParams(kQuadBlockSize)) {
        scnPrintWarning("[Vqk][Err]MPBE: parameter block shorter than %u bytes\n", kQuadBlockSize);
        SetFlag(kFailed);
    }
}

VqCornerQuad::~VqCornerQuad() {
    VqHeapFree(m_Vertices);
    VqHeapFree(m_Position);
    VqHeapFree(m_Color);
}

// Copies the parameters, reads one key per corner and prepares a position track and a colour track
// for each. The blocks taken here are released in the destructor.
void VqCornerQuad::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    const uint8_t* p = GetParams(kQuadBlockSize);
    m_Vertices = static_cast<ScnStripVertex*>(VqHeapAlloc(sizeof(ScnStripVertex) * 4));
    m_Position = static_cast<Lerp*>(VqHeapAlloc(sizeof(Lerp) * 4));
    m_Color = static_cast<Lerp*>(VqHeapAlloc(sizeof(Lerp) * 4));
    if (!m_Vertices || !m_Position || !m_Color) {
        SetFlag(kFailed);
        return;
    }
    // Zeroed tracks are inactive, so a corner whose list is empty keeps position and colour at 0.
    std::memset(static_cast<void*>(m_Position), 0, sizeof(Lerp) * 4);
    std::memset(static_cast<void*>(m_Color), 0, sizeof(Lerp) * 4);
    m_Mode = vqparam::I(p, kQuadMode);
    m_Priority = vqparam::U(p, kQuadPriority);
    // The sign is turned here: a positive speed lowers the offset, and Build brings it back up by
    // whole units.
    for (int i = 0; i < 2; ++i) m_Scroll[i] = -vqparam::F(p, kQuadScrollSpeed + i * 4);
    m_ScrollFirst = vqparam::I(p, kQuadScrollFirst);
    m_ScrollLast = vqparam::I(p, kQuadScrollLast);
    for (int i = 0; i < 4; ++i) m_UV[i] = vqparam::F(p, kQuadUV + i * 4);
    m_UseNodeColor = vqparam::U(p, kQuadUseNodeColor);
    for (int c = 0; c < 4; ++c) {
        const uint32_t listWord = vqparam::U(p, kQuadCornerKeys + c * 4);
        const VqCornerKey* key = nullptr;
        uint32_t n = 0;
        // key is a single pointer, so at most one entry may be written. A longer list therefore
        // fails this call and takes the branch below.
        if (!ReadKeyList(m_Bank, listWord, &key, &n, 1)) {
            // Only the first entry counts: read that one alone.
            const uint8_t* list = InBlock(m_Bank, listWord, 8);
            uint32_t entryWord = 0, keyWord = 0;
            if (list) std::memcpy(&entryWord, list + 4, 4);
            const uint8_t* entry = InBlock(m_Bank, entryWord, 8);
            if (entry) std::memcpy(&keyWord, entry + 4, 4);
            key = reinterpret_cast<const VqCornerKey*>(InBlock(m_Bank, keyWord, sizeof(VqCornerKey)));
            n = key ? 1 : 0;
            if (listWord && !key) {
                scnPrintWarning("[Vqk][Err]MPBE: corner key outside the effect data\n");
                SetFlag(kFailed);
                return;
            }
        }
        if (!n || !key) continue;
        Lerp& pos = m_Position[c];
        pos.width = 2;
        pos.start[0] = key->startX;
        pos.start[1] = key->startY;
        pos.end[0] = key->endX;
        pos.end[1] = key->endY;
        pos.first = key->moveFirst;
        pos.last = key->moveLast;
        pos.frames = FrameSpan(pos.first, pos.last);
        // A span of zero or less never becomes active, and the track stays at its start values.
        // This also keeps the frame count from being a zero divisor in Update.
        pos.active = pos.frames > 0;
        pos.remaining = static_cast<float>(pos.frames);
        std::memcpy(pos.current, pos.start, sizeof pos.current);
        Lerp& col = m_Color[c];
        col.width = 4;
        std::memcpy(col.start, key->startColor, sizeof col.start);
        std::memcpy(col.end, key->endColor, sizeof col.end);
        col.first = key->colorFirst;
        col.last = key->colorLast;
        col.frames = FrameSpan(col.first, col.last);
        col.active = col.frames > 0;
        col.remaining = static_cast<float>(col.frames);
        std::memcpy(col.current, col.start, sizeof col.current);
    }
    m_Ready = 1;
    // Fills the vertices once without scrolling, so that Update2 has a valid quad even before the
    // first Update.
    Build(false);
}

// Rewrites all four vertices from the current track values. The scroll offset moves by a fixed
// amount per call, whatever the step length.
void VqCornerQuad::Build(bool scroll) {
    // Corners: 0 left top, 1 left bottom, 2 right top, 3 right bottom.
    const float u[4] = {m_UV[0], m_UV[0], m_UV[2], m_UV[2]};
    const float v[4] = {m_UV[1], m_UV[3], m_UV[1], m_UV[3]};
    if (scroll) {
        m_Offset[0] += m_Scroll[0];
        m_Offset[1] += m_Scroll[1];
    }
    for (int c = 0; c < 4; ++c) {
        ScnStripVertex& vx = m_Vertices[c];
        vx.x = m_Position[c].current[0];
        vx.y = m_Position[c].current[1];
        vx.z = 0.0f;
        uint32_t a, r, g, b;
        if (m_UseNodeColor && m_Output->node) {
            const float* nc = m_Output->node->m_Color2;
            r = uint32_t(VqTruncate(nc[0] * 255.0f)) & 0xFF;
            g = uint32_t(VqTruncate(nc[1] * 255.0f)) & 0xFF;
            b = uint32_t(VqTruncate(nc[2] * 255.0f)) & 0xFF;
            a = uint32_t(VqTruncate(nc[3] * 255.0f)) & 0xFF;
        } else {
            // Key colours come from the file as they are: any float.
            const float* cc = m_Color[c].current;
            // Key colours are stored alpha first and are already on the 0 to 255 scale, unlike the
            // node's colour above. Both are packed with red on top and alpha lowest.
            a = uint32_t(VqTruncate(cc[0])) & 0xFF;
            r = uint32_t(VqTruncate(cc[1])) & 0xFF;
            g = uint32_t(VqTruncate(cc[2])) & 0xFF;
            b = uint32_t(VqTruncate(cc[3])) & 0xFF;
        }
        vx.color = r << 24 | g << 16 | b << 8 | a;
        vx.u = u[c] + m_Offset[0];
        vx.v = v[c] + m_Offset[1];
    }
    // Keep the scroll offset near 0 so the coordinates never grow.
    for (int axis = 0; axis < 2; ++axis) {
        bool below = false;
        for (int c = 0; c < 4; ++c) below |= (axis == 0 ? m_Vertices[c].u : m_Vertices[c].v) < -1.0f;
        if (!below) continue;
        // Moves the offset and the finished vertices together, so this frame agrees with the next.
        // With u of 0 and 1 and an offset of -1.25, the corners at -1.25 and -0.25 become -0.25
        // and 0.75, one whole repeat further on.
        m_Offset[axis] += 1.0f;
        for (int c = 0; c < 4; ++c) (axis == 0 ? m_Vertices[c].u : m_Vertices[c].v) += 1.0f;
    }
}

// Advances the active tracks and rebuilds the quad. A step of exactly 0 returns early, so neither
// tracks nor scroll move while time stands still.
void VqCornerQuad::Update(float*, float step) {
    if (HasFlag(kFailed) || !m_Ready || step == 0.0f) return;
    const int32_t f = VqTruncate(GetLocalTime());
    for (Lerp* set : {m_Position, m_Color}) {
        for (int c = 0; c < 4; ++c) {
            Lerp& l = set[c];
            if (!l.active) continue;
            if (f > l.last) {
                // Copies the end values exactly, so rounding in the blend leaves no trace, and
                // retires the track.
                std::memcpy(l.current, l.end, sizeof l.current);
                l.active = 0;
            } else if (f > l.first) {
                // Subtracts the step of the update before, which is 0 the first time, so the blend
                // begins exactly at the start values. With 10 frames and steps of 1, h runs 0,
                // 0.1, 0.2 and so on.
                l.remaining -= l.lastStep;
                l.lastStep = step;
                const float h = (static_cast<float>(l.frames) - l.remaining) / static_cast<float>(l.frames);
                for (int i = 0; i < l.width; ++i) l.current[i] = l.start[i] + (l.end[i] - l.start[i]) * h;
            }
        }
    }
    // Equal limits switch scrolling off, and a last frame of -1 leaves it open: 0 and -1 scroll
    // from frame 0 without end.
    const bool scrolling =
        m_ScrollFirst != m_ScrollLast && f >= m_ScrollFirst && (m_ScrollLast == -1 || f <= m_ScrollLast);
    Build(scrolling);
}

// Draws only on a primitive node; on another node the module still animates but adds no command.
void VqCornerQuad::Update2(float*, float) {
    auto* prim = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
    if (HasFlag(kFailed) || !m_Ready || !prim) return;
    prim->m_Priority = static_cast<int32_t>(m_Priority);
    m_QuadCommand.vertices = m_Vertices;
    m_QuadCommand.count = 4;
    m_QuadCommand.textureIndex = -1;
    m_QuadCommand.useNodeMatrix = (m_Mode == 0 || m_Mode == 1) ? 1 : 0;
    prim->AddCommand(SCN_PRIM_SCREEN, &m_QuadCommand);
}
