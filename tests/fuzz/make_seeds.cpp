// Writes the seed inputs of one fuzz target into a folder:
//   make_seeds <target> <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cpu_mode.h"
#include "tests/fuzz/fuzz_seeds.h"

// Builds every seed of the named target in memory, then writes each to its own file in the folder,
// which must already exist; the exit code is 2 for wrong usage and 1 for a failure.
int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <target> <folder>\n");
        return 2;
    }
    std::vector<FuzzSeed> seeds;
    if (!FuzzMakeSeeds(argv[1], &seeds)) return 1;
    for (const FuzzSeed& seed : seeds) {
        const std::string path = std::string(argv[2]) + "/" + seed.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written =
            file != nullptr && std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
        // Closing can fail when buffered bytes cannot be flushed, so a complete fwrite alone does
        // not count as success.
        if (file != nullptr && std::fclose(file) != 0) return 1;
        if (!written) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
