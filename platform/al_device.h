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
// Tests: while set, the device opened is a loopback device (48 kHz, stereo,
// 16-bit) that mixes only when the test renders it (alcRenderSamplesSOFT),
// so that what the sources have played is the test's choice, not the
// machine's. Takes effect at the next open; false when OpenAL has no
// loopback devices.
bool AlDeviceUseLoopback(bool on);
