// Fuzz target of the routing-table and resolver readers: arbitrary text
// gives routes of the named interface and at most two name servers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/am_osinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    // At most one route a line.
    size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    if (amOsinfoParseRoutes(text, "eth0").size() > lines) std::abort();
    uint32_t primary = 1, secondary = 1;
    const int result = amOsinfoParseResolver(text, &primary, &secondary);
    if (result != 0 && result != -1) std::abort();
    if (result == 0 && secondary != 0 && secondary == primary) std::abort();
    return 0;
}
