// Test runner of the unit, audio and net test programs.
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/cpu_mode.h"
#include "tests/support/test_isolation.h"

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    // No unit, audio or net test may reach a display; gl tests start their own.
    unsetenv("DISPLAY");
    // No test plays on the host's sound device: OpenAL Soft's silent backend
    // unless a test chose its own (the audio tests pick the wave backend).
    setenv("ALSOFT_DRIVERS", "null", 0);
    testing::InitGoogleTest(&argc, argv);
    testkit::RestoreSharedSettingsAfterEachTest();
    return RUN_ALL_TESTS();
}
