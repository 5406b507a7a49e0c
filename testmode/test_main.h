#pragma once

// The operator test program ("-t" on the command line): starts the board,
// opens its screen in the video mode of the board's display byte (a window of
// that size unless board.def lets it take the display over) and runs the
// operator pages until the operator leaves the root page; then it tears the
// board down, leaves the marker "/tmp/dizereve/test" and ends the process
// with status 0. Without a display it tears down, leaves the marker and
// returns 1.
int TestModeMain(int argc, char** argv);
