// The sample data tree's placement files: one for every file the play-scene
// rows, the areas and the layout table name, each loading as a static model
// through "fsys+MxTestData".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "game/state/play_scene.h"
#include "tests/game/stage/stage_fixture.h"

namespace {

using SampleMxeTest = StageTest;

TEST_F(SampleMxeTest, EveryNamedFileLoadsAsAStaticModel) {
    const std::vector<std::string> names = ToolSampleMxeFileNames();
    const std::set<std::string> named(names.begin(), names.end());
    EXPECT_EQ(named.size(), names.size());
    const char* files[4];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::GetSceneEntityFiles(scene, 4, &count, files);
        for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(named.count(files[i])) << files[i];
    }
    for (const char* name : {"stage_souko_01.mxe", "stage_boss_10.mxe", "pos_test_05.mxe", "tutorial1.mxe",
                             "crane.mxe", "stage_ship_01.mxe"})
        EXPECT_TRUE(named.count(name)) << name;

    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    std::vector<CEntityLoader*> loaders;
    for (const std::string& name : names) loaders.push_back(driver->AddLoader(name));
    driver->Step();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::vector<ApTask*> children = Children(loaders[i]);
        // The warehouse file places its gimmicks after its model.
        ASSERT_EQ(children.size(), names[i] == "stage_souko_01.mxe" ? 9u : 1u);
        auto* model = dynamic_cast<CEntityStaticModel*>(children[0]);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(static_cast<const char*>(model->GetModelDescription()), names[i].c_str());
    }
    EXPECT_EQ(print.Text(), "");
}

}  // namespace
