// The count and common messages: the count message's second scene and
// sound by kind, kind 7 when both sides are one win short, the first
// animation alone for other kinds, the finish after the last frame, and
// the draw gate (the HUD's enable flag, not its hidden flag).
#include <gtest/gtest.h>

#include "game/hud/hud_flow_msg.h"
#include "game/state/game_state.h"
#include "tests/game/hud/hud2_fixture.h"

namespace {

using HudFlowMsgTest = Hud2Test;

TEST_F(HudFlowMsgTest, CountMessageSceneAndSoundByKind) {
    struct Case {
        int32_t kind;
        int32_t secondEntry;  // -1: none
        uint32_t sound;       // 0: none
        int32_t drawn;        // bit 0 first, bit 1 second
    };
    const Case cases[] = {
        {1, 0, 0x800027a8u, 3}, {2, 3, 0x800027a9u, 3}, {3, 5, 0x800027aau, 3},  {4, 6, 0x800027dbu, 3},
        {5, 7, 0x800027dcu, 3}, {6, 8, 0x800027ddu, 3}, {7, 20, 0x800027abu, 2}, {0, -1, 0, 1},
        {8, -1, 0, 1},          {-3, -1, 0, 1},
    };
    // Not one below the match count on both sides: the kind stands.
    GameState::SetByte(SHARED_WINS0, 0);
    GameState::SetByte(SHARED_WINS1, GameState::GetMatchCount());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Sounds().clear();
        TCSprFlowMsg* msg = TCSprFlowMsg::Create(m_Root, c.kind);
        ASSERT_NE(msg, nullptr);
        EXPECT_TRUE(Sounds().empty());  // not at creation
        m_Stepper.Step();
        EXPECT_EQ(msg->GetKind(), c.kind);
        EXPECT_EQ(EntryOf(msg->Anim()), 10);
        EXPECT_EQ(EntryOf(msg->SecondAnim()), c.secondEntry);
        if (c.sound)
            EXPECT_EQ(SoundsOf(HUD_SOUND_SE), std::vector<uint32_t>{c.sound});
        else
            EXPECT_TRUE(Sounds().empty());
        EXPECT_EQ(msg->GetLastDrawn(), c.drawn);
        m_Stepper.Step(3);
        EXPECT_EQ(Sounds().size(), c.sound ? 1u : 0u);  // only on the build frame
        EXPECT_FALSE(IsFinished(msg));
        msg->Kill();
        m_Stepper.Step();
    }
}

// Kind 7 by the shared record: bytes 16 and 17 both one below the match
// count (a challenge round counts one match).
TEST_F(HudFlowMsgTest, LastBoutOfTheMatchIsKind7) {
    struct Case {
        const char* what;
        int32_t playKind;
        int32_t belowWins0, belowWins1;  // match count minus the byte
        bool kind7;
    };
    const Case cases[] = {
        {"both one short", 0, 1, 1, true},
        {"challenge round, no wins", 2, 1, 1, true},
        {"only side 0 one short", 0, 1, 2, false},
        {"only side 1 one short", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState::SetByte(SHARED_PLAY_KIND, c.playKind);
        const int32_t matches = GameState::GetMatchCount();
        GameState::SetByte(SHARED_WINS0, matches - c.belowWins0);
        GameState::SetByte(SHARED_WINS1, matches - c.belowWins1);
        Sounds().clear();
        TCSprFlowMsg* msg = TCSprFlowMsg::Create(m_Root, 2);
        m_Stepper.Step();
        EXPECT_EQ(msg->GetKind(), c.kind7 ? 7 : 2);
        EXPECT_EQ(SoundsOf(HUD_SOUND_SE), std::vector<uint32_t>{c.kind7 ? 0x800027abu : 0x800027a9u});
        EXPECT_EQ(msg->GetLastDrawn(), c.kind7 ? 2 : 3);
        msg->Kill();
        m_Stepper.Step();
    }
}

// The message plays to the end of its (longer) animation, then hides and
// marks itself finished; a kind without a second scene plays its first
// animation through.
TEST_F(HudFlowMsgTest, FinishesAfterTheLastFrame) {
    for (int32_t kind : {1, 0}) {
        SCOPED_TRACE(kind);
        TCSprFlowMsg* msg = TCSprFlowMsg::Create(m_Root, kind);
        m_Stepper.Step();  // built
        const int32_t first = msg->Anim().GetLastFrame();
        // Kind 1's second scene (entry 0) is shorter: it ends first.
        const int32_t last = kind == 1 ? msg->SecondAnim().GetLastFrame() : first;
        m_Stepper.Step(last);
        EXPECT_FALSE(IsFinished(msg));
        EXPECT_EQ(msg->IsVisible(), 1);
        m_Stepper.Step();
        EXPECT_TRUE(IsFinished(msg));
        EXPECT_EQ(msg->IsVisible(), 0);
        EXPECT_EQ(msg->GetLastDrawn(), 0);
        msg->Kill();
        m_Stepper.Step();
    }
}

// Bank 487 loaded but holding no 2D scene (a damaged or foreign file that
// still passes the archive check): with neither its first scene nor its
// kind's there is nothing to play, and the message finishes at once, as
// the common message does, so that the round start it holds goes on.
TEST_F(HudFlowMsgTest, CountMessageWithoutItsScenesFinishesAtOnce) {
    CDataBank::Release("power-on", HUD_BANK_SPR);
    CJobQue::Flush();
    ToolBankWriter bank;
    bank.Add(0, "DCNT", Bytes("no scenes"));
    WriteBank(CDataBank::GetFileName(HUD_BANK_SPR), bank);
    CDataBank::Request("power-on", HUD_BANK_SPR);
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(HUD_BANK_SPR));
    // Every kind's second scene missing too, kind 7 included.
    for (int32_t kind : {3, 7, 0}) {
        SCOPED_TRACE(kind);
        TCSprFlowMsg* msg = TCSprFlowMsg::Create(m_Root, kind);
        m_Stepper.Step();  // built: nothing
        EXPECT_FALSE(msg->IsBuilt());
        m_Stepper.Step();
        EXPECT_TRUE(IsFinished(msg));
        EXPECT_EQ(msg->IsVisible(), 0);
        EXPECT_EQ(msg->GetLastDrawn(), 0);
        msg->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudFlowMsgTest, EnableFlagGatesHiddenFlagDoesNot) {
    TCSprFlowMsg* flow = TCSprFlowMsg::Create(m_Root, 3);
    TCSprCommonMsg* common = TCSprCommonMsg::Create(m_Root, 0);
    m_Stepper.Step();
    const uint32_t flowDraws = flow->GetDrawCount();
    const uint32_t commonDraws = common->GetDrawCount();
    EXPECT_GT(flowDraws, 0u);
    EXPECT_GT(commonDraws, 0u);
    HudSetVisible(0);
    m_Stepper.Step();
    EXPECT_EQ(flow->GetDrawCount(), flowDraws + 2);
    EXPECT_EQ(common->GetDrawCount(), commonDraws + 1);
    HudSetVisible(1);
    HudSetEnabled(0);
    m_Stepper.Step();
    EXPECT_EQ(flow->GetDrawCount(), flowDraws + 2);
    EXPECT_EQ(common->GetDrawCount(), commonDraws + 1);
}

TEST_F(HudFlowMsgTest, CommonMessageByKind) {
    for (int32_t kind : {0, 1, 2, -1}) {
        SCOPED_TRACE(kind);
        TCSprCommonMsg* msg = TCSprCommonMsg::Create(m_Root, kind);
        m_Stepper.Step();
        const bool shown = kind == 0 || kind == 1;
        EXPECT_EQ(msg->IsBuilt(), shown);
        EXPECT_EQ(msg->GetDrawCount(), shown ? 1u : 0u);
        if (shown) EXPECT_EQ(msg->Anim().GetPriority(), 800);
        m_Stepper.Step();
        if (!shown) {
            // Nothing to play: finished as soon as its step 1 runs.
            EXPECT_TRUE(IsFinished(msg));
        } else {
            m_Stepper.Step(msg->Anim().GetLastFrame() - 1);
            EXPECT_FALSE(IsFinished(msg));
            m_Stepper.Step();
            EXPECT_TRUE(IsFinished(msg));
            EXPECT_EQ(msg->IsVisible(), 0);
        }
        EXPECT_TRUE(Sounds().empty());
        msg->Kill();
        m_Stepper.Step();
    }
}

}  // namespace
