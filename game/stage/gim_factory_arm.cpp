/*
 * Runs the factory's overhead arms, which wait until fighter 0 is near and then play their motion,
 * with variants that slide to an end point or swing and strike. Each frame, Main first turns the
 * contacts on the shot cylinders into sparks, then checks the trigger and advances the model, and
 * last moves the cylinders onto the model's nodes. The states only count upward, so a started arm
 * keeps running when the fighter walks away. Bombs and strike effects are child tasks held by id
 * and looked up at each use, because they can end before the arm does. In a versus match no
 * cylinders are made, and the code that handles them accepts null.
 */
#include "game/hud/hud_callins.h"
#include "game/stage/gim_factory_arm.h"

#include "framework/ko_print.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_arm_bomb.h"
#include "game/stage/gim_arm_effect.h"
#include "game/stage/gim_placement.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "media/snd_manager.h"

namespace {

constexpr int32_t kCylinderNode = 2;
constexpr int32_t kLoadNode = 3;
constexpr int32_t kSwingCylinderNodeB = 4;
constexpr int32_t kStrikeNode = 7;
// Half of the 30 long cylinder the hanging arm makes; the swinging arm places its cylinders
// without this raise.
constexpr float kCylinderRaise = 15.0f;
// A quarter turn backwards, at 65536 to a full turn.
constexpr int32_t kStrikeTurn = -16384;

bool IsVersus() { return GameState::GetByte(SHARED_PLAY_KIND) != 0; }

// Fighter 0's squared horizontal distance from the point; false without it.
bool Fighter0DistanceSq(const xgVec3& from, float* out) {
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    if (!zp) return false;
    xgVec3 at;
    zp->CalcPosition(&at);
    const float dx = at.x - from.x, dz = at.z - from.z;
    *out = dx * dx + dz * dz;
    return true;
}

// Compares squares to avoid a root: with a radius of 12 the limit is 144, so a fighter 8 away in x
// and 8 in z (128) is inside. The test is strict, so a radius of 0 never triggers, and neither
// does a missing fighter. Height plays no part.
bool Fighter0Within(const xgVec3& from, float radiusSq) {
    float d = 0.0f;
    return Fighter0DistanceSq(from, &d) && d < radiusSq;
}

// The caller owns the result, which is also registered for shots; it must go back through
// ReleaseCylinder. Null when the shape could not be created.
CCollShotTarget* MakeCylinder(float length, float radius) {
    CCollCylinderShape* cylinder = CCollCylinderShape::Create(length, radius, radius);
    if (cylinder) CCollShot::Add(cylinder);
    return cylinder;
}

// Unregisters before deleting, so the shot list never holds a dead pointer. Clearing the caller's
// pointer makes a second call harmless.
void ReleaseCylinder(CCollShotTarget** cylinder) {
    if (!*cylinder) return;
    CCollShot::Remove(*cylinder);
    delete static_cast<CCollider*>(*cylinder);
    *cylinder = nullptr;
}

// Sparks and ricochets for the contacts of one cylinder; each spark made by
// make(matrix).
template <class Make>
void SparkContacts(CCollShotTarget* cylinder, Make make) {
    int32_t count = 0;
    if (!cylinder || !CCollider::GetHitCount(cylinder, &count) || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        xgVec3 at, normal;
        // A contact that lacks a position or a normal gives neither spark nor sound, but the ones
        // after it are still handled.
        if (!CCollider::GetHitPosition(cylinder, i, &at) || !CCollider::GetHitNormal(cylinder, i, &normal)) continue;
        make(GimSparkMatrix(at, normal));
        ZpPlaySound(-1, GIM_ARM_RICOCHET_SOUND, 1.0f);
    }
}

void ShowMissionGuide(int32_t visible) { HudSetMissionGuideVisible(visible); }

void DrawModelAt(CModelObj* model, const xgMatrix& matrix) {
    if (!CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    model->SetMatrix(matrix.m);
    model->Draw();
}

}  // namespace

bool GimArmHoldsSoundPlayer(int32_t handle) { return handle > 1; }

// ---------------------------------------------------------------------------
// CGimFactoryArm

CGimFactoryArm::CGimFactoryArm(ApTask* parent, const SGimFactoryArmDesc& desc)
    : CGimBase(parent), m_ArmPosition(desc.position), m_Desc(desc) {
    // The descriptor's w is not relied on; the position must be a point for the matrix work.
    m_ArmPosition.w = 1.0f;
    m_Model.Load(desc.bank, desc.model);
    if (desc.motion >= 0) {
        m_Model.SetMotion(desc.bank, desc.motion);
        m_Model.SetSpeed(1.0f);
    }
    m_Model.SetEndMode(1);
    xgMatrix at;
    xgMatrixUnit(&at);
    xgMatrixSetTranslation(&at, &m_ArmPosition);
    m_Model.SetMatrix(at.m);
    if (!IsVersus()) {
        m_Cylinder = MakeCylinder(30.0f, 1.8f);
        PlaceCylinder();
    }
    m_TriggerSq = desc.triggerRadius * desc.triggerRadius;
    // The load gets a pointer to this arm's own model and hangs 9 below the load node. It is
    // created as a child of the arm, after the model has been loaded and placed.
    SGimArmAttach attach;
    attach.attached = 1;
    attach.model = &m_Model;
    attach.node = kLoadNode;
    attach.offset = xgVec3{0.0f, -9.0f, 0.0f, 1.0f};
    attach.hp = desc.loadHp;
    attach.blastDamage = desc.loadBlastDamage;
    CGimArmBombBase* load = nullptr;
    if (desc.loadKind == 1)
        load = GameTaskCreate<CGimArmMorphBomb>(this, attach);
    else if (desc.loadKind == 2)
        load = GameTaskCreate<CGimArmBomb>(this, attach);
    // Id 0 stands for no load, whether none was asked for or its creation failed; GetLoad answers
    // null for it without a search.
    m_LoadId = load ? load->GetId() : 0;
    // The base class reads its parameters through this pointer, so the block is a member and lives
    // as long as the arm.
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_176, 50);
    GimSetPlacementPosition(m_Block, xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    m_TypeId = GIM_FACTORY_ARM_TYPE;
    m_Bank = desc.bank;
    m_Position = m_WorldPosition = m_ArmPosition;
    m_Breakable = 0;
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_ArmPosition);
}

CGimFactoryArm::~CGimFactoryArm() {
    ReleaseCylinder(&m_Cylinder);
    m_Model.Release();
}

// Null once the bomb has gone, so callers must test the result each time and not keep it across
// frames.
CGimArmBombBase* CGimFactoryArm::GetLoad() const {
    return m_LoadId ? dynamic_cast<CGimArmBombBase*>(FindById(m_LoadId, const_cast<CGimFactoryArm*>(this))) : nullptr;
}

void CGimFactoryArm::PlaceCylinder() {
    if (!m_Cylinder) return;
    xgMatrix node;
    m_Model.GetNodeMatrix(node.m, kCylinderNode);
    xgVec3 at;
    xgMatrixGetTranslation(&at, &node);
    at.y += kCylinderRaise;
    at.w = 1.0f;
    CCollider::SetPosition(m_Cylinder, &at);
}

void CGimFactoryArm::EmitHitSparks() {
    SparkContacts(m_Cylinder, [this](const xgMatrix& m) { GameTaskCreate<CGimSparkTask>(this, GIM_SPARK_ITEM, m); });
}

// Contacts are read before PlaceCylinder moves the cylinder, so the sparks belong to where it
// stood when it was hit.
void CGimFactoryArm::Main() {
    if (!IsVersus()) EmitHitSparks();
    if (m_ArmState == 0 && Fighter0Within(m_ArmPosition, m_TriggerSq)) m_ArmState = 1;
    // The trigger frame is already a running frame.
    if (m_ArmState == 1) m_Model.Update();
    PlaceCylinder();
}

void CGimFactoryArm::Draw() {
    xgMatrix at;
    xgMatrixUnit(&at);
    xgMatrixSetTranslation(&at, &m_ArmPosition);
    DrawModelAt(&m_Model, at);
}

// ---------------------------------------------------------------------------
// CGimFactoryArmSlide

CGimFactoryArmSlide::CGimFactoryArmSlide(ApTask* parent, const SGimFactoryArmDesc& desc)
    : CGimFactoryArm(parent, desc), m_Remaining(desc.slideTime) {
    m_SlideTriggerSq = desc.slideTriggerRadius * desc.slideTriggerRadius;
    // A slide of no time would divide by zero: it ends at once at its end.
    const float rate = desc.slideTime > 0.0f ? 1.0f / desc.slideTime : 0.0f;
    // Distance per unit of frame step: from x 0 to x 60 with a slide time of 30 gives 2 per step,
    // and 30 whole steps reach the end.
    m_Velocity = xgVec3{(desc.endPosition.x - desc.position.x) * rate, (desc.endPosition.y - desc.position.y) * rate,
                        (desc.endPosition.z - desc.position.z) * rate, 0.0f};
}

void CGimFactoryArmSlide::Main() {
    if (m_SlideState == 0) {
        // This frame only starts the slide; the first movement comes with the next call.
        if (Fighter0Within(m_ArmPosition, m_SlideTriggerSq)) m_SlideState = 1;
    } else if (m_SlideState == 1) {
        const float d = GimFrameStep();
        m_ArmPosition.x += m_Velocity.x * d;
        m_ArmPosition.y += m_Velocity.y * d;
        m_ArmPosition.z += m_Velocity.z * d;
        m_Remaining -= d;
        // With no slide time the velocity is zero, so the arm is put at its end here, and the
        // remaining time, already below zero, finishes the slide in the same call.
        if (m_Desc.slideTime <= 0.0f) m_ArmPosition = m_Desc.endPosition;
        m_ArmPosition.w = 1.0f;
        xgMatrix at;
        xgMatrixUnit(&at);
        xgMatrixSetTranslation(&at, &m_ArmPosition);
        // The model must have its new matrix before the base Main below, which reads a node matrix
        // to place the cylinder.
        m_Model.SetMatrix(at.m);
        m_Position = m_ArmPosition;
        if (m_Remaining <= 0.0f) m_SlideState = 2;
    }
    // Runs in every slide state, so the motion trigger is measured from the moving position and
    // the motion may start in mid-slide.
    CGimFactoryArm::Main();
}

// ---------------------------------------------------------------------------
// CGimFactoryArmSwing

CGimFactoryArmSwing::CGimFactoryArmSwing(ApTask* parent, const SGimFactoryArmSwingDesc& desc)
    : CGimBase(parent), m_Desc(desc) {
    m_Desc.position.w = 1.0f;
    m_Model.Load(desc.bank, desc.model);
    if (desc.motion >= 0) {
        m_Model.SetMotion(desc.bank, desc.motion);
        m_Model.SetSpeed(1.0f);
    }
    m_Model.SetLoop(desc.loop);
    m_Model.SetEndMode(1);
    xgMatrix m;
    ModelMatrix(&m);
    m_Model.SetMatrix(m.m);
    if (!IsVersus()) {
        m_Cylinders[0] = MakeCylinder(30.0f, 5.0f);
        m_Cylinders[1] = MakeCylinder(42.0f, 4.0f);
        PlaceCylinders();
    }
    m_TriggerSq = desc.triggerRadius * desc.triggerRadius;
    // A negative delay starts the guide in its finished state, so RunGuide does nothing. A delay
    // of 0 shows it on the first running frame.
    m_GuideState = desc.guideDelay < 0.0f ? 2 : 0;
    m_GuideDelay = desc.guideDelay;
    m_GuideTime = desc.guideTime;
    // Carries no damage until Main fills it in at the strike.
    m_StrikeQuery.Set(0, 0.0f, 0, 0);
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_176, 50);
    GimSetPlacementPosition(m_Block, xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    m_TypeId = GIM_FACTORY_ARM_TYPE;
    m_Bank = desc.bank;
    m_Position = m_WorldPosition = m_Desc.position;
    m_Breakable = 0;
    m_World = m;
}

CGimFactoryArmSwing::~CGimFactoryArmSwing() {
    ReleaseCylinder(&m_Cylinders[0]);
    ReleaseCylinder(&m_Cylinders[1]);
    if (GimArmHoldsSoundPlayer(m_SoundPlayer)) SndReleasePlayer(m_SoundPlayer);
    m_SoundPlayer = SND_PLAYER_NONE;
    // Keeps the guide from staying on screen when the arm is removed in the middle of showing it.
    ShowMissionGuide(0);
    m_Model.Release();
}

void CGimFactoryArmSwing::ModelMatrix(xgMatrix* out) const {
    xgMatrixUnit(out);
    xgMatrixSetTranslation(out, &m_Desc.position);
    xgMatrixRotateY(out, out, m_Desc.yaw);
}

void CGimFactoryArmSwing::NodeMatrix(xgMatrix* out, int32_t node) { m_Model.GetNodeMatrix(out->m, node); }

void CGimFactoryArmSwing::StrikeMatrix(xgMatrix* out) {
    NodeMatrix(out, kStrikeNode);
    xgMatrixRotateZ(out, out, kStrikeTurn);
}

void CGimFactoryArmSwing::PlaceCylinders() {
    // Paired by index with the cylinders made in the constructor: the 30 long one follows node 2,
    // the 42 long one node 4. Unlike the hanging arm's, these also take the node's rotation, since
    // the arm swings.
    const int32_t nodes[2] = {kCylinderNode, kSwingCylinderNodeB};
    for (int i = 0; i < 2; ++i) {
        if (!m_Cylinders[i]) continue;
        xgMatrix node;
        NodeMatrix(&node, nodes[i]);
        xgVec3 at;
        xgMatrixGetTranslation(&at, &node);
        at.w = 1.0f;
        xgQuat turn;
        xgMatrixToQuat(&turn, &node);
        CCollider::SetPosition(m_Cylinders[i], &at);
        CCollider::SetRotation(m_Cylinders[i], &turn);
    }
}

CGimArmEffectTask* CGimFactoryArmSwing::GetStrikeEffect() const {
    return m_StrikeEffectId
               ? dynamic_cast<CGimArmEffectTask*>(FindById(m_StrikeEffectId, const_cast<CGimFactoryArmSwing*>(this)))
               : nullptr;
}

// Spheres of radius 1 set 2 apart just touch, so they leave no gap along the axis: the last one, i
// = 17, sits 34 along the node's y.
xgVec3 CGimFactoryArmSwing::SweepPoint(int32_t i) {
    xgMatrix node;
    NodeMatrix(&node, kStrikeNode);
    const xgVec3 along{0.0f, GIM_ARM_SWEEP_STEP * float(i), 0.0f, 1.0f};
    xgVec3 at;
    xgMatrixTransformPoint(&at, &node, &along);
    return at;
}

void CGimFactoryArmSwing::Prepare() {
    // The living effect is the gate for damage: before the strike, and once the effect has ended,
    // nothing is swept.
    if (!GetStrikeEffect()) return;
    for (int32_t i = 0; i < GIM_ARM_SWEEP_POINTS; ++i) {
        const xgVec3 at = SweepPoint(i);
        // Stops at the first sphere that hits, so one call lands at most one successful test even
        // where several spheres overlap a body.
        if (CCollBody::TestType1(&at, GIM_ARM_SWEEP_RADIUS, &m_StrikeQuery)) break;
    }
}

// Called only while the arm runs, so the delay counts from the trigger. With a delay of 60 and a
// time of 120, the guide appears after 60 steps and goes after 120 more. While it is due it is
// switched on again each frame, which overrides anything that hid it.
void CGimFactoryArmSwing::RunGuide() {
    const float d = GimFrameStep();
    if (m_GuideState == 0) {
        m_GuideDelay -= d;
        if (m_GuideDelay <= 0.0f) {
            ShowMissionGuide(1);
            m_GuideState = 1;
        }
    } else if (m_GuideState == 1) {
        ShowMissionGuide(1);
        m_GuideTime -= d;
        if (m_GuideTime <= 0.0f) {
            ShowMissionGuide(0);
            m_GuideState = 2;
        }
    }
}

void CGimFactoryArmSwing::Main() {
    if (!IsVersus()) {
        for (CCollShotTarget* cylinder : m_Cylinders)
            SparkContacts(cylinder, [this](const xgMatrix& m) {
                GameTaskCreate<CGimArmEffectTask>(this, GIM_SPARK_ITEM, GIM_SPARK_BANK, m);
            });
    }
    if (m_ArmState == 0 && Fighter0Within(m_Desc.position, m_TriggerSq)) m_ArmState = 1;
    // The trigger frame is already a running frame: a strike from frame 0
    // starts in it.
    if (m_ArmState == 1) {
        m_Model.Update();
        // Tests for at or past the start frame because a frame step can skip the exact value. The
        // started flag keeps the strike to one, even when the motion loops.
        if (m_Desc.strikeEffect >= 0 && !m_StrikeStarted && m_Model.GetFrame() >= m_Desc.strikeStartFrame) {
            xgMatrix strike;
            StrikeMatrix(&strike);
            CGimArmEffectTask* effect =
                GameTaskCreate<CGimArmEffectTask>(this, m_Desc.strikeEffect, m_Desc.bank, strike);
            // If the effect could not be made the id is 0 and the sweep stays off, though the
            // sound still plays.
            m_StrikeEffectId = effect ? effect->GetId() : 0;
            const int32_t player = SndCreatePlayer(GIM_ARM_SOUND_PLAYER_KIND);
            m_SoundPlayer = GimArmHoldsSoundPlayer(player) ? player : SND_PLAYER_NONE;
            if (GimArmHoldsSoundPlayer(m_SoundPlayer)) SndPlaySeOnPlayer(m_SoundPlayer, GIM_ARM_MACHINE_SOUND, 1.0f);
            m_StrikeQuery.Set(0, float(m_Desc.strikeDamage), GIM_ARM_STRIKE_DAMAGE_TYPE, 0);
            m_StrikeStarted = 1;
        }
        RunGuide();
    }
    // Clearing the handle after the release makes this happen once and keeps the destructor from
    // releasing the same player again.
    if (PlayScene::GetSubIndex() > 0 && GameState::GetByte(SHARED_ROUND_END) != 0 &&
        GimArmHoldsSoundPlayer(m_SoundPlayer)) {
        SndStopPlayer(m_SoundPlayer);
        SndReleasePlayer(m_SoundPlayer);
        m_SoundPlayer = SND_PLAYER_NONE;
    }
    PlaceCylinders();
    // Done after the model update, so the effect sits on the node's pose of this frame and not the
    // last.
    if (CGimArmEffectTask* effect = GetStrikeEffect()) {
        xgMatrix strike;
        StrikeMatrix(&strike);
        effect->SetMatrix(strike);
    }
}

void CGimFactoryArmSwing::Draw() {
    xgMatrix m;
    ModelMatrix(&m);
    DrawModelAt(&m_Model, m);
}
