#include "framework/ko_init.h"

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "graphics/xg_error.h"
#include "graphics/xg_math.h"

int KoInit() {
    // Graphics library first: its error tables, then its random generators.
    xgInitErrorTable();
    xgResetRand();
    KoDebugInit();
    KoHeapReset();
    return KoTimerInit(1);
}

int KoTerminate() {
    KoHeapReset();
    KoDebugTerm();
    return 1;
}
