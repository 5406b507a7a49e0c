#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Runs an external program from an argument vector: never through a shell,
// so no argument is ever read as shell text. The program is looked up on
// PATH when its name has no slash. Blocks until it ends.

// argv: null-terminated, argv[0] the program. Returns the exit status
// (0 to 255), or -1 when the program cannot be started or ends by a signal.
int PlatformRunProgram(const char* const* argv);

// As PlatformRunProgram, and the program's standard output in *output: at
// most `limit` bytes are kept, the rest is read and dropped so that the
// program never blocks on a full pipe. Standard input reads as empty.
int PlatformRunProgramOutput(const char* const* argv, std::string* output, size_t limit);

// Test seam: while set, every run of both calls goes to the hook instead of
// the host (argv as texts; output null for PlatformRunProgram) and returns
// the hook's status. Null (the default) runs programs for real.
using PlatformProgramHook = int (*)(void* user, const std::vector<std::string>& argv, std::string* output);
void PlatformSetProgramHook(PlatformProgramHook hook, void* user);
