// Shader variants on Mesa under the test's own Xvfb: the standard sources
// compile for the default keys and every key the tests use, failures fall
// back or are marked failed, the compiled-shader cache with a stand-in
// compiler, and pixels drawn through the programs.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_std_shader.h"
#include "graphics/xgld_view.h"
#include "graphics/xggld_shader.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/std_shader_writer.h"
#include "tools/xgld_model_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

// Starts from an all-zero record, so a field left out of the list reads 0. For the coordinate
// fields that means set 0, not "unused". If a field is listed twice, the later value wins.
XggldShaderFeatures Features(std::initializer_list<std::pair<int, int32_t>> set) {
    XggldShaderFeatures f{};
    for (auto [field, value] : set) f.field[field] = value;
    return f;
}

// Gives a test a real 32 by 32 window with the shader module in a known state: compiled mode off,
// compiler not allowed, no standard program set, no selection. That state is global to the
// process, so SetUp sets it again for every test instead of relying on what the last one left.
class ShaderGLTest : public testing::Test {
protected:
    static constexpr int kSize = 32;

    // The entry table is copied before the loader runs, so TearDown can put back what was there.
    // The window must be open before the entry points are checked and the capabilities queried. A
    // failing ASSERT here ends SetUp early and the test body is then skipped.
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColour));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        xggldQueryCaps();
        glViewport(0, 0, kSize, kSize);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        xgSetCompiledShaderMode(0);
        xgSetShaderCompileAllowed(0);
        xgSetStdShaderProgram(nullptr);
        xggldShaderResetSelection();
    }

    // Order matters: the programs are released while their context still exists, then the window
    // closes, and the saved entry table comes back last because the steps before it may still call
    // through the loaded one.
    void TearDown() override {
        xgReleaseStdShaders();
        xgFreeStdShaderSource();
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    // A failed ASSERT in a helper returns from the helper only, and the calling test carries on. A
    // test that goes wrong after this point may therefore first show up as a failure here.
    void UseSources(const std::string& vertex, const std::string& fragment) {
        ASSERT_EQ(xgSetStdShaderSource(vertex.data(), vertex.size(), fragment.data(), fragment.size()), 0);
    }
    // Starts a variant table from the given configuration, or from the defaults when the pointer
    // is null. The capacity of 128 leaves ample room: the largest table built here holds the 6
    // defaults plus the 9 test keys.
    void Table(const XggldShaderConfig* config = nullptr) {
        XggldShaderConfig defaults;
        xggldShaderConfigDefaults(&defaults);
        ASSERT_EQ(xgSetShaderVariantTable(config != nullptr ? config : &defaults, 128), 0);
    }
    // Packs the bytes as 0xRRGGBBAA, red on top, so opaque green reads 0x00FF00FF. It reads the
    // back buffer chosen in SetUp, and y counts from the bottom of the window.
    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }
    // Covers the whole viewport as long as the matrices are left at identity, since the corners
    // are given directly in clip-space range. Colour and normal are whatever the caller set last.
    static void Quad() {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
    }
    // Walks just the built part of the table, the indices below the compiled count; pending
    // records come after it and are not looked at.
    static int CountKind(int32_t kind) {
        int n = 0;
        for (int32_t i = 0; i < xggldShaderCompiledCount(); ++i) n += xggldShaderProgramAt(i)->kind == kind;
        return n;
    }

    // The entry table as it was before SetUp, written back by TearDown.
    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

// Every key the tests use, beside the six defaults.
std::vector<XggldShaderFeatures> TestKeys() {
    // The keys must differ from each other and from the six defaults, because the compile test
    // expects exactly 6 + 9 = 15 registered records. A repeated key would get its old index back
    // and make that count fall short.
    return {
        Features({{XGGLD_SF_LIGHTING, 1}, {XGGLD_SF_SPECULAR, 1}, {XGGLD_SF_TWOSIDED, 1}}),
        Features({{XGGLD_SF_LIGHTING, 1}, {XGGLD_SF_FRAG_PARALLEL, 3}, {XGGLD_SF_FRAG_POINT, 3}}),
        Features({{XGGLD_SF_LIGHTING, 1},
                  {XGGLD_SF_FRAG_PARALLEL, 1},
                  {XGGLD_SF_NORMAL, 2},
                  {XGGLD_SF_BASE, 1},
                  {XGGLD_SF_DUAL_PARABOLOID, 1},
                  {XGGLD_SF_ENVMASK, 1},
                  {XGGLD_SF_TEXCOORD + 0, 0},
                  {XGGLD_SF_TEXCOORD + 1, 1},
                  {XGGLD_SF_TEXCOORD + 2, -1}}),
        Features({{XGGLD_SF_BASE, 1},
                  {XGGLD_SF_DECAL, 3},
                  {XGGLD_SF_SPECULAR_MAP, 1},
                  {XGGLD_SF_SHININESS, 1},
                  {XGGLD_SF_MODULATE, 1},
                  {XGGLD_SF_ADD, 1},
                  {XGGLD_SF_OPACITY, 1},
                  {XGGLD_SF_TEXCOORD + 7, -2}}),
        Features({{XGGLD_SF_USER1, 1}, {XGGLD_SF_USER1 + 1, 1}, {XGGLD_SF_USER1 + 7, 1}, {XGGLD_SF_SHADOW, 2}}),
        Features({{XGGLD_SF_LIGHTING, 1}, {XGGLD_SF_SHADOW, 1}, {XGGLD_SF_SAMPLER, 1}, {XGGLD_SF_SAMPLER + 5, 1}}),
        Features({{XGGLD_SF_VERTEX_BLEND, 1}}),
        Features({{XGGLD_SF_VERTEX_BLEND, 2}, {XGGLD_SF_LIGHTING, 1}}),
        Features({{XGGLD_SF_VERTEX_BLEND, 7}, {XGGLD_SF_PROFILE, 63}, {XGGLD_SF_PROFILE_DRAWOBJ, 127}}),
    };
}

// Builds the full key set under two configurations, the defaults and one with more lights,
// distance attenuation, user uniforms and fog, so that sources which compile only with those
// options off are caught.
TEST_F(ShaderGLTest, StandardSourcesCompileForDefaultAndTestKeys) {
    XggldShaderConfig rich;
    xggldShaderConfigDefaults(&rich);
    // The maxima of 3 match the second test key, which asks for three parallel and three point
    // lights per fragment.
    rich.word[XGGLD_CFG_MAX_PARALLEL_LIGHT] = 3;
    rich.word[XGGLD_CFG_MAX_POINT_LIGHT] = 3;
    rich.word[XGGLD_CFG_MAX_SPOT_LIGHT] = 2;
    rich.word[XGGLD_CFG_POINTLIGHT_DISTATTEN] = 1;
    rich.word[XGGLD_CFG_SPOTLIGHT_DISTATTEN] = 1;
    rich.word[XGGLD_CFG_MAX_USER_UNIFORM] = 4;
    rich.word[XGGLD_CFG_FOG_MODEL] = 1;
    rich.word[XGGLD_CFG_DISTANCE_FOG] = 1;
    XggldShaderConfig plain;
    xggldShaderConfigDefaults(&plain);
    UseSources(ToolStdShaderVertexSource(), ToolStdShaderFragmentSource());
    for (const XggldShaderConfig* config : {&plain, &rich}) {
        Table(config);
        // Indices 0 to 5 belong to the defaults, so a new key must land at 6 or above; -1 would
        // mean that the table refused it.
        for (const XggldShaderFeatures& f : TestKeys()) ASSERT_GE(xggldRegisterFeatures(&f), 6);
        const int32_t registered = xggldShaderRegisteredCount();
        ASSERT_EQ(registered, 6 + int32_t(TestKeys().size()));
        // One step builds one variant.
        EXPECT_EQ(xgBuildStdShaderVariants(), 0);
        EXPECT_EQ(xggldShaderCompiledCount(), 1);
        // Builds the variants that the single step above left pending, 14 of the 15, and returns 0
        // when none of them failed.
        EXPECT_EQ(xgLoadStdShader(), 0);
        EXPECT_EQ(xggldShaderPendingCount(), 0);
        EXPECT_EQ(xggldShaderCompiledCount(), registered);
        EXPECT_EQ(CountKind(XGGLD_PROGRAM_GLSL), registered);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(xgBuildStdShaderVariants(), 0);  // nothing pending
        // Empties the table before the next configuration, whose count of one built variant after
        // one step relies on a fresh start.
        xgReleaseStdShaders();
    }
}

// Another context builds the same program from these texts only when they
// are exactly what the compile pass gave the driver.
TEST_F(ShaderGLTest, VariantTextsAreWhatTheCompilePassGaveTheDriver) {
    // Builds the variants first, then reads the sources back from the driver and compares them
    // with the texts the module produces for the same features.
    UseSources(ToolStdShaderVertexSource(), ToolStdShaderFragmentSource());
    Table();
    for (const XggldShaderFeatures& f : TestKeys()) ASSERT_GE(xggldRegisterFeatures(&f), 6);
    ASSERT_EQ(xgLoadStdShader(), 0);
    for (const XggldShaderFeatures& f : TestKeys()) {
        const XggldShaderKey key = xggldShaderKeyFromFeatures(&f);
        const XggldShaderProgram* program = xggldFindShaderProgram(&key);
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(program->kind, XGGLD_PROGRAM_GLSL);
        GLhandleARB shaders[2] = {};
        GLsizei count = 0;
        glGetAttachedObjectsARB(program->glslProgram, 2, &count, shaders);
        ASSERT_EQ(count, 2);
        std::string given[2];
        // The order in which GL lists attached shaders is not fixed, so the subtype decides the
        // slot: 0 for the vertex text, 1 for the fragment text.
        for (int i = 0; i < 2; ++i) {
            GLint length = 0, type = 0;
            glGetObjectParameterivARB(shaders[i], GL_OBJECT_SHADER_SOURCE_LENGTH_ARB, &length);
            glGetObjectParameterivARB(shaders[i], GL_OBJECT_SUBTYPE_ARB, &type);
            // One zeroed byte more than the reported length keeps the buffer terminated, which the
            // assignment from a plain char pointer below depends on.
            std::vector<char> text(size_t(length) + 1, 0);
            glGetShaderSourceARB(shaders[i], length + 1, nullptr, text.data());
            given[type == GL_VERTEX_SHADER_ARB ? 0 : 1] = text.data();
        }
        std::string vertex, fragment;
        ASSERT_EQ(xggldShaderVariantTexts(&f, &vertex, &fragment), 0);
        EXPECT_EQ(vertex, given[0]);
        EXPECT_EQ(fragment, given[1]);
    }
    std::string vertex, fragment;
    // The texts are made from the stored sources, so once those are freed the same request has to
    // fail with -1.
    xgFreeStdShaderSource();
    EXPECT_EQ(xggldShaderVariantTexts(&TestKeys()[0], &vertex, &fragment), -1) << "no stored sources";
}

TEST_F(ShaderGLTest, FailingVariantsFallBackOrAreMarkedFailedAndThePassGoesOn) {
    // Variants with a base texture or a shadow map do not compile.
    const std::string broken =
        "#if XGGLD_OPT_TEX_BASE >= 0 || XGGLD_OPT_TEX_SHADOW >= 0\nthis does not compile;\n#endif\n";
    // The broken block goes in front of the fragment source but still after the generated defines,
    // so the #if sees real values. A texture that a variant lacks is defined as -1 and one it has
    // as its unit, 0 or more, so the test >= 0 picks out the variants that use it.
    UseSources(ToolStdShaderVertexSource(), broken + ToolStdShaderFragmentSource());
    Table();
    // Four of the six defaults carry the base texture: no fallback for them.
    EXPECT_EQ(xgLoadStdShader(), -2);
    EXPECT_EQ(xggldShaderPendingCount(), 0);
    // Six defaults less the four with a base texture leaves two built. The failed ones are gone
    // from the pending part too, so the pass ends instead of trying them again.
    EXPECT_EQ(xggldShaderCompiledCount(), 2);
    EXPECT_EQ(xggldFindShaderProgram(xggldShaderGetTexturedDefaultKey()), nullptr);
    const XggldShaderFeatures textured = Features({{XGGLD_SF_BASE, 1}});
    EXPECT_EQ(xggldRegisterFeatures(&textured), -1);  // failed keys stay out

    // Per-fragment lights with a shadow map: served by the lit default.
    const XggldShaderFeatures shadowed =
        Features({{XGGLD_SF_LIGHTING, 1}, {XGGLD_SF_FRAG_PARALLEL, 1}, {XGGLD_SF_SHADOW, 1}});
    const XggldShaderFeatures next = Features({{XGGLD_SF_LIGHTING, 1}, {XGGLD_SF_ADD, 0}, {XGGLD_SF_SPECULAR, 1}});
    // The failing key is registered ahead of the good one, so finding a program for the second
    // afterwards shows that the pass went on past the failure.
    xggldRegisterFeatures(&shadowed);
    xggldRegisterFeatures(&next);
    // The result is 0 this time, not -2, because the failed key found a default program to stand
    // behind it.
    EXPECT_EQ(xgLoadStdShader(), 0);
    const XggldShaderKey shadowKey = xggldShaderKeyFromFeatures(&shadowed);
    const XggldShaderKey litKey = xggldShaderDefaultKeyLit(1, 0, 0);
    const XggldShaderProgram* served = xggldFindShaderProgram(&shadowKey);
    const XggldShaderProgram* lit = xggldFindShaderProgram(&litKey);
    ASSERT_NE(served, nullptr);
    ASSERT_NE(lit, nullptr);
    // The two records hold the same GL program name, which is why deletion has to take care not to
    // delete it once per record.
    EXPECT_EQ(served->glslProgram, lit->glslProgram);
    const XggldShaderKey nextKey = xggldShaderKeyFromFeatures(&next);
    EXPECT_NE(xggldFindShaderProgram(&nextKey), nullptr);
    // The shared object is deleted once.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Errors from earlier calls were drained just above. Deleting a name a second time would raise
    // GL_INVALID_VALUE, so a clean error state shows that the sharing was handled.
    xggldShaderDeletePrograms();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ------------------------------------------------------ compiled mode ---

class ShaderCacheGLTest : public ShaderGLTest {
protected:
    // The base SetUp switches compiled mode off, so it has to run before mode 1 is set here. The
    // sources exist twice: as files for the external compiler to read, and in memory for the GLSL
    // build.
    void SetUp() override {
        ShaderGLTest::SetUp();
        m_ShaderDir = m_Dirs.Fs() + "/shader";
        m_CacheDir = m_Dirs.Fs() + "/compiledshader";
        ASSERT_TRUE(ToolWriteStdShader(m_ShaderDir));
        xgSetShaderPaths(m_ShaderDir.c_str(), m_CacheDir.c_str(), "xgstdshader", ".vert", ".frag");
        xgSetCompiledShaderMode(1);
        UseSources(ToolStdShaderVertexSource(), ToolStdShaderFragmentSource());
        // PATH is kept before StandIn puts its own folder in front, so that TearDown can undo the
        // change for the tests that follow in this process.
        m_Path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    }
    void TearDown() override {
        setenv("PATH", m_Path.c_str(), 1);
        ShaderGLTest::TearDown();
    }
    // A stand-in "cgc" on PATH: logs its arguments, writes a small ARB
    // program of the profile's kind to the -o path and exits with status.
    void StandIn(int status) {
        const std::string bin = m_Dirs.Base() + "/bin";
        // The script logs before it looks at the status, so a failing run is counted as well. Its
        // loop remembers the previous argument: in "-profile vp40 -o file" it takes vp40 and file.
        // Profile vp40 yields a vertex program and any other profile a fragment program.
        const std::string script =
            "#!/bin/sh\n"
            "echo \"cgc $*\" >> \"" +
            m_Dirs.Base() +
            "/cgc.log\"\n"
            "out=''; profile=''; prev=''\n"
            "for a in \"$@\"; do\n"
            "  [ \"$prev\" = -o ] && out=$a\n"
            "  [ \"$prev\" = -profile ] && profile=$a\n"
            "  prev=$a\n"
            "done\n"
            "[ " +
            std::to_string(status) + " -ne 0 ] && exit " + std::to_string(status) +
            "\n"
            "if [ \"$profile\" = vp40 ]; then\n"
            "  printf '!!ARBvp1.0\\nMOV result.position, vertex.position;\\n"
            "MOV result.color, vertex.color;\\nEND\\n' > \"$out\"\n"
            "else\n"
            "  printf '!!ARBfp1.0\\nMOV result.color, fragment.color;\\nEND\\n' > \"$out\"\n"
            "fi\n"
            "exit 0\n";
        ASSERT_TRUE(testkit::WriteFile(bin + "/cgc", script));
        ASSERT_EQ(chmod((bin + "/cgc").c_str(), 0755), 0);
        // The folder goes in front of the old PATH, so this script is found before any cgc
        // installed on the machine, while the shell tools it uses stay reachable.
        setenv("PATH", (bin + ":" + m_Path).c_str(), 1);
    }
    // Returns one entry per compiler run, in the order of the runs, as the script appends a single
    // line each time. Text after the last newline would be dropped.
    std::vector<std::string> Log() {
        std::string text;
        testkit::ReadFile(m_Dirs.Base() + "/cgc.log", &text);
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
    testkit::TempDirs m_Dirs;
    // m_Path holds the saved PATH variable, not a file path.
    std::string m_ShaderDir, m_CacheDir, m_Path;
};

// Compiled mode is on, but the cache is empty and SetUp left the compiler disallowed, so the GLSL
// route must serve all six defaults without touching the disk.
TEST_F(ShaderCacheGLTest, WithoutCacheOrCompilerVariantsBuildAsGlslAndNoFolderIsMade) {
    Table();
    EXPECT_EQ(xgBuildStdShaderVariants(), 0);
    EXPECT_EQ(xgLoadStdShader(), 0);
    EXPECT_EQ(xggldShaderCompiledCount(), 6);
    EXPECT_EQ(CountKind(XGGLD_PROGRAM_GLSL), 6);
    EXPECT_FALSE(testkit::FileExists(m_CacheDir));
}

TEST_F(ShaderCacheGLTest, TheCompilerFillsTheCacheAndItsProgramsAreEntered) {
    StandIn(0);
    xgSetShaderCompileAllowed(1);
    Table();
    EXPECT_EQ(xgBuildStdShaderVariants(), 0);  // one variant: two compiler runs
    ASSERT_EQ(Log().size(), 2u);
    // The first variant to be built is the all-zero record, so its cache path is the one expected
    // in the first log line.
    XggldShaderFeatures zero{};
    char cache[512];
    xgCompiledShaderPath(cache, sizeof cache, &zero, m_CacheDir.c_str(), "xgstdshader", ".vert");
    const std::string vertexLine = Log()[0];
    const std::string head = "cgc -oglsl -profile vp40 -o " + std::string(cache) + " -DXGGLD_PRECOMPILE_BY_CGC ";
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(vertexLine.rfind(head, 0), 0u) << vertexLine;
    const std::string tail = " -I" + m_ShaderDir + " " + m_ShaderDir + "/xgstdshader.vert";
    EXPECT_EQ(vertexLine.substr(vertexLine.size() - tail.size()), tail);
    EXPECT_NE(Log()[1].find("-profile fp40 -o " + m_CacheDir), std::string::npos);
    EXPECT_NE(Log()[1].find(m_ShaderDir + "/xgstdshader.frag"), std::string::npos);
    EXPECT_TRUE(testkit::FileExists(cache));

    EXPECT_EQ(xgLoadStdShader(), 0);
    // Six variants with a vertex and a fragment run each make 12 log lines; the first two came
    // from the single step above.
    EXPECT_EQ(Log().size(), 12u);
    EXPECT_EQ(CountKind(XGGLD_PROGRAM_ARB), 6);
    const XggldShaderProgram* p = xggldFindShaderProgram(xggldShaderGetDefaultKey());
    ASSERT_NE(p, nullptr);
    // GL reports a name as a program only after it has been bound once, so this shows that the
    // cached text was really given to the driver.
    EXPECT_EQ(glIsProgramARB(p->arbVertex), GL_TRUE);
    EXPECT_EQ(glIsProgramARB(p->arbFragment), GL_TRUE);

    // A second table finds every file in the cache: no compiler run.
    xgReleaseStdShaders();
    Table();
    EXPECT_EQ(xgLoadStdShader(), 0);
    EXPECT_EQ(Log().size(), 12u);
    EXPECT_EQ(CountKind(XGGLD_PROGRAM_ARB), 6);

    // The ARB default program draws.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    xggldBindDefaultShaderProgram();
    glColor3f(0, 1, 0);
    Quad();
    // ARB programs are enabled by state, not by a program object, so both targets must be switched
    // off to leave the context in fixed function.
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    EXPECT_EQ(Pixel(16, 16), 0x00FF00FFu);
}

TEST_F(ShaderCacheGLTest, AFailingCompilerGivesMinusOneAndTheKeyFails) {
    StandIn(1);
    xgSetShaderCompileAllowed(1);
    Table();
    EXPECT_EQ(xgBuildStdShaderVariants(), -1);
    // The vertex program is compiled first, and its failure ends the variant before a fragment
    // run: one log line, not two.
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(xggldShaderCompiledCount(), 0);
    EXPECT_EQ(xggldShaderPendingCount(), 5);  // the failed key left the pending part
    EXPECT_TRUE(testkit::FileExists(m_CacheDir));
}

// ------------------------------------------------------------- pixels ---

class ShaderPixelGLTest : public ShaderGLTest {
protected:
    // Builds the six defaults as GLSL, compiled mode being off. The clear colour is opaque black,
    // so a quad that draws nothing reads 0x000000FF.
    void SetUp() override {
        ShaderGLTest::SetUp();
        UseSources(ToolStdShaderVertexSource(), ToolStdShaderFragmentSource());
        Table();
        ASSERT_EQ(xgLoadStdShader(), 0);
        glClearColor(0, 0, 0, 1);
    }
    // The quad's centre pixel, drawn fixed-function and through a program.
    std::pair<uint32_t, uint32_t> Both(void (*bind)()) {
        glClear(GL_COLOR_BUFFER_BIT);
        // The program is switched off with a direct GL call, which the module does not see.
        // Resetting its selection first keeps it from taking the program as still bound when
        // bind() runs. As bind is a plain function pointer, the lambdas passed in cannot capture.
        xggldShaderResetSelection();
        glUseProgramObjectARB(0);
        Quad();
        const uint32_t fixed = Pixel(16, 16);
        glClear(GL_COLOR_BUFFER_BIT);
        bind();
        EXPECT_NE(xggldShaderCurrentProgram(), nullptr);
        Quad();
        const uint32_t programmed = Pixel(16, 16);
        glUseProgramObjectARB(0);
        return {fixed, programmed};
    }
};

TEST_F(ShaderPixelGLTest, ProgramsGiveTheFixedFunctionColours) {
    // Unlit vertex colour.
    glColor4f(0.8f, 0.4f, 0.2f, 1.0f);
    auto [fixed, programmed] = Both([] { xggldBindUnlitDefaultProgram(0); });
    EXPECT_EQ(programmed, fixed);
    EXPECT_EQ(fixed, 0xCC6633FFu);

    // Lit without lights: emission plus ambient times the global ambient.
    glEnable(GL_LIGHTING);
    // Expected sums: red 0.1 + 0.5 * 0.4 = 0.3, green 0.2 + 0.25 * 0.4 = 0.3, blue 0 + 1.0 * 0.4 =
    // 0.4. As 0.3 is 76.5 of 255 and could round either way, the test compares the two renderings
    // and names no exact colour.
    const float ambient[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    const float emission[4] = {0.1f, 0.2f, 0.0f, 1.0f};
    const float global[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glNormal3f(0, 0, 1);
    auto lit = Both([] { xggldBindLitDefaultProgram(1, 0, 0); });
    glDisable(GL_LIGHTING);
    EXPECT_EQ(lit.second, lit.first);
    // Guards against a hollow match in which both renderings come out black.
    EXPECT_NE(lit.first, 0x000000FFu);

    // A modulated texture on unit 0.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t texel[4] = {255, 128, 64, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The default minifying filter wants mipmaps. With just level 0 loaded, the texture would be
    // incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    // Modulation gives red 255, green 128 and blue 64 * 0.5 = 32, hence 0xFF8020FF below.
    glColor4f(1.0f, 1.0f, 0.5f, 1.0f);
    auto textured = Both([] { xggldBindTexturedDefaultProgram(); });
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(textured.second, textured.first);
    EXPECT_EQ(textured.first, 0xFF8020FFu);
}

TEST_F(ShaderPixelGLTest, APaletteMovesBlendedVertices) {
    // An unlit one-influence mesh: each vertex follows its palette matrix.
    const XggldShaderFeatures blended = Features({{XGGLD_SF_VERTEX_BLEND, 1}});
    xggldRegisterFeatures(&blended);
    // The defaults were built in SetUp, so this call has just the newly registered blend variant
    // left to build.
    ASSERT_EQ(xgLoadStdShader(), 0);
    XggldModelWriter writer;
    // The model supplies only the material and the vertex layout from which the draw's key is
    // made. Its single degenerate triangle is never drawn; the quad below is sent by hand.
    writer.AddShaderMaterial(XGGLD_MS_UNLIT, 0, -1, -1, 0);
    const std::vector<XggldVertexAttrib> attribs = {{XGGLD_VF_POSITION, 3, GL_FLOAT, 12, {}},
                                                    {XGGLD_VF_INDICES, 1, GL_UNSIGNED_BYTE, 1, {}}};
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_INDICES, 1, attribs, std::vector<uint8_t>(16, 0));
    writer.AddIndexList(GL_TRIANGLES, {{0, 0, 0}});
    const float t[3] = {0, 0, 0};
    const int32_t r[3] = {0, 0, 0};
    writer.AddNode(XggldModelWriter::MakeNode(0, -1, t, r, nullptr, 0));
    writer.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    XggldLoadedFile file(XggldWriteModelFile(writer));
    ASSERT_NE(file.Model(), nullptr);
    // The 0x2 asks for vertex blending. Without it the key would carry blend count 0 and miss the
    // variant registered above. The -1 says that no material was drawn before.
    const XggldShaderDrawInput input{
        &file.Model()->materials.Get()[0], &file.Model()->vertexLists.Get()[0], 0, 0x2, 0, -1, 0};
    xggldSelectShaderProgram(&input);
    ASSERT_NE(xggldShaderCurrentProgram(), nullptr);

    // Palette 0 = matrix 1 (identity), palette 1 = matrix 0 (moves right by 1).
    float matrices[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    // The second matrix lists 12 values and the rest are zero, so its last diagonal element has to
    // be set here to make it an identity.
    matrices[1][15] = 1;
    const uint16_t palette[2] = {1, 0};
    xggldUploadSkinMatrices(&matrices[0][0], palette, 2);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    // Left half: its right edge follows palette 1 (bent over to x = 1).
    const float corners[4][3] = {{-1, -1, 0}, {0, -1, 1}, {0, 1, 1}, {-1, 1, 0}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        // The attribute has to come before glVertex2f, because that call emits the vertex with the
        // attribute values current at that moment.
        glVertexAttrib4fARB(5, c[2], 0, 0, 0);
        glVertex2f(c[0], c[1]);
    }
    glEnd();
    glUseProgramObjectARB(0);
    // This pixel lies in the left half, which the quad covers with or without the palette; x = 24
    // is the one that proves the move.
    EXPECT_EQ(Pixel(4, 16), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(24, 16), 0xFFFFFFFFu);  // reached only through the palette
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
