// The sample tree's box figure: its files open as a handle opens them and
// pass the model-data and motion checks; existing files are kept.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_model_check.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/sample_tree.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleFigureTest, FilesOpenAndPassTheChecks) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleTree(dirs.Base()));
    XggldLoadedFile model(ReadFile(dirs.Base() + "/fs/model/box_figure.nl"));
    XggldLoadedFile motion(ReadFile(dirs.Base() + "/fs/model/box_figure_motion.nl"));
    ASSERT_NE(model.Model(), nullptr);
    ASSERT_NE(motion.Motion(), nullptr);
    EXPECT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    EXPECT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), XGGLD_CHECK_OK);
    EXPECT_EQ(model.Model()->nodeCount, 4u);
    EXPECT_EQ(model.Model()->meshSetCount, 2u);
    EXPECT_EQ(model.Model()->meshSets.Get()[0].flags & XGGLD_SET_FORM_MASK, XGGLD_SET_NODE_BOUND);

    // A second run keeps what is there.
    { std::ofstream(dirs.Base() + "/fs/model/box_figure.nl", std::ios::trunc) << "kept"; }
    ASSERT_TRUE(ToolMakeSampleTree(dirs.Base()));
    EXPECT_EQ(ReadFile(dirs.Base() + "/fs/model/box_figure.nl").size(), 4u);
}

}  // namespace
