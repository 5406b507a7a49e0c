#pragma once

#include <cstdint>

#include "graphics/scn_base.h"

class XgDrawList;

// The scene camera: eye, target, up, roll, field of view (65536 units a
// turn), clip distances and aspect. Every change marks it dirty (the view
// matrix is rebuilt on demand) and changed (for the graphics side to take).
class ScnCamera : public ScnBase {
public:
    ScnCamera();
    ~ScnCamera() override;

    void SetEye(const float* v);
    void SetEye(float x, float y, float z);
    void SetTarget(const float* v);
    void SetTarget(float x, float y, float z);
    void SetUp(const float* v);
    void SetUp(float x, float y, float z);
    // Four floats out.
    void GetEye(float* out) const;
    void GetTarget(float* out) const;
    void GetUp(float* out) const;
    int32_t GetRoll() const { return m_Roll; }
    // Turn the roll into a new up vector; the stored roll reads 0 afterwards.
    void SetRoll(int32_t angle);
    void AddRoll(int32_t delta);
    void SetFov(int32_t fov);
    void SetNear(float nearZ);
    void SetFar(float farZ);
    void SetAspect(float aspect);
    // 1 when the parameters changed since the last call; clears the mark.
    int32_t TakeChanged();
    // Marks the parameters changed (for the graphics side to take).
    void MarkChanged() {
        m_Changed = 1;
        m_Dirty = 1;
    }
    // Rebuilds the view matrix when dirty.
    void Update();
    // The view matrix, rebuilt first when a parameter changed.
    const float* GetViewMatrix();
    void CopyViewMatrix(float* out);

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

private:
    void ApplyRoll(int32_t roll);
};

// The matrix stack of a scene: capacity matrices, the top is the current
// one. Its buffer comes from the library heap; when that fails the stack
// stays empty and the construct-failed flag is set.
class ScnMatrixStack : public ScnBase {
public:
    explicit ScnMatrixStack(int32_t capacity);
    ~ScnMatrixStack() override;

    float* GetTop() { return m_Buffer != nullptr ? m_Buffer + 16 * m_Depth : nullptr; }
    void Load(const float* matrix);
    // Copies the top into the next slot and returns it; 0 when full.
    float* Push();
    // The previous slot becomes the top and is returned; 0 at depth 0.
    float* Pop();
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetDepth() const { return m_Depth; }

private:
    float* m_Buffer = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Depth = 0;
};

// A light slot of a scene, filled by light nodes and point-light effects.
struct ScnLightSlot {
    int32_t inUse;  // 0 free, 1 used
    int32_t word1;
    int32_t kind;  // 0 directional, 1 point
    int32_t param;
    int32_t pointParams[2];
    float position[4];
    float direction[4];
    float color[4];
};

// The scene in which scene-library nodes are evaluated and drawn. Each
// graphics env owns one and the library keeps a default one; the env draw
// makes it current and writes camera, viewport, projection and its draw
// settings into it. Construction fails softly: without stack or camera the
// construct-failed flag is set and the operations answer null or 0.
class ScnScene : public ScnBase {
public:
    // Matrix-stack capacity below 0 means 64.
    ScnScene(int32_t stackCapacity, uint32_t lightSlots);
    ~ScnScene() override;

    float* PushMatrix();
    float* PopMatrix();
    float* GetCurrentMatrix();
    // Loads the top of the matrix stack.
    void LoadMatrix(const float* matrix);
    // Sets the camera's eye, target, up (3 floats each), field of view,
    // near, far and aspect, rebuilds its view matrix and clears its changed
    // mark (values set here are not copied back to the graphics side).
    void SetCamera(const float* eye, const float* target, const float* up, int32_t fov, float nearZ, float farZ,
                   float aspect);
    void SetCameraRoll(const float* eye, const float* target, int32_t fov, float nearZ, float farZ, float aspect,
                       int32_t roll);
    // First free light slot, null when all are used.
    ScnLightSlot* FindFreeLight();
    ScnLightSlot* GetLightSlot(uint32_t index) { return index < m_LightSlotCount ? &m_LightSlots[index] : nullptr; }
    // Fog on or off with the scene's colour and range (absolute values).
    void ApplyFog();
    // 1 and the screen position (top-left origin, y down) when the point's
    // sphere of the radius overlaps the viewport, else 0.
    int32_t ProjectToScreen(const float* point, float radius, float* x, float* y);
    // Shadow feature word 0 = (value & 0x80000C80) | 0x40; word 1 = 0.
    void SetFlags(uint32_t value);

    ScnMatrixStack* m_Stack = nullptr;
    ScnCamera* m_Camera = nullptr;
    uint32_t m_LightSlotCount = 0;
    ScnLightSlot* m_LightSlots = nullptr;  // process allocator
    int32_t m_FogEnable = 0;
    float m_FogColor[3] = {};
    float m_FogStart = 300.0f;
    float m_FogEnd = 1000.0f;
    // The word after the fog end: the background colour that effects write
    // (red in bits 24-31 down to alpha in bits 0-7); its own field, so that
    // it never lands on the viewport width.
    uint32_t m_BackgroundColor = 0;
    uint32_t m_ViewportWidth = 1024;
    uint32_t m_ViewportHeight = 768;
    float m_Projection[16];
    int32_t m_ShadowPass = 0;
    // Number of the env's lights the draw list enables before drawing.
    int32_t m_ProjectorCount = 0;
    float m_PolygonOffset[2] = {};
    uint32_t m_ShadowFeatures[2] = {0x80000CC0u, 0};
    float m_TextureStageValue = 0.0f;
    int32_t m_FeatureIndex = 0;
    int32_t m_MatrixPalette = 0;
    uint32_t m_FeatureMask = 0;
    uint32_t m_ExcludedFeatures[2] = {};
    int32_t m_SpriteSuppress = 0;
    int32_t m_IgnoreCamera = 0;
    int32_t m_CameraParams[2] = {};
    // Mirrors of the owning env's draw settings.
    uint64_t m_SkipMask = 0;
    uint64_t m_DrawOption = 0;
    int32_t m_Cull = 0;
    uint64_t m_DrawFlagMask = 0;
};

// The current scene's projection x current matrix applied to the point,
// mapped to the viewport. 1, or 0 without a current scene.
int32_t scnProjectToScreen(void* unused, const float* point, float* x, float* y);

// The scene that scene-library nodes and sprites draw into (null: none).
void scnSceneSetCurrent(ScnScene* scene);
ScnScene* scnSceneGetCurrent();

// Create function of a node type: a new node, or null.
class ScnNode;
using ScnNodeCreateFunc = ScnNode* (*)();
// Gives the type id a create function is registered under.
using ScnNodeTypeFunc = int32_t (*)();

// The node factory (tag "SSGS"): owns the one draw list that every env render
// fills, and creates nodes by type id (5 buckets by type id modulo 5).
class ScnNodeFactory : public ScnBase {
public:
    // Makes the draw list with the capacity when it is not 0 (the game uses
    // 4096); a failed list sets the construct-failed flag.
    explicit ScnNodeFactory(int32_t capacity);
    ~ScnNodeFactory() override;

    XgDrawList* GetDrawList() const { return m_DrawList; }

    struct Record {
        ScnNodeCreateFunc create;
        int32_t type;
        Record* next;
    };
    Record* m_Buckets[5] = {};

private:
    XgDrawList* m_DrawList = nullptr;
};

// Registers the create function under the type id the type function gives:
// 1 stored; 0 for a null create function, a type id already registered, or
// a record the heap could not supply.
int32_t scnNodeFactoryAdd(ScnNodeFactory* factory, ScnNodeCreateFunc create, ScnNodeTypeFunc type);
// The create function of the type id, or null.
ScnNodeCreateFunc scnNodeFactoryFind(ScnNodeFactory* factory, int32_t type);
// 0 when a factory is current already (null clears), else 1.
int32_t scnNodeFactorySetCurrent(ScnNodeFactory* factory);
ScnNodeFactory* scnNodeFactoryGetCurrent();
