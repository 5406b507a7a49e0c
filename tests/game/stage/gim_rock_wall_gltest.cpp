// The warehouse rock wall drawn in layer 4 under Mesa with the sample bank
// 475: its model shows a node for every piece (the box figure's chain along
// -x), and a piece that a shot knocks out is no longer drawn in the wall,
// read back from the window, while its neighbours still are.
#include <gtest/gtest.h>

#include <vector>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_rock_wall.h"
#include "graphics/xg_camera.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/mxe_writer.h"

namespace {

class RockWallGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(475));
        CCollShot::OnDestroy();
        CCollBody::Clear();
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        m_Stepper.AddSystem(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
    }
    void TearDown() override {
        delete m_Root;  // the wall, its pieces and the manager
        delete m_Time;
        CCollShot::OnDestroy();
        CCollBody::Clear();
        RenderGLTest::TearDown();
    }

    // A warehouse wall (variant 0, 100 HP) at the origin, loaded from a
    // placement file, its pieces made.
    CGimRockWall* MakeWall() {
        ToolMxeWriter w;
        const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
        const uint32_t b1 = w.AddDefinition(ToolMxeHideRecordBytes(ToolMxeHideRecord{}));
        const uint32_t b2 = w.AddDefinition(ToolMxeHpVariantBlockBytes({100, 0}));
        w.AddEntity("CGimRockWall", {b0, b1, b2});
        m_File = w.Bytes();
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("wall.mxe", m_File.data(), m_File.size())) return nullptr;
        auto* wall = dynamic_cast<CGimRockWall*>(loader->GetFirstChild());
        if (!wall) return nullptr;
        Frame(3);
        return wall;
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_Stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }

    // Layer 4's camera 20 in front of the point, looking at it along -z.
    static void LookAt(const xgVec3& p) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, p.x, p.y, p.z + 20.0f);
        xgCameraSetTargetXYZ(camera, p.x, p.y, p.z);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 400.0f);
    }
    // The wall's draw alone, on a black window, all layers rendered.
    void DrawFrame(CGimRockWall* wall) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        wall->Draw();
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

// The place of a wall model node from 3 on: 1.5 further along -x each.
xgVec3 NodePlace(int32_t node) { return xgVec3{-1.5f * float(node - 2), 0.0f, 0.0f, 1.0f}; }

TEST_F(RockWallGLTest, AKnockedOutPiecesNodeIsNoLongerDrawnInTheWall) {
    CGimRockWall* wall = MakeWall();
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->GetObject(), nullptr);
    // Row 2's piece shows at node 4, rows 3 and 5 beside it at nodes 3 and 5.
    const SGimRockWallRow* row = GimRockWallRow(0, 2);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->node, 4);
    const xgVec3 piece = NodePlace(4);
    LookAt(piece);
    DrawFrame(wall);
    for (int32_t node : {3, 4, 5}) EXPECT_TRUE(IsLit(PixelAt(NodePlace(node)))) << node;

    // A shot at the piece from the front: it meets the piece's own collider.
    SShotRecord shot = collfix::Shot(0, 0, 0);
    shot.damage = 10.0f;
    const SCollRay ray = collfix::Ray(collfix::P(piece.x, piece.y, 20.0f), collfix::P(0.0f, 0.0f, -1.0f));
    SCollHit hit{};
    CCollShotTarget* target = nullptr;
    ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
    CCollShot::NotifyHit(target, &shot, &hit);
    Frame();
    ASSERT_TRUE(wall->GetPiece(2)->IsFallen());
    EXPECT_FALSE(wall->GetPiece(1)->IsFallen());

    DrawFrame(wall);
    EXPECT_FALSE(IsLit(PixelAt(piece)));
    for (int32_t node : {3, 5}) EXPECT_TRUE(IsLit(PixelAt(NodePlace(node)))) << node;
}

}  // namespace
