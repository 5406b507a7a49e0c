/*
 * Projects a world point through the main layer's camera with the projection helpers from
 * shadow_fit.h. Without that camera the result is {-1, -1}.
 */
#include "tests/support/camera_pixel.h"

#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_fit.h"
#include "graphics/xg_camera.h"

namespace testkit {

std::pair<int, int> MainCameraPixel(const xgVec3& world, int width, int height) {
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    if (!camera) return {-1, -1};
    float projection[16], view[16], m[16];
    FitPerspective(projection, xgCameraGetFov(camera), xgCameraGetAspect(camera), xgCameraGetNear(camera),
                   xgCameraGetFar(camera));
    xgCameraGetViewMatrix(camera, view);
    FitMatMultiply(m, projection, view);
    const SFitPoint n = FitTransform(m, {world.x, world.y, world.z, 1.0f});
    // Maps -1..1 to pixels with y turned over: on 1280 x 768, (0, 0) gives (640, 384).
    return {int((n.x + 1.0f) * 0.5f * float(width)), int((1.0f - n.y) * 0.5f * float(height))};
}

}  // namespace testkit
