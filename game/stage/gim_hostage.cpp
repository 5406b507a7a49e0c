/*
 * Runs a mission in which seven targets must be destroyed while a protected fighter stays alive.
 * Main loads the models and colliders, waits for that fighter to exist, then lets Run check the
 * fighter's life, apply hits to the targets and animate them until the scene is decided. Progress
 * passes from one scene to the next in two places that must agree: g_Alive tells which targets
 * stand, and the play-scene counter tells how many have fallen. The constructor reads the counter
 * and the destructor writes it back.
 */
#include "game/fighter/zp.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_mini_life_bar.h"
#include "game/stage/gim_hostage.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"

namespace {

const SGimHostageTarget kTargets[GIM_HOSTAGE_TARGETS] = {
    {31, 17, 59, 158}, {32, 18, 60, 159}, {33, 19, 61, 160}, {34, 20, 62, 161},
    {35, 21, 63, 162}, {36, 22, 64, 163}, {37, 23, 65, 164},
};
// The sixteen levels all hold 15, so the level makes no difference to the hit points as long as
// the entries stay equal.
constexpr int32_t kLevelHp[16] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
constexpr float kPoseTime = 30.0f;

// Starts as all destroyed; the targets first stand when a hostage is constructed with the
// play-scene counter at 0.
int32_t g_Alive[GIM_HOSTAGE_TARGETS] = {};

XgMotion* DyingMotion(int32_t i) {
    // The entry type is checked before the cast, so an item that is not a motion gives null
    // instead of a wrongly typed pointer.
    if (CDataBank::GetEntryType(GIM_HOSTAGE_BANK, kTargets[i].dying) != DBE_HMOT) return nullptr;
    return static_cast<XgMotion*>(CDataBank::GetEntry(GIM_HOSTAGE_BANK, kTargets[i].dying));
}

}  // namespace

const SGimHostageTarget* GimHostageTarget(int32_t i) {
    return i >= 0 && i < GIM_HOSTAGE_TARGETS ? &kTargets[i] : nullptr;
}

int32_t GimHostageTargetHp(int32_t level) { return kLevelHp[level >= 0 && level < 16 ? level : 0]; }

int32_t GimHostageIsAlive(int32_t i) { return i >= 0 && i < GIM_HOSTAGE_TARGETS ? g_Alive[i] : 0; }

CGimHostage::CGimHostage(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_HOSTAGE_TYPE;
    m_FromPlacement = 1;
    m_Bank = GIM_HOSTAGE_BANK;
    m_Position = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    if (GetParamCount() == 1) {
        m_Params = GetParam(0);
        const SGimPose pose = GimReadPose(m_Params);
        m_Position = pose.position;
        for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
        std::memcpy(&m_WorldPosition, static_cast<const uint8_t*>(m_Params) + GIM_PARAM_WORLD_POSITION, 16);
        m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    }
    // Built once, since the placement does not move afterwards; Draw and the hit test share it, so
    // targets are hit where they are drawn.
    xgMatrixUnit(&m_Orientation);
    xgMatrixSetTranslation(&m_Orientation, &m_Position);
    xgMatrixRotateXYZ(&m_Orientation, &m_Orientation, m_Angles[0], m_Angles[1], m_Angles[2]);
    // Hit points are not carried between scenes: a target that was damaged but not destroyed
    // starts the next one at full value.
    const int32_t hp = GimHostageTargetHp(GameLevelGet());
    for (int32_t& h : m_TargetHp) h = hp;
    const int32_t counter = PlayScene::GetCounter();
    // The counter holds the targets already destroyed, so 2 leaves 5 to go. Only a counter of 0
    // stands them all up again; otherwise g_Alive keeps its earlier state.
    m_Remaining = GIM_HOSTAGE_TARGETS - counter;
    if (counter == 0)
        for (int32_t& alive : g_Alive) alive = 1;
}

CGimHostage::~CGimHostage() {
    // The next play scene of the route goes on from this count.
    PlayScene::SetCounter(GIM_HOSTAGE_TARGETS - m_Remaining);
    for (CCollNode*& collider : m_Collider) ReleaseShotColliderOf(&collider);
}

// Main calls this again on each update until it returns true, so models and colliders already
// obtained are kept and just the missing ones are asked for.
bool CGimHostage::Load() {
    bool ok = true;
    for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) {
        const int32_t items[2] = {kTargets[i].pose0, kTargets[i].pose1};
        for (int pose = 0; pose < 2; ++pose) {
            if (!m_Objects[pose][i])
                m_Objects[pose][i] = static_cast<XgObject*>(CDataBank::GetModel(GIM_HOSTAGE_BANK, items[pose]));
            if (!m_Objects[pose][i]) ok = false;
        }
        XgObject* object = m_Objects[0][i];
        if (object) {
            if (g_Alive[i]) {
                // A standing target must not keep a motion that its model may still carry.
                xgObjectSetMotion(object, nullptr);
                m_Dying[i] = 0;
            } else if (XgMotion* motion = DyingMotion(i)) {
                // Destroyed in an earlier scene: its last dying pose.
                xgObjectSetMotion(object, motion);
                // The last pose shown is one frame before the motion's end: an end frame of 40
                // holds at 39. DestroyTarget uses the same limit.
                m_EndFrame[i] = xgMotionGetEndFrame(motion) - 1.0f;
                m_Frame[i] = m_EndFrame[i];
                xgObjectSetFrame(object, m_Frame[i]);
                xgObjectUpdatePose(object);
                m_Dying[i] = 1;
            } else {
                ok = false;
            }
        }
        // A target already lying destroyed gets no collider, and that is how Run and TraceTargets
        // pass over it.
        if (!m_Collider[i] && object && !m_Dying[i]) {
            m_Collider[i] = CCollNode::CreateByItem(GIM_HOSTAGE_BANK, kTargets[i].collider);
            if (m_Collider[i])
                CCollShot::Add(m_Collider[i]);
            else
                ok = false;
        }
    }
    return ok;
}

void CGimHostage::Main() {
    switch (m_Step) {
        case 0:
            if (CDataBank::IsReady(GIM_HOSTAGE_BANK) && Load()) {
                m_Ready = 1;
                m_Step = 1;
            }
            return;
        case 1:
            // The fighter has to exist before Start, which reads its position to place the gauge.
            if (PlayScene::GetSubIndex() >= 0 && CCharaMgr::GetZpByPlayer(GIM_HOSTAGE_PROTECTED_PLAYER)) Start();
            return;
        case 2:
            Run();
            return;
        default:
            TogglePose();
            return;
    }
}

void CGimHostage::Start() {
    // The gauge stands 20 above the protected fighter at 0.7 scale; it is
    // placed once and does not follow.
    if (CZp* protectedOne = CCharaMgr::GetZpByPlayer(GIM_HOSTAGE_PROTECTED_PLAYER)) {
        m_Gauge = CMiniLifeBar::Construct(this);
        if (m_Gauge) {
            xgVec3 at;
            protectedOne->CalcPosition(&at);
            m_Gauge->SetWorldPosVec(xgVec3{at.x, at.y + 20.0f, at.z, 1.0f});
            m_Gauge->SetGaugeScale(0.7f, 0.7f, 1.0f);
            m_Gauge->SetRate(1.0f);
        }
    }
    m_GaugeRate = 1.0f;
    AppTrace("hostage protects fighter %d", GIM_HOSTAGE_PROTECTED_PLAYER);
    HudMissionGroupSet(GIM_HOSTAGE_TARGETS);
    // Targets destroyed in an earlier scene count from the start, so the HUD may open at 2 of 7.
    HudMissionGroupSetCount(GIM_HOSTAGE_TARGETS - m_Remaining);
    m_Step = 2;
}

// The order decides the outcome: a scene already ended elsewhere stops the mission first, then the
// fighter's death fails it, and after that hits on targets can clear it. If the fighter dies in
// the frame the last target is hit, the scene fails.
void CGimHostage::Run() {
    if (PlayScene::GetState() != PLAY_SCENE_RUNNING) {
        DeleteGauge();
        m_Step = 3;
        return;
    }
    const int32_t life = PlayerStatus::GetLife(GIM_HOSTAGE_PROTECTED_PLAYER);
    const int32_t max = PlayerStatus::GetMaxLife(GIM_HOSTAGE_PROTECTED_PLAYER);
    // Without a maximum the life is unknown: an empty gauge, and no verdict.
    m_GaugeRate = max > 0 ? float(life) / float(max) : 0.0f;
    if (m_Gauge) m_Gauge->SetRate(m_GaugeRate);
    if (max > 0 && life <= 0) {
        PlayScene::SetFailed(5, 120.0f);
        m_Step = 3;
        return;
    }
    // The halt is tested after the life check, so the fighter can still lose the mission while
    // target hits, animation and tracing stand still.
    if (CGimMgr::IsHalted()) return;
    for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) {
        if (!m_Collider[i]) continue;
        // The hit points are lowered through the pointer; without a hit the target is skipped, so
        // a life line is traced only when something struck it.
        if (!ProcessColliderHitsAtMatrixHp(m_Collider[i], &m_Orientation, &m_TargetHp[i])) continue;
        AppTrace("object %u life %d", TargetTraceKey(i), m_TargetHp[i]);
        if (m_TargetHp[i] > 0) continue;
        DestroyTarget(i);
        if (m_Remaining == 0) {
            PlayScene::SetCleared(6, 120.0f);
            m_Step = 3;
            break;
        }
    }
    AdvanceDying();
    TogglePose();
    TraceTargets();
}

uint32_t CGimHostage::TargetTraceKey(int32_t i) {
    // Seven keys are set aside per gimmick key: key 1, target 3 gives the base plus 10.
    return kTargetTraceKeys + GetKey() * GIM_HOSTAGE_TARGETS + uint32_t(i);
}

void CGimHostage::TraceTargets() {
    // With tracing on, every few frames the screen point of each standing
    // target as player 0's view camera shows it, as the stage objects are
    // told: a test aims at the mission's targets from the game's numbers.
    if (!AppObjectAimDue(&m_TraceTick)) return;
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return;
    for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) {
        if (!m_Collider[i]) continue;
        const xgVec3& c = m_Collider[i]->GetBoundCentre();
        const float point[3] = {c.x, c.y, c.z};
        AppTraceObjectAim(camera, TargetTraceKey(i), point);
    }
}

// Records the loss in g_Alive for later scenes, takes the target out of the hit test and starts
// its dying motion at frame 0. Without a motion or a model the animation is skipped, but the
// target still counts as destroyed.
void CGimHostage::DestroyTarget(int32_t i) {
    g_Alive[i] = 0;
    ReleaseShotColliderOf(&m_Collider[i]);
    m_Objects[1][i] = nullptr;
    XgMotion* motion = DyingMotion(i);
    if (motion && m_Objects[0][i]) {
        xgObjectSetMotion(m_Objects[0][i], motion);
        m_Frame[i] = 0.0f;
        m_EndFrame[i] = xgMotionGetEndFrame(motion) - 1.0f;
        xgObjectSetFrame(m_Objects[0][i], 0.0f);
        xgObjectUpdatePose(m_Objects[0][i]);
        m_Dying[i] = 1;
    }
    --m_Remaining;
    HudMissionGroupSetCount(GIM_HOSTAGE_TARGETS - m_Remaining);
}

void CGimHostage::DeleteGauge() {
    if (m_Gauge) m_Gauge->Kill();
    m_Gauge = nullptr;
}

void CGimHostage::AdvanceDying() {
    const float step = GimFrameStep();
    for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) {
        if (!m_Dying[i] || !m_Objects[0][i]) continue;
        const float frame = m_Frame[i] + step;
        // The frame stops at the limit and holds the final pose: 38.5 plus a step of 1 becomes 39
        // when the limit is 39. Targets loaded as already destroyed start at the limit and stay
        // there.
        m_Frame[i] = frame < m_EndFrame[i] ? frame : m_EndFrame[i];
        xgObjectSetFrame(m_Objects[0][i], m_Frame[i]);
        xgObjectUpdatePose(m_Objects[0][i]);
    }
}

// One timer drives the pose of all standing targets, so they change together every 30 frame steps.
// It is set back to 30 without carrying over any overshoot, so a long frame causes one flip at
// most.
void CGimHostage::TogglePose() {
    m_PoseTimer -= GimFrameStep();
    if (m_PoseTimer > 0.0f) return;
    m_Pose = 1 - m_Pose;
    m_PoseTimer = kPoseTime;
}

void CGimHostage::Draw() {
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    // This replaces the environment's matrix instead of combining with it, so the push before it
    // and the pop at the end must stay paired.
    xgEnvSetMatrix(env, &m_Orientation);
    for (int32_t i = 0; i < GIM_HOSTAGE_TARGETS; ++i) {
        // A dying target uses its pose 0 model whatever m_Pose says, because the dying motion is
        // set on that model alone.
        XgObject* object = m_Dying[i] ? m_Objects[0][i] : m_Objects[m_Pose][i];
        if (object) xgObjectDraw(object);
    }
    xgEnvPopMatrix(env);
}
