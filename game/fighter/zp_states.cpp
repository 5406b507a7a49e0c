/*
 * Turns a state id into its attribute word or its name by indexing one constant table. A caller
 * can then mask the word with the ZP_ATTR bits instead of comparing ids. Both lookups check the
 * range first, so a bad id gives 0 or null and never reads outside the table.
 */
#include "game/fighter/zp_states.h"

namespace {

struct StateRow {
    const char* name;
    uint32_t attr;
};

// A row's position is its id, so the rows must keep the order of the ZP_ST values. Swapping two
// still compiles but gives each state the other's attributes. Row 2, BaseWait, holds 0x821: 0x800
// quick zoom, 0x20 waiting and 0x1 at a base.
const StateRow kStates[ZP_STATE_COUNT] = {
    {nullptr, 0x0},
    {"CZp::BaseStart", 0x821},
    {"CZp::BaseWait", 0x821},
    {"CZp::BaseAppear", 0x4081},
    {"CZp::BaseAttack", 0x1381},
    {"CZp::BaseHide", 0x4481},
    {nullptr, 0x306},
    {"CZp::MoveCurrent", 0x306},
    {"CZp::MoveNext", 0x306},
    {"CZp::MoveNear", 0x306},
    {"CZp::MoveRecover", 0x306},
    {"CZp::MoveLoop", 0x304},
    {"CZp::MoveHide", 0x4401},
    {"CZp::MoveTurn", 0x304},
    {"CZp::MoveTurnSoon", 0x4},
    {"CZp::HeadShot", 0x100050},
    {nullptr, 0x50},
    {"CZp::GoOffGuard", 0x4010},
    {"CZp::GoOffStart", 0x104010},
    {"CZp::GoOffEnd", 0x104010},
    {"CZp::GoOffDown", 0x50},
    {"CZp::GoOffRecover", 0x100010},
    {"CZp::GoOffWall", 0x104010},
    {"CZp::GoOffSmall", 0x104010},
    {"CZp::GoOffSpin", 0x104010},
    {"CZp::BaseDamage", 0x8},
    {"CZp::MoveDamage", 0x8},
    {"CZp::Step", 0x4304},
    {"CZp::SideStep", 0x4200},
    {"CZp::JumpAttack", 0x4200},
    {"CZp::CounterAttack", 0xc200},
    {"CZp::JumpAttackEnd", 0x2000},
    {"CZp::JumpDefense", 0x4c000},
    {"CZp::CounterDefense", 0x4c000},
    {"CZp::Zoom", 0x1381},
    {"CZp::QuickZoomStart", 0x4000},
    {"CZp::QuickZoomLoop", 0x300},
    {"CZp::QuickZoomEnd", 0x2100},
    {"CZp::CraneAttack", 0x30000},
    {"CZp::CraneDefense", 0x30000},
    {"CZp::CraneDamage", 0x30000},
    {"CZp::CarWait", 0x20000},
    {"CZp::CarDamage", 0x20000},
    {nullptr, 0x0},
    {"CZp::LoseFix", 0x0},
    {"CZp::LoseNormal", 0x100000},
    {"CZp::LoseTimeOut", 0x0},
    {"CZp::LoseFall", 0x100000},
    {"CZp::LoseFaceUp", 0x0},
    {"CZp::Tutorial", 0x0},
    {"CZp::Vanish", 0x0},
    {"CZp::HideTable", 0x4401},
    {"CZp::SlideStart", 0x4200},
    {"CZp::SlideLoop", 0x4300},
    {"CZp::SlideEnd", 0x4400},
    {"CZp::RopeWait", 0x20000},
    {"CZp::RopeDamage", 0x20000},
    {nullptr, 0x21},
    {"CZp::KibakuStart", 0x81},
    {"CZp::KibakuLoop", 0x81},
    {"CZp::KibakuEnd", 0x4481},
};

}  // namespace

// A nameless id within the range still returns its row's word: 6 gives 0x306.
uint32_t ZpStateAttr(int32_t id) { return id >= 0 && id < ZP_STATE_COUNT ? kStates[id].attr : 0; }

const char* ZpStateName(int32_t id) { return id >= 0 && id < ZP_STATE_COUNT ? kStates[id].name : nullptr; }
