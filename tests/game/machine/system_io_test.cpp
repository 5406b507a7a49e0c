/*
 * Tests the cabinet's system layer on a software board: starting it in place or in the background,
 * sending the output word, folding the switches and judging the cabinet's status. A start goes
 * Create, StartLib, StartDevices and then CheckReady, and only that last call makes the board
 * usable to Update and to the unforced getters. After that, each Frame exchanges one request with
 * the first node, and the tests read back what reached the bus. Background starts are held on a
 * gated clock so that their middle can be observed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "platform/thread_start.h"
#include "tests/game/machine/board_io_fixture.h"

namespace {

using boardiotest::BoardIoFixture;
using boardiotest::kInputCommands;
using Bytes = std::vector<uint8_t>;

class SystemIoTest : public BoardIoFixture {
protected:
    // The output command's three data bytes in the last request to node 1.
    Bytes LastOutputBytes() {
        const std::vector<Bytes> requests = RequestsTo(1);
        if (requests.empty()) return {};
        const Bytes& data = requests.back();
        // A full request is the input commands, then 0x32, the count 3 and three data bytes, hence
        // size + 5. The fixed indices 7, 8 and 9 rely on kInputCommands being seven bytes long.
        // Any other shape gives an empty result, which fails the caller's comparison.
        if (data.size() != kInputCommands.size() + 5) return {};
        if (!std::equal(kInputCommands.begin(), kInputCommands.end(), data.begin())) return {};
        if (data[7] != 0x32 || data[8] != 3) return {};
        return Bytes(data.begin() + 9, data.end());
    }
};

// ---------------------------------------------------------------- life cycle

TEST_F(SystemIoTest, BoardStateIsGivenOnlyWhenUsedAndReadyUnlessForced) {
    MakeBoard(1);
    AppSetSystemUsed(1);
    CSystemIo::Create();
    EXPECT_EQ(CSystemIo::StartLib(), 2);
    EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_LIBRARY);
    EXPECT_EQ(CSystemIo::GetBoardState(0), nullptr);
    // The argument 1 forces the state out before the board is ready; with 0 the same call gives
    // null until CheckReady has succeeded.
    EXPECT_EQ(CSystemIo::GetBoardState(1), BoardIoGetState());
    EXPECT_EQ(CSystemIo::GetJvsNode(0), nullptr);
    // Not ready before the devices have started.
    EXPECT_EQ(CSystemIo::CheckReady(), 0);
    EXPECT_EQ(AppIsSystemReady(), 0);

    EXPECT_EQ(CSystemIo::StartDevices(), 0);
    // CheckReady does more than report: it also turns on the flag that AppIsSystemReady returns,
    // which StartDevices alone leaves off.
    EXPECT_EQ(CSystemIo::CheckReady(), 1);
    EXPECT_EQ(AppIsSystemReady(), 1);
    EXPECT_EQ(CSystemIo::GetBoardState(0), BoardIoGetState());
    EXPECT_EQ(CSystemIo::GetJvsNode(0), &BoardIoGetState()->nodes[0]);
    EXPECT_EQ(CSystemIo::GetJvsNode(30), &BoardIoGetState()->nodes[30]);
    // Node indices run from 0 to 30; both neighbours of that range give null instead of a pointer
    // outside the array.
    EXPECT_EQ(CSystemIo::GetJvsNode(31), nullptr);
    EXPECT_EQ(CSystemIo::GetJvsNode(-1), nullptr);

    CSystemIo::Destroy();
    EXPECT_EQ(CSystemIo::Get(), nullptr);
    EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_NONE);
}

// A library clock whose sleeps wait until the test opens its gate, so that
// a test can hold a start inside the JVS bus start's pauses.
struct GateClock {
    // The counters are atomic because the start's thread changes them while the test's thread
    // polls them.
    std::atomic<int64_t> now{1000000};
    std::atomic<int> sleeps{0};
    std::atomic<int> secondPauses{0};  // sleeps of a second or more
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;

    static int64_t Now(void* user) { return static_cast<GateClock*>(user)->now.load(); }
    static void Sleep(void* user, int64_t usec) {
        auto* clock = static_cast<GateClock*>(user);
        // Counted before the wait, so a test can tell that the start has arrived at a pause while
        // it is still held there.
        ++clock->sleeps;
        if (usec >= 1000000) ++clock->secondPauses;
        std::unique_lock<std::mutex> hold(clock->lock);
        // The predicate lets sleeps that begin after Open pass at once; a bare wait would miss the
        // notification and hang.
        clock->opened.wait(hold, [clock] { return clock->open; });
        // Time moves only by the amounts slept, so a pause of a second takes no real second once
        // the gate is open.
        clock->now += usec;
    }
    void Open() {
        // The flag changes under the lock, so a sleeper cannot test it, find it false and then
        // miss the notification.
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        opened.notify_all();
    }
};

// The board's start up to its devices, on a library clock whose sleeps wait
// for the test's gate. The gate opens at the end of every test, so that a
// start still held there ends before the board goes.
class BackgroundStartTest : public SystemIoTest {
protected:
    void TearDown() override {
        m_Gate.Open();
        SystemIoTest::TearDown();
    }
    void StartLibOnTheGatedClock(int nodes) {
        MakeBoard(nodes);
        AppSetSystemUsed(1);
        CSystemIo::Create();
        // StartLib runs on the test's own thread, so it comes before the gated clock: a sleep held
        // there could never be released by this thread.
        CSystemIo::StartLib();
        const AmMiscClock clock{GateClock::Now, GateClock::Sleep, &m_Gate};
        amMiscSetClock(&clock);
    }

    GateClock m_Gate;
};

TEST_F(BackgroundStartTest, TheFramesAreFreeUntilTheStartHasEnded) {
    StartLibOnTheGatedClock(2);

    // The call comes back while the bus start waits in its first reset pause.
    CSystemIo::StartDevicesInBackground();
    // Real time, not the gated clock, bounds both polling loops, so a start that never gets going
    // fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_Gate.sleeps.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Exactly one: the start is stuck in its first sleep and cannot reach a second until the gate
    // opens.
    ASSERT_EQ(m_Gate.sleeps.load(), 1);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(CSystemIo::CheckReady(), 0);
        EXPECT_EQ(CSystemIo::GetBoardState(0), nullptr);
        Frame();  // what the frames do meanwhile touches no board
    }

    m_Gate.Open();
    int ready = 0;
    // CheckReady has to be polled, since the start ends on another thread; the assignment keeps
    // its last answer for the assertion below.
    while (!(ready = CSystemIo::CheckReady()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(AppIsSystemReady(), 1);
    EXPECT_EQ(m_Gate.secondPauses.load(), 2) << "two resets, each with its pause";
    EXPECT_EQ(State().nodeCount, 2) << "both nodes addressed and identified";
    Frame();
    EXPECT_FALSE(RequestsTo(1).empty());
}

TEST_F(BackgroundStartTest, TheStartIsWaitedForWhenTheObjectGoes) {
    StartLibOnTheGatedClock(1);
    CSystemIo::StartDevicesInBackground();
    // Destroy blocks this thread until the start ends, so another thread has to open the gate.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_Gate.Open();
    });
    // Destroy stops the library only after the start has ended.
    CSystemIo::Destroy();
    opener.join();
    // Both reset pauses were passed, which shows that the start ran on and was not cut off by
    // Destroy.
    EXPECT_EQ(m_Gate.secondPauses.load(), 2);
    EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_NONE);
}

TEST_F(BackgroundStartTest, WithoutAThreadTheStartRunsInPlace) {
    StartLibOnTheGatedClock(2);
    // With no thread to run on, the start sleeps on this one, so the gate must be open before the
    // call.
    m_Gate.Open();
    PlatformSetThreadStartRefused(true);
    CSystemIo::StartDevicesInBackground();
    PlatformSetThreadStartRefused(false);
    // The call came back with the start ended: ready on the first look.
    EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_DEVICES);
    EXPECT_EQ(CSystemIo::CheckReady(), 1);
    EXPECT_EQ(State().nodeCount, 2);
}

TEST_F(SystemIoTest, BoardNotUsedStartsNoDevices) {
    MakeBoard(1);
    CSystemIo::Create();
    CSystemIo::StartLib();
    EXPECT_EQ(CSystemIo::StartDevices(), 0);
    // StartDevices returns 0 here just as it does after a real start, so the start state is what
    // tells the two apart.
    EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_LIBRARY);
    EXPECT_EQ(CSystemIo::CheckReady(), 0);
    EXPECT_EQ(CSystemIo::GetSwitch(), 0u);
}

TEST_F(SystemIoTest, WithoutAnInstanceGettersReadZero) {
    EXPECT_EQ(CSystemIo::Get(), nullptr);
    // Setting a lamp without an instance is dropped silently, and Update returns without touching
    // a board.
    CSystemIo::SetStartLamp(1);
    EXPECT_EQ(CSystemIo::GetOutputWord(), 0u);
    EXPECT_EQ(CSystemIo::GetKnockCounter(), 0);
    CSystemIo::Update();
}

// ---------------------------------------------------------------- outputs

TEST_F(SystemIoTest, OutputWordGoesToTheFirstNodeEveryFrame) {
    StartGame();
    CSystemIo::SetStartLamp(1);
    CSystemIo::SetPanelLamp(1);
    CSystemIo::SetCabinetLeds(0x01);
    Board().ClearRequests();
    Frame();
    // The start lamp gives 0x80 in the first byte. In the second, LED 1 gives 0x02 and the panel
    // lamp 0x80, together 0x82.
    EXPECT_EQ(LastOutputBytes(), (Bytes{0x80, 0x82, 0x00}));
    EXPECT_EQ(Board().GetOutputs(0), (Bytes{0x80, 0x82, 0x00}));

    // The word persists; the next frame sends it again.
    CSystemIo::SetStartLamp(0);
    CSystemIo::SetCabinetLeds(0x3F);
    Frame();
    // Six LEDs, 0x3F, move up one bit to 0x7E; the panel lamp, still on from before, makes it
    // 0xFE.
    EXPECT_EQ(LastOutputBytes(), (Bytes{0x00, 0xFE, 0x00}));
    CSystemIo::SetPanelLamp(0);
    CSystemIo::SetCabinetLeds(0);
    Frame();
    EXPECT_EQ(LastOutputBytes(), (Bytes{0x00, 0x00, 0x00}));
    EXPECT_EQ(RequestsTo(1).size(), 3u);
}

TEST_F(SystemIoTest, CabinetLedsTakeTheLowSixBitsOnly) {
    CSystemIo::Create();
    // LED 1 only; every bit outside 9 to 14 as it was.
    CSystemIo::SetOutputWord(0xFF01FFFF);
    CSystemIo::SetCabinetLeds(0x41);
    // Clearing bits 9 to 14 turns 0xFF01FFFF into 0xFF0181FF, and LED 1 sets bit 9, 0x200.
    EXPECT_EQ(CSystemIo::GetOutputWord(), 0xFF0183FFu);
    CSystemIo::SetOutputWord(0);
    CSystemIo::SetCabinetLeds(0x41);
    // Bit 6 of 0x41 would land on bit 15, which was already set in the first word. Starting from 0
    // makes such a spill visible as 0x8200.
    EXPECT_EQ(CSystemIo::GetOutputWord(), 0x200u);
}

TEST_F(SystemIoTest, RecoilIsOneFramePulseAtMostEveryThreeFrames) {
    StartGame();
    std::vector<int> pulses;
    std::vector<int> accepted;
    for (int frame = 1; frame <= 7; ++frame) {
        accepted.push_back(CSystemIo::SetGunKnock(1));
        // Cleared each time so that the bytes read below belong to this frame and not to an
        // earlier one.
        Board().ClearRequests();
        Frame();
        const Bytes out = LastOutputBytes();
        ASSERT_EQ(out.size(), 3u);
        if (out[0] & 0x40) pulses.push_back(frame);
        // The request bit is cleared by every update.
        EXPECT_EQ(CSystemIo::GetOutputWord() & SYSTEM_IO_GUN_KNOCK, 0u);
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 4, 7}));
    // SetGunKnock returns 1 only in the frames whose request becomes a pulse; those in the two
    // frames after a pulse are refused and not saved up for later.
    EXPECT_EQ(accepted, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));

    // Without a request the line stays low and the counter runs on below 0.
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(LastOutputBytes()[0] & 0x40, 0);
    EXPECT_LT(CSystemIo::GetKnockCounter(), 0);
}

TEST_F(SystemIoTest, NothingIsSentWhileTheBoardIsNotReady) {
    MakeBoard(1);
    AppSetSystemUsed(1);
    CSystemIo::Create();
    CSystemIo::StartLib();
    CSystemIo::StartDevices();
    CSystemIo::SetGunKnock(1);
    // StartDevices has run but CheckReady has not, so Update leaves early: the request bit, which
    // an update otherwise clears, is still set.
    CSystemIo::Update();
    EXPECT_EQ(CSystemIo::GetKnockCounter(), 0);
    EXPECT_EQ(CSystemIo::GetOutputWord(), SYSTEM_IO_GUN_KNOCK);
}

// ---------------------------------------------------------------- switches

TEST_F(SystemIoTest, SwitchWordsFoldBoardAndCabinetSwitches) {
    StartGame();
    m_Ports.SetDipSwitches(0x03);
    PlatformJvsNodeInputs inputs;
    inputs.test = true;
    inputs.service = true;
    inputs.start = true;  // not a system switch
    Board().SetInputs(0, inputs);
    Frame();
    // Service gives 0x10000, while test and the two DIP switches together give 0x83; start adds
    // nothing.
    EXPECT_EQ(CSystemIo::GetSwitchTrigger(), 0x10083u);
    EXPECT_EQ(CSystemIo::GetSwitch(), 0x10083u);
    EXPECT_EQ(CSystemIo::GetSwitchRelease(), 0u);

    Frame();
    // The trigger word holds only switches that came on in this frame, so held ones drop out of it
    // but stay in GetSwitch.
    EXPECT_EQ(CSystemIo::GetSwitchTrigger(), 0u);
    EXPECT_EQ(CSystemIo::GetSwitch(), 0x10083u);

    m_Ports.SetDipSwitches(0x00);
    inputs.test = false;
    Board().SetInputs(0, inputs);
    Frame();
    EXPECT_EQ(CSystemIo::GetSwitch(), 0x10000u);
    // Service is still held, so only the 0x83 of the test and DIP switches shows as released.
    EXPECT_EQ(CSystemIo::GetSwitchRelease(), 0x83u);
    EXPECT_TRUE(CSystemIo::GetSwitchRelease() & SYSTEM_IO_SW_TEST);
}

// ---------------------------------------------------------------- status

TEST_F(SystemIoTest, StatusCheckPassesAWorkingCabinet) {
    StartGame();
    Frame();
    EXPECT_EQ(CSystemIo::CheckStatus(), 1);
}

// The board's region JP refuses a 4:3 screen before anything else.
TEST_F(SystemIoTest, StatusCheckRefusesA640x480ScreenInRegionJp) {
    struct Case {
        int32_t width, height;
        uint8_t region;
        int status;
    };
    const Case cases[] = {{640, 480, AM_SYSDATA_REGION_JP, 0},
                          {1280, 768, AM_SYSDATA_REGION_JP, 1},
                          {640, 480, AM_SYSDATA_REGION_US, 1},
                          {640, 480, AM_SYSDATA_REGION_EX, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " region " << int(c.region));
        StartGame();
        // Written into the state after the start, so the status check sees this row's region,
        // while the screen size comes in through CBackupMgr.
        BoardIoGetState()->boardRecord.region = c.region;
        CBackupMgr::Create(c.width, c.height);
        Frame();
        EXPECT_EQ(CSystemIo::CheckStatus(), c.status);
        if (c.status == 0) EXPECT_EQ(CSystemIo::GetStartupErrorCode(), SYSTEM_IO_ERROR_SCREEN);
        CBackupMgr::Destroy();
        // TearDown runs once, after the loop, so each row undoes its own start. The ready flag and
        // the board live outside CSystemIo and are reset separately.
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        m_Board.reset();
    }
}

TEST_F(SystemIoTest, StatusCheckReportsTheMissingBoard) {
    MakeBoard(0);
    StartGame();
    EXPECT_EQ(BoardIoGetState()->nodeCount, 0);
    EXPECT_EQ(CSystemIo::CheckStatus(), 0);
    EXPECT_EQ(CSystemIo::GetStartupErrorCode(), SYSTEM_IO_ERROR_NO_BOARD);
    // No node: nothing is polled.
    Board().ClearRequests();
    Frame();
    EXPECT_TRUE(Board().Requests().empty());
}

TEST_F(SystemIoTest, StatusCheckFailsAFirstNodeWithoutTheCabinetsFeatures) {
    struct Case {
        const char* name;
        void (*change)(PlatformJvsNodeDescription*);
    };
    // Each row spoils one feature of an otherwise sufficient node, so a check that stops looking
    // at that feature fails under its name.
    const Case cases[] = {
        {"8 outputs", [](PlatformJvsNodeDescription* d) { d->generalOutputs = 8; }},
        {"7 switches", [](PlatformJvsNodeDescription* d) { d->switchesPerPlayer = 7; }},
        {"1 coin slot", [](PlatformJvsNodeDescription* d) { d->coinSlots = 1; }},
        {"1 analog channel", [](PlatformJvsNodeDescription* d) { d->analogChannels = 1; }},
        {"no players", [](PlatformJvsNodeDescription* d) { d->players = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBoard(1);
        PlatformJvsNodeDescription description;
        // Set before the row's change, so that the analog row can lower it to 1 and the others do
        // not fail for want of channels.
        description.analogChannels = 8;
        c.change(&description);
        // The description must be on the bus before StartGame, because the node is identified
        // during the start.
        Board().Bus().SetNodeDescription(0, description);
        StartGame();
        EXPECT_EQ(CSystemIo::CheckStatus(), 0);
        EXPECT_EQ(CSystemIo::GetStartupErrorCode(), SYSTEM_IO_ERROR_FEATURES);
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        m_Board.reset();
    }
}

TEST_F(SystemIoTest, StatusCheckFailsOnTheLatchedJvsError) {
    StartGame();
    Frame();
    ASSERT_EQ(CSystemIo::CheckStatus(), 1);
    Board().SetJvsFault(0, PlatformJvsFault::NoReply);
    // Several frames without a reply give the error time to latch; the passing check above shows
    // that it was not there before.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(CSystemIo::CheckStatus(), 0);
    EXPECT_EQ(CSystemIo::GetStartupErrorCode(), SYSTEM_IO_ERROR_NO_BOARD);
    Board().SetJvsFault(0, PlatformJvsFault::None);
    Frame();
    // The node answers again, yet the status stays failed: the latched error outlives its cause.
    EXPECT_EQ(CSystemIo::CheckStatus(), 0);
}

TEST_F(SystemIoTest, StatusCheckFailsWhileNotReady) {
    MakeBoard(1);
    AppSetSystemUsed(1);
    CSystemIo::Create();
    CSystemIo::StartLib();
    // With only the library started, the check reports the same code as for a cabinet without a
    // board.
    EXPECT_EQ(CSystemIo::CheckStatus(), 0);
    EXPECT_EQ(CSystemIo::GetStartupErrorCode(), SYSTEM_IO_ERROR_NO_BOARD);
}

TEST_F(SystemIoTest, FailedIdentificationShowsAsMissingFeatures) {
    MakeBoard(1);
    Board().SetJvsFault(0, PlatformJvsFault::FailedIdentification);
    // The start itself fails with -1, but the code shown is the one for missing features, unlike a
    // node that stops replying, which counts as no board.
    EXPECT_EQ(StartGame(), -1);
    EXPECT_EQ(CSystemIo::CheckStatus(), 0);
    EXPECT_EQ(CSystemIo::GetStartupErrorCode(), SYSTEM_IO_ERROR_FEATURES);
}

}  // namespace
