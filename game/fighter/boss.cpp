// The boss: construction and variants, its tables, placement and set-up,
// the frame step, the machine's requests and the damage reactions.
#include "game/fighter/boss.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/funnel.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_base.h"
#include "game/stage/stage_light.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "media/snd_manager.h"

namespace {

// Frame delta times the time scale. The combo window and the turn toward the opponent are both
// measured in this step, so they slow down and speed up together with the game clock.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

constexpr int32_t kCommonBank = 104;
constexpr int32_t kFighterEffectBank = 320;
constexpr uint32_t kShadowAttrFlag = 0x200000u;
constexpr uint32_t kHitSound = 0x8000277f;

// --- Constant tables ---------------------------------------------------------

const SBossMovePoint kMovePoints0[] = {
    {0, 30, 110, 10}, {20, 30, 125, 10}, {-20, 30, 125, 10}, {25, 30, 95, 10}, {-25, 30, 95, 10}};
// All eight points share x = -80, so this variant flies along one line, with z running from -80 to
// 80 and y landing between 25 and 30.
const SBossMovePoint kMovePoints1[] = {{-80, 25, 10, 5},  {-80, 25, 35, 5},  {-80, 25, 60, 5},  {-80, 25, 80, 5},
                                       {-80, 25, -80, 5}, {-80, 25, -60, 5}, {-80, 25, -35, 5}, {-80, 25, -10, 5}};
const SBossMovePoint kMovePoints2[] = {{0, 55, -165, 10}, {0, 40, -140, 10}, {20, 30, -110, 10}, {-20, 30, -110, 10}};

// The counts are entered by hand. movePointCount has to match the length of the array behind
// movePoints, and neither drone count may exceed 4, the size of m_Drones.
struct SVariant {
    int32_t bank;
    int32_t initialDrones;
    int32_t droneMaximum;
    int32_t aimPoints;
    const SBossMovePoint* movePoints;
    int32_t movePointCount;
};
const SVariant kVariants[3] = {
    {101, 2, 2, 0, kMovePoints0, 5},
    {102, 2, 2, 6, kMovePoints1, 8},
    {103, 4, 4, 4, kMovePoints2, 4},
};

// Indexed by variant, then drone slot. The empty rows belong to variants whose drone maximum is 2.
// ReplaceDrone fills the lowest free slot and stops at the maximum, so slots 2 and 3 are never
// asked for there.
const SBossDroneRow kDroneRows[3][4] = {
    {{{0, 2.5f, 20}, {1, 0, 0}, 0x1000, 0, 0.0f, 1}, {{0, -2.5f, 20}, {0, 1, 0}, 0xF000, 0, 10.0f, 0}, {}, {}},
    {{{0, 2.5f, 10}, {1, 0, 0}, 0x1000, 0, 0.0f, 1}, {{0, -2.5f, 10}, {0, 1, 0}, 0xF000, 0, 10.0f, 0}, {}, {}},
    {{{0, 2.5f, 20}, {1, 0, 0}, 0x1000, 0, 0.0f, 1},
     {{0, -2.5f, 20}, {0, 1, 0}, 0xF000, 0, 10.0f, 0},
     {{2.5f, 0, 20}, {-1, 0, 0}, 0, 0x1000, 0.0f, 1},
     {{-2.5f, 0, 20}, {0, -1, 0}, 0, 0xF000, 10.0f, 0}},
};

// Choice rows {life threshold, Move and SatelliteLaser weights after a
// non-laser state, the same after the laser} by game level: the first row
// whose threshold is at most the life ratio counts, else the last.
struct SChoiceRows {
    int32_t count;
    const float (*rows)[5];
};
// At level 0 both weight pairs are {100, 0}, so the boss keeps moving and the laser is not chosen.
const float kChoiceLevel0[1][5] = {{0, 100, 0, 100, 0}};
// Above level 0 the pair is {0, 100} after a non-laser state and {100, 0} after the laser, so the
// two alternate: a draw of 40 gives 40 - 0 > 0, the laser, and next time 40 - 100 < 0, a move.
const float kChoiceOther[1][5] = {{0, 0, 100, 100, 0}};
SChoiceRows ChoiceRowsOf(int32_t level) {
    return level == 0 ? SChoiceRows{1, kChoiceLevel0} : SChoiceRows{1, kChoiceOther};
}

// Fills words 0-11 and 12-23 as three groups of four, then words 24-38 from values shared by all
// three groups. Words 32-34 and 39 are not assigned and stay zero from the value initialisation.
SBossLevelRow MakeLevelRow(int32_t level) {
    SBossLevelRow r{};
    // The grouped words know only two grades, below level 10 and from 10 up. The finer steps
    // between levels come from the tail table.
    const bool high = level >= 10;
    for (int32_t v = 0; v < 3; ++v) {
        r.w[4 * v + 0].f = high ? 0.5f : 0.4f;
        r.w[4 * v + 1].f = high ? 14.0f : 10.0f;
        r.w[4 * v + 2].f = high ? 19.0f : 15.0f;
        r.w[4 * v + 3].f = high ? 24.0f : 20.0f;
        // The middle group starts from 0.8 or 0.9 where the other two have 0.4 or 0.5. The
        // remaining words are the same in all three groups.
        r.w[12 + 4 * v + 0].f = v == 1 ? (high ? 0.9f : 0.8f) : (high ? 0.5f : 0.4f);
        r.w[12 + 4 * v + 1].f = high ? 9.0f : 7.5f;
        r.w[12 + 4 * v + 2].f = high ? 150.0f : 180.0f;
        r.w[12 + 4 * v + 3].f = high ? 300.0f : 360.0f;
    }
    struct Tail {
        float homing, w1, w2, w3, lead;
        int32_t shots;
        float chargeSpeed, chargeWait, laserCharge;
    };
    static const Tail kTail[13] = {
        {30, 100, 0, 0, 12, 5, 3.0f, 60, 180}, {20, 90, 10, 0, 12, 5, 3.0f, 54, 150},
        {20, 90, 10, 0, 12, 5, 3.0f, 54, 126}, {20, 90, 10, 0, 12, 5, 3.0f, 54, 108},
        {19, 80, 20, 0, 12, 6, 2.9f, 48, 90},  {19, 80, 20, 0, 12, 6, 2.9f, 48, 84},
        {19, 70, 30, 0, 12, 6, 2.9f, 48, 78},  {18, 60, 40, 0, 12, 7, 2.9f, 48, 72},
        {18, 60, 40, 0, 12, 7, 2.9f, 48, 66},  {18, 60, 40, 0, 12, 7, 2.9f, 48, 60},
        {17, 50, 50, 0, 10, 8, 2.8f, 42, 54},  {17, 40, 60, 0, 10, 8, 2.8f, 42, 48},
        {17, 30, 70, 0, 10, 8, 2.8f, 42, 42},
    };
    // The tail has 13 rows, so levels 12 to 15 share the last one. A negative level is not caught
    // here; callers must pass 0 or more.
    const Tail& t = kTail[level < 12 ? level : 12];
    r.w[24].f = 0.9f;
    r.w[25].f = t.homing;
    r.w[26].f = t.w1;
    r.w[27].f = t.w2;
    r.w[28].f = t.w3;
    r.w[29].f = 120.0f;
    r.w[30].f = t.lead;
    // Written through the integer member, and readers must use it too: the bits of integer 5 read
    // as a float are about 7e-45, practically zero.
    r.w[31].i = t.shots;
    r.w[35].f = t.chargeSpeed;
    r.w[36].f = t.chargeWait;
    r.w[37].f = 0.0f;
    r.w[38].f = t.laserCharge;
    return r;
}

// The rows are built on the first call and kept for the whole run, so pointers into them stay
// valid. The built flag has no lock, which is enough only under the class's main-thread rule.
const SBossLevelRow* LevelTable() {
    static SBossLevelRow rows[16];
    static bool built = false;
    if (!built) {
        for (int32_t i = 0; i < 16; ++i) rows[i] = MakeLevelRow(i);
        built = true;
    }
    return rows;
}

// The boss parameter block: hit bodies of bank 104, the part bones, the
// 46 bones' body parts and the 19 reaction bones.
const int32_t kBonePartList[46] = {0, 0, 0, 12, 12, 8, 8, 10, 10, 10, 10, 8, 7,  7,  9, 9, 9, 9, 7, 11, 12, 11, 4,
                                   4, 4, 4, 4,  6,  6, 6, 4,  2,  2,  2,  2, 14, 13, 3, 3, 3, 3, 3, 5,  5,  5,  3};
const int32_t kReactionBones[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
// The counts 46 and 19 are separate from the arrays they describe. Change a list's length and its
// count here together, or readers run past the end or miss entries.
const SZpParam kBossParam = {
    {kCommonBank, 0, 1},
    SZpHitBodyParam{kCommonBank, {3, 2, 2}},
    {1, 4, 34, 40, 25, 43, 28, 13, 6, 16, 9, 21, 20, 36, 35},
    SZpIntList{46, kBonePartList},
    SZpIntList{19, kReactionBones},
};

const uint32_t kVoices[6] = {0x8013520b, 0x8013520c, 0x8013520d, 0x8013520e, 0x80135211, 0x80135210};
const int32_t kHitEffectItems[4] = {14, 12, 13, 11};

const SMotionRef kIdleHover{0, kCommonBank, 41};
const SMotionRef kFlinch{1, kCommonBank, 15};

// The variant's model: its own bank for the model parts, bank 104 for the
// common motions.
SCharaModelDesc VariantDesc(int32_t bank) {
    SCharaModelDesc d{};
    d.parts[0][0] = bank;
    d.parts[0][1] = 0;
    // Zero is a usable entry number, as parts[0] shows, so the slots without a model are set to -1
    // explicitly instead of being left at their initial zero.
    for (int32_t i = 1; i < 3; ++i) d.parts[i][0] = d.parts[i][1] = -1;
    d.extraA[0] = d.extraA[1] = d.extraB[0] = d.extraB[1] = -1;
    d.retarget[0] = bank;
    d.retarget[1] = 0;
    d.morphNode = -1;
    return d;
}
const SCharaModelDesc& DescOf(int32_t variant) {
    // The descriptors are static because the constructors receive a reference to them. The index
    // is not checked; the three variant constructors pass the constants 0, 1 and 2.
    static const SCharaModelDesc kDescs[3] = {VariantDesc(BossModelBank(0)), VariantDesc(BossModelBank(1)),
                                              VariantDesc(BossModelBank(2))};
    return kDescs[variant];
}

// Compares what the channel was given to play, not whether it is still running, so a motion that
// has reached its end still matches. A missing channel counts as not playing.
bool ChannelPlays(CCharaModel* model, const SMotionRef& ref, int32_t c) {
    const SMotionChannel* ch = model->GetChannel(c);
    return ch && ch->play.loopCount == ref.loopCount && ch->play.bank == ref.bank && ch->play.entry == ref.entry;
}

}  // namespace

// A null record and any value outside 0-2 give variant 0, so the result can index kVariants
// without another check.
int32_t BossVariantOf(const int32_t* csdRecord) {
    const int32_t v = csdRecord ? CsdInt(csdRecord, CSD_BOSS_VARIANT) : 0;
    return v >= 0 && v <= 2 ? v : 0;
}

int32_t BossModelBank(int32_t variant) { return kVariants[variant >= 0 && variant <= 2 ? variant : 0].bank; }

const SZpParam& BossParam() { return kBossParam; }

// The class chosen here fixes only the model descriptor. Init reads the variant word again to pick
// drones, aim points and attachments, so the record must not change variant between the two.
CBoss* CreateBoss(ApTask* parent, const SZpParticipant& participant) {
    switch (BossVariantOf(::GetCsdRecord(participant.csdIndex))) {
        case 1:
            return GameTaskCreate<CBossB>(parent, participant);
        case 2:
            return GameTaskCreate<CBossC>(parent, participant);
        default:
            return GameTaskCreate<CBossA>(parent, participant);
    }
}

CBossA::CBossA(ApTask* parent, const SZpParticipant& p) : CBoss(parent, p, DescOf(0)) {}
CBossB::CBossB(ApTask* parent, const SZpParticipant& p) : CBoss(parent, p, DescOf(1)) {}
CBossC::CBossC(ApTask* parent, const SZpParticipant& p) : CBoss(parent, p, DescOf(2)) {}

// --- Construction --------------------------------------------------------------

CBoss::CBoss(ApTask* parent, const SZpParticipant& participant, const SCharaModelDesc& resources)
    : CZp(parent, participant, resources, &kBossParam) {
    m_BossMachine.Init(this);
    m_MovePath.Clear();
    // A negative handle means that no player could be had; the destructor releases the player only
    // when the handle is not negative.
    m_BossSound = SndCreatePlayer(5);
}

CBoss::~CBoss() {
    if (m_BossSound >= 0) SndReleasePlayer(m_BossSound);
    m_BossSound = -1;
}

// --- Placement and set-up -------------------------------------------------------

void CBoss::Restart(const SZpRestart& record) {
    // Runs after Init: the move points are picked by m_Variant, which stays 0 until Init has read
    // the status record.
    m_RestartRecord = record;
    m_CurrentBaseId = record.baseId;
    CGimBase* base = GetBase();
    if (base) {
        MakeStandRecord(&m_Stand, base);
        xgVec3 stand, hide;
        ToWorld(&stand, &m_Stand.standPoint);
        ToWorld(&hide, &m_Stand.hidePoint);
        SetPosition(&stand);
        xgVec3 d{hide.x - stand.x, hide.y - stand.y, hide.z - stand.z, 0.0f};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The direction runs from the base's stand point to its hide point, scaled to length 1: an
        // offset of (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). If both points coincide there
        // is nothing to divide by, and +z is used.
        m_ReferenceDirection =
            length > 0.0f ? xgVec3{d.x / length, d.y / length, d.z / length, 0.0f} : xgVec3{0.0f, 0.0f, 1.0f, 0.0f};
    } else {
        static bool told = false;
        KoPrintWarningOnce(&told, "CBoss: no base %d in slot %d; the boss faces +z from its first move point\n",
                           record.baseId, GetSlotNo());
        m_ReferenceDirection = xgVec3{0.0f, 0.0f, 1.0f, 0.0f};
    }
    m_Model.PlayMotion(kIdleHover, 0);
    SetupChannels();
    const SVariant& v = kVariants[m_Variant];
    m_MovePoints = v.movePoints;
    m_MovePointCount = v.movePointCount;
    m_MovePointIndex = 0;
    const SBossMovePoint& p = m_MovePoints[0];
    // The final start is the first move point, not the base: for variant 0 that is x = 0, z = 110
    // and y between 30 and 40. The base contributes only the reference direction.
    m_BossStart = xgVec3{p.x, p.y + xgRandf(p.range), p.z, 1.0f};
    SetPosition(&m_BossStart);
    // The same id the end handlers of the damage states restore, so the boss begins a bout
    // reporting no reaction.
    m_ReportedId = ZP_ST_JUMP_ATTACK;
    m_DefaultSubState = kMove;
    m_SubState = kMove;
    RequestBossState();
}

void CBoss::Init() {
    m_Variant = BossVariantOf(GetCsdRecord());
    const SVariant& v = kVariants[m_Variant];
    m_DroneMaximum = v.droneMaximum;
    m_AimPointCount = v.aimPoints;
    // Variant 2 carries an effect that follows bone 1 through the matrix callback; the other two
    // get a separate attached model instead.
    if (m_Variant == 2) {
        GameTaskCreate<TEffectTask>(this, CAvpDiamanteCache::Find(kCommonBank, -1), 11,
                                    static_cast<CMatrixCallback*>(this), 1);
    } else {
        GameTaskCreate<CBossAttachModel>(this);
    }
    const int32_t mode = m_Variant == 1 ? 1 : 0;
    // The masks are cleared before the first drones take their aim points,
    // so that those stay marked.
    m_AimPointMasks[0] = m_AimPointMasks[1] = 0;
    // Only drones actually made are counted; the frame step fills the rest.
    m_DroneCount = 0;
    // A drone that could not be made leaves its slot null and the count short, which is the
    // condition ReplaceDrone looks for.
    for (int32_t c = 0; c < v.initialDrones; ++c) {
        m_Drones[c] = MakeDrone(c, mode, mode);
        if (m_Drones[c]) ++m_DroneCount;
    }
}

// Copies the slot's row into a spawn record. The mask on the slot protects only the table lookup;
// the drone itself receives the slot as passed, so callers should keep it within 0-3.
CFunnel* CBoss::MakeDrone(int32_t slot, int32_t mode, int32_t defaultMode) {
    const SBossDroneRow& row = kDroneRows[m_Variant][slot & 3];
    SFunnelSpawn spawn{};
    for (int32_t i = 0; i < 3; ++i) {
        spawn.offset[i] = row.offset[i];
        spawn.axis[i] = row.axis[i];
    }
    spawn.angleA = row.angleA;
    spawn.angleB = row.angleB;
    spawn.heightAdd = row.heightAdd;
    spawn.side = row.side;
    spawn.mode = mode;
    spawn.defaultMode = defaultMode;
    spawn.slot = slot;
    return GameTaskCreate<CFunnel>(this, spawn);
}

// The count, not the number of filled slots, decides. With a maximum of 2, ForgetDrone leaves the
// count at 2 and nothing is made; ReleaseDrone lowers it to 1 and the first empty slot is filled.
// Replacements start in mode 10 but get the same default mode as the first drones.
void CBoss::ReplaceDrone() {
    if (m_DroneCount >= m_DroneMaximum) return;
    for (int32_t i = 0; i < 4; ++i) {
        if (m_Drones[i]) continue;
        m_Drones[i] = MakeDrone(i, 10, m_Variant == 1 ? 1 : 0);
        // A failed drone is not counted; the next frame tries again.
        if (m_Drones[i]) ++m_DroneCount;
        return;
    }
}

void CBoss::ReleaseDrone(int32_t i) {
    // The null test keeps the count right when a slot is released twice, or released after
    // ForgetDrone has emptied it.
    if (i < 0 || i > 3 || !m_Drones[i]) return;
    m_Drones[i] = nullptr;
    --m_DroneCount;
}

// --- Services ------------------------------------------------------------------------

const SBossLevelRow* CBoss::GetLevelParams() {
    int32_t level = GameLevelGet();
    if (level < 0) level = 0;
    if (level > 15) level = 15;
    return &LevelTable()[level];
}

int32_t CBoss::PickAimPoint(int32_t current) {
    const int32_t count = m_AimPointCount;
    if (count <= 0) return 0;
    if (current < 1) return xgRand(uint32_t(count)) + 1;
    const int32_t r = count > 1 ? xgRand(uint32_t(count - 1)) : 0;
    // Steps forward from the current point and wraps. With 6 points and current 3, r is 0-4 and
    // the result is 3, 4, 5, 6 or 1, so the current point can come up again. With a single point r
    // is fixed at 0 and the result is 1.
    return (current - 1 + r) % count + 1;
}

// The new handle is written back to the caller, who then owns the player; StopSoundPlayer silences
// it but does not release it. If no player can be made the sound is dropped and the next call
// tries again.
void CBoss::PlaySoundOnPlayer(int32_t* handle, uint32_t id) {
    if (*handle < 0) *handle = SndCreatePlayer(5);
    if (*handle < 0) return;
    ZpPlaySound(*handle, id, 1.0f);
}

void CBoss::StopSoundPlayer(int32_t handle) {
    if (handle >= 0) SndStopPlayer(handle);
}

uint32_t CBoss::GetVoiceId(int32_t i) { return i >= 0 && i < 6 ? kVoices[i] : 0; }

const SZpProbe* CBoss::GetProbePoints() {
    // Static because the caller gets a pointer to it. Ten entries are filled; the zero rows pad
    // the table to its fixed length.
    static const SZpProbe kProbes[ZP_PROBE_COUNT] = {
        {1, {0, -0.5f, 0, 1}}, {1, {0, 0, 2.3f, 1}},   {1, {0, 0, -2.3f, 1}}, {34, {0, 2.0f, 0, 1}},
        {25, {0, 1.0f, 0, 1}}, {40, {0, -1.0f, 0, 1}}, {10, {0, 0, 0, 1}},    {17, {0, 0, 0, 1}},
        {28, {0, 0, 0, 1}},    {43, {0, 0, 0, 1}},     {0, {0, 0, 0, 0}},     {0, {0, 0, 0, 0}},
        {0, {0, 0, 0, 0}},     {0, {0, 0, 0, 0}},      {0, {0, 0, 0, 0}},     {0, {0, 0, 0, 0}},
    };
    return kProbes;
}

// --- The machine ---------------------------------------------------------------------

void CBoss::RequestBossState() {
    switch (m_SubState) {
        case kWait:
            RequestBossWait();
            break;
        case kMove:
            RequestBossMove();
            break;
        case kSatelliteLaser:
            RequestBossSatelliteLaser();
            break;
        case kMiddleDamage:
            ChangeBossMiddleDamage();
            break;
        case kHeadShot:
            ChangeBossHeadShot();
            break;
        case kLose:
            ChangeBossLose();
            break;
        default:
            break;
    }
}

// The request stays pending while the hold is above zero, because Main calls Advance only once it
// has run out. Main tests the hold but does not count it down.
void CBoss::QueueState(int32_t index, float hold) {
    m_QueueHold = hold;
    m_BossMachine.Request(BossRecord(index));
}

// The queue is cleared after the change. Otherwise a move or laser requested earlier would still
// be pending, and the Advance in Main could replace the reaction with it.
void CBoss::ChangeNow(int32_t index) {
    m_BossMachine.ChangeNow(BossRecord(index));
    m_BossMachine.ClearQueue();
}

void CBoss::RequestBossWait() { QueueState(kWait, 180.0f); }
void CBoss::RequestBossSatelliteLaser() { QueueState(kSatelliteLaser, 1.0f); }
void CBoss::ChangeBossMiddleDamage() { ChangeNow(kMiddleDamage); }
void CBoss::ChangeBossHeadShot() { ChangeNow(kHeadShot); }

void CBoss::ChangeBossLose() {
    EndRoundClear();
    m_ReportedId = ZP_ST_LOSE_NORMAL;
    ChangeNow(kLose);
    // The end handler of a damage state just reported the boss at rest.
    m_ReportedId = ZP_ST_LOSE_NORMAL;
}

// --- The frame -------------------------------------------------------------------------

void CBoss::Prepare() {
    // When the window runs out the hit combo starts again from zero; clamping at zero keeps the
    // value from drifting further below.
    m_ComboWindow -= FrameStep();
    if (m_ComboWindow < 0.0f) {
        m_ComboWindow = 0.0f;
        m_HitCombo = 0;
    }
    const BossState& current = m_BossMachine.GetCurrent();
    // The check handler is optional, so a state without one is skipped.
    if (current.check) (this->*current.check)();
}

// Called when the machine is idle. Without control the default state is taken, variants 0 and 2 go
// on moving, and only variant 1 draws between move and laser by weight.
void CBoss::ChooseNextState() {
    if (!IsControlEnabled()) {
        m_SubState = m_DefaultSubState;
    } else if (m_Variant != 1) {
        m_SubState = kMove;
    } else {
        const SChoiceRows table = ChoiceRowsOf(GameLevelGet());
        if (table.count <= 0) {
            RequestBossState();
            return;
        }
        const int32_t player = GetPlayerNo();
        const int32_t maxLife = PlayerStatus::GetMaxLife(player);
        // A record without a maximum life reads as no life left.
        const float ratio = maxLife > 0 ? float(PlayerStatus::GetLife(player)) * 100.0f / float(maxLife) : 0.0f;
        int32_t i = 0;
        while (i < table.count - 1 && !(table.rows[i][0] <= ratio)) ++i;
        // m_SubState still holds the state that just ended, so it selects the weight pair: words 3
        // and 4 after the laser, words 1 and 2 after anything else.
        const float* w = m_SubState == kSatelliteLaser ? table.rows[i] + 3 : table.rows[i] + 1;
        const float r = xgRandf(w[0] + w[1]);
        m_SubState = r - w[0] > 0.0f ? kSatelliteLaser : kMove;
    }
    RequestBossState();
}

void CBoss::Main() {
    StorePrevPosition();
    // 1. Damage and the reactions.
    UpdateDamage();
    CheckDamageReaction();
    // 2-3. A decided result loses; an idle machine chooses.
    const int32_t result = GameState::GetResultKind(GetPlayerNo());
    // A result of 1 or 2 forces the loss even without a lethal hit. The m_Lost test keeps it from
    // being started again on later frames.
    if (!m_Lost && (result == 1 || result == 2)) {
        m_SubState = kLose;
        // Both ids must be 0. Testing only the current one would choose again on each frame in
        // which a queued state waits for its hold.
        RequestBossState();
    } else if (m_BossMachine.GetPending().id == 0 && m_BossMachine.GetId() == 0) {
        ChooseNextState();
    }
    // 4-6. The switch with the current loop, then the queue take.
    m_BossMachine.Update();
    // Comes after Update, so a state's loop has run for this frame before the next request can be
    // taken.
    if (m_QueueHold <= 0.0f) m_BossMachine.Advance();
    // 7-8. Model and the turn.
    m_Model.Update();
    TurnToOpponent();
    // 9. Floor follow and the hit body on the bones.
    UpdateGround();
    // The matrix is read after the turn and the floor follow, and the skeleton after the model
    // update, so the hit body matches this frame's pose and not the last one.
    xgMatrix world;
    GetWorldMatrix(&world);
    m_HitBody.Update(&world, m_Model.GetSkeleton());
    // 10. One lost drone replaced a frame.
    ReplaceDrone();
}

void CBoss::TurnToOpponent() {
    xgVec3 self;
    Position(&self);
    xgVec3 target = m_ReferenceDirection;
    // The opponent is looked up on side 0 each frame. While there is none, the boss turns to the
    // direction Restart took from its base.
    if (CZp* opponent = CCharaMgr::GetZpBySide(0)) {
        xgVec3 at;
        opponent->CalcPosition(&at);
        target = xgVec3{at.x - self.x, at.y - self.y, at.z - self.z, 0.0f};
    }
    int32_t pitch = 0, yaw = 0;
    AnglesFromVector(target.x, target.y, target.z, &pitch, &yaw);
    int32_t angles[4];
    // All four angles are copied first so that only the yaw changes; the computed pitch is not
    // used.
    std::memcpy(angles, m_Mover.GetAnglesPtr(), sizeof angles);
    // Angles wrap at 65536 a turn, and the 16-bit cast picks the shorter way: from 0xFF00 to
    // 0x0100 the difference is +512, not -65024.
    const int32_t d = int16_t(uint16_t(yaw - angles[1]));
    const int32_t s = int32_t(float(d) * FrameStep());
    // From 2048 up (11.25 degrees) the boss turns by an eighth of the scaled difference, which
    // eases it in; below that it snaps to the target. A difference of 4096 at step 1 turns it by
    // 512, while 1000 is closed in one frame.
    angles[1] = (s >= 2048 || s <= -2048) ? angles[1] + s / 8 : yaw;
    m_Mover.SetAngles(angles);
}

void CBoss::Draw() {
    if (!m_Visible) return;
    // Drawing switches the selected layer several times, so the one found on entry is put back at
    // the end. A negative index means there is none to restore.
    const int32_t layerBefore = CRenderLayerMgr::GetCurrentIndex();
    xgMatrix world;
    GetWorldMatrix(&world);
    if (CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) {
        ApplyStageLighting(RENDER_LAYER_MAIN, 1, world.m[12], world.m[13], world.m[14]);
        m_Model.Draw(world.m);
    }
    for (int32_t c = 0; c < 2; ++c) {
        if (!ShadowMgr::GetParam(4, c)) continue;
        XgEnv* env = CRenderLayerMgr::Select(1 + c);
        if (!env) continue;
        // The first call keeps all flags and adds the shadow flag, the second removes just that
        // flag. Without the second, later draws in the same environment would inherit it.
        xgEnvSetAttrFlags(env, ~0u, kShadowAttrFlag);
        m_Model.DrawExtra(world.m);
        xgEnvSetAttrFlags(env, ~kShadowAttrFlag, 0);
    }
    // The ship stage's extra pass: the mirror camera's layer.
    if (CBgCtrl::IsShipStage() && CRenderLayerMgr::Select(3)) m_Model.DrawExtra2(world.m);
    if (layerBefore >= 0) CRenderLayerMgr::Select(layerBefore);
}

void CBoss::Finish() { CZp::Finish(); }

// --- Damage ------------------------------------------------------------------------------

int32_t CBoss::AddDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                         const xgVec3* hitPoint, const xgVec3*) {
    // A hit is only recorded here; its effect on life and state comes when Main resolves the list.
    // A return of 0 means the hit was refused, either by the boss's condition or because the list
    // is full.
    if (!IsDamageAccepted() || m_DamageCount >= ZP_DAMAGE_LIST_SIZE) return 0;
    // While the boss reports one of these two states, shots are refused but other damage types
    // still count.
    if (IsShotDamageType(type) && (m_ReportedId == ZP_ST_GO_OFF_START || m_ReportedId == ZP_ST_GO_OFF_GUARD)) return 0;
    return AppendDamage(type, part, value, attacker, source, hitPoint);
}

// Checks run from the gravest result down: lethal, level 8, levels 6-7, levels 4-5, then a light
// flinch. It returns 1 when a state reaction or the loss takes over, and 0 when the boss carries
// on with what it was doing.
int32_t CBoss::CheckDamageReaction() {
    SZpDamageResult& r = m_DamageResult;
    if (r.record.type == 0) return 0;
    // The total has not been taken from the life yet: life 30 with total 30 leaves 0 and is
    // lethal, life 31 leaves 1 and is not.
    const bool lethal = PlayerStatus::GetLife(GetPlayerNo()) - r.total < 1;
    if (lethal) {
        if (m_Lost) return 1;
        if (r.level == 6) PlayStats::Count(18, -1);
        m_SubState = kLose;
        RequestBossState();
        return 1;
    }
    // A second level 8 hit during the first one's reaction does not restart it. It matches none of
    // the level tests below either, and ends as a light flinch.
    if (r.level == 8 && m_ReportedId != ZP_ST_GO_OFF_START) {
        m_SavedReaction = r;
        ChangeBossHeadShot();
        // Set after the change, because leaving an earlier damage state runs its end handler,
        // which writes the resting id. The same order holds for the two reactions below.
        m_ReportedId = ZP_ST_GO_OFF_START;
        return 1;
    }
    if (r.level == 6 || r.level == 7) {
        m_SavedReaction = r;
        ChangeBossHeadShot();
        m_ReportedId = ZP_ST_HEAD_SHOT;
        return 1;
    }
    if (r.level == 4 || r.level == 5) {
        m_SavedReaction = r;
        ChangeBossMiddleDamage();
        m_ReportedId = ZP_ST_MOVE_DAMAGE;
        return 1;
    }
    // A light flinch on channel 6.
    PlaySound(0);
    r.record = m_Damage[0];
    if (!CanFlinch()) return 0;
    m_HitPoseTime = 20.0f;
    // A flinch already on channel 6 starts over only once this value passes 0.5. Until then a
    // further light hit just sets the pose time back to 20.
    if (m_Model.GetFrameRate(6) > 0.5f || !ChannelPlays(&m_Model, kFlinch, 6)) {
        m_Model.PlayMotion(kFlinch, 6);
        m_Model.SetBoneMask(1, 6);
        // In flight the listed bones are taken out of the flinch again, so on them the hit does
        // not disturb the move motion.
        if (IsMoving()) m_Model.SetBoneMaskList(0, kBossParam.list2.count, kBossParam.list2.entries, 6);
    }
    return 0;
}

void CBoss::SpawnHitEffect(const SZpDamage& record, int32_t) {
    CStageLight::Flash(1, GetTeamIndex(), &record.direction.x);
    ZpPlaySound(-1, kHitSound, 1.0f);
    const int32_t family = GetHitEffectFamily() != 0 ? 1 : 0;
    // Type 2 damage uses the second pair, and the family picks within a pair: family 1 with type 2
    // is index 1 + 2 = 3, item 11; family 0 with another type is index 0, item 14.
    const int32_t item = kHitEffectItems[family + 2 * (record.type == 2 ? 1 : 0)];
    SpawnEffectAt(kFighterEffectBank, item, &record.hitPoint, &record.direction);
}

TEffectTask* CBoss::SpawnEffectAt(int32_t bank, int32_t item, const xgVec3* at, const xgVec3* direction) {
    xgMatrix m;
    xgQuat q;
    const xgVec3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    // Turns the effect's +z axis onto the given direction. The translation is set last because
    // building the matrix from the quaternion would overwrite it.
    QuatFromTo(&q, &forward, direction);
    xgQuatToMatrix(&m, &q);
    xgMatrixSetTranslation(&m, at);
    return GameTaskCreate<TEffectTaskMtx>(this, CAvpDiamanteCache::Find(bank, -1), item, m.m);
}

// Unlike SpawnEffectAt, which places an effect by one fixed matrix, this one ties it to a bone of
// the boss through the matrix callback, so it moves with the body.
TEffectTask* CBoss::SpawnPointEffect(int32_t bank, int32_t item, int32_t point) {
    return GameTaskCreate<TEffectTask>(this, CAvpDiamanteCache::Find(bank, -1), item,
                                       static_cast<CMatrixCallback*>(this), GetPointBone(point));
}

// --- The attach model -----------------------------------------------------------------------

CBossAttachModel::CBossAttachModel(CBoss* boss) : CGameTask(boss), m_Boss(boss) {
    m_Model.Load(kCommonBank, 1);
    m_Model.PlayMotion(kCommonBank, 43);
    m_Model.SetLoop(1);
}

void CBossAttachModel::Main() { m_Model.Update(); }

void CBossAttachModel::Finish() {
    xgMatrix m;
    // The matrix is fetched here and not in Main because the boss moves and poses itself in its
    // own Main; reading it there could give the previous frame's point.
    m_Boss->GetPointMatrix(&m, 20);
    m_Model.SetMatrix(m.m);
}

void CBossAttachModel::Draw() {
    const int32_t layerBefore = CRenderLayerMgr::GetCurrentIndex();
    // The same layer sequence as the boss's own Draw, with one model for the main and shadow
    // layers. It sets up no stage lighting itself and has no mirror pass.
    if (CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) m_Model.Draw();
    for (int32_t c = 0; c < 2; ++c) {
        if (!ShadowMgr::GetParam(4, c)) continue;
        XgEnv* env = CRenderLayerMgr::Select(1 + c);
        if (!env) continue;
        xgEnvSetAttrFlags(env, ~0u, kShadowAttrFlag);
        m_Model.Draw();
        xgEnvSetAttrFlags(env, ~kShadowAttrFlag, 0);
    }
    if (layerBefore >= 0) CRenderLayerMgr::Select(layerBefore);
}
