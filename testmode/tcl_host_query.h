#pragma once

#include <string>
#include <vector>

// What the operator pages ask of the host: programs run as fixed argument
// lists through the command seam (platform/process_run.h), their output
// filtered here instead of by a shell pipeline. Main thread.

// Runs argv[0] with the arguments; true when it exits with status 0. Its
// output is taken and dropped.
bool TclProgramSucceeds(const std::vector<std::string>& argv);
// True when the program exits with status 0 and its output holds pattern
// (the lines "lspci" or "lsmod" print, for one).
bool TclProgramOutputHas(const std::vector<std::string>& argv, const char* pattern);

// The hardware address of "ifconfig" text: the fifth blank-separated field
// of the first line holding "HWaddr". False (address untouched) when there
// is no such line or field.
bool TclParseHardwareAddress(const std::string& ifconfigText, std::string* address);
// Fills text (64 bytes) with the interface's hardware address from
// "ifconfig <interface>": "00:00:00:00:00:00" when the program cannot run,
// unchanged when it names no address.
void TclReadHardwareAddress(const char* interfaceName, char* text);
