// A fighter on the sample character banks drawn by its task's draw phase
// under the test's own Xvfb: its model in the main layer where it stands,
// read back from the screen; its shadow model in the enabled casters'
// layers, marked with the shadow attribute while it draws, or on the ship
// stage its second extra model in layer 3 and no shadow; nothing at all
// while it is hidden.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "tests/game/fighter/fighter_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"
#include "tests/game/fighter/fighter_gl_fixture.h"

namespace {

// The shadow pass marks its layer with this attribute while the shadow
// model draws.
constexpr uint32_t kShadowFlag = 0x200000u;

// The sample fighter with its body probes on the sample figure.
class SampleZp : public CZp {
public:
    using CZp::CZp;
    const SZpProbe* GetProbePoints() override { return SampleFigureProbes(); }
};

class ZpDrawGLTest : public FighterGLTest {
protected:
    // A fighter of the sample banks standing at (x, 0, 0): no floor below,
    // so its base state snaps it to height 0.
    CZp* MakeFighter(float x) {
        const SZpParticipant p{0, 0, 0, 0, 1, 0, 0};
        CZp* zp = GameTaskCreate<SampleZp>(CCharaMgr::GetRootTask(), p, SampleFighterDesc(), nullptr);
        const xgVec3 at{x, 0.0f, 0.0f, 1.0f};
        zp->SetPosition(&at);
        zp->SetGrounded(1);  // no fall before its first state
        return zp;
    }
    // One frame: the fighter's four phases, then every layer rendered onto
    // the cleared window.
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
    static bool IsBackground(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2] == 0; }

    // The entries a draw phase queues in a layer, with the layer's attribute
    // flags each carries; counted between Step and Render.
    static std::vector<uint32_t> EntryFlags(int32_t layer, int32_t from) {
        const XgEnv* env = CRenderLayerMgr::GetEnv(layer);
        std::vector<uint32_t> flags;
        for (int32_t i = from; i < env->entryCount; ++i) flags.push_back(env->entries[i].attr->flags & kShadowFlag);
        return flags;
    }
};

TEST_F(ZpDrawGLTest, FighterDrawsWhereItStandsInTheMainLayer) {
    MakeFighter(3.0f);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(IsBackground(PixelAt(xgVec3{3.0f, 0.0f, 0.0f, 1.0f}))) << "the fighter's body";
    EXPECT_TRUE(IsBackground(PixelAt(xgVec3{-3.0f, 0.0f, 0.0f, 1.0f}))) << "where no fighter stands";
    EXPECT_TRUE(IsBackground(PixelAt(xgVec3{3.0f, 4.0f, 0.0f, 1.0f}))) << "above its head";
    // The layer current before the draw phase is current again.
    EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_MAIN);
}

TEST_F(ZpDrawGLTest, ShadowsGoToTheEnabledCastersLayers) {
    ASSERT_EQ(ShadowMgr::Create(), 1);
    MakeFighter(0.0f);
    Frame();
    struct Row {
        bool caster0, caster1;
    };
    for (const Row r : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
        SCOPED_TRACE(testing::Message() << r.caster0 << " " << r.caster1);
        r.caster0 ? ShadowMgr::Enable(0) : ShadowMgr::Disable(0);
        r.caster1 ? ShadowMgr::Enable(1) : ShadowMgr::Disable(1);
        CRenderLayerMgr::Clear(-1);
        CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        const int32_t mainBefore = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount;
        const int32_t before[2] = {CRenderLayerMgr::GetEnv(1)->entryCount, CRenderLayerMgr::GetEnv(2)->entryCount};
        m_Stepper.Step();
        EXPECT_GT(CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount, mainBefore);
        // One shadow model per enabled caster that casts fighters' shadows
        // (kind 4: caster 0 only), drawn under the shadow flag, which the
        // layer no longer carries afterwards.
        const bool casts[2] = {r.caster0, false};
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(ShadowMgr::GetParam(4, c) != 0, casts[c]);
            const std::vector<uint32_t> expected =
                casts[c] ? std::vector<uint32_t>{kShadowFlag} : std::vector<uint32_t>{};
            EXPECT_EQ(EntryFlags(1 + c, before[c]), expected) << "layer " << 1 + c;
            EXPECT_EQ(CRenderLayerMgr::GetEnv(1 + c)->attr->flags & kShadowFlag, 0u);
        }
        EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_MAIN);
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
}

TEST_F(ZpDrawGLTest, HiddenFighterDrawsNothing) {
    ASSERT_EQ(ShadowMgr::Create(), 1);
    ShadowMgr::Enable(0);
    ShadowMgr::Enable(1);
    CZp* zp = MakeFighter(0.0f);
    Frame();
    ASSERT_FALSE(IsBackground(PixelAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f})));
    zp->SetVisible(0);
    int32_t before[RENDER_LAYER_COUNT];
    for (int32_t layer = 0; layer < RENDER_LAYER_COUNT; ++layer) {
        const XgEnv* env = CRenderLayerMgr::GetEnv(layer);
        before[layer] = env ? env->entryCount : 0;
    }
    ClearWindow(0.0f, 0.0f, 0.0f);
    m_Stepper.Step();
    for (int32_t layer = 0; layer < RENDER_LAYER_COUNT; ++layer) {
        const XgEnv* env = CRenderLayerMgr::GetEnv(layer);
        EXPECT_EQ(env ? env->entryCount : 0, before[layer]) << "layer " << layer;
    }
    CRenderLayerMgr::Render(-1);
    xgEnvResetAll();
    EXPECT_TRUE(IsBackground(PixelAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f})));
    // Shown again, it draws again.
    zp->SetVisible(1);
    Frame();
    EXPECT_FALSE(IsBackground(PixelAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f})));
}

// On the ship stage the fighter casts no shadow: its second extra model
// goes to layer 3 instead, once a frame, whatever casters are enabled.
TEST_F(ZpDrawGLTest, OnTheShipStageTheSecondExtraModelGoesToLayerThreeInsteadOfShadows) {
    ASSERT_EQ(ShadowMgr::Create(), 1);
    ShadowMgr::Enable(0);
    ShadowMgr::Enable(1);
    MakeFighter(0.0f);
    Frame();
    CBgCtrl* background = CBgCtrl::Create(new ApTask(m_System));
    ASSERT_NE(background, nullptr);
    struct Row {
        int32_t stage;
        bool ship;
    };
    for (const Row r : {Row{7, true}, Row{0, false}}) {
        SCOPED_TRACE(r.stage);
        ASSERT_EQ(background->SetStage(r.stage), 1);
        ASSERT_EQ(CBgCtrl::IsShipStage(), r.ship);
        CRenderLayerMgr::Clear(-1);
        CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        int32_t before[RENDER_LAYER_MAIN + 1];
        for (int32_t layer = 0; layer <= RENDER_LAYER_MAIN; ++layer) before[layer] = CRenderLayerMgr::GetEnv(layer)->entryCount;
        m_Stepper.Step();
        auto added = [&](int32_t layer) { return CRenderLayerMgr::GetEnv(layer)->entryCount - before[layer]; };
        EXPECT_GT(added(RENDER_LAYER_MAIN), 0);
        EXPECT_EQ(added(3), r.ship ? 1 : 0) << "layer 3";
        // Caster 0 casts the fighters' shadows off the ship.
        EXPECT_EQ(added(1), r.ship ? 0 : 1) << "layer 1";
        EXPECT_EQ(added(2), 0) << "layer 2";
        EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_MAIN);
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
}

}  // namespace
