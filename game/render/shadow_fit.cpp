/*
 * Places a light camera and builds a projection that covers the part of the main view inside a
 * box. ShadowFit inverts the main camera's view-projection, and CalcFocusedLightVolume uses the
 * inverse to build the view frustum as six polygons, cut them with the box and stretch the result
 * toward the light. The world points that come out set both the light camera's up axis and the
 * bounds of its projection. Nothing is kept between calls: the results are the output matrix and
 * the state left in the light camera.
 */
#include "game/render/shadow_fit.h"

#include <cfloat>
#include <cmath>

#include "graphics/xg_camera.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"

namespace {

// The tolerance is relative for large values and absolute for small ones: with e = 0.001, a = 200
// allows a difference of 0.2, while a = 0.5 still allows 0.001.
bool Alike(float a, float b, float e) {
    if (a == b) return true;
    const float tolerance = std::fmax(std::fabs(a * e), e);
    return b >= a - tolerance && b <= a + tolerance;
}

// Decides whether two cut edges meet. Each face computes the shared corner on its own, so the
// coordinates may differ by rounding and an exact comparison could miss the joint.
bool AlikePoint(const SFitPoint& a, const SFitPoint& b) {
    return Alike(a.x, b.x, 0.001f) && Alike(a.y, b.y, 0.001f) && Alike(a.z, b.z, 0.001f);
}

float Dot(const SFitPlane& p, const SFitPoint& a) { return p.nx * a.x + p.ny * a.y + p.nz * a.z; }
bool Outside(const SFitPlane& p, const SFitPoint& a) { return Dot(p, a) - p.d > 0.0f; }

// A zero vector comes back unchanged instead of being divided by zero.
void Normalize(float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

// The result is gathered in locals first because out may be one of the inputs, as in ShadowFit's
// second call, which reads and writes up.
void Cross(float* out, const float* a, const float* b) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void TransformAll(std::vector<SFitPoint>* points, const float* m) {
    for (SFitPoint& p : *points) p = FitTransform(m, p);
}

void ViewOf(XgCamera* camera, float* out) { xgCameraGetViewMatrix(camera, out); }

}  // namespace

// Gauss-Jordan elimination on the 4 x 8 block [M | I]: the row steps that turn the left half into
// the identity turn the right half into the inverse. m is read in full before out is written, so
// both may be the same array.
int32_t FitMatInverse(float* out, const float* m) {
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        // Taking the largest entry left in the column limits rounding error, and it means that a
        // zero pivot proves the matrix singular.
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        if (a[pivot][c] == 0.0 || std::isnan(a[pivot][c])) {
            for (int i = 0; i < 16; ++i) out[i] = 0.0f;
            return 0;
        }
        if (pivot != c) {
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        }
        const double inv = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = static_cast<float>(a[r][c + 4]);
    }
    return 1;
}

void FitMatMultiply(float* out, const float* a, const float* b) {
    // The product is built in r so that out may also be a or b; ShadowMgr::Update multiplies its
    // matrix in place this way.
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    }
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

SFitPoint FitTransform(const float* m, const SFitPoint& p) {
    float v[4];
    for (int row = 0; row < 4; ++row) v[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row] * p.w;
    const float w = v[3];
    // With w = 0 there is no finite point to divide out, so the raw values come back with w still
    // 0.
    if (w != 0.0f) return {v[0] / w, v[1] / w, v[2] / w, 1.0f};
    return {v[0], v[1], v[2], w};
}

void FitPerspective(float* out, int32_t fov, float aspect, float nearZ, float farZ) {
    // This is half the opening angle in radians: a fov of 16384, a quarter turn, gives pi / 4 and
    // so c = 1.
    const double half = static_cast<double>(fov) * 3.14159265358979323846 / 65536.0;
    const float c = static_cast<float>(1.0 / std::tan(half));
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    out[0] = c / aspect;
    out[5] = c;
    // After division by w = -z the depth runs from -1 at nearZ to 1 at farZ, the range the corner
    // table in CalcFocusedLightVolume is written for.
    out[10] = (nearZ + farZ) / (nearZ - farZ);
    out[11] = -1.0f;
    out[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
}

// An empty list leaves min above max; ShadowFit returns before it would ask for such bounds.
void FitBounds(const std::vector<SFitPoint>& points, SFitPoint* min, SFitPoint* max) {
    *min = {FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
    *max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    for (const SFitPoint& p : points) {
        min->x = std::fmin(min->x, p.x);
        min->y = std::fmin(min->y, p.y);
        min->z = std::fmin(min->z, p.z);
        max->x = std::fmax(max->x, p.x);
        max->y = std::fmax(max->y, p.y);
        max->z = std::fmax(max->z, p.z);
    }
}

int32_t IntersectSegmentPlane(SFitPoint* out, const SFitPoint& a, const SFitPoint& b, const SFitPlane& plane) {
    const SFitPoint ab{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    const float denominator = Dot(plane, ab);
    if (denominator == 0.0f) return 0;
    // For the plane x = 500 and a segment from x = 400 to x = 600, t = (500 - 400) / 200 = 0.5.
    const float t = (plane.d - Dot(plane, a)) / denominator;
    // The negated form also refuses a t that is NaN.
    if (!(t >= 0.0f && t <= 1.0f)) return 0;
    *out = {a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z, 1.0f};
    return 1;
}

// Each edge i to j adds its crossing with the plane, if there is one, and then j if j is inside,
// which keeps the points in order around the polygon. Points exactly on the plane count as inside.
// A convex polygon that is cut adds two points to segment, and ClipBodyByPlane treats that pair as
// one edge of the cut face.
SFitPolygon ClipPolygonByPlane(const SFitPolygon& polygon, const SFitPlane& plane, SFitPolygon* segment) {
    SFitPolygon out;
    const size_t n = polygon.size();
    if (n < 3) return out;
    std::vector<bool> outside(n);
    for (size_t i = 0; i < n; ++i) outside[i] = Outside(plane, polygon[i]);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        SFitPoint hit{};
        if (outside[i] && !outside[j]) {
            if (IntersectSegmentPlane(&hit, polygon[i], polygon[j], plane)) {
                out.push_back(hit);
                segment->push_back(hit);
            }
            out.push_back(polygon[j]);
        } else if (!outside[i] && outside[j]) {
            if (IntersectSegmentPlane(&hit, polygon[i], polygon[j], plane)) {
                out.push_back(hit);
                segment->push_back(hit);
            }
        } else if (!outside[i] && !outside[j]) {
            out.push_back(polygon[j]);
        }
    }
    return out;
}

// Cuts each face, then closes the hole with a cap polygon chained together from the cut edges.
// Without the cap the next plane would cut an open shell and lose the corners that lie within the
// cut face.
void ClipBodyByPlane(SFitBody* body, const SFitPlane& plane) {
    SFitBody clipped;
    std::vector<SFitPolygon> segments;
    for (const SFitPolygon& polygon : *body) {
        SFitPolygon segment;
        SFitPolygon result = ClipPolygonByPlane(polygon, plane, &segment);
        if (result.empty()) continue;
        clipped.push_back(std::move(result));
        segments.push_back(std::move(segment));
    }
    while (!segments.empty() && segments.back().size() != 2) segments.pop_back();
    if (segments.size() >= 3) {
        // A plane through the four side faces of a cube leaves four edges. The cap starts as A B,
        // three joins append C, D and A, and dropping the repeated A leaves A B C D.
        SFitPolygon cap = segments.back();
        segments.pop_back();
        while (!segments.empty()) {
            bool found = false;
            for (size_t k = segments.size(); k-- > 0;) {
                const SFitPolygon& s = segments[k];
                // Faces the plane did not cross leave empty entries in the list, which can never
                // join the cap.
                if (s.size() != 2) continue;
                int other = -1;
                if (AlikePoint(s[0], cap.back()))
                    other = 1;
                else if (AlikePoint(s[1], cap.back()))
                    other = 0;
                if (other < 0) continue;
                // s refers into segments, so its point has to be copied before the erase.
                cap.push_back(s[static_cast<size_t>(other)]);
                segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(k));
                found = true;
                break;
            }
            // Nothing joins the cap: the last segment goes without a point.
            if (!found) segments.pop_back();
        }
        cap.pop_back();
        clipped.push_back(std::move(cap));
    }
    *body = std::move(clipped);
}

void ClipBodyByBox(SFitBody* body, const SFitBox* box) {
    // Normals point out of the box, so a lower bound has both its normal and its d negated: for
    // minY = -50 the d is 50, and y = -60 gives 60 - 50 = 10, which is outside.
    const SFitPlane planes[6] = {
        {0.0f, -1.0f, 0.0f, 0.0f, -box->minY}, {0.0f, 1.0f, 0.0f, 0.0f, box->maxY},
        {-1.0f, 0.0f, 0.0f, 0.0f, -box->minX}, {1.0f, 0.0f, 0.0f, 0.0f, box->maxX},
        {0.0f, 0.0f, -1.0f, 0.0f, -box->minZ}, {0.0f, 0.0f, 1.0f, 0.0f, box->maxZ},
    };
    for (const SFitPlane& plane : planes) ClipBodyByPlane(body, plane);
}

int32_t IntersectRayBox(float* entry, float* exit, const SFitPoint& origin, const float* direction,
                        const SFitBox* box) {
    float t0 = -FLT_MAX;
    float t1 = FLT_MAX;
    // One slab side: p t <= q keeps the point inside.
    auto clip = [&](float p, float q) {
        // The line runs parallel to this side, so it either stays within it for all t or misses
        // the box.
        if (p == 0.0f) return q >= 0.0f;
        const float t = q / p;
        // A negative p means the line is coming in through this side, which can only raise the
        // entry; a positive p means it is going out, which can only lower the exit. From y = 100
        // with direction y = 1 and maxY = 200, p = 1 and q = 100 give an exit of 100.
        if (p < 0.0f) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    const bool meets = clip(-direction[2], origin.z - box->minZ) && clip(direction[2], box->maxZ - origin.z) &&
                       clip(-direction[1], origin.y - box->minY) && clip(direction[1], box->maxY - origin.y) &&
                       clip(-direction[0], origin.x - box->minX) && clip(direction[0], box->maxX - origin.x);
    // A negative exit puts the whole box behind the origin. A negative entry passes, since it only
    // means the origin is already beyond the way in.
    if (!meets || t1 < 0.0f) return 0;
    *entry = t0;
    *exit = t1;
    return 1;
}

void CalcFocusedLightVolume(std::vector<SFitPoint>* points, const float* inverseViewProjection,
                            const float* lightDirection, const SFitBox* box) {
    // Corners 0 to 3 lie on the near plane and 4 to 7 on the far plane in the same order. kFaces
    // indexes this order, so the two tables have to change together.
    static const float kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    SFitPoint corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = FitTransform(inverseViewProjection, {kCorners[i][0], kCorners[i][1], kCorners[i][2], 1.0f});
    }
    SFitBody body;
    for (const auto& face : kFaces) {
        body.push_back({corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]});
    }
    ClipBodyByBox(&body, box);
    points->clear();
    for (const SFitPolygon& polygon : body) {
        // A corner is listed once for each face that has it: an uncut frustum gives 24 points from
        // 8 corners. Bounds do not mind the repeats, but they weigh in the mean direction
        // ShadowFit takes.
        for (const SFitPoint& p : polygon) points->push_back(p);
    }
    const float toLight[3] = {-lightDirection[0], -lightDirection[1], -lightDirection[2]};
    // The count is fixed before the loop so that the added points get no rays of their own. v is a
    // copy because push_back may move the storage.
    const size_t count = points->size();
    for (size_t i = 0; i < count; ++i) {
        const SFitPoint v = (*points)[i];
        float entry = 0.0f, exit = 0.0f;
        if (!IntersectRayBox(&entry, &exit, v, toLight, box)) continue;
        // In a box with y from -50 to 200, a vertex at y = 0 with the light straight above has
        // entry -50 and exit 200, so the exit is used and the new point lies on the top face.
        const float t = entry >= 0.0f ? entry : exit;
        points->push_back({v.x + t * toLight[0], v.y + t * toLight[1], v.z + t * toLight[2], 1.0f});
    }
}

int32_t ShadowFit(float* outProjection, XgCamera* lightCamera, XgScreen* screen, XgCamera* mainCamera,
                  const float* lightDirection, const SFitBox* box, int32_t perspectiveAllowed) {
    (void)screen;
    float eyeProjection[16];
    FitPerspective(eyeProjection, xgCameraGetFov(mainCamera), xgCameraGetAspect(mainCamera),
                   xgCameraGetNear(mainCamera), xgCameraGetFar(mainCamera));
    float mainView[16], m[16], n[16];
    ViewOf(mainCamera, mainView);
    FitMatMultiply(m, eyeProjection, mainView);
    FitMatInverse(n, m);

    std::vector<SFitPoint> points;
    CalcFocusedLightVolume(&points, n, lightDirection, box);
    if (points.empty()) return 0;

    xgVec3 eye{}, target{};
    xgCameraGetPosition(mainCamera, &eye);
    xgCameraGetTarget(mainCamera, &target);
    float viewDirection[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    Normalize(viewDirection);
    float newDirection[3] = {0.0f, 0.0f, 0.0f};
    // The normalized sum is the mean direction from the eye to the body's points.
    for (const SFitPoint& p : points) {
        newDirection[0] += p.x - eye.x;
        newDirection[1] += p.y - eye.y;
        newDirection[2] += p.z - eye.z;
    }
    Normalize(newDirection);
    float light[3] = {lightDirection[0], lightDirection[1], lightDirection[2]};
    float up[3];
    // The two products leave the part of newDirection that is perpendicular to the light, so y in
    // light space runs the way the body lies from the eye, and the warp acts along it.
    Cross(up, light, newDirection);
    Cross(up, up, light);
    Normalize(up);

    xgCameraSetPositionXYZ(lightCamera, eye.x, eye.y, eye.z);
    xgCameraSetTargetXYZ(lightCamera, eye.x + light[0], eye.y + light[1], eye.z + light[2]);
    xgCameraSetUpXYZ(lightCamera, up[0], up[1], up[2]);
    float view[16];
    ViewOf(lightCamera, view);

    // light is used as passed, so this is the cosine of the angle only for a lightDirection of
    // unit length.
    const float cosine = viewDirection[0] * light[0] + viewDirection[1] * light[1] + viewDirection[2] * light[2];
    // The limit is an angle of about 2.6 degrees. Closer than that, s = 1 / sine passes 22 and
    // keeps growing, and nearW grows with its square.
    if (perspectiveAllowed && std::fabs(cosine) < 0.999f) {
        // The first transform overwrites the points with light space ones; the warped pass needs
        // the world points again.
        const std::vector<SFitPoint> kept = points;
        TransformAll(&points, view);
        SFitPoint lo{}, hi{};
        FitBounds(points, &lo, &hi);
        const double s = 1.0 / std::sqrt(1.0 - static_cast<double>(cosine) * cosine);
        const float d = std::fabs(hi.y - lo.y);
        // With view and light at right angles s is 1, so a depth d = 99 gives nearW = sqrt(100) +
        // 1 = 11 and farW = 110. A smaller angle raises nearW and weakens the warp.
        const float nearW = static_cast<float>((std::sqrt((d * s + s) * s) + s) * s);
        const float farW = nearW + d;
        xgCameraMoveXYZ(lightCamera, -up[0] * (nearW - 1.0f), -up[1] * (nearW - 1.0f), -up[2] * (nearW - 1.0f));
        float warp[16];
        xggldMatIdentity(warp);
        // A perspective along y instead of z: w becomes y, and y = nearW maps to -1 and y = farW
        // to 1.
        warp[5] = (farW + nearW) / (farW - nearW);
        warp[7] = 1.0f;
        warp[13] = -2.0f * farW * nearW / (farW - nearW);
        warp[15] = 0.0f;
        float moved[16], warpView[16];
        // The view has to be read after the move, because the warp's planes are measured from the
        // moved position.
        ViewOf(lightCamera, moved);
        FitMatMultiply(warpView, warp, moved);
        points = kept;
        TransformAll(&points, warpView);
        FitBounds(points, &lo, &hi);
        float ortho[16];
        // The camera looks down negative z, so the near distance comes from the highest z: a range
        // of -300 to -20 gives near 20 and far 300.
        xggldMatOrtho(ortho, lo.x, hi.x, lo.y, hi.y, -hi.z, -lo.z);
        FitMatMultiply(outProjection, ortho, warp);
        xgCameraSetNear(lightCamera, -hi.z);
        const float farZ = -lo.z;
        // Only the camera's own far value is held at 1 or more; the projection uses the bounds as
        // they are.
        xgCameraSetFar(lightCamera, farZ >= 1.0f ? farZ : 1.0f);
        xgCameraSetAspect(lightCamera, 1.0f);
        return 1;
    }
    // Without the warp, the bounds in plain light space give the orthographic projection directly.
    TransformAll(&points, view);
    SFitPoint lo{}, hi{};
    FitBounds(points, &lo, &hi);
    xggldMatOrtho(outProjection, lo.x, hi.x, lo.y, hi.y, -hi.z, -lo.z);
    xgCameraSetFov(lightCamera, 0);
    xgCameraSetNear(lightCamera, -hi.z);
    const float farZ = -lo.z;
    xgCameraSetFar(lightCamera, farZ >= 1.0f ? farZ : 1.0f);
    xgCameraSetAspect(lightCamera, 1.0f);
    return 1;
}
