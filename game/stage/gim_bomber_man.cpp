/*
 * Throws bombs at fighter 0 at random intervals and flies each one as a task of its own. The
 * thrower waits for its model and for the play scene, then counts calls and lets Throw draw the
 * aim, the number of bombs and the flight time from the game level's row. Each bomb gets a copy of
 * that throw record and works out its velocity and gravity once, in its constructor. From then on
 * it depends on the thrower only as the parent of its burst effect, and reads the scene state
 * itself when it lands.
 */
#include "game/stage/gim_bomber_man.h"

#include <cmath>
#include <cstring>

#include "game/app_task_system.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

constexpr SGimBomberLevel kRow = {200, 90, 100, 100, 360, 180, 0.0f, 1, 1};
const SGimBomberLevel kLevels[16] = {kRow, kRow, kRow, kRow, kRow, kRow, kRow, kRow,
                                     kRow, kRow, kRow, kRow, kRow, kRow, kRow, kRow};
constexpr xgVec3 kDefaultPosition{164.0f, 55.0f, -157.0f, 1.0f};

// minimum + a draw of the span, or the maximum itself when both are equal.
int32_t DrawBetween(int32_t max, int32_t min) {
    // 200 and 90 give 90 plus a draw over 111 values, so both ends can come up. The maximum must
    // not be below the minimum, as the span is cast to unsigned and a negative one would become
    // huge.
    if (max == min) return max;
    return min + xgRand(uint32_t(max - min + 1));
}

}  // namespace

const SGimBomberLevel* GimBomberLevel(int32_t level) { return &kLevels[level >= 0 && level < 16 ? level : 0]; }

// ---------------------------------------------------------------------------
// CGimBomberMan

CGimBomberMan::CGimBomberMan(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = GIM_BOMBER_MAN_TYPE;
    m_Bank = GIM_BOMBER_MAN_BANK;
    m_FromPlacement = 1;
    if (GetParamCount() == 1) {
        m_Params = GetParam(0);
        const SGimPose pose = GimReadPose(m_Params);
        m_Position = pose.position;
        for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
        // Uses the pose's own position, so the placement data and m_Position agree.
        GimSetPlacementPosition(m_Params, m_Position);
        m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    } else {
        m_Position = kDefaultPosition;
        m_Breakable = 1;
    }
    m_WorldPosition = m_Position;
}

CGimBomberMan::~CGimBomberMan() { m_BombModel = nullptr; }  // a template of the bank: only forgotten

void CGimBomberMan::LoadBombModel() {
    // Step 0 calls this again on every Main until the bank is ready, so returning early only
    // delays the start.
    if (!CDataBank::IsReady(GIM_BOMBER_MAN_BANK)) return;
    m_BombModel = static_cast<XgObject*>(CDataBank::GetModel(GIM_BOMBER_MAN_BANK, 0));
    m_Ready = 1;
    m_Step = 1;
}

int32_t CGimBomberMan::DrawInterval() const {
    const SGimBomberLevel* row = GimBomberLevel(GameLevelGet());
    return DrawBetween(row->intervalMax, row->intervalMin);
}

void CGimBomberMan::Main() {
    switch (m_Step) {
        case 0:
            LoadBombModel();
            return;
        case 1:
            if (PlayScene::GetSubIndex() <= 0) return;
            m_Interval = DrawInterval();
            m_FrameCounter = 0;
            m_Step = 2;
            return;
        case 2:
            // Tested before the count, so no bomb is thrown once the scene has stopped. Step 3 is
            // final: nothing here leads out of it.
            if (PlayScene::GetState() != PLAY_SCENE_RUNNING) {
                m_Step = 3;
                return;
            }
            // One a call, whatever the frame's length.
            if (++m_FrameCounter > m_Interval) {
                Throw();
                m_FrameCounter = 0;
                m_Interval = DrawInterval();
            }
            return;
        default:
            return;
    }
}

void CGimBomberMan::Throw() {
    CZp* target = CCharaMgr::GetZpByPlayer(0);
    if (!target) return;  // nothing to aim at: the interval starts again
    xgVec3 aim;
    target->CalcPosition(&aim);
    const SGimBomberLevel* row = GimBomberLevel(GameLevelGet());
    // Unlike DrawBetween, equal limits do not mean a fixed number here: they draw from 1 up to
    // that limit. With both at 1, as in the present rows, this is a single bomb.
    const int32_t bombs = row->bombsMax == row->bombsMin
                              ? xgRand(uint32_t(row->bombsMax)) + 1
                              : row->bombsMin + xgRand(uint32_t(row->bombsMax - row->bombsMin + 1));
    for (int32_t i = 0; i < bombs; ++i) {
        SGimThrowRecord throwRecord{};
        throwRecord.model = m_BombModel;
        throwRecord.start = xgVec3{m_Position.x, m_Position.y, m_Position.z, 1.0f};
        // The fraction is of the way from thrower to fighter: 100 gives 1.0, the fighter's own
        // position, and a smaller value lands short of it.
        const float t = row->aimMax == row->aimMin
                            ? float(row->aimMax) / 100.0f
                            : (float(row->aimMin) + xgRandf(float(row->aimMax - row->aimMin + 1))) / 100.0f;
        xgVec3Lerp(&throwRecord.target, &throwRecord.start, &aim, t);
        if (row->spread > 0.0f) {
            // Draws an angle from -spread to +spread and turns the target about the thrower in the
            // x-z plane, so the throwing distance stays the same.
            const float degrees = xgRandf(2.0f * row->spread) - row->spread;
            const int32_t turn = int32_t(degrees * GIM_DEGREES_TO_ANGLE);
            const float dx = throwRecord.target.x - throwRecord.start.x;
            const float dz = throwRecord.target.z - throwRecord.start.z;
            const float s = xgSin(turn), c = xgCos(turn);
            throwRecord.target.x = throwRecord.start.x + dx * c + dz * s;
            throwRecord.target.z = throwRecord.start.z - dx * s + dz * c;
        }
        // A fraction other than 1 would leave the target at a height between thrower and fighter,
        // so the fighter's height is put back.
        throwRecord.target.y = aim.y;
        throwRecord.target.w = 1.0f;
        // Drawn for each bomb, so bombs of the same throw can land at different times.
        throwRecord.flightTime = DrawBetween(row->flightMax, row->flightMin);
        GameTaskCreate<CGimThrownBomb>(this, throwRecord);  // a failed one is not thrown
    }
}

// ---------------------------------------------------------------------------
// CGimThrownBomb

CGimThrownBomb::CGimThrownBomb(CGimBomberMan* owner, const SGimThrowRecord& record)
    : CGameTask(owner),
      m_Owner(owner),
      m_Record(record),
      m_Position(record.start),
      m_Previous(record.start),
      m_Key(uint32_t(AppNewObjectId())) {
    // From 1 to 10 degrees, 182 to 1820 units, added on each Main call.
    m_SpinSpeed = ((xgRand(10) + 1) * 65536) / 360;
    // Keeps the divisions below from dividing by zero.
    const float t = float(record.flightTime > 0 ? record.flightTime : 1);
    m_Velocity[0] = (record.target.x - record.start.x) / t;
    m_Velocity[2] = (record.target.z - record.start.z) / t;
    // 5461 units are about 30 degrees, so the climb speed is about 0.577 of the horizontal speed.
    m_Velocity[1] = xgSqrt(m_Velocity[0] * m_Velocity[0] + m_Velocity[2] * m_Velocity[2]) * xgTan(5461);
    // Solves start + v*t - g*t*t/2 = target for g. For 180 units of distance in 180 frames and a
    // drop of 55, v is 0.577, the climb alone would give 103.9, and g is (103.9 + 55) * 2 / 32400,
    // about 0.0098.
    m_Gravity = (m_Velocity[1] * t - record.target.y + record.start.y) * 2.0f / (t * t);
    m_Capsule = CCollCapsuleShape::Create(2.5f, 2.0f);
    // Without a capsule the bomb still flies and lands, but it cannot be shot.
    if (m_Capsule) {
        CCollider::SetPosition(m_Capsule, &m_Position);
        CCollShot::Add(m_Capsule);
    }
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    // Without fighter 0 the ground stays at height 0.
    if (zp) {
        xgVec3 p;
        zp->CalcPosition(&p);
        m_Ground = p.y;
    }
    ZpPlaySound(-1, GIM_BOMBER_THROW_SOUND, 1.0f);
}

CGimThrownBomb::~CGimThrownBomb() {
    if (!m_Capsule) return;
    // Taken off the shot list before it is deleted, so the list does not keep a freed pointer.
    CCollShot::Remove(m_Capsule);
    delete m_Capsule;
    m_Capsule = nullptr;
}

void CGimThrownBomb::Burst(uint32_t sound) {
    xgMatrix at;
    xgMatrixUnit(&at);
    xgMatrixSetTranslation(&at, &m_Position);
    // The effect hangs on the thrower, as both callers kill the bomb right after this.
    if (m_Owner) GameTaskCreate<CGimBomberEffectTask>(m_Owner, GIM_BOMBER_BURST_EFFECT, at);
    ZpPlaySound(-1, sound, 1.0f);
}

void CGimThrownBomb::Main() {
    int32_t hit = 0;
    // Checked before the landing, so a bomb shot on the call in which it would land bursts without
    // failing the scene.
    if (m_Capsule && CCollider::HasHits(m_Capsule, &hit) && hit) {
        AppTrace("object %u life 0", m_Key);
        Burst(GIM_BOMBER_SHOT_SOUND);
        Kill();
        return;
    }
    // The move that takes the bomb below the ground still returns here; the landing is handled on
    // the next call, after one more check for a shot.
    if (m_Position.y > m_Ground) {
        m_Previous = m_Position;
        const float s = GimFrameStep();
        m_Position.x += s * m_Velocity[0];
        m_Position.z += s * m_Velocity[2];
        m_Position.y += s * m_Velocity[1];
        // Applied after the move, so each step uses the speed from before it. The move and the
        // gravity scale with the frame step, while the spin below does not.
        m_Velocity[1] -= s * m_Gravity;
        m_Angles[0] += m_SpinSpeed;
        if (m_Capsule) {
            CCollider::SetPosition(m_Capsule, &m_Position);
            CCollider::SetAngles(m_Capsule, m_Angles);
        }
        return;
    }
    // Landed: a failure only while the scene still runs.
    if (PlayScene::GetState() == PLAY_SCENE_RUNNING) {
        Burst(GIM_BOMBER_LANDED_SOUND);
        PlayScene::SetFailed(7, 120.0f);
    }
    Kill();
}

// Every few frames, the screen point of the bomb as player 0's view camera
// shows it: the bombs are no registered stage objects, so the manager's
// object lines leave them out. Told in the draw phase, as the manager's
// are, once every camera has taken its place for the frame.
void CGimThrownBomb::TraceAim() {
    if (!m_Capsule || !AppObjectAimDue(&m_TraceTick)) return;
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return;
    const float point[3] = {m_Position.x, m_Position.y, m_Position.z};
    AppTraceObjectAim(camera, m_Key, point);
}

void CGimThrownBomb::Draw() {
    // Comes before the model check, so a bomb without a model is still traced.
    TraceAim();
    if (!m_Record.model) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgMatrix m;
    xgMatrixUnit(&m);
    xgMatrixSetTranslation(&m, &m_Position);
    xgMatrixRotateXYZ(&m, &m, m_Angles[0], m_Angles[1], m_Angles[2]);
    xgEnvSetMatrix(env, &m);
    xgObjectDraw(m_Record.model);
    xgEnvPopMatrix(env);
}
