// The fighter's default parameter tables: angle bands, rows by cover side,
// the move kind and its aim grid, and the stand-pose turn pairs.
#include <climits>

#include "tests/game/fighter/fighter_kind_fixture.h"

namespace {

// The motion bank that the turn tables, move-turn rows, aim grids and side-step records below are
// expected to name.
constexpr int32_t kShared = MOTION_SHARED_BANK;

}  // namespace

// The band is the size of the angle divided by 8192, rounded down and capped at maxBand: 16383
// gives 1, and 40000 gives 4, or 2 under a cap of 2. The angle must not be wrapped to a turn of
// 65536 first, as 40000 would become -25536 and fall in band 3. INT_MIN is listed because its size
// does not fit in an int32_t, so a plain negation would overflow.
TEST(ZpAngleBand, EighthsOfAHalfTurnCappedOnTheUnwrappedAngle) {
    struct Row {
        int32_t angle, maxBand, band;
    } rows[] = {
        {0, 4, 0},         {8191, 4, 0},     {8192, 4, 1},     {-8192, 4, 1},      {16383, 4, 1},
        {32767, 4, 3},     {32768, 4, 4},    {40000, 4, 4},    {40000, 2, 2},      {-40000, 2, 2},
        {16384, 2, 2},     {16383, 2, 1},    {INT_MIN, 4, 4},  {INT_MAX, 2, 2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ZpAngleBand(r.angle, r.maxBand), r.band) << r.angle << " capped at " << r.maxBand;
}

// Zero counts as a positive angle, and the sign is that of the unwrapped value: 40000 takes the
// positive entry 31, though wrapped it would be negative and give 34. The entries do not follow
// the band order, so each must be looked up. On the negative side of the first banded table, -8192
// gives 9, -30000 gives 8 and -40000 gives 10.
TEST_F(KindTest, TurnTablesSelectTheBandAndTheTableBySign) {
    KindZp* zp = MakeKind(0, 0);
    enum Getter { kTurn, kBand1, kBand2, kBand3 };
    struct Row {
        Getter getter;
        int32_t angle;
        int32_t entry;
        float value;
        int32_t flag;
    } rows[] = {
        {kTurn, -1, 34, 0.0f, 0},        {kTurn, 0, 31, 0.0f, 1},           {kTurn, 40000, 31, 0.0f, 1},
        {kBand1, 0, 3, 11.0f, 1},        {kBand1, 8191, 3, 11.0f, 1},       {kBand1, 8192, 6, 11.0f, 0},
        {kBand1, -8192, 9, 11.0f, 0},    {kBand1, -30000, 8, 11.0f, 1},     {kBand1, 40000, 2, 11.0f, 0},
        {kBand1, -40000, 10, 11.0f, 0},  {kBand1, INT_MIN, 10, 11.0f, 0},   {kBand2, -1, 128, 0.0f, 0},
        {kBand2, 0, 128, 0.0f, 1},       {kBand2, 8192, 131, 0.0f, 0},      {kBand2, 40000, 126, 0.0f, 0},
        {kBand2, -40000, 127, 0.0f, 0},  {kBand3, 8192, 90, 44.0f, 1},      {kBand3, 30000, 88, 44.0f, 0},
        {kBand3, 40000, 88, 44.0f, 0},   {kBand3, -40000, 92, 44.0f, 0},    {kBand3, -100, 89, 44.0f, 0},
    };
    for (const Row& r : rows) {
        // The four getters return the same record type, so one set of checks serves them all. The
        // row's getter only decides which table is asked.
        const SZpMotionFI* m = r.getter == kTurn    ? zp->GetTurnMotion(r.angle)
                               : r.getter == kBand1 ? zp->GetTurnMotionBand1(r.angle)
                               : r.getter == kBand2 ? zp->GetTurnMotionBand2(r.angle)
                                                    : zp->GetTurnMotionBand3(r.angle);
        // Stops the test here on a null record, since the checks below read through the pointer.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->motion.loopCount, 1) << "getter " << r.getter << " angle " << r.angle;
        EXPECT_EQ(m->motion.bank, kShared) << "getter " << r.getter << " angle " << r.angle;
        EXPECT_EQ(m->motion.entry, r.entry) << "getter " << r.getter << " angle " << r.angle;
        // Exact comparison of floats holds here because the table values 0, 11 and 44 are
        // represented exactly.
        EXPECT_EQ(m->value, r.value) << "getter " << r.getter << " angle " << r.angle;
        EXPECT_EQ(m->flag, r.flag) << "getter " << r.getter << " angle " << r.angle;
    }
}

// Side 2 is not a copy of either other side. It shares its slide motions with side 0, its turns,
// hide move, spin, "Kibaku" and side steps with side 1, and has appear and hide motions of its own
// (47 and 28). A change to one side's row therefore has to be weighed against side 2 separately.
TEST_F(KindTest, ByCoverSideTablesGiveTheRowOfTheSide) {
    KindZp* zp = MakeKind(0, 0);
    struct Row {
        int32_t side;
        int32_t slide[3], appear, hide, coverTurn, coverTurnAngle, hideMove, moveTurn, spin, kibaku[3], sideStep,
            sideStepMove;
    } rows[] = {
        {0, {189, 188, 187}, 46, 27, 32, 16384, 30, 1, 156, {116, 118, 114}, 98, 99},
        {1, {194, 193, 192}, 44, 25, 29, -16384, 33, 0, 157, {117, 118, 115}, 96, 97},
        {2, {189, 188, 187}, 47, 28, 29, -16384, 33, 0, 157, {117, 118, 115}, 96, 97},
    };
    for (const Row& r : rows) {
        // The getters below take no side argument and answer for the side stored in the fighter,
        // so it has to be set before they are called.
        zp->SetCoverSide(r.side);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(zp->GetSlideMotions()[i].entry, r.slide[i]) << "side " << r.side << " motion " << i;
            EXPECT_EQ(zp->GetKibakuMotions()[i].entry, r.kibaku[i]) << "side " << r.side << " motion " << i;
        }
        // The "Kibaku" loop repeats endlessly; the others play once.
        EXPECT_EQ(zp->GetKibakuMotions()[1].loopCount, 0) << "side " << r.side;
        EXPECT_EQ(zp->GetAppearMotionSide()->entry, r.appear) << "side " << r.side;
        EXPECT_EQ(zp->GetHideMotionSide()->entry, r.hide) << "side " << r.side;
        EXPECT_EQ(zp->GetCoverTurnMotion()->motion.entry, r.coverTurn) << "side " << r.side;
        EXPECT_EQ(zp->GetCoverTurnMotion()->angle, r.coverTurnAngle) << "side " << r.side;
        EXPECT_EQ(zp->GetHideMoveMotionSide()->entry, r.hideMove) << "side " << r.side;
        EXPECT_EQ(zp->GetMoveTurnMotion()->entry, r.moveTurn) << "side " << r.side;
        EXPECT_EQ(zp->GetMoveTurnMotion()->bank, kShared) << "side " << r.side;
        EXPECT_EQ(zp->GetSpinMotion()->motion.entry, r.spin) << "side " << r.side;
        EXPECT_EQ(zp->GetSideStepMotion()->motion.entry, r.sideStep) << "side " << r.side;
        EXPECT_EQ(zp->GetSideStepMoveMotion()->motion.entry, r.sideStepMove) << "side " << r.side;
    }
}

// The kind comes from the action state first, then from the stance, and for the turning move also
// from the cover side. Moving gives 1 in stances 0 and 2 but 2 in stance 1. Quick zoom gives 4
// only in its loop with stance 1, and a slide gives 5 only in its loop, in either stance tried.
// Other combinations listed fall back to kind 0. Angles count 65536 to a turn, so the yaw limits
// 10922 and 29127 are about 60 and 160 degrees.
TEST_F(KindTest, MoveKindChoosesTheAimGridAndSideTwoSlidesWithoutOne) {
    KindZp* zp = MakeKind(0, 0);
    struct Row {
        int32_t state, stance, coverSide;
        int32_t kind;
        int32_t firstEntry;  // the grid's first motion; 0 for the empty grid
        int32_t yawLimit, baseYaw;
    } rows[] = {
        {ZP_ST_BASE_WAIT, 1, 0, 0, 185, 10922, 0},       // not moving: grid 0
        {ZP_ST_MOVE_LOOP, 0, 1, 1, 165, 29127, 0},       // moving from cover
        {ZP_ST_MOVE_CURRENT, 2, 0, 1, 165, 29127, 0},    // moving after a knock-back
        {ZP_ST_MOVE_LOOP, 1, 0, 2, 36, 29127, 0},        // moving while standing
        {ZP_ST_MOVE_LOOP, 1, 2, 2, 36, 29127, 0},        //
        {ZP_ST_MOVE_TURN, 1, 1, 3, 35, 29127, 0},        // standing, cover side 1
        {ZP_ST_QUICK_ZOOM_LOOP, 1, 0, 4, 42, 10922, 0},  // quick zoom while standing
        {ZP_ST_QUICK_ZOOM_START, 0, 0, 0, 185, 10922, 0},
        {ZP_ST_SLIDE_LOOP, 0, 0, 5, 191, 10922, 49152},
        {ZP_ST_SLIDE_LOOP, 1, 1, 5, 195, 10922, 16384},
        {ZP_ST_SLIDE_START, 0, 0, 0, 185, 10922, 0},  // only the loop of a slide
    };
    for (const Row& r : rows) {
        zp->Enter(r.state);
        // Stance and cover side are set after the state is entered, so the row's own values are in
        // force when the kind is read.
        zp->SetStance(r.stance);
        zp->SetCoverSide(r.coverSide);
        // The kind depends on the state, so if the state was not taken the remaining checks would
        // judge another case.
        ASSERT_EQ(zp->GetActionStateId(), r.state);
        EXPECT_EQ(zp->GetMoveKind(), r.kind) << "state " << r.state << " stance " << r.stance;
        // For kind 5 the number alone does not settle the grid. The cover side also counts: side 0
        // gives first entry 191 with base yaw 49152, side 1 gives 195 with 16384, a quarter turn
        // to the opposite side.
        const SZpAimGrid* grid = zp->GetAimGrid(zp->GetMoveKind());
        EXPECT_EQ(grid->motions[0].entry, r.firstEntry) << "state " << r.state << " stance " << r.stance;
        EXPECT_EQ(grid->motions[0].bank, kShared) << "state " << r.state;
        // The yaw range is symmetric, with the lower limit stored first as a negative angle.
        EXPECT_EQ(grid->yawLimits[0], -r.yawLimit) << "state " << r.state;
        EXPECT_EQ(grid->yawLimits[1], r.yawLimit) << "state " << r.state;
        EXPECT_EQ(grid->baseYaw, r.baseYaw) << "state " << r.state;
        // The outer pitch steps lie about 30 degrees below and above zero (5461 of 65536).
        EXPECT_EQ(grid->pitchSteps[0], -5461);
        EXPECT_EQ(grid->pitchSteps[2], 5461);
        // Ensures that the list has a second element before it is read.
        ASSERT_EQ(grid->count, 2);
        EXPECT_EQ(grid->list[1], 1);
    }

    // Sliding on cover side 2: move kind 5 gives the empty row.
    zp->Enter(ZP_ST_SLIDE_LOOP);
    // The stance is still 0 from the last row of the loop, so only the state and the side differ
    // from that row.
    zp->SetCoverSide(2);
    // The kind stays 5 on side 2. It is the grid lookup, not the kind, that turns to the empty
    // row.
    ASSERT_EQ(zp->GetMoveKind(), 5);
    const SZpAimGrid* empty = zp->GetAimGrid(5);
    // Compares addresses, so both getters must hand out the same record and not merely equal ones.
    EXPECT_EQ(empty, zp->GetAimGrid5());
    for (const SMotionRef& m : empty->motions) {
        EXPECT_EQ(m.loopCount, 0);
        EXPECT_EQ(m.bank, 0);
        EXPECT_EQ(m.entry, 0);
    }
    EXPECT_EQ(empty->count, 0);
}

// The turn motion depends on index and angle, the other two on the index alone. A quarter turn
// still counts as in front: index 2 gives 221 at 16384 but 203 at 16385 and at -16385. Unlike the
// turn bands, the angle is wrapped here: 0x10000 + 100 is read as 100, so index 8 gives its front
// motion 222, not 206. The front motion need not equal the standing one, as index 7 shows with 226
// against 230.
TEST_F(KindTest, FlinchAndQuickZoomRowsByIndexAngleAndFlag) {
    KindZp* zp = MakeKind(0, 0);
    struct Row {
        int32_t index, angle;
        int32_t turn, stand, low;
    } rows[] = {
        {0, 0, 219, 219, 11},          {2, 16384, 221, 221, 12},     {2, 16385, 203, 221, 12},
        {2, -16385, 203, 221, 12},     {7, -16384, 226, 230, 11},    {8, 0x8000, 206, 231, 11},
        {8, 0x10000 + 100, 222, 231, 11},  // a whole turn more is still in front
        {14, 20000, 203, 221, 12},     {13, 0, 221, 221, 12},        {12, 30000, 219, 219, 11},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zp->GetFlinchMotionTurn(r.index, r.angle)->entry, r.turn) << r.index << " at " << r.angle;
        EXPECT_EQ(zp->GetFlinchMotionStand(r.index)->entry, r.stand) << r.index;
        EXPECT_EQ(zp->GetFlinchMotionLow(r.index)->entry, r.low) << r.index;
    }
    // Either argument alone changes the motion: from 148, a first argument of 2 gives 149 and a
    // second argument of 1 gives 150.
    EXPECT_EQ(zp->GetQuickZoomMotion(0, 0)->entry, 148);
    EXPECT_EQ(zp->GetQuickZoomMotion(2, 0)->entry, 149);
    EXPECT_EQ(zp->GetQuickZoomMotion(0, 1)->entry, 150);
    EXPECT_EQ(zp->GetJumpAttackMotion(1)->motion.entry, 155);
    EXPECT_EQ(zp->GetJumpAttackMotion(0)->motion.entry, 154);
}

TEST_F(KindTest, ReloadRecordsListTheBonesTheyDrive) {
    KindZp* zp = MakeKind(0, 0);
    struct Row {
        const SZpReloadParam* param;
        int32_t entry, count, first, last;
    } rows[] = {
        {zp->GetReloadParamStand(), 151, 43, 3, 45},
        {zp->GetReloadParam(), 153, 18, 22, 45},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.param->duration, 10.0f);
        EXPECT_EQ(r.param->motion.entry, r.entry);
        // The last bone is read at count - 1, so a wrong count must end the test before that.
        ASSERT_EQ(r.param->boneCount, r.count);
        EXPECT_EQ(r.param->bones[0], r.first);
        EXPECT_EQ(r.param->bones[r.count - 1], r.last);
        // Strictly rising numbers rule out duplicates. For the stand record they also rule out
        // gaps: 43 rising values from 3 to 45 can only be every number in that range.
        for (int32_t i = 1; i < r.count; ++i) EXPECT_LT(r.param->bones[i - 1], r.param->bones[i]);
    }
    // The arm bones only: 22-30 and 37-45, the gap left out.
    const SZpReloadParam* arms = zp->GetReloadParam();
    // With the rising order checked above, these two values fix the whole list: nine bones from 22
    // to 30, then nine from 37 to 45, which makes the count of 18.
    EXPECT_EQ(arms->bones[8], 30);
    EXPECT_EQ(arms->bones[9], 37);
}

namespace {

// A kind with its own turn pairs.
class TurnKindZp : public KindZp {
public:
    using KindZp::KindZp;
    // Valid for indices 0 to 2. The rows are static, so the returned pointer outlives the call and
    // a given index yields the same address each time.
    const SZpTurnParam* GetTurnParams(int32_t index) override {
        static const SZpTurnParam rows[3] = {{2.0f, 12.0f}, {2.0f, 5.7f}, {2.0f, 10.0f}};
        return &rows[index];
    }
};

}  // namespace

TEST_F(KindTest, TurnPairsAndStandParametersAreOneTable) {
    KindZp* zp = MakeKind(0, 0);
    // Each pair is the lift followed by the clearance.
    const SZpTurnParam expected[3] = {{2.0f, 10.0f}, {2.0f, 6.5f}, {2.0f, 10.0f}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(zp->GetTurnParams(i)->lift, expected[i].lift) << i;
        EXPECT_EQ(zp->GetTurnParams(i)->clearance, expected[i].clearance) << i;
        // The same address, not just equal numbers: the stand parameters have no storage of their
        // own.
        EXPECT_EQ(zp->GetStandParam(i), zp->GetTurnParams(i)) << i;
    }
    // A row outside the table reads row 0 rather than beyond it.
    EXPECT_EQ(zp->GetTurnParams(3), zp->GetTurnParams(0));
    EXPECT_EQ(zp->GetTurnParams(-1), zp->GetTurnParams(0));

    const SCharaModelDesc noModel{};
    // Created directly through the task factory, because the test needs its own fighter type in
    // place of the KindZp that MakeKind returns.
    TurnKindZp* kind = GameTaskCreate<TurnKindZp>(CCharaMgr::GetRootTask(), Participant(1, 1, 2), noModel, &param);
    // The stand getter reaches the overridden turn pairs, so a kind that replaces one replaces
    // both. Rows 0 and 1 show it, with 12.0 and 5.7 instead of 10.0 and 6.5. Row 2 has a clearance
    // of 10.0 in both tables and could not tell them apart.
    EXPECT_EQ(kind->GetStandParam(0)->clearance, 12.0f);
    EXPECT_EQ(kind->GetStandParam(1)->clearance, 5.7f);
}

// Action 29 takes the side-step record and action 30 the side-step-move record, with the entries
// of the cover-side table above: 98 and 99 on side 0, 96 and 97 on sides 1 and 2.
TEST_F(KindTest, SideStepActionsCopyTheRecordOfTheNewCoverSide) {
    KindZp* zp = MakeKind(0, 0);
    struct Row {
        int32_t action, coverSide;
        int32_t entry;
        float phaseEnds[3];
        const char* state;
    } rows[] = {
        {29, 0, 98, {17.0f, 30.0f, 40.0f}, "CZp::SideStep"},
        {29, 1, 96, {17.0f, 30.0f, 40.0f}, "CZp::SideStep"},
        {30, 0, 99, {15.0f, 25.0f, 65.0f}, "CZp::SideStep"},
        {30, 2, 97, {15.0f, 25.0f, 65.0f}, "CZp::SideStep"},
    };
    for (const Row& r : rows) {
        // The side must be changed before the request, since the request picks the record by the
        // side in force at that moment.
        zp->SetCoverSide(r.coverSide);
        zp->RequestAction(r.action);
        // Read with no step in between, so the request itself has to fill the block.
        const SZpMotionPhases& block = zp->GetSideStepParam();
        EXPECT_EQ(block.motion.bank, kShared) << "action " << r.action << " side " << r.coverSide;
        EXPECT_EQ(block.motion.entry, r.entry) << "action " << r.action << " side " << r.coverSide;
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(block.phaseEnd[i], r.phaseEnds[i]) << "action " << r.action;
        // The request only queues the state. The machine has not been stepped, so the name is
        // found on the pending record.
        EXPECT_STREQ(zp->GetActionMachine().GetPending().name, r.state);
    }
}

// Only a low-cover value of 1 selects the cover side's record, and the selector is then ignored.
// Any other value listed leaves the choice to the selector, so 2 behaves like 0 and gives 159.
TEST_F(KindTest, RunRecordByLowCoverAndSelector) {
    KindZp* zp = MakeKind(0, 0);
    // Fixes the side because the low-cover record depends on it. Side 0 gives entry 32 and angle
    // 16384, the same pair as its cover turn.
    zp->SetCoverSide(0);
    struct Row {
        int32_t lowCover, selector;
        int32_t entry, angle;
        float value;
    } rows[] = {
        {1, 0, 32, 16384, 0.0f},  // the cover side's record
        {1, 1, 32, 16384, 0.0f},
        {0, 1, 160, 0, 20.0f},
        {0, 0, 159, 0, 20.0f},
        {2, 0, 159, 0, 20.0f},
    };
    for (const Row& r : rows) {
        const SZpMotionIF* run = zp->GetRunMotion(r.lowCover, r.selector);
        // A loop count of 0 repeats endlessly, so a run lasts until something else ends it.
        EXPECT_EQ(run->motion.loopCount, 0) << r.lowCover << " " << r.selector;
        EXPECT_EQ(run->motion.entry, r.entry) << r.lowCover << " " << r.selector;
        EXPECT_EQ(run->angle, r.angle) << r.lowCover << " " << r.selector;
        EXPECT_EQ(run->value, r.value) << r.lowCover << " " << r.selector;
    }
}
