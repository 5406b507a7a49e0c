// The window scene built by the stage play root: both routes that play it
// get the ship under the play root and an opponent driven by the current
// mid-event controller, which goes with the stage.
#include <gtest/gtest.h>

#include "game/fighter/chara_mgr.h"
#include "game/flow/mid_event.h"
#include "game/flow/mid_event_ctrl.h"
#include "game/state/play_scene.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

class MidEventPlayRootTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Comes after the base set-up and before the test body, so the shared values are set with
        // the data control already made.
        CGameDataCtrlCreate();
    }
};

TEST_F(MidEventPlayRootTest, TheWindowScenesBuildTheShipAndItsController) {
    for (int32_t route : {3, 5}) {
        SCOPED_TRACE(route);
        TGameMain* main = TGameMain::Create(root, 0, 0);
        ASSERT_NE(main, nullptr);
        main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        Set(SHARED_PLAY_KIND, 0);
        Set(SHARED_MODE, 0);
        Set(SHARED_CHARACTER, route);
        Set(SHARED_ROUTE_STEP, 5);
        CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
        ASSERT_NE(playRoot, nullptr);
        // The limit of 1000 frames makes a build that never starts fail at the next check instead
        // of hanging.
        for (int i = 0; i < 1000 && !(playRoot->GetStatus() & GAME_TASK_STARTED); ++i) Step();
        ASSERT_NE(playRoot->GetStatus() & GAME_TASK_STARTED, 0u);
        EXPECT_EQ(PlayScene::GetCurrentKind(), 26);
        int32_t ships = 0;
        // Goes through every child and adds 1 for each ship, so a second ship fails the test as
        // well as a missing one.
        for (ApTask* child = playRoot->GetFirstChild(); child; child = child->GetNext())
            ships += dynamic_cast<TMidEventShip*>(child) != nullptr;
        EXPECT_EQ(ships, 1);
        ASSERT_GE(playRoot->GetParticipantCount(), 2);
        EXPECT_EQ(playRoot->GetParticipant(1).controllerType, 11);
        CZp* opponent = CCharaMgr::GetZpByPlayer(1);
        ASSERT_NE(opponent, nullptr);
        // The record's type 11 only says what was asked for; the cast proves which controller
        // class the opponent really got.
        auto* ctrl = dynamic_cast<CZpCtrlMidEvent*>(opponent->GetController());
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(CZpCtrlMidEvent::GetCurrent(), ctrl);
        // The kill takes effect in the following step. Both current pointers must then be null, or
        // route 5 would start with what route 3 left behind.
        main->Kill();
        Step();
        EXPECT_EQ(CCtrlGenerate::Get(), nullptr);
        EXPECT_EQ(CZpCtrlMidEvent::GetCurrent(), nullptr);
    }
}

}  // namespace
