#include "framework/ko_file.h"
#include "game/fighter/csd_data.h"
#include "game/state/player_status.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/app_task_system.h"
#include "game/sprite/debug_print.h"
#include "game/net/net_check.h"
#include "game/root_scene.h"
#include "game/hud/hud_overlay.h"
#include "game/screens/credit_disp.h"
#include "game/movie_task.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/system_scenes.h"
#include "graphics/xg_system.h"
#include "game/render/shader_setup.h"
#include "tests/support/frame_stepper.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// What the scenes of the test table did, as "name:step@frame".
std::vector<std::string> g_Log;
int g_Frame = 0;
// Scenes ask for their successor in every Main while this is set.
bool g_ScenesAskNext = false;

class SceneTask : public CGameTask {
public:
    SceneTask(ApTask* parent, int number) : CGameTask(parent), m_Name("S" + std::to_string(number)) { Note("new"); }
    ~SceneTask() override { Note("~"); }
    void Prepare() override { Note("Prepare"); }
    void Main() override {
        Note("Main");
        if (g_ScenesAskNext) AppGoNextSceneOf(this);
    }

private:
    void Note(const char* step) { g_Log.push_back(m_Name + ":" + step + "@" + std::to_string(g_Frame)); }
    std::string m_Name;
};

template <int N>
ApTask* CreateScene(ApTask* parent) {
    return GameTaskCreate<SceneTask>(parent, N);
}

// The game's successors; scene 7 cannot be made.
const RootSceneEntry kTestTable[ROOT_SCENE_COUNT] = {
    {CreateScene<0>, 0, 1}, {CreateScene<1>, 0, 2}, {CreateScene<2>, 0, 3},  {CreateScene<3>, 0, 4},
    {CreateScene<4>, 0, 5}, {CreateScene<5>, 0, 4}, {CreateScene<6>, 0, -1}, {nullptr, 0, -1},
};

class RootSceneTest : public testing::Test {
protected:
    void SetUp() override {
        g_Log.clear();
        g_Frame = 0;
        g_ScenesAskNext = false;
        AppSetSystemUsed(0);
    }
    void TearDown() override {
        DebugPrintDestroy();
        delete system;
        AppDestroyTaskSystems();
        g_ScenesAskNext = false;
    }

    CRootScene* MakeRoot(const RootSceneEntry* table) {
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        return GameTaskCreate<CRootScene>(system, table);
    }
    // Runs frames, numbering them from 1.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            g_Frame = static_cast<int>(stepper.GetFrameCount()) + 1;
            stepper.Step();
        }
    }

    CGameTaskSystem* system = nullptr;
    testkit::FrameStepper stepper;
};

TEST_F(RootSceneTest, FirstSceneExistsAtOnceAndRunsInTheFirstFrame) {
    xgSetClearColor(0.1f, 0.1f, 0.3f);
    CRootScene* root = MakeRoot(kTestTable);
    EXPECT_EQ(xgGetClearColor()[2], 0.0f);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(AppGetRootScene(), root);
    EXPECT_EQ(root->GetId(), 1);
    ASSERT_NE(root->GetSceneTask(), nullptr);
    // The scene is the manager's last child: after the lifelong tasks.
    ApTask* last = root->GetFirstChild();
    while (last && last->GetNext()) last = last->GetNext();
    EXPECT_EQ(last, root->GetSceneTask());
    Step();
    EXPECT_THAT(g_Log, ElementsAre("S0:new@0", "S0:Prepare@1", "S0:Main@1"));
    EXPECT_EQ(root->GetFrameCount(), 1);
    EXPECT_EQ(AppGetScene(), 0);
}

TEST_F(RootSceneTest, SwitchKillsInTheNextFrameAndCreatesInTheOneAfter) {
    CRootScene* root = MakeRoot(kTestTable);
    Step();
    g_ScenesAskNext = true;  // S0 asks in frame 2
    Step();
    g_ScenesAskNext = false;
    g_Log.clear();
    xgSetClearColor(0.1f, 0.1f, 0.3f);
    Step();  // frame 3: the kill; deleted by this frame's reap
    EXPECT_THAT(g_Log, ElementsAre("S0:~@3"));
    EXPECT_EQ(xgGetClearColor()[2], 0.0f);  // black between scenes
    EXPECT_EQ(root->GetSceneTask(), nullptr);
    EXPECT_EQ(root->GetScene(), 0);
    g_Log.clear();
    Step();  // frame 4: the new scene runs its first Prepare and Main
    EXPECT_THAT(g_Log, ElementsAre("S1:new@4", "S1:Prepare@4", "S1:Main@4"));
    EXPECT_EQ(root->GetScene(), 1);
    EXPECT_EQ(root->GetFrameCount(), 1);
    EXPECT_FALSE(root->IsChangeRequested());
}

TEST_F(RootSceneTest, RequestsBeforeTheSwitchGiveOneSwitchToTheLast) {
    CRootScene* root = MakeRoot(kTestTable);
    Step();
    EXPECT_EQ(root->RequestScene(3), 1);
    EXPECT_EQ(root->RequestScene(2), 1);
    Step();              // kill
    AppRequestScene(5);  // between the kill and the creation
    g_Log.clear();
    Step(3);
    EXPECT_THAT(g_Log, ElementsAre("S5:new@3", "S5:Prepare@3", "S5:Main@3", "S5:Prepare@4", "S5:Main@4", "S5:Prepare@5",
                                   "S5:Main@5"));
    EXPECT_EQ(AppGetScene(), 5);
}

TEST_F(RootSceneTest, SceneAskingEveryFrameSwitchesOnce) {
    MakeRoot(kTestTable);
    g_ScenesAskNext = true;
    Step();  // S0 asks in frame 1
    g_ScenesAskNext = false;
    AppRequestScene(1);  // and twice more before the switch completes
    Step();
    AppGoNextScene();
    Step(4);
    EXPECT_THAT(g_Log,
                ElementsAre("S0:new@0", "S0:Prepare@1", "S0:Main@1", "S0:~@2", "S1:new@3", "S1:Prepare@3", "S1:Main@3",
                            "S1:Prepare@4", "S1:Main@4", "S1:Prepare@5", "S1:Main@5", "S1:Prepare@6", "S1:Main@6"));
}

TEST_F(RootSceneTest, GameFlowAndAttractAlternate) {
    CRootScene* root = MakeRoot(kTestTable);
    root->RequestScene(ROOT_SCENE_GAME);
    Step(2);
    std::vector<int32_t> scenes;
    for (int i = 0; i < 3; ++i) {
        scenes.push_back(root->GetScene());
        g_ScenesAskNext = true;
        Step();
        g_ScenesAskNext = false;
        Step(2);
    }
    scenes.push_back(root->GetScene());
    EXPECT_THAT(scenes, ElementsAre(4, 5, 4, 5));
}

TEST_F(RootSceneTest, RequestsForNoSceneAreRefused) {
    CRootScene* root = MakeRoot(kTestTable);
    CaptureStderr();
    EXPECT_EQ(root->RequestScene(ROOT_SCENE_COUNT), 0);
    EXPECT_EQ(root->RequestScene(-1), 0);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("refused"));
    EXPECT_FALSE(root->IsChangeRequested());

    // The dead ends have no successor: asking for it changes nothing.
    root->RequestScene(ROOT_SCENE_JVS_ERROR);
    Step(3);
    ASSERT_EQ(root->GetScene(), ROOT_SCENE_JVS_ERROR);
    ApTask* scene = root->GetSceneTask();
    CaptureStderr();
    AppGoNextScene();
    AppGoNextSceneOf(scene);
    GetCapturedStderr();
    Step(3);
    EXPECT_EQ(root->GetScene(), ROOT_SCENE_JVS_ERROR);
    EXPECT_EQ(root->GetSceneTask(), scene);
    EXPECT_EQ(root->GetNextScene(ROOT_SCENE_NETWORK_ERROR), -1);
    EXPECT_EQ(root->GetNextScene(99), -1);
    EXPECT_EQ(root->GetSceneTimeout(99), 0);
}

TEST_F(RootSceneTest, CreatorWithoutSceneLeavesTheManagerIdleUntilTheNextRequest) {
    CRootScene* root = MakeRoot(kTestTable);
    root->RequestScene(ROOT_SCENE_NETWORK_ERROR);  // its creator makes nothing
    Step(3);
    EXPECT_EQ(root->GetScene(), ROOT_SCENE_NETWORK_ERROR);
    EXPECT_EQ(root->GetSceneTask(), nullptr);
    EXPECT_FALSE(root->IsChangeRequested());
    root->RequestScene(2);
    Step();  // no scene to kill: created at once
    EXPECT_EQ(root->GetScene(), 2);
    EXPECT_NE(root->GetSceneTask(), nullptr);
}

TEST_F(RootSceneTest, TimeoutRequestsTheNextScene) {
    RootSceneEntry table[ROOT_SCENE_COUNT];
    for (int i = 0; i < ROOT_SCENE_COUNT; ++i) table[i] = kTestTable[i];
    table[0].timeout = 3;
    CRootScene* root = MakeRoot(table);
    EXPECT_EQ(root->GetSceneTimeout(-1), 3);
    Step(3);  // counted in frame 3's Finish
    EXPECT_TRUE(root->IsChangeRequested());
    Step(2);
    EXPECT_EQ(root->GetScene(), 1);
    EXPECT_EQ(root->GetFrameCount(), 1);
}

TEST_F(RootSceneTest, SetSceneAndSetTable) {
    CRootScene* root = MakeRoot(kTestTable);
    Step(2);
    root->SetScene(4);
    EXPECT_EQ(root->GetScene(), 4);
    EXPECT_EQ(root->GetRequestedScene(), 4);
    EXPECT_EQ(root->GetFrameCount(), 0);
    CaptureStderr();
    root->SetTable(nullptr, 0);
    root->SetScene(8);
    GetCapturedStderr();
    EXPECT_EQ(root->GetScene(), 4);
    root->SetTable(AppGetRootSceneTable(), 2);
    EXPECT_EQ(root->GetScene(), 2);
    EXPECT_EQ(root->GetNextScene(2), 3);
}

TEST_F(RootSceneTest, ASceneKilledByItselfIsNotTouchedAgain) {
    CRootScene* root = MakeRoot(kTestTable);
    root->GetSceneTask()->Kill();
    Step();  // reaped
    EXPECT_EQ(root->GetSceneTask(), nullptr);
    root->RequestScene(1);
    Step();
    EXPECT_EQ(root->GetScene(), 1);
}

struct PlainRootTask : ApTask {
    explicit PlainRootTask(KoTaskSystem* system) : ApTask(system) {}
};

TEST_F(RootSceneTest, NextSceneOfATaskOutsideTheManagersSystemDoesNothing) {
    CRootScene* root = MakeRoot(kTestTable);
    // Task 1 of this system is not a root scene manager.
    KoTaskSystem plain;
    PlainRootTask* stranger = new PlainRootTask(&plain);
    ASSERT_EQ(stranger->GetId(), 1);
    AppGoNextSceneOf(stranger);
    AppGoNextSceneOf(nullptr);
    EXPECT_EQ(AppGetSceneOf(stranger), -1);
    EXPECT_FALSE(root->IsChangeRequested());
    EXPECT_EQ(AppGetSceneOf(root->GetSceneTask()), 0);
}

TEST_F(RootSceneTest, DeletingTheManagerClearsItAndItsScenes) {
    CRootScene* root = MakeRoot(kTestTable);
    Step();
    g_Log.clear();
    AppDestroyRootScene();
    EXPECT_THAT(g_Log, ElementsAre("S0:~@1"));
    EXPECT_EQ(AppGetRootScene(), nullptr);
    EXPECT_EQ(AppGetScene(), -1);
    AppRequestScene(2);  // nothing without a manager
    AppGoNextScene();
    (void)root;
}

// The game's own table, started by the task systems as the game starts them.
TEST_F(RootSceneTest, GameStartsWithPowerOnAndPassesTheNetworkCheckAlone) {
    // Power-on reads the character status data through "csd_bin+".
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleCsd(dirs.Fs()));
    ASSERT_EQ(KoFileServerCreate(), 1);
    ASSERT_EQ(KoFileServerAssign("csd_bin+", KOFS_DEVICE_HOST, (dirs.Fs() + "/csd_bin/").c_str(), KOFS_MODE_STD), 1);
    struct Restore {
        ~Restore() {
            ClearCsdData();
            PlayerStatus::SetCsdLookup(nullptr);
            KoFileServerDestroy();
            AppSetPowerOnLoadSeconds(-1.0);
        }
    } restore;
    // The banks load in the one frame, however busy the machine.
    AppSetPowerOnLoadSeconds(0.0);
    ASSERT_EQ(AppCreateTaskSystems(), 1);
    CRootScene* root = AppGetRootScene();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetId(), 1);
    auto* powerOn = dynamic_cast<TPowerOnInit*>(root->GetSceneTask());
    ASSERT_NE(powerOn, nullptr);
    // The lifelong tasks built so far come first, in their order: the
    // credit display, the gimmick manager, the movie task, the stage timer,
    // the overlay holder.
    const std::vector<ApTask*> lifelong = {CCreditDisp::Get(), CGimMgr::Get(), TMovieTask::Get(), CGameTimer::Get(),
                                           OverlayGetHolder()};
    auto expectLifelongFirst = [&] {
        ApTask* child = root->GetFirstChild();
        for (ApTask* task : lifelong) {
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(child, task);
            child = child ? child->GetNext() : nullptr;
        }
        EXPECT_EQ(child, root->GetSceneTask());
    };
    expectLifelongFirst();

    testkit::FrameStepper game(AppGetTaskSystem(0));
    game.AddSystem(AppGetTaskSystem(1));
    ShaderResetBuild();
    game.Step();
    EXPECT_EQ(powerOn->GetStep(), 1);
    game.Step();  // frame 2: the rest at once (board not used), then the shaders, 18 a frame
    EXPECT_EQ(powerOn->GetStep(), 5);
    game.Step(20);
    EXPECT_EQ(powerOn->GetStep(), 5);
    game.Step();
    EXPECT_EQ(powerOn->GetStep(), -1);
    EXPECT_TRUE(root->IsChangeRequested());
    game.Step();
    EXPECT_EQ(root->GetSceneTask(), nullptr);

    // The network check of a cabinet without link runs its first frame at
    // once and asks for the warning screen in its 12th.
    game.Step();
    EXPECT_EQ(AppGetScene(), ROOT_SCENE_NETWORK_CHECK);
    ASSERT_NE(dynamic_cast<CNetNegotiation*>(root->GetSceneTask()), nullptr);
    expectLifelongFirst();
    for (int frame = 2; frame <= 11; ++frame) game.Step();
    EXPECT_FALSE(root->IsChangeRequested());
    game.Step();
    EXPECT_TRUE(root->IsChangeRequested());
    EXPECT_EQ(root->GetRequestedScene(), ROOT_SCENE_WARNING);
    expectLifelongFirst();
    // The scene changes again; the lifelong tasks stay where they are.
    game.Step(2);
    EXPECT_EQ(AppGetScene(), ROOT_SCENE_WARNING);
    expectLifelongFirst();
}

TEST_F(RootSceneTest, ReturnToAttractRequestsTheAttract) {
    CRootScene* root = MakeRoot(kTestTable);
    AppReturnToAttract();
    EXPECT_TRUE(root->IsChangeRequested());
    EXPECT_EQ(root->GetRequestedScene(), ROOT_SCENE_ATTRACT);
}

}  // namespace
