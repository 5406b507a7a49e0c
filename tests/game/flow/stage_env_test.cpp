// The stage environment tasks: the shadow casters and their fit box, the
// fog and shader vectors of an area, the stage effect's blur, and the
// screen frame's holder.
#include <gtest/gtest.h>

#include "game/flow/stage_env.h"
#include "game/render/fog_mgr.h"
#include "game/render/shader_env.h"
#include "game/render/shadow_mgr.h"
#include "game/screens/hud_widget_task.h"
#include "game/screens/screen_frame.h"
#include "game/state/play_scene.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tools/csd_writer.h"

namespace {

class StageEnvTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        root = new ApTask(system);
    }
    void TearDown() override {
        delete system;
        StateTest::TearDown();
    }
    CGameTaskSystem* system = nullptr;
    ApTask* root = nullptr;
    testkit::FrameStepper stepper;
};

void ExpectBox(const SFitBox* box, float minZ, float maxZ) {
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->minX, -450.0f);
    EXPECT_FLOAT_EQ(box->maxX, 500.0f);
    EXPECT_FLOAT_EQ(box->minY, -50.0f);
    EXPECT_FLOAT_EQ(box->maxY, 200.0f);
    EXPECT_FLOAT_EQ(box->minZ, minZ);
    EXPECT_FLOAT_EQ(box->maxZ, maxZ);
}

// The first frame enables both casters with their records; without player
// 0's fighter the fit box keeps its bounds, with it the box follows its z.
TEST_F(StageEnvTest, TheShadowFitBoxFollowsPlayerZeroAndKeepsItsBoundsWithoutHim) {
    testkit::FighterField field;
    ToolCsdTable table;
    testkit::SampleFighterBanks banks;
    banks.defaultMotions = true;
    ASSERT_TRUE(field.Start(table, banks));
    ASSERT_EQ(ShadowMgr::Create(), 1);
    ShadowMgr::SetFitBox(1, 2, 3, 4, 5, 6);
    TStageShadow* shadow = TStageShadow::Create(field.Root());
    ASSERT_NE(shadow, nullptr);
    ExpectBox(ShadowMgr::GetFitBox(), -150.0f, 900.0f);
    field.Play(2);
    EXPECT_TRUE(shadow->IsInitialised());
    EXPECT_EQ(ShadowMgr::IsEnabled(0), 1);
    EXPECT_EQ(ShadowMgr::IsEnabled(1), 1);
    ExpectBox(ShadowMgr::GetFitBox(), -150.0f, 900.0f);  // no fighter: kept
    // The records as set, the directions of the draw step.
    const SShadowParam& fitted = shadow->GetParam(0);
    EXPECT_EQ(fitted.mode, 1);
    EXPECT_EQ(fitted.fov, 9712);
    EXPECT_FLOAT_EQ(fitted.farZ, 840.0f);
    EXPECT_NEAR(fitted.direction[1], -1.0f / std::sqrt(1.04f), 1e-6f);
    EXPECT_NEAR(fitted.direction[2], 0.2f / std::sqrt(1.04f), 1e-6f);
    const SShadowParam& fixed = shadow->GetParam(1);
    EXPECT_EQ(fixed.mode, 0);
    EXPECT_EQ(fixed.fov, 4880);
    EXPECT_FLOAT_EQ(fixed.polygonOffsetFactor, -5.0f);
    const float dy = -25.0f - 138.6f, dz = 91.0f - 431.6f, length = std::sqrt(dy * dy + dz * dz);
    EXPECT_NEAR(fixed.direction[1], dy / length, 1e-5f);
    EXPECT_NEAR(fixed.direction[2], dz / length, 1e-5f);

    CZp* zp = field.AddFighter(SZpParticipant{2, 0, 0, 0, 1, 0, 0}, 0, 6);
    ASSERT_NE(zp, nullptr);
    const xgVec3 at{10.0f, 0.0f, 120.0f, 1.0f};
    zp->SetPosition(&at);
    field.Play(1);
    xgVec3 p;
    zp->CalcPosition(&p);
    ExpectBox(ShadowMgr::GetFitBox(), p.z - 500.0f, p.z + 500.0f);
    field.Stop();
    ShadowMgr::Destroy();
}

// An area's fog goes into all eleven fog records; a scene's fog is its
// area's. The shader vectors of the area go to vectors 1 and 2.
TEST_F(StageEnvTest, TheFogAndShaderVectorsOfAnArea) {
    CFogMgr::Create();
    CShaderEnv::Create();
    TStageEnv* fog = TStageEnv::Create(root);
    TStageShaderVec* vectors = TStageShaderVec::Create(root);
    ASSERT_TRUE(fog && vectors);
    for (int32_t area : {2, 3, 0}) {
        SCOPED_TRACE(area);
        const float* want = PlayScene::GetAreaFog(area);
        ASSERT_NE(want, nullptr);
        fog->SetArea(area);
        for (int32_t r = 0; r < FOG_RECORD_COUNT; ++r) {
            const SFogRecord* got = CFogMgr::Get(r);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->enabled, int32_t(want[0])) << r;
            EXPECT_FLOAT_EQ(got->red, want[1]);
            EXPECT_FLOAT_EQ(got->blue, want[3]);
            EXPECT_FLOAT_EQ(got->nearZ, want[5]);
            EXPECT_FLOAT_EQ(got->farZ, want[6]);
        }
    }
    const int32_t scene = PlayScene::GetTableValue(0, 2);
    fog->SetScene(scene);
    EXPECT_FLOAT_EQ(CFogMgr::Get(10)->farZ, PlayScene::GetAreaFog(PlayScene::GetArea(scene))[6]);

    vectors->SetArea(1);
    const float* v = PlayScene::GetAreaShaderVectors(1);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(CShaderEnv::GetVector(1)[i], v[i]);
        EXPECT_FLOAT_EQ(CShaderEnv::GetVector(2)[i], v[4 + i]);
    }
    CShaderEnv::Destroy();
    CFogMgr::Destroy();
}

// The stage effect's blur: SetLevel(1.0) narrows the radius to 0.2; started
// and never restarted it keeps its blur and never times out; restarted it
// widens by 0.03 a frame and switches itself off after 50 frames.
TEST_F(StageEnvTest, TheStageEffectsBlur) {
    TStageEffect* effect = TStageEffect::Create(root);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->IsActive(), 0);
    effect->Start();
    EXPECT_EQ(effect->IsActive(), 1);
    EXPECT_EQ(effect->IsRunning(), 0);
    const float start[8] = {0.1f, 0.5f, 0.5f, 0.5f, 0.44f, 0.045f, 0.475f, 8.0f};
    for (int32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(effect->GetBlurWord(i), start[i]) << i;
    struct Level {
        float x, radius;
    };
    for (const Level& l : {Level{1.0f, 0.2f}, Level{0.0f, 0.5f}, Level{0.5f, 0.35f}}) {
        effect->SetLevel(l.x);
        EXPECT_FLOAT_EQ(effect->GetBlurWord(3), l.radius) << l.x;
    }
    effect->SetParams(0.25f, 0.75f);
    EXPECT_FLOAT_EQ(effect->GetBlurWord(1), 0.25f);
    EXPECT_FLOAT_EQ(effect->GetBlurWord(2), 0.75f);

    stepper.Step(200);
    EXPECT_EQ(effect->IsActive(), 1);
    EXPECT_FLOAT_EQ(effect->GetBlurWord(3), 0.35f);
    EXPECT_FLOAT_EQ(effect->GetBlurWord(0), 0.1f);
    EXPECT_FLOAT_EQ(effect->GetTimer(), 0.0f);
    effect->Stop();
    EXPECT_EQ(effect->IsActive(), 0);

    effect->Start();
    effect->SetLevel(1.0f);
    effect->Restart();
    stepper.Step(10);
    EXPECT_NEAR(effect->GetBlurWord(3), 0.2f + 10 * 0.03f, 1e-5f);
    EXPECT_FLOAT_EQ(effect->GetBlurWord(0), 10.0f);
    EXPECT_FLOAT_EQ(effect->GetBlurWord(7), 1.5f);
    int frames = 10;
    while (effect->IsActive() && frames < 100) {
        stepper.Step();
        ++frames;
    }
    // The timer passes 50 after its 51st frame; the 52nd switches it off.
    EXPECT_EQ(frames, 52);
    EXPECT_EQ(effect->IsRunning(), 0);
    const float radius = effect->GetBlurWord(3);
    stepper.Step(5);
    EXPECT_FLOAT_EQ(effect->GetBlurWord(3), radius);
}

// The screen frame's holder loads the frame's picture (bank 162 is not
// loaded here: the frame stays unloaded) and lets it go when deleted.
TEST_F(StageEnvTest, TheScreenFrameHolderLivesWithItsCreator) {
    ASSERT_EQ(ScreenFrameCreate(), 1);
    THudWidgetTask* holder = THudWidgetTask::Create(root);
    ASSERT_NE(holder, nullptr);
    stepper.Step(2);
    EXPECT_FALSE(ScreenFrameGet()->IsLoaded());
    EXPECT_EQ(ScreenFrameGet()->GetState(), SCREEN_FRAME_HIDDEN);
    holder->Kill();
    stepper.Step();
    ScreenFrameDestroy();
}

}  // namespace
