#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/ko_file.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/zp_states.h"
#include "game/render/camera_mgr.h"
#include "game/render/post_effect.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_handle.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/fighter/fighter_fixture.h"
#include "tests/support/stage_driver.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"

inline xgVec3 V(float x, float y, float z) { return xgVec3{x, y, z, 1.0f}; }

// Fighters of players 0 and 1 (slots 1 and 2, models none) under the
// character manager, whose task system no stepper runs: their action states
// stay as the test sets them. The camera controllers run on a stage driver
// that stands in for the play root; the camera manager holds the layer
// cameras; stage boxes go into the collision groups the camera uses.
class CameraTest : public FighterTest {
protected:
    void SetUp() override {
        FighterTest::SetUp();
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            ownManager = true;
        }
        CCameraMgr::Create();
        CCameraMgr::Reset();
        driver = std::make_unique<testkit::StageDriver>();
    }
    void TearDown() override {
        if (ownBanks) {
            CDataBank::ReleaseAll();
            CJobQue::Destroy();
            CDataBank::Destroy();
            ownBanks = false;
        }
        driver.reset();
        CCameraMgr::Destroy();
        if (ownManager) {
            for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        CCollStage::ClearAll();
        boxes.Clear();
        FighterTest::TearDown();
    }

    // Sample bank `id` written into the driver's data tree ("data+") and
    // loaded at once; the bank system is made here and torn down after the
    // test. Call after the driver exists and again after replacing it.
    void LoadSampleBank(int32_t id) {
        if (!ownBanks) {
            CJobQue::Create();
            CDataBank::Create();
            ownBanks = true;
        }
        const std::string dir = driver->Dirs().Fs() + "/test/";
        std::filesystem::create_directories(dir);
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, false));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(
            testkit::WriteFile(dir + CDataBank::GetFileName(id) + ".bnk", std::string(bytes.begin(), bytes.end())));
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, dir.c_str(), KOFS_MODE_STD), 1);
        CDataBank::Request("test", id);
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(id));
    }

    // A fighter of a player at a world position.
    TestZp* MakeFighter(int32_t player, const xgVec3& at) {
        TestZp* zp = MakeZp(Participant(player, player, player + 1));
        EXPECT_NE(zp, nullptr);
        if (zp) zp->SetPosition(&at);
        return zp;
    }
    static void SetState(CZp* zp, int32_t id) { zp->GetActionMachine().ChangeNow(CZp::StateRecord(id)); }
    // The move phase 1-4 the camera reads (the fighter's action phase).
    static void SetMovePhase(CZp* zp, int32_t phase) {
        float thresholds[3];
        for (int32_t i = 0; i < 3; ++i) thresholds[i] = i < phase - 1 ? 0.0f : 1.0e9f;
        zp->SetPhaseTimer(thresholds);
        zp->UpdatePhaseTimer();
    }
    // A box registered in stage groups `flags`, in place (not moved).
    void AddBox(uint32_t flags, ToolCollPoint min, ToolCollPoint max) {
        CCollStageShape* shape = boxes.Create<CCollStageShape>(ToolCollMeshBox(min, max));
        ASSERT_NE(shape, nullptr);
        const xgVec3 origin = V(0, 0, 0);
        shape->SetPosition(&origin);
        ASSERT_EQ(CCollStage::Register(flags, shape), 1);
    }
    static xgVec3 Eye(XgCamera* camera) {
        xgVec3 v;
        xgCameraGetPosition(camera, &v);
        return v;
    }
    static xgVec3 Target(XgCamera* camera) {
        xgVec3 v;
        xgCameraGetTarget(camera, &v);
        return v;
    }

    std::unique_ptr<testkit::StageDriver> driver;
    collfix::MeshBlocks boxes;
    bool ownManager = false;
    bool ownBanks = false;
};

#define EXPECT_VEC_NEAR(a, b, eps)      \
    do {                                \
        const xgVec3 va_ = (a);         \
        const xgVec3 vb_ = (b);         \
        EXPECT_NEAR(va_.x, vb_.x, eps); \
        EXPECT_NEAR(va_.y, vb_.y, eps); \
        EXPECT_NEAR(va_.z, vb_.z, eps); \
    } while (0)
