/*
 * Spawns, moves, ages and draws the particles of one effect leaf, as quads built here or as
 * sprites handed over as points. The constructor checks the parameter block, and Begin takes the
 * memory and can run the effect ahead. Update then emits on a timer, and Update2 adds one draw
 * command to the node. Sprites move and are written out in Update, whereas quads do both in
 * Update2 with the step that Update kept, so Update has to come first in a frame. Particles travel
 * between a free and a live list inside one pool, and a failure flag set at any stage turns the
 * later calls into no-ops.
 */
#include "effect/vq_modules_emitter.h"

#include <cmath>
#include <cstring>

#include "effect/vq_scene_view.h"
#include "effect/vq_util.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_spline.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

// Once set, Begin, Update and Update2 return at once; nothing in this class clears it.
constexpr uint16_t kFailed = VQ_FLAG_ERROR;
// Angle units per degree, 65536 / 360, so 90 degrees becomes 16384.
constexpr float kDegrees = 182.04445f;
constexpr uint32_t kSpriteShift = 0x1C;  // the sprite block lacks the first seven words
constexpr uint32_t kBlockSize = 0x108;
constexpr uint32_t kMaxKeys = 256;
constexpr int32_t kMaxPreRollSteps = 10000;
constexpr int32_t kMaxPool = 65536;

// Offsets in the quad emitter's block.
enum : uint32_t {
    kFacing = 0x00,
    // Three minimum and maximum pairs of floats, eight bytes apart, as Range reads them; kVelocity
    // and kAcceleration are laid out the same way.
    kOrientation = 0x04,
    kShape = 0x1C,
    // With 1 the matrix translation is added once at emission, so particles stay behind when the
    // leaf moves. Quads add it at every draw for other values. Sprites go through the whole matrix
    // at each step for 0 and 2, while 3 adds the translation at emission; 2 and 3 also turn a
    // ranged velocity by the matrix at emission.
    kSpace = 0x20,
    kCentre = 0x24,
    kCameraCentre = 0x30,
    kRadius = 0x34,
    kBox = 0x38,
    kWidth = 0x44,
    kHeight = 0x4C,
    kKeepAspect = 0x54,
    kSizeCurve = 0x58,
    kCurveKeys = 0x5C,
    kCurveLoop = 0x60,
    kColorMode = 0x64,
    kBlend = 0x68,
    kPool = 0x6C,
    kInterval = 0x70,
    kPerEmission = 0x74,
    kLimitMode = 0x78,
    kLimit = 0x7C,
    kStartAngle = 0x80,
    // Quads: 0 turns by the start angle when drawn, 1 turns the corners once at emission, 2
    // follows the velocity exactly and higher values follow it by the approximation. Sprites: 0
    // keeps the start angle, 1 follows the velocity exactly, higher values approximately.
    kRotation = 0x88,
    kVelocityMode = 0x8C,
    kVelocity = 0x90,
    kSpeed = 0xA8,
    kAcceleration = 0xB0,
    kLifeMode = 0xC8,
    kLifeValue = 0xCC,
    kPreRoll = 0xD0,
    kColorKeys = 0xD4,
    kColorLoop = 0xD8,
    kCells = 0xDC,
    kTextureIndex = 0xE0,
    kTextureParam = 0xE4,
    kCellTime = 0xE8,
    kCellLoop = 0xEC,
    kColumns = 0xF0,
    kRows = 0xF4,
    kFirstCell = 0xF8,
    kLastCell = 0xFC,
    kCellDirection = 0x100,
    kRandomStart = 0x104,
};

using vqscene::CurrentCamera;
using vqscene::CurrentScene;

uint32_t Pack(const float* c) {
    auto byte = [](float v) { return static_cast<uint32_t>(VqTruncate(v * 255.0f)) & 0xFFu; };
    return byte(c[0]) << 24 | byte(c[1]) << 16 | byte(c[2]) << 8 | byte(c[3]);
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A span below 1 returns 0 without drawing a number, which also keeps a negative n from turning
// into a huge unsigned range.
int32_t RandomInt(int32_t n) { return n >= 1 ? int32_t(scnRandomInt(uint32_t(n))) : 0; }

}  // namespace

VqModule* VqCreateBillboardEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqEmitter(c, o, out, false);
}
uint32_t VqBillboardEmitterTypeId() { return 101; }
VqModule* VqCreateSpriteEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqEmitter(c, o, out, true);
}
uint32_t VqSpriteEmitterTypeId() { return 103; }

// Validates what the later calls read without checking again. A bad block or list ends
// construction early, while the other tests only set the flag, after which Begin allocates
// nothing.
VqEmitter::VqEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool sprite)
    : VqModule(c, o, out), m_IsSprite(sprite) {
    const char* tag = sprite ? "MPBP" : "MPBE";
    WriteTag(tag);
    m_State |= kSecondPass;
    // Update refills this matrix only for camera-facing quads while a camera exists; until then
    // identity leaves the quads unturned.
    scnMatIdentity(m_Billboard);
    const uint32_t size = sprite ? kBlockSize - kSpriteShift : kBlockSize;
    m_P = GetParams(size);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]%s: parameter block shorter than %u bytes\n", tag, size);
        SetFlag(kFailed);
        return;
    }
    // A curve key is eight floats: time since the previous key, two scales, then values passed on
    // to the spline. A colour key is five: time and four channels.
    m_CurveKeys = vqparam::List(m_Bank, m_P + (kCurveKeys - (sprite ? kSpriteShift : 0)), 32, kMaxKeys);
    m_ColorKeys = vqparam::List(m_Bank, m_P + (kColorKeys - (sprite ? kSpriteShift : 0)), 20, kMaxKeys);
    if (!m_CurveKeys.Ok() || !m_ColorKeys.Ok()) {
        scnPrintWarning("[Vqk][Err]%s: key list outside the effect data\n", tag);
        SetFlag(kFailed);
        return;
    }
    if (Pi(kSizeCurve) == 1 && m_CurveKeys.Count() < 2) SetFlag(kFailed);
    // Without a colour key there is no colour to give the particles.
    if (m_ColorKeys.Count() == 0) {
        scnPrintWarning("[Vqk][Err]%s: no colour keys\n", tag);
        SetFlag(kFailed);
    }
    // The upper bound also keeps the vertex count small: 4 * 65536 is 262144, well inside int32_t.
    m_PoolSize = Pi(kPool);
    if (m_PoolSize < 1 || m_PoolSize > kMaxPool) {
        scnPrintWarning("[Vqk][Err]%s: pool size %d outside 1 to %d\n", tag, m_PoolSize, kMaxPool);
        SetFlag(kFailed);
    }
}

VqEmitter::~VqEmitter() { FreeAll(); }

// Offsets are those of the quad block, and sprites subtract the missing 28 bytes, so kShape at
// 0x1C reads their byte 0. Facing and orientation must not be read for a sprite, because the
// unsigned subtraction would wrap.
float VqEmitter::Pf(uint32_t offset) const { return vqparam::F(m_P, offset - (m_IsSprite ? kSpriteShift : 0)); }
int32_t VqEmitter::Pi(uint32_t offset) const { return vqparam::I(m_P, offset - (m_IsSprite ? kSpriteShift : 0)); }

// Reads the minimum at offset and the maximum four bytes on. The two variants draw from different
// random sources, so adding or moving a call shifts the values that later calls receive. For 2 to
// 6, a table value of 0.25 gives 3.
float VqEmitter::Range(uint32_t offset) const {
    const float minimum = Pf(offset), maximum = Pf(offset + 4);
    if (m_IsSprite) return minimum + scnRandomFraction(maximum - minimum);
    return minimum + (maximum - minimum) * VqTableRandomNext();
}

// Both lists are links inside m_Pool, so their heads are cleared along with it; a stale m_Live
// would still be walked by GetLiveCount. Pointers obtained from GetLive, GetVertices or GetSprites
// are dead after this.
void VqEmitter::FreeAll() {
    VqHeapFree(m_Pool);
    VqHeapFree(m_Orientations);
    VqHeapFree(m_Vertices);
    VqHeapFree(m_Sprites);
    m_Pool = m_Free = m_Live = nullptr;
    m_Orientations = nullptr;
    m_Vertices = nullptr;
    m_Sprites = nullptr;
    delete m_Spline;
    m_Spline = nullptr;
    m_Written = 0;
}

int32_t VqEmitter::GetLiveCount() const {
    int32_t n = 0;
    for (const Particle* p = m_Live; p; p = p->next) ++n;
    return n;
}

// Can be called again, since it drops the old pool first. The steps stop at the first failure, and
// whatever was already allocated is released before the module is marked failed.
void VqEmitter::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    FreeAll();
    if ((Pi(kCells) == 1 && !SetUpCells()) || !MakePool() || !ReadSizeCurve() || !ReadColorCycle()) {
        FreeAll();
        SetFlag(kFailed);
        return;
    }
    // Width and height of one cell in texture coordinates: 4 columns give 0.25. Without cell
    // animation the grid keeps its 1 by 1 default.
    m_ColumnStep = 1.0f / float(m_Columns);
    m_RowStep = 1.0f / float(m_Rows);
    const float interval = Pf(kInterval), preRoll = Pf(kPreRoll);
    // A timer that starts full lets the first Update emit instead of waiting out an interval.
    m_Timer = interval;
    // PreRoll advances by the interval, so one near zero would make no real progress towards the
    // end time.
    if (interval > 0.0001f && preRoll > 0.0001f) PreRoll(interval, preRoll);
}

// Fixes the grid and the direction of play. A row count below 1 falls back to the column count, so
// 4 columns and 0 rows make a 4 by 4 grid of 16 cells.
bool VqEmitter::SetUpCells() {
    const char* tag = m_IsSprite ? "MPBP" : "MPBE";
    m_Columns = Pi(kColumns) < 2 ? 1 : Pi(kColumns);
    const int32_t rows = Pi(kRows) < 1 ? Pi(kColumns) : Pi(kRows);
    m_Rows = rows < 2 ? 1 : rows;
    // A grid past 4096 either way is refused below; no product for it.
    m_Cells = m_Columns <= 4096 && m_Rows <= 4096 ? m_Columns * m_Rows : 0;
    const int32_t first = Pi(kFirstCell), last = Pi(kLastCell), index = Pi(kTextureIndex);
    if (GetResourceCount() == 0 || index < 0 || uint32_t(index) >= GetResourceCount() || first < 0 ||
        first >= m_Cells || last < 0 || last >= m_Cells || m_Columns > 4096 || m_Rows > 4096) {
        scnPrintWarning("[Vqk][Err]%s: texture cells outside the texture list or grid\n", tag);
        return false;
    }
    const bool forward = first < last;
    // 0 counts up and 1 counts up past the grid's end to cell 0; 3 counts down and 2 counts down
    // past cell 0 to the end. In 16 cells with first 2 and last 5, direction 0 plays 2, 3, 4, 5,
    // and any other direction plays 2, 1, 0, 15 and so on down to 5.
    m_Order = Pi(kCellDirection) == 0 ? (forward ? 0 : 1) : (forward ? 2 : 3);
    return true;
}

// Takes the arrays at full size up front, so emitting and drawing never allocate. On false, Begin
// releases whatever was obtained.
bool VqEmitter::MakePool() {
    const char* tag = m_IsSprite ? "MPBP" : "MPBE";
    const size_t n = size_t(m_PoolSize);
    m_Pool = static_cast<Particle*>(VqHeapAlloc(sizeof(Particle) * n));
    if (m_IsSprite)
        m_Sprites = static_cast<ScnBillboard*>(VqHeapAlloc(sizeof(ScnBillboard) * n));
    else
        m_Vertices = static_cast<ScnStripVertex*>(VqHeapAlloc(sizeof(ScnStripVertex) * 4 * n));
    // Each variant allocates just one of the two output arrays, so an allocation has failed only
    // when both are null.
    if (m_Pool == nullptr || (m_Sprites == nullptr && m_Vertices == nullptr)) {
        return false;
    }
    m_Texture = GetResource(Pi(kTextureIndex));
    if (m_Texture == nullptr) {
        scnPrintWarning("[Vqk][Err]%s: no texture at index %d\n", tag, Pi(kTextureIndex));
        return false;
    }
    if (!m_IsSprite && m_Output->node != nullptr) m_Output->node->SetTextureIndex(Pi(kTextureParam));
    if (!m_IsSprite && Pi(kFacing) == 2) {
        m_Orientations = static_cast<float*>(VqHeapAlloc(sizeof(float) * 16 * n));
        if (m_Orientations == nullptr) {
            return false;
        }
    }
    std::memset(static_cast<void*>(m_Pool), 0, sizeof(Particle) * n);
    for (size_t i = 0; i < n; ++i) {
        // The slot number picks the particle's own 16 floats in m_Orientations, and it has to
        // survive each reuse of the slot.
        m_Pool[i].orientation = int32_t(i);
        m_Pool[i].next = i + 1 < n ? &m_Pool[i + 1] : nullptr;
    }
    m_Free = m_Pool;
    m_Live = nullptr;
    m_Blend = Pi(kBlend);
    return true;
}

// Two keys become a straight line with a slope per axis, more become a spline. Key times are
// stored as gaps and summed for the spline: 0, 0.5 and 0.25 become 0, 0.5 and 0.75.
bool VqEmitter::ReadSizeCurve() {
    if (Pi(kSizeCurve) == 0) return true;
    const uint32_t count = m_CurveKeys.Count();
    if (count == 2) {
        const uint8_t* k0 = m_CurveKeys.At(0);
        const uint8_t* k1 = m_CurveKeys.At(1);
        const float d = vqparam::F(k1, 0);
        m_CurveLength = vqparam::F(k0, 0) + d;
        // A second key with no duration gets slope 0 instead of a division by zero.
        m_Slope[0] = d != 0.0f ? (vqparam::F(k1, 4) - vqparam::F(k0, 4)) / d : 0.0f;
        m_Slope[1] = d != 0.0f ? (vqparam::F(k1, 8) - vqparam::F(k0, 8)) / d : 0.0f;
    } else if (count > 2) {
        // The array has a fixed size on the stack, so count must not pass kMaxKeys, the limit
        // given to the list in the constructor.
        ScnSplineKey keys[kMaxKeys];
        float t = 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* k = m_CurveKeys.At(i);
            t += vqparam::F(k, 0);
            keys[i].Set(t, vqparam::F(k, 4), vqparam::F(k, 8), 0.0f, vqparam::F(k, 12), vqparam::F(k, 16),
                        vqparam::F(k, 20), vqparam::F(k, 24), vqparam::F(k, 28));
        }
        m_CurveLength = t;
        m_Spline = new ScnSpline(keys, int32_t(count));
        if (m_Spline == nullptr) {
            return false;
        }
    }
    return true;
}

// Adds up the key durations, the first key's included, and fails on a negative one. ColorAt starts
// blending at the second key's duration, so with 0.2, 0.3 and 0.5 the cycle is 1.0 but the last
// colour is reached at 0.8 and held for the rest.
bool VqEmitter::ReadColorCycle() {
    m_Cycle = 0.0f;
    for (uint32_t i = 0; i < m_ColorKeys.Count(); ++i) {
        const float d = vqparam::F(m_ColorKeys.At(i), 0);
        if (d < 0.0f) {
            return false;
        }
        m_Cycle += d;
    }
    return true;
}

// Simulates in steps of a whole interval before the first frame: interval 0.5 and pre-roll 2 run
// four steps. There is no matrix yet, so particles are placed without one, and texture cells do
// not advance.
void VqEmitter::PreRoll(float interval, float preRoll) {
    // At most kMaxPreRollSteps steps (a pre-roll far beyond any life
    // would only repeat the same state).
    int32_t steps = 0;
    for (float t = 0.0f; t < preRoll && steps < kMaxPreRollSteps; t += interval, ++steps) {
        for (int32_t i = 0; i < Pi(kPerEmission) && m_Free != nullptr; ++i) {
            // Just the count limit is tested, because m_Running stands still during the pre-roll.
            if (Pi(kLimitMode) == 1 && int32_t(m_Emitted) >= VqTruncate(Pf(kLimit))) break;
            Emit(nullptr);
        }
        for (Particle* p = m_Live; p; p = p->next) {
            LifeTest(p, interval);
            if (p->dead) continue;
            p->colorTime += interval;
            AdvanceCurve(p, interval);
            for (int k = 0; k < 3; ++k) {
                p->velocity[k] += p->acceleration[k] * interval;
                p->position[k] += p->velocity[k] * interval;
            }
        }
        // Returning dead particles after each step frees their slots for the next batch; otherwise
        // a long pre-roll would run the pool dry.
        CleanUp();
    }
}

void VqEmitter::End(float*, float) { FreeAll(); }

// Mode 1 limits the number of particles emitted, pre-roll included; mode 2 limits the running time
// summed by Update. Other modes set no limit.
bool VqEmitter::LimitReached() const {
    const int32_t mode = Pi(kLimitMode);
    if (mode == 2) return m_Running >= Pf(kLimit);
    if (mode == 1) return int32_t(m_Emitted) >= VqTruncate(Pf(kLimit));
    return false;
}

void VqEmitter::RandomDirection(float* out) const {
    float d[3];
    for (float& v : d) v = scnRandomFraction(2.0f) - 1.0f;
    vqparam::Normalize3(out, d);
}

// Moves the head of the free list to the head of the live list and fills it in. With no free slot
// it returns without counting an emission. The order of the draws decides which random number each
// property gets.
void VqEmitter::Emit(const float* matrix) {
    Particle* p = m_Free;
    if (p == nullptr) return;
    m_Free = p->next;
    // Saved across the memset, which would otherwise give each reused particle slot 0 and so a
    // shared orientation matrix.
    const int32_t index = p->orientation;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->orientation = index;
    if (!m_IsSprite && Pi(kFacing) == 2 && m_Orientations != nullptr) DrawOrientation(m_Orientations + 16 * index);
    float centre[3] = {Pf(kCentre), Pf(kCentre + 4), Pf(kCentre + 8)};
    if (Pi(kCameraCentre) != 0) vqscene::CameraRelativeCentre(centre);
    DrawPosition(p->position, centre);
    const int32_t space = Pi(kSpace);
    if (matrix != nullptr && (space == 1 || (m_IsSprite && space == 3)))
        for (int k = 0; k < 3; ++k) p->position[k] += matrix[12 + k];
    DrawVelocity(p, matrix, centre);
    for (int k = 0; k < 3; ++k) p->acceleration[k] = Range(kAcceleration + 8 * k);
    p->width = Range(kWidth);
    // The height keeps the ratio of the minimum sizes: minimum width 2 and height 3 with a drawn
    // width of 4 give 6. A minimum width of 0 gives a square.
    if (Pi(kKeepAspect) != 0)
        p->height = Pf(kWidth) != 0.0f ? p->width / Pf(kWidth) * Pf(kHeight) : p->width;
    else
        p->height = Range(kHeight);
    p->angle = VqTruncate(Range(kStartAngle) * kDegrees);
    StartCell(p);
    // Has to follow the width, height and angle, which it turns into corner positions.
    SetCorners(p);
    p->life = Pf(kLifeValue);
    p->previous = nullptr;
    p->next = m_Live;
    if (m_Live != nullptr) m_Live->previous = p;
    m_Live = p;
    ++m_Emitted;
}

// Builds the rotation that carries the z axis onto a random direction, as a quaternion around
// their cross product. Direction (1, 0, 0) gives axis (0, 1, 0), a quarter turn, and about (0,
// 0.707, 0, 0.707).
void VqEmitter::DrawOrientation(float* m) const {
    float raw[3] = {Range(kOrientation), Range(kOrientation + 8), Range(kOrientation + 16)}, d[3];
    vqparam::Normalize3(d, raw);
    scnMatIdentity(m);
    const float z[3] = {0.0f, 0.0f, 1.0f};
    float axis[3];
    scnVecCross(axis, z, d);
    const float dot = scnVecDot(z, d);
    // Rounding can push the dot product just past 1 or -1, where acos has no result.
    const float angle = dot >= 1.0f ? 0.0f : std::acos(dot < -1.0f ? -1.0f : dot);
    const float len = Length3(axis);
    float q[4] = {0.0f, 0.0f, 0.0f, std::cos(angle / 2)};
    if (len > 0.0f)
        for (int k = 0; k < 3; ++k) q[k] = axis[k] / len * std::sin(angle / 2);
    // A direction almost opposite to z has no usable cross product, and the matrix then stays
    // identity.
    if (q[3] >= 0.0001f) scnMatFromQuat(m, q);
}

// Shape 1 places particles on a sphere's surface, 2 inside a box, 3 on one of the box's six faces,
// and other values inside the sphere at a random distance.
void VqEmitter::DrawPosition(float* pos, const float* centre) const {
    const float radius = Pf(kRadius);
    const float box[3] = {Pf(kBox), Pf(kBox + 4), Pf(kBox + 8)};
    switch (Pi(kShape)) {
        case 1: {
            float d[3];
            RandomDirection(d);
            for (int k = 0; k < 3; ++k) pos[k] = centre[k] + d[k] * radius;
            break;
        }
        case 2:
            for (int k = 0; k < 3; ++k) pos[k] = centre[k] + scnRandomFraction(box[k]) - box[k] / 2;
            break;
        case 3: {
            const int32_t face = RandomInt(6);
            // Draws a point inside the box first; the switch then pins one coordinate to the
            // chosen face. With centre 10 and box size 4 on x, face 0 sets x to 12.
            for (int k = 0; k < 3; ++k) pos[k] = centre[k] + scnRandomFraction(box[k]) - box[k] / 2;
            switch (face) {
                case 1:
                    pos[0] = centre[0] - box[0] / 2;
                    break;
                case 2:
                    pos[1] = centre[1] + box[1] / 2;
                    break;
                case 3:
                    pos[1] = centre[1] - box[1] / 2;
                    break;
                case 4:
                    pos[2] = centre[2] + box[2] / 2;
                    break;
                case 5:
                    pos[2] = centre[2] - box[2] / 2;
                    break;
                default:
                    pos[0] = centre[0] + box[0] / 2;
                    break;
            }
            break;
        }
        default: {
            const float r = scnRandomFraction(radius);
            float d[3];
            RandomDirection(d);
            for (int k = 0; k < 3; ++k) pos[k] = centre[k] + d[k] * r;
            break;
        }
    }
}

void VqEmitter::DrawVelocity(Particle* p, const float* matrix, const float* centre) const {
    const float* pos = p->position;
    const int32_t space = Pi(kSpace);
    const int32_t velocityMode = Pi(kVelocityMode);
    if (velocityMode == 1) {
        float d[3], n[3];
        scnVecSub(d, pos, centre);
        // A position that coincides with the centre gives no direction to normalize, so a random
        // one is used.
        if (Length3(d) < 0.0001f)
            RandomDirection(n);
        else
            vqparam::Normalize3(n, d);
        const float speed = Pf(kSpeed) + scnRandomFraction(Pf(kSpeed + 4) - Pf(kSpeed));
        for (int k = 0; k < 3; ++k) p->velocity[k] = n[k] * speed;
    } else if (velocityMode == 0) {
        for (int k = 0; k < 3; ++k) p->velocity[k] = Range(kVelocity + 8 * k);
        if (m_IsSprite && matrix != nullptr && (space == 2 || space == 3)) {
            float turned[3];
            scnMatTransformVector(turned, matrix, p->velocity);
            std::memcpy(p->velocity, turned, sizeof turned);
        }
    }
}

// A random start picks a cell on the played path and a random part of the cell time, so particles
// do not switch cells in unison.
void VqEmitter::StartCell(Particle* p) const {
    const int32_t first = Pi(kFirstCell), last = Pi(kLastCell), cells = m_Cells;
    if (Pi(kRandomStart) != 0 && Pi(kCells) == 1) {
        int32_t c = first;
        switch (m_Order) {
            case 0:
                c = first + RandomInt(last - first + 1);
                break;
            case 1:
                // Counts the cells on the wrapped path and folds the overshoot back: in 16 cells
                // with first 14 and last 1 the span is 4, giving 14, 15, 0 or 1.
                c = first + RandomInt(last + cells + 1 - first);
                if (c >= cells) c -= cells;
                break;
            case 2:
                c = last + RandomInt(first + cells + 1 - last);
                if (c >= cells) c -= cells;
                break;
            default:
                c = last + RandomInt(first - last + 1);
                break;
        }
        p->cell = c < 0 || c >= cells ? first : c;
        p->cellTimer = scnRandomFraction(Pf(kCellTime));
    } else {
        p->cell = Pi(kCells) == 1 ? first : 0;
        p->cellTimer = Pf(kCellTime);
    }
    if (!m_IsSprite && Pi(kCells) != 1) p->cell = 0;
}

// Corner order is left top, left bottom, right top, right bottom, which the texture coordinates in
// Update2 match. With rotation 1 the turn is stored in the corners, so the size curve later scales
// the turned shape.
void VqEmitter::SetCorners(Particle* p) const {
    const float w = p->width / 2, h = p->height / 2;
    const float corners[8] = {-w, h, -w, -h, w, h, w, -h};
    std::memcpy(p->corners, corners, sizeof corners);
    if (!m_IsSprite && Pi(kRotation) == 1) {
        const float s = scnSin(p->angle), c = scnCos(p->angle);
        for (int k = 0; k < 4; ++k) {
            const float x = corners[2 * k], y = corners[2 * k + 1];
            p->corners[2 * k] = x * c - y * s;
            p->corners[2 * k + 1] = x * s + y * c;
        }
    }
}

// Mode 0 counts the life down, mode 1 ends a particle once its speed reaches the value, and mode 2
// once it falls to it; other modes never end one. It only marks the particle, so a loop over the
// live list can go on to its next link.
void VqEmitter::LifeTest(Particle* p, float s) const {
    const int32_t mode = Pi(kLifeMode);
    const float speed = Length3(p->velocity), value = Pf(kLifeValue);
    if (mode == 0) {
        p->life -= s;
        if (p->life <= 0.0f) p->dead = 1;
    } else if (mode == 1) {
        if (value <= speed) p->dead = 1;
    } else if (mode == 2) {
        if (speed <= value) p->dead = 1;
    }
}

void VqEmitter::AdvanceCurve(Particle* p, float s) const {
    if (Pi(kSizeCurve) == 0) return;
    p->curveTime += s;
    // Looping restarts at 0 and drops the excess: length 1, time 0.9 and step 0.3 give 0, not 0.2.
    // The colour time differs, as fmod keeps the remainder.
    if (p->curveTime > m_CurveLength) p->curveTime = Pi(kCurveLoop) == 1 ? 0.0f : m_CurveLength;
}

// With two keys the scale runs along the line from the first: scales 1 and 3 over 0.5 have slope
// 4, so time 0.25 gives 2. The spline's third value is ignored.
void VqEmitter::SizeScale(const Particle* p, float* scale) const {
    scale[0] = scale[1] = 1.0f;
    if (Pi(kSizeCurve) == 0) return;
    if (m_Spline != nullptr) {
        float z;
        m_Spline->Evaluate(p->curveTime, &scale[0], &scale[1], &z);
    } else if (m_CurveKeys.Count() == 2) {
        const uint8_t* k0 = m_CurveKeys.At(0);
        scale[0] = vqparam::F(k0, 4) + m_Slope[0] * p->curveTime;
        scale[1] = vqparam::F(k0, 8) + m_Slope[1] * p->curveTime;
    }
}

// Follows the path set by m_Order. At its end a looping animation goes back to the first cell and
// another holds the last.
int32_t VqEmitter::NextCell(int32_t c) const {
    const int32_t first = Pi(kFirstCell), last = Pi(kLastCell), n = m_Cells;
    const bool loop = Pi(kCellLoop) != 0;
    switch (m_Order) {
        case 0: {
            const int32_t next = c + 1;
            if (next > last || next >= n) return loop ? first : c;
            return next;
        }
        case 1: {
            int32_t next = c + 1;
            if (next >= n) next = 0;
            // Tested by equality because on a wrapped path the cells before the wrap lie above
            // last: with 14, 15, 0, 1 a "greater than last" test would stop at 14.
            if (next == last + 1) return loop ? first : last;
            return next;
        }
        case 2: {
            int32_t next = c - 1;
            if (next < 0) next = n - 1;
            if (next == last - 1) return loop ? first : last;
            return next;
        }
        default: {
            const int32_t next = c - 1;
            if (next < last) return loop ? first : c;
            return next;
        }
    }
}

// Changes the particle's timer and cell as well as giving the texture rectangle, so it belongs
// once in a particle's step. A long step still moves on by one cell at most. Cell 6 of a 4 by 4
// grid is column 2, row 1: 0.5, 0.25 to 0.75, 0.5.
void VqEmitter::Cell(Particle* p, float s, float* uv) const {
    if (Pi(kCells) != 1) {
        uv[0] = 0.0f;
        uv[1] = 0.0f;
        uv[2] = 1.0f;
        uv[3] = 1.0f;
        return;
    }
    if (p->cellTimer > s) {
        p->cellTimer -= s;
    } else {
        p->cellTimer = Pf(kCellTime);
        p->cell = NextCell(p->cell);
    }
    const int32_t column = p->cell % m_Columns, row = p->cell / m_Columns;
    uv[0] = float(column) * m_ColumnStep;
    uv[1] = float(row) * m_RowStep;
    uv[2] = float(column + 1) * m_ColumnStep;
    uv[3] = float(row + 1) * m_RowStep;
}

// Mode 0 uses the keys alone, 1 the node colour alone, 2 adds the two and 3 multiplies them. A
// key's duration is the time taken to reach it from the one before. Without a node, white stands
// in.
uint32_t VqEmitter::ColorAt(float t) const {
    const int32_t mode = Pi(kColorMode);
    const float* node = m_Output->node != nullptr ? m_Output->node->m_Color : nullptr;
    const float white[4] = {1, 1, 1, 1};
    if (node == nullptr) node = white;
    if (mode == 1) return Pack(node);
    float c[4];
    const uint32_t n = m_ColorKeys.Count();
    const uint8_t* k0 = m_ColorKeys.At(0);
    for (int i = 0; i < 4; ++i) c[i] = vqparam::F(k0, 4 + 4 * i);
    if (n > 1 && m_Cycle >= 0.0001f) {
        uint32_t i = 0;
        for (; i + 1 < n; ++i) {
            const uint8_t* a = m_ColorKeys.At(i);
            const uint8_t* b = m_ColorKeys.At(i + 1);
            const float d = vqparam::F(b, 0);
            // For t of 0 or more, passing this test means d is above zero, so the division is
            // defined and a key without duration is stepped over.
            if (t < d) {
                for (int k = 0; k < 4; ++k)
                    c[k] = vqparam::F(a, 4 + 4 * k) + (vqparam::F(b, 4 + 4 * k) - vqparam::F(a, 4 + 4 * k)) * t / d;
                break;
            }
            t -= d;
        }
        // No segment contained t, so the last key's colour is held.
        if (i + 1 >= n) {
            const uint8_t* last = m_ColorKeys.At(n - 1);
            for (int k = 0; k < 4; ++k) c[k] = vqparam::F(last, 4 + 4 * k);
        }
    }
    if (mode != 0) {
        for (int k = 0; k < 4; ++k) {
            // Cuts the node colour to steps of 1/255 before mixing, the resolution it would have
            // when packed.
            const float q = float(VqTruncate(node[k] * 255.0f)) / 255.0f;
            if (mode == 2) c[k] += q;
            if (mode == 3) c[k] *= q;
            c[k] = c[k] < 0.0f ? 0.0f : (c[k] > 1.0f ? 1.0f : c[k]);
        }
    }
    return Pack(c);
}

// Angle between the on-screen velocity and up, from 0 for straight up to 32768 for straight down.
// An arc cosine covers half a turn, so motion with positive dx is handled as its opposite: (0.6,
// 0.8) gives the same s, -0.8, as (-0.6, -0.8).
int32_t VqEmitter::VelocityAngle(const float* v, const float* right, const float* up, bool exact) {
    const float dx = scnVecDot(v, right), dy = scnVecDot(v, up);
    const float len = std::sqrt(dx * dx + dy * dy);
    const float c = len > 0.0f ? dy / len : 0.0f;
    const float s = dx > 0.0f ? -c : c;
    if (exact) return scnAcosAngle(s);
    const float a = std::fabs(s);
    const bool same = dx * dy > 0.0f;
    float k;
    // A straight line in s meets the true angle at 1, 0 and -1; the other slopes bring the middle
    // bands closer to it. For s 0.7 the result is 8100 against a true 8296, and for -0.7 it is
    // 24140 against 24471.
    if (a > 0.9f || a <= 0.2f)
        k = -16384.0f;
    else if (a > 0.8f)
        k = same ? -15000.0f : -21500.0f;
    else if (a > 0.6f)
        k = same ? -14200.0f : -27000.0f;
    else if (a > 0.4f)
        k = same ? -15000.0f : -23500.0f;
    else
        k = same ? -15600.0f : -20000.0f;
    return VqTruncate((s - 1.0f) * k);
}

// Advances one sprite and appends it to m_Sprites. The angle comes from the velocity just updated,
// and a particle that dies in this step returns before it is written, so the output has no gaps.
void VqEmitter::StepSprite(Particle* p, float s, const float* matrix, bool useMatrix) {
    float uv[4], scale[2];
    Cell(p, s, uv);
    AdvanceCurve(p, s);
    SizeScale(p, scale);
    // Width and height do not pass through the matrix, so its scale is applied here from the axis
    // lengths that Update measured.
    scale[0] *= m_AxisScale[0];
    scale[1] *= m_AxisScale[1];
    for (int k = 0; k < 3; ++k) {
        p->velocity[k] += p->acceleration[k] * s;
        p->position[k] += p->velocity[k] * s;
    }
    const int32_t rotation = Pi(kRotation);
    if (rotation > 0) p->angle = VelocityAngle(p->velocity, m_Right, m_Up, rotation == 1);
    LifeTest(p, s);
    if (p->dead) return;
    uint32_t color;
    if (Pi(kColorMode) == 1) {
        color = ColorAt(0.0f);
    } else {
        p->colorTime += s;
        if (Pi(kColorLoop) != 0 && m_Cycle > 0.0001f)
            p->colorTime = std::fmod(p->colorTime, m_Cycle);
        else if (p->colorTime > m_Cycle)
            p->colorTime = m_Cycle;
        color = ColorAt(p->colorTime);
    }
    if (m_Written >= m_PoolSize) return;
    ScnBillboard& b = m_Sprites[m_Written++];
    float at[3];
    if (useMatrix && matrix != nullptr)
        scnMatTransformPoint(at, matrix, p->position);
    else
        std::memcpy(at, p->position, sizeof at);
    b.x = at[0];
    b.y = at[1];
    b.z = at[2];
    b.color = color;
    b.width = p->width * scale[0];
    b.height = p->height * scale[1];
    b.uA = uv[0];
    b.vA = uv[1];
    b.uB = uv[2];
    b.vB = uv[3];
    b.angle = p->angle;
    b.textureWord = uint32_t(Pi(kTextureParam));
}

// Unlinks the marked particles and pushes them onto the free list. The next link is read first
// because joining the free list overwrites it. The dead mark stays until Emit clears the slot.
void VqEmitter::CleanUp() {
    Particle* p = m_Live;
    while (p != nullptr) {
        Particle* next = p->next;
        if (p->dead) {
            if (p->previous != nullptr)
                p->previous->next = next;
            else
                m_Live = next;
            if (next != nullptr) next->previous = p->previous;
            p->previous = nullptr;
            p->next = m_Free;
            m_Free = p;
        }
        p = next;
    }
}

// Emits at most one batch, prepares the camera vectors and steps the sprites. For quads, the final
// clean-up collects those that Update2 marked dead in the frame before.
void VqEmitter::Update(float* matrix, float step) {
    if (HasFlag(kFailed) || m_Pool == nullptr) return;
    m_KeptStep = step;
    m_Timer += step;
    m_Running += step;
    if (m_Timer >= Pf(kInterval)) {
        // Quads test the limit before each particle, sprites once per batch. With a count limit of
        // 10 and batches of 4, quads stop at 10 and sprites at 12.
        if (!m_IsSprite) {
            for (int32_t i = 0; i < Pi(kPerEmission) && m_Free != nullptr; ++i) {
                if (LimitReached()) break;
                Emit(matrix);
            }
            m_Timer = 0.0f;
        } else if (!LimitReached()) {
            for (int32_t i = 0; i < Pi(kPerEmission) && m_Free != nullptr; ++i) Emit(matrix);
            m_Timer = 0.0f;
        }
    }
    ScnCamera* camera = CurrentCamera();
    // The transposed view rotation undoes the camera's turn, so quads face the viewer. The
    // translation is cleared because Update2 supplies the position itself.
    if (!m_IsSprite && Pi(kFacing) == 0 && camera != nullptr) {
        camera->CopyViewMatrix(m_Billboard);
        scnMatTransposeRotation(m_Billboard, m_Billboard);
        m_Billboard[12] = m_Billboard[13] = m_Billboard[14] = 0.0f;
        m_Billboard[3] = m_Billboard[7] = m_Billboard[11] = 0.0f;
        m_Billboard[15] = 1.0f;
    }
    const int32_t rotation = Pi(kRotation);
    // VelocityAngle measures against these two axes, so they are set before StepSprite runs below
    // and before Update2 draws the quads.
    if (camera != nullptr && (m_IsSprite ? rotation > 0 : rotation >= 2)) {
        float eye[4], target[4], f[3], r[3], u[3];
        const float yAxis[3] = {0.0f, 1.0f, 0.0f};
        camera->GetEye(eye);
        camera->GetTarget(target);
        scnVecSub(f, target, eye);
        scnVecCross(r, f, yAxis);
        vqparam::Normalize3(m_Right, r);
        scnVecCross(u, m_Right, f);
        vqparam::Normalize3(m_Up, u);
    }
    if (m_IsSprite) {
        if (matrix != nullptr) {
            for (int k = 0; k < 3; ++k) {
                const float axis[3] = {matrix[4 * k], matrix[4 * k + 1], matrix[4 * k + 2]};
                m_AxisScale[k] = Length3(axis);
            }
        }
        const int32_t space = Pi(kSpace);
        // Spaces 1 and 3 had the translation added at emission; applying the matrix again would
        // move those sprites twice.
        const bool useMatrix = space == 0 || space == 2;
        m_Written = 0;
        for (Particle* p = m_Live; p; p = p->next) StepSprite(p, step, matrix, useMatrix);
    }
    CleanUp();
}

// Sprites are already written, so only their command is added. Quads are moved, aged and turned
// into vertices here, four to a particle.
void VqEmitter::Update2(float* matrix, float) {
    if (HasFlag(kFailed) || m_Live == nullptr) return;
    if (m_Texture == nullptr) {
        SetFlag(kFailed);
        return;
    }
    auto* node = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
    if (node == nullptr) return;
    if (m_IsSprite) {
        if (m_Written <= 0) return;
        m_SpriteCommand = ScnPrimItems{m_Sprites, m_Written};
        node->m_BlendMode = m_Blend;
        // StepSprite has already applied the matrix where the space asks for it, so the node's own
        // must not be added on top.
        node->m_DrawFlags |= SCN_PRIM_NO_NODE_MATRIX;
        node->AddCommand(SCN_PRIM_BILLBOARD, &m_SpriteCommand);
        return;
    }
    if (CurrentScene() == nullptr || node->GetTextureHolder() == nullptr) {
        m_KeptStep = 0.0f;
        return;
    }
    const float s = m_KeptStep;
    const int32_t facing = Pi(kFacing), rotation = Pi(kRotation), space = Pi(kSpace);
    ScnCamera* camera = CurrentCamera();
    m_Written = 0;
    for (Particle* p = m_Live; p; p = p->next) {
        float uv[4], scale[2];
        Cell(p, s, uv);
        AdvanceCurve(p, s);
        SizeScale(p, scale);
        float corner[4][3];
        if (facing == 1 && camera != nullptr) {
            float eye[4], target[4], f[3], r[3], rn[3];
            const float yAxis[3] = {0.0f, 1.0f, 0.0f};
            camera->GetEye(eye);
            camera->GetTarget(target);
            scnVecSub(f, target, eye);
            scnVecCross(r, f, yAxis);
            vqparam::Normalize3(rn, r);
            // Upright quads spread their width along the camera's horizontal right and keep height
            // on y. The left corner's x is negative, so sign 1 places the first two corners on the
            // left.
            const float sx = p->corners[0] * scale[0];
            for (int k = 0; k < 4; ++k) {
                const float sign = k < 2 ? 1.0f : -1.0f;
                corner[k][0] = sign * rn[0] * sx;
                corner[k][1] = p->corners[2 * k + 1] * scale[1];
                corner[k][2] = sign * rn[2] * sx;
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                corner[k][0] = p->corners[2 * k] * scale[0];
                corner[k][1] = p->corners[2 * k + 1] * scale[1];
                corner[k][2] = 0.0f;
            }
        }
        for (int k = 0; k < 3; ++k) {
            p->velocity[k] += p->acceleration[k] * s;
            p->position[k] += p->velocity[k] * s;
        }
        float m[16];
        scnMatIdentity(m);
        // Only the translation is taken, anew in each call, so these quads follow the leaf's
        // position but not its turn or scale. Space 1 received it at emission.
        if (space != 1 && matrix != nullptr)
            for (int k = 12; k < 16; ++k) m[k] = matrix[k];
        scnMatTranslate(m, p->position, m);
        // Matrix products do not commute, so the order of the turns from here to the velocity
        // angle is part of the result.
        if (rotation == 0) scnMatRotateZ(m, p->angle, m);
        if (facing == 0) scnMatMultiply(m, m, m_Billboard);
        if (facing == 2 && m_Orientations != nullptr) scnMatMultiply(m, m, m_Orientations + 16 * p->orientation);
        if (rotation >= 2) {
            p->angle = VelocityAngle(p->velocity, m_Right, m_Up, rotation == 2);
            scnMatRotateZ(m, p->angle, m);
        }
        LifeTest(p, s);
        if (p->dead) continue;
        p->colorTime += s;
        if (Pi(kColorLoop) != 0 && m_Cycle > 0.0001f)
            p->colorTime = std::fmod(p->colorTime, m_Cycle);
        else if (p->colorTime > m_Cycle)
            p->colorTime = m_Cycle;
        const uint32_t color = ColorAt(p->colorTime);
        // Stops at the four vertices per slot that MakePool reserved.
        if (m_Written + 4 > 4 * m_PoolSize) continue;
        const float uvs[4][2] = {{uv[0], uv[1]}, {uv[0], uv[3]}, {uv[2], uv[1]}, {uv[2], uv[3]}};
        for (int k = 0; k < 4; ++k) {
            ScnStripVertex& v = m_Vertices[m_Written++];
            float at[3];
            scnMatTransformPoint(at, m, corner[k]);
            v.x = at[0];
            v.y = at[1];
            v.z = at[2];
            v.color = color;
            v.u = uvs[k][0];
            v.v = uvs[k][1];
        }
    }
    if (m_Written > 0) {
        m_StripCommand = ScnPrimStrips{m_Vertices, m_Written, 4};
        node->m_BlendMode = m_Blend;
        node->AddCommand(SCN_PRIM_STRIP, &m_StripCommand);
        // The step is used up; another Update2 before the next Update then moves nothing.
        m_KeptStep = 0.0f;
    }
}
