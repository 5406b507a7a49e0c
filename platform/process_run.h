#pragma once

// Runs an external program from an argument vector: never through a shell,
// so no argument is ever read as shell text. The program is looked up on
// PATH when its name has no slash. Blocks until it ends.

// argv: null-terminated, argv[0] the program. Returns the exit status
// (0 to 255), or -1 when the program cannot be started or ends by a signal.
int PlatformRunProgram(const char* const* argv);
