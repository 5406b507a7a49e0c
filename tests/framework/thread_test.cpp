/*
 * Exercises the thread wrapper and its manager with real POSIX threads: suspended start, ids and
 * the live list, shutdown, waiting, cancelling, stack size and scheduling. ThreadManagerTest gives
 * each test a manager on a newly allocated heap area, and SchedulingTest adds captured debug
 * output. Much of the checking goes through Recorder, whose Run and OnExit leave values that the
 * test thread reads after a join or while polling. The area must outlive the manager, and whatever
 * a thread body captures by reference must outlive that thread.
 */
#include <linux/capability.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_thread.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a thread to get going if it wrongly could; a correct
// implementation never lets it, however long this is.
constexpr auto kBlockWindow = 50ms;
constexpr uint32_t kStackSize = 256 * 1024;
// SetUp allocates this many bytes (512 KiB) and Config reports the same number, so the manager is
// not told of more memory than it has.
constexpr uint32_t kAreaSize = 0x80000;

// A thread that records how and where its Run and OnExit ran. Its destructor
// stops and joins the thread while Run is still its own.
class Recorder : public KoThread {
public:
    using Body = std::function<void(Recorder&)>;

    // An empty body is allowed; Run then just records. The body executes on the new thread, so
    // locals it captures must be declared before the Recorder.
    explicit Recorder(Body body = {}, uint32_t stackSize = kStackSize) : KoThread(stackSize), m_Body(std::move(body)) {}
    ~Recorder() override {
        // Stop first, then join: a body such as LoopUntilStopped returns only after the request,
        // so the reverse order would wait without end. By the time ~KoThread runs, the members and
        // the overrides of this class are gone, which is too late for a thread still inside Run.
        RequestStop();
        Join();
    }

    void Run() override {
        runHandle = KoThreadGetCurrentHandle();
        stopSeenAtRun = IsStopRequested();
        // Set after runHandle and stopSeenAtRun, so a test that has seen entered may read both.
        // runHandle is a plain field and depends on this order or on a join.
        entered = true;
        if (m_Body) m_Body(*this);
        // Counted after the body, so 1 means that the body returned and not just that it began.
        ++runs;
    }
    void OnExit() override {
        runsAtExit = runs.load();
        ++exits;
    }

    std::atomic<bool> entered{false};
    std::atomic<int> runs{0};
    std::atomic<int> exits{0};
    // -1 means OnExit has not run, 0 that it ran before Run was complete, 1 that it came after.
    std::atomic<int> runsAtExit{-1};
    std::atomic<bool> stopSeenAtRun{false};
    pthread_t runHandle{};

private:
    Body m_Body;
};

// Runs until asked to stop.
void LoopUntilStopped(Recorder& self) {
    while (!self.IsStopRequested()) std::this_thread::sleep_for(1ms);
}

// Gives each test a manager on its own heap area and removes both afterwards. A test may destroy
// the manager itself and create another.
class ThreadManagerTest : public testing::Test {
protected:
    void SetUp() override {
        KoHeapSetCurrent(nullptr);
        m_Area = KoHeapAlloc(kAreaSize, 0);
        ASSERT_NE(m_Area, nullptr);
        ASSERT_EQ(KoThreadManagerCreate(&Config()), 1);
    }
    void TearDown() override {
        // The manager's heap lies inside m_Area, so the manager has to go before the area is
        // freed. If a test has destroyed it already, this returns 0, which is ignored here.
        KoThreadManagerDestroy();
        KoHeapFree(m_Area, 0);
    }

    // Refilled on each call and returned by reference, so a test can create a second manager over
    // the same area.
    const KoThreadManagerConfig& Config() {
        m_Config.area.Set(m_Area);
        m_Config.size = kAreaSize;
        return m_Config;
    }

    void* m_Area = nullptr;
    KoThreadManagerConfig m_Config{};
};

TEST_F(ThreadManagerTest, ThreadStartsSuspendedAndRunsOnlyWhenStarted) {
    Recorder thread;
    ASSERT_FALSE(thread.IsConstructFailed());
    EXPECT_EQ(thread.GetKind(), KO_SYNC_KIND_LOCKABLE);
    // An unstarted thread has exactly these two flags. KO_THREAD_DONE_HELD must be gone once Join
    // has returned, which is checked further down.
    EXPECT_EQ(thread.GetFlags(), KO_THREAD_CREATED | KO_THREAD_DONE_HELD);

    std::this_thread::sleep_for(kBlockWindow);
    EXPECT_FALSE(thread.entered.load());
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_FALSE(thread.IsFinished());

    thread.Start();
    thread.Start();  // only the first start counts
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_EQ(thread.Join(), 1);
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_EQ(thread.exits.load(), 1);
    EXPECT_EQ(thread.runsAtExit.load(), 1);  // OnExit came after Run
    EXPECT_FALSE(thread.stopSeenAtRun.load());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_FALSE(thread.GetFlags() & KO_THREAD_DONE_HELD);
    // Run saw the handle that the object reports, and it differs from the test's own: Run did not
    // execute on the calling thread.
    EXPECT_TRUE(pthread_equal(thread.runHandle, thread.GetHandle()));
    EXPECT_FALSE(pthread_equal(thread.runHandle, KoThreadGetCurrentHandle()));
}

TEST_F(ThreadManagerTest, IdsStartAtSixteenAndTheListHoldsLiveThreadsNewestFirst) {
    auto a = std::make_unique<Recorder>();
    auto b = std::make_unique<Recorder>();
    auto c = std::make_unique<Recorder>();
    EXPECT_EQ(a->GetId(), 16u);
    EXPECT_EQ(b->GetId(), 17u);
    EXPECT_EQ(c->GetId(), 18u);

    KoThreadManager* manager = KoThreadManagerGet();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetFirstThread(), c.get());
    EXPECT_EQ(c->GetNext(), b.get());
    EXPECT_EQ(b->GetNext(), a.get());
    EXPECT_EQ(a->GetNext(), nullptr);

    b.reset();  // never started: its destructor starts and joins it
    // The links ran c, b, a. Taking b out of the middle must leave c in front and make its link
    // skip to a.
    EXPECT_EQ(manager->GetFirstThread(), c.get());
    EXPECT_EQ(c->GetNext(), a.get());
    a.reset();
    c.reset();
    EXPECT_EQ(manager->GetFirstThread(), nullptr);

    // A new manager counts from 16 again.
    ASSERT_EQ(KoThreadManagerDestroy(), 1);
    ASSERT_EQ(KoThreadManagerCreate(&Config()), 1);
    Recorder next;
    EXPECT_EQ(next.GetId(), 16u);
}

TEST_F(ThreadManagerTest, CreationKeepsAnExistingManagerAndRefusesMissingMemory) {
    KoThreadManager* existing = KoThreadManagerGet();
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->GetArea(), m_Area);
    EXPECT_EQ(std::memcmp(m_Area, "KOHL", 4), 0);  // the manager's heap laid out the area
    EXPECT_EQ(existing->GetHeap()->GetAlignment(0), 16u);
    // A second create reports success but builds nothing; comparing the pointers tells this apart
    // from a replacement.
    EXPECT_EQ(KoThreadManagerCreate(&Config()), 1);
    EXPECT_EQ(KoThreadManagerGet(), existing);

    // With a manager in place the create call above returned 1, so the refusals are tried after it
    // is gone.
    ASSERT_EQ(KoThreadManagerDestroy(), 1);
    KoThreadManagerConfig noArea{};
    noArea.size = kAreaSize;
    KoThreadManagerConfig tooSmall{};
    tooSmall.area.Set(m_Area);
    tooSmall.size = 64;
    // No config, a size without an area, and a real area of just 64 bytes. Each must return 0 and
    // leave no manager behind, so one case does not influence the next.
    const KoThreadManagerConfig* refused[] = {nullptr, &noArea, &tooSmall};
    for (const KoThreadManagerConfig* config : refused) {
        EXPECT_EQ(KoThreadManagerCreate(config), 0);
        EXPECT_EQ(KoThreadManagerGet(), nullptr);
    }
}

TEST_F(ThreadManagerTest, DestroyWithoutThreadsOnlyDeletesTheManager) {
    EXPECT_EQ(KoThreadManagerDestroy(), 1);
    EXPECT_EQ(KoThreadManagerGet(), nullptr);
    EXPECT_EQ(KoThreadManagerDestroy(), 0);

    ASSERT_EQ(KoThreadManagerCreate(&Config()), 1);
    KoThreadManager* manager = KoThreadManagerGet();
    // Forgetting makes the manager unreachable through KoThreadManagerGet, so the pointer saved
    // above is needed to delete it, and that must happen before TearDown frees the area beneath
    // it.
    EXPECT_EQ(KoThreadManagerForget(), 0);
    EXPECT_EQ(KoThreadManagerGet(), nullptr);
    delete manager;  // forgetting deletes nothing
}

TEST_F(ThreadManagerTest, DestroyStopsStartsAndWaitsForEveryThread) {
    std::atomic<bool> wrappedUp{false};
    Recorder worker([&](Recorder& self) {
        LoopUntilStopped(self);
        std::this_thread::sleep_for(30ms);  // Destroy must wait for this
        // Set last, after the delay, so a Destroy that returned without waiting would find it
        // still false.
        wrappedUp = true;
    });
    Recorder neverStarted;
    // The wait for entered makes Destroy meet a worker that is already inside Run, while
    // neverStarted is still suspended. The two cases go through one shutdown.
    worker.Start();
    while (!worker.entered.load()) std::this_thread::yield();

    EXPECT_EQ(KoThreadManagerDestroy(), 1);
    EXPECT_EQ(KoThreadManagerGet(), nullptr);
    EXPECT_TRUE(wrappedUp.load());
    EXPECT_TRUE(worker.IsFinished());
    EXPECT_EQ(worker.exits.load(), 1);
    // Started by the shutdown, already asked to stop when it ran.
    EXPECT_TRUE(neverStarted.IsFinished());
    EXPECT_EQ(neverStarted.runs.load(), 1);
    EXPECT_TRUE(neverStarted.stopSeenAtRun.load());
    // The objects outlive the manager; their destruction needs none.
}

TEST_F(ThreadManagerTest, ThreadDestroyedWithoutStartIsStartedAndJoined) {
    {
        // No subclass destructor stops this one, so the end of the block leaves starting and
        // joining to ~KoThread.
        KoThread bare(kStackSize);
        EXPECT_EQ(bare.GetFlags() & KO_THREAD_CREATED, KO_THREAD_CREATED);
    }
    // A subclass that joins in its own destructor gets its own Run run, once,
    // already asked to stop.
    std::atomic<bool> stopSeen{false};
    std::atomic<int> runs{0};
    // Copies the results out in its destructor, because the counters are members and vanish with
    // the object; the pointers lead to locals that outlive it. ~Recorder then stops and joins
    // again, so both calls have to accept a finished thread.
    struct Probe : Recorder {
        Probe(std::atomic<bool>* s, std::atomic<int>* r) : seen(s), count(r) {}
        ~Probe() override {
            RequestStop();
            Join();
            *seen = stopSeenAtRun.load();
            *count = runs.load();
        }
        std::atomic<bool>* seen;
        std::atomic<int>* count;
    };
    { Probe probe(&stopSeen, &runs); }
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(stopSeen.load());
    // Both threads of this test must have left the list, or it would point to destroyed objects.
    EXPECT_EQ(KoThreadManagerGet()->GetFirstThread(), nullptr);
}

TEST_F(ThreadManagerTest, WaitForExitBlocksUntilTheThreadHasFinished) {
    // Nothing is posted yet, so the thread stays in Wait until the Post below. Declared before the
    // thread, whose body uses it.
    KoSemaphore release(0, 0);
    Recorder thread([&](Recorder&) { release.Wait(); });
    thread.Start();

    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        // A 0 here blocks and does not poll: the waiter must still be held after kBlockWindow.
        EXPECT_EQ(thread.WaitForExit(0), 1);
        waited = true;
    });
    std::this_thread::sleep_for(kBlockWindow);
    EXPECT_FALSE(waited.load());
    EXPECT_FALSE(thread.IsFinished());

    // Post comes before the join, since the waiter returns after the thread has finished, and the
    // thread cannot finish without the post.
    release.Post();
    waiter.join();
    EXPECT_TRUE(waited.load());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.WaitForExit(KO_SYNC_WAIT_FOREVER), 1);  // the done gate stays open
}

TEST_F(ThreadManagerTest, CancelEndsABlockedThread) {
    std::atomic<int> exits{0};
    // Run does not look at the stop flag and its gate is not posted, so it takes a cancel to end
    // it. exitCount points outside the object so that the count can be read after destruction.
    struct Blocked : KoThread {
        explicit Blocked(std::atomic<int>* e) : KoThread(kStackSize), exitCount(e) {}
        void Run() override {
            entered = true;
            gate.Wait();  // never posted; a cancellation point
        }
        void OnExit() override { ++*exitCount; }
        KoSemaphore gate{0, 0};
        std::atomic<bool> entered{false};
        std::atomic<int>* exitCount;
    };
    {
        Blocked thread(&exits);
        thread.Start();
        while (!thread.entered.load()) std::this_thread::yield();
        // By the time Cancel returns, the thread counts as finished and the stop flag is set, so
        // the wait below must return even though Run did not.
        EXPECT_EQ(thread.Cancel(), 1);
        EXPECT_TRUE(thread.IsFinished());
        EXPECT_TRUE(thread.IsStopRequested());
        EXPECT_EQ(thread.WaitForExit(KO_SYNC_WAIT_FOREVER), 1);
    }  // the destructor waits for the cancelled thread to end
    // Cancelling skips OnExit, unlike a normal return from Run.
    EXPECT_EQ(exits.load(), 0);
}

TEST_F(ThreadManagerTest, ThreadWorksWithoutAManager) {
    ASSERT_EQ(KoThreadManagerDestroy(), 1);
    Recorder thread;
    EXPECT_FALSE(thread.IsConstructFailed());
    // Managed threads get ids from 16 up; without a manager the id is 0, yet start and join work
    // as before.
    EXPECT_EQ(thread.GetId(), 0u);
    thread.Start();
    EXPECT_EQ(thread.Join(), 1);
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST_F(ThreadManagerTest, StackSizeAndUserValue) {
    constexpr uint32_t kOneMiB = 1024 * 1024;
    std::atomic<size_t> stackSize{0};
    Recorder sized(
        [&](Recorder&) {
            pthread_attr_t attributes;
            size_t size = 0;
            // The thread measures its own stack. If this call fails, size stays 0 and the lower
            // bound below reports it.
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
            }
            stackSize = size;
        },
        kOneMiB);
    EXPECT_EQ(sized.GetStackSize(), kOneMiB);
    EXPECT_EQ(sized.GetUserValue(), 0u);
    sized.SetUserValue(0x12345678u);
    EXPECT_EQ(sized.GetUserValue(), 0x12345678u);
    sized.Start();
    sized.Join();
    // A range and not an exact size, since the system may add to the request: 1 MiB is enough, 2
    // MiB is too much.
    EXPECT_GE(stackSize.load(), kOneMiB);
    EXPECT_LT(stackSize.load(), 2 * kOneMiB);  // not the 8 MiB default

    // A size the system refuses leaves the default; the thread still runs.
    Recorder tiny({}, 0);
    // 0 is below PTHREAD_STACK_MIN, a size that pthread_attr_setstacksize rejects, but
    // construction must not fail for it.
    EXPECT_FALSE(tiny.IsConstructFailed());
    tiny.Start();
    tiny.Join();
    EXPECT_EQ(tiny.runs.load(), 1);
}

// Collects what the framework prints.
std::mutex g_PrintedLock;
// Global because the callback is a plain function pointer. Guarded by g_PrintedLock, as messages
// may come from a thread other than the test's.
std::string g_Printed;
void CollectPrint(const char* text) {
    std::lock_guard<std::mutex> lock(g_PrintedLock);
    g_Printed += text;
}

// Adds captured framework output to the thread fixture. The setters return the previous values,
// which TearDown puts back so that later tests print as before.
class SchedulingTest : public ThreadManagerTest {
protected:
    void SetUp() override {
        ThreadManagerTest::SetUp();
        // Cleared without the lock, because CollectPrint is not installed until two lines further
        // on.
        g_Printed.clear();
        m_SavedOutput = KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        m_SavedCallback = KoDebugSetCallback(&CollectPrint);
        m_SavedLevel = KoDebugSetLevel(2);
    }
    void TearDown() override {
        KoDebugSetLevel(m_SavedLevel);
        KoDebugSetCallback(m_SavedCallback);
        KoDebugSetOutput(m_SavedOutput);
        ThreadManagerTest::TearDown();
    }
    static std::string Printed() {
        std::lock_guard<std::mutex> lock(g_PrintedLock);
        return g_Printed;
    }

    uint32_t m_SavedOutput = 0;
    KoDebugCallback m_SavedCallback = nullptr;
    int32_t m_SavedLevel = 0;
};

// Takes CAP_SYS_NICE out of the calling thread's effective set (capabilities
// are per thread), so that the kernel treats it as unprivileged. False when
// the thread still holds it.
bool DropSysNiceOnThisThread() {
    // Version 3 of the interface uses two data elements of 32 bits each, hence the array of two;
    // pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    // CAP_SYS_NICE is 23, so this is bit 23 of element 23 / 32 = 0.
    constexpr uint32_t kBit = 1u << (CAP_SYS_NICE % 32);
    // Already absent counts as success.
    if (!(data[CAP_SYS_NICE / 32].effective & kBit)) return true;
    // Permitted and inheritable bits go back as they were read. Giving up an effective bit needs
    // no privilege.
    data[CAP_SYS_NICE / 32].effective &= ~kBit;
    return syscall(SYS_capset, &header, data) == 0;
}

TEST_F(SchedulingTest, RefusedRealTimeSchedulingWarnsAndTheThreadKeepsRunning) {
    std::atomic<int> laps{0};
    Recorder thread([&](Recorder& self) {
        while (!self.IsStopRequested()) {
            ++laps;
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_FALSE(thread.IsConstructFailed());
    thread.Start();

    // No real-time budget and no privilege: the kernel must refuse FIFO.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &saved), 0);
    rlimit none = saved;
    // Just the soft limit drops to 0. The hard limit stays, so the soft one can be raised again
    // afterwards without privilege.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_RTPRIO, &none), 0);
    int result = -1;
    bool dropped = false;
    // The capability is dropped on a helper thread, so the test's own thread keeps it. The helper
    // changes the scheduling of the Recorder, not its own.
    std::thread unprivileged([&] {
        dropped = DropSysNiceOnThisThread();
        if (!dropped) return;
        sched_param parameters{};
        parameters.sched_priority = 2;
        result = thread.SetSchedParam(SCHED_FIFO, &parameters);
    });
    // Join before reading result and dropped, which are plain variables, and before restoring the
    // limit, which is process-wide and must be 0 while SetSchedParam runs.
    unprivileged.join();
    setrlimit(RLIMIT_RTPRIO, &saved);
    if (!dropped) {
        thread.RequestStop();
        GTEST_SKIP() << "cannot drop CAP_SYS_NICE on this machine";
    }

    EXPECT_EQ(result, EPERM);
    // The message carries the raw policy number; SCHED_FIFO is 1 on Linux.
    EXPECT_NE(Printed().find("real-time scheduling (policy 1, priority 2) refused"), std::string::npos) << Printed();
    int policy = -1;
    sched_param current{};
    EXPECT_EQ(thread.GetSchedParam(&policy, &current), 0);
    EXPECT_EQ(policy, SCHED_OTHER);

    // Three more laps show that the refusal did not stop the thread: with 12 laps counted, the
    // loop ends at 15. A stuck thread would hang the test here.
    int before = laps.load();
    while (laps.load() < before + 3) std::this_thread::yield();  // still running
    thread.RequestStop();
    EXPECT_EQ(thread.Join(), 1);
}

TEST_F(SchedulingTest, SchedulingIsAppliedWhenAllowed) {
    Recorder thread(LoopUntilStopped);
    thread.Start();
    sched_param normal{};
    EXPECT_EQ(thread.SetSchedParam(SCHED_OTHER, &normal), 0);
    int policy = -1;
    sched_param current{};
    EXPECT_EQ(thread.GetSchedParam(&policy, &current), 0);
    EXPECT_EQ(policy, SCHED_OTHER);
    // Success must print nothing. This also ensures that a "refused" found below comes from the
    // FIFO request.
    EXPECT_EQ(Printed(), "");

    // FIFO as the sound thread asks for it: granted with privilege, otherwise
    // refused with a warning; the thread runs on either way.
    sched_param fifo{};
    fifo.sched_priority = 2;
    int result = thread.SetSchedParam(SCHED_FIFO, &fifo);
    ASSERT_EQ(thread.GetSchedParam(&policy, &current), 0);
    if (result == 0) {
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(current.sched_priority, 2);
    } else {
        EXPECT_EQ(result, EPERM);
        EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_NE(Printed().find("refused"), std::string::npos);
    }
    // LoopUntilStopped does not return without this, so the join and the run count depend on it.
    thread.RequestStop();
    EXPECT_EQ(thread.Join(), 1);
    EXPECT_EQ(thread.runs.load(), 1);
}

}  // namespace
