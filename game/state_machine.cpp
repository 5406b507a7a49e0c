/*
 * Prints a warning the first time a state machine's queue refuses a record, then stays silent.
 */
#include "game/state_machine.h"

#include "framework/ko_print.h"

void StateMachineReportFullQueue() {
    static bool s_Reported = false;
    if (s_Reported) return;
    s_Reported = true;
    KoPrintWarning("state machine: queue full (7 records); further records refused");
}
