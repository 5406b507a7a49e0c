/*
 * Drives a pump that doubles as a hiding place, shows its damage in steps and finally explodes.
 * The constructor writes the placement into the hide record; Main then waits for loading, builds
 * the parts on the next call, and calls Run from then on. Run compares the hit points before and
 * after the hits to choose a damaged model, smoke or Explode, which swaps the model and parts for
 * the wreck's and starts a blast. Run also advances m_Frame, which Draw applies to the model.
 */
#include "game/stage/gim_pump.h"

#include <cstring>

#include "game/bank/data_bank.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kCollapseMotion = 28;
// This item is used both before and after the explosion, while Explode replaces the parts of
// kIntactItem with those of kWreckItem.
constexpr int32_t kStageItem = 54;
constexpr int32_t kIntactItem = 65;
constexpr int32_t kWreckItem = 55;
constexpr int32_t kWreckModel = 9;

}  // namespace

CGimPump::CGimPump(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimHideBase(parent, root, record) {
    m_TypeId = GIM_PUMP_TYPE;
    m_Bank = GIM_PUMP_BANK;
    if (!TakePlacementBlocks(3)) return;  // the factory refuses such a record first
    m_Own = GetParam(2);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_HideType = HideWord(GIM_HIDE_TYPE);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    GimSetPlacementPosition(m_Params, m_Position);
    // The record itself is changed, so later readers of it find the placed position.
    if (m_HideRecord) {
        const float hide[4] = {m_Position.x, m_Position.y, m_Position.z, 1.0f};
        std::memcpy(m_HideRecord + GIM_HIDE_POINT, hide, sizeof hide);
        float stand[3];
        std::memcpy(stand, m_HideRecord + GIM_HIDE_STAND_POINT, sizeof stand);
        // Only an exact 0, 0, 0 counts as unset. A pump at x 10 then gets a stand point at x 10.1
        // and the float at byte 32 becomes 2; a stand point already given leaves both alone.
        if (stand[0] == 0.0f && stand[1] == 0.0f && stand[2] == 0.0f) {
            // A stand point on the hide point would give the fighter no
            // direction to face.
            const float moved[3] = {m_Position.x + 0.1f, m_Position.y + 0.1f, m_Position.z + 0.1f};
            std::memcpy(m_HideRecord + GIM_HIDE_STAND_POINT, moved, sizeof moved);
            const float two = 2.0f;
            std::memcpy(m_HideRecord + 32, &two, 4);
        }
        std::memcpy(&m_StandPoint, m_HideRecord + GIM_HIDE_STAND_POINT, sizeof m_StandPoint);
    }
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
}

CGimPump::~CGimPump() {
    ReleaseModel();
    ReleaseParts();
}

// Also clears an id whose task has gone, so the next lookup is skipped.
CGimEffectTask* CGimPump::GetSmoke() {
    ApTask* task = m_SmokeId ? FindById(m_SmokeId, this) : nullptr;
    if (!task) m_SmokeId = 0;
    return static_cast<CGimEffectTask*>(task);
}

void CGimPump::MarkChanged() {
    ReleaseParts();
    CGimHideBase::MarkChanged();
}

void CGimPump::ReleaseModel() {
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

// The model is an instance this gimmick owns, so the old one is released before it is replaced. A
// track ending at 40 sets m_EndFrame to 39, where Run stops advancing; without a track m_EndFrame
// keeps its value.
void CGimPump::ShowModel(int32_t model, int32_t motion) {
    m_ModelNo = model;
    ReleaseModel();
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, model));
    XgMotion* track = nullptr;
    if (motion >= 0 && CDataBank::GetEntryType(m_Bank, motion) == DBE_HMOT)
        track = static_cast<XgMotion*>(CDataBank::GetEntry(m_Bank, motion));
    if (m_Object && track) xgObjectSetMotion(m_Object, track);
    m_EndFrame = track ? xgMotionGetEndFrame(track) - 1.0f : m_EndFrame;
}

void CGimPump::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            ShowModel(0, -1);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            // The parts are made one call after m_Ready is set, and hits are first processed on
            // the call after this one.
            CreateStageCollider(kStageItem, 0);
            CreateShotCollider(kIntactItem);
            CreateBodyShape3(kIntactItem);
            CreateStageCollider16(kIntactItem, 0);
            GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
            UpdatePartTransforms();
            m_Step = 2;
            return;
        default:
            Run();
            return;
    }
}

void CGimPump::Run() {
    // Taken before the hits are processed, because the thresholds below react to the hit that
    // crosses them, not to each hit beneath them.
    const int32_t before = m_Hp;
    const int32_t blast = ProcessBodyHits();
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if (blast || shot) {
        if (m_Hp <= 0 && !m_Exploded) {
            Explode();
        } else if (m_Hp <= 0) {
            ZpPlaySound(-1, GIM_PUMP_HIT_SOUND, 1.0f);
        } else {
            if (!blast) ZpPlaySound(-1, GIM_PUMP_HIT_SOUND, 1.0f);
            const float max = float(m_MaxHp);
            // With a maximum of 100, a hit from 80 to 60 shows model 1 and a later one from 40 to
            // 20 shows model 2.
            if (float(before) > 0.7f * max && float(m_Hp) < 0.7f * max)
                ShowModel(1, -1);
            else if (float(before) > 0.3f * max && float(m_Hp) < 0.3f * max)
                ShowModel(2, -1);
            // With the same maximum, a hit from 60 to 50 starts the smoke; one from 50 to 40 does
            // not, since it began at half rather than above it.
            if (m_Hp <= m_MaxHp / 2 && m_MaxHp / 2 < before && !GetSmoke()) {
                xgVec3 at;
                xgMatrixGetTranslation(&at, &m_World);
                at.y += 10.0f;
                if (CGimEffectTask* smoke = GimEffectStart(this, GimEffectParamAt(at, m_Bank, 5), 1))
                    m_SmokeId = smoke->GetId();
            }
        }
    }
    if (m_Frame < m_EndFrame) {
        m_Frame += GimFrameStep();
        if (m_Frame > m_EndFrame) m_Frame = m_EndFrame;
    }
}

// The order matters: ShowModel sets the end frame of the collapse before m_Frame restarts at 0,
// and the intact parts go before the wreck's are made. UpdatePartTransforms follows the creation
// so that it covers the new parts.
void CGimPump::Explode() {
    if (CGimEffectTask* smoke = GetSmoke()) smoke->Stop();
    m_SmokeId = 0;
    ShowModel(kWreckModel, kCollapseMotion);
    m_Frame = 0.0f;
    ReleaseParts();
    CreateStageCollider(kStageItem, 0);
    CreateShotCollider(kWreckItem);
    CreateBodyShape3(kWreckItem);
    CreateStageCollider16(kWreckItem, 0);
    UpdatePartTransforms();
    m_HideType = 1;
    GimEffectAt(this, m_Position, 466, 18, 1);
    // The blast and the effect after it are placed at the point that was hit, while the effect
    // above sits at the pump's own position.
    SGimAreaDamageParam blast{};
    blast.centre[0] = m_HitPosition.x;
    blast.centre[1] = m_HitPosition.y;
    blast.centre[2] = m_HitPosition.z;
    blast.centre[3] = 1.0f;
    blast.radius = blast.maxRadius = 21.0f;
    blast.life = 25.0f;
    blast.growth = 1.5f;
    blast.selection = 1;
    blast.damage = uint32_t(GetParam176());
    blast.key = int32_t(GetKey());
    CGimAreaDamage::Create(this, &blast, 3, 0, 1);
    GimEffectAt(this, m_HitPosition, m_Bank, 0, 1);
    // With the hit points used up, this flag is what sends later hits to the sound in Run instead
    // of a second explosion.
    m_Exploded = 1;
    ZpPlaySound(-1, GIM_PUMP_EXPLODE_SOUND, 1.0f);
}

void CGimPump::Draw() {
    // The visible word is the stop word that CGimMgr::StopAll sets.
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, float(m_Signal), 0.0f, 0.0f);
    xgMatrix m;
    xgMatrixUnit(&m);
    xgMatrixSetTranslation(&m, &m_Position);
    xgMatrixRotateXYZ(&m, &m, m_Angles[0], m_Angles[1], m_Angles[2]);
    xgObjectSetFrame(m_Object, m_Frame);
    // Kept for Run, which takes the smoke's position from it.
    m_World = m;
    xgEnvSetMatrix(env, &m);
    DrawModel();
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
