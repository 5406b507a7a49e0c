#pragma once

// One cabinet's link in the test process (settings loaded without a board,
// link data block, link manager on UDP over loopback, a root scene manager
// whose scenes are empty) and a fake other cabinet: a UDP socket on
// 127.0.0.1 that sends datagrams made by the packet writer and reads what
// the manager sends.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/root_scene.h"
#include "platform/link_net.h"
#include "tests/support/frame_stepper.h"
#include "tools/link_packet_writer.h"

namespace linktest {

inline std::string g_Log;
inline void Capture(const char* text) { g_Log += text; }

struct Received {
    int32_t sequence;
    int32_t type;
    LinkBytes packet;
};

inline ApTask* NoScene(ApTask*) { return nullptr; }
inline const RootSceneEntry kEmptyScenes[ROOT_SCENE_COUNT] = {
    {NoScene, 0, 1}, {NoScene, 0, 2}, {NoScene, 0, 3},  {NoScene, 0, 4},
    {NoScene, 0, 5}, {NoScene, 0, 4}, {NoScene, 0, -1}, {NoScene, 0, -1},
};

class LinkFixture : public testing::Test {
protected:
    void SetUp() override {
        g_Log.clear();
        m_Level = KoDebugGetLevel();
        m_Output = KoDebugGetOutput();
        KoDebugSetLevel(3);
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        m_Callback = KoDebugSetCallback(Capture);
        AppSetSystemUsed(0);
        AppInitScreen(0, nullptr, 7, 1280);
        AppCreateFrameTimer();
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        m_System = new CGameTaskSystem;
        m_Stepper.AddSystem(m_System);
        m_Root = GameTaskCreate<CRootScene>(m_System, kEmptyScenes);
        m_Root->SetScene(ROOT_SCENE_NETWORK_CHECK);

        m_Peer = PlatformLinkSocket(SOCK_DGRAM);
        ASSERT_GE(m_Peer, 0);
        sockaddr_in address;
        PlatformLinkMakeAddress(&address, "127.0.0.1", 0);
        ASSERT_EQ(PlatformLinkBind(m_Peer, &address), 0);
        PlatformLinkSetNonBlocking(m_Peer);
    }

    void TearDown() override {
        CPrivateNetworkMgr::Destroy();
        CNetLinkData::Destroy();
        if (m_Peer >= 0) PlatformLinkClose(m_Peer);
        delete m_System;
        AppDestroyTaskSystems();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        KoDebugSetCallback(m_Callback);
        KoDebugSetOutput(m_Output);
        KoDebugSetLevel(m_Level);
    }

    // The cabinet's settings and link, talking to the fake peer.
    void StartLink(int communication, int cabinetId, PlatformLinkSettings link = {}) {
        BackupSettings* settings = CBackupMgr::GetSettings();
        settings->communication = static_cast<uint8_t>(communication);
        settings->cabinetId = static_cast<uint8_t>(cabinetId);
        link.ownPort = 0;
        link.ownAddress = "127.0.0.1";
        link.peerAddress = "127.0.0.1";
        link.peerPort = PlatformLinkLocalPort(m_Peer);
        NetSetLinkSettings(link);
        CNetLinkData::Create();
        CPrivateNetworkMgr::Create(NET_TRANSPORT_UDP);
    }

    CPrivateNetworkMgr* Mgr() { return CPrivateNetworkMgr::Get(); }
    int32_t State() { return Mgr()->StateId(); }

    // One frame of the game's link work (the wait only when asked for).
    void Frame(bool wait = false) {
        CNetLinkData::TakeInputs();
        NetUpdate();
        CNetLinkData::SendInputs();
        m_Stepper.Step();
        NetSendFrame();
        if (wait) NetWaitSynch();
    }

    void PeerSend(const LinkBytes& datagram, int socket = -1) {
        sockaddr_in to;
        PlatformLinkMakeAddress(&to, "127.0.0.1", PlatformLinkLocalPort(Mgr()->DataSocket()));
        ASSERT_EQ(PlatformLinkSendTo(socket >= 0 ? socket : m_Peer, datagram.data(), datagram.size(), &to),
                  static_cast<long>(datagram.size()));
    }
    void PeerSendPacket(const LinkBytes& packet) { PeerSend(m_Sequence.Next(packet)); }
    void PeerSendSimple(int32_t type) { PeerSendPacket(ToolLinkPacket(type)); }

    // Everything the manager has sent since the last call.
    std::vector<Received> PeerReceive() {
        std::vector<Received> out;
        uint8_t buffer[2048];
        for (;;) {
            sockaddr_in from;
            const long n = PlatformLinkRecvFrom(m_Peer, buffer, sizeof buffer, &from);
            if (n < 12) break;
            out.push_back({NetLoad32(buffer), NetLoad32(buffer + 8), LinkBytes(buffer + 8, buffer + n)});
        }
        return out;
    }
    static int Count(const std::vector<Received>& packets, int32_t type) {
        int n = 0;
        for (const Received& r : packets) n += r.type == type;
        return n;
    }

    // Plays the other cabinet through Check and WaitGameAssign until this
    // cabinet is linked (NonSynchOn). Returns false when it does not get there.
    bool Negotiate(int maxFrames = 400) {
        NetRequestCheck();
        GameAssign own;
        CBackupMgr::GetGameAssign(&own);
        for (int frame = 0; frame < maxFrames; ++frame) {
            Frame();
            for (const Received& r : PeerReceive()) {
                if (r.type == NET_PACKET_MODE) PeerSendPacket(ToolLinkIntPacket(NET_PACKET_MODE_REPLY, 1));
                if (r.type == NET_PACKET_PING) PeerSendPacket(ToolLinkPongPacket(NetLoad32(r.packet.data() + 4), 1));
                if (r.type == NET_PACKET_ASSIGN_REQUEST) {
                    PeerSendPacket(ToolLinkAssignPacket(reinterpret_cast<const uint8_t*>(&own)));
                }
            }
            if (State() == NET_STATE_NON_SYNCH_ON) return true;
        }
        return false;
    }

    // From NonSynchOn into SynchOn (the peer answers SynchWait at once).
    bool EnterSynchOn() {
        const uint8_t on = 1;
        CNetLinkData::WriteShared(&on, 6, 1, 0);
        NetRequestSynchWait();
        // The peer switches in the same frame: its record and number for frame 1.
        PeerSendSimple(NET_PACKET_IN_SYNCH_WAIT);
        SNetInput first{};
        first.x = 101;
        first.frameStep = 1.0f;
        PeerSendPacket(ToolLinkInputPacket(1, first));
        PeerSendPacket(ToolLinkIntPacket(NET_PACKET_FRAME, 1));
        Frame(true);
        PeerReceive();
        return State() == NET_STATE_SYNCH_ON;
    }

    int m_Peer = -1;
    ToolLinkSequence m_Sequence;
    CGameTaskSystem* m_System = nullptr;
    CRootScene* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    int32_t m_Level = 0;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};

}  // namespace linktest
