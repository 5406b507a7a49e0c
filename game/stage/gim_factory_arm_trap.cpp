/*
 * Fills, rotates and clears groups of trap arms as fighter 0 moves from sector to sector. Main
 * waits for the data bank, fills the last group once, then asks IsNextSectorReached on each later
 * call and lets AdvanceGroups reuse the oldest group. Populate picks the filler for the layout
 * mode, and the fillers turn the tables below into descriptors for new child tasks. They share
 * m_LayoutOffset, which must move after a fill and not during it, since it is added to every table
 * point.
 */
#include "game/stage/gim_factory_arm_trap.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "game/app_math.h"
#include "game/bank/data_bank.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_factory_arm.h"
#include "game/stage/gim_placement.h"
#include "game/state/game_level.h"
#include "graphics/xg_math.h"

namespace {

constexpr int32_t kLevels = 16;

// The level ranges {maximum, minimum}: arms per group (modes 0 and 1), the
// trigger radius, a bomb's hit points and blast damage, the slide time and
// the slide trigger radius. Every level has the same row.
enum ERange { kHangingArms, kSlidingArms, kTriggerRadius, kBombHp, kBombDamage, kSlideTime, kSlideRadius, kRanges };
// Each pair holds the maximum first. With the two swapped, the count in IntRange would be negative
// and wrap to a huge unsigned number.
struct SRangeRow {
    int32_t range[kRanges][2];
};
constexpr SRangeRow kRangeRow = {{{12, 12}, {3, 3}, {200, 200}, {40, 40}, {300, 300}, {60, 60}, {300, 300}}};
// The table needs one initializer per level: a row left out would be all zeros, which means no
// arms and zero radii rather than an error.
constexpr SRangeRow kLevelRanges[kLevels] = {kRangeRow, kRangeRow, kRangeRow, kRangeRow, kRangeRow, kRangeRow,
                                             kRangeRow, kRangeRow, kRangeRow, kRangeRow, kRangeRow, kRangeRow,
                                             kRangeRow, kRangeRow, kRangeRow, kRangeRow};

const SRangeRow& LevelRow() {
    const int32_t level = GameLevelGet();
    return kLevelRanges[level >= 0 && level < kLevels ? level : 0];
}

// Both ends can come up: with {12, 8} xgRand(5) yields 0 to 4, so the result runs from 8 to 12.
// Equal bounds draw nothing from the random generator.
int32_t IntRange(ERange r) {
    const int32_t max = LevelRow().range[r][0], min = LevelRow().range[r][1];
    return max == min ? max : min + xgRand(uint32_t(max - min + 1));
}

float FloatRange(ERange r) {
    const int32_t max = LevelRow().range[r][0], min = LevelRow().range[r][1];
    return max == min ? float(max) : float(min) + xgRandf(float(max - min));
}

constexpr int32_t kSectors = 4;
constexpr int32_t kHangingPoints = 12;
// The index of a point is also its slot in the group and its index in kLoadBySlot, so reordering a
// row changes which arm gets which load.
constexpr float kHanging[kSectors][kHangingPoints][3] = {
    {{35, 60, 10},
     {35, 60, 20},
     {35, 60, 30},
     {35, 60, 40},
     {55, 60, 50},
     {55, 60, 60},
     {55, 60, 70},
     {55, 60, 80},
     {55, 60, 90},
     {0, 0, 0},
     {0, 0, 0},
     {0, 0, 0}},
    {{35, 60, 10},
     {35, 60, 20},
     {35, 60, 30},
     {35, 60, 40},
     {55, 60, 50},
     {55, 60, 60},
     {55, 60, 70},
     {55, 60, 80},
     {55, 60, 90},
     {0, 0, 0},
     {0, 0, 0},
     {0, 0, 0}},
    {},
    {{35, 60, 200},
     {35, 60, 140},
     {35, 60, 80},
     {35, 60, 70},
     {35, 60, 10},
     {35, 60, -30},
     {55, 60, 195},
     {55, 60, 170},
     {55, 60, 110},
     {55, 60, 45},
     {55, 60, -10},
     {55, 60, -70}},
};
constexpr int32_t kSlidingPoints = 3;
constexpr float kSliding[kSectors][kSlidingPoints][3] = {
    {{0, 60, -370}, {0, 60, -495}, {0, 60, -617}},
    {{0, 60, -370}, {0, 60, -495}, {0, 60, -617}},
    {{0, 60, -120}, {0, 60, 0}, {0, 60, 120}},
    {},
};
constexpr float kSlideEndX[2] = {35.0f, 55.0f};
// Slots 3, 7 and 10 carry the plain bomb (kind 2), the others the dented one.
constexpr int32_t kLoadBySlot[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
constexpr int32_t kArmModel[kSectors] = {52, 52, 52, 53};
constexpr int32_t kArmMotion[kSectors] = {62, 62, 62, 63};

constexpr int32_t kSwingPoints = 8;
struct SSwingPoint {
    float x, y, z;
    int32_t yawDegrees;
};
constexpr SSwingPoint kSwing[kSwingPoints] = {
    {133.08f, 4.28f, 180.94f, 0},    {133.08f, 4.28f, 60.31f, 0},      {133.08f, 4.28f, -60.31f, 0},
    {133.08f, 4.28f, -180.97f, 0},   {-133.08f, 4.28f, 180.97f, 180},  {-133.08f, 4.28f, 60.31f, 180},
    {-133.08f, 4.28f, -60.31f, 180}, {-133.08f, 4.28f, -180.97f, 180},
};
// One row is drawn for a whole group. The kinds index the model, motion and loop tables below;
// kind 2 is absent because layout mode 3 sets it without a row.
constexpr int32_t kSwingKindRows[2][kSwingPoints] = {{0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}};
constexpr int32_t kSwingModel[kSectors][3] = {{48, 50, 45}, {48, 50, 45}, {48, 50, 45}, {49, 51, 47}};
constexpr int32_t kSwingMotion[3] = {58, 60, 56};
constexpr int32_t kSwingLoop[3] = {0, 0, 1};
constexpr float kSwingStrikeStart[3] = {0.0f, 0.0f, 0.0f};
constexpr float kSwingTrigger[3] = {150.0f, 130.0f, 300.0f};
constexpr int32_t kStrikeDamage = 40;

constexpr float kZStep[kSectors] = {-500.0f, -500.0f, -500.0f, -500.0f};

constexpr int32_t kStageBank = 469;

xgVec3 Offset(const float* p, const xgVec3& offset) {
    return xgVec3{p[0] + offset.x, p[1] + offset.y, p[2] + offset.z, 1.0f + offset.w};
}

// The slot owns its arm. Deleting a null slot does nothing, so this serves to fill an empty slot,
// swap an arm or, with a null arm, clear the slot.
void Replace(CGimBase** slot, CGimBase* arm) {
    delete *slot;
    *slot = arm;
}

}  // namespace

// The layout mode is read before the allocations because it sets the ring's size: mode 3 gets 4
// groups and 80 slots, the others 2 groups and 40. m_Position does not enter the arm positions,
// which are table points plus m_LayoutOffset.
CGimFactoryArmTrapCtrl::CGimFactoryArmTrapCtrl(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    const uint32_t blocks = GetParamCount();
    if (blocks == 1 || blocks == 2) {
        m_Params = GetParam(0);
        m_Position = xgVec3{GimBlockFloat(m_Params, GIM_PARAM_WORLD_POSITION),
                            GimBlockFloat(m_Params, GIM_PARAM_WORLD_POSITION + 4),
                            GimBlockFloat(m_Params, GIM_PARAM_WORLD_POSITION + 8),
                            GimBlockFloat(m_Params, GIM_PARAM_WORLD_POSITION + 12)};
    }
    if (blocks == 2) m_Block1 = GetParam(1);
    m_TypeId = GIM_FACTORY_ARM_TRAP_TYPE;
    m_WorldPosition = m_Position;
    m_Breakable = 0;
    m_LayoutMode = GimBlockWord(m_Block1, 0);
    m_GroupCount = m_LayoutMode == 3 ? 4 : 2;
    const size_t storage = sizeof(CGimBase*) * size_t(m_GroupCount) * GIM_ARM_GROUP_SLOTS;
    // One block holds all slots and m_Groups only points into it, so rotating the ring moves
    // pointers and not arms. It must start zeroed, since Replace deletes whatever a slot holds.
    m_Storage = static_cast<CGimBase**>(KoHeapAlloc(storage, 0));
    m_Groups = static_cast<CGimBase***>(KoHeapAlloc(sizeof(CGimBase**) * size_t(m_GroupCount), 0));
    if (m_Storage) std::memset(static_cast<void*>(m_Storage), 0, storage);
    for (int32_t i = 0; m_Groups && i < m_GroupCount; ++i)
        m_Groups[i] = m_Storage ? m_Storage + i * GIM_ARM_GROUP_SLOTS : nullptr;
}

CGimFactoryArmTrapCtrl::~CGimFactoryArmTrapCtrl() {
    // The arms are child tasks: they go with the controller's subtree.
    if (m_Storage) KoHeapFree(m_Storage, 0);
    if (m_Groups) KoHeapFree(m_Groups, 0);
    m_Storage = nullptr;
    m_Groups = nullptr;
}

CGimBase** CGimFactoryArmTrapCtrl::GetGroup(int32_t i) const {
    return m_Groups && i >= 0 && i < m_GroupCount ? m_Groups[i] : nullptr;
}

// Returns false and leaves out unwritten while player 0 has no fighter, so callers must test the
// result before they use the position.
bool CGimFactoryArmTrapCtrl::Fighter0Position(xgVec3* out) const {
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    if (!zp) return false;
    zp->CalcPosition(out);
    return true;
}

// Moves on by at most one step per call. An early return keeps m_Step, so the bank, the fighter or
// a valid sector is simply waited for.
void CGimFactoryArmTrapCtrl::Main() {
    switch (m_Step) {
        case 0:
            if (!CDataBank::IsReady(kStageBank)) return;
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1: {
            xgVec3 at;
            if (!Fighter0Position(&at)) return;
            const int32_t sector = CBgCtrl::GetFactorySector(&at);
            if (sector < 0 || sector >= kSectors) return;
            m_CurrentSector = sector;
            // The offset is stepped before the first fill and again by Populate after it. From 0
            // it goes to -500, the first group is placed there, and the next fill uses -1000: a
            // point with z 10 lands at -490, then at -990.
            m_LayoutOffset.z += kZStep[sector];
            Populate(GetGroup(m_GroupCount - 1), CBgCtrl::FindSector(&at));
            m_Step = 2;
            return;
        }
        default:
            if (IsNextSectorReached()) AdvanceGroups();
            return;
    }
}

// More than a test: a true result also moves m_LastAdvance, so a second call from the same spot
// returns false. While the distance is too short m_CurrentSector stays unchanged, and the new
// sector is noticed again on the next call.
bool CGimFactoryArmTrapCtrl::IsNextSectorReached() {
    xgVec3 at;
    if (!Fighter0Position(&at)) return false;
    if (CBgCtrl::GetFactorySector(&at) == m_CurrentSector) return false;
    if (!(AppVecDistance(&at.x, &m_LastAdvance.x) > GIM_ARM_TRAP_ADVANCE_DISTANCE)) return false;
    m_LastAdvance = at;
    return true;
}

// Groups A B C D become B C D A, and A, just emptied, is filled as the newest. If the fighter is
// gone by then, A stays empty and the sector and offset keep their values.
void CGimFactoryArmTrapCtrl::AdvanceGroups() {
    if (!m_Groups) return;
    CGimBase** freed = m_Groups[0];
    ClearGroup(freed);
    for (int32_t i = 0; i + 1 < m_GroupCount; ++i) m_Groups[i] = m_Groups[i + 1];
    m_Groups[m_GroupCount - 1] = freed;
    xgVec3 at;
    if (!Fighter0Position(&at)) return;
    m_CurrentSector = CBgCtrl::GetFactorySector(&at);
    Populate(freed, CBgCtrl::FindSector(&at));
}

void CGimFactoryArmTrapCtrl::ClearGroup(CGimBase** group) {
    if (!group) return;
    for (int32_t i = 0; i < GIM_ARM_GROUP_SLOTS; ++i) Replace(&group[i], nullptr);
}

void CGimFactoryArmTrapCtrl::Populate(CGimBase** group, int32_t sector) {
    // A sector past the tables would read outside them: treated as none.
    if (!group || sector < 0 || sector >= kSectors) return;
    switch (m_LayoutMode) {
        case 0:
            PopulateHanging(group, sector);
            break;
        case 1:
            PopulateSliding(group, sector);
            break;
        case 2:
        case 3:
            PopulateSwinging(group, sector);
            break;
        default:
            break;
    }
    // The offset moves even when nothing was placed, as for swinging arms in sectors 0 and 1, so
    // later groups keep their spacing.
    m_LayoutOffset.z += kZStep[sector];
}

void CGimFactoryArmTrapCtrl::PopulateHanging(CGimBase** group, int32_t sector) {
    SGimFactoryArmDesc d;
    d.bank = kStageBank;
    d.model = kArmModel[sector];
    d.motion = kArmMotion[sector];
    d.triggerRadius = float(IntRange(kTriggerRadius));
    const int32_t wanted = IntRange(kHangingArms);
    int32_t pool[kHangingPoints];
    int32_t size = kHangingPoints;
    for (int32_t i = 0; i < size; ++i) pool[i] = i;
    // Slots are drawn without repeats: the last pool entry replaces the one taken, so 0 1 2 with k
    // = 0 leaves 2 1. The size test stops a level that asks for more arms than there are points.
    for (int32_t placed = 0; placed < wanted && size > 0; ++placed) {
        const int32_t k = xgRand(uint32_t(size));
        const int32_t slot = pool[k];
        d.position = Offset(kHanging[sector][slot], m_LayoutOffset);
        d.loadKind = kLoadBySlot[slot] ? 2 : 1;
        d.loadHp = IntRange(kBombHp);
        d.loadBlastDamage = IntRange(kBombDamage);
        Replace(&group[slot], GameTaskCreate<CGimFactoryArm>(this, d));
        pool[k] = pool[--size];
    }
    // Points without a bomb get an arm with load kind 0. With 12 arms wanted for 12 points the
    // first loop covers them; this one matters once the range goes lower.
    d.loadKind = 0;
    for (int32_t slot = 0; slot < kHangingPoints; ++slot) {
        if (group[slot]) continue;
        d.position = Offset(kHanging[sector][slot], m_LayoutOffset);
        group[slot] = GameTaskCreate<CGimFactoryArm>(this, d);
    }
}

void CGimFactoryArmTrapCtrl::PopulateSliding(CGimBase** group, int32_t sector) {
    SGimFactoryArmDesc d;
    d.bank = kStageBank;
    d.model = kArmModel[sector];
    d.motion = kArmMotion[sector];
    const int32_t wanted = IntRange(kSlidingArms);
    int32_t pool[kSlidingPoints];
    int32_t size = kSlidingPoints;
    for (int32_t i = 0; i < size; ++i) pool[i] = i;
    for (int32_t placed = 0; placed < wanted && size > 0; ++placed) {
        const int32_t k = xgRand(uint32_t(size));
        const int32_t slot = pool[k];
        d.position = Offset(kSliding[sector][slot], m_LayoutOffset);
        d.triggerRadius = float(IntRange(kTriggerRadius));
        d.loadKind = kLoadBySlot[slot] ? 2 : 1;
        d.loadHp = IntRange(kBombHp);
        d.loadBlastDamage = IntRange(kBombDamage);
        // The end keeps the start's y and z, so the slide runs along x alone, from 0 to 35 or 55.
        // The end x is used without the layout offset, whose x stays 0.
        d.endPosition = xgVec3{kSlideEndX[xgRand(2)], d.position.y, d.position.z, d.position.w};
        d.slideTime = FloatRange(kSlideTime);
        d.slideTriggerRadius = FloatRange(kSlideRadius);
        Replace(&group[slot], GameTaskCreate<CGimFactoryArmSlide>(this, d));
        pool[k] = pool[--size];
    }
}

void CGimFactoryArmTrapCtrl::PopulateSwinging(CGimBase** group, int32_t sector) {
    if (sector < 2) return;
    const bool kindTwo = m_LayoutMode == 3;
    const int32_t* kinds = kindTwo ? nullptr : kSwingKindRows[xgRand(2)];
    for (int32_t i = 0; i < kSwingPoints; ++i) {
        const int32_t kind = kindTwo ? 2 : kinds[i];
        SGimFactoryArmSwingDesc d;
        const float point[3] = {kSwing[i].x, kSwing[i].y, kSwing[i].z};
        d.position = Offset(point, m_LayoutOffset);
        // Degrees become steps of a 65536-step circle: 180 gives 32768. Multiplying first keeps
        // the integer division from losing the fraction.
        d.yaw = kSwing[i].yawDegrees * 65536 / 360;
        d.bank = kStageBank;
        d.model = kSwingModel[sector][kind];
        d.motion = kSwingMotion[kind];
        d.loop = kSwingLoop[kind];
        d.strikeStartFrame = kSwingStrikeStart[kind];
        d.strikeDamage = kStrikeDamage;
        if (kindTwo) {
            d.strikeEffect = -1;
            d.triggerRadius = kSwingTrigger[kind];
            d.guideDelay = -1.0f;
            d.guideTime = 0.0f;
        } else {
            d.strikeEffect = 0;
            d.triggerRadius = kind == 0 ? 150.0f : 130.0f;
            // m_SwingArms is never reset, so the guide goes to the first arm the controller
            // creates and to no later group. Both kind rows open with 0, so that arm gets delay
            // 140 and time 100.
            const bool first = m_SwingArms == 0;
            d.guideDelay = first ? (kind == 0 ? 140.0f : 50.0f) : -1.0f;
            d.guideTime = first ? (kind == 0 ? 100.0f : 30.0f) : 0.0f;
        }
        Replace(&group[i], GameTaskCreate<CGimFactoryArmSwing>(this, d));
        if (!kindTwo) ++m_SwingArms;
    }
}
