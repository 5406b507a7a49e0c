// Process entry: the operator test program with "-t", otherwise the game.
#include <cstdio>
#include <cstring>

#include <X11/Xlib.h>

#include "game/app_launch.h"
#include "graphics/xggld_shader_warm.h"
#include "platform/cpu_mode.h"
#include "testmode/test_main.h"

int main(int argc, char** argv) {
    // Before any Xlib call: the power-on shader build workers make and use
    // their GL contexts on the game's X connection from their own threads.
    // Newer Xlib does this at its first call; older ones do not.
    if (XInitThreads() == 0) {
        std::fprintf(stderr, "XInitThreads failed: no shader build workers\n");
        xggldShaderWarmAllow(false);
    }
    PlatformSetFlushToZero();
    if (argc >= 2 && std::strcmp(argv[1], "-t") == 0) {
        return TestModeMain(argc, argv);
    }
    return AppRunGame(argc, argv);
}
