// The camera of a player view: per-view state, floor space, the eye and
// target from the fighters and the clamps against the stage.
#include "game/camera/camera_view.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/net/net_link_data.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xgld_math.h"

namespace {

// Reads and writes one view's camera in floor space, the frame of the base matrix under the view's
// own fighter, converting on each get and set of a point or direction. CalcEye and CalcTarget work
// in world space from fighter points and stage floors, add the shared offsets and convert last, so
// their results can go straight to SetEye and SetTarget. The clamps pass their points to the stage
// collision unconverted, so callers must bring floor-space points through FromFloorSpace first.
// Flags, target players and stored targets sit in one static block indexed by view, so they
// outlast the objects that use them.
constexpr float kStandHeight = 18.0f;  // eye height above the floor under a fighter point
// Probes start this far above the point, so a floor slightly higher than the point is still found.
constexpr float kProbeLift = 10.0f;
constexpr float kEyeWallLift = 2.0f;
constexpr float kTargetWallMargin = 2.0f;
constexpr uint32_t kGroundGroup = 8;
constexpr uint32_t kTargetWallGroup = 4;
constexpr uint32_t kFloorProbe = 0x11;  // down, else the point itself

// The per-view state lives for the whole run, outside every controller.
struct SViewGlobals {
    int32_t flags[CAMVIEW_COUNT];
    xgVec3 storedTarget[CAMVIEW_COUNT];
    int32_t targetPlayer[CAMVIEW_COUNT];
    // One pair of offsets serves all the views. They are world-space steps, added before the
    // conversion to floor space.
    xgVec3 eyeOffset;
    xgVec3 targetOffset;
};

SViewGlobals& Globals() {
    // Built on the first call, so it is ready whichever code asks first.
    static SViewGlobals s_Globals = [] {
        SViewGlobals g{};
        for (int32_t i = 0; i < CAMVIEW_COUNT; ++i) g.storedTarget[i] = xgVec3{0, 0, 0, 1};
        g.targetPlayer[0] = 1;
        g.eyeOffset = g.targetOffset = xgVec3{0, 0, 0, 1};
        return g;
    }();
    return s_Globals;
}

bool ValidIndex(int32_t index) { return index >= 0 && index < CAMVIEW_COUNT; }

xgVec3 Sub(const xgVec3& a, const xgVec3& b) { return xgVec3{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
float Length(const xgVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Story play: the shared link-mode byte of the first player is 0.
bool InStoryPlay() {
    uint8_t shared[NET_SHARED_SIZE];
    // A failed read counts as not being in story play.
    return CNetLinkData::ReadShared(shared, 0) && shared[2] == 0;
}

}  // namespace

// Camera and screen are looked up once and kept. The camera may be null: the getters then give the
// origin or 0 and the setters do nothing.
CCameraView::CCameraView(int32_t index)
    : m_Index(index),
      m_Camera(CCameraMgr::GetCameraN(CAMVIEW_LAYER, index)),
      m_Screen(CCameraMgr::GetScreen(CAMVIEW_LAYER)) {}

// --- Per-view state -------------------------------------------------------------

void CCameraView::ResetGlobals() {
    SViewGlobals& g = Globals();
    g.eyeOffset = g.targetOffset = xgVec3{0, 0, 0, 1};
    // The same values as the first build in Globals, where view 0 aims at player 1 and the others
    // at player 0. Change both places together.
    const int32_t players[CAMVIEW_COUNT] = {1, 0, 0};
    for (int32_t i = 0; i < CAMVIEW_COUNT; ++i) {
        g.targetPlayer[i] = players[i];
        g.flags[i] = 0;
        g.storedTarget[i] = xgVec3{0, 0, 0, 1};
    }
}

// A null pointer leaves that offset as it is.
void CCameraView::SetOffsets(const xgVec3* eyeOffset, const xgVec3* targetOffset) {
    if (eyeOffset) Globals().eyeOffset = *eyeOffset;
    if (targetOffset) Globals().targetOffset = *targetOffset;
}

void CCameraView::SetTargetPlayer(int32_t index, int32_t player) {
    if (ValidIndex(index)) Globals().targetPlayer[index] = player;
}

int32_t CCameraView::GetTargetPlayerOf(int32_t index) { return ValidIndex(index) ? Globals().targetPlayer[index] : 0; }

void CCameraView::SetFlagsOf(int32_t index, int32_t andMask, int32_t orMask) {
    if (!ValidIndex(index)) return;
    int32_t& flags = Globals().flags[index];
    // The and mask acts first, so a bit in the or mask ends up set whatever the and mask says.
    // Flags 0x5 with masks ~0x1 and 0x2 become 0x6.
    flags = (flags & andMask) | orMask;
}

int32_t CCameraView::GetFlagsOf(int32_t index) { return ValidIndex(index) ? Globals().flags[index] : 0; }

void CCameraView::GetStoredTarget(int32_t index, xgVec3* out) {
    *out = ValidIndex(index) ? Globals().storedTarget[index] : xgVec3{0, 0, 0, 1};
}

int32_t CCameraView::SetFlags(int32_t andMask, int32_t orMask) {
    SetFlagsOf(m_Index, andMask, orMask);
    // Hands back the or mask, not the resulting flags; use GetFlags for those.
    return orMask;
}

XgCamera* CCameraView::GetCamera(int32_t slot) const { return CCameraMgr::GetCameraN(slot, m_Index); }
XgScreen* CCameraView::GetScreen(int32_t slot) const { return CCameraMgr::GetScreen(slot); }

int32_t CCameraView::Bind(int32_t layer, int32_t slot, int32_t n) {
    XgEnv* env = CRenderLayerMgr::Select(layer);
    // Without an environment for the layer nothing is bound and the result is 0.
    return env ? CCameraMgr::BindN(env, slot, n) : 0;
}

// --- The camera in floor space ---------------------------------------------------

void CCameraView::GetEye(xgVec3* out) const {
    *out = xgVec3{0, 0, 0, 1};
    if (!m_Camera) return;
    xgCameraGetPosition(m_Camera, out);
    out->w = 1.0f;
    ToFloorSpace(out);
}

void CCameraView::GetTarget(xgVec3* out) const {
    *out = xgVec3{0, 0, 0, 1};
    if (!m_Camera) return;
    xgCameraGetTarget(m_Camera, out);
    out->w = 1.0f;
    ToFloorSpace(out);
}

void CCameraView::GetUp(xgVec3* out) const {
    *out = xgVec3{0, 0, 0, 1};
    if (!m_Camera) return;
    xgCameraGetUp(m_Camera, out);
    ToFloorSpaceDir(out);
}

int32_t CCameraView::GetFov() const { return m_Camera ? xgCameraGetFov(m_Camera) : 0; }

void CCameraView::SetEye(const xgVec3* p) {
    if (!m_Camera) return;
    // Converts a copy, so the caller's record stays in floor space and can be applied again next
    // frame.
    xgVec3 world = *p;
    FromFloorSpace(&world);
    xgCameraSetPosition(m_Camera, &world);
}

void CCameraView::SetTarget(const xgVec3* p) {
    if (!m_Camera) return;
    xgVec3 world = *p;
    FromFloorSpace(&world);
    xgCameraSetTarget(m_Camera, &world);
}

void CCameraView::SetUp(const xgVec3* v) {
    if (!m_Camera) return;
    xgVec3 world = *v;
    FromFloorSpaceDir(&world);
    xgCameraSetUp(m_Camera, &world);
}

void CCameraView::SetUpXYZ(float x, float y, float z) {
    const xgVec3 v{x, y, z, 1.0f};
    SetUp(&v);
}

void CCameraView::SetFov(int32_t fov) {
    if (m_Camera) xgCameraSetFov(m_Camera, fov);
}

// With Apply this carries a camera along with the floor. An eye saved at world height 20 comes
// back at 25 if the floor has risen by 5 in between.
void CCameraView::GetView(SCameraViewRecord* record) const {
    GetEye(&record->eye);
    GetTarget(&record->target);
    GetUp(&record->up);
    record->fov = GetFov();
}

void CCameraView::Apply(const SCameraViewRecord* record) {
    SetEye(&record->eye);
    SetTarget(&record->target);
    SetUp(&record->up);
    SetFov(record->fov);
}

// --- Floor space ---------------------------------------------------------------

void CCameraView::GetFloorMatrix(xgMatrix* out) const {
    // Without a fighter for this view the matrix is the identity, so floor space and world space
    // are the same.
    CZp* zp = CCharaMgr::GetZpByPlayer(m_Index);
    if (!zp) {
        xgMatrixIdentity(out);
        return;
    }
    *out = *PlayRootGetBaseMatrix(zp->GetSlotNo());
}

namespace {
void Inverse(const CCameraView& view, xgMatrix* out) {
    xgMatrix m;
    view.GetFloorMatrix(&m);
    xggldMatInverse(out->m, m.m);  // a singular matrix gives zero
}
}  // namespace

void CCameraView::ToFloorSpace(xgVec3* p) const {
    xgMatrix inverse;
    Inverse(*this, &inverse);
    // The point is both input and output, so the transform reads from a copy.
    const xgVec3 q = *p;
    xgMatrixTransformPoint(p, &inverse, &q);
}

void CCameraView::FromFloorSpace(xgVec3* p) const {
    xgMatrix m;
    GetFloorMatrix(&m);
    const xgVec3 q = *p;
    xgMatrixTransformPoint(p, &m, &q);
}

void CCameraView::ToFloorSpaceDir(xgVec3* v) const {
    xgMatrix inverse;
    Inverse(*this, &inverse);
    const xgVec3 q = *v;
    xgMatrixTransformVector(v, &inverse, &q);
}

void CCameraView::FromFloorSpaceDir(xgVec3* v) const {
    xgMatrix m;
    GetFloorMatrix(&m);
    const xgVec3 q = *v;
    xgMatrixTransformVector(v, &m, &q);
}

void CCameraView::MulInverseFloorMatrix(xgMatrix* m) const {
    xgMatrix inverse;
    Inverse(*this, &inverse);
    const xgMatrix a = *m;
    xgMatrixMultiply(m, &inverse, &a);  // m x M^-1: the inverse acts first
}

void CCameraView::GetLocalViewMatrix(xgMatrix* m) const {
    if (!m_Camera) {
        xgMatrixIdentity(m);
        return;
    }
    xgCameraGetViewMatrix(m_Camera, m->m);
    MulInverseFloorMatrix(m);
}

// --- Points from the fighters -------------------------------------------------------

void CCameraView::GetEyeTarget(xgVec3* eyeOut, xgVec3* targetOut, int32_t eyePoint, int32_t targetPoint) {
    // Either output may be null and is then skipped. The last argument, 3, makes CalcTarget use
    // the view's own target player.
    if (eyeOut) CalcEye(eyeOut, eyePoint);
    if (targetOut) CalcTarget(targetOut, targetPoint, 1, 3);
}

void CCameraView::CalcEye(xgVec3* out, int32_t point) {
    xgVec3 p{0, 0, 0, 1};
    if (CZp* zp = CCharaMgr::GetZpByPlayer(m_Index)) {
        zp->GetPointPosition(&p, point);
        // Point 0 takes its height from the floor below, not from the fighter: a floor at 5 puts
        // the eye at 23. Other points keep their own height. Without a fighter the eye is the
        // origin plus the offset.
        if (point == 0) {
            const xgVec3 probe{p.x, p.y + kProbeLift, p.z, 1.0f};
            xgVec3 floor = probe, normal{0, 1, 0, 1};
            CCollStage::FindFloor(&probe, &floor, &normal, kFloorProbe);
            p.y = floor.y + kStandHeight;
        }
    }
    const xgVec3& offset = Globals().eyeOffset;
    p = xgVec3{p.x + offset.x, p.y + offset.y, p.z + offset.z, 1.0f};
    ToFloorSpace(&p);
    *out = p;
}

void CCameraView::CalcTarget(xgVec3* out, int32_t point, int32_t addOffset, int32_t player) {
    const int32_t flags = GetFlags();
    // While the vanishing or cover flag is set, the target stays where it was last stored,
    // whatever point, offset or player is asked for. The recompute flag overrides this.
    if (!(flags & CAMVIEW_RECOMPUTE) && (flags & (CAMVIEW_VANISHING | CAMVIEW_IN_COVER))) {
        GetStoredTarget(m_Index, out);
        return;
    }
    xgVec3 p{0, 0, 0, 1};
    const bool story = InStoryPlay();
    // In story play, view 0 of a scene with this flag aims at the scene's stored vector instead of
    // a fighter.
    if (story && m_Index == 0 && PlayScene::HasFlag4(PlayScene::GetCurrentNo())) {
        float stored[4] = {0, 0, 0, 1};
        PlayScene::LoadVector(stored);
        p = xgVec3{stored[0], stored[1], stored[2], 1.0f};
    } else if (CZp* zp = CCharaMgr::GetZpByPlayer(player == 3 ? GetTargetPlayer() : player)) {
        xgVec3 q;
        zp->GetPointPosition(&q, point);
        xgVec3 floor = q, normal{0, 1, 0, 1};
        CCollStage::FindFloor(&q, &floor, &normal, kFloorProbe);
        // The height follows the floor, so a jump doesn't lift the target: a point at 12 over a
        // floor at 0 gives 18.
        p = xgVec3{q.x, floor.y + kStandHeight, q.z, 1.0f};
        const int32_t kind = story ? PlayScene::GetCurrentKind() : -1;
        // In these scene kinds the height follows the point itself, so the same point at 12 gives
        // 30. Outside story play the kind is -1 and this never applies.
        if (kind >= 8 && kind <= 10) p.y = q.y + kStandHeight;
    }
    if (addOffset) {
        const xgVec3& offset = Globals().targetOffset;
        p = xgVec3{p.x + offset.x, p.y + offset.y, p.z + offset.z, 1.0f};
    }
    ToFloorSpace(&p);
    *out = p;
    // Stored after the conversion, so a target held by the flags above still moves with the floor.
    // The early return skips this and keeps the old value.
    if (ValidIndex(m_Index)) Globals().storedTarget[m_Index] = p;
}

// --- Geometry against the stage -------------------------------------------------------

void CCameraView::ClampToGround(xgVec3* p, float height) const {
    if (GetFlags() & CAMVIEW_NO_GROUND) return;
    SCollRay ray{xgVec3{p->x, p->y + kProbeLift, p->z, 1.0f}, xgVec3{0, -1.0f, 0, 1.0f}};
    SCollHit hit{};
    // With no ground under the point, height 0 stands in for it.
    const float ground = CCollStage::RayCast2(kGroundGroup, &ray, &hit) ? hit.point.y : 0.0f;
    // Only ever raises the point. With ground at 3 and height 5, a point at 6 goes up to 8 and one
    // at 20 stays.
    p->y = std::fmax(p->y, ground + height);
}

void CCameraView::ClampEyeToWalls(const xgVec3* from, xgVec3* p) const {
    if (GetFlags() & CAMVIEW_NO_GROUND) return;
    // The segment ends 2 below the eye and a hit is raised by 2 again, so the eye stops that far
    // above the surface it meets. The test uses the ground group and the same flag as
    // ClampToGround.
    SCollSegment segment{*from, xgVec3{p->x, p->y - kEyeWallLift, p->z, 1.0f}};
    segment.start.w = 1.0f;
    SCollHit hit{};
    if (CCollStage::RayCast(kGroundGroup, &segment, &hit))
        *p = xgVec3{hit.point.x, hit.point.y + kEyeWallLift, hit.point.z, 1.0f};
}

void CCameraView::ClampTargetToWalls(const xgVec3* from, xgVec3* p) const {
    if (GetFlags() & CAMVIEW_NO_TARGET_WALL) return;
    const xgVec3 d = Sub(*p, *from);
    const float length = Length(d);
    // Guards the division below. A point that coincides with its start, as when FitToView has no
    // controller, is left alone.
    if (!(length > 0.001f)) return;
    const xgVec3 u{d.x / length, d.y / length, d.z / length, 1.0f};
    // Reaching 2 past the point also catches a wall just behind it. From x 0 to 10 with a wall at
    // 11 facing back, the segment ends at 12, hits, and the point becomes 9.
    SCollSegment segment{*from, xgVec3{p->x + kTargetWallMargin * u.x, p->y + kTargetWallMargin * u.y,
                                       p->z + kTargetWallMargin * u.z, 1.0f}};
    segment.start.w = 1.0f;
    SCollHit hit{};
    if (!CCollStage::RayCast(kTargetWallGroup, &segment, &hit)) return;
    // Only x and z are pushed off the wall; the point keeps its height.
    p->x = hit.point.x + kTargetWallMargin * hit.normal.x;
    p->z = hit.point.z + kTargetWallMargin * hit.normal.z;
}

int32_t CCameraView::Approach(xgVec3* out, const xgVec3* from, const xgVec3* to, float rate) {
    const float a[3] = {from->x, from->y, from->z};
    const float b[3] = {to->x, to->y, to->z};
    // Returns 1 while still moving and 0 on arrival. Both the angle must be under 2 degrees and
    // the distance under 1 before it snaps to the goal, which ends an approach that interpolation
    // alone would keep closing in on.
    if (AppVecAngleDeg(a, b) >= 2.0f || AppVecDistance(a, b) >= 1.0f) {
        xgVec3Lerp(out, from, to, rate);
        out->w = 1.0f;
        return 1;
    }
    *out = *to;
    return 0;
}

float CCameraView::GetZoomFactor(const xgVec3* a, const xgVec3* b, float base) const {
    if (!m_Camera) return 1.0f;
    xgVec3 wa = *a, wb = *b;
    FromFloorSpace(&wa);
    FromFloorSpace(&wb);
    const float pa[3] = {wa.x, wa.y, wa.z};
    const float pb[3] = {wb.x, wb.y, wb.z};
    int32_t ax, ay, bx, by;
    // A point that can't be projected gives the full factor 1, as a missing camera does.
    if (!AppProjectToScreen(&ax, &ay, m_Camera, pa) || !AppProjectToScreen(&bx, &by, m_Camera, pb)) return 1.0f;
    // In doubles: far-apart pixels neither overflow nor wrap.
    const double dx = double(ax) - double(bx), dy = double(ay) - double(by);
    const double d2 = dx * dx + dy * dy;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    const double w = double(uint32_t(width));
    // Grows with the square of the pixel distance. Base 400, width 1280 and 640 pixels apart give
    // 0.2 + 409600 / 1280 / 500 = 0.84; at 800 pixels the sum is 1.2 and is cut to 1. A width of 0
    // makes the second term 1 instead of dividing by it.
    const double z = double(base) / 2000.0 + (w > 0.0 ? d2 / w / 500.0 : 1.0);
    return float(z < 0.0 ? 0.0 : (z > 1.0 ? 1.0 : z));
}
