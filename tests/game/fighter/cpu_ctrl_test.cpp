// The computer opponent: its queue, executors, high actions, thinking and
// tables, driven on fighters of the character manager without models.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/zp_ctrl.h"
#include "graphics/xg_math.h"
#include "tests/game/fighter/fighter_fixture.h"
#include "tools/cpu_table_check.h"

namespace {

// Tests get a controller in two ways. MakeCpu goes through the fighter's own set-up, as in play,
// while MakeExternal builds one beside the fighter and keeps it in external. A pointer from
// MakeExternal dies with the next MakeExternal or external.reset(), so it must not be used beyond
// that.
class CpuCtrlTest : public FighterTest {
protected:
    void SetUp() override {
        FighterTest::SetUp();
        // Follow factors, waits and times depend on the level, so each test starts from level 0
        // unless it sets its own.
        GameLevelSet(0);
        // Fixed seeds make the random draws the same on every run, so the tests that collect drawn
        // values give a steady result.
        xgSrand(7);
        xgSetRandState(7, 0);
    }
    // A computer fighter (type 4 or 9) of a player; its controller made by
    // the fighter's set-up and initialised by its first frame.
    CZpCtrlCpu* MakeCpu(int32_t player = 1, int32_t type = 4, int32_t charaType = 0) {
        // Player 0 stands on side 0 in slot 1. Every other player gets side 1 and slot 2, so
        // players 1 and 2 share these two numbers.
        SZpParticipant p = Participant(player, player == 0 ? 0 : 1, player == 0 ? 1 : 2);
        p.controllerType = type;
        p.charaType = charaType;
        TestZp* zp = MakeZp(p);
        zp->Init();
        auto* cpu = dynamic_cast<CZpCtrlCpu*>(zp->GetController());
        // The first Update only sets the AI up and does no thinking. The cast gives null when the
        // fighter got another kind of controller, and callers check for that.
        if (cpu) cpu->Update();
        return cpu;
    }
    // A computer controller of mode 1 (no table until one is handed over),
    // so that no pattern interferes; initialised.
    CZpCtrlCpu* MakeExternal(int32_t player = 1, int32_t state = ZP_ST_BASE_WAIT) {
        TestZp* zp = MakeZp(Participant(player, player == 0 ? 0 : 1, player == 0 ? 1 : 2));
        // The state is set before the first Update, so that the controller already meets the
        // fighter in the state under test.
        SetState(zp, state);
        external = std::make_unique<CZpCtrlCpu>(zp, SZpCpuParam{0, 1});
        external->Update();
        return external.get();
    }
    std::unique_ptr<CZpCtrlCpu> external;
    // ChangeNow makes the state current at once, without the pending step and without running a
    // frame, so checks that read the state see it right away.
    static void SetState(CZp* zp, int32_t id) { zp->GetActionMachine().ChangeNow(CZp::StateRecord(id)); }
    // Runs the queue's low actions (the generator not called) until the
    // queue and the current action are done; frames taken.
    static int32_t RunLow(CZpCtrlCpu* cpu, int32_t limit = 2000) {
        // The body runs before the first check, so even an action that is done at once counts as
        // one frame. The limit of 2000 lies above the longest expected time-out of 1200 frames and
        // only guards against an endless loop.
        int32_t frames = 0;
        do {
            *cpu->GetInputRecordForWrite() = SZpInput{};
            // Only the low half of a frame runs here. Nothing else clears the input record, so it
            // is emptied by hand before each call, or a press from one frame would leak into the
            // next.
            cpu->RunLowAction();
            ++frames;
        } while ((cpu->IsLowActive() || cpu->GetQueue()->Count() > 0) && frames < limit);
        return frames;
    }
    // These are the fields of a queued action that the generator cases compare. The defaulted
    // equality compares the times exactly, which is fine for the whole numbers used.
    struct Pushed {
        int32_t id;
        float time;
        uint32_t flags;
        int32_t param;
        bool operator==(const Pushed&) const = default;
    };
    // Peek reads without removing, so the queue can still be run afterwards. Index 0 is the next
    // action to be taken.
    static std::vector<Pushed> Queue(CZpCtrlCpu* cpu) {
        std::vector<Pushed> out;
        for (int32_t i = 0; i < cpu->GetQueue()->Count(); ++i) {
            const SCpuAction* a = cpu->GetQueue()->Peek(i);
            out.push_back({a->id, a->counterF, a->flags, a->param});
        }
        return out;
    }
};

}  // namespace

// --- Worked values ---------------------------------------------------------------------

// The queue holds 999 records: the 1000th push is lost with one debug line,
// and the uid has advanced all the same.
TEST_F(CpuCtrlTest, TheThousandthPushIsLostWithAMessage) {
    CZpCtrlCpu* cpu = MakeExternal();
    // The reset also sets the uid back to 0, which makes the count of 1000 below exact.
    cpu->ResetActions();
    TakePrinted();
    for (int32_t i = 0; i < 1000; ++i) cpu->PushWait(5.0f, 0);
    EXPECT_EQ(cpu->GetQueue()->Count(), 999);
    // The lost push used up uid 1000 although no record carries it, so no executor can ever report
    // that uid as finished.
    EXPECT_EQ(cpu->GetActionUid(), 1000);
    const std::string printed = TakePrinted();
    EXPECT_NE(printed.find("PUT QUEUE ERROR"), std::string::npos);
    // The first and the last place of the text are the same, so it was printed once and not for
    // every push.
    EXPECT_EQ(printed.find("PUT QUEUE ERROR"), printed.rfind("PUT QUEUE ERROR"));
    // The high action never sees all its actions finish: only an abort ends it.
    cpu->SetActMode(1);
    EXPECT_EQ(cpu->CheckActionFinished(), 1);
}

// At level 0 the aim covers 0.76 of the way to its target in one call. From x 320 towards 100 that
// is 320 - 220 * 0.76 = 152.8, cut to 152, and from y 240 it is 240 - 140 * 0.76 = 133.6, cut to
// 133.
TEST_F(CpuCtrlTest, AimAndFireFollowsByTheLevelsFactor) {
    CZpCtrlCpu* cpu = MakeExternal();
    cpu->SetAim(320, 240);
    cpu->AimAndFire(100, 100);
    const SZpInput* in = cpu->GetInput();
    EXPECT_EQ(in->x, 152);
    EXPECT_EQ(in->y, 133);
    EXPECT_EQ(in->onScreen, 1);
    EXPECT_EQ(in->trigger, 1);
    // The point reached is also kept as the new aim, so repeated calls close in on the target step
    // by step and do not start over from the old place.
    EXPECT_EQ(cpu->GetAimX(), 152);
    EXPECT_EQ(cpu->GetAimY(), 133);
    // Points off the screen are clamped to its edges first.
    cpu->SetAim(0, 0);
    // The target becomes (0, 768) before the follow step. From 0 the y then reaches 583. Without
    // the clamp it would reach 3800, far below the screen.
    cpu->AimAndFire(-50, 5000);
    EXPECT_EQ(cpu->GetInput()->x, 0);
    EXPECT_EQ(cpu->GetInput()->y, int32_t(768 * 0.76f));
}

TEST_F(CpuCtrlTest, AnInterruptArmedAtLevelZeroFiresOnTheSixtyFirstFrame) {
    CZpCtrlCpu* cpu = MakeExternal(1, ZP_ST_GO_OFF_DOWN);
    // The node is built directly on the controller, so only its interrupt check runs and no
    // pattern or queue takes part.
    CCpuThinkTable node(cpu, CpuGetDefaultTable());
    int32_t fired = 0;
    for (int32_t frame = 1; frame <= 70; ++frame) {
        if (node.CheckInterrupt()) {
            // A second firing within the 70 frames would fail here, because fired would no longer
            // be 0.
            EXPECT_EQ(fired, 0);
            fired = frame;
            // The fighter leaves the down state once the interrupt has fired. If it stayed down, a
            // later check could arm the interrupt again and the pending test after the loop would
            // not hold.
            SetState(cpu->GetOwner(), ZP_ST_BASE_WAIT);
        }
    }
    // The first call arms the interrupt and returns 0, then sixty frames pass, so the firing falls
    // on frame 61.
    EXPECT_EQ(fired, 61);
    EXPECT_EQ(node.IsInterruptPending(), 0);
}

TEST_F(CpuCtrlTest, TimeTablesByLevel) {
    struct Case {
        int32_t index, level, frames;
    };
    // Level 4 gives a longer time than level 6 in the same table. Levels outside 0 to 15, here 16
    // and -1, share one answer in table 5, and the table indexes 9 and -1 answer 0 frames.
    const Case cases[] = {{6, 6, 125},  {6, 4, 140},  {6, 7, 125},  {0, 0, 60}, {0, 15, 25},
                          {8, 14, 145}, {5, 16, 135}, {5, -1, 135}, {9, 0, 0},  {-1, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CpuTimeTable(c.index, c.level), c.frames) << c.index << " " << c.level;
    int32_t min = 0, max = 0;
    CpuInterruptWaitRange(9, &min, &max);
    // At level 9 both ends of the range are 40, so nothing is left to chance in the wait.
    EXPECT_EQ(min, 40);
    EXPECT_EQ(max, 40);
    EXPECT_FLOAT_EQ(CpuAimFollow(5), 0.87f);
    EXPECT_EQ(CpuAimSpread(2, 5, 0), 75);
    EXPECT_EQ(CpuAimSpread(2, 5, 1), 75);
}

// --- Controller ----------------------------------------------------------------------------

TEST_F(CpuCtrlTest, TheFactoryMakesTheComputerControllers) {
    // MakeCpu can hand back either class, since the extended controller also passes the cast to
    // CZpCtrlCpu. The exact class has to be told by typeid.
    CZpCtrlCpu* cpu4 = MakeCpu(1, 4);
    ASSERT_NE(cpu4, nullptr);
    EXPECT_EQ(typeid(*cpu4), typeid(CZpCtrlCpu));
    CZpCtrlCpu* cpu9 = MakeCpu(0, 9);
    ASSERT_NE(cpu9, nullptr);
    EXPECT_EQ(typeid(*cpu9), typeid(CZpCtrlCpuEx));
    // The computer controller made and updated last is the current one, whichever player it
    // belongs to.
    EXPECT_EQ(CZpCtrlCpu::GetCurrent(), cpu9);
}

// This repeats the steps of MakeCpu by hand, to look at the controller between the fighter's
// set-up and the first Update. In that gap it exists but has no node, so callers must not rely on
// one.
TEST_F(CpuCtrlTest, TheFirstFrameOnlySetsTheAiUp) {
    SZpParticipant p = Participant(1, 1, 2);
    p.controllerType = 4;
    TestZp* zp = MakeZp(p);
    zp->Init();
    auto* cpu = dynamic_cast<CZpCtrlCpu*>(zp->GetController());
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->IsReady(), 0);
    EXPECT_EQ(cpu->GetNode(), nullptr);
    // A hand-over before the set-up finds no node.
    EXPECT_EQ(cpu->SetThinkTable(CpuGetDefaultTable()), 0);
    cpu->Update();
    EXPECT_EQ(cpu->IsInitialised(), 1);
    EXPECT_EQ(cpu->IsReady(), 1);
    ASSERT_NE(cpu->GetNode(), nullptr);
    ASSERT_NE(cpu->GetQueue(), nullptr);
    const SZpInput zero{};
    // The set-up frame must leave the whole record zero, so that no stray press reaches the
    // fighter before the AI has decided anything.
    EXPECT_EQ(std::memcmp(cpu->GetInput(), &zero, sizeof zero), 0);
    // The aim starts in the middle of the 1280 by 768 screen.
    EXPECT_EQ(cpu->GetAimX(), 640);
    EXPECT_EQ(cpu->GetAimY(), 384);
}

// A frame with nothing in the queue is idle. The first one copies the previous input so that held
// buttons do not drop for a frame, and later ones send an empty record.
TEST_F(CpuCtrlTest, TheFirstIdleFrameRepeatsTheLastInputTheSecondSendsZeros) {
    CZpCtrlCpu* cpu = MakeExternal();
    cpu->Update();  // first idle frame
    cpu->Update();  // second
    SZpInput last{};
    last.x = 300;
    last.trigger = 1;
    last.pedalLeftHeld = 1;
    *cpu->GetInputRecordForWrite() = last;
    // This is the third idle frame after the set-up frame, so the record written just before is
    // not repeated and x comes out as 0.
    cpu->Update();
    EXPECT_EQ(cpu->GetIdleFrames(), 3);
    // Idle frames only repeat on the first one.
    EXPECT_EQ(cpu->GetInput()->x, 0);

    // Making this controller destroys the one above, so cpu must not be touched from here on. The
    // new one has had only its set-up frame, and the next Update is its first idle frame.
    CZpCtrlCpu* fresh = MakeExternal(0);
    *fresh->GetInputRecordForWrite() = last;
    fresh->Update();
    EXPECT_EQ(std::memcmp(fresh->GetInput(), &last, sizeof last), 0);
    fresh->Update();
    const SZpInput zero{};
    EXPECT_EQ(std::memcmp(fresh->GetInput(), &zero, sizeof zero), 0);
}

TEST_F(CpuCtrlTest, PlayerOnePublishesEveryThinkingFrameOthersNever) {
    for (int32_t player : {0, 1, 2}) {
        SCOPED_TRACE(player);
        CNetLinkData::Get()->outgoing[0] = SZpInput{};
        CNetLinkData::Get()->outgoing[1] = SZpInput{};
        // The 77 marks a record nobody has written. For players 0 and 2 it must still be there
        // afterwards.
        CNetLinkData::Get()->outgoing[1].x = 77;
        CZpCtrlCpu* cpu = MakeExternal(player);
        SZpInput last{};
        last.x = 12;
        last.onScreen = 1;
        *cpu->GetInputRecordForWrite() = last;
        cpu->Update();
        EXPECT_EQ(CNetLinkData::Get()->outgoing[0].x, 0);
        // The first idle frame repeats the last input, so what player 1 publishes is the 12 stored
        // above. Nobody writes to outgoing[0], not even player 0.
        EXPECT_EQ(CNetLinkData::Get()->outgoing[1].x, player == 1 ? 12 : 77);
        external.reset();
    }
}

TEST_F(CpuCtrlTest, TheExtendedControllerAtTheLastCoverFailsTheScene) {
    PlayScene::Start(2);
    ASSERT_EQ(PlayScene::GetState(), 2);
    MakeCpu(1, 4);
    // The plain controller is tried first, under the same conditions. It has to come first because
    // the extended one changes the fail reason for the whole scene.
    EXPECT_NE(PlayScene::GetFailReason(), 4);
    // A fighter without a base has no next cover: every frame fails.
    CZpCtrlCpu* ex = MakeCpu(0, 9);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(PlayScene::GetFailReason(), 4);
}

// --- Executors -------------------------------------------------------------------------------

TEST_F(CpuCtrlTest, ExecutorsFinishOrTimeOut) {
    // Each case runs a single action to its end. The word7 value goes into the first offset word,
    // where the state executors read their time limit, and frames is what RunLow must count.
    struct Case {
        const char* name;
        int32_t state;
        int32_t id;
        int32_t param;
        float counterF;
        float word7;
        uint32_t flags;
        int32_t frames;
        int32_t abort;
    };
    // An action that reaches its goal leaves no abort. One that runs out of time asks for an
    // abort, which ends the high action above it. Flag 0x10 turns that off: the quiet STATE_WAIT
    // takes the same 120 frames as the last case but leaves the abort at 0.
    const Case cases[] = {
        {"WAIT 0", ZP_ST_BASE_WAIT, CPU_LOW_WAIT, 0, 0.0f, 0, 0, 1, 0},
        {"WAIT 10", ZP_ST_BASE_WAIT, CPU_LOW_WAIT, 0, 10.0f, 0, 0, 10, 0},
        {"SHOT_ENEMY cannot shoot", ZP_ST_BASE_WAIT, CPU_LOW_SHOT_ENEMY, 2, 0, 0, 0, 120, 1},
        {"SHOT_GIMMICK cannot shoot", ZP_ST_BASE_WAIT, CPU_LOW_SHOT_GIMMICK, 0, 0, 0, 0, 120, 1},
        {"JUMP_DEFENSE held in MoveRecover", ZP_ST_MOVE_RECOVER, CPU_LOW_JUMP_DEFENSE, 0, 0, 0, 0, 121, 1},
        {"JUMP_DEFENSE never in MoveLoop", ZP_ST_BASE_WAIT, CPU_LOW_JUMP_DEFENSE, 0, 0, 0, 0, 122, 1},
        {"JUMP_ATTACK not ready", ZP_ST_BASE_WAIT, CPU_LOW_JUMP_ATTACK, 0, 0, 0, 0, 121, 1},
        {"NORMAL_ZOOM without camera phase 3", ZP_ST_BASE_WAIT, CPU_LOW_NORMAL_ZOOM, 0, 0, 0, 0, 301, 1},
        {"QUICK_ZOOM", ZP_ST_BASE_WAIT, CPU_LOW_QUICK_ZOOM, 0, 0, 0, 0, 303, 1},
        {"RAWINPUT", ZP_ST_BASE_WAIT, CPU_LOW_RAWINPUT, 0, 0, 0, 0, 1, 0},
        {"MOVE_START not moving", ZP_ST_BASE_WAIT, CPU_LOW_MOVE_START, 0, 0, 0, 0, 60, 1},
        {"MOVE_START moving", ZP_ST_MOVE_NEXT, CPU_LOW_MOVE_START, 0, 0, 0, 0, 1, 0},
        {"MOVE_END waiting", ZP_ST_BASE_WAIT, CPU_LOW_MOVE_END, 0, 0, 0, 0, 1, 0},
        {"MOVE_END never arriving", ZP_ST_MOVE_LOOP, CPU_LOW_MOVE_END, 0, 0, 0, 0, 1200, 1},
        {"STATE_END other state", ZP_ST_BASE_WAIT, CPU_LOW_STATE_END, ZP_ST_JUMP_DEFENSE, 0, 120, 0, 1, 0},
        {"STATE_END state stays", ZP_ST_JUMP_DEFENSE, CPU_LOW_STATE_END, ZP_ST_JUMP_DEFENSE, 0, 120, 0, 120, 1},
        {"STATE_WAIT reached", ZP_ST_BASE_WAIT, CPU_LOW_STATE_WAIT, ZP_ST_BASE_WAIT, 0, 120, 0, 1, 0},
        {"STATE_WAIT quiet time-out", ZP_ST_MOVE_LOOP, CPU_LOW_STATE_WAIT, ZP_ST_BASE_WAIT, 0, 120, 0x10, 120, 0},
        {"STATE_WAIT time-out", ZP_ST_MOVE_LOOP, CPU_LOW_STATE_WAIT, ZP_ST_BASE_WAIT, 0, 120, 0, 120, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZpCtrlCpu* cpu = MakeExternal(1, c.state);
        cpu->ResetActions();
        SCpuAction a;
        cpu->NewAction(&a);
        a.id = c.id;
        a.param = c.param;
        a.counterF = c.counterF;
        a.flags = c.flags;
        a.SetOffset(0, c.word7);
        cpu->PushAction(a);
        EXPECT_EQ(RunLow(cpu), c.frames);
        EXPECT_EQ(cpu->IsAbortRequested(), c.abort);
        // The reset started the uids at 0, so this action has uid 1. It is reported as finished
        // after a time-out as well, or a high action waiting for it would hang.
        EXPECT_EQ(cpu->GetFinishUid(), 1);
        // Phase -1 means that no low action is in progress, so the next one can be taken from the
        // queue.
        EXPECT_EQ(cpu->GetLowAction().phase, -1);
        external.reset();
    }
}

TEST_F(CpuCtrlTest, InputFlagsAroundTheExecutor) {
    // The flags steer the input around a plain wait, which itself presses nothing, so each value
    // in the record comes from the flags alone.
    struct Case {
        uint32_t flags;
        int16_t x, y;
        int8_t onScreen, special2Held;
    };
    // 0x01 keeps the previous point and marks it as on screen. 0x08 moves x to the right edge at
    // 1280 and 0x04 moves it to 0. With both set, as in 0x0D, 0x04 wins: x is 0 while y stays 22.
    // Case 0x21 falls back to the previous point because the target cannot be projected.
    const Case cases[] =
        {
            {0x00, 0, 0, 0, 0},     {0x01, 11, 22, 1, 0},  {0x40, 0, 0, 0, 1},
            {0x04, 0, 0, 0, 0},     {0x08, 1280, 0, 0, 0}, {0x0D, 0, 22, 1, 0},
            {0x09, 1280, 22, 1, 0}, {0x21, 11, 22, 1, 0},  // the target's point does not project without a camera
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CZpCtrlCpu* cpu = MakeExternal();
        SZpInput last{};
        // onScreen stays 0 in this record, so a 1 in the result was set by the flag and not copied
        // from here.
        last.x = 11;
        last.y = 22;
        *cpu->GetInputRecordForWrite() = last;
        cpu->Update();  // the idle frame makes it the previous record next frame
        // The qualified name calls the base class step alone. It moves the record on to be the
        // previous one, while the computer's own Update, which would count another idle frame,
        // does not run.
        cpu->CZpCtrl::Update();
        cpu->ResetActions();
        *cpu->GetInputRecordForWrite() = SZpInput{};
        cpu->PushWait(5.0f, c.flags);
        cpu->RunLowAction();
        const SZpInput* in = cpu->GetInput();
        EXPECT_EQ(in->x, c.x);
        EXPECT_EQ(in->y, c.y);
        EXPECT_EQ(in->onScreen, c.onScreen);
        EXPECT_EQ(in->special2Held, c.special2Held);
        external.reset();
    }
    // After: a pulled trigger is also held under the next action's 0x02.
    CZpCtrlCpu* cpu = MakeExternal();
    cpu->ResetActions();
    SZpInput fire{};
    fire.trigger = 1;
    SCpuAction raw;
    cpu->NewAction(&raw);
    raw.id = CPU_LOW_RAWINPUT;
    // The raw action carries a whole input record in its words from param on. This is also why the
    // generator cases compare such an action by id and leave param out.
    std::memcpy(&raw.param, &fire, sizeof fire);
    cpu->PushAction(raw);
    cpu->PushWait(3.0f, CPU_IN_HOLD_TRIGGER);
    *cpu->GetInputRecordForWrite() = SZpInput{};
    cpu->RunLowAction();
    EXPECT_EQ(cpu->GetInput()->trigger, 1);
    // The pulled record left triggerHeld at 0. The 1 comes from the hold flag of the queued wait,
    // which already counts in the frame where the raw input ends, so the trigger is not released
    // between the two actions.
    EXPECT_EQ(cpu->GetInput()->triggerHeld, 1);
}

// --- Generators ----------------------------------------------------------------------------

TEST_F(CpuCtrlTest, GeneratorsPushTheirLowActions) {
    using P = Pushed;
    const float kZeroOffset[3] = {0, 0, 0};
    (void)kZeroOffset;
    struct Case {
        const char* name;
        SCpuActionRow row;
        int32_t charaType;
        int32_t exec;
        std::vector<Pushed> pushed;
    };
    // The row is made as if already expanded. Aim point 2 and gimmick 4 are fixed, so they can be
    // recognised as the param of SHOT_ENEMY and SHOT_GIMMICK in the expected queues.
    auto row = [](int32_t action, int32_t side, int32_t count, int32_t interval, int32_t time, int32_t flags) {
        SCpuActionRow r{};
        r.action = action;
        r.side = side;
        r.aimPoint = 2;
        r.gimmick = 4;
        r.count = count;
        r.interval = interval;
        r.time = time;
        r.flags = flags;
        return r;
    };
    // A shot row becomes an aiming wait of 1, then a shot and an interval wait for each count,
    // then the closing wait. With count 2 and interval 15 that makes six actions. Side 0 adds 0x08
    // and side 1 adds 0x04 to the first wait, while side 2 adds nothing. Character type 3 also
    // gets 0x02 on its shots and intervals, so its trigger stays held between them.
    const Case cases[] = {
        {"WAIT", row(CPU_ACT_WAIT, 2, 0, 0, 30, 0), 0, 1, {P{CPU_LOW_WAIT, 30, 0, 0}}},
        {"WAIT 0", row(CPU_ACT_WAIT, 2, 0, 0, 0, 0), 0, 0, {}},
        {"APPEAR 10",
         row(CPU_ACT_APPEAR, 0, 0, 0, 10, 0),
         0,
         1,
         {P{CPU_LOW_WAIT, 10, 0x09, 0}, P{CPU_LOW_WAIT, 0, 0x21, 0}}},
        {"APPEAR 5 side 1", row(CPU_ACT_APPEAR, 1, 0, 0, 5, 0), 0, 1, {P{CPU_LOW_WAIT, 5, 0x05, 0}}},
        {"APPEAR 0", row(CPU_ACT_APPEAR, 2, 0, 0, 0, 0), 0, 0, {}},
        {"SHOT_ENEMY count 0",
         row(CPU_ACT_SHOT_ENEMY, 2, 0, 15, 20, 0),
         0,
         1,
         {P{CPU_LOW_WAIT, 1, 0x01, 0}, P{CPU_LOW_WAIT, 20, 0, 0}}},
        {"SHOT_ENEMY count 0 shot wait",
         row(CPU_ACT_SHOT_ENEMY, 2, 0, 15, 20, 1),
         0,
         1,
         {P{CPU_LOW_WAIT, 1, 0x01, 0}, P{CPU_LOW_WAIT, 20, 0x01, 0}, P{CPU_LOW_WAIT, 1, 0, 0}}},
        {"SHOT_ENEMY two shots",
         row(CPU_ACT_SHOT_ENEMY, 0, 2, 15, 0, 0),
         0,
         1,
         {P{CPU_LOW_WAIT, 1, 0x09, 0}, P{CPU_LOW_SHOT_ENEMY, 0, 0x01, 2}, P{CPU_LOW_WAIT, 15, 0x01, 0},
          P{CPU_LOW_SHOT_ENEMY, 0, 0x01, 2}, P{CPU_LOW_WAIT, 15, 0x01, 0}, P{CPU_LOW_WAIT, 0, 0, 0}}},
        {"SHOT_ENEMY type 3 holds the trigger",
         row(CPU_ACT_SHOT_ENEMY, 2, 1, 5, 0, 0),
         3,
         1,
         {P{CPU_LOW_WAIT, 1, 0x01, 0}, P{CPU_LOW_SHOT_ENEMY, 0, 0x03, 2}, P{CPU_LOW_WAIT, 5, 0x03, 0},
          P{CPU_LOW_WAIT, 0, 0, 0}}},
        {"SHOT_GIMMICK",
         row(CPU_ACT_SHOT_GIMMICK, 2, 1, 5, 7, 0),
         0,
         1,
         {P{CPU_LOW_WAIT, 1, 0x01, 0}, P{CPU_LOW_SHOT_GIMMICK, 0, 0x01, 4}, P{CPU_LOW_WAIT, 5, 0x01, 0},
          P{CPU_LOW_WAIT, 7, 0, 0}}},
        {"MOVE_DEFENSE side 2", row(CPU_ACT_MOVE_DEFENSE, 2, 0, 0, 5, 0), 0, 0, {}},
        {"MOVE_ATTACK_SHOT_ENEMY side 2", row(CPU_ACT_MOVE_ATTACK_SHOT_ENEMY, 2, 3, 5, 5, 0), 0, 0, {}},
        {"MOVE_ATTACK_SHOT_GIMMICK side 2", row(CPU_ACT_MOVE_ATTACK_SHOT_GIMMICK, 2, 3, 5, 5, 0), 0, 0, {}},
        {"MOVE_DEFENSE",
         row(CPU_ACT_MOVE_DEFENSE, 1, 0, 0, 5, 0),
         0,
         1,
         {P{CPU_LOW_MOVE_START, 0, 0, 0}, P{CPU_LOW_MOVE_END, 0, 0, 0}, P{CPU_LOW_WAIT, 5, 0, 0}}},
        {"MOVE_ATTACK_SHOT_ENEMY",
         row(CPU_ACT_MOVE_ATTACK_SHOT_ENEMY, 0, 1, 5, 6, 0),
         0,
         1,
         {P{CPU_LOW_MOVE_START, 0, 0, 0}, P{CPU_LOW_WAIT, 20, 0x01, 0}, P{CPU_LOW_SHOT_ENEMY, 0, 0x01, 2},
          P{CPU_LOW_WAIT, 5, 0x01, 0}, P{CPU_LOW_MOVE_END, 0, 0x01, 0}, P{CPU_LOW_WAIT, 6, 0, 0}}},
        {"JUMP_DEFENSE",
         row(CPU_ACT_JUMP_DEFENSE, 1, 0, 0, 3, 0),
         0,
         1,
         {P{CPU_LOW_JUMP_DEFENSE, 0, 0, 1}, P{CPU_LOW_STATE_END, 0, 0, ZP_ST_JUMP_DEFENSE}, P{CPU_LOW_WAIT, 3, 0, 0}}},
        {"JUMP_ATTACK side 0",
         row(CPU_ACT_JUMP_ATTACK, 0, 1, 4, 3, 0),
         0,
         1,
         {P{CPU_LOW_JUMP_ATTACK, 0, 0x08, 0}, P{CPU_LOW_SHOT_ENEMY, 0, 0x01, 2}, P{CPU_LOW_WAIT, 4, 0x01, 0},
          P{CPU_LOW_STATE_END, 0, 0, ZP_ST_JUMP_ATTACK}, P{CPU_LOW_WAIT, 3, 0, 0}}},
        {"NORMAL_ZOOM", row(CPU_ACT_NORMAL_ZOOM, 1, 0, 0, 30, 0), 0, 1, {P{CPU_LOW_WAIT, 10, 0x05, 0}}},
        {"QUICK_ZOOM",
         row(CPU_ACT_QUICK_ZOOM, 1, 0, 0, 0, 0),
         0,
         1,
         {P{CPU_LOW_STATE_WAIT, 0, 0x10, ZP_ST_BASE_WAIT}, P{CPU_LOW_QUICK_ZOOM, 0, 0, 1}}},
        {"SHOT_BEAM",
         row(CPU_ACT_SHOT_BEAM, 2, 2, 30, 0, 0),
         0,
         1,
         {P{CPU_LOW_RAWINPUT, 0, 0, 0}, P{CPU_LOW_STATE_END, 0, 0x40, ZP_ST_KIBAKU_LOOP}, P{CPU_LOW_RAWINPUT, 0, 0, 0},
          P{CPU_LOW_WAIT, 30, 0x40, 0}, P{CPU_LOW_RAWINPUT, 0, 0, 0}, P{CPU_LOW_WAIT, 30, 0x40, 0},
          P{CPU_LOW_WAIT, 0, 0x40, 0}}},
        {"FINISH", row(CPU_ACT_FINISH, 2, 0, 0, 0, 0), 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SZpParticipant p = Participant(1, 1, 2);
        p.charaType = c.charaType;
        TestZp* zp = MakeZp(p);
        // The controller is built by hand because MakeExternal has no argument for the character
        // type, which the type 3 case needs.
        external = std::make_unique<CZpCtrlCpu>(zp, SZpCpuParam{0, 1});
        CZpCtrlCpu* cpu = external.get();
        cpu->Update();
        cpu->ResetActions();
        cpu->SetCurrentRow(c.row);
        cpu->SetCurrentAct(c.row.action);
        // Mode 0 is the start of a high action, the step in which its generator fills the queue.
        cpu->SetActMode(0);
        // The low half is left out on purpose: it would take actions off the queue before they can
        // be compared.
        cpu->RunHighAction();
        // An action that has nothing to do, such as a wait of 0 or a move with side 2, pushes
        // nothing and reports 0, so the next row can follow without waiting.
        EXPECT_EQ(cpu->GetActExec(), c.exec);
        std::vector<Pushed> got = Queue(cpu);
        // RAWINPUT carries bytes in param; compare its id only.
        for (Pushed& g : got)
            if (g.id == CPU_LOW_RAWINPUT) g.param = 0;
        EXPECT_EQ(got, c.pushed);
        external.reset();
    }
}

// The action shoots once and then repeats at most ten times, which makes eleven shots with 30
// bullets. With no bullets the first shot is still tried, but no repeat follows.
TEST_F(CpuCtrlTest, BreakGimmickShootsAtMostElevenTimes) {
    struct Case {
        int32_t bullets;
        int32_t shots;
    };
    for (const Case& c : {Case{30, 11}, Case{0, 1}}) {
        SCOPED_TRACE(c.bullets);
        // The target stands without a base: no cover, so no hit points stop it.
        TestZp* target = MakeZp(Participant(0, 0, 1));
        CZpCtrlCpu* cpu = MakeExternal();
        // Bullets are kept by player number, and the controller below belongs to player 1.
        PlayerStatus::SetBullets(1, c.bullets);
        NextFrame();
        cpu->ResetActions();
        SCpuActionRow r{};
        r.action = CPU_ACT_BREAK_GIMMICK;
        r.side = 2;
        r.count = 1;
        r.interval = 1;
        cpu->SetCurrentRow(r);
        cpu->SetCurrentAct(r.action);
        cpu->SetActMode(0);
        // A shot can last several frames, so shots are told apart by uid and the set counts each
        // of them once.
        std::set<int32_t> shots;
        int32_t frames = 0;
        do {
            // The views are refreshed first because the high action reads them, and the high
            // action comes before the low one so that what it pushes can start in the same frame.
            cpu->UpdateViews();
            cpu->RunHighAction();
            cpu->RunLowAction();
            if (cpu->IsLowActive() && cpu->GetLowAction().id == CPU_LOW_SHOT_GIMMICK)
                shots.insert(cpu->GetLowAction().uid);
        } while (cpu->GetActExec() == 1 && ++frames < 5000);
        EXPECT_EQ(int32_t(shots.size()), c.shots);
        EXPECT_LE(cpu->GetRepeat(), 10);
        external.reset();
        // The target is removed so that the second case does not meet the fighter of the first.
        target->Kill();
    }
}

// A press takes one frame and the wait after it ten, so the presses come eleven frames apart: 1,
// 12, 23, 34. The first press is made even by a fighter that is not hurt, and only the repeats
// depend on the damage state.
TEST_F(CpuCtrlTest, RecoverPressesAfterEveryTenFrameWaitWhileHurt) {
    for (int32_t hurt : {1, 0}) {
        SCOPED_TRACE(hurt);
        CZpCtrlCpu* cpu = MakeExternal(1, hurt ? ZP_ST_BASE_DAMAGE : ZP_ST_BASE_WAIT);
        cpu->ResetActions();
        SCpuActionRow r{};
        r.action = CPU_ACT_RECOVER;
        r.side = 0;
        cpu->SetCurrentRow(r);
        cpu->SetCurrentAct(r.action);
        cpu->SetActMode(0);
        std::vector<int32_t> presses;
        // Mode -1 means that the high action has ended. The input record is emptied in every pass,
        // so a frame is listed only when the pedal was pressed in that very frame.
        for (int32_t frame = 1; frame <= 40 && cpu->GetActMode() != -1; ++frame) {
            *cpu->GetInputRecordForWrite() = SZpInput{};
            cpu->RunHighAction();
            cpu->RunLowAction();
            if (cpu->GetInput()->pedalRight) presses.push_back(frame);
        }
        if (hurt)
            EXPECT_EQ(presses, (std::vector<int32_t>{1, 12, 23, 34}));
        else
            EXPECT_EQ(presses, (std::vector<int32_t>{1}));
        external.reset();
    }
}

// --- Resolvers -------------------------------------------------------------------------------

TEST_F(CpuCtrlTest, ResolversWithoutABase) {
    CZpCtrlCpu* cpu = MakeExternal();
    cpu->UpdateViews();
    const CCpuThink* node = cpu->GetNode();
    // Each entry is a side code, the action it is resolved for and the side that must come out.
    // Here side 2 means neither of the two sides.
    struct Side {
        int32_t code, action, side;
    };
    // Without a base the hide id is 0 and there are no neighbours.
    for (const Side& s :
         {Side{0, 1, 0}, Side{1, 1, 1}, Side{3, 3, 2}, Side{4, 3, 0}, Side{5, 3, 0}, Side{2, 3, 1}, Side{2, 10, 1}})
        EXPECT_EQ(node->ResolveSide(s.code, s.action), s.side) << s.code << " " << s.action;
    struct Aim {
        int32_t code;
        std::set<int32_t> points;
    };
    std::set<int32_t> all14;
    for (int32_t i = 1; i <= 14; ++i) all14.insert(i);
    // Code 0 draws from all fourteen points, while 3 and 4 draw from a pair. Codes without a
    // meaning of their own, such as 9 and -1, fall back to point 11, so a bad code still gives a
    // usable point.
    const Aim aims[] = {{0, all14}, {1, {2}}, {2, {11}}, {3, {3, 4}}, {4, {7, 8}}, {5, {11}}, {9, {11}}, {-1, {11}}};
    for (const Aim& a : aims) {
        std::set<int32_t> seen;
        // Four hundred draws are plenty to see each of the fourteen points. A set that lacks one
        // points to a wrong range and not to bad luck.
        for (int32_t i = 0; i < 400; ++i) seen.insert(CCpuThink::ResolveAimPoint(a.code));
        EXPECT_EQ(seen, a.points) << a.code;
    }
    // Gimmick codes 6-14 find nothing on an empty stage; others name index 0.
    for (int32_t code = -1; code <= 16; ++code) {
        // -1 says that the search found no gimmick, which differs from index 0, the answer for
        // codes that do not search.
        const int32_t expect = code >= 6 && code <= 14 ? -1 : 0;
        EXPECT_EQ(node->ResolveGimmick(code), expect) << code;
    }
    float offset[3];
    CCpuThink::ResolveAimOffset(5, offset);
    EXPECT_EQ(offset[0], 10.0f);
    EXPECT_EQ(offset[1], 3.0f);
    CCpuThink::ResolveAimOffset(8, offset);
    EXPECT_EQ(offset[1], 35.0f);
    CCpuThink::ResolveAimOffset(7, offset);
    EXPECT_EQ(offset[0] + offset[1] + offset[2], 0.0f);
}

TEST_F(CpuCtrlTest, RowExpansionTakesTheTimeTableUnderFlag2) {
    // The level has to be set before the rows are loaded, because the time is looked up at that
    // moment and then kept in the list.
    GameLevelSet(6);
    CZpCtrlCpu* cpu = MakeExternal();
    cpu->UpdateViews();
    // With flag 0x02 the sixth column is an index into the time tables and not a number of frames:
    // table 6 at level 6 gives 125. The second row lacks the flag, so its 30 stays as it is.
    const SThinkPatternRow rows[] = {{CPU_ACT_WAIT, 24, -1, 0, 0, 6, 0x02}, {CPU_ACT_SHOT_ENEMY, 6, 1, 4, 15, 30, 0}};
    CCpuActionList list;
    cpu->LoadPattern(&list, rows, 2, cpu->GetNode());
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.rows[0].time, 125);
    // The second column names a base by its number plus 3, so 24 stands for base 21 and the 6 of
    // the next row for base 3.
    EXPECT_EQ(list.rows[0].targetBase, 21);
    EXPECT_EQ(list.rows[1].time, 30);
    EXPECT_EQ(list.rows[1].targetBase, 3);
    EXPECT_EQ(list.rows[1].aimPoint, 2);
    EXPECT_EQ(list.rows[1].side, 0);  // base 3 ahead of hide id 0
}

// --- Thinking --------------------------------------------------------------------------------

TEST_F(CpuCtrlTest, ConditionRowsByKindAndPriority) {
    CZpCtrlCpu* cpu = MakeExternal();
    // A row holds the kind of condition, its value and its priority. No references are needed,
    // since only the choice of a row is tested here.
    const SThinkCondRow rows[] = {
        {1, 50, 1, 0, nullptr},   // 0 my life <= 50
        {2, 40, 2, 0, nullptr},   // 1 other's life <= 40
        {3, 10, 3, 0, nullptr},   // 2 seconds <= 10
        {4, 2, 4, 0, nullptr},    // 3 live gimmicks <= 2
        {5, 3, 5, 0, nullptr},    // 4 stage == 3
        {6, 7, 6, 0, nullptr},    // 5 other's type == 7
        {9, 0, 9, 0, nullptr},    // 6 unknown kind: never
        {0, 0, -1, 0, nullptr},   // 7 negative priority: never
        {1, 999, 2, 0, nullptr},  // 8 ties row 1: the earlier wins
    };
    const SThinkTable table{9, rows};
    CCpuThinkTable node(cpu, &table);
    struct Case {
        SCpuSituation s;
        int32_t row;
    };
    // Life 50 matches rows 0 and 8, and row 8 wins with priority 2 over 1. With my life 51 and the
    // other's 40, rows 1 and 8 match at the same priority and the earlier one is taken. Life 1000
    // is above even the 999 of row 8, so nothing matches and the answer is -1.
    const Case cases[] = {
        {{50, 100, 100, 9, 0, 0, 0}, 8},  // life equal to the value matches; row 8 outranks 0
        {{51, 40, 100, 9, 0, 0, 0}, 1},  {{100, 100, 10, 9, 0, 0, 0}, 2}, {{100, 100, 11, 2, 0, 0, 0}, 3},
        {{100, 100, 11, 9, 3, 0, 0}, 4}, {{100, 100, 11, 9, 0, 7, 0}, 5}, {{1000, 100, 11, 9, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        // The situation is written directly, so the result rests on these numbers and not on live
        // fighters or the clock.
        cpu->Situation() = c.s;
        EXPECT_EQ(node.ChooseRow(), c.row);
    }
    // This node has no table until one is handed over, and it must then answer -1 and not read a
    // row.
    CCpuThinkExternal none(cpu);
    EXPECT_EQ(none.ChooseRow(), -1);
}

TEST_F(CpuCtrlTest, ALonePatternPlaysEvenAtScoreZero) {
    CZpCtrlCpu* cpu = MakeExternal();
    SThinkWork& w = cpu->Work();
    // The work area belongs to the controller and outlives a selection, so old scores and row
    // counts are wiped before the new candidates are entered.
    for (SThinkCandidate& c : w.candidates) c.rowCount = c.score = 0;
    w.candidates[0].score = 0;
    w.candidates[0].rowCount = 1;
    w.count = 1;
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(cpu->SelectThinkPattern(), 0);
    // Selecting uses the candidates up: the count is back at 0, and they must be gathered again
    // before the next real choice.
    EXPECT_EQ(w.count, 0);
}

TEST_F(CpuCtrlTest, OfNineDistinctScoresTheLowestIsNeverDrawn) {
    CZpCtrlCpu* cpu = MakeExternal();
    SThinkWork& w = cpu->Work();
    std::vector<int32_t> counts(CPU_MAX_CANDIDATES, 0);
    for (int32_t run = 0; run < 3000; ++run) {
        // The lowest score sits in the middle slot. If the last or the first candidate were
        // dropped by its place and not by its score, slot 4 would be drawn and this test would
        // fail.
        for (SThinkCandidate& c : w.candidates) c.rowCount = c.score = 0;
        // Slot 4 holds the lowest score.
        const int32_t scores[9] = {900, 800, 700, 600, 50, 500, 400, 300, 200};
        for (int32_t i = 0; i < 9; ++i) w.candidates[i].score = scores[i];
        // The count has to be set again in every run, since each selection resets it.
        w.count = 9;
        ++counts[cpu->SelectThinkPattern()];
    }
    EXPECT_EQ(counts[4], 0);
    for (int32_t i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_GT(counts[i], 0) << i;
    // The draw leans towards high scores: slot 0 with 900 must come out more often than slot 8
    // with 200, although both are possible.
    EXPECT_GT(counts[0], counts[8]);
}

TEST_F(CpuCtrlTest, FlagConditionsReadFightersByPlayerNumber) {
    // Reference 0: flag 3 of player 0's fighter; reference 1: of the other.
    const SThinkPatternRow wait[] = {{CPU_ACT_WAIT, 24, -1, 0, 0, 30, 0}};
    // The first number of a reference says whose flag to test and the second which flag. The third
    // reference tests none, so its flag number 99 is never used, and the fourth has an unknown
    // condition and never passes. All sixteen weights in a reference are equal, so the column that
    // applies does not matter.
    const SThinkPatternRef refs[] = {
        {1, 3, wait, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {2, 3, wait, 1, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {0, 99, wait, 1, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {3, 3, wait, 1, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
    };
    const SThinkCondRow row{0, 0, 1, 4, refs};
    const SThinkTable table{1, &row};
    struct Case {
        int32_t player;
        int32_t mine, targets;
        std::vector<int32_t> scores;
    };
    // The weights 1, 2 and 3 appear as scores 100, 200 and 300. For player 0 its own flag passes
    // the first reference. For player 1 the same flag belongs to the other fighter and passes the
    // second, because the references go by player number and not by who is thinking.
    const Case cases[] = {
        {0, 1, 0, {100, 300}}, {0, 0, 1, {200, 300}},      {1, 1, 0, {200, 300}},
        {1, 0, 1, {100, 300}}, {1, 1, 1, {100, 200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player << c.mine << c.targets);
        CZpCtrlCpu* cpu = MakeExternal(c.player);
        CCpuThinkTable node(cpu, &table);
        node.UpdateSituation();
        // The flags are written after the situation update and right before the patterns are
        // added, so these values are the ones the references see. Index 0 holds the thinking
        // fighter's flags and index 1 its target's.
        cpu->Flags(0)[3] = c.mine;
        cpu->Flags(1)[3] = c.targets;
        cpu->Work().count = 0;
        node.AddPatterns();
        std::vector<int32_t> scores;
        for (int32_t i = 0; i < cpu->Work().count; ++i) scores.push_back(cpu->Work().candidates[i].score);
        EXPECT_EQ(scores, c.scores);
        external.reset();
    }
}

TEST_F(CpuCtrlTest, SituationFlagsFollowTheFightersState) {
    struct Case {
        int32_t state;
        int32_t bullets;
        std::set<int32_t> flags;
    };
    // Most states raise one flag of their own, but zooming also counts as appearing and so gives 7
    // and 12. Flag 17 depends on the bullets alone: the waiting state with 5 bullets raises
    // nothing, with 0 bullets it raises 17.
    const Case cases[] = {
        {ZP_ST_BASE_WAIT, 5, {}},  // waiting, but without a base
        {ZP_ST_BASE_APPEAR, 5, {7}},   {ZP_ST_MOVE_NEXT, 5, {9}},    {ZP_ST_JUMP_ATTACK, 5, {10}},
        {ZP_ST_JUMP_DEFENSE, 5, {11}}, {ZP_ST_ZOOM, 5, {7, 12}},     {ZP_ST_QUICK_ZOOM_LOOP, 5, {13}},
        {ZP_ST_GO_OFF_START, 5, {14}}, {ZP_ST_BASE_DAMAGE, 5, {15}}, {ZP_ST_GO_OFF_DOWN, 5, {16}},
        {ZP_ST_BASE_WAIT, 0, {17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TestZp* zp = MakeZp(Participant(1, 1, 2));
        SetState(zp, c.state);
        // The view is filled by hand and everything else in it stays zero. The fighter has no base
        // either, so flags that need a cover stay off.
        SCpuFighterView view{};
        view.fighter = zp;
        view.bullets = c.bullets;
        int32_t flags[CPU_FLAG_COUNT];
        CCpuThink::BuildFlags(view, flags);
        std::set<int32_t> set;
        for (int32_t i = 0; i < CPU_FLAG_COUNT; ++i)
            if (flags[i]) set.insert(i);
        EXPECT_EQ(set, c.flags);
        zp->Kill();
    }
    int32_t flags[CPU_FLAG_COUNT];
    // The array is not initialised here, so the zeros prove that BuildFlags writes every entry
    // even when the view has no fighter.
    CCpuThink::BuildFlags(SCpuFighterView{}, flags);
    for (int32_t f : flags) EXPECT_EQ(f, 0);
}

TEST_F(CpuCtrlTest, DamageArmsNoInterruptInASpecialScene) {
    CZpCtrlCpu* cpu = MakeExternal(1, ZP_ST_BASE_DAMAGE);
    // Both nodes sit on the same controller and see the same damaged fighter, so any difference
    // between them comes from the class of the node.
    CCpuThinkScene scene(cpu, CpuGetDefaultTable());
    CCpuThinkTable story(cpu, CpuGetDefaultTable());
    EXPECT_EQ(scene.CheckInterrupt(), 0);
    EXPECT_EQ(scene.IsInterruptPending(), 0);
    EXPECT_EQ(story.CheckInterrupt(), 0);
    // Arming returns 0, the same as doing nothing. Only the pending mark shows that the table node
    // has started its wait while the scene node has not.
    EXPECT_EQ(story.IsInterruptPending(), 1);
    // Down arms both.
    SetState(cpu->GetOwner(), ZP_ST_GO_OFF_DOWN);
    scene.CheckInterrupt();
    EXPECT_EQ(scene.IsInterruptPending(), 1);
}

TEST_F(CpuCtrlTest, InterruptPatternsByState) {
    struct Case {
        int32_t state;
        int32_t action;
        std::set<int32_t> sides;
    };
    const Case cases[] = {{ZP_ST_GO_OFF_DOWN, CPU_ACT_STANDUP, {0}},
                          {ZP_ST_VANISH, CPU_ACT_RECOVER, {0, 1}},
                          {ZP_ST_BASE_DAMAGE, CPU_ACT_RECOVER, {2}},
                          {ZP_ST_BASE_WAIT, -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CZpCtrlCpu* cpu = MakeExternal(1, c.state);
        // The interrupt patterns are built by the node itself, so a node without a table can add
        // them as well.
        CCpuThinkTable node(cpu, nullptr);
        std::set<int32_t> sides;
        for (int32_t i = 0; i < 50; ++i) {
            // Each call appends a candidate. Without this reset the count would grow and the check
            // for exactly one would fail in the second pass.
            cpu->Work().count = 0;
            node.AddInterruptPatterns();
            if (c.action < 0) {
                EXPECT_EQ(cpu->Work().count, 0);
                continue;
            }
            ASSERT_EQ(cpu->Work().count, 1);
            EXPECT_EQ(cpu->Work().candidates[0].rows[0].action, c.action);
            EXPECT_EQ(cpu->Work().candidates[0].score, 100000);
            // Only a vanished fighter gets a random side. Fifty draws make it practically certain
            // that both 0 and 1 turn up.
            sides.insert(cpu->Work().candidates[0].rows[0].side);
        }
        EXPECT_EQ(sides, c.sides);
        external.reset();
    }
}

// --- Tables ----------------------------------------------------------------------------------

TEST_F(CpuCtrlTest, SceneTablesByPlayerAndScene) {
    const SThinkTable* def = CpuGetDefaultTable();
    struct Case {
        int32_t player, scene;
        const SThinkTable* table;
    };
    const Case cases[] = {
        {1, 5, def},     {1, 10001, def},
        {1, 10002, def}, {1, 20001, def},
        {1, 20002, def}, {1, 20004, def},
        {1, 35, def},    {1, 71, def},
        {1, 79, def},    {1, 80, def},
        {0, 7, def},     {0, 12, def},
        {0, 100, def},   {1, 20003, CZpCtrlCpu::GetThinkTable(1, 75)},
    };
    // Several scenes outside the plain range are listed too. Scene 20003 of player 1 is the
    // exception among them and shares the table of scene 75, which the next check shows is not the
    // default.
    for (const Case& c : cases) EXPECT_EQ(CZpCtrlCpu::GetThinkTable(c.player, c.scene), c.table) << c.scene;
    EXPECT_NE(CZpCtrlCpu::GetThinkTable(1, 75), def);
    EXPECT_NE(CZpCtrlCpu::GetThinkTable(1, 75), CZpCtrlCpu::GetThinkTable(1, 74));
    // For these scenes player 0 gets the default table, while players 1 and 2 have tables of their
    // own that differ from each other.
    for (int32_t scene : {7, 12, 100}) {
        EXPECT_NE(CZpCtrlCpu::GetThinkTable(1, scene), def);
        EXPECT_NE(CZpCtrlCpu::GetThinkTable(2, scene), def);
        EXPECT_NE(CZpCtrlCpu::GetThinkTable(1, scene), CZpCtrlCpu::GetThinkTable(2, scene));
    }
    EXPECT_EQ(CZpCtrlCpu::GetThinkPatternSet(8), CZpCtrlCpu::GetThinkPatternSet(0));
    // The event sets follow one another from set 9, so event 3 gives set 12. Event 0 gives set 9
    // itself, as the next test expects.
    EXPECT_EQ(CZpCtrlCpu::GetEventThinkPatternSet(3), CpuGetSet(12));
    EXPECT_EQ(CZpCtrlCpu::GetObjectThinkPatternSet(3, 1), CpuGetSet(24));
    EXPECT_EQ(CZpCtrlCpu::GetObjectThinkPatternSet(5, 0), CpuGetSet(21));
    // Numbers without a set give null and not the default table, so a caller has to check before
    // handing the result on.
    EXPECT_EQ(CZpCtrlCpu::GetObjectThinkPatternSet(4, 0), nullptr);
    EXPECT_EQ(CZpCtrlCpu::GetThinkPatternSet(25), nullptr);
    // The default table: one always-matching row with nine references.
    ASSERT_EQ(def->rowCount, 1);
    EXPECT_EQ(def->rows[0].refCount, 9);
    EXPECT_EQ(def->rows[0].refs[1].rows[0].count, 4);
}

TEST_F(CpuCtrlTest, NodesByThinkParameter) {
    // Linked play takes the character type's table.
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    CZpCtrlCpu* linked = MakeCpu(1, 4, 2);
    ASSERT_NE(linked, nullptr);
    // In linked play the table is chosen by character type, here 2, and the scene index of -1 says
    // that no scene took part.
    EXPECT_EQ(linked->GetThinkParam().sceneIndex, -1);
    EXPECT_EQ(linked->GetNode()->GetTable(), CZpCtrlCpu::GetThinkPatternSet(2));
    // The play kind is shared state. It has to go back to 0 before the next controller is made, or
    // that one would choose by character type too.
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    // A special scene: the scene node; an event: the external node.
    PlayScene::Start(15);
    CZpCtrlCpu* special = MakeCpu(0, 4);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->GetThinkParam().thinkMode, 2);
    EXPECT_NE(dynamic_cast<CCpuThinkScene*>(special->GetNode()), nullptr);
    CZpCtrlCpu* event = MakeExternal(2);
    EXPECT_NE(dynamic_cast<CCpuThinkExternal*>(event->GetNode()), nullptr);
    EXPECT_EQ(event->GetNode()->GetTable(), nullptr);
    // The external node accepts a table only once the set-up frame has made it. MakeExternal has
    // already run that frame, so this call succeeds with 1.
    EXPECT_EQ(event->SetThinkTable(CZpCtrlCpu::GetEventThinkPatternSet(0)), 1);
    EXPECT_EQ(event->GetNode()->GetTable(), CpuGetSet(9));
}

// Every table of the program keeps the bounds the thinking relies on; the
// checker refuses each kind of breach.
TEST_F(CpuCtrlTest, EveryThinkTablePassesTheChecker) {
    int32_t count = 0;
    const SThinkTable* const* all = CpuGetAllTables(&count);
    EXPECT_GT(count, 100);
    for (int32_t i = 0; i < count; ++i) {
        std::string problem;
        EXPECT_TRUE(ToolCheckThinkTable(all[i], &problem)) << i << ": " << problem;
    }
    // The good row sits on a limit: 8 is the last index of the time tables, and the bad row with 9
    // is refused. Both carry flag 0x02, without which the column would be a plain number of
    // frames.
    const SThinkPatternRow good[] = {{CPU_ACT_WAIT, 24, -1, 0, 0, 8, 0x02}};
    const SThinkPatternRow badAction[] = {{17, 0, 0, 0, 0, 0, 0}};
    const SThinkPatternRow badTime[] = {{CPU_ACT_WAIT, 24, -1, 0, 0, 9, 0x02}};
    static SThinkPatternRow longPattern[21] = {};
    // Flag 23 is accepted here and 24 is refused below. This reference is reused in the later
    // tables, so that each of those breaks just one rule.
    const SThinkPatternRef refGood{0, 23, good, 1, {}};
    const SThinkPatternRef refs[] = {
        {0, 24, good, 1, {}},   {3, 0, good, 1, {}},         {0, 0, badAction, 1, {}},
        {0, 0, badTime, 1, {}}, {0, 0, longPattern, 21, {}},
    };
    // Each reference is put alone into an otherwise valid table, so a refusal can only come from
    // that reference. The checker also takes a null problem string when the text is not wanted.
    for (const SThinkPatternRef& ref : refs) {
        const SThinkCondRow row{0, 0, 1, 1, &ref};
        const SThinkTable table{1, &row};
        EXPECT_FALSE(ToolCheckThinkTable(&table, nullptr));
    }
    static SThinkPatternRef many[51];
    for (SThinkPatternRef& r : many) r = refGood;
    const SThinkCondRow tooMany{0, 0, 1, 51, many};
    const SThinkTable t1{1, &tooMany};
    EXPECT_FALSE(ToolCheckThinkTable(&t1, nullptr));
    const SThinkCondRow badKind{7, 0, 1, 1, &refGood};
    const SThinkTable t2{1, &badKind};
    EXPECT_FALSE(ToolCheckThinkTable(&t2, nullptr));
    static SThinkCondRow rows[101];
    for (SThinkCondRow& r : rows) r = SThinkCondRow{0, 0, 1, 1, &refGood};
    const SThinkTable t3{101, rows};
    EXPECT_FALSE(ToolCheckThinkTable(&t3, nullptr));
    // The same rows are used with a count of one less. That this passes shows both that 100 is the
    // limit and that the rows themselves are valid, so the refusal at 101 is due to the count
    // alone.
    const SThinkTable t4{100, rows};
    EXPECT_TRUE(ToolCheckThinkTable(&t4, nullptr));
}
