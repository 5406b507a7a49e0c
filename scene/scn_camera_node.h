#pragma once

#include <cstdint>

#include "graphics/scn_node.h"

struct XggldCameraEvaluated;
struct XggldEvaluatedLight;
struct XggldLightBlock;

// The camera node (type 5, tag "SBCM") and the light node (type 7, tag
// "SBLT"): each takes an NL camera or light with its motion from a holder
// and writes it into the current scene when its owner calls ApplyToScene.
// Nothing is undone afterwards.
//
// Main thread only.

// Camera motion channel flags as the node applies them to the scene camera.
enum : uint32_t {
    SCN_CAMERA_EYE = 0x1,
    SCN_CAMERA_TARGET = 0x4,
    SCN_CAMERA_FOV = 0x8,
    SCN_CAMERA_ROLL_UP = 0x10,    // type 255
    SCN_CAMERA_UP_TARGET = 0x20,  // type 639
    SCN_CAMERA_UP = 0x40,         // type 383
    SCN_CAMERA_NEAR = 0x80,
    SCN_CAMERA_FAR = 0x100,
    SCN_CAMERA_ASPECT = 0x200,
};

class ScnCameraNode : public ScnNode {
public:
    ScnCameraNode();
    ~ScnCameraNode() override;

    // Takes the holder's motion and, with parameters, copies them and puts
    // the camera into the current scene. 1 (0 for a holder of another kind).
    int32_t Attach(ScnDataHolder* holder) override;
    // Evaluates the motion at the frame and sets only what it animates.
    void ApplyToScene() override;
    void SetFrame(float frame) override { m_Frame = frame; }
    void SetMotionFrame(int32_t, float frame) override { m_Frame = frame; }
    float GetMotionFrame(int32_t) override { return m_Frame; }

    // The channel flags of a camera motion (SCN_CAMERA_*).
    static uint32_t MotionFlags(const void* motion);

    float m_Frame = 0.0f;
    const void* m_Motion = nullptr;
    XggldCameraEvaluated* m_Block = nullptr;
    uint32_t m_LastFlags = 0;
};

class ScnLightNode : public ScnNode {
public:
    ScnLightNode();
    ~ScnLightNode() override;

    int32_t Attach(ScnDataHolder* holder) override;
    // Directional (type 1) and point (type 2) lights take the first free
    // light slot of the current scene; no slot or another type: nothing.
    void ApplyToScene() override;

    const XggldLightBlock* m_Light = nullptr;
    const void* m_Motion = nullptr;
    XggldEvaluatedLight* m_Block = nullptr;
};

ScnNode* scnCreateCameraNode();
int32_t scnCameraNodeTypeId();
ScnNode* scnCreateLightNode();
int32_t scnLightNodeTypeId();
