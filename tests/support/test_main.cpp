// Test runner of the unit, audio and net test programs.
#include <gtest/gtest.h>

#include "platform/cpu_mode.h"

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
