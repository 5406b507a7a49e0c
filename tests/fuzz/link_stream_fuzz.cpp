// Fuzz target of the TCP stream splitter: the input is fed in chunks whose
// sizes come from its own bytes, and datagrams are taken out with varying
// capacities; every datagram fits the capacity and the largest read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/link_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlatformStreamSplitter splitter;
    uint8_t out[1024];
    size_t at = 0;
    while (at < size) {
        size_t chunk = 1 + data[at] % 64;
        if (chunk > size - at) chunk = size - at;
        splitter.Append(data + at, chunk);
        const size_t capacity = 12 + (data[at] * 7) % 1012;
        for (;;) {
            const size_t before = splitter.Buffered();
            const size_t n = splitter.Next(out, capacity);
            if (n == 0) break;
            if (n > capacity || n > PlatformStreamSplitter::kMaxDatagram) std::abort();
            if (splitter.Buffered() >= before) std::abort();
        }
        at += chunk;
    }
    return 0;
}
