#pragma once

#include <cstdint>

typedef struct _XDisplay Display;

// What the framework asks of the graphics library above it. The graphics
// library installs the table (xgInstallFrameworkHooks, run by every
// XgApplication's construction, so before the application's Start); the
// table must outlive its use. Each entry may be null, as may the whole
// table: the framework then does what it does without a graphics library,
// as said at each entry.
struct KoGraphicsHooks {
    // KoInit runs these first, in this order: the graphics error table
    // (xgInitErrorTable), then its random generators (xgResetRand).
    // Null: no graphics state to set up; skipped.
    void (*initErrorTable)();
    void (*resetRand)();
    // KoDebugInit hands the framework's debug print to the graphics library
    // as its print hook (xgSetPrintHook). Null: skipped.
    void (*setPrintHook)(void (*hook)(const char* text));
    // The display of the running graphics system (xgGetXDisplay), through
    // which the keyboard server maps key symbols to key codes. Null (or a
    // null display): the display given to the server, else the event's own.
    Display* (*getXDisplay)();
    // Sine and cosine of an angle in 65536ths of a turn (xgSin, xgCos), by
    // which the pad server turns a hat angle into its analog pair. Null: the
    // same single-precision sinf and cosf of the angle in radians.
    float (*sinAngle)(int32_t angle);
    float (*cosAngle)(int32_t angle);
};

// Installs the table (null removes it).
void KoSetGraphicsHooks(const KoGraphicsHooks* hooks);
const KoGraphicsHooks* KoGetGraphicsHooks();
