#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_param_list.h"
#include "scene/scn_prim_node.h"
#include "scene/scn_spline.h"

// 122 "MBBT": a band trail. One point a frame (the leaf's position or a
// node of the attach object) goes into a fixed history; the history is
// resampled (linearly or through key splines) into a fixed number of
// segments, drawn as one camera-facing strip that narrows from head to
// tail, fades out over a set time and repeats its texture along the band.
// All arrays are taken at Begin; nothing is allocated per frame.

// 120 "MBBT": a band between two paths, points of two nodes of the attach
// object recorded every frame, both resampled through splines.
VqModule* VqCreateTwoPointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqTwoPointTrailTypeId();

VqModule* VqCreatePointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqPointTrailTypeId();

class VqPointTrail : public VqModule {
public:
    VqPointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    ~VqPointTrail() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;
    // Event 0: value B is the 32-bit address of a vector (x, y, z) added to
    // every recorded point and its spline key, so the whole band moves.
    void OnEvent(int32_t valueA, int32_t valueB) override;

    int32_t GetSegments() const { return m_Segments; }
    int32_t GetSamples() const { return m_Samples; }
    int32_t GetSamplesPerRepeat() const { return m_SamplesPerRepeat; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    int32_t GetHead() const { return m_Head; }
    const ScnStripVertex* GetVertices() const { return m_Vertices; }
    const float* GetHistory() const { return m_History; }
    float GetFadeRate() const { return m_FadeRate; }
    int32_t HasEnded() const { return m_Ended; }

private:
    float Pf(uint32_t offset) const { return vqparam::F(m_P, offset); }
    int32_t Pi(uint32_t offset) const { return vqparam::I(m_P, offset); }
    void Reset();
    void Build(const float* matrix, float step);
    // The steps of a build: the point followed, its place in the history
    // (false while there are fewer than two points), the samples along the
    // history and the strip through them.
    void NodePosition(const float* matrix, float* position) const;
    bool Record(const float* position, float step, float* spacing);
    void SamplePoints(float spacing, const float* eye);
    void BuildStrip(const float* eye);
    void Fade();
    uint32_t PairColor(float alpha) const;
    void FreeAll();

    const uint8_t* m_P = nullptr;
    int32_t m_Repeats = 1;
    int32_t m_Segments = 0;
    int32_t m_Samples = 0;
    int32_t m_SamplesPerRepeat = 0;
    int32_t m_VertexCount = 0;
    int32_t m_Pairs = 0;
    int32_t m_Capacity = 0;
    int32_t m_Head = 0;
    float m_BandTime = 0.0f;
    float m_FadeRate = 0.0f;
    float m_FadeLength = 0.0f;
    float m_HalfWidth = 0.0f;
    float m_WidthStep = 0.0f;
    bool m_Splines = false;
    int32_t m_Ended = 0;  // the band has ended (flag 0x10 is set as well)
    ScnStripVertex* m_Vertices = nullptr;
    float* m_AlphaBase = nullptr;  // per pair
    int32_t* m_PairSample = nullptr;
    float* m_History = nullptr;  // capacity x 4
    uint8_t* m_Valid = nullptr;
    float* m_SamplePoints = nullptr;  // samples x 4
    ScnSplineKey* m_Keys = nullptr;
    float* m_KeyTimes = nullptr;
    ScnPrimStrips m_Command{};
};

class VqTwoPointTrail : public VqModule {
public:
    VqTwoPointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    ~VqTwoPointTrail() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;

    int32_t GetSamples() const { return m_Samples; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetHead() const { return m_Head; }
    int32_t GetFadeRate() const { return m_FadeRate; }
    const ScnStripVertex* GetVertices() const { return m_Vertices; }
    int32_t HasEnded() const { return m_Ended; }

private:
    float Pf(uint32_t offset) const { return vqparam::F(m_P, offset); }
    int32_t Pi(uint32_t offset) const { return vqparam::I(m_P, offset); }
    void Reset();
    void Build(float step);
    void Fade();
    uint32_t VertexColor(int32_t side, int32_t alphaBase) const;
    void FreeAll();

    const uint8_t* m_P = nullptr;
    int32_t m_Samples = 0;
    int32_t m_VertexCount = 0;
    int32_t m_Capacity = 0;
    int32_t m_Head = 0;
    int32_t m_FadeRate = 0;
    float m_FadeLength = 0.0f;
    float m_BandTime = 0.0f;
    float m_PreviousWhole = 0.0f;
    int32_t m_Ended = 0;
    ScnStripVertex* m_Vertices = nullptr;
    int32_t* m_AlphaBase = nullptr;  // per vertex, 0 to 255
    float* m_History[2] = {};        // capacity x 4 each
    ScnSplineKey* m_Keys[2] = {};
    float* m_KeyTimes = nullptr;
    uint8_t* m_Valid = nullptr;
    ScnPrimStrips m_Command{};
};
