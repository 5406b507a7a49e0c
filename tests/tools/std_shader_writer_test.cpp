// The standard shader's sources as the sample tree gets them: both files in
// fs/shader, byte for byte the writer's text, without a #version line and
// with the attribute names the library binds.
#include "tools/std_shader_writer.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dirs.h"
#include "tools/sample_tree.h"

namespace {

TEST(StdShaderWriterTest, TheSampleTreeHoldsBothSources) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleTree(dirs.Base()));
    std::string vertex, fragment;
    ASSERT_TRUE(testkit::ReadFile(dirs.Fs() + "/shader/xgstdshader.vert", &vertex));
    ASSERT_TRUE(testkit::ReadFile(dirs.Fs() + "/shader/xgstdshader.frag", &fragment));
    EXPECT_EQ(vertex, ToolStdShaderVertexSource());
    EXPECT_EQ(fragment, ToolStdShaderFragmentSource());
    for (const std::string* text : {&vertex, &fragment}) {
        EXPECT_EQ(text->find("#version"), std::string::npos);
        EXPECT_EQ(text->find('@'), std::string::npos);  // every placeholder filled
    }
    for (const char* name : {"xgglaTangent", "xgglaBinormal", "xgglaMtxIdx", "xgglaWeight", "xggluPositionMatrix"})
        EXPECT_NE(vertex.find(name), std::string::npos) << name;
    for (const char* name : {"xggltexBase", "xggluTexBaseAlpha", "xggltexShadow2", "xggltexUser8"})
        EXPECT_NE(fragment.find(name), std::string::npos) << name;
}

}  // namespace
