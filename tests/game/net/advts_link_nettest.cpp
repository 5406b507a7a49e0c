// Two linked attract loops keep in step through packet 21: the controller
// sends its record every frame, waits in its link state for the other
// cabinet's 3 or 4 (about a second at most), and cabinet 1 takes cabinet 0's
// counters so that both show the same demo movie and ranking start.
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/render/fade_mgr.h"
#include "game/screens/advts_ctrl.h"
#include "graphics/xg_handle.h"
#include "tests/game/net/link_fixture.h"
#include "tools/bank_writer.h"
#include "tools/sample_attract_banks.h"

namespace {

LinkBytes AttractRecord(int32_t inAttract, int32_t state, int32_t ranking, int32_t demo) {
    LinkBytes payload(16);
    const int32_t words[4] = {inAttract, state, ranking, demo};
    for (int i = 0; i < 4; ++i) NetStore32(payload.data() + 4 * i, words[i]);
    return ToolLinkPacket(NET_PACKET_ATTRACT_STATE, payload);
}

void IgnoreSound(AdvtsSoundKind, uint32_t) {}

class AdvtsLinkTest : public linktest::LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        m_OldHook = AdvtsSetSoundHook(IgnoreSound);
        CFadeMgr::Create();
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnObjects = true;
        }
        CJobQue::Create();
        CDataBank::Create();
        for (int32_t id : {90, 201}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleAttractBank(id, &bank, false));
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(bank.Build(&bytes));
            ASSERT_EQ(CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()), 1);
        }
        TAdvtsCtrl::SetCounters(0, 0);
    }
    void TearDown() override {
        if (m_Ctrl) m_Ctrl->Kill();
        m_Stepper.Step();
        for (int32_t id : {90, 201}) {
            while (CDataBank::GetRefCount(id) > 0) CDataBank::Release("attract link test", id);
        }
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        if (m_OwnObjects) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        CFadeMgr::Destroy();
        AdvtsSetSoundHook(m_OldHook);
        TAdvtsCtrl::SetCounters(0, 0);
        LinkFixture::TearDown();
    }

    // Linked in NonSynchOn with the given stored cabinet id, the controller
    // made (it counts its rotation on; the counters are set after that).
    void StartLinkedAttract(int cabinetId, int32_t ranking = 0, int32_t demo = 0) {
        StartLink(1, cabinetId);
        Frame();
        ASSERT_TRUE(Negotiate());
        m_Ctrl = GameTaskCreate<TAdvtsCtrl>(m_Root, ADVTS_START_LOGO);
        ASSERT_NE(m_Ctrl, nullptr);
        TAdvtsCtrl::SetCounters(ranking, demo);
        PeerReceive();
    }

    // One frame of the attract; the fake cabinet answers pings and keeps
    // the type-21 records the controller sent.
    void AttractFrame() {
        Frame();
        CJobQue::Clear();
        CFadeMgr::Reset();
        for (const linktest::Received& r : PeerReceive()) {
            if (r.type == NET_PACKET_PING) PeerSendPacket(ToolLinkPongPacket(NetLoad32(r.packet.data() + 4), 1));
            if (r.type == NET_PACKET_ATTRACT_STATE) m_Sent.push_back(r.packet);
        }
    }
    // Frames until the controller reaches `state`; false after maxFrames.
    bool RunTo(int32_t state, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (m_Ctrl->GetState() == state) return true;
            AttractFrame();
        }
        return m_Ctrl->GetState() == state;
    }

    TAdvtsCtrl* m_Ctrl = nullptr;
    std::vector<LinkBytes> m_Sent;

private:
    AdvtsSoundHook m_OldHook = nullptr;
    bool m_OwnObjects = false;
};

TEST_F(AdvtsLinkTest, EveryFrameSendsOneRecordOfStateAndCounters) {
    StartLinkedAttract(0, 2, 1);
    ASSERT_TRUE(RunTo(ADVTS_STATE_LINK_SYNC, 10));
    m_Sent.clear();
    for (int i = 0; i < 5; ++i) AttractFrame();
    ASSERT_EQ(m_Sent.size(), 5u);
    for (const LinkBytes& packet : m_Sent) {
        ASSERT_EQ(packet.size(), 20u);
        EXPECT_EQ(NetLoad32(packet.data() + 4), 1);
        EXPECT_EQ(NetLoad32(packet.data() + 8), ADVTS_STATE_LINK_SYNC);
        EXPECT_EQ(NetLoad32(packet.data() + 12), 2);
        EXPECT_EQ(NetLoad32(packet.data() + 16), 1);
    }
}

// The wait ends at the other cabinet's link state or logo; any other state
// of the other leaves it to its time limit of about 60 frames.
TEST_F(AdvtsLinkTest, TheLinkStateWaitsForTheOthersThreeOrFourAtMostSixtyFrames) {
    struct Case {
        const char* name;
        int32_t inAttract, otherState;
        bool endsAtOnce;
    };
    const Case cases[] = {
        {"other in its link state", 1, ADVTS_STATE_LINK_SYNC, true},
        {"other on its logo", 1, ADVTS_STATE_LOGO, true},
        {"other on its title", 1, ADVTS_STATE_TITLE, false},
        {"other still loading", 1, ADVTS_STATE_LOAD, false},
        {"other out of the attract", 0, ADVTS_STATE_LINK_SYNC, false},
        {"nothing from the other", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartLinkedAttract(0);
        ASSERT_TRUE(RunTo(ADVTS_STATE_LINK_SYNC, 10));
        if (c.inAttract >= 0) PeerSendPacket(AttractRecord(c.inAttract, c.otherState, 0, 0));
        AttractFrame();
        if (c.endsAtOnce) {
            EXPECT_EQ(m_Ctrl->GetState(), ADVTS_STATE_LOGO);
        } else {
            int frames = 1;
            while (m_Ctrl->GetState() == ADVTS_STATE_LINK_SYNC && frames < 120) {
                AttractFrame();
                ++frames;
            }
            EXPECT_EQ(m_Ctrl->GetState(), ADVTS_STATE_LOGO);
            EXPECT_GE(frames, 58);
            EXPECT_LE(frames, 63);
        }
        m_Ctrl->Kill();
        m_Ctrl = nullptr;
        m_Stepper.Step();
        CPrivateNetworkMgr::Destroy();
        CNetLinkData::Destroy();
        m_Sequence = ToolLinkSequence();
    }
}

// Cabinet 1 takes the counters of cabinet 0 from its record and sends them
// back; cabinet 0 keeps its own.
TEST_F(AdvtsLinkTest, CabinetOneFollowsCabinetZerosDemoMovieAndRankingStart) {
    struct Case {
        int cabinetId;
        int32_t ranking, demo;
    };
    for (const Case& c : {Case{1, 3, 2}, Case{0, 0, 1}}) {
        SCOPED_TRACE(c.cabinetId);
        StartLinkedAttract(c.cabinetId, 0, 1);
        ASSERT_TRUE(RunTo(ADVTS_STATE_LINK_SYNC, 10));
        PeerSendPacket(AttractRecord(1, ADVTS_STATE_LOGO, 3, 2));
        AttractFrame();
        EXPECT_EQ(TAdvtsCtrl::GetOtherRecord()[1], ADVTS_STATE_LOGO);
        EXPECT_EQ(TAdvtsCtrl::GetRankingCounter(), c.ranking);
        EXPECT_EQ(TAdvtsCtrl::GetDemoCounter(), c.demo);
        m_Sent.clear();
        AttractFrame();
        ASSERT_FALSE(m_Sent.empty());
        EXPECT_EQ(NetLoad32(m_Sent.back().data() + 12), c.ranking);
        EXPECT_EQ(NetLoad32(m_Sent.back().data() + 16), c.demo);
        m_Ctrl->Kill();
        m_Ctrl = nullptr;
        m_Stepper.Step();
        CPrivateNetworkMgr::Destroy();
        CNetLinkData::Destroy();
        m_Sequence = ToolLinkSequence();
    }
}

}  // namespace
