#pragma once

#include <cstddef>
#include <string>

// The one root of the system's own OS paths (marker files such as
// "/tmp/dizereve/test" and "/var/tmp/warning", and later the network and
// clock files). The launch sets it from the board settings; it is "/" until
// then, so paths are used as they stand.

void PlatformSetSystemRoot(const std::string& root);
const std::string& PlatformGetSystemRoot();

// The host path of an absolute system path under the root ("/" + path
// gives the path itself). A path that is not absolute or that holds a ".."
// component is refused: the result is empty.
std::string PlatformSystemPath(const std::string& path);

// Creates (or touches) a file at a system path, making missing folders.
// Returns false and fills *error with the reason on failure.
bool PlatformTouchSystemFile(const std::string& path, std::string* error);

// Reads a whole file (a host path, as PlatformSystemPath gives) into *text,
// at most limit bytes; false when it cannot be opened.
bool PlatformReadTextFile(const std::string& hostPath, std::string* text, size_t limit = 1 << 20);
