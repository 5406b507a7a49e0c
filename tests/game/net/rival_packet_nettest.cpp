// Link packet 22 from the other cabinet reaches the running rival
// appearance task, and only that one.
#include "game/flow/rival_appear_task.h"
#include "tests/game/net/link_fixture.h"

namespace {

using linktest::LinkFixture;

class RivalPacketTest : public LinkFixture {};

TEST_F(RivalPacketTest, ThePeersPacket22SetsTheRunningTasksRequest) {
    StartLink(1, 0);
    Frame();
    ASSERT_TRUE(Negotiate());
    // Without a task the packet is dropped quietly.
    PeerSendSimple(NET_PACKET_RIVAL);
    Frame();
    EXPECT_EQ(TRivalAppearTask::Get(), nullptr);

    TRivalAppearTask* task = TRivalAppearTask::Create(m_Root);
    ASSERT_NE(task, nullptr);
    task->SetFlags(task->GetFlags() | KO_TASK_SKIP_MAIN);  // its screen is not needed here
    EXPECT_EQ(TRivalAppearTask::Get(), task);
    Frame();
    EXPECT_EQ(task->HasPeerRequest(), 0);
    PeerSendSimple(NET_PACKET_RIVAL);
    Frame();
    EXPECT_EQ(task->HasPeerRequest(), 1);
    task->Kill();
    Frame();
    EXPECT_EQ(TRivalAppearTask::Get(), nullptr);
}

TEST_F(RivalPacketTest, Type22GoesOutOnlyWhileLinked) {
    StartLink(1, 0);
    Frame();
    PeerReceive();
    NetSendType22();
    Frame();
    EXPECT_EQ(Count(PeerReceive(), NET_PACKET_RIVAL), 0);
    ASSERT_TRUE(Negotiate());
    PeerReceive();
    NetSendType22();
    Frame();
    EXPECT_EQ(Count(PeerReceive(), NET_PACKET_RIVAL), 1);
}

}  // namespace
