#pragma once

// The operator test program ("-t" on the command line). Returns the process's
// exit code.
int TestModeMain(int argc, char** argv);
