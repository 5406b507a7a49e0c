// Fuzz target of the "buffer.ini" reader: any text parsed with two
// reference sizes; every definition must come out whole.
#include <cstdint>
#include <cstdlib>

#include "game/render/render_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t rejected = 0;
    const std::vector<BufferDefinition> definitions =
        Buffer::Parse(reinterpret_cast<const char*>(data), size, 800, 480, 1280, 768, &rejected);
    for (const BufferDefinition& d : definitions) {
        if (d.kind < 1 || d.kind > 4) std::abort();
    }
    if (rejected < 0) std::abort();
    return 0;
}
