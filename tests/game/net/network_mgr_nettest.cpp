/*
 * Drives the network manager against a peer played by the test, which sends and receives real
 * datagrams on local sockets. Most tests start the link with StartLink, advance it with Frame and
 * answer as the other cabinet, following the states from Ready through the check to lock step, or
 * into Off and Error. Others call CheckPacket or HandleDatagram directly to pin down the
 * acceptance rules. Frame counts matter throughout: a packet the peer sends after one Frame is
 * read in the next.
 */
#include <chrono>
#include <cstdio>

#include "tests/game/net/link_fixture.h"

namespace {

using linktest::g_Log;
using linktest::LinkFixture;

class NetworkMgrTest : public LinkFixture {};

// With the link disabled, Ready leads to Off instead of WaitCheck, and no request leads out of it
// again.
TEST_F(NetworkMgrTest, StandAloneGoesOffAndEveryRequestDoesNothing) {
    StartLink(0, 0);
    EXPECT_EQ(State(), NET_STATE_READY);
    Frame();
    EXPECT_EQ(State(), NET_STATE_OFF);
    EXPECT_EQ(NetIsLinkEnabled(), 0);
    // This request reports 1 where the other two report 0, yet the state is still Off a frame
    // later.
    EXPECT_EQ(NetRequestCheck(), 1);
    EXPECT_EQ(NetRequestSynchWait(), 0);
    EXPECT_EQ(NetRequestNonSynchOn(), 0);
    Frame();
    EXPECT_EQ(State(), NET_STATE_OFF);
    EXPECT_EQ(NetIsLinked() + NetIsSynchOn() + NetIsChecking() + NetIsWaitGameAssign(), 0);
    EXPECT_TRUE(PeerReceive().empty());
}

TEST_F(NetworkMgrTest, ReadyConfiguresOnceAndKeepsOneSocket) {
    PlatformGetSoftwareNetConfig();
    // The request log may already hold entries, so the test measures its growth and not its
    // length.
    const size_t before = PlatformGetSoftwareNetConfig()->Requests().size();
    StartLink(1, 1);
    Frame();
    EXPECT_EQ(State(), NET_STATE_WAIT_CHECK);
    EXPECT_EQ(NetGetRole(), 1);
    const int socket = Mgr()->DataSocket();
    EXPECT_GT(socket, 0);
    // More frames in WaitCheck must neither open another socket nor configure the interface again.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Mgr()->DataSocket(), socket);
    const auto& requests = PlatformGetSoftwareNetConfig()->Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), "ifconfig eth0 10.0.0.2 netmask 255.255.255.0");
    // WaitCheck answers nothing.
    PeerSendPacket(ToolLinkIntPacket(NET_PACKET_PING, 5));
    Frame();
    EXPECT_TRUE(PeerReceive().empty());
}

TEST_F(NetworkMgrTest, PacketSizesAreFixedPerType) {
    StartLink(1, 0);
    Frame();
    // Indexed by packet type. Both cabinets must agree on these sizes, because a packet of any
    // other size is refused.
    const int32_t sizes[24] = {4, 28, 24, 4, 4, 8, 44, 4, 4, 4, 44, 8, 40, 8, 8, 4, 4, 12, 4, 384, 4, 20, 4, 4};
    for (int32_t type = 0; type < 24; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(kNetPacketSize[type], sizes[type]);
        EXPECT_EQ(static_cast<int32_t>(ToolLinkPacket(type).size()), sizes[type]);
        // Right size: accepted. Four bytes more: "INVALID SIZE".
        Mgr()->m_LastSequence = -1;
        EXPECT_EQ(Mgr()->CheckPacket(type, 7, sizes[type], sizes[type] + 8), 1);
        // Sequence 8 correctly follows 7, and the read length is again the size plus 8, so only
        // the fixed size of the type can cause this refusal.
        EXPECT_EQ(Mgr()->CheckPacket(type, 8, sizes[type] + 4, sizes[type] + 12), 0);
    }
}

TEST_F(NetworkMgrTest, SequenceAndSizeRules) {
    StartLink(1, 0);
    Frame();
    const LinkBytes keepAlive = ToolLinkPacket(NET_PACKET_KEEP_ALIVE);
    struct Row {
        const char* name;
        std::vector<LinkBytes> datagrams;
        int32_t error;      // error code afterwards (0 none)
        int32_t reference;  // last received sequence afterwards (an error resets it)
        const char* log;    // text the log must hold ("" none)
    };
    // A keep-alive datagram is 12 bytes, 8 of header and 4 of packet. One is cut to 10 and the
    // other grown to 13, so neither matches the size it states plus 8.
    LinkBytes shortRead = ToolLinkDatagram(4, keepAlive);
    shortRead.resize(10);
    LinkBytes longRead = ToolLinkDatagram(5, keepAlive);
    longRead.push_back(0);
    // In the gap row, 12 arrives where 11 is due. The error resets the reference to -1, so 13 is
    // then accepted as a first packet and becomes the reference. The size rows end at -1 by the
    // same reset. Type 24 is the first past the table of 24 entries.
    const Row rows[] = {
        {"FirstIsAcceptedWhateverItsNumber", {ToolLinkDatagram(41, keepAlive)}, 0, 41, ""},
        {"NextMustFollow", {ToolLinkDatagram(41, keepAlive), ToolLinkDatagram(42, keepAlive)}, 0, 42, ""},
        {"DisconnectRestartsTheSequence",
         {ToolLinkDatagram(41, keepAlive), ToolLinkDatagram(900, ToolLinkPacket(NET_PACKET_DISCONNECT))},
         0,
         900,
         ""},
        {"GapIsLostAndSoIsTheNext",
         {ToolLinkDatagram(10, keepAlive), ToolLinkDatagram(12, keepAlive), ToolLinkDatagram(13, keepAlive)},
         13,
         13,
         "PACKET LOST!! 11,12"},
        {"WrongSizeMovesTheReference",
         {ToolLinkDatagram(3, ToolLinkPacket(NET_PACKET_FRAME), 4)},
         13,
         -1,
         "INVALID SIZE"},
        {"ShortReadIsRefused", {shortRead}, 13, -1, "INVALID SIZE"},
        {"LengthNotSizePlusEight", {longRead}, 13, -1, "INVALID SIZE"},
        {"TypeOutOfRange", {ToolLinkDatagram(6, ToolLinkPacket(24, LinkBytes(4)))}, 13, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Sequence, error and log are all put back, so that a row cannot pass or fail on what the
        // row before it left behind.
        Mgr()->m_LastSequence = -1;
        NetTakeErrorPending();
        Mgr()->Disconnect();
        g_Log.clear();
        // Straight into the receiver, as the transport hands datagrams over.
        for (const LinkBytes& d : row.datagrams) Mgr()->HandleDatagram(d.data(), static_cast<int32_t>(d.size()));
        EXPECT_EQ(NetGetErrorCode(), row.error);
        EXPECT_EQ(Mgr()->m_LastSequence, row.reference);
        if (row.log[0]) {
            EXPECT_NE(g_Log.find(row.log), std::string::npos) << g_Log;
        }
    }
}

// CheckPacket tests the sequence first, then moves the reference, then tests the sizes. From 10,
// numbers 12 and 13 are refused and leave 10 standing, while 11 and 12 with bad sizes are refused
// but still count as received. That is why 13 is the next good number at the end. Called directly,
// it does not reset the reference as the receiver does after an error.
TEST_F(NetworkMgrTest, RejectedSequenceStaysAndAcceptedOneMovesBeforeTheSizeTest) {
    StartLink(1, 0);
    Frame();
    Mgr()->m_LastSequence = 10;
    EXPECT_EQ(Mgr()->CheckPacket(NET_PACKET_KEEP_ALIVE, 12, 4, 12), 0);
    EXPECT_EQ(Mgr()->m_LastSequence, 10);
    EXPECT_EQ(Mgr()->CheckPacket(NET_PACKET_KEEP_ALIVE, 13, 4, 12), 0);
    EXPECT_EQ(Mgr()->CheckPacket(NET_PACKET_FRAME, 11, 4, 12), 0);  // wrong size
    EXPECT_EQ(Mgr()->m_LastSequence, 11);
    EXPECT_EQ(Mgr()->CheckPacket(NET_PACKET_FRAME, 12, 8, 15), 0);  // read not size + 8
    EXPECT_EQ(Mgr()->m_LastSequence, 12);
    EXPECT_EQ(Mgr()->CheckPacket(NET_PACKET_FRAME, 13, 8, 16), 1);
}

TEST_F(NetworkMgrTest, OtherScreenModeGivesErrorFifteenAndStillAReply) {
    StartLink(1, 0);
    Frame();
    // Off still handles and answers packets, which WaitCheck does not.
    NetDisconnect();                                        // Off
    PeerSendPacket(ToolLinkIntPacket(NET_PACKET_MODE, 2));  // 4:3 against this 5:3 cabinet
    Frame();
    EXPECT_EQ(NetGetErrorCode(), NET_ERROR_DIFFERENT_RESOLUTION);
    // This is the line number handed over with the error report, so it is a fixed value the
    // manager must keep passing.
    EXPECT_EQ(NetGetErrorLine(), 2099);
    const auto sent = PeerReceive();
    ASSERT_EQ(Count(sent, NET_PACKET_MODE_REPLY), 1);
    EXPECT_EQ(State(), NET_STATE_OFF);
}

TEST_F(NetworkMgrTest, CheckEndsInWaitGameAssignOneFrameAfterTheHundredthReply) {
    StartLink(1, 0);
    Frame();
    NetRequestCheck();
    EXPECT_EQ(State(), NET_STATE_CHECK);
    int replies = 0;
    int frameOfHundredth = -1;
    // The limit of 300 ends the loop if the check stalls; the state test after it then fails.
    for (int frame = 0; frame < 300 && State() == NET_STATE_CHECK; ++frame) {
        Frame();
        for (const auto& r : PeerReceive()) {
            // Mode 1 matches this cabinet, so the check goes on to its pings.
            if (r.type == NET_PACKET_MODE) PeerSendPacket(ToolLinkIntPacket(NET_PACKET_MODE_REPLY, 1));
            if (r.type == NET_PACKET_PING && replies < 100) {
                // The pong returns the number found behind the ping's four-byte type, which ties
                // the reply to its ping.
                PeerSendPacket(ToolLinkPongPacket(NetLoad32(r.packet.data() + 4), 1));
                if (++replies == 100) frameOfHundredth = frame;
            }
        }
        if (State() == NET_STATE_WAIT_GAME_ASSIGN) {
            // The reply is read in the next frame, which moves to sub-step 2;
            // the frame after that changes state.
            EXPECT_EQ(frame, frameOfHundredth + 2);
        }
    }
    EXPECT_EQ(State(), NET_STATE_WAIT_GAME_ASSIGN);
    EXPECT_EQ(NetGetStats().received, 100);
    EXPECT_EQ(NetGetStats().lost, 0);
}

TEST_F(NetworkMgrTest, CheckWithoutAnswerFallsOffAfter1200Frames) {
    StartLink(1, 0);
    Frame();
    NetRequestCheck();
    // The check survives 1200 unanswered frames and gives up in the one after.
    for (int i = 0; i < 1200; ++i) Frame();
    EXPECT_EQ(State(), NET_STATE_CHECK);
    Frame();
    EXPECT_EQ(State(), NET_STATE_OFF);
}

TEST_F(NetworkMgrTest, LinkedKeepAliveAndConnectionTimeout) {
    StartLink(1, 0);
    Frame();
    ASSERT_TRUE(Negotiate());
    // Drains what the negotiation left in the socket, so that only keep-alives sent during the
    // loop are counted.
    PeerReceive();
    int keepAlives = 0;
    for (int i = 0; i < 600; ++i) {
        Frame();
        keepAlives += Count(PeerReceive(), NET_PACKET_KEEP_ALIVE);
        if (i < 599) PeerSendSimple(NET_PACKET_KEEP_ALIVE);  // then silence
    }
    // Ten in 600 frames is one every 60.
    EXPECT_EQ(keepAlives, 10);
    int frames = 0;
    while (NetGetErrorCode() == 0 && frames < 700) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(NetGetErrorCode(), NET_ERROR_CONNECTION_TIMEOUT);
    // The frame that read the last keep-alive counts as the first of 601.
    EXPECT_EQ(frames, 600);
    EXPECT_EQ(State(), NET_STATE_OFF);
    // The error drops the link to Off at once, but Error follows only in the tenth frame after
    // that: nine frames still show Off.
    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_EQ(State(), NET_STATE_OFF);
    Frame();
    EXPECT_EQ(State(), NET_STATE_ERROR);
    m_Stepper.Step(2);
    EXPECT_EQ(AppGetScene(), ROOT_SCENE_NETWORK_ERROR);
}

TEST_F(NetworkMgrTest, TwoReportsKeepTheFirstAndATakenErrorNeverReachesError) {
    StartLink(1, 0);
    Frame();
    ASSERT_TRUE(Negotiate());
    NetReportError(NET_ERROR_BOTH_MASTER, "game/ctrlgenerate", 640);
    EXPECT_EQ(State(), NET_STATE_OFF);
    // The request between the two reports must not clear the first error; code and line stay those
    // of the first report.
    NetRequestCheck();
    NetReportError(NET_ERROR_BOTH_SLAVE, "game/ctrlgenerate", 647);
    EXPECT_EQ(State(), NET_STATE_OFF);
    EXPECT_EQ(NetGetErrorCode(), NET_ERROR_BOTH_MASTER);
    EXPECT_EQ(NetGetErrorLine(), 640);
    uint8_t shared[40];
    CNetLinkData::ReadShared(shared, 0);
    // Byte 27 of the shared block is 0 by default and reads 1 once an error has been reported.
    EXPECT_EQ(shared[27], 1);
    EXPECT_EQ(NetTakeErrorPending(), 1);
    // Twenty frames are twice the ten after which a pending error would have led to Error.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_NE(State(), NET_STATE_ERROR);
}

TEST_F(NetworkMgrTest, OutOfRangeAssignmentIsDroppedAndAGoodOneIsCopiedOnTheOtherCabinet) {
    StartLink(1, 1);
    Frame();
    // Leaves WaitCheck for Off, where the peer's packets are handled.
    NetDisconnect();
    const uint8_t bad[7] = {9, 2, 2, 2, 3, 1, 0};
    const uint8_t good[7] = {4, 0, 3, 1, 6, 2, 1};
    PeerSendPacket(ToolLinkAssignPacket(bad));
    Frame();
    GameAssign own;
    CBackupMgr::GetGameAssign(&own);
    EXPECT_EQ(own.versusDifficulty, 2);
    EXPECT_NE(g_Log.find("out of range"), std::string::npos);
    PeerSendPacket(ToolLinkAssignPacket(bad));
    Frame();
    PeerSendPacket(ToolLinkAssignPacket(good));
    Frame();
    CBackupMgr::GetGameAssign(&own);
    EXPECT_EQ(std::memcmp(&own, good, 7), 0);
    // First and last occurrence coincide, so the text was logged once although the bad assignment
    // came twice. The check above has already shown that it is there at all.
    EXPECT_EQ(g_Log.find("out of range"), g_Log.rfind("out of range"));  // printed once
    EXPECT_EQ(NetGetErrorCode(), 0);
}

TEST_F(NetworkMgrTest, AStrangersDatagramChangesNothing) {
    StartLink(1, 0);
    Frame();
    PeerSendPacket(ToolLinkPacket(NET_PACKET_KEEP_ALIVE));
    Frame();
    EXPECT_EQ(Mgr()->m_LastSequence, 0);
    const int stranger = PlatformLinkSocket(SOCK_DGRAM);
    sockaddr_in address;
    // Port 0 lets the system choose one, so the stranger shares the peer's loopback address but
    // not its port.
    PlatformLinkMakeAddress(&address, "127.0.0.1", 0);
    ASSERT_EQ(PlatformLinkBind(stranger, &address), 0);
    // From the peer, 77 after 0 would be a lost packet and three bytes an invalid size. From a
    // stranger, neither may move the sequence or raise an error.
    PeerSend(ToolLinkDatagram(77, ToolLinkPacket(NET_PACKET_KEEP_ALIVE)), stranger);
    PeerSend(LinkBytes{1, 2, 3}, stranger);
    Frame();
    PlatformLinkClose(stranger);
    EXPECT_EQ(Mgr()->m_LastSequence, 0);
    EXPECT_EQ(NetGetErrorCode(), 0);
    EXPECT_EQ(State(), NET_STATE_WAIT_CHECK);
}

TEST_F(NetworkMgrTest, LockStepTakesTheRecordsOfTheFrameBeforeAtTheSlowerStep) {
    StartLink(1, 0);
    Frame();
    ASSERT_TRUE(Negotiate());
    ASSERT_TRUE(EnterSynchOn());
    EXPECT_EQ(NetGetFrame(), 1);
    // Steps of the peer's records; this cabinet measures 1.0. Each frame
    // takes the record filed one frame earlier and runs at the slower step.
    const float steps[] = {1.5f, 1.0f, 0.5f, 2.0f, 1.0f};
    int16_t previousX = 101;  // the record of frame 1
    float previousStep = 1.0f;
    for (float step : steps) {
        SCOPED_TRACE(step);
        const int32_t frame = NetGetFrame();
        SNetInput peer{};
        peer.x = static_cast<int16_t>(100 + frame + 1);
        peer.frameStep = step;
        // Both packets must be waiting before Frame(true), which blocks at the end of the frame
        // until the peer's data for the next frame is there. The test runs in one thread and could
        // not send them later.
        PeerSendPacket(ToolLinkInputPacket(frame + 1, peer));
        PeerSendPacket(ToolLinkIntPacket(NET_PACKET_FRAME, frame + 1));
        Frame(true);
        EXPECT_EQ(NetGetFrame(), frame + 1);
        SNetInput taken;
        CNetLinkData::ReadInput(&taken, 1);
        EXPECT_EQ(taken.x, previousX);
        // The larger step wins. The peer's 1.5 takes effect one pass later as 1.5, while its 0.5
        // is raised to this cabinet's 1.0.
        EXPECT_FLOAT_EQ(AppGetFrameDelta(), previousStep >= 1.0f ? previousStep : 1.0f);
        const auto sent = PeerReceive();
        EXPECT_EQ(Count(sent, NET_PACKET_INPUT), 1);
        EXPECT_EQ(Count(sent, NET_PACKET_EXTRA), 1);  // the master's block
        EXPECT_EQ(Count(sent, NET_PACKET_FRAME), 1);
        previousX = peer.x;
        previousStep = step;
    }
    EXPECT_EQ(NetGetErrorCode(), 0);
    EXPECT_EQ(State(), NET_STATE_SYNCH_ON);
}

TEST_F(NetworkMgrTest, PeerLeavingDuringTheWaitEndsLockStepWithoutError) {
    StartLink(1, 0);
    Frame();
    ASSERT_TRUE(Negotiate());
    ASSERT_TRUE(EnterSynchOn());
    // Sent in place of the input and frame packets, this is what releases the wait. The manager
    // answers with one packet of the same type and falls back to NonSynchOn.
    PeerSendSimple(NET_PACKET_LEFT_SYNCH);
    Frame(true);
    EXPECT_EQ(State(), NET_STATE_NON_SYNCH_ON);
    EXPECT_EQ(NetGetErrorCode(), 0);
    EXPECT_EQ(Count(PeerReceive(), NET_PACKET_LEFT_SYNCH), 1);
}

TEST_F(NetworkMgrTest, SilentPeerEndsTheWaitAfterAMillionTriesWithSynchTimeout) {
    StartLink(1, 0);
    Frame();
    ASSERT_TRUE(Negotiate());
    ASSERT_TRUE(EnterSynchOn());
    // The wait gives up after a count of reads. Given away between reads, a
    // processor crowded with busy processes makes that count take many
    // minutes; read on, it takes seconds.
    PlatformLinkSetYield([] {});
    const auto start = std::chrono::steady_clock::now();
    Frame(true);
    // The time is only printed, since it depends on the machine; the wait is bounded by its count
    // of reads.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The yield hook is not part of the fixture, so it would stay in force for later tests if it
    // were not put back.
    PlatformLinkSetYield(nullptr);
    std::printf("end-of-frame wait gave up after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    EXPECT_EQ(NetGetErrorCode(), NET_ERROR_SYNCH_TIMEOUT);
    EXPECT_EQ(NetGetErrorLine(), 1248);
    EXPECT_EQ(State(), NET_STATE_OFF);
    // As with the connection timeout, Error comes ten frames after the drop to Off.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(State(), NET_STATE_ERROR);
}

}  // namespace
