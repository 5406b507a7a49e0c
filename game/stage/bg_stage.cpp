/*
 * Draws the stage's background models and keeps the factory and ship colliders where their models
 * are. Prepare lets go of a killed owner, the first Main looks up the row's models once, and Draw
 * walks the records from then on, pairing model i with record i of the list current at that
 * moment. A list swapped in after the load must therefore keep the loaded order. Ship colliders
 * follow the deck in Main, while factory colliders are placed in Draw, where the segment shift is
 * worked out.
 */
#include "game/stage/bg_stage.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_view.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_object.h"

namespace {

constexpr uint32_t kNoDrawStatus = 2;
constexpr int32_t kStageLightSet = 3;
// A step of 1 per frame moves the sky by one texture width in 1800 frames.
constexpr float kSkyScroll = 1.0f / 1800.0f;

bool IsStory() { return GameState::GetByte(SHARED_PLAY_KIND) == 0; }

// Records (from 0) of the factory list that carry collider sets: record 0
// set 0, record 2 sets 1 and 5, record 4 set 4, record 5 set 2, record 7
// set 3.
int32_t FactorySets(int32_t record, int32_t sets[2]) {
    // These are places in the list, not names, so inserting or moving a factory record ties the
    // colliders to another model.
    switch (record) {
        case 0:
            sets[0] = 0;
            return 1;
        case 2:
            sets[0] = 1;
            sets[1] = 5;
            return 2;
        case 4:
            sets[0] = 4;
            return 1;
        case 5:
            sets[0] = 2;
            return 1;
        case 7:
            sets[0] = 3;
            return 1;
        default:
            return 0;
    }
}

}  // namespace

CBgStage::CBgStage(CBgCtrl* owner) : CGameTask(owner), m_Owner(owner) {}

CBgStage* CBgStage::Create(CBgCtrl* owner) { return GameTaskCreate<CBgStage>(owner); }

void CBgStage::Prepare() {
    // Main and Draw both return on a null owner, so clearing the pointer here keeps them off a
    // control that is going away.
    if (m_Owner && (m_Owner->GetFlags() & KO_TASK_KILLED)) {
        m_Owner = nullptr;
        m_State = kIdle;
    }
}

void CBgStage::Main() {
    if (!m_Owner) return;
    if (m_State == kLoad) {
        const SBgStageRow* row = m_Owner->GetRow();
        const int32_t scene = PlayScene::GetCurrentNo();
        // Scenes 12 and 100 of story play load only the first three models.
        const bool firstThree = IsStory() && (scene == 12 || scene == 100);
        m_Count = 0;
        for (int32_t i = 0; row && row->models && i < BG_MODELS_MAX && row->models[i].entry != -1; ++i) {
            // Later records are counted with a null model, which Draw passes over.
            if (!firstThree || i < 3)
                m_Models[i] = static_cast<XgObject*>(CDataBank::GetModel(row->bank, row->models[i].entry));
            m_Count = i + 1;
        }
        m_State = kRunning;
        return;
    }
    if (m_State == kRunning && m_Owner->GetKind() == BG_SHIP_KIND) PlaceColliderSet(0, m_Owner->GetFloorMatrix(1));
}

// Moves one collider set as a whole and skips empty slots; set 5 means shot slot 5 and stage slots
// 5, 13 and 21.
void CBgStage::PlaceColliderSet(int32_t set, const xgMatrix* m) {
    xgVec3 position;
    xgQuat rotation;
    xgMatrixGetTranslation(&position, m);
    position.w = 1.0f;
    xgMatrixToQuat(&rotation, m);
    if (CCollNode* shot = m_Owner->GetShotSlot(set)) {
        shot->SetPosition(&position);
        shot->SetRotation(&rotation);
    }
    for (int32_t group = 0; group < 3; ++group) {
        if (CCollStageShape* shape = m_Owner->GetStageSlot(group * CBgCtrl::kSlotCount + set)) {
            shape->SetPosition(&position);
            shape->SetRotation(&rotation);
        }
    }
}

// Parts 4, 5 and 6 use counters 0, 2 and 1. BG_FACTORY_C2 is part 5: with counter 2 at 3 the shift
// is 4500, and its record at z -500 is drawn at -5000. Names outside the factory give 0, so Draw
// can ask for any record.
float CBgStage::FactoryShift(const char* name) const {
    const int32_t part = GetFactoryPart(name);
    if (part >= 0 && part <= 3) return float(m_Owner->GetLoopCounter(part) * 2000);
    if (part == 4) return float(m_Owner->GetLoopCounter(0) * 1500);
    if (part == 5) return float(m_Owner->GetLoopCounter(2) * 1500);
    if (part == 6) return float(m_Owner->GetLoopCounter(1) * 1500);
    return 0.0f;
}

void CBgStage::Draw() {
    // Cleared ahead of the exits, so a skipped draw counts as 0 models.
    m_Drawn = 0;
    if (m_State != kRunning || !m_Owner || (GetStatus() & kNoDrawStatus)) return;
    CCameraView::Bind(RENDER_LAYER_MAIN, RENDER_LAYER_MAIN, 0);
    ApplyStageLighting(RENDER_LAYER_MAIN, kStageLightSet, 0.0f, 0.0f, 0.0f);
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    const int32_t kind = m_Owner->GetKind();
    const bool story = IsStory();
    const SBgStageRow* row = m_Owner->GetRow();
    const SBgModelRec* models = row ? row->models : nullptr;
    if (kind == 0 && story && PlayScene::GetCurrentKind() == 2) models = BgGetModelList(BgList::WarehouseDraw);
    if (!models) return;
    const int32_t sub = PlayScene::GetSubIndex();
    const float step = AppGetFrameDelta() * AppGetTimeScale();
    xgEnvPushMatrix(env);
    for (int32_t i = 0; i < m_Count && models[i].entry != -1; ++i) {
        const SBgModelRec& rec = models[i];
        m_DrawnZ[i] = 0.0f;
        xgVec3 p{rec.position[0], rec.position[1], rec.position[2], rec.position[3]};
        p.z -= FactoryShift(rec.name);
        if (XgAttr* attr = xgEnvEditAttr(env)) attr->priority = uint16_t(rec.drawClass);
        xgMatrix m;
        xgMatrixUnit(&m);
        xgMatrixSetTranslation(&m, &p);
        XgObject* model = m_Models[i];
        if (kind == BG_SHIP_KIND) {
            // Records 0 and 1, the skies, stay at their own place and scroll; the rest ride the
            // deck. The scroll comes before the skips below, so a hidden sky keeps moving.
            if (i >= 2)
                m = *m_Owner->GetFloorMatrix(1);
            else if (model)
                xgObjectScrollUV(model, step * kSkyScroll, 0.0f);
        }
        if (kind == BG_FACTORY_KIND) {
            // Placed before the skips, so a record that is not drawn still carries its colliders.
            int32_t sets[2];
            const int32_t n = FactorySets(i, sets);
            for (int32_t s = 0; s < n; ++s) PlaceColliderSet(sets[s], &m);
        }
        xgEnvSetMatrix(env, &m);
        if (story && PlayScene::GetCurrentKind() == 9 && i < 2 && sub < 0) continue;
        if (!story && kind == BG_SHIP_KIND && BgIsShipDoor(rec.name) && sub < 0) continue;
        if (!model) continue;
        if (rec.shadow) {
            // Set and cleared around a single draw, so that the next model does not receive
            // shadows unasked.
            ShadowMgr::ApplyReceive(env, 0);
            xgObjectDraw(model);
            ShadowMgr::ClearReceive(env);
        } else {
            // The ship's lightning sky shows only after a flash.
            if (kind == BG_SHIP_KIND && i == 0 && !(m_Owner->GetFlashTime() > 0.0f)) continue;
            xgObjectDraw(model);
        }
        m_DrawnZ[i] = m.m[14];
        ++m_Drawn;
    }
    xgEnvPopMatrix(env);
    if (XgAttr* attr = xgEnvEditAttr(env)) attr->priority = BG_STAGE_ATTR_RESET;
}
