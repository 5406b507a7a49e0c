#pragma once

#include <utility>

#include "graphics/xg_vector.h"

namespace testkit {

// The window pixel (x from the left, y from the top) at which the main
// layer's camera shows a world point, on a window of width x height.
std::pair<int, int> MainCameraPixel(const xgVec3& world, int width, int height);

}  // namespace testkit
