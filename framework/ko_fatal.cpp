#include "framework/ko_fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

std::mutex g_Mutex;
KoFatalRestore g_Restore = nullptr;
void* g_User = nullptr;
std::thread::id g_Owner;
std::atomic<bool> g_Stopping{false};
std::atomic<std::thread::id> g_Stopper;

}  // namespace

void KoFatalSetRestore(KoFatalRestore restore, void* user) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Restore = restore;
    g_User = restore ? user : nullptr;
    g_Owner = std::this_thread::get_id();
}

void KoFatalStop(const char* message) {
    std::fprintf(stderr, "%s\n", message ? message : "fatal stop");
    std::fflush(stderr);
    // Only the first stop restores. A stop inside the hook goes straight on
    // to the abort; one on another thread waits for the first to end the
    // process, so that the restore can finish.
    if (g_Stopping.exchange(true)) {
        if (g_Stopper.load() != std::this_thread::get_id()) {
            for (;;) pause();
        }
    } else {
        g_Stopper.store(std::this_thread::get_id());
        KoFatalRestore restore = nullptr;
        void* user = nullptr;
        bool owner = false;
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            restore = g_Restore;
            user = g_User;
            owner = g_Owner == std::this_thread::get_id();
        }
        if (restore) restore(user, owner);
    }
    std::abort();
}
