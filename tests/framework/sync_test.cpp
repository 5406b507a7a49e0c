/*
 * Checks the lock classes of the sync header against one convention: Lock, Unlock, Wait and Post
 * give 1 on success and 0 on refusal, and an object that could not be set up says so through
 * IsConstructFailed. A fake lock with a preset result shows what KoScopedLock passes to its target
 * and when it releases it. The real locks, built by factories, then share a single two-thread
 * exclusion test. Threads report through atomics and are joined before the locals they capture go
 * away.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/ko_sync.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a second thread to reach a blocked lock; a correct lock
// never lets it through however long this is, so it cannot cause a false failure.
constexpr auto kBlockWindow = 50ms;

// Records what KoScopedLock asks of its target.
class RecordingLock : public KoSyncObject {
public:
    // The preset result lets one class play both a lock that is granted (1) and one that refuses
    // (0).
    explicit RecordingLock(int lockResult) : KoSyncObject(KO_SYNC_KIND_MUTEX), m_LockResult(lockResult) {}
    int Lock(int32_t timeout) override {
        lastTimeout = timeout;
        ++locks;
        return m_LockResult;
    }
    int Unlock() override {
        ++unlocks;
        return 1;
    }
    int32_t lastTimeout = 0;
    int locks = 0;
    int unlocks = 0;

private:
    int m_LockResult;
};

TEST(KoSyncObjectTest, KindsAndTags) {
    KoSyncObject base(7);
    KoNativeMutex native;
    KoMutex mutex;
    KoSemaphore semaphore(0, 1);
    KoLockable lockable;
    struct Case {
        const KoSyncObject* object;
        int32_t kind;
    } cases[] = {{&base, 7},
                 {&native, KO_SYNC_KIND_NATIVE_MUTEX},
                 {&mutex, KO_SYNC_KIND_MUTEX},
                 {&semaphore, KO_SYNC_KIND_SEMAPHORE},
                 {&lockable, KO_SYNC_KIND_LOCKABLE}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->GetKind(), c.kind);
        EXPECT_TRUE(c.object->HasTag("BASE"));
        EXPECT_FALSE(c.object->IsConstructFailed()) << "kind " << c.kind;
    }
    EXPECT_EQ(KO_SYNC_KIND_NATIVE_MUTEX, 255);
}

TEST(KoSyncObjectTest, BaseLocksNothingSoAScopedLockOnItFails) {
    KoSyncObject base(0);
    EXPECT_EQ(base.Lock(KO_SYNC_WAIT_FOREVER), 0);
    EXPECT_EQ(base.Unlock(), 0);
    void* native = base.GetNative();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native, base.GetNative());
    std::memset(native, 0xAB, 24);  // the storage really holds 24 bytes

    // The result must still be 0 after the overwrite above, so the base may not depend on what its
    // storage holds.
    KoScopedLock lock(&base);
    EXPECT_EQ(lock.GetResult(), 0);
    EXPECT_TRUE(lock.IsConstructFailed());
}

TEST(KoScopedLockTest, NullTargetFailsAndReleasesNothing) {
    KoScopedLock lock(nullptr, 10);
    EXPECT_EQ(lock.GetResult(), 0);
    // Masking first means other status bits may be set without failing the test.
    EXPECT_EQ(lock.GetStatus() & KoObject::kStatusConstructFailed, KoObject::kStatusConstructFailed);
}

TEST(KoScopedLockTest, UnlocksOnlyWhatItLocked) {
    RecordingLock held(1);
    {
        KoScopedLock lock(&held);
        EXPECT_EQ(lock.GetResult(), 1);
        EXPECT_FALSE(lock.IsConstructFailed());
        // No timeout was given above, so this checks the default that the scoped lock hands on.
        EXPECT_EQ(held.lastTimeout, KO_SYNC_WAIT_FOREVER);
        EXPECT_EQ(held.unlocks, 0);
    }
    EXPECT_EQ(held.unlocks, 1);

    RecordingLock refused(0);
    {
        KoScopedLock lock(&refused, 25);
        EXPECT_TRUE(lock.IsConstructFailed());
        EXPECT_EQ(refused.lastTimeout, 25);
    }
    EXPECT_EQ(refused.locks, 1);
    // Releasing a lock that was refused would give back something never taken, for example raising
    // a semaphore's count by one.
    EXPECT_EQ(refused.unlocks, 0);
}

// Every real lock, held through a scoped lock, keeps a second thread out until
// the scope ends; that thread's short timeout does not make it give up.
struct LockMaker {
    const char* name;
    // Each test calls this for a fresh lock, so no held state leaks from one case into the next.
    std::function<std::unique_ptr<KoSyncObject>()> make;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its output instead of
// the raw bytes of the struct.
void PrintTo(const LockMaker& maker, std::ostream* out) { *out << maker.name; }

class ExclusionTest : public testing::TestWithParam<LockMaker> {};

TEST_P(ExclusionTest, SecondLockerWaitsForTheHolderWhateverItsTimeout) {
    std::unique_ptr<KoSyncObject> object = GetParam().make();
    ASSERT_FALSE(object->IsConstructFailed());

    // The result starts at -1 so that "never ran" differs from both 0 and 1.
    std::atomic<bool> entered{false};
    std::atomic<int> secondResult{-1};
    // Declared outside the block because the join has to follow the holder's release; joining
    // inside would deadlock.
    std::thread second;
    {
        KoScopedLock holder(object.get());
        ASSERT_EQ(holder.GetResult(), 1);
        second = std::thread([&] {
            // The flag is set whatever Lock returns, so a lock that gave up after its timeout of 1
            // would also show as entered too early.
            int result = object->Lock(1);
            entered = true;
            secondResult = result;
            // Without this release the fresh lock at the end of the test could not get through.
            object->Unlock();
        });
        std::this_thread::sleep_for(kBlockWindow);
        EXPECT_FALSE(entered.load());
    }
    second.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(secondResult.load(), 1);
    // Released again: a fresh lock gets through at once.
    KoScopedLock again(object.get(), 0);
    EXPECT_EQ(again.GetResult(), 1);
}

// Both semaphores start with a count of 1, so a single holder uses it up and they exclude like a
// mutex.
INSTANTIATE_TEST_SUITE_P(
    Locks, ExclusionTest,
    testing::Values(LockMaker{"NativeMutex", [] { return std::unique_ptr<KoSyncObject>(new KoNativeMutex()); }},
                    LockMaker{"Mutex", [] { return std::unique_ptr<KoSyncObject>(new KoMutex()); }},
                    LockMaker{"Lockable", [] { return std::unique_ptr<KoSyncObject>(new KoLockable()); }},
                    LockMaker{"Semaphore", [] { return std::unique_ptr<KoSyncObject>(new KoSemaphore(0, 1)); }},
                    LockMaker{"SharedSemaphore", [] { return std::unique_ptr<KoSyncObject>(new KoSemaphore(1, 1)); }}),
    [](const testing::TestParamInfo<LockMaker>& info) { return std::string(info.param.name); });

TEST(KoNativeMutexTest, UsesTheGivenAttributes) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    KoNativeMutex checked(&attributes);
    // POSIX lets the attributes go once the mutex is initialised; later changes to them do not
    // affect it.
    pthread_mutexattr_destroy(&attributes);
    ASSERT_EQ(checked.GetInitResult(), 0);
    ASSERT_FALSE(checked.IsConstructFailed());

    // An error-checking mutex refuses a second lock on the same thread (where
    // a default one would deadlock); the refusal shows as 0.
    EXPECT_EQ(checked.Lock(KO_SYNC_WAIT_FOREVER), 1);
    EXPECT_EQ(checked.Lock(KO_SYNC_WAIT_FOREVER), 0);
    EXPECT_EQ(checked.Unlock(), 1);
}

TEST(KoSemaphoreTest, CountsAndMayBePostedByAnotherThread) {
    KoSemaphore semaphore(0, 2);
    // The count goes from 2 to 1 to 0 here, so the third wait, in the thread below, has to block
    // even with a timeout of 0.
    EXPECT_EQ(semaphore.Wait(), 1);
    EXPECT_EQ(semaphore.Wait(), 1);

    std::atomic<bool> through{false};
    std::thread waiter([&] {
        EXPECT_EQ(semaphore.Lock(0), 1);
        through = true;
    });
    std::this_thread::sleep_for(kBlockWindow);
    EXPECT_FALSE(through.load());
    EXPECT_EQ(semaphore.Unlock(), 1);  // posted from a thread that never waited
    waiter.join();
    EXPECT_TRUE(through.load());
}

TEST(KoSemaphoreTest, FailedUnnamedSemaphoreRefusesEverything) {
    // One more than the largest allowed value makes initialisation fail. The cast comes before the
    // addition so that the sum cannot overflow a signed int.
    KoSemaphore broken(0, static_cast<unsigned>(SEM_VALUE_MAX) + 1u);
    EXPECT_TRUE(broken.IsConstructFailed());
    EXPECT_EQ(broken.Wait(), 0);
    EXPECT_EQ(broken.Post(), 0);
    KoScopedLock lock(&broken);
    EXPECT_TRUE(lock.IsConstructFailed());
}

TEST(KoSemaphoreTest, NamedSemaphoreThatCannotBeOpenedFails) {
    // Without O_CREAT nothing is created, so nothing lands outside the build tree.
    std::string name = "/ko-sync-test-missing-" + std::to_string(getpid());
    KoSemaphore missing(name.c_str(), 0, 0, 0);
    EXPECT_TRUE(missing.IsConstructFailed());
    EXPECT_EQ(missing.GetKind(), KO_SYNC_KIND_SEMAPHORE);
    EXPECT_EQ(missing.Wait(), 0);

    // O_CREAT with a mode and a count would be enough to create a semaphore, so the null name
    // alone causes this failure.
    KoSemaphore unnamed(nullptr, O_CREAT, 0600, 1);
    EXPECT_TRUE(unnamed.IsConstructFailed());
}

}  // namespace
