// The computer controller: set-up on the first frame, the fighter views,
// the per-frame thinking loop with its high and low action steps, the aim
// and fire, the think nodes and tables, and the debug page.
#include "game/camera/camera_ctrl.h"
#include "game/fighter/cpu_ctrl.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/ko_print.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/ctrl_generate.h"
#include "game/net/net_link_data.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_math.h"

// Points at the controller constructed last. With two controllers alive the newer one wins, and
// destroying the older leaves the pointer alone.
CZpCtrlCpu* CZpCtrlCpu::s_Current = nullptr;
int32_t CZpCtrlCpu::s_DebugPage = 0;

namespace {

using Generator = int32_t (CZpCtrlCpu::*)();
// Indexed by m_CurrentAct, so the order is fixed: the A_ ids in cpu_tables.cpp and kHighNames use
// the same numbering. For example A_JUMP_ATTACK is 10 and entry 10 is ActJumpAttack. Entry 0 is
// null, and RunHighAction must keep rejecting 0 before it calls through the table.
const Generator kGenerators[CPU_HIGH_ACTION_COUNT] = {
    nullptr,
    &CZpCtrlCpu::ActWait,
    &CZpCtrlCpu::ActAppear,
    &CZpCtrlCpu::ActMoveDefense,
    &CZpCtrlCpu::ActMoveAttackShotEnemy,
    &CZpCtrlCpu::ActMoveAttackShotGimmick,
    &CZpCtrlCpu::ActShotEnemy,
    &CZpCtrlCpu::ActShotGimmick,
    &CZpCtrlCpu::ActBreakGimmick,
    &CZpCtrlCpu::ActJumpDefense,
    &CZpCtrlCpu::ActJumpAttack,
    &CZpCtrlCpu::ActNormalZoom,
    &CZpCtrlCpu::ActQuickZoom,
    &CZpCtrlCpu::ActStandup,
    &CZpCtrlCpu::ActRecover,
    &CZpCtrlCpu::ActShotBeam,
    &CZpCtrlCpu::ActFinish,
};

using Executor = int32_t (CZpCtrlCpu::*)();
// Indexed by the id of the low action at work, in the same order as kLowNames. RunLowAction checks
// the range but not for null, so a new id needs an executor here as well as a name there.
const Executor kExecutors[CPU_LOW_ACTION_COUNT] = {
    &CZpCtrlCpu::ExecWait,        &CZpCtrlCpu::ExecShotEnemy,  &CZpCtrlCpu::ExecShotGimmick,
    &CZpCtrlCpu::ExecJumpDefense, &CZpCtrlCpu::ExecJumpAttack, &CZpCtrlCpu::ExecNormalZoom,
    &CZpCtrlCpu::ExecQuickZoom,   &CZpCtrlCpu::ExecRawInput,   &CZpCtrlCpu::ExecMoveStart,
    &CZpCtrlCpu::ExecMoveEnd,     &CZpCtrlCpu::ExecStateEnd,   &CZpCtrlCpu::ExecStateWait,
};

// Cover gimmick types a hide position can stand behind.
bool IsCoverType(int32_t type) { return type == 1 || type == 2 || type == 12 || type == 20 || type == 24; }

// A base of this type makes FindCoverGimmick search for the real cover. The type is not in
// IsCoverType, so the search cannot return another hide position.
constexpr int32_t kHidePositionType = 19;

}  // namespace

// The debug page flag is shared by all controllers, so constructing one switches the page off for
// the others too. The queue and the think node do not exist until InitAi runs.
CZpCtrlCpu::CZpCtrlCpu(CZp* owner, const SZpCpuParam& param) : CZpCtrl(owner), m_ThinkParam(param) {
    s_DebugPage = 0;
    s_Current = this;
}

// Owns the queue and the nodes. m_Node merely points into m_Nodes and must not be deleted on its
// own.
CZpCtrlCpu::~CZpCtrlCpu() {
    delete m_Queue;
    for (CCpuThink*& node : m_Nodes) {
        // Stops at the first empty slot, so nodes have to fill the array from 0 without gaps; one
        // placed behind a gap would leak.
        if (!node) break;
        delete node;
        node = nullptr;
    }
    // A newer controller may have taken the pointer over since; clearing it without the test would
    // lose that one.
    if (s_Current == this) s_Current = nullptr;
}

// --- Set-up and frame ------------------------------------------------------------------

void CZpCtrlCpu::ReadInput() {
    // The flag is set even if an allocation in InitAi failed, so set-up is not retried on the next
    // frame. The later steps cope with a null queue or node instead.
    if (!m_Initialised) {
        InitAi();
        m_Initialised = 1;
        return;
    }
    // A lost fighter stops thinking; until then it thinks in every state.
    // Thinking only while the fighter is active (CZp::IsActive: attribute
    // bit 8, 0x100, outside a move's approach; "ready for a new action", not
    // the aiming posture of bit 12) would never think in "CZp::BaseStart" and
    // "CZp::BaseWait" (0x821), which lack the bit; only this controller's
    // own input takes the fighter out of cover (its record is cleared every
    // frame), so the computer would stay in cover for good, and the low
    // actions that wait for "CZp::BaseWait" need it to think there too.
    if (!m_Owner || m_Owner->IsLost()) return;
    // The views must be fresh before Think, because ApplyActFlags reads the base and its
    // neighbours from them in the same frame.
    UpdateViews();
    Think();
    // Comes after Think so that the link block receives the finished record. The set-up frame and
    // the frames of a lost fighter return earlier and publish nothing.
    if (m_Owner->GetPlayerNo() == 1) CNetLinkData::WriteRemoteInput(&m_Input, 1);
}

// Can run again on a live controller: the queue is replaced and the counters and views are reset,
// but an existing node 0 is kept with its table. m_Ready is set last and is what lets DrawDebug
// print.
void CZpCtrlCpu::InitAi() {
    std::memset(&m_Low, 0, sizeof m_Low);
    m_Row.action = 0;
    delete m_Queue;
    m_Queue = new (std::nothrow) CCpuActionQueue;
    if (m_Queue && !m_Queue->IsAllocated()) {
        // A queue object can exist and still report that it is not allocated. Dropping it here
        // means one null test of m_Queue covers both kinds of failure in the rest of the class.
        delete m_Queue;
        m_Queue = nullptr;
    }
    if (!m_Queue) KoPrintWarning("CZpCtrlCpu: no memory for the action queue; the computer fighter stays idle\n");
    m_ActionUid = m_FinishUid = m_ActMode = 0;
    m_ActFlag = 0;
    m_Repeat = m_Abort = m_LowActive = m_CurrentAct = m_ActExec = m_Idle = 0;
    m_Work.count = 0;
    for (SThinkCandidate& c : m_Work.candidates) c.rowCount = c.score = 0;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    // AimAndFire blends from the last aim, so the first shot needs a sensible start; the screen
    // centre provides it.
    SetAim(width / 2, height / 2);
    m_OwnCoverBlock = 0;
    const int32_t p = m_Owner ? m_Owner->GetPlayerNo() : 0;
    m_MyView = SCpuFighterView{};
    m_TargetView = SCpuFighterView{};
    m_MyView.fighter = CCharaMgr::GetZpByPlayer(p);
    // Player 0 is set against player 1, and any other number against player 0. The pointers are
    // looked up here and FillView carries them over, so both fighters should exist by now.
    m_TargetView.fighter = CCharaMgr::GetZpByPlayer(p == 0 ? 1 : 0);
    m_TargetFighter = m_TargetView.fighter;
    m_ViewCamera = CCameraCtrl::GetViewCameraOrMain(p);
    m_ViewScreen = 0;
    if (!m_Nodes[0]) m_Nodes[0] = CreateThinkNode(m_ThinkParam);
    m_Node = m_Nodes[0];
    m_NodeIndex = 0;
    m_Ready = 1;
}

// Rebuilds a view from nothing but its fighter pointer. coverHp tells the cases apart: -1 for a
// fighter without a cover, 0 without a fighter, otherwise the cover's own value.
static void FillView(SCpuFighterView* v) {
    CZp* f = v->fighter;
    *v = SCpuFighterView{};
    // The reset above wiped the pointer too; without this line the view would lose its fighter
    // after one frame.
    v->fighter = f;
    v->coverHp = -1;
    if (!f) {
        v->coverHp = 0;
        return;
    }
    v->cover = CZpCtrlCpu::FindCoverGimmick(f);
    v->base = f->GetBase();
    v->next = CZp::GetNeighbourBase(v->base, 0, 1);
    v->previous = CZp::GetNeighbourBase(v->base, 1, 1);
    if (v->cover) v->coverHp = v->cover->GetHp();
    v->life = PlayerStatus::GetLife(f->GetPlayerNo());
    v->bullets = PlayerStatus::GetBullets(f->GetPlayerNo());
}

void CZpCtrlCpu::UpdateViews() {
    FillView(&m_MyView);
    FillView(&m_TargetView);
}

// Returns the base itself unless it is a hide position. For a hide position it takes the first
// cover gimmick in list order that is near the stand point, not the nearest one, and falls back to
// the base when none fits. The result is null just when the fighter or its base is missing.
CGimBase* CZpCtrlCpu::FindCoverGimmick(CZp* fighter) {
    CGimBase* base = fighter ? fighter->GetBase() : nullptr;
    if (!base || base->GetTypeId() != kHidePositionType) return base;
    const xgVec3* stand = base->GetStandPoint();
    if (!stand) return base;
    const int32_t n = CGimMgr::GetCount();
    for (int32_t i = 0; i < n; ++i) {
        CGimBase* g = CGimMgr::GetAt(i);
        if (!g || !IsCoverType(g->GetTypeId())) continue;
        const xgVec3* h = g->GetHidePoint();
        if (!h) continue;
        const float dx = h->x - stand->x, dy = h->y - stand->y, dz = h->z - stand->z;
        // Compares squared distances to avoid a root: 900 is 30 units squared. An offset of (20,
        // 0, 20) gives 800 and is accepted; (30, 0, 0) gives exactly 900 and is not.
        if (dx * dx + dy * dy + dz * dz < 900.0f) return g;
    }
    return base;
}

void CZpCtrlCpu::Think() {
    // 1. The default candidate: one row of nothing, score 1.
    for (SThinkCandidate& c : m_Work.candidates) c.rowCount = c.score = 0;
    // Gives the draw something to pick even when the node adds no pattern.
    m_Work.candidates[0].rows[0] = SThinkPatternRow{};
    m_Work.candidates[0].rowCount = 1;
    m_Work.candidates[0].score = 1;
    // Without a node nothing below runs, so the input record stays as it came in.
    if (!m_Node) return;
    // 2. Situation; a new condition row drops what was being played.
    m_Node->UpdateSituation();
    m_ChosenIndex = m_Node->GetChosenIndex();
    // The reset also sets m_ActExec to 0, which opens the last branch below. The action list is
    // not cleared here, so unread rows of the old pattern are still taken before a new one is
    // drawn.
    if (m_Node->IsRowChanged()) ResetActions();
    // 3-5. Interrupts, the running action, the list, or new patterns.
    bool select = false, take = false;
    if (m_Node->CheckInterrupt()) {
        // An interrupt drops the list as well as the running action, so its own patterns are drawn
        // and started in this same frame.
        ResetActions();
        m_ActionList.Clear();
        m_Node->AddInterruptPatterns();
        select = true;
    } else if (m_Node->IsInterruptPending()) {
        // While an interrupt is pending, standing up and recovering may finish; anything else is
        // cut off. This branch asks the node for no patterns, which leaves the default candidate
        // to the draw.
        if (m_CurrentAct != CPU_ACT_STANDUP && m_CurrentAct != CPU_ACT_RECOVER) {
            ResetActions();
            m_ActionList.Clear();
            select = true;
        }
    } else if (m_ActExec != 1) {
        // Reached when the current row has ended. A pattern is played to its last row before the
        // node is asked for new ones.
        if (m_ActionList.HasUnread()) {
            take = true;
        } else {
            m_ActionList.Clear();
            m_Node->AddPatterns();
            select = true;
        }
    }
    // 6. Draw a pattern and expand it.
    if (select) {
        const int32_t i = SelectThinkPattern();
        const SThinkCandidate& c = m_Work.candidates[i];
        LoadPattern(&m_ActionList, c.rows, c.rowCount, m_Node);
        take = true;
    }
    // 7. The next row.
    if (take) {
        // Restarts the generator from its first step and replaces the -1 that ResetActions leaves
        // in the mode.
        m_ActMode = 0;
        m_Repeat = 0;
        m_Row = m_ActionList.GetRow();
        ++m_ActionList.readIndex;
        m_CurrentAct = m_Row.action;
    }
    // 8-10. High action, then the low action at the queue's head.
    RunHighAction();
    // Running after the high action lets a low action pushed this frame start at once if none is
    // active.
    RunLowAction();
    // 11-13. Walking on, busy, or idle.
    if (m_ActExec == 1) {
        // Applied after the low action, so the held pedal is added to whatever the executor wrote.
        ApplyActFlags();
        m_Idle = 0;
    } else if (m_LowActive) {
        m_Idle = 0;
    } else {
        // The last input is held for one idle frame.
        if (m_Idle == 0) m_Input = m_PreviousInput;
        // From the second idle frame on, the count is above 0 and this step no longer writes the
        // record. A busy frame sets the count back to 0, so the next idle stretch holds its input
        // again.
        ++m_Idle;
    }
}

void CZpCtrlCpu::RunHighAction() {
    // Action 0 or an id out of range leaves m_ActExec as it was. After a reset that is 0, so Think
    // looks for another row on the next frame.
    if (m_CurrentAct > 0 && m_CurrentAct < CPU_HIGH_ACTION_COUNT) m_ActExec = (this->*kGenerators[m_CurrentAct])();
}

// Keeps m_LowActive in step with the result; m_Low is meaningful only while that flag is 1.
bool CZpCtrlCpu::PopLow() {
    if (m_Queue && m_Queue->Pop(&m_Low)) {
        m_LowActive = 1;
        return true;
    }
    m_LowActive = 0;
    return false;
}

// Runs one step of the active low action. When it ends, the next one is popped right away but
// executes on the following frame, so each low action gets at least one frame of its own.
void CZpCtrlCpu::RunLowAction() {
    if (!m_LowActive) PopLow();
    if (!m_LowActive) return;
    ApplyFlagsBefore(m_Low.flags);
    const int32_t id = m_Low.id;
    // An unknown id counts as finished and is popped; otherwise it would block the queue.
    const int32_t running = id >= 0 && id < CPU_LOW_ACTION_COUNT ? (this->*kExecutors[id])() : 0;
    if (!running) {
        ++m_FinishUid;
        PopLow();
    }
    // If the action above has just ended, these are already the flags of its successor.
    if (m_LowActive) ApplyFlagsAfter(m_Low.flags);
}

// Runs before the executor, which may overwrite the position set here. The edges win over the
// target aim, and left wins over right: keep-aim with left edge gives x 0, the previous y and
// onScreen 1.
void CZpCtrlCpu::ApplyFlagsBefore(uint32_t flags) {
    m_OwnCoverBlock = 0;
    if (flags & CPU_IN_KEEP_AIM) {
        m_Input.x = m_PreviousInput.x;
        m_Input.y = m_PreviousInput.y;
        m_Input.onScreen = 1;
    }
    if (flags & CPU_IN_SPECIAL_HELD) m_Input.special2Held = 1;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    if (flags & CPU_IN_LEFT_EDGE) {
        m_Input.x = 0;
    } else if (flags & CPU_IN_RIGHT_EDGE) {
        m_Input.x = int16_t(width);
    } else if (flags & CPU_IN_AIM_TARGET) {
        float p[3];
        TargetPoint(7, p);
        int32_t x = 0, y = 0;
        // When the projection fails, the position already in the record stays. The shift by 32 is
        // held at 0 or above: a projected y of -50 becomes -18 and is written as 0.
        if (Project(p, &x, &y)) {
            m_Input.x = int16_t(x);
            m_Input.y = int16_t(y + 32 > 0 ? y + 32 : 0);
        }
    }
}

// Has to follow the executor, because it extends a trigger written this frame. It does not start a
// shot by itself.
void CZpCtrlCpu::ApplyFlagsAfter(uint32_t flags) {
    if ((flags & CPU_IN_HOLD_TRIGGER) && (m_Input.trigger || m_Input.triggerHeld)) m_Input.triggerHeld = 1;
}

// Holds a side pedal until the fighter's hide id equals the row's target base. Side 0 needs a next
// base and side 1 a previous one, so the pedal is released at either end of the row.
void CZpCtrlCpu::ApplyActFlags() {
    if (!(m_ActFlag & 1u) || m_Row.targetBase == 0) return;
    if (MyHideId() == m_Row.targetBase) return;
    if (m_Row.side == 0 && m_MyView.next) m_Input.pedalRightHeld = 1;
    if (m_Row.side == 1 && m_MyView.previous) m_Input.pedalLeftHeld = 1;
}

// 0 stands for no base. ApplyActFlags rejects a target of 0 first, so a missing base is not
// mistaken for having arrived.
int32_t CZpCtrlCpu::MyHideId() const { return m_MyView.base ? m_MyView.base->GetHideId() : 0; }

// Drops the running action and the queued low actions. The action list stays, so a caller that
// wants the rest of the pattern gone must clear it as well.
void CZpCtrlCpu::ResetActions() {
    m_ActMode = -1;
    m_ActionUid = 0;
    m_FinishUid = 0;
    if (m_Queue) m_Queue->Clear();
    m_CurrentAct = 0;
    m_ActExec = 0;
    m_LowActive = 0;
}

// --- Aim -------------------------------------------------------------------------------

void CZpCtrlCpu::TargetPoint(int32_t n, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!m_TargetFighter) return;
    xgVec3 p{0, 0, 0, 1};
    m_TargetFighter->GetPointPosition(&p, n);
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
}

bool CZpCtrlCpu::Project(const float point[3], int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (!m_ViewCamera) return false;
    return AppProjectToScreen(x, y, m_ViewCamera, point) != 0;
}

void CZpCtrlCpu::ScreenCentre(int32_t* x, int32_t* y) const {
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    *x = width / 2;
    *y = height / 2;
}

// Moves the aim only part of the way to the requested point, so it trails a moving target. With a
// follow of 0.76, a last aim x of 100 and a request of 205 give 155.8 + 24 = 179.8, cut to 179;
// the same request on the next call gives 198.
void CZpCtrlCpu::AimAndFire(int32_t x, int32_t y) {
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    x = std::clamp(x, 0, std::max(width, 0));
    y = std::clamp(y, 0, std::max(height, 0));
    const float f = m_Node ? m_Node->GetAimFollow() : CpuAimFollow(0);
    const int32_t nx = int32_t(float(x) * f + float(m_AimX) * (1.0f - f));
    const int32_t ny = int32_t(float(y) * f + float(m_AimY) * (1.0f - f));
    m_Input.x = int16_t(nx);
    m_Input.y = int16_t(ny);
    m_Input.onScreen = 1;
    m_Input.trigger = 1;
    // No shot at a gimmick of the fighter's own side.
    SCollHit hit;
    CCollShotTarget* target = nullptr;
    // Tests the smoothed point, not the requested one, since that is where the shot would go.
    if (m_Owner && m_Owner->PickAtScreenPointSelf(nx, ny, &hit, &target) && target) {
        const uint32_t key = target->GetKey();
        CGimBase* g = CGimMgr::FindByKey(key);
        // The key may belong to a part, so the gimmick owning that part is tried next.
        if (!g) g = CGimMgr::FindOwnerOfPart(key);
        if (g && g->GetSlotNo() == m_Owner->GetSlotNo()) {
            m_Input.trigger = 0;
            m_OwnCoverBlock = 1;
        }
    }
    // The aim advances even when the trigger was withheld, so it can move off the own cover in
    // later frames.
    SetAim(nx, ny);
}

int32_t CZpCtrlCpu::CameraPhase() const {
    return GetOwner() ? CtrlGenerateGetCameraPhase(GetOwner()->GetPlayerNo()) : 0;
}

// --- Think nodes and tables ----------------------------------------------------------------

CCpuThink* CZpCtrlCpu::CreateThinkNode(const SZpCpuParam& param) {
    // The external node is built without a table, so it returns before the lookup. Each of the
    // three allocations can yield null, which the users of m_Node test for.
    if (param.thinkMode == 1) return new (std::nothrow) CCpuThinkExternal(this);
    const int32_t type = m_Owner ? m_Owner->GetCharaType() : 0;
    const int32_t player = m_Owner ? m_Owner->GetPlayerNo() : 0;
    const SThinkTable* table =
        param.sceneIndex == -1 ? GetThinkPatternSet(type) : GetThinkTable(player, param.sceneIndex);
    if (param.thinkMode == 2) return new (std::nothrow) CCpuThinkScene(this, table);
    return new (std::nothrow) CCpuThinkTable(this, table);
}

int32_t CZpCtrlCpu::SelectThinkNode(int32_t index) {
    // Choosing the current node again returns 0 without a reset, so repeated calls do not
    // interrupt its actions.
    if (index < 0 || index >= 16 || index == m_NodeIndex || !m_Nodes[index]) return 0;
    m_Node = m_Nodes[index];
    m_NodeIndex = index;
    ResetActions();
    return 1;
}

int32_t CZpCtrlCpu::SetThinkTable(const SThinkTable* table) {
    if (!m_Node) return 0;
    m_Node->SetTable(table);
    return 1;
}

// A weighted draw: each score is turned into its share of 100 and subtracted from a random number
// until that falls below 0. Scores 30 and 10 give shares of 75 and 25; a draw of 80 leaves 5, then
// -20, and picks the second. A candidate ranked ninth or lower has no chance.
int32_t CZpCtrlCpu::SelectThinkPattern() {
    // Slots by score, highest first; equal scores keep their slot order.
    int32_t order[CPU_MAX_CANDIDATES];
    for (int32_t i = 0; i < CPU_MAX_CANDIDATES; ++i) order[i] = i;
    std::stable_sort(order, order + CPU_MAX_CANDIDATES,
                     [this](int32_t a, int32_t b) { return m_Work.candidates[a].score > m_Work.candidates[b].score; });
    int64_t total = 0;
    for (int32_t i = 0; i < 8; ++i) total += m_Work.candidates[order[i]].score;
    int32_t chosen = 0;
    if (total >= 1) {
        float x = xgRandf(100.0f);
        chosen = -1;
        int32_t lastScored = order[0];
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t score = m_Work.candidates[order[i]].score;
            if (score > 0) lastScored = order[i];
            x -= float(score) / float(total) * 100.0f;
            if (x < 0.0f) {
                chosen = order[i];
                break;
            }
        }
        // Rounding left x at or above 0: the last of the eight that scores.
        if (chosen < 0) chosen = lastScored;
    }
    // Think clears the candidates but not this count, so it is zeroed here for the next round. The
    // chosen rows stay in place for Think to expand.
    m_Work.count = 0;
    return chosen >= 0 && chosen < CPU_MAX_CANDIDATES ? chosen : 0;
}

const SThinkTable* CZpCtrlCpu::GetThinkPatternSet(int32_t n) { return CpuGetSet(n); }

const SThinkTable* CZpCtrlCpu::GetEventThinkPatternSet(int32_t n) {
    // The lower bound matters because n = -1 would otherwise land on set 8, a character set.
    return n >= 0 && n < CPU_SET_COUNT - 9 ? CpuGetSet(9 + n) : nullptr;
}

const SThinkTable* CZpCtrlCpu::GetObjectThinkPatternSet(int32_t objectType, int32_t n) {
    // CpuGetSet rejects numbers past the end, so only negative ones need a test here. For type 5,
    // n = 1 reads set 22.
    if (objectType == 3) return n >= 0 ? CpuGetSet(23 + n) : nullptr;
    if (objectType == 5) return n >= 0 ? CpuGetSet(21 + n) : nullptr;
    return nullptr;
}

const SThinkTable* CZpCtrlCpu::GetThinkTable(int32_t playerNo, int32_t sceneIndex) {
    return CpuGetSceneTable(playerNo, sceneIndex);
}

// --- Extended controller ---------------------------------------------------------------

void CZpCtrlCpuEx::Update() {
    // At the end of the row of covers the scene is lost.
    if (m_Owner && !CZp::GetNeighbourBase(m_Owner->GetBase(), 0, 1)) PlayScene::SetFailed(4, 120.0f);
    CZpCtrlCpu::Update();
}

// --- Debug page ------------------------------------------------------------------------------

void CZpCtrlCpu::DrawDebug() {
    // m_Ready keeps the page off until InitAi has filled what it prints.
    if (!m_Ready || !s_DebugPage || !m_Owner) return;
    const int32_t p = m_Owner->GetPlayerNo();
    const int32_t x = p == 0 ? 40 : 108;  // cells of 8 pixels
    int32_t y = 8;
    const char* act = CpuHighActionName(m_CurrentAct);
    xgDebugPrintf(x, y++, "CurrentAct:%s", act ? act : "UNKNOWN!!");
    xgDebugPrintf(x, y++, "ActExec:%d", m_ActExec);
    xgDebugPrintf(x, y++, "ActMode:%d", m_ActMode);
    xgDebugPrintf(x, y++, "ActFlag:%08x", m_ActFlag);
    xgDebugPrintf(x, y++, "Repeat :%d", m_Repeat);
    xgDebugPrintf(x, y++, "ActionUID:%d", m_ActionUid);
    xgDebugPrintf(x, y++, "FinishUID:%d", m_FinishUid);
    const char* low = CpuLowActionName(m_Low.id);
    xgDebugPrintf(x, y++, "Low Action:%s", low ? low : "UNKNOWN!!");
    xgDebugPrintf(x, y++, "Low Phase:%d", m_Low.phase);
    xgDebugPrintf(x, y++, "Low Flag:%d", int32_t(m_Low.flags));
    xgDebugPrintf(x, y++, "Low CounterF:%f", double(m_Low.counterF));
    xgDebugPrintf(x, y++, "Low CounterI:%d", m_Low.counterI);
    xgDebugPrintf(x, y++, "Intr Timer:%d %d", m_Node ? m_Node->IsInterruptPending() : 0,
                  m_Node ? m_Node->GetInterruptTimer() : 0);
    const int32_t queued = m_Queue ? m_Queue->Count() : 0;
    xgDebugPrintf(x, y++, "QUEUE NUM:%d", queued);
    // Caps the list at eight names so a long queue cannot push the lines below it off the page.
    for (int32_t i = 0; i < queued && i < 8; ++i) {
        const char* name = CpuLowActionName(m_Queue->Peek(i)->id);
        xgDebugPrintf(x, y++, "ACTION:%s", name ? name : "UNKNOWN!!");
    }
    xgDebugPrintf(x, y++, "(SX, SY):(%d, %d)", m_Input.x, m_Input.y);
    xgDebugPrintf(x, y++, "trig:%d %d", m_Input.trigger, m_Input.triggerHeld);
    xgDebugPrintf(x, y++, "pedal:%d %d %d %d", m_Input.pedalRight, m_Input.pedalRightHeld, m_Input.pedalLeft,
                  m_Input.pedalLeftHeld);
    xgDebugPrintf(x, y++, "special %d %d", m_Input.special2, m_Input.special2Held);
    xgDebugPrintf(x, y++, "on screen:%d", m_Input.onScreen);
    xgDebugPrintf(x, y++, "table  index:%d", m_ChosenIndex);
    xgDebugPrintf(x, y++, "cond    myhp:%d", m_Situation.myLife);
    xgDebugPrintf(x, y++, "cond otherhp:%d", m_Situation.otherLife);
    xgDebugPrintf(x, y++, "cond    time:%d", m_Situation.secondsLeft);
    xgDebugPrintf(x, y++, "cond  gimnum:%d", m_Situation.liveGimmicks);
    xgDebugPrintf(x, y++, "cond   stage:%d", m_Situation.stage);
    for (int32_t i = 0; i < CPU_FLAG_COUNT; ++i)
        xgDebugPrintf(x, y++, "cond act:%d %d %d", i, m_Flags[0][i], m_Flags[1][i]);
    // The aim is in pixels and the text position in cells, hence the division: x 640 becomes
    // column 80.
    if (p == 1) xgDebugPrintf(m_AimX / 8, m_AimY / 8, "X");
}
