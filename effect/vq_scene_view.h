#pragma once

// The scene and camera that effect modules look through: the current scene,
// else the library's default scene.

#include "graphics/scn_scene.h"
#include "scene/scn_system.h"

namespace vqscene {

inline ScnScene* CurrentScene() {
    ScnScene* scene = scnSceneGetCurrent();
    return scene != nullptr ? scene : scnGetDefaultScene();
}

inline ScnCamera* CurrentCamera() {
    ScnScene* scene = CurrentScene();
    return scene != nullptr ? scene->m_Camera : nullptr;
}

// An emitter centre given relative to the camera: x along the camera's
// right, z back from its view direction, y straight up, from the eye.
// Unchanged without a camera.
void CameraRelativeCentre(float* centre);

}  // namespace vqscene
