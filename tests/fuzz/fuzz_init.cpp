// Start of every libFuzzer target: flush-to-zero first, as every program of
// the project sets it, so the readers compute as they do in the game.
#include "platform/cpu_mode.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    PlatformSetFlushToZero();
    return 0;
}
