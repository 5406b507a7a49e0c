/*
 * Runs a bomb hung on an arm: Main first gathers the model and the shot collider, then on each
 * step takes hits, follows the arm's node and bursts when the hit points are used up or player 0's
 * fighter is close. The base class holds this path, and the two derived classes supply the model
 * through MakeModel; the morph one also sets its dent through BeforeDraw. m_Step stays 0 until
 * both parts exist, and m_Burst ends the work of both Main and Draw.
 */
#include "game/stage/gim_arm_bomb.h"

#include "game/app_task_system.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/model/model_obj.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_placement.h"
#include "graphics/xg_env.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kMorphModel = 0;
constexpr int32_t kMorphEntry = 1;
constexpr int32_t kMorphTarget = 2;
constexpr int32_t kPlainModel = 0;

}  // namespace

CGimArmBombBase::CGimArmBombBase(ApTask* arm, const SGimArmAttach& attach)
    : CGimBase(arm), m_Arm(arm), m_TraceKey(uint32_t(AppNewObjectId())), m_Attach(attach) {
    m_TypeId = GIM_ARM_BOMB_TYPE;
    m_Bank = GIM_ARM_BOMB_BANK;
    m_Hp = m_MaxHp = attach.hp;
    // With this at 0, ApplyDamage still lowers the hit points but has no flag left to clear; Main
    // watches the hit points itself.
    m_Breakable = 0;
    // The bomb has no record from a stage file, so the base's parameter getters are pointed at its
    // own block.
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_176, attach.blastDamage);
    GimSetPlacementPosition(m_Block, xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    xgMatrixUnit(&m_Orientation);
    Place();
}

CGimArmBombBase::~CGimArmBombBase() {
    ReleaseParts();
    ReleaseObject();
}

void CGimArmBombBase::ReleaseObject() {
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

// Recomputes the pose from the arm's current node matrix, or from the fixed offset. It must run
// before UpdatePartTransforms, which poses the collider from the m_World written here.
void CGimArmBombBase::Place() {
    xgMatrixUnit(&m_Orientation);
    if (m_Attach.attached && m_Attach.model) {
        m_Attach.model->GetNodeMatrix(m_Orientation.m, m_Attach.node);
        xgMatrixTranslate(&m_Orientation, &m_Orientation, &m_Attach.offset);
        xgMatrixGetTranslation(&m_Position, &m_Orientation);
    } else {
        m_Position = m_Attach.offset;
        xgMatrixSetTranslation(&m_Orientation, &m_Position);
    }
    m_Position.w = 1.0f;
    m_WorldPosition = m_Position;
    m_World = m_Orientation;
}

void CGimArmBombBase::Main() {
    if (m_Burst) return;
    if (m_Step == 0) {
        // Each part is made only while it is missing, so a retry does not create a second one.
        if (!m_Object) MakeModel();
        if (!m_ShotCollider) {
            CreateShotCollider(GIM_ARM_BOMB_COLLIDER);
            if (!m_ShotCollider) return;
        }
        if (m_Object) m_Step = 1;
        return;
    }
    ProcessColliderHits(m_ShotCollider);
    Place();
    UpdatePartTransforms();
    bool near = false;
    if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) {
        xgVec3 at;
        zp->CalcPosition(&at);
        const float dx = at.x - m_Position.x, dz = at.z - m_Position.z;
        // Height is left out: dx 4 and dz 5 give 41 and set the bomb off, dx 5 and dz 5 give 50
        // and do not.
        near = dx * dx + dz * dz < GIM_ARM_BOMB_NEAR_SQ;
    }
    if (!near && m_Hp > 0) return;
    if (near) m_Hp = 0;
    Burst();
}

// The effect and the blast are started under the arm, not under the bomb, because the bomb kills
// itself here and they have to outlive it. The parts are released at once so that no further shot
// can hit the bomb before its destructor runs.
void CGimArmBombBase::Burst() {
    m_Burst = 1;
    AppTrace("object %u life 0", m_TraceKey);
    GimEffectStart(m_Arm, GimEffectParamAt(m_Position, 466, GIM_ARM_BOMB_EFFECT), 1);
    GimBlast(m_Arm, m_Position, GIM_ARM_BOMB_BLAST_RADIUS, GIM_ARM_BOMB_BLAST_RADIUS, GIM_ARM_BOMB_BLAST_LIFE,
             GIM_ARM_BOMB_BLAST_GROWTH, 0, uint32_t(m_Attach.blastDamage), GIM_ARM_BOMB_DAMAGE_TYPE, int32_t(GetKey()));
    ZpPlaySound(-1, GIM_ARM_BOMB_SOUND, 1.0f);
    ReleaseParts();
    Kill();
}

// Every few frames, the screen point of a live bomb as player 0's view
// camera shows it: the bombs are no registered stage objects, so the
// manager's object lines leave them out. Told in the draw phase, once every
// camera has taken its place for the frame.
void CGimArmBombBase::TraceAim() {
    if (m_Step == 0 || !AppObjectAimDue(&m_TraceTick)) return;
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return;
    const float point[3] = {m_Position.x, m_Position.y, m_Position.z};
    AppTraceObjectAim(camera, m_TraceKey, point);
}

void CGimArmBombBase::Draw() {
    if (m_Burst) return;
    TraceAim();
    BeforeDraw();
    if (!m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    // A failed push returns before the pop, which keeps the matrix stack balanced.
    if (!xgEnvPushMatrix(env)) return;
    xgEnvSetMatrix(env, &m_Orientation);
    xgObjectDraw(m_Object);
    xgEnvPopMatrix(env);
}

// ---------------------------------------------------------------------------

CGimArmMorphBomb::~CGimArmMorphBomb() {
    // This destructor runs before the base one releases m_Object, so the object still exists and
    // can let go of the morph before the morph is released.
    if (m_Morph) {
        if (m_Object) xgObjectAttachMorph(m_Object, nullptr);
        m_Morph->Release();
        m_Morph = nullptr;
    }
}

bool CGimArmMorphBomb::MakeModel() {
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(GIM_ARM_BOMB_BANK, kMorphModel));
    if (!m_Object) return false;
    CDataBank::GetEntry(GIM_ARM_BOMB_BANK, kMorphEntry);
    auto* target = dynamic_cast<XgMorphTarget*>(CDataBank::GetEntry(GIM_ARM_BOMB_BANK, kMorphTarget));
    if (!target) return true;  // shown without the dent
    m_Morph = new XgMorph();
    if (!xgObjectAttachMorph(m_Object, m_Morph) || !xgMorphBindTarget(m_Morph, target)) {
        // Detached before the release so that the object keeps no pointer to the morph; the bomb
        // then lives on with its plain shape.
        xgObjectAttachMorph(m_Object, nullptr);
        m_Morph->Release();
        m_Morph = nullptr;
        return true;
    }
    m_MorphEnd = xgObjectGetMorphMotionEndFrame(m_Object);
    return true;
}

// With 30 of 40 hit points left the weight is 0.25. A maximum of 0 gives 0 instead of a division
// by zero.
float CGimArmMorphBomb::MorphWeight() const { return m_MaxHp != 0 ? 1.0f - float(m_Hp) / float(m_MaxHp) : 0.0f; }

void CGimArmMorphBomb::BeforeDraw() {
    if (m_Morph) xgMorphSetAllWeights(m_Morph, MorphWeight());
}

// ---------------------------------------------------------------------------

bool CGimArmBomb::MakeModel() {
    // Only the model comes from this bank; m_Bank keeps the value the base constructor gave it.
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(GIM_ARM_BOMB_PLAIN_BANK, kPlainModel));
    return m_Object != nullptr;
}
