#include <gtest/gtest.h>

#include "game/app_task_system.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_stage_model.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"

namespace {

class StageModelGLTest : public RenderGLTest {};

// Draw entries a draw pass of the system queues on layer 4.
int32_t DrawnOnLayer4(CGameTaskSystem* system) {
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    xgEnvReset(env);
    const int32_t before = env->entryCount;
    system->ExecDraw();
    const int32_t drawn = env->entryCount - before;
    xgEnvReset(env);
    return drawn;
}

TEST_F(StageModelGLTest, StageModelsDrawOnLayerFourOnlyWhileShownVisibleAndUnchanged) {
    LoadSampleBank(474);
    struct Case {
        int32_t shown, visible, changed, drawn;
    };
    const Case cases[] = {
        {1, 1, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shown << " visible " << c.visible << " changed " << c.changed);
        CGameTaskSystem system;
        ApTask* root = new ApTask(&system);
        ASSERT_NE(CGimMgr::Create(root), nullptr);
        CGimStageModel* model = GameTaskCreate<CGimStageModel>(root, SGimStageModelRef{474, 3});
        testkit::FrameStepper stepper(&system);
        ASSERT_TRUE(stepper.StepUntil([&] { return model->GetLoadStep() == 2; }, 5));
        ASSERT_NE(model->GetObject(), nullptr);
        if (!c.shown) CGimMgr::HideStage();
        model->SetVisible(c.visible);
        if (c.changed) model->MarkChanged();
        EXPECT_EQ(DrawnOnLayer4(&system), c.drawn);
        // Other layers never get it.
        EXPECT_EQ(CRenderLayerMgr::GetEnv(3)->entryCount, 0);
    }
    CGimEffectTask::ClearRecords();
}

}  // namespace
