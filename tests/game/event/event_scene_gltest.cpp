// A full event under the test's own Xvfb: it renders into layer 0's own
// 1024 x 1024 colour target while it plays, shows that target on the screen
// through a quad on the 2D layer, and gives the target back at its end.
#include <memory>

#include <gtest/gtest.h>

#include "game/event/event_overlay.h"
#include "game/event/event_scene.h"
#include "game/render/camera_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/post_effect.h"
#include "game/render/shader_variant.h"
#include "tools/dds_writer.h"
#include "tools/post_effect_shader_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_placements.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_texture.h"
#include "tests/game/effect/effect_task_gl_fixture.h"
#include "tests/support/stage_driver.h"

namespace {

class EventSceneGLTest : public EffectTaskGLTest {
protected:
    void SetUp() override {
        EffectTaskGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CLightMgr::Create(), 1);
        ASSERT_NE(CEventOverlay::Create(), nullptr);
        m_Hook = EventSetSeHook([](uint32_t) {});
        m_Driver = std::make_unique<testkit::StageDriver>();
        for (int32_t id : {206, 232, 162, 238}) ASSERT_NO_FATAL_FAILURE(LoadSampleBank(id));
        // The post-effect programs: the full event's quad draws through one.
        const std::string shaders = m_Dirs.Fs() + "/shader/";
        ASSERT_TRUE(ToolWritePostEffectShaders(shaders));
        ASSERT_EQ(KoFileServerAssign("shader+", KOFS_DEVICE_HOST, shaders.c_str(), KOFS_MODE_STD), 1);
        ASSERT_EQ(CPostEffect::Create(), 1);
    }
    void TearDown() override {
        m_Driver.reset();
        CPostEffect::Destroy();
        CShaderVariant::Destroy();
        CEventOverlay::Destroy();
        EventSetSeHook(m_Hook);
        CLightMgr::Destroy();
        xgEnvResetAll();
        EffectTaskGLTest::TearDown();
    }
    // Route 0's first event scene; with item 1 its second, whose event
    // moves the camera.
    static int32_t EventScene(int32_t item = 0) {
        for (int32_t scene = 0; scene < 200; ++scene) {
            SPlaySceneEventInfo info{};
            if (PlayScene::GetEventInfo(scene, 0, &info) && info.bank == 238 && info.dataItem == item) return scene;
        }
        return -1;
    }
    // One frame as the engine runs it: the layers' cameras handed to their
    // scenes, the tasks, the layers drawn.
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        m_Driver->Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }

    EventSeHook m_Hook = nullptr;
    std::unique_ptr<testkit::StageDriver> m_Driver;
};

TEST_F(EventSceneGLTest, FullEventRendersIntoItsOwnTargetAndGivesItBack) {
    ASSERT_EQ(CRenderLayerMgr::GetColorTarget(0), nullptr);
    const SEventPlacement placement{nullptr, 0, 0, 0, 0, 0, 0};
    CEventScene* es = CEventScene::Create(m_Driver->Root(), 0, 0, 0, EventScene(), placement, 0);
    ASSERT_NE(es, nullptr);
    ASSERT_EQ(es->IsFullEvent(), 1);
    XgTextureSurface* target = CRenderLayerMgr::GetColorTarget(0);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(es->GetMainTrack(), nullptr);
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(es->GetFrameCounter(), 3);
    // The target reaches the screen through its quad on the 2D layer: the
    // event's white quads show on the black window.
    EXPECT_GT(Lit(Screen()), 0);
    EXPECT_EQ(CRenderLayerMgr::GetColorTarget(0), target);  // kept while it plays
    delete es;
    EXPECT_EQ(CRenderLayerMgr::GetColorTarget(0), nullptr);
}

// While a full event plays, layer 0's view is the camera of the main
// layer's scene: the second event's camera node moves it along its path
// (eye and target at the node's frame, which runs with the scene's clock);
// in the first event, which has no camera node, it is the main view.
TEST_F(EventSceneGLTest, TheViewFollowsTheEventsCamera) {
    struct Case {
        int32_t item;
        bool camera;
    };
    const float mainEye[3] = {10.0f, 5.0f, 50.0f}, mainTarget[3] = {0.0f, 2.0f, 0.0f};
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.item);
        const xgVec3 lookFrom{mainEye[0], mainEye[1], mainEye[2], 1.0f};
        const xgVec3 lookAt{mainTarget[0], mainTarget[1], mainTarget[2], 1.0f};
        xgCameraSetPositionTarget(CCameraMgr::GetCamera(RENDER_LAYER_MAIN), &lookFrom, &lookAt);
        const SEventPlacement placement{nullptr, 0, 0, 0, 0, 0, 0};
        CEventScene* es = CEventScene::Create(m_Driver->Root(), 0, 0, 0, EventScene(c.item), placement, 0);
        ASSERT_NE(es, nullptr);
        ASSERT_EQ(es->IsFullEvent(), 1);
        XgCamera* view = CCameraMgr::GetCamera(0);
        ASSERT_NE(view, nullptr);
        xgVec3 eyes[2], targets[2];
        for (int32_t i : {0, 1}) {
            while (es->GetFrameCounter() < (i == 0 ? 10 : 90)) Frame();
            xgCameraGetPosition(view, &eyes[i]);
            xgCameraGetTarget(view, &targets[i]);
            const NlCameraPose& a = kSampleEventCameraFrom;
            const NlCameraPose& b = kSampleEventCameraTo;
            const float f = es->GetClock() / kSampleEventFrames;
            for (int32_t k = 0; k < 3; ++k) {
                const float e = c.camera ? a.eye[k] + (b.eye[k] - a.eye[k]) * f : mainEye[k];
                const float t = c.camera ? a.target[k] + (b.target[k] - a.target[k]) * f : mainTarget[k];
                EXPECT_NEAR((&eyes[i].x)[k], e, 1e-3f) << "frame " << es->GetFrameCounter() << " axis " << k;
                EXPECT_NEAR((&targets[i].x)[k], t, 1e-3f) << "frame " << es->GetFrameCounter() << " axis " << k;
            }
        }
        EXPECT_EQ(eyes[0].x != eyes[1].x, c.camera);
        delete es;
    }
}

// The route's event stands fighter B (node slot 1) at the opponent's cover,
// turned to face fighter A, at any frame step: the fight begins where the
// event leaves it, so a slow cabinet's step must not carry it further.
TEST_F(EventSceneGLTest, TheEventStandsFighterBAtItsCoverAtEveryStep) {
    for (const float step : {1.0f, 3.5f}) {
        SCOPED_TRACE(step);
        m_Driver->Stepper().SetDelta(step);
        const SEventPlacement placement{nullptr, 0, 0, 0, 0, 0, 0};
        CEventScene* es = CEventScene::Create(m_Driver->Root(), 0, 0, 0, EventScene(), placement, 0);
        ASSERT_NE(es, nullptr);
        for (int frame = 0; frame < 4; ++frame) Frame();
        ScnNode* node = es->GetNodeSlot(1);
        ASSERT_NE(node, nullptr);
        const float* m = node->m_Local;
        EXPECT_NEAR(m[12], 0.0f, 1e-3f);
        EXPECT_NEAR(m[13], 0.0f, 1e-3f);
        EXPECT_NEAR(m[14], kToolSampleSceneCoverZ[1], 1e-3f);
        // Half a turn about y: the x and z axes reversed.
        EXPECT_NEAR(m[0], -1.0f, 1e-3f);
        EXPECT_NEAR(m[10], -1.0f, 1e-3f);
        delete es;
    }
}

// The sample's caption textures: character 0's three captions (ids 100001
// to 100003) on surface row 0 take their surfaces from bank 238's item 6;
// an id past the three, or a character outside the table, gets none.
TEST_F(EventSceneGLTest, CaptionsComeFromTheSampleTextures) {
    CEventOverlay::LoadEvent(0, 0, EventScene(), 0);
    ASSERT_EQ(CEventOverlay::GetRowCount(), 3);
    struct Case {
        int32_t character, id, captions;
    };
    for (const Case& c :
         {Case{0, 100001, 1}, Case{0, 100003, 1}, Case{0, 100004, 0}, Case{0, 200001, 0}, Case{7, 800001, 0}}) {
        SCOPED_TRACE(c.id);
        const int32_t before = CEventOverlay::GetCaptionCount();
        CEventOverlay::SetPlacement(SEventPlacement{nullptr, 0, 0, c.character, 0, 0, 0});
        CEventOverlay::Show(20, c.id, 0, 0);
        EXPECT_EQ(CEventOverlay::GetCaptionCount() - before, c.captions);
    }
    CEventOverlay::ReleaseEvent();
    EXPECT_EQ(CEventOverlay::GetCaptionCount(), 0);
}

// Rows past the first hold up to twelve captions: with a twelve-surface
// texture at bank 240's item 6 (surface row 1, character 0), captions 100004
// to 100012 show, each on its own surface; 100013 has no list place.
TEST_F(EventSceneGLTest, CaptionsFourToTwelveShowOnRowsPastTheFirst) {
    ToolBankWriter bank;
    std::vector<std::vector<uint8_t>> captions;
    for (uint32_t n = 0; n < 12; ++n)
        captions.push_back(ToolFlatDds(ToolDdsFormat::ARGB8888, 32, 8, 1, 0xFF000000u | (n * 0x101010u)));
    for (int32_t item = 0; item < 6; ++item) bank.AddEmpty(0);
    bank.Add(0, "HTEX", ToolWriteDdm(captions));
    ASSERT_NO_FATAL_FAILURE(LoadBankFile(240, bank));
    CEventOverlay::LoadEvent(0, 0, EventScene(), 0);
    ASSERT_EQ(CEventOverlay::GetRowCount(), 3);
    CEventOverlay::SetPlacement(SEventPlacement{nullptr, 0, 0, 0, 0, 0, 1});
    struct Case {
        int32_t id, captions;
    };
    for (const Case& c : {Case{100004, 1}, Case{100007, 1}, Case{100012, 1}, Case{100013, 0}, Case{100001, 1}}) {
        SCOPED_TRACE(c.id);
        const int32_t before = CEventOverlay::GetCaptionCount();
        CEventOverlay::Show(20, c.id, 0, 0);
        EXPECT_EQ(CEventOverlay::GetCaptionCount() - before, c.captions);
    }
    CEventOverlay::ReleaseEvent();
    EXPECT_EQ(CEventOverlay::GetCaptionCount(), 0);
}

}  // namespace
