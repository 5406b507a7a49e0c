/*
 * Decides what a player's gun points at and when the view may zoom in on it. Main waits for the
 * started play root, takes three delays from the fighter, and from then on has GatherFrame fill a
 * record that Update judges. Update turns Search's answer into the countdown, engaged and hold
 * state, while Search itself stores the target, range class and lock point. Search also reads the
 * countdown and engaged flag left by the frame before, so the order of the tests in both matters.
 */
#include "game/flow/zoom_ctrl.h"

#include <cmath>
#include <cstdlib>

#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/ctrl_generate.h"
#include "game/machine/backup_mgr.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/player_status.h"

namespace {

constexpr float kReleaseVga = 60.0f;
constexpr float kReleaseWide = 120.0f;

// A missing camera or a point that does not project gives kFar, which the strict comparisons in
// GatherFrame's loops never pick as nearest.
float ScreenDistance(XgCamera* camera, const SNetInput& gun, const xgVec3& point) {
    int32_t x = 0, y = 0;
    const float p[3] = {point.x, point.y, point.z};
    if (!camera || !AppProjectToScreen(&x, &y, camera, p)) return SZoomFrame::kFar;
    const float dx = float(x - gun.x), dy = float(y - gun.y);
    return std::sqrt(dx * dx + dy * dy);
}

int32_t KeyOf(CGimBase* gimmick) { return gimmick ? int32_t(gimmick->GetKey()) : -1; }

}  // namespace

TZoomCtrl::TZoomCtrl(ApTask* parent, int32_t player) : CGameTask(parent), m_Player(player) {
    if (CBackupMgr::IsVgaLayout())
        m_ReleaseX = m_ReleaseY = kReleaseVga;
    else
        m_ReleaseX = m_ReleaseY = kReleaseWide;
    PlayerStatus::SetCount(player, 1);
}

TZoomCtrl* TZoomCtrl::Create(ApTask* parent, int32_t player) { return GameTaskCreate<TZoomCtrl>(parent, player); }

// The range class is still the initial 2 here, so the first countdown is the third delay until a
// Reset reloads it for a class found by Search.
void TZoomCtrl::Begin(const float delays[3]) {
    for (int32_t i = 0; i < 3; ++i) m_Delays[i] = delays[i];
    m_Countdown = m_Delays[m_RangeClass];
    m_Step = 1;
}

void TZoomCtrl::Main() {
    if (m_Step == 0) {
        const CCtrlGenerate* playRoot = CCtrlGenerate::Get();
        if (!playRoot || !(playRoot->GetStatus() & GAME_TASK_STARTED)) return;
        CZp* zp = CCharaMgr::GetZpByPlayer(m_Player);
        if (!zp) {
            m_Step = 2;
            return;
        }
        // Words 0, 4 and 8 of the fighter's zoom records: its fix times.
        int32_t records[12] = {};
        zp->GetAimOffsets(records);
        const float delays[3] = {float(records[0]), float(records[4]), float(records[8])};
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        Begin(delays);
        return;
    }
    if (m_Step != 1) return;
    SZoomFrame frame;
    GatherFrame(&frame);
    const int32_t was = m_Engaged;
    Update(frame);
    // What turned the zoom on or off, for the whole-game tests.
    if (m_Engaged != was)
        AppTrace("zoom %d engaged %d attacking %d can %d lock %d on %d bullets %d work %d phase %d hold %d", m_Player,
                 m_Engaged, frame.attacking, frame.canZoom, frame.zoomLock, frame.gun.onScreen, frame.bullets,
                 frame.workType, frame.workPhase, m_HoldTimer > 0.0f);
}

// Uses the range class last stored by Search, so the countdown restarts with the newest target's
// delay. The class and the lock point are left alone.
void TZoomCtrl::Reset() {
    m_Countdown = m_Delays[m_RangeClass];
    m_Engaged = 0;
    m_Target = 0;
    m_Result = 0;
}

void TZoomCtrl::Update(const SZoomFrame& f) {
    if (m_Step != 1) return;
    if (!f.hasCamera || !f.hasFighter) {
        m_Step = 2;
        return;
    }
    // The quick zoom looks at the view's target player.
    if (f.workType == 3) {
        m_Target = 1 + f.viewTarget;
        return;
    }
    // Search is not run during a hold, so the target and engaged flag stay frozen. The hold ends
    // after 40 frames, or sooner when the work phase returns to 0 or the fighter is knocked back,
    // and a full countdown must follow.
    if (m_HoldTimer > 0.0f) {
        m_HoldTimer -= f.step;
        if (m_HoldTimer > 0.0f && f.workPhase != 0 && !f.knockedBack) return;
        m_HoldTimer = 0.0f;
        Reset();
        AppTrace("zoom %d hold over phase %d knocked back %d", m_Player, f.workPhase, f.knockedBack ? 1 : 0);
        return;
    }
    switch (Search(f)) {
        case 1:
            // Before the zoom engages, Search has just moved the lock point to the gun, so the
            // drift is 0 here; the test matters only when engaged in work phase 1. Locked at x 300
            // with a release of 120, the gun at 419 keeps the zoom and at 420 drops it.
            if (!(m_Engaged && f.workPhase != 1)) {
                if (std::abs(f.gun.x - m_LockX) >= m_ReleaseX || std::abs(f.gun.y - m_LockY) >= m_ReleaseY) {
                    m_Engaged = 0;
                    m_Countdown = m_Delays[m_RangeClass];
                    m_Result = 1;
                    return;
                }
            }
            if (m_Countdown > 0.0f) {
                m_Countdown -= f.step;
            } else {
                m_Countdown = 0.0f;
                // With a delay of 20 and a step of 1 the countdown reaches 0 on the 20th frame and
                // the zoom engages on the 21st. For a moving fighter it waits at 0, so the zoom
                // comes on once the fighter stands still.
                if (m_Target == kTargetGimmick || m_NearestFighter == 3 || !m_NearestMoving) m_Engaged = 1;
            }
            m_Result = 1;
            break;
        case 2:
            m_HoldTimer = kHoldFrames;
            m_Result = 2;
            AppTrace("zoom %d hold", m_Player);
            break;
        default:
            Reset();
            break;
    }
}

int32_t TZoomCtrl::Search(const SZoomFrame& f) {
    if (!f.hasFighter || f.zoomLock || !f.canZoom || !f.attacking) return 0;

    const SZoomFrame::Fighter& near = f.fighter;
    const SZoomFrame::Gimmick& gim = f.gimmick;
    m_NearestFighter = near.player;
    m_NearestMoving = near.moving;
    m_HideGimmickId = near.player < 3 ? near.hideId : -1;
    const float fighterDistance = near.player < 3 ? near.distance : SZoomFrame::kFar;
    const xgVec3 fighterPoint = near.player < 3 ? near.point : xgVec3{0, -10000.0f, -10000.0f, 1};
    const bool hasGimmick = gim.id != -1;

    // A cover the fighter left open is the better target; else the nearer.
    bool chooseGimmick = false;
    // Say the fighter is 80 pixels from the gun and its own cover 50: out of hiding, the cover is
    // chosen; in hiding, both tests fail and the fighter is chosen.
    if (hasGimmick && near.player < 3 && gim.id == m_HideGimmickId && !near.hiding && gim.distance < fighterDistance)
        chooseGimmick = true;
    else if (fighterDistance >= gim.distance && hasGimmick && gim.id != m_HideGimmickId)
        chooseGimmick = true;

    int32_t choice = 0;
    float distance = 0.0f;
    xgVec3 point;
    if (chooseGimmick) {
        choice = kTargetGimmick;
        distance = gim.distance;
        point = gim.position;
        m_ObjectWord = gim.objectWord;
        m_ZoomGimmickId = gim.id;
    } else {
        choice = near.player < 3 ? 1 + near.player : 0;
        // The smaller distance counts even though the fighter was chosen, so a hiding fighter 150
        // pixels off is still reached through its cover at 30.
        distance = std::fmin(fighterDistance, gim.distance);
        point = fighterPoint;
        m_ObjectWord = 1;
        m_ZoomGimmickId = -1;
    }
    m_RangeClass = CtrlGenerateGetDistanceClass(&f.ownPoint, &point);
    m_TargetPosition = point;

    const float delay = m_Delays[m_RangeClass];
    // Firing during a countdown that has begun returns 0, and Update's Reset reloads the delay. A
    // held trigger thus swings a delay of 20 between 20 and 19. Once engaged the countdown is 0
    // and firing no longer matters.
    if (m_Countdown > 0.0f && m_Countdown < delay && (f.gun.trigger || f.gun.triggerHeld)) return 0;
    if (f.bullets <= 0 || !f.gun.onScreen) return 0;
    const bool fighterChosen = choice >= 1 && choice <= 3;
    if (fighterChosen && (near.moving || near.slideEdge) && !near.knockedBack && f.workPhase == 3) return 2;
    if (!f.canZoom) return 0;
    // Class 0 allows 100 pixels, class 1 allows 50 and class 2 about 33. An engaged zoom skips
    // this limit.
    if (!m_Engaged && distance >= 100.0f / float(m_RangeClass + 1)) return 0;
    // Until the zoom engages, the lock point and the target follow the gun; afterwards the one
    // change of target made here is from a gimmick to a fighter.
    if (!m_Engaged) {
        m_LockX = f.gun.x;
        m_LockY = f.gun.y;
        m_Target = choice;
    } else if (m_Target == kTargetGimmick && fighterChosen) {
        m_Target = choice;
    }
    return 1;
}

void TZoomCtrl::GatherFrame(SZoomFrame* f) const {
    *f = SZoomFrame{};
    f->step = AppGetFrameDelta() * AppGetTimeScale();
    CZp* zp = CCharaMgr::GetZpByPlayer(m_Player);
    CCameraCtrl* camera = PlayRootGetCameraCtrl(m_Player);
    f->hasFighter = zp != nullptr;
    f->hasCamera = camera != nullptr;
    if (!zp || !camera) return;
    f->workType = camera->GetMainType();
    f->workPhase = camera->GetWorkPhase();
    f->viewTarget = camera->GetTargetPlayer();
    f->zoomLock = camera->IsMotionActive() != 0;
    f->canZoom = zp->IsQuickZoomEnabled() != 0;
    f->attacking = zp->IsAttacking();
    f->knockedBack = zp->IsKnockedBack();
    f->slot = zp->GetSlotNo();
    f->bullets = PlayerStatus::GetBullets(m_Player);
    f->gun = *zp->GetInputRecord();
    zp->GetPointPosition(&f->ownPoint, 0);
    // Search answers 0 under these same conditions, so the projections below would be wasted; the
    // fighter and gimmick stay at none.
    if (f->zoomLock || !f->canZoom || !f->attacking) return;

    XgCamera* view = CCameraCtrl::GetViewCamera(m_Player);
    CZp* nearest = nullptr;
    float best = SZoomFrame::kFar;
    for (int32_t p = 0; p < 3; ++p) {
        if (p == m_Player) continue;
        CZp* other = CCharaMgr::GetZpByPlayer(p);
        if (!other) continue;
        xgVec3 point;
        other->GetPointPosition(&point, 0);
        const float d = ScreenDistance(view, f->gun, point);
        if (d < best) {
            best = d;
            nearest = other;
        }
    }
    if (nearest) {
        SZoomFrame::Fighter& n = f->fighter;
        n.player = nearest->GetPlayerNo();
        xgVec3 p0, p2;
        nearest->GetPointPosition(&p0, 0);
        nearest->GetPointPosition(&p2, 2);
        const float d0 = ScreenDistance(view, f->gun, p0), d2 = ScreenDistance(view, f->gun, p2);
        n.distance = d2 < d0 ? d2 : d0;
        n.point = d2 < d0 ? p2 : p0;
        n.moving = nearest->IsMoving();
        n.slideEdge = nearest->IsSlideEdge();
        n.knockedBack = nearest->IsKnockedBack();
        n.hiding = nearest->IsHiding();
        n.hideId = KeyOf(n.moving ? nearest->FindNearestBase(2) : nearest->GetBase());
        // A fighter that cannot be zoomed on is out of reach.
        if (!nearest->IsQuickZoomEnabled()) n.distance = SZoomFrame::kFar;
    }

    // Gimmicks on the own side's list, and those that cannot be targets, are out.
    SZoomFrame::Gimmick& g = f->gimmick;
    float bestGimmick = kGimmickLimit;
    for (int32_t i = CGimMgr::GetCount() - 1; i >= 0; --i) {
        CGimBase* gimmick = CGimMgr::GetAt(i);
        if (!gimmick) continue;
        int32_t kind = gimmick->GetSlotNo();
        // Kind 0 is given the side opposite the fighter's, 2 for slot 1 and otherwise 1, so the
        // own-side test below does not reject it.
        if (kind == 0) kind = f->slot == 1 ? 2 : 1;
        const int32_t object = gimmick->IsShotTarget();
        if (kind == f->slot || !object) continue;
        const xgVec3* at = gimmick->GetWorldPosition();
        if (!at) continue;
        const float d = ScreenDistance(view, f->gun, *at);
        if (d < bestGimmick) {
            bestGimmick = d;
            g.id = KeyOf(gimmick);
            g.distance = d;
            g.position = *at;
            g.objectWord = object;
        }
    }
}
