#pragma once

// Keeps the GL driver modules loaded so far (Mesa's "*_dri.so" and
// "libgallium*" files) in memory until the process ends, in sanitizer
// builds only; elsewhere it does nothing.
//
// Why: closing the display unloads the driver, and with it the only roots of
// the caches Mesa keeps for the life of the process (its executable-memory
// heap, for one). LeakSanitizer then reports them as leaks whose frames name
// no module, so tests/support/lsan.supp cannot match them by the driver's
// name. Call it once a GL context exists. Main thread.
void PlatformPinGlDriver();
