// The drone's four attacks: the missile salvo, the sweeping laser, the
// machine-gun bursts from an aim point and the ramming charge, with their
// aim-point choices and hits.
#include <cmath>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/effect/line_effect_task.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/funnel.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/gim_base.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// Time advanced by this call, scaled by the game's time scale. The attack timers below add or
// subtract it, so their limits are in scaled time units, not in numbers of calls.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

constexpr int32_t kCommonBank = 104;
constexpr uint32_t kLaserChargeSound = 0x8013521a;
constexpr uint32_t kLaserFireSound = 0x8013521b;
constexpr uint32_t kLaserBeamSound = 0x8013521c;
constexpr uint32_t kGunSound = 0x8013521d;
constexpr uint32_t kChargeSound = 0x8013521f;
constexpr uint32_t kChargeHitSound = 0x80135216;
constexpr int32_t kTracerItem = 161, kTracerKind = 2;

// Open, fire and close motions by burst count 1-3.
const int32_t kGunMotions[3][3] = {{18, 20, 19}, {21, 23, 22}, {24, 26, 25}};

// A zero vector comes back as zero instead of dividing by zero. Callers that turn the drone test
// for this, before or after the call, so that it is never given a facing without direction.
xgVec3 Normalized(const xgVec3& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0.0f ? xgVec3{v.x / n, v.y / n, v.z / n, 0.0f} : xgVec3{0.0f, 0.0f, 0.0f, 0.0f};
}
xgVec3 Cross(const xgVec3& a, const xgVec3& b) {
    return xgVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Distance(const xgVec3& a, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
// On false, out is left untouched, so a caller may preset a fallback there; PickFireAimPoint does
// this with the stand point.
bool OpponentPosition(xgVec3* out) {
    CZp* opponent = CCharaMgr::GetZpBySide(0);
    if (!opponent) return false;
    opponent->CalcPosition(out);
    out->w = 1.0f;
    return true;
}
// The stand point of the opponent's current base, or null (one message).
const xgVec3* OpponentStandPoint() {
    // Each link may be missing: no fighter on side 0, no base, or no stand point. All end in the
    // same null, and the callers give up their choice or their charge on it. The pointer is to the
    // base's own data, so callers copy the coordinates.
    CZp* opponent = CCharaMgr::GetZpBySide(0);
    CGimBase* base = opponent ? opponent->GetBase() : nullptr;
    const xgVec3* stand = base ? base->GetStandPoint() : nullptr;
    if (!stand) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CFunnel: the opponent has no base; machine-gun aim points and charges fail\n");
    }
    return stand;
}
// A matrix whose z axis lies along b (rotation about z x b), at p.
xgMatrix FacingAlong(const xgVec3& b, const xgVec3& p) {
    const xgVec3 z{0.0f, 0.0f, 1.0f, 0.0f};
    xgMatrix m;
    xgMatrixIdentity(&m);
    const int32_t g = AngleBetween(&z, &b);
    // At angle zero, b already lies along z and the cross product has no length to serve as an
    // axis, so the identity rotation stays.
    if (g != 0) {
        const xgVec3 axis = Cross(z, b);
        xggldMatRotationAxis(m.m, axis.x, axis.y, axis.z, g);
    }
    m.m[12] = p.x;
    m.m[13] = p.y;
    m.m[14] = p.z;
    m.m[15] = 1.0f;
    return m;
}

}  // namespace

// --- Missile salvo ------------------------------------------------------------------------

void CFunnel::StartMissileAttack() {
    // Only the launch bits and the phase are reset here. The missiles are created in
    // CheckMissileAttack once the drone has a clear chance, and m_MissileCount must already be
    // set.
    m_LaunchFlags = 0;
    m_Phase = 0;
}

void CFunnel::CheckMissileAttack() {
    xgVec3 p;
    GetPosition(&p);
    if (m_Phase == 0) {
        // Without a chance the state simply stays in phase 0 and asks again on the next call. An
        // exposed opponent is enough by itself; otherwise the drone must be on screen and the
        // opponent not down.
        if (!(IsOpponentExposed() || (!IsOpponentDown() && IsOnScreen(p)))) return;
        // Rows go by missile count, columns by launch order: a salvo of two uses node 25, then
        // node 31. The zeros are padding that the i < count test below never lets through.
        static const int32_t kNodes[3][3] = {{37, 0, 0}, {25, 31, 0}, {37, 25, 31}};
        // A count outside 1-3 creates one missile, but m_MissileCount itself keeps its value, and
        // the launch tests below read the member.
        const int32_t count = m_MissileCount >= 1 && m_MissileCount <= 3 ? m_MissileCount : 1;
        // Picks motion 30, 31 or 32 for one, two or three missiles.
        Blend(29 + count);
        for (int32_t i = 0; i < 3; ++i)
            m_Missiles[i] = i < count ? GameTaskCreate<CFunnelMissile>(m_Boss, this, kNodes[count - 1][i]) : nullptr;
        m_LaunchFlags = 0;
        m_Phase = 1;
        return;
    }
    if (m_Model.IsBlending()) return;
    // The end is tested before the launches, so the motion has to run past frame 90 for a third
    // missile to leave its launcher.
    if (m_Model.IsMotionEnd()) {
        Hover();
        TakeNext();
        return;
    }
    // One launch a frame, in order, at frames 70, 80 and 90.
    const float f = m_Model.GetFrame();
    // Each branch is reached only once the bit before it is set, which keeps the order even when
    // frames are skipped. If the motion jumps from frame 69 to 95 in a salvo of three, this call
    // launches missile 0 and the next two calls launch 1 and 2.
    int32_t launch = -1;
    if (!(m_LaunchFlags & 1)) {
        if (f >= 70.0f) launch = 0;
    } else if (m_MissileCount >= 2 && !(m_LaunchFlags & 2)) {
        if (f >= 80.0f) launch = 1;
    } else if (m_MissileCount == 3 && !(m_LaunchFlags & 4)) {
        if (f >= 90.0f) launch = 2;
    }
    if (launch < 0) return;
    // The bit is set even if the slot holds no missile, so that an empty slot cannot block the
    // launches behind it.
    m_LaunchFlags |= 1 << launch;
    if (m_Missiles[launch]) m_Missiles[launch]->Launch();
}

// --- Laser ---------------------------------------------------------------------------------

void CFunnel::StartLaserAttack() {
    m_Flags |= kTurning;
    m_AttackTimer = 0.0f;
    m_ChargeEffect = m_FireEffect = m_BeamEffect = nullptr;
    m_Phase = 0;
    // Bit 1 means the opponent has been struck by the beam or its blast, bit 2 that the target is
    // locked. Both must start clear for each attack.
    m_LaserFlags = 0;
    Blend(28);
}

void CFunnel::CheckLaserAttack() {
    // The numbered steps run in sequence on each call, and a phase raised by one step is seen by
    // the later ones in the same call. Phases: 0 waits for a chance, 1 charges, 2 has fired, 3 has
    // the beam out.
    const SBossLevelRow* row = CBoss::GetLevelParams();
    const float duration = row->w[29].f, lead = row->w[30].f;
    CAvpDiamante* holder = CAvpDiamanteCache::Find(kCommonBank, -1);
    // 1. The target: locked, or the opponent until the lock.
    xgVec3 q;
    GetPosition(&q);
    xgVec3 s = m_LockedAim;
    if (!(m_LaserFlags & 2)) {
        // With no opponent the target falls back to the drone's own position.
        if (!OpponentPosition(&s)) s = q;
        // From here the sweep heads for a fixed spot, which gives the opponent the last stretch to
        // get away. With a duration of 60 and a lead of 20, the position is locked at time 40.
        if (m_AttackTimer >= duration - lead) {
            m_LockedAim = s;
            m_LaserFlags |= 2;
        }
    }
    // 2. The aim sweeps from half way to the target, on the floor.
    const float f = std::fmin(m_AttackTimer * 0.5f / duration + 0.5f, 1.0f);
    xgVec3 a{q.x + (s.x - q.x) * f, q.y + (s.y - q.y) * f, q.z + (s.z - q.z) * f, 1.0f};
    xgVec3 floor;
    // If no floor is found, the point on the straight line to the target is kept.
    if (CCollStage::FindFloor(&a, &floor, nullptr, 17)) a = xgVec3{floor.x, floor.y, floor.z, 1.0f};
    m_LaserAim = a;
    const xgVec3 b = Normalized(xgVec3{a.x - q.x, a.y - q.y, a.z - q.z, 0.0f});
    // 3. Firing: the timer runs and the drone looks along the beam.
    if (m_Phase > 1) {
        // Phase 2 is set further down, so the timer first moves on the call after the fire.
        m_AttackTimer += FrameStep();
        SetWorldMatrix(FacingAlong(b, q));
    }
    // 4. The charge starts once the drone shows.
    if (m_Phase == 0) {
        if (!m_Model.IsBlending() && (IsOpponentExposed() || (IsOnScreen(q) && !IsOpponentDown()))) {
            m_ChargeEffect = GameTaskCreate<TEffectTaskLoop>(this, holder, 2, static_cast<CMatrixCallback*>(this), 1);
            // The engine effect is gone for the rest of the attack; EndLaserAttack makes it again.
            KillEffect(&m_Engine);
            PlayOn(0, kLaserChargeSound);
            m_Phase = 1;
        }
        m_Facing = b;
    }
    // 5. The fire after the charge motion's frame 120.
    if (m_Phase == 1) {
        // Raised on every call because the aim keeps moving with the opponent, so the drone has to
        // go on turning during the charge.
        m_Flags |= kTurning;
        if (m_Model.GetFrame() > 120.0f) {
            // From the next call step 3 writes the whole world matrix, so the gradual turn toward
            // m_Facing is switched off first.
            m_Flags &= ~kTurning;
            m_FireEffect = GameTaskCreate<TEffectTaskLoop>(this, holder, 3, static_cast<CMatrixCallback*>(this), 1);
            StopPlayer(0);
            ZpPlaySound(-1, kLaserFireSound, 1.0f);
            m_Phase = 2;
        } else {
            m_Facing = b;
        }
    }
    // 6. The beam after 6 frames.
    if (m_Phase == 2 && m_AttackTimer >= 6.0f) {
        // The effect takes its matrix from m_Parts[0]. Step 7 moves the beam's end by rewriting
        // that matrix, without making a new effect.
        m_BeamEffect = GameTaskCreate<TEffectTaskLoop>(this, holder, 4, static_cast<CMatrixProvider*>(&m_Parts[0]));
        xgMatrixIdentity(&m_Parts[0].matrix);
        xgMatrixSetTranslation(&m_Parts[0].matrix, &a);
        PlayOn(1, kLaserBeamSound);
        m_Phase = 3;
    }
    // 7. The beam's hit.
    if (m_Phase == 3) {
        const int32_t* csd = m_Boss->GetCsdRecord();
        SShotRecord shot{};
        shot.flags = SHOT_SKIP_SHOOTER;
        // The laser is keyed to the boss, whereas FireShot uses the drone's own id.
        shot.shooterKey = m_Boss->GetUid();
        shot.id = 8;
        shot.damage = CsdFloat(csd, CSD_DRONE_LASER) * m_Boss->GetShotPowerFactor();
        SCollRay ray{q, b};
        SCollHit hit;
        CCollShotTarget* target = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target)) {
            const bool fighter = target && CCharaMgr::FindZpByHitBody(int32_t(target->GetKey()));
            // Both branches report the ray's hit. The first one on a fighter also sets bit 1,
            // which rules out the blast test from then on, and leaves the beam effect where it was
            // for this call.
            if (fighter && !(m_LaserFlags & 1)) {
                CCollShot::NotifyHit(target, &shot, &hit);
                m_LaserFlags |= 1;
            } else {
                CCollShot::NotifyHit(target, &shot, &hit);
                // Compares the height struck with the height aimed at. With the aim at 0, a hit at
                // 3 means something stands in the way and the floor effect goes; a hit at 0.05
                // counts as the floor and keeps it or brings it back.
                if (std::fabs(hit.point.y - a.y) >= 0.1f) {
                    // The beam stops short of the floor point.
                    KillEffect(&m_BeamEffect);
                    if (m_Sound2Playing) StopPlayer(1);
                    m_Sound2Playing = 0;
                } else {
                    if (!(m_LaserFlags & 1)) {
                        SCollQuery query;
                        // The blast around the floor point carries the same damage as the ray. It
                        // is tried on each floor hit until it or the ray has struck.
                        query.Set(m_Uid, shot.damage, 8, m_Boss->GetSlotNo());
                        if (CCollBody::TestType1(&hit.point, CsdFloat(csd, CSD_BLAST_RADIUS), &query))
                            m_LaserFlags |= 1;
                    }
                    if (!m_BeamEffect)
                        m_BeamEffect = GameTaskCreate<TEffectTaskLoop>(this, holder, 4,
                                                                       static_cast<CMatrixProvider*>(&m_Parts[0]));
                    if (!m_Sound2Playing) {
                        PlayOn(1, kLaserBeamSound);
                        m_Sound2Playing = 1;
                    }
                    xgMatrixIdentity(&m_Parts[0].matrix);
                    xgVec3 at = hit.point;
                    at.w = 1.0f;
                    xgMatrixSetTranslation(&m_Parts[0].matrix, &at);
                }
            }
        }
    }
    // 8. The end.
    if (m_AttackTimer > duration) {
        // The effects and sounds are left running here; EndLaserAttack removes them.
        Hover();
        TakeNext();
    }
}

void CFunnel::EndLaserAttack() {
    KillEffect(&m_ChargeEffect);
    KillEffect(&m_FireEffect);
    KillEffect(&m_BeamEffect);
    // The engine is missing only if the charge began. An attack that ends in phase 0 still has it,
    // and a second one must not be added.
    if (!m_Engine) MakeEngine();
    StopPlayer(0);
    StopPlayer(1);
    m_Sound2Playing = 0;
}

// --- Machine gun -------------------------------------------------------------------------------

int32_t CFunnel::MuzzleNode(int32_t bursts, int32_t index) {
    // Rows go by burst count, and only the first b + 1 entries of a row are reachable.
    // MuzzleNode(3, 2) gives node 24, while MuzzleNode(1, 1) is out of range for its row and falls
    // back to index 0, node 36.
    static const int32_t kMuzzles[3][3] = {{36, 36, 36}, {24, 30, 30}, {30, 36, 24}};
    const int32_t b = bursts >= 1 && bursts <= 3 ? bursts - 1 : 0;
    const int32_t i = index >= 0 && index <= b ? index : 0;
    return kMuzzles[b][i];
}

void CFunnel::StartMachineGunFire() {
    m_Flags |= kNoCorrection;
    const xgVec3& r = m_Boss->GetReferenceDirection();
    m_Facing = r;
    // Moves the firing position 10 units from the aim point along the boss's reference direction.
    // EndMachineGunFire subtracts the same offset, so the two cancel only while that direction
    // stays the same.
    m_AimPoint = xgVec3{m_AimPoint.x + r.x * 10.0f, m_AimPoint.y + r.y * 10.0f, m_AimPoint.z + r.z * 10.0f, 1.0f};
    StartAimMove(2.0f * RoundSpeed());
    m_Phase = 0;
}

void CFunnel::CheckMachineGunFire() {
    // The member counts from zero here: 0-2 stand for one to three bursts, hence the bursts + 1
    // passed to MuzzleNode. m_MissileCount, in contrast, is used as 1-3.
    const int32_t bursts = m_BurstCount >= 0 && m_BurstCount <= 2 ? m_BurstCount : 0;
    const int32_t shots = CBoss::GetLevelParams()->w[31].i;
    switch (m_Phase) {
        case 0: {
            // The guns are not open yet, so phase 4 skips the closing motion and
            // LoopMachineGunFire ends the state.
            if (m_Boss->GetSubState() == CBoss::kSatelliteLaser) {
                m_Phase = 4;
                return;
            }
            if (!MoveToAimPoint()) return;
            // Turned toward the opponent about the drone's own x axis only.
            xgVec3 opponent;
            if (OpponentPosition(&opponent)) {
                xgMatrix world, inverse;
                GetWorldMatrix(&world);
                if (xggldMatInverse(inverse.m, world.m)) {
                    xgVec3 t;
                    xgMatrixTransformPoint(&t, &inverse, &opponent);
                    // Dropping the local x leaves a pure pitch: an opponent at (3, -2, 10) in the
                    // drone's space is treated as (0, -2, 10).
                    t.x = 0.0f;
                    t.w = 0.0f;
                    xgVec3 facing;
                    xgMatrixTransformVector(&facing, &world, &t);
                    facing.w = 0.0f;
                    // If nothing is left after dropping x, the opponent is exactly to the side and
                    // the reference direction set at the start stays.
                    if (facing.x != 0.0f || facing.y != 0.0f || facing.z != 0.0f) m_Facing = Normalized(facing);
                }
            }
            m_Flags |= kTurning;
            Blend(kGunMotions[bursts][0]);
            m_Phase = 1;
            return;
        }
        case 1:
            // Both the turn and the opening motion must be over before the first shot.
            if ((m_Flags & kTurning) || !m_Model.IsMotionEnd()) return;
            m_Model.PlayMotion(kCommonBank, kGunMotions[bursts][1]);
            m_Model.SetLoop(1);
            m_BurstIndex = 0;
            // A timer of zero makes the first shot fall on the next call, without a wait.
            m_AttackTimer = 0.0f;
            m_ShotsLeft = shots;
            m_Phase = 2;
            return;
        case 2:
            m_AttackTimer -= FrameStep();
            if (m_AttackTimer > 0.0f) return;
            // The timer is set anew rather than topped up, so overshoot is lost: with steps of 4,
            // shots 6 apart really come every 8. The first shot is fired before the count is
            // tested, so a table value of 0 still fires one.
            FireShot(MuzzleNode(bursts + 1, m_BurstIndex));
            PlayOn(0, kGunSound);
            if (--m_ShotsLeft > 0) {
                m_AttackTimer = 6.0f;
                return;
            }
            // The boss's laser cuts the fire after the burst.
            if (++m_BurstIndex > bursts || m_Boss->GetSubState() == CBoss::kSatelliteLaser) {
                Blend(kGunMotions[bursts][2]);
                m_Phase = 3;
            } else {
                m_AttackTimer = 12.0f;
                m_ShotsLeft = shots;
            }
            StopPlayer(0);
            return;
        default:
            return;
    }
}

void CFunnel::LoopMachineGunFire() {
    if (m_Phase == 2) {
        // The kick back between the shots of a burst.
        if (m_ShotsLeft < CBoss::GetLevelParams()->w[31].i) {
            // Over the 6 units between shots the sine's argument falls from 32768 through 16384 to
            // 0. The test above skips the pause before a burst, when m_ShotsLeft is full and the
            // timer starts at 12, outside this range.
            xgMatrixIdentity(&m_Offset);
            m_Offset.m[14] = -xgSin(int32_t(32768.0f * m_AttackTimer / 6.0f));
        }
        return;
    }
    if (m_Phase == 3) {
        if (!m_Model.IsMotionEnd()) return;
        Hover();
        m_Phase = 4;
    }
    if (m_Phase == 4) {
        if (m_Variant != 1) {
            // Gives the aim point back to the side: index 5 clears bit 0x10. The range test keeps
            // index 0 and anything above 32 out of the shift.
            if (m_AimIndex > 0 && m_AimIndex <= 32) *SideMask() &= ~(1u << (m_AimIndex - 1));
            m_Machine.Push(Record(kApproach));
        }
        // Comes after the push, so that Approach is already queued when the machine advances.
        // Variant 1 skips the push, keeps its aim point and goes on with what is queued.
        TakeNext();
    }
}

void CFunnel::EndMachineGunFire() {
    m_Flags &= ~kNoCorrection;
    const xgVec3& r = m_Boss->GetReferenceDirection();
    m_Facing = r;
    m_AimPoint = xgVec3{m_AimPoint.x - r.x * 10.0f, m_AimPoint.y - r.y * 10.0f, m_AimPoint.z - r.z * 10.0f, 1.0f};
    m_Acceleration = 0.1f;
    // Drops what is left of the recoil, which would otherwise shift the model in the next state.
    xgMatrixIdentity(&m_Offset);
    StopPlayer(0);
}

void CFunnel::FireShot(int32_t node) {
    SShotRecord shot{};
    shot.flags = SHOT_SKIP_SHOOTER;
    shot.shooterKey = m_Uid;
    shot.id = 1;
    shot.damage = CsdFloat(m_Boss->GetCsdRecord(), CSD_DRONE_GUN) * m_Boss->GetShotPowerFactor();
    xgMatrix muzzle;
    GetNodeMatrix(muzzle.m, node);
    const xgVec3 p{muzzle.m[12], muzzle.m[13], muzzle.m[14], 1.0f};
    xgMatrix r;
    // Takes the body's orientation but the muzzle's position, so the launcher node's own rotation
    // has no effect on the aim.
    GetWorldMatrix(&r);
    r.m[12] = p.x;
    r.m[13] = p.y;
    r.m[14] = p.z;
    xgVec3 opponent;
    xgMatrix inverse;
    if (OpponentPosition(&opponent) && xggldMatInverse(inverse.m, r.m)) {
        // The three muzzles shoot parallel lines 1.5 apart.
        xgVec3 t;
        xgMatrixTransformPoint(&t, &inverse, &opponent);
        // How far the opponent stands to the side is thrown away, so the shot only pitches to the
        // opponent's height and a sidestep is not followed. From node 36, an opponent at (8, -5,
        // 40) is aimed at as (0, -5, 40).
        t.x = node == 24 ? 1.5f : node == 30 ? -1.5f : 0.0f;
        t.w = 0.0f;
        const xgVec3 z{0.0f, 0.0f, 1.0f, 0.0f};
        const int32_t g = AngleBetween(&z, &t);
        if (g != 0) {
            // The turn is in the muzzle's own frame, so that the shot runs
            // along r t.
            const xgVec3 axis = Cross(z, t);
            xggldMatRotateAxis(r.m, r.m, axis.x, axis.y, axis.z, g);
        }
    }
    const xgVec3 direction = Normalized(xgVec3{r.m[8], r.m[9], r.m[10], 0.0f});
    SCollRay ray{p, direction};
    SCollHit hit;
    CCollShotTarget* target = nullptr;
    // A shot that strikes nothing leaves neither tracer nor muzzle effect.
    if (!CCollShot::PickRay(&ray, &shot, &hit, &target)) return;
    CCollShot::NotifyHit(target, &shot, &hit);
    // The ray's point is only the default end of the tracer; the target's latest recorded hit
    // position replaces it where there is one.
    xgVec3 end = hit.point;
    int32_t count = 0;
    if (target && CCollider::GetHitCount(target, &count) && count > 0)
        CCollider::GetHitPosition(target, count - 1, &end);
    const SLineEffectParam line{&end.x, &p.x, kTracerItem, kTracerKind};
    TLineEffectTask::Create(this, &line);
    GameTaskCreate<TEffectTask>(this, CAvpDiamanteCache::Find(kCommonBank, -1), 0, static_cast<CMatrixCallback*>(this),
                                node);
}

int32_t CFunnel::PickFireAimPoint() {
    const int32_t count = m_Boss->GetAimPointCount();
    if (count <= 0) return 0;
    const xgVec3* stand = OpponentStandPoint();
    if (!stand) return 0;
    const xgVec3 b = *stand;
    // a is the aim point nearest to the opponent's stand point and c the second nearest, with 0
    // for none. Only these two are ever candidates.
    int32_t a = 0, c = 0;
    float da = 0.0f, dc = 0.0f;
    xgVec3 pa{}, pc{};
    for (int32_t i = 1; i <= count; ++i) {
        CGimBase* base = m_Boss->FindBase(i);
        const xgVec3* sp = base ? base->GetStandPoint() : nullptr;
        if (!sp) continue;
        const xgVec3 p{sp->x, sp->y + m_HeightAdd, sp->z, 1.0f};
        const float d = Distance(p, b);
        if (a == 0 || d < da) {
            // The old nearest moves down to second. Distances 9, 4, 6 for points 1, 2, 3 give a =
            // 1, then a = 2 with c = 1, and finally c = 3.
            c = a, dc = da, pc = pa;
            a = i, da = d, pa = p;
        } else if (c == 0 || d < dc) {
            c = i, dc = d, pc = p;
        }
    }
    if (a == 0) return 0;
    auto bit = [](int32_t i) { return i >= 1 && i <= 32 ? 1u << (i - 1) : 0u; };
    uint32_t e = *SideMask();
    // Variant 1 may stay where it is, so its own point does not count as taken.
    if (m_Variant == 1) e &= ~bit(m_AimIndex);
    int32_t chosen = 0;
    if (c == 0) {
        if (a != m_AimIndex && (e & bit(a))) return 0;
        chosen = a;
    } else if ((e & bit(a)) && (e & bit(c))) {
        return 0;
    } else if (e & bit(a)) {
        chosen = c;
    } else if (e & bit(c)) {
        chosen = a;
    } else {
        // Both points are free on this side, so the one the other side has not taken is preferred.
        // If that settles nothing, the point closer to the opponent's actual position wins, and a
        // tie goes to a.
        const uint32_t both = e | *m_Boss->GetAimPointMask(m_Side ^ 1);
        const bool takenA = (both & bit(a)) != 0, takenC = (both & bit(c)) != 0;
        if (takenA != takenC) {
            chosen = takenA ? c : a;
        } else {
            xgVec3 opponent{b.x, b.y, b.z, 1.0f};
            OpponentPosition(&opponent);
            chosen = Distance(pc, opponent) < Distance(pa, opponent) ? c : a;
        }
    }
    return TakeAimPoint(chosen) ? 1 : 0;
}

int32_t CFunnel::PickChargeAimPoint() {
    const int32_t count = m_Boss->GetAimPointCount();
    int32_t shown[32];
    int32_t n = 0;
    for (int32_t i = 1; i <= count && i <= 32; ++i) {
        CGimBase* base = m_Boss->FindBase(i);
        const xgVec3* sp = base ? base->GetStandPoint() : nullptr;
        if (sp && IsOnScreen(xgVec3{sp->x, sp->y + m_HeightAdd, sp->z, 1.0f})) shown[n++] = i;
    }
    // Also keeps xgRand from being called with an empty range. The choice ignores which points are
    // taken; TakeAimPoint has the last word.
    if (n == 0) return 0;
    return TakeAimPoint(shown[xgRand(uint32_t(n))]) ? 1 : 0;
}

// --- Charge -------------------------------------------------------------------------------------

void CFunnel::StartChargeAttack() {
    m_Flags |= kNoCorrection;
    // CheckChargeAttack calls FollowPath in every phase, so the old length is cleared while there
    // is no path to fly. The coast in phase 2 does the same.
    m_PathLength = 0.0f;
    Blend(17, 10.0f, 1);
    PlayOn(0, kChargeSound);
    m_Phase = 0;
    m_AttackTimer = CBoss::GetLevelParams()->w[36].f;
}

void CFunnel::ChargeHit() {
    xgVec3 p;
    GetPosition(&p);
    SCollQuery query;
    query.Set(m_Uid, CsdFloat(m_Boss->GetCsdRecord(), CSD_DRONE_RAM) * m_Boss->GetShotPowerFactor(), 10,
              m_Boss->GetSlotNo());
    if (CCollBody::TestAll(&p, 5.0f, &query)) ZpPlaySound(-1, kChargeHitSound, 1.0f);
}

void CFunnel::CheckChargeAttack() {
    const float t = FrameStep();
    // Runs before the position is read, so p and the hit tests use this call's place on the path.
    FollowPath();
    const SBossLevelRow* row = CBoss::GetLevelParams();
    xgVec3 p;
    GetPosition(&p);
    switch (m_Phase) {
        case 0: {
            // The wait is frozen while the opponent is down.
            if (!IsOpponentDown()) m_AttackTimer -= t;
            if (m_AttackTimer > 0.0f) return;
            xgVec3 opponent;
            const xgVec3* stand = nullptr;
            // Asked once, when the wait is over. Off screen with no exposed opponent, no opponent,
            // or no base under it all leave stand null and drop the charge instead of waiting on.
            if ((IsOnScreen(p) || IsOpponentExposed()) && OpponentPosition(&opponent)) stand = OpponentStandPoint();
            if (!stand) {
                // Given up.
                m_Model.PlayMotion(kCommonBank, 33);
                m_Model.SetLoop(1);
                StopPlayer(0);
                TakeNext();
                return;
            }
            m_MaxSpeed = row->w[35].f;
            m_Acceleration = 0.08f * row->w[35].f;
            xgVec3 boss;
            m_Boss->CalcPosition(&boss);
            // Both points are kept for the way home in phase 3. The second lies 30 units ahead
            // along the body's z axis, which is a world direction only while the drone is detached
            // from the boss.
            m_Return1 = p;
            m_Return2 = xgVec3{p.x + m_Body.m[8] * 30.0f, p.y + m_Body.m[9] * 30.0f, p.z + m_Body.m[10] * 30.0f, 1.0f};
            const xgVec3 middle{(boss.x + opponent.x) * 0.5f, (boss.y + opponent.y) * 0.5f,
                                (boss.z + opponent.z) * 0.5f, 1.0f};
            const xgVec3 cover{stand->x, stand->y, stand->z, 1.0f};
            m_Path.Clear();
            // The run goes ahead first, then through the point midway between boss and opponent,
            // over the stand point and into the opponent's position at this moment; later movement
            // is not followed.
            const xgVec3 points[5] = {m_Return1, m_Return2, middle, cover, opponent};
            for (const xgVec3& q : points) m_Path.AddPoint(&q);
            m_Path.Finish();
            m_PathLength = m_Path.GetLength();
            m_PathPosition = m_PathStart = m_Path.GetPoint(1)->distance;
            m_Phase = 1;
            return;
        }
        // With a start of 20 and a length of 200, the ramming begins to hurt past position 110.
        case 1:
            // It hurts through the second half of the path.
            if (m_PathPosition - m_PathStart > (m_PathLength - m_PathStart) * 0.5f) ChargeHit();
            // True once the next step would pass the end: at length 200, speed 6 and a step of 1,
            // that is beyond 194.
            if (!(m_PathPosition > m_PathLength - t * m_Speed)) return;
            m_AttackTimer = 24.0f;
            m_Acceleration = -0.2f;
            m_PathLength = 0.0f;
            m_MinSpeed = 0.5f;
            m_Model.BlendMotion(kCommonBank, 33, 24.0f, 0.0f);
            m_Model.SetLoop(1);
            StopPlayer(0);
            // Position correction is allowed again for the coast and the return.
            m_Flags &= ~kNoCorrection;
            m_Phase = 2;
            return;
        case 2: {
            // The coast, still hurting, turning back.
            ChargeHit();
            Translate(xgVec3{0.0f, 0.0f, t * m_Speed, 0.0f});
            GetPosition(&p);
            const xgVec3 back = Normalized(xgVec3{m_Return2.x - p.x, m_Return2.y - p.y, m_Return2.z - p.z, 0.0f});
            // A zero vector means the drone is exactly at m_Return2, and the old facing is kept.
            if (back.x != 0.0f || back.y != 0.0f || back.z != 0.0f) m_Facing = back;
            m_Flags |= kTurning;
            m_AttackTimer -= t;
            if (m_AttackTimer > 0.0f) return;
            m_MaxSpeed = 2.0f;
            m_Acceleration = 0.1f;
            m_Path.Clear();
            // Retraces the opening of the charge backwards from wherever the coast ended,
            // finishing where the charge began.
            const xgVec3 points[3] = {p, m_Return2, m_Return1};
            for (const xgVec3& q : points) m_Path.AddPoint(&q);
            m_Path.Finish();
            m_PathLength = m_Path.GetLength();
            m_PathPosition = m_PathStart = m_Path.GetPoint(1)->distance;
            m_Phase = 3;
            return;
        }
        case 3:
            if (m_PathPosition > m_PathLength - t * m_Speed) TakeNext();
            return;
        default:
            return;
    }
}

void CFunnel::EndChargeAttack() {
    // Phase 1 already clears the flag and stops the sound when the run ends, but a charge given up
    // in phase 0 still has the flag set.
    m_Flags &= ~kNoCorrection;
    StopPlayer(0);
}
