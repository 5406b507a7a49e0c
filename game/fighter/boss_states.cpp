// The boss's six states: wait, move (with its wave path), satellite laser,
// middle damage, head shot and lose.
#include <cmath>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_stage.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/boss.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_sound.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// Time step in frames, slowed or sped by the time scale. The laser timer, path travel and head
// shot motion all advance by it, so a threshold such as charge + 120 counts scaled frames rather
// than calls.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Used both for the body motions below and for the laser's effects; the next two banks serve
// effects only.
constexpr int32_t kCommonBank = 104;
constexpr int32_t kFighterEffectBank = 320;
constexpr int32_t kStageEffectBank = 466;

const SMotionRef kIdleHover{0, kCommonBank, 41};
const SMotionRef kMoveForward{0, kCommonBank, 38};
const SMotionRef kMoveRight{0, kCommonBank, 40};
const SMotionRef kMoveBackward{0, kCommonBank, 39};
const SMotionRef kMoveLeft{0, kCommonBank, 37};
const SMotionRef kLaserStart{1, kCommonBank, 10};
const SMotionRef kLaserCharge{0, kCommonBank, 13};
const SMotionRef kLaserFire{1, kCommonBank, 12};
const SMotionRef kMiddleDamageMotion{1, kCommonBank, 15};
const SMotionRef kHeadShotMotion{1, kCommonBank, 14};
const SMotionRef kHeadShotRecovery{0, kCommonBank, 40};
const SMotionRef kLoseMotion{1, kCommonBank, 16};

constexpr uint32_t kLaserChargeSound = 0x80135220;
constexpr uint32_t kLaserImpactSound = 0x80135216;
constexpr uint32_t kHeadShotSound = 0x800027a0;
constexpr uint32_t kLoseSound = 0x800027b3;

// One separate id plus an inclusive range, so this depends on the go-off states staying
// consecutive in their enum.
bool IsDownId(int32_t id) { return id == ZP_ST_MOVE_RECOVER || (id >= ZP_ST_GO_OFF_START && id <= ZP_ST_GO_OFF_SPIN); }

// The unsigned angle between two vectors in 65536ths of a turn.
xgVec3 Cross(const xgVec3& a, const xgVec3& b) {
    return xgVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

}  // namespace

// --- The state records ------------------------------------------------------------

const CBoss::BossState& CBoss::BossRecord(int32_t index) {
    // Array position is the index BossRecord takes, and the number in each record is that position
    // plus one. The satellite laser is stepped through its check entry and leaves the loop entry
    // null.
    static const BossState kRecords[6] = {
        {"CBoss::BossWait", 1, nullptr, &CBoss::StartWait, &CBoss::LoopWait, nullptr, 1, 0},
        {"CBoss::BossMove", 2, nullptr, &CBoss::StartMove, &CBoss::LoopMove, nullptr, 1, 0},
        {"CBoss::BossSatelliteLaser", 3, &CBoss::CheckSatelliteLaser, &CBoss::StartSatelliteLaser, nullptr,
         &CBoss::EndSatelliteLaser, 1, 0},
        {"CBoss::BossMiddleDamage", 4, nullptr, &CBoss::StartMiddleDamage, &CBoss::LoopMiddleDamage,
         &CBoss::EndMiddleDamage, 1, 0},
        {"CBoss::BossHeadShot", 5, nullptr, &CBoss::StartHeadShot, &CBoss::LoopHeadShot, &CBoss::EndHeadShot, 1, 0},
        {"CBoss::BossLose", 6, nullptr, &CBoss::StartLose, &CBoss::LoopLose, nullptr, 1, 0},
    };
    // An index outside 0-5 falls back to the wait record instead of reading past the array.
    return kRecords[index >= 0 && index < 6 ? index : 0];
}

void CBoss::PlayBody(const SMotionRef& motion, float fade) {
    m_Model.PlayMotion(motion, 0);
    m_Model.CrossFade(fade);
}

// --- Wait -------------------------------------------------------------------------------

void CBoss::StartWait() { PlayBody(kIdleHover, 10.0f); }

// Counts down the hold that RequestBossMove sets to 1. It isn't clamped, so it runs on below zero
// while the boss waits.
void CBoss::LoopWait() { m_QueueHold -= FrameStep(); }

// --- Move -------------------------------------------------------------------------------

void CBoss::RequestBossMove() {
    // The hold is set before any early return, so it applies even when no move is requested.
    SetupChannels();
    m_QueueHold = 1.0f;
    // At least two points are needed: the draw below leaves out the current point and would have
    // nothing to choose from with one.
    if (m_MovePointCount < 2 || !m_MovePoints) return;
    // Stepping 1 to count - 1 places round the ring never lands on the current point. With 4
    // points and index 2, draws of 0, 1 and 2 give points 3, 0 and 1.
    const int32_t i = (m_MovePointIndex + 1 + xgRand(uint32_t(m_MovePointCount - 1))) % m_MovePointCount;
    m_MovePointIndex = i;
    const SBossMovePoint& p = m_MovePoints[i];
    m_MoveTarget = xgVec3{p.x, p.y + xgRandf(p.range), p.z, 1.0f};
    // Nonzero means the boss already stands at the target horizontally, so no move state is
    // requested; the chosen point still counts as the current one.
    if (BuildMovePath()) return;
    // Each variant owns four consecutive words of the level row: speed, swing, short step and long
    // step. The speed is read once here and kept for every leg of the move.
    m_MoveSpeed = GetLevelParams()->w[4 * m_Variant].f;
    m_BossMachine.Request(BossRecord(kMove));
}

// Lays one leg of the wave from the boss's present position towards m_MoveTarget. Returns 1,
// leaving the old path alone, when the target is within 1 unit horizontally, and 0 when a new path
// is ready. LoopMove calls it again at the end of each leg.
int32_t CBoss::BuildMovePath() {
    xgVec3 p;
    Position(&p);
    const xgVec3 d{m_MoveTarget.x - p.x, m_MoveTarget.y - p.y, m_MoveTarget.z - p.z, 0.0f};
    const xgVec3 h{d.x, 0.0f, d.z, 0.0f};
    // Height is ignored here, so a target straight above or below counts as reached. The test also
    // keeps a zero-length h out of the angle calculation below.
    if (std::sqrt(h.x * h.x + h.z * h.z) <= 1.0f) return 1;
    // A frame whose x axis points horizontally at the target, y up; the
    // reference axis is taken on the target's side so it never opposes h.
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgVec3 x{1.0f, 0.0f, 0.0f, 0.0f};
    // For a target on the negative x side, the reference axis and the matrix both take a half turn
    // (0x8000 of 65536), leaving at most a quarter turn to add.
    if (d.x < 0.0f) {
        x.x = -1.0f;
        xgMatrixRotateY(&m, &m, 0x8000);
    }
    const int32_t g = AngleBetween(&x, &h);
    if (g != 0) {
        // The angle is unsigned, so the axis carries the direction of the turn. Both vectors are
        // horizontal, so only y is nonzero: x = (1,0,0) and h = (3,0,4) give (0,-4,0).
        const xgVec3 axis = Cross(x, h);
        xgMatrix r, turned;
        xggldMatRotationAxis(r.m, axis.x, axis.y, axis.z, g);
        xggldMatMultiply(turned.m, r.m, m.m);
        m = turned;
    }
    // Set after the rotations, so that they can't move the start point.
    xgMatrixSetTranslation(&m, &p);
    // The wave runs at the start's height, so its length is measured
    // horizontally: with the height difference counted in, a path ended
    // beyond a target above or below and the move never came to rest.
    const float length = std::sqrt(h.x * h.x + h.z * h.z);
    const SBossLevelRow* row = GetLevelParams();
    const float swing = row->w[4 * m_Variant + 1].f;
    const float shortStep = row->w[4 * m_Variant + 2].f;
    const float longStep = row->w[4 * m_Variant + 3].f;
    // A leg ends 4 * (long - s) ahead. With long 10 and short 4, a target 30 away takes s = 4 and
    // ends at 24, leaving the rest to another leg; a target 12 away takes s = 7 and ends exactly
    // at 12.
    const float s = length >= (longStep - shortStep) * 4.0f ? shortStep : longStep - length * 0.25f;
    const float l = longStep;
    // The wave runs forward two long steps, back four steps of s, then forward two long steps,
    // while its height alternates between +swing and -swing. With l = 10 and s = 4, x goes 10, 20,
    // 16, 12, 8, 4, 14, 24. Local z stays 0, so the loops lie in a vertical plane.
    const xgVec3 local[8] = {
        {l, swing, 0, 1},
        {2 * l, 0, 0, 1},
        {2 * l - s, -swing, 0, 1},
        {2 * l - 2 * s, 0, 0, 1},
        {2 * l - 3 * s, swing, 0, 1},
        {2 * l - 4 * s, 0, 0, 1},
        {3 * l - 4 * s, -swing, 0, 1},
        {4 * l - 4 * s, 0, 0, 1},
    };
    m_MovePath.Clear();
    // The start goes in first, so the curve has nine points: this one and the eight of the wave.
    m_MovePath.AddPoint(&p);
    for (const xgVec3& q : local) {
        xgVec3 w;
        xgMatrixTransformPoint(&w, &m, &q);
        m_MovePath.AddPoint(&w);
    }
    m_MovePath.Finish();
    m_PathLength = m_MovePath.GetLength();
    // Travel begins at the distance stored with this point, not at zero. Each new leg resets it,
    // so any overshoot from the last leg is dropped.
    m_PathStart = m_PathPosition = m_MovePath.GetPoint(1)->distance;
    return 0;
}

// Sorts a 16-bit angle into four unequal sectors. Adding 0x3000 moves the first sector's lower
// edge to zero, and the cast wraps negatives. Sectors 0 and 2 span about 135 degrees each, 1 and 3
// about 45. Angle 0 becomes 0x3000, sector 0; 0x4000 becomes 0x7000, sector 1; 0x8000 becomes
// 0xB000, sector 2; 0xC000 wraps to 0xF000, sector 3.
int32_t CBoss::MoveSector(int32_t angle) {
    const uint32_t b = uint16_t(uint32_t(angle) + 0x3000u);
    return b <= 0x6000 ? 0 : (b <= 0x8000 ? 1 : (b <= 0xE000 ? 2 : 3));
}

void CBoss::LoopMove() {
    const float t = FrameStep();
    xgVec3 old;
    Position(&old);
    m_PathPosition += t * m_MoveSpeed;
    xgVec3 now;
    m_MovePath.GetPosition(&now, PATH_BSPLINE, m_PathPosition);
    now.w = 1.0f;
    SetPosition(&now);
    // The move motion by the sector of travel in the boss's own frame.
    xgMatrix world, inverse;
    GetWorldMatrix(&world);
    // A matrix that can't be inverted leaves the travel direction in world axes for this frame.
    if (!xggldMatInverse(inverse.m, world.m)) xgMatrixIdentity(&inverse);
    const xgVec3 v{now.x - old.x, now.y - old.y, now.z - old.z, 0.0f};
    xgVec3 local;
    xgMatrixTransformVector(&local, &inverse, &v);
    static const SMotionRef* const kMoveMotions[4] = {&kMoveForward, &kMoveRight, &kMoveBackward, &kMoveLeft};
    const SMotionRef& motion = *kMoveMotions[MoveSector(xgAtan2(local.y, local.x))];
    // Started only on a change of sector; playing it on each call would hold the motion at its
    // beginning.
    if (!m_Model.IsPlaying(motion)) PlayBody(motion, 10.0f);
    // Past the end of a leg, the next is built from where the boss now stands, and the state ends
    // only once BuildMovePath reports arrival. With long 10 and short 4, a target 60 away takes
    // legs of 24, 24 and 12.
    if (m_PathPosition > m_PathLength && BuildMovePath()) m_BossMachine.Advance();
}

// --- Satellite laser ---------------------------------------------------------------------

void CBoss::StartSatelliteLaser() {
    PlayBody(kIdleHover, 10.0f);
    m_LaserPhase = 0;
    m_LaserTimer = 0.0f;
    // Cleared on entry because the kill routine treats a non-null handle as a live effect.
    for (TEffectTask*& e : m_LaserEffects) e = nullptr;
}

void CBoss::PlaceLaserAim() {
    xgVec3 floor;
    // Without a floor the aim keeps its present height. Since the result is stored back, the next
    // search starts from the last floor point.
    if (CCollStage::FindFloor(&m_LaserAim, &floor, nullptr, 17)) m_LaserAim = floor;
    m_LaserAim.w = 1.0f;
    xgMatrixIdentity(&m_Parts[0].matrix);
    xgMatrixSetTranslation(&m_Parts[0].matrix, &m_LaserAim);
}

// Runs the attack in four phases: 0 waits for an opening, 1 plays the start motion, 2 charges and
// fires while the aim follows the opponent, 3 lands the hit and clears up. The timer starts at
// phase 2 and isn't reset for phase 3, so all later times count from the same moment. With charge
// = 60: firing at 60, aim fixed at 180, hit at 187, aim effects gone at 188.
void CBoss::CheckSatelliteLaser() {
    CZp* opponent = CCharaMgr::GetZpBySide(0);
    const float t = FrameStep();
    const SBossLevelRow* row = GetLevelParams();
    const float charge = row->w[38].f;
    switch (m_LaserPhase) {
        case 0: {
            if (!opponent) return;
            const int32_t mode = opponent->GetViewMode();
            // In view modes 2 and 3 the attack starts at once; otherwise the boss must be on
            // screen and the opponent not down.
            if (mode != 2 && mode != 3) {
                xgVec3 self;
                Position(&self);
                int32_t sx = 0, sy = 0, width = 0, height = 0;
                AppGetScreenSize(&width, &height);
                const float at[4] = {self.x, self.y, self.z, 1.0f};
                // The main camera (layer 4's in a field without camera
                // control); without a camera nothing is on screen.
                XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
                const bool shown = camera && AppProjectToScreen(&sx, &sy, camera, at) && sx >= 0 && sx <= width &&
                                   sy >= 0 && sy <= height;
                if (!shown || IsDownId(opponent->GetActionStateId())) return;
            }
            PlayBody(kLaserStart, 10.0f);
            m_LaserPhase = 1;
            return;
        }
        case 1: {
            if (!opponent || !m_Model.IsMotionEnd(0)) return;
            PlayBody(kLaserCharge, 10.0f);
            CAvpDiamante* holder = CAvpDiamanteCache::Find(kCommonBank, -1);
            m_LaserEffects[0] = GameTaskCreate<TEffectTaskLoop>(this, holder, 5, &m_Parts[0]);
            m_LaserEffects[1] = GameTaskCreate<TEffectTaskLoop>(this, holder, 6, &m_Parts[0]);
            PlaySoundOnPlayer(&m_BossSound, kLaserChargeSound);
            xgVec3 target, self;
            opponent->CalcPosition(&target);
            Position(&self);
            const xgVec3 d{target.x - self.x, target.y - self.y, target.z - self.z, 0.0f};
            // Equal x would divide by zero; the aim then starts at the opponent's own position.
            if (d.x != 0.0f) {
                // Where the line from the boss through the opponent meets x = 20.
                const float k = (20.0f - target.x) / d.x;
                target.x += d.x * k;
                target.y += d.y * k;
                target.z += d.z * k;
            }
            m_LaserAim = target;
            PlaceLaserAim();
            m_LaserTimer = 0.0f;
            m_LaserPhase = 2;
            return;
        }
        case 2: {
            m_LaserTimer += t;
            if (opponent) {
                xgVec3 at;
                opponent->CalcPosition(&at);
                // Only z follows the opponent; x stays as chosen in phase 1 and y comes from the
                // floor. The step is the gap times t, capped both ways: with t = 1 and a cap of 2,
                // a gap of 50 moves the aim by 2 and a gap of 1 closes fully.
                const float step = (at.z - m_LaserAim.z) * t;
                const float most = row->w[37].f * CsdFloat(GetCsdRecord(), CSD_SATELLITE_TRACKING) * t;
                m_LaserAim.z += std::fmax(-most, std::fmin(step, most));
            }
            PlaceLaserAim();
            CAvpDiamante* holder = CAvpDiamanteCache::Find(kCommonBank, -1);
            if (m_Model.IsPlaying(kLaserCharge)) {
                if (m_LaserTimer >= charge) {
                    PlayBody(kLaserFire, 10.0f);
                    m_LaserEffects[2] =
                        GameTaskCreate<TEffectTaskLoop>(this, holder, 12, static_cast<CMatrixCallback*>(this), 1);
                }
            } else if (m_Model.IsPlaying(kLaserFire) && m_LaserTimer >= charge + 120.0f) {
                GameTaskCreate<TEffectTaskMtx>(this, holder, 7, m_Parts[0].matrix.m);
                StopSoundPlayer(m_BossSound);
                // Phase 3 no longer calls PlaceLaserAim, so the strike point stays fixed for the 7
                // frames before the hit.
                m_LaserPhase = 3;
            }
            return;
        }
        case 3: {
            if (m_Model.IsMotionEnd(0)) PlayBody(kIdleHover, 10.0f);
            const float previous = m_LaserTimer;
            m_LaserTimer += t;
            const float hit = charge + 127.0f, gone = charge + 128.0f;
            // Comparing the times before and after the step fires this once, even when no frame
            // lands exactly on the mark: 186.4 to 187.6 crosses 187.
            if (previous < hit && m_LaserTimer >= hit) {
                xgMatrix turned;
                xgMatrixRotateY(&turned, &m_Parts[0].matrix, 0x4000);
                GameTaskCreate<TEffectTaskMtx>(this, CAvpDiamanteCache::Find(kCommonBank, -1), 8, turned.m);
                SCollQuery query;
                query.Set(GetUid(), CsdFloat(GetCsdRecord(), CSD_SATELLITE_DAMAGE) * GetShotPowerFactor(), 3,
                          GetSlotNo());
                // Elements 12 to 14 are the matrix's translation, which PlaceLaserAim set to the
                // aim point.
                xgVec3 at{m_Parts[0].matrix.m[12], m_Parts[0].matrix.m[13], m_Parts[0].matrix.m[14], 1.0f};
                CCollBody::TestAll(&at, 60.0f, &query);
                ZpPlaySound(-1, kLaserImpactSound, 1.0f);
            }
            if (previous < gone && m_LaserTimer >= gone) KillLaserEffects(false);
            // Waits for the fire motion to give way to the hover as well, so a long motion isn't
            // cut off.
            if (m_LaserTimer >= gone && m_Model.IsPlaying(kIdleHover)) m_BossMachine.Advance();
            return;
        }
        default:
            return;
    }
}

// False kills only the two effects at the aim point and forgets them, so the later call with true
// can't kill them again. True also covers the third effect, created when firing starts.
void CBoss::KillLaserEffects(bool charge) {
    for (int32_t i = 0; i < (charge ? 3 : 2); ++i) {
        if (m_LaserEffects[i]) m_LaserEffects[i]->Kill();
        if (!charge) m_LaserEffects[i] = nullptr;
    }
}

// Works from whatever phase the attack reached: effects not yet made are null and skipped.
void CBoss::EndSatelliteLaser() {
    KillLaserEffects(true);
    StopSoundPlayer(m_BossSound);
}

// --- Middle damage -------------------------------------------------------------------------

void CBoss::StartMiddleDamage() {
    PlayBody(kMiddleDamageMotion, 10.0f);
    PlaySound(1);
}

void CBoss::LoopMiddleDamage() {
    if (m_Model.IsMotionEnd(0)) m_BossMachine.Advance();
}

// --- Head shot -------------------------------------------------------------------------------

void CBoss::StartHeadShot() {
    xgMatrix world;
    GetWorldMatrix(&world);
    // Elements 8 to 10 are the matrix's z axis, so the boss is thrown backwards at 0.3 of that
    // axis per frame.
    m_HeadShotVelocity = xgVec3{-0.3f * world.m[8], -0.3f * world.m[9], -0.3f * world.m[10], 0.0f};
    m_HeadShotPhase = 0;
    PlayBody(kHeadShotMotion, 10.0f);
    xgVec3 head;
    GetPointPosition(&head, 2);
    const xgVec3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    SpawnEffectAt(kFighterEffectBank, 7, &head, &forward);
    SpawnPointEffect(kFighterEffectBank, 8, 2);
    SpawnPointEffect(kFighterEffectBank, 9, 2);
    ZpPlaySound(-1, kHeadShotSound, 1.0f);
    PlaySound(2);
}

void CBoss::LoopHeadShot() { StepHeadShot(m_Model.GetFrame(0)); }

// Moves the boss by a velocity shaped in phases: a level drift until frame 20, a growing fall
// until frame 50, braking to a stop, then a slow rise. The frame f belongs to whichever motion is
// playing, so it starts over when the recovery begins.
void CBoss::StepHeadShot(float f) {
    const float t = FrameStep();
    xgVec3& v = m_HeadShotVelocity;
    switch (m_HeadShotPhase) {
        case 0:
            if (f >= 20.0f) m_HeadShotPhase = 1;
            break;
        case 1:
            // Thirty frames of this add about -0.82 to the vertical speed.
            v.y -= t * 0.0272222f;
            if (f >= 50.0f) m_HeadShotPhase = 2;
            break;
        case 2:
            if (f >= 50.0f) {
                const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * t;
                const float c = t * 0.08f;
                if (n > c) {
                    // Shortens the velocity without turning it. At t = 1 a speed of 0.87 drops by
                    // 0.08 per call and reaches zero on the eleventh.
                    const float k = (n - c) / n;
                    v.x *= k;
                    v.y *= k;
                    v.z *= k;
                } else {
                    v = xgVec3{0, 0, 0, 0};
                    m_HeadShotPhase = 3;
                }
            }
            break;
        default:
            // The rise gains 0.01 per frame and levels off at 0.25, after 25 frames from rest.
            v.y = std::fmin(v.y + t * 0.01f, 0.25f);
            break;
    }
    xgVec3 p;
    Position(&p);
    p.x += v.x * t;
    p.y += v.y * t;
    p.z += v.z * t;
    SetPosition(&p);
    // The test on frame 35 sits in the else branch so that it reads the recovery's frame, never
    // the head shot motion's, which also passes 35.
    if (m_Model.IsPlaying(kHeadShotMotion)) {
        if (m_Model.IsMotionEnd(0)) {
            m_Model.PlayMotion(kHeadShotRecovery, 0);
            m_Model.CrossFade(30.0f);
        }
    } else if (f >= 35.0f) {
        m_BossMachine.Advance();
    }
}

// --- Lose ------------------------------------------------------------------------------------

void CBoss::StartLose() {
    PlayBody(kLoseMotion, 10.0f);
    xgMatrix world;
    GetWorldMatrix(&world);
    // Created under the boss's parent, unlike the laser's effects, which are created under the
    // boss itself.
    GameTaskCreate<TEffectTaskMtx>(GetParent(), CAvpDiamanteCache::Find(kStageEffectBank, -1), 19, world.m);
    // Cleared on entry so that StepLose can play its sound once for this defeat.
    m_StateFlag = 0;
    PlaySound(3);
}

void CBoss::LoopLose() { StepLose(m_Model.GetFrame(0)); }

void CBoss::StepLose(float f) {
    // The frame may jump past 66 and then stays above it, so the test is "at least" and the flag
    // stops a repeat.
    if (m_StateFlag == 0 && f >= 66.0f) {
        m_StateFlag = 1;
        ZpPlaySound(-1, kLoseSound, 1.0f);
    }
}
