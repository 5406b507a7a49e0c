/*
 * Runs small breakable models that each carry an effect, and the decoration that spawns one for
 * each table row. A model loads over two updates, then on each later one checks for shots,
 * rebuilds its world matrix and passes that matrix to its effect. A hit leads to Break, which
 * hides the model and its effect but leaves the task running. The decoration only waits for its
 * bank, creates the models as its children and then idles.
 */
#include "game/stage/gim_stage_model.h"

#include "game/bank/data_bank.h"
#include "game/game_task.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// Columns are model, effect and collider: item 2 uses model 46, effect 4 and collider 239.
constexpr SGimStageModelRow kRows[GIM_STAGE_MODEL_ROWS] = {
    {44, 2, 237}, {45, 3, 238}, {46, 4, 239}, {47, 5, 240}, {48, 6, 241}, {49, 7, 242},
};
// The carried and the break effects are the scenery's own, whatever bank
// the model names.
constexpr int32_t kEffectBank = 474;

}  // namespace

const SGimStageModelRow* GimStageModelRow(int32_t item) {
    return item >= 0 && item < GIM_STAGE_MODEL_ROWS ? &kRows[item] : nullptr;
}

CGimStageModel::CGimStageModel(ApTask* parent, SGimStageModelRef ref) : CGimBase(parent) {
    m_Bank = ref.bank;
    m_Item = ref.item;
    m_Hp = m_MaxHp = 5;
    m_Breakable = 0;
    // Its own zero-filled parameter block: inactive, slot 0.
    m_Params = new uint8_t[GIM_PARAM_BLOCK_SIZE]();
}

CGimStageModel::~CGimStageModel() {
    // The object is an instance made for this model by NewModelInstance, so it is released here.
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
    delete[] static_cast<uint8_t*>(m_Params);
    m_Params = nullptr;
    m_HeldEffectId = 0;
}

CGimEffectTask* CGimStageModel::GetHeldEffect() {
    // The effect is held by task id and looked up on each use, so no pointer to an ended task is
    // kept.
    if (m_HeldEffectId == 0) return nullptr;
    // The carried effect may end by itself; once it has, it is forgotten.
    ApTask* task = FindById(m_HeldEffectId, this);
    if (!task) {
        m_HeldEffectId = 0;
        return nullptr;
    }
    return static_cast<CGimEffectTask*>(task);
}

void CGimStageModel::Main() {
    const SGimStageModelRow* row = GimStageModelRow(m_Item);
    // An item without a row stops here on every update, so such a model never becomes ready.
    if (!row) return;
    switch (m_LoadStep) {
        case 0: {
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, row->model));
            // If the effect cannot be started the id stays 0 and the model runs without one.
            if (CGimEffectTask* effect = GimEffectStart(this, GimEffectParamAt(m_HitPosition, kEffectBank, row->effect), 1))
                m_HeldEffectId = effect->GetId();
            m_Ready = 1;
            m_LoadStep = 1;
            return;
        }
        case 1:
            CreateShotCollider(row->collider);
            m_LoadStep = 2;
            return;
        default:
            break;
    }
    // State 2 is set by Break, so a broken model skips hit processing and cannot break twice. The
    // transform below still runs for it.
    if (m_State != 2 && ProcessColliderHits(m_ShotCollider)) Break();
    UpdateTransform();
    if (CGimEffectTask* effect = GetHeldEffect()) effect->SetMatrix(m_World.m);
}

// One shot breaks it, whatever the damage. The broken model takes no
// further shots: its collider leaves the shot world with it.
void CGimStageModel::Break() {
    m_Hp = 0;
    m_State = 1;
    ZpPlaySound(-1, GIM_STAGE_MODEL_BREAK_SOUND, 1.0f);
    // The hit position must be read before ReleaseShotCollider at the end, and before the break
    // effect, which is placed there.
    CCollider::GetHitPosition(m_ShotCollider, 0, &m_HitPosition);
    GimEffectStart(this, GimEffectParamAt(m_HitPosition, kEffectBank, GIM_STAGE_MODEL_BREAK_EFFECT), 1);
    // The carried effect is only kept from drawing; its task lives on and GetHeldEffect still
    // finds it.
    if (CGimEffectTask* effect = GetHeldEffect()) effect->SetFlags(effect->GetFlags() | KO_TASK_SKIP_DRAW);
    m_Visible = 0;
    m_State = 2;
    ReleaseShotCollider();
}

void CGimStageModel::UpdateTransform() {
    xgMatrixTranslate(&m_World, PlayRootGetBaseMatrix(1), &m_Position);
    xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
    // Comes last so that the parts are updated from the new m_World, not that of the previous
    // update.
    UpdatePartTransforms();
}

void CGimStageModel::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    // Every early return lies before a successful push, which keeps the pushes and pops of the
    // matrix stack balanced.
    if (!xgEnvPushMatrix(env)) return;
    xgEnvSetMatrix(env, &m_World);
    xgObjectDraw(m_Object);
    xgEnvPopMatrix(env);
}

// --- The decoration ------------------------------------------------------------------

CGimBgDeco::CGimBgDeco(ApTask* parent) : CGimBase(parent) {
    m_Keep = 1;
    m_TypeId = kTypeId;
    m_Bank = kBank;
    // One draw per coordinate, in order, so that linked cabinets agree.
    const float x = float(xgRand(50));
    const float y = float(xgRand(50));
    const float z = float(xgRand(50));
    m_Position = xgVec3{x, y, z, 1.0f};
    m_Angles[0] = m_Angles[1] = m_Angles[2] = 0;
    // Its own zero-filled parameter block: slot 0, not breakable.
    m_Params = new uint8_t[GIM_PARAM_BLOCK_SIZE]();
    m_Hp = m_MaxHp = 5;
    // Reads the zero-filled block just made, so the allocation has to come first.
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_State = 0;
}

CGimBgDeco::~CGimBgDeco() {
    // The cast restores the type used with new[]; a void pointer cannot be deleted.
    delete[] static_cast<uint8_t*>(m_Params);
    m_Params = nullptr;
}

void CGimBgDeco::Main() {
    switch (m_LoadStep) {
        case 0:
            if (IsLoaded() != 2) return;
            // The results are not kept: the models live as children of this task, and the
            // decoration becomes ready even if one could not be made.
            for (int32_t item = 0; item < GIM_STAGE_MODEL_ROWS; ++item)
                GameTaskCreate<CGimStageModel>(this, SGimStageModelRef{kBank, item});
            m_Ready = 1;
            m_LoadStep = 1;
            return;
        case 1:
            m_LoadStep = 2;
            return;
        default:
            return;
    }
}
