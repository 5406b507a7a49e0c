#pragma once

#include <cstdint>

#include "platform/baseboard_device.h"

// Baseboard layer: open and close the driver, choose the protocol generation
// from the driver's version, send command records and wait for their
// acknowledgements. The driver is reached through the installed baseboard
// backend (platform/baseboard_device.h). Safe to call from several threads.

extern const char bcLibVersionText[];  // "bcLib Ver.0.40 Build:" date and time

// Opens "/dev/cbb", reads the driver version, chooses the protocol and
// starts the shared-memory module. 1 on success, 0 on failure (the device is
// closed again).
int bcLibInit();
// Closes the device, stops the shared-memory module; always 1.
int bcLibExit();

// Sets the protocol flags from the driver version (upper 16 bits compared):
// 0x1000000 and above new shared memory and new commands, 0x150000 and above
// new commands only, below that neither (pending driver data is drained).
void bcChangeDriverInterface(uint32_t version);
// For a driver below 0x150000: reads and drops reply records while the
// device reports data within 200 ms. Does nothing otherwise.
void bcCleanUpTargetCommandArea();
// The driver version read at start (0 when unknown or closed).
uint32_t bcGetDriverVersion();

// Sends a 32-byte command record (code, arguments 1 to 7). Returns the
// request id (0 or more), or -1 when the driver refused it.
int bcSendBaseCommand(const CbbCommandRecord* record);

inline constexpr uint32_t BC_WAIT_POLL = 0x100;  // ask once, 0 when not completed
// Waits for the acknowledgement of request `id` and returns the command's
// result. Bits 0-2 of flags: result values to copy to `out` (0, 1 and 7 copy
// one; 2 to 6 that many); `out` may be null. Without BC_WAIT_POLL it asks
// until the result is non-zero (holding the command lock). -11 for the id -1
// or a failed acknowledgement request.
int bcWaitAck(int id, uint32_t* out, uint32_t flags);

// For the layer's own modules.
bool bcIsNewSharedMemory();
bool bcIsNewCommandProtocol();
int bcGetDeviceFd();  // negative while closed
PlatformBaseboardDevice* bcGetDevice();

// Time source of the layer's waits, in microseconds of a monotonic clock.
// Tests install their own to simulate clock jumps; null restores the
// default (steady clock).
using BcClockFunction = int64_t (*)();
void bcSetClock(BcClockFunction clock);
int64_t bcNowMicroseconds();
// Microseconds since `start`, where a negative difference (a clock that went
// back) counts as elapsed: it gives INT64_MAX.
int64_t bcElapsedMicroseconds(int64_t start);
