// The fighter's damage: records taken in from hit bodies and stage objects,
// the frame's resolution into one total and one reaction level, life loss,
// statistics, the reaction action and the light hit reaction.
#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_test_settings.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/flow/ctrl_generate.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"

namespace {

// Collects the hits a fighter takes and turns them into one life loss and one reaction. AddDamage
// filters hits and appends them to m_Damage, UpdateDamage has ProcessDamage resolve the list into
// m_DamageResult, and CheckDamageReaction reads that result to request an action or start a flinch
// on model channel 6. Resolving does not empty the list, so ClearDamage must run before the next
// frame's hits, yet only after the reaction has been checked, or hits would be taken twice or
// lost.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Play statistics of a hit by the fighter's side (rows) and of a lethal
// frame by its player number; -1 counts nothing.
constexpr int32_t kHeavyBySide[3] = {3, 4, 5};
constexpr int32_t kType14BySide[3] = {6, 7, 8};
constexpr int32_t kLethalHeadShot[3] = {-1, 18, 19};
constexpr int32_t kLethalMode2[3] = {-1, 14, 15};
constexpr int32_t kLethalMode3[3] = {-1, 16, 17};
constexpr int32_t kLethalType12[3] = {-1, 12, 13};

void Count(int32_t statistic) {
    if (statistic >= 0) PlayStats::Count(statistic, -1);
}

// A side or player number outside the tables counts nothing (said once).
bool InTable(int32_t index, bool* told, const char* what) {
    if (index >= 0 && index < 3) return true;
    KoPrintWarningOnce(told, "CZp: %s %d outside 0-2; its damage statistics are not counted\n", what, index);
    return false;
}

constexpr float kKnockFactor = 0.3f;

}  // namespace

// --- Intake ----------------------------------------------------------------------

bool CZp::IsDamageIgnored(int32_t type) const {
    // Type 16 is decided here alone. It also belongs to the shot damage set, so without this early
    // return the knock-back rule below would refuse it as well. Gun types 1 and 2 are in neither
    // set and still land on a knocked-back fighter.
    if (type == 16) {
        const int32_t id = GetActionStateId();
        return id == ZP_ST_GO_OFF_START || id == ZP_ST_GO_OFF_END || id == ZP_ST_GO_OFF_WALL;
    }
    return IsKnockedBack() && (IsShotDamageType(type) || IsStrongType(type));
}

int32_t CZp::AddDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                       const xgVec3* hitPoint, const xgVec3*) {
    // Refusals come before the counting below, so a hit dropped here, such as the 33rd of a frame,
    // leaves no trace in the statistics.
    if (!m_Hittable || m_DamageCount >= ZP_DAMAGE_LIST_SIZE) return 0;
    if (IsDamageIgnored(type)) return 0;
    static bool sideTold = false;
    const int32_t side = m_Participant.side;
    if (InTable(side, &sideTold, "side")) {
        // One hit can count more than once because the sets overlap: type 14 on side 1 counts 4
        // and 7, and type 6 on side 0 counts 3 and 10.
        if (IsShotDamageType(type)) Count(kHeavyBySide[side]);
        if (side == 0) {
            if (type == 9) Count(9);
            if (type == 8) Count(11);
            if (type == 6 || type == 16) Count(10);
        }
        if (type == 14) Count(kType14BySide[side]);
    }
    return AppendDamage(type, part, value, attacker, source, hitPoint);
}

// Does not test for room in the list, so the caller must have done so. A missing source or hit
// point becomes the world origin.
int32_t CZp::AppendDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                          const xgVec3* hitPoint) {
    const xgVec3 origin = source ? *source : xgVec3{0, 0, 0, 1};
    const xgVec3 point = hitPoint ? *hitPoint : xgVec3{0, 0, 0, 1};
    SZpDamage& d = m_Damage[m_DamageCount++];
    d.type = type;
    d.hitPart = part;
    d.bodyPart = GetParamListEntry(part);
    d.hitPoint = point;
    xgVec3 dir{origin.x - point.x, origin.y - point.y, origin.z - point.z, 0.0f};
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A zero length, as when source and hit point are both missing, keeps the zero vector instead
    // of dividing by zero. Otherwise an origin at z 10 and a hit at z 4 give (0, 0, 6), scaled to
    // (0, 0, 1).
    if (length != 0.0f && length != 1.0f) {
        dir.x /= length;
        dir.y /= length;
        dir.z /= length;
    }
    d.direction = dir;
    d.value = value;
    d.origin = origin;
    d.attackerMode = GetViewModeOfHitBody(int32_t(attacker));
    d.attackerId = attacker;
    return 1;
}

// --- Resolution --------------------------------------------------------------------

void CZp::UpdateDamage() {
    // Only ProcessDamage sets this again, and only with hits in the list, so the flag tells
    // whether this frame resolved any damage.
    m_DamageResolved = 0;
    if (m_Hittable) ProcessDamage();
    const float t = FrameStep();
    m_Stagger -= t * CsdFloat(GetCsdRecord(), CSD_STAGGER_DECAY);
    // The negated comparison also turns a NaN into 0, which a plain test for 0 or less would let
    // through.
    if (!(m_Stagger > 0.0f) || IsKnockedBack()) m_Stagger = 0.0f;
    if (!IsDamaged()) m_DamageHeat = 0.0f;
    // A shot of this frame or a state without flinching stops the flinch.
    if (m_ShotThisFrame || !CanFlinch()) m_HitPoseTime = m_HitPoseWeight = 0.0f;
    // The flinch fades in while time is left and out four times slower afterwards. With a step of
    // 1 the weight climbs from 0 to 1 in about 5 frames and needs about 20 to fall back.
    const float left = m_HitPoseTime - t;
    if (left > 0.0f) {
        m_HitPoseTime = left;
        m_HitPoseWeight += t * 0.2f;
    } else {
        m_HitPoseTime = 0.0f;
        m_HitPoseWeight -= t * 0.05f;
    }
    if (m_HitPoseWeight < 0.0f) m_HitPoseWeight = 0.0f;
    if (m_HitPoseWeight > 1.0f) m_HitPoseWeight = 1.0f;
    // The 0.7 keeps some of the other channels' motion visible even at full flinch.
    m_Model.SetWeight(m_HitPoseWeight * 0.7f, 6);
    UpdateStaggerBand();
}

void CZp::ProcessDamage() {
    if (!m_Hittable || m_DamageCount == 0) return;
    m_DamageResolved = 1;
    std::memset(&m_DamageResult, 0, sizeof m_DamageResult);
    // The first hit stands as the deciding one until a later test finds a higher level, so the
    // record is valid even when every hit classifies as level 0.
    m_DamageResult.record = m_Damage[0];
    m_DamageResult.playerFlag = CtrlGenerateTestPlayerObject(m_Participant.playerNo) ? 1 : 0;
    RaiseFace(1);
    // Wounds and hit effects, the combo of gun (and type 5) hits, then the
    // stagger: past its limit a hit counts as a level-4 reaction at least.
    for (int32_t i = 0; i < m_DamageCount; ++i) {
        const SZpDamage& d = m_Damage[i];
        const float v = d.value;
        // Converting a float outside the int range is undefined, so huge values and NaN count as 0
        // for the part damage.
        const int32_t whole = v > -2.0e9f && v < 2.0e9f ? int32_t(v) : 0;
        SpawnHitEffect(d, AddPartDamage(d.bodyPart, whole));
    }
    for (int32_t i = 0; i < m_DamageCount; ++i)
        if (IsGunType(m_Damage[i].type) || m_Damage[i].type == 5) CountCombo();
    if (CanStagger()) {
        for (int32_t i = 0; i < m_DamageCount; ++i) {
            const float s = AddStagger(m_Damage[i]);
            if (s > m_DamageResult.staggerPeak) m_DamageResult.staggerPeak = s;
            // The hit that exceeds the limit becomes the deciding record. The strict comparison
            // further down then lets only a level of 5 or more replace it.
            if (IsStaggerOver() && m_DamageResult.level < 4) {
                m_DamageResult.level = 4;
                m_DamageResult.record = m_Damage[i];
            }
        }
    }
    const int32_t* csd = GetCsdRecord();
    if (IsDamaged()) {
        for (int32_t i = 0; i < m_DamageCount; ++i) {
            const SZpDamage& d = m_Damage[i];
            // Each hit is weighted by the rate of its own level here, unlike the life total below,
            // which uses one rate for the whole frame.
            const float product = d.value * GetDamageRate(ClassifyDamage(d.type, d.bodyPart, d.attackerMode)) *
                                  CsdFloat(csd, CSD_STAGGER_STEP);
            m_DamageHeat = float(double(m_DamageHeat) + double(product) * 0.1);
        }
    }
    for (int32_t i = 0; i < m_DamageCount; ++i) {
        const SZpDamage& d = m_Damage[i];
        const int32_t level = ClassifyDamage(d.type, d.bodyPart, d.attackerMode);
        // The highest level wins and the earliest hit wins a tie: levels 2, 5, 5 leave the second
        // hit as the record.
        if (level > m_DamageResult.level) {
            m_DamageResult.level = level;
            m_DamageResult.record = d;
        }
    }
    const int32_t level = m_DamageResult.level;
    // The deciding level's rate applies to all hits of the frame, so a weak hit arriving together
    // with a level-6 one is scaled by the level-6 rate too.
    m_DamageResult.rate = GetDamageRate(level);
    float divisor = CsdFloat(csd, CSD_DAMAGE_DIVISOR);
    if (divisor == 0.0f || !std::isfinite(divisor)) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CZp: damage divisor %g of status record %d; 1.0 is used\n", double(divisor),
                           m_Participant.csdIndex);
        divisor = 1.0f;
    }
    const float inverse = 1.0f / divisor;
    float total = 0.0f;
    for (int32_t i = 0; i < m_DamageCount; ++i) {
        // The level tested is the frame's, not the hit's: three hits in a frame of level 6 cost
        // 3000, whatever their values and the divisor.
        if (m_RestrictedDamage && (level == 6 || level == 7))
            total += 1000.0f;
        else
            total += m_DamageResult.rate * inverse * m_Damage[i].value;
    }
    // At least 1; a value past the life's range (or none at all) is capped.
    if (!(total >= 1.0f)) total = 1.0f;
    if (total > 1.0e9f) total = 1.0e9f;
    // The cap has to come before this conversion, which drops the fraction: 37.9 takes 37, while
    // 0.4 was already raised to 1.
    m_DamageResult.total = int32_t(total);
    const int32_t player = m_Participant.playerNo;
    if (m_DamageEnable) {
        PlayerStatus::AddLife(player, -m_DamageResult.total);
        AppTrace("fighter %d life %d level %d part %d mode %d", player, PlayerStatus::GetPendingLife(player), level,
                 m_DamageResult.record.bodyPart, m_DamageResult.record.attackerMode);
    } else {
        // A hit that takes no life (the tutorial's fighters) still shows
        // what it was.
        AppTrace("fighter %d hit %d level %d part %d mode %d", player, m_DamageResult.total, level,
                 m_DamageResult.record.bodyPart, m_DamageResult.record.attackerMode);
    }
    // These two reactions use up the stagger, so the next one has to build from zero.
    if (level == 4 || level == 5) m_Stagger = 0.0f;
    static bool playerTold = false;
    // This relies on GetLife still giving the life before the loss requested above; otherwise the
    // total would be subtracted twice. CheckDamageReaction makes the same test.
    if (PlayerStatus::GetLife(player) - m_DamageResult.total <= 0 && InTable(player, &playerTold, "player")) {
        const SZpDamage& r = m_DamageResult.record;
        // The tests are independent: a level-6 kill of player 1 by an attacker in mode 2 counts
        // both 18 and 14.
        if (level == 6) Count(kLethalHeadShot[player]);
        if (r.attackerMode == 2) Count(kLethalMode2[player]);
        if (r.attackerMode == 3) Count(kLethalMode3[player]);
        if (r.type == 12) Count(kLethalType12[player]);
    }
    NotifyListeners(0);
}

// --- Reaction ------------------------------------------------------------------------

int32_t CZp::CheckDamageReaction() {
    SZpDamageResult& r = m_DamageResult;
    // ClearDamage zeroes the result, so type 0 means that nothing was hit. The tests below run in
    // order and the first match wins; 1 is returned when an action was requested, 0 when the
    // current one goes on.
    if (r.record.type == 0) return 0;
    if (IsDamageActionState()) {
        RequestAction(m_RideDamageAction);
        return 1;
    }
    const bool lethal = PlayerStatus::GetLife(m_Participant.playerNo) - r.total <= 0;
    const int32_t level = r.level;
    const SZpKnockBack knock{r.record.type, r.record.hitPoint, kKnockFactor};
    const bool light = (level >= 0 && level <= 4) || level == 9;
    // For a restricted fighter, levels 5 to 8 and every lethal hit end in the same action. Its
    // lighter hits go on to the tests below.
    if (m_RestrictedDamage && (!light || lethal)) {
        m_KnockBack = knock;
        RequestAction(53);
        return 1;
    }
    // In the excluded state a level-8 hit falls through: if lethal it gets action 47 below,
    // otherwise it ends as a light hit with voice and flinch.
    if (level == 8 && GetActionStateId() != ZP_ST_GO_OFF_START) {
        // The copy outlives ClearDamage, which wipes m_DamageResult but leaves m_SavedReaction
        // alone.
        m_SavedReaction = r;
        m_KnockBack = knock;
        RequestAction(lethal ? 48 : (IsGuarding() ? 17 : 18));
        return 1;
    }
    if (level == 6 || level == 7) {
        m_SavedReaction = r;
        RequestAction(lethal ? 51 : 23);
        return 1;
    }
    // Must stay below the tests for levels 6 to 8, which have lethal actions of their own.
    if (lethal) {
        RequestAction(47);
        return 1;
    }
    if (level == 5) {
        m_SavedReaction = r;
        m_KnockBack = knock;
        RequestAction(20);
        return 1;
    }
    if (level == 4) {
        m_SavedReaction = r;
        if (IsSlideState() || m_PhaseTimer.phase == 2)
            RequestAction(21);
        else
            RequestDamageMotion(GetFlinchMotion());
        return 1;
    }
    // A light hit: a voice, the first record of the frame, a flinch.
    PlaySound(0);
    // Has to precede GetFlinchMotion, which takes the body part and direction from this record.
    r.record = m_Damage[0];
    if (!CanFlinch()) return 0;
    m_HitPoseTime = IsAttacking() ? 20.0f : 10.0f;
    const SMotionRef m = GetFlinchMotion();
    // A negative bank means no motion. One already playing restarts only once GetFrameRate exceeds
    // 0.5, so a burst of hits does not set it back each time.
    if (m.bank >= 0 && (m_Model.GetFrameRate(6) > 0.5f || !m_Model.IsPlaying(m))) {
        m_Model.PlayMotion(m, 6);
        m_Model.SetBoneMask(1, 6);
        // On the move the reaction bones keep the motion of the other channels.
        const SZpIntList* reaction = GetParamList2();
        if (IsMoving() && reaction && reaction->entries)
            m_Model.SetBoneMaskList(0, reaction->count, reaction->entries, 6);
    }
    return 0;
}

void CZp::RequestDamageMotion(const SMotionRef& motion) {
    // RequestAction carries only a number, so the motion to use is left in this member.
    m_DamageMotion = motion;
    const int32_t id = GetActionStateId();
    const bool atBase =
        id == ZP_ST_BASE_APPEAR || id == ZP_ST_BASE_ATTACK || id == ZP_ST_BASE_HIDE || id == ZP_ST_BASE_DAMAGE;
    RequestAction(atBase ? 13 : 14);
}

// Chooses by posture, first match wins: down, then moving, then turned towards the shooter, then
// low. Only the down motion ignores the body part.
SMotionRef CZp::GetFlinchMotion() {
    // The flinch index is the body part of the hit that decided the reaction.
    const SZpDamage& hit = m_DamageResult.record;
    const int32_t index = hit.bodyPart;
    if (HasAttr(ZP_ATTR_DOWN)) return GetFlinchMotion0()->motion;
    if (HasAttr(ZP_ATTR_MOVING)) return *GetFlinchMotionStand(index);
    const int32_t id = GetActionStateId();
    if (GetStance() != 1 || id == 3 || id == 4 || id == 5) {
        // The facing against the direction to the shooter (the record's
        // direction points from the hit toward the shot's origin).
        const int32_t toShooter = static_cast<uint16_t>(xgAtan2(hit.direction.x, hit.direction.z));
        // The cast above turns an angle of -16384 into 49152, but the difference is not wrapped
        // again: with a yaw of 50000 it is -848.
        return *GetFlinchMotionTurn(index, toShooter - m_Mover.GetYaw());
    }
    return *GetFlinchMotionLow(index);
}

// --- Reset -----------------------------------------------------------------------------

void CZp::ClearDamage() {
    m_DamageCount = 0;
    std::memset(m_Damage, 0, sizeof m_Damage);
    std::memset(&m_DamageResult, 0, sizeof m_DamageResult);
}

// Goes further than ClearDamage: stagger, heat, flinch, the saved reaction and the restricted flag
// go too, and channel 6 is set up anew.
void CZp::ResetDamage() {
    m_Stagger = 0.0f;
    m_RestrictedDamage = 0;
    m_DamageResolved = 0;
    m_RideDamageAction = 0;
    ClearDamage();
    std::memset(&m_SavedReaction, 0, sizeof m_SavedReaction);
    m_HitPoseTime = m_HitPoseWeight = 0.0f;
    m_DamageHeat = 0.0f;
    // Channel 6 blends the flinch over everything but the root bones.
    static const int32_t kRootBones[3] = {0, 1, 2};
    m_Model.SetCombineMode(1, 6);
    m_Model.SetBoneMask(1, 6);
    // Must follow the full mask, which would otherwise switch these three bones on again.
    m_Model.SetBoneMaskList(0, 3, kRootBones, 6);
    m_Model.SetWeight(0.0f, 6);
    m_HitPoseEnable = 1;
}

// --- Faces and sounds --------------------------------------------------------------------

int32_t CZp::GetFacePriority(int32_t face) {
    // Indexed by face, with higher values winning: face 2 ranks top with 6, and face 3 has only 1.
    // An unknown face gets -1 and so never beats a valid one.
    static const int32_t kPriority[7] = {0, 2, 6, 1, 3, 4, 5};
    return face >= 0 && face < 7 ? kPriority[face] : -1;
}

void CZp::SetFace(int32_t face) {
    if (face < 0 || face > 6) return;
    m_Face = face;
    // Face 0 comes back when another face's motion has ended.
    m_Model.PlayMorph(GetFaceMotion(face));
    m_MorphRequest = face != 0 ? 1 : 0;
}

void CZp::RaiseFace(int32_t face) {
    // The strict comparison keeps a face from restarting itself. The hit face 1, rank 2, replaces
    // only faces 0 and 3.
    if (GetFacePriority(face) > GetFacePriority(m_Face)) SetFace(face);
}

void CZp::PlaySound(int32_t i) { ZpPlaySound(m_SoundPlayer, GetVoiceId(i), GetSoundVolume()); }
