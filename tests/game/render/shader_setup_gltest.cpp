// The game's shader set-up on Mesa under the test's own Xvfb: the start-up
// publishes the standard sources and runs no external compiler, the
// initial list builds 18 programs a frame, named pairs link or fail
// cleanly; and the render buffers of "buffer.ini" are created, registered
// and released.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/render/render_buffer.h"
#include "game/render/shader_setup.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xggld_shader.h"
#include "graphics/xggld_shader_warm.h"
#include "graphics/xgld_view.h"
#include "scene/scn_registry.h"
#include "scene/scn_system.h"
#include "tests/graphics/xg_gl_system_fixture.h"
#include "tests/support/gate.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tools/buffer_ini_writer.h"
#include "tools/std_shader_writer.h"
#include "media/ko_adx_file.h"
// Last: it brings in the X11 headers.
#include "tests/support/gl_recorder.h"
#include "tests/support/shader_warm_wait.h"

namespace {

// A context slow to make, and a driver stuck in a compile. The fixture
// closes both gates at every test's start and opens them at its end.
testkit::Gate g_ContextGate;
testkit::Gate g_JobGate;
void HoldContexts() { g_ContextGate.Pass(); }
// Job 3 stays in its compile until the job gate opens.
void HoldJobThree(int32_t job) {
    if (job == 3) g_JobGate.Pass();
}

std::string& Printed() {
    static std::string text;
    return text;
}
void Capture(const char* text) { Printed() += text; }

class ShaderSetupGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_TRUE(ToolWriteStdShader(m_Dirs.Fs() + "/shader"));
        ASSERT_TRUE(ToolWriteSampleBuffers(m_Dirs.Run(), m_Dirs.Fs() + "/shader"));
        ASSERT_EQ(KoFileServerCreate(), 1);
        // As the game assigns it: whole sectors are read.
        KoAdxFileInstall();
        ASSERT_EQ(KoFileServerAssign("shader+", KOFS_DEVICE_HOST, "../fs/shader/", KOFS_MODE_ADX), 1);
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        scnSetShaderDirectory("../fs/shader/");
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Capture);
        Printed().clear();
        g_ContextGate.Close();
        g_JobGate.Close();
    }
    void TearDown() override {
        g_ContextGate.Open();
        g_JobGate.Open();
        ShaderSetBuildWorkers(-1);
        ShaderSetWorkerStallSeconds(0.0);
        ShaderSetWarmJobSeconds(-1.0);
        xggldShaderWarmSetJobHook(nullptr);
        xggldShaderWarmSetPrepareHook(nullptr);
        // A test stopped early leaves workers behind, which share the
        // test context's objects: they end before the context goes.
        xggldShaderWarmShutdown(60000, false);
        EXPECT_TRUE(testkit::AwaitGivenUpShaderWorkers());
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
        XgGLSystemTest::TearDown();
    }

    static constexpr size_t kAreaSize = 4 << 20;
    void* m_Area = nullptr;
    testkit::TempDirs m_Dirs;
    char m_OldCwd[4096] = {};
    int32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};

TEST_F(ShaderSetupGLTest, StartUpPublishesTheSourcesAndRunsNoCompiler) {
    ShaderCreate();
    EXPECT_EQ(xgGetShaderCompileAllowed(), 0);
    EXPECT_EQ(xgGetCompiledShaderMode(), 1);
    EXPECT_EQ(scnGetShaderFlagTable(), GetSceneShaderFlagTbl());
    const auto* data = static_cast<const XgStdShaderData*>(scnRegistryFindByName("STD_SHADER_DATA_BUFF"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data->vertexSource, data->vertexLength), ToolStdShaderVertexSource());
    EXPECT_EQ(std::string(data->fragmentSource, data->fragmentLength), ToolStdShaderFragmentSource());
    EXPECT_NE(Printed().find("STDSHADER SIZE"), std::string::npos);
    EXPECT_EQ(xggldGetUserUniform(2)[3], 4.0f);
    // The default programs were built from the sources as GLSL (no cache,
    // no compiler run).
    EXPECT_GT(xggldShaderCompiledCount(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ShaderExit();
    EXPECT_EQ(scnRegistryFindByName("STD_SHADER_DATA_BUFF"), nullptr);
}

// Without sources the programs stay pending, so the slices are counted
// without compiling 372 programs (the bench times those).
TEST_F(ShaderSetupGLTest, TheInitialListRegistersEighteenKeysAFrame) {
    ASSERT_EQ(unlink((m_Dirs.Fs() + "/shader/xgstdshader.frag").c_str()), 0);
    ShaderCreate();
    EXPECT_EQ(scnRegistryFindByName("STD_SHADER_DATA_BUFF"), nullptr);
    const int32_t before = xggldShaderRegisteredCount();
    for (int call = 1; call <= 20; ++call) EXPECT_FALSE(BuildInitialShaders()) << call;
    EXPECT_EQ(GetShaderBuildCount(), 360);
    ShaderBuildProgress progress{};
    EXPECT_EQ(GetShaderBuildProgress(&progress), 0);
    EXPECT_FLOAT_EQ(progress.fraction, 360.0f / 372.0f);
    EXPECT_TRUE(BuildInitialShaders());
    EXPECT_EQ(GetShaderBuildCount(), 372);
    EXPECT_TRUE(IsShaderBuildDone());
    EXPECT_TRUE(BuildInitialShaders());
    EXPECT_EQ(GetShaderBuildCount(), 372);
    // Every key of the list is registered (its first row is the default
    // program's key, which was there before).
    const int32_t after = xggldShaderRegisteredCount();
    EXPECT_GE(after, before + 372 - 6);
    for (int32_t i = 0; i < 372; ++i) EXPECT_GE(xggldRegisterShaderKey(GetInitialShaderKey(i)), 0) << i;
    EXPECT_EQ(xggldShaderRegisteredCount(), after);
    EXPECT_EQ(GetInitialShaderKey(372), nullptr);
    EXPECT_EQ(GetInitialShaderKey(371)->word[0], 0x96abu);
    ShaderExit();
}

// The build workers compile every row ahead from its texts; the power-on
// scene's next call waits until the next slice's code is done; ShaderExit
// or a new start of the list stops them.
TEST_F(ShaderSetupGLTest, BuildWorkersCompileAheadAndTheNextSliceWaitsForThem) {
    // The driver's cache may hold the programs from an earlier run: the
    // workers must not stop for that here.
    ShaderSetWarmJobSeconds(0.0);
    ShaderCreate();
    const int32_t workers = ShaderStartBuildWorkers();
    ASSERT_GE(workers, 1);
    EXPECT_EQ(ShaderStartBuildWorkers(), workers) << "a second start adds none";
    EXPECT_EQ(xggldShaderWarmQueued(), SHADER_INITIAL_COUNT) << "a job for each row";
    // As the power-on scene: catch up every frame, call when nothing waits.
    // The next frame comes once another job is done, so that the game's
    // stall patience (5 s of frames) never runs out while a starved machine
    // gives the workers little time: this test is about the waiting, the
    // stuck-worker tests below about the patience.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(testkit::TestTimeLeftMs());
    while (ShaderBuildWaiting() && std::chrono::steady_clock::now() < limit) {
        ShaderBuildCatchUp();
        const int32_t done = xggldShaderWarmFinishedAny();
        while (xggldShaderWarmFinishedAny() == done && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Printed().find("SHADER BUILD: no build worker finished"), std::string::npos) << Printed();
    ASSERT_FALSE(ShaderBuildWaiting());
    EXPECT_GE(xggldShaderWarmFinished(), 18) << "the first slice is compiled";
    EXPECT_FALSE(BuildInitialShaders());
    EXPECT_EQ(GetShaderBuildCount(), 18);
    // The slice's links take a frame's share a call: until they are done
    // nothing waits and no further slice is registered.
    for (int call = 0; xggldShaderPendingCount() > 0 && call < 18; ++call) {
        EXPECT_FALSE(ShaderBuildWaiting()) << call;
        EXPECT_FALSE(BuildInitialShaders()) << call;
        EXPECT_EQ(GetShaderBuildCount(), 18) << call;
    }
    EXPECT_EQ(xggldShaderPendingCount(), 0);
    for (int32_t i = 0; i < 18; ++i) {
        const XggldShaderProgram* program = xggldFindShaderProgram(GetInitialShaderKey(i));
        ASSERT_NE(program, nullptr) << i;
        EXPECT_TRUE(glIsProgram(program->glslProgram)) << i;
    }
    EXPECT_EQ(xggldShaderWarmCount(), workers) << "still running";
    ShaderResetBuild();
    EXPECT_EQ(xggldShaderWarmCount(), 0) << "a new start of the list stops them";
    EXPECT_FALSE(ShaderBuildWaiting());
    ASSERT_GE(ShaderStartBuildWorkers(), 1);
    ShaderExit();
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Power-on's step 5 as the scene runs it: a frame either builds the next
// slice or catches up. The longest frame and how many frames ran.
struct PowerOnFrames {
    int frames = 0;
    double longestSeconds = 0.0;
    bool done = false;
};
// One power-on frame's share of the build.
void PowerOnBuildFrame() {
    if (!ShaderBuildWaiting())
        BuildInitialShaders();
    else
        ShaderBuildCatchUp();
}

// Slow frames (more than the 50 ms the stall clock counts of one) until
// `stop` or `most` frames; how many ran.
template <class Stop>
int SlowFrames(int most, Stop stop) {
    int frames = 0;
    for (; frames < most && !stop(); ++frames) {
        PowerOnBuildFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    return frames;
}

// Runs until the build is done or the test's time is up: on a busy
// machine the main context's share of 372 programs takes many minutes.
PowerOnFrames RunPowerOnBuild() {
    PowerOnFrames result;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testkit::TestTimeLeftMs());
    while (!IsShaderBuildDone() && std::chrono::steady_clock::now() < end) {
        const auto start = std::chrono::steady_clock::now();
        PowerOnBuildFrame();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.longestSeconds = std::max(result.longestSeconds, took);
        ++result.frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    result.done = IsShaderBuildDone();
    return result;
}

// Every row of the list has its program once the build is done.
void ExpectEveryRowBuilt() {
    for (int32_t i = 0; i < SHADER_INITIAL_COUNT; ++i) {
        const XggldShaderProgram* program = xggldFindShaderProgram(GetInitialShaderKey(i));
        ASSERT_NE(program, nullptr) << i;
        EXPECT_TRUE(glIsProgram(program->glslProgram)) << i;
    }
}

// A worker that never returns from its job (a hook holds job 3, as a driver
// stuck in a compile would) cannot hold power-on: once no job has finished
// for the stall time the workers are given up, once, with one log line,
// and the main context builds the rest while the frames go on; no frame
// waits for the stuck worker.
TEST_F(ShaderSetupGLTest, AStuckWorkerIsGivenUpAndTheMainContextBuildsTheRest) {
    ShaderSetWarmJobSeconds(0.0);
    ShaderCreate();
    xggldShaderWarmSetJobHook(HoldJobThree);
    ASSERT_GE(ShaderStartBuildWorkers(), 1);
    const int32_t waitsRunOut = xggldShaderWarmWaitsRunOut();
    const auto started = std::chrono::steady_clock::now();
    const PowerOnFrames run = RunPowerOnBuild();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(g_JobGate.Held(), 1) << "job 3 was taken and held";
    g_JobGate.Open();
    xggldShaderWarmSetJobHook(nullptr);
    ASSERT_TRUE(run.done) << Printed();
    std::printf("%d frames in %.1f s, the longest %.0f ms\n", run.frames, seconds, run.longestSeconds * 1000.0);
    const std::string line = "SHADER BUILD: no build worker finished a program for 5 s";
    const size_t at = Printed().find(line);
    ASSERT_NE(at, std::string::npos) << Printed();
    EXPECT_EQ(Printed().find(line, at + 1), std::string::npos) << "said once";
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    // The frames went on through the 5 s without progress (a frame looks
    // twice and each look counts at most 50 ms, so 50 frames or more) and
    // none of them waited for the stuck worker: a wait for it would have
    // run to its deadline, as the worker stayed held until the run ended.
    EXPECT_GE(run.frames, 50);
    EXPECT_EQ(xggldShaderWarmWaitsRunOut(), waitsRunOut) << "a frame waited for the stuck worker";
    ExpectEveryRowBuilt();
    // Released, the given-up worker ends on its own.
    EXPECT_TRUE(testkit::AwaitGivenUpShaderWorkers());
    EXPECT_EQ(xggldShaderWarmAbandoned(), 0);
    ShaderExit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Workers slow to make their contexts are not stuck: while a gate holds
// every worker before its context, frames go on for longer than the stall
// time (each at least 60 ms after the last, so that each counts the longest
// frame of 50 ms: 150 of them are 7.5 s) and none is given up. Once the
// contexts are made, a compile that does not return (job 3 held) is a
// stall again, given up after the game's own 5 s.
TEST_F(ShaderSetupGLTest, AContextSlowToMakeIsNoStallButAStuckCompileAfterItIs) {
    ShaderSetWarmJobSeconds(0.0);
    ShaderCreate();
    xggldShaderWarmSetPrepareHook(HoldContexts);
    xggldShaderWarmSetJobHook(HoldJobThree);
    const int32_t workers = ShaderStartBuildWorkers();
    ASSERT_GE(workers, 1);
    ASSERT_TRUE(g_ContextGate.AwaitWaiting(workers));
    const std::string line = "SHADER BUILD: no build worker finished a program for 5 s";
    SlowFrames(150, [] { return false; });
    EXPECT_EQ(Printed().find(line), std::string::npos) << Printed();
    EXPECT_EQ(xggldShaderWarmCount(), workers) << "none was given up";
    EXPECT_EQ(xggldShaderWarmPreparing(), workers);
    EXPECT_EQ(GetShaderBuildCount(), 0) << "the first slice waits for its code";

    g_ContextGate.Open();
    const PowerOnFrames run = RunPowerOnBuild();
    EXPECT_EQ(g_JobGate.Held(), 1) << "job 3 was taken and held";
    g_JobGate.Open();
    ASSERT_TRUE(run.done) << Printed();
    const size_t at = Printed().find(line);
    ASSERT_NE(at, std::string::npos) << Printed();
    EXPECT_EQ(Printed().find(line, at + 1), std::string::npos) << "said once";
    ExpectEveryRowBuilt();
    EXPECT_TRUE(testkit::AwaitGivenUpShaderWorkers());
    ShaderExit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A driver that never gives a worker its context does not hold power-on
// for ever: after twelve stall times of frames spent making contexts the
// workers are given up and the main context builds everything.
TEST_F(ShaderSetupGLTest, AContextThatIsNeverMadeIsGivenUpAtLast) {
    ShaderSetWarmJobSeconds(0.0);
    ShaderSetWorkerStallSeconds(0.5);
    ShaderCreate();
    xggldShaderWarmSetPrepareHook(HoldContexts);
    const int32_t workers = ShaderStartBuildWorkers();
    ASSERT_GE(workers, 1);
    ASSERT_TRUE(g_ContextGate.AwaitWaiting(workers));
    const std::string line = "SHADER BUILD: a build worker has been making its context for 6 s";
    // Each frame counts at most 50 ms: 120 frames make the limit.
    const int frames = SlowFrames(400, [&] { return Printed().find(line) != std::string::npos; });
    ASSERT_NE(Printed().find(line), std::string::npos) << Printed();
    EXPECT_GE(frames, 120) << "given up before the limit";
    g_ContextGate.Open();
    const PowerOnFrames run = RunPowerOnBuild();
    ASSERT_TRUE(run.done) << Printed();
    ExpectEveryRowBuilt();
    EXPECT_TRUE(testkit::AwaitGivenUpShaderWorkers());
    ShaderExit();
}

// A worker held in its compile past the exit: the exit gives it up and
// leaves the display, which closes after it. When its compile returns the
// worker ends without another GL or GLX call (its context is left to the
// process's exit): such a call would go to a closed display.
TEST_F(ShaderSetupGLTest, AWorkerHeldInItsCompilePastTheExitEndsWithoutACall) {
    ShaderSetWarmJobSeconds(0.0);
    // One worker: the held one is the only one left at the exit.
    ShaderSetBuildWorkers(1);
    ShaderCreate();
    xggldShaderWarmSetJobHook(HoldJobThree);
    ASSERT_EQ(ShaderStartBuildWorkers(), 1);
    ASSERT_TRUE(g_JobGate.AwaitWaiting(1));
    ShaderExit();
    EXPECT_EQ(xggldShaderWarmAbandoned(), 1) << "given up at the exit, still held";
    EXPECT_NE(Printed().find("xggldShaderWarm: 1 worker(s) still drawing were given up"), std::string::npos)
        << Printed();
    {
        testkit::GLRecorder recorder;
        recorder.RecordAll(false);
        recorder.SetForward(true);
        g_JobGate.Open();
        ASSERT_TRUE(testkit::AwaitGivenUpShaderWorkers());
        EXPECT_TRUE(recorder.Calls().empty()) << recorder.Dump();
    }
}

// A warm start: the workers' first jobs came quickly (here the limit is set
// so that any job counts as quick), so the driver's cache holds the
// programs; the workers stop once, the log says so, and the main context
// builds every row. With the judgement off (0) the same jobs keep the
// workers running to the end of the queue.
TEST_F(ShaderSetupGLTest, QuickFirstJobsStopTheWorkersAsCacheHits) {
    ShaderSetWarmJobSeconds(1000.0);
    ShaderCreate();
    ASSERT_GE(ShaderStartBuildWorkers(), 1);
    const PowerOnFrames run = RunPowerOnBuild();
    ASSERT_TRUE(run.done) << Printed();
    const std::string line = "SHADER BUILD: the driver's cache holds the programs";
    const size_t at = Printed().find(line);
    ASSERT_NE(at, std::string::npos) << Printed();
    EXPECT_EQ(Printed().find(line, at + 1), std::string::npos) << "said once";
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    ExpectEveryRowBuilt();
    EXPECT_TRUE(testkit::AwaitGivenUpShaderWorkers());

    ShaderResetBuild();
    Printed().clear();
    ShaderSetWarmJobSeconds(0.0);
    ASSERT_GE(ShaderStartBuildWorkers(), 1);
    ASSERT_TRUE(RunPowerOnBuild().done) << Printed();
    EXPECT_EQ(Printed().find(line), std::string::npos) << Printed();
    ExpectEveryRowBuilt();
    ShaderExit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// SHADER_BUILD_WORKERS = 0: no worker starts, the log says so, and the main
// context builds every row a frame's share at a time; a number starts that
// many.
TEST_F(ShaderSetupGLTest, TheWorkerSettingTurnsTheWorkersOffOrSetsTheirNumber) {
    ShaderCreate();
    ShaderSetBuildWorkers(0);
    EXPECT_EQ(ShaderStartBuildWorkers(), 0);
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    EXPECT_EQ(xggldShaderWarmQueued(), 0);
    EXPECT_NE(Printed().find("SHADER BUILD: no build workers"), std::string::npos);
    const PowerOnFrames run = RunPowerOnBuild();
    EXPECT_EQ(xggldShaderWarmCount(), 0) << "none started on the way";
    ASSERT_TRUE(run.done);
    // A frame's share at a time, not everything in the completing call.
    EXPECT_GT(run.frames, SHADER_INITIAL_COUNT / SHADER_INITIAL_SLICE + 1);
    ExpectEveryRowBuilt();
    ShaderResetBuild();
    ShaderSetBuildWorkers(2);
    EXPECT_EQ(ShaderStartBuildWorkers(), 2);
    EXPECT_EQ(xggldShaderWarmCount(), 2);
    ShaderSetBuildWorkers(-1);
    ShaderExit();
    EXPECT_EQ(xggldShaderWarmCount(), 0);
}

TEST_F(ShaderSetupGLTest, WithoutSourcesNoWorkerStartsAndNothingWaits) {
    ASSERT_EQ(unlink((m_Dirs.Fs() + "/shader/xgstdshader.frag").c_str()), 0);
    ShaderCreate();
    EXPECT_EQ(ShaderStartBuildWorkers(), 0);
    EXPECT_EQ(xggldShaderWarmCount(), 0);
    for (int call = 1; call <= 20; ++call) {
        EXPECT_FALSE(ShaderBuildWaiting()) << call;
        ShaderBuildCatchUp();
        EXPECT_FALSE(BuildInitialShaders()) << call;
    }
    EXPECT_TRUE(BuildInitialShaders());
    EXPECT_FALSE(ShaderBuildWaiting());
    ShaderExit();
}

TEST_F(ShaderSetupGLTest, NamedPairsLinkOrFailWithoutLeavingAProgram) {
    const uint32_t good = LoadShaderProgram("buffer_copy");
    EXPECT_NE(good, 0u);
    EXPECT_NE(Printed().find("SHADER_SIZE buffer_copy.vert"), std::string::npos);
    glDeleteObjectARB(good);

    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/shader/bad.vert", ToolBufferCopyVertex()));
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/shader/bad.frag", "void main() { not glsl }\n"));
    Printed().clear();
    EXPECT_EQ(LoadShaderProgram("bad"), 0u);
    EXPECT_NE(Printed().find("--Error FLAG COMPILE ---"), std::string::npos);
    EXPECT_EQ(Printed().find("--Error VERT COMPILE ---"), std::string::npos);
    EXPECT_EQ(LoadShaderProgram("missing"), 0u);

    const GLhandleARB program = glCreateProgramObjectARB();
    EXPECT_EQ(CompileShaderProgram(program, "void main() { gl_Position = vec4(0.0); }",
                                   "void main() { gl_FragColor = vec4(1.0); }"),
              1);
    glDeleteObjectARB(program);
}

TEST_F(ShaderSetupGLTest, BufferFileRegistersTexturesAndProgramsAndReleasesThem) {
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Run() + "/buffer.ini",
                                   "#texture \"3\"\nsize_w \"%0.5\"\nsize_h \"%0.5\"\n#end\n"
                                   "#render_texture \"4\"\n#end\n"
                                   "#texture \"3\"\n#end\n"
                                   "#shader \"5\"\nfx \"buffer_copy.vert\"\npixel \"buffer_copy.frag\"\n#end\n"
                                   "#shader \"6\"\nvertex \"buffer_copy.vert\"\npixel \"absent.frag\"\n#end\n"));
    Buffer::Initialize("buffer.ini", 800, 480);
    int32_t kind = 0;
    auto* texture = static_cast<XggldTexList*>(scnIdTableFind(3, &kind));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(kind, 1);
    const GLuint name = texture->Entries()[0].name;
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0, height = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(format, GL_RGBA);
    auto* second = static_cast<XggldTexList*>(scnIdTableFind(4, &kind));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(kind, 2);
    glBindTexture(GL_TEXTURE_2D, second->Entries()[0].name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 400);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_NE(scnIdTableFind(5, &kind), nullptr);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(scnIdTableFind(6, &kind), nullptr);
    EXPECT_NE(Printed().find("Buffer::ShaderFile No Exist:absent.frag.\n"), std::string::npos);
    EXPECT_NE(Printed().find("Buffer::Create Shader \n"), std::string::npos);

    Buffer::ReleaseAll();
    EXPECT_EQ(scnIdTableFind(3, &kind), nullptr);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);

    Printed().clear();
    Buffer::Initialize("absent.ini", 800, 480);
    EXPECT_NE(Printed().find("Buffer::Not Find Buffer Initialize file.\n"), std::string::npos);

    // The sample file cut inside its third definition: one message names
    // the file; the two whole definitions are made, the cut one is not.
    const std::string sample = ToolBufferIni(ToolSampleBufferEntries());
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Run() + "/cut.ini", sample.substr(0, sample.size() / 2)));
    Printed().clear();
    Buffer::Initialize("cut.ini", 800, 480);
    int told = 0;
    for (size_t at = Printed().find("cut.ini"); at != std::string::npos; at = Printed().find("cut.ini", at + 1)) ++told;
    EXPECT_EQ(told, 1) << Printed();
    EXPECT_NE(Printed().find("Buffer::cut.ini does not parse"), std::string::npos) << Printed();
    EXPECT_NE(scnIdTableFind(0, &kind), nullptr);
    EXPECT_NE(scnIdTableFind(1, &kind), nullptr);
    EXPECT_EQ(scnIdTableFind(2, &kind), nullptr);
    Buffer::ReleaseAll();
}

}  // namespace
