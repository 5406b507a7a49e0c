#pragma once

// Framework-wide start and stop, run first in the application's start and
// last in its finalisation, once each.
//
// KoInit resets the debug settings to their defaults and starts timer
// channel 1; returns 1 (the channel always starts). KoTerminate stops what
// KoInit started; returns 1. Neither can fail.
int KoInit();
int KoTerminate();
