#pragma once

// The scene runs that play a stage end to end with the gun itself: the
// software board's JVS node carries the gun in, the board I/O exchange and the
// link data block sample it, and player 0's gun-controlled fighter of the
// fighter kit shoots through the camera.
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <vector>
#include <memory>

#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/effect/avp_diamante.h"
#include "game/fighter/zp_ctrl.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/gun_map.h"
#include "game/machine/system_io.h"
#include "game/net/net_link_data.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/entity_loader.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/machine/board_io_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/software_board.h"
#include "tests/support/stage_driver.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

// Subclasses that set up on their own call GunRunTest::SetUp first, which
// puts the board's ports, clock and EEPROM in place.
class GunRunTest : public boardiotest::BoardIoFixtureOn<testing::Test> {
protected:
    // The cabinet, the stage driver, player 0's fighter field and the
    // effects, with sample banks `bankIds` loaded, the cache of `effectBank`
    // filled and play scene `scene` started (story, character 0), seeded.
    void StartCabinet(std::initializer_list<int32_t> bankIds, int32_t effectBank, int32_t scene) {
        ASSERT_TRUE(testkit::CreateGameStateModules());
        m_Modules = true;
        // The cabinet: board and system I/O ready, the gun on node 0.
        StartGame();
        ASSERT_EQ(AppIsSystemReady(), 1);
        CNetLinkData::ResetSamplers();

        m_Driver = std::make_unique<testkit::StageDriver>();
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;  // the motions the fighter's states play
        ASSERT_TRUE(m_Field.Start(ToolCsdTable{}, banks));
        m_Field.Stepper().AddSystem(m_Driver->System());  // the stage timer steps with the field
        ASSERT_NO_FATAL_FAILURE(m_Effects.Start());
        CAvpDiamanteCache::Create();
        for (int32_t id : bankIds) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, false));
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(bank.Build(&bytes));
            ASSERT_EQ(CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()), 1);
            CDataBank::Request("GunRunTest", id);
        }
        CAvpDiamanteCache::Add(effectBank, 0, 1);

        GameState::SetByte(SHARED_PLAY_KIND, 0);
        GameState::SetByte(SHARED_CHARACTER, 0);
        PlayScene::Start(scene);
        PlayScene::SetSubIndex(-1);
        testkit::SeedGame(11);
    }
    void TearDown() override {
        m_Field.Stop();  // the fighter and the crowd's loader, before the banks go
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        m_Effects.Stop();
        m_Driver.reset();
        BoardIoFixtureOn<testing::Test>::TearDown();
        if (m_Modules) testkit::DestroyGameStateModules();
    }

    // The board's part of every frame of the field, after its tasks: the
    // output word joins the node's request, requests out, replies (the inputs
    // set for the frame) in; then the frame's hits are cleared.
    void FeedBoardEveryFrame() {
        m_Field.afterFrame = [this] {
            Frame();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        };
    }

    struct SGunFrame {
        bool settled = false;  // the sampled gun was on the point
        bool pulled = false;   // and the trigger was pulled for this frame
    };
    // One frame of the field with the gun on node 0 pointed at screen point
    // (x, y), or off the screen when !aimed. The trigger is pulled once the
    // gun that the link data block sampled has settled within `tolerance`
    // pixels of the point, and released in between so every pull is a new
    // press.
    SGunFrame PlayGunFrame(bool aimed, float x, float y, int32_t tolerance) {
        int32_t width = 0, height = 0;
        CBackupMgr::GetScreenSize(&width, &height);
        SNetInput record{};
        CNetLinkData::ReadInput(&record, 0);
        PlatformJvsNodeInputs inputs = m_Board->GetInputs(0);
        const bool held = inputs.trigger;
        inputs.trigger = false;
        inputs.screenIn = !aimed;
        SGunFrame gun;
        if (aimed) {
            const int32_t px = int32_t(std::lround(x)), py = int32_t(std::lround(y));
            uint16_t rawX = 0, rawY = 0;
            GunFromScreenSized(&rawX, &rawY, px, py, CBackupMgr::GetGunAdjust(), width, height);
            inputs.gunX = rawX;
            inputs.gunY = rawY;
            gun.settled =
                record.onScreen && std::abs(record.x - px) <= tolerance && std::abs(record.y - py) <= tolerance;
            gun.pulled = gun.settled && !held;
            inputs.trigger = gun.pulled;
        }
        m_Board->SetInputs(0, inputs);
        m_Field.Play(1);
        return gun;
    }

    // The screen pixel that the fighters' aim ray (ScreenToRay) sends
    // through `point`; false behind the camera.
    static bool ScreenPoint(const xgVec3& point, float* x, float* y) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        if (!camera) return false;
        xgVec3 local;
        xgMatrixTransformPoint(&local, reinterpret_cast<const xgMatrix*>(xgCameraGetViewMatrixPtr(camera)), &point);
        if (local.z >= -1.0f) return false;
        const float s = xggldFovScaleGet();
        const float t = xgTan(xgCameraGetFov(camera) >> 1);
        int32_t width = 0, height = 0;
        AppGetScreenSize(&width, &height);
        const float w = float(width), h = float(height);
        const float a = float(uint32_t(0.75f * w));
        const float k = (-s / t) / local.z;  // onto the ray's plane
        *x = (local.x * k / ((w / a) * s) + 1.0f) * 0.5f * w;
        *y = (1.0f - local.y * k / ((h / a) * s)) * 0.5f * h;
        return true;
    }

    std::unique_ptr<testkit::StageDriver> m_Driver;
    testkit::FighterField m_Field;
    GameEffectRuntime m_Effects;
    bool m_Modules = false;
};
