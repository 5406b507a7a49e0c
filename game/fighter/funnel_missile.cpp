// A drone's missile: on its launcher, launched, homing, coasting; the
// explosion on a body or the stage, the shot that brings it down, the end
// off screen.
#include <cmath>

#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/camera/camera_ctrl.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/funnel.h"
#include "game/fighter/zp_sound.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/util/game_math.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_screen.h"
#include "graphics/xgld_math.h"

namespace {

// Moves one missile through its phases. Each frame Prepare moves the matrix, places the model and
// collider and tests for a body or the stage; Main then looks for incoming shots and ends the
// task, and Draw shows what is left. Both tests end in Explode, which sets a final phase and drops
// the collider, and Main kills a task it finds in such a phase. The matrix is the shared state:
// its z axis is the direction of flight and its translation the position.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

constexpr int32_t kCommonBank = 104;
constexpr int32_t kStageEffectBank = 466;
constexpr uint32_t kShadowAttrFlag = 0x200000u;
constexpr uint32_t kLaunchSound = 0x80135214;
constexpr uint32_t kHomingSound = 0x80135215;
constexpr uint32_t kExplodeSound = 0x80135216;
constexpr uint32_t kShotDownSound = 0x80135217;

}  // namespace

// Without a drone the matrix stays the identity. The missile then starts at the origin, and
// Prepare ends it while it is still in the launcher phase.
CFunnelMissile::CFunnelMissile(CBoss* boss, CFunnel* drone, int32_t launcherNode)
    : CGameTask(boss), m_Boss(boss), m_Drone(drone), m_LauncherNode(launcherNode) {
    m_Model.Load(kCommonBank, 5);
    m_Uid = uint32_t(AppNewObjectId());
    xgMatrixIdentity(&m_Matrix);
    if (drone) drone->GetNodeMatrix(m_Matrix.m, launcherNode);
    m_Speed = CBoss::GetLevelParams()->w[24].f;
    m_StartPosition = xgVec3{m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14], 1.0f};
}

CFunnelMissile::~CFunnelMissile() { RemoveCollider(); }

void CFunnelMissile::RemoveCollider() {
    if (!m_Collider) return;
    // The collider leaves the shot list before it is deleted, or the list would keep a dangling
    // pointer. The destructor takes the same path, so a missile killed in flight leaves nothing
    // behind.
    CCollShot::Remove(m_Collider);
    delete m_Collider;
    m_Collider = nullptr;
}

// The step lies along z, the axis that homing turns toward the opponent, so turning the matrix is
// enough to steer the flight.
void CFunnelMissile::Forward(float t) {
    const xgVec3 step{0.0f, 0.0f, m_Speed * t, 0.0f};
    xgMatrixTranslate(&m_Matrix, &m_Matrix, &step);
}

// With the collider gone, Prepare returns before its hit tests and ShotCheck does nothing, so a
// missile explodes once.
void CFunnelMissile::Explode(int32_t phase, uint32_t sound) {
    m_Phase = phase;
    RemoveCollider();
    // The explosion outlives the missile: it belongs to the boss.
    GameTaskCreate<TEffectTaskMtx>(m_Boss, CAvpDiamanteCache::Find(kStageEffectBank, -1), 20, m_Matrix.m);
    ZpPlaySound(-1, sound, 1.0f);
}

void CFunnelMissile::Prepare() {
    const float t = FrameStep();
    // Kept from before the move, so that the stage ray below covers the whole step of this frame.
    m_StartPosition = xgVec3{m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14], 1.0f};
    switch (m_Phase) {
        case kOnLauncher:
            // A missile still on its launcher dies with its drone.
            if (!m_Drone || !(m_Drone->GetHitPoints() > 0.0f)) {
                Kill();
                return;
            }
            m_Drone->GetNodeMatrix(m_Matrix.m, m_LauncherNode);
            break;
        case kLaunched:
            if (m_FlightTimer == 0.0f) {
                // The collider is made at launch and not in the constructor; on its launcher the
                // missile neither hits nor can be shot.
                m_Collider = CCollCapsuleShape::Create(2.0f, 1.0f);
                if (m_Collider) CCollShot::Add(m_Collider);
                // This effect is a child of the missile and takes its matrix from it, so it
                // follows the flight and goes when the missile goes.
                GameTaskCreate<TEffectTask>(this, CAvpDiamanteCache::Find(kCommonBank, -1), 9,
                                            static_cast<CMatrixProvider*>(this));
                ZpPlaySound(-1, kLaunchSound, 1.0f);
            }
            Forward(t);
            m_FlightTimer += t;
            // The missile flies straight for 10 units of scaled time. With steps of 1 the tenth
            // call changes the phase, and the first turn comes in the call after.
            if (m_FlightTimer >= 10.0f) {
                ZpPlaySound(-1, kHomingSound, 1.0f);
                m_Phase = kHoming;
            }
            break;
        case kHoming: {
            CZp* opponent = CCharaMgr::GetZpBySide(0);
            if (!opponent) {
                m_Phase = kCoasting;
                Forward(t);
                break;
            }
            xgVec3 target;
            opponent->CalcPosition(&target);
            const xgVec3 d{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10], 0.0f};
            const xgVec3 v{target.x - m_Matrix.m[12], target.y - m_Matrix.m[13], target.z - m_Matrix.m[14], 0.0f};
            const int32_t g = AngleBetween(&d, &v);
            if (g != 0) {
                // The turn is limited by the rate and never passes the target. With a rate of 4096
                // and t = 0.5 the limit is 2048: an angle of 3000 turns by 2048, an angle of 1000
                // by 1000.
                const int32_t s = int32_t(float(m_TurnRate) * t);
                const int32_t angle = g < s ? g : s;
                if (angle != 0) {
                    // Turned on the world side about d x v, the position kept.
                    xgMatrix turn;
                    xggldMatRotationAxis(turn.m, d.y * v.z - d.z * v.y, d.z * v.x - d.x * v.z, d.x * v.y - d.y * v.x,
                                         angle);
                    // A turn on the world side also swings the translation about the world origin,
                    // so the position is saved here and put back afterwards.
                    const xgVec3 at{m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14], 1.0f};
                    xggldMatMultiply(m_Matrix.m, turn.m, m_Matrix.m);
                    xgMatrixSetTranslation(&m_Matrix, &at);
                }
            }
            // The rate grows after its use, so the new value counts from the next frame. The cap
            // of 4096 is a sixteenth of a turn per time unit, 0x4000 being a quarter.
            m_TurnRate += int32_t(float(m_TurnAcceleration) * t);
            if (m_TurnRate > 4096) m_TurnRate = 4096;
            Forward(t);
            const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // The distance is the one before this frame's step. Coasting has no way back to
            // homing, so from here on the missile no longer follows an opponent who moves aside.
            if (n < CBoss::GetLevelParams()->w[25].f) m_Phase = kCoasting;
            break;
        }
        case kCoasting:
            Forward(t);
            break;
        default:
            break;
    }
    m_Model.SetMatrix(m_Matrix.m);
    if (!m_Collider) return;
    xgMatrix c;
    // The quarter turn about x lays the collider's y axis along the line of flight, so the shift
    // of 1.5 moves it along that line. The body test below uses this shifted position, the stage
    // ray the missile's own.
    xgMatrixRotateX(&c, &m_Matrix, 0x4000);
    const xgVec3 up{0.0f, 1.5f, 0.0f, 0.0f};
    xgMatrixTranslate(&c, &c, &up);
    CCollider::SetMatrix(m_Collider, &c);
    // The body test runs first: a missile hit in the same frame explodes.
    SCollQuery query;
    query.Set(m_Uid, CsdFloat(m_Boss->GetCsdRecord(), CSD_DRONE_MISSILE) * m_Boss->GetShotPowerFactor(), 3,
              m_Boss->GetSlotNo());
    const xgVec3 at{c.m[12], c.m[13], c.m[14], 1.0f};
    bool hit = CCollBody::TestAll(&at, 1.0f, &query) != 0;
    if (!hit) {
        // The ray joins this frame's position to the last one, so a fast missile can't pass
        // through a thin wall between two frames.
        const SCollSegment segment{{m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14], 1.0f}, m_StartPosition};
        hit = CCollStage::RayCast(3, &segment, nullptr) != 0;
    }
    if (hit) Explode(kExploded, kExplodeSound);
}

void CFunnelMissile::Main() {
    m_Model.Update();
    switch (m_Phase) {
        case kLaunched:
        case kHoming:
            ShotCheck();
            return;
        case kCoasting: {
            // With no opponent the distance is measured to the world origin.
            xgVec3 target{0, 0, 0, 1};
            if (CZp* opponent = CCharaMgr::GetZpBySide(0)) opponent->CalcPosition(&target);
            const float dx = target.x - m_Matrix.m[12], dy = target.y - m_Matrix.m[13], dz = target.z - m_Matrix.m[14];
            // Within 50 units the missile lives on even off screen; farther out it must be
            // visible.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 50.0f) {
                ShotCheck();
                return;
            }
            // The main camera and screen (view 0's; layer 4's in a field
            // without camera control).
            XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
            bool shown = false;
            if (camera) {
                const float* view = xgCameraGetViewMatrixPtr(camera);
                const float* m = m_Matrix.m;
                const float z = view[2] * m[12] + view[6] * m[13] + view[10] * m[14] + view[14];
                int32_t x = 0, y = 0;
                const float p[4] = {m[12], m[13], m[14], 1.0f};
                // A depth above 20 in camera space counts as not shown, without a projection. So
                // does a missing camera, and the missile ends without an explosion.
                if (z <= 20.0f && AppProjectToScreen(&x, &y, camera, p)) {
                    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
                    if (XgScreen* screen = CCameraCtrl::GetViewScreenOrMain(0)) {
                        xgScreenGetViewport(screen, &x0, &y0, &x1, &y1);
                    } else {
                        int32_t w = 0, h = 0;
                        AppGetScreenSize(&w, &h);
                        x1 = float(w), y1 = float(h);
                    }
                    // The margin lets the missile leave the picture before it ends: in a viewport
                    // from 0 to 640, x may run from -20 to 660.
                    shown = float(x) >= x0 - 20.0f && float(x) <= x1 + 20.0f && float(y) >= y0 - 20.0f &&
                            float(y) <= y1 + 20.0f;
                }
            }
            if (shown)
                ShotCheck();
            else
                Kill();
            return;
        }
        // An explosion set in Prepare ends the task in the same frame's Main, one set by ShotCheck
        // in the next.
        case kExploded:
        case kShotDown:
            Kill();
            return;
        default:
            return;
    }
}

void CFunnelMissile::ShotCheck() {
    int32_t has = 0;
    if (!m_Collider || !CCollider::HasHits(m_Collider, &has) || !has) return;
    SShotRecord record{};
    // Only record 0 is read, so one call takes off at most one hit's damage. A record with id 8
    // costs nothing.
    if (!CCollider::GetHitRecord(m_Collider, &record, 0) || record.id == 8) return;
    m_HitPoints -= record.damage;
    if (m_HitPoints <= 0.0f) Explode(kShotDown, kShotDownSound);
}

void CFunnelMissile::Draw() {
    // This relies on the order of the phases: the two final ones must stay above kCoasting.
    if (m_Phase > kCoasting) return;
    const int32_t layerBefore = CRenderLayerMgr::GetCurrentIndex();
    if (CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) m_Model.Draw();
    for (int32_t c = 0; c < 2; ++c) {
        if (!ShadowMgr::GetParam(4, c)) continue;
        XgEnv* env = CRenderLayerMgr::Select(1 + c);
        if (!env) continue;
        // The flag is set just for this draw and cleared after it, so that other models on the
        // layer draw without it.
        xgEnvSetAttrFlags(env, ~0u, kShadowAttrFlag);
        m_Model.Draw();
        xgEnvSetAttrFlags(env, ~kShadowAttrFlag, 0);
    }
    if (layerBefore >= 0) CRenderLayerMgr::Select(layerBefore);
}
