/*
 * Turns a camera-relative offset into a world position in place, from the camera's eye and target.
 */
#include "effect/vq_scene_view.h"

#include "effect/vq_param_list.h"
#include "graphics/scn_util.h"

namespace vqscene {

void CameraRelativeCentre(float* centre) {
    ScnCamera* camera = CurrentCamera();
    if (camera == nullptr) return;
    float eye[4], target[4], f[3], fn[3], r[3], rn[3];
    const float yAxis[3] = {0.0f, 1.0f, 0.0f};
    camera->GetEye(eye);
    camera->GetTarget(target);
    scnVecSub(f, target, eye);
    vqparam::Normalize3(fn, f);
    scnVecCross(r, fn, yAxis);
    vqparam::Normalize3(rn, r);
    // The copy is needed because the loop overwrites centre while it still reads the x and z
    // offsets.
    const float c[3] = {centre[0], centre[1], centre[2]};
    for (int k = 0; k < 3; ++k) centre[k] = eye[k] + rn[k] * c[0] - fn[k] * c[2];
    centre[1] += c[1];
}

}  // namespace vqscene
