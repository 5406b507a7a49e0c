// The crane drawn in layer 4 under Mesa: with the sample bank 475 (shaded
// boxes) the girder's deck shows, read back from the window, where its
// simulated matrix puts it, also after the head has travelled and the
// girder swung, with the space over it where a rider stands left clear; a
// draw switch of 0 leaves that spot empty.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_crane.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tools/mxe_writer.h"
#include "tools/sample_stage_banks.h"

namespace {

class CraneGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(475));
        CCollShot::OnDestroy();
        CCollBody::Clear();
        PlayScene::SetSubIndex(0);
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
    }
    void TearDown() override {
        delete m_Root;  // the crane and the manager with it
        delete m_Time;
        PlayScene::SetSubIndex(0);
        CCollShot::OnDestroy();
        CCollBody::Clear();
        RenderGLTest::TearDown();
    }

    // A crane loaded from a placement file as the game loads one.
    CGimCrane* MakeCrane(int32_t drawSwitch) {
        ToolMxeWriter w;
        const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
        const uint32_t b1 = w.AddDefinition(ToolMxeCraneSwitchBytes(drawSwitch));
        w.AddEntity("CGimCrane", {b0, b1});
        const std::vector<uint8_t> bytes = w.Bytes();
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("crane.mxe", bytes.data(), bytes.size())) return nullptr;
        for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext())
            if (auto* crane = dynamic_cast<CGimCrane*>(child)) return crane;
        return nullptr;
    }

    // Layer 4's camera 40 in front of the point, looking at it along -z.
    static void LookAt(const xgVec3& p) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, p.x, p.y, p.z + 40.0f);
        xgCameraSetTargetXYZ(camera, p.x, p.y, p.z);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 400.0f);
    }
    static xgVec3 GirderPoint(CGimCrane* crane, float x, float y, float z) {
        const xgVec3 local{x, y, z, 1.0f};
        xgVec3 world;
        xgMatrixTransformPoint(&world, &crane->GetModelMatrix(GIM_CRANE_GIRDER_MODEL), &local);
        return world;
    }
    // The crane's draw alone, on a black window, all layers rendered.
    void DrawFrame(CGimCrane* crane) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        crane->Draw();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    FixedFrameTime* m_Time = nullptr;
};

bool IsLit(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2] > 96; }

// Half-way down the sample girder's deck, in the girder's frame.
constexpr float kDeckMiddle = -0.5f * kToolCraneDeckDepth;
// 2 inside the deck's ends (it is 65 long).
constexpr float kEndInside = 30.5f;

TEST_F(CraneGLTest, GirderIsDrawnWhereItsSimulatedMatrixPutsIt) {
    CGimCrane* crane = MakeCrane(1);
    ASSERT_NE(crane, nullptr);
    ASSERT_NE(crane->GetModel(GIM_CRANE_GIRDER_MODEL), nullptr);
    // At rest, then after the head has travelled and the girder swung.
    for (int frames : {0, 120}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        PlayScene::SetSubIndex(frames ? 1 : 0);
        for (int f = 0; f < frames; ++f) crane->Main();
        const xgVec3 deck = GirderPoint(crane, 0.0f, kDeckMiddle, 0.0f);
        LookAt(deck);
        DrawFrame(crane);
        // The deck under the girder's origin, along its own x axis both ways.
        EXPECT_TRUE(IsLit(PixelAt(deck)));
        for (float side : {-10.0f, 10.0f}) {
            SCOPED_TRACE(side);
            EXPECT_TRUE(IsLit(PixelAt(GirderPoint(crane, side, kDeckMiddle, 0.0f))));
        }
        // Under the deck and over it (where a rider stands) nothing is drawn.
        for (float y : {-4.0f, 3.0f}) {
            SCOPED_TRACE(y);
            EXPECT_FALSE(IsLit(PixelAt(GirderPoint(crane, 0.0f, y, 0.0f))));
        }
    }
}

TEST_F(CraneGLTest, TheGirderMovesOnScreenWithItsMatrix) {
    CGimCrane* crane = MakeCrane(1);
    ASSERT_NE(crane, nullptr);
    // The deck's two ends, just inside them.
    const xgVec3 before[2] = {GirderPoint(crane, -kEndInside, kDeckMiddle, 0.0f),
                              GirderPoint(crane, kEndInside, kDeckMiddle, 0.0f)};
    const xgVec3 middle = GirderPoint(crane, 0.0f, kDeckMiddle, 0.0f);
    PlayScene::SetSubIndex(1);
    float moved = 0.0f;
    for (int f = 0; f < 400 && std::fabs(moved) < 6.0f; ++f) {
        crane->Main();
        moved = GirderPoint(crane, 0.0f, kDeckMiddle, 0.0f).x - middle.x;
    }
    ASSERT_GE(std::fabs(moved), 6.0f) << "the girder should have travelled";
    // The camera stays on the first place of the end that the girder moved
    // away from: the deck has left it. The other end is where it is now.
    const int left = moved > 0.0f ? 0 : 1;
    LookAt(before[left]);
    DrawFrame(crane);
    EXPECT_FALSE(IsLit(PixelAt(before[left])));
    const xgVec3 now = GirderPoint(crane, left == 0 ? -kEndInside : kEndInside, kDeckMiddle, 0.0f);
    LookAt(now);
    DrawFrame(crane);
    EXPECT_TRUE(IsLit(PixelAt(now)));
}

TEST_F(CraneGLTest, DrawSwitchOfZeroLeavesTheGirderUndrawn) {
    CGimCrane* crane = MakeCrane(0);
    ASSERT_NE(crane, nullptr);
    const xgVec3 deck = GirderPoint(crane, 0.0f, kDeckMiddle, 0.0f);
    LookAt(deck);
    DrawFrame(crane);
    EXPECT_FALSE(IsLit(PixelAt(deck)));
}

}  // namespace
