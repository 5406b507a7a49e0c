#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_param_list.h"
#include "scene/scn_prim_node.h"

// 102 "MPBE": the trail emitter. It emits particles like the particle
// emitters, but each remembers its last positions (one a frame) and is
// drawn as a ribbon through them that turns its face to the camera; all
// ribbons of the module go to the leaf's primitive node as one command of
// strips. Trails are taken from the library heap when emitted and freed
// after they die; the output array is sized once for the most trails that
// interval, life and count allow.

VqModule* VqCreateTrailEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqTrailEmitterTypeId();

class VqTrailEmitter : public VqModule {
public:
    struct Trail {
        Trail* previous;
        Trail* next;
        int32_t dead;
        float* history;  // points x 4 floats
        int32_t count;
        float acceleration[4];
        float velocity[4];
        float age;
        float life;
        float halfWidth;
    };

    VqTrailEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    ~VqTrailEmitter() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void End(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;

    // Trail points the output array holds.
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetLiveCount() const;
    int32_t GetWritten() const { return m_Written; }
    const Trail* GetLive() const { return m_Live; }
    const ScnStripVertex* GetVertices() const { return m_Vertices; }
    const float* GetPoints() const { return m_Points; }
    uint32_t ColorAt(float t) const;

private:
    float Pf(uint32_t o) const { return vqparam::F(m_P, o); }
    int32_t Pi(uint32_t o) const { return vqparam::I(m_P, o); }
    float Range(uint32_t o) const;
    bool Emit();
    void StepTrail(Trail* t, int32_t slot, float s, const float* matrix);
    void FreeTrail(Trail* t);
    void FreeAll();

    const uint8_t* m_P = nullptr;
    vqparam::List m_ColorKeys;
    Trail* m_Live = nullptr;
    ScnStripVertex* m_Vertices = nullptr;
    float* m_Points = nullptr;
    ScnPrimStrips m_Command{};
    int32_t m_PointsPerTrail = 0;
    int32_t m_Capacity = 0;
    int32_t m_Written = 0;
    int32_t m_OutputOn = 0;  // 0 during pre-roll
    int32_t m_Blend = 3;
    float m_Timer = 0.0f;
    float m_Cycle = 0.0f;
};
