// The states at a base on the sample model over test covers: what the
// checks ask for (a move to the stand point, leaning out, hiding, a counter
// jump, the kibaku start), the reloads they ask for, the re-appearance the
// hide queues, the table that tips, and the frame-stepped cycle at a base
// driven by the gun alone.
#include <cmath>
#include <utility>
#include <vector>

#include "game/fighter/zp_ctrl.h"
#include "game/util/game_math.h"
#include "tests/game/fighter/cover_state_fixture.h"

namespace {

class ZpStateBaseTest : public CoverStateTest {
protected:
    // The middle cover of a chain (stand point (30, 2, 0) after the lift)
    // with the fighter d behind it.
    CoverStateZp* AtMiddle(float behind, int32_t middleType = 0) {
        Chain(0, middleType, 0);
        return Fighter(2, P(30.0f, 2.0f, -behind));
    }
};

TEST_F(ZpStateBaseTest, AMoveTargetRequestMovesTheFighterFromFiveOnAndRunsItBeyondTen) {
    struct Case {
        float behind;
        const char* expected;  // null: nothing asked
    };
    const Case cases[] = {
        {4.9f, nullptr}, {5.0f, "CZp::MoveHide"}, {10.0f, "CZp::MoveHide"}, {10.1f, "CZp::MoveCurrent"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behind);
        CGimMgr::Clear();
        CoverStateZp* zp = AtMiddle(c.behind);
        zp->Enter(ZP_ST_BASE_WAIT);
        zp->StateCheck(ZP_ST_BASE_WAIT);
        if (c.expected)
            EXPECT_STREQ(zp->Pending(), c.expected);
        else
            EXPECT_TRUE(zp->NothingPending());
        // Without the request the fighter stays at any distance.
        zp->Enter(ZP_ST_BASE_WAIT);
        zp->SetMoveTargetRequest(0);
        zp->StateCheck(ZP_ST_BASE_WAIT);
        EXPECT_TRUE(zp->NothingPending());
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateBaseTest, BaseWaitReloadsAMagazineShortOfFullAndLeansOutOrStartsTheKibaku) {
    struct Case {
        const char* name;
        int32_t middleType, bullets, aiming, special2;
        std::vector<int32_t> reloads;
        const char* expected;
    };
    const Case cases[] = {
        {"full, not aiming", 0, kMagazine, 0, 0, {}, nullptr},
        {"one missing", 0, kMagazine - 1, 0, 0, {0}, nullptr},
        {"one missing at a group-B base", 18, kMagazine - 1, 0, 0, {1}, nullptr},
        {"special button 2", 0, kMagazine, 0, 1, {}, "CZp::KibakuStart"},
        {"aiming", 0, kMagazine, 1, 1, {}, "CZp::BaseAppear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        CoverStateZp* zp = AtMiddle(0.0f, c.middleType);
        zp->SetAmmo(c.bullets);
        zp->SetAimingFlag(c.aiming);
        zp->SetAimRegion(1);
        zp->GetInputRecord()->special2 = int8_t(c.special2);
        zp->Enter(ZP_ST_BASE_WAIT);
        zp->StateCheck(ZP_ST_BASE_WAIT);
        EXPECT_EQ(zp->reloads, c.reloads);
        if (c.expected)
            EXPECT_STREQ(zp->Pending(), c.expected);
        else
            EXPECT_TRUE(zp->NothingPending());
        if (c.aiming) {
            EXPECT_EQ(zp->GetCoverSide(), 1);  // the gun in the left third
            EXPECT_EQ(zp->GetReloadMachine().GetPending().name, std::string("CZp::ReloadWait"));
        }
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateBaseTest, ADriftOfExactlyThirtyHidesInPlaceAndBeyondItRunsBackFirst) {
    struct Case {
        float behind;
        int32_t type, aiming;
        const char* expected;
    };
    const Case cases[] = {
        {30.0f, 0, 0, "CZp::BaseHide"},   {30.1f, 0, 0, "CZp::MoveCurrent"},
        {30.0f, 18, 0, "CZp::HideTable"}, {10.0f, 1, 0, "CZp::BaseHide"},  // a tipped table hides as any base
        {40.0f, 0, 1, nullptr},                                            // still aiming: stays out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.behind << " type " << c.type);
        CGimMgr::Clear();
        CoverStateZp* zp = AtMiddle(c.behind, c.type);
        zp->SetAimingFlag(c.aiming);
        zp->Enter(ZP_ST_BASE_ATTACK);
        zp->StateCheck(ZP_ST_BASE_ATTACK);  // that of BaseAppear
        if (c.expected)
            EXPECT_STREQ(zp->Pending(), c.expected);
        else
            EXPECT_TRUE(zp->NothingPending());
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateBaseTest, AGoneBaseHidesWithoutATableAndTheLoopsReadNothingOfIt) {
    CoverStateZp* zp = AtMiddle(0.0f, 18);
    zp->SetBase(9);  // no such base: the stand point stays, the base is gone
    ASSERT_EQ(zp->GetBase(), nullptr);
    zp->Enter(ZP_ST_BASE_APPEAR);
    zp->StateCheck(ZP_ST_BASE_APPEAR);
    EXPECT_STREQ(zp->Pending(), "CZp::BaseHide");
    // Far from the old stand point it still hides in place, and a move
    // target request moves it nowhere.
    const xgVec3 far = P(30, 2, -50);
    zp->SetPosition(&far);
    zp->Enter(ZP_ST_BASE_APPEAR);
    zp->StateCheck(ZP_ST_BASE_APPEAR);
    EXPECT_STREQ(zp->Pending(), "CZp::BaseHide");
    zp->Enter(ZP_ST_BASE_WAIT);
    zp->StateCheck(ZP_ST_BASE_WAIT);
    EXPECT_TRUE(zp->NothingPending());
    zp->GetInputRecord()->trigger = 1;
    zp->GetInputRecord()->special2Held = 1;
    for (int32_t id : {ZP_ST_BASE_APPEAR, ZP_ST_BASE_HIDE, ZP_ST_HIDE_TABLE, ZP_ST_KIBAKU_LOOP}) {
        SCOPED_TRACE(id);
        zp->Enter(id);
        PlayAt(zp, kLong, 50.0f);
        zp->StateLoop(id);
        EXPECT_TRUE(zp->NothingPending());
    }
    zp->StateCheck(ZP_ST_KIBAKU_LOOP);  // the trigger: no linked gimmick to ask
    EXPECT_TRUE(zp->NothingPending());
    EXPECT_EQ(zp->GetStateFlag(), 1);  // the table loop still turns the fighter
}

// A gimmick that records how fighters operate it.
class OperatedGim : public CGimBase {
public:
    using CGimBase::CGimBase;
    void Main() override {}
    void Operate(int32_t code, int32_t player) override { calls.emplace_back(code, player); }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

// In the kibaku loop a newly pulled trigger operates the gimmick linked to
// the current base with code 2 and the fighter's player number; nothing
// happens without the trigger or without a linked gimmick.
TEST_F(ZpStateBaseTest, TheKibakuTriggerOperatesTheBasesLinkedGimmick) {
    struct Case {
        const char* name;
        bool linked;
        int32_t trigger;
        size_t calls;
    };
    for (const Case& c : {Case{"linked, trigger", true, 1, 1}, Case{"linked, no trigger", true, 0, 0},
                          Case{"nothing linked", false, 1, 0}}) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        std::vector<TestCover*> covers = Chain();
        OperatedGim* bomb = GameTaskCreate<OperatedGim>(root);
        CGimMgr::Register(bomb);
        covers[1]->SetLink(c.linked ? int32_t(bomb->GetKey()) : 0);
        CoverStateZp* zp = Fighter(2, P(30.0f, 2.0f, 0.0f));
        ASSERT_EQ(zp->GetBase(), covers[1]);
        zp->Enter(ZP_ST_KIBAKU_LOOP);
        zp->GetInputRecord()->trigger = c.trigger;
        zp->GetInputRecord()->special2Held = 1;
        zp->StateCheck(ZP_ST_KIBAKU_LOOP);
        EXPECT_TRUE(zp->NothingPending());
        ASSERT_EQ(bomb->calls.size(), c.calls);
        if (c.calls) {
            EXPECT_EQ(bomb->calls[0], std::make_pair(2, zp->GetPlayerNo()));
        }
        zp->Kill();
        bomb->Kill();
        stepper.Step();
    }
}

// The rope set-up hangs the fighter at its base's hide point, facing from
// the stand point toward it; without a base it stays where it is.
TEST_F(ZpStateBaseTest, TheRopeHangsTheFighterAtItsBasesHidePoint) {
    struct Case {
        const char* name;
        int32_t baseId;
        xgVec3 at;
        int32_t yaw;
    };
    const xgVec3 start = P(31.0f, 0.0f, -3.0f);
    for (const Case& c : {Case{"at base 2", 2, P(30, 0, 10), 0}, Case{"no such base", 9, start, -1}}) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain();
        CoverStateZp* zp = Fighter(2, start);
        zp->SetBase(c.baseId);
        const int32_t yawBefore = zp->GetMover()->GetYaw();
        zp->RequestRopeWaitAt();
        xgVec3 at;
        zp->CalcPosition(&at);
        EXPECT_NEAR(at.x, c.at.x, 1e-3f);
        EXPECT_NEAR(at.z, c.at.z, 1e-3f);
        const xgVec3 stand = P(30, 0, 0), hide = P(30, 0, 10);
        EXPECT_EQ(zp->GetMover()->GetYaw() & 0xFFFF,
                  c.yaw < 0 ? yawBefore & 0xFFFF : AngleToTarget(&stand, &hide) & 0xFFFF);
        EXPECT_STREQ(zp->Pending(), "CZp::RopeWait");
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateBaseTest, TheHideQueuesTheOtherSideBeforeEightyPercentAndOnlyReloadsAfter) {
    struct Case {
        const char* name;
        float frame;  // of 100
        int32_t flag, region, bullets;
        const char* pending;
        const char* queued;
        int32_t coverSide;
        std::vector<int32_t> reloads;
    };
    const Case cases[] = {
        {"other side at 79%", 79.0f, 0, 1, kMagazine, nullptr, "CZp::BaseAppear", 1, {}},
        {"middle third", 50.0f, 0, 2, kMagazine, "CZp::BaseAppear", nullptr, 0, {}},
        {"same side", 50.0f, 0, 0, kMagazine, "CZp::BaseAppear", nullptr, 0, {}},
        {"at 80%", 80.0f, 0, 1, kMagazine - 1, nullptr, nullptr, 0, {0}},
        {"already queued", 50.0f, 1, 1, kMagazine - 1, nullptr, nullptr, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        CoverStateZp* zp = AtMiddle(0.0f);
        zp->SetCoverSide(0);
        zp->SetAimingFlag(1);
        zp->SetAmmo(c.bullets);
        zp->SetAimRegion(c.region);
        zp->Enter(ZP_ST_BASE_HIDE);
        zp->SetStateFlag(c.flag);
        PlayAt(zp, kLong, c.frame);
        zp->StateCheck(ZP_ST_BASE_HIDE);
        if (c.pending)
            EXPECT_STREQ(zp->Pending(), c.pending);
        else
            EXPECT_TRUE(zp->NothingPending());
        if (c.queued) {
            EXPECT_STREQ(zp->Queued(1), c.queued);  // behind the running hide
            EXPECT_EQ(zp->GetStateFlag(), 1);
        }
        EXPECT_EQ(zp->GetCoverSide(), c.coverSide);
        EXPECT_EQ(zp->reloads, c.reloads);
        EXPECT_STREQ(Current(zp), "CZp::BaseHide");
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateBaseTest, TheTableTipsPastItsFrameAndTurnsAtLeastTenUnitsAFrame) {
    struct Case {
        const char* name;
        SMotionRef motion;
        float frame;
        int32_t yawOffset;
        int32_t speed;
    };
    const SZpMotionLength record{kLong, 5.0f};  // tips past frame 5
    const Case cases[] = {
        {"spread over the frames left", kLong, 6.0f, 0x1000, 0x1000 / 94 + 10},
        {"other way", kLong, 6.0f, -0x1000, 0x1000 / 94 + 10},
        {"yaw matches", kLong, 6.0f, 0, 10},
        // The tip on the motion's last frame: no frames left, the turn in one.
        {"last frame", kShort, 10.0f, 0x1000, 0x1000 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        CoverStateZp* zp = AtMiddle(0.0f, 18);
        zp->tableMotion = &record;
        zp->Enter(ZP_ST_HIDE_TABLE);
        const int32_t angles[4] = {0, zp->GetBaseYaw() + c.yawOffset, 0, 0};
        zp->GetMover()->SetAngles(angles);
        PlayAt(zp, c.motion, 5.0f);
        zp->StateLoop(ZP_ST_HIDE_TABLE);  // at the tipping frame itself: nothing
        EXPECT_EQ(zp->GetStateFlag(), 0);
        EXPECT_EQ(zp->GetBase()->GetHideType(), 18);
        PlayAt(zp, c.motion, c.frame);
        ASSERT_FLOAT_EQ(zp->GetModel()->GetFrame(0), c.frame);
        zp->StateLoop(ZP_ST_HIDE_TABLE);
        EXPECT_EQ(zp->GetStateFlag(), 1);
        EXPECT_EQ(zp->GetBase()->GetHideType(), 1);
        EXPECT_EQ(zp->GetMover()->GetTurnMode(), 5);
        EXPECT_EQ(zp->GetMover()->GetTurnSpeed(), c.speed);
        // Once tipped, the next hide at the base is an ordinary one.
        zp->Enter(ZP_ST_BASE_ATTACK);
        zp->StateCheck(ZP_ST_BASE_ATTACK);
        EXPECT_STREQ(zp->Pending(), "CZp::BaseHide");
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateBaseTest, AHitInCoverCountersTowardAPressedPedalOrHidesFirst) {
    struct Case {
        const char* name;
        float behind;
        int32_t baseId, pressed, aiming;
        const char* expected;
        int32_t coverSide;
    };
    const Case cases[] = {
        {"not aiming: hide first", 0.0f, 2, 0, 0, "CZp::BaseHide", 2},
        {"toward a neighbour", 0.0f, 2, 0, 1, "CZp::CounterAttack", 0},
        {"no neighbour that way", 0.0f, 3, 0, 1, "CZp::CounterAttack", 1},
        {"no pedal", 0.0f, 2, 2, 1, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        Chain();
        CoverStateZp* zp = Fighter(c.baseId, P(30.0f * float(c.baseId - 1), 2.0f, -c.behind));
        zp->SetCoverSide(2);
        zp->SetAimingFlag(c.aiming);
        zp->Enter(ZP_ST_BASE_DAMAGE);
        zp->SetPressed(c.pressed);
        zp->StateCheck(ZP_ST_BASE_DAMAGE);
        if (c.expected)
            EXPECT_STREQ(zp->Pending(), c.expected);
        else
            EXPECT_TRUE(zp->NothingPending());
        EXPECT_EQ(zp->GetCoverSide(), c.coverSide);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpStateBaseTest, TheZoomHidesWhenTheAimDropsAndEndsOnceHeld) {
    CoverStateZp* zp = AtMiddle(0.0f);
    zp->SetAimingFlag(1);
    zp->Enter(ZP_ST_BASE_ATTACK);
    zp->RequestAction(31);  // the zoom over the running state
    zp->GetActionMachine().Update();
    ASSERT_STREQ(Current(zp), "CZp::Zoom");
    zp->StateCheck(ZP_ST_ZOOM);
    zp->StateLoop(ZP_ST_ZOOM);
    EXPECT_TRUE(zp->NothingPending());
    zp->SetZoomHeldFlag(1);
    zp->StateLoop(ZP_ST_ZOOM);
    EXPECT_STREQ(zp->Pending(), "CZp::BaseAttack");  // back to the interrupted state
    zp->SetAimingFlag(0);
    zp->StateCheck(ZP_ST_ZOOM);
    EXPECT_STREQ(zp->Pending(), "CZp::BaseHide");
}

TEST_F(ZpStateBaseTest, TheKibakuLoopLastsWhileSpecialButtonTwoIsHeld) {
    CoverStateZp* zp = AtMiddle(0.0f);
    zp->GetInputRecord()->special2Held = 1;
    zp->RequestAction(77);
    zp->GetActionMachine().Update();
    zp->GetActionMachine().Advance();
    zp->GetActionMachine().Update();
    ASSERT_STREQ(Current(zp), "CZp::KibakuLoop");
    zp->StateLoop(ZP_ST_KIBAKU_LOOP);
    EXPECT_TRUE(zp->NothingPending());
    zp->GetInputRecord()->special2Held = 0;
    zp->StateLoop(ZP_ST_KIBAKU_LOOP);
    EXPECT_STREQ(zp->Pending(), "CZp::KibakuEnd");
}

// --- Frame-stepped ---------------------------------------------------------------

class ZpBaseCycleTest : public CoverStateTest {
protected:
    void SetUp() override {
        CoverStateTest::SetUp();
        boxes.Add({-200, -10, -200}, {200, 0, 200});  // the floor
    }
    // Runs frames until the current state is `name` (at most `limit`),
    // starting `motion` on channel 0 whenever a new state comes in, as its
    // start handler would.
    bool RunUntil(CZp* zp, const char* name, int32_t limit, const SMotionRef& motion) {
        const char* last = Current(zp);
        for (int32_t i = 0; i < limit; ++i) {
            stepper.Step();
            if (Current(zp) != last) {
                last = Current(zp);
                PlayAt(zp, motion, 0.0f);
            }
            if (std::string(Current(zp)) == name) return true;
        }
        return false;
    }
};

TEST_F(ZpBaseCycleTest, TheGunOnAndOffTheScreenLeansTheFighterOutAndBackIntoCover) {
    Chain();
    CoverStateZp* zp = Fighter(2, P(30, 0, 0));
    zp->RequestAction(7);  // placed at its base: BaseStart
    zp->SetControlEnable(1);
    zp->input.x = 0;  // the left third
    ASSERT_TRUE(RunUntil(zp, "CZp::BaseStart", 2, kShort));
    stepper.Step(3);
    EXPECT_STREQ(Current(zp), "CZp::BaseStart");  // the gun is off the screen
    zp->input.onScreen = 1;
    ASSERT_TRUE(RunUntil(zp, "CZp::BaseAppear", 6, kShort));
    EXPECT_EQ(zp->GetCoverSide(), 1);
    ASSERT_TRUE(RunUntil(zp, "CZp::BaseAttack", 14, kShort));  // the lean-out motion played
    stepper.Step(20);
    EXPECT_STREQ(Current(zp), "CZp::BaseAttack");  // stays out while aiming
    zp->input.onScreen = 0;
    ASSERT_TRUE(RunUntil(zp, "CZp::BaseHide", 3, kShort));
    ASSERT_TRUE(RunUntil(zp, "CZp::BaseWait", 14, kShort));
    zp->input.onScreen = 1;
    ASSERT_TRUE(RunUntil(zp, "CZp::BaseAppear", 6, kShort));
}

TEST_F(ZpBaseCycleTest, AKnockBackIntoAWallEndsInTheWallImpact) {
    for (bool wall : {true, false}) {
        SCOPED_TRACE(wall);
        CGimMgr::Clear();
        CCollStage::ClearAll();
        boxes.Clear();
        boxes.Add({-200, -10, -200}, {200, 0, 200});
        if (wall) boxes.Add({-200, 0, 6}, {200, 40, 10});  // just behind the line of the hide points
        Chain();
        CoverStateZp* zp = Fighter(2, P(30, 0, 0));
        zp->RequestAction(7);
        stepper.Step();
        zp->RequestAction(18);  // knocked back toward the wall
        *zp->GetVelocity() = xgVec3{0.0f, 0.3f, 2.0f, 0.0f};
        ASSERT_TRUE(RunUntil(zp, "CZp::GoOffStart", 2, kLong));
        EXPECT_EQ(RunUntil(zp, "CZp::GoOffWall", 20, kLong), wall);
        if (wall) EXPECT_STREQ(zp->Next(), "CZp::GoOffDown");
        zp->Kill();
        stepper.Step();
    }
}

}  // namespace
