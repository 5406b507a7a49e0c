// The link screens against a fake other cabinet on loopback: the network
// check's texts, countdown, results and restart; the error screen that an
// untaken link error brings; the sorry screen's handshake and countdown.
// No banks are loaded here: the printer keeps the texts it formats, and the
// sorry screen goes on without its art.
#include <cstring>
#include <string>
#include <vector>

#include "game/game_task.h"
#include "game/sprite/debug_print.h"
#include "game/net/net_check.h"
#include "tests/game/net/link_fixture.h"

namespace {

using linktest::g_Log;
using linktest::LinkFixture;

// Steps the network check, the error screen and the sorry screen frame by frame and compares their
// states, printed lines and requested scenes. A test calls Start, creates its screen, then
// alternates Step, which runs one frame and returns its lines, with Answer, which reads what this
// cabinet sent and replies as the other one. Replies therefore take effect in the next Step at the
// earliest. Leaving Answer out makes the other cabinet silent, which is how the timeouts are
// reached. The frame counts are exact, so an extra Frame or Step in a helper shifts them.
ApTask* PlainScene(ApTask* parent) { return GameTaskCreate<CGameTask>(parent); }
ApTask* NoScene(ApTask*) { return nullptr; }
// Only rows 1 and 7 create a task. Row 1 gives a plain task where the check would run: the check
// would take a link error itself, while the plain task leaves it to bring up the error screen in
// row 7.
const RootSceneEntry kScreens[ROOT_SCENE_COUNT] = {
    {NoScene, 0, 1}, {PlainScene, 0, 2}, {NoScene, 0, 3},  {NoScene, 0, 4},
    {NoScene, 0, 5}, {NoScene, 0, 4},    {NoScene, 0, -1}, {CNetErrorMode::Create, 0, -1},
};

// Blank lines are printed as spaces and not skipped, so they count as lines and keep the later
// ones at fixed indexes.
const char* const kBlank = "                                         ";

class NetScreenTest : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        DebugPrintCreate();
    }
    void TearDown() override {
        // The printer goes before the link fixture, the reverse of SetUp.
        DebugPrintDestroy();
        LinkFixture::TearDown();
    }

    // The link started and through Ready.
    void Start(int communication, int cabinetId = 0) {
        StartLink(communication, cabinetId);
        // This frame runs before the test creates its screen, so it is not part of the screen's
        // own frame counts.
        Frame();
    }
    // One frame; the texts the screens printed in it.
    std::vector<std::string> Step() {
        // Clearing first leaves only this frame's lines in the printer. They stay there until the
        // next Step, so a test can still ask DebugPrintGetLine for the position of a line it has
        // just received.
        DebugPrintClearLines();
        Frame();
        std::vector<std::string> lines;
        for (int32_t i = 0; i < DebugPrintLineCount(); ++i) lines.push_back(DebugPrintGetLine(i)->text);
        return lines;
    }
    // The other cabinet's side of the check: mode replies (its own screen
    // code), pongs, its assignment when asked and keep-alives.
    void Answer(bool assign, int32_t modeCode = 1) {
        // The reply to an assignment request is this cabinet's own assignment, so the two sides
        // agree. With assign false the request stays unanswered and the check keeps waiting for
        // it.
        GameAssign own;
        CBackupMgr::GetGameAssign(&own);
        for (const linktest::Received& r : PeerReceive()) {
            // Code 1 is accepted as the same screen layout; the layout test passes 2 to be
            // refused.
            if (r.type == NET_PACKET_MODE) PeerSendPacket(ToolLinkIntPacket(NET_PACKET_MODE_REPLY, modeCode));
            // The pong carries back the 32-bit value found at offset 4 of the ping.
            if (r.type == NET_PACKET_PING) PeerSendPacket(ToolLinkPongPacket(NetLoad32(r.packet.data() + 4), 1));
            if (r.type == NET_PACKET_ASSIGN_REQUEST && assign) {
                PeerSendPacket(ToolLinkAssignPacket(reinterpret_cast<const uint8_t*>(&own)));
            }
            if (r.type == NET_PACKET_SORRY_READY) ++m_SorryReadySeen;
            if (r.type == NET_PACKET_CREDIT_CHECK) ++m_CreditSeen;
        }
        // Counts calls of Answer, not packets: keep-alives go out on calls 30, 60, 90 and so on.
        if (++m_AnswerFrames % 30 == 0) PeerSendSimple(NET_PACKET_KEEP_ALIVE);
    }
    // Compares whole lines, so the text looked for must include its trailing spaces.
    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines) {
            if (l == text) return true;
        }
        return false;
    }
    // The screen texts are 41 characters as formats: the fixed ones print
    // 41, a line with a number 18 spaces after it, the error lines 33 after
    // the number and 39 after the name.
    static std::string Padded(const std::string& text) { return text + std::string(41 - text.size(), ' '); }
    // The padding is fixed, so the length follows the number: "NETWORK CHECK    -   10" has 23
    // characters and gives 41, while a single digit gives 40.
    static std::string Numbered(const std::string& text) { return text + std::string(18, ' '); }
    static std::string ErrorLine(const std::string& text) { return text + std::string(33, ' '); }
    static std::string NameLine(const std::string& text) { return text + std::string(39, ' '); }

    int m_AnswerFrames = 0;
    int m_SorryReadySeen = 0;
    int m_CreditSeen = 0;
};

// ---------------------------------------------------------------- check

TEST_F(NetScreenTest, StandAloneCheckPassesEndWithoutDrawingAndLeavesAfterTwelveFrames) {
    Start(0);
    auto* check = static_cast<CNetNegotiation*>(CNetNegotiation::Create(m_Root));
    ASSERT_NE(check, nullptr);
    // Frames 1 to 11 print nothing and request nothing; the Step after the loop is the twelfth and
    // asks for the warning scene.
    for (int frame = 1; frame <= 11; ++frame) {
        EXPECT_TRUE(Step().empty()) << frame;
        EXPECT_FALSE(m_Root->IsChangeRequested()) << frame;
    }
    EXPECT_STREQ(check->GetStateName(), "CNetNegotiation::End");
    Step();
    EXPECT_TRUE(m_Root->IsChangeRequested());
    EXPECT_EQ(m_Root->GetRequestedScene(), ROOT_SCENE_WARNING);
}

TEST_F(NetScreenTest, CheckTextsCountdownAndBlinkingDash) {
    Start(1, 1);
    auto* check = static_cast<CNetNegotiation*>(CNetNegotiation::Create(m_Root));
    EXPECT_EQ(check->GetTextX(), 400);
    EXPECT_EQ(check->GetTextY(), 200);
    std::vector<std::string> lines = Step();
    // Cabinet block, countdown, 11 blank lines, the status line.
    ASSERT_EQ(lines.size(), 18u);
    // The link was started with cabinet id 1, and the screen shows the id plus one.
    EXPECT_EQ(lines[0], Numbered("CABINET ID       -   2"));
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(lines[i], kBlank);
    EXPECT_EQ(lines[5], Numbered("NETWORK CHECK    -   10"));
    for (int i = 6; i <= 16; ++i) EXPECT_EQ(lines[i], kBlank);
    EXPECT_EQ(lines[5].size(), 41u);
    // Only the start of the status line is compared, as the rest of it is not pinned here.
    EXPECT_EQ(lines[17].substr(0, 6), "0 SEND");
    EXPECT_EQ(DebugPrintGetLine(17)->x, 310);
    EXPECT_EQ(DebugPrintGetLine(17)->y, 720);
    EXPECT_EQ(DebugPrintGetLine(5)->y, 200 + 5 * 25);

    // From 599 down: seconds = countdown / 60, the dash while countdown / 10
    // is even.
    struct Row {
        int frame;
        const char* line;
    };
    // In frame n the countdown is 601 - n. Frame 1 shows 600, which is 10 seconds with a dash
    // because 60 is even; frame 62 shows 539, which is 8 seconds without one because 53 is odd.
    const Row rows[] = {
        {2, "NETWORK CHECK        9"},   // 599
        {11, "NETWORK CHECK        9"},  // 590: 59, odd
        {12, "NETWORK CHECK    -   9"},  // 589: 58
        {21, "NETWORK CHECK    -   9"},  // 580
        {22, "NETWORK CHECK        9"},  // 579
        {62, "NETWORK CHECK        8"},  // 539
    };
    int frame = 1;
    for (const Row& row : rows) {
        // Answer is not called here, so the countdown runs on without a reply to change the state.
        while (frame < row.frame) {
            lines = Step();
            ++frame;
        }
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[5], Numbered(row.line)) << row.frame;
    }
}

TEST_F(NetScreenTest, LinkedCheckShowsOkFor181FramesThenTheNextScene) {
    Start(1, 0);
    auto* check = static_cast<CNetNegotiation*>(CNetNegotiation::Create(m_Root));
    int frames = 0;
    // Linking takes as many frames as the exchange needs, so this loop has only an upper bound.
    // The exact count of 181 starts after it.
    while (!NetIsLinked() && frames < 400) {
        Step();
        Answer(true);
        ++frames;
    }
    ASSERT_TRUE(NetIsLinked());
    int ok = 0;
    for (int i = 0; i < 400 && !m_Root->IsChangeRequested(); ++i) {
        const auto lines = Step();
        // This also runs after the Step that requests the next scene, since the loop condition is
        // tested later. The credit check sent in that last frame is read here and counted.
        Answer(true);
        if (Has(lines, "NETWORK CHECK    -   OK                  ")) ++ok;
    }
    EXPECT_EQ(ok, 181);
    EXPECT_STREQ(check->GetStateName(), "CNetNegotiation::End");
    EXPECT_EQ(m_Root->GetRequestedScene(), ROOT_SCENE_WARNING);
    // The credit check goes to the other cabinet as the check leaves.
    EXPECT_EQ(m_CreditSeen, 1);
}

TEST_F(NetScreenTest, WaitGameAssignWithoutAgreementIsOkWhenTheCountdownEnds) {
    Start(1, 0);
    auto* check = static_cast<CNetNegotiation*>(CNetNegotiation::Create(m_Root));
    int frame = 0;
    int waitLines = 0;
    // The test on frame 0 makes the loop run at least once, whatever state name the new screen
    // reports before its first frame.
    while (std::strcmp(check->GetStateName(), "CNetNegotiation::Check") == 0 || frame == 0) {
        const auto lines = Step();
        Answer(false);
        ++frame;
        // The waiting text is looked for in the last line printed, and only its beginning is
        // compared.
        if (!lines.empty() && lines.back().rfind("GAME ASSIGN WAIT", 0) == 0) ++waitLines;
        ASSERT_LT(frame, 700);
    }
    EXPECT_STREQ(check->GetStateName(), "CNetNegotiation::ResultOK");
    EXPECT_EQ(frame, 601);  // asked for in frame 600, installed in the next
    EXPECT_GT(waitLines, 100);
    // The check ends as OK with the assignment still open: the link remembers that it is waiting,
    // and no error is reported.
    EXPECT_TRUE(NetIsWaitGameAssign());
    EXPECT_EQ(NetGetErrorCode(), NET_ERROR_NONE);
}

TEST_F(NetScreenTest, SilentPeerGivesCheckTimeoutAndNgUntilThePeerRestartsTheCheck) {
    Start(1, 0);
    auto* check = static_cast<CNetNegotiation*>(CNetNegotiation::Create(m_Root));
    // Six hundred frames without a reply bring the countdown from 600 to 0. The error is reported
    // in the last of them, and the NG state shows in the Step that follows.
    for (int frame = 0; frame < 600; ++frame) Step();
    EXPECT_EQ(NetGetErrorCode(), NET_ERROR_CHECK_TIMEOUT);
    EXPECT_STREQ(NetGetErrorFile(), "game/netcheck");
    EXPECT_EQ(NetGetErrorLine(), 229);
    EXPECT_EQ(check->GetCountdown(), 0);
    auto lines = Step();
    EXPECT_STREQ(check->GetStateName(), "CNetNegotiation::ResultNG");
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[5], Padded("NETWORK CHECK    -   NG"));
    EXPECT_EQ(lines[9], ErrorLine("ERROR 6381"));
    EXPECT_EQ(lines[10], NameLine("CHECK_TIMEOUT"));
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 11, 17}) EXPECT_EQ(lines[i].size(), 41u) << i;
    // The screen takes the error, so the link never reaches Error; NG stays.
    for (int frame = 0; frame < 30; ++frame) Step();
    EXPECT_NE(State(), NET_STATE_ERROR);
    EXPECT_STREQ(check->GetStateName(), "CNetNegotiation::ResultNG");
    // The other cabinet starts its check: this one checks again.
    PeerSendPacket(ToolLinkIntPacket(NET_PACKET_MODE, 1));
    // The first Step takes in the packet; by the second the check is running again with a full
    // countdown, so the line shows 10.
    Step();
    lines = Step();
    EXPECT_STREQ(check->GetStateName(), "CNetNegotiation::Check");
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[5], Numbered("NETWORK CHECK    -   10"));
}

TEST_F(NetScreenTest, OtherScreenLayoutGivesNgWithDifferentResolution) {
    Start(1, 0);
    auto* check = static_cast<CNetNegotiation*>(CNetNegotiation::Create(m_Root));
    std::vector<std::string> lines;
    // The state is tested after each Step, so when the loop ends, lines holds the texts of the
    // first NG frame. The limit of 20 frames shows that a refused layout does not wait for the
    // countdown.
    for (int frame = 0; frame < 20 && std::strcmp(check->GetStateName(), "CNetNegotiation::ResultNG") != 0; ++frame) {
        lines = Step();
        Answer(true, 2);  // a 4:3 cabinet
    }
    ASSERT_STREQ(check->GetStateName(), "CNetNegotiation::ResultNG");
    EXPECT_EQ(NetGetErrorCode(), NET_ERROR_DIFFERENT_RESOLUTION);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[9], ErrorLine("ERROR 6383"));
    EXPECT_EQ(lines[10], NameLine("DIFFERENT_RESOLUTION"));
}

// ---------------------------------------------------------------- error screen

TEST_F(NetScreenTest, UntakenLinkErrorBringsTheErrorScreen) {
    m_Root->SetTable(kScreens, ROOT_SCENE_NETWORK_CHECK);
    // Requested before Start, so that the plain scene is already running when the error is
    // reported.
    m_Root->RequestScene(ROOT_SCENE_NETWORK_CHECK);
    Start(1, 0);
    ASSERT_TRUE(Negotiate());
    ASSERT_NE(m_Root->GetSceneTask(), nullptr);
    NetReportError(NET_ERROR_PACKETLOST, "test", 1);
    int frames = 0;
    // The error stays pending for a while so that a screen can take it. Nothing does here, and the
    // link goes to its error state in the tenth frame.
    while (State() != NET_STATE_ERROR && frames < 20) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    // The request comes before the tasks run: the running scene goes in this
    // frame, the error screen comes in the next and runs its first Main there.
    EXPECT_TRUE(m_Root->IsChangeRequested());
    EXPECT_EQ(m_Root->GetSceneTask(), nullptr);
    Frame();
    auto* screen = dynamic_cast<CNetErrorMode*>(m_Root->GetSceneTask());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(CNetErrorMode::GetRegistered(), screen);
    EXPECT_EQ(screen->GetCode(), NET_ERROR_PACKETLOST);
    EXPECT_STREQ(screen->GetFile(), "test");
    // The digit is the last one of the number shown, 6389 % 10 = 9.
    EXPECT_EQ(screen->GetDigit(), 9);  // 6389
    EXPECT_EQ(screen->GetPhase(), 1);
    EXPECT_NE(screen->GetStatus() & GAME_TASK_STARTED, 0u);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(m_Root->GetSceneTask(), screen);  // it never ends
}

TEST_F(NetScreenTest, EachErrorCodeShowsTheLastDigitOfItsNumber) {
    Start(1, 0);
    struct Row {
        int32_t code, number;
    };
    // Several codes share a number, and codes outside the table, such as -1 and 99, give 6380, the
    // same as code 1. Code 0, no error, gives 7000.
    const Row rows[] = {{0, 7000},  {1, 6380},  {2, 6381},  {3, 6381},  {4, 6381},  {5, 6381},  {6, 6381},
                        {7, 6382},  {8, 6382},  {9, 6380},  {10, 6382}, {11, 6380}, {12, 6380}, {13, 6389},
                        {14, 6381}, {15, 6383}, {16, 6380}, {-1, 6380}, {99, 6380}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Takes the error left by the previous row, so that each report starts with none pending.
        NetTakeErrorPending();
        NetReportError(row.code, "test", 7);
        EXPECT_EQ(NetScreenErrorNumber(row.code), row.number);
        // Without a number the screen works from the link's current error code: code 15 gives 6383
        // and the digit 3.
        auto* screen = new CNetErrorMode(m_Root);
        EXPECT_EQ(screen->GetCode(), row.code);
        EXPECT_EQ(screen->GetDigit(), row.number % 10);
        delete screen;
        EXPECT_EQ(CNetErrorMode::GetRegistered(), nullptr);
    }
    EXPECT_STREQ(NetScreenErrorName(42), "UNKNOWN");
    EXPECT_STREQ(NetScreenErrorName(15), "DIFFERENT_RESOLUTION");
    // A code that NetFatal passes on unchecked shows row 1.
    NetTakeErrorPending();
    NetFatal(77);
    auto* fatal = new CNetErrorMode(m_Root);
    EXPECT_EQ(fatal->GetDigit(), 0);
    delete fatal;
    // The number given shows its last digit; the code is the link's.
    auto* given = new CNetErrorMode(m_Root, 6389);
    EXPECT_EQ(given->GetDigit(), 9);
    EXPECT_EQ(given->GetCode(), 77);
    delete given;
}

// ---------------------------------------------------------------- sorry screen

TEST_F(NetScreenTest, SorryCaptionsByType) {
    // Indexed by type. Types 1 to 3 have captions, with 15 for type 2 and 14 for type 3, so the
    // caption can't be computed by adding to the type. Types 0 and 4 give -1.
    const int32_t expected[] = {-1, 13, 15, 14, -1};
    for (int32_t type = 0; type <= 4; ++type) EXPECT_EQ(CNetSorryTask::CaptionFor(type), expected[type]) << type;
}

TEST_F(NetScreenTest, SorryWithoutThePeersReadyFinishesAfterTheCountdown) {
    Start(1, 0);
    ASSERT_TRUE(Negotiate());
    // Drops what was logged while linking, so the searches below find only the sorry screen's
    // message.
    g_Log.clear();
    CNetSorryTask* sorry = CNetSorryTask::Create(m_Root, NET_SORRY_TYPE2);
    ASSERT_NE(sorry, nullptr);
    EXPECT_EQ(CNetSorryTask::GetRegistered(), sorry);
    EXPECT_STREQ(sorry->GetStateName(), "CNetSorryTask::Wait");
    // Bank 313 cannot load here: one message, then on without art.
    Step();
    Answer(true);
    EXPECT_NE(g_Log.find("bank 313"), std::string::npos);
    std::vector<std::string> seen;
    int frames = 0;
    // The limit of 1000 leaves room for the countdown of 600 frames and the 121 frames of the
    // finish.
    while (!(sorry->GetStatus() & GAME_TASK_FINISHED) && frames < 1000) {
        const auto lines = Step();
        Answer(true);
        ++frames;
        // A state is noted only when it differs from the last one, which reduces hundreds of
        // frames to the order of the states.
        if (seen.empty() || seen.back() != sorry->GetStateName()) seen.push_back(sorry->GetStateName());
        if (frames == 1) {
            // No dash and a 9 mean a countdown between 590 and 599, so it has already started in
            // the Step before the loop.
            EXPECT_EQ(lines.back(), Numbered("NETWORK CHECK        9"));
        }
    }
    EXPECT_EQ(std::vector<std::string>({"CNetSorryTask::Check", "CNetSorryTask::WaitSorryOK", "CNetSorryTask::Finish",
                                        "CNetSorryTask::End"}),
              seen);
    // The screen repeats its ready packet while it waits and does not send it just once, so a peer
    // that comes late still gets one.
    EXPECT_GT(m_SorryReadySeen, 500);
    EXPECT_EQ(sorry->GetCountdown(), 0);
    EXPECT_EQ(sorry->GetFinishCounter(), 121);
    EXPECT_EQ(sorry->GetStatus() & GAME_TASK_FINISHED, GAME_TASK_FINISHED);
    // The second search starts one character after the first hit, so it finds only a repeated
    // message.
    EXPECT_EQ(g_Log.find("bank 313", g_Log.find("bank 313") + 1), std::string::npos);  // said once
    delete sorry;
    EXPECT_EQ(CNetSorryTask::GetRegistered(), nullptr);
}

TEST_F(NetScreenTest, SorryTypeOneEscalatesToTheErrorScreen) {
    Start(1, 0);
    ASSERT_TRUE(Negotiate());
    CNetSorryTask* sorry = CNetSorryTask::Create(m_Root, NET_SORRY_TYPE1);
    // The countdown has to run out first, and the link then holds the untaken error for some
    // frames before its error state. The limit of 700 covers both.
    for (int frame = 0; frame < 700 && State() != NET_STATE_ERROR; ++frame) {
        Step();
        Answer(true);
    }
    EXPECT_EQ(State(), NET_STATE_ERROR);
    EXPECT_EQ(m_Root->GetRequestedScene(), ROOT_SCENE_NETWORK_ERROR);
    EXPECT_STRNE(sorry->GetStateName(), "CNetSorryTask::Finish");
    delete sorry;
}

TEST_F(NetScreenTest, SorryWithBothCabinetsReadyFinishesAndSetsItsBit) {
    Start(1, 0);
    ASSERT_TRUE(Negotiate());
    CNetSorryTask* sorry = CNetSorryTask::Create(m_Root, NET_SORRY_TYPE3);
    int frames = 0;
    while (std::strcmp(sorry->GetStateName(), "CNetSorryTask::Finish") != 0 && frames < 100) {
        Step();
        Answer(true);
        // The other cabinet reports ready only after it has seen this one's packet, then repeats
        // it every frame.
        if (m_SorryReadySeen > 0) PeerSendSimple(NET_PACKET_SORRY_READY);
        ++frames;
    }
    ASSERT_STREQ(sorry->GetStateName(), "CNetSorryTask::Finish");
    // Both being ready ends the wait at once; without the peer it would last the whole countdown.
    EXPECT_LT(frames, 10);
    EXPECT_EQ(sorry->IsPeerReady(), 1);
    const int32_t countdown = sorry->GetCountdown();
    // The finish lasts 121 frames. After 120 the finished bit must still be clear, and the next
    // Step sets it.
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_EQ(sorry->GetStatus() & GAME_TASK_FINISHED, 0u);
    Step();
    EXPECT_STREQ(sorry->GetStateName(), "CNetSorryTask::End");
    // Pins the value of the bit itself, so that renumbering the flag is noticed here.
    EXPECT_EQ(sorry->GetStatus() & GAME_TASK_FINISHED, 0x8000000u);
    EXPECT_EQ(sorry->GetCountdown(), countdown);  // counted only while waiting
    delete sorry;
}

TEST_F(NetScreenTest, OnlyTheRegisteredSorryScreenUnregistersAndTakesTheReady) {
    Start(1, 0);
    CNetSorryTask* first = CNetSorryTask::Create(m_Root, NET_SORRY_TYPE2);
    // A new screen replaces the registered one without deleting it, so both exist for a while.
    CNetSorryTask* second = CNetSorryTask::Create(m_Root, NET_SORRY_TYPE2);
    EXPECT_EQ(CNetSorryTask::GetRegistered(), second);
    // The destructor may clear the registration only if it is its own. Otherwise deleting the
    // older screen would cut the newer one off from the peer's ready packet.
    delete first;
    EXPECT_EQ(CNetSorryTask::GetRegistered(), second);
    // Packet type 23 reaches the registered screen.
    EXPECT_EQ(second->IsPeerReady(), 0);
    PeerSendSimple(NET_PACKET_SORRY_READY);
    Frame();
    EXPECT_EQ(second->IsPeerReady(), 1);
    delete second;
    EXPECT_EQ(CNetSorryTask::GetRegistered(), nullptr);
    CNetSorryTask::SetPeerReady();  // nothing registered: nothing happens
}

}  // namespace
