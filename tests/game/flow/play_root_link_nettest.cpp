// The play root of a linked versus match at each link role: the role-1
// cabinet makes view 1's camera controller first and its record 0 is the
// other cabinet's fighter, so that both cabinets create the role-0 cabinet's
// fighter first. The link manager only binds its socket on loopback here.
#include <gtest/gtest.h>

#include "game/camera/camera_ctrl.h"
#include "game/net/network_mgr.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

class LinkedPlayRootTest : public FlowTest {
protected:
    void TearDown() override {
        CPrivateNetworkMgr::Destroy();
        FlowTest::TearDown();
    }
    void StartLink(int32_t cabinetId) {
        Settings()->communication = 1;
        Settings()->cabinetId = static_cast<uint8_t>(cabinetId);
        PlatformLinkSettings link;
        link.ownPort = 0;
        link.ownAddress = "127.0.0.1";
        link.peerAddress = "127.0.0.1";
        link.peerPort = 9;  // nothing is sent to it within these frames
        NetSetLinkSettings(link);
        CPrivateNetworkMgr::Create(NET_TRANSPORT_UDP);
        NetUpdate();  // the first step takes the role and binds the socket
    }
};

TEST_F(LinkedPlayRootTest, TheRoleOneCabinetMakesViewOnesControllerFirst) {
    for (int32_t cabinet : {0, 1}) {
        SCOPED_TRACE(cabinet);
        StartLink(cabinet);
        ASSERT_EQ(NetGetRole(), cabinet);
        CGameDataCtrlCreate();
        TGameMain* main = TGameMain::Create(root, 0, 0);
        ASSERT_NE(main, nullptr);
        main->SetFlags(main->GetFlags() | KO_TASK_SKIP_MAIN | KO_TASK_SKIP_PREPARE);
        Set(SHARED_PLAY_KIND, 1);
        Set(SHARED_MODE, 1);
        Set(SHARED_LINKED_MATCH, 1);
        Set(SHARED_ANSWERED, cabinet == 0 ? 1 : 0);
        SetPeer(SHARED_ANSWERED, cabinet == 0 ? 0 : 1);
        Set(SHARED_CHARACTER, 2);
        SetPeer(SHARED_CHARACTER, 5);
        SetPeer(SHARED_AREA, 3);
        CCtrlGenerate* playRoot = CCtrlGenerate::Create(main);
        ASSERT_NE(playRoot, nullptr);
        for (int i = 0; i < 1000 && playRoot->GetStep() < 4; ++i) Step();
        ASSERT_GE(playRoot->GetStep(), 4);
        const int32_t* order = playRoot->GetCameraOrder();
        EXPECT_EQ(order[0], cabinet == 1 ? 1 : 0);
        EXPECT_EQ(order[1], cabinet == 1 ? 0 : 1);
        EXPECT_EQ(order[2], -1);
        // The cabinet without the claim takes the other's area.
        if (cabinet == 1) EXPECT_EQ(Get(SHARED_AREA), 3);
        playRoot->BuildParticipants(1);
        const SZpParticipant& first = playRoot->GetParticipant(0);
        EXPECT_EQ(first.charaType, cabinet == 1 ? 5 : 2);
        EXPECT_EQ(first.controllerType, cabinet == 1 ? 1 : 0);
        EXPECT_EQ(first.csdIndex, kCsdVersus[first.charaType]);
        Set(SHARED_LINKED_MATCH, 0);
        main->Kill();
        Step();
        CGameDataCtrlDestroy();
        CPrivateNetworkMgr::Destroy();
    }
}

}  // namespace
