// The controller base: the per-frame update, the aim at the opposing
// fighter, the visibility test and the factory by controller type.
#include "game/fighter/zp_ctrl.h"

#include <new>

#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/mid_event_ctrl.h"
#include "game/flow/tutorial_ctrl.h"
#include "game/flow/practice_ctrl.h"
#include "game/net/net_link_data.h"
#include "game/screens/advts_demo_ctrl.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "game/state/play_scene.h"
#include "game/util/game_math.h"

namespace {

// Scenes whose computer opponents think in mode 2.
constexpr int32_t kThinkMode2Scenes[] = {15, 26, 36, 58, 72, 78, 81, 103, 117, 120, 125};

// Player 0's shared byte 2: non-zero during a linked two-player match.
bool InLinkedMatch() {
    uint8_t shared[NET_SHARED_SIZE];
    // The read is tested first, so a failed one counts as not linked and the unfilled buffer is
    // never examined.
    return CNetLinkData::ReadShared(shared, 0) && shared[2] != 0;
}

// A player sees through its view's camera (view n belongs to player n).
// 0 without a camera.
int ViewEye(int32_t player, xgVec3* eye) {
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(player);
    if (camera == nullptr) return 0;
    xgCameraGetPosition(camera, eye);
    eye->w = 1.0f;
    return 1;
}

}  // namespace

CZpCtrl::CZpCtrl(CZp* owner) : m_Owner(owner) { Reset(); }

void CZpCtrl::Reset() {
    m_Input = SZpInput{};
    m_PreviousInput = SZpInput{};
    for (int32_t& a : m_AimAngles) a = 0;
    // Only x, y and z are cleared; w carries over.
    m_Target = xgVec3{0, 0, 0, m_Target.w};
    m_TargetVisible = 0;
}

// The order is deliberate: the old input is saved before being cleared, and the target is
// refreshed before ReadInput. ReadInput therefore works with this frame's target but still sees
// the visibility and aim angles of the previous update.
void CZpCtrl::Update() {
    m_PreviousInput = m_Input;
    m_Input = SZpInput{};
    UpdateTarget();
    ReadInput();
    m_TargetVisible = CheckTargetVisible();
    if (!m_Owner) return;
    xgVec3 position;
    m_Owner->CalcPosition(&position);
    int32_t pitch = 0, yaw = 0;
    AnglesFromVector(m_Target.x - position.x, m_Target.y - position.y, m_Target.z - position.z, &pitch, &yaw);
    // Yaw is stored first and pitch second, the reverse of the order in CZp's own aim angles.
    m_AimAngles[0] = yaw;
    m_AimAngles[1] = pitch;
}

// Sides 0 and 1 face each other, and side 2 also faces side 0. Any other side has no opponent.
CZp* CZpCtrl::FindOpponent(int32_t side) {
    switch (side) {
        case 0:
            return CCharaMgr::GetZpBySide(1);
        case 1:
        case 2:
            return CCharaMgr::GetZpBySide(0);
        default:
            return nullptr;
    }
}

void CZpCtrl::UpdateTarget() {
    CZp* opponent = m_Owner ? FindOpponent(m_Owner->GetSide()) : nullptr;
    if (opponent) {
        opponent->CalcPosition(&m_Target);
        return;
    }
    m_Target = *CCharaMgr::GetDefaultTarget();
}

// Visible is the default: a missing owner, opponent or camera gives 1. Only an opponent that is
// not opaque, or a blocking shape between camera and opponent, gives 0.
int32_t CZpCtrl::CheckTargetVisible() {
    if (!m_Owner) return 1;
    CZp* opponent = FindOpponent(m_Owner->GetSide());
    if (!opponent) return 1;
    if (!opponent->IsOpaque()) return 0;
    xgVec3 eye;
    if (!ViewEye(m_Owner->GetPlayerNo(), &eye)) return 1;
    SCollSegment sight{eye, xgVec3{}};
    opponent->CalcPosition(&sight.end);
    // Only shapes tagged 16 block the sight; others in the group do not.
    SCollHit hit;
    CCollStageMesh* shape = nullptr;
    if (!CCollStage::RayCastShape(16, &sight, &hit, &shape)) return 1;
    int32_t tag = 0;
    // The condition groups as (tag read and tag is 16) ? 0 : 1, so a shape whose tag cannot be
    // read does not hide the opponent.
    return CCollStageShape::GetTag(shape, &tag) && tag == 16 ? 0 : 1;
}

SZpCpuParam CZpCtrl::MakeCpuParam(int32_t controllerType) {
    // In a linked match the scene becomes -1, which matches no table entry, so mode 2 cannot be
    // chosen.
    SZpCpuParam p{InLinkedMatch() ? -1 : PlayScene::GetCurrentNo(), 0};
    // These types take mode 1 before the scene table is consulted: in scene 36, type 11 gets mode
    // 1 while type 4 gets mode 2.
    if (controllerType == 11 || controllerType == 15 || controllerType == 16) {
        p.thinkMode = 1;
        return p;
    }
    for (int32_t scene : kThinkMode2Scenes) {
        if (p.sceneIndex == scene) p.thinkMode = 2;
    }
    return p;
}

CZpCtrl* CZpCtrl::Create(CZp* owner, int32_t controllerType) {
    // A stage controller takes precedence over the type switch, whatever the type.
    if (CZpCtrl* stage = CreateStageCtrl(owner, controllerType)) return stage;
    const SZpCpuParam param = MakeCpuParam(controllerType);
    switch (controllerType) {
        case 0:
        case 1:
            // Allocation here does not throw, so the caller can receive null and must check for
            // it.
            return new (std::nothrow) CZpCtrlGun(owner, controllerType);
        case 3:
            return new (std::nothrow) CZpCtrlRandom(owner);
        case 18:
        case 19:
            // Types 18 and 19 become link index 0 and 1.
            return new (std::nothrow) CZpCtrlLink(owner, controllerType - 18);
        case 4:
            return new (std::nothrow) CZpCtrlCpu(owner, param);
        case 9:
            return new (std::nothrow) CZpCtrlCpuEx(owner, param);
        case 11:
            return CZpCtrlMidEvent::Create(owner, param);
        case 12:
            return CZpCtrlTutorial::Create(owner);
        case 15:
            return TAdvtsDemoController::Create(owner, param);
        case 16:
            return CZpCtrlPractice::Create(owner, param);
        default:
            // Types not listed, such as 2, get the plain base controller rather than null.
            return new (std::nothrow) CZpCtrl(owner);
    }
}
