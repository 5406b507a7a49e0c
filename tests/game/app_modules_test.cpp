// The game's singleton modules: the per-frame updates and the teardown run
// as named steps in the orders the cabinet depends on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/my_app.h"

namespace {

std::vector<std::string> Names(std::span<const AppModuleStep> steps) {
    std::vector<std::string> names;
    for (const AppModuleStep& step : steps) {
        EXPECT_NE(step.run, nullptr) << step.name;
        names.push_back(step.name);
    }
    return names;
}

// True when `wanted` appears in `names` in this order (other steps may lie
// between).
bool InOrder(const std::vector<std::string>& names, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& name : names)
        if (at < wanted.size() && name == wanted[at]) ++at;
    return at == wanted.size();
}

// Input is sampled first, before any link exchange; the link exchange takes
// the other cabinet's inputs before the layer-3 camera, the lights and the
// shadows are updated, so that they follow this frame's records.
TEST(AppModulesTest, TheFrameSamplesInputThenExchangesLinkDataBeforeTheCameraLightsAndShadows) {
    const std::vector<std::string> names = Names(AppModuleUpdateSteps());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "AppUpdateInput");
    EXPECT_TRUE(InOrder(names, {"AppUpdateInput", "SndUpdate", "CFadeMgr::Update", "CNetLinkData::TakeInputs",
                                "NetUpdate", "CNetLinkData::SendInputs", "CLayer3Camera::Update", "CLightMgr::Update",
                                "ShadowMgr::Update", "PlayScene::Update", "CEventOverlay::Update", "CSystemIo::Update",
                                "GameLevelUpdate", "CCreditMgr::Update", "LampUpdate"}));
}

// The teardown releases every bank and runs the job queue empty before any
// graphics object goes; the camera manager is the twelfth step, before the
// lights, shadows, render layers and the layer-3 camera; the credit manager
// is never deleted.
TEST(AppModulesTest, TheTeardownReleasesBanksFirstAndDestroysTheCamerasTwelfth) {
    const std::vector<std::string> names = Names(AppModuleDestroySteps());
    const std::vector<std::string> wanted = {"CAvpDiamanteCache::ReleaseAll",
                                             "CDataBank::ReleaseAll",
                                             "CJobQue::Flush",
                                             "CPrivateNetworkMgr::Destroy",
                                             "CNetLinkData::Destroy",
                                             "CFadeMgr::Destroy",
                                             "ShaderExit",
                                             "SndDestroy",
                                             "CJobQue::Destroy",
                                             "CDataBank::Destroy",
                                             "CFrameLatch::Destroy",
                                             "CCameraMgr::Destroy",
                                             "CLightMgr::Destroy",
                                             "ShadowMgr::Destroy",
                                             "CFogMgr::Destroy",
                                             "CShaderEnv::Destroy",
                                             "CAvpDiamanteCache::Destroy",
                                             "CPostEffect::Destroy",
                                             "PlayScene::Destroy",
                                             "CEventOverlay::Destroy",
                                             "ScreenFrameDestroy",
                                             "CLayer3Camera::Destroy",
                                             "CRenderLayerMgr::Destroy",
                                             "CSlotRegistry::Delete",
                                             "CCollShot::OnDestroy",
                                             "CCollStage::ClearAll",
                                             "CCollTwoGroup::Clear",
                                             "CCollBody::OnDestroy",
                                             "CEffectModuleRegistry::Destroy",
                                             "CShaderVariant::Destroy",
                                             "AppDestroyFrameTimer",
                                             "GameLevelExit",
                                             "PlayStatsExit",
                                             "LampDestroy",
                                             "CSwapReclaimer::Destroy"};
    EXPECT_EQ(names, wanted);
    ASSERT_GE(names.size(), 12u);
    EXPECT_EQ(names[11], "CCameraMgr::Destroy");
    for (const std::string& name : names) EXPECT_EQ(name.find("CCreditMgr"), std::string::npos) << name;
}

}  // namespace
