#pragma once

#include <pthread.h>

// Starts a thread of the program under a name (pthread_setname_np, as the
// system's tools show it; a name longer than 15 characters is cut there).
// With joinable set the thread is joinable and its handle is written there:
// the caller joins or detaches it. With joinable null the thread starts
// detached and nothing is left to join. The name is set by the new thread
// itself before routine(argument) runs, so a detached thread that ends at
// once is never named through a stale handle.
//
// False when no thread can be made: nothing is started, routine does not
// run, *joinable is untouched, and the caller decides what then happens
// (runs the work in place, starts fewer workers, or reports it). Any thread.
bool PlatformStartThread(const char* name, void* (*routine)(void*), void* argument, pthread_t* joinable);

// Tests only: while on, every PlatformStartThread fails as when the system
// can make no more threads.
void PlatformSetThreadStartRefused(bool refused);
