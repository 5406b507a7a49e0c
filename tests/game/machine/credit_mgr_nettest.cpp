// The credit manager's start-lamp decision in EVENT operation against a real
// link manager on loopback, the other cabinet played by the link fixture.
#include "game/machine/credit_mgr.h"
#include "tests/game/net/link_fixture.h"

namespace {

class CreditMgrLinkTest : public linktest::LinkFixture {
protected:
    void TearDown() override {
        delete CCreditMgr::Get();
        LinkFixture::TearDown();
    }

    // A fresh manager's decision in the given operation mode. Without a
    // board state every cost counts as payable, so the link alone decides.
    int Startable(int operationMode) {
        CBackupMgr::GetSettings()->operationMode = static_cast<uint8_t>(operationMode);
        CCreditMgr::Create();
        AppSetSystemUsed(1);
        AppSetSystemReady(1);
        CCreditMgr::CheckStartable();  // becomes enabled
        AppSetSystemReady(0);
        AppSetSystemUsed(0);  // the link's samplers read the pad, as in the fixture
        CCreditMgr::CheckStartable();
        return CCreditMgr::IsStartLampRequested(0);
    }
};

TEST_F(CreditMgrLinkTest, EventOperationIsStartableOnlyWhileLinked) {
    StartLink(1, 1);
    Frame();
    ASSERT_EQ(NetIsLinked(), 0);
    EXPECT_EQ(Startable(0), 1);
    EXPECT_EQ(Startable(1), 0);

    ASSERT_TRUE(Negotiate());
    ASSERT_EQ(NetIsLinked(), 1);
    EXPECT_EQ(Startable(1), 1);
    EXPECT_EQ(Startable(0), 1);

    NetDisconnect();
    Frame();
    ASSERT_EQ(NetIsLinked(), 0);
    EXPECT_EQ(Startable(1), 0);
}

}  // namespace
