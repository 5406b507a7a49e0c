// Check and loop handlers of the states at a base: waiting in cover,
// leaning out, shooting, ducking back, a hit in cover, the table hide, the
// zoom and the kibaku sequence. The checks decide what comes next and ask
// for it by action; the loops end the state when its motion has played.
#include <algorithm>
#include <cmath>

#include "game/fighter/zp.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_hide_base.h"
#include "game/util/game_math.h"

namespace {

// Beyond this from its stand point a fighter runs back before it hides.
constexpr float kReturnDistance = 30.0f;
// The code a fighter operates its base's linked gimmick with in the kibaku.
constexpr int32_t kKibakuOperate = 2;
// A move-target request moves the fighter from this far on, and runs it
// (rather than sliding into cover) beyond the second distance.
constexpr float kMoveTargetNear = 5.0f;
constexpr float kMoveTargetFar = 10.0f;
// Past this share of the hide motion the fighter stays down.
constexpr float kHideCommitted = 0.8f;
// The table hide turns at least this fast (angle units per frame).
constexpr int32_t kTableTurnMinimum = 10;
// The hide type a tipped table becomes.
constexpr int32_t kTippedTable = 1;
constexpr int32_t kTableType = 18;

constexpr int32_t kActionMoveCurrent = 1;
constexpr int32_t kActionMoveHide = 6;
constexpr int32_t kActionBaseAppear = 8;
constexpr int32_t kActionBaseHide = 10;
constexpr int32_t kActionQueueBaseAppear = 11;
constexpr int32_t kActionHideTable = 15;
constexpr int32_t kActionCounterAttack = 26;
constexpr int32_t kActionCounterDefense = 27;
constexpr int32_t kActionKibakuStart = 77;

int32_t HideTypeOf(CGimBase* base) { return base ? base->GetHideType() : -1; }

// The signed 16-bit difference a - b.
int32_t SignedAngle(int32_t a, int32_t b) { return int32_t(int16_t(uint16_t((a - b) & 0xFFFF))); }

}  // namespace

int32_t CZp::GetBaseReloadMode() {
    CGimBase* nearest = FindNearestBase(2);
    return nearest && CGimHideBase::IsHideGroupB(nearest) ? 1 : 0;
}

int32_t CZp::CheckReturnToCover() {
    if (m_Aiming) return 0;
    xgVec3 at;
    CalcPosition(&at);
    // Without a base there is no stand point to run back to: hide in place.
    CGimBase* base = GetBase();
    const xgVec3 stand = GetBaseStandWorld();
    if (base && DistanceXZ(&at, &stand) > kReturnDistance)
        RequestAction(kActionMoveCurrent);
    else
        RequestAction(HideTypeOf(base) == kTableType ? kActionHideTable : kActionBaseHide);
    return 1;
}

void CZp::CheckBaseWait() {
    if (CheckBaseChange()) return;
    if (GetAmmo() < GetMagazineSize()) RequestReload(GetBaseReloadMode());
    // A stand point is only worth moving to while its base is there.
    if (m_MoveTargetRequest && GetBase()) {
        xgVec3 at;
        CalcPosition(&at);
        const xgVec3 stand = GetBaseStandWorld();
        const float d = DistanceXZ(&stand, &at);
        if (d >= kMoveTargetNear) {
            RequestAction(d > kMoveTargetFar ? kActionMoveCurrent : kActionMoveHide);
            return;
        }
    }
    if (!CanAttack()) {
        if (m_Input.special2) RequestAction(kActionKibakuStart);
        return;
    }
    m_CoverSide = ChooseCoverSide();
    RequestReloadWait();
    RequestAction(kActionBaseAppear);
}

void CZp::LoopBaseWait() {
    // A hit may have moved the fighter: its stand point is found again.
    if (m_RefreshBase) SetBase(m_CurrentBaseId);
}

void CZp::CheckBaseAppear() {
    if (CheckBaseChange()) return;
    CheckReturnToCover();
}

void CZp::LoopBaseAppear() {
    // At a base of type 0 the lean-out ends with its path.
    if (HideTypeOf(GetBase()) == 0 && m_Mover.IsPathDone()) {
        m_ActionMachine.Advance();
        return;
    }
    AdvanceAtMotionEnd();
}

void CZp::CheckBaseHide() {
    if (CheckBaseChange()) return;
    if (m_Model.GetFrameRate(0) >= kHideCommitted || m_StateFlag) {
        if (GetAmmo() < GetMagazineSize()) RequestReload(GetBaseReloadMode());
        return;
    }
    if (!CanAttack()) return;
    const int32_t a = m_AimRegion;
    if (a != 2 && a == GetOppositeSide(m_CoverSide)) {
        // The hide plays on; the fighter then leans out on the other side.
        m_CoverSide = a;
        m_StateFlag = 1;
        RequestAction(kActionQueueBaseAppear);
        return;
    }
    RequestAction(kActionBaseAppear);
}

void CZp::LoopBaseHide() {
    CGimBase* base = GetBase();
    if (base && CGimHideBase::IsHideGroupH(base)) {
        AdvanceAtMotionEnd();
        return;
    }
    if (m_Model.IsMotionEnd(0) || m_Mover.IsPathDone()) m_ActionMachine.Advance();
}

void CZp::CheckBaseDamage() {
    if (CheckReturnToCover()) return;
    const int32_t p = m_PedalPressed;
    if (p == 2) return;
    m_CoverSide = p;
    if (!GetNeighbourBase(GetBase(), p, 1)) m_CoverSide = GetOppositeSide(p);
    RequestAction(m_Aiming == 1 ? kActionCounterAttack : kActionCounterDefense);
}

void CZp::CheckZoom() {
    if (CheckBaseChange()) return;
    if (!m_Aiming) RequestAction(kActionBaseHide);
}

void CZp::LoopZoom() {
    if (m_ZoomHeld) m_ActionMachine.Advance();
}

void CZp::CheckHideTable() {
    if (CheckBaseChange()) return;
    if (!CanAttack()) return;
    SideFromBase();
    RequestAction(kActionBaseAppear);
}

void CZp::LoopHideTable() {
    const float tipFrame = GetHideTableMotion()->length;
    const float frame = m_Model.GetFrame(0);
    if (!m_StateFlag && frame > tipFrame) {
        m_StateFlag = 1;
        // The table tips over: later hides at this base are ordinary ones.
        if (CGimBase* base = GetBase()) base->SetHideType(kTippedTable);
        m_Mover.TurnToYawShortest(m_BaseYaw, 5, 0);
        // Spread the turn over the frames left, at least one so that a tip
        // on the motion's last frame still turns.
        const float left = std::max(m_Model.GetLength(0) - frame, 1.0f);
        const float diff = float(SignedAngle(m_Mover.GetYaw(), m_BaseYaw));
        m_Mover.SetTurnSpeed(int32_t(std::fabs(diff / left)) + kTableTurnMinimum);
    }
    AdvanceAtMotionEnd();
}

void CZp::CheckKibaku() { CheckBaseChange(); }

void CZp::CheckKibakuLoop() {
    if (CheckBaseChange()) return;
    if (!m_Input.trigger) return;
    if (CGimBase* base = GetBase())
        if (CGimBase* linked = base->GetLinkedGimmick()) linked->Operate(kKibakuOperate, GetPlayerNo());
}

void CZp::LoopKibakuLoop() {
    if (!m_Input.special2Held) m_ActionMachine.Advance();
}
