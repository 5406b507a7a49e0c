// Test runner of the gl test programs: every such process runs against its
// own Xvfb, started before the first test and stopped after the last.
#include <cstdlib>
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "platform/cpu_mode.h"
#include "tests/support/test_isolation.h"
#include "tests/support/xvfb.h"

namespace {

// One connection with GLX set up, never closed: Mesa then keeps its driver
// loaded to the end of the process, so that the leak checker of a
// sanitizer run can name (and its suppressions match) what the driver keeps.
Display* g_GlDriverHolder = nullptr;

void KeepGlDriverLoaded() {
    g_GlDriverHolder = XOpenDisplay(nullptr);
    if (!g_GlDriverHolder) return;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(g_GlDriverHolder, DefaultScreen(g_GlDriverHolder), attributes);
    if (visual) XFree(visual);
}

class XvfbEnvironment : public testing::Environment {
public:
    void SetUp() override {
        unsetenv("DISPLAY");
        if (!testkit::ProcessXvfb().Start()) {
            FAIL() << "could not start a private Xvfb";
        }
        KeepGlDriverLoaded();
    }
    void TearDown() override { testkit::ProcessXvfb().Stop(); }
};

}  // namespace

int main(int argc, char** argv) {
    // As the game does: the shader build workers use the tests' X
    // connections from their own threads.
    XInitThreads();
    PlatformSetFlushToZero();
    // No test plays on the host's sound device: OpenAL Soft's silent backend
    // unless a test chose its own (the audio tests pick the wave backend).
    setenv("ALSOFT_DRIVERS", "null", 0);
    testing::InitGoogleTest(&argc, argv);
    testkit::RestoreSharedSettingsAfterEachTest();
    testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
