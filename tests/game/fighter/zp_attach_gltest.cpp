// A fighter's gun drawn by its task's draw phase under the test's own Xvfb:
// in the main layer at the bone it follows, at the owner's alpha, and not at
// all while hidden.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "tests/game/fighter/fighter_fixture.h"
#include "tests/game/fighter/fighter_kind_fixture.h"
#include "tests/game/fighter/fighter_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"
#include "tools/sample_chara.h"

namespace {

// The sample fighter with the typical gun on named point 0, held high
// above its head.
class ArmedZp : public CZp {
public:
    using CZp::CZp;
    const SZpProbe* GetProbePoints() override { return SampleFigureProbes(); }
    void CreateAttachments() override { CZpAttach::Create(this, 0, &param, TypicalGunDesc()); }
    SZpAttachParam param{SAMPLE_GUN_BANK, SAMPLE_GUN_MODEL, 0, {0.0f, 3.5f, 0.0f}, {0, 0, 0}};
};

class ZpAttachGLTest : public FighterGLTest {
protected:
    void SetUp() override {
        FighterGLTest::SetUp();
        ToolBankWriter gun;
        ASSERT_TRUE(ToolSampleGunBank(&gun, false));
        ASSERT_NO_FATAL_FAILURE(LoadBankFile(SAMPLE_GUN_BANK, gun));
    }
    // The fighter at (x, 0, 0).
    CZp* MakeFighter(float x) {
        const SZpParticipant p{0, 0, 0, 0, 1, 0, 0};
        CZp* zp = GameTaskCreate<ArmedZp>(CCharaMgr::GetRootTask(), p, SampleFighterDesc(), nullptr);
        zp->CreateAttachments();
        const xgVec3 at{x, 0.0f, 0.0f, 1.0f};
        zp->SetPosition(&at);
        zp->SetGrounded(1);
        return zp;
    }
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
    // One frame; the attributes of the last entry queued in the main layer.
    XgAttr StepAndTakeLast() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        m_Stepper.Step();
        const XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
        XgAttr last{};
        if (env->entryCount > 0) last = *env->entries[env->entryCount - 1].attr;
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        return last;
    }
    uint32_t LastEntryFlags() { return StepAndTakeLast().flags; }
    static int Sum(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2]; }
    static xgVec3 GunAt(CZp* zp) {
        const xgMatrix& m = zp->GetAttachment(0)->GetAttachMatrix();
        return xgVec3{m.m[12], m.m[13], m.m[14], 1.0f};
    }
};

}  // namespace

TEST_F(ZpAttachGLTest, TheGunDrawsAtItsBoneInTheMainLayerAtTheOwnersAlpha) {
    CZp* zp = MakeFighter(2.0f);
    for (int i = 0; i < 3; ++i) Frame();
    xgMatrix point;
    zp->GetPointMatrix(&point, 0);
    const xgVec3 gun = GunAt(zp);
    EXPECT_NEAR(gun.x, point.m[12], 1e-4f);
    EXPECT_NEAR(gun.y, point.m[13] + 3.5f, 1e-4f) << "held above its bone";
    const int opaque = Sum(PixelAt(gun));
    EXPECT_GT(opaque, 0) << "the gun where it follows its bone";
    EXPECT_EQ(Sum(PixelAt(xgVec3{-2.0f, 3.5f, 0.0f, 1})), 0) << "nowhere else";
    EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_MAIN);
    // The owner drawn at half alpha: so is its gun, the last entry its
    // draw queues in the main layer.
    EXPECT_FALSE(LastEntryFlags() & XG_ATTR_ALPHA_OVERRIDE);
    zp->GetModel()->SetAlpha(0.5f);
    zp->GetModel()->SetAlphaMode(1);
    const XgAttr drawn = StepAndTakeLast();
    EXPECT_TRUE(drawn.flags & XG_ATTR_ALPHA_OVERRIDE);
    EXPECT_FLOAT_EQ(drawn.alpha, 0.5f);
    EXPECT_GT(Sum(PixelAt(gun)), 0);
    // The fighter moved: the gun is drawn where its bone went.
    zp->GetModel()->SetAlphaMode(0);
    const xgVec3 at{-2.0f, 0.0f, 0.0f, 1.0f};
    zp->SetPosition(&at);
    Frame();
    EXPECT_GT(Sum(PixelAt(xgVec3{-2.0f, 3.5f, 0.0f, 1})), 0);
    EXPECT_EQ(Sum(PixelAt(gun)), 0);
}

TEST_F(ZpAttachGLTest, AHiddenGunDrawsNothing) {
    CZp* zp = MakeFighter(0.0f);
    Frame();
    const xgVec3 gun = GunAt(zp);
    ASSERT_GT(Sum(PixelAt(gun)), 0);
    auto queued = [this]() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        const int32_t before = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount;
        m_Stepper.Step();
        const int32_t n = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount - before;
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        return n;
    };
    const int32_t shown = queued();
    zp->GetAttachment(0)->SetModelVisible(0);
    EXPECT_EQ(queued(), shown - 1) << "one entry fewer: the gun's";
    EXPECT_EQ(Sum(PixelAt(gun)), 0);
    zp->GetAttachment(0)->SetModelVisible(1);
    Frame();
    EXPECT_GT(Sum(PixelAt(gun)), 0);
}
