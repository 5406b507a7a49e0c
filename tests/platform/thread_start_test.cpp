/*
 * Starts threads through the platform wrapper and checks the name, argument and result each one
 * sees, then checks a start that is refused. Record runs on the new thread and reports through a
 * Seen owned by the test, whose promise signals completion even where no join is possible.
 */
#include "platform/thread_start.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <string>

namespace {

// What a started routine saw of itself: its argument and its thread's name.
struct Seen {
    int* argument = nullptr;
    std::string name;
    std::promise<void> done;
};

void* Record(void* argument) {
    auto* seen = static_cast<Seen*>(argument);
    // Linux thread names hold 15 characters and a terminator.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen->name = name;
    // Set after the name is stored, so a waiting test reads the finished string.
    seen->done.set_value();
    return seen;
}

TEST(ThreadStartTest, StartsNamedThreadsJoinableOrDetached) {
    const struct {
        const char* name;
        bool joinable;
        const char* shown;  // as the system keeps it: at most 15 characters
    } kCases[] = {
        {"shader-build", true, "shader-build"},
        {"tcl-network", false, "tcl-network"},
        {"a-name-longer-than-fifteen", true, "a-name-longer-t"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        std::future<void> done = seen.done.get_future();
        pthread_t thread{};
        // A null handle asks for a detached thread.
        ASSERT_TRUE(PlatformStartThread(c.name, Record, &seen, c.joinable ? &thread : nullptr));
        if (c.joinable) {
            void* result = nullptr;
            ASSERT_EQ(pthread_join(thread, &result), 0);
            EXPECT_EQ(result, &seen);  // the routine's own argument and result
        }
        done.wait();
        EXPECT_EQ(seen.name, c.shown);
    }
}

TEST(ThreadStartTest, RefusedStartRunsNothingAndLeavesTheHandle) {
    PlatformSetThreadStartRefused(true);
    Seen seen;
    // Preset to a known thread, so that a write by the refused start would show.
    pthread_t thread = pthread_self();
    const bool started = PlatformStartThread("refused", Record, &seen, &thread);
    const bool detachedStarted = PlatformStartThread("refused", Record, &seen, nullptr);
    // Reset before the checks, since the switch would also refuse threads in later tests.
    PlatformSetThreadStartRefused(false);
    EXPECT_FALSE(started);
    EXPECT_FALSE(detachedStarted);
    EXPECT_TRUE(pthread_equal(thread, pthread_self()));
    EXPECT_TRUE(seen.name.empty());
}

}  // namespace
