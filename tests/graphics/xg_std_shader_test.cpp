// The standard shader's drivers without a GL context: cache file names, the
// compiler's argument vector, model registration under the flag table, the
// published sources and the sampler mode.
#include "graphics/xg_std_shader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "scene/scn_registry.h"
#include "scene/scn_system.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/std_shader_writer.h"
#include "tools/xgld_model_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// The shader library keeps its paths, variant table, sources and registered program in global
// state, so SetUp fills in known values and TearDown takes the rest apart. The order there
// matters: the program pointer, which may name a test's local variable, goes first, the sources
// are unpublished before they are freed, and the registry they were published in goes last.
class XgStdShaderTest : public testing::Test {
protected:
    void SetUp() override {
        xgSetShaderPaths("../shader", "../compiledshader", "xgstdshader", ".vert", ".frag");
        XggldShaderConfig config;
        xggldShaderConfigDefaults(&config);
        ASSERT_EQ(xgSetShaderVariantTable(&config, 64), 0);
    }
    void TearDown() override {
        xgSetStdShaderProgram(nullptr);
        xgReleaseStdShaders();
        xgUnpublishStdShaderData();
        xgFreeStdShaderSource();
        scnRegistryDestroy();
    }
};

TEST_F(XgStdShaderTest, CacheNamesSpellTheKeyInThirtyTwoLowerCaseDigits) {
    char path[512];
    XggldShaderFeatures f{};
    // The result is the length without the terminator: 17 for the directory, 1 for the slash, 11
    // for the base name, 1 for the underscore, 32 digits and 5 for the extension make 67.
    EXPECT_EQ(xgCompiledShaderPath(path, sizeof path, &f, "../compiledshader", "xgstdshader", ".vert"), 67);
    // A zeroed feature set does not give an all-zero key, so the digits cannot be taken as a plain
    // dump of the fields.
    EXPECT_STREQ(path, "../compiledshader/xgstdshader_0000000000000000036db6d800000000.vert");
    f.field[XGGLD_SF_BASE] = 1;
    f.field[XGGLD_SF_VERTEX_BLEND] = 7;
    f.field[XGGLD_SF_PROFILE_DRAWOBJ] = 127;
    xgCompiledShaderPath(path, sizeof path, &f, "d", "b", ".frag");
    const std::string name(path);
    // The prefix "d/b_" is four characters long, so the digits start at 4 and the extension at 36.
    const std::string digits = name.substr(4, 32);
    EXPECT_EQ(digits.substr(0, 13), "0000000000000");
    for (char c : digits) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << name;
    EXPECT_EQ(name.substr(36), ".frag");
    EXPECT_EQ(digits.substr(24), "00000200");
    // Bounded: a short output is refused and left empty.
    char small[20];
    // The name needs 4 + 32 + 5 = 41 characters and a terminator, which 20 bytes cannot hold; the
    // result is -1 and not a shortened name that could match another key.
    EXPECT_EQ(xgCompiledShaderPath(small, sizeof small, &f, "d", "b", ".frag"), -1);
    EXPECT_STREQ(small, "");
}

TEST_F(XgStdShaderTest, CompilerArgumentsAreOneVectorWithoutAShell) {
    XggldShaderFeatures f{};
    f.field[XGGLD_SF_LIGHTING] = 1;
    XggldCgCommand command;
    // The paths contain spaces on purpose: each must arrive as a single argument, with no quoting
    // added.
    ASSERT_EQ(xggldBuildCgVertexCommand(&command, &f, "out dir/x.vert", "src dir/xgstdshader.vert", "src dir", "cgc"),
              0);
    std::vector<std::string> argv(command.argv, command.argv + command.argc);
    // The vector ends with a null pointer that argc does not count, the form the exec functions
    // expect.
    EXPECT_EQ(command.argv[command.argc], nullptr);
    // This stops the test early if the vector is too short, since the checks below index from both
    // ends.
    ASSERT_GE(argv.size(), 82u);
    EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 7),
              (std::vector<std::string>{"cgc", "-oglsl", "-profile", "vp40", "-o", "out dir/x.vert",
                                        "-DXGGLD_PRECOMPILE_BY_CGC"}));
    EXPECT_EQ(argv[argv.size() - 2], "-Isrc dir");
    EXPECT_EQ(argv.back(), "src dir/xgstdshader.vert");
    // Seven fixed arguments come first, then 74 in the middle, where the feature definitions are
    // found, then the include directory and the source.
    EXPECT_EQ(argv.size(), 7u + 74u + 2u);
    EXPECT_NE(std::find(argv.begin(), argv.end(), "-DXGGLD_OPT_LIGHTING=1"), argv.end());
    ASSERT_EQ(xggldBuildCgFragmentCommand(&command, &f, "o", "s", "", "cgc"), 0);
    EXPECT_STREQ(command.argv[3], "fp40");
    EXPECT_STREQ(command.argv[command.argc - 1], "s");
    // With an empty include directory the argument before the source must already be a definition;
    // a bare -I could take the source path as its directory.
    EXPECT_EQ(std::string(command.argv[command.argc - 2]).rfind("-D", 0), 0u);  // no empty -I
}

TEST_F(XgStdShaderTest, PathsAreCutAt259Characters) {
    const std::string longPath(400, 'p');
    xgSetShaderPaths(longPath.c_str(), nullptr, nullptr, nullptr, ".v2");
    // With the terminator this fills 260 bytes. The null arguments leave the compiled directory
    // reading as SetUp set it.
    EXPECT_EQ(std::strlen(xgGetShaderDir()), 259u);
    EXPECT_STREQ(xgGetCompiledShaderDir(), "../compiledshader");
    EXPECT_STREQ(xgGetShaderFragmentExt(), ".v2");
}

TEST_F(XgStdShaderTest, ModelsRegisterWithoutHardwareBlendingUnlessTheyAskForIt) {
    XggldModelWriter writer;
    writer.AddShaderMaterial(XGGLD_MS_UNLIT, 0, -1, -1, 0);
    const std::vector<XggldVertexAttrib> attribs = {{XGGLD_VF_POSITION, 3, GL_FLOAT, 12, {}},
                                                    {XGGLD_VF_INDICES, 2, GL_UNSIGNED_BYTE, 2, {}}};
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_INDICES, 1, attribs, std::vector<uint8_t>(16, 0));
    writer.AddIndexList(GL_TRIANGLES, {{0, 0, 0}});
    const float t[3] = {0, 0, 0};
    const int32_t r[3] = {0, 0, 0};
    writer.AddNode(XggldModelWriter::MakeNode(0, -1, t, r, nullptr, 0));
    writer.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    XggldLoadedFile plain(XggldWriteModelFile(writer));
    // The first file is written before the flag is set, so the two models differ in nothing but
    // their request for hardware blending.
    writer.SetFlags(XGGLD_MODEL_HW_BLEND);
    XggldLoadedFile blended(XggldWriteModelFile(writer));
    ASSERT_NE(plain.Model(), nullptr);
    ASSERT_NE(blended.Model(), nullptr);

    // The pair of all ones ends the table. The table is static because the library keeps the
    // pointer and not a copy, as the comparison below shows.
    static const XgShaderFlagPair kTable[] = {{0, 0x2}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    EXPECT_EQ(xgSetShaderFlagTable(kTable), 1);
    // A null table is refused with 0, and the one set before stays in place.
    EXPECT_EQ(xgSetShaderFlagTable(nullptr), 0);
    EXPECT_EQ(xgGetShaderFlagTable(), kTable);
    int program = 0;
    xgSetStdShaderProgram(&program);  // builds nothing now
    EXPECT_EQ(xgGetStdShaderProgram(), &program);

    EXPECT_EQ(xgRegisterModelShaders(plain.Model()), 1);
    EXPECT_EQ(xggldShaderRegisteredCount(), 6);  // the unlit default key
    EXPECT_EQ(xgRegisterModelShaders(blended.Model()), 1);
    ASSERT_EQ(xggldShaderRegisteredCount(), 7);
    XggldShaderFeatures f;
    // Programs are numbered from zero, so 6 is the seventh, the one added by the blended model.
    xggldShaderFeaturesOfProgram(&f, 6);
    EXPECT_EQ(f.field[XGGLD_SF_VERTEX_BLEND], 2);
}

TEST_F(XgStdShaderTest, SourcesArePublishedInTheRegistry) {
    EXPECT_EQ(xgPublishStdShaderData(), 0);  // no sources yet
    const std::string& v = ToolStdShaderVertexSource();
    const std::string& fr = ToolStdShaderFragmentSource();
    ASSERT_EQ(xgSetStdShaderSource(v.data(), v.size(), fr.data(), fr.size()), 0);
    EXPECT_EQ(xggldShaderHasSources(), 1);
    // Once the sources are stored, publishing reports success even though no registry exists to
    // receive them.
    EXPECT_EQ(xgPublishStdShaderData(), 1);  // no registry: nothing to see
    // The registry lives on the library heap: the scene library's start makes it.
    constexpr size_t kSceneArea = 256 * 1024;
    // The test owns this memory and the scene library works inside it, so it may be freed only
    // after scnSystemExit.
    void* sceneArea = KoHeapAllocAlign(kSceneArea, 64, 0);
    scnSystemInit(sceneArea, kSceneArea);  // installs the registry as the publication table
    ASSERT_EQ(scnRegistryExists(), 1);
    int program = 0;
    xgSetStdShaderProgram(&program);
    EXPECT_EQ(scnGetStdShaderProgram(), &program);
    xgSetStdShaderProgram(nullptr);
    // The earlier publish came before the registry existed, so it has to be repeated for the entry
    // to appear.
    EXPECT_EQ(xgPublishStdShaderData(), 1);
    // Starting from -1 shows that the lookup really writes both words, since the expected value is
    // 0.
    int32_t w0 = -1, w1 = -1;
    const auto* data = static_cast<const XgStdShaderData*>(scnRegistryFindByName("STD_SHADER_DATA_BUFF", &w0, &w1));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w0, 0);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(data->vertexLength, v.size());
    EXPECT_EQ(data->fragmentLength, fr.size());
    EXPECT_EQ(std::string(data->vertexSource), v);
    EXPECT_EQ(std::string(data->fragmentSource), fr);
    // The entry points at the stored source buffer itself, so it must be unpublished before that
    // buffer is freed.
    EXPECT_EQ(data->buffer, xggldShaderStoredVertexBuffer());
    xgUnpublishStdShaderData();
    EXPECT_EQ(scnRegistryFindByName("STD_SHADER_DATA_BUFF"), nullptr);

    // Without the scene library's table the sources stay here.
    xgSetScenePublication(nullptr);
    EXPECT_EQ(xgPublishStdShaderData(), 1);
    EXPECT_EQ(scnRegistryFindByName("STD_SHADER_DATA_BUFF"), nullptr);
    xgUnpublishStdShaderData();
    xgFreeStdShaderSource();
    EXPECT_EQ(xggldShaderHasSources(), 0);
    scnSystemExit();
    KoHeapFree(sceneArea, 0);
}

TEST_F(XgStdShaderTest, SamplerModeKeepsTwoBitsOfEachField) {
    int32_t a = -1, b = -1;
    xgSetSamplerMode(2, 1);
    xgGetSamplerMode(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    // Only the low two bits survive: 7 is binary 111 and becomes 3, and -1, with all bits set,
    // becomes 3 as well.
    xgSetSamplerMode(7, -1);
    xgGetSamplerMode(&a, &b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    // TearDown does not touch the sampler mode, so the test puts it back to zero itself.
    xgSetSamplerMode(0, 0);
}

}  // namespace
