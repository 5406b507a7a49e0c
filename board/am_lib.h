#pragma once

#include <cstdint>

// amLib: start and stop of the board library. The start gains the right to
// use I/O ports, finds the chipset's port bases and starts the baseboard
// layer; every other module asks amLibIsReady whether the library is up.
// Ports go through the installed chipset backend (platform/chipset_ports.h),
// the baseboard through the installed baseboard backend. Main thread only.

extern const char amLibVersionText[];  // "amLib Ver.0.02 Build:" date and time

// Start options. Without a record both steps are on.
struct AmLibOptions {
    uint32_t reserved;        // not used
    uint32_t readBases;       // read the chipset's port bases
    uint32_t startBaseboard;  // start the baseboard layer (bcLibInit)
};

// Clears the state and marks the library started, raises the I/O privilege
// level to 3 (-1 when refused: "amLibInit: iopl ng."), then reads the bases
// ("amLibInit: cannot open ..." when the bridge configuration cannot be
// read; the library goes on without them) and starts the baseboard layer
// ("amLibInit: bcLibInit ng." on failure; the library goes on, not ready).
// 0 once the privilege was obtained. Messages print above log level 0.
int amLibInit(const AmLibOptions* options);
// Stops the baseboard layer when it is up, drops the privilege, clears the
// state; 0.
int amLibExit();
// 1 when started and the baseboard layer is up, else 0.
int amLibIsReady();

// For the library's own modules: started flag, whether the bases were read,
// and the bases (bit 0 cleared; 0 when not read).
int amLibIsStarted();
int amLibIsBaseRead();
uint16_t amLibGetGpioBase();
uint16_t amLibGetPmBase();

// Diagnostics level (0 at start: silent); returns the old level.
int amLibSetLogLevel(int level);
