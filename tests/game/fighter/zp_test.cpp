// The fighter base: lifecycle, actions read back from the action machine,
// the frame's transition checks and physics, and the queries.
#include <gmock/gmock.h>

#include <vector>

#include "game/app_frame_timer.h"
#include "game/collision/coll_shot.h"
#include "game/state/game_level.h"
#include "tests/game/fighter/fighter_fixture.h"

namespace {

using Ids = std::vector<int32_t>;

// Pending, then the queued records behind it.
Ids Queue(CZp* zp) {
    // Queued records count from 1, so the loop runs up to and including GetCount(). The pending id
    // always takes the front place, and a leading 0 means that no request is waiting: {0} is a
    // machine with nothing pending and an empty queue.
    const CZp::Machine& m = zp->GetActionMachine();
    Ids ids{m.GetPending().id};
    for (int32_t i = 1; i <= m.GetCount(); ++i) ids.push_back(m.GetQueued(i).id);
    return ids;
}

// Steps the machine to its next queued state, as a state's handlers do
// when the state ends.
void EndState(CZp* zp) {
    // Advance takes the next record and Update makes it the current state, so a test can read the
    // new name straight away without running a frame of the stepper.
    zp->GetActionMachine().Advance();
    zp->GetActionMachine().Update();
}

// ASSERT_TRUE leaves this helper only, so a failed write is reported but the calling test goes on.
// The tests turn the frame with NextFrame() after writing, before they rely on the value.
void SetShared(int32_t offset, int32_t value) { ASSERT_TRUE(GameState::SetByte(offset, value)); }

// --- Lifecycle ---------------------------------------------------------------------

TEST_F(FighterTest, UnrestartedFighterRequestsItsIdleActionThenWaits) {
    TestZp* zp = MakeZp();
    EXPECT_STREQ(Current(zp), "None");
    EXPECT_STREQ(zp->GetNoteMachine().GetName(), "CZp::NoteNone");
    stepper.Step();
    // The idle request is made during this first frame, so the record is still only pending when
    // the frame ends. The switch to BaseWait comes with the second Step.
    EXPECT_STREQ(Current(zp), "None");
    EXPECT_EQ(Queue(zp), (Ids{ZP_ST_BASE_WAIT}));
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::BaseWait");
    EXPECT_EQ(zp->GetActionStateId(), ZP_ST_BASE_WAIT);
}

TEST_F(FighterTest, RestartInstallsTheFirstActionAndClearsTheBout) {
    TestZp* zp = MakeZp();
    zp->HoldStates();
    // A lose action sets the lost flag, which gives the Restart below something to clear.
    zp->RequestAction(47);
    EXPECT_TRUE(zp->IsLost());
    // The first field is the action and the third the cover side: action 8 starts with BaseAppear,
    // and the 1 is what GetCoverSide() returns below.
    zp->Restart(SZpRestart{8, 3, 1, 0, 0});
    EXPECT_FALSE(zp->IsLost());
    EXPECT_STREQ(Current(zp), "CZp::BaseAppear");  // current when the call returns
    // Action 8 stands for states 3, 4, 5 and 2. Restart has already made 3 current, so nothing is
    // pending and the other three wait in order.
    EXPECT_EQ(Queue(zp), (Ids{0, ZP_ST_BASE_ATTACK, ZP_ST_BASE_HIDE, ZP_ST_BASE_WAIT}));
    EXPECT_EQ(zp->GetCoverSide(), 1);
    EXPECT_STREQ(zp->GetReloadMachine().GetName(), "CZp::ReloadWait");
    EXPECT_TRUE(zp->IsHittable());
    EXPECT_FALSE(zp->IsControlEnabled());
    EXPECT_FLOAT_EQ(zp->GetAlpha(), 1.0f);
    // No quick-zoom window is open at the start: time past the window.
    EXPECT_FLOAT_EQ(zp->GetQuickZoomTime(), 11.0f);

    // Action 0 requests nothing: the state stays, the lose flag is cleared.
    zp->SetLost();
    zp->Restart(SZpRestart{0, 0, 2, 0, 0});
    EXPECT_STREQ(Current(zp), "CZp::BaseAppear");
    EXPECT_FALSE(zp->IsLost());
    EXPECT_EQ(zp->GetRestartRecord().coverSide, 2);
    // The stored record is the one from the last Restart, whose action is 0, so repeating it
    // leaves the running state alone as well.
    zp->RestartStored();
    EXPECT_STREQ(Current(zp), "CZp::BaseAppear");
}

TEST_F(FighterTest, DestructionUnregistersAndLeavesTheShotWorld) {
    // The count is taken before the fighter exists, so the checks compare differences and do not
    // depend on what else is registered as a target.
    const uint32_t targets = CCollShot::GetCount();
    TestZp* zp = MakeZp(Participant(1, 1, 2));
    EXPECT_EQ(CCollShot::GetCount(), targets + 1);
    // The key is copied while the fighter is alive. After the reap zp points to a deleted object,
    // so the lookups below must work from the key and the player number.
    const int32_t key = int32_t(zp->GetUid());
    EXPECT_EQ(zp->GetHitBody()->GetKey(), zp->GetUid());
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(key), zp);
    zp->Kill();
    stepper.Step();  // the reap deletes it
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(key), nullptr);
    EXPECT_EQ(CCharaMgr::GetZpByPlayer(1), nullptr);
    EXPECT_EQ(CCollShot::GetCount(), targets);
}

// --- Actions ------------------------------------------------------------------------

TEST_F(FighterTest, EachActionQueuesItsStates) {
    struct Row {
        int32_t action;
        Ids queue;  // pending first
    };
    // Actions 8, 9, 10 and 12 enter the same chain of appear, attack, hide and wait at later and
    // later points: {3, 4, 5, 2}, {4, 5, 2}, {5, 2} and {2}. Several actions share one list, such
    // as 35 and 36, which both give {38}.
    const Row rows[] = {
        {1, {7, 11}},          {2, {9, 11}},          {3, {8, 11}},           {4, {11}},
        {5, {13, 11}},         {6, {12, 2}},          {7, {1}},               {8, {3, 4, 5, 2}},
        {9, {4, 5, 2}},        {10, {5, 2}},          {12, {2}},              {13, {25, 3, 4, 5, 2}},
        {14, {26, 7, 11}},     {15, {51, 2}},         {16, {52, 53, 54, 2}},  {17, {17, 7, 11}},
        {18, {18, 19, 20, 10, 11}}, {19, {21, 10, 11}}, {20, {23, 10, 11}},   {21, {24, 10, 11}},
        {22, {22, 20, 10, 11}}, {23, {15, 10, 11}},   {24, {29, 31, 9, 11}},  {25, {32, 9, 11}},
        {26, {30, 31, 9, 11}}, {27, {33, 9, 11}},     {28, {27, 11}},         {29, {28}},
        {30, {28, 7, 11}},     {32, {35, 36, 37, 9, 11}}, {36, {38}},         {37, {39}},
        {38, {40}},            {41, {41}},            {42, {42}},             {47, {45, 48}},
        {48, {18, 19, 48}},    {49, {22, 48}},        {50, {22, 44}},         {51, {15, 48}},
        {52, {46}},            {53, {47, 19, 44}},    {55, {50, 9, 11}},      {66, {49, 2}},
        {74, {55}},            {75, {56}},            {77, {58, 59, 60, 2}},  {78, {60, 2}},
        {81, {1}},             {82, {1}},             {44, {1}},              {67, {1}},
        {39, {1}},             {76, {1}},             {45, {1}},              {35, {38}},
    };
    // A new fighter is made for each row because lose actions leave the lost flag set. On a shared
    // fighter the request for 48 would be refused after the one for 47, and its row would see the
    // wrong queue.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        TestZp* zp = MakeZp();
        zp->RequestAction(r.action);
        EXPECT_EQ(Queue(zp), r.queue);
        delete zp;
    }
}

TEST_F(FighterTest, TheLastRequestBeforeAFrameWins) {
    TestZp* zp = MakeZp();
    zp->RequestAction(8);
    // No frame runs between the two requests, so the second replaces the whole list and not just
    // the pending record: {3, 4, 5, 2} from action 8 becomes {8, 11}.
    zp->RequestAction(3);
    EXPECT_EQ(Queue(zp), (Ids{ZP_ST_MOVE_NEXT, ZP_ST_MOVE_LOOP}));
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::MoveNext");
    EXPECT_EQ(Queue(zp), (Ids{0, ZP_ST_MOVE_LOOP}));
    // Actions outside 0-83, 0 and 70-72 change nothing.
    for (int32_t n : {-1, 0, 70, 71, 72, 84, 1000}) {
        zp->RequestAction(n);
        EXPECT_EQ(Queue(zp), (Ids{0, ZP_ST_MOVE_LOOP})) << n;
    }
}

TEST_F(FighterTest, ZoomInterruptsAndReturnsToTheQueue) {
    TestZp* zp = MakeZp();
    zp->HoldStates();
    zp->RequestAction(8);
    stepper.Step();
    // Ending BaseAppear makes BaseAttack current and leaves BaseHide and BaseWait queued, so the
    // zoom arrives in the middle of a sequence.
    EndState(zp);
    ASSERT_STREQ(Current(zp), "CZp::BaseAttack");
    // The zoom puts the interrupted state back in front of the queue. When it ends, BaseAttack
    // runs again, followed by the hide and the wait that were already queued.
    zp->RequestAction(31);
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::Zoom");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        EndState(zp);
        seen.push_back(Current(zp));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"CZp::BaseAttack", "CZp::BaseHide", "CZp::BaseWait"}));

    // With six records queued nothing is inserted: the next one is taken.
    zp->GetActionMachine().Request(CZp::StateRecord(11), CZp::StateRecord(2), CZp::StateRecord(3),
                                   CZp::StateRecord(4), CZp::StateRecord(5));
    // The request above leaves 11 pending and 2, 3, 4 and 5 queued. GetCount() does not include
    // the pending record, so these two pushes bring it from 4 to 6.
    zp->GetActionMachine().Push(CZp::StateRecord(12));
    zp->GetActionMachine().Push(CZp::StateRecord(13));
    ASSERT_EQ(zp->GetActionMachine().GetCount(), 6);
    // There is no room to put a state back, so the front record 2 becomes pending in place of 11.
    // That leaves 3, 4, 5, 12 and 13 in the queue, a count of 5, and the zoom does not appear.
    zp->RequestAction(31);
    EXPECT_EQ(zp->GetActionMachine().GetPending().id, ZP_ST_BASE_WAIT);
    EXPECT_EQ(zp->GetActionMachine().GetCount(), 5);
}

TEST_F(FighterTest, QueueBaseAppearWaitsForTheRunningState) {
    TestZp* zp = MakeZp();
    zp->HoldStates();
    zp->RequestAction(10);
    stepper.Step();
    ASSERT_STREQ(Current(zp), "CZp::BaseHide");
    // Action 10 left BaseHide running with state 2 queued. Action 11 replaces that queue with the
    // whole appear chain but sets nothing pending, hence the leading 0, so the hide goes on until
    // it ends by itself.
    zp->RequestAction(11);
    EXPECT_EQ(Queue(zp), (Ids{0, 3, 4, 5, 2}));
    stepper.Step();
    EXPECT_STREQ(Current(zp), "CZp::BaseHide");
    EndState(zp);
    EXPECT_STREQ(Current(zp), "CZp::BaseAppear");
    // Clearing the queue keeps the state; its next Advance gives "Null".
    zp->RequestAction(46);
    EXPECT_STREQ(Current(zp), "CZp::BaseAppear");
    // With the queue empty there is no record for Advance to take, so ending the state now leaves
    // the machine in "Null" rather than in an idle state.
    EndState(zp);
    EXPECT_STREQ(Current(zp), "Null");
}

TEST_F(FighterTest, LoseGuardLetsOneLoseSequenceStart) {
    struct Row {
        int32_t first, second;
        bool secondTaken;
    };
    // Action 51 gets past the guard after both 47 and 54, while 47, 48 and 53 are refused once a
    // lose action has been taken. Action 52 sets the flag too, so a 47 after it is refused.
    const Row rows[] = {{47, 48, false}, {48, 53, false}, {53, 47, false}, {54, 47, false},
                        {54, 53, false}, {47, 51, true},  {54, 51, true},  {52, 47, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.first << " then " << r.second);
        TestZp* zp = MakeZp();
        // Control is turned on first, so that finding it off below shows the lose action's own
        // effect and not the state the fighter was made in.
        zp->SetControlEnable(1);
        zp->RequestAction(r.first);
        EXPECT_TRUE(zp->IsLost());
        // Action 52 is held to the lost flag alone. The other first actions in the table must also
        // turn off control and make the fighter unhittable.
        if (r.first != 52) {
            EXPECT_FALSE(zp->IsControlEnabled());
            EXPECT_FALSE(zp->IsHittable());
        }
        // The queues are compared as a whole, which works because the two actions of a row ask for
        // different states. After 47 the list is {45, 48}: a refused 48 leaves it so, while an
        // accepted 51 turns it into {15, 48}.
        const Ids before = Queue(zp);
        zp->RequestAction(r.second);
        EXPECT_EQ(Queue(zp) != before, r.secondTaken);
        delete zp;
    }
    // SetLost changes no state.
    TestZp* zp = MakeZp();
    zp->SetLost();
    EXPECT_EQ(Queue(zp), (Ids{0}));
    // The fall sets the player's life to 0.
    PlayerStatus::SetLife(0, 50);
    // A written life reads back once the frame turns. This first turn puts the 50 in place, so the
    // 0 read after the second one must come from the fall.
    NextFrame();
    TestZp* faller = MakeZp();
    faller->RequestAction(53);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife(0), 0);
}

TEST_F(FighterTest, RideSetUpsSetTheirEnablesAndIdleActions) {
    TestZp* crane = MakeZp();
    // The crane set-up only records which actions to use later: 35 when idle and 38 when damaged.
    // It queues nothing, unlike the car and rope set-ups below, which also request their waiting
    // states.
    crane->RequestAction(33);
    EXPECT_TRUE(crane->IsRiding());
    EXPECT_TRUE(crane->IsHittable());
    EXPECT_TRUE(crane->IsDamageEnabled());
    EXPECT_EQ(crane->GetIdleAction(), 35);
    EXPECT_EQ(crane->GetRideDamageAction(), 38);
    EXPECT_EQ(Queue(crane), (Ids{0}));  // no state change

    TestZp* car = MakeZp();
    // Control is switched on beforehand so that the car set-up can be seen to switch it off.
    car->SetControlEnable(1);
    car->RequestAction(40);
    EXPECT_FALSE(car->IsControlEnabled());
    EXPECT_EQ(car->GetIdleAction(), 41);
    EXPECT_EQ(car->GetRideDamageAction(), 42);
    EXPECT_EQ(Queue(car), (Ids{ZP_ST_CAR_WAIT}));

    TestZp* rope = MakeZp();
    rope->RequestAction(73);
    EXPECT_EQ(rope->GetIdleAction(), 74);
    EXPECT_EQ(rope->GetRideDamageAction(), 75);
    EXPECT_EQ(Queue(rope), (Ids{ZP_ST_ROPE_WAIT}));

    // Leaving the crane keeps the world placement on the static stage.
    xgMatrix floor;
    xgMatrixIdentity(&floor);
    // The offset moves base 3 by 30 along x. If leaving the crane dropped the floor index without
    // converting the position, the two x values compared below would differ.
    floor.m[12] = 30.0f;
    CCharaMgr::SetBaseMatrix(3, &floor);
    crane->Restart(SZpRestart{0, 0, 2, 3, 0});
    crane->RequestAction(33);
    xgVec3 before;
    crane->CalcPosition(&before);
    // Leaving sets the floor index to 0 while keeping the world position. It also prepares a knock
    // back of type 6 at half scale and queues {18, 19, 48}, the same states as action 48.
    crane->RequestAction(34);
    xgVec3 after;
    crane->CalcPosition(&after);
    EXPECT_EQ(crane->GetFloorIndex(), 0);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_EQ(crane->GetKnockBack().type, 6);
    EXPECT_FLOAT_EQ(crane->GetKnockBack().scale, 0.5f);
    EXPECT_EQ(Queue(crane), (Ids{18, 19, 48}));
}

// --- Frame ---------------------------------------------------------------------------

TEST_F(FighterTest, GravityAndGroundedDamping) {
    TestZp* zp = MakeZp();
    stepper.Step(2);  // settles in BaseWait
    // Over no floor, in a state that does not snap to the floor below.
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_LOSE_FIX));
    // The flag is cleared by hand and the speed set to 0, so the fall starts from rest and the
    // values in the loop depend on gravity alone.
    zp->SetGrounded(0);
    zp->GetVelocity()->y = 0.0f;
    for (int n = 1; n <= 4; ++n) {
        // Each frame adds the same amount to the speed: -0.0272 after the first frame, -0.0544
        // after the second and about -0.1089 after the fourth.
        stepper.Step();
        EXPECT_NEAR(zp->GetVelocity()->y, -0.027222222f * float(n), 1e-6f) << n;
    }
    // Back at its base: grounded, and the floor snap keeps it so.
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_BASE_WAIT));
    zp->SetGrounded(1);
    // One grounded frame brings the sideways speed from 0.05 down to 0.044, which is 0.88 of it,
    // while the vertical speed stays at 0.
    zp->GetVelocity()->x = 0.05f;
    stepper.Step();
    EXPECT_TRUE(zp->IsGrounded());
    EXPECT_FLOAT_EQ(zp->GetVelocity()->y, 0.0f);
    EXPECT_NEAR(zp->GetVelocity()->x, 0.044f, 1e-6f);
    // State 53 keeps gravity on the ground.
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_SLIDE_LOOP));
    // The fighter is still grounded from the step before, so a vertical speed below 0 after the
    // next frame can only mean that gravity applies in this state despite the ground.
    zp->GetVelocity()->y = 0.0f;
    EXPECT_TRUE(zp->IsGravityOn());
    zp->RequestAction(0);
    stepper.Step();
    EXPECT_LT(zp->GetVelocity()->y, 0.0f);
}

// Gravity grows with the square of the frame step (dt = frame delta x time
// scale): one step's fall is dt x dt x 0.027222222, and the position moves
// by the new vertical speed x dt.
TEST_F(FighterTest, GravityScalesWithTheFrameStep) {
    // The timer is made only if there is none, and destroyed at the end under the same condition,
    // so a timer that was there before the test survives it.
    const bool ownTimer = !AppHasFrameTimer();
    if (ownTimer) AppCreateFrameTimer();
    const float scaleBefore = AppGetTimeScale();
    struct Row {
        float delta, scale;
    };
    // The frame steps come to 2, 0.5, 1.5 and 1. The last pair, 4 x 0.25, must fall exactly as an
    // unscaled single frame does, which shows that only the product counts.
    for (const Row r : {Row{2.0f, 1.0f}, Row{0.5f, 1.0f}, Row{2.0f, 0.75f}, Row{4.0f, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << r.delta << " x " << r.scale);
        AppSetFixedFrameDelta(r.delta);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(r.scale);
        const float dt = r.delta * r.scale;
        TestZp* zp = MakeZp();
        stepper.Step(2);  // settles in BaseWait
        zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_LOSE_FIX));  // no floor snap
        zp->SetGrounded(0);
        zp->GetVelocity()->y = 0.0f;
        for (int n = 1; n <= 3; ++n) {
            xgVec3 before, after;
            // The position is read on both sides of one step because the expected move belongs to
            // that step alone and not to the whole fall.
            zp->CalcPosition(&before);
            stepper.Step();
            zp->CalcPosition(&after);
            // With dt 2 the speed is -0.1089 after one step and -0.3267 after three. The first
            // step already moves the fighter by -0.2178, since the position uses the new speed and
            // not the old one, which was 0.
            const float speed = -0.027222222f * dt * dt * float(n);
            EXPECT_NEAR(zp->GetVelocity()->y, speed, 1e-5f) << n;
            EXPECT_NEAR(after.y - before.y, speed * dt, 1e-4f) << n;
        }
        delete zp;
    }
    // The time scale and the fixed delta outlive the fighters, so both are put back before the
    // timer may go. The loop uses EXPECT and not ASSERT, so a failed check there still reaches
    // these lines.
    AppSetTimeScale(scaleBefore);
    AppDisableFixedFrameDelta();
    if (ownTimer) AppDestroyFrameTimer();
}

// In a story bout (the result from the play scene) on scenes 32, 56 and 123,
// fighter 1 losing for any reason (results 1 to 3) leaves its moving base
// and loses normally with its life at 0; elsewhere the result picks the
// action as usual.
TEST_F(FighterTest, BoutResultOnTheCarScenesLosesFromTheCar) {
    enum End { kCleared, kFailed };
    struct Row {
        int32_t scene, playKind, player;
        End end;
        int32_t reason, kind;  // the play scene's end; the result it gives
        Ids queue;
        bool carLose;
    };
    // The play scene being cleared is a loss for fighter 1, and its failing is a loss for fighter
    // 0. The second row shows the override best: result 3 would normally give {46}, as it does for
    // player 0 below, but on scene 56 it gives {45, 48}.
    const Row rows[] = {
        {32, 0, 1, kCleared, 1, 1, {45, 48}, true},
        {56, 0, 1, kCleared, 6, 3, {45, 48}, true},  // not LoseTimeOut here
        {123, 0, 1, kCleared, 1, 1, {45, 48}, true},
        {31, 0, 1, kCleared, 1, 1, {45, 48}, false},  // another scene
        {56, 0, 0, kFailed, 8, 3, {46}, false},       // the other player
        {32, 0, 0, kFailed, 1, 1, {45, 48}, false},
        {32, 0, 1, kFailed, 1, 5, {0}, false},       // fighter 1 won
        {32, 1, 1, kCleared, 1, 1, {45, 48}, false},  // versus: the result from the link
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "scene " << r.scene << " kind " << r.playKind << " player " << r.player);
        // The play kind decides where the result comes from. The versus row takes its 1 from the
        // round end written next, while the story rows take theirs from how the play scene ends.
        SetShared(SHARED_PLAY_KIND, r.playKind);
        SetShared(SHARED_ROUND_END, 1);
        NextFrame();
        PlayScene::Start(r.scene);
        if (r.end == kCleared)
            PlayScene::SetCleared(r.reason, 0.0f);
        else
            PlayScene::SetFailed(r.reason, 0.0f);
        // This stops the test if the scene's end did not give the result the row counts on, since
        // the queue checked below would then mean nothing.
        ASSERT_EQ(GameState::GetResultKind(r.player), r.kind);
        // The life of 3 and the floor index of 1 are both set to values the car rule changes, so
        // its two effects show as 0 and 0, and every other row must keep 3 and 1.
        PlayerStatus::SetLife(r.player, 3);
        TestZp* zp = MakeZp(Participant(r.player, r.player, 1));
        zp->SetFloor(1);
        EXPECT_EQ(zp->CheckRoundResult(), 1);
        EXPECT_EQ(Queue(zp), r.queue);
        // The flag is set in every row, even for result 5, where the fighter won and no state
        // changes. It marks the result as handled.
        EXPECT_TRUE(zp->IsLost());
        EXPECT_EQ(PlayerStatus::GetPendingLife(r.player), r.carLose ? 0 : 3);
        EXPECT_EQ(zp->GetFloorIndex(), r.carLose ? 0 : 1);  // off the moving base
        delete zp;
    }
}

TEST_F(FighterTest, BoutResultRequestsTheLoseActions) {
    SetShared(SHARED_PLAY_KIND, 1);  // versus: the result comes from the link
    struct Row {
        int32_t player, roundEnd;
        Ids queue;
        bool lost;
    };
    // One round-end word serves both sides: 1 reads as result 5 for player 0 and as result 1 for
    // player 1.
    const Row rows[] = {
        {0, 0, {0}, false},                    // 4: no result yet
        {0, 1, {0}, true},                     // 5: lost flag, no state change
        {1, 1, {45, 48}, true},                // 1: LoseNormal
        {0, 4, {46}, true},                    // 3: LoseTimeOut
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.player << " " << r.roundEnd);
        SetShared(SHARED_ROUND_END, r.roundEnd);
        NextFrame();
        TestZp* zp = MakeZp(Participant(r.player, r.player, 1));
        EXPECT_EQ(zp->CheckRoundResult(), r.roundEnd ? 1 : 0);
        EXPECT_EQ(Queue(zp), r.queue);
        EXPECT_EQ(zp->IsLost(), r.lost);
        // Once lost, the check is quiet.
        if (r.lost) EXPECT_EQ(zp->CheckRoundResult(), 0);
        delete zp;
    }
}

TEST_F(FighterTest, QuickZoomOnlyWithinTheWindowAfterTheGunComesOn) {
    struct Row {
        int32_t waitFrames;
        bool started;
    };
    // Both rows differ only in how long the pedal is held back after the gun comes on: 3 frames
    // fall inside the window and 12 fall outside it.
    for (const Row& r : {Row{3, true}, Row{12, false}}) {
        SCOPED_TRACE(r.waitFrames);
        TestZp* zp = MakeZp();
        zp->Restart(SZpRestart{12, 0, 2, 0, 0});
        zp->SetControlEnable(1);
        zp->HoldStates();  // stays in cover while the gun comes on
        zp->input.onScreen = 1;
        stepper.Step(r.waitFrames);
        EXPECT_EQ(zp->GetQuickZoomPhase(), 1);
        zp->input.pedalLeft = 1;
        stepper.Step();
        // The state may already be current or still be the pending record at the front of the
        // queue after this one frame, so either counts as started.
        EXPECT_EQ(zp->GetActionStateId() == ZP_ST_QUICK_ZOOM_START || Queue(zp)[0] == ZP_ST_QUICK_ZOOM_START,
                  r.started);
        // The restart set side 2, so a 1 here comes from the left pedal that started the zoom.
        if (r.started) EXPECT_EQ(zp->GetCoverSide(), 1);
        delete zp;
    }
}

TEST_F(FighterTest, KnockBackDuringAReloadWaitsTheSameFrame) {
    TestZp* zp = MakeZp();
    zp->GetReloadMachine().ChangeNow(CZp::StateRecord(CZp::kReloadStart));
    ASSERT_TRUE(zp->IsInReloadStart());
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_HEAD_SHOT));
    // The reload machine is updated directly and no frame is stepped, so the return to ReloadWait
    // has to happen within this one call, at the moment the knocked-back state is noticed.
    zp->UpdateReloadMachine();
    EXPECT_STREQ(zp->GetReloadMachine().GetName(), "CZp::ReloadWait");
}

TEST_F(FighterTest, TransitionFlagClearStillSwitches) {
    SetShared(SHARED_PLAY_KIND, 1);
    SetShared(SHARED_ROUND_END, 2);  // player 0 has lost
    NextFrame();
    TestZp* zp = MakeZp();
    zp->Restart(SZpRestart{12, 0, 2, 0, 0});
    zp->SetTransitionCheck(0);
    zp->RequestAction(9);
    stepper.Step();
    // The checks are off: no lose action, yet the request switches.
    EXPECT_STREQ(Current(zp), "CZp::BaseAttack");
    EXPECT_FALSE(zp->IsLost());
    zp->SetTransitionCheck(1);
    // The round result is still there, so the first checked frame finds it. The lose action is
    // requested and current after a single Step, which means that the checks come before the
    // switch within a frame.
    stepper.Step();
    EXPECT_TRUE(zp->IsLost());
    EXPECT_STREQ(Current(zp), "CZp::LoseNormal");
}

// --- Queries --------------------------------------------------------------------------

TEST_F(FighterTest, AttributeWordsAndPredicatesByState) {
    struct Row {
        int32_t id;
        uint32_t attr;
        const char* name;
    };
    // A null name stands for a record that reads "None". Id 6 is such a record although its
    // attribute word is 0x306, so having attributes does not mean having a name; ids 0 and 68 have
    // neither.
    for (const Row& r : {Row{2, 0x821, "CZp::BaseWait"}, Row{4, 0x1381, "CZp::BaseAttack"},
                         Row{15, 0x100050, "CZp::HeadShot"}, Row{32, 0x4c000, "CZp::JumpDefense"},
                         Row{38, 0x30000, "CZp::CraneAttack"}, Row{6, 0x306, nullptr}, Row{0, 0, nullptr},
                         Row{68, 0, nullptr}}) {
        EXPECT_EQ(ZpStateAttr(r.id), r.attr) << r.id;
        if (r.name)
            EXPECT_STREQ(CZp::StateRecord(r.id).name, r.name);
        else
            EXPECT_STREQ(CZp::StateRecord(r.id).name, "None");
    }
    TestZp* zp = MakeZp();
    // One fighter goes through these states in turn, and the recover flag carries over from one to
    // the next, so the order of the changes is part of the test.
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_MOVE_CURRENT));
    EXPECT_FALSE(zp->IsKnockedBack());
    // The turn of a move start clears the recover flag: a recovering
    // fighter still counts as knocked back until its exit sets the flag.
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_MOVE_RECOVER));
    EXPECT_TRUE(zp->IsKnockedBack());
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_GO_OFF_GUARD));
    EXPECT_TRUE(zp->IsKnockedBack());
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_BASE_WAIT));
    EXPECT_TRUE(zp->IsZoomCondition());
    EXPECT_TRUE(zp->CanGuard());
    EXPECT_TRUE(zp->IsWaiting());
    EXPECT_FALSE(zp->IsShowingSelf());
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_ZOOM));
    EXPECT_TRUE(zp->IsExposed());
    EXPECT_TRUE(zp->IsZoom());
}

TEST_F(FighterTest, ClassifyDamageFirstMatchWins) {
    struct Row {
        int32_t state, type, part, kind;
        int32_t level;
    };
    // The order of the rules shows where two of them match. A hit of type 1 on part 2 with kind 2
    // gives 9 when the fighter is down but 6 when it waits, and type 5 gives 4 on a waiting
    // fighter but 5 on an attacking one.
    const Row rows[] = {
        {ZP_ST_HEAD_SHOT, 16, 0, 0, 8},  // type 16 even when down
        {ZP_ST_HEAD_SHOT, 1, 2, 2, 9},   // down: 9 before the head shot
        {ZP_ST_BASE_WAIT, 3, 0, 0, 8},   // shot damage types
        {ZP_ST_BASE_WAIT, 1, 2, 2, 6},   // head, kind 2
        {ZP_ST_BASE_WAIT, 1, 2, 1, 1},   // head, kind 1: not 6
        {ZP_ST_BASE_WAIT, 1, 0, 5, 4},   // kind 5 with a guard
        {ZP_ST_BASE_DAMAGE, 1, 0, 0, 4},  // damaged, stagger under the threshold
        {ZP_ST_COUNTER_DEFENSE, 1, 0, 5, 3},
        {ZP_ST_JUMP_DEFENSE, 1, 0, 0, 2},
        {ZP_ST_BASE_WAIT, 5, 0, 0, 4},  // not attacking
        {ZP_ST_BASE_WAIT, 8, 0, 0, 5},
        {ZP_ST_BASE_WAIT, 1, 0, 0, 1},
        {ZP_ST_JUMP_ATTACK, 1, 0, 0, 0},  // attacking
        {ZP_ST_JUMP_ATTACK, 5, 0, 0, 5},
    };
    TestZp* zp = MakeZp();
    for (const Row& r : rows) {
        zp->GetActionMachine().ChangeNow(CZp::StateRecord(r.state));
        EXPECT_EQ(zp->ClassifyDamage(r.type, r.part, r.kind), r.level)
            << r.state << " " << r.type << " " << r.part << " " << r.kind;
    }
}

TEST_F(FighterTest, DamageRatesViewModesPointsAndLists) {
    // The rates go into row 4, and the fighter below is made with 4 as the last Participant value,
    // so it reads this row. The edits take effect when the table's bytes are loaded.
    table.SetFloat(4, CSD_DAMAGE_RATE_1, 0.5f);
    table.SetFloat(4, CSD_DAMAGE_RATE_6, 2.5f);
    table.SetFloat(4, CSD_DAMAGE_RATE_0, 0.75f);
    table.SetFloat(4, CSD_ATTACK_RATE_4, 3.0f);
    ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    // The list in the parameters only points to this array, so the array has to stay in scope for
    // as long as the fighter reads entries from it.
    const int32_t entries[3] = {5, 6, 7};
    SZpParam param{};
    param.hitBody.bank = -1;
    // Point i gets bone 20 + i, so point 3 gives 23. Indices outside 0-14 fall back to point 0,
    // which is why both 15 and -1 give 20 below.
    for (int i = 0; i < 15; ++i) param.pointBones[i] = 20 + i;
    param.list1 = SZpIntList{3, entries};
    TestZp* zp = MakeZp(Participant(0, 0, 1, 4), &param);
    struct Rate {
        int32_t level;
        float rate;
    };
    // Level 8 shares the rate of level 0, level 9 takes no damage at all, and levels without a
    // rate of their own, including -1 and 10, leave the damage unscaled at 1.
    for (const Rate& r : {Rate{1, 0.5f}, Rate{6, 2.5f}, Rate{0, 0.75f}, Rate{8, 0.75f}, Rate{9, 0.0f}, Rate{10, 1.0f},
                          Rate{-1, 1.0f}, Rate{2, 1.0f}})
        EXPECT_FLOAT_EQ(zp->GetDamageRate(r.level), r.rate) << r.level;
    // The state fixes the view mode, and the mode picks the attack rate: mode 4 leads to
    // CSD_ATTACK_RATE_4, the 3.0 written above.
    zp->GetActionMachine().ChangeNow(CZp::StateRecord(ZP_ST_COUNTER_ATTACK));
    EXPECT_EQ(zp->GetViewMode(), 4);
    EXPECT_FLOAT_EQ(zp->GetShotPowerFactor(), 3.0f);
    EXPECT_EQ(CZp::GetViewModeOfHitBody(int32_t(zp->GetUid())), 4);
    EXPECT_EQ(CZp::GetViewModeOfHitBody(-5), 0);
    EXPECT_EQ(zp->GetPointBone(3), 23);
    EXPECT_EQ(zp->GetPointBone(15), 20);
    EXPECT_EQ(zp->GetPointBone(-1), 20);
    EXPECT_EQ(zp->GetParamListEntry(2), 7);
    EXPECT_EQ(zp->GetParamListEntry(-1), 0);
    EXPECT_EQ(zp->GetParamListEntry(3), 0);
}

TEST_F(FighterTest, SetVisibleHidesTheChildrenUnlessOne) {
    TestZp* zp = MakeZp();
    // The value 2 matters most: it is kept as given, yet it hides the children just as 0 does.
    // Ending with 1 shows that the flag is also cleared again.
    for (int32_t v : {0, 2, 1}) {
        zp->SetVisible(v);
        EXPECT_EQ(zp->IsVisible(), v);
        EXPECT_EQ((zp->GetFlags() & KO_TASK_SKIP_CHILD_DRAW) != 0, v != 1) << v;
    }
}

TEST_F(FighterTest, HitReceiverFindsTheFighter) {
    struct Receiver : CHitReceiver {
        // The comma expression stores the fighter and returns a number of its own for each
        // handler, so the results 7 and 8 below tell which handler ran.
        int32_t OnDamage(CZp* f, const SZpDamageResult*) override { return damaged = f, 7; }
        int32_t OnShot(CZp* f) override { return shot = f, 8; }
        CZp* damaged = nullptr;
        CZp* shot = nullptr;
    } receiver;
    TestZp* zp = MakeZp();
    const int32_t key = int32_t(zp->GetUid());
    EXPECT_EQ(receiver.Receive(key, 0), 7);
    EXPECT_EQ(receiver.Receive(key, 1), 8);
    EXPECT_EQ(receiver.damaged, zp);
    EXPECT_EQ(receiver.shot, zp);
    EXPECT_NE(receiver.Receive(key, 2), 0);
    EXPECT_EQ(receiver.Receive(key + 100, 0), 0);
    // Both player fighters let the game state record the characters.
    EXPECT_FALSE(GameState::RecordCharacters(1));
    MakeZp(Participant(1, 1, 2));
    EXPECT_TRUE(GameState::RecordCharacters(1));
}

}  // namespace

// The small operations under their names: the cover-side words, the flags
// the flow sets, the fade, the zoom words, the move vectors, the cached
// position and the distance test.
TEST_F(FighterTest, SmallOperationsSetWhatTheirNamesSay) {
    // The fighter is made from the default row 0, so this is the hold time that ResetFade must
    // bring back along with full alpha.
    table.SetFloat(0, CSD_FADE_HOLD, 12.0f);
    ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    TestZp* zp = MakeZp();
    zp->Restart(SZpRestart{0, 0, 1, 0, 0});
    // The cover side is 1 and the pedal directions are 0 and 1, all different from 2, so each 2
    // read after the reset comes from the reset.
    zp->SetPedalDirections(0, 1);
    ASSERT_EQ(zp->GetCoverSide(), 1);
    zp->ResetCoverSides();
    EXPECT_EQ(zp->GetCoverSide(), 2);
    EXPECT_EQ(zp->GetHeldDirection(), 2);
    EXPECT_EQ(zp->GetPressedDirection(), 2);

    zp->SetInputAccept(1);
    EXPECT_TRUE(zp->IsInputAccepted());
    zp->SetInputAccept(0);
    EXPECT_FALSE(zp->IsInputAccepted());
    zp->SetAimFlag(1);
    EXPECT_TRUE(zp->IsAiming());

    zp->ResetFade();
    EXPECT_FLOAT_EQ(zp->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(zp->GetFadeHold(), 12.0f);

    // The held word is set first, so the 0 read below shows the clearing and not just an untouched
    // word.
    zp->SetZoomHeld();
    zp->ClearZoomWords();
    EXPECT_EQ(zp->GetZoomHeld(), 0);
    EXPECT_EQ(zp->GetZoomRequest(), 0);

    *zp->GetVelocity() = xgVec3{1.0f, 2.0f, 3.0f, 1.0f};
    zp->ResetMoveVectors();
    EXPECT_FLOAT_EQ(zp->GetVelocity()->x, 0.0f);
    EXPECT_FLOAT_EQ(zp->GetVelocity()->y, 0.0f);
    EXPECT_FLOAT_EQ(zp->GetVelocity()->z, 0.0f);

    const xgVec3 to{4.0f, 5.0f, 6.0f, 1.0f};
    zp->SetPosition(&to);
    // The position is read back with no frame in between, so SetPosition has to refresh the cached
    // value itself.
    const xgVec3* at = zp->GetPosition();
    EXPECT_FLOAT_EQ(at->x, 4.0f);
    EXPECT_FLOAT_EQ(at->y, 5.0f);
    EXPECT_FLOAT_EQ(at->z, 6.0f);

    const xgVec3 a{0.0f, 0.0f, 0.0f, 1.0f}, b{3.0f, 4.0f, 0.0f, 1.0f};
    // The points are the corners of a 3-4-5 triangle, exactly 5 apart. A distance equal to the
    // limit still counts as within, while 4.99 falls just short.
    EXPECT_EQ(IsWithinDistance(a, 5.0f, b), 1);
    EXPECT_EQ(IsWithinDistance(a, 4.99f, b), 0);
}
