#pragma once

#include <cstdint>

struct xgVec3;
struct xgMatrix;
struct xgAngle3;

// One point of a path: its distance along the path, then x, y, z and w, as
// five floats in that order (Build takes arrays of them).
struct SPathPoint {
    float distance;
    float x, y, z, w;
};
static_assert(sizeof(SPathPoint) == 20);

// A list of points to build a path from: a count, a word the path does not
// read, and the points (four floats each).
struct SPathList {
    int32_t count;
    int32_t reserved;
    const xgVec3* points;
};

// Interpolation kinds of the position queries.
constexpr int32_t PATH_LINEAR = 0;
constexpr int32_t PATH_CATMULL_ROM = 1;
constexpr int32_t PATH_BSPLINE = 2;  // by fractional point index

// A short 3D path through at most 32 owner points (1 to n) with two end
// points (0 and n + 1) that Finish makes. Fill it, Finish it, measure it
// (GetLength or ComputeLinearDistances), then ask by distance along it. Any
// other kind than the three above gives the position (0, 0, 0).
class CPath {
public:
    static constexpr int32_t kMaxPoints = 32;

    CPath();
    void Clear();
    // Appends one point; a 33rd is refused (printed once) and returns 0.
    int32_t AddPoint(const xgVec3* p);
    // n = 0, up to 32 whole points appended, then Finish.
    void Build(const SPathPoint* points, int32_t count);
    void BuildFromList(const SPathList* list);
    // End points: copies of the ends for fewer than two points, else the
    // reflections 2 p1 - p2 and 2 pn - pn-1.
    void Finish();
    // Cumulative distances by B-spline samples at each point index; the
    // total length.
    float GetLength();
    // Cumulative straight distances (points 0 and 1 at 0); the total.
    float ComputeLinearDistances();
    float GetPolygonLength() const;
    void CopyDistances(const CPath* other);
    void Transform(const xgMatrix* m);
    bool HasPoints() const { return m_Count > 0; }
    int32_t GetCount() const { return m_Count; }
    SPathPoint* GetPoint(int32_t i);

    void GetPosition(xgVec3* out, int32_t kind, float d) const;
    // out = position(d + step) - position(d); returns d + step.
    float GetTangent(int32_t kind, xgVec3* out, float d, float step) const;
    // The distance r ahead of d whose position lies length away from
    // position(d) (searched by doubling, then halving); out = that position
    // - position(d).
    float FindDistanceAhead(int32_t kind, xgVec3* out, float d, float length) const;
    // Yaw and pitch of the path's direction at d, by central difference h.
    void GetAnglesAt(int32_t kind, xgAngle3* out, float d, float h) const;
    // On layer 4: segments sampled every 2 units and a wire sphere of
    // radius 2 at each point.
    void DebugDraw(int32_t kind, const xgMatrix* m) const;

private:
    void Linear(xgVec3* out, float d) const;
    void CatmullRomAt(xgVec3* out, float d) const;
    void BSpline(xgVec3* out, float d) const;
    void BSplineAtIndex(xgVec3* out, float s) const;

    SPathPoint m_Points[kMaxPoints + 2];
    int32_t m_Count = 0;
};
