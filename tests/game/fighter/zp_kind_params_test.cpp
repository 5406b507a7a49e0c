// The character kinds' parameter tables: which getters a kind replaces,
// their rows in the kind's own bank, the kinds' own row selections and their
// timing values.
#include <string>

#include "tests/game/fighter/zp_kinds_fixture.h"

namespace {

// Own bank of each kind, indexed by chara type rather than by class number. Types 7, 8 and 9 are
// CZp09, CZp12 and CZp08, which is why 143 stands last, after 148 and 154.
constexpr int32_t kOwn[10] = {106, 111, 116, 122, 128, 133, 139, 148, 154, 143};

// Builds kinds through the manager and works out the row expected of them from the row that a
// plain TestZp returns, so most expectations follow the shared tables instead of repeating their
// numbers.
class KindParamsTest : public FighterTest {
protected:
    // The cast is unchecked, so type has to be one for which the manager makes a CZpKind; the
    // tests here pass 0 to 9. The loops delete each fighter before making the next.
    CZpKind* Make(int32_t type) {
        SZpParticipant p = Participant(0, 0, 1, 0);
        p.charaType = type;
        return static_cast<CZpKind*>(manager->CreateZpByType(p));
    }
    // A shared row moved into the kind's bank.
    static SMotionRef Own(int32_t type, const SMotionRef& shared) {
        // Only the bank and the entry change: the loop count is carried over, and the entry keeps
        // its shared number behind the fixed offset at which moved rows begin in the kind's bank.
        return SMotionRef{shared.loopCount, kOwn[type], SAMPLE_KIND_MOTION_BASE + shared.entry};
    }
    // Compares by value, since a kind's row lies at another address than the shared one. EXPECT
    // rather than ASSERT lets one failing row report its three fields together.
    static void ExpectMotion(const SMotionRef& got, const SMotionRef& want) {
        EXPECT_EQ(got.loopCount, want.loopCount);
        EXPECT_EQ(got.bank, want.bank);
        EXPECT_EQ(got.entry, want.entry);
    }
};

TEST_F(KindParamsTest, KindsReplaceTheirGettersWithRowsOfTheirOwnBank) {
    // A few getters of each column; '-' keeps the shared row.
    struct Getter {
        const char* name;
        // One character per chara type, read as column[type]. For example "--o-oo----" means that
        // types 2, 4 and 5 (CZp03, CZp05, CZp06) replace the getter and the other seven return the
        // shared row.
        const char* column;  // CZp01-07, CZp09, CZp12, CZp08
        const SMotionRef* (*get)(CZp*);
    };
    // Getters that return a grid, a list or a larger record are sampled at one motion in it. The
    // lambdas capture nothing, which is what lets them convert to the plain function pointer in
    // Getter.
    const Getter getters[] = {
        {"base motion", "ooooooo---", [](CZp* z) { return z->GetBaseMotion(); }},
        {"appear A", "oooooooo--", [](CZp* z) { return z->GetAppearMotionA(); }},
        {"hide side", "oooooooo--", [](CZp* z) { return z->GetHideMotionSide(); }},
        {"aim grid 0", "oooooooo--", [](CZp* z) { return &z->GetAimGrid0()->motions[4]; }},
        {"aim grid 2", "oooo-oo---", [](CZp* z) { return &z->GetAimGrid2()->motions[4]; }},
        {"aim spare 1", "oo--------", [](CZp* z) { return &z->GetAimGridSpare1()->motions[0]; }},
        {"car wait", "--o-oo----", [](CZp* z) { return z->GetCarWaitMotion(); }},
        {"spin", "----o-o---", [](CZp* z) { return &z->GetSpinMotion()->motion; }},
        {"kibaku", "-------o--", [](CZp* z) { return &z->GetKibakuMotions()[1]; }},
        {"lose normal", "--o-o-o---", [](CZp* z) { return &z->GetLoseNormalMotions()[1]; }},
        {"step", "oooo-oo---", [](CZp* z) { return &z->GetStepParam()->motion.motion; }},
        {"side step move", "-ooo-o----", [](CZp* z) { return &z->GetSideStepMoveMotion()->motion; }},
        {"crane (never)", "----------", [](CZp* z) { return &z->GetCraneMotions()[0]; }},
        {"vanish (never)", "----------", [](CZp* z) { return z->GetVanishMotion(); }},
        {"guard (never)", "----------", [](CZp* z) { return z->GetGuardMotion(); }},
    };
    for (int32_t type = 0; type < 10; ++type) {
        CZpKind* zp = Make(type);
        TestZp* plain = MakeZp();
        for (const Getter& g : getters) {
            SCOPED_TRACE(std::string(ZpKindData(type)->name) + " " + g.name);
            const SMotionRef shared = *g.get(plain);
            // Own() assumes a row of the shared bank 160. If the plain fighter returned something
            // else, the comparison below would be built on a wrong base, so the test stops here.
            ASSERT_EQ(shared.bank, 160);
            ExpectMotion(*g.get(zp), g.column[type] == '-' ? shared : Own(type, shared));
        }
        delete zp;
        delete plain;
    }
}

TEST_F(KindParamsTest, TurnBandsOfTheKinds) {
    struct Case {
        const char* name;
        // Chara type as in kOwn, so CZp03 is 2 and CZp05 is 4.
        int32_t type;  // -1 the base fighter
        int32_t angle;
        // Expected row, counted in steps of 8192 from angle 0 on the angle's own side. 12288 is
        // 1.5 steps: the lower band is 1, the nearest is 2. 40000 is 4.88 steps and ends on the
        // last row, 4 with five rows and 3 with four.
        int32_t band;
    };
    // Band 1: the default and CZp04 take the lower band, CZp03 and CZp05 the
    // nearest; CZp04 and CZp05 have four rows.
    const Case band1[] = {
        {"default 12288", -1, 12288, 1}, {"CZp04 12288", 3, 12288, 1}, {"CZp03 12288", 2, 12288, 2},
        {"CZp05 12288", 4, 12288, 2},    {"CZp01 12288", 0, 12288, 1}, {"CZp03 -12288", 2, -12288, 2},
        {"CZp03 4095", 2, 4095, 0},      {"CZp03 4096", 2, 4096, 1},   {"CZp03 40000", 2, 40000, 4},
        {"CZp05 40000", 4, 40000, 3},    {"CZp04 40000", 3, 40000, 3}, {"default 40000", -1, 40000, 4},
        {"CZp02 -30000", 1, -30000, 3},
    };
    for (const Case& c : band1) {
        SCOPED_TRACE(c.name);
        TestZp* plain = MakeZp();
        // An angle at which the default's lower-band rule gives exactly the expected row. Band 2
        // is asked for at 16384, or at -16385 on the negative side, where the extra 1 puts the
        // angle just past the band's edge.
        const int32_t at = c.angle < 0 ? -c.band * 8192 - 1 : c.band * 8192;
        const SZpMotionFI* shared = plain->GetTurnMotionBand1(at);
        if (c.type < 0) {
            // The same fighter reads the same table, so the row's address can be compared. A kind
            // has its own table, so below its motion and flag are compared by value; its timing
            // value may differ and is checked in TimingValuesByKind.
            EXPECT_EQ(plain->GetTurnMotionBand1(c.angle), shared);
        } else {
            CZpKind* zp = Make(c.type);
            ExpectMotion(zp->GetTurnMotionBand1(c.angle)->motion, Own(c.type, shared->motion));
            EXPECT_EQ(zp->GetTurnMotionBand1(c.angle)->flag, shared->flag);
            delete zp;
        }
        delete plain;
    }
    // Band 3: four rows in every replacing kind, three in the default.
    TestZp* plain = MakeZp();
    // 30000 is 3.66 steps of 8192, past the default's last row, so it returns the very row that
    // 16384 selects.
    EXPECT_EQ(plain->GetTurnMotionBand3(30000), plain->GetTurnMotionBand3(2 * 8192));
    for (int32_t type = 0; type < 7; ++type) {
        SCOPED_TRACE(ZpKindData(type)->name);
        CZpKind* zp = Make(type);
        const SZpMotionFI* band3 = zp->GetTurnMotionBand3(30000);
        // The fourth row must be distinct from the third, and it also serves angles far beyond it:
        // 24576, 30000 and 100000 give one address. The negative side has a row of its own.
        EXPECT_NE(band3, zp->GetTurnMotionBand3(2 * 8192));
        EXPECT_EQ(band3, zp->GetTurnMotionBand3(3 * 8192));
        EXPECT_EQ(band3, zp->GetTurnMotionBand3(100000));
        EXPECT_NE(zp->GetTurnMotionBand3(-30000), band3);
        delete zp;
    }
    // CZp09, CZp12 and CZp08 leave this getter alone. Equal addresses from two different fighters
    // show that both read one shared table, not a copy with equal values.
    for (int32_t type : {7, 8, 9}) {
        CZpKind* zp = Make(type);
        EXPECT_EQ(zp->GetTurnMotionBand3(30000), plain->GetTurnMotionBand3(30000));
        delete zp;
    }
}

TEST_F(KindParamsTest, CZp01ReloadsWithOneMotionOnTheMoveAndAnotherStanding) {
    CZpKind* zp = Make(0);
    // The state has to be entered before the getter is called, because CZp01 picks its reload row
    // from whether it is moving at that moment: entry 91 on the move, 90 standing.
    KindAccess::Enter(zp, ZP_ST_MOVE_LOOP);
    ASSERT_TRUE(zp->IsMoving());
    ExpectMotion(zp->GetReloadParam()->motion, SMotionRef{1, 106, 91});
    KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
    ExpectMotion(zp->GetReloadParam()->motion, SMotionRef{1, 106, 90});
    // The fighter is still in ZP_ST_BASE_WAIT, so these are the values of the standing row.
    // GetReloadParamStand is a separate getter, with 43 bones for CZp01 instead of these 18.
    for (const SZpReloadParam* r : {zp->GetReloadParam()}) {
        EXPECT_FLOAT_EQ(r->duration, 10.0f);
        EXPECT_EQ(r->boneCount, 18);
    }
    // The others keep one reload, moved into their bank.
    CZpKind* zp02 = Make(1);
    KindAccess::Enter(zp02, ZP_ST_MOVE_LOOP);
    const SZpReloadParam* moving = zp02->GetReloadParam();
    KindAccess::Enter(zp02, ZP_ST_BASE_WAIT);
    // The same address in both states shows that CZp02 does not choose by movement.
    EXPECT_EQ(zp02->GetReloadParam(), moving);
    EXPECT_EQ(moving->motion.bank, 111);
}

TEST_F(KindParamsTest, CZp04sHideMoveAfterABaseStateAndBySide) {
    CZpKind* zp = Make(3);
    KindAccess::Enter(zp, ZP_ST_BASE_WAIT);
    // WasBaseState looks back at the state that was left, so the order of the Enter calls matters:
    // going from the wait to the move makes it true, and going on from the move to the hide move
    // makes it false.
    KindAccess::Enter(zp, ZP_ST_MOVE_LOOP);
    ASSERT_TRUE(zp->WasBaseState());
    ExpectMotion(*zp->GetHideMoveMotionA(), SMotionRef{1, 122, 88});
    KindAccess::Enter(zp, ZP_ST_MOVE_HIDE);
    ASSERT_FALSE(zp->WasBaseState());
    EXPECT_EQ(zp->GetHideMoveMotionA()->entry, 118);  // the cover side of a restart is 2
}

TEST_F(KindParamsTest, CZp05AndCZp07FlinchByTheStandingTableWithTheirOwnFirstMotion) {
    struct Case {
        int32_t type;
        // The motion that stands in for shared entry 219, given in full because it does not follow
        // the offset rule of Own().
        SMotionRef own;
    };
    const Case cases[] = {{4, {1, 128, 145}}, {6, {1, 139, 133}}};
    TestZp* plain = MakeZp();
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        CZpKind* zp = Make(c.type);
        for (int32_t index = 0; index < 15; ++index) {
            SCOPED_TRACE(index);
            const SMotionRef shared = *plain->GetFlinchMotionStand(index);
            // The replacement is found by the shared entry, not by the index, so any index whose
            // shared row is 219 must give the kind's motion. The other rows stay in bank 160.
            const SMotionRef want = shared.entry == 219 ? c.own : shared;
            ExpectMotion(*zp->GetFlinchMotionStand(index), want);
            // From behind as from the front.
            for (int32_t angle : {0, 0x8000, -0x6000}) ExpectMotion(*zp->GetFlinchMotionTurn(index, angle), want);
        }
        delete zp;
    }
    // CZp01 keeps the turn table's choice by angle, in its own bank.
    CZpKind* zp01 = Make(0);
    // Asked for the same index at two angles, so a kind that ignored the angle would fail one of
    // them if the shared rows differ.
    ExpectMotion(*zp01->GetFlinchMotionTurn(2, 0x8000), Own(0, *plain->GetFlinchMotionTurn(2, 0x8000)));
    ExpectMotion(*zp01->GetFlinchMotionTurn(2, 0), Own(0, *plain->GetFlinchMotionTurn(2, 0)));
}

TEST_F(KindParamsTest, OtherSelections) {
    TestZp* plain = MakeZp();
    // CZp06 aims in a quick zoom as it does standing.
    CZpKind* zp06 = Make(5);
    EXPECT_EQ(zp06->GetAimGrid4(), zp06->GetAimGrid0());
    CZpKind* zp01 = Make(0);
    // The counterpart of the CZp06 check: CZp01 has two separate grids, so equal addresses are a
    // choice of CZp06 and not something common to the kinds.
    EXPECT_NE(zp01->GetAimGrid4(), zp01->GetAimGrid0());
    // Quick zoom: one motion per flag, the index plays no part.
    for (int32_t type = 0; type < 7; ++type) {
        SCOPED_TRACE(ZpKindData(type)->name);
        CZpKind* zp = Make(type);
        for (int32_t index : {0, 1, 2}) {
            // The expected row is taken from the plain fighter at index 0 for each of the three
            // indices, while the flag alone moves between the two motions.
            ExpectMotion(*zp->GetQuickZoomMotion(index, 0), Own(type, *plain->GetQuickZoomMotion(0, 0)));
            ExpectMotion(*zp->GetQuickZoomMotion(index, 1), Own(type, *plain->GetQuickZoomMotion(0, 1)));
        }
        delete zp;
    }
    // CZp04 keeps the shared first knock motion.
    CZpKind* zp04 = Make(3);
    // Written out because the list is mixed: its first motion stays at entry 76 of bank 160, while
    // the second is moved into bank 122.
    ExpectMotion(zp04->GetKnockMotionsA()[0].motion, SMotionRef{1, 160, 76});
    ExpectMotion(zp04->GetKnockMotionsA()[1].motion, Own(3, plain->GetKnockMotionsA()[1].motion));
}

// The timing and flag values of the kinds' tables, one row per getter.
TEST_F(KindParamsTest, TimingValuesByKind) {
    struct Row {
        const char* name;
        // Integer fields are converted to float so that one signature serves each row. The numbers
        // used here are small enough for a float to hold exactly.
        float (*get)(CZp*);
        float base;
        // Holds types 0 to 6 only. Types 7 to 9 must give the base value, so the loop below tests
        // the type before it indexes this array.
        float kinds[7];  // CZp01-CZp07
    };
    // The effect rows pack two fields into one number as bank * 100 + item: 12203 is item 3 of
    // bank 122. This stays unambiguous while items are below 100. CZp03's jump defence is a zeroed
    // row, so its loop count and its three phase ends are all 0.
    const Row rows[] = {
        {"hide table length",
         [](CZp* z) { return z->GetHideTableMotion()->length; },
         24.0f,
         {32, 24, 32, 24, 27, 19, 27}},
        {"band 1, band 0", [](CZp* z) { return z->GetTurnMotionBand1(0)->value; }, 11.0f, {11, 11, 11, 25, 25, 11, 20}},
        {"band 1, band 2",
         [](CZp* z) { return z->GetTurnMotionBand1(2 * 8192)->value; },
         11.0f,
         {25, 11, 25, 25, 25, 11, 20}},
        {"band 3", [](CZp* z) { return z->GetTurnMotionBand3(-30000)->value; }, 44.0f, {65, 65, 80, 44, 65, 65, 65}},
        {"cover turn A", [](CZp* z) { return z->GetCoverTurnMotionA()->value; }, 20.0f, {20, 20, 20, 20, 20, 20, 20}},
        {"stand reload bones",
         [](CZp* z) { return float(z->GetReloadParamStand()->boneCount); },
         43.0f,
         {43, 43, 43, 48, 71, 43, 71}},
        {"stand reload duration",
         [](CZp* z) { return z->GetReloadParamStand()->duration; },
         10.0f,
         {10, 10, 10, 10, 10, 10, 10}},
        {"jump attack end 1",
         [](CZp* z) { return z->GetJumpAttackMotion(0)->phaseEnd[0]; },
         20.0f,
         {10, 10, 10, 10, 15, 10, 10}},
        {"jump attack end 2",
         [](CZp* z) { return z->GetJumpAttackMotion(1)->phaseEnd[1]; },
         45.0f,
         {75, 75, 80, 75, 60, 75, 70}},
        {"jump attack end 3",
         [](CZp* z) { return z->GetJumpAttackMotion(0)->phaseEnd[2]; },
         80.0f,
         {105, 999, 180, 92, 95, 120, 133}},
        {"jump defence end 1",
         [](CZp* z) { return z->GetJumpDefenseMotion()->phaseEnd[0]; },
         15.0f,
         {13, 15, 0, 14, 13, 15, 15}},
        {"jump defence end 2",
         [](CZp* z) { return z->GetJumpDefenseMotion()->phaseEnd[1]; },
         42.0f,
         {43, 42, 0, 46, 43, 42, 42}},
        {"jump defence end 3",
         [](CZp* z) { return z->GetJumpDefenseMotion()->phaseEnd[2]; },
         80.0f,
         {77, 80, 0, 70, 77, 80, 80}},
        {"jump defence id",
         [](CZp* z) { return float(z->GetJumpDefenseMotion()->motion.loopCount); },
         1.0f,
         {1, 1, 0, 1, 1, 1, 1}},
        {"head shot word",
         [](CZp* z) { return float(z->GetHeadShotParam()->slowMotion); },
         0.0f,
         {1, 0, 1, 0, 0, 0, 0}},
        {"head shot frame",
         [](CZp* z) { return z->GetHeadShotParam()->soundFrame; },
         40.0f,
         {42, 40, 42, 42, 40, 40, 40}},
        {"knock A third, end 2",
         [](CZp* z) { return z->GetKnockMotionsA()[2].phaseEnd[1]; },
         30.0f,
         {27, 30, 30, 30, 30, 30, 30}},
        {"knock A third, end 3",
         [](CZp* z) { return z->GetKnockMotionsA()[2].phaseEnd[2]; },
         50.0f,
         {40, 50, 50, 50, 50, 50, 50}},
        {"knock B fourth, end 3",
         [](CZp* z) { return z->GetKnockMotionsB()[3].phaseEnd[2]; },
         40.0f,
         {40, 40, 40, 40, 40, 40, 40}},
        {"small end 2", [](CZp* z) { return z->GetSmallMotion()->phaseEnd[1]; }, 42.0f, {42, 42, 42, 42, 42, 42, 42}},
        {"jump defence effect",
         [](CZp* z) { return float(z->GetJumpDefenceEffect()->bank * 100 + z->GetJumpDefenceEffect()->item); },
         32001.0f,
         {32001, 32001, 32001, 12203, 12804, 32001, 13907}},
        {"recover effect",
         [](CZp* z) { return float(z->GetRecoverEffect()->bank * 100 + z->GetRecoverEffect()->item); },
         32017.0f,
         {32017, 32017, 32017, 12204, 12805, 32017, 13908}},
        {"stagger effect side 0",
         [](CZp* z) { return float(z->GetStaggerEffectParam()->bank * 100 + z->GetStaggerEffectParam()->item); },
         32022.0f,
         {32022, 32022, 32022, 32022, 12802, 32022, 13904}},
    };
    TestZp* plain = MakeZp();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FLOAT_EQ(r.get(plain), r.base);
        for (int32_t type = 0; type < 10; ++type) {
            SCOPED_TRACE(ZpKindData(type)->name);
            CZpKind* zp = Make(type);
            EXPECT_FLOAT_EQ(r.get(zp), type < 7 ? r.kinds[type] : r.base);
            delete zp;
        }
    }
    // The stagger effect of the other sides.
    SZpParticipant p = Participant(1, 1, 2, 0);
    p.charaType = 6;
    CZp* zp07 = manager->CreateZpByType(p);
    EXPECT_EQ(zp07->GetStaggerEffectParam()->item, 5);
}

}  // namespace
