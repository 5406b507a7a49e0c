// The computer controller's actions: the low-action queue, the action list
// and its row expansion, the sixteen high-action generators with the low
// actions each pushes, and the twelve low-action executors.
#include "game/fighter/cpu_action.h"

#include <cstring>
#include <new>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/zp.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_level.h"
#include "graphics/xg_math.h"

// --- Queue ---------------------------------------------------------------------------

CCpuActionQueue::CCpuActionQueue() : m_Capacity(kCapacity), m_Count(0) {
    // A failed allocation is tolerated: m_Begin stays null, Push then refuses every record and Pop
    // and Peek find nothing.
    m_Begin = new (std::nothrow) SCpuAction[kCapacity];
    Clear();
}

CCpuActionQueue::~CCpuActionQueue() { delete[] m_Begin; }

// Only the pointers and the count go back; old records stay in the array and are overwritten
// later. With no array all five pointers become null.
void CCpuActionQueue::Clear() {
    m_Read = m_Write = m_First = m_Begin;
    // m_Last is the last usable element, not one past the end, because Next compares against it
    // before stepping: with 1000 elements it is index 999.
    m_Last = m_Begin ? m_Begin + (m_Capacity - 1) : nullptr;
    m_Count = 0;
}

bool CCpuActionQueue::Push(const SCpuAction& action) {
    // One element stays free so that equal read and write positions can only mean empty. With 1000
    // elements the 999th record is accepted and the next is refused. The middle test is the
    // wrapped form of the last one: read at index 0, write at index 999.
    const bool full = !m_Begin || (m_Read == m_First && m_Write == m_Last) || Next(m_Write) == m_Read;
    if (full) {
        KoPrintDebug("PUT QUEUE ERROR\n");
        return false;
    }
    *m_Write = action;
    m_Write = Next(m_Write);
    ++m_Count;
    return true;
}

bool CCpuActionQueue::Pop(SCpuAction* out) {
    if (!m_Begin || m_Read == m_Write) return false;
    *out = *m_Read;
    m_Read = Next(m_Read);
    --m_Count;
    return true;
}

// Walks from the head with Next so that the wrap is respected; i is bounded by the count, so the
// walk cannot pass the write position.
const SCpuAction* CCpuActionQueue::Peek(int32_t i) const {
    if (i < 0 || i >= m_Count) return nullptr;
    const SCpuAction* p = m_Read;
    while (i-- > 0) p = Next(const_cast<SCpuAction*>(p));
    return p;
}

// --- Action list ---------------------------------------------------------------------

void CCpuActionList::Clear() {
    readIndex = 0;
    count = 0;
    std::memset(rows, 0, sizeof rows);
}

SCpuActionRow CCpuActionList::GetRow() const {
    // The bound is the array's size, not count; HasUnread tells whether the row belongs to the
    // loaded pattern.
    if (readIndex < 0 || readIndex >= CPU_MAX_PATTERN_ROWS) return SCpuActionRow{};
    return rows[readIndex];
}

// Turns table rows into rows the generators can use directly, so a random or looked-up choice is
// made once here and stays fixed while the row plays. The read index is left alone, and rows
// beyond the new count keep their old contents.
void CZpCtrlCpu::LoadPattern(CCpuActionList* list, const SThinkPatternRow* rows, int32_t count, const CCpuThink* node) {
    if (count < 0) count = 0;
    if (count > CPU_MAX_PATTERN_ROWS) count = CPU_MAX_PATTERN_ROWS;
    for (int32_t i = 0; i < count; ++i) {
        const SThinkPatternRow& d = rows[i];
        SCpuActionRow& r = list->rows[i];
        r = SCpuActionRow{};
        r.action = d.action;
        // Without a think node the side falls back to 2 (stay), which makes the three move actions
        // end at once.
        r.side = node ? node->ResolveSide(d.side, d.action) : 2;
        // Table sides above 3 also name a hide id: 5 gives target base 2, while 0 to 3 give 0,
        // meaning no particular cover.
        r.targetBase = d.side > 3 ? d.side - 3 : 0;
        r.count = d.count;
        r.aimPoint = CCpuThink::ResolveAimPoint(d.aim);
        r.gimmick = node ? node->ResolveGimmick(d.aim) : 0;
        r.interval = d.interval;
        // With flag 0x02 the time is an argument to the time table, looked up for the current game
        // level; otherwise it is the time itself.
        r.time = (d.flags & 0x02) ? CpuTimeTable(d.time, GameLevelGet()) : d.time;
        CCpuThink::ResolveAimOffset(d.aim, r.offset);
        r.flags = d.flags;
    }
    list->count = count;
}

// --- Pushes ----------------------------------------------------------------------------

void CZpCtrlCpu::NewAction(SCpuAction* action) {
    std::memset(action, 0, sizeof *action);
    action->uid = m_ActionUid++;
}

void CZpCtrlCpu::PushAction(const SCpuAction& action) {
    // A refused push is lost; the uid has advanced all the same.
    if (m_Queue) m_Queue->Push(action);
}

void CZpCtrlCpu::PushLow(int32_t id, int32_t param, uint32_t flags) {
    SCpuAction a;
    NewAction(&a);
    a.id = id;
    a.param = param;
    a.flags = flags;
    PushAction(a);
}

void CZpCtrlCpu::PushWait(float time, uint32_t flags) {
    SCpuAction a;
    NewAction(&a);
    a.id = CPU_LOW_WAIT;
    // The wait's length goes into counterF itself, which ExecWait counts down; the other timed
    // executors count up from 0.
    a.counterF = time;
    a.flags = flags;
    PushAction(a);
}

void CZpCtrlCpu::PushShotEnemy(int32_t point, const float* offset, uint32_t flags) {
    SCpuAction a;
    NewAction(&a);
    a.id = CPU_LOW_SHOT_ENEMY;
    a.param = point;
    a.flags = flags;
    // A null offset means no offset, so the shot goes to the point itself.
    for (int32_t i = 0; i < 3; ++i) a.SetOffset(i, offset ? offset[i] : 0.0f);
    PushAction(a);
}

void CZpCtrlCpu::PushShotGimmick(int32_t gimmick, const float* offset, uint32_t flags) {
    SCpuAction a;
    NewAction(&a);
    a.id = CPU_LOW_SHOT_GIMMICK;
    a.param = gimmick;
    a.flags = flags;
    for (int32_t i = 0; i < 3; ++i) a.SetOffset(i, offset ? offset[i] : 0.0f);
    PushAction(a);
}

void CZpCtrlCpu::PushMoveEnd(uint32_t flags) { PushLow(CPU_LOW_MOVE_END, 0, flags); }

// Serves both STATE_END and STATE_WAIT, chosen by id: the first ends when the fighter is not in
// the state, the second when he is. The time-out travels as a float in word 7.
void CZpCtrlCpu::PushStateEnd(int32_t state, float timeout, uint32_t flags, int32_t id) {
    SCpuAction a;
    NewAction(&a);
    a.id = id;
    a.param = state;
    a.flags = flags;
    a.SetOffset(0, timeout);
    PushAction(a);
}

void CZpCtrlCpu::PushRaw(const SZpInput& input) {
    SCpuAction a;
    NewAction(&a);
    a.id = CPU_LOW_RAWINPUT;
    static_assert(offsetof(SCpuAction, param) + sizeof(SZpInput) == sizeof(SCpuAction));
    // The input block covers param through spare, bytes 24 to 43, and leaves id, phase, uid and
    // flags intact. The assertion above stops the build if either structure changes size, since
    // the copy would then overrun or fall short.
    std::memcpy(&a.param, &input, sizeof input);
    PushAction(a);
}

// Side 0 steers the gun to the right edge and side 1 to the left, on the side of the pedal that a
// move would press; side 2 just keeps the last aim.
uint32_t CZpCtrlCpu::GetEdgeFlags() const {
    switch (m_Row.side) {
        case 0:
            return CPU_IN_KEEP_AIM | CPU_IN_RIGHT_EDGE;
        case 1:
            return CPU_IN_KEEP_AIM | CPU_IN_LEFT_EDGE;
        default:
            return CPU_IN_KEEP_AIM;
    }
}

uint32_t CZpCtrlCpu::GetShotFlags() const {
    // Character type 3 also holds the trigger after a pull, so its shots and the waits between
    // them must carry the same flags.
    return m_Owner && m_Owner->GetCharaType() == 3 ? CPU_IN_KEEP_AIM | CPU_IN_HOLD_TRIGGER : CPU_IN_KEEP_AIM;
}

// Shared last step of the generators: 1 while low actions are outstanding, 0 when the high action
// is over. Completion is tested before an abort, so an action whose last record is done ends
// normally. An abort drops what is left through ResetActions and clears the request.
int32_t CZpCtrlCpu::CheckActionFinished() {
    if (m_FinishUid == m_ActionUid) {
        m_ActMode = -1;
        return 0;
    }
    if (!m_Abort) return 1;
    ResetActions();
    m_Abort = 0;
    return 0;
}

// --- Generators ------------------------------------------------------------------------

// count times: a shot at the row's point (or gimmick) and the interval's wait.
int32_t CZpCtrlCpu::ShotSeries(bool gimmick) {
    // The flags are fetched once so that each shot and the wait behind it agree. A row count of 0
    // pushes nothing.
    const uint32_t s = GetShotFlags();
    for (int32_t i = 0; i < m_Row.count; ++i) {
        if (gimmick)
            PushShotGimmick(m_Row.gimmick, m_Row.offset, s);
        else
            PushShotEnemy(m_Row.aimPoint, m_Row.offset, s);
        PushWait(float(m_Row.interval), s);
    }
    return 1;
}

// Mode 0 queues the work and mode 1 waits for it, the pattern most generators follow. A time of 0
// or less ends the action with nothing queued.
int32_t CZpCtrlCpu::ActWait() {
    if (m_ActMode == 0) {
        if (m_Row.time <= 0) return 0;
        PushWait(float(m_Row.time), 0);
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

int32_t CZpCtrlCpu::ActAppear() {
    if (m_ActMode == 0) {
        if (m_Row.time <= 0) return 0;
        // The first ten units point the gun at the edge and the rest at the target: a time of 25
        // becomes 10 and 15. A time of 6 stays one wait at the edge.
        if (m_Row.time >= 10) {
            PushWait(10.0f, GetEdgeFlags());
            PushWait(float(m_Row.time - 10), CPU_IN_KEEP_AIM | CPU_IN_AIM_TARGET);
        } else {
            PushWait(float(m_Row.time), GetEdgeFlags());
        }
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

// The three moves: MOVE_START toward the row's side, then what comes
// between, MOVE_END and the final wait. Side 2: already there.
namespace {
enum MoveKind { kMoveOnly, kMoveShotEnemy, kMoveShotGimmick };
}

static int32_t ActMove(CZpCtrlCpu* c, MoveKind kind);

int32_t CZpCtrlCpu::ActMoveDefense() { return ActMove(this, kMoveOnly); }
int32_t CZpCtrlCpu::ActMoveAttackShotEnemy() { return ActMove(this, kMoveShotEnemy); }
int32_t CZpCtrlCpu::ActMoveAttackShotGimmick() { return ActMove(this, kMoveShotGimmick); }

// Queues the whole move in one call. With count 2 and interval 15 a shooting move becomes start,
// wait 20, shot, wait 15, shot, wait 15, end, final wait. The shots are queued before MOVE_END, so
// they run after the move has begun and before its arrival is awaited.
static int32_t ActMove(CZpCtrlCpu* c, MoveKind kind) {
    if (c->GetActMode() == 0) {
        const SCpuActionRow& row = c->GetCurrentRow();
        if (row.side == 2) {
            c->SetActMode(-1);
            return 0;
        }
        SCpuAction a;
        c->NewAction(&a);
        a.id = CPU_LOW_MOVE_START;
        // The side goes into word 7 and param stays 0, because ExecMoveStart uses param as its
        // call counter.
        a.SetWord7(row.side);
        c->PushAction(a);
        if (kind == kMoveOnly) {
            c->PushMoveEnd(0);
        } else {
            const uint32_t s = c->GetShotFlags();
            c->PushWait(20.0f, s);
            for (int32_t i = 0; i < row.count; ++i) {
                if (kind == kMoveShotGimmick)
                    c->PushShotGimmick(row.gimmick, row.offset, s);
                else
                    c->PushShotEnemy(row.aimPoint, row.offset, s);
                c->PushWait(float(row.interval), s);
            }
            // The end record keeps the shot flags so that the aim holds while running; ExecMoveEnd
            // drops it near the cover.
            c->PushMoveEnd(s);
        }
        c->PushWait(float(row.time), 0);
        c->SetActMode(1);
        return 1;
    }
    return c->GetActMode() == 1 ? c->CheckActionFinished() : 0;
}

int32_t CZpCtrlCpu::ActShotEnemy() {
    if (m_ActMode == 0) {
        PushWait(1.0f, GetEdgeFlags());
        ShotSeries(false);
        // Row flag 0x01 keeps the aim through the final time and then adds one short wait without
        // flags; otherwise the final time itself runs without flags.
        if (m_Row.flags & 0x01) {
            PushWait(float(m_Row.time), GetShotFlags());
            PushWait(1.0f, 0);
        } else {
            PushWait(float(m_Row.time), 0);
        }
        m_ActMode = 1;
        return 1;
    }
    if (m_ActMode != 1) return 0;
    // A shot held back at an own-side gimmick ends the action.
    if (m_OwnCoverBlock) m_Abort = 1;
    return CheckActionFinished();
}

int32_t CZpCtrlCpu::ActShotGimmick() {
    if (m_ActMode == 0) {
        PushWait(1.0f, GetEdgeFlags());
        ShotSeries(true);
        PushWait(float(m_Row.time), 0);
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

// Fires one shot, then decides on each further shot only when the last one and its wait are done,
// since ammunition and cover health change with every hit.
int32_t CZpCtrlCpu::ActBreakGimmick() {
    const uint32_t s = GetShotFlags();
    switch (m_ActMode) {
        case 0:
            PushWait(1.0f, GetEdgeFlags());
            PushShotGimmick(m_Row.gimmick, m_Row.offset, s);
            PushWait(float(m_Row.interval), s);
            m_ActMode = 1;
            return 1;
        case 1:
            if (m_FinishUid != m_ActionUid) return 1;
            // Goes on while bullets remain, the target's cover has health and m_Repeat is below
            // 10. Counted from 0 that allows ten repeats after the first shot, eleven in all.
            if (m_Repeat < 10 && m_MyView.bullets != 0 && m_TargetView.coverHp != 0) {
                PushShotGimmick(m_Row.gimmick, m_Row.offset, s);
                PushWait(float(m_Row.interval), s);
                ++m_Repeat;
            } else {
                PushWait(float(m_Row.time), 0);
                m_ActMode = 2;
            }
            return 1;
        case 2:
            return CheckActionFinished();
        default:
            return 0;
    }
}

int32_t CZpCtrlCpu::ActJumpDefense() {
    if (m_ActMode == 0) {
        // The side travels in param, where PressSidePedal reads it: 0 is the right pedal and any
        // other value the left.
        PushLow(CPU_LOW_JUMP_DEFENSE, m_Row.side, 0);
        PushStateEnd(ZP_ST_JUMP_DEFENSE, 120.0f, 0, CPU_LOW_STATE_END);
        PushWait(float(m_Row.time), 0);
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

int32_t CZpCtrlCpu::ActJumpAttack() {
    if (m_ActMode == 0) {
        const uint32_t edge =
            m_Row.side == 0 ? uint32_t(CPU_IN_RIGHT_EDGE) : (m_Row.side == 1 ? uint32_t(CPU_IN_LEFT_EDGE) : 0u);
        PushLow(CPU_LOW_JUMP_ATTACK, m_Row.side, edge);
        // The shots sit between the jump and its STATE_END, so they are fired before the end of
        // the jump is awaited.
        ShotSeries(false);
        PushStateEnd(ZP_ST_JUMP_ATTACK, 120.0f, 0, CPU_LOW_STATE_END);
        PushWait(float(m_Row.time), 0);
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

// The zoom is queued only after the opening wait has run out. Mode 0 falls into the switch in the
// same call, but the wait just pushed has advanced m_ActionUid, so mode 1 normally holds until a
// later call.
int32_t CZpCtrlCpu::ActNormalZoom() {
    if (m_ActMode == 0) {
        PushWait(10.0f, GetEdgeFlags());
        m_ActMode = 1;
    }
    switch (m_ActMode) {
        case 1:
            if (m_FinishUid == m_ActionUid) {
                PushLow(CPU_LOW_NORMAL_ZOOM, 0, 0);
                PushWait(float(m_Row.time), GetShotFlags());
                m_ActMode = 2;
            }
            return 1;
        case 2:
            return CheckActionFinished();
        default:
            return 0;
    }
}

int32_t CZpCtrlCpu::ActQuickZoom() {
    if (m_ActMode == 0) {
        // Gives the fighter up to 120 units to reach the base wait state. The quiet flag turns a
        // time-out into a normal finish, so the zoom is tried even then.
        PushStateEnd(ZP_ST_BASE_WAIT, 120.0f, CPU_IN_QUIET_TIMEOUT, CPU_LOW_STATE_WAIT);
        PushLow(CPU_LOW_QUICK_ZOOM, m_Row.side, 0);
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

int32_t CZpCtrlCpu::ActStandup() {
    if (m_ActMode == 0) {
        SZpInput in{};
        // The pedal is drawn at random here; the row's side is not used.
        if (xgRand(100) < 50)
            in.pedalRight = 1;
        else
            in.pedalLeft = 1;
        PushRaw(in);
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

// Presses the pedal of the row's side, then looks at the fighter once that input has been
// executed. The cycle repeats for as long as he is vanishing or damaged; side 2 presses no pedal.
int32_t CZpCtrlCpu::ActRecover() {
    switch (m_ActMode) {
        case 0: {
            SZpInput in{};
            if (m_Row.side == 0) in.pedalRight = 1;
            if (m_Row.side == 1) in.pedalLeft = 1;
            PushRaw(in);
            m_ActMode = 1;
            return 1;
        }
        case 1:
            if (m_FinishUid != m_ActionUid) return 1;
            // Still down or hurt: press again after ten frames.
            if (m_Owner && (m_Owner->IsVanishing() || m_Owner->IsDamaged())) {
                // Going back to mode 0 queues the next press on the following call, behind this
                // wait, so mode 1 then waits for both.
                PushWait(10.0f, 0);
                m_ActMode = 0;
            } else {
                m_ActMode = 2;
            }
            return 1;
        case 2:
            return CheckActionFinished();
        default:
            return 0;
    }
}

int32_t CZpCtrlCpu::ActShotBeam() {
    if (m_ActMode == 0) {
        SZpInput start{};
        start.special2 = 1;
        PushRaw(start);
        PushStateEnd(ZP_ST_KIBAKU_LOOP, 120.0f, CPU_IN_SPECIAL_HELD, CPU_LOW_STATE_END);
        for (int32_t i = 0; i < m_Row.count; ++i) {
            SZpInput fire{};
            fire.trigger = 1;
            // A raw input replaces the whole input block, including what the record's flags set
            // before it, so the held special must be repeated in every fire record.
            fire.special2Held = 1;
            PushRaw(fire);
            PushWait(float(m_Row.interval), CPU_IN_SPECIAL_HELD);
        }
        PushWait(float(m_Row.time), CPU_IN_SPECIAL_HELD);
        m_ActMode = 1;
        return 1;
    }
    return m_ActMode == 1 ? CheckActionFinished() : 0;
}

// Queues nothing itself, so it is over as soon as everything pushed earlier has finished or an
// abort is handled.
int32_t CZpCtrlCpu::ActFinish() { return CheckActionFinished(); }

// --- Executors ---------------------------------------------------------------------------

float CZpCtrlCpu::Advance() { return m_Low.counterF += AppGetFrameDelta() * AppGetTimeScale(); }

// Ends the low action like Finish, but also raises m_Abort, which makes CheckActionFinished
// discard the rest of the high action. Executors return 1 to be run again and 0 when done.
int32_t CZpCtrlCpu::Abort() {
    m_Abort = 1;
    m_Low.phase = -1;
    return 0;
}

int32_t CZpCtrlCpu::Finish() {
    m_Low.phase = -1;
    return 0;
}

void CZpCtrlCpu::PressSidePedal() {
    if (m_Low.param == 0)
        m_Input.pedalRight = 1;
    else
        m_Input.pedalLeft = 1;
}

// Subtracts before testing, so even a wait of 0 uses one call. At a step of 1, a wait of 10
// returns 1 nine times and finishes on the tenth call.
int32_t CZpCtrlCpu::ExecWait() {
    m_Low.counterF -= AppGetFrameDelta() * AppGetTimeScale();
    if (m_Low.counterF > 0.0f) return 1;
    return Finish();
}

// Phase 0 tracks the bare target point until the fighter can shoot, aborting after 120 units;
// phase 1, on the next call, fires once and finishes.
int32_t CZpCtrlCpu::ExecShotEnemy() {
    int32_t x = 0, y = 0;
    float p[3];
    if (m_Low.phase == 0) {
        TargetPoint(m_Low.param, p);
        // A point that cannot be projected is replaced by the screen centre, so there is always a
        // valid aim, and phase 1 fires even then.
        if (!Project(p, &x, &y)) ScreenCentre(&x, &y);
        m_Input.x = int16_t(x);
        m_Input.y = int16_t(y);
        m_Input.onScreen = 1;
        if (m_Owner && m_Owner->CanShoot()) {
            m_Low.counterF = 0.0f;
            m_Low.phase = 1;
            return 1;
        }
        if (Advance() >= 120.0f) return Abort();
        return 1;
    }
    if (m_Low.phase != 1) return 1;
    // The point is read again because the target may have moved since phase 0; the row's offset is
    // added in world space, before projection.
    TargetPoint(m_Low.param, p);
    for (int32_t i = 0; i < 3; ++i) p[i] += m_Low.Offset(i);
    if (!Project(p, &x, &y)) ScreenCentre(&x, &y);
    int32_t dx = 0, dy = 0;
    if (m_Node) m_Node->GetAimSpread(&dx, &dy);
    // The think node's spread is in screen units and doubles when the target is hidden: (12, -8)
    // becomes (24, -16). Without a node there is no spread.
    if (!IsTargetVisible()) dx *= 2, dy *= 2;
    AimAndFire(x + dx, y + dy);
    return Finish();
}

int32_t CZpCtrlCpu::ExecShotGimmick() {
    if (m_Low.phase == 0) {
        m_Input.onScreen = 1;
        if (m_Owner && m_Owner->CanShoot()) {
            m_Low.counterF = 0.0f;
            m_Low.phase = 1;
            return 1;
        }
        if (Advance() >= 120.0f) return Abort();
        return 1;
    }
    if (m_Low.phase != 1) return 1;
    m_Input.onScreen = 1;
    // The gimmick may be gone by the time the shot is due. A missing or unprojectable one finishes
    // without firing and without an abort, so the rest of the queue goes on.
    if (CGimBase* g = CGimMgr::GetAt(m_Low.param)) {
        const xgVec3* w = g->GetWorldPosition();
        float p[3] = {w->x + m_Low.Offset(0), w->y + m_Low.Offset(1), w->z + m_Low.Offset(2)};
        int32_t x = 0, y = 0;
        if (Project(p, &x, &y)) {
            // Scatter about the projected point: a draw of 10 moves the shot 15 to the left, a
            // draw of 40 moves it 15 to the right.
            x += xgRand(50) - 25;
            y += xgRand(50) - 25;
            AimAndFire(x, y);
        }
    }
    return Finish();
}

// Presses the pedal once to start moving, then twice more while the move loop runs. Phase 0 waits
// out the recovery of an earlier move, in which no press is made.
int32_t CZpCtrlCpu::ExecJumpDefense() {
    const int32_t state = m_Owner ? m_Owner->GetActionStateId() : 0;
    if (m_Low.phase == 0) {
        if (state != ZP_ST_MOVE_RECOVER) {
            PressSidePedal();
            m_Low.counterF = 0.0f;
            m_Low.counterI = 0;
            m_Low.phase = 1;
            return 1;
        }
        if (m_Low.counterF >= 120.0f) return Abort();
        Advance();
        return 1;
    }
    if (m_Low.phase != 1) return 1;
    if (state == ZP_ST_MOVE_LOOP) {
        // In the loop, counterI 0 presses, 1 leaves the pedal alone and 2 presses again and
        // finishes; the gap makes the two presses distinct.
        if ((m_Low.counterI & 1) == 0) PressSidePedal();
        if (m_Low.counterI == 2) return Finish();
        ++m_Low.counterI;
    }
    // The limit is tested before the counter advances, so at a step of 1 the abort comes on the
    // 121st waiting call, where tests on Advance's result abort on the 120th.
    if (m_Low.counterF >= 120.0f) return Abort();
    Advance();
    return 1;
}

// Phase 0 waits until the fighter is ready, 1 presses the pedal once recovery is over, 2 presses
// again when the move loop starts, and 3 adds the closing presses. The gun is kept on screen in
// all of them but phase 1.
int32_t CZpCtrlCpu::ExecJumpAttack() {
    const int32_t state = m_Owner ? m_Owner->GetActionStateId() : 0;
    const int32_t phase = m_Low.phase;
    if (phase == 0 || phase == 2 || phase == 3) m_Input.onScreen = 1;
    // Each phase starts with fresh counters, so the time-out applies per phase and not to the
    // whole jump.
    auto next = [this](int32_t to) {
        m_Low.counterF = 0.0f;
        m_Low.counterI = 0;
        m_Low.phase = to;
    };
    switch (phase) {
        case 0:
            if (m_Owner && m_Owner->IsActionReady()) {
                next(1);
                return 1;
            }
            break;
        case 1:
            if (state != ZP_ST_MOVE_RECOVER) {
                PressSidePedal();
                next(2);
                return 1;
            }
            break;
        case 2:
            if (state == ZP_ST_MOVE_LOOP) {
                PressSidePedal();
                next(3);
                Advance();
                return 1;
            }
            break;
        case 3:
            // Presses on the first and third calls of this phase and finishes on the third,
            // whatever the fighter's state is by then.
            if ((m_Low.counterI & 1) == 0) PressSidePedal();
            if (m_Low.counterI == 2) return Finish();
            ++m_Low.counterI;
            if (m_Low.counterF >= 60.0f) return Abort();
            Advance();
            return 1;
        default:
            return 1;
    }
    // Phases 0-2 still waiting for their condition.
    if (m_Low.counterF >= 120.0f) return Abort();
    Advance();
    return 1;
}

// Aims at the target's point 2 until the camera reaches phase 3, and aborts after 300 units. An
// unprojectable point leaves the aim as the input flags set it.
int32_t CZpCtrlCpu::ExecNormalZoom() {
    float p[3];
    TargetPoint(2, p);
    int32_t x = 0, y = 0;
    if (Project(p, &x, &y)) {
        m_Input.onScreen = 1;
        m_Input.x = int16_t(x);
        m_Input.y = int16_t(y);
    }
    // ExecQuickZoom runs this code as its last phase and needs the gun on screen even when the
    // projection failed.
    if (m_Low.id == CPU_LOW_QUICK_ZOOM) m_Input.onScreen = 1;
    if (CameraPhase() == 3) return Finish();
    if (m_Low.counterF >= 300.0f) return Abort();
    Advance();
    return 1;
}

// Spends one call with the gun on screen and one with the pedal pressed as well, then hands over
// to ExecNormalZoom, whose Finish or Abort also ends this action.
int32_t CZpCtrlCpu::ExecQuickZoom() {
    switch (m_Low.phase) {
        case 0:
            m_Input.onScreen = 1;
            m_Low.phase = 1;
            return 1;
        case 1:
            PressSidePedal();
            m_Input.onScreen = 1;
            m_Low.phase = 2;
            return 1;
        case 2:
            return ExecNormalZoom();
        default:
            return 1;
    }
}

int32_t CZpCtrlCpu::ExecRawInput() {
    // Overwrites the whole input for one frame, so flags applied before this executor have no
    // effect on it.
    std::memcpy(&m_Input, &m_Low.param, sizeof m_Input);
    return Finish();
}

int32_t CZpCtrlCpu::ExecMoveStart() {
    // param counts the calls, so the pedal is pressed on the first one only, and only if there is
    // a cover on that side. Without one the action waits for a move until it aborts at 60.
    if (m_Low.param == 0) {
        const int32_t side = m_Low.Word7();
        if (side == 0 && m_MyView.next) m_Input.pedalRight = 1;
        if (side == 1 && m_MyView.previous) m_Input.pedalLeft = 1;
    }
    if (m_Owner && m_Owner->IsMoving()) {
        // Bit 0 of m_ActFlag marks a move under way; ExecMoveEnd clears it on both of its exits.
        m_ActFlag |= 1u;
        return Finish();
    }
    ++m_Low.param;
    if (Advance() >= 60.0f) return Abort();
    return 1;
}

int32_t CZpCtrlCpu::ExecMoveEnd() {
    // With a target base, stopping at another cover does not end the move; the fighter's hide id
    // must match first. The base comes from the current row, not from the low action.
    if (m_Row.targetBase == 0 || MyHideId() == m_Row.targetBase) {
        // Near the stand point the aim is no longer kept.
        if ((m_Low.flags & CPU_IN_KEEP_AIM) && m_MyView.base &&
            CCpuThink::DistanceToCover(m_Owner, m_MyView.base) < 50.0f)
            m_Low.flags &= ~CPU_IN_KEEP_AIM;
        // Arrival means hiding or waiting; merely being close to the cover is not enough.
        if (m_Owner && (m_Owner->IsHiding() || m_Owner->IsWaiting())) {
            m_ActFlag &= ~1u;
            return Finish();
        }
    }
    if (Advance() >= 1200.0f) {
        m_ActFlag &= ~1u;
        return Abort();
    }
    return 1;
}

int32_t CZpCtrlCpu::ExecStateEnd() {
    const int32_t state = m_Owner ? m_Owner->GetActionStateId() : 0;
    // Any other state counts as ended, including when the awaited state has not been entered yet,
    // so the action then finishes on its first call.
    if (state != m_Low.param) return Finish();
    if (Advance() >= m_Low.Offset(0)) return Abort();
    return 1;
}

int32_t CZpCtrlCpu::ExecStateWait() {
    const int32_t state = m_Owner ? m_Owner->GetActionStateId() : 0;
    if (state == m_Low.param) return Finish();
    // A time-out normally aborts the whole high action; the quiet flag lets the queue carry on as
    // if the state had been reached.
    if (Advance() >= m_Low.Offset(0)) {
        if (m_Low.flags & CPU_IN_QUIET_TIMEOUT) return Finish();
        return Abort();
    }
    return 1;
}
