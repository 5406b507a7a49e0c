/*
 * Emits moving trails and keeps a short history of positions for each, written out as bare points
 * in mode 0 or as camera-facing ribbons in mode 1. The constructor checks the block and fixes the
 * output capacity, which Begin uses to allocate the buffer before it runs any pre-roll. Update
 * then emits new trails, removes those marked dead and steps the rest, which fills the buffer, and
 * Update2 hands the ribbons to the node. The live trails form a doubly linked list owned by the
 * emitter; End and the destructor free it together with the buffers.
 */
#include "effect/vq_modules_trail.h"

#include <cmath>
#include <cstring>

#include "effect/vq_scene_view.h"
#include "effect/vq_object.h"
#include "effect/vq_util.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

constexpr uint16_t kFailed = VQ_FLAG_ERROR;
constexpr uint32_t kBlockSize = 0x98;

enum : uint32_t {
    kMode = 0x00,
    kPoints = 0x04,
    kShape = 0x08,
    kCentre = 0x0C,
    kCameraCentre = 0x18,
    kRadius = 0x1C,
    kBox = 0x20,
    kWidth = 0x2C,
    kBlend = 0x34,
    kEmissionEnd = 0x38,
    kInterval = 0x3C,
    kLife = 0x40,
    kPreRoll = 0x44,
    kPerEmission = 0x48,
    kVelocityMode = 0x4C,
    // Three pairs of low and high values, 8 bytes an axis, which Emit reads through Range: y
    // starts at 0x58. The acceleration has the same layout.
    kVelocity = 0x50,
    kSpeed = 0x68,
    kAcceleration = 0x70,
    kSlope = 0x88,
    kClamp = 0x8C,
    kColorKeys = 0x90,
    kColorLoop = 0x94,
};

using vqscene::CurrentCamera;

// Takes a point in the cube from -1 to 1 and scales it to unit length, so directions towards the
// cube's corners come up more often than those along the axes.
void RandomDirection(float* out) {
    float d[3];
    for (float& v : d) v = scnRandomFraction(2.0f) - 1.0f;
    vqparam::Normalize3(out, d);
}

// The first component lands in the top byte and the fourth in the lowest. Components are expected
// from 0 to 1, as the mask keeps 8 bits and does not clamp: 1.0 gives 255.
uint32_t Pack(const float* c) {
    auto byte = [](float v) { return static_cast<uint32_t>(VqTruncate(v * 255.0f)) & 0xFFu; };
    return byte(c[0]) << 24 | byte(c[1]) << 16 | byte(c[2]) << 8 | byte(c[3]);
}

}  // namespace

VqModule* VqCreateTrailEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqTrailEmitter(c, o, out);
}
uint32_t VqTrailEmitterTypeId() { return 102; }

VqTrailEmitter::VqTrailEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MPBE");
    m_State |= kSecondPass;
    m_P = GetParams(kBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MPBE: parameter block shorter than %u bytes\n", kBlockSize);
        SetFlag(kFailed);
        return;
    }
    // A key is 20 bytes: a duration followed by four colour components.
    m_ColorKeys = vqparam::List(m_Bank, m_P + kColorKeys, 20, 256);
    if (!m_ColorKeys.Ok() || m_ColorKeys.Count() == 0) {
        scnPrintWarning("[Vqk][Err]MPBE: trail colour keys empty or outside the effect data\n");
        SetFlag(kFailed);
        return;
    }
    // A ribbon needs two points a trail, and the output is sized by whole
    // intervals of the life.
    const int32_t points = Pi(kPoints), per = Pi(kPerEmission);
    const float interval = Pf(kInterval), life = Pf(kLife);
    // The negated comparisons also refuse NaN, which a plain test for too small a value would let
    // through. The limit on life / interval keeps the cast below in range.
    if (points < 2 || points > 4096 || !(interval > 0.0f) || per < 0 || per > 4096 || !(life >= 0.0f) ||
        life / interval > 65536.0f) {
        scnPrintWarning("[Vqk][Err]MPBE: trail points %d, interval %g or life %g out of range\n", points,
                        double(interval), double(life));
        SetFlag(kFailed);
        return;
    }
    m_PointsPerTrail = points;
    // One batch more than the whole intervals in a life can be alive. With 10 points, 2 trails a
    // batch, life 60 and interval 20 this is 10 * 2 * 4 = 80 points, or 8 trails. The product is
    // 64 bits wide because the accepted limits exceed 32.
    const int64_t capacity = int64_t(points) * per * (int64_t(life / interval) + 1);
    if (capacity > (1 << 22)) {
        SetFlag(kFailed);
        return;
    }
    m_Capacity = int32_t(capacity);
}

VqTrailEmitter::~VqTrailEmitter() { FreeAll(); }

float VqTrailEmitter::Range(uint32_t o) const { return Pf(o) + scnRandomFraction(Pf(o + 4) - Pf(o)); }

int32_t VqTrailEmitter::GetLiveCount() const {
    int32_t n = 0;
    for (const Trail* t = m_Live; t; t = t->next) ++n;
    return n;
}

// Does not unlink the trail, so the caller must read next and mend the list first.
void VqTrailEmitter::FreeTrail(Trail* t) {
    VqHeapFree(t->history);
    VqHeapFree(t);
}

// Clears the pointers as it frees, so it can run again from Begin, End, a failed Emit or the
// destructor.
void VqTrailEmitter::FreeAll() {
    while (m_Live != nullptr) {
        Trail* next = m_Live->next;
        FreeTrail(m_Live);
        m_Live = next;
    }
    VqHeapFree(m_Vertices);
    VqHeapFree(m_Points);
    m_Vertices = nullptr;
    m_Points = nullptr;
    m_Written = 0;
}

uint32_t VqTrailEmitter::ColorAt(float t) const {
    const uint32_t n = m_ColorKeys.Count();
    float c[4];
    const uint8_t* k0 = m_ColorKeys.At(0);
    for (int i = 0; i < 4; ++i) c[i] = vqparam::F(k0, 4 + 4 * i);
    if (n == 1) return Pack(c);
    // The durations are relative: each key's own is the time taken to reach it from the key
    // before. With 10, 20 and 30 the cycle is 60; an age of 25 is 5 / 30 of the way from the
    // second to the third key. The first duration becomes a hold on the last colour at the end of
    // a looped cycle.
    if (Pi(kColorLoop) != 0 && m_Cycle > 0.0001f) t = std::fmod(t, m_Cycle);
    uint32_t i = 0;
    for (; i + 1 < n; ++i) {
        const uint8_t* a = m_ColorKeys.At(i);
        const uint8_t* b = m_ColorKeys.At(i + 1);
        const float d = vqparam::F(b, 0);
        // A key of duration 0 cannot pass this test while t is 0 or more, which also keeps d from
        // being a zero divisor.
        if (t < d) {
            for (int k = 0; k < 4; ++k)
                c[k] = vqparam::F(a, 4 + 4 * k) + (vqparam::F(b, 4 + 4 * k) - vqparam::F(a, 4 + 4 * k)) * t / d;
            return Pack(c);
        }
        t -= d;
    }
    const uint8_t* last = m_ColorKeys.At(n - 1);
    for (int k = 0; k < 4; ++k) c[k] = vqparam::F(last, 4 + 4 * k);
    return Pack(c);
}

void VqTrailEmitter::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    FreeAll();
    m_Blend = Pi(kBlend);
    const size_t c = size_t(m_Capacity);
    if (Pi(kMode) == 0)
        m_Points = static_cast<float*>(VqHeapAlloc(c * 12 + 4));
    else
        m_Vertices = static_cast<ScnStripVertex*>(VqHeapAlloc(c * 2 * sizeof(ScnStripVertex) + 4));
    if (m_Points == nullptr && m_Vertices == nullptr) {
        FreeAll();
        SetFlag(kFailed);
        return;
    }
    // Texture coordinates don't change, so they are laid down once here and StepTrail writes only
    // positions and colours. v runs from 0 at the head to 1 at the tail; the minimum of two points
    // keeps the divisor above 0.
    if (m_Vertices != nullptr) {
        const int32_t points = m_PointsPerTrail;
        for (int32_t s = 0; s < m_Capacity / points; ++s)
            for (int32_t j = 0; j < points; ++j) {
                ScnStripVertex* pair = m_Vertices + 2 * (s * points + j);
                const float v = float(j) / float(points - 1);
                pair[0] = ScnStripVertex{0, 0, 0, 0, 0.0f, v};
                pair[1] = ScnStripVertex{0, 0, 0, 0, 1.0f, v};
            }
    }
    m_Cycle = 0.0f;
    for (uint32_t i = 0; i < m_ColorKeys.Count(); ++i) {
        const float d = vqparam::F(m_ColorKeys.At(i), 0);
        if (d < 0.0f) {
            FreeAll();
            SetFlag(kFailed);
            return;
        }
        m_Cycle += d;
    }
    // Starting with a full interval makes the first Update emit without waiting.
    m_Timer = Pf(kInterval);
    // With output off, the pre-roll moves and ages trails but StepTrail skips the buffer.
    m_OutputOn = 0;
    const float preRoll = Pf(kPreRoll);
    if (preRoll > 0.0001f)
        // At most 10000 frames (more would only repeat the same state).
        for (int32_t t = 0; float(t) < preRoll && t < 10000 && !HasFlag(kFailed); ++t) Update(nullptr, 1.0f);
    m_OutputOn = 1;
}

bool VqTrailEmitter::Emit() {
    float centre[3] = {Pf(kCentre), Pf(kCentre + 4), Pf(kCentre + 8)};
    if (Pi(kCameraCentre) != 0) vqscene::CameraRelativeCentre(centre);
    float pos[3];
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
        case 3: {
            for (int k = 0; k < 3; ++k) pos[k] = centre[k] + scnRandomFraction(box[k]) - box[k] / 2;
            if (Pi(kShape) == 3) {
                // Faces 0 and 1 lie on x, 2 and 3 on y, 4 and 5 on z, the even ones on the plus
                // side. Only that coordinate is moved to the face; the other two keep their random
                // place.
                const int32_t face = int32_t(scnRandomInt(6));
                const int axis = face == 0 || face == 1 ? 0 : face <= 3 ? 1 : 2;
                const bool plus = face == 0 || face == 2 || face == 4;
                pos[axis] = centre[axis] + (plus ? box[axis] / 2 : -box[axis] / 2);
            }
            break;
        }
        default: {
            // The distance is drawn evenly along the radius, so starting points crowd towards the
            // centre.
            const float r = scnRandomFraction(radius);
            float d[3];
            RandomDirection(d);
            for (int k = 0; k < 3; ++k) pos[k] = centre[k] + d[k] * r;
            break;
        }
    }
    Trail* t = static_cast<Trail*>(VqHeapAlloc(sizeof(Trail)));
    float* history = static_cast<float*>(VqHeapAlloc(sizeof(float) * 4 * size_t(m_PointsPerTrail)));
    if (t == nullptr || history == nullptr) {
        VqHeapFree(t);
        VqHeapFree(history);
        // The whole list is gone after this, so Update must return on false without touching a
        // trail.
        FreeAll();
        SetFlag(kFailed);
        return false;
    }
    // Clears age, dead mark and both links, and leaves the velocity at 0 for modes other than 0
    // and 1.
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->history = history;
    // The history starts with its points all in one place, and the trail grows by a point a step.
    for (int32_t i = 0; i < m_PointsPerTrail; ++i) {
        std::memcpy(history + 4 * i, pos, sizeof pos);
        history[4 * i + 3] = 1.0f;
    }
    t->count = m_PointsPerTrail;
    const int32_t velocityMode = Pi(kVelocityMode);
    if (velocityMode == 1) {
        float d[3], n[3];
        scnVecSub(d, pos, centre);
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < 0.0001f)
            RandomDirection(n);
        else
            vqparam::Normalize3(n, d);
        const float speed = Range(kSpeed);
        for (int k = 0; k < 3; ++k) t->velocity[k] = n[k] * speed;
    } else if (velocityMode == 0) {
        for (int k = 0; k < 3; ++k) t->velocity[k] = Range(kVelocity + 8 * k);
    }
    for (int k = 0; k < 3; ++k) t->acceleration[k] = Range(kAcceleration + 8 * k);
    t->life = Pf(kLife);
    t->halfWidth = Pf(kWidth) / 2;
    t->next = m_Live;
    if (m_Live != nullptr) m_Live->previous = t;
    m_Live = t;
    return true;
}

void VqTrailEmitter::StepTrail(Trail* t, int32_t slot, float s, const float* matrix) {
    t->age += s;
    const uint32_t color = ColorAt(t->age);
    // The velocity is scaled by age instead of being accumulated. With a slope of -0.1 the factor
    // is 0.5 at age 5 and -0.2 at age 12, where the clamp holds it at 0; otherwise the motion
    // turns back.
    float k = Pf(kSlope) * t->age + 1.0f;
    if (Pi(kClamp) == 1 && k <= 0.0f) k = 0.0f;
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = (t->acceleration[i] * t->age + t->velocity[i] * k) * s;
    const int32_t n = t->count;
    float* h = t->history;
    // Copying from the tail forward keeps each point from being overwritten before it has moved
    // on. The head then advances from its old place.
    for (int32_t i = n - 1; i >= 1; --i) std::memcpy(h + 4 * i, h + 4 * (i - 1), sizeof(float) * 4);
    for (int i = 0; i < 3; ++i) h[i] += d[i];
    t->life -= s;
    // The trail is still written in this step; the next Update unlinks and frees it.
    if (t->life <= 0.0f) t->dead = 1;
    if (!m_OutputOn) return;
    // Trails past the output's capacity are not written.
    if (int64_t(slot + 1) * n > m_Capacity) return;
    const int32_t mode = Pi(kMode);
    if (mode == 0 && m_Points != nullptr) {
        for (int32_t i = 0; i < n; ++i) std::memcpy(m_Points + 3 * (slot * n + i), h + 4 * i, sizeof(float) * 3);
        return;
    }
    if (mode != 1 || m_Vertices == nullptr) return;
    float view[3] = {0.0f, 0.0f, -1.0f};
    if (ScnCamera* camera = CurrentCamera()) {
        float eye[4], target[4], f[3];
        camera->GetEye(eye);
        camera->GetTarget(target);
        scnVecSub(f, target, eye);
        // The history is not transformed by matrix, so the view direction is taken into the
        // points' space through the inverse.
        if (matrix != nullptr) {
            float inverse[16], turned[3];
            scnMatInverse(inverse, matrix);
            scnMatTransformVector(turned, inverse, f);
            vqparam::Normalize3(view, turned);
        } else {
            vqparam::Normalize3(view, f);
        }
    }
    ScnStripVertex* out = m_Vertices + 2 * slot * n;
    for (int32_t i = 0; i < n; ++i) {
        float segment[3], side[3], sn[3];
        // The last point has no successor and reuses the segment before it, which needs at least
        // two points.
        const float* a = i + 1 < n ? h + 4 * i : h + 4 * (i - 1);
        const float* b = i + 1 < n ? h + 4 * (i + 1) : h + 4 * i;
        scnVecSub(segment, a, b);
        scnVecCross(side, view, segment);
        vqparam::Normalize3(sn, side);
        for (float& v : sn) v *= t->halfWidth;
        const float* p = h + 4 * i;
        out[2 * i].x = p[0] + sn[0];
        out[2 * i].y = p[1] + sn[1];
        out[2 * i].z = p[2] + sn[2];
        out[2 * i].color = color;
        out[2 * i + 1].x = p[0] - sn[0];
        out[2 * i + 1].y = p[1] - sn[1];
        out[2 * i + 1].z = p[2] - sn[2];
        out[2 * i + 1].color = color;
    }
}

void VqTrailEmitter::Update(float* matrix, float step) {
    if (HasFlag(kFailed) || step == 0.0f) return;
    m_Timer += step;
    const float end = Pf(kEmissionEnd);
    // An end of exactly -1 means emission does not stop. The timer restarts at 0 and drops any
    // excess, so with an interval of 2.5 and steps of 1 later batches come every third Update.
    if ((GetLocalTime() <= end || end == -1.0f) && m_Timer >= Pf(kInterval)) {
        for (int32_t i = 0; i < Pi(kPerEmission); ++i)
            if (!Emit()) return;
        m_Timer = 0.0f;
    }
    for (Trail* t = m_Live; t;) {
        Trail* next = t->next;
        if (t->dead) {
            if (t->previous != nullptr)
                t->previous->next = next;
            else
                m_Live = next;
            if (next != nullptr) next->previous = t->previous;
            FreeTrail(t);
        }
        t = next;
    }
    int32_t c = 0;
    for (Trail* t = m_Live; t; t = t->next) StepTrail(t, c++, step, matrix);
    // Matches StepTrail, which skips slots past the capacity, so Update2 draws only slots that fit
    // the buffer.
    const int32_t fit = m_Capacity / m_PointsPerTrail;
    m_Written = c < fit ? c : fit;
}

void VqTrailEmitter::End(float*, float) { FreeAll(); }

void VqTrailEmitter::Update2(float*, float) {
    if (HasFlag(kFailed) || m_Live == nullptr || m_Written <= 0 || Pi(kMode) == 0 || m_Vertices == nullptr) return;
    auto* node = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
    if (node == nullptr) return;
    // Each point has two vertices, so 3 trails of 10 points give 60 vertices in strips of 20.
    m_Command = ScnPrimStrips{m_Vertices, m_Written * m_PointsPerTrail * 2, m_PointsPerTrail * 2};
    node->m_BlendMode = m_Blend;
    node->AddCommand(SCN_PRIM_STRIP, &m_Command);
}
