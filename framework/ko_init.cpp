/*
 * Brings the framework up and down; the hooks table and each of its entries are tested separately
 * because either may be null.
 */
#include "framework/ko_init.h"

#include "framework/ko_graphics_hooks.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"

int KoInit() {
    // Graphics library first: its error tables, then its random generators.
    const KoGraphicsHooks* graphics = KoGetGraphicsHooks();
    if (graphics && graphics->initErrorTable) graphics->initErrorTable();
    if (graphics && graphics->resetRand) graphics->resetRand();
    KoDebugInit();
    KoHeapReset();
    return KoTimerInit(1);
}

int KoTerminate() {
    // The heap is reset before the debug settings end.
    KoHeapReset();
    KoDebugTerm();
    return 1;
}
