// The shader warm-up workers on Mesa under the test's own Xvfb: workers in
// contexts of their own draw the programs handed to them (or link them from
// texts) while the main context keeps its state and can still use every
// program; stopping drops what is left and leaves nothing running; without
// a context none starts; a worker given up releases its context only while
// the display stays open.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_gl_loader.h"
#include "graphics/xggld_shader_warm.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gate.h"
#include "tests/support/gl_window.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/shader_warm_wait.h"

namespace {

constexpr const char* kVertex =
    "void main() { gl_FrontColor = gl_Color; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n";

std::string ColourFragment(const char* colour) {
    return std::string("void main() { gl_FragColor = vec4(") + colour + "); }\n";
}

// A program that writes one colour; 0 when it does not link.
GLuint ColourProgram(const char* colour) {
    const std::string fragment = ColourFragment(colour);
    const GLuint program = glCreateProgram();
    const char* texts[2] = {kVertex, fragment.c_str()};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = glCreateShader(kinds[i]);
        glShaderSource(shader, 1, &texts[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Holds every job until the gate opens, as a driver stuck in a compile.
testkit::Gate g_JobGate;
void HoldEveryJob(int32_t) { g_JobGate.Pass(); }

// A shut-down's wait for the workers to end, generous for a slow shared
// machine: none is given up unless it is held.
constexpr int32_t kEndWaitMs = 60000;

// Waits (generously, for a slow shared machine) until the workers are idle.
bool Drained() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (xggldShaderWarmPending() > 0) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class ShaderWarmGLTest : public testing::Test {
protected:
    static constexpr int kSize = 16;

    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepth));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        glViewport(0, 0, kSize, kSize);
    }
    void TearDown() override {
        g_JobGate.Open();
        xggldShaderWarmSetJobHook(nullptr);
        xggldShaderWarmShutdown(kEndWaitMs, false);
        EXPECT_TRUE(testkit::AwaitGivenUpShaderWorkers());
        for (GLuint program : m_Programs) glDeleteProgram(program);
        m_Gl.Close();
        xgGLTable = m_Saved;
    }
    GLuint Make(const char* colour) {
        const GLuint program = ColourProgram(colour);
        if (program != 0) m_Programs.push_back(program);
        return program;
    }

    testkit::GlWindow m_Gl;
    XgGLEntryTable m_Saved;
    std::vector<GLuint> m_Programs;
};

TEST_F(ShaderWarmGLTest, WorkersBuildTheQueueWhileTheMainContextKeepsItsStateAndPrograms) {
    const GLuint red = Make("1.0, 0.0, 0.0, 1.0");
    const GLuint blue = Make("0.0, 0.0, 1.0, 1.0");
    ASSERT_NE(red, 0u);
    ASSERT_NE(blue, 0u);
    // Main-context state the workers' draws must not touch.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUseProgram(blue);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);

    ASSERT_GE(xggldShaderWarmStart(2), 1);
    EXPECT_GE(xggldShaderWarmCount(), 1);
    EXPECT_EQ(xggldShaderWarmStart(2), xggldShaderWarmCount()) << "a second start adds no workers";
    const std::string fragments[] = {ColourFragment("1.0, 0.0, 0.0, 1.0"), ColourFragment("0.0, 1.0, 0.0, 1.0"),
                                     ColourFragment("0.0, 0.0, 1.0, 1.0")};
    for (const std::string& fragment : fragments) EXPECT_GT(xggldShaderWarmQueueTexts(kVertex, fragment.c_str()), 0);
    ASSERT_TRUE(Drained());
    EXPECT_GT(xggldShaderWarmQueueTexts(kVertex, fragments[1].c_str()), 0);
    ASSERT_TRUE(Drained());

    GLint current = 0, bound = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(current), blue);
    EXPECT_EQ(GLuint(bound), texture);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The main context's own program of the same texts draws its colour.
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    glUseProgram(red);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    uint32_t pixel = 0;
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
    EXPECT_EQ(pixel & 0xFFFFFFu, 0xFF0000u);
    glUseProgram(0);

    EXPECT_TRUE(xggldShaderWarmShutdown(kEndWaitMs, false));
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    EXPECT_EQ(xggldShaderWarmQueueTexts(kVertex, fragments[0].c_str()), 0) << "nothing runs to take it";
}

TEST_F(ShaderWarmGLTest, StopDropsWhatNoWorkerTookAndRefusesWhatHasNoWorker) {
    const std::string red = ColourFragment("1.0, 0.0, 0.0, 1.0");
    EXPECT_EQ(xggldShaderWarmStart(0), 0);
    EXPECT_EQ(xggldShaderWarmQueueTexts(kVertex, red.c_str()), 0);
    ASSERT_EQ(xggldShaderWarmStart(1), 1);
    EXPECT_EQ(xggldShaderWarmQueueTexts(kVertex, nullptr), 0);
    for (int i = 0; i < 200; ++i) xggldShaderWarmQueueTexts(kVertex, red.c_str());
    EXPECT_TRUE(xggldShaderWarmShutdown(kEndWaitMs, false));
    EXPECT_EQ(xggldShaderWarmPending(), 0);
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    EXPECT_TRUE(xggldShaderWarmShutdown(0, false));  // again: nothing to stop
    xggldShaderWarmRequestStop();                    // nothing to ask
    EXPECT_TRUE(xggldShaderWarmStopped());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(xggldShaderWarmStart(1), 1) << "workers start again";
}

// Texts are linked and drawn in a worker's context and numbered in the
// order queued; a text that does not compile still counts as done (the main
// build reports its own failures), and a new start numbers from 1 again.
TEST_F(ShaderWarmGLTest, TextJobsAreNumberedAndCountAsFinishedInOrder) {
    const std::string green = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    const std::string broken = "void main() { gl_FragColor = ; }\n";
    EXPECT_EQ(xggldShaderWarmQueueTexts(kVertex, green.c_str()), 0) << "no worker runs";
    ASSERT_GE(xggldShaderWarmStart(2), 1);
    const struct {
        const char* fragment;
        int32_t number;
    } kCases[] = {{green.c_str(), 1}, {broken.c_str(), 2}, {green.c_str(), 3}};
    for (const auto& c : kCases) EXPECT_EQ(xggldShaderWarmQueueTexts(kVertex, c.fragment), c.number);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(xggldShaderWarmFinished(), 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "the main context's program is its own";

    EXPECT_TRUE(xggldShaderWarmShutdown(kEndWaitMs, false));
    EXPECT_EQ(xggldShaderWarmFinished(), 0);
    ASSERT_GE(xggldShaderWarmStart(1), 1);
    EXPECT_EQ(xggldShaderWarmQueueTexts(kVertex, green.c_str()), 1);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(xggldShaderWarmFinished(), 1);
}

// A process held to a few cores starts workers for those, not for every
// core of the machine.
TEST_F(ShaderWarmGLTest, TheDefaultCountFollowsTheCoresTheProcessMayUse) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const int allowed = CPU_COUNT(&saved);
    EXPECT_EQ(xggldShaderWarmDefaultWorkers(), std::clamp(allowed - 1, 1, 8));
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &saved)) continue;
        CPU_SET(cpu, &two);
        ++taken;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    EXPECT_EQ(xggldShaderWarmDefaultWorkers(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

// A worker given up while its job is held ends on its own once the job
// returns. While the display stays open it releases its context (a worker
// given up on a warm start does not keep one for the rest of the run); once
// the display is left (the exit's step before it closes) it makes no GLX
// call at all: its context is left to the process's exit.
TEST_F(ShaderWarmGLTest, AGivenUpWorkerReleasesItsContextOnlyWhileTheDisplayStaysOpen) {
    const std::string red = ColourFragment("1.0, 0.0, 0.0, 1.0");
    xggldShaderWarmSetJobHook(HoldEveryJob);
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "the display left" : "the display open");
        g_JobGate.Close();
        ASSERT_EQ(xggldShaderWarmStart(1), 1);
        ASSERT_GT(xggldShaderWarmQueueTexts(kVertex, red.c_str()), 0);
        ASSERT_TRUE(g_JobGate.AwaitWaiting(1));
        EXPECT_EQ(xggldShaderWarmPreparing(), 0) << "its context was made before it took the job";
        // Given up at once; leaving the display waits for no worker that
        // draws, only for one that makes or releases its context.
        EXPECT_EQ(xggldShaderWarmShutdown(0, left), left);
        EXPECT_EQ(xggldShaderWarmAbandoned(), 1);
        testkit::GLRecorder recorder;
        for (const char* name : {"glXMakeContextCurrent", "glXDestroyContext", "glXDestroyPbuffer"})
            ASSERT_TRUE(recorder.Record(name));
        recorder.SetForward(true);
        g_JobGate.Open();
        ASSERT_TRUE(testkit::AwaitGivenUpShaderWorkers());
        const size_t released = left ? 0 : 1;
        EXPECT_EQ(recorder.Count("glXMakeContextCurrent"), released) << recorder.Dump();
        EXPECT_EQ(recorder.Count("glXDestroyContext"), released) << recorder.Dump();
    }
}

TEST_F(ShaderWarmGLTest, NoWorkerStartsWithoutACurrentContext) {
    ASSERT_TRUE(glXMakeCurrent(m_Gl.display, None, nullptr));
    EXPECT_EQ(xggldShaderWarmStart(2), 0);
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    ASSERT_TRUE(glXMakeCurrent(m_Gl.display, m_Gl.window, m_Gl.context));
}

}  // namespace
