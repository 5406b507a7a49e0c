// The fighter's gun: the per-frame gun step (aiming, screen third, aim
// ramp), the rule that allows a shot, ammunition, and the six weapon kinds
// that share one firing start and differ in their trigger rule and in the
// screen points they test.
#include <cmath>
#include <cstdint>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/fighter/csd_data.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"
#include "game/model/model_tasks.h"
#include "game/fighter/zp_sound.h"
#include "game/machine/backup_mgr.h"
#include "game/state/player_status.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The gun sound is the fighter's sound entry 2, on the game's effect player.
constexpr int32_t kGunSoundEntry = 2;
// A gun must be on the screen this many frames before the fighter aims.
constexpr int32_t kFramesToAim = 3;
constexpr float kAimRampFall = 0.1f;
constexpr double kAngleToRadians = 6.283185307179586 / 65536.0;
// Gun motions of a shot: one that leaves bullets, the last bullet's.
constexpr int32_t kFireMotion = 1, kFireMotionLast = 2;
// Shell casings: bank 161 "common", entry 10 for character type 2.
constexpr int32_t kCasingBank = 161, kCasingEntry = 0, kCasingEntryType2 = 10;
// The explosive shot's blast on what is not a fighter.
constexpr int32_t kBlastDamageType = 5;

}  // namespace

// --- Gun step -------------------------------------------------------------------------

void CZp::UpdateGun() {
    const float t = FrameStep();
    // 1. Aiming. A gun that leaves the screen stops the aim but keeps its
    // count, so one frame off the screen costs nothing when it comes back.
    if (!m_Aiming) {
        if (m_Input.onScreen) {
            ++m_OnScreenCount;
            if (m_OnScreenCount >= kFramesToAim && GetAmmo() > 0) m_Aiming = 1;
        } else {
            m_OnScreenCount = 0;
        }
    } else if (!m_Input.onScreen) {
        m_Aiming = 0;
    }
    if (HasAttr(ZP_ATTR_NO_AIMING)) m_Aiming = 0;
    // 2. Screen third of the gun: 1 left, 2 middle, 0 right.
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    const int32_t third = width / 3;
    m_AimRegion = m_Input.x < third ? 1 : (m_Input.x < 2 * third ? 2 : 0);
    // 3. Aim ramp over the character's aim-in time.
    if (IsAimPosture() || IsInReloadStart()) {
        if (m_Aiming) {
            float aimIn = CsdFloat(GetCsdRecord(), CSD_ZOOM_IN_TIME);
            if (aimIn <= 1.0f) aimIn = 1.0f;
            m_AimRamp += t / aimIn;
        } else {
            m_AimRamp -= kAimRampFall * t;
        }
        if (m_AimRamp < 0.0f) m_AimRamp = 0.0f;
        if (m_AimRamp > 1.0f) m_AimRamp = 1.0f;
    } else {
        m_AimRamp = 0.0f;
    }
    // 4. The shot.
    m_ShotThisFrame = FireGun() != 0 ? 1 : 0;
}

int32_t CZp::CanShoot() const {
    if (!HasAttr(ZP_ATTR_CAN_SHOOT)) return 0;
    if (GetAmmo() < 1) return 0;
    if (!m_Aiming) return 0;
    if (IsInReloadStart()) return 0;
    if (IsStateTimeRunning()) return 0;
    // The side step and the two jumps shoot only in the middle of the jump.
    const int32_t id = GetActionStateId();
    if (id >= ZP_ST_SIDE_STEP && id <= ZP_ST_COUNTER_ATTACK) return m_PhaseTimer.phase == 1 || m_PhaseTimer.phase == 2;
    return 1;
}

// --- Ammunition and reload ------------------------------------------------------------

int32_t CZp::GetAmmo() const { return PlayerStatus::GetBullets(m_Participant.playerNo); }

void CZp::SetAmmo(int32_t n) {
    PlayerStatus::SetBullets(m_Participant.playerNo, m_InfiniteAmmo ? GetMagazineSize() : n);
}

int32_t CZp::GetMagazineSize() const { return CsdInt(GetCsdRecord(), CSD_MAGAZINE); }

void CZp::RequestReloadWait() { m_ReloadMachine.Request(StateRecord(kReloadWait)); }

// --- Firing ----------------------------------------------------------------------------

int32_t CZp::FireGun() {
    if (!CanShoot()) {
        // Losing the right to shoot ends a running burst.
        m_CoolDown = 0.0f;
        m_BurstLeft = 0;
        return 0;
    }
    const int32_t x = m_Input.x, y = m_Input.y;
    switch (GetWeaponKind()) {
        case 0:  // single
            if (!m_Input.trigger) return 0;
            StartShot(0);
            if (FireAt(x, y, 0)) {
                SpawnShotLine(0);
                NotifyListeners(1);
            }
            return 1;
        case 1:
            return FireAutomatic();
        case 2:  // shotgun: the aim point, then the pellets around it
            if (!m_Input.trigger) return 0;
            StartShot(0);
            FireAt(x, y, 0);  // only the pellets' hits are looked at
            if (FirePellets(x, y)) NotifyListeners(1);
            return 1;
        case 3:
            return FireBurst(2, CsdInt(GetCsdRecord(), CSD_WEAPON3_INTERVAL));
        case 5:
            return FireBurst(3, CsdInt(GetCsdRecord(), CSD_WEAPON5_INTERVAL));
        case 4:
            return m_Input.trigger ? FireExplosive() : 0;
        default:
            return 0;
    }
}

void CZp::StartShot(int32_t attachment) {
    m_ShotFired = 1;
    SetAmmo(GetAmmo() - 1);
    ZpPlaySound(-1, GetSeId(kGunSoundEntry), GetSoundVolume());
    FireShotEffects(attachment);
}

void CZp::FireShotEffects(int32_t attachment) {
    // A fighter without a gun in the slot fires without motion, flash and
    // casing.
    CZpGunAttach* gun = AsGunAttach(GetAttachment(attachment));
    if (!gun) return;
    gun->PlayMotion(GetAmmo() == 0 ? kFireMotionLast : kFireMotion);
    CZpGunAttach::SpawnMuzzleFlash(gun, GetViewMode() != 0 ? 1 : 0);
    const int32_t type = m_Participant.charaType;
    if (type == 5 || (type == 7 && GetWeaponKind() == 2)) return;  // these guns throw no casing
    TDebrisTask::Create(this, kCasingBank, type == 2 ? kCasingEntryType2 : kCasingEntry, gun->GetMatrix2());
}

int32_t CZp::FireAutomatic() {
    if (m_CoolDown > 0.0f) {
        m_CoolDown -= FrameStep();
        if (m_CoolDown > 0.0f) return 0;
    }
    if (!m_Input.triggerHeld) return 0;
    m_CoolDown = float(CsdInt(GetCsdRecord(), CSD_WEAPON1_INTERVAL));
    StartShot(0);
    NotifyListeners(1);
    if (FireAt(m_Input.x, m_Input.y, 0)) SpawnShotLine(0);
    return 1;
}

int32_t CZp::FireBurst(int32_t shots, int32_t interval) {
    if (m_CoolDown >= 0.0f) m_CoolDown -= FrameStep();
    if (m_BurstLeft == 0) {
        if (!m_Input.trigger || m_CoolDown > 0.0f) return 0;
        m_CoolDown = 0.0f;
        m_BurstLeft = shots;
    }
    if (m_CoolDown > 0.0f) return 0;
    --m_BurstLeft;
    m_CoolDown = float(interval);
    // The two-shot gun fires its last shot from the second attachment.
    const int32_t attachment = shots == 2 && m_BurstLeft == 0 ? 1 : 0;
    StartShot(attachment);
    NotifyListeners(1);
    if (FireAt(m_Input.x, m_Input.y, attachment)) SpawnShotLine(attachment);
    return 1;
}

int32_t CZp::FirePellets(int32_t x, int32_t y) {
    const int32_t* csd = GetCsdRecord();
    const int32_t n = CsdInt(csd, CSD_WEAPON2_PELLETS);
    if (n <= 0) return 0;
    const int32_t low = CsdInt(csd, CSD_WEAPON2_SPREAD_MIN);
    const int64_t span = int64_t(CsdInt(csd, CSD_WEAPON2_SPREAD_MAX)) - low;
    // The spread is in screen pixels of the wide layout.
    const bool narrow = CBackupMgr::IsVgaLayout() != 0;
    int32_t hits = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t angle = i * (65536 / n);
        // An empty or reversed range gives its minimum.
        int32_t radius = low + (span > 0 && span <= INT32_MAX ? m_Rand.NextInt(int32_t(span)) : 0);
        if (narrow) radius >>= 1;  // halved, rounding down
        const double a = double(angle) * kAngleToRadians;
        const int32_t px = x + int32_t(std::cos(a) * radius);
        const int32_t py = y - int32_t(std::sin(a) * radius);
        if (FireAt(px, py, 0)) {
            SpawnShotLine(0);
            ++hits;
        }
    }
    return hits;
}

int32_t CZp::FireExplosive() {
    // The shot starts at the gun attachment's muzzle: without the gun there
    // is no shot and no bullet is spent.
    CZpAttach* gun = GetAttachment(0);
    if (!gun) {
        KoPrintWarningOnce(&m_ToldNoGun, "CZp::FireGun: explosive gun of fighter %u without attachment 0; no shot",
                           m_Uid);
        return 0;
    }
    StartShot(0);
    const xgMatrix* muzzle = gun->GetMatrix();
    m_MuzzlePosition = xgVec3{muzzle->m[12], muzzle->m[13], muzzle->m[14], 1.0f};
    SShotRecord shot;
    MakeShotRecord(&shot);
    SCollHit hit;
    CCollShotTarget* target = nullptr;
    if (!PickAtScreenPoint(m_Input.x, m_Input.y, &shot, &hit, &target) || !target) return 1;  // the bullet is spent
    SetShotHit(&hit.point, target);
    SpawnShotLine(0);
    NotifyListeners(1);
    if (CCharaMgr::FindZpByHitBody(int32_t(target->GetKey()))) {
        CCollShot::NotifyHit(target, &shot, &hit);
        return 1;
    }
    // Anything else takes a blast at the hit point, along the shot.
    const xgVec3 direction{hit.point.x - m_MuzzlePosition.x, hit.point.y - m_MuzzlePosition.y,
                           hit.point.z - m_MuzzlePosition.z, 0.0f};
    SCollQuery query;
    query.SetWithVector(m_Uid, shot.damage, kBlastDamageType, m_Participant.slotNo, &direction);
    CCollBody::TestAll(&hit.point, CsdFloat(GetCsdRecord(), CSD_BLAST_RADIUS), &query);
    return 1;
}
