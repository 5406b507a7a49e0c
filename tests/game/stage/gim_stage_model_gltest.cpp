/*
 * Checks which entries reach the draw queue under the GL fixture, reading counts and attributes
 * and not pixels. One test builds a task tree per case, waits for the stage model to load, sets
 * the switches and counts the entries of one draw pass. The other queues a single entry by hand
 * and reads its attribute. Both need bank 474 loaded first and the layer emptied before each
 * count.
 */
#include <gtest/gtest.h>

#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "graphics/xg_object.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_stage_model.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"

namespace {

class StageModelGLTest : public RenderGLTest {};

// Draw entries a draw pass of the system queues on layer 4.
int32_t DrawnOnLayer4(CGameTaskSystem* system) {
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    // The count is read after this reset, so the difference holds only this pass; the second reset
    // keeps its entries out of the next case.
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
    // Only the first row draws. The next three each spoil one condition alone, and the last spoils
    // all three together.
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
        // The switches are set only after the model runs and holds its object, so a count of 0
        // comes from them and not from a model still loading.
        ASSERT_NE(model->GetObject(), nullptr);
        if (!c.shown) CGimMgr::HideStage();
        model->SetVisible(c.visible);
        if (c.changed) model->MarkChanged();
        EXPECT_EQ(DrawnOnLayer4(&system), c.drawn);
        // Other layers never get it.
        EXPECT_EQ(CRenderLayerMgr::GetEnv(3)->entryCount, 0);
    }
}

// A gimmick drawing a model instance of bank 474 through the base's draw,
// with its see-through state set by the test.
class DrawnGim : public CGimBase {
public:
    // Bank 474 must be loaded before this runs. The instance is held by this task and released in
    // the destructor, which allows for null.
    explicit DrawnGim(ApTask* parent) : CGimBase(parent) {
        m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(474, 44));
    }
    ~DrawnGim() override {
        if (m_Object) m_Object->Release();
    }
    void SetHidden(int32_t hidden) {
        m_SeeThrough = hidden;
        m_Alpha = hidden ? 0.3f : 1.0f;
    }
    XgObject* Object() const { return m_Object; }
};

TEST_F(StageModelGLTest, TheBaseDrawsAtTheSeeThroughAlphaOnlyWhileSeeThroughIsOnAndItHides) {
    LoadSampleBank(474);
    CGameTaskSystem system;
    ApTask* root = new ApTask(&system);
    ASSERT_NE(CGimMgr::Create(root), nullptr);
    DrawnGim* gim = GameTaskCreate<DrawnGim>(root);
    ASSERT_NE(gim->Object(), nullptr);
    struct Case {
        int32_t seeThrough, hidden;
        bool faded;
    };
    // The first case meets both conditions, the others lack one each, and a lacking one leaves the
    // entry queued but without flag 8.
    for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "see-through " << c.seeThrough << " hidden " << c.hidden);
        CGimMgr::SetSeeThrough(c.seeThrough);
        gim->SetHidden(c.hidden);
        XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        ASSERT_NE(env, nullptr);
        xgEnvReset(env);
        gim->DrawModel();
        ASSERT_EQ(env->entryCount, 1);
        const XgAttr* attr = env->entries[0].attr;
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ((attr->flags & 8) != 0, c.faded);
        if (c.faded) {
            EXPECT_FLOAT_EQ(attr->alpha, 0.3f);
        }
        // Nothing stays set for what is queued next.
        const XgAttr* after = xgEnvEditAttr(env);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->flags & 8, 0u);
        xgEnvReset(env);
    }
}

}  // namespace
