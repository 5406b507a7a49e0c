/*
 * Starts a pthread through a heap record, ThreadStart, that carries the name, routine and argument
 * to StartMain. Once pthread_create succeeds the record belongs to the new thread; until then
 * PlatformStartThread deletes it on failure.
 */
#include "platform/thread_start.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> g_Refused{false};

// What the new thread needs before it runs its routine; freed by it.
struct ThreadStart {
    char name[16];
    void* (*routine)(void*);
    void* argument;
};

void* StartMain(void* argument) {
    ThreadStart* start = static_cast<ThreadStart*>(argument);
    pthread_setname_np(pthread_self(), start->name);
    void* (*routine)(void*) = start->routine;
    void* routineArgument = start->argument;
    // Freed before the routine runs, so it is not held for the thread's whole life; the fields
    // still needed were copied out above.
    delete start;
    return routine(routineArgument);
}

}  // namespace

bool PlatformStartThread(const char* name, void* (*routine)(void*), void* argument, pthread_t* joinable) {
    if (g_Refused.load()) return false;
    auto* start = new (std::nothrow) ThreadStart{{}, routine, argument};
    if (!start) return false;
    // The record's name starts as 16 zero bytes and at most 15 are written, so it stays
    // terminated.
    if (name) std::strncpy(start->name, name, sizeof start->name - 1);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete start;
        return false;
    }
    pthread_attr_setdetachstate(&attributes, joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, StartMain, start);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete start;
        return false;
    }
    if (joinable) *joinable = thread;
    return true;
}

void PlatformSetThreadStartRefused(bool refused) { g_Refused.store(refused); }
