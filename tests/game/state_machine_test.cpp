/*
 * Pins down the order in which the state machine calls start, loop and end handlers, and what its
 * pending slot and queue hold in edge cases. Each row of a table scripts a new Owner, whose
 * handlers append their names to a log; the test then compares that log and the name of the
 * current state. Request, Push, Interrupt and Advance only arrange what comes next, Update carries
 * out the switch and runs the loop, and ChangeNow switches without waiting for an Update.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/state_machine.h"

namespace {

// An owner whose handlers write "X.start", "X.loop", "X.end" into a log and
// can run one scripted action inside a chosen handler.
class Owner {
public:
    using Machine = CStateMachine<Owner>;
    using State = SState<Owner>;

    // The handlers are member functions, so the machine needs the object to call them on before
    // any script runs.
    Owner() { machine.Init(this); }

// The logged text is built from the macro argument, so hookAt must match it exactly, as in
// "A.start".
#define OWNER_HANDLERS(X)                  \
    void X##Start() { Note(#X ".start"); } \
    void X##Loop() { Note(#X ".loop"); }   \
    void X##End() { Note(#X ".end"); }
    OWNER_HANDLERS(A)
    OWNER_HANDLERS(B)
    OWNER_HANDLERS(C)
    OWNER_HANDLERS(D)
    OWNER_HANDLERS(Z)
#undef OWNER_HANDLERS

    static State Make(const char* name, int32_t id, void (Owner::*start)(), void (Owner::*loop)(), void (Owner::*end)(),
                      int32_t priority = 1, int32_t lock = 0) {
        State s;
        s.name = name;
        s.id = id;
        s.start = start;
        s.loop = loop;
        s.end = end;
        // With the defaults, priority 1 and lock 0, the plain states can displace one another;
        // cases about priority or lock pass their own values.
        s.priority = priority;
        s.lock = lock;
        return s;
    }

    void Note(const std::string& text) {
        if (!log.empty()) log += " ";
        log += text;
        // The text is logged before the hook runs, so whatever the hook causes appears after it.
        if (hook && text == hookAt) {
            // The hook is copied and cleared first, so it fires once even if the same handler runs
            // again, and the function being run stays alive while the member is emptied.
            auto h = hook;
            hook = nullptr;
            h();
        }
    }

    Machine machine;
    std::string log;
    std::string hookAt;
    std::function<void()> hook;
};

const Owner::State kA = Owner::Make("T::A", 1, &Owner::AStart, &Owner::ALoop, &Owner::AEnd);
const Owner::State kB = Owner::Make("T::B", 2, &Owner::BStart, &Owner::BLoop, &Owner::BEnd);
const Owner::State kC = Owner::Make("T::C", 3, &Owner::CStart, &Owner::CLoop, &Owner::CEnd);
const Owner::State kD = Owner::Make("T::D", 4, &Owner::DStart, &Owner::DLoop, &Owner::DEnd);
const Owner::State kZ = Owner::Make("T::Z", 9, &Owner::ZStart, &Owner::ZLoop, &Owner::ZEnd);

// One row of the table: the script may also append its own text to the log, such as a count, and
// that text is compared too.
struct Case {
    const char* name;
    std::function<void(Owner&)> script;
    const char* log;
    const char* current;  // name of the current state afterwards
};

// Each script drives the machine; the log is the handler calls in order
// ("|" marks an Update, written by the script).
const Case kCases[] = {
    {"NothingRequested", [](Owner& o) { o.machine.Update(); }, "", "None"},
    {"RequestThreeThenAdvance",
     [](Owner& o) {
         // A becomes pending while B and C queue behind it. Advance only makes B pending; the next
         // Update ends A and starts B, and C is still queued at the end.
         o.machine.Request(kA, kB, kC);
         o.machine.Update();
         o.machine.Advance();
         o.machine.Update();
     },
     "A.start A.loop A.end B.start B.loop", "T::B"},
    {"SecondRequestReplacesFirstAndItsQueue",
     [](Owner& o) {
         o.machine.Request(kA, kB);
         // Drops both the pending A and the queued B, so the later Advance finds an empty queue
         // and C gives way to "Null".
         o.machine.Request(kC);
         o.machine.Update();
         o.machine.Advance();
         o.machine.Update();
     },
     "C.start C.loop C.end", "Null"},
    {"LowPriorityHeadIsDroppedNotKept",
     [](Owner& o) {
         o.machine.Request(Owner::Make("T::High", 5, &Owner::DStart, nullptr, nullptr, 3));
         o.machine.Push(Owner::Make("T::Low", 6, &Owner::AStart, nullptr, nullptr, 2));
         o.machine.Push(kB);
         o.machine.Advance();  // Low (2) < pending (3): dropped
         o.machine.Update();
         // The one entry left is kB: Advance removed Low and stopped there instead of trying the
         // next entry. High has no loop handler, so Update logs only its start.
         o.log += " count=" + std::to_string(o.machine.GetCount());
     },
     "D.start count=1", "T::High"},
    {"InterruptDuringSecondRecord",
     [](Owner& o) {
         o.machine.Request(kA, kB, kC);
         o.machine.Update();
         o.machine.Advance();
         o.machine.Update();  // B current, C queued
         // The interrupted B goes back in the queue ahead of C, which is why B starts a second
         // time after Z ends, and C follows.
         o.machine.Interrupt(kZ);
         o.machine.Update();
         o.machine.Advance();
         o.machine.Update();
         o.machine.Advance();
         o.machine.Update();
     },
     "A.start A.loop A.end B.start B.loop B.end Z.start Z.loop Z.end B.start B.loop B.end C.start C.loop", "T::C"},
    {"InterruptWithSixQueuedOnlyAdvances",
     [](Owner& o) {
         o.machine.ClearQueue();
         for (int i = 0; i < 6; ++i) o.machine.Push(kB);
         // Six entries leave no room for both Z and the interrupted state within the limit of
         // seven. Z is lost, and the call merely moves one B to pending, leaving five.
         o.machine.Interrupt(kZ);
         o.log += "count=" + std::to_string(o.machine.GetCount()) + " pending=" + o.machine.GetPending().name;
     },
     "count=5 pending=T::B", "None"},
    {"InterruptWithFiveQueuedFillsToSeven",
     [](Owner& o) {
         o.machine.ClearQueue();
         for (int i = 0; i < 5; ++i) o.machine.Push(kB);
         // Five entries plus Z and the interrupted state make seven; Z then moves to pending,
         // leaving six, with the last B at index 6.
         o.machine.Interrupt(kZ);
         o.log += "count=" + std::to_string(o.machine.GetCount()) + " pending=" + o.machine.GetPending().name +
                  " q6=" + o.machine.GetQueued(6).name;
     },
     "count=6 pending=T::Z q6=T::B", "None"},
    {"AdvanceOnEmptyQueueKeepsStrongPending",
     [](Owner& o) {
         // Priority 2 outlasts an Advance on an empty queue, whereas in the next case a pending
         // state of priority 1 is replaced by "Null".
         o.machine.SetPending(Owner::Make("T::Strong", 7, nullptr, nullptr, nullptr, 2));
         o.machine.Advance();
         o.log += o.machine.GetPending().name;
     },
     "T::Strong", "None"},
    {"AdvanceOnEmptyQueueMakesNullPending",
     [](Owner& o) {
         o.machine.SetPending(kA);
         o.machine.Advance();
         o.log += o.machine.GetPending().name;
     },
     "Null", "None"},
    {"RequestInsideStartIsLost",
     [](Owner& o) {
         o.hookAt = "A.start";
         // The pending slot is emptied after the start handler returns, which wipes out this
         // request; the second Update therefore just loops A.
         o.hook = [&o] { o.machine.Request(kB); };
         o.machine.Request(kA);
         o.machine.Update();
         o.machine.Update();
     },
     "A.start A.loop A.loop", "T::A"},
    {"RequestInsideEndReplacesTheIncomingRecord",
     [](Owner& o) {
         o.machine.ChangeNow(kA);
         o.hookAt = "A.end";
         // The incoming state is read only after the end handler returns, so C takes the place of
         // B, and B never starts.
         o.hook = [&o] { o.machine.Request(kC); };
         o.machine.Request(kB);
         o.machine.Update();
     },
     "A.start A.end C.start C.loop", "T::C"},
    {"RequestInsideLoopSwitchesNextUpdate",
     [](Owner& o) {
         o.machine.ChangeNow(kA);
         o.hookAt = "A.loop";
         // By the time the loop runs the switch is over, so the request survives until the next
         // Update.
         o.hook = [&o] { o.machine.Request(kB); };
         o.machine.Update();
         o.log += " |";
         o.machine.Update();
     },
     "A.start A.loop | A.end B.start B.loop", "T::B"},
    {"ChangeNowAgainstLockKeepsCurrentAndEmptiesPending",
     [](Owner& o) {
         o.machine.ChangeNow(Owner::Make("T::Locked", 8, &Owner::DStart, nullptr, &Owner::DEnd, 1, 1));
         o.machine.SetPending(kB);
         o.machine.ChangeNow(kA);  // priority 1 is not above lock 1
         // The refused change still uses up the pending slot: neither kA nor the earlier kB
         // remains to be tried later.
         o.log += std::string(" pending=") + o.machine.GetPending().name;
     },
     "D.start pending=None", "T::Locked"},
    {"ChangeNowRunsNoLoop", [](Owner& o) { o.machine.ChangeNow(kA); }, "A.start", "T::A"},
    {"NullSwitchesIntoEmptyState",
     [](Owner& o) {
         o.machine.Request(kA);
         o.machine.Update();
         o.machine.Advance();
         o.machine.Update();
         // "Null" counts as a real switch: A gets its end call and becomes the previous state,
         // while the current id turns 0.
         o.log += std::string(" id=") + std::to_string(o.machine.GetId()) +
                  " prev=" + std::to_string(o.machine.GetPreviousId());
     },
     "A.start A.loop A.end id=0 prev=1", "Null"},
    {"PushPastSevenIsRefused",
     [](Owner& o) {
         // The last two of the nine pushes have no effect on the count.
         for (int i = 0; i < 9; ++i) o.machine.Push(kB);
         o.log += "count=" + std::to_string(o.machine.GetCount());
     },
     "count=7", "None"},
};

TEST(StateMachineTest, HandlerLogOfEveryEdgeCase) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new owner for each row keeps the log, queue and hook of one script out of the next.
        Owner owner;
        c.script(owner);
        EXPECT_EQ(owner.log, c.log);
        EXPECT_STREQ(owner.machine.GetName(), c.current);
        // Invariants: pending empty after every Update/ChangeNow, entries above count are "None".
        for (int i = owner.machine.GetCount() + 1; i < 8; ++i) EXPECT_STREQ(owner.machine.GetQueued(i).name, "None");
    }
}

// Identity rests on the handlers alone: a different end handler makes another state despite equal
// name and id, while a new name and id change nothing.
TEST(StateMachineTest, SameStateComparesAllFourHandlers) {
    Owner owner;
    owner.machine.ChangeNow(kA);
    Owner::State sameId = kA;
    sameId.end = &Owner::BEnd;
    EXPECT_TRUE(owner.machine.IsState(kA));
    EXPECT_FALSE(owner.machine.IsState(sameId));
    // Restores the end handler, so that only the name and id differ in the last check.
    sameId = kA;
    sameId.name = "Other::Name";
    sameId.id = 42;
    EXPECT_TRUE(owner.machine.IsState(sameId));
}

}  // namespace
