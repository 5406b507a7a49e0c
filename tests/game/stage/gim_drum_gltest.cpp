// The warehouse drum drawn in layer 4 under Mesa with the sample banks 475
// and 476: the dented box of bank 476 (model 0, its morph target at entry
// 2) is bound as the drum's morph, and its weight follows the hit points:
// at full HP the box's top is where the model has it, at half HP it has
// come halfway down to the target's, read back from the window.
#include <gtest/gtest.h>

#include <vector>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_drum.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "graphics/xg_camera.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/mxe_writer.h"

namespace {

class DrumGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(475));
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(GIM_DRUM_MORPH_BANK));
        CCollShot::OnDestroy();
        CCollBody::Clear();
        GameState::SetByte(SHARED_AREA, 0);  // the warehouse: drums of bank 475
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        m_Stepper.AddSystem(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
    }
    void TearDown() override {
        delete m_Root;  // the drum and the manager
        delete m_Time;
        CCollShot::OnDestroy();
        CCollBody::Clear();
        RenderGLTest::TearDown();
    }

    CGimDrum* MakeDrum(int32_t hp) {
        ToolMxeWriter w;
        const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
        const uint32_t b1 = w.AddDefinition(ToolMxeHideRecordBytes(ToolMxeHideRecord{}));
        const uint32_t b2 = w.AddDefinition(ToolMxeDrumBlockBytes({hp}));
        w.AddEntity("CGimDrum", {b0, b1, b2});
        m_File = w.Bytes();
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("drum.mxe", m_File.data(), m_File.size())) return nullptr;
        auto* drum = dynamic_cast<CGimDrum*>(loader->GetFirstChild());
        if (drum) Frame(3);
        return drum;
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_Stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    // Layer 4's camera 5 in front of the point, looking at it along -z.
    static void LookAt(const xgVec3& p) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, p.x, p.y, p.z + 5.0f);
        xgCameraSetTargetXYZ(camera, p.x, p.y, p.z);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 100.0f);
    }
    void DrawFrame(CGimDrum* drum) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        drum->Draw();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    FixedFrameTime* m_Time = nullptr;
    std::vector<uint8_t> m_File;
};

bool IsLit(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2] > 96; }

TEST_F(DrumGLTest, TheDentComesDownWithTheHitPoints) {
    CGimDrum* drum = MakeDrum(20);
    ASSERT_NE(drum, nullptr);
    ASSERT_NE(drum->GetObject(), nullptr);
    ASSERT_EQ(drum->IsDentOn(), 1);
    // The box figure's body: a unit box at the origin, its top at 0.5; the
    // target's top at 0.
    const xgVec3 high{0.0f, 0.4f, 0.5f, 1.0f}, low{0.0f, 0.1f, 0.5f, 1.0f};
    LookAt(xgVec3{0.0f, 0.25f, 0.0f, 1.0f});
    DrawFrame(drum);
    EXPECT_TRUE(IsLit(PixelAt(high)));
    EXPECT_TRUE(IsLit(PixelAt(low)));

    // A shot for half its hit points: weight 0.5, the top at 0.25.
    SShotRecord shot = collfix::Shot(0, 0, 0);
    shot.damage = 10.0f;
    // Through the drum's body, which its collider covers as drawn.
    const SCollRay ray = collfix::Ray(collfix::P(0.0f, 0.25f, 30.0f), collfix::P(0.0f, 0.0f, -1.0f));
    SCollHit hit{};
    CCollShotTarget* target = nullptr;
    ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
    CCollShot::NotifyHit(target, &shot, &hit);
    Frame();
    ASSERT_EQ(drum->GetHp(), 10);
    EXPECT_FLOAT_EQ(drum->DentWeight(), 0.5f);
    DrawFrame(drum);
    EXPECT_FALSE(IsLit(PixelAt(high)));
    EXPECT_TRUE(IsLit(PixelAt(low)));
}

}  // namespace
