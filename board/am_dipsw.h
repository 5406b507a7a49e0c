#pragma once

#include <cstdint>

// amDipsw: the board's eight DIP switches and two output lines on the
// chipset's general-purpose I/O registers. Needs amLibInit to have read the
// port bases. Main thread only.

extern const char amDipswVersionText[];  // "amDipsw Ver.0.03 Build:" date and time

// Clears the state; -1 when the library has not started or has no port
// bases. Otherwise saves the three selection registers, selects the switch
// and output lines as general-purpose I/O and returns 0.
int amDipswInit();
// -1 when not initialised; otherwise puts back the selection bits it changed
// (other bits as they are now) and ends the module (later calls give -1); 0.
int amDipswExit();
// The DIP-switch byte: bit n set while switch n is on (its line pulled low).
// Bit 0 is the board's TEST switch, bit 1 its SERVICE switch. -2 for a null
// pointer, -1 when not initialised, else 0.
int amDipswGetData(uint8_t* data);
// Bit 0 drives output line 19, bit 1 line 20; a set bit pulls its line low.
// -1 when not initialised, else 0.
int amDipswSetOutput(uint32_t value);
