/*
 * Provides an unseen cover that takes shots through colliders of its own and may set off a blast
 * when it breaks. The constructor unpacks the placement blocks and writes the cover points back
 * into the hide record. Main then waits for loading, picks the model, builds the colliders a call
 * later and hands over to Run for good. Run reads the shot contacts, breaks the dummy when its own
 * hit points drop below 1, and counts down to MarkChanged, which withdraws it. m_State carries
 * this last part: 0 whole, 2 broken and counting, 3 done.
 */
#include "game/stage/gim_dummy.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_placement.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_object.h"

namespace {
// This table and the next share the variant as index, so they must keep the same length and order.
// The constructor forces the variant into 0-2 before either is read.
constexpr int32_t kModels[3] = {3, 4, 5};
constexpr int32_t kCollision[3] = {21, 22, 23};
constexpr int32_t kHitEffect = 1;
constexpr int32_t kBlastEffect = 18;
}  // namespace

CGimDummy::CGimDummy(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimHideBase(parent, root, record) {
    m_Bank = GIM_DUMMY_BANK;
    m_TypeId = 1;
    m_HideType = 0;
    // Without the three blocks m_Own stays null, and Main returns at once on each call.
    if (!TakePlacementBlocks(3)) return;
    m_Own = GetParam(2);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    GimSetPlacementPosition(m_Params, m_Position);
    if (m_HideRecord) {
        // The cover's points sit on the dummy; its stand point steps back
        // toward the side of its fighter slot.
        xgVec3 stand = m_Position;
        const int32_t kind = GetHideKind();
        // For a dummy at z 50, kind 1 puts the stand point at 40 and kind 2 at 60. Another kind
        // leaves it on the dummy itself.
        if (kind == 1) stand.z -= 10.0f;
        if (kind == 2) stand.z += 10.0f;
        // Twelve bytes are the x, y and z floats; w is not written to the record.
        std::memcpy(m_HideRecord + GIM_HIDE_POINT, &m_Position, 12);
        std::memcpy(m_HideRecord + GIM_HIDE_STAND_POINT, &stand, 12);
    }
    // Kept apart from the base class's hit points: GetHp answers 0 for a dummy, and Run works on
    // this count alone.
    m_OwnHp = GimBlockWord(m_Own, GIM_DUMMY_HP);
    m_Variant = GimBlockWord(m_Own, GIM_DUMMY_VARIANT);
    if (m_Variant < 0 || m_Variant > 2) {
        KoPrintWarning("CGimDummy: variant %d out of range (0-2); variant 0 used\n", m_Variant);
        m_Variant = 0;
    }
    m_CountsShots = GimBlockWord(m_Own, GIM_DUMMY_COUNTS_SHOTS);
    m_Explodes = GimBlockWord(m_Own, GIM_DUMMY_EXPLODES);
    m_BlastSize = GimBlockFloat(m_Own, GIM_DUMMY_BLAST_SIZE);
    // Replaces the type set at the top, which stands only when the placement blocks are absent.
    m_TypeId = GimBlockWord(m_Own, GIM_DUMMY_AS_DRUM) == 0 ? 1 : 2;
    m_Stays = GimBlockWord(m_Own, GIM_DUMMY_STAYS);
    m_FadeTimer = 360.0f;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
}

CGimDummy::~CGimDummy() { m_Object = nullptr; }  // a template of the bank: only forgotten

void CGimDummy::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(GIM_DUMMY_DATA_BANK, kModels[m_Variant]));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            Build();
            m_Step = 2;
            return;
        default:
            Run();
            return;
    }
}

// All three shapes come from the same collision item of the variant. Each is registered and
// remembered only if it was created, so a missing one leaves its pointer as it was and the others
// still work.
void CGimDummy::Build() {
    const int32_t item = kCollision[m_Variant];
    if (CCollNode* shot = CCollNode::CreateByItem(GIM_DUMMY_DATA_BANK, item)) {
        shot->SetPosition(&m_Position);
        CCollShot::Add(shot);
        m_ShotCollider = shot;
    }
    if (CCollBodyShape3* body = CCollBodyShape3::CreateByItemAt(GIM_DUMMY_DATA_BANK, item, &m_Position, nullptr)) {
        CCollBody::Register(body);
        m_BodyShape = body;
    }
    if (CCollStageShape* stage = CCollStageShape::CreateByItem(GIM_DUMMY_DATA_BANK, item)) {
        stage->SetPosition(&m_Position);
        CCollStage::Register(GIM_STAGE_GROUP_SIGHT, stage);
        m_StageCollider = stage;
    }
}

// Shots alone touch the dummy's hit points: its body shape is never read,
// so blasts pass it by.
void CGimDummy::Run() {
    // The pose is renewed on each call while the shot collider exists. Build gives it a position
    // only, so this is where the dummy's rotation reaches it.
    if (m_ShotCollider) {
        CCollider::SetPosition(m_ShotCollider, &m_Position);
        xgQuat rotation;
        QuatFromAngles(&rotation, m_Angles);
        CCollider::SetRotation(m_ShotCollider, &rotation);
    }
    int32_t contacts = 0;
    // The state test keeps a broken dummy from being hit again. Only contact 0 is read below, so
    // several contacts in one call cost hit points once.
    if (m_State == 0 && m_ShotCollider && CCollider::GetHitCount(m_ShotCollider, &contacts) && contacts > 0) {
        CCollider::GetHitPosition(m_ShotCollider, 0, &m_HitPosition);
        if (m_CountsShots) {
            float damage = 0.0f;
            CCollider::GetHitValue(m_ShotCollider, 0, &damage);
            // The fraction of the damage is dropped before subtracting: 12.9 takes 12 points and
            // 0.9 takes none.
            m_OwnHp -= int32_t(damage);
        }
        // Without shot counting the hit points never fall, so a dummy placed with 1 or more just
        // shows hit effects, while one placed with 0 breaks at the first contact.
        if (m_OwnHp >= 1) {
            GimEffectStart(this, GimEffectParamAt(m_HitPosition, 466, kHitEffect), 1);
        } else {
            if (m_Explodes) {
                GimEffectStart(this, GimEffectParamAt(m_Position, 466, kBlastEffect), 1);
                SGimAreaDamageParam blast{};
                // The blast is centred on the point that was hit, whereas the effect above plays
                // at the dummy's own position.
                blast.centre[0] = m_HitPosition.x;
                blast.centre[1] = m_HitPosition.y;
                blast.centre[2] = m_HitPosition.z;
                blast.centre[3] = 1.0f;
                blast.radius = 0.0f;
                // A placed size of 2.5 gives a maximum radius of 25.
                blast.maxRadius = m_BlastSize * 10.0f;
                blast.life = 25.0f;
                blast.growth = 1.5f;
                blast.selection = 0;
                blast.damage = uint32_t(GetParam176());
                blast.key = int32_t(GetKey());
                CGimAreaDamage::Create(this, &blast, 13, 0, 1);
            }
            m_State = 2;
            m_Visible = 1;
            ReleaseShotCollider();
        }
    }
    // Tested in the call that breaks the dummy too, so the countdown starts at once. State 3 then
    // ends it, and MarkChanged is called from here a single time.
    if (m_State == 2) {
        m_FadeTimer -= GimFrameStep();
        if (m_FadeTimer <= 0.0f) {
            m_State = 3;
            if (!m_Stays) MarkChanged();
        }
    }
}

// Leaves the cover searches but stays listed: the changed word stays 0.
void CGimDummy::MarkChanged() {
    SetActive(0);
    // Run has already released this after a break, but MarkChanged is public and may be called on
    // a dummy that is still whole.
    ReleaseShotCollider();
    ReleaseStageCollider();
    CGimMgr::RaiseChangeFlag();
}

void CGimDummy::Draw() {
    // Invisible: the visible word is always set for the dummy.
    if (m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    // Pushed only once a layer was found, and a failed push returns before anything is set, so the
    // pop below always has its match.
    if (!xgEnvPushMatrix(env)) return;
    xgMatrix world;
    GimPoseMatrix(&world, m_Position, m_Angles, m_Scale);
    xgEnvSetMatrix(env, &world);
    xgObjectDraw(m_Object);
    xgEnvPopMatrix(env);
}
