// The gimmick effect task drawn in layer 4 under Mesa (the sample effect
// bank's quad at the task's position, nothing while hidden) and the piece
// task's draw entries on layer 4 (opaque, fading with its alpha, at half
// alpha under a see-through owner, at the owner's matrix on the ship stage,
// none while the stage is hidden).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/model/model_obj.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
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

// The metal spark of a shot on a gimmick (item 13) covers far less of the
// screen than a shot's mark (item 4) at the same place: drawn at a mark's
// size, the crane's sparks hid the girder and the sight near the camera.
TEST_F(GimEffectTaskGLTest, MetalSparkDrawsSmallerThanAShotMark) {
    LoadSampleEffectBank(466);
    CAvpDiamanteCache::Add(466, 0, 1);
    auto litBy = [&](int32_t item) {
        KoTaskSystem system;
        auto* root = new CGameTask(&system);
        SGimEffectParam p{};
        p.position[2] = 80.0f;  // 20 before the camera, as near as a swinging girder comes
        p.position[3] = 1.0f;
        p.bank = 466;
        p.item = item;
        p.life = -1.0f;
        CGimEffectTask* task = CGimEffectTask::Create(CGameTask::operator new(sizeof(CGimEffectTask)), root, &p, 1);
        EXPECT_NE(task, nullptr);
        RenderFrames(&system, 3);
        const int lit = Lit(Screen());
        delete root;
        return lit;
    };
    const int mark = litBy(4), spark = litBy(13);
    EXPECT_GT(mark, 0);
    EXPECT_GT(spark, 0);
    EXPECT_LT(spark * 10, mark) << "spark " << spark << " mark " << mark;
}

// A gimmick owning pieces, with the type, see-through flag and world matrix
// the test gives it.
class PieceOwner : public CGimBase {
public:
    PieceOwner(ApTask* parent, int32_t type, int32_t seeThrough, float x) : CGimBase(parent) {
        m_TypeId = type;
        m_SeeThrough = seeThrough;
        const xgVec3 at{x, 0.0f, 0.0f, 1.0f};
        xgMatrixSetTranslation(&m_World, &at);
    }
};

int32_t g_StageKind = -1;
xgVec3 g_ZoneAskedAt{};

TEST_F(GimEffectTaskGLTest, PieceQueuesItsModelOnlyWhileTheStageIsShown) {
    LoadSampleCharaBanks();
    static const SPlayRootQueries queries = {[] { return g_StageKind; }, nullptr, nullptr, nullptr,
                                             [](const xgVec3* point) {
                                                 g_ZoneAskedAt = *point;
                                                 return 4;
                                             }};
    struct QueriesInstalled {
        const SPlayRootQueries* saved;
        ~QueriesInstalled() { PlayRootSetQueries(saved); }
    } installed{PlayRootSetQueries(&queries)};
    struct Case {
        const char* name;
        int32_t shown, fade;
        int32_t ownerType;  // 0: no owner
        int32_t ownerSeeThrough, stageKind;
        bool drawn, faded;
        float alpha, x;
    };
    const Case cases[] = {
        {"opaque", 1, 0, 0, 0, 1, true, false, 1.0f, 3.0f},
        {"fading at once by 0.1", 1, 1, 0, 0, 1, true, true, 0.9f, 3.0f},
        {"stage hidden", 0, 0, 0, 0, 1, false, false, 1.0f, 3.0f},
        {"see-through type-1 owner", 1, 0, 1, 1, 1, true, true, 0.5f, 3.0f},
        {"see-through type-1 owner, fading", 1, 1, 1, 1, 1, true, true, 0.5f, 3.0f},
        {"see-through owner of type 2", 1, 0, 2, 1, 1, true, false, 1.0f, 3.0f},
        {"type-1 owner in plain sight", 1, 0, 1, 0, 1, true, false, 1.0f, 3.0f},
        {"ship stage: at the owner's matrix", 1, 0, 2, 0, 7, true, false, 1.0f, 7.0f},
        {"ship stage without owner", 1, 0, 0, 0, 7, true, false, 1.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_StageKind = c.stageKind;
        g_ZoneAskedAt = xgVec3{};
        CModelObj model;
        model.Load(SAMPLE_FIGHTER_BANK, 0);
        ASSERT_NE(model.GetObject(), nullptr);
        model.PlayMotion(SAMPLE_SHARED_BANK, SAMPLE_MOTION_IDLE);
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
        SGimPiece piece{&model, matrix, c.fade, 1.0f};
        KoTaskSystem system;
        auto* root = new CGameTask(&system);
        ASSERT_NE(CGimMgr::Create(root), nullptr);
        if (!c.shown) CGimMgr::HideStage();
        CGimBase* owner = c.ownerType ? GameTaskCreate<PieceOwner>(root, c.ownerType, c.ownerSeeThrough, 7.0f) : nullptr;
        auto* task = GameTaskCreate<CGimPieceTask>(owner ? static_cast<ApTask*>(owner) : root, owner, &piece, 0);
        ASSERT_NE(task, nullptr);
        XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
        ASSERT_NE(env, nullptr);
        const int32_t before = env->entryCount;
        testing::internal::CaptureStderr();
        system.ExecMain();
        system.ExecDraw();
        testing::internal::GetCapturedStderr();
        if (!c.drawn) {
            EXPECT_EQ(env->entryCount, before);
        } else {
            ASSERT_EQ(env->entryCount, before + 1);
            const XgAttr* drawn = env->entries[before].attr;
            EXPECT_EQ((drawn->flags & XG_ATTR_ALPHA_OVERRIDE) != 0, c.faded);
            if (c.faded) {
                EXPECT_NEAR(drawn->alpha, c.alpha, 1e-6f);
            }
            EXPECT_FALSE(env->attr->flags & XG_ATTR_ALPHA_OVERRIDE);  // put back after the draw
            EXPECT_EQ(model.GetMatrix()[12], c.x);
            EXPECT_EQ(g_ZoneAskedAt.x, c.x);  // lit by the zone side of where it is drawn
            EXPECT_EQ(model.GetFrame(), task->GetFrame());
        }
        xgEnvResetAll();
        delete root;
    }
}

}  // namespace
