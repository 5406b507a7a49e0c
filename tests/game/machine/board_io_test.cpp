/*
 * Runs the board I/O glue against a software board and checks what start-up and single frames
 * leave behind. Start-up goes in two steps, BoardIoStart for the library and then
 * BoardIoStartDevices; after that a frame is BoardIoSendAll followed by BoardIoUpdate. Tests set
 * inputs, faults or the clock between frames, then look at the shared state behind State() and
 * Node(), at the requests the board received, and at records read back from backup memory. The
 * request log also holds earlier traffic, so tests that count requests clear it just before the
 * frames they measure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/am_backup.h"
#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "game/machine/board_io.h"
#include "tests/game/machine/board_io_fixture.h"

namespace {

using boardiotest::BoardIoFixture;
using boardiotest::kInputCommands;
using Bytes = std::vector<uint8_t>;

class BoardIoTest : public BoardIoFixture {
protected:
    // The start-up of the board alone, as the test program drives it.
    int StartBoard(int nodes) {
        // Replaces any board already there. A test that needs a fault in place before start-up
        // therefore calls MakeBoard and the two start steps itself.
        MakeBoard(nodes);
        EXPECT_EQ(BoardIoStart(), 0);
        EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_LIBRARY);
        // The state reaches DEVICES even when this fails, so the result is handed back for the
        // test to judge.
        const int result = BoardIoStartDevices();
        EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_DEVICES);
        return result;
    }
    // Leaves out the CSystemIo::Update that the fixture's Frame() runs first, as no system I/O
    // object is created here. The requests then hold just what the board glue puts in them, which
    // lets tests compare them byte for byte.
    void BoardFrame() {
        BoardIoSendAll();
        BoardIoUpdate();
    }
    void TearDown() override {
        // Must come before the fixture's tear-down, which removes the clock, the EEPROM, the board
        // and the ports from under the glue. After the region test this is a repeated exit, with
        // the board already gone.
        BoardIoExit();
        BoardIoFixture::TearDown();
    }
};

// ---------------------------------------------------------------- start-up

TEST_F(BoardIoTest, OneNodeIsIdentifiedAndOwnsBothChutesOfPositionOne) {
    m_Ports.SetDipSwitches(0x60);
    ASSERT_EQ(StartBoard(1), 0);
    const BoardIoState& s = State();
    EXPECT_EQ(s.libResult, 0);
    EXPECT_EQ(s.libReady, 1);
    EXPECT_EQ(s.startDip, 0x60);
    EXPECT_EQ(s.jvsResult, 0);
    EXPECT_EQ(s.nodeCount, 1);
    // These hold JVS addresses, not record indexes, and 0 means that no node serves the position.
    // With three nodes they become 3 and 2.
    EXPECT_EQ(s.player1Node, 1);
    EXPECT_EQ(s.player2Node, 0);

    const JvsNodeRecord& node = Node(0);
    EXPECT_EQ(node.address, 1);
    EXPECT_STREQ(node.identification, PlatformJvsNodeDescription().identification.c_str());
    EXPECT_EQ(node.info.commandRevision, 0x13);
    EXPECT_EQ(node.info.jvsRevision, 0x30);
    EXPECT_EQ(node.info.feature.switchPlayers, 1);
    EXPECT_EQ(node.info.feature.switchCount, 8);
    EXPECT_EQ(node.info.feature.coinSlots, 2);
    // The node reports 2 channels here, yet the frame request asks for 8 (see kInputCommands).
    EXPECT_EQ(node.info.feature.analogChannels, 2);
    EXPECT_EQ(node.info.feature.generalOutputSlots, 9);
    EXPECT_EQ(Node(1).address, 0);

    // Both chutes of the one node count for position 1.
    for (int chute = 0; chute < 2; ++chute) EXPECT_EQ(amCreditGetSlot(1, chute), 0);
}

TEST_F(BoardIoTest, ThreeNodesAreNumberedFromTheBoardAndOnlyTwoArePolledOutsideTheTestProgram) {
    ASSERT_EQ(StartBoard(3), 0);
    // Records run against the address order: with three nodes, record i holds address 3 - i.
    EXPECT_EQ(Node(0).address, 3);
    EXPECT_EQ(Node(1).address, 2);
    EXPECT_EQ(Node(2).address, 1);
    EXPECT_EQ(State().player1Node, 3);
    EXPECT_EQ(State().player2Node, 2);

    Board().ClearRequests();
    BoardFrame();
    EXPECT_EQ(RequestsTo(3).size(), 1u);
    EXPECT_EQ(RequestsTo(2).size(), 1u);
    EXPECT_TRUE(RequestsTo(1).empty());

    // A frame only sends and updates, so the test rebuilds the requests itself after switching the
    // mode. The third node, address 1, is then polled as well.
    State().testMode = 1;
    BoardIoBuildRequests();
    Board().ClearRequests();
    BoardFrame();
    EXPECT_EQ(RequestsTo(3).size(), 1u);
    EXPECT_EQ(RequestsTo(2).size(), 1u);
    EXPECT_EQ(RequestsTo(1).size(), 1u);
}

TEST_F(BoardIoTest, EmptyBackupMemoryGivesTheDefaultsAndTheGamesCoinRules) {
    ASSERT_EQ(StartBoard(1), 0);
    const BoardIoState& s = State();
    EXPECT_EQ(s.backupResult, 0);
    EXPECT_EQ(s.eepromResult, 0);
    EXPECT_EQ(s.boardRecord.region, AM_SYSDATA_REGION_JP);
    EXPECT_EQ(std::memcmp(s.boardRecord.serial, amSysDataSerialTemplate, 16), 0);
    EXPECT_EQ(s.networkMain.m_Flag & 1, 1u);
    EXPECT_NE(s.networkMain.m_IpAddress, s.networkSub.m_IpAddress);
    EXPECT_EQ(s.coinRecord.config.maxCredit, 9);
    EXPECT_EQ(s.coinRecord.config.slotCount, 1);
    EXPECT_EQ(s.coinRecord.config.serviceLimit, 9);

    // The forced coin record went back to the EEPROM; the board record did not.
    AmSysDataCoinRecord coin;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_COIN], &coin), 0);
    EXPECT_EQ(coin.config.maxCredit, 9);
    EXPECT_EQ(coin.config.slotCount, 1);
    AmSysDataBoardRecord board;
    EXPECT_NE(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_BOARD], &board), 0);
    AmCreditConfig active;
    amCreditGetConfig(&active);
    EXPECT_EQ(active.maxCredit, 9);
}

TEST_F(BoardIoTest, RegionOfTheBoardRecordSetsTheMaximumCredit) {
    struct Case {
        uint8_t region;
        uint8_t maxCredit;  // 0: the stored value stays
    };
    // The stored maximum of 50 tells the cases apart: region US turns it into 24, JP into 9, and
    // region 3 leaves it at 50.
    for (const Case c : {Case{AM_SYSDATA_REGION_US, 24}, Case{AM_SYSDATA_REGION_JP, 9}, Case{3, 0}}) {
        SCOPED_TRACE(c.region);
        ASSERT_EQ(StartBoard(1), 0);
        // Start-up does not write a defaulted board record back, so on the first pass there is
        // none to read. The test builds a complete one and changes only the region.
        AmSysDataBoardRecord board;
        amSysDataInitBoardRecord(&board);
        board.region = c.region;
        ASSERT_EQ(amBackupRecordWriteDup(&board, amSysDataRecordTable[AM_SYSDATA_RECORD_BOARD]), 0);
        AmSysDataCoinRecord stored;
        // This read works because the start-up above has already written the coin record to the
        // EEPROM.
        ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_COIN], &stored), 0);
        stored.config.maxCredit = 50;
        ASSERT_EQ(amBackupRecordWriteDup(&stored, amSysDataRecordTable[AM_SYSDATA_RECORD_COIN]), 0);
        BoardIoExit();
        // Only the board is dropped. The EEPROM object belongs to the fixture and lives on, so the
        // next start finds both records, and so does the next pass of the loop.
        m_Board.reset();

        ASSERT_EQ(StartBoard(1), 0);
        EXPECT_EQ(State().boardRecord.region, c.region);
        EXPECT_EQ(State().coinRecord.config.maxCredit, c.maxCredit ? c.maxCredit : 50);
        BoardIoExit();
        m_Board.reset();
    }
}

TEST_F(BoardIoTest, FailedIdentificationStillStartsBackupAndCredit) {
    MakeBoard(1);
    // Has to be set before the devices start, because identification happens there.
    Board().SetJvsFault(0, PlatformJvsFault::FailedIdentification);
    ASSERT_EQ(BoardIoStart(), 0);
    EXPECT_EQ(BoardIoStartDevices(), -1);
    EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_DEVICES);
    EXPECT_EQ(Node(0).address, 0);

    // The records were read and the credit module runs: the forced coin
    // rules hold and the coin record is on the EEPROM with a good CRC.
    EXPECT_EQ(State().backupResult, 0);
    AmCreditConfig active;
    amCreditGetConfig(&active);
    EXPECT_EQ(active.maxCredit, 9);
    EXPECT_EQ(active.slotCount, 1);
    AmSysDataCoinRecord coin;
    EXPECT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_COIN], &coin), 0);
}

TEST_F(BoardIoTest, WithoutTheLibraryTheBusIsNotStartedAndRecordsAreDefaults) {
    MakeBoard(1);
    m_Ports.SetPrivilegeRefused(true);
    EXPECT_EQ(BoardIoStart(), -1);
    EXPECT_EQ(BoardIoGetStartState(), BOARD_IO_STATE_LIBRARY);
    // Returns 0 although the bus never started, whereas a failed identification returns -1. The
    // result alone does not show that the bus runs; libReady and jvsResult do.
    EXPECT_EQ(BoardIoStartDevices(), 0);
    EXPECT_EQ(State().libReady, 0);
    EXPECT_EQ(State().jvsResult, -1);
    EXPECT_EQ(State().nodeCount, 0);
    AmSysDataCreditRecord defaults;
    amSysDataInitCreditRecord(&defaults);
    EXPECT_EQ(std::memcmp(&State().creditRecord, &defaults, sizeof defaults), 0);
    Board().ClearRequests();
    BoardFrame();
    EXPECT_TRUE(Board().Requests().empty());
}

// ---------------------------------------------------------------- per frame

TEST_F(BoardIoTest, SwitchesAndGunComeInWithEdges) {
    ASSERT_EQ(StartBoard(1), 0);
    PlatformJvsNodeInputs inputs;
    inputs.start = true;
    inputs.trigger = true;
    inputs.test = true;
    inputs.gunX = 0x1234;
    inputs.gunY = 0xFEDC;
    Board().SetInputs(0, inputs);
    Board().ClearRequests();
    BoardFrame();

    // The request is the node's input commands.
    ASSERT_EQ(RequestsTo(1).size(), 1u);
    EXPECT_EQ(RequestsTo(1)[0], kInputCommands);

    const JvsNodeRecord& node = Node(0);
    EXPECT_EQ(node.requestPending, 0);
    EXPECT_EQ(node.system.current, 0x80);
    EXPECT_EQ(node.system.pressed, 0x80);
    // Start gives 0x80 and the trigger 0x02, together 0x82. Releasing the trigger below leaves
    // 0x80 in current and puts 0x02 in released.
    EXPECT_EQ(node.player1[0].current, 0x82);
    EXPECT_EQ(node.player1[0].pressed, 0x82);
    EXPECT_EQ(node.analog[0].current, 0x1234);
    EXPECT_EQ(node.analog[1].current, 0xFEDC);
    EXPECT_EQ(node.analog[0].delta, 0x1234);
    // The delta is a signed 16-bit difference from the previous value, here 0, so a jump to 0xFEDC
    // reads as -292. In the next frame the other axis goes from 0x1234 to 0x1200, which gives
    // -0x34.
    EXPECT_EQ(node.analog[1].delta, static_cast<int16_t>(0xFEDC));

    inputs.trigger = false;
    inputs.gunX = 0x1200;
    Board().SetInputs(0, inputs);
    BoardFrame();
    EXPECT_EQ(node.player1[0].current, 0x80);
    EXPECT_EQ(node.player1[0].pressed, 0);
    EXPECT_EQ(node.player1[0].released, 0x02);
    EXPECT_EQ(node.system.pressed, 0);
    EXPECT_EQ(node.analog[0].delta, -0x34);
}

TEST_F(BoardIoTest, DipSwitchHeldAtStartShowsAsPressedInTheFirstUpdate) {
    m_Ports.SetDipSwitches(0x01);
    ASSERT_EQ(StartBoard(1), 0);
    EXPECT_EQ(State().startDip, 0x01);
    BoardFrame();
    EXPECT_EQ(State().dip.current, 0x01);
    // The edge is taken against 0 and not against startDip, so a switch already on at power-up
    // still gives one press.
    EXPECT_EQ(State().dip.pressed, 0x01);
    m_Ports.SetDipSwitches(0x00);
    BoardFrame();
    EXPECT_EQ(State().dip.released, 0x01);
    EXPECT_EQ(State().dip.pressed, 0x00);
}

TEST_F(BoardIoTest, TenFailedRepliesInARowLatchTheJvsError) {
    ASSERT_EQ(StartBoard(1), 0);
    Board().SetJvsFault(0, PlatformJvsFault::BadChecksum);
    // One node means one failed reply per frame, so nine frames stop just short of the limit of
    // ten.
    for (int i = 0; i < 9; ++i) BoardFrame();
    EXPECT_EQ(State().consecutiveErrors, 9);
    EXPECT_EQ(BoardIoIsJvsError(), 0);
    BoardFrame();
    EXPECT_EQ(BoardIoIsJvsError(), 1);

    // Good replies follow, but nothing more is recorded.
    Board().SetJvsFault(0, PlatformJvsFault::None);
    PlatformJvsNodeInputs inputs;
    inputs.start = true;
    Board().SetInputs(0, inputs);
    for (int i = 0; i < 5; ++i) BoardFrame();
    // Before the latch a good reply clears this count; after it the count stays at 10. Inputs are
    // still taken in, as the start switch below shows.
    EXPECT_EQ(State().consecutiveErrors, 10);
    EXPECT_EQ(BoardIoIsJvsError(), 1);
    EXPECT_EQ(Node(0).player1[0].current, 0x80);
}

TEST_F(BoardIoTest, SixtyFailuresAmongTheLastSixHundredRaiseTheJvsError) {
    ASSERT_EQ(StartBoard(1), 0);
    // One failure in every ten replies: never ten in a row.
    int frame = 0;
    // The frame number carries on between calls. Failures fall on frames 0, 10, up to 580, which
    // makes 59 in the first 590; frame 590 is the 60th, and all 591 replies still lie within the
    // last 600.
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            Board().SetJvsFault(0, frame % 10 == 0 ? PlatformJvsFault::NoReply : PlatformJvsFault::None);
            BoardFrame();
        }
    };
    run(590);  // 59 failures
    EXPECT_EQ(BoardIoIsJvsError(), 0);
    EXPECT_LE(State().consecutiveErrors, 1);
    run(1);  // the 60th
    EXPECT_EQ(BoardIoIsJvsError(), 1);
}

TEST_F(BoardIoTest, LateReplyKeepsTheRequestPendingAndIsReadAgainstTheRequestSent) {
    ASSERT_EQ(StartBoard(1), 0);
    PlatformJvsNodeInputs inputs;
    inputs.start = true;
    inputs.gunX = 0x4000;
    Board().SetInputs(0, inputs);
    BoardFrame();
    ASSERT_EQ(Node(0).player1[0].current, 0x80);

    // Each clock reading moves 1 ms on; the reply takes 100 polls.
    m_Clock.step = 1000;
    Board().Bus().SetLateReplyPolls(100);
    Board().SetJvsFault(0, PlatformJvsFault::LateReply);
    inputs.gunX = 0x5000;
    Board().SetInputs(0, inputs);
    Board().ClearRequests();
    BoardFrame();
    EXPECT_EQ(Node(0).requestPending, 1);
    // Inputs held with no edges while the reply is out.
    EXPECT_EQ(Node(0).player1[0].current, 0x80);
    EXPECT_EQ(Node(0).analog[0].current, 0x4000);
    EXPECT_EQ(Node(0).analog[0].delta, 0);

    // A request rebuilt meanwhile (only analog input here) must not change
    // how the outstanding reply is read.
    Board().SetJvsFault(0, PlatformJvsFault::None);
    // The fault is lifted, but the reply already on its way stays late. The cap of 200 makes a
    // reply that never arrives fail the check below instead of hanging the test.
    for (int i = 0; i < 200 && Node(0).requestPending; ++i) {
        amJvsClearRequest(&Node(0).request, Node(0).address);
        amJvsReqAnalogInput(&Node(0).request, 8);
        BoardIoSendAll();
        BoardIoUpdate();
    }
    EXPECT_EQ(Node(0).requestPending, 0);
    // Nothing new went to the node while its request was pending.
    EXPECT_EQ(RequestsTo(1).size(), 1u);
    // The sent request asks for switches before analog values. Reading its reply by the rebuilt,
    // analog-only request would take switch bytes for the gun position, so 0x5000 shows that the
    // sent layout was used.
    EXPECT_EQ(Node(0).analog[0].current, 0x5000);
    EXPECT_EQ(Node(0).player1[0].current, 0x80);
    // A late reply is not counted as a failed one.
    EXPECT_EQ(State().consecutiveErrors, 0);
    EXPECT_EQ(BoardIoIsJvsError(), 0);
}

TEST_F(BoardIoTest, CoinsBecomeCreditsAndTheCreditRecordIsSaved) {
    ASSERT_EQ(StartBoard(1), 0);
    BoardFrame();  // first reading of the counters
    PlatformJvsNodeInputs inputs;
    inputs.coins[0] = 1;
    Board().SetInputs(0, inputs);
    BoardFrame();
    AmCreditPlayer slot;
    amCreditGetPlayerData(&slot);
    EXPECT_EQ(slot.credit, 1);
    EXPECT_EQ(State().creditRecord.slots[0].credit, 1);
    // The record is saved in the same frame that changed it, so the flag is already clear again.
    EXPECT_EQ(State().creditDirty, 0);

    AmSysDataCreditRecord saved;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT], &saved), 0);
    EXPECT_EQ(saved.slots[0].credit, 1);
    EXPECT_EQ(saved.bookkeeping.totalCoins, 1u);
}

TEST_F(BoardIoTest, TestProgramCountsNoCoins) {
    ASSERT_EQ(StartBoard(1), 0);
    State().testMode = 1;
    BoardFrame();
    PlatformJvsNodeInputs inputs;
    inputs.coins[0] = 3;
    Board().SetInputs(0, inputs);
    // The second frame would catch a credit that arrived one frame late.
    BoardFrame();
    BoardFrame();
    AmCreditPlayer slot;
    amCreditGetPlayerData(&slot);
    EXPECT_EQ(slot.credit, 0);
}

TEST_F(BoardIoTest, CoinDecreaseIsDoneOnlyWhenItsRequestIsSent) {
    ASSERT_EQ(StartBoard(1), 0);
    BoardFrame();

    // The node's reply is late: its request stays pending for a few frames.
    m_Clock.step = 1000;
    Board().Bus().SetLateReplyPolls(40);
    Board().SetJvsFault(0, PlatformJvsFault::LateReply);
    BoardFrame();
    ASSERT_EQ(Node(0).requestPending, 1);
    Board().SetJvsFault(0, PlatformJvsFault::None);

    // Raised while the late request is still out, so the decrease has to wait for the next
    // request.
    ASSERT_EQ(amCreditSetEvent(AM_CREDIT_EVENT_COIN_DECREASE, 1, 1, 0x100), 0);
    Board().ClearRequests();
    for (int i = 0; i < 200 && Node(0).requestPending; ++i) BoardFrame();
    ASSERT_EQ(Node(0).requestPending, 0);
    EXPECT_TRUE(RequestsTo(1).empty());
    // The first of these frames carries the decrease; the other two show that it is not sent
    // again.
    for (int i = 0; i < 3; ++i) BoardFrame();

    // The decrease travels in the first request sent after the late reply,
    // and only once.
    const std::vector<Bytes> sent = RequestsTo(1);
    int decreases = 0;
    for (const Bytes& data : sent) {
        // Written as i + 3 < size() because size() - 3 would wrap round for data shorter than
        // three bytes.
        for (size_t i = 0; i + 3 < data.size(); ++i) {
            if (data[i] == 0x30 && data[i + 1] == 0x01 && data[i + 2] == 0x01 && data[i + 3] == 0x00) ++decreases;
        }
    }
    ASSERT_FALSE(sent.empty());
    const Bytes& first = sent[0];
    // The coin decrease command 0x30 follows the input commands: slot 1, then the amount 0x100 as
    // two bytes, high byte first.
    EXPECT_EQ(Bytes(first.end() - 4, first.end()), (Bytes{0x30, 0x01, 0x01, 0x00}));
    EXPECT_EQ(decreases, 1);
}

TEST_F(BoardIoTest, FailedCreditWritesAreRetriedEveryFrame) {
    ASSERT_EQ(StartBoard(1), 0);
    BoardFrame();
    // 0 makes the writes to SRAM fail, and -1 further down lets them through again.
    Board().SetSramWriteFault(0);
    PlatformJvsNodeInputs inputs;
    inputs.coins[0] = 1;
    Board().SetInputs(0, inputs);
    BoardFrame();
    EXPECT_EQ(State().creditDirty, 1);
    BoardFrame();
    EXPECT_EQ(State().creditDirty, 1);

    Board().SetSramWriteFault(-1);
    // No new coin comes in this frame, so the write is owed to the flag left set by the failed
    // ones. The credit itself was kept in memory meanwhile.
    BoardFrame();
    EXPECT_EQ(State().creditDirty, 0);
    AmSysDataCreditRecord saved;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT], &saved), 0);
    EXPECT_EQ(saved.slots[0].credit, 1);
}

}  // namespace
