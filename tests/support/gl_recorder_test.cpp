// The shared GL call recorder: names and arguments of recorded calls, the
// restored table, forwarding, absent slots and the per-call hook.
#include <gtest/gtest.h>

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

int g_ForwardedViewports = 0;
// A table slot holds a plain function pointer, which cannot carry captured state, so the count is
// kept in a global.
void CountViewport(GLint, GLint, GLsizei, GLsizei) { ++g_ForwardedViewports; }
GLboolean AnswerTrue(GLenum) { return GL_TRUE; }

TEST(GLRecorderTest, RecordsNamesAndArgumentsInOrderAndRestoresTheTable) {
    // Copies of the slots' current pointers, taken before the recorder exists, to compare with
    // once it is gone.
    const auto linkedClear = glClear;
    const auto loadedProgram = glUseProgramObjectARB;
    {
        testkit::GLRecorder recorder;
        // Forwarding is off by default, so none of the calls below reaches GL and no context is
        // needed.
        recorder.RecordAll();
        glViewport(10, 20, 99, 199);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgramObjectARB(0);
        const float matrix[16] = {};
        glLoadMatrixf(matrix);

        // Stops the test on a wrong count, because the checks below index into the calls.
        ASSERT_EQ(recorder.Calls().size(), 5u) << recorder.Dump();
        EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"glViewport", "glClearColor", "glClear",
                                                              "glUseProgramObjectARB", "glLoadMatrixf"}));
        EXPECT_EQ(recorder.Calls()[0].args, (std::vector<double>{10, 20, 99, 199}));
        EXPECT_EQ(recorder.Calls()[0].Text(), "glViewport(10, 20, 99, 199)");
        // These fractions are exact in binary, so the floats widen to equal doubles.
        EXPECT_EQ(recorder.Calls()[1].args, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
        EXPECT_EQ(recorder.Calls()[2].args[0], double(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
        EXPECT_EQ(recorder.Calls()[4].pointers.size(), 1u);
        EXPECT_EQ(recorder.Count("glClear"), 1u);
        EXPECT_EQ(recorder.IndexOf("glClear"), 2);
        // glClear was the third call, index 2; a search from 3 sees only the last two calls.
        EXPECT_EQ(recorder.IndexOf("glClear", 3), -1);
        recorder.Clear();
        EXPECT_TRUE(recorder.Calls().empty());
    }
    EXPECT_EQ(glClear, linkedClear);
    EXPECT_EQ(glUseProgramObjectARB, loadedProgram);
}

TEST(GLRecorderTest, ForwardsToTheSavedFunctionOnlyWhenAsked) {
    const auto saved = glViewport;
    // Must be set before the recorder is made, since forwarding goes to the function found in the
    // table at that moment.
    glViewport = CountViewport;
    g_ForwardedViewports = 0;
    {
        testkit::GLRecorder recorder;
        ASSERT_TRUE(recorder.Record("glViewport"));
        glViewport(0, 0, 1, 1);
        EXPECT_EQ(g_ForwardedViewports, 0);
        recorder.SetForward(true);
        glViewport(0, 0, 1, 1);
        EXPECT_EQ(g_ForwardedViewports, 1);
        // Both calls are recorded, though only the second was forwarded.
        EXPECT_EQ(recorder.Count("glViewport"), 2u);
    }
    // The recorder's destructor put CountViewport back, as that was in its saved table, so the
    // earlier function has to be restored here.
    glViewport = saved;
}

TEST(GLRecorderTest, ForwardedResultsComeBackAndUnforwardedOnesAreZero) {
    const auto saved = glIsEnabled;
    glIsEnabled = AnswerTrue;
    {
        testkit::GLRecorder recorder;
        recorder.Record("glIsEnabled");
        // AnswerTrue never returns GL_FALSE, so this result can only be the recorder's own zero.
        EXPECT_EQ(glIsEnabled(GL_FOG), GL_FALSE);
        recorder.SetForward(true);
        EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);
    }
    glIsEnabled = saved;
}

TEST(GLRecorderTest, AbsentSlotsStayAbsentWhenAskedAndUnknownNamesAreRefused) {
    const auto saved = glXSwapIntervalSGI;
    const auto linkedClear = glClear;
    // Cleared ahead of the recorder so that its saved table has a null slot for RecordAll(false)
    // to skip.
    glXSwapIntervalSGI = nullptr;
    {
        testkit::GLRecorder recorder;
        EXPECT_FALSE(recorder.Record("glNoSuchEntry"));
        recorder.RecordAll(false);
        EXPECT_EQ(glXSwapIntervalSGI, nullptr);
        // Shows that RecordAll did install its functions, so the null slot above was skipped on
        // purpose.
        EXPECT_NE(glClear, linkedClear);
    }
    glXSwapIntervalSGI = saved;
}

TEST(GLRecorderTest, HookSeesPointedDataDuringTheCall) {
    testkit::GLRecorder recorder;
    recorder.Record("glLoadMatrixf");
    float seen = 0.0f;
    // Reads through the raw pointer while the caller's matrix is still alive; element 10 is the
    // one set to 3.5 below, and the others are zero.
    recorder.OnCall([&](const testkit::GLCall& call) { seen = static_cast<const float*>(call.pointers[0])[10]; });
    float matrix[16] = {};
    matrix[10] = 3.5f;
    glLoadMatrixf(matrix);
    EXPECT_EQ(seen, 3.5f);
}

}  // namespace
