// The boss on the sample character banks drawn by its task's draw phase
// under the test's own Xvfb: its model in the main layer, its shadow model
// into layers 1 and 2 under the shadow attribute only while the casters'
// parameters are set; nothing while it is hidden.
#include <gtest/gtest.h>

#include "game/app_task_system.h"
#include "game/fighter/boss.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/render/shadow_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "tests/game/fighter/fighter_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"

namespace {

constexpr uint32_t kShadowFlag = 0x200000u;

class BossDrawGLTest : public FighterGLTest {
protected:
    // The boss on the sample figure at the origin, not placed: its machine
    // has no move points, so it hovers where it is.
    CBoss* MakeBoss() {
        const SZpParticipant p{0, CH_TYPE_BOSS, 1, 1, 2, 0, 0};
        CBoss* boss = GameTaskCreate<CBoss>(CCharaMgr::GetRootTask(), p, SampleFighterDesc());
        const xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
        boss->SetPosition(&at);
        return boss;
    }
    static std::vector<uint32_t> EntryFlags(int32_t layer, int32_t from) {
        const XgEnv* env = CRenderLayerMgr::GetEnv(layer);
        std::vector<uint32_t> flags;
        for (int32_t i = from; i < env->entryCount; ++i) flags.push_back(env->entries[i].attr->flags & kShadowFlag);
        return flags;
    }
};

TEST_F(BossDrawGLTest, MainLayerAlwaysShadowLayersOnlyWhileTheirParametersAreSet) {
    ASSERT_EQ(ShadowMgr::Create(), 1);
    CBoss* boss = MakeBoss();
    struct Row {
        bool caster0, caster1, visible;
    };
    for (const Row r : {Row{false, false, true}, Row{true, false, true}, Row{false, true, true}, Row{true, true, true},
                        Row{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << r.caster0 << " " << r.caster1 << " " << r.visible);
        r.caster0 ? ShadowMgr::Enable(0) : ShadowMgr::Disable(0);
        r.caster1 ? ShadowMgr::Enable(1) : ShadowMgr::Disable(1);
        boss->SetVisible(r.visible ? 1 : 0);
        CRenderLayerMgr::Clear(-1);
        CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        const int32_t mainBefore = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount;
        const int32_t before[2] = {CRenderLayerMgr::GetEnv(1)->entryCount, CRenderLayerMgr::GetEnv(2)->entryCount};
        m_Stepper.Step();
        EXPECT_EQ(CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount > mainBefore, r.visible);
        for (int c = 0; c < 2; ++c) {
            const bool casts = r.visible && ShadowMgr::GetParam(4, c) != 0;
            const std::vector<uint32_t> expected = casts ? std::vector<uint32_t>{kShadowFlag} : std::vector<uint32_t>{};
            EXPECT_EQ(EntryFlags(1 + c, before[c]), expected) << "layer " << 1 + c;
            EXPECT_EQ(CRenderLayerMgr::GetEnv(1 + c)->attr->flags & kShadowFlag, 0u);
        }
        EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_MAIN);
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
}

}  // namespace
