// The parameter tables of the character kinds. A kind's own table has the
// layout, row count and selector of the default table, its motions moved to
// the kind's own bank, and the kind's own timing values; a few getters
// select rows in a way of their own. The kinds' copies of the shared motions
// sit at kOwnMotionBase + the shared entry in the own bank (the sample banks
// carry them there), clear of the gun motions and the special rows below.
#include <map>
#include <memory>
#include <utility>

#include "game/fighter/zp_kinds.h"

namespace {

constexpr int32_t kOwnMotionBase = 300;

// Which kind replaces a getter, by character type (CZp01-CZp07, CZp09,
// CZp12, CZp08): 'o' an own table of the default layout, 'x' an own table
// with its own selection, '-' the default.
namespace col {
constexpr const char* kBaseMotions = "ooooooo---";
constexpr const char* kAppearHide = "oooooooo--";
constexpr const char* kBand1 = "ooxxxoo---";
constexpr const char* kBand3 = "xxxxxxx---";
constexpr const char* kHideMoveA = "oooxooo---";
constexpr const char* kReload = "xoooooo---";
constexpr const char* kEffects457 = "---oo-o---";
constexpr const char* kCar = "--o-oo----";
constexpr const char* kAimGrid01 = "oooooooo--";
constexpr const char* kAimGrid23 = "oooo-oo---";
constexpr const char* kAimGridSpare = "oo--------";
constexpr const char* kAimGrid4 = "oooooxo---";
constexpr const char* kHeadShot = "ooooo-o---";
constexpr const char* kState16 = "ooooo-o---";
constexpr const char* kSpinSmall = "----o-o---";
constexpr const char* kKibaku = "-------o--";
constexpr const char* kFlinch0 = "o---o-o---";
constexpr const char* kFlinchStandTurn = "o---x-x---";
constexpr const char* kFlinchLow = "o---------";
constexpr const char* kLoseTimeOut = "----ooo---";
constexpr const char* kLoseFaceUp = "----o-o---";
constexpr const char* kLoseNormal = "--o-o-o---";
constexpr const char* kStep = "oooo-oo---";
constexpr const char* kSideStep = "oo-oo-----";
constexpr const char* kSideStepMove = "-ooo-o----";
}  // namespace col

// --- Moving rows into the own bank ---------------------------------------------------------

SMotionRef Own(const SMotionRef& m, int32_t bank) {
    if (m.bank != MOTION_SHARED_BANK) return m;
    return SMotionRef{m.loopCount, bank, m.entry + kOwnMotionBase};
}
void Rebank(SMotionRef* r, int32_t bank) { *r = Own(*r, bank); }
void Rebank(SZpMotionFI* r, int32_t bank) { Rebank(&r->motion, bank); }
void Rebank(SZpMotionIF* r, int32_t bank) { Rebank(&r->motion, bank); }
void Rebank(SZpMotionLength* r, int32_t bank) { Rebank(&r->motion, bank); }
void Rebank(SZpMotionPhases* r, int32_t bank) { Rebank(&r->motion, bank); }
void Rebank(SZpReloadParam* r, int32_t bank) { Rebank(&r->motion, bank); }
void Rebank(SZpHeadShotParam* r, int32_t bank) { Rebank(&r->motion, bank); }
void Rebank(SZpStepParam* r, int32_t bank) { Rebank(&r->motion, bank); }
void Rebank(SZpAimGrid* r, int32_t bank) {
    for (SMotionRef& m : r->motions) Rebank(&m, bank);
    Rebank(&r->fireMotion, bank);
    for (SMotionRef& m : r->fireMotions) Rebank(&m, bank);
}

// The kinds' rows, made from the default rows on first use and shared by
// every fighter of the kind afterwards (main thread only). Keyed by kind,
// default row and a tag for rows a kind adds (a fourth band).
struct RowKey {
    int32_t type;
    const void* base;
    int32_t tag;
    bool operator<(const RowKey& o) const {
        return type != o.type ? type < o.type : base != o.base ? base < o.base : tag < o.tag;
    }
};
std::map<RowKey, std::shared_ptr<void>>& Rows() {
    static std::map<RowKey, std::shared_ptr<void>> rows;
    return rows;
}

template <class T, class Tune>
const T* OwnRows(const SZpKindData& kind, const T* base, int32_t count, int32_t tag, Tune tune) {
    std::shared_ptr<void>& slot = Rows()[RowKey{kind.charaType, base, tag}];
    if (!slot) {
        std::shared_ptr<T[]> rows(new T[size_t(count)]);
        for (int32_t i = 0; i < count; ++i) {
            rows[i] = base[i];
            Rebank(&rows[i], kind.ownBank);
            tune(&rows[i], i);
        }
        slot = std::static_pointer_cast<void>(std::shared_ptr<T>(rows, rows.get()));
    }
    return static_cast<const T*>(slot.get());
}
template <class T>
const T* OwnRows(const SZpKindData& kind, const T* base, int32_t count = 1) {
    return OwnRows(kind, base, count, 0, [](T*, int32_t) {});
}

// Per-kind values by character type 0-6 (CZp01-CZp07).
template <class T>
T ByKind(const SZpKindData& kind, const T (&values)[7]) {
    return values[kind.charaType];
}

template <int32_t First, int32_t Count>
struct BoneRun {
    int32_t bones[Count];
    constexpr BoneRun() : bones() {
        for (int32_t i = 0; i < Count; ++i) bones[i] = First + i;
    }
};
constexpr BoneRun<3, 48> kReloadBones48;
constexpr BoneRun<3, 71> kReloadBones71;

}  // namespace

// --- Getters ------------------------------------------------------------------------------

#define KIND_REPLACES(column) (column[m_Kind.charaType] != '-')
#define OWN_OR_BASE(column, call) (KIND_REPLACES(column) ? OwnRows(m_Kind, CZp::call) : CZp::call)
#define OWN_OR_BASE_N(column, call, n) (KIND_REPLACES(column) ? OwnRows(m_Kind, CZp::call, n) : CZp::call)

const SMotionRef* CZpKind::GetBaseMotionB() { return OWN_OR_BASE(col::kBaseMotions, GetBaseMotionB()); }
const SMotionRef* CZpKind::GetBaseMotion() { return OWN_OR_BASE(col::kBaseMotions, GetBaseMotion()); }

const SZpMotionLength* CZpKind::GetHideTableMotion() {
    if (!KIND_REPLACES(col::kBaseMotions)) return CZp::GetHideTableMotion();
    static const float kLength[7] = {32.0f, 24.0f, 32.0f, 24.0f, 27.0f, 19.0f, 27.0f};
    const float length = ByKind(m_Kind, kLength);
    return OwnRows(m_Kind, CZp::GetHideTableMotion(), 1, 0,
                   [length](SZpMotionLength* r, int32_t) { r->length = length; });
}

const SMotionRef* CZpKind::GetSlideMotions() { return OWN_OR_BASE_N(col::kBaseMotions, GetSlideMotions(), 3); }
const SMotionRef* CZpKind::GetAppearMotionA() { return OWN_OR_BASE(col::kAppearHide, GetAppearMotionA()); }
const SMotionRef* CZpKind::GetAppearMotionB() { return OWN_OR_BASE(col::kAppearHide, GetAppearMotionB()); }
const SMotionRef* CZpKind::GetAppearMotionSide() { return OWN_OR_BASE(col::kAppearHide, GetAppearMotionSide()); }
const SMotionRef* CZpKind::GetAppearMotionC() { return OWN_OR_BASE(col::kAppearHide, GetAppearMotionC()); }
const SMotionRef* CZpKind::GetHideMotionA() { return OWN_OR_BASE(col::kAppearHide, GetHideMotionA()); }
const SMotionRef* CZpKind::GetHideMotionB() { return OWN_OR_BASE(col::kAppearHide, GetHideMotionB()); }
const SMotionRef* CZpKind::GetHideMotionSide() { return OWN_OR_BASE(col::kAppearHide, GetHideMotionSide()); }
const SMotionRef* CZpKind::GetHideMotionC() { return OWN_OR_BASE(col::kAppearHide, GetHideMotionC()); }
const SZpMotionFI* CZpKind::GetTurnMotion(int32_t angle) {
    return OWN_OR_BASE(col::kBaseMotions, GetTurnMotion(angle));
}

// Band rules: CZp03 the nearest of five bands, CZp05 the nearest of four,
// CZp04 the lower of four; the others the default's lower of five.
const SZpMotionFI* CZpKind::GetTurnMotionBand1(int32_t angle) {
    if (!KIND_REPLACES(col::kBand1)) return CZp::GetTurnMotionBand1(angle);
    const int64_t magnitude = angle < 0 ? -int64_t(angle) : int64_t(angle);
    int64_t band;
    switch (m_Kind.charaType) {
        case 2:
            band = std::min<int64_t>((magnitude + 4096) / 8192, 4);
            break;
        case 4:
            band = std::min<int64_t>((magnitude + 4096) / 8192, 3);
            break;
        case 3:
            band = std::min<int64_t>(magnitude / 8192, 3);
            break;
        default:
            band = std::min<int64_t>(magnitude / 8192, 4);
            break;
    }
    // The default row of that band and sign.
    const int32_t at = angle < 0 ? -int32_t(band) * 8192 - 1 : int32_t(band) * 8192;
    static const float kBand0[7] = {11.0f, 11.0f, 11.0f, 25.0f, 25.0f, 11.0f, 20.0f};
    static const float kOther[7] = {25.0f, 11.0f, 25.0f, 25.0f, 25.0f, 11.0f, 20.0f};
    const float value = band == 0 ? ByKind(m_Kind, kBand0) : ByKind(m_Kind, kOther);
    return OwnRows(m_Kind, CZp::GetTurnMotionBand1(at), 1, 0, [value](SZpMotionFI* r, int32_t) { r->value = value; });
}

const SZpMotionFI* CZpKind::GetTurnMotionBand2(int32_t angle) {
    return OWN_OR_BASE(col::kBaseMotions, GetTurnMotionBand2(angle));
}

// Four bands where the default has three: the fourth is the third's motion.
const SZpMotionFI* CZpKind::GetTurnMotionBand3(int32_t angle) {
    if (!KIND_REPLACES(col::kBand3)) return CZp::GetTurnMotionBand3(angle);
    const int32_t band = ZpAngleBand(angle, 3);
    const int32_t at = angle < 0 ? -std::min(band, 2) * 8192 - 1 : std::min(band, 2) * 8192;
    static const float kValue[7] = {65.0f, 65.0f, 80.0f, 44.0f, 65.0f, 65.0f, 65.0f};
    const float value = ByKind(m_Kind, kValue);
    return OwnRows(m_Kind, CZp::GetTurnMotionBand3(at), 1, band == 3 ? 1 : 0,
                   [value](SZpMotionFI* r, int32_t) { r->value = value; });
}

const SZpMotionIF* CZpKind::GetCoverTurnMotion() { return OWN_OR_BASE(col::kBaseMotions, GetCoverTurnMotion()); }
const SZpMotionIF* CZpKind::GetCoverTurnMotionA() { return OWN_OR_BASE(col::kBaseMotions, GetCoverTurnMotionA()); }
const SZpMotionIF* CZpKind::GetCoverTurnMotionB() { return OWN_OR_BASE(col::kBaseMotions, GetCoverTurnMotionB()); }

// CZp04: its own row after a base state, else its row of the cover side.
const SMotionRef* CZpKind::GetHideMoveMotionA() {
    if (m_Kind.charaType == 3) {
        static const SMotionRef kAfterBase{1, 122, 88};
        static const SMotionRef kBySide[3] = {{1, 122, 120}, {1, 122, 118}, {1, 122, 118}};
        if (WasBaseState()) return &kAfterBase;
        const int32_t side = GetCoverSide();
        return &kBySide[side >= 0 && side < 3 ? side : 0];
    }
    return OWN_OR_BASE(col::kHideMoveA, GetHideMoveMotionA());
}

const SMotionRef* CZpKind::GetHideMoveMotionB() { return OWN_OR_BASE(col::kBaseMotions, GetHideMoveMotionB()); }
const SMotionRef* CZpKind::GetHideMoveMotionSide() { return OWN_OR_BASE(col::kBaseMotions, GetHideMoveMotionSide()); }
const SMotionRef* CZpKind::GetMoveTurnMotion() { return OWN_OR_BASE(col::kBaseMotions, GetMoveTurnMotion()); }

// The standing reload drives the bones from 3 up to the hand: 43 bones, 48
// in CZp04, 71 in CZp05 and CZp07.
const SZpReloadParam* CZpKind::GetReloadParamStand() {
    if (!KIND_REPLACES(col::kBaseMotions)) return CZp::GetReloadParamStand();
    const int32_t type = m_Kind.charaType;
    return OwnRows(m_Kind, CZp::GetReloadParamStand(), 1, 0, [type](SZpReloadParam* r, int32_t) {
        if (type == 3) {
            r->boneCount = 48;
            r->bones = kReloadBones48.bones;
        } else if (type == 4 || type == 6) {
            r->boneCount = 71;
            r->bones = kReloadBones71.bones;
        }
    });
}

// CZp01 reloads with one motion on the move and another standing.
const SZpReloadParam* CZpKind::GetReloadParam() {
    if (m_Kind.charaType == 0) {
        const SZpReloadParam* base = CZp::GetReloadParam();
        static const SZpReloadParam kMoving{10.0f, {1, 106, 91}, 18, base->bones};
        static const SZpReloadParam kStanding{10.0f, {1, 106, 90}, 18, base->bones};
        return IsMoving() ? &kMoving : &kStanding;
    }
    return OWN_OR_BASE(col::kReload, GetReloadParam());
}

const SZpMotionPhases* CZpKind::GetJumpAttackMotion(int32_t flag) {
    if (!KIND_REPLACES(col::kBaseMotions)) return CZp::GetJumpAttackMotion(flag);
    static const float kEnds[7][3] = {{10, 75, 105}, {10, 75, 999}, {10, 80, 180}, {10, 75, 92},
                                      {15, 60, 95},  {10, 75, 120}, {10, 70, 133}};
    const float* ends = kEnds[m_Kind.charaType];
    return OwnRows(m_Kind, CZp::GetJumpAttackMotion(flag), 1, 0, [ends](SZpMotionPhases* r, int32_t) {
        for (int i = 0; i < 3; ++i) r->phaseEnd[i] = ends[i];
    });
}

// CZp03 has no jump defence motion (id 0, no phases).
const SZpMotionPhases* CZpKind::GetJumpDefenseMotion() {
    if (!KIND_REPLACES(col::kBaseMotions)) return CZp::GetJumpDefenseMotion();
    static const float kEnds[7][3] = {{13, 43, 77}, {15, 42, 80}, {0, 0, 0},   {14, 46, 70},
                                      {13, 43, 77}, {15, 42, 80}, {15, 42, 80}};
    const float* ends = kEnds[m_Kind.charaType];
    const bool none = m_Kind.charaType == 2;
    return OwnRows(m_Kind, CZp::GetJumpDefenseMotion(), 1, 0, [ends, none](SZpMotionPhases* r, int32_t) {
        for (int i = 0; i < 3; ++i) r->phaseEnd[i] = ends[i];
        if (none) r->motion.loopCount = 0;
    });
}

const SZpMotionPhases* CZpKind::GetCounterMotion() { return OWN_OR_BASE(col::kBaseMotions, GetCounterMotion()); }

const SZpEffectRef* CZpKind::GetJumpDefenceEffect() {
    static const SZpEffectRef kEffects[7] = {{}, {}, {}, {122, 3}, {128, 4}, {}, {139, 7}};
    return KIND_REPLACES(col::kEffects457) ? &kEffects[m_Kind.charaType] : CZp::GetJumpDefenceEffect();
}

const SMotionRef* CZpKind::GetCarWaitMotion() { return OWN_OR_BASE(col::kCar, GetCarWaitMotion()); }
const SZpMotionFI* CZpKind::GetCarDamageMotion() { return OWN_OR_BASE(col::kCar, GetCarDamageMotion()); }
const SZpAimGrid* CZpKind::GetAimGrid0() { return OWN_OR_BASE(col::kAimGrid01, GetAimGrid0()); }
const SZpAimGrid* CZpKind::GetAimGrid1() { return OWN_OR_BASE(col::kAimGrid01, GetAimGrid1()); }
const SZpAimGrid* CZpKind::GetAimGrid3() { return OWN_OR_BASE(col::kAimGrid23, GetAimGrid3()); }
const SZpAimGrid* CZpKind::GetAimGrid2() { return OWN_OR_BASE(col::kAimGrid23, GetAimGrid2()); }
const SZpAimGrid* CZpKind::GetAimGridSpare1() { return OWN_OR_BASE(col::kAimGridSpare, GetAimGridSpare1()); }
const SZpAimGrid* CZpKind::GetAimGridSpare2() { return OWN_OR_BASE(col::kAimGridSpare, GetAimGridSpare2()); }

// CZp06 aims in a quick zoom (move kind 4) as it does standing.
const SZpAimGrid* CZpKind::GetAimGrid4() {
    if (m_Kind.charaType == 5) return GetAimGrid0();
    return OWN_OR_BASE(col::kAimGrid4, GetAimGrid4());
}

const SZpAimGrid* CZpKind::GetAimGrid5() { return OWN_OR_BASE(col::kBaseMotions, GetAimGrid5()); }

const SZpHeadShotParam* CZpKind::GetHeadShotParam() {
    if (!KIND_REPLACES(col::kHeadShot)) return CZp::GetHeadShotParam();
    static const int32_t kSlow[7] = {1, 0, 1, 0, 0, 0, 0};
    static const float kFrame[7] = {42.0f, 40.0f, 42.0f, 42.0f, 40.0f, 40.0f, 40.0f};
    const int32_t slow = ByKind(m_Kind, kSlow);
    const float frame = ByKind(m_Kind, kFrame);
    return OwnRows(m_Kind, CZp::GetHeadShotParam(), 1, 0, [slow, frame](SZpHeadShotParam* r, int32_t) {
        r->slowMotion = slow;
        r->soundFrame = frame;
    });
}

// CZp01's third knock motion ends its phases at 27 and 40; CZp04 keeps the
// shared first knock motion.
const SZpMotionPhases* CZpKind::GetKnockMotionsA() {
    if (!KIND_REPLACES(col::kBaseMotions)) return CZp::GetKnockMotionsA();
    const int32_t type = m_Kind.charaType;
    const SZpMotionPhases* base = CZp::GetKnockMotionsA();
    return OwnRows(m_Kind, base, 4, 0, [type, base](SZpMotionPhases* r, int32_t i) {
        if (type == 0 && i == 2) {
            r->phaseEnd[0] = 0.0f;
            r->phaseEnd[1] = 27.0f;
            r->phaseEnd[2] = 40.0f;
        }
        if (type == 3 && i == 0) r->motion = base[0].motion;
    });
}

const SZpMotionPhases* CZpKind::GetKnockMotionsB() { return OWN_OR_BASE_N(col::kBaseMotions, GetKnockMotionsB(), 4); }
const SZpMotionFI* CZpKind::GetState16Motion() { return OWN_OR_BASE(col::kState16, GetState16Motion()); }

const SZpEffectRef* CZpKind::GetRecoverEffect() {
    static const SZpEffectRef kEffects[7] = {{}, {}, {}, {122, 4}, {128, 5}, {}, {139, 8}};
    return KIND_REPLACES(col::kEffects457) ? &kEffects[m_Kind.charaType] : CZp::GetRecoverEffect();
}

const SZpMotionPhases* CZpKind::GetSpinMotion() { return OWN_OR_BASE(col::kSpinSmall, GetSpinMotion()); }
const SZpMotionPhases* CZpKind::GetSmallMotion() { return OWN_OR_BASE(col::kSpinSmall, GetSmallMotion()); }
const SMotionRef* CZpKind::GetKibakuMotions() { return OWN_OR_BASE_N(col::kKibaku, GetKibakuMotions(), 3); }
const SZpMotionFI* CZpKind::GetFlinchMotion0() { return OWN_OR_BASE(col::kFlinch0, GetFlinchMotion0()); }

// CZp05 and CZp07 flinch by the standing table whatever the shooter's angle;
// only the shared entry 219 becomes a motion of their own.
const SMotionRef* CZpKind::GetFlinchMotionStand(int32_t index) {
    const int32_t type = m_Kind.charaType;
    if (type == 4 || type == 6) {
        static const SMotionRef kOwn[2] = {{1, 128, 145}, {1, 139, 133}};
        const SMotionRef* row = CZp::GetFlinchMotionStand(index);
        return row->bank == MOTION_SHARED_BANK && row->entry == 219 ? &kOwn[type == 4 ? 0 : 1] : row;
    }
    return OWN_OR_BASE(col::kFlinchStandTurn, GetFlinchMotionStand(index));
}

const SMotionRef* CZpKind::GetFlinchMotionTurn(int32_t index, int32_t angle) {
    const int32_t type = m_Kind.charaType;
    if (type == 4 || type == 6) return GetFlinchMotionStand(index);
    return OWN_OR_BASE(col::kFlinchStandTurn, GetFlinchMotionTurn(index, angle));
}

const SMotionRef* CZpKind::GetFlinchMotionLow(int32_t index) {
    return OWN_OR_BASE(col::kFlinchLow, GetFlinchMotionLow(index));
}

// One motion for a set flag and one for a clear flag; the index plays no part.
const SMotionRef* CZpKind::GetQuickZoomMotion(int32_t index, int32_t flag) {
    if (!KIND_REPLACES(col::kBaseMotions)) return CZp::GetQuickZoomMotion(index, flag);
    return OwnRows(m_Kind, CZp::GetQuickZoomMotion(0, flag ? 1 : 0));
}

const SMotionRef* CZpKind::GetLoseTimeOutMotion() { return OWN_OR_BASE(col::kLoseTimeOut, GetLoseTimeOutMotion()); }
const SMotionRef* CZpKind::GetLoseFaceUpMotions() { return OWN_OR_BASE_N(col::kLoseFaceUp, GetLoseFaceUpMotions(), 2); }
const SMotionRef* CZpKind::GetLoseNormalMotions() { return OWN_OR_BASE_N(col::kLoseNormal, GetLoseNormalMotions(), 2); }
const SZpStepParam* CZpKind::GetStepParam() { return OWN_OR_BASE(col::kStep, GetStepParam()); }
const SZpMotionPhases* CZpKind::GetSideStepMotion() { return OWN_OR_BASE(col::kSideStep, GetSideStepMotion()); }
const SZpMotionPhases* CZpKind::GetSideStepMoveMotion() {
    return OWN_OR_BASE(col::kSideStepMove, GetSideStepMoveMotion());
}
const SMotionRef* CZpKind::GetSpareMotion() { return OWN_OR_BASE(col::kBaseMotions, GetSpareMotion()); }

const SZpEffectRef* CZpKind::GetStaggerEffectParam() {
    const int32_t other = GetSide() == 0 ? 0 : 1;
    if (m_Kind.charaType == 4) {
        static const SZpEffectRef kRows[2] = {{128, 2}, {128, 3}};
        return &kRows[other];
    }
    if (m_Kind.charaType == 6) {
        static const SZpEffectRef kRows[2] = {{139, 4}, {139, 5}};
        return &kRows[other];
    }
    return CZp::GetStaggerEffectParam();
}
