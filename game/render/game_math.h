#pragma once

#include <cstdint>

class XgCamera;
struct xgVec3;

// Game math helpers shared by the game's objects: the 16-bit angle (65536 to
// a turn) and the screen ray.

// The signed 16-bit difference b - a.
inline int32_t AngleDiff(int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(b - a)); }

// The screen point under a gun or the pointer, as a world ray through a
// camera. (x, y) are pixels of the current screen mode (AppGetScreenSize), x
// from the left edge, y down from the top; the range is not checked. The
// point is placed in camera space at depth s / tan(fov / 2) (s the back end's
// field-of-view scale, the halved angle truncated by an arithmetic shift),
// both axes measured against a reference extent of floor(0.75 x width), and
// carried to the world by the inverse view matrix (a camera whose view cannot
// be inverted gives the world origin). The direction runs from the camera's
// eye to that point, normalised, fourth word 1.0. Every call writes both
// outputs, keeps no state and returns 1. The screen width must not be 0.
int ScreenToRay(xgVec3* direction, xgVec3* point, float x, float y, XgCamera* camera);

// The same ray with the outputs the other way round, as the collision code
// calls it.
int ScreenPointToRay(xgVec3* point, xgVec3* direction, float x, float y, XgCamera* camera);
