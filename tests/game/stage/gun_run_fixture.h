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

#include "board/am_misc.h"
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
#include "platform/chipset_ports.h"
#include "platform/i2c_device.h"
#include "platform/software_eeprom.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/software_board.h"
#include "tests/support/stage_driver.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

// The board library's time stands still; its sleeps pass at once.
struct StillClock {
    int64_t now = 1000000;
    static int64_t Now(void* user) { return static_cast<StillClock*>(user)->now; }
    static void Sleep(void* user, int64_t usec) { static_cast<StillClock*>(user)->now += usec; }
};

class GunRunTest : public testing::Test {
protected:
    // The cabinet, the stage driver, player 0's fighter field and the
    // effects, with sample banks `bankIds` loaded, the cache of `effectBank`
    // filled and play scene `scene` started (story, character 0), seeded.
    void StartCabinet(std::initializer_list<int32_t> bankIds, int32_t effectBank, int32_t scene) {
        ASSERT_TRUE(testkit::CreateGameStateModules());
        m_Modules = true;
        // The cabinet: board, EEPROM, system I/O ready, the gun on node 0.
        PlatformSetChipsetPorts(&m_Ports);
        AmMiscClock clock{StillClock::Now, StillClock::Sleep, &m_Clock};
        amMiscSetClock(&clock);
        PlatformSoftwareEepromSettings eeprom;
        eeprom.imagePath = m_Dirs.Nvram() + "/eeprom.bin";
        m_Eeprom = std::make_unique<PlatformSoftwareEeprom>(eeprom);
        PlatformSetI2cDevice(m_Eeprom.get());
        m_Board = std::make_unique<testkit::SoftwareBoard>(m_Dirs.Nvram(), 1);
        AppSetSystemUsed(1);
        CSystemIo::Create();
        ASSERT_EQ(CSystemIo::StartLib(), 2);
        CSystemIo::StartDevices();
        ASSERT_EQ(CSystemIo::CheckReady(), 1);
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
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        AppSetSystemUsed(0);
        amMiscSetClock(nullptr);
        PlatformSetI2cDevice(nullptr);
        m_Board.reset();
        m_Eeprom.reset();
        PlatformSetChipsetPorts(nullptr);
        if (m_Modules) testkit::DestroyGameStateModules();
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

    testkit::TempDirs m_Dirs;
    PlatformSoftwareChipsetPorts m_Ports;
    StillClock m_Clock;
    std::unique_ptr<PlatformSoftwareEeprom> m_Eeprom;
    std::unique_ptr<testkit::SoftwareBoard> m_Board;
    std::unique_ptr<testkit::StageDriver> m_Driver;
    testkit::FighterField m_Field;
    GameEffectRuntime m_Effects;
    bool m_Modules = false;
};
