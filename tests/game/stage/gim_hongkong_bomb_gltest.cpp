// The Hong Kong bomb's countdown display under Mesa with the sample bank 470
// and the standard shader's programs: each of its five cells shows the cell
// of the digit strip its texture scroll picks, read back as the digit's
// colour while the countdown runs, the colon between blinking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/entity_loader.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_hongkong_bomb.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_system.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xg_std_shader.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/coll_mesh_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_stage_banks.h"

namespace {

// The scene whose first placement file is the name, or -1.
int32_t SceneOf(const char* file) {
    for (int32_t n = 0; n < PLAY_SCENE_COUNT; ++n) {
        const SPlaySceneDesc* d = PlayScene::GetDesc(n);
        if (d && d->file1 && std::strcmp(d->file1, file) == 0) return n;
    }
    return -1;
}

void Silent(const ZpSoundCall&) {}

class HongkongBombGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseStdShader());
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(GIM_HONGKONG_BOMB_BANK));
        CCollShot::OnDestroy();
        CCollBody::Clear();
        m_OldSound = ZpSetSoundHook(Silent);
        PlayScene::Create();
        PlayStatsInit();
        const int32_t scene = SceneOf("mid_2_02_zp01_ex.mxe");
        ASSERT_GE(scene, 0);
        PlayScene::Start(scene);
        PlayScene::SetSubIndex(0);
        xgSrand(5);
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        m_Stepper.AddSystem(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
        m_Timer = CGameTimer::Create(m_Root);
        ASSERT_NE(m_Timer, nullptr);
        // Layer 4's camera straight in front of the display.
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, 0.0f, 21.0f, 60.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 21.0f, 0.0f);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 400.0f);
    }
    void TearDown() override {
        delete m_Root;  // the bomb, the timer and the manager
        delete m_Time;
        PlayStatsExit();
        PlayScene::Destroy();
        ZpSetSoundHook(m_OldSound);
        CCollShot::OnDestroy();
        CCollBody::Clear();
        RenderGLTest::TearDown();
    }

    CGimHongkongBomb* MakeBomb() {
        ToolMxeWriter w;
        const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
        const uint32_t b1 = w.AddDefinition(ToolMxeHongkongBombBlockBytes());
        w.AddEntity("CGimHongkongBomb", {b0, b1});
        m_File = w.Bytes();
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("bomb.mxe", m_File.data(), m_File.size())) return nullptr;
        return dynamic_cast<CGimHongkongBomb*>(loader->GetFirstChild());
    }
    // One frame drawn: the task phases, then every layer rendered.
    void DrawnFrame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        m_Stepper.Step();
        CCollShot::ResetHits();
        CCollBody::ResetHits();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        // The frame's shader work, as the game's frame does it: variants a
        // draw asked for are built.
        xgBuildStdShaderVariants();
        // The frame's end gives back the frame area the highlighted parts'
        // attribute copies took.
        xgEndFrame();
        xgBeginFrame();
    }
    // The pixel at the middle of display cell i.
    static std::vector<int> Cell(int32_t i) {
        const float x = ToolHongKongBombCellX(i) + 2.5f;
        const float y = (kToolBombCellY[0] + kToolBombCellY[1]) / 2.0f;
        return PixelAt(xgVec3{x, y, 0.5f, 1.0f});
    }
    static testing::Matcher<std::vector<int>> ShowsDigit(int32_t d) {
        const uint8_t* rgb = kToolBombDigitRgb[d % 10];
        return NearColor(rgb[0], rgb[1], rgb[2]);
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    FixedFrameTime* m_Time = nullptr;
    CGameTimer* m_Timer = nullptr;
    std::vector<uint8_t> m_File;
    ZpSoundHook m_OldSound = nullptr;
};

TEST_F(HongkongBombGLTest, TheCountdownCellsReadBackAsTheShownDigits) {
    GameTimerSetLimit(15.0f);
    GameTimerStart();
    CGimHongkongBomb* bomb = MakeBomb();
    ASSERT_NE(bomb, nullptr);
    DrawnFrame();
    ASSERT_EQ(bomb->GetBombState(), CGimHongkongBomb::kWaiting);
    PlayScene::SetSubIndex(1);
    DrawnFrame();
    ASSERT_EQ(bomb->GetBombState(), CGimHongkongBomb::kCounting);
    // Frames of the countdown: every digit cell shows the digit of the
    // shown time (tens and units of seconds, tenths, hundredths); the colon
    // shows one of the strip's two rows (its blink).
    std::vector<int> colons;
    for (int f = 0; f < 60; ++f) {
        DrawnFrame();
        ASSERT_EQ(bomb->GetBombState(), CGimHongkongBomb::kCounting);
        const int32_t msec = bomb->GetShownMsec();
        SCOPED_TRACE(testing::Message() << "shown " << msec << " ms");
        const int32_t digits[4][2] = {{0, msec / 10000}, {1, msec / 1000}, {3, msec / 100}, {4, msec / 10}};
        for (const auto& [cell, value] : digits) EXPECT_THAT(Cell(cell), ShowsDigit(value % 10)) << "cell " << cell;
        const bool lower = msec % 500 <= 250;
        EXPECT_THAT(Cell(2), ShowsDigit(lower ? 6 : 1));
        colons.push_back(lower);
    }
    // The countdown passed through both halves of a blink.
    EXPECT_NE(std::count(colons.begin(), colons.end(), 1), 0);
    EXPECT_NE(std::count(colons.begin(), colons.end(), 0), 0);
}

// The bomb is seen as what it is: a case with nine wires in front of it,
// each where its collider is and of a colour of its own, the case showing
// in the gaps between them (before, every part was a small box figure at
// the bomb's origin and the case a dot, so a player saw nothing to shoot).
// The part the cutting order leaves out shows cut from the start.
TEST_F(HongkongBombGLTest, EachPartIsAWireOfItsOwnColourOnItsColliderInFrontOfTheCase) {
    CGimHongkongBomb* bomb = MakeBomb();
    ASSERT_NE(bomb, nullptr);
    DrawnFrame();
    ASSERT_EQ(bomb->GetBombState(), CGimHongkongBomb::kWaiting);
    auto distance = [](const std::vector<int>& a, const std::vector<int>& b) {
        int d = 0;
        for (size_t i = 0; i < 3; ++i) d += std::abs(a[i] - b[i]);
        return d;
    };
    std::vector<std::vector<int>> wires;
    for (int32_t k = 0; k < GIM_HONGKONG_BOMB_PARTS; ++k) {
        SCOPED_TRACE(testing::Message() << "part " << k);
        ToolCollPoint min, max;
        ToolHongKongBombBox(k + 2, &min, &max);
        const float x = (min.x + max.x) / 2.0f, y = (min.y + max.y) / 2.0f;
        const std::vector<int> middle = PixelAt(xgVec3{x, y, max.z, 1.0f});
        const std::vector<int> end = PixelAt(xgVec3{x, min.y + 1.5f, max.z, 1.0f});
        // The case below the wire (the wires hang from y 5 to 15 in front of it).
        ToolCollPoint caseMin, caseMax;
        ToolHongKongBombBox(0, &caseMin, &caseMax);
        const std::vector<int> gap = PixelAt(xgVec3{x, min.y - 2.5f, caseMax.z, 1.0f});
        EXPECT_GT(distance(gap, {0, 0, 0}), 60) << "the case behind the wires is drawn";
        EXPECT_GT(distance(end, gap), 90) << "the wire stands out from the case";
        if (bomb->GetFlags() >> k & 1u) {
            EXPECT_GT(distance(middle, gap), 90) << "an armed wire is whole";
        } else {
            EXPECT_LT(distance(middle, gap), 30) << "the part left out shows cut: the case between its ends";
        }
        for (size_t j = 0; j < wires.size(); ++j) EXPECT_GT(distance(end, wires[j]), 60) << "like part " << j;
        wires.push_back(end);
    }
}

}  // namespace

