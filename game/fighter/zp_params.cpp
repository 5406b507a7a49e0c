// The fighter's default parameter tables: which shared motion (bank 160)
// each state plays, in which variant for the cover side or the angle band,
// and with which timing figures. The character kinds replace the getters
// whose rows differ for them.
#include "game/fighter/zp.h"

namespace {

// M and M0 both put this bank into their reference, so the rows below give only the entry number.
constexpr int32_t kBank = MOTION_SHARED_BANK;

// A motion of the shared bank played once ({1, 160, e}) or endlessly ({0, ...}).
constexpr SMotionRef M(int32_t entry) { return SMotionRef{1, kBank, entry}; }
constexpr SMotionRef M0(int32_t entry) { return SMotionRef{0, kBank, entry}; }

// Pitch steps of the aim grids: -30, 0 and +30 degrees.
constexpr int32_t kPitch[3] = {-5461, 0, 5461};
// Angles count 65536 to a full turn, so 60 degrees is 60 * 65536 / 360 = 10922.7, cut to 10922.
constexpr int32_t kYaw60 = 10922;
// On the same scale 160 degrees is 29127.1, cut to 29127.
constexpr int32_t kYaw160 = 29127;
// Three quarters of a turn. As a signed 16-bit angle this is -16384, the mirror of the base yaw
// for side 1.
constexpr int32_t kBaseYawSide0 = 49152;
constexpr int32_t kBaseYawSide1 = 16384;
// The grids keep only the address of this list, so it must live as long as they do, which is until
// the program ends.
const int32_t kAimList[2] = {0, 1};

// The motions come in row order: a, b, c form the first pitch row, d, e, f the second and g, h, i
// the third. The yaw limit is given once and stored as a symmetric pair, so 10922 becomes {-10922,
// 10922}.
constexpr SZpAimGrid AimGrid(SMotionRef a, SMotionRef b, SMotionRef c, SMotionRef d, SMotionRef e, SMotionRef f,
                             SMotionRef g, SMotionRef h, SMotionRef i, int32_t yawLimit, int32_t baseYaw) {
    // The record is filled by position, so this order must follow the fields of SZpAimGrid. The 2
    // is the length of kAimList and has to change with it.
    return SZpAimGrid{{a, b, c, d, e, f, g, h, i},
                      {kPitch[0], kPitch[1], kPitch[2]},
                      {-yawLimit, yawLimit},
                      baseYaw,
                      2,
                      kAimList};
}

// One motion in all nine places.
constexpr SZpAimGrid AimGridOf(SMotionRef m, int32_t yawLimit) {
    // Whichever place the aim angles lead to, the motion is the same, and the base yaw is fixed at
    // 0.
    return AimGrid(m, m, m, m, m, m, m, m, m, yawLimit, 0);
}

// The same three motions in each pitch row.
constexpr SZpAimGrid AimGridRows(SMotionRef a, SMotionRef b, SMotionRef c, int32_t yawLimit, int32_t baseYaw) {
    // Pitch has no influence on the choice of motion here; only the column within a row does.
    return AimGrid(a, b, c, a, b, c, a, b, c, yawLimit, baseYaw);
}

// A row index that is safe to read: anything outside [0, count) reads row 0.
int32_t Row(int32_t i, int32_t count) { return i >= 0 && i < count ? i : 0; }

// The row of a by-side table: cover side 0, 1 or 2.
int32_t SideRow(int32_t coverSide) { return Row(coverSide, 3); }

// Builds the list First, First + 1 and so on up to Last at compile time, both ends included. For
// <3, 45> that is 43 entries, with bones[0] = 3 and bones[42] = 45.
template <int32_t First, int32_t Last>
struct BoneRange {
    int32_t bones[Last - First + 1];
    // The array is zeroed before the loop fills it because, before C++20, a constexpr constructor
    // had to initialise every member.
    constexpr BoneRange() : bones() {
        for (int32_t i = First; i <= Last; ++i) bones[i - First] = i;
    }
};

// Holds 43 bones, and GetReloadParamStand repeats that count by hand, so a new range needs a new
// count there.
constexpr BoneRange<3, 45> kStandReloadBones;
// Two runs of nine bones, 22 to 30 and 37 to 45, with 31 to 36 left out. GetReloadParam repeats
// the 18 as its count.
constexpr int32_t kReloadBones[18] = {22, 23, 24, 25, 26, 27, 28, 29, 30, 37, 38, 39, 40, 41, 42, 43, 44, 45};

}  // namespace

// The record is a function-local static, as in the getters below, so the returned address stays
// valid between calls and the caller never owns it.
const SMotionRef* CZp::GetBaseMotionB() {
    static const SMotionRef r = M0(48);
    return &r;
}

const SMotionRef* CZp::GetBaseMotion() {
    static const SMotionRef r = M0(144);
    return &r;
}

const SZpMotionLength* CZp::GetHideTableMotion() {
    static const SZpMotionLength r{M(216), 24.0f};
    return &r;
}

// Returns the start of a row of three motions, not a single one, so a replacement must also supply
// three in a row. Sides 0 and 2 have equal rows; a side outside 0 to 2 reads row 0.
const SMotionRef* CZp::GetSlideMotions() {
    static const SMotionRef r[3][3] = {{M(189), M(188), M(187)}, {M(194), M(193), M(192)}, {M(189), M(188), M(187)}};
    return r[SideRow(GetCoverSide())];
}

const SMotionRef* CZp::GetAppearMotionA() {
    static const SMotionRef r = M(140);
    return &r;
}

const SMotionRef* CZp::GetAppearMotionB() {
    static const SMotionRef r = M(47);
    return &r;
}

// Side 2 plays entry 47, the same motion as GetAppearMotionB. The number is written in both
// places, so a change to one does not reach the other.
const SMotionRef* CZp::GetAppearMotionSide() {
    static const SMotionRef r[3] = {M(46), M(44), M(47)};
    return &r[SideRow(GetCoverSide())];
}

const SMotionRef* CZp::GetAppearMotionC() {
    static const SMotionRef r = M(45);
    return &r;
}

const SMotionRef* CZp::GetHideMotionA() {
    static const SMotionRef r = M(122);
    return &r;
}

const SMotionRef* CZp::GetHideMotionB() {
    static const SMotionRef r = M(28);
    return &r;
}

// Side 2 plays entry 28, which GetHideMotionB also names on its own.
const SMotionRef* CZp::GetHideMotionSide() {
    static const SMotionRef r[3] = {M(27), M(25), M(28)};
    return &r[SideRow(GetCoverSide())];
}

const SMotionRef* CZp::GetHideMotionC() {
    static const SMotionRef r = M(26);
    return &r;
}

// --- Turns at the start of a move -----------------------------------------------------

const SZpMotionFI* CZp::GetTurnMotion(int32_t angle) {
    static const SZpMotionFI negative{M(34), 0.0f, 0};
    static const SZpMotionFI other{M(31), 0.0f, 1};
    // An angle of exactly 0 takes the second record, whose move-loop selector is 1.
    return angle < 0 ? &negative : &other;
}

// The sign picks the table and the size picks the row. An angle of -20000 gives 20000 / 8192 = 2,
// so negative[2], entry 7; +20000 gives entry 4.
const SZpMotionFI* CZp::GetTurnMotionBand1(int32_t angle) {
    static const SZpMotionFI negative[5] = {
        {M(3), 11.0f, 0}, {M(9), 11.0f, 0}, {M(7), 11.0f, 0}, {M(8), 11.0f, 1}, {M(10), 11.0f, 0}};
    static const SZpMotionFI other[5] = {
        {M(3), 11.0f, 1}, {M(6), 11.0f, 0}, {M(4), 11.0f, 0}, {M(5), 11.0f, 0}, {M(2), 11.0f, 0}};
    // The cap must be the row count less one. With five rows it is 4, which half a turn reaches
    // exactly (32768 / 8192 = 4) and larger angles keep.
    return &(angle < 0 ? negative : other)[ZpAngleBand(angle, 4)];
}

// In band 0 both signs play entry 128 and differ only in the selector, 0 against 1.
const SZpMotionFI* CZp::GetTurnMotionBand2(int32_t angle) {
    static const SZpMotionFI negative[5] = {
        {M(128), 0.0f, 0}, {M(134), 0.0f, 0}, {M(132), 0.0f, 0}, {M(133), 0.0f, 0}, {M(127), 0.0f, 0}};
    static const SZpMotionFI other[5] = {
        {M(128), 0.0f, 1}, {M(131), 0.0f, 0}, {M(129), 0.0f, 0}, {M(130), 0.0f, 0}, {M(126), 0.0f, 0}};
    return &(angle < 0 ? negative : other)[ZpAngleBand(angle, 4)];
}

// There are only three bands here: with the cap at 2, a quarter turn (16384) and more shares the
// last row. An angle of -9000 falls in band 1 and plays entry 91, while +9000 plays entry 90.
const SZpMotionFI* CZp::GetTurnMotionBand3(int32_t angle) {
    static const SZpMotionFI negative[3] = {{M(89), 44.0f, 0}, {M(91), 44.0f, 0}, {M(92), 44.0f, 0}};
    static const SZpMotionFI other[3] = {{M(89), 44.0f, 1}, {M(90), 44.0f, 1}, {M(88), 44.0f, 0}};
    return &(angle < 0 ? negative : other)[ZpAngleBand(angle, 2)];
}

// --- Move loops and moves to cover ------------------------------------------------------

const SZpMotionIF* CZp::GetCoverTurnMotion() {
    // Side 0 offsets the mover's yaw by a quarter turn one way, sides 1 and 2 by a quarter turn
    // the other way.
    static const SZpMotionIF r[3] = {{M0(32), 16384, 0.0f}, {M0(29), -16384, 0.0f}, {M0(29), -16384, 0.0f}};
    return &r[SideRow(GetCoverSide())];
}

const SZpMotionIF* CZp::GetCoverTurnMotionA() {
    static const SZpMotionIF r{M0(160), 0, 20.0f};
    return &r;
}

const SZpMotionIF* CZp::GetCoverTurnMotionB() {
    static const SZpMotionIF r{M0(159), 0, 20.0f};
    return &r;
}

const SMotionRef* CZp::GetHideMoveMotionA() {
    static const SMotionRef r = M(199);
    return &r;
}

const SMotionRef* CZp::GetHideMoveMotionB() {
    static const SMotionRef r = M(198);
    return &r;
}

const SMotionRef* CZp::GetHideMoveMotionSide() {
    static const SMotionRef r[3] = {M(30), M(33), M(33)};
    return &r[SideRow(GetCoverSide())];
}

// A lowCover of exactly 1 wins over the selector and takes the record by cover side. Otherwise
// selector 1 gives the loop of entry 160 and any other value that of entry 159. The choice calls
// the getters rather than the tables, so a character kind that replaces one of them changes the
// result here too.
const SZpMotionIF* CZp::GetRunMotion(int32_t lowCover, int32_t selector) {
    if (lowCover == 1) return GetCoverTurnMotion();
    return selector == 1 ? GetCoverTurnMotionA() : GetCoverTurnMotionB();
}

const SMotionRef* CZp::GetMoveTurnMotion() {
    static const SMotionRef r[3] = {M(1), M(0), M(0)};
    return &r[SideRow(GetCoverSide())];
}

// Triples: defence, attack, damage at reaction level 1, damage otherwise.
const SMotionRef* CZp::GetCraneMotions() {
    // Four triples lie in one flat array, so triple t begins at r[3 * t]: damage at level 1 starts
    // at r[6], entry 13. Only the attack triple, r[3] to r[5], loops.
    static const SMotionRef r[12] = {M(16), M(20), M(24), M0(15), M0(19), M0(23),
                                     M(13), M(17), M(21), M(14), M(18), M(22)};
    return r;
}

// The 10 is the fade time of the reload machine in both directions: after 5 of it ReloadStartLoop
// sets the weight to 0.5. A bone count below 1 or a null list would make ReloadStartStart skip the
// list and set the mask for the whole channel.
const SZpReloadParam* CZp::GetReloadParamStand() {
    static const SZpReloadParam r{10.0f, M(151), 43, kStandReloadBones.bones};
    return &r;
}

// Used for reload modes other than 1. It has the same fade time but drives only 18 bones, so the
// rest of the body keeps its pose from the other channels.
const SZpReloadParam* CZp::GetReloadParam() {
    static const SZpReloadParam r{10.0f, M(153), 18, kReloadBones};
    return &r;
}

// --- Jumps and cars ---------------------------------------------------------------------

const SZpMotionPhases* CZp::GetJumpAttackMotion(int32_t flag) {
    static const SZpMotionPhases set{M(155), {20.0f, 45.0f, 80.0f}};
    static const SZpMotionPhases clear{M(154), {20.0f, 45.0f, 80.0f}};
    // The two records have the same phase ends, so the flag changes the motion and not the timing.
    return flag ? &set : &clear;
}

const SZpMotionPhases* CZp::GetJumpDefenseMotion() {
    static const SZpMotionPhases r{M(107), {15.0f, 42.0f, 80.0f}};
    return &r;
}

const SZpMotionPhases* CZp::GetCounterMotion() {
    static const SZpMotionPhases r{M(104), {0.0f, 0.0f, 0.0f}};
    return &r;
}

const SMotionRef* CZp::GetCarWaitMotion() {
    static const SMotionRef r = M0(146);
    return &r;
}

const SZpMotionFI* CZp::GetCarDamageMotion() {
    static const SZpMotionFI r{M(145), 0.0f, 0};
    return &r;
}

// --- Aim grids --------------------------------------------------------------------------

const SZpAimGrid* CZp::GetAimGrid0() {
    // Nine different looping motions, entries 178 to 186, each in one place. Entry 180 sits in the
    // centre, at pitch 0.
    static const SZpAimGrid r = AimGrid(M0(185), M0(182), M0(186), M0(183), M0(180), M0(179), M0(184), M0(181),
                                        M0(178), kYaw60, 0);
    return &r;
}

const SZpAimGrid* CZp::GetAimGrid1() {
    static const SZpAimGrid r = AimGridRows(M0(165), M0(163), M0(161), kYaw160, 0);
    return &r;
}

const SZpAimGrid* CZp::GetAimGrid3() {
    static const SZpAimGrid r = AimGridOf(M0(35), kYaw160);
    return &r;
}

const SZpAimGrid* CZp::GetAimGrid2() {
    static const SZpAimGrid r = AimGridOf(M0(36), kYaw160);
    return &r;
}

const SZpAimGrid* CZp::GetAimGridSpare1() {
    static const SZpAimGrid r = AimGridOf(M(86), kYaw160);
    return &r;
}

const SZpAimGrid* CZp::GetAimGridSpare2() {
    static const SZpAimGrid r = AimGridOf(M(74), kYaw160);
    return &r;
}

// Six motions fill the nine places: the third pitch row repeats the second (41, 39, 38), so only
// the first row, for the negative pitch step, has motions of its own.
const SZpAimGrid* CZp::GetAimGrid4() {
    static const SZpAimGrid r = AimGrid(M0(42), M0(40), M0(43), M0(41), M0(39), M0(38), M0(41), M0(39), M0(38),
                                        kYaw60, 0);
    return &r;
}

// Side 2 has no sliding aim: its grid is empty.
const SZpAimGrid* CZp::GetAimGrid5() {
    // The empty braces zero the whole record, so for side 2 count is 0 and list is null. A reader
    // must look at count before it follows list. Unlike grids 0 to 4, the motions here play once.
    static const SZpAimGrid r[3] = {AimGridRows(M(191), M(190), M(188), kYaw60, kBaseYawSide0),
                                    AimGridRows(M(195), M(196), M(193), kYaw60, kBaseYawSide1), SZpAimGrid{}};
    return &r[SideRow(GetCoverSide())];
}

// Move kinds 1 to 5 pick the grid of the same number; 0 and unknown kinds get grid 0, so a caller
// needs no range check. The side is not passed in, since GetAimGrid5 asks for it itself.
const SZpAimGrid* CZp::GetAimGrid(int32_t moveKind) {
    switch (moveKind) {
        case 1:
            return GetAimGrid1();
        case 2:
            return GetAimGrid2();
        case 3:
            return GetAimGrid3();
        case 4:
            return GetAimGrid4();
        case 5:
            return GetAimGrid5();
        default:
            return GetAimGrid0();
    }
}

// --- Damage reactions -------------------------------------------------------------------

const SZpHeadShotParam* CZp::GetHeadShotParam() {
    // The first word is 0, so this record does not let the head-shot camera slow the game.
    static const SZpHeadShotParam r{0, M(57), 40.0f};
    return &r;
}

// Returns the first of four records, and the count is not passed along, so a replacement must
// supply four as well.
const SZpMotionPhases* CZp::GetKnockMotionsA() {
    static const SZpMotionPhases r[4] = {{M(76), {5.0f, 99.0f, 99.0f}},
                                         {M(69), {0.0f, 1.0f, 50.0f}},
                                         {M(70), {0.0f, 30.0f, 50.0f}},
                                         {M(102), {0.0f, 31.0f, 99.0f}}};
    return r;
}

const SZpMotionPhases* CZp::GetKnockMotionsB() {
    static const SZpMotionPhases r[4] = {{M(82), {5.0f, 99.0f, 99.0f}},
                                         {M(80), {0.0f, 1.0f, 50.0f}},
                                         {M(83), {0.0f, 27.0f, 40.0f}},
                                         {M(103), {0.0f, 31.0f, 40.0f}}};
    return r;
}

const SMotionRef* CZp::GetGuardMotion() {
    static const SMotionRef r = M(87);
    return &r;
}

const SZpMotionFI* CZp::GetState16Motion() {
    static const SZpMotionFI r{M0(94), 0.0f, 0};
    return &r;
}

const SZpMotionPhases* CZp::GetSpinMotion() {
    static const SZpMotionPhases r[3] = {
        {M(156), {1.0f, 30.0f, 60.0f}}, {M(157), {1.0f, 30.0f, 60.0f}}, {M(157), {1.0f, 30.0f, 60.0f}}};
    return &r[SideRow(GetCoverSide())];
}

const SZpMotionPhases* CZp::GetSmallMotion() {
    static const SZpMotionPhases r{M(167), {1.0f, 42.0f, 60.0f}};
    return &r;
}

// Each row holds three motions. The middle one, entry 118, loops and is the same for every side;
// the first and last play once.
const SMotionRef* CZp::GetKibakuMotions() {
    static const SMotionRef r[3][3] = {{M(116), M0(118), M(114)}, {M(117), M0(118), M(115)}, {M(117), M0(118), M(115)}};
    return r[SideRow(GetCoverSide())];
}

const SZpMotionFI* CZp::GetFlinchMotion0() {
    static const SZpMotionFI r{M(95), 0.0f, 0};
    return &r;
}

const SMotionRef* CZp::GetFlinchMotionStand(int32_t index) {
    static const SMotionRef r[15] = {M(219), M(219), M(221), M(229), M(225), M(229), M(225), M(230),
                                     M(231), M(230), M(231), M(219), M(219), M(221), M(221)};
    // An index outside 0 to 14 reads row 0, entry 219, instead of memory past the table.
    return &r[Row(index, 15)];
}

const SMotionRef* CZp::GetFlinchMotionTurn(int32_t index, int32_t angle) {
    static const SMotionRef behind[15] = {M(219), M(219), M(203), M(203), M(203), M(203), M(203), M(207),
                                          M(206), M(207), M(206), M(203), M(219), M(203), M(203)};
    static const SMotionRef front[15] = {M(219), M(219), M(221), M(229), M(225), M(229), M(225), M(226),
                                         M(222), M(226), M(222), M(219), M(219), M(221), M(221)};
    // Keeps the low 16 bits as a signed angle, so full turns drop out: 70000 becomes 4464 and
    // 49152 becomes -16384. ZpAngleBand, by contrast, takes its angle unwrapped.
    const int32_t d = static_cast<int16_t>(static_cast<uint16_t>(angle));
    // More than a quarter turn to either side reads the behind table. Exactly 16384 or -16384
    // still counts as front, so an angle of 49152 with index 3 gives entry 229.
    return &((d > 16384 || d < -16384) ? behind : front)[Row(index, 15)];
}

// Only rows 2, 13 and 14 differ from the rest, with entry 12 in place of 11.
const SMotionRef* CZp::GetFlinchMotionLow(int32_t index) {
    static const SMotionRef r[15] = {M(11), M(11), M(12), M(11), M(11), M(11), M(11), M(11),
                                     M(11), M(11), M(11), M(11), M(11), M(12), M(12)};
    return &r[Row(index, 15)];
}

// --- Zoom, lose, vanish and steps ---------------------------------------------------------

const SMotionRef* CZp::GetQuickZoomMotion(int32_t index, int32_t flag) {
    static const SMotionRef flagged = M(150);
    static const SMotionRef r[3] = {M(148), M(149), M(149)};
    // A non-zero flag wins and the index is then ignored.
    return flag ? &flagged : &r[Row(index, 3)];
}

const SMotionRef* CZp::GetLoseTimeOutMotion() {
    static const SMotionRef r = M(49);
    return &r;
}

// Returns a pair: the first motion plays once, the second loops. GetLoseNormalMotions keeps the
// same order.
const SMotionRef* CZp::GetLoseFaceUpMotions() {
    static const SMotionRef r[2] = {M(50), M0(55)};
    return r;
}

const SMotionRef* CZp::GetLoseNormalMotions() {
    static const SMotionRef r[2] = {M(52), M0(56)};
    return r;
}

const SMotionRef* CZp::GetVanishMotion() {
    static const SMotionRef r = M0(233);
    return &r;
}

const SZpStepParam* CZp::GetStepParam() {
    static const SZpStepParam r{{M(101), {10.0f, 33.0f, 60.0f}}, {0.0f, 0.0f, 0.0f, 1.0f}};
    return &r;
}

// Tests the side only against 0, so any other value plays entry 96. The tables read through
// SideRow differ here: they send a side outside 0 to 2 to row 0.
const SZpMotionPhases* CZp::GetSideStepMotion() {
    static const SZpMotionPhases side0{M(98), {17.0f, 30.0f, 40.0f}};
    static const SZpMotionPhases other{M(96), {17.0f, 30.0f, 40.0f}};
    return m_CoverSide == 0 ? &side0 : &other;
}

const SZpMotionPhases* CZp::GetSideStepMoveMotion() {
    static const SZpMotionPhases side0{M(99), {15.0f, 25.0f, 65.0f}};
    static const SZpMotionPhases other{M(97), {15.0f, 25.0f, 65.0f}};
    return m_CoverSide == 0 ? &side0 : &other;
}

const SMotionRef* CZp::GetSpareMotion() {
    static const SMotionRef r = M(166);
    return &r;
}
