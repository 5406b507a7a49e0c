#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_param_list.h"

// Modules that reach past the effect's own elements into the scene: 607
// "MBGC" background colour, 450 "MCMP" camera eye, 451 "MCMT" camera target,
// 452 "MCRL" camera roll, 612 "MTNO" camera-relative placement, 602 "MDEC"
// detach, 401 "MFGS" scene fog, 374 "MALI" (does nothing). And the leaf
// placements of one emission: 60 "MPFS" fan, 61 "MPLS" line, 62 "MPSL"
// transform list, 63 "MPPS" path, with 370 "MPLD" point light and 42
// "MSAX" scale by acceleration. The camera classes use the current scene's
// camera and do nothing without one.

#define VQ_DECLARE_MODULE(Name)                                                       \
    VqModule* VqCreate##Name(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out); \
    uint32_t Vq##Name##TypeId();

VQ_DECLARE_MODULE(BackgroundColor)
VQ_DECLARE_MODULE(CameraEye)
VQ_DECLARE_MODULE(CameraTarget)
VQ_DECLARE_MODULE(CameraRoll)
VQ_DECLARE_MODULE(CameraPlacement)
VQ_DECLARE_MODULE(Detach)
VQ_DECLARE_MODULE(SceneFog)
VQ_DECLARE_MODULE(AmbientLight)
VQ_DECLARE_MODULE(FanSpread)
VQ_DECLARE_MODULE(LineSpread)
VQ_DECLARE_MODULE(TransformSelect)
VQ_DECLARE_MODULE(PathSpread)
VQ_DECLARE_MODULE(PointLight)
VQ_DECLARE_MODULE(ScaleAccel)

// A module whose block must hold at least size bytes (error flag and a
// message otherwise).
class VqParamModule : public VqModule {
public:
    VqParamModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, const char* tag, size_t size);

protected:
    const uint8_t* m_P = nullptr;
};

class VqBackgroundColor : public VqModule {
public:
    VqBackgroundColor(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update(float* matrix, float step) override;
};

// 450 and 451.
class VqCameraPoint : public VqParamModule {
public:
    VqCameraPoint(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool target);
    void Update(float* matrix, float step) override;

private:
    bool m_IsTarget;
};

class VqCameraRoll : public VqParamModule {
public:
    VqCameraRoll(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update(float* matrix, float step) override;
    void AddParamOffset(int32_t index, float value) override;
    void ResetParamOffsets() override { m_Offset = 0.0f; }

private:
    float m_Offset = 0.0f;
};

class VqCameraPlacement : public VqParamModule {
public:
    VqCameraPlacement(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void AfterEnd(float* matrix, float step) override;
    // The turn that takes +z onto the unit direction d.
    static void TurnFromZ(float* rotation, const float* d);

private:
    float m_Position[4] = {};
    float m_Rotation[16];
};

class VqDetach : public VqParamModule {
public:
    VqDetach(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Apply(float* matrix, float step) override;
    int32_t IsDetached() const { return m_Done; }

private:
    int32_t m_Done = 0;
};

class VqSceneFog : public VqParamModule {
public:
    VqSceneFog(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update2(float* matrix, float step) override;
};

class VqAmbientLight : public VqModule {
public:
    VqAmbientLight(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
};

class VqFanSpread : public VqParamModule {
public:
    VqFanSpread(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    int32_t GetAngle() const { return m_Angle; }

private:
    int32_t m_Angle = 0;
};

class VqLineSpread : public VqParamModule {
public:
    VqLineSpread(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    const float* GetPosition() const { return m_Position; }

private:
    float m_Position[4] = {};
};

class VqTransformSelect : public VqParamModule {
public:
    VqTransformSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void AfterEnd(float* matrix, float step) override;
    void Apply(float* matrix, float step) override;
    const float* GetPicked() const { return m_Picked; }

private:
    void Pick();
    vqparam::List m_List;
    float m_Picked[16];
    uint16_t m_HasRun = 0;
};

class VqPathSpread : public VqParamModule {
public:
    VqPathSpread(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    ~VqPathSpread() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    const float* GetPosition() const { return m_Position; }
    const int32_t* GetOrientation() const { return m_Orientation; }

    struct Point {
        float x, y, z;
        uint32_t spare;
        int32_t count;
        int32_t facing;
    };

private:
    // The steps of Begin: the segment and the distance along it of this
    // emission, the position and frame there (d the path's direction),
    // the orientation of a facing point (1 to 3).
    float Locate(uint32_t segments, bool closed, int32_t n, int32_t index, uint32_t* segment) const;
    void Place(const Point& a, const Point& b, float distance, float* d);
    void Orient(int32_t facing, float* d);

    vqparam::List m_List;
    Point* m_Points = nullptr;
    float m_Position[4] = {};
    int32_t m_Orientation[3] = {};
    float m_Side[3] = {};
    float m_Up[3] = {};
};

class VqPointLight : public VqParamModule {
public:
    VqPointLight(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update(float* matrix, float step) override;
    void AddParamOffset(int32_t index, float value) override;
    void ResetParamOffsets() override;

private:
    float m_Override[3] = {-1.0f, -1.0f, -1.0f};
};

class VqScaleAccel : public VqParamModule {
public:
    VqScaleAccel(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void End(float* matrix, float step) override;
    void AfterEnd(float* matrix, float step) override;
    void Apply(float* matrix, float step) override;
    const float* GetScale() const { return m_Scale; }

private:
    void At(float t);
    float m_Scale[3] = {1.0f, 1.0f, 1.0f};
};
