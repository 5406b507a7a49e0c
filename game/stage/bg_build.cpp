// What the background builds from the stage tables once the cabinets agree:
// colliders, area shapes, hit-effect tasks and the factory floor parts.

#include "game/collision/coll_area.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_hit_effect.h"
#include "game/stage/gim_bg_part.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"

namespace {

// Indexed by group in both BuildStage and ReleaseStage, so a shape is unregistered under the flag
// it was registered with. The order must match the groups array in BuildStage.
constexpr uint32_t kGroupFlags[3] = {1, 4, 8};
// Scenes 6 and 94 tilt both floors by about 1 and 10 degrees.
constexpr int32_t kTiltX = 182;
constexpr int32_t kTiltZ = 1820;

// Any nonzero play kind counts as versus; 0 is story play.
bool IsVersus() { return GameState::GetByte(SHARED_PLAY_KIND) != 0; }

}  // namespace

// The tilt is applied before the collider lists are looked up, so a kind without lists still gets
// it, but no colliders, areas or hit-effect tasks.
void CBgCtrl::BuildStage() {
    const bool versus = IsVersus();
    SBgOverrideResult result{};
    BgApplyOverrides(m_Kind, versus, PlayScene::GetCurrentNo(), PlayScene::GetCurrentKind(), &result);
    if (result.tiltFloors) {
        for (int32_t* angles : m_FloorAngles) {
            angles[0] = kTiltX;
            angles[2] = kTiltZ;
        }
        xgMatrixUnit(&m_Base[0]);
        xgMatrixSetTranslation(&m_Base[0], &m_FloorPos[0]);
        xgMatrixRotateXYZSelf(&m_Base[0], m_FloorAngles[0][0], m_FloorAngles[0][1], m_FloorAngles[0][2]);
        CCharaMgr::SetBaseMatrix(3, &m_Base[0]);
        // The matrix is worked out once, from floor 0's position and angles, and floor 1 takes a
        // copy.
        m_Base[1] = m_Base[0];
    }
    const SBgCollLists* lists = BgGetCollLists(m_Kind);
    if (!lists) return;
    const int32_t* groups[3] = {lists->group1, lists->group4, lists->group8};
    for (int32_t g = 0; g < 3; ++g) {
        // A -1 ends the list early: {12, 15, -1, 20} builds items 12 and 15 and does not reach 20.
        for (int32_t i = 0; i < kSlotCount && groups[g][i] != -1; ++i) {
            // A missing entry leaves its slot empty; the rest still build.
            CCollStageShape* shape = CCollStageShape::CreateByItem(m_Bank, groups[g][i]);
            if (!shape) continue;
            // Each group has kSlotCount neighbouring slots, so entry 1 of the third group sits at
            // 2 * kSlotCount + 1. ReleaseStage relies on the same layout to find the flag.
            m_StageShape[g * kSlotCount + i] = shape;
            CCollStage::Register(kGroupFlags[g], shape);
        }
    }
    for (int32_t i = 0; i < kSlotCount && lists->shot[i] != -1; ++i) {
        CCollNode* shot = CCollNode::CreateByItem(m_Bank, lists->shot[i]);
        // The gap is not closed up: shot i stays at index i, which is how the hit-effect tasks
        // below are paired with their shots.
        if (!shot) continue;
        m_Shot[i] = shot;
        CCollShot::Add(shot);
    }
    const int32_t areas[2] = {lists->area, versus ? -1 : BgGetStoryArea(m_Kind)};
    for (int32_t a = 0; a < 2; ++a) {
        // Skips rather than stops, since a stage may lack its own area and still have a story one.
        // In versus play the second is always -1.
        if (areas[a] == -1) continue;
        CCollAreaShape* area = CCollAreaShape::CreateByItem(m_Bank, areas[a]);
        if (!area) continue;
        const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
        area->CollectAttributes(&origin, nullptr);
        m_Area[a] = area;
        CCollArea::Register(area);
    }
    // Must follow the shot loop, because each task is given its shot's pointer, which is null for
    // an empty slot.
    for (int32_t i = 0; i < kHitTasks; ++i) TModelEffectTask::Create(this, m_Shot[i]);
}

void CBgCtrl::BuildFactoryParts() {
    if (m_Kind != BG_FACTORY_KIND) return;
    SBgFactoryPlan plan;
    BgGetFactoryPlan(IsVersus(), PlayScene::GetCurrentNo(), &plan);
    m_FloorSpeed = plan.speed;
    m_LoopCode = plan.loopCode;
    // The plan is a local, so the pointer to its part is valid only until this method returns.
    for (int32_t i = 0; i < plan.count; ++i) CGimBgPart::Create(this, &plan.parts[i], plan.flags[i]);
}

void CBgCtrl::ReleaseStage() {
    for (int32_t g = 0; g < 3; ++g) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            // A reference into the member array, so setting it to null empties the slot itself. A
            // repeated call then finds nothing to release, which matters because both the
            // destructor and each build call this.
            CCollStageShape*& shape = m_StageShape[g * kSlotCount + i];
            if (!shape) continue;
            CCollStage::Unregister(kGroupFlags[g], shape);
            delete shape;
            shape = nullptr;
        }
    }
    for (CCollNode*& shot : m_Shot) {
        if (!shot) continue;
        // Taken out of the shot list before the delete, so the list does not keep a pointer to a
        // deleted node.
        CCollShot::Remove(shot);
        delete shot;
        shot = nullptr;
    }
    for (CCollAreaShape*& area : m_Area) {
        if (!area) continue;
        // The world's reference goes with the entry, the background's own
        // with Detach.
        CCollArea::Unregister(area);
        area->Detach();
        area = nullptr;
    }
}
