// The stage gun controllers (controller types 5, 6, 7, 8, 10, 13, 14, 17
// and 20).
#include "game/fighter/zp_ctrl_stage.h"

#include <new>

#include "framework/ko_print.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/hud/hud_mission_arrow.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"

namespace {

// The saved point (the camera's look-at) of a target, w 1.
void SavePoint(const xgVec3& v) {
    const float point[4] = {v.x, v.y, v.z, 1.0f};
    PlayScene::SaveVector(point);
}

}  // namespace

// The cases here must match those of UpdateTarget. A type added here only would take the default
// there and aim at the opposing fighter.
CZpCtrl* CZpCtrl::CreateStageCtrl(CZp* owner, int32_t controllerType) {
    switch (controllerType) {
        case 5:
        case 6:
        case 7:
        case 8:
        case 10:
        case 13:
        case 14:
        case 17:
        case 20:
            return new (std::nothrow) CZpCtrlStage(owner, controllerType);
        default:
            return nullptr;
    }
}

CZpCtrlStage::CZpCtrlStage(CZp* owner, int32_t type) : CZpCtrlGun(owner, 0), m_Type(type) {}

void CZpCtrlStage::SaveTarget() { SavePoint(m_Target); }

// Update calls this before it works out the aim angles, so they point at whatever m_Target holds
// on return. A case that returns without writing m_Target keeps aiming at the previous target.
void CZpCtrlStage::UpdateTarget() {
    switch (m_Type) {
        case 5: {
            float point[4] = {};
            PlayScene::LoadVector2(point);
            m_Target = xgVec3{point[0], point[1], point[2], point[3]};
            return;
        }
        case 6:
            // Only the w left by the base call survives; the next line replaces the position with
            // a fixed spot.
            CZpCtrl::UpdateTarget();
            m_Target = xgVec3{-45.0f, 0.0f, -60.0f, m_Target.w};
            return;
        case 7: {
            CZpCtrl::UpdateTarget();
            // The aim stays on the opposing fighter while only the saved point is shifted: a
            // target at (10, 5, -40) saves (10, 23, -10).
            SavePoint(xgVec3{m_Target.x, m_Target.y + 18.0f, m_Target.z + 30.0f, 1.0f});
            return;
        }
        case 8:
            UpdateReachTarget();
            return;
        case 10:
            // Without the gimmick the target keeps its last value.
            if (CGimBase* gimmick = CGimMgr::FindByType(28)) {
                m_Target = *gimmick->GetPosition();
                SaveTarget();
            }
            return;
        case 13: {
            xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
            if (CZp* player = CCharaMgr::GetZpByPlayer(0)) player->CalcPosition(&at);
            xgVec3 offset{35.0f, 10.0f, -1000.0f, 1.0f};
            if (CGimBase* gimmick = CGimMgr::FindByType(40)) offset = *gimmick->GetPosition();
            // The gimmick's position is added to the fighter's position rather than used as a
            // place of its own. Without the gimmick, a fighter at (5, 0, 20) gives (40, 10, -980).
            m_Target = xgVec3{at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f};
            SaveTarget();
            return;
        }
        case 14:
            if (CGimBase* cover = CGimMgr::FindInList(2, 1))
                if (const xgVec3* stand = cover->GetStandPoint()) {
                    m_Target = *stand;
                    SaveTarget();
                }
            return;
        case 17: {
            // Without a player-0 fighter at a base the target keeps its last
            // value, as it does without the gimmick.
            CZp* player = CCharaMgr::GetZpByPlayer(0);
            CGimBase* base = player ? player->GetBase() : nullptr;
            if (!base) return;
            // The search takes the opposite number: hide 1 looks for 2, and every other hide looks
            // for 1.
            if (CGimBase* gimmick = CGimMgr::FindInList(2, base->GetHideId() == 1 ? 2 : 1)) {
                m_Target = *gimmick->GetPosition();
                SaveTarget();
            }
            return;
        }
        case 20:
            m_Target = xgVec3{20.8f, 11.6f, 32.7f, 1.0f};
            return;
        default:
            CZpCtrl::UpdateTarget();
            return;
    }
}

// Type 8 aims at the opposing fighter like the base controller; the test for the end of the scene
// merely rides on the per-frame target update.
void CZpCtrlStage::UpdateReachTarget() {
    if (PlayScene::GetSubIndex() > 0 && PlayScene::GetState() == 2)
        if (TMissionArrowCtrl* arrows = PlayRootGetMissionArrows()) arrows->ShowRight();
    CZpCtrl::UpdateTarget();
    if (!m_Owner) return;
    CGimBase* base = m_Owner->FindNearestBase(2);
    if (!base || base->FindNextHide(1)) return;
    const xgVec3* at = base->GetPosition();
    xgVec3 own;
    m_Owner->CalcPosition(&own);
    const float dx = at->x - own.x, dz = at->z - own.z;
    // Height is ignored, and squares are compared to spare a root: offsets of 12 and 15 give 369,
    // below 400, and clear the scene, while 12 and 16 give exactly 400 and do not.
    if (dx * dx + dz * dz < kClearRadius * kClearRadius) PlayScene::SetCleared(8, 120.0f);
}
