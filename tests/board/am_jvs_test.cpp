/*
 * Drives the JVS packet builders, the bus bring-up, the exchange and the reply parsers against a
 * software baseboard with simulated I/O nodes. A test builds a request, sends it, polls until the
 * reply is in and then reads single reports, passing request and reply together because the
 * commands sent decide where each report lies. A tap in the device path records wire bytes and can
 * spoil replies, and a fake clock makes the start-up pauses cost no time. Tests that use the bus
 * call StartBoard before amJvsInit; the packet and parsing tests work on plain structures and need
 * no board.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/am_jvs.h"
#include "board/am_lib.h"
#include "board/am_misc.h"
#include "platform/chipset_ports.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length counts sync and checksum, so the copy is the whole packet.
Bytes PacketBytes(const AmJvsPacket& request) { return Bytes(request.packet, request.packet + request.length); }

// Sits between the baseboard layer and the software baseboard: records the
// bytes written into and read out of shared buffers (the JVS wire in both
// directions) and can corrupt replies or play a bus whose sense line never
// reports every node addressed.
class BusTap : public PlatformBaseboardDevice {
public:
    // The inner device is borrowed: it has to outlive the tap, which is why the fixture destroys
    // the tap before the board.
    explicit BusTap(PlatformBaseboardDevice* inner) : m_Inner(inner) {}

    int Open(const char* path, int flags) override { return m_Inner->Open(path, flags); }
    ssize_t Read(int fd, void* buffer, size_t size) override {
        ssize_t n = m_Inner->Read(fd, buffer, size);
        if (n > 0) {
            auto* bytes = static_cast<uint8_t*>(buffer);
            // One shot, and used up only by a read that returned data, so an empty or failed read
            // leaves it armed. The flip turns 0xE0 into 0xE1 before the bytes are logged, so the
            // log shows what the library received.
            if (m_CorruptSync) {
                bytes[0] ^= 0x01;
                m_CorruptSync = false;
            }
            reads.emplace_back(bytes, bytes + n);
        }
        return n;
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        auto* bytes = static_cast<const uint8_t*>(data);
        // Logged before it is passed on, because Ioctl takes the latest entry as the packet that a
        // following send command refers to.
        writes.emplace_back(bytes, bytes + size);
        return m_Inner->Write(fd, data, size);
    }
    int WaitReadable(int fd, int64_t timeout) override { return m_Inner->WaitReadable(fd, timeout); }
    int Close(int fd) override { return m_Inner->Close(fd); }

    int Ioctl(int fd, unsigned long request, uintptr_t argument) override {
        if (request == CBB_IOCTL_COMMAND) {
            auto* record = reinterpret_cast<CbbCommandRecord*>(argument);
            // Code and reply buffer are read before the call because the record is reused for the
            // answer: word 0 goes in as the command code and comes back as the command's id. The
            // top bit is masked off so that the id matches the one a later acknowledgement asks
            // for.
            uint32_t code = record->word[0];
            uint32_t replyBuffer = record->word[3];
            int result = m_Inner->Ioctl(fd, request, argument);
            uint32_t id = record->word[0] & 0x7FFFFFFF;
            if (code == CBB_CMD_JVS_SENSE) m_SenseIds[id] = true;
            // Keeps the reply buffer and the wire bytes under the id. The acknowledgement record
            // carries the id but not the packet, so without this the tap could not tell an address
            // command from another send.
            if (code == CBB_CMD_JVS_SEND && !writes.empty()) m_Sends[id] = {replyBuffer, writes.back()};
            return result;
        }
        if (request == CBB_IOCTL_ACK && m_EndlessBus) {
            auto* ack = reinterpret_cast<CbbAckRecord*>(argument);
            // Read before the call, since the inner device may write its answer over the same
            // record.
            uint32_t id = ack->word[0];
            int result = m_Inner->Ioctl(fd, request, argument);
            if (m_SenseIds.count(id)) ack->word[2] = 3;  // more nodes wait for an address
            auto send = m_Sends.find(id);
            // Index 3 is the first command byte, after sync, node address and length. For address
            // packets those are 0xE0, 0xFF and 3, none of which grows by escaping after the sync,
            // so the index holds on the wire.
            if (send != m_Sends.end() && send->second.wire.size() > 3 && send->second.wire[3] == 0xF1) {
                // An address command that some node always answers.
                const Bytes reply = {0xE0, 0x00, 0x03, 0x01, 0x01, 0x05};
                // The forged reply must lie where the library will look for it, so the position is
                // moved to the buffer named in the send. Going through the inner device keeps
                // these bytes out of the write log. The length byte 3 covers status, report and
                // checksum, and the checksum is 3 + 1 + 1 = 5.
                m_Inner->Ioctl(fd, CBB_IOCTL_SEEK, send->second.replyBuffer);
                m_Inner->Write(fd, reply.data(), reply.size());
                // Overwrites whatever the board answered, so the command looks completed with a
                // 6-byte reply even after the one real node has taken its address and gone quiet.
                ack->word[0] |= 0x80000000u;
                ack->word[1] = 1;
                ack->word[2] = send->second.replyBuffer;
                ack->word[3] = static_cast<uint32_t>(reply.size());
                ++addressCommands;
            }
            return result;
        }
        return m_Inner->Ioctl(fd, request, argument);
    }

    void CorruptNextSync() { m_CorruptSync = true; }
    void SetEndlessBus(bool endless) { m_EndlessBus = endless; }

    std::vector<Bytes> writes;
    std::vector<Bytes> reads;
    int addressCommands = 0;

private:
    struct Send {
        uint32_t replyBuffer;
        Bytes wire;
    };
    PlatformBaseboardDevice* m_Inner;
    bool m_CorruptSync = false;
    bool m_EndlessBus = false;
    // Used as a set of the ids that belong to sense commands; the stored value is not looked at.
    std::map<uint32_t, bool> m_SenseIds;
    std::map<uint32_t, Send> m_Sends;
};

// The library's clock under the test's control: sleeps advance it at once
// and record how many packets the bus had seen by then.
struct TestClock {
    int64_t now = 1000000;
    std::vector<int64_t> sleeps;
    std::vector<size_t> packetsAtSleep;
    PlatformJvsBusSim* bus = nullptr;

    static int64_t Now(void* user) { return static_cast<TestClock*>(user)->now; }
    static void Sleep(void* user, int64_t usec) {
        auto* clock = static_cast<TestClock*>(user);
        clock->now += usec;
        clock->sleeps.push_back(usec);
        // Both lists grow together, so entry i of each describes the same sleep. With no bus
        // attached the packet count is 0.
        clock->packetsAtSleep.push_back(clock->bus ? clock->bus->GetRequestLog().size() : 0);
    }
};

class AmJvsTest : public testing::Test {
protected:
    void SetUp() override { PlatformSetChipsetPorts(&m_Ports); }

    // The order matters. The JVS layer and the library shut down while their device still exists,
    // then the platform is pointed away from the tap before the tap is destroyed, and the tap goes
    // before the board it points into. The test on m_Board covers tests that built no board or
    // have already dropped it.
    void TearDown() override {
        amJvsExit();
        amLibExit();
        amJvsSetLogLevel(0);
        amMiscSetClock(nullptr);
        if (m_Board) PlatformSetBaseboardDevice(&m_Board->Device());
        m_Tap.reset();
        m_Board.reset();
        PlatformSetChipsetPorts(nullptr);
    }

    // A software board with `nodes` I/O nodes behind a tap, the library
    // started on it and the test clock installed.
    void StartBoard(int nodes) {
        m_Board = std::make_unique<testkit::SoftwareBoard>(m_Dirs.Nvram(), nodes);
        m_Tap = std::make_unique<BusTap>(&m_Board->Device());
        // Has to come before amLibInit, so that the library opens the tap and its traffic is
        // logged from the start. The clock is installed first as well, so a pause during start-up
        // does not cost real time.
        PlatformSetBaseboardDevice(m_Tap.get());
        m_Clock.bus = &m_Board->Bus();
        AmMiscClock clock{TestClock::Now, TestClock::Sleep, &m_Clock};
        amMiscSetClock(&clock);
        ASSERT_EQ(amLibInit(nullptr), 0);
        ASSERT_EQ(amLibIsReady(), 1);
    }

    // Sends and polls until the reply is in.
    int Exchange(const AmJvsPacket& request, AmJvsReply* reply) {
        int result = amJvsSendRequest(&request);
        if (result != 0) return result;
        do {
            // 1 means the reply is still pending. Both 0 and an error end the loop; it has no
            // limit of its own and relies on the board's timeout when no node answers.
            result = amJvsRecvAcknowledge(&request, reply);
        } while (result == 1);
        return result;
    }

    // The per-frame request of a node as the board I/O glue builds it.
    static AmJvsPacket FrameRequest(uint8_t node) {
        AmJvsPacket request;
        amJvsClearRequest(&request, node);
        amJvsReqSwitchInput(&request, 1, 2);
        amJvsReqAnalogInput(&request, 8);
        amJvsReqCoinInput(&request, 2);
        return request;
    }

    testkit::TempDirs m_Dirs;
    PlatformSoftwareChipsetPorts m_Ports;
    std::unique_ptr<testkit::SoftwareBoard> m_Board;
    std::unique_ptr<BusTap> m_Tap;
    TestClock m_Clock;
};

// ---------------------------------------------------------------- packets

TEST_F(AmJvsTest, RequestOfThreeCommandsHasTheExactBytesAndReportSizes) {
    AmJvsPacket request = FrameRequest(1);
    EXPECT_EQ(PacketBytes(request), (Bytes{0xE0, 0x01, 0x08, 0x20, 0x01, 0x02, 0x22, 0x08, 0x21, 0x02, 0x79}));
    // Positions are byte indexes into the packet. The header takes 0 to 2, the switch command
    // three bytes from 3, the analog command two from 6, which puts the coin command at 8. A
    // command cannot start at 0, so 0 marks an unused entry.
    EXPECT_EQ(request.commandPos[0], 3);
    EXPECT_EQ(request.commandPos[1], 6);
    EXPECT_EQ(request.commandPos[2], 8);
    EXPECT_EQ(request.commandPos[3], 0);
    // Expected report sizes include the status byte: switches 1 + 1 system byte + 1 player * 2 =
    // 4, analog 1 + 8 * 2 = 17, coins 1 + 2 * 2 = 5.
    EXPECT_EQ(request.reportSize[0], 4);
    EXPECT_EQ(request.reportSize[1], 17);
    EXPECT_EQ(request.reportSize[2], 5);
    // The result is the command's place in the request, counted from 0, not its byte position.
    EXPECT_EQ(amJvsFindCommand(&request, 0x22), 1);
    EXPECT_EQ(amJvsFindCommand(&request, 0x32), AM_JVS_ERR_NO_COMMAND);

    // The output command the system I/O object appends each frame.
    const uint8_t outputs[3] = {0x00, 0x02, 0x80};
    // Appending rewrites the length and the checksum. The length goes from 8 to 0x0D for five new
    // bytes, and the new checksum takes the place the old one had: 0x79 + 5 + 0x32 + 3 + 0 + 2 +
    // 0x80 = 0x135, of which 0x35 is kept.
    EXPECT_EQ(amJvsReqOutput1(&request, 3, outputs), 0);
    EXPECT_EQ(PacketBytes(request),
              (Bytes{0xE0, 0x01, 0x0D, 0x20, 0x01, 0x02, 0x22, 0x08, 0x21, 0x02, 0x32, 0x03, 0x00, 0x02, 0x80, 0x35}));
    EXPECT_EQ(request.reportSize[3], 1);
}

TEST_F(AmJvsTest, BuildersWriteTheirCommandBytes) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below may not capture; they can use kData
        // because it is static.
        int (*build)(AmJvsPacket*);
        Bytes command;
        // Status byte included, as in rotary with three channels: 1 + 3 * 2 = 7. The identify and
        // feature reports end at a terminator instead of at a length known from the request, and
        // their entry is 255.
        uint8_t reportSize;
    };
    static const uint8_t kData[4] = {0x11, 0x22, 0x33, 0x44};
    // Sixteen-bit amounts go high byte first: 300 is 0x012C and travels as 1, 0x2C. The raw case
    // is sized by its first byte, 0x11, a known command with a two-byte report.
    const Case cases[] = {
        {"identify", amJvsReqIoIdentify, {0x10}, 255},
        {"feature", amJvsReqFeatureCheck, {0x14}, 255},
        {"keycode", amJvsReqKeycodeInput, {0x24}, 2},
        {"rotary", [](AmJvsPacket* r) { return amJvsReqRotaryInput(r, 3); }, {0x23, 3}, 7},
        {"screen", [](AmJvsPacket* r) { return amJvsReqScreenPosition(r, 1); }, {0x25, 1}, 5},
        {"misc", [](AmJvsPacket* r) { return amJvsReqMiscSwitch(r, 2); }, {0x26, 2}, 4},
        {"payout left", [](AmJvsPacket* r) { return amJvsReqPayoutRemaining(r, 1); }, {0x2E, 1}, 5},
        {"coin down", [](AmJvsPacket* r) { return amJvsReqCoinDecrease(r, 2, 0x0102); }, {0x30, 2, 1, 2}, 1},
        {"payout up", [](AmJvsPacket* r) { return amJvsReqPayoutIncrease(r, 1, 300); }, {0x31, 1, 1, 0x2C}, 1},
        {"analog out",
         [](AmJvsPacket* r) { return amJvsReqAnalogOutput(r, 2, kData); },
         {0x33, 2, 0x11, 0x22, 0x33, 0x44},
         1},
        {"chars", [](AmJvsPacket* r) { return amJvsReqCharOutput(r, 2, kData); }, {0x34, 2, 0x11, 0x22}, 1},
        {"coin up", [](AmJvsPacket* r) { return amJvsReqCoinIncrease(r, 1, 5); }, {0x35, 1, 0, 5}, 1},
        {"payout down", [](AmJvsPacket* r) { return amJvsReqPayoutDecrease(r, 1, 5); }, {0x36, 1, 0, 5}, 1},
        {"output 2", [](AmJvsPacket* r) { return amJvsReqOutput2(r, 1, 0x0F); }, {0x37, 1, 0x0F}, 1},
        {"output 3", [](AmJvsPacket* r) { return amJvsReqOutput3(r, 0, 0xF0); }, {0x38, 0, 0xF0}, 1},
        {"main id", [](AmJvsPacket* r) { return amJvsReqMainId(r, "AB", 3); }, {0x15, 'A', 'B', 0}, 255},
        {"raw", [](AmJvsPacket* r) { return amJvsReqRaw(r, kData, 2); }, {0x11, 0x22}, 2},
    };
    for (const Case& c : cases) {
        AmJvsPacket request;
        amJvsClearRequest(&request, 2);
        ASSERT_EQ(c.build(&request), 0) << c.name;
        // The length byte counts the command and the checksum, but not sync, address or itself.
        Bytes expected = {0xE0, 0x02, static_cast<uint8_t>(c.command.size() + 1)};
        expected.insert(expected.end(), c.command.begin(), c.command.end());
        uint8_t sum = 0;
        // Starts at 1 because the sync byte is not summed. For identify at node 2 that gives 2 + 2
        // + 0x10 = 0x14.
        for (size_t i = 1; i < expected.size(); ++i) sum = static_cast<uint8_t>(sum + expected[i]);
        expected.push_back(sum);
        EXPECT_EQ(PacketBytes(request), expected) << c.name;
        EXPECT_EQ(request.reportSize[0], c.reportSize) << c.name;
    }

    // Broadcasts go to 0xFF whatever the request was cleared for.
    AmJvsPacket request;
    amJvsClearRequest(&request, 3);
    ASSERT_EQ(amJvsReqReset(&request), 0);
    // 0xFF + 3 + 0xF0 + 0xD9 is 0x2CB, and the checksum keeps the low byte 0xCB.
    EXPECT_EQ(PacketBytes(request), (Bytes{0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB}));
    amJvsClearRequest(&request, 3);
    ASSERT_EQ(amJvsReqAddressSet(&request, 2), 0);
    EXPECT_EQ(PacketBytes(request), (Bytes{0xE0, 0xFF, 0x03, 0xF1, 0x02, 0xF5}));

    // Identification and the inputs a feature table calls for.
    amJvsClearRequest(&request, 1);
    ASSERT_EQ(amJvsReqIdentification(&request), 0);
    EXPECT_EQ(PacketBytes(request), (Bytes{0xE0, 0x01, 0x05, 0x11, 0x12, 0x13, 0x14, 0x50}));
    AmJvsFeature feature = {};
    feature.switchPlayers = 2;
    // Thirteen switches need two bytes per player, hence the second 2 after 0x20 below. The
    // switchInput flag stays 0, so the count alone brings the command in, while the analog
    // channels left at 0 add none.
    feature.switchCount = 13;
    feature.coinSlots = 2;
    feature.rotaryChannels = 1;
    feature.keycodeInput = 1;
    amJvsClearRequest(&request, 1);
    ASSERT_EQ(amJvsReqFeatureInputs(&request, &feature), 0);
    // Skips the three header bytes and the checksum, which leaves the commands.
    EXPECT_EQ(Bytes(request.packet + 3, request.packet + request.length - 1),
              (Bytes{0x20, 2, 2, 0x21, 2, 0x23, 1, 0x24}));

    EXPECT_EQ(amJvsReqSwitchInput(nullptr, 1, 2), AM_JVS_ERR_ARGUMENT);
    EXPECT_EQ(amJvsReqRaw(&request, kData, 0), AM_JVS_ERR_ARGUMENT);
    EXPECT_EQ(amJvsReqOutput1(&request, 2, nullptr), AM_JVS_ERR_ARGUMENT);
    EXPECT_EQ(amJvsClearRequest(nullptr, 1), AM_JVS_ERR_ARGUMENT);
}

TEST_F(AmJvsTest, OverLongPacketIsRefusedAndLeavesTheRequestAsItWas) {
    // With three header bytes and a checksum, 250 data bytes make a packet of 254, one below the
    // limit of 255.
    Bytes ones(250, 0x01);
    AmJvsPacket request;
    amJvsClearRequest(&request, 1);
    ASSERT_EQ(amJvsReqRaw(&request, ones.data(), 250), 0);
    ASSERT_EQ(request.length, 254);
    // The whole structure is kept, not just the bytes, so a refused command that had already
    // entered its position or report size would show up too.
    AmJvsPacket before = request;

    // 255 bytes, but 0xE0 takes two on the wire.
    const uint8_t sync = 0xE0;
    EXPECT_EQ(amJvsReqRaw(&request, &sync, 1), AM_JVS_ERR_TOO_LONG);
    EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
    // 256 bytes unescaped.
    EXPECT_EQ(amJvsReqRaw(&request, ones.data(), 2), AM_JVS_ERR_TOO_LONG);
    EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
    // Exactly 255 bytes with nothing to escape fits.
    EXPECT_EQ(amJvsReqRaw(&request, ones.data(), 1), 0);
    EXPECT_EQ(request.length, 255);

    // Escapes count too: 206 bytes, 406 on the wire.
    Bytes marks(200, 0xD0);
    amJvsClearRequest(&request, 1);
    // The 206 bytes are three of header, command and count, 200 marks and a checksum; each mark
    // takes a second byte on the wire. The packet would pass a check on its plain length, so this
    // catches a limit that ignores escaping.
    EXPECT_EQ(amJvsReqOutput1(&request, 200, marks.data()), AM_JVS_ERR_TOO_LONG);
    EXPECT_EQ(request.length, 0);
}

// ---------------------------------------------------------------- bring-up

TEST_F(AmJvsTest, BringUpResetsTwiceThenAddressesFarthestNodeFirst) {
    for (int nodes = 0; nodes <= 3; ++nodes) {
        SCOPED_TRACE(nodes);
        StartBoard(nodes);
        // Drops the entries of the previous round and of the library's own start, so that the
        // lists below hold just the pauses of amJvsInit.
        m_Clock.sleeps.clear();
        m_Clock.packetsAtSleep.clear();
        amJvsSetLogLevel(1);
        testing::internal::CaptureStderr();
        ASSERT_EQ(amJvsInit(), 0);
        std::string log = testing::internal::GetCapturedStderr();
        // A bus without nodes is not a failed start: amJvsInit returns 0 and leaves one log line.
        EXPECT_EQ(log, nodes == 0 ? "No JVS I/O Board\n" : "");
        EXPECT_EQ(amJvsIsInit(), 1);
        EXPECT_EQ(amJvsGetNodeCount(), nodes);

        // Reset, a second's pause, reset, a second's pause, then addresses.
        std::vector<testkit::JvsRequest> sent = m_Board->Requests();
        // Two resets, then one address command per node. With no nodes, no address is sent at all.
        ASSERT_EQ(sent.size(), static_cast<size_t>(2 + nodes));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(sent[i].address, 0xFF);
            EXPECT_EQ(sent[i].data, (Bytes{0xF0, 0xD9}));
        }
        EXPECT_EQ(m_Clock.sleeps, (std::vector<int64_t>{1000000, 1000000}));
        // Shows the order, which the sleep lengths alone would not: one packet was out at the
        // first pause and two at the second, so each pause follows its reset.
        EXPECT_EQ(m_Clock.packetsAtSleep, (std::vector<size_t>{1, 2}));
        // Entries 0 and 1 are the resets, so address n is found at 1 + n. With three nodes, node 2
        // takes address 1, node 1 takes 2 and node 0 takes 3.
        for (int n = 1; n <= nodes; ++n) {
            EXPECT_EQ(sent[1 + n].address, 0xFF);
            EXPECT_EQ(sent[1 + n].data, (Bytes{0xF1, static_cast<uint8_t>(n)}));
        }
        // Node 0 is nearest the board: it ends with the highest address.
        for (int index = 0; index < nodes; ++index) EXPECT_EQ(m_Board->Bus().GetAddress(index), nodes - index);

        EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);  // already started
        EXPECT_EQ(amJvsExit(), 0);
        EXPECT_EQ(amJvsExit(), AM_JVS_ERR_NOT_STARTED);
        EXPECT_EQ(amJvsGetNodeCount(), AM_JVS_ERR_NOT_STARTED);
        // StartBoard runs again in the next round, so the board is taken down here in the same
        // order as in TearDown, with the tap out of use before it is destroyed.
        amLibExit();
        PlatformSetBaseboardDevice(&m_Board->Device());
        m_Tap.reset();
        m_Board.reset();
    }
}

TEST_F(AmJvsTest, IdentificationOfEveryNode) {
    StartBoard(3);
    PlatformJvsNodeDescription far;
    far.identification = "FAR NODE;Ver2.00";
    far.analogChannels = 0;
    far.coinSlots = 0;
    // Index 2 is the farthest of three nodes and therefore gets address 1, which is why the loop
    // expects this description there.
    m_Board->Bus().SetNodeDescription(2, far);
    ASSERT_EQ(amJvsInit(), 0);
    ASSERT_EQ(amJvsGetNodeCount(), 3);

    const PlatformJvsNodeDescription near;
    for (int address = 1; address <= 3; ++address) {
        SCOPED_TRACE(address);
        const PlatformJvsNodeDescription& expected = address == 1 ? far : near;
        AmJvsPacket request;
        AmJvsReply reply;
        amJvsClearRequest(&request, static_cast<uint8_t>(address));
        amJvsReqIoIdentify(&request);
        ASSERT_EQ(Exchange(request, &reply), 0);
        char text[AM_JVS_TEXT_SIZE];
        ASSERT_EQ(amJvsAckIoIdentify(&request, &reply, text), 0);
        EXPECT_EQ(std::string(text), expected.identification);

        amJvsClearRequest(&request, static_cast<uint8_t>(address));
        amJvsReqIdentification(&request);
        ASSERT_EQ(Exchange(request, &reply), 0);
        AmJvsIdentification id = {};
        ASSERT_EQ(amJvsAckIdentification(&request, &reply, &id), 0);
        EXPECT_EQ(id.commandRevision, expected.commandRevision);
        EXPECT_EQ(id.jvsRevision, expected.jvsRevision);
        EXPECT_EQ(id.commVersion, expected.commVersion);
        EXPECT_EQ(id.feature.switchInput, 1);
        EXPECT_EQ(id.feature.switchPlayers, expected.players);
        EXPECT_EQ(id.feature.switchCount, expected.switchesPerPlayer);
        // The far node has neither coin slots nor analog channels. Flags and counts must then read
        // as 0, and so must analogBits, whatever its description holds for them.
        EXPECT_EQ(id.feature.coinInput, expected.coinSlots ? 1 : 0);
        EXPECT_EQ(id.feature.coinSlots, expected.coinSlots);
        EXPECT_EQ(id.feature.analogInput, expected.analogChannels ? 1 : 0);
        EXPECT_EQ(id.feature.analogChannels, expected.analogChannels);
        EXPECT_EQ(id.feature.analogBits, expected.analogChannels ? expected.analogBits : 0);
        EXPECT_EQ(id.feature.generalOutput, 1);
        EXPECT_EQ(id.feature.generalOutputSlots, expected.generalOutputs);
        EXPECT_EQ(id.feature.rotaryInput, 0);
    }
}

TEST_F(AmJvsTest, BusAskingForMoreThan31AddressesFailsTheStart) {
    StartBoard(1);
    m_Tap->SetEndlessBus(true);
    amJvsSetLogLevel(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many JVS nodes\n");
    // Counted when the tap forges a reply. After 31 answered address commands the sense line still
    // asks for more, and the start gives up without sending another.
    EXPECT_EQ(m_Tap->addressCommands, 31);
    EXPECT_EQ(amJvsIsInit(), 0);
    // The failed start gave everything back: a new start works.
    m_Tap->SetEndlessBus(false);
    EXPECT_EQ(amJvsInit(), 0);
    EXPECT_EQ(amJvsGetNodeCount(), 1);
}

TEST_F(AmJvsTest, StartNeedsTheLibrary) {
    // StartBoard is not called here, so the library has not been initialised.
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);
    EXPECT_EQ(amJvsIsInit(), 0);
    AmJvsPacket request = FrameRequest(1);
    EXPECT_EQ(amJvsSendRequest(&request), AM_JVS_ERR_NOT_STARTED);
    amJvsClearRequest(&request, 0xFF);
    amJvsReqReset(&request);
    EXPECT_EQ(amJvsSendRequest(&request), AM_JVS_ERR_NOT_STARTED);  // no buffers either
    AmJvsReply reply;
    // Neither send was accepted, so no slot is held for this packet.
    EXPECT_EQ(amJvsRecvAcknowledge(&request, &reply), AM_JVS_ERR_NO_REQUEST);
}

// ---------------------------------------------------------------- exchange

TEST_F(AmJvsTest, FrameExchangeReadsInputsAndEscapesBothWays) {
    StartBoard(1);
    ASSERT_EQ(amJvsInit(), 0);
    PlatformJvsNodeInputs inputs;
    inputs.gunX = 0xE0D0;  // both marks travel escaped in the reply
    inputs.gunY = 0x1234;
    inputs.trigger = true;
    inputs.start = true;
    inputs.test = true;
    inputs.coins[0] = 3;
    inputs.coins[1] = 0x3FFF;
    m_Board->SetInputs(0, inputs);

    AmJvsPacket request = FrameRequest(1);
    const uint8_t outputs[3] = {0xE0, 0xD0, 0x40};  // and in the request
    ASSERT_EQ(amJvsReqOutput1(&request, 3, outputs), 0);
    // The start-up traffic is dropped, so the single write and the single read checked below
    // belong to this exchange.
    m_Tap->writes.clear();
    m_Tap->reads.clear();
    AmJvsReply reply;
    ASSERT_EQ(Exchange(request, &reply), 0);

    // On the wire: every 0xE0 and 0xD0 after the sync is 0xD0, byte - 1.
    ASSERT_EQ(m_Tap->writes.size(), 1u);
    // Length and checksum are worked out before escaping. The packet grows from 16 to 18 bytes,
    // yet the length stays 0x0D, and the checksum 0xA3 comes from the plain 0xE0 and 0xD0.
    EXPECT_EQ(m_Tap->writes[0], (Bytes{0xE0, 0x01, 0x0D, 0x20, 0x01, 0x02, 0x22, 0x08, 0x21, 0x02, 0x32, 0x03, 0xD0,
                                       0xDF, 0xD0, 0xCF, 0x40, 0xA3}));
    EXPECT_EQ(m_Board->GetOutputs(0), (Bytes{0xE0, 0xD0, 0x40}));
    ASSERT_EQ(m_Tap->reads.size(), 1u);
    const Bytes& wire = m_Tap->reads[0];
    const Bytes gunX = {0xD0, 0xDF, 0xD0, 0xCF};
    EXPECT_NE(std::search(wire.begin(), wire.end(), gunX.begin(), gunX.end()), wire.end());

    // Four bytes of sync, address, length and status, then reports of 4, 17, 5 and 1 bytes and a
    // checksum make 32. The positions below are the running sums from 4: 4, 8, 25 and 30. The
    // length is that of the unescaped reply.
    EXPECT_EQ(reply.length, 32);
    EXPECT_EQ(reply.reportPos[0], 4);
    EXPECT_EQ(reply.reportPos[1], 8);
    EXPECT_EQ(reply.reportPos[2], 25);
    EXPECT_EQ(reply.reportPos[3], 30);

    uint8_t bytes[4];
    // Player 255 selects the system byte that comes ahead of the players' switches. It is a single
    // byte, so the second one asked for is filled with 0.
    ASSERT_EQ(amJvsAckSwitchInput(&request, &reply, 255, 2, bytes), 0);
    EXPECT_EQ(bytes[0], 0x80);  // TEST
    EXPECT_EQ(bytes[1], 0x00);
    ASSERT_EQ(amJvsAckSwitchInput(&request, &reply, 0, 4, bytes), 0);
    EXPECT_EQ(bytes[0], 0x82);  // START and trigger
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x00);  // only two bytes per player were asked for
    // The request covered one player, so player 1 is out of range although the caller's buffer
    // would do.
    EXPECT_EQ(amJvsAckSwitchInput(&request, &reply, 1, 2, bytes), AM_JVS_ERR_ARGUMENT);

    ASSERT_EQ(amJvsAckAnalogInput(&request, &reply, 0, bytes), 0);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 0xE0D0);
    ASSERT_EQ(amJvsAckAnalogInput(&request, &reply, 1, bytes), 0);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 0x1234);
    ASSERT_EQ(amJvsAckAnalogInput(&request, &reply, 7, bytes), 0);
    EXPECT_EQ(amJvsAckAnalogInput(&request, &reply, 8, bytes), AM_JVS_ERR_ARGUMENT);

    // Coin slots count from 1, unlike analog channels, which count from 0. With two slots asked
    // for, 0 and 3 are both refused.
    ASSERT_EQ(amJvsAckCoinInput(&request, &reply, 1, bytes), 0);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 3);
    ASSERT_EQ(amJvsAckCoinInput(&request, &reply, 2, bytes), 0);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 0x3FFF);
    EXPECT_EQ(amJvsAckCoinInput(&request, &reply, 0, bytes), AM_JVS_ERR_ARGUMENT);
    EXPECT_EQ(amJvsAckCoinInput(&request, &reply, 3, bytes), AM_JVS_ERR_ARGUMENT);

    EXPECT_EQ(amJvsAckKeycodeInput(&request, &reply), AM_JVS_ERR_NO_COMMAND);
    int index = -1, position = -1;
    // Finds the report of any command in the request: the output command came fourth, so its index
    // is 3.
    EXPECT_EQ(amJvsGetReport(&request, &reply, 0x32, &index, &position), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(position, 30);
}

TEST_F(AmJvsTest, BadRepliesFailAndFreeTheirSlot) {
    StartBoard(1);
    ASSERT_EQ(amJvsInit(), 0);
    AmJvsPacket request = FrameRequest(1);
    AmJvsReply reply;

    m_Board->SetJvsFault(0, PlatformJvsFault::BadChecksum);
    EXPECT_EQ(Exchange(request, &reply), AM_JVS_ERR_BAD_REPLY);
    // The bad reply has been taken and its slot given up. If errors kept their slot, repeated
    // failures would in the end use up the whole table.
    EXPECT_EQ(amJvsRecvAcknowledge(&request, &reply), AM_JVS_ERR_NO_REQUEST);  // slot freed
    m_Board->SetJvsFault(0, PlatformJvsFault::None);
    EXPECT_EQ(Exchange(request, &reply), 0);

    amJvsSetLogLevel(1);
    // The tap spoils the sync after the board has built a good reply, so the sync check is what
    // fails here, not the checksum.
    m_Tap->CorruptNextSync();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Exchange(request, &reply), AM_JVS_ERR_BAD_REPLY);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ack SYNC Code Error\n");

    // No reply: the baseboard's timeout (-1) is a baseboard error.
    m_Board->SetJvsFault(0, PlatformJvsFault::NoReply);
    EXPECT_EQ(Exchange(request, &reply), AM_JVS_ERR_BASEBOARD1);
    m_Board->SetJvsFault(0, PlatformJvsFault::None);

    // A late reply stays pending for a few polls, then arrives.
    m_Board->SetJvsFault(0, PlatformJvsFault::LateReply);
    m_Board->Bus().SetLateReplyPolls(2);
    // Sent and polled by hand, because Exchange would hide the two pending results that the test
    // is about.
    ASSERT_EQ(amJvsSendRequest(&request), 0);
    EXPECT_EQ(amJvsRecvAcknowledge(&request, &reply), 1);
    EXPECT_EQ(amJvsRecvAcknowledge(&request, &reply), 1);
    EXPECT_EQ(amJvsRecvAcknowledge(&request, &reply), 0);
    m_Board->SetJvsFault(0, PlatformJvsFault::None);

    // A report with another status than 1 reads as -4.
    m_Board->SetJvsFault(0, PlatformJvsFault::FailedIdentification);
    amJvsClearRequest(&request, 1);
    amJvsReqIdentification(&request);
    // The exchange succeeds because the reply as a whole is well formed with a good status; the
    // failure sits in the single reports and appears when they are read.
    ASSERT_EQ(Exchange(request, &reply), 0);
    EXPECT_EQ(amJvsAckCommandRevision(&request, &reply), AM_JVS_ERR_REPORT);
    AmJvsIdentification id;
    EXPECT_EQ(amJvsAckIdentification(&request, &reply, &id), AM_JVS_ERR_REPORT);
    AmJvsFeature feature;
    EXPECT_EQ(amJvsAckFeatureCheck(&request, &reply, &feature), AM_JVS_ERR_REPORT);

    // A node that does not know a command answers with status 2: -3.
    m_Board->SetJvsFault(0, PlatformJvsFault::None);
    amJvsClearRequest(&request, 1);
    amJvsReqKeycodeInput(&request);
    // Here the status of the whole reply is bad, so the exchange itself fails and there are no
    // reports to read.
    EXPECT_EQ(Exchange(request, &reply), AM_JVS_ERR_BAD_REPLY);
}

TEST_F(AmJvsTest, AllSixtyFourSlotsBusyGivesMinusTwo) {
    StartBoard(2);
    ASSERT_EQ(amJvsInit(), 0);
    AmJvsPacket request = FrameRequest(1);
    // The same packet may be outstanding many times; each send takes a slot of its own and none is
    // collected inside the loop.
    for (int i = 0; i < AM_JVS_SLOTS; ++i) ASSERT_EQ(amJvsSendRequest(&request), 0) << i;
    AmJvsPacket other = FrameRequest(2);
    EXPECT_EQ(amJvsSendRequest(&other), AM_JVS_ERR_BUSY);
    AmJvsReply reply;
    // A refused send leaves nothing behind to poll for.
    EXPECT_EQ(amJvsRecvAcknowledge(&other, &reply), AM_JVS_ERR_NO_REQUEST);
    // Collecting one reply frees one slot.
    EXPECT_EQ(amJvsRecvAcknowledge(&request, &reply), 0);
    // The one freed slot goes to the other request. With 63 copies of the first still waiting, the
    // next send is refused again.
    EXPECT_EQ(amJvsSendRequest(&other), 0);
    EXPECT_EQ(amJvsSendRequest(&other), AM_JVS_ERR_BUSY);
    // The reply is picked by the request passed in, so the older waiting packets do not get in the
    // way.
    EXPECT_EQ(amJvsRecvAcknowledge(&other, &reply), 0);
}

TEST_F(AmJvsTest, NoBoardStartsWithZeroNodesAndStillSends) {
    StartBoard(0);
    ASSERT_EQ(amJvsInit(), 0);
    EXPECT_EQ(amJvsGetNodeCount(), 0);
    AmJvsPacket request = FrameRequest(1);
    // Sending needs no node to be present; that nobody is there shows when the reply is polled
    // for.
    EXPECT_EQ(amJvsSendRequest(&request), 0);
    AmJvsReply reply;
    EXPECT_LT(amJvsRecvAcknowledge(&request, &reply), 0);  // nobody answers
}

// ---------------------------------------------------------------- parsing

// Builds a checked reply record by hand: status 1, then the given bytes.
AmJvsReply MakeReply(const Bytes& reports) {
    // The bytes go in unescaped, as the parsers expect them, without passing through the
    // transport.
    AmJvsReply reply = {};
    // The length counts the status, the reports and the checksum. Three report bytes give a length
    // of 5 and a record of 8 bytes. It has to fit in a byte, so the reports must stay short.
    Bytes bytes = {0xE0, 0x00, static_cast<uint8_t>(reports.size() + 2), 0x01};
    bytes.insert(bytes.end(), reports.begin(), reports.end());
    uint8_t sum = 0;
    for (size_t i = 1; i < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    bytes.push_back(sum);
    std::memcpy(reply.bytes, bytes.data(), bytes.size());
    reply.length = static_cast<uint8_t>(bytes.size());
    return reply;
}

// The callback is a plain function without a context argument, so its count lives outside; the
// test sets it to 0 before parsing.
int g_CallbackCalls = 0;
int ThreeByteReports(const uint8_t* command, int, const uint8_t*, int) {
    ++g_CallbackCalls;
    // Returns the report's full size with the status byte, or -1 for a command it does not know
    // either.
    return command[0] == 0x70 ? 3 : -1;
}

TEST_F(AmJvsTest, ParseWalksVariableReportsAndAsksTheCallbackForUnknownOnes) {
    AmJvsPacket request;
    amJvsClearRequest(&request, 1);
    amJvsReqIoIdentify(&request);
    amJvsReqFeatureCheck(&request);
    const uint8_t unknown[2] = {0x70, 0x01};
    amJvsReqRaw(&request, unknown, 2);
    amJvsReqCommVersion(&request);
    amJvsReqScreenPosition(&request, 1);
    AmJvsReply reply = MakeReply({0x01, 'I',  'O',  0x00,                             // 0x10 at 4
                                  0x01, 0x01, 0x02, 0x0C, 0x00, 0x04, 0x01, 0, 0, 0,  // 0x14 at 8
                                  0x01, 0xAA, 0xBB,                                   // 0x70 at 18
                                  0x01, 0x30,                                         // 0x13 at 21
                                  0x02});                                             // 0x25 at 23, status 2

    // Has to come before the callback is set: with no one to size the 0x70 report, the reports
    // after it cannot be found.
    EXPECT_EQ(amJvsParseAcknowledge(&request, &reply), AM_JVS_ERR_UNKNOWN);
    ASSERT_EQ(amJvsSetUserCallback(nullptr), AM_JVS_ERR_ARGUMENT);
    ASSERT_EQ(amJvsSetUserCallback(ThreeByteReports), 0);
    g_CallbackCalls = 0;
    ASSERT_EQ(amJvsParseAcknowledge(&request, &reply), 0);
    // Asked once, for 0x70; the other four commands are sized by the parser itself.
    EXPECT_EQ(g_CallbackCalls, 1);
    // Each position is the last plus the last report's size: 4 + 4 for the text with its NUL, + 10
    // for the features, + 3 from the callback, + 2 for the version.
    const int expected[] = {4, 8, 18, 21, 23};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reply.reportPos[i], expected[i]) << i;

    char text[AM_JVS_TEXT_SIZE];
    ASSERT_EQ(amJvsAckIoIdentify(&request, &reply, text), 0);
    EXPECT_STREQ(text, "IO");
    AmJvsFeature feature;
    ASSERT_EQ(amJvsAckFeatureCheck(&request, &reply, &feature), 0);
    // A feature entry is a code and three parameters. The bytes 1, 2, 0x0C, 0 give switches for 2
    // players with 12 each; 4, 1, 0, 0 give one rotary channel; a 0 code ends the table.
    EXPECT_EQ(feature.switchPlayers, 2);
    EXPECT_EQ(feature.switchCount, 12);
    EXPECT_EQ(feature.rotaryInput, 1);
    EXPECT_EQ(feature.rotaryChannels, 1);
    EXPECT_EQ(feature.coinInput, 0);
    EXPECT_EQ(amJvsAckCommVersion(&request, &reply), 0x30);
    uint8_t position[4];
    // The parser located this report although it consists of a failing status alone; the error
    // appears when it is read.
    EXPECT_EQ(amJvsAckScreenPosition(&request, &reply, position), AM_JVS_ERR_REPORT);

    // An unknown feature code, and a text without its NUL.
    AmJvsPacket ident;
    amJvsClearRequest(&ident, 1);
    amJvsReqFeatureCheck(&ident);
    // The entry has a valid layout, so parsing steps over it without knowing code 9. The reader
    // that has to interpret it refuses.
    AmJvsReply bad = MakeReply({0x01, 0x09, 0, 0, 0, 0x00});
    ASSERT_EQ(amJvsParseAcknowledge(&ident, &bad), 0);
    EXPECT_EQ(amJvsAckFeatureCheck(&ident, &bad, &feature), AM_JVS_ERR_DATA);
    amJvsClearRequest(&ident, 1);
    amJvsReqIoIdentify(&ident);
    // The parser lets a text run to the end of the reply; the missing NUL is found when the text
    // is read.
    bad = MakeReply({0x01, 'A', 'B'});
    ASSERT_EQ(amJvsParseAcknowledge(&ident, &bad), 0);
    EXPECT_EQ(amJvsAckIoIdentify(&ident, &bad, text), AM_JVS_ERR_DATA);
}

TEST_F(AmJvsTest, ReportsCutShortByTheReplyReadAsMissing) {
    AmJvsPacket request = FrameRequest(1);
    // The switch report is whole; the analog report stops after 3 bytes.
    AmJvsReply reply = MakeReply({0x01, 0x00, 0x12, 0x34, 0x01, 0x80, 0x00, 0x7F});
    // A reply that ends early is not a parse error. What did arrive stays readable, and each
    // reader decides whether its own part is there.
    ASSERT_EQ(amJvsParseAcknowledge(&request, &reply), 0);
    uint8_t bytes[2];
    EXPECT_EQ(amJvsAckSwitchInput(&request, &reply, 0, 2, bytes), 0);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(amJvsAckAnalogInput(&request, &reply, 0, bytes), 0);
    // Channel 1 has its high byte 0x7F but no low byte. The next byte in the record is the
    // checksum, which must not be taken for the missing half.
    EXPECT_EQ(amJvsAckAnalogInput(&request, &reply, 1, bytes), AM_JVS_ERR_REPORT);
    // The coin report is absent altogether, and that gives the same error as one cut in the
    // middle.
    EXPECT_EQ(amJvsAckCoinInput(&request, &reply, 1, bytes), AM_JVS_ERR_REPORT);
}

}  // namespace
