// The computer's thinking: the situation and flags of both fighters, the
// condition row of the think table, the offered patterns, the interrupts,
// the aim spread and follow, and the resolvers that expand a data row.
#include "game/fighter/cpu_think.h"

#include <cmath>

#include "game/app_screen.h"
#include "game/fighter/cpu_action.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/zp.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"

namespace {

// Null owner gives null here, so callers can test the fighter alone; most of them fall back to
// number 0 for player, slot or type.
CZp* Me(CZpCtrlCpu* owner) { return owner ? owner->GetOwner() : nullptr; }

}  // namespace

// --- Situation ---------------------------------------------------------------------------

void CCpuThink::BuildSituation() {
    // Refreshes the controller's situation in place. ChooseRow reads it, so it has to be filled
    // first in the frame. Without a fighter of its own, the node reads as player 0 in slot 0.
    SCpuSituation& s = m_Owner->Situation();
    CZp* me = Me(m_Owner);
    CZp* target = m_Owner->GetTargetFighter();
    const int32_t player = me ? me->GetPlayerNo() : 0;
    s.myLife = PlayerStatus::GetLife(player);
    s.otherLife = PlayerStatus::GetLife(player == 0 ? 1 : 0);
    // The division is truncated and then one is added, so a remaining time of 90 gives 2, 59 gives
    // 1 and 0 still gives 1. A kind 3 row therefore needs a value of at least 1 to match at the
    // very end.
    s.secondsLeft = int32_t(GameTimerGetRemaining() / 60.0f) + 1;
    s.liveGimmicks = 0;
    const int32_t slot = me ? me->GetSlotNo() : 0;
    const int32_t n = CGimMgr::GetCount();
    for (int32_t i = 0; i < n; ++i) {
        CGimBase* g = CGimMgr::GetAt(i);
        // Gimmicks of the other slot and those with no hit points left are skipped; empty entries
        // are tolerated.
        if (g && g->GetSlotNo() == slot && g->GetHp() > 0) ++s.liveGimmicks;
    }
    s.stage = GameState::GetByte(SHARED_AREA);
    s.otherType = target ? target->GetCharaType() : 0;
    s.spare = 0;
}

// The array must hold CPU_FLAG_COUNT entries. It is cleared first, so a view without a fighter
// leaves every flag zero and nothing carries over from the frame before. Indexes 6 and 23 are not
// set here and stay zero.
void CCpuThink::BuildFlags(const SCpuFighterView& view, int32_t* flags) {
    for (int32_t i = 0; i < CPU_FLAG_COUNT; ++i) flags[i] = 0;
    CZp* f = view.fighter;
    if (!f) return;
    const int32_t hideId = view.base ? view.base->GetHideId() : 0;
    const bool inCover = (f->IsHiding() || f->IsWaiting()) && view.base;
    flags[CPU_FLAG_AT_BASE] = inCover;
    // The hide id is itself the index: standing at the base with id 3 sets flags 0 and 3. Ids
    // outside 1-5 set only flag 0, which keeps them from overwriting the state flags further up.
    if (inCover && hideId >= 1 && hideId <= 5) flags[hideId] = 1;
    const int32_t state = f->GetActionStateId();
    flags[CPU_FLAG_BASE_ACTION] = f->IsBaseAction();
    // The two move flags exclude each other: moving while attacking sets this one, moving without
    // attacking sets the next.
    flags[CPU_FLAG_MOVE_ATTACK] = f->IsMoving() && f->IsAttacking();
    flags[CPU_FLAG_MOVE] = f->IsMoving() && !f->IsAttacking();
    flags[CPU_FLAG_JUMP_ATTACK] = state == ZP_ST_JUMP_ATTACK;
    flags[CPU_FLAG_JUMP_DEFENSE] = state == ZP_ST_JUMP_DEFENSE;
    flags[CPU_FLAG_ZOOM] = state == ZP_ST_ZOOM;
    flags[CPU_FLAG_QUICK_ZOOM] = f->IsQuickZoom();
    flags[CPU_FLAG_GO_OFF_START] = state == ZP_ST_GO_OFF_START;
    flags[CPU_FLAG_DAMAGED] = f->IsDamaged();
    flags[CPU_FLAG_DOWN] = f->IsDown();
    flags[CPU_FLAG_NO_BULLETS] = view.bullets <= 0;
    // Nearness is judged by distance alone, whether or not the fighter is in cover. Id 3 within 30
    // units sets flag 20. As ids start at 1, index 17 is left to the bullet flag.
    if (view.base && hideId >= 1 && hideId <= 5 && DistanceToCover(f, view.base) < 30.0f)
        flags[CPU_FLAG_NEAR_BASE + hideId] = 1;
}

float CCpuThink::DistanceToCover(CZp* fighter, CGimBase* base) {
    const xgVec3* stand = base ? base->GetStandPoint() : nullptr;
    if (!fighter || !stand) return 1.0e30f;
    xgVec3 p;
    fighter->CalcPosition(&p);
    const float dx = p.x - stand->x, dy = p.y - stand->y, dz = p.z - stand->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t CCpuThink::ChooseRow() const {
    if (!m_Table || !m_Table->rows) return -1;
    const SCpuSituation& s = m_Owner->Situation();
    // Rows beyond the limit are ignored, whatever count the table gives.
    const int32_t rows = m_Table->rowCount < CPU_MAX_COND_ROWS ? m_Table->rowCount : CPU_MAX_COND_ROWS;
    int32_t best = -1, bestPriority = -1;
    for (int32_t i = 0; i < rows; ++i) {
        const SThinkCondRow& r = m_Table->rows[i];
        bool match = false;
        switch (r.kind) {
            case 0:
                match = true;
                break;
            case 1:
                match = s.myLife <= r.value;
                break;
            case 2:
                match = s.otherLife <= r.value;
                break;
            case 3:
                match = s.secondsLeft <= r.value;
                break;
            case 4:
                match = s.liveGimmicks <= r.value;
                break;
            case 5:
                match = s.stage == r.value;
                break;
            case 6:
                match = s.otherType == r.value;
                break;
            default:
                break;
        }
        // The strict comparison keeps the earlier row on a tie: matching rows with priorities 2,
        // 5, 5 choose index 1. A row with a negative priority is never chosen, even when its
        // condition holds.
        if (match && r.priority >= 0 && r.priority > bestPriority) {
            best = i;
            bestPriority = r.priority;
        }
    }
    return best;
}

void CCpuThink::UpdateSituation() {
    BuildSituation();
    BuildFlags(m_Owner->MyView(), m_Owner->Flags(0));
    BuildFlags(m_Owner->TargetView(), m_Owner->Flags(1));
    // Without a table the situation and flags are still refreshed, but the chosen row, its index
    // and the changed mark keep their last values.
    if (!m_Table) return;
    m_ChosenIndex = ChooseRow();
    const SThinkCondRow* row = m_ChosenIndex >= 0 ? &m_Table->rows[m_ChosenIndex] : nullptr;
    // Rows are compared by address before the new one is stored. The first row ever chosen counts
    // as a change, and so does going from a row to none.
    m_RowChanged = row != m_Chosen;
    m_Chosen = row;
}

// --- Patterns ------------------------------------------------------------------------------

void CCpuThink::AddPattern(const SThinkPatternRef& ref, int32_t level) {
    SThinkWork& w = m_Owner->Work();
    // Once the list is full, further patterns are dropped silently, so earlier offers win the
    // space.
    if (w.count < 0 || w.count >= CPU_MAX_CANDIDATES) return;
    SThinkCandidate& c = w.candidates[w.count];
    int32_t n = ref.rows ? ref.rowCount : 0;
    if (n < 0) n = 0;
    if (n > CPU_MAX_PATTERN_ROWS) n = CPU_MAX_PATTERN_ROWS;
    // The rows are copied into the candidate, cut to its capacity; a null row pointer gives a
    // candidate with no rows.
    for (int32_t i = 0; i < n; ++i) c.rows[i] = ref.rows[i];
    c.rowCount = n;
    // The level must already be within 0-15, as it indexes the scores directly. A table score of 7
    // becomes 700.
    c.score = int32_t(ref.scores[level]) * 100;
    ++w.count;
}

void CCpuThink::AddPatterns() {
    if (!m_Chosen || !m_Chosen->refs) return;
    const int32_t level = CpuClampLevel(GameLevelGet());
    CZp* me = Me(m_Owner);
    // Flags(0) is always this node's fighter and Flags(1) its target, while the tables speak of
    // player 0 and the other. The sets are swapped when this fighter is not player 0, so one table
    // serves both sides.
    const bool iAmPlayer0 = me && me->GetPlayerNo() == 0;
    // Flag condition 1 reads player 0's fighter, 2 the other one.
    const int32_t* player0 = m_Owner->Flags(iAmPlayer0 ? 0 : 1);
    const int32_t* other = m_Owner->Flags(iAmPlayer0 ? 1 : 0);
    const int32_t refs = m_Chosen->refCount < CPU_MAX_REFS ? m_Chosen->refCount : CPU_MAX_REFS;
    for (int32_t i = 0; i < refs; ++i) {
        const SThinkPatternRef& ref = m_Chosen->refs[i];
        // Checked before the flag is read; a conditional reference with an index out of range is
        // not offered. Flag condition 0 ignores the index.
        const bool inRange = ref.flagIndex >= 0 && ref.flagIndex < CPU_FLAG_COUNT;
        bool add = false;
        if (ref.flagCond == 0) add = true;
        if (ref.flagCond == 1) add = inRange && player0[ref.flagIndex];
        if (ref.flagCond == 2) add = inRange && other[ref.flagIndex];
        if (add) AddPattern(ref, level);
    }
}

void CCpuThink::AddInterrupt(int32_t action, int32_t side) {
    SThinkWork& w = m_Owner->Work();
    if (w.count < 0 || w.count >= CPU_MAX_CANDIDATES) return;
    SThinkCandidate& c = w.candidates[w.count++];
    // Only action and side carry meaning here; the remaining fields are zero. The fixed score
    // equals that of a table score of 1000.
    c.rows[0] = SThinkPatternRow{action, side, 0, 0, 0, 0, 0};
    c.rowCount = 1;
    c.score = 100000;
}

void CCpuThink::AddInterruptPatterns() {
    CZp* me = Me(m_Owner);
    if (!me) return;
    // The three checks are independent, so a fighter in several of these states gets several
    // candidates.
    if (me->IsDown()) AddInterrupt(CPU_ACT_STANDUP, 0);
    if (me->IsVanishing()) AddInterrupt(CPU_ACT_RECOVER, xgRand(2) != 0 ? 1 : 0);
    if (me->IsDamaged()) AddInterrupt(CPU_ACT_RECOVER, 2);
}

int32_t CCpuThink::CheckInterrupt() {
    // Once armed, the fighter's state is not looked at again: the countdown runs on and fires even
    // if the fighter has left the state by then.
    if (!m_Pending) {
        CZp* me = Me(m_Owner);
        const bool arm = me && (me->IsDown() || me->IsVanishing() || me->GetActionStateId() == ZP_ST_GO_OFF_SMALL ||
                                (ArmsOnDamage() && me->IsDamaged()));
        if (!arm) return 0;
        m_Pending = 1;
        m_Wait = GetInterruptWait();
    }
    // The old value is tested, so a wait of 2 fires on the third call, counting the arming one,
    // and a wait of 0 fires in the call that arms it. Clearing the pending mark lets the next call
    // arm again.
    const int32_t before = m_Wait--;
    if (before > 0) return 0;
    m_Pending = 0;
    return 1;
}

int32_t CCpuThink::GetInterruptWait() const {
    int32_t min = 0, max = 0;
    CpuInterruptWaitRange(GameLevelGet(), &min, &max);
    // With an empty or reversed range the minimum is used; a negative difference would otherwise
    // turn into a huge unsigned bound.
    return max > min ? min + xgRand(uint32_t(max - min)) : min;
}

// --- Aim -------------------------------------------------------------------------------------

void CCpuThink::GetAimSpread(int32_t* x, int32_t* y) const {
    CZp* me = Me(m_Owner);
    const int32_t versus = GameState::GetByte(SHARED_PLAY_KIND) == 1;
    int32_t d = CpuAimSpread(me ? me->GetCharaType() : 0, GameLevelGet(), versus);
    if (AppGetScreenMode() == 1) d /= 2;
    // Halving can bring a width of 1 down to 0, so at least 1 is kept for the draw. Half the width
    // is then subtracted to centre the offset: a width of 20 shifts the draw by -10.
    if (d < 1) d = 1;
    *x = xgRand(uint32_t(d)) - d / 2;
    *y = xgRand(uint32_t(d)) - d / 2;
}

float CCpuThink::GetAimFollow() const { return CpuAimFollow(GameLevelGet()); }

// --- Row expansion ---------------------------------------------------------------------------

int32_t CCpuThink::ResolveSide(int32_t code, int32_t action) const {
    const SCpuFighterView& me = m_Owner->MyView();
    if (code == 0) return 0;
    if (code == 1) return 1;
    if (code == 2) {
        const bool move = action == 3 || action == 4 || action == 5 || action == 9 || action == 10;
        // For these actions a missing neighbour decides the side instead of chance: no next gives
        // 1, no previous gives 0. With neither, the first test wins and gives 1.
        if (move) {
            if (!me.next) return 1;
            if (!me.previous) return 0;
        }
        return xgRand(2) != 0 ? 1 : 0;
    }
    // A base id: toward it, or 2 when standing there.
    const uint32_t t = uint32_t(code - 3);
    // No base counts as id 0. Code 5 stands for id 2: from id 1 the result is 0, from id 3 it is
    // 1, and at id 2 it is 2.
    const uint32_t b = uint32_t(me.base ? me.base->GetHideId() : 0);
    return b < t ? 0 : (b > t ? 1 : 2);
}

int32_t CCpuThink::ResolveAimPoint(int32_t code) {
    switch (code) {
        case 0:
            return 1 + xgRand(14);
        case 1:
            return 2;
        case 3:
            return xgRand(2) != 0 ? 4 : 3;
        case 4:
            return xgRand(2) != 0 ? 8 : 7;
        // Code 2 and all codes from 5 up share this fixed point.
        default:
            return 11;
    }
}

int32_t CCpuThink::ResolveGimmick(int32_t code) const {
    // Codes outside 6-14 give 0, whereas a code within the range that finds no gimmick gives -1.
    if (code < 6 || code > 14) return 0;
    CZp* target = m_Owner->GetTargetFighter();
    const int32_t slot = target ? target->GetSlotNo() : 0;
    CGimBase* g = nullptr;
    if (code == 6) {
        // An empty list has no member to draw: no gimmick.
        const int32_t n = CGimMgr::GetListCount(slot);
        if (n > 0) g = CGimMgr::GetListItem(slot, xgRand(uint32_t(n)));
    } else if (code <= 8) {
        // Codes 7 and 8 both take the cover the target hides behind, which may be null.
        g = m_Owner->TargetView().cover;
    } else {
        // Codes 9-14 become 1-6 for the search in the target's slot.
        g = CGimMgr::FindInList(slot, code - 8);
    }
    return GimmickIndexOf(g);
}

void CCpuThink::ResolveAimOffset(int32_t code, float out[3]) {
    // All three are zeroed first, so codes other than 5 and 8 mean no offset and the caller's old
    // values never remain.
    out[0] = out[1] = out[2] = 0.0f;
    if (code == 5) out[0] = 10.0f, out[1] = 3.0f;
    if (code == 8) out[1] = 35.0f;
}

int32_t CCpuThink::GimmickIndexOf(const CGimBase* gimmick) {
    if (!gimmick) return -1;
    const int32_t n = CGimMgr::GetCount();
    for (int32_t i = 0; i < n; ++i) {
        if (CGimMgr::GetAt(i) == gimmick) return i;
    }
    return -1;
}
