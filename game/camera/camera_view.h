#pragma once

#include <cstdint>

#include "graphics/xg_vector.h"

class XgCamera;
class XgScreen;

// View flags, one word per view index (CCameraView::SetFlags).
constexpr int32_t CAMVIEW_VANISHING = 0x001;       // own fighter vanishing: hold the target
constexpr int32_t CAMVIEW_RECOMPUTE = 0x002;       // no held target, no smoothing
constexpr int32_t CAMVIEW_FIXED_FOV = 0x004;       // a work fixes the field of view
constexpr int32_t CAMVIEW_KEEP_MOTION = 0x008;     // keep a finished motion work
constexpr int32_t CAMVIEW_NO_TARGET_WALL = 0x010;  // no wall clamp of the target
constexpr int32_t CAMVIEW_ARRIVED = 0x020;         // both goals reached
constexpr int32_t CAMVIEW_IN_COVER = 0x040;        // own fighter in cover: hold the target
constexpr int32_t CAMVIEW_NO_GROUND = 0x080;       // no ground clamp, no eye wall clamp
constexpr int32_t CAMVIEW_SAVED = 0x100;           // view saved for a motion work
constexpr int32_t CAMVIEW_NOT_FOLLOWED = 0x200;    // own fighter no longer followed

constexpr int32_t CAMVIEW_COUNT = 3;
constexpr int32_t CAMVIEW_LAYER = 4;  // the main 3D scene's layer slot

// Eye, target and up in floor space, field of view in 65536ths of a turn.
struct SCameraViewRecord {
    xgVec3 eye;
    xgVec3 target;
    xgVec3 up;
    int32_t fov;
};

// The camera of one player view: camera number `index` of layer slot 4 and
// that slot's screen. Works keep their points in the floor space of the
// view's own fighter (the moving-floor matrix M of its slot: a floor point p
// is the world point M p), so the camera rides along with a moving floor;
// the view converts to the world only when it writes the camera.
//
// Beside the object lives per-view-index state for the whole run (flags,
// stored target, target player, two shared offsets); every CCameraCtrl
// construction resets it. An index outside 0-2 has no camera (said once) and
// reads flags 0 and writes none. Main thread only.
class CCameraView {
public:
    explicit CCameraView(int32_t index);
    virtual ~CCameraView() = default;

    // --- Per-view state.
    static void ResetGlobals();
    static void SetOffsets(const xgVec3* eyeOffset, const xgVec3* targetOffset);
    static void SetTargetPlayer(int32_t index, int32_t player);
    static int32_t GetTargetPlayerOf(int32_t index);  // 0 outside 0-2
    static void SetFlagsOf(int32_t index, int32_t andMask, int32_t orMask);
    static int32_t GetFlagsOf(int32_t index);
    static void GetStoredTarget(int32_t index, xgVec3* out);
    void SetTargetPlayer(int32_t player) { SetTargetPlayer(m_Index, player); }
    int32_t GetTargetPlayer() const { return GetTargetPlayerOf(m_Index); }
    // flags = (flags AND andMask) OR orMask; returns orMask.
    int32_t SetFlags(int32_t andMask, int32_t orMask);
    int32_t GetFlags() const { return GetFlagsOf(m_Index); }

    int32_t GetIndex() const { return m_Index; }
    XgCamera* GetCamera() const { return m_Camera; }
    // Camera `index` and the screen of another layer slot.
    XgCamera* GetCamera(int32_t slot) const;
    XgScreen* GetScreen(int32_t slot) const;
    // Selects the render layer and binds camera n of the slot with the
    // slot's screen to it; 0 when the layer or slot is refused.
    static int32_t Bind(int32_t layer, int32_t slot, int32_t n);

    // --- The camera in floor space (zero vectors and fov 0 without one).
    void GetEye(xgVec3* out) const;
    void GetTarget(xgVec3* out) const;
    void GetUp(xgVec3* out) const;
    int32_t GetFov() const;
    void SetEye(const xgVec3* p);
    void SetTarget(const xgVec3* p);
    void SetUp(const xgVec3* v);
    void SetUpXYZ(float x, float y, float z);
    void SetFov(int32_t fov);
    void GetView(SCameraViewRecord* record) const;
    void Apply(const SCameraViewRecord* record);

    // --- Floor space. A floor matrix that cannot be inverted gives a zero
    // inverse, which maps every point to the origin.
    void GetFloorMatrix(xgMatrix* out) const;
    void ToFloorSpace(xgVec3* p) const;
    void FromFloorSpace(xgVec3* p) const;
    void ToFloorSpaceDir(xgVec3* v) const;
    void FromFloorSpaceDir(xgVec3* v) const;
    void MulInverseFloorMatrix(xgMatrix* m) const;
    void GetLocalViewMatrix(xgMatrix* m) const;

    // --- Points from the fighters. Player 3 is the view's target player.
    void GetEyeTarget(xgVec3* eyeOut, xgVec3* targetOut, int32_t eyePoint, int32_t targetPoint);
    void CalcEye(xgVec3* out, int32_t point);
    void CalcTarget(xgVec3* out, int32_t point, int32_t addOffset, int32_t player);

    // --- Geometry against the stage (world points, moved in place).
    void ClampToGround(xgVec3* p, float height) const;
    void ClampEyeToWalls(const xgVec3* from, xgVec3* p) const;
    void ClampTargetToWalls(const xgVec3* from, xgVec3* p) const;
    // Lerps from toward to by rate and answers 1 while the two differ by at
    // least 2 degrees (seen from the origin) or 1.0 in distance; else out =
    // to and 0.
    static int32_t Approach(xgVec3* out, const xgVec3* from, const xgVec3* to, float rate);
    // base / 2000 + squared pixel distance / screen width / 500, in [0, 1];
    // 1.0 when either point does not project.
    float GetZoomFactor(const xgVec3* a, const xgVec3* b, float base) const;

private:
    int32_t m_Index;
    XgCamera* m_Camera;
    XgScreen* m_Screen;
};
