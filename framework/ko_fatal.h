#pragma once

// The program's stop after a fault it cannot go on from (a 32-bit pointer
// word outside the low region, a start that cannot complete). The message
// goes to standard error whatever the debug level, then the restore hook
// puts back what the program changed outside itself (the display takeover),
// then the process aborts.

// Called once by KoFatalStop. onOwnerThread is true on the thread that set
// the hook; on any other thread the hook must not use the owner's
// connections (Xlib is not shared between threads here).
using KoFatalRestore = void (*)(void* user, bool onOwnerThread);

// Sets (or with null clears) the one restore hook; the calling thread
// becomes its owner thread.
void KoFatalSetRestore(KoFatalRestore restore, void* user);

// Prints "<message>\n" on standard error, runs the restore hook (once, even
// when several threads stop at the same time or the hook itself stops) and
// aborts.
[[noreturn]] void KoFatalStop(const char* message);
