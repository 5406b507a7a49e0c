// Process entry: the operator test program with "-t", otherwise the game.
#include <cstring>

#include "game/app_launch.h"
#include "platform/cpu_mode.h"
#include "testmode/test_main.h"

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    if (argc >= 2 && std::strcmp(argv[1], "-t") == 0) {
        return TestModeMain(argc, argv);
    }
    return AppRunGame(argc, argv);
}
