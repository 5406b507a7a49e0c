#pragma once

#include "testmode/test_main.h"

// The game launch: brings the machine up, runs the application's main loop,
// tears the board down and leaves the exit marker. Returns the main loop's
// result.
int AppRunGame(int argc, char** argv);
