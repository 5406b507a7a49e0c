// Writes the generated sample data tree next to a run folder:
//   make_sample_data <build folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/cpu_mode.h"
#include "tools/board_def_writer.h"
#include "tools/csd_writer.h"
#include "tools/gamepad_def_writer.h"
#include "tools/movie_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_tree.h"
#include "tools/sound_writers.h"

// Runs the generators in turn and stops at the first one that fails, leaving what was already
// written in place. The exit code is 0 when all succeed, 1 when a generator fails and 2 for a
// wrong argument count.
int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_data <folder holding run/, fs/ and nvram/>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!ToolMakeSampleTree(folder)) return 1;
    if (!ToolMakeSampleSystemTree(folder)) return 1;
    std::error_code ec;
    const std::string systemRoot = std::filesystem::absolute(folder + "/sysroot", ec).lexically_normal().string();
    // If the absolute path cannot be formed, ec is set and the board definition gets "/" as its
    // root instead, so this step still goes ahead.
    if (!ToolWriteSampleBoardDef(folder + "/nvram/board.def", ec ? std::string("/") : systemRoot)) return 1;
    if (!ToolWriteSampleGamepadDef(folder + "/fs/test/gamepad.def")) return 1;
    if (!ToolMakeSampleSound(folder + "/fs")) return 1;
    if (!ToolMakeSampleMovies(folder + "/fs")) return 1;
    if (!ToolMakeSampleCsd(folder + "/fs")) return 1;
    // After the sound: the sound banks pack its cue sheets.
    if (!ToolMakeSampleBanks(folder + "/fs")) return 1;
    return 0;
}
