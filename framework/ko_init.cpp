#include "framework/ko_init.h"

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"

int KoInit() {
    // Graphics library first: xgInitErrorTable(), then xgResetRand().
    KoDebugInit();
    KoHeapReset();
    return KoTimerInit(1);
}

int KoTerminate() {
    KoHeapReset();
    KoDebugTerm();
    return 1;
}
