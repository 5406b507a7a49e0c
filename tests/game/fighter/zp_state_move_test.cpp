// The states between bases on the sample model over test covers: the turn
// before a run and the double press kept through it, the arrival, a base
// lost on the way, the run's turn speed and motion speed, the run's own
// checks, the side step's end, a hit on the move and the vanishing.
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/fighter/cover_state_fixture.h"

namespace {

constexpr float kTurnFar = 10.0f;  // degrees per frame
constexpr float kTurnNear = 2.0f;
constexpr float kNearDistance = 20.0f;

class ZpStateMoveTest : public CoverStateTest {
protected:
    void SetCsd() override {
        table.SetFloat(0, CSD_TURN_FAR, kTurnFar);
        table.SetFloat(0, CSD_TURN_NEAR, kTurnNear);
        table.SetFloat(0, CSD_TURN_BLEND, kNearDistance);
        table.SetFloat(0, CSD_RUN_SPEED, 0.75f);
        table.SetFloat(0, CSD_RUN_ATTACK_SPEED, 1.25f);
        table.SetFloat(0, CSD_VANISH_TIME, 2.0f);
        table.SetFloat(0, CSD_VANISH_SPEED, 0.5f);
    }
    static int32_t Angle(float degrees) { return int32_t(degrees * 182.04445f); }
    static void Expect(CoverStateZp* zp, const char* expected) {
        if (expected)
            EXPECT_STREQ(zp->Pending(), expected);
        else
            EXPECT_TRUE(zp->NothingPending()) << zp->Pending();
    }
    // The action's first state installed, the rest queued behind it.
    static void Install(CoverStateZp* zp, int32_t action) {
        zp->RequestAction(action);
        zp->GetActionMachine().Update();
    }
    // A straight path of the given length for the mover.
    static void GivePath(CoverStateZp* zp, float length) {
        const xgVec3 points[2] = {{0, 0, 0, 1}, {length, 0, 0, 1}};
        const SZpPointList list{2, 0, points};
        zp->GetMover()->BuildPath(&list, 0);
    }
};

TEST_F(ZpStateMoveTest, ADoublePressWhileTurningIsKeptAndUsedWhenTheTurnEnds) {
    for (bool doublePress : {true, false}) {
        SCOPED_TRACE(doublePress);
        CGimMgr::Clear();
        Chain();
        CoverStateZp* zp = Fighter(2, P(35, 2, 0));  // on side 0 of the middle base, 5 from its stand point
        zp->SetCoverSide(0);
        Install(zp, 3);  // MoveNext
        ASSERT_STREQ(Current(zp), "CZp::MoveNext");
        PlayAt(zp, kLong, 0.0f);
        zp->SetTimeLimit(3.0f);
        zp->SetStateTimer(0.0f);
        zp->SetRecoverFlag(0);
        zp->SetDoublePress(doublePress ? 0 : 2);
        zp->StateCheck(ZP_ST_MOVE_NEXT);  // timer 1
        EXPECT_EQ(zp->GetStoredDoublePress(), doublePress ? 0 : 2);
        for (int32_t frame = 2; frame <= 4; ++frame) {
            zp->SetDoublePress(2);
            zp->StateCheck(ZP_ST_MOVE_NEXT);
            Expect(zp, nullptr);  // still turning: no jump, no arrival
        }
        // The turn ended in frame 4: the path runs at the far turn rate.
        EXPECT_EQ(zp->GetMover()->GetPositionMode(), ZP_MOVE_PATH_ROOT);
        EXPECT_EQ(zp->GetMover()->GetTurnSpeed(), Angle(kTurnFar));
        EXPECT_EQ(zp->GetHitPoseEnable(), 0);
        zp->SetDoublePress(2);
        zp->StateCheck(ZP_ST_MOVE_NEXT);
        EXPECT_EQ(zp->GetHitPoseEnable(), 1);
        EXPECT_EQ(zp->GetStoredDoublePress(), 2);
        // The kept press jumps on; without it the fighter has arrived.
        Expect(zp, doublePress ? "CZp::JumpDefense" : "CZp::MoveHide");
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, ArrivalNeedsThePathWithinItsDistanceAndTheStandPointUnderTen) {
    struct Case {
        const char* name;
        float pathLength, pathShort;  // path distance = length - short
        float behind;
        int32_t type, aiming;
        const char* expected;
    };
    const Case cases[] = {
        {"no path, 9.9 away", 0.0f, 0.0f, 9.9f, 0, 0, "CZp::MoveHide"},
        {"no path, 10 away", 0.0f, 0.0f, 10.0f, 0, 0, nullptr},
        {"path not run", 50.0f, 1.0f, 0.0f, 0, 0, nullptr},
        {"path run", 50.0f, 0.0f, 0.0f, 0, 0, "CZp::MoveHide"},
        {"aiming leans out", 50.0f, 0.0f, 0.0f, 0, 1, "CZp::BaseAppear"},
        {"a table", 0.0f, 0.0f, 0.0f, 18, 0, "CZp::HideTable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain(0, c.type, 0);
        CoverStateZp* zp = Fighter(2, P(30, 2, -c.behind));
        zp->Enter(ZP_ST_MOVE_LOOP);
        if (c.pathLength > 0.0f) GivePath(zp, c.pathLength);
        zp->SetPathDistance(zp->GetMover()->GetPathLength() - c.pathShort);
        zp->SetAimingFlag(c.aiming);
        EXPECT_EQ(zp->CheckArrival(), c.expected ? 1 : 0);
        Expect(zp, c.expected);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, ABaseLostWithinThirtyTakesTheNearestOnTheSideOrTurns) {
    struct Case {
        const char* name;
        int32_t baseId, coverSide;
        xgVec3 at;
        bool deactivate;
        int32_t lost;
        const char* expected;
        int32_t baseAfter;
    };
    const Case cases[] = {
        {"active", 2, 0, P(50, 2, -5), false, 0, nullptr, 2},
        {"neighbour on the side", 2, 0, P(50, 2, -5), true, 1, nullptr, 3},
        {"no neighbour on the side", 1, 1, P(10, 2, -5), true, 1, "CZp::MoveTurn", 1},
        {"30 away", 2, 0, P(30, 2, -30), true, 0, nullptr, 2},
        {"gone: nothing to give up", 9, 0, P(30, 2, -5), false, 0, nullptr, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        std::vector<TestCover*> covers = Chain();
        // The stand point of base 2 (or of base 1) stays the recorded one.
        CoverStateZp* zp = Fighter(c.baseId == 1 ? 1 : 2, c.at);
        if (c.baseId == 9) zp->SetBase(9);
        zp->SetCoverSide(c.coverSide);
        if (c.deactivate) covers[size_t(c.baseId - 1)]->Active(0);
        zp->Enter(ZP_ST_MOVE_LOOP);
        EXPECT_EQ(zp->CheckBaseLost(), c.lost);
        Expect(zp, c.expected);
        EXPECT_EQ(zp->GetCurrentBaseId(), c.baseAfter);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, HoldingTheCoverSidePedalCarriesTheRunOnAndLettingGoReanchorsIt) {
    struct Case {
        const char* name;
        xgVec3 at;
        int32_t baseAfter;
    };
    // Seen from base 2's stand point, the line 30 degrees off straight back
    // toward side 0 runs through about (35, 2, -8.7): a fighter that has not
    // yet crossed it goes on to base 3, one out beyond it keeps base 2.
    const Case cases[] = {
        {"approaching the base", P(20, 2, -5), 3},
        {"behind the base", P(30, 2, -5), 3},
        {"beyond the line", P(45, 2, -5), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain();
        CoverStateZp* zp = Fighter(2, c.at);
        zp->SetCoverSide(0);
        zp->SetSteerPoint(c.at);
        zp->SetPathDistance(7.0f);
        zp->SetPedalDirections(0, 2);  // the right pedal held
        zp->TrackCoverWhileMoving();
        EXPECT_EQ(zp->GetCurrentBaseId(), c.baseAfter);
        EXPECT_EQ(zp->GetRouteMode(), 1);
        EXPECT_EQ(zp->GetRoutePathDistance(), 7.0f);
        zp->SetFarMoveTarget();
        zp->SetPedalDirections(2, 2);
        zp->TrackCoverWhileMoving();
        EXPECT_EQ(zp->GetRouteMode(), 0);
        EXPECT_TRUE(zp->RoutePlannedFromHere());
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, AWallBetweenTheFighterAndItsSteeringPointPlansTheRouteAgain) {
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        CGimMgr::Clear();
        CCollStage::ClearAll();
        boxes.Clear();
        if (wall) boxes.Add({-200, -10, 10}, {200, 40, 12});
        Chain();
        CoverStateZp* zp = Fighter(2, P(30, 2, 0));
        zp->SetSteerPoint(P(30, 2, 30));
        zp->SetPathDistance(7.0f);
        zp->SetFarMoveTarget();
        zp->TrackCoverWhileMoving();
        EXPECT_EQ(zp->RoutePlannedFromHere(), wall);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, TheRunTurnsAtTheFarRateAtZeroAndBeyondTheNearDistance) {
    Chain();
    CoverStateZp* zp = Fighter(2, P(30, 2, -40));
    zp->Enter(ZP_ST_MOVE_LOOP);
    const int32_t far = Angle(kTurnFar), near = Angle(kTurnNear);
    struct Case {
        float distance;
        int32_t speed;
    };
    const float r = 19.0f / kNearDistance;
    const Case cases[] = {
        {0.0f, far},
        {19.0f, int32_t((1.0f - r) * float(far) + r * float(near))},
        {kNearDistance, far},
        {30.0f, far},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        zp->SetSteerPoint(P(30, 2, -40 + c.distance));
        zp->StateLoop(ZP_ST_MOVE_LOOP);
        EXPECT_EQ(zp->GetMover()->GetTurnSpeed(), c.speed);
        EXPECT_FLOAT_EQ(zp->GetModel()->GetSpeed(0), 0.75f);  // not attacking: the normal run
    }
}

TEST_F(ZpStateMoveTest, TheRunStepsInCodeHundredAreasTurnsTowardAPedalAndReloads) {
    struct Case {
        const char* name;
        int32_t area, grounded, pressed, bullets;
        const char* expected;
        int32_t coverSide;
        std::vector<int32_t> reloads;
    };
    const Case cases[] = {
        {"area 100 on the ground", 100, 1, 2, kMagazine, "CZp::Step", 0, {}},
        {"area 101 in the air", 101, 0, 2, kMagazine, nullptr, 0, {}},
        {"the other pedal", 0, 1, 1, kMagazine, "CZp::MoveTurn", 1, {}},
        {"the cover-side pedal", 0, 1, 0, kMagazine, nullptr, 0, {}},
        {"bullets missing", 0, 1, 2, kMagazine - 2, nullptr, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain();
        // Nearest base 3, on its side 1: toward the previous bases finds it.
        CoverStateZp* zp = Fighter(2, P(50, 2, -40));
        zp->SetCoverSide(0);
        zp->SetAmmo(c.bullets);
        zp->Enter(ZP_ST_MOVE_LOOP);
        zp->SetArea(c.area);
        zp->SetContacts(c.grounded, 0);
        zp->SetPressed(c.pressed);
        GivePath(zp, 50.0f);
        zp->StateCheck(ZP_ST_MOVE_LOOP);
        Expect(zp, c.expected);
        EXPECT_EQ(zp->GetCoverSide(), c.coverSide);
        EXPECT_EQ(zp->reloads, c.reloads);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, TheSideStepEndsAtTheBaseIntoCoverOrInItsQueue) {
    struct Case {
        float behind;
        int32_t action;
        const char* expected;
    };
    const Case cases[] = {
        {4.9f, 30, "CZp::BaseWait"}, {5.0f, 30, "CZp::MoveHide"},
        {9.9f, 30, "CZp::MoveHide"}, {10.0f, 30, "CZp::MoveCurrent"},  // action 30 queued the run back
        {10.0f, 29, "Null"},                                           // action 29 queued nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.behind << " after action " << c.action);
        CGimMgr::Clear();
        Chain();
        CoverStateZp* zp = Fighter(2, P(30, 2, -c.behind));
        zp->SetAmmo(kMagazine - 1);
        Install(zp, c.action);
        ASSERT_STREQ(Current(zp), "CZp::SideStep");
        PlayAt(zp, kShort, 5.0f);
        zp->StateCheck(ZP_ST_SIDE_STEP);
        Expect(zp, nullptr);  // the step still plays
        zp->GetModel()->StopChannel(0);
        zp->StateCheck(ZP_ST_SIDE_STEP);
        Expect(zp, c.expected);
        EXPECT_EQ(zp->reloads.size(), c.behind < 10.0f ? 1u : 2u);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, AHitOnTheMoveCountersTowardAPressedPedal) {
    struct Case {
        const char* name;
        float x;
        int32_t pressed, aiming;
        const char* expected;
        int32_t coverSide;
    };
    const Case cases[] = {
        {"no pedal", 35.0f, 2, 1, nullptr, 2},
        {"a base that way", 35.0f, 0, 1, "CZp::CounterAttack", 0},
        {"none that way: the other side", 35.0f, 1, 0, "CZp::CounterDefense", 0},
        {"a base behind", 50.0f, 1, 0, "CZp::CounterDefense", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain();
        CoverStateZp* zp = Fighter(2, P(c.x, 2, -5));
        zp->SetCoverSide(2);
        zp->SetAimingFlag(c.aiming);
        zp->Enter(ZP_ST_MOVE_DAMAGE);
        zp->SetPressed(c.pressed);
        zp->StateCheck(ZP_ST_MOVE_DAMAGE);
        Expect(zp, c.expected);
        EXPECT_EQ(zp->GetCoverSide(), c.coverSide);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateMoveTest, TheVanishLastsWhileTheFighterIsInACodeHundredThreeArea) {
    Chain();
    CoverStateZp* zp = Fighter(2, P(30, 2, -5));
    zp->SetArea(103);
    Install(zp, 55);
    ASSERT_STREQ(Current(zp), "CZp::Vanish");
    PlayAt(zp, kLong, 0.0f);
    zp->SetStateTimer(0.0f);
    const float speeds[3] = {1.0f, 0.5f, 0.5f};  // slowed once the timer reaches 2
    for (float speed : speeds) {
        zp->StateLoop(ZP_ST_VANISH);
        Expect(zp, nullptr);
        EXPECT_FLOAT_EQ(zp->GetModel()->GetSpeed(0), speed);
    }
    // A pedal picks the side and the base the fighter comes back to.
    zp->SetPressed(1);
    zp->StateCheck(ZP_ST_VANISH);
    EXPECT_EQ(zp->GetStateTimer(), 0.0f);
    EXPECT_EQ(zp->GetRouteMode(), 0);
    zp->SetArea(100);
    zp->StateLoop(ZP_ST_VANISH);
    Expect(zp, "CZp::MoveNear");
}

// The turn waits for the end of what channel 0 plays, except an endless
// motion other than its own: that is the run's loop, left there when the
// bank refused the turn motion, and its end would never come.
TEST_F(ZpStateMoveTest, TheTurnDoesNotWaitOnTheRunLoopLeftByARefusedTurnMotion) {
    struct Case {
        const char* name;
        SMotionRef motion;  // on channel 0, at frame 5
        const char* expected;
    };
    const SMotionRef endless{0, SAMPLE_SHARED_BANK, SAMPLE_MOTION_EXTRA};
    const Case cases[] = {
        {"its own turn motion", SMotionRef{1, SAMPLE_SHARED_BANK, 1}, nullptr},
        {"another motion played once", kShort, nullptr},
        {"an endless loop", endless, "CZp::MoveLoop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain();
        CoverStateZp* zp = Fighter(2, P(30, 2, -5));
        Install(zp, 5);
        ASSERT_STREQ(Current(zp), "CZp::MoveTurn");
        zp->SetCoverSide(0);  // its turn motion: entry 1
        ASSERT_EQ(zp->GetMoveTurnMotion()->entry, 1);
        PlayAt(zp, c.motion, 5.0f);
        ASSERT_TRUE(zp->GetModel()->IsPlaying(c.motion));
        zp->StateLoop(ZP_ST_MOVE_TURN);
        Expect(zp, c.expected);
    }
    TakePrinted();
}

TEST_F(ZpStateMoveTest, TheTurnResetsTheRouteWhenItsMotionEndsAndTheSlideEndsWithItsPath) {
    Chain();
    CoverStateZp* zp = Fighter(2, P(30, 2, -5));
    Install(zp, 5);
    ASSERT_STREQ(Current(zp), "CZp::MoveTurn");
    PlayAt(zp, kShort, 5.0f);
    zp->SetPathDistance(7.0f);
    zp->StateLoop(ZP_ST_MOVE_TURN);
    Expect(zp, nullptr);
    zp->GetModel()->StopChannel(0);
    zp->SetFarMoveTarget();
    zp->StateLoop(ZP_ST_MOVE_TURN);
    EXPECT_TRUE(zp->RoutePlannedFromHere());  // the route starts again
    Expect(zp, "CZp::MoveLoop");

    PlayAt(zp, kLong, 0.0f);
    GivePath(zp, 20.0f);
    zp->GetMover()->FollowPathByRoot();
    Install(zp, 16);  // SlideStart, SlideLoop, SlideEnd
    zp->GetActionMachine().Advance();
    zp->GetActionMachine().Update();
    ASSERT_STREQ(Current(zp), "CZp::SlideLoop");
    Expect(zp, nullptr);  // neither the motion nor the path is done
    const SZpPointList none{0, 0, nullptr};
    zp->GetMover()->BuildPath(&none, 0);  // the path has run out
    zp->StateLoop(ZP_ST_SLIDE_LOOP);
    Expect(zp, "CZp::SlideEnd");
}

// A type-20 base whose partner (a hide position of hide id 0 beside it)
// the test names.
class SlideCover : public TestCover {
public:
    using TestCover::TestCover;
    int32_t QueryB() override { return partner ? int32_t(partner->GetKey()) : 0; }
    CGimBase* partner = nullptr;
};

// The slide runs to the current base's partner, then from that partner to
// the next base's: its path ends at the partner's hide point and the start
// turns the fighter to the partner's facing plus its side's quarter turn.
// A base without a partner leaves the fighter standing.
TEST_F(ZpStateMoveTest, TheSlideRunsAlongTheBasesPartners) {
    auto base = [&](uint32_t id, float x) {
        SlideCover* c = GameTaskCreate<SlideCover>(root);
        c->Record(1, id, P(x, 0, 10), P(x, 0, 0)).Type(20).At(x, 0, 10);
        CGimMgr::Register(c);
        return c;
    };
    auto rail = [&](float x) {
        TestCover* r = GameTaskCreate<TestCover>(root);
        r->Record(1, 0, P(x, 0, 14), P(x, 0, 4)).Type(20).At(x, 0, 14);
        CGimMgr::Register(r);
        return r;
    };
    SlideCover* first = base(1, 0.0f);
    SlideCover* second = base(2, 30.0f);
    TestCover* firstRail = rail(2.0f);
    TestCover* secondRail = rail(32.0f);
    first->partner = firstRail;
    second->partner = secondRail;
    struct Case {
        int32_t side;
        bool partnered;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << (c.partnered ? "" : ", no partner"));
        first->partner = c.partnered ? firstRail : nullptr;
        CoverStateZp* zp = Fighter(1, P(0, 0, -2));
        zp->SetCoverSide(c.side);
        zp->SlideStart_Start();
        const float length = zp->GetMover()->GetPathLength();
        if (!c.partnered) {
            EXPECT_EQ(length, 0.0f);
        } else {
            xgVec3 end;
            zp->GetMover()->GetPathPoint(length, &end);
            EXPECT_NEAR(end.x, 2.0f, 1e-3f);
            EXPECT_NEAR(end.z, 14.0f, 1e-3f);
            EXPECT_EQ(zp->GetMover()->GetTurnMode(), 4);
            const int32_t quarter = int32_t(zp->GetSideSign()) * 0x4000;
            EXPECT_EQ(zp->GetMover()->GetFixedTargetYaw() & 0xFFFF, (firstRail->GetFacingAngle() + quarter) & 0xFFFF);
            // The loop: from this partner to the next base's, aiming at it.
            if (c.side == 0) {
                zp->SlideLoop_Start();
                const float loop = zp->GetMover()->GetPathLength();
                xgVec3 from, to;
                zp->GetMover()->GetPathPoint(zp->GetMover()->GetPathStart(), &from);
                zp->GetMover()->GetPathPoint(loop, &to);
                EXPECT_NEAR(from.x, 2.0f, 1e-3f);
                EXPECT_NEAR(to.x, 32.0f, 1e-3f);
                EXPECT_NEAR(to.z, 14.0f, 1e-3f);
            }
        }
        zp->Kill();
        stepper.Step();
    }
    TakePrinted();
}

}  // namespace
