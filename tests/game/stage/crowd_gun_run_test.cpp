// The crowd scene end to end: the sample placement "stage_desert_02.mxe" on
// the stage driver, player 0's gun-controlled fighter of the fighter kit,
// and the gun itself on the software board's JVS node. Every frame the test
// points the gun at a live soldier, the board I/O exchange carries the node's
// inputs in, the link data block samples them, and the fighter's gun
// controller shoots through the camera; thirty kills clear the scene.
#include <gtest/gtest.h>

#include <cmath>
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
#include "game/stage/gim_enemys.h"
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

namespace {

// The board library's time stands still; its sleeps pass at once.
struct StillClock {
    int64_t now = 1000000;
    static int64_t Now(void* user) { return static_cast<StillClock*>(user)->now; }
    static void Sleep(void* user, int64_t usec) { static_cast<StillClock*>(user)->now += usec; }
};

class CrowdGunRunTest : public testing::Test {
protected:
    void SetUp() override {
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
        // The soldier (motions 143, skinned model 144) and its effects (320).
        for (int32_t id : {143, 144, 320}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, false));
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(bank.Build(&bytes));
            ASSERT_EQ(CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()), 1);
            CDataBank::Request("CrowdGunRunTest", id);
        }
        CAvpDiamanteCache::Add(320, 0, 1);

        GameState::SetByte(SHARED_PLAY_KIND, 0);
        GameState::SetByte(SHARED_CHARACTER, 0);
        PlayScene::Start(2);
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

    // A live soldier standing well inside the screen, at the middle of its
    // cylinder; null when none is.
    static CGimEnemysUnit* Target(CGimEnemys* crowd, float* x, float* y) {
        int32_t width = 0, height = 0;
        AppGetScreenSize(&width, &height);
        for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) {
            CGimEnemysUnit* unit = crowd->GetUnit(i);
            if (!unit->active || unit->action == GIM_ENEMYS_DYING || !unit->cylinder) continue;
            const xgVec3 at{unit->collider.m[12], unit->collider.m[13] + 5.0f, unit->collider.m[14], 1.0f};
            if (ScreenPoint(at, x, y) && *x > 20.0f && *x < float(width - 20) && *y > 20.0f && *y < float(height - 20))
                return unit;
        }
        return nullptr;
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

TEST_F(CrowdGunRunTest, AGunFedThroughTheBoardShootsThirtySoldiersAndClearsTheScene) {
    // Player 0's fighter at its cover east of the crowd's spawn points, on a
    // floor; the main camera behind it looks west over the whole crowd.
    ASSERT_TRUE(m_Field.AddStageBox(xgVec3{-250, -10, -200, 1}, xgVec3{200, 0, 200, 1}));
    ASSERT_TRUE(m_Field.LoadCovers({{1, 1, 100.0f, 0.0f, -10.0f}}));
    // (The sample soldier's walk has no root movement, so reinforcements of
    // group 0 stay where they come in, at (-300, 0, -300).)
    testkit::FighterField::LookFrom(xgVec3{600.0f, 150.0f, -50.0f, 1.0f}, xgVec3{-100.0f, 0.0f, -50.0f, 1.0f});
    PlayerStatus::SetLife(0, 999);
    testkit::ScriptedZp* gunner = m_Field.AddFighter(SZpParticipant{0, 0, 0, 0, 1, 0, 0}, 1, 6);
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(dynamic_cast<CZpCtrlGun*>(gunner->GetController()), nullptr);
    gunner->SetInfiniteAmmo(1);

    ASSERT_TRUE(ToolMakeSampleMxe(m_Driver->Dirs().Fs()));
    CEntityLoader* loader = m_Driver->AddLoader("stage_desert_02.mxe", m_Field.Root());
    ASSERT_NE(loader, nullptr);
    CGimEnemys* crowd = nullptr;
    // The board's part of every frame: the output word joins the node's
    // request, requests out, replies (the inputs set for the frame) in.
    m_Field.afterFrame = [] {
        CSystemIo::Update();
        BoardIoSendAll();
        BoardIoUpdate();
        CCollShot::ResetHits();
        CCollBody::ResetHits();
    };
    for (int i = 0; i < 5 && !crowd; ++i) {
        m_Field.Play(1);
        for (ApTask* child : testkit::StageDriver::Children(loader))
            if (auto* c = dynamic_cast<CGimEnemys*>(child)) crowd = c;
    }
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(1);  // the scene is under way: reinforcements come

    int32_t width = 0, height = 0;
    CBackupMgr::GetScreenSize(&width, &height);
    PlatformJvsNodeInputs inputs = m_Board->GetInputs(0);
    int32_t defeated = 0, target = 0;
    int32_t pulls = 0, onTarget = 0;
    for (int frame = 0; frame < 6000 && PlayScene::GetClearReason() == 0; ++frame) {
        PlayerStatus::SetLife(0, 999);  // the crowd shoots back; the run is about the gun
        float x = 0.0f, y = 0.0f;
        const CGimEnemysUnit* unit = Target(crowd, &x, &y);
        SNetInput record{};
        CNetLinkData::ReadInput(&record, 0);
        inputs.trigger = false;
        inputs.screenIn = unit == nullptr;
        if (unit) {
            uint16_t rawX = 0, rawY = 0;
            GunFromScreenSized(&rawX, &rawY, int32_t(std::lround(x)), int32_t(std::lround(y)),
                               CBackupMgr::GetGunAdjust(), width, height);
            inputs.gunX = rawX;
            inputs.gunY = rawY;
            // Pull once the smoothed gun has settled on the soldier; release
            // in between so every pull is a new press.
            const bool settled = record.onScreen && std::abs(record.x - int32_t(std::lround(x))) <= 2 &&
                                 std::abs(record.y - int32_t(std::lround(y))) <= 2;
            onTarget += settled ? 1 : 0;
            if (settled && !m_Board->GetInputs(0).trigger) {
                inputs.trigger = true;
                ++pulls;
            }
        }
        m_Board->SetInputs(0, inputs);
        m_Field.Play(1);
    }
    crowd->GetCounts(&defeated, &target);
    EXPECT_GT(onTarget, 0);
    EXPECT_EQ(target, 30);
    EXPECT_EQ(defeated, 30) << pulls << " pulls";
    EXPECT_LE(defeated, pulls);  // no soldier fell but to a pull of the trigger
    EXPECT_EQ(crowd->GetSpawned(), 30);
    EXPECT_EQ(PlayScene::GetClearReason(), 10);
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 120.0f);
    // Every kill was a shot of the fighter that picked a soldier.
    EXPECT_GE(gunner->GetPickedShots(), 30);
}

}  // namespace
