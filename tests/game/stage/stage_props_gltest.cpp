// Stage props drawn and played under Mesa with their sample banks and
// models: the Hong Kong wall blended at 0.3 while it stands between the
// main camera and player 0's fighter and opaque otherwise (read back from
// the window), and the props whose breaking shows a model piece: the
// chair, the fallen table's pieces and the statue's parts.
#include <gtest/gtest.h>

#include <vector>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_kinds.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_hk_bg_wall.h"
#include "game/stage/gim_japan_props.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_statue.h"
#include "game/stage/gim_table.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/game/stage/test_cover.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"
#include "tools/mxe_writer.h"

namespace {

// Places sample props in a live GL window, hits them with shots, blasts or a line of sight, and
// checks both their state and their pixels. The fixture hangs each loader, prop and fighter under
// one root task, and hands the props this camera getter through the play root queries. A test
// loads its sample bank, places a prop from a file built in memory, then steps frames until the
// prop is ready. Shots and blasts are raised between frames, and their outcome is checked after
// the next step.
XgCamera* MainCamera() { return CCameraMgr::GetCamera(RENDER_LAYER_MAIN); }

class PropsGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        // The collision worlds are global, so whatever an earlier test registered is dropped
        // before the first prop is made.
        CCollShot::OnDestroy();
        CCollBody::Clear();
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        m_Stepper.AddSystem(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
        // Static because its address is handed over and has to stay valid after SetUp returns. The
        // camera is the one query answered here; the others are null.
        static const SPlayRootQueries queries{nullptr, nullptr, nullptr, &MainCamera, nullptr};
        PlayRootSetQueries(&queries);
        LookFrom(xgVec3{0.0f, 2.0f, 16.0f, 1.0f}, xgVec3{0.0f, 2.0f, 0.0f, 1.0f});
    }
    void TearDown() override {
        // The tasks go first, while the queries, the fighter data and the collision worlds they
        // were built on are still in place.
        delete m_Root;  // the props, the fighters and the managers
        delete m_Time;
        PlayRootSetQueries(nullptr);
        if (m_Csd) ClearCsdData();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        RenderGLTest::TearDown();
    }
    static void LookFrom(const xgVec3& eye, const xgVec3& at) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, eye.x, eye.y, eye.z);
        xgCameraSetTargetXYZ(camera, at.x, at.y, at.z);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 400.0f);
    }
    // Builds a placement file with a single entity and returns the loader's first child. The
    // result is null when the loader can't be made, the bytes don't load or the child is not a T,
    // so callers check it before use.
    template <class T>
    T* Place(const char* name, const std::vector<std::vector<uint8_t>>& blocks) {
        ToolMxeWriter w;
        std::vector<uint32_t> ids;
        for (const auto& b : blocks) ids.push_back(w.AddDefinition(b));
        w.AddEntity(name, ids);
        // The fixture keeps the bytes until after TearDown. A later Place may regrow the outer
        // vector, but that moves the inner ones, so their data addresses hold.
        m_Files.push_back(w.Bytes());
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("props.mxe", m_Files.back().data(), m_Files.back().size())) return nullptr;
        return dynamic_cast<T*>(loader->GetFirstChild());
    }
    static std::vector<uint8_t> Base(float x, float z, float scale = 1.0f) {
        ToolMxeBaseBlock b;
        b.position[0] = x;
        b.position[2] = z;
        b.scale[0] = b.scale[1] = scale;
        b.breakable = 1;
        return ToolMxeBaseBlockBytes(b);
    }
    // Hits are forgotten after the step, not before it, so a shot raised between two frames is
    // still there for the next step and is gone for the one after.
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_Stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    // One frame drawn: the task phases, then every layer rendered.
    void DrawnFrame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        // Layers are emptied before the tasks run and rendered after them, so the picture holds
        // this frame's drawing alone.
        CRenderLayerMgr::Clear(-1);
        Frame();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
    // Fires straight down from 200 above the point, so x and z alone choose the target. False
    // means that the ray met nothing. The damage is only notified here; tests run a frame before
    // they look for its effect.
    static bool Shoot(float x, float z, float damage) {
        SShotRecord shot = collfix::Shot(0, 0, 0);
        shot.damage = damage;
        const SCollRay ray = collfix::Ray(collfix::P(x, 200.0f, z), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target) != 1) return false;
        CCollShot::NotifyHit(target, &shot, &hit);
        return true;
    }
    // Player 0's fighter (character type 0 of the sample banks) at the point.
    CZp* MakeFighter(const xgVec3& at) {
        // The bank, the fighter data and the manager are made once per test, on the first fighter;
        // the flag also tells TearDown to clear the data.
        if (!m_Csd) {
            LoadSampleBank(160);
            // EXPECT, since a fatal assertion can't be used in a function that returns a value.
            EXPECT_TRUE(LoadCsdDataFrom(m_Table.Bytes().data(), m_Table.Bytes().size()));
            EXPECT_NE(CCharaMgr::Create(m_Root), nullptr);
            m_Csd = true;
        }
        CZp* zp = CCharaMgr::Get()->CreateZpByType(SZpParticipant{2, 0, 0, 0, 1, 0, 0});
        if (!zp) return nullptr;
        zp->Init();
        zp->SetPosition(&at);
        zp->SetGrounded(1);
        return zp;
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    FixedFrameTime* m_Time = nullptr;
    std::vector<std::vector<uint8_t>> m_Files;
    ToolCsdTable m_Table;
    bool m_Csd = false;
};

int Sum(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2]; }

TEST_F(PropsGLTest, TheHongKongWallReadsBackBlendedWhileItCoversTheFighterAndOpaqueOtherwise) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(470));
    // The wall at z = 0, scaled up to fill the view's middle; a point of
    // its model over the black background, away from the fighter.
    auto* wall = Place<CGimHKBgWall>("CGimHKBgWall", {Base(0.0f, 0.0f, 4.0f), ToolMxeHpVariantBlockBytes({1, 0})});
    ASSERT_NE(wall, nullptr);
    // From the camera at z = 16 to this point at z = -6, the line crosses the wall's plane z = 0
    // at x = -3 x 16 / 22, about -2.2.
    CZp* zp = MakeFighter(xgVec3{-3.0f, 0.0f, -6.0f, 1.0f});
    ASSERT_NE(zp, nullptr);
    for (int i = 0; i < 3; ++i) DrawnFrame();
    ASSERT_EQ(wall->GetStep(), 2);
    const xgVec3 onWall{6.0f, 0.0f, 0.6f, 1.0f};  // node 2's box, scaled out to x = 6
    DrawnFrame();
    EXPECT_EQ(wall->GetAlphaA(), GIM_HK_BG_WALL_ALPHA);
    const std::vector<int> blended = PixelAt(onWall);

    // The fighter in front of the wall: nothing blocks the line, the wall
    // is drawn opaque.
    const xgVec3 front{-3.0f, 0.0f, 8.0f, 1.0f};
    zp->SetPosition(&front);
    DrawnFrame();
    DrawnFrame();
    EXPECT_EQ(wall->GetAlphaA(), 1.0f);
    const std::vector<int> opaque = PixelAt(onWall);
    // A nearly black wall would pass the comparison below whatever its blending, as the tolerance
    // is 8 a channel.
    ASSERT_GT(Sum(opaque), 60);
    // Over black each of the box's two faces (back, then front) blends at
    // 0.3: 1 - 0.7 x 0.7 of the opaque colour.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(blended[c], (1.0 - 0.7 * 0.7) * opaque[c], 8.0) << c;
}

TEST_F(PropsGLTest, ABumpedChairVanishesIntoItsPieceWithoutSoundAndAShotOneWithIt) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    // The chairs stand 40 apart, so the blast at x = -20 and the shot at x = 20 are each aimed at
    // one of them.
    auto* bumped = Place<CGimChair>("CGimChair", {Base(-20.0f, 0.0f), ToolMxeHpVariantBlockBytes({10, 0})});
    auto* shot = Place<CGimChair>("CGimChair", {Base(20.0f, 0.0f), ToolMxeHpVariantBlockBytes({10, 1})});
    ASSERT_TRUE(bumped && shot);
    Frame(3);
    ASSERT_EQ(shot->GetStep(), 2);
    GimBlast(m_Root, xgVec3{-20.0f, 5.0f, 0.0f, 1.0f}, 6.0f, 6.0f, 2.0f, 0.0f, 2, 1, 3, 0);
    ASSERT_TRUE(Shoot(20.0f, 0.0f, 10.0f));
    Frame();
    // Both ways of breaking must end in the same state, with no collider left to stop later shots.
    for (CGimChair* chair : {bumped, shot}) {
        EXPECT_EQ(chair->GetVisible(), 0);
        EXPECT_EQ(chair->HasDropped(), 1);
        EXPECT_EQ(chair->GetState(), 2);
        EXPECT_EQ(chair->GetShotCollider(), nullptr);
    }
}

TEST_F(PropsGLTest, TheFallenTablesPiecesBreakAtOnceByContactAndAtTwentyDamageByShots) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(472));
    auto* table = Place<CGimTable>("CGimTable", {Base(0.0f, 0.0f), ToolMxeHpVariantBlockBytes({30, 0})});
    ASSERT_NE(table, nullptr);
    auto* cover = GameTaskCreate<TestCover>(m_Root);
    CGimMgr::Register(cover);
    // Linked before the first frame, so the table already has its cover when it starts to step.
    table->SetLink(int32_t(cover->GetKey()));
    Frame(3);
    ASSERT_EQ(table->IsTipping(), 1);
    Frame(35);
    ASSERT_EQ(table->IsFallen(), 1);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(table->GetProp(i)->HasDropped(), 1) << i;
    Frame(2);
    // Damage adds up over frames: 19 leaves the piece whole, and 1 more makes the 20 that breaks
    // it.
    ASSERT_TRUE(Shoot(-8.0f, 0.0f, 19.0f));
    Frame();
    EXPECT_EQ(table->GetPiece(0)->IsBroken(), 0);
    ASSERT_TRUE(Shoot(-8.0f, 0.0f, 1.0f));
    Frame();
    EXPECT_EQ(table->GetPiece(0)->IsBroken(), 1);
    // Beside piece 2, beyond the reach of piece 1's shape.
    GimBlast(m_Root, xgVec3{11.5f, 6.0f, 0.0f, 1.0f}, 1.5f, 1.5f, 2.0f, 0.0f, 2, 1, 3, 0);
    Frame();
    EXPECT_EQ(table->GetPiece(2)->IsBroken(), 1);
    // Broken with 19 hit points left, so it was the contact that broke it and not the loss of its
    // last point.
    EXPECT_EQ(table->GetPiece(2)->GetHp(), 19);
    EXPECT_EQ(table->GetPiece(1)->IsBroken(), 0);
}

TEST_F(PropsGLTest, TheStatuesOtherPartsBreakOffTheFrameAfterPartOne) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(464));
    auto* statue = Place<CGimStatue>("CGimStatue", {Base(0.0f, 0.0f), ToolMxePumpBlockBytes({90})});
    ASSERT_NE(statue, nullptr);
    Frame(4);
    ASSERT_EQ(statue->GetPart(2)->GetStep(), 2);
    ASSERT_NE(statue->GetDrawObject(), nullptr);
    // The full 90 of the statue's block in one shot, which lands on part 1.
    ASSERT_TRUE(Shoot(0.0f, 0.0f, 90.0f));
    Frame();
    EXPECT_EQ(statue->GetPart(1)->IsBrokenOff(), 1);
    EXPECT_EQ(statue->GetPart(1)->GetShotCollider(), nullptr);
    // Parts 0 and 2 need this second frame, as they follow part 1 instead of breaking with it.
    Frame();
    EXPECT_EQ(statue->GetPart(0)->IsBrokenOff(), 1);
    EXPECT_EQ(statue->GetPart(2)->IsBrokenOff(), 1);
    EXPECT_EQ(statue->GetModelNo(), GIM_STATUE_BROKEN_MODEL);
}

}  // namespace
