/*
 * Keeps one falling bomb in play at a time. The placed task waits for its bank, spawns a body task
 * and replaces it once the body reports itself finished. The body moves, takes shots and checks
 * the fighters' distance each frame; lost hit points, a spent lifetime and a fighter coming near
 * all lead to the same explosion. After that it stays alive undrawn for a while before raising the
 * finished flag, which is what the spawner polls.
 */
#include "game/stage/gim_ship_bomb.h"

#include <cmath>

#include "game/bank/data_bank.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/game_task.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kModel = 1;
constexpr int32_t kCollider = 205;
constexpr int32_t kCommonBank = 466;
constexpr int32_t kExplosionEffect = 19;
// Squared distance, so no root is needed; the bomb goes off within about 14.1 units of a fighter.
constexpr float kNearSquared = 200.0f;

}  // namespace

// ---------------------------------------------------------------------------
// CGimShipBomb

CGimShipBomb::CGimShipBomb(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_SHIP_BOMB_TYPE;
    m_Bank = GIM_SHIP_BOMB_BANK;
    m_FromPlacement = 1;
    // Returning here leaves m_Own null, and Main then does nothing.
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    m_Own = GetParam(1);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
}

CGimShipBomb::~CGimShipBomb() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

void CGimShipBomb::Main() {
    if (!m_Own) return;
    if (m_Step == 0) {
        if (IsLoaded() != 2) return;
        m_Ready = 1;
        m_Step = 1;
        return;
    }
    xgMatrix world;
    xgMatrixTranslate(&world, PlayRootGetBaseMatrix(1), &m_Position);
    xgMatrixRotateXYZ(&m_World, &world, m_Angles[0], m_Angles[1], m_Angles[2]);
    // The finished body is killed and its slot cleared before the check below, so the replacement
    // is made in the same frame.
    if (m_Bomb && m_Bomb->IsFinished()) {
        m_Bomb->Kill();
        m_Bomb = nullptr;
    }
    if (m_Bomb) return;
    SGimShipBombSpawn spawn{};
    spawn.bank = m_Bank;
    xgMatrixTransformPoint(&spawn.start, &m_World, &m_Position);
    spawn.start.w = 1.0f;
    spawn.keep = 1;
    spawn.scale = 1.0f;
    // A failed allocation leaves the slot empty: the next frame tries again.
    m_Bomb = GameTaskCreate<CGimShipBombBody>(this, spawn, GIM_SHIP_BOMB_LIFE);
}

// ---------------------------------------------------------------------------
// CGimShipBombBody

CGimShipBombBody::CGimShipBombBody(CGimBase* spawner, const SGimShipBombSpawn& spawn, float life) : CGimBase(spawner) {
    m_TypeId = GIM_SHIP_BOMB_BODY_TYPE;
    m_Alpha = 1.0f;
    m_Bank = spawn.bank;
    m_Visible = 1;
    m_Keep = spawn.keep;
    m_Life = life;
    m_Position = spawn.start;
    // Hit points and slot are copied from the spawner once, at creation. Without a spawner the
    // body starts at 0 hit points and explodes on its first moving frame.
    m_Hp = m_MaxHp = spawner ? spawner->GetHp() : 0;
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_SLOT, spawner ? spawner->GetSlotNo() : 0);
    GimSetBlockWord(m_Block, GIM_PARAM_176, 50);
    GimSetPlacementPosition(m_Block, xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    // The library's generator advances as the bomb is made; the value
    // itself plays no part.
    (void)xgRandf(0.3f);
    // The bounce and tilt come from the background's shared stream, so that
    // both linked cabinets see the same bomb.
    uint64_t state[2] = {0, 0};
    CRandStream stream;
    stream.Clear();
    // The draws work on a local stream loaded with the shared state. If no state is available, the
    // cleared stream is used as it is.
    if (CBgCtrl::GetRandState(state)) {
        stream.m_FloatState = state[0];
        stream.m_IntState = state[1];
    }
    (void)stream.NextInt(10);
    // The order of the draws matters: the first is thrown away, the second sets the speed and the
    // third the tilt. A second draw of 3 gives an upward speed of 8.
    const int32_t n = stream.NextInt(10);
    m_Upward = m_Bounce = float(n) + 5.0f;
    m_Angles[0] = stream.NextInt(8192) - 4096;
    m_Angles[1] = m_Angles[2] = 0;
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_Position);
}

CGimShipBombBody::~CGimShipBombBody() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

int32_t CGimShipBombBody::IsFinished() const { return (GetStatus() & GAME_TASK_FINISHED) != 0; }

float CGimShipBombBody::SlideSpeed(int32_t angle) {
    const double e = 1.0 - (double(xgCos(angle)) - 0.99) * 100.0 - 0.025;
    if (e < 0.0) return 0.0f;
    return float(angle >= 0 ? e : -e);
}

void CGimShipBombBody::Main() {
    if (m_Exploded && !m_Keep) return;
    // The model and colliders are made in the first call, and movement begins with the next one.
    if (m_Step == 0) {
        m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, kModel));
        CreateShotCollider(kCollider);
        CreateStageCollider16(kCollider, 0);
        CreateStageCollider(kCollider, 0);
        m_Ready = 1;
        m_Step = 1;
        return;
    }
    const float step = GimFrameStep();
    Move();
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_Position);
    xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
    m_Life -= step;
    // A spent lifetime is turned into lost hit points, so it reaches Explode further down in the
    // same call.
    if (m_Life <= 0.0f) m_Hp = 0;
    UpdatePartTransforms();
    // A hit throws the bomb up again and restarts the sideways drift. TakeShooter must come before
    // ReleaseParts because it reads the contact from the shot collider.
    if (ProcessColliderHits(m_ShotCollider)) {
        m_DriftCount = 0;
        m_Bounce = 80.0f;
        m_Drift = 100.0f;
        m_Upward = 80.0f;
        TakeShooter();
        if (m_Hp < 1) ReleaseParts();
    }
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    at.w = 1.0f;
    for (int32_t player = 0; player < 2; ++player) {
        CZp* zp = CCharaMgr::GetZpByPlayer(player);
        if (!zp) continue;
        xgVec3 p;
        zp->CalcPosition(&p);
        const float dx = at.x - p.x, dy = at.y - p.y, dz = at.z - p.z;
        // Nearness to either player's fighter takes all hit points, whatever was left.
        if (dx * dx + dy * dy + dz * dz < kNearSquared) m_Hp = 0;
    }
    // m_Hp stays at zero afterwards; m_Visible, which Explode clears, is what limits this to one
    // explosion.
    if (m_Hp <= 0 && m_Visible) Explode(at);
    if (m_Life > 0.0f) {
        m_Life -= step;
        if (m_Life <= 0.0f && !m_Keep) {
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            return;
        }
    }
    // Draw already skips an exploded bomb, so the alpha serves as a delay here: from 1.0 in steps
    // of 0.01 it takes about 100 calls, and then the spawner may make the next bomb.
    if (m_Keep && m_Exploded) {
        m_Alpha = float(double(m_Alpha) - 0.01);
        if (m_Alpha <= 0.0f) SetStatus(GetStatus() | GAME_TASK_FINISHED);
    }
}

// The side to drift away from: the fighter whose shot this frame's first
// contact carries, else the one the target's id names. Without either the
// bomb jumps straight up.
void CGimShipBombBody::TakeShooter() {
    uint32_t key = 0;
    CZp* shooter = nullptr;
    // A zero key counts as no shooter and falls through to the side lookup.
    if (CCollider::GetHitId(m_ShotCollider, 0, &key) && key) shooter = CCharaMgr::FindZpByHitBody(int32_t(key));
    int32_t side = -1;
    if (!shooter && CCollider::GetId(m_ShotCollider, &side)) shooter = CCharaMgr::GetZpBySide(side);
    m_ShooterSlot = shooter ? shooter->GetSlotNo() : 0;
}

void CGimShipBombBody::Explode(const xgVec3& at) {
    GimEffectStart(this, GimEffectParamAt(at, kCommonBank, kExplosionEffect), 1);
    // Out of view the effect and sound still play, but no area damage is created.
    if (CGimMgr::IsInView(&at)) {
        SGimAreaDamageParam blast{};
        blast.centre[0] = at.x;
        blast.centre[1] = at.y;
        blast.centre[2] = at.z;
        blast.centre[3] = 1.0f;
        blast.radius = blast.maxRadius = 21.0f;
        blast.life = 25.0f;
        blast.growth = 1.5f;
        blast.selection = 1;
        blast.damage = 50;
        blast.key = int32_t(GetKey());
        CGimAreaDamage::Create(this, &blast, 3, 0, 1);
    }
    ZpPlaySound(-1, GIM_SHIP_BOMB_SOUND, 1.0f);
    ReleaseParts();
    m_Visible = 0;
    m_Exploded = 1;
    // Turns on the fade in Main for bodies spawned without it. With the flag clear, Main would
    // return at its first line and the finished flag would not be raised there.
    m_Keep = 1;
}

void CGimShipBombBody::Move() {
    // With no floor found the whole step is skipped: position, speeds and counters stay as they
    // are.
    if (!FindFloorBelow(&m_Ground)) return;
    const float step = GimFrameStep();
    const xgMatrix* base = PlayRootGetBaseMatrix(1);
    const float floorZ = base->m[14];
    const float fall = float(m_FallCount) / 60.0f;
    // The pull grows with the square of the calls counted since the last landing and adds up in
    // m_Upward: call 6 takes off 0.49, call 30 takes off 12.25.
    m_Upward += -49.0f * fall * fall;
    if (m_Drift > 0.0f) {
        const float d = float(m_DriftCount) / 60.0f;
        // The same scheme slows the drift, with 98 as the factor: at count 30 a call takes off
        // 24.5. It stops at 0 and cannot reverse.
        const float drift = m_Drift - 98.0f * d * d;
        m_Drift = drift > 0.0f ? drift : 0.0f;
    }
    m_Position.y += step / 60.0f * m_Upward;
    if (m_Drift > 0.0f) {
        // Slot 1's shot pushes towards negative x and slot 2's towards positive x. Slot 0, set
        // when no shooter was found, gives no sideways motion.
        if (m_ShooterSlot == 1) m_Position.x -= step / 60.0f * m_Drift;
        if (m_ShooterSlot == 2) m_Position.x += step / 60.0f * m_Drift;
    }
    // Swings the roll between plus and minus the amplitude. With amplitude 3000, a roll of 2000
    // would become 3280, so it is held at 3000 and the direction flips.
    if (m_RollAmplitude != 0) {
        int32_t roll = m_Angles[2] + m_RollDirection * 1280;
        if (roll >= m_RollAmplitude || roll <= -m_RollAmplitude) {
            roll = roll > 0 ? m_RollAmplitude : -m_RollAmplitude;
            m_RollDirection = -m_RollDirection;
        }
        m_Angles[2] = roll;
    }
    if (m_YawAmplitude != 0) {
        int32_t yaw = m_Angles[1] + m_YawDirection * 4096;
        if (yaw >= m_YawAmplitude || yaw <= -m_YawAmplitude) {
            yaw = yaw > 0 ? m_YawAmplitude : -m_YawAmplitude;
            m_YawDirection = -m_YawDirection;
        }
        m_Angles[1] = yaw;
    }
    // Depth follows the base matrix's translation plus the slide gathered so far; the amount added
    // below takes effect in the next call.
    m_Position.z = floorZ + m_SlideOffset;
    int32_t roll = 0, second = 0, third = 0;
    AnglesFromMatrixXYZ(base, &roll, &second, &third);
    m_SlideOffset += SlideSpeed(roll) * 0.5f * step;
    // The bomb rests 2 units above the floor and rebounds with a tenth of its speed: landing at
    // -30 sends it up at 3. Restarting the fall count makes the pull build up from small values
    // again.
    if (m_Ground.y >= m_Position.y - 2.0f) {
        m_Position.y = m_Ground.y + 2.0f;
        m_Upward = m_Bounce = -m_Upward * 0.1f;
        m_FallCount = 0;
    }
    // Each call narrows the swings by 256 and ends them at 256 or less: 600, 344, 88, 0.
    m_YawAmplitude = m_YawAmplitude > 256 ? m_YawAmplitude - 256 : 0;
    m_RollAmplitude = m_RollAmplitude > 256 ? m_RollAmplitude - 256 : 0;
    ++m_DriftCount;
    ++m_FallCount;
}

void CGimShipBombBody::Draw() {
    if (GameTimerGetElapsed() <= 0.0f || !CGimMgr::IsStageShown() || !m_Visible || m_Step == 0 || m_Exploded ||
        m_Changed || !m_Object)
        return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // A failed push returns before anything is set, so the pop below matches a push that
    // succeeded.
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    xgObjectDraw(m_Object);
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
