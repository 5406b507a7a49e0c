#pragma once

#include <cstdint>

#include "scene/scn_base.h"

class XgDrawList;

// The scene camera: eye, target, up, roll, field of view (65536 units a
// turn), clip distances and aspect; the view matrix is rebuilt on demand.
class ScnCamera : public ScnBase {
public:
    ScnCamera();
    ~ScnCamera() override;

    // 1 when the parameters changed since the last call; clears the mark.
    int32_t TakeChanged();
    void GetEye(float* out) const;
    void GetTarget(float* out) const;
    // Marks the parameters changed (for the graphics side to take).
    void MarkChanged() {
        m_Changed = 1;
        m_Dirty = 1;
    }
    // The view matrix, rebuilt first when a parameter changed.
    const float* GetViewMatrix();

    float m_View[16];
    float m_Eye[4] = {0.0f, 0.0f, 200.0f, 1.0f};
    float m_Target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_Up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    int32_t m_Roll = 0;
    int32_t m_Fov = 8190;
    float m_Near = 1.0f;
    float m_Far = 10000.0f;
    float m_Aspect = 0.0f;
    int32_t m_Dirty = 1;
    int32_t m_Changed = 0;
};

// The matrix stack of a scene: capacity matrices, the top is the current
// one. Its buffer comes from the library heap.
class ScnMatrixStack : public ScnBase {
public:
    explicit ScnMatrixStack(int32_t capacity);
    ~ScnMatrixStack() override;

    float* GetTop() { return m_Buffer != nullptr ? m_Buffer + 16 * m_Depth : nullptr; }
    void Load(const float* matrix);
    int32_t GetCapacity() const { return m_Capacity; }

private:
    float* m_Buffer = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Depth = 0;
};

// The scene in which scene-library nodes are drawn. Each graphics env owns
// one; the env draw makes it current and writes camera, viewport,
// projection and its draw settings into it.
class ScnScene : public ScnBase {
public:
    // Matrix-stack capacity -1 means 64.
    ScnScene(int32_t stackCapacity, uint32_t lightSlots);
    ~ScnScene() override;

    // Sets the camera's eye, target, up (3 floats each), field of view,
    // near, far and aspect, and rebuilds its view matrix.
    void SetCamera(const float* eye, const float* target, const float* up, int32_t fov, float nearZ, float farZ,
                   float aspect);
    // Loads the top of the matrix stack.
    void LoadMatrix(const float* matrix);

    ScnMatrixStack* m_Stack = nullptr;
    ScnCamera* m_Camera = nullptr;
    uint32_t m_LightSlotCount = 0;
    uint32_t m_ViewportWidth = 1024;
    uint32_t m_ViewportHeight = 768;
    float m_Projection[16];
    int32_t m_IgnoreCamera = 0;
    int32_t m_ProjectorCount = 0;
    int32_t m_CameraParams[2] = {};
    // Mirrors of the owning env's draw settings.
    uint64_t m_SkipMask = 0;
    uint64_t m_DrawOption = 0;
    int32_t m_Cull = 0;
    uint64_t m_DrawFlagMask = 0;
};

// The scene that scene-library nodes and sprites draw into (null: none).
void scnSceneSetCurrent(ScnScene* scene);
ScnScene* scnSceneGetCurrent();

// The node factory: owns the one draw list that every env render fills.
class ScnNodeFactory : public ScnBase {
public:
    // Makes the draw list with the capacity when it is not 0 (the game uses
    // 4096); a failed list sets the construct-failed flag.
    explicit ScnNodeFactory(int32_t capacity);
    ~ScnNodeFactory() override;

    XgDrawList* GetDrawList() const { return m_DrawList; }

private:
    XgDrawList* m_DrawList = nullptr;
};

// 0 when a factory is current already (null clears), else 1.
int32_t scnNodeFactorySetCurrent(ScnNodeFactory* factory);
ScnNodeFactory* scnNodeFactoryGetCurrent();
