#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_param_list.h"
#include "scene/scn_prim_node.h"

class ScnSpline;

// The particle emitters: 101 "MPBE" builds textured quads as strip
// vertices itself; 103 "MPBP" hands point sprites to the node. Both keep a
// fixed pool taken at Begin (free list and live list through the
// particles), emit on a timer from a shape around a centre, move particles
// by velocity and acceleration, end them by age or speed, animate cell,
// size and colour, and give all live particles to the leaf's primitive
// node as one draw command a frame. The sprite block is the quad block
// without its first seven words (facing mode and orientation ranges).

VqModule* VqCreateBillboardEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqBillboardEmitterTypeId();
VqModule* VqCreateSpriteEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqSpriteEmitterTypeId();

class VqEmitter : public VqModule {
public:
    struct Particle {
        float corners[8];
        float acceleration[4];
        float velocity[4];
        float position[4];
        float curveTime;
        float colorTime;
        float life;
        float cellTimer;
        float width, height;
        int32_t orientation;
        int32_t cell;
        int32_t angle;
        int32_t dead;
        Particle* previous;
        Particle* next;
    };

    VqEmitter(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool sprite);
    ~VqEmitter() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void End(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;

    int32_t GetLiveCount() const;
    uint32_t GetEmitted() const { return m_Emitted; }
    const Particle* GetLive() const { return m_Live; }
    int32_t GetWritten() const { return m_Written; }
    const ScnStripVertex* GetVertices() const { return m_Vertices; }
    const ScnBillboard* GetSprites() const { return m_Sprites; }
    float GetCycle() const { return m_Cycle; }

    // Colour keys walked at time t, packed 0xRRGGBBAA with the colour mode.
    uint32_t ColorAt(float t) const;
    // The cell after c by the cell order.
    int32_t NextCell(int32_t c) const;
    // The angle of a screen velocity (exact or by the table).
    static int32_t VelocityAngle(const float* v, const float* right, const float* up, bool exact);

private:
    float Pf(uint32_t offset) const;
    int32_t Pi(uint32_t offset) const;
    float Range(uint32_t offset) const;
    bool LimitReached() const;
    void Emit(const float* matrix);
    // The steps of Begin; false fails the module.
    bool SetUpCells();
    bool MakePool();
    bool ReadSizeCurve();
    bool ReadColorCycle();
    void PreRoll(float interval, float preRoll);
    // The steps of an emission, in the order they draw random numbers.
    void DrawOrientation(float* matrix) const;
    void DrawPosition(float* position, const float* centre) const;
    void DrawVelocity(Particle* p, const float* matrix, const float* centre) const;
    void StartCell(Particle* p) const;
    void SetCorners(Particle* p) const;
    void RandomDirection(float* out) const;
    void LifeTest(Particle* p, float s) const;
    void AdvanceCurve(Particle* p, float s) const;
    void SizeScale(const Particle* p, float* scale) const;
    void Cell(Particle* p, float s, float* uv) const;
    void StepSprite(Particle* p, float s, const float* matrix, bool useMatrix);
    void CleanUp();
    void FreeAll();

    bool m_IsSprite;
    const uint8_t* m_P = nullptr;
    vqparam::List m_CurveKeys;
    vqparam::List m_ColorKeys;
    Particle* m_Pool = nullptr;
    Particle* m_Free = nullptr;
    Particle* m_Live = nullptr;
    float* m_Orientations = nullptr;
    ScnStripVertex* m_Vertices = nullptr;
    ScnBillboard* m_Sprites = nullptr;
    ScnSpline* m_Spline = nullptr;
    ScnDataHolder* m_Texture = nullptr;
    ScnPrimStrips m_StripCommand{};
    ScnPrimItems m_SpriteCommand{};
    int32_t m_PoolSize = 0;
    uint32_t m_Emitted = 0;
    float m_Timer = 0.0f;
    float m_Running = 0.0f;
    float m_KeptStep = 0.0f;
    int32_t m_Written = 0;
    int32_t m_Blend = 3;
    int32_t m_Columns = 1, m_Rows = 1, m_Cells = 1, m_Order = 0;
    float m_ColumnStep = 1.0f, m_RowStep = 1.0f;
    float m_Cycle = 0.0f;
    float m_CurveLength = 0.0f;
    float m_Slope[2] = {};
    float m_Billboard[16];
    float m_Right[3] = {1, 0, 0};
    float m_Up[3] = {0, 1, 0};
    float m_AxisScale[3] = {1, 1, 1};
};
