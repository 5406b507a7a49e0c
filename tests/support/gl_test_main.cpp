// Test runner of the gl test programs: every such process runs against its
// own Xvfb, started before the first test and stopped after the last.
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/cpu_mode.h"
#include "tests/support/xvfb.h"

namespace {

class XvfbEnvironment : public testing::Environment {
public:
    void SetUp() override {
        unsetenv("DISPLAY");
        if (!testkit::ProcessXvfb().Start()) {
            FAIL() << "could not start a private Xvfb";
        }
    }
    void TearDown() override { testkit::ProcessXvfb().Stop(); }
};

}  // namespace

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    // No test plays on the host's sound device: OpenAL Soft's silent backend
    // unless a test chose its own (the audio tests pick the wave backend).
    setenv("ALSOFT_DRIVERS", "null", 0);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
