#pragma once

// Framework-wide start and stop, run first in the application's start and
// last in its finalisation, once each.
//
// KoInit sets up the graphics library's error table and random generators
// (through its hooks, framework/ko_graphics_hooks.h, when installed), resets
// the debug settings to their defaults and the framework heap, and starts
// timer channel 1; returns 1 (the channel always starts).
// KoTerminate resets the heap and ends the debug settings; returns 1.
// Neither can fail.
int KoInit();
int KoTerminate();
