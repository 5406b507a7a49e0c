#pragma once

#include <cstdint>

// The process's one OpenAL device and context, shared by the sound output
// and the ADX streams. Reference-counted: the first acquire opens the
// default device and makes its context current, the last release closes it.
// OpenAL Soft reads its own configuration (ALSOFT_CONF) at the first open,
// so tests pick the wave or null backend before it. Main thread only.

// True when a device is open after the call; every call, successful or not,
// must be matched by one AlDeviceRelease.
bool AlDeviceAcquire();
void AlDeviceRelease();
bool AlDeviceIsOpen();
// Number of outstanding acquires.
int32_t AlDeviceUsers();
