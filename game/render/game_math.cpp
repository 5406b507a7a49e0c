/*
 * Turns a screen pixel into a world ray: the pixel is placed in camera space, carried to the
 * world, and joined to the eye. The two functions differ only in the order of their outputs, which
 * have the same type, so the compiler will not notice a mix-up.
 */
#include "game/render/game_math.h"

#include "game/app_screen.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"

int ScreenToRay(xgVec3* direction, xgVec3* point, float x, float y, XgCamera* camera) {
    const float s = xggldFovScaleGet();
    const float t = xgTan(xgCameraGetFov(camera) >> 1);
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    const float w = float(uint32_t(width));
    const float h = float(uint32_t(height));
    // The reference extent is a whole number of pixels, as on the cabinet.
    const float a = float(uint32_t(0.75f * w));
    xgVec3 local;
    // At 640 x 480 the extent a is 480. The centre (320, 240) gives x and y of 0, and the corner
    // (0, 0) gives -1.333 s and 1 s.
    local.x = (x / (0.5f * w) - 1.0f) * (w / a) * s;
    local.y = (y / (0.0f - 0.5f * h) + 1.0f) * (h / a) * s;
    local.z = (-1.0f / t) * s;
    local.w = 1.0f;
    xgMatrix inverse;
    xggldMatInverse(inverse.m, xgCameraGetViewMatrixPtr(camera));
    xgMatrixTransformPoint(point, &inverse, &local);
    const float* eye = xgCameraGetPositionPtr(camera);
    const xgVec3 eyePoint{eye[0], eye[1], eye[2], 1.0f};
    xgVec3Sub(direction, point, &eyePoint);
    direction->w = 1.0f;
    xgVec3Normalize(direction, direction);
    return 1;
}

int ScreenPointToRay(xgVec3* point, xgVec3* direction, float x, float y, XgCamera* camera) {
    return ScreenToRay(direction, point, x, y, camera);
}
