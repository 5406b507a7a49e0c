// The boss's drone: construction, the state records and the requests by
// mode, the attack choice, the frame step (speed, turn, floor and wall
// correction, shots taken), the crash and the kill, and the draw.
#include "game/fighter/funnel.h"

#include <cmath>
#include <cstdlib>

#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_sound.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/gim_base.h"
#include "game/state/game_level.h"
#include "game/state/player_status.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"
#include "media/snd_manager.h"

namespace {

// Time step of the speed change in Main. It carries the time scale, so a scale of 0 stops the
// acceleration.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

constexpr int32_t kCommonBank = 104;
constexpr int32_t kFighterEffectBank = 320;
constexpr int32_t kStageEffectBank = 466;
constexpr uint32_t kShadowAttrFlag = 0x200000u;
constexpr uint32_t kCrashSound = 0x80135216;
constexpr uint32_t kShotHitSound = 0x80002781;
constexpr uint32_t kSparkSound = 0x80002777;

// The 22 body colliders: {model node, collider item of bank 104}.
const int32_t kColliders[CFunnel::kColliderCount][2] = {
    {1, 72},  {3, 51},  {5, 52},  {6, 53},  {9, 54},  {11, 55}, {12, 56}, {15, 57}, {17, 58}, {18, 59}, {20, 60},
    {22, 61}, {23, 62}, {24, 63}, {26, 64}, {28, 65}, {29, 66}, {30, 67}, {32, 68}, {34, 69}, {35, 70}, {36, 71},
};

// Drone choice rows {life threshold, then five groups of five weights
// (movement, missile, laser, machine gun, charge) after a movement,
// missile, laser, machine-gun and charge mode}.
using ChoiceRow = float[26];
// One row for each level band, so the life threshold is 0 and plays no part. Each group adds up to
// 100, and the machine-gun and charge weights are 0 throughout.
const ChoiceRow kChoice0[5] = {
    {0, 40, 30, 30, 0, 0, 90, 5, 5, 0, 0, 90, 5, 5, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0},
    {0, 40, 30, 30, 0, 0, 80, 10, 10, 0, 0, 80, 10, 10, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0},
    {0, 40, 30, 30, 0, 0, 70, 15, 15, 0, 0, 70, 15, 15, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0},
    {0, 40, 30, 30, 0, 0, 60, 20, 20, 0, 0, 60, 20, 20, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0},
    {0, 30, 35, 35, 0, 0, 60, 20, 20, 0, 0, 60, 20, 20, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0},
};
// The first row serves while the player has at least 15 percent of life, the second below that.
// There a movement is followed by the machine gun (75) or the charge (25), with no weight on
// another movement.
const ChoiceRow kChoice1[2] = {
    {15, 40, 0, 0, 40, 20, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0},
    {0, 0, 0, 0, 75, 25, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0},
};
// After an attack, that same attack has weight 0, so the group after a missile reads 85, 0, 5, 5,
// 5.
const ChoiceRow kChoice2[1] = {
    {0, 44, 14, 14, 14, 14, 85, 0, 5, 5, 5, 85, 5, 0, 5, 5, 85, 5, 5, 0, 5, 85, 5, 5, 5, 0},
};
struct SChoiceRows {
    int32_t count;
    const ChoiceRow* rows;
};
// Variants 1 and 2 ignore the level. For the others the bands are up to 4, 5-7, 8-9, 10-12 and 13
// upward, so level 8 takes the third row of kChoice0.
SChoiceRows ChoiceRowsOf(int32_t variant, int32_t level) {
    if (variant == 1) return {2, kChoice1};
    if (variant == 2) return {1, kChoice2};
    const int32_t band = level <= 4 ? 0 : level <= 7 ? 1 : level <= 9 ? 2 : level <= 12 ? 3 : 4;
    return {1, &kChoice0[band]};
}

// Maps the mode just finished to its group of weights. The three missile modes share a group, as
// do the three machine-gun modes, and a mode not listed here counts as movement.
int32_t ModeGroup(int32_t mode) {
    if (mode >= 2 && mode <= 4) return 1;
    if (mode == 5) return 2;
    if (mode >= 6 && mode <= 8) return 3;
    if (mode == 9) return 4;
    return 0;
}

float Length(const xgVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// --- State records ---------------------------------------------------------------------

const CFunnel::State& CFunnel::Record(int32_t id) {
    // The id is the index, so an entry must stay at the position of its own id. Entry 0 is the
    // empty state, and an id outside 1-10 gets it too.
    static const State kRecords[11] = {
        State{},
        {"CFunnel::FunnelRoundMove", 1, nullptr, nullptr, &CFunnel::LoopRoundMove, nullptr, 1, 0},
        {"CFunnel::FunnelAimPointMove", 2, nullptr, nullptr, &CFunnel::LoopAimPointMove, nullptr, 1, 0},
        {"CFunnel::FunnelMissileAttack", 3, &CFunnel::CheckMissileAttack, &CFunnel::StartMissileAttack, nullptr,
         nullptr, 1, 0},
        {"CFunnel::FunnelLaserAttack", 4, &CFunnel::CheckLaserAttack, &CFunnel::StartLaserAttack, nullptr,
         &CFunnel::EndLaserAttack, 1, 0},
        {"CFunnel::FunnelMachineGunFire", 5, &CFunnel::CheckMachineGunFire, &CFunnel::StartMachineGunFire,
         &CFunnel::LoopMachineGunFire, &CFunnel::EndMachineGunFire, 1, 0},
        {"CFunnel::FunnelChargeAttack", 6, &CFunnel::CheckChargeAttack, &CFunnel::StartChargeAttack, nullptr,
         &CFunnel::EndChargeAttack, 1, 0},
        {"CFunnel::FunnelCrash", 7, nullptr, &CFunnel::StartCrash, &CFunnel::LoopCrash, nullptr, 1, 0},
        {"CFunnel::FunnelKill", 8, nullptr, &CFunnel::StartKill, &CFunnel::LoopKill, nullptr, 1, 0},
        {"CFunnel::FunnelRecruital", 9, nullptr, &CFunnel::StartRecruital, &CFunnel::LoopRecruital, nullptr, 1, 0},
        {"CFunnel::FunnelApproach", 10, nullptr, &CFunnel::StartApproach, &CFunnel::LoopApproach, nullptr, 1, 0},
    };
    return kRecords[id >= 1 && id <= 10 ? id : 0];
}

void CFunnel::Request1(int32_t id) { m_Machine.Request(Record(id)); }
void CFunnel::Request2(int32_t a, int32_t b) { m_Machine.Request(Record(a), Record(b)); }
// The queue is emptied as well, so states requested earlier cannot follow the crash or the kill.
void CFunnel::ChangeNow(int32_t id) {
    m_Machine.ChangeNow(Record(id));
    m_Machine.ClearQueue();
}

// --- Construction ----------------------------------------------------------------------

CFunnel::CFunnel(CBoss* boss, const SFunnelSpawn& spawn) : CGameTask(boss), m_Boss(boss) {
    m_Machine.Init(this);
    m_Model.Load(kCommonBank, 3);
    m_Model.PlayMotion(kCommonBank, 33);
    m_Model.SetLoop(1);
    m_Path.Clear();
    m_Uid = uint32_t(AppNewObjectId());
    m_Slot = spawn.slot;
    m_Variant = boss->GetVariant();
    m_MaxHitPoints = CsdInt(boss->GetCsdRecord(), CSD_DRONE_HP);
    m_HitPoints = float(m_MaxHitPoints);
    xgMatrixIdentity(&m_Body);
    xgMatrixIdentity(&m_Offset);
    m_Mode = spawn.mode;
    m_DefaultMode = spawn.defaultMode;
    m_PathPosition = 1.0f;
    m_PathLength = 0.0f;
    m_Formation = xgVec3{spawn.offset[0], spawn.offset[1], spawn.offset[2], 1.0f};
    xgVec3 axis{spawn.axis[0], spawn.axis[1], spawn.axis[2], 0.0f};
    const float n = Length(axis);
    // A zero axis stays zero instead of being divided by its length.
    if (n > 0.0f) axis = xgVec3{axis.x / n, axis.y / n, axis.z / n, 0.0f};
    xgMatrix r;
    xgMatrixIdentity(&r);
    xgMatrixRotateX(&r, &r, -spawn.angleA);
    xgMatrixRotateY(&r, &r, -spawn.angleB);
    xgMatrixTransformVector(&m_AxisA, &r, &axis);
    const xgVec3 z{0.0f, 0.0f, 1.0f, 0.0f};
    xgMatrixTransformVector(&m_AxisB, &r, &z);
    m_AxisA.w = m_AxisB.w = 0.0f;
    m_HeightAdd = spawn.heightAdd;
    m_Side = spawn.side & 1;
    m_Sounds[0] = SndCreatePlayer(5);
    m_Sounds[1] = SndCreatePlayer(5);
    if (m_Mode == kModeAimPoint) {
        CreateParts();
        if (PickAimPoint()) {
            // At the aim point with its z axis along the facing direction.
            const xgVec3 cross{z.y * m_Facing.z - z.z * m_Facing.y, z.z * m_Facing.x - z.x * m_Facing.z,
                               z.x * m_Facing.y - z.y * m_Facing.x, 0.0f};
            const int32_t g = AngleBetween(&z, &m_Facing);
            // The cross product is the axis that turns z onto the facing direction. At angle 0 it
            // has no direction to turn about, so the body keeps its identity rotation.
            if (g != 0) xggldMatRotationAxis(m_Body.m, cross.x, cross.y, cross.z, g);
            xgMatrixSetTranslation(&m_Body, &m_AimPoint);
        }
    } else if (m_Mode == kModeRecruital) {
        // A recruited drone starts undrawn, without colliders or engine effect.
        m_Flags |= kHidden;
    } else {
        CreateParts();
        // The flag is set directly because the body is still the identity, which is already meant
        // relative to the boss. AttachToBoss would treat it as a world placement and convert it.
        m_Flags |= kAttached;
    }
    // Comes last, since the request reads the variant, mode, flags and height add set above.
    RequestByMode();
}

CFunnel::~CFunnel() {
    RemoveColliders();
    for (int32_t& handle : m_Sounds) {
        if (handle >= 0) SndReleasePlayer(handle);
        handle = -1;
    }
}

void CFunnel::CreateParts() {
    for (int32_t i = 0; i < kColliderCount; ++i) {
        // Existing colliders are kept, so a repeated call fills only the empty places.
        if (m_Colliders[i]) continue;
        m_Colliders[i] = CCollNode::CreateByItem(kCommonBank, kColliders[i][1]);
        if (m_Colliders[i]) CCollShot::Add(m_Colliders[i]);
    }
    if (!m_Engine) MakeEngine();
}

void CFunnel::MakeEngine() {
    // The drone passes itself as the matrix callback, so the engine effect can ask it for its
    // placement.
    m_Engine = GameTaskCreate<TEffectTaskLoop>(this, CAvpDiamanteCache::Find(kCommonBank, -1), 10,
                                               static_cast<CMatrixCallback*>(this), 1);
}

void CFunnel::RemoveColliders() {
    // Each pointer is cleared as it goes: the crash and the destruction both
    // come here.
    for (CCollNode*& collider : m_Colliders) {
        if (!collider) continue;
        // Taken out of the shot collision before it is deleted, so that no deleted node stays
        // registered there.
        CCollShot::Remove(collider);
        delete collider;
        collider = nullptr;
    }
}

// --- Requests ---------------------------------------------------------------------------

float CFunnel::RoundSpeed() const { return CBoss::GetLevelParams()->w[12 + 4 * m_Variant].f; }

// Acceleration is 4 percent of the top speed, so Main takes the drone from rest to full speed in
// 25 units of FrameStep. A top speed of 2 gives 0.08 per unit.
void CFunnel::StartAimMove(float maxSpeed) {
    m_MaxSpeed = maxSpeed;
    m_Acceleration = 0.04f * maxSpeed;
}

// Turns m_Mode into an attachment, speed limits and one or more queued states. A path that returns
// before its request leaves an idle machine idle, and Main then calls ChooseMode again on a later
// frame.
void CFunnel::RequestByMode() {
    const SBossLevelRow* row = CBoss::GetLevelParams();
    const int32_t v = m_Variant;
    m_QueueHold = 1.0f;
    switch (m_Mode) {
        case kModeRound: {
            AttachToBoss();
            // The level row has four words per variant from word 12: variant 0 reads its hold
            // limits from words 14 and 15, variant 1 from 18 and 19.
            const float least = row->w[14 + 4 * v].f, most = row->w[15 + 4 * v].f;
            // A random hold between the two limits. Main does not advance the queue while it is
            // above 0.
            m_QueueHold = least + xgRandf(most - least);
            BuildRoundPath();
            StartAimMove(RoundSpeed());
            Request1(kRoundMove);
            return;
        }
        case kModeAimPoint:
            DetachFromBoss();
            // Without a free aim point there is no destination, so nothing is requested.
            if (!PickAimPoint()) return;
            StartAimMove(2.0f * RoundSpeed());
            Request1(kAimPointMove);
            return;
        case 2:
        case 3:
        case 4:
        case kModeLaser:
            // A slowing lead-in on the round path, then the attack.
            AttachToBoss();
            BuildRoundPath();
            m_MinSpeed = 0.0f;
            // A negative acceleration with a minimum of 0 brings a drone at round speed to a
            // standstill in 25 units of FrameStep.
            m_Acceleration = -0.04f * RoundSpeed();
            // Modes 2, 3 and 4 give 1, 2 and 3 missiles.
            if (m_Mode != kModeLaser) m_MissileCount = m_Mode - 1;
            Request2(kRoundMove, m_Mode == kModeLaser ? kLaserAttack : kMissileAttack);
            return;
        case 6:
        case 7:
        case 8: {
            DetachFromBoss();
            // Modes 6, 7 and 8 give 0, 1 and 2.
            m_BurstCount = m_Mode - 6;
            m_MaxSpeed = 2.0f;
            m_Acceleration = 0.1f;
            // Remembered because PickFireAimPoint may change m_AimIndex. A variant 1 drone that
            // keeps its point fires at once, while the other cases fly to the point first. Both
            // end with an aim point move.
            const int32_t before = m_AimIndex;
            if (!PickFireAimPoint()) return;
            if (v != 1 || m_AimIndex != before)
                m_Machine.Request(Record(kAimPointMove), Record(kMachineGunFire), Record(kAimPointMove));
            else
                Request2(kMachineGunFire, kAimPointMove);
            return;
        }
        case kModeCharge: {
            DetachFromBoss();
            xgVec3 p;
            GetPosition(&p);
            // The charge starts from here when the opponent is exposed or the drone can be seen.
            // Otherwise variant 1 first flies to a charge aim point while turning, and other
            // variants request nothing, so the next choice uses the weights after a charge.
            if (IsOpponentExposed() || IsOnScreen(p)) {
                if (v == 1)
                    Request1(kChargeAttack);
                else
                    Request2(kChargeAttack, kApproach);
            } else if (v == 1) {
                if (!PickChargeAimPoint()) return;
                m_Flags |= kTurning;
                StartAimMove(2.0f * RoundSpeed());
                Request2(kAimPointMove, kChargeAttack);
            }
            return;
        }
        case kModeRecruital:
            DetachFromBoss();
            Request1(kRecruital);
            return;
        case kModeApproach:
            DetachFromBoss();
            Request1(kApproach);
            return;
        default:
            return;
    }
}

// Picks the next mode in order of priority: the default mode while the boss is not under control,
// the return to the boss during its satellite laser, and otherwise a weighted draw based on the
// variant, the level, the player's life and the previous mode.
void CFunnel::ChooseMode() {
    if (!m_Boss->IsControlEnabled()) {
        m_Mode = m_DefaultMode;
        RequestByMode();
        return;
    }
    if (m_Boss->GetSubState() == CBoss::kSatelliteLaser) {
        // During the boss's laser idle drones come back and circle.
        m_Mode = (m_Mode == kModeRound || m_Mode == kModeApproach) ? kModeRound : kModeApproach;
        RequestByMode();
        // Set after RequestByMode, because round mode has just stored a random hold that this
        // replaces.
        m_QueueHold = 1.0f;
        return;
    }
    const SChoiceRows table = ChoiceRowsOf(m_Variant, GameLevelGet());
    if (table.count <= 0) return;
    const int32_t player = m_Boss->GetPlayerNo();
    const int32_t maxLife = PlayerStatus::GetMaxLife(player);
    // A record without a maximum life reads as no life left.
    const float ratio = maxLife > 0 ? float(PlayerStatus::GetLife(player)) * 100.0f / float(maxLife) : 0.0f;
    // Takes the first row whose threshold is not above the life percentage, or the last row if
    // none fits. For variant 1, 40 percent stops at row 0 and 10 percent goes on to row 1.
    int32_t i = 0;
    while (i < table.count - 1 && !(table.rows[i][0] <= ratio)) ++i;
    // The 1 skips the threshold. After a laser the group is 2, so the weights are columns 11 to
    // 15.
    const float* w = table.rows[i] + 1 + 5 * ModeGroup(m_Mode);
    // The draw is scaled by the sum of the weights, so a group need not add up to 100.
    const float r = xgRandf(w[0] + w[1] + w[2] + w[3] + w[4]);
    int32_t k = 5;
    float sum = 0.0f;
    // The first running sum to reach the draw decides. With weights 85, 0, 5, 5, 5 and a draw of
    // 87, the sums 85 and 85 fall short and 90 picks the laser. A draw that no sum reaches leaves
    // k at 5, the charge.
    for (int32_t j = 0; j < 5; ++j) {
        sum += w[j];
        if (r - sum <= 0.0f) {
            k = j + 1;
            break;
        }
    }
    const SBossLevelRow* row = CBoss::GetLevelParams();
    // Weighted pick of 0, 1 or 2, added to the first missile or gun mode. With weights 50, 30 and
    // 20, a draw of 60 gives 1.
    auto count = [row]() {
        const float a = row->w[26].f, b = row->w[27].f, c = row->w[28].f;
        const float r2 = xgRandf(a + b + c);
        if (r2 - a < 0.0f) return 0;
        if (r2 - (a + b) < 0.0f) return 1;
        return 2;
    };
    switch (k) {
        case 1:
            // Variant 1 moves between aim points, where the others circle the boss.
            m_Mode = m_Variant == 1 ? kModeAimPoint : kModeRound;
            break;
        case 2:
            m_Mode = kModeMissile + count();
            break;
        case 3:
            m_Mode = kModeLaser;
            break;
        case 4:
            m_Mode = kModeGun + count();
            break;
        default:
            m_Mode = kModeCharge;
            break;
    }
    RequestByMode();
}

void CFunnel::RequestFunnelKill() {
    // Works only once the boss has lost. The id test keeps a repeated request from starting the
    // kill again.
    if (m_Boss->GetSubState() != CBoss::kLose || m_Machine.GetId() == kKill) return;
    m_HitPoints = 0.0f;
    ChangeNow(kKill);
}

// --- Placement ----------------------------------------------------------------------------

void CFunnel::GetWorldMatrix(xgMatrix* out) {
    // The world placement is boss * body * offset, with the boss factor only while attached.
    // SetWorldMatrix and the attach and detach steps depend on this order.
    xggldMatMultiply(out->m, m_Body.m, m_Offset.m);
    if (m_Flags & kAttached) {
        xgMatrix boss;
        m_Boss->GetWorldMatrix(&boss);
        xggldMatMultiply(out->m, boss.m, out->m);
    }
}

// Solves the product of GetWorldMatrix for the body: inverse boss * world * inverse offset. A
// matrix without an inverse is left out of the calculation.
void CFunnel::SetWorldMatrix(const xgMatrix& m) {
    xgMatrix local = m;
    if (m_Flags & kAttached) {
        xgMatrix boss, inverse;
        m_Boss->GetWorldMatrix(&boss);
        if (xggldMatInverse(inverse.m, boss.m)) xggldMatMultiply(local.m, inverse.m, m.m);
    }
    xgMatrix inverseOffset;
    if (!xggldMatInverse(inverseOffset.m, m_Offset.m)) xgMatrixIdentity(&inverseOffset);
    xggldMatMultiply(m_Body.m, local.m, inverseOffset.m);
}

void CFunnel::GetPosition(xgVec3* out) {
    xgMatrix world;
    GetWorldMatrix(&world);
    *out = xgVec3{world.m[12], world.m[13], world.m[14], 1.0f};
}

// Goes through the world matrix, so the rotation is kept and p is a world position whether or not
// the drone is attached.
void CFunnel::SetPosition(const xgVec3& p) {
    xgMatrix world;
    GetWorldMatrix(&world);
    world.m[12] = p.x;
    world.m[13] = p.y;
    world.m[14] = p.z;
    SetWorldMatrix(world);
}

void CFunnel::Translate(const xgVec3& v) {
    xgMatrix world;
    GetWorldMatrix(&world);
    xgMatrixTranslate(&world, &world, &v);
    SetWorldMatrix(world);
}

// Rewrites the body relative to the boss, so the drone does not jump when the flag changes. The
// early return matters: converting a body that is already relative would misplace it.
void CFunnel::AttachToBoss() {
    if (m_Flags & kAttached) return;
    xgMatrix boss, inverse;
    m_Boss->GetWorldMatrix(&boss);
    if (xggldMatInverse(inverse.m, boss.m)) xggldMatMultiply(m_Body.m, inverse.m, m_Body.m);
    m_Flags |= kAttached;
}

// The reverse of AttachToBoss: the boss's current placement is multiplied into the body, which
// from then on is in world space.
void CFunnel::DetachFromBoss() {
    if (!(m_Flags & kAttached)) return;
    xgMatrix boss;
    m_Boss->GetWorldMatrix(&boss);
    xggldMatMultiply(m_Body.m, boss.m, m_Body.m);
    m_Flags &= ~kAttached;
}

void CFunnel::GetNodeMatrix(float* out, int32_t node) { m_Model.GetNodeMatrix(out, node); }

// --- Aim points ------------------------------------------------------------------------------

uint32_t* CFunnel::SideMask() { return m_Boss->GetAimPointMask(m_Side); }

// Moves the drone's claim to point i and stores the position and facing there. If the base or one
// of its two points is missing, it returns before any change, so the old claim stays.
bool CFunnel::TakeAimPoint(int32_t i) {
    CGimBase* base = i > 0 ? m_Boss->FindBase(i) : nullptr;
    const xgVec3* stand = base ? base->GetStandPoint() : nullptr;
    const xgVec3* hide = base ? base->GetHidePoint() : nullptr;
    if (!stand || !hide) return false;
    // The facing is taken before the height add.
    xgVec3 d{hide->x - stand->x, hide->y - stand->y, hide->z - stand->z, 0.0f};
    const float n = Length(d);
    // When both points coincide there is no direction, and the facing falls back to +z.
    m_Facing = n > 0.0f ? xgVec3{d.x / n, d.y / n, d.z / n, 0.0f} : xgVec3{0.0f, 0.0f, 1.0f, 0.0f};
    m_AimPoint = xgVec3{stand->x, stand->y + m_HeightAdd, stand->z, 1.0f};
    uint32_t* mask = SideMask();
    // The old bit is cleared before the new one is set, so taking the same point again leaves it
    // claimed. Point 5 is bit 4, 0x10. The mask has room for points 1-32, and a higher one is used
    // without a claim.
    if (m_AimIndex > 0 && m_AimIndex <= 32) *mask &= ~(1u << (m_AimIndex - 1));
    if (i <= 32) *mask |= 1u << (i - 1);
    m_AimIndex = i;
    return true;
}

int32_t CFunnel::PickAimPoint() {
    const int32_t i = m_Boss->PickAimPoint(m_AimIndex);
    // Index 0 means that the boss found no point. The result is 1 only if the point was also
    // taken.
    return i != 0 && TakeAimPoint(i) ? 1 : 0;
}

int32_t CFunnel::IsOnScreen(const xgVec3& p) {
    // The main camera; a field without camera control (tests, benches)
    // has layer 4's camera, the one view 0 draws with.
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    const float q[4] = {p.x, p.y, p.z, 1.0f};
    // All four screen edges count as inside. A failed projection counts as off screen.
    return AppProjectToScreen(&x, &y, camera, q) && x >= 0 && x <= width && y >= 0 && y <= height ? 1 : 0;
}

int32_t CFunnel::IsOpponentExposed() {
    CZp* opponent = CCharaMgr::GetZpBySide(0);
    if (!opponent) return 0;
    const int32_t mode = opponent->GetViewMode();
    return mode == 2 || mode == 3 ? 1 : 0;
}

int32_t CFunnel::IsOpponentDown() {
    CZp* opponent = CCharaMgr::GetZpBySide(0);
    if (!opponent) return 0;
    const int32_t id = opponent->GetActionStateId();
    return id == ZP_ST_MOVE_RECOVER || (id >= ZP_ST_GO_OFF_START && id <= ZP_ST_GO_OFF_SPIN) ? 1 : 0;
}

// --- The frame ------------------------------------------------------------------------------

void CFunnel::Prepare() {
    // Taken before Main moves the drone, because CorrectPosition casts its ray from here to the
    // new position.
    GetPosition(&m_LastPosition);
    const State& current = m_Machine.GetCurrent();
    if (current.check) (this->*current.check)();
}

void CFunnel::Main() {
    // 1. An idle machine chooses.
    if (m_Machine.GetPending().id == 0 && m_Machine.GetId() == 0) ChooseMode();
    // 2. Speed.
    const float t = FrameStep();
    // With no acceleration the speed stays as it is, even outside the limits.
    if (m_Acceleration != 0.0f) {
        const float s = m_Speed + t * m_Acceleration;
        // At speed 0.05 with an acceleration of -0.08 and a step of 1, the result of -0.03 is
        // raised to a minimum of 0.
        m_Speed = s >= m_MinSpeed ? std::fmin(m_MaxSpeed, s) : m_MinSpeed;
    }
    // 3. The turn toward the facing direction.
    if (m_Flags & kTurning) TurnStep();
    // 4-6. The switch with the loop, then the queue.
    m_Machine.Update();
    // A loop may have killed the drone during the update. Going on would reach the hit point test
    // below, and a drone killed with 0 hit points would be sent into the crash.
    if (IsKilled()) return;
    if (m_QueueHold <= 0.0f) m_Machine.Advance();
    // 7-8. Floor and walls, the model.
    if (!(m_Flags & kNoCorrection)) CorrectPosition();
    xgMatrix world;
    GetWorldMatrix(&world);
    m_Model.SetMatrix(world.m);
    m_Model.Update();
    // 9-10. Shots taken; the crash when the hit points run out.
    TakeShots();
    if (m_HitPoints > 0.0f) return;
    ChangeNow(kCrash);
    // A crashing drone has no colliders left, so TakeShots finds nothing more to count.
    RemoveColliders();
}

void CFunnel::TurnStep() {
    xgMatrix world;
    GetWorldMatrix(&world);
    const xgVec3 d{world.m[8], world.m[9], world.m[10], 0.0f};
    // Done when aligned; the angle reads 0 for opposite directions too,
    // which still need the half turn.
    const float dot = d.x * m_Facing.x + d.y * m_Facing.y + d.z * m_Facing.z;
    if (AngleBetween(&d, &m_Facing) == 0 && dot >= 0.0f) {
        m_Flags &= ~kTurning;
        return;
    }
    int32_t p1 = 0, y1 = 0, p2 = 0, y2 = 0;
    AnglesFromVector(d.x, d.y, d.z, &p1, &y1);
    AnglesFromVector(m_Facing.x, m_Facing.y, m_Facing.z, &p2, &y2);
    // Angles are 16-bit with 0x10000 as a full turn, and the casts choose the shorter way round:
    // from 0xF000 to 0x1000 is +0x2000, not -0xE000.
    const int32_t dp = int16_t(uint16_t(p2 - p1)), dy = int16_t(uint16_t(y2 - y1));
    auto step = [](int32_t diff) { return diff > 0x100 ? 0x100 : diff < -0x100 ? -0x100 : diff; };
    // A large difference on either axis closes by an eighth on both, so 0x1000 moves 0x200.
    // Between the limits each axis moves by at most 0x100. Once both are below 0x100 the turn
    // lands exactly and ends.
    if (std::abs(dp) > 0x800 || std::abs(dy) > 0x800) {
        p1 += dp / 8;
        y1 += dy / 8;
    } else if (std::abs(dp) < 0x100 && std::abs(dy) < 0x100) {
        p1 += dp;
        y1 += dy;
        m_Flags &= ~kTurning;
    } else {
        p1 += step(dp);
        y1 += step(dy);
    }
    xgMatrix turned;
    xgMatrixIdentity(&turned);
    // The rotation is rebuilt from the two angles alone, so any roll is dropped. The translation
    // is copied back since the new matrix starts at the origin.
    xgMatrixRotateY(&turned, &turned, y1);
    xgMatrixRotateX(&turned, &turned, p1);
    turned.m[12] = world.m[12];
    turned.m[13] = world.m[13];
    turned.m[14] = world.m[14];
    SetWorldMatrix(turned);
}

void CFunnel::CorrectPosition() {
    xgVec3 p;
    GetPosition(&p);
    xgVec3 floor;
    // Keeps the drone at least 5 above the floor: with the floor at 10, a height of 12 becomes 15.
    if (CCollStage::FindFloor(&p, &floor, nullptr, 17)) p.y = std::fmax(p.y, floor.y + 5.0f);
    const xgVec3 d{p.x - m_LastPosition.x, p.y - m_LastPosition.y, p.z - m_LastPosition.z, 0.0f};
    const float n = Length(d);
    // Below this distance there is no usable direction to cast in, and a length of 0 would be a
    // division by zero.
    if (n > 0.001f) {
        // The segment runs 5 past the new position, so a wall is noticed before the drone touches
        // it and a fast step cannot pass through one.
        const SCollSegment segment{m_LastPosition,
                                   {p.x + d.x / n * 5.0f, p.y + d.y / n * 5.0f, p.z + d.z / n * 5.0f, 1.0f}};
        SCollHit hit;
        if (CCollStage::RayCast(3, &segment, &hit)) {
            // On a hit the drone is put 5 off the surface along its normal, which replaces the
            // position from the floor step.
            p = xgVec3{hit.point.x + hit.normal.x * 5.0f, hit.point.y + hit.normal.y * 5.0f,
                       hit.point.z + hit.normal.z * 5.0f, 1.0f};
        }
    }
    SetPosition(p);
}

// Moves each collider to its model node and handles its first hit only. One collider therefore
// costs at most one shot's damage per call, but several colliders can each take one.
void CFunnel::TakeShots() {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(kFighterEffectBank, -1);
    for (int32_t i = 0; i < kColliderCount; ++i) {
        CCollNode* collider = m_Colliders[i];
        if (!collider) continue;
        xgMatrix node;
        GetNodeMatrix(node.m, kColliders[i][0]);
        CCollider::SetMatrix(collider, &node);
        int32_t has = 0;
        xgVec3 at, normal;
        if (!CCollider::HasHits(collider, &has) || !has) continue;
        if (!CCollider::GetHitPosition(collider, 0, &at) || !CCollider::GetHitNormal(collider, 0, &normal)) continue;
        xgQuat q;
        const xgVec3 forward{0.0f, 0.0f, 1.0f, 0.0f};
        // Turns the effect's z axis onto the surface normal, so that it points away from the hull.
        QuatFromTo(&q, &forward, &normal);
        xgMatrix m;
        xgQuatToMatrix(&m, &q);
        at.w = 1.0f;
        xgMatrixSetTranslation(&m, &at);
        int32_t attribute = 0;
        CCollider::GetHitAttr(collider, 0, &attribute);
        if (attribute == 15) {
            SShotRecord record{};
            // Records with id 8 are ignored altogether: no damage, effect or sound.
            if (CCollider::GetHitRecord(collider, &record, 0) && record.id != 8) {
                // May go below 0, and Main treats that the same as 0.
                m_HitPoints -= record.damage;
                GameTaskCreate<TEffectTaskMtx>(this, holder, 24, m.m);
                ZpPlaySound(-1, kShotHitSound, 1.0f);
            }
        } else if (attribute == 16) {
            // This attribute gives only the effect and the sound, and the hit points stay as they
            // are.
            GameTaskCreate<TEffectTaskMtx>(this, holder, 4, m.m);
            ZpPlaySound(-1, kSparkSound, 1.0f);
        }
    }
}

// --- Ending states ----------------------------------------------------------------------------

void CFunnel::StartCrash() {
    // Must come before the explosion is created: only after detaching is m_Body in world space, as
    // the effect needs it.
    DetachFromBoss();
    m_QueueHold = 1.0f;
    // Gives the aim point back, so that the side's other drones can choose it.
    if (m_AimIndex > 0 && m_AimIndex <= 32) *SideMask() &= ~(1u << (m_AimIndex - 1));
    // The explosion outlives the drone: it belongs to the boss.
    GameTaskCreate<TEffectTaskMtx>(m_Boss, CAvpDiamanteCache::Find(kStageEffectBank, -1), 19, m_Body.m);
    ZpPlaySound(-1, kCrashSound, 1.0f);
}

void CFunnel::LoopCrash() {
    // Releases the slot before the kill, while the drone still exists. The boss losing takes the
    // other path, through LoopKill.
    m_Boss->ReleaseDrone(m_Slot);
    Kill();
}

void CFunnel::LoopKill() {
    // The slot keeps its count (no replacement while the boss has lost),
    // but not a pointer to a drone about to be deleted.
    if (m_Boss->GetDrone(m_Slot) == this) m_Boss->ForgetDrone(m_Slot);
    Kill();
}

// --- Draw ---------------------------------------------------------------------------------------

void CFunnel::Draw() {
    if (m_Flags & kHidden) return;
    // Select changes the current layer, so the caller's layer is noted here and put back at the
    // end.
    const int32_t layerBefore = CRenderLayerMgr::GetCurrentIndex();
    if (CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) m_Model.Draw();
    // Two shadow passes draw the model again into layers 1 and 2. A pass without shadow parameters
    // or without a layer is skipped.
    for (int32_t c = 0; c < 2; ++c) {
        if (!ShadowMgr::GetParam(4, c)) continue;
        XgEnv* env = CRenderLayerMgr::Select(1 + c);
        if (!env) continue;
        // The flag is set for this one draw and cleared right after, so other drawing in the layer
        // does not inherit it.
        xgEnvSetAttrFlags(env, ~0u, kShadowAttrFlag);
        m_Model.Draw();
        xgEnvSetAttrFlags(env, ~kShadowAttrFlag, 0);
    }
    if (layerBefore >= 0) CRenderLayerMgr::Select(layerBefore);
}

// --- Shared helpers -------------------------------------------------------------------------

void CFunnel::Blend(int32_t motion, float frames, int32_t loop) {
    m_Model.BlendMotion(kCommonBank, motion, frames, 0.0f);
    m_Model.SetLoop(loop);
}

// Blends back to motion 33, the looping one the constructor starts with.
void CFunnel::Hover() {
    m_Model.BlendMotion(kCommonBank, 33, 10.0f, 0.0f);
    m_Model.SetLoop(1);
}

// Takes the address of the pointer so that it can be cleared too. A second call then finds null
// and does nothing.
void CFunnel::KillEffect(TEffectTask** effect) {
    if (*effect) (*effect)->Kill();
    *effect = nullptr;
}

// The mask keeps the index within the two players: 0 and 2 both mean the first.
void CFunnel::PlayOn(int32_t player, uint32_t id) { CBoss::PlaySoundOnPlayer(&m_Sounds[player & 1], id); }

void CFunnel::StopPlayer(int32_t player) { CBoss::StopSoundPlayer(m_Sounds[player & 1]); }
