#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/vq_module.h"
#include "scene/scn_prim_node.h"

class ScnSpline;

// Three module classes that draw or light on their own instead of moving
// their leaf: "MPBT" (105) runs a particle system inside the leaf and hands
// it to the leaf's primitive node as one list of sprites a frame; "MSLD"
// (373) makes the leaf a point light of the default scene; "MPBE" (611)
// draws one quad with four animated corners, corner colours and scrolling
// texture coordinates. Parameter blocks are read in place, bounded by the
// block (GetParams); a block that is too short, or a key pointer outside
// the effect data, fails the module (flag 2), which then does nothing.

VqModule* VqCreateParticleSystem(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
uint32_t VqParticleSystemTypeId();
VqModule* VqCreateSceneLight(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
uint32_t VqSceneLightTypeId();
VqModule* VqCreateCornerQuad(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
uint32_t VqCornerQuadTypeId();

struct VqSizeKey {
    float duration, x, y, tension, continuity, bias, easeIn, easeOut;
};
struct VqColorKey {
    float duration, rgba[4];
};

class VqParticleSystem : public VqModule {
public:
    struct Particle {
        float acceleration[4];
        float velocity[4];
        float position[4];
        float sizeAge;
        float colorAge;
        float life;
        float cellTimer;
        float width;
        float height;
        int32_t cell;
        int32_t angle;
        uint32_t dead;
        Particle* previous;
        Particle* next;
    };

    VqParticleSystem(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
    ~VqParticleSystem() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void End(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;
    void OnEvent(int32_t valueA, int32_t valueB) override;

    int32_t GetLiveCount() const;
    uint32_t GetEmitted() const { return m_Emitted; }
    const Particle* GetLive() const { return m_Live; }

private:
    void Emit(const float* point);
    // The steps of an emission: velocity and acceleration, the start cell.
    void DrawMotion(Particle* p) const;
    void StartCell(Particle* p) const;
    // The steps of a particle's frame: its cell, its size curve, its
    // movement (true when it dies), its colour and its screen-aligned angle.
    void StepCell(Particle* p, float step) const;
    void SizeScale(Particle* p, float step, float* scale) const;
    bool Move(Particle* p, float step) const;
    void Color(Particle* p, float step, const float* nodeColor, float* color) const;
    int32_t AlignedAngle(const Particle* p) const;
    void FreeAll();
    bool ReadKeys();

    float Pf(uint32_t offset) const;
    int32_t Pi(uint32_t offset) const;
    uint32_t Pu(uint32_t offset) const;

    const uint8_t* m_P = nullptr;
    Particle* m_Pool = nullptr;
    Particle* m_Live = nullptr;
    Particle* m_Free = nullptr;
    float m_History[5][3] = {};
    int32_t m_HistorySize = 2;
    ScnSpline* m_SizeSpline = nullptr;
    ScnDataHolder* m_Texture = nullptr;
    ScnBillboard* m_Sprites = nullptr;
    ScnPrimItems m_Items{};
    uint32_t m_Emitted = 0;
    int32_t m_Filled = 0;
    int32_t m_Cells = 1;
    int32_t m_CellOrderCode = 0;
    float m_SizeTotal = 0.0f;
    float m_ColorTotal = 0.0f;
    float m_SizeSlope[2] = {};
    float m_CellWidth = 1.0f;
    float m_CellHeight = 1.0f;
    float m_Right[3] = {1, 0, 0};
    float m_Up[3] = {0, 1, 0};
    float m_Clock = 0.0f;
    float m_LastStep = 0.0f;
    int32_t m_ZeroStep = 0;
    const VqSizeKey* m_SizeKeys[64] = {};
    uint32_t m_SizeKeyCount = 0;
    const VqColorKey* m_ColorKeys[64] = {};
    uint32_t m_ColorKeyCount = 0;
    int32_t m_Columns = 1;
    int32_t m_Rows = 1;
};

class VqSceneLight : public VqModule {
public:
    VqSceneLight(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
    void Update(float* matrix, float step) override;
};

struct VqCornerKey {
    float startX, startY, endX, endY;
    int32_t moveFirst, moveLast;
    float startColor[4];  // alpha, red, green, blue (0 to 255)
    float endColor[4];
    int32_t colorFirst, colorLast;
};
static_assert(sizeof(VqCornerKey) == 64);

class VqCornerQuad : public VqModule {
public:
    struct Lerp {
        int32_t active;
        float start[4], end[4], current[4];
        float delta;
        int32_t first, last, frames;
        float remaining;
        float lastStep;
        int32_t width;  // components used
    };

    VqCornerQuad(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output);
    ~VqCornerQuad() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;

    const ScnStripVertex* GetVertices() const { return m_Vertices; }

private:
    void Build(bool scroll);

    ScnStripVertex* m_Vertices = nullptr;
    Lerp* m_Position = nullptr;
    Lerp* m_Color = nullptr;
    float m_Scroll[2] = {};
    int32_t m_ScrollFirst = 0;
    int32_t m_ScrollLast = 0;
    uint32_t m_Priority = 0;
    int32_t m_Mode = 0;
    int32_t m_Ready = 0;
    uint32_t m_UseNodeColor = 0;
    float m_UV[4] = {};
    float m_Offset[2] = {};
    ScnPrimScreen m_QuadCommand{};
};
