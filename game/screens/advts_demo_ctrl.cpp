// The explanation demo's fighter controller and its eight AI pattern sets.
#include "game/screens/advts_demo_ctrl.h"

#include <new>

#include "game/fighter/zp.h"
#include "game/net/net_link_data.h"

namespace {

// Indexed by player number and not owning: the constructor enters a controller, the destructor
// takes it out.
TAdvtsDemoController* g_Controllers[2] = {};

// --- Pattern sets ------------------------------------------------------------------------
// One condition row that always holds, offering one pattern at every level:
// the scripted moves the captions explain, in the order the guide hands
// them out.

using Row = SThinkPatternRow;
// The first number of each pattern row below.
enum : int32_t {
    A_WAIT = 1,
    A_MOVE_DEFENSE = 3,
    A_MOVE_ATTACK_SHOT_ENEMY = 4,
    A_SHOT_ENEMY = 6,
    A_JUMP_DEFENSE = 9,
    A_JUMP_ATTACK = 10,
    A_NORMAL_ZOOM = 11,
    A_QUICK_ZOOM = 12,
};

const Row kWait[] = {{A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kShot[] = {{A_SHOT_ENEMY, 0, 1, 3, 20, 0, 0}, {A_WAIT, 24, -1, 0, 0, 45, 0}};
const Row kHide[] = {{A_WAIT, 24, -1, 0, 0, 60, 0}};
const Row kMove[] = {{A_MOVE_DEFENSE, 1, -1, 0, 0, 0, 0}, {A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kMoveAttack[] = {{A_MOVE_ATTACK_SHOT_ENEMY, 2, 2, 3, 15, 0, 0}, {A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kZoom[] = {{A_NORMAL_ZOOM, 2, 2, 0, 0, 60, 0}, {A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kJump[] = {{A_JUMP_ATTACK, 2, 2, 0, 0, 0, 0}, {A_WAIT, 24, -1, 0, 0, 30, 0}};
const Row kQuick[] = {{A_QUICK_ZOOM, 2, 2, 0, 0, 30, 0}, {A_JUMP_DEFENSE, 0, -1, 0, 0, 0, 0}};

// Wraps one row array in the three nested tables the AI takes. The row count comes from sizeof, so
// the argument must be the array itself and not a pointer: kShot gives 2, kWait gives 1.
#define DEMO_SET(name, pattern)                                                              \
    const SThinkPatternRef name##Refs[] = {                                                  \
        {0,                                                                                  \
         0,                                                                                  \
         pattern,                                                                            \
         int32_t(sizeof(pattern) / sizeof(Row)),                                             \
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}}}; \
    const SThinkCondRow name##Row[] = {{0, 0, 1, 1, name##Refs}};                            \
    const SThinkTable name = {1, name##Row};

// The digit in the name is the set's index in kSets, and so the number the guide passes to
// GivePattern; reordering kSets changes the script.
DEMO_SET(kSet0, kWait)
DEMO_SET(kSet1, kShot)
DEMO_SET(kSet2, kHide)
DEMO_SET(kSet3, kMove)
DEMO_SET(kSet4, kMoveAttack)
DEMO_SET(kSet5, kZoom)
DEMO_SET(kSet6, kJump)
DEMO_SET(kSet7, kQuick)

const SThinkTable* const kSets[ADVTS_DEMO_PATTERN_SETS] = {&kSet0, &kSet1, &kSet2, &kSet3,
                                                           &kSet4, &kSet5, &kSet6, &kSet7};

}  // namespace

// Indices 0 to 7 reach the table; -1 or 8 gives null, which SetPatternSet takes as clearing the
// input.
const SThinkTable* AdvtsDemoPatternSet(int32_t index) {
    return index >= 0 && index < ADVTS_DEMO_PATTERN_SETS ? kSets[index] : nullptr;
}

CZpCtrl* TAdvtsDemoController::Create(CZp* owner, const SZpCpuParam& param) {
    return new (std::nothrow) TAdvtsDemoController(owner, param);
}

TAdvtsDemoController* TAdvtsDemoController::Get(int32_t player) {
    return player >= 0 && player < 2 ? g_Controllers[player] : nullptr;
}

// Without an owner, or with a player number other than 0 or 1, m_Player stays -1: the controller
// is then not in the table and its live modes read nothing. A second controller for the same
// player takes over the entry.
TAdvtsDemoController::TAdvtsDemoController(CZp* owner, const SZpCpuParam& param) : CZpCtrlCpu(owner, param) {
    const int32_t player = owner ? owner->GetPlayerNo() : -1;
    if (player >= 0 && player < 2) {
        m_Player = player;
        g_Controllers[player] = this;
    }
}

// The entry is cleared only while it still points here. If a newer controller for this player was
// made before the old one is deleted, the newer one must stay reachable.
TAdvtsDemoController::~TAdvtsDemoController() {
    if (m_Player >= 0 && g_Controllers[m_Player] == this) g_Controllers[m_Player] = nullptr;
}

// The result of SetThinkTable is kept because zero makes ReadInput try the same set again on later
// AI frames. The hand-over is counted whether or not the set was taken.
void TAdvtsDemoController::SetPatternSet(const SThinkTable* set) {
    m_PatternSet = set;
    m_PatternApplied = SetThinkTable(set);
    ++m_Handovers;
}

// Both live modes return without calling the base class, so the AI does not choose the input on
// those frames; just the fields named in each case are overwritten.
void TAdvtsDemoController::ReadInput() {
    switch (m_Mode) {
        case MODE_LIVE_AIM: {
            // The real gun's aim only: no trigger, no pedals.
            SNetInput live{};
            // When the read fails, the aim of the previous frame stays.
            if (m_Player >= 0 && CNetLinkData::ReadInput(&live, m_Player)) {
                m_Input.x = live.x;
                m_Input.y = live.y;
                m_Input.onScreen = live.onScreen;
            }
            return;
        }
        // The counterpart of the aim mode: pedals are copied and the aim is left as it was.
        case MODE_LIVE_PEDALS: {
            SNetInput live{};
            if (m_Player >= 0 && CNetLinkData::ReadInput(&live, m_Player)) {
                m_Input.pedalRight = live.pedalRight;
                m_Input.pedalRightHeld = live.pedalRightHeld;
                m_Input.pedalLeft = live.pedalLeft;
                m_Input.pedalLeftHeld = live.pedalLeftHeld;
            }
            return;
        }
        default:
            // The base call has to come first, since it is what brings the think node into being;
            // a set still waiting can then be applied on this same frame.
            CZpCtrlCpu::ReadInput();
            // The think node exists from the AI's first frame on.
            if (!m_PatternApplied && m_PatternSet) m_PatternApplied = SetThinkTable(m_PatternSet);
            return;
    }
}
