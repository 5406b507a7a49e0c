// The gimmick effect task drawn in layer 4 under Mesa (the sample effect
// bank's quad at the task's position, nothing while hidden) and the piece
// task's draw entries on layer 4 (opaque, or fading with its alpha).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/model/model_obj.h"
#include "game/stage/gim_effect_task.h"
#include "graphics/xg_env.h"
#include "tests/game/effect/effect_task_gl_fixture.h"

namespace {

using GimEffectTaskGLTest = EffectTaskGLTest;

TEST_F(GimEffectTaskGLTest, EffectDrawsAtItsPositionWhileVisible) {
    LoadSampleEffectBank(466);
    CAvpDiamanteCache::Add(466, 0, 1);
    struct Case {
        float x;
        int32_t visible;
        bool centreLit, anyLit;
    };
    for (const Case& c : {Case{0.0f, 1, true, true}, Case{24.0f, 1, false, true}, Case{0.0f, 0, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.visible);
        KoTaskSystem system;
        auto* root = new CGameTask(&system);
        SGimEffectParam p{};
        p.position[0] = c.x;
        p.position[3] = 1.0f;
        p.bank = 466;
        p.item = 0;  // a quad for 60 frames
        p.life = -1.0f;
        CGimEffectTask* task = CGimEffectTask::Create(CGameTask::operator new(sizeof(CGimEffectTask)), root, &p, 1);
        ASSERT_NE(task, nullptr);
        task->SetVisible(c.visible);
        RenderFrames(&system, 3);
        EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2)[0] > 128, c.centreLit);
        EXPECT_EQ(Lit(Screen()) > 0, c.anyLit);
        delete root;
    }
}

TEST_F(GimEffectTaskGLTest, PieceQueuesItsModelOpaqueOrFading) {
    LoadSampleCharaBanks();
    for (int32_t fade : {0, 1}) {
        SCOPED_TRACE(fade);
        CModelObj model;
        model.Load(SAMPLE_FIGHTER_BANK, 0);
        ASSERT_NE(model.GetObject(), nullptr);
        model.PlayMotion(SAMPLE_SHARED_BANK, SAMPLE_MOTION_IDLE);
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
        SGimPiece piece{&model, matrix, fade, 1.0f};
        KoTaskSystem system;
        auto* root = new CGameTask(&system);
        auto* task = GameTaskCreate<CGimPieceTask>(root, nullptr, &piece, 0);
        ASSERT_NE(task, nullptr);
        XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
        ASSERT_NE(env, nullptr);
        const int32_t before = env->entryCount;
        testing::internal::CaptureStderr();
        system.ExecMain();
        system.ExecDraw();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(env->entryCount, before + 1);
        const XgAttr* drawn = env->entries[before].attr;
        EXPECT_EQ((drawn->flags & XG_ATTR_ALPHA_OVERRIDE) != 0, fade == 1);
        if (fade) {
            EXPECT_NEAR(drawn->alpha, 0.9f, 1e-6f);  // fading at once by 0.1
        }
        EXPECT_FALSE(env->attr->flags & XG_ATTR_ALPHA_OVERRIDE);  // put back after the draw
        EXPECT_EQ(model.GetMatrix()[12], 3.0f);
        EXPECT_EQ(model.GetFrame(), task->GetFrame());
        xgEnvResetAll();
        delete root;
    }
}

}  // namespace
