#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_timer.h"
#include "game/sprite/debug_print.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/root_scene.h"
#include "game/system_scenes.h"
#include "game/hud/hud_aim_sight.h"
#include "game/hud/hud_overlay.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "platform/system_paths.h"
#include "framework/ko_file.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"
#include "tests/support/frame_stepper.h"
#include "game/render/shader_setup.h"
#include "graphics/xg_texture_format.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xgld_debug_text.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/csd_writer.h"
#include "game/fighter/csd_data.h"
#include "game/state/player_status.h"
#include "tests/support/temp_dirs.h"

namespace {

// Counts the scenes that followed the scene under test.
int g_NextCreated = 0;

class NextScene : public CGameTask {
public:
    explicit NextScene(ApTask* parent) : CGameTask(parent) { ++g_NextCreated; }
};

ApTask* CreateNext(ApTask* parent) { return GameTaskCreate<NextScene>(parent); }

// Scene 0 is the scene under test, followed by a plain scene 1.
void TableWith(RootSceneCreator first, RootSceneEntry* table) {
    for (int i = 0; i < ROOT_SCENE_COUNT; ++i) table[i] = {CreateNext, 0, -1};
    table[0] = {first, 0, 1};
}

class SystemSceneTest : public testing::Test {
protected:
    void SetUp() override {
        g_NextCreated = 0;
        PlatformSetSystemRoot(dirs.Root());
        AppSetSystemUsed(0);
        AppInitScreen(0, nullptr, 1, 640);
        // Step 4 loads every bank in its one call, however busy the
        // machine: what each call completes is then the same on every run.
        AppSetPowerOnLoadSeconds(0.0);
        StartBanks();
    }
    // The warning's bank 90 and the error screen's bank 162, loaded before
    // the scenes start (the stepper runs no job queue).
    void StartBanks() {
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, (dirs.Fs() + "/test/").c_str(), KOFS_MODE_STD), 1);
        ASSERT_EQ(KoFileServerAssign("csd_bin+", KOFS_DEVICE_HOST, (dirs.Fs() + "/csd_bin/").c_str(), KOFS_MODE_STD),
                  1);
        ASSERT_TRUE(ToolMakeSampleCsd(dirs.Fs()));
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            ownManager = true;
        }
        CJobQue::Create();
        CDataBank::Create();
        for (int32_t id : {90, 162}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, false));
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(bank.Build(&bytes));
            ASSERT_TRUE(testkit::WriteFile(dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                           std::string(bytes.begin(), bytes.end())));
            CDataBank::Request("test", id);
        }
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(90));
        ASSERT_TRUE(CDataBank::IsReady(162));
    }
    void StopBanks() {
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        if (ownManager) {
            for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        KoFileServerDestroy();
    }
    void TearDown() override {
        delete system;
        DebugPrintDestroy();
        ClearCsdData();
        PlayerStatus::SetCsdLookup(nullptr);
        StopBanks();
        AppDestroyFrameTimer();
        AppSetPowerOnLoadSeconds(-1.0);
        PlatformSetSystemRoot("/");
        AppSetSystemUsed(0);
    }

    CRootScene* Start(RootSceneCreator first) {
        TableWith(first, table);
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        return GameTaskCreate<CRootScene>(system, table);
    }
    // A fixed frame delta of the frame timer, as the cabinet link sets it.
    void UseFrameDelta(float delta) {
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(delta);
        AppEnableFixedFrameDelta();
    }
    bool MarkerExists() const { return testkit::FileExists(dirs.Root() + kAppWarningMarkerPath); }
    // Frames until the root has a switch pending, at most limit.
    int FramesUntilNextRequested(CRootScene* root, int limit) {
        int frames = 0;
        while (!root->IsChangeRequested() && frames < limit) {
            stepper.Step();
            ++frames;
        }
        return frames;
    }

    testkit::TempDirs dirs;
    RootSceneEntry table[ROOT_SCENE_COUNT];
    CGameTaskSystem* system = nullptr;
    testkit::FrameStepper stepper;
    bool ownManager = false;
};

// Frames of the initial shader build: 372 programs, 18 a frame.
constexpr int kShaderFrames = 21;

TEST_F(SystemSceneTest, PowerOnStepsWithoutTheBoard) {
    ShaderResetBuild();
    xgSetTextureFormatMode(3);
    EXPECT_EQ(AppPowerOnInitExec(0), 1);  // waits one frame
    EXPECT_EQ(AppPowerOnInitExec(1), 5);  // then everything that exists and the first shader slice
    EXPECT_EQ(GetShaderBuildCount(), 18);
    for (int frame = 1; frame < kShaderFrames; ++frame) EXPECT_EQ(AppPowerOnInitExec(5), 5) << frame;
    EXPECT_EQ(GetShaderBuildCount(), 372);
    EXPECT_EQ(xgGetTextureFormatMode(), 3);
    EXPECT_EQ(AppPowerOnInitExec(5), -1);  // the build is done
    EXPECT_EQ(xgGetTextureFormatMode(), 0);
    EXPECT_EQ(AppPowerOnInitExec(9), 9);  // an unknown step is left alone
    EXPECT_EQ(AppPowerOnInitExec(-1), -1);
}

// With a frame's bank budget too small for any load, step 4 goes on one
// job step a call and holds everything after it until the queue is empty.
TEST_F(SystemSceneTest, PowerOnSpreadsTheBankLoadsOverCallsUntilTheQueueIsEmpty) {
    ShaderResetBuild();
    AppSetPowerOnLoadSeconds(1e-9);
    EXPECT_EQ(AppPowerOnInitExec(0), 1);
    int32_t step = AppPowerOnInitExec(1);
    int held = 0;
    for (; step == 4 && held < 1000; ++held) {
        EXPECT_EQ(GetShaderBuildCount(), 0) << held;
        EXPECT_FALSE(DebugPrintExists()) << held;
        step = AppPowerOnInitExec(4);
    }
    EXPECT_GT(held, 1);
    EXPECT_EQ(step, 5);
    EXPECT_TRUE(CJobQue::FlushFor(0.0));  // nothing left queued
    EXPECT_TRUE(DebugPrintExists());
    EXPECT_EQ(GetShaderBuildCount(), 18);  // the call that ends the loads builds the first slice
}

TEST_F(SystemSceneTest, PowerOnLoadsTheCharacterDataOrStopsWithoutIt) {
    ShaderResetBuild();
    EXPECT_EQ(AppPowerOnInitExec(0), 1);
    EXPECT_EQ(AppPowerOnInitExec(1), 5);
    EXPECT_TRUE(IsCsdDataLoaded());
    EXPECT_EQ(PlayerStatus::GetCsdRecord(173), GetCsdRecord(173));
    EXPECT_EQ(PlayerStatus::GetCsdRecord(174), nullptr);

    // Without the file start-up stops at step 4, without another try.
    ClearCsdData();
    PlayerStatus::SetCsdLookup(nullptr);
    std::remove((dirs.Fs() + "/csd_bin/csd.bin").c_str());
    EXPECT_EQ(AppPowerOnInitExec(0), 1);
    EXPECT_EQ(AppPowerOnInitExec(1), 4);
    EXPECT_FALSE(IsCsdDataLoaded());
    ASSERT_TRUE(ToolMakeSampleCsd(dirs.Fs()));
    EXPECT_EQ(AppPowerOnInitExec(4), 4);
    EXPECT_FALSE(IsCsdDataLoaded());
    EXPECT_EQ(PlayerStatus::GetCsdRecord(0), nullptr);
}

// A start-up stopped for want of the character status data says so on the
// screen, through the power-on's own debug print, every frame: the stop,
// then the file and the reason with the file's real size.
TEST_F(SystemSceneTest, PowerOnThatStopsShowsTheFileAndTheReasonOnTheScreen) {
    constexpr int32_t kCharacters = 1024;
    std::vector<uint8_t> store(xggldDebugTextSize(kCharacters));
    char format[512] = {};
    xgDebugPrintInit(store.data(), format, static_cast<int32_t>(store.size()), sizeof format, kCharacters);
    struct Term {
        ~Term() { xgDebugPrintTerm(); }
    } term;
    ToolCsdTable table;
    struct Case {
        const char* what;
        bool write;
        size_t size;
        std::string reason;
    };
    const std::string path = dirs.Fs() + "/csd_bin/csd.bin";
    const Case cases[] = {
        {"missing", false, 0, path + ": cannot read the character status data"},
        {"cut to 100 bytes", true, 100, "csd.bin: 100 bytes, the character status data needs 78648; not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearCsdData();
        std::remove(path.c_str());
        if (c.write) {
            ASSERT_TRUE(ToolWriteCsdFile(path, table.Truncated(c.size)));
        }
        EXPECT_EQ(AppPowerOnInitExec(0), 1);
        for (int frame = 0; frame < 2; ++frame) {
            const int32_t before = xggldDebugTextCount();
            EXPECT_EQ(AppPowerOnInitExec(frame == 0 ? 1 : 4), 4);
            // The last line drawn is the reason; above it the stop and the
            // power-on text (at least one dot).
            EXPECT_THAT(format, testing::HasSubstr(c.reason));
            const size_t shown =
                std::strlen(format) + std::strlen("START-UP STOPPED") + std::strlen("SYSTEM INITIALIZING.");
            EXPECT_GE(static_cast<size_t>(xggldDebugTextCount() - before), shown);
        }
        EXPECT_FALSE(IsCsdDataLoaded());
    }
}

TEST_F(SystemSceneTest, PowerOnAsksForItsSuccessorOnceTheShadersAreBuilt) {
    ShaderResetBuild();
    CRootScene* root = Start(TPowerOnInit::Create);
    auto* scene = dynamic_cast<TPowerOnInit*>(root->GetSceneTask());
    ASSERT_NE(scene, nullptr);
    stepper.Step(1 + kShaderFrames);
    EXPECT_FALSE(root->IsChangeRequested());
    stepper.Step();
    EXPECT_TRUE(root->IsChangeRequested());
    EXPECT_EQ(root->GetRequestedScene(), 1);
    EXPECT_EQ(scene->GetFrameCount(), 2 + kShaderFrames);
    stepper.Step(2);
    EXPECT_EQ(g_NextCreated, 1);
}

TEST_F(SystemSceneTest, PowerOnLeavesTheHolderWithAHiddenSight) {
    ShaderResetBuild();
    CRootScene* root = Start(TPowerOnInit::Create);
    ASSERT_NE(OverlayGetHolder(), nullptr);
    EXPECT_EQ(OverlayGetSight(), nullptr);
    stepper.Step(2 + kShaderFrames);
    ASSERT_TRUE(root->IsChangeRequested());
    TCSprAimSight* sight = OverlayGetSight();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->IsVisible(), 0);
    EXPECT_EQ(sight->GetParent(), OverlayGetHolder());
    // The holder and its sight go with the root scene.
    delete system;
    system = nullptr;
    EXPECT_EQ(OverlayGetHolder(), nullptr);
    EXPECT_EQ(OverlayGetSight(), nullptr);
}

TEST_F(SystemSceneTest, WarningOutsideJapanOnlyLeavesTheMarker) {
    AppSetSystemUsed(0);  // the settings answer region 1 (US) then
    CRootScene* root = Start(TWarningDisp::Create);
    ASSERT_FALSE(MarkerExists());
    stepper.Step();
    EXPECT_TRUE(MarkerExists());
    EXPECT_TRUE(root->IsChangeRequested());
    EXPECT_EQ(static_cast<TWarningDisp*>(root->GetSceneTask())->GetState(), 1);
    stepper.Step(2);
    EXPECT_EQ(g_NextCreated, 1);
}

TEST_F(SystemSceneTest, WarningInJapanShowsOnceUntilTheMarkerGoes) {
    AppSetSystemUsed(1);  // a blank board's region: JP
    CRootScene* root = Start(TWarningDisp::Create);
    auto* warning = static_cast<TWarningDisp*>(root->GetSceneTask());
    stepper.Step(4);  // decide, request the bank, wait for it, build
    EXPECT_EQ(warning->GetState(), 5);
    EXPECT_TRUE(warning->GetStatus() & GAME_TASK_STARTED);
    EXPECT_FALSE(MarkerExists());
    // Its layout: bank 90's scene 9 with list 18 and image 22, priority 5000, once.
    ASSERT_NE(warning->GetLayout(), nullptr);
    ASSERT_NE(warning->GetLayout()->GetPlayer(), nullptr);
    EXPECT_EQ(warning->GetLayout()->GetPlayer()->GetPriority(), 5000);
    EXPECT_EQ(warning->GetLayout()->GetImage(), CDataBank::GetEntry(90, 22));
    EXPECT_FALSE(warning->GetLayout()->GetPlayer()->IsLooping());

    // Shown while the timer has not passed 600 frames, then a 10-frame fade.
    stepper.Step(601);
    EXPECT_EQ(warning->GetState(), 5);
    EXPECT_FALSE(MarkerExists());
    stepper.Step();
    EXPECT_EQ(warning->GetState(), 6);
    EXPECT_TRUE(MarkerExists());
    EXPECT_EQ(FramesUntilNextRequested(root, 100), 12);

    // The next pass skips it.
    delete system;
    system = nullptr;
    stepper = testkit::FrameStepper();
    root = Start(TWarningDisp::Create);
    stepper.Step();
    EXPECT_TRUE(root->IsChangeRequested());
    EXPECT_EQ(static_cast<TWarningDisp*>(root->GetSceneTask())->GetState(), 1);
    // The first warning's reference went with it.
    delete system;
    system = nullptr;
    EXPECT_EQ(CDataBank::GetRefCount(90), 1);
}

// Bank 90 cut in half: the warning has nothing to show, so power-on goes on
// at once, and without the marker the warning comes on a later power-on.
TEST_F(SystemSceneTest, WarningWhoseBankIsRefusedGoesOnAndLeavesNoMarker) {
    AppSetSystemUsed(1);
    CDataBank::Release("test", 90);
    CJobQue::Flush();
    std::string bytes;
    const std::string path = dirs.Fs() + "/test/" + CDataBank::GetFileName(90) + ".bnk";
    ASSERT_TRUE(testkit::ReadFile(path, &bytes));
    ASSERT_TRUE(testkit::WriteFile(path, bytes.substr(0, bytes.size() / 2)));
    CRootScene* root = Start(TWarningDisp::Create);
    auto* warning = static_cast<TWarningDisp*>(root->GetSceneTask());
    // Request, then the frame's load, then the refusal seen.
    int frames = 0;
    for (; frames < 10 && !root->IsChangeRequested(); ++frames) {
        stepper.Step();
        CJobQue::Flush();
    }
    EXPECT_TRUE(root->IsChangeRequested());
    EXPECT_LE(frames, 3);
    EXPECT_TRUE(CDataBank::IsRefused(90));
    EXPECT_EQ(warning->GetState(), 7);
    EXPECT_EQ(warning->GetLayout(), nullptr);
    EXPECT_FALSE(MarkerExists());
    stepper.Step(2);
    EXPECT_FALSE(MarkerExists());
    EXPECT_EQ(g_NextCreated, 1);
    // The warning let go of the bank.
    EXPECT_EQ(CDataBank::GetRefCount(90), 0);
}

TEST_F(SystemSceneTest, WarningAtDoubleFrameDeltaStaysHalfAsManyFrames) {
    AppSetSystemUsed(1);
    UseFrameDelta(1.0f);
    CRootScene* root = Start(TWarningDisp::Create);
    const int normal = FramesUntilNextRequested(root, 1000);
    delete system;
    system = nullptr;
    stepper = testkit::FrameStepper();
    ASSERT_TRUE(std::remove((dirs.Root() + kAppWarningMarkerPath).c_str()) == 0);

    UseFrameDelta(2.0f);
    root = Start(TWarningDisp::Create);
    const int doubled = FramesUntilNextRequested(root, 1000);
    // Four frames to build it either way; the shown time is halved.
    EXPECT_EQ(normal, 4 + 602 + 12);
    EXPECT_EQ(doubled, 4 + 302 + 7);
}

TEST_F(SystemSceneTest, JvsErrorAnimationByStatusAndScreen) {
    struct Case {
        int32_t code;
        bool wide;
        int32_t animation;
    };
    const Case cases[] = {{0, true, 0}, {0, false, 4}, {1, true, 1}, {1, false, 5},
                          {3, true, 8}, {3, false, 8}, {2, true, 0}, {-7, false, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(CJvsErr::AnimationFor(c.code, c.wide), c.animation) << c.code << " wide " << c.wide;
    }
}

TEST_F(SystemSceneTest, JvsErrorScreenSetsUpAndNeverLeaves) {
    AppInitScreen(0, nullptr, 7, 800);
    UseFrameDelta(2.0f);
    CRootScene* root = Start(CJvsErr::Create);
    auto* error = static_cast<CJvsErr*>(root->GetSceneTask());
    stepper.Step();
    EXPECT_TRUE(error->GetStatus() & GAME_TASK_STARTED);
    EXPECT_EQ(error->GetAnimation(), 0);  // wide screen, no usable node
    stepper.Step(99);
    EXPECT_FLOAT_EQ(error->GetElapsed(), 200.0f);
    EXPECT_FALSE(root->IsChangeRequested());
    EXPECT_EQ(root->GetSceneTask(), error);
    EXPECT_EQ(CDataBank::GetRefCount(162), 2);
}

TEST_F(SystemSceneTest, JvsErrorWaitsForItsBank) {
    CDataBank::ReleaseAll();
    CRootScene* root = Start(CJvsErr::Create);
    auto* error = static_cast<CJvsErr*>(root->GetSceneTask());
    stepper.Step(3);
    EXPECT_FALSE(error->GetStatus() & GAME_TASK_STARTED);
    CJobQue::Flush();
    stepper.Step();
    EXPECT_TRUE(error->GetStatus() & GAME_TASK_STARTED);
}

TEST_F(SystemSceneTest, JvsErrorOnAFourByThreeScreen) {
    CRootScene* root = Start(CJvsErr::Create);
    stepper.Step();
    EXPECT_EQ(static_cast<CJvsErr*>(root->GetSceneTask())->GetAnimation(), 4);
}

}  // namespace
