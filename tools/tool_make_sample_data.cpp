// Writes the generated sample data tree next to a run folder:
//   make_sample_data <build folder>
#include <cstdio>

#include "platform/cpu_mode.h"
#include "tools/sample_tree.h"

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_data <folder holding run/, fs/ and nvram/>\n");
        return 2;
    }
    return ToolMakeSampleTree(argv[1]) ? 0 : 1;
}
