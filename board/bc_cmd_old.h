#pragma once

#include <cstdint>

#include "platform/baseboard_device.h"

// The baseboard layer's debug print and the older host-command protocol
// (drivers below 0x150000): 128 request slots, codes below 0x1000 in slots 0
// to 63, the others in 64 to 127; the slot number is the request id.

extern const char bcCmdOldVersionText[];  // "bcCmdOld Ver.0.17 Build:" date and time

// Prints "(BC):" and the formatted text (at most 255 characters) to standard
// output when mask shares a bit with the print level (0 at start: silent).
void bcLog(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Sets the print level; returns the old one.
uint32_t bcSetLogLevel(uint32_t level);

// Clears the slot table (called when the protocol is chosen).
void bcResetHostSlots();
// Sends a command record through the host-command area: the slot number,
// -21 when the area stays busy for 5 ms, -1 when the driver refuses it or
// every slot of the range is in use.
int bcWriteHostCommand(const CbbCommandRecord* record);
// Waits up to 10 s for a reply record and files it under its slot.
void bcFdRead();
// Waits for the reply of a slot as bcWaitAck does; -22 for a slot above 127.
int bcWaitAckOld(int slot, uint32_t* out, uint32_t flags);
