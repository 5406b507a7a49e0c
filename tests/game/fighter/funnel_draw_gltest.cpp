// The boss's drones and missiles on the sample boss bank drawn by their
// tasks' draw phase under the test's own Xvfb: read back in the main layer
// where they are; a hidden drone draws nothing.
#include <gtest/gtest.h>

#include "game/fighter/funnel.h"
#include "graphics/xg_env.h"
#include "tests/game/fighter/fighter_gl_fixture.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "tools/sample_boss.h"

namespace {

class GlFunnel : public CFunnel {
public:
    using CFunnel::CFunnel;
    void Show() { m_Flags &= ~kHidden; }
};

class FunnelDrawGLTest : public FighterGLTest {
protected:
    void SetUp() override {
        FighterGLTest::SetUp();
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBossBank(SAMPLE_BOSS_COMMON_BANK, &bank, false));
        ASSERT_NO_FATAL_FAILURE(LoadBankFile(SAMPLE_BOSS_COMMON_BANK, bank));
        // A boss without a model at the origin, not set up: no drones of its own.
        const SZpParticipant p{0, CH_TYPE_BOSS, 1, 1, 2, 0, 0};
        const SCharaModelDesc noModel{};
        boss = GameTaskCreate<CBoss>(CCharaMgr::GetRootTask(), p, noModel);
        ASSERT_NE(boss, nullptr);
        const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
        boss->SetPosition(&origin);
    }
    // A replacement drone waiting (it does not move), shown or hidden, at p.
    GlFunnel* MakeDrone(const xgVec3& p, bool shown) {
        SFunnelSpawn s{};
        s.axis[0] = 1.0f;
        s.mode = CFunnel::kModeRecruital;
        GlFunnel* d = GameTaskCreate<GlFunnel>(boss, s);
        d->SetPosition(p);
        if (shown) d->Show();
        return d;
    }
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        entriesBefore = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount;
        m_Stepper.Step();
        entriesAfter = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount;
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
    static bool IsBackground(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2] == 0; }

    CBoss* boss = nullptr;
    int32_t entriesBefore = 0, entriesAfter = 0;
};

TEST_F(FunnelDrawGLTest, AShownDroneReadsBackWhereItIsAHiddenOneDrawsNothing) {
    // At the height the floor correction keeps (5 above the floor), a
    // little behind the origin.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        const xgVec3 at{2.0f, 5.0f, -10.0f, 1.0f};
        GlFunnel* d = MakeDrone(at, shown);
        Frame();
        EXPECT_EQ(entriesAfter > entriesBefore, shown);
        xgVec3 p;
        d->GetPosition(&p);
        EXPECT_EQ(IsBackground(PixelAt(p)), !shown);
        d->Kill();
        m_Stepper.Step();
    }
}

TEST_F(FunnelDrawGLTest, AMissileReadsBackWhereItFlies) {
    GlFunnel* d = MakeDrone(xgVec3{0.0f, 40.0f, -80.0f, 1.0f}, false);
    CFunnelMissile* m = GameTaskCreate<CFunnelMissile>(boss, d, 25);
    ASSERT_NE(m, nullptr);
    xgMatrix w;
    xgMatrixIdentity(&w);
    const xgVec3 at{-2.0f, 1.0f, 0.0f, 1.0f};
    xgMatrixSetTranslation(&w, &at);
    m->SetWorld(w);
    m->SetPhase(CFunnelMissile::kCoasting);
    Frame();
    EXPECT_GT(entriesAfter, entriesBefore);
    const xgMatrix& now = m->GetWorld();
    EXPECT_FALSE(IsBackground(PixelAt(xgVec3{now.m[12], now.m[13], now.m[14], 1.0f})));
    // Far from where it is, the window stays clear.
    EXPECT_TRUE(IsBackground(PixelAt(xgVec3{3.0f, -3.0f, 0.0f, 1.0f})));
}

}  // namespace
