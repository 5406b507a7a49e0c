// Test runner of the unit, audio and net test programs.
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/cpu_mode.h"

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    // No unit, audio or net test may reach a display; gl tests start their own.
    unsetenv("DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
