// Fuzz target of the chunk data files: an arbitrary file is read, changed
// and erased; a change that succeeds reads back, and nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "board/am_chunk_data.h"
#include "platform/system_paths.h"

// Stores the input as a file in the working directory, makes that directory the system root, and
// then reads, sets and erases chunks through the root-relative name. The process id in the name
// keeps parallel workers off each other's file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return 0;
    PlatformSetSystemRoot(folder);
    const std::string name = "/chunk_data_fuzz." + std::to_string(getpid()) + ".bin";
    const std::string host = std::string(folder) + name;
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    // A short write skips the chunk calls but still reaches the clean-up; an empty input counts as
    // written and tests a zero-length file.
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        uint8_t buffer[64];
        for (const char* tag : {"GBID", "AAAA", "\0\0\0\0"}) {
            // Holds the buffer's capacity going in and the chunk's size coming out, so it is set
            // again for each tag.
            uint32_t got = sizeof buffer;
            const int result = amChunkDataGet(name.c_str(), tag, buffer, &got);
            if (result != 0 && result != -3 && result != -5) std::abort();
            if (got > sizeof buffer) std::abort();
        }
        static const char kData[] = "fuzzed chunk";
        const int set = amChunkDataSet(name.c_str(), "GBID", kData, sizeof kData);
        // A malformed file may refuse the change, but a success must read back all 13 bytes, the
        // terminating zero included.
        if (set == 0) {
            uint32_t got = sizeof buffer;
            if (amChunkDataGet(name.c_str(), "GBID", buffer, &got) != 0 || got != sizeof kData ||
                std::memcmp(buffer, kData, sizeof kData) != 0) {
                std::abort();
            }
            if (amChunkDataErase(name.c_str(), "GBID") != 0) std::abort();
        }
        amChunkDataErase(name.c_str(), "AAAA");
    }
    unlink(host.c_str());
    PlatformSetSystemRoot("/");
    return 0;
}
