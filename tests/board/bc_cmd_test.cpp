/*
 * Runs the command calls against a simulated board and checks both the caller's result and the
 * record that reached the device. In the JVS tests two shared-memory buffers carry the traffic:
 * Send frames a request into one and returns an id, and Receive polls that id and unpacks the
 * reply. StartBoard has to come first, because the buffers and commands need the library open.
 * Tests that try two driver versions tear the board down between rounds, since a second start is
 * refused while the library is open.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/bc_cmd.h"
#include "board/bc_lib.h"
#include "board/bc_shm.h"
#include "tests/board/bc_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class BcCmdTest : public BcTest {
protected:
    void StartBuffers() {
        m_Send = bcShmAlloc(256);
        m_Reply = bcShmAlloc(256);
        ASSERT_NE(m_Send, 0u);
        ASSERT_NE(m_Reply, 0u);
    }

    // Escaping can lengthen the packet, so the size passed on is that of the wire bytes, not of
    // the data. The returned id goes straight to Receive, which also accepts the negative id of a
    // failed send.
    int Send(uint8_t address, const Bytes& data) {
        const Bytes wire = JvsWire(address, data);
        bcShmWrite(m_Send, wire.data(), static_cast<uint32_t>(wire.size()));
        return bcCmdJvsSend(m_Send, static_cast<uint32_t>(wire.size()), m_Reply, 256);
    }

    // Polls once at a time until done; the reply's data bytes or empty.
    int Receive(int id, Bytes* data) {
        // A negative result returns with data untouched, and 0 means that the reply was still
        // pending after 100 polls, so a stuck command fails the test instead of hanging it.
        uint32_t buffer = 0, length = 0;
        int result = 0;
        for (int polls = 0; polls < 100 && (result = bcCmdJvsRecv(id, &buffer, &length)) == 0; ++polls) {
        }
        if (result <= 0) return result;
        Bytes wire(length), packet;
        bcShmRead(wire.data(), buffer, length);
        EXPECT_TRUE(PlatformJvsBusSim::Unescape(wire.data(), wire.size(), &packet));
        // Strips the three bytes before the data (sync, address, length) and the checksum after
        // it: E0 00 03 01 01 plus checksum leaves 01 01.
        data->assign(packet.begin() + 3, packet.end() - 1);
        return result;
    }

    // Reads the sense line, one value per single poll. These tests see 3 while a node still lacks
    // an address, 1 once each has one, and 2 with no node attached.
    uint32_t Sense() {
        uint32_t sense = 0;
        const int id = bcCmdJvsSense();
        while (bcWaitAck(id, &sense, BC_WAIT_POLL | 1) == 0) {
        }
        return sense;
    }

    uint32_t m_Send = 0;
    uint32_t m_Reply = 0;
};

TEST_F(BcCmdTest, FirmwareInformationComesBackInHostOrderAndFreesItsBuffer) {
    // The two versions take different allocators for the temporary buffer: a local free list for
    // the first, the driver for the second.
    for (uint32_t version : {0x00150000u, 0x01000000u}) {
        SCOPED_TRACE(version);
        StartBoard(version);
        uint8_t info[BC_FIRM_INFO_SIZE];
        // The 0xFF fill makes sure that the zero at byte 37 and the string's terminator were
        // written by the call.
        std::memset(info, 0xFF, sizeof(info));
        ASSERT_EQ(bcCmdGetFirmInfo(info), 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(info + 96), "SOFTWARE-BASEBD");
        EXPECT_EQ(info[36], 1);
        EXPECT_EQ(info[37], 0);
        char text[32];
        bcFormatVersion(info + 36, text);
        EXPECT_STREQ(text, "1.00");
        EXPECT_EQ(bcCmdGetFirmInfo(nullptr), 0);
        if (version == 0x00150000u) {
            // A fresh local list hands out 4096 first, so getting it here shows that the call
            // returned its own buffer. Driver handles are not predictable in this way.
            EXPECT_EQ(bcShmAlloc(16), 4096u);
        }
        TearDown();
    }
}

TEST_F(BcCmdTest, JvsBusStartsUpThroughSenseSendAndReceive) {
    StartBoard(0x01000000, 2);
    StartBuffers();
    Bytes data;
    EXPECT_EQ(Receive(Send(0xFF, {0xF0, 0xD9}), &data), -1);  // a reset gets no reply
    EXPECT_EQ(Sense(), 3u);
    EXPECT_EQ(Receive(Send(0xFF, {0xF1, 0x01}), &data), 1);
    EXPECT_EQ(data, (Bytes{0x01, 0x01}));
    EXPECT_EQ(Sense(), 3u);
    // With two nodes, one address leaves the sense at 3; only the second brings it to 1.
    EXPECT_EQ(Receive(Send(0xFF, {0xF1, 0x02}), &data), 1);
    EXPECT_EQ(Sense(), 1u);

    PlatformJvsNodeInputs in;
    in.start = true;
    in.gunX = 0x1000;
    m_Board->SetInputs(0, in);  // nearest node: address 2
    EXPECT_EQ(Receive(Send(0x02, {0x20, 0x01, 0x01, 0x22, 0x01}), &data), 1);
    // After the status byte, each of the two commands answers with a report byte and its data: 00
    // 80 holds the switches with start pressed, and 10 00 is gunX, high byte first.
    EXPECT_EQ(data, (Bytes{0x01, 0x01, 0x00, 0x80, 0x01, 0x10, 0x00}));

    const auto requests = m_Board->Requests();
    // One reset, two address assignments and one input request make four; sensing the line adds no
    // packet.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].address, 0x02);
    EXPECT_EQ(requests[3].data, (Bytes{0x20, 0x01, 0x01, 0x22, 0x01}));
    EXPECT_EQ(m_Board->RequestsFor(0xFF, 0xF1).size(), 2u);
}

TEST_F(BcCmdTest, JvsFaultsShowAsResults) {
    StartBoard(0x01000000, 1);
    StartBuffers();
    Bytes data;
    // The node needs its address first, or the silence checked next could not be put down to the
    // fault.
    Receive(Send(0xFF, {0xF1, 0x01}), &data);
    m_Board->SetJvsFault(0, PlatformJvsFault::NoReply);
    EXPECT_EQ(Receive(Send(0x01, {0x11}), &data), -1);
    // A reply longer than the room given is not copied.
    m_Board->SetJvsFault(0, PlatformJvsFault::None);
    const Bytes wire = JvsWire(0x01, {0x10});
    bcShmWrite(m_Send, wire.data(), wire.size());
    // Bypasses Send, which offers 256 bytes of room, to offer only 8. The -2 tells a reply that
    // does not fit from the -1 of no reply.
    EXPECT_EQ(Receive(bcCmdJvsSend(m_Send, wire.size(), m_Reply, 8), &data), -2);

    uint32_t buffer = 0, length = 0;
    EXPECT_EQ(bcCmdJvsRecv(0, nullptr, &length), -22);
    EXPECT_EQ(bcCmdJvsRecv(0, &buffer, nullptr), -22);
    EXPECT_EQ(bcCmdJvsRecv(-1, &buffer, &length), -11);
}

TEST_F(BcCmdTest, NoBoardSensesTwo) {
    StartBoard(0x01000000, 0);
    EXPECT_EQ(Sense(), 2u);
}

TEST_F(BcCmdTest, FlashRequestsNeedAlignmentAndFailCleanlyWithoutAFlash) {
    StartBoard();
    EXPECT_EQ(bcCmdFlashRead(2, 4096, 16), -1);
    // 4098 and 18 both leave 2 over a multiple of 4. The zero ioctl count below shows that such
    // requests are turned down before the driver is called.
    EXPECT_EQ(bcCmdFlashRead(0, 4098, 16), -1);
    EXPECT_EQ(bcCmdFlashRead(0, 4096, 18), -1);
    EXPECT_EQ(Device().GetTotalIoctlCount(), 0u);
    // The software board has no flash: its memory-read command is refused.
    uint8_t net[24];
    // Filled with a nonzero pattern so that the zeros expected after the failure must come from
    // the call itself.
    std::memset(net, 0x77, sizeof(net));
    EXPECT_EQ(bcCmdGetNetParam(net), 0);
    EXPECT_EQ(Bytes(net, net + 24), Bytes(24, 0));
    uint8_t param[56];
    EXPECT_EQ(bcCmdGetParam(param), 0);
    EXPECT_EQ(bcCmdSetSerial("SERIAL"), 0);
    EXPECT_EQ(bcCmdFlashWrite(0x3F0000, 4096, 16), -1);
}

// The firmware's own commands: each record carries the code and the
// arguments in order and the caller gets the result; the 0xE30 family
// answers whether the result was above 0. A board that does not run a
// command refuses it.
TEST_F(BcCmdTest, CommandsWithoutUsersSendTheirRecordAndReturnTheResult) {
    StartBoard();
    const int32_t answer = 7;
    // The board now answers 7 to these commands. A 7 is easy to tell from the plain 1 that the
    // 0xE30 family makes of it.
    Device().SetOtherCommandResult(&answer);
    struct Case {
        uint32_t code;
        int (*call)();
        std::vector<uint32_t> args;
        int result;
    } cases[] = {
        {0x110, [] { return bcCmd110(); }, {}, 7},
        {0x410, [] { return bcCmd410(); }, {}, 7},
        {0x430, [] { return bcCmd430(1, 2); }, {1, 2}, 7},
        {0x440, [] { return bcCmd440(); }, {}, 7},
        {0x810, [] { return bcCmd810(1, 2, 3, 4, 5, 6); }, {1, 2, 3, 4, 5, 6}, 7},
        {0x820, [] { return bcCmd820(1, 2, 3, 4, 5, 6); }, {1, 2, 3, 4, 5, 6}, 7},
        {0x830, [] { return bcCmd830(1, 2, 3, 4, 5, 6); }, {1, 2, 3, 4, 5, 6}, 7},
        {0x880, [] { return bcCmd880(9, 8, 7, 6, 5, 4); }, {9, 8, 7, 6, 5, 4}, 7},
        {0x840, [] { return bcCmd840(1, 2, 3, 4, 5, 6, 7); }, {1, 2, 3, 4, 5, 6, 7}, 7},
        {0x850, [] { return bcCmd850(1, 2, 3, 4, 5); }, {1, 2, 3, 4, 5}, 7},
        {0x860, [] { return bcCmd860(1, 2, 3, 4, 5); }, {1, 2, 3, 4, 5}, 7},
        {0x870, [] { return bcCmd870(5, 4, 3, 2, 1); }, {5, 4, 3, 2, 1}, 7},
        {0xE30, [] { return bcCmdE30(); }, {}, 1},
        {0xE40, [] { return bcCmdE40(); }, {}, 1},
        {0xE50, [] { return bcCmdE50(); }, {}, 1},
        {0xE60, [] { return bcCmdE60(); }, {}, 1},
        {0xF10, [] { return bcCmdF10(0x100, 0x200); }, {0x100, 0x200}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.call(), c.result);
        const std::vector<CbbCommandRecord> log = Device().GetCommandLog();
        ASSERT_FALSE(log.empty());
        const CbbCommandRecord& record = log.back();
        EXPECT_EQ(record.word[0], c.code);
        // Words past the arguments must be zero: 0x430 with 1 and 2 fills words 1 and 2 and leaves
        // 3 to 7 clear, while 0x840 uses all seven.
        for (size_t i = 0; i < 7; ++i) EXPECT_EQ(record.word[1 + i], i < c.args.size() ? c.args[i] : 0u) << i;
    }
    // A failed result: the 0xE30 family says 0, the others pass it on.
    const int32_t failure = -3;
    Device().SetOtherCommandResult(&failure);
    EXPECT_EQ(bcCmdE40(), 0);
    EXPECT_EQ(bcCmd430(1, 2), -3);
    // Refused by a board without them.
    Device().SetOtherCommandResult(nullptr);
    // The refused send yields no valid id, and waiting on that gives -11; the 0xE30 family turns
    // it into 0.
    EXPECT_EQ(bcCmd110(), -11);
    EXPECT_EQ(bcCmdE60(), 0);
}

// 0x360 and 0x370 settle 300 ms before and after their wait.
TEST_F(BcCmdTest, TheSettledCommandsWaitAroundTheirResult) {
    StartBoard();
    const int32_t answer = 2;
    Device().SetOtherCommandResult(&answer);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(bcCmd360(1, 2, 3), 2);
    EXPECT_EQ(bcCmd370(4, 5, 6), 2);
    // Two commands with two waits of 300 ms each make 1200 ms of real time. Only a lower bound is
    // checked, so a slow machine cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    const std::vector<CbbCommandRecord> log = Device().GetCommandLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].word[0], 0x360u);
    EXPECT_EQ(log[log.size() - 2].word[3], 3u);
    EXPECT_EQ(log.back().word[0], 0x370u);
    EXPECT_EQ(log.back().word[1], 4u);
}

TEST(BcFormatVersionTest, PicksTheFormByTheBytes) {
    struct Case {
        uint8_t bytes[4];
        const char* text;
    };
    // A lower-case letter in the third byte becomes a suffix, but an upper-case one is dropped.
    // Other trailing bytes add the whole value in hex, as in 00051234. When the first two bytes
    // are zero the last two form the version, and a zero fourth byte loses its dash. Digits print
    // as hex, so 0xAB gives ab.
    const Case cases[] = {
        {{0x01, 0x02, 0x00, 0x00}, "1.02"},
        {{0x01, 0x02, 'b', 0x00}, "1.02b"},
        {{0x01, 0x02, 'B', 0x00}, "1.02"},
        {{0x00, 0x10, 0x00, 0x00}, "0.10"},
        {{0x00, 0x05, 0x12, 0x34}, "0.05 (00051234)"},
        {{0x00, 0x00, 0x03, 0x04}, "0.0.3-4"},
        {{0x00, 0x00, 0x03, 0x00}, "0.0.3"},
        {{0x12, 0xAB, 0x00, 0x00}, "12.ab"},
    };
    for (const Case& c : cases) {
        char text[32] = {};
        bcFormatVersion(c.bytes, text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
