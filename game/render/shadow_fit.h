#pragma once

#include <cstdint>
#include <vector>

class XgCamera;
class XgScreen;

// Fitting of a shadow map's light camera (light space perspective shadow
// maps): the part of the main camera's view frustum inside a fit box,
// extended toward the light to everything in the box that can cast into it,
// covered by an orthographic projection, warped along the light's up axis
// when the view and light directions are far enough apart. Matrices are
// column-major 4 x 4 (element = column x 4 + row), points transformed as
// M x p with division by w.

struct SFitPoint {
    float x, y, z, w;
};
using SFitPolygon = std::vector<SFitPoint>;
using SFitBody = std::vector<SFitPolygon>;

// A point p is outside when normal . p - d > 0.
struct SFitPlane {
    float nx, ny, nz, spare;
    float d;
};

struct SFitBox {
    float minX, minY, minZ, maxX, maxY, maxZ;
};

// Places the light camera and writes the light projection; 0 when the
// focused body is empty (nothing written), else 1. The screen is not used.
int32_t ShadowFit(float* outProjection, XgCamera* lightCamera, XgScreen* screen, XgCamera* mainCamera,
                  const float* lightDirection, const SFitBox* box, int32_t perspectiveAllowed);

// The points of the focused body: the clipped frustum's vertices and, for
// each, where its ray toward the light leaves (or enters) the box.
void CalcFocusedLightVolume(std::vector<SFitPoint>* points, const float* inverseViewProjection,
                            const float* lightDirection, const SFitBox* box);
void ClipBodyByBox(SFitBody* body, const SFitBox* box);
void ClipBodyByPlane(SFitBody* body, const SFitPlane& plane);
// Clips a polygon of at least 3 points; the intersections also go to the
// segment list.
SFitPolygon ClipPolygonByPlane(const SFitPolygon& polygon, const SFitPlane& plane, SFitPolygon* segment);
// 1 with the point when the segment a to b crosses the plane (t in [0, 1]).
int32_t IntersectSegmentPlane(SFitPoint* out, const SFitPoint& a, const SFitPoint& b, const SFitPlane& plane);
// Clips the line origin + t x direction against the box; 1 with the entry
// and exit parameters when it meets the box with an exit at t >= 0.
int32_t IntersectRayBox(float* entry, float* exit, const SFitPoint& origin, const float* direction, const SFitBox* box);

// Matrix helpers of the fit.
int32_t FitMatInverse(float* out, const float* m);  // general, in double; 0 when singular
void FitMatMultiply(float* out, const float* a, const float* b);
SFitPoint FitTransform(const float* m, const SFitPoint& p);  // with division by w
void FitPerspective(float* out, int32_t fov, float aspect, float nearZ, float farZ);
void FitBounds(const std::vector<SFitPoint>& points, SFitPoint* min, SFitPoint* max);
