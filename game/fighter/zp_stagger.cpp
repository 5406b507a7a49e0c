// Stagger, wounds, the hit combo and the effects, sounds and light of every
// hit a fighter takes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/stage_light.h"
#include "game/state/play_stats.h"
#include "game/util/game_math.h"
#include "graphics/xgld_math.h"

namespace {

// The hit effects are items of the fighters' common effect bank.
constexpr int32_t kHitEffectBank = 320;
constexpr float kComboTime = 30.0f;
constexpr int32_t kWoundLevel1 = 30, kWoundLevel2 = 50;

// Hit sounds, played at full volume whoever was hit.
constexpr uint32_t kSoundWoundOrAttacking = 0x8000277fu;
constexpr uint32_t kSoundGunHit = 0x80002780u;
constexpr uint32_t kSoundType6 = 0x80027539u;  // and type 16
constexpr uint32_t kSoundType7 = 0x80047600u;
constexpr uint32_t kSoundType9 = 0x8008778fu;

// Items by family 0 and 1.
constexpr int32_t kWoundItem[2] = {19, 18};
// Type 2 selects the second row and every other gun type the first; an attacking fighter of family
// 1 hit by type 2 shows item 11.
constexpr int32_t kAttackingItem[2][2] = {{14, 12}, {13, 11}};  // type 1, type 2
constexpr int32_t kGunHitItem[2] = {16, 15};
constexpr int32_t kDefenceItem = 4;

}  // namespace

// --- Stagger -------------------------------------------------------------------------

int32_t CZp::GetBodyPartClass(int32_t part) {
    switch (part) {
        case 2:
        case 13:
        case 14:
            return 0;
        case 3:
        case 4:
        case 5:
        case 6:
            return 1;
        case 7:
        case 8:
        case 9:
        case 10:
            return 2;
        case 11:
        case 12:
            return 3;
        default:
            return -1;
    }
}

// Despite its name the result is a divisor: AddStagger divides by it, so a class with a larger
// number staggers more slowly. Parts without a class arrive as -1 and get the neutral 1.0, as does
// a record entry that is zero or not finite, which would otherwise spoil the running total for
// good.
float CZp::GetPartStaggerRate(int32_t partClass) {
    if (partClass < 0 || partClass > 3) return 1.0f;
    const float divisor = CsdFloat(GetCsdRecord(), CSD_STAGGER_DIVISOR + 4 * partClass);
    if (divisor == 0.0f || !std::isfinite(divisor)) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CZp: stagger divisor %g of body-part class %d in status record %d; 1.0 is used\n",
                           double(divisor), partClass, m_Participant.csdIndex);
        return 1.0f;
    }
    return divisor;
}

// Adds value x damage rate / part divisor, scaled by a tenth of the record's step. With value 20,
// rate 1, divisor 2 and step 5 the total rises by 10 x 0.5 = 5. A type that is no gun type leaves
// the total alone and returns 0, which is then not the current stagger.
float CZp::AddStagger(const SZpDamage& record) {
    if (!IsGunType(record.type)) return 0.0f;
    const float rate = GetDamageRate(ClassifyDamage(record.type, record.bodyPart, record.attackerMode));
    const float s = record.value * rate / GetPartStaggerRate(GetBodyPartClass(record.bodyPart));
    m_Stagger += s * (CsdFloat(GetCsdRecord(), CSD_STAGGER_STEP) * 0.1f);
    return m_Stagger;
}

// Compares with the record's limit as it stands, without the 1.0 fallback of GetStaggerLimit;
// reaching the limit exactly is not yet over.
int32_t CZp::IsStaggerOver() { return m_Stagger > CsdFloat(GetCsdRecord(), CSD_STAGGER_LIMIT) ? 1 : 0; }

float CZp::GetStaggerLimit() const {
    const float limit = CsdFloat(GetCsdRecord(), CSD_STAGGER_LIMIT);
    if (limit == 0.0f || !std::isfinite(limit)) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CZp: stagger limit %g of status record %d; 1.0 is used for the stagger bands\n",
                           double(limit), m_Participant.csdIndex);
        return 1.0f;
    }
    return limit;
}

// Each bound belongs to the band below it. A stagger of 45 against a limit of 100 gives 0.45,
// hence band 2.
int32_t CZp::GetStaggerBandOf(float ratio) {
    if (ratio > 0.7f) return 3;
    if (ratio > 0.4f) return 2;
    if (ratio > 0.1f) return 1;
    return 0;
}

void CZp::UpdateStaggerBand() {
    const int32_t band = GetStaggerBandOf(m_Stagger / GetStaggerLimit());
    // Modules are switched only on a change, so a steady band does not restart its module every
    // call. Bands 1 to 3 use modules 100, 200 and 300; band 0 has none, hence the two zero checks.
    if (band != m_StaggerBand && m_SideEffect) {
        CEffectObj* effect = m_SideEffect->GetEffect();
        if (m_StaggerBand != 0) effect->StopModule(100 * m_StaggerBand);
        if (band != 0) effect->StartModule(100 * band, 1);
    }
    m_StaggerBand = band;
}

// --- Wounds and combo ----------------------------------------------------------------------

int32_t CZp::GetWoundLevel(int32_t value) {
    if (value >= kWoundLevel2) return 2;
    if (value >= kWoundLevel1) return 1;
    return 0;
}

// Returns 1 only when the part's wound level changes, in either direction. From 25, adding 10
// gives 35 and crosses 30, so the answer is 1; adding 5 more gives 40, still level 1, so it is 0.
int32_t CZp::AddPartDamage(int32_t part, int32_t value) {
    if (part < 0 || part >= 15) return 0;
    // Summed in 64 bits and clamped, because a signed 32-bit overflow would be undefined.
    const int64_t sum = int64_t(m_PartDamage[part]) + value;
    m_PartDamage[part] = int32_t(std::min<int64_t>(std::max<int64_t>(sum, INT32_MIN), INT32_MAX));
    const int32_t level = GetWoundLevel(m_PartDamage[part]);
    if (level == m_WoundLevel[part]) return 0;
    m_WoundLevel[part] = level;
    return 1;
}

void CZp::ClearPartDamage() {
    for (int32_t i = 0; i < 15; ++i) m_PartDamage[i] = m_WoundLevel[i] = 0;
}

void CZp::CountCombo() {
    ++m_HitCombo;
    // Every hit restarts the full window instead of extending what is left of it.
    m_ComboWindow = kComboTime;
    PlayStats::Count(m_Participant.side, m_HitCombo);  // the side's longest combo
}

// --- Hit effects -----------------------------------------------------------------------------

int32_t CZp::GetHitEffectFamily() {
    // The fighter's own condition decides first; otherwise family 1 applies while the side 0
    // fighter is in the zoom state. With no such fighter the answer is 0.
    if (m_Participant.side == 0 || IsKnockedBack() || IsCraneState()) return 1;
    CZp* player = CCharaMgr::GetZpBySide(0);
    return player && player->GetActionStateId() == ZP_ST_ZOOM ? 1 : 0;
}

void CZp::SpawnHitEffect(const SZpDamage& record, int32_t woundChanged) {
    CStageLight::Flash(1, GetTeamIndex(), &record.direction.x);
    if (!IsGunType(record.type)) {
        uint32_t sound = 0;
        if (record.type == 6 || record.type == 16) sound = kSoundType6;
        if (record.type == 7) sound = kSoundType7;
        if (record.type == 9) sound = kSoundType9;
        if (sound) ZpPlaySound(-1, sound, 1.0f);
        // Sound and effect are chosen independently. With the default table type 6 is heard but
        // shows nothing, type 3 shows an effect in silence, and type 9 does both.
        const SZpEffectRef* pair = GetDamageParamTable(record.type);
        if (pair && pair->bank >= 0 && pair->item >= 0) SpawnDamageEffect(pair->bank, pair->item);
        return;
    }
    const int32_t family = GetHitEffectFamily() != 0 ? 1 : 0;
    uint32_t sound;
    int32_t item;
    // The order sets the priority: a changed wound level outranks attacking, and attacking
    // outranks defending, so the defence item appears only when neither of the others holds.
    if (woundChanged) {
        sound = kSoundWoundOrAttacking;
        item = kWoundItem[family];
    } else if (IsAttacking()) {
        sound = kSoundWoundOrAttacking;
        item = kAttackingItem[record.type == 2 ? 1 : 0][family];
    } else {
        sound = kSoundGunHit;
        item = IsDefenceState() ? kDefenceItem : kGunHitItem[family];
    }
    ZpPlaySound(-1, sound, 1.0f);
    // At the hit point, facing the shooter, moving with the hit part: the
    // local matrix undoes the part's matrix of this frame.
    const int32_t node = record.hitPart;
    xgMatrix at, part, inverse, local;
    xgQuat q;
    const xgVec3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    QuatFromTo(&q, &forward, &record.direction);
    xgQuatToMatrix(&at, &q);
    xgMatrixSetTranslation(&at, &record.hitPoint);
    GetNodeWorldMatrix(&part, node);
    // A part matrix that cannot be inverted leaves the hit matrix itself as the local one, rather
    // than passing on an unusable inverse.
    if (!xggldMatInverse(inverse.m, part.m)) xgMatrixIdentity(&inverse);
    // Applying the part's matrix after this local one gives back the hit matrix in this frame; as
    // the part moves later, the effect keeps its place relative to it.
    xgMatrixMultiply(&local, &at, &inverse);  // the hit matrix acts first
    GameTaskCreate<TEffectTask>(this, CAvpDiamanteCache::Find(kHitEffectBank, -1), item,
                                static_cast<CMatrixCallback*>(this), node, local.m);
}

// Takes no hit record, so unlike the gun effect its placement cannot depend on the hit point or
// the part struck.
void CZp::SpawnDamageEffect(int32_t bank, int32_t item) {
    GameTaskCreate<TEffectTask>(this, CAvpDiamanteCache::Find(bank, -1), item, static_cast<CNodeMatrixSource*>(this));
}
