/*
 * Checks the serial link from both ends of a pseudo-terminal: packets leave as lowercase hex pairs
 * with a slash after each packet and a newline after each batch, and the same text is decoded back
 * into a queue. Sending tests go through Send and Flush and read the master side. Receiving tests
 * feed Decode directly, or write to the master and let Poll fetch the text, then drain the queue
 * with Receive. The last test runs the whole network manager over the same line. Errors are seen
 * through captured log text, so the capture is installed before a port is used.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/net/serial_port.h"
#include "tools/link_packet_writer.h"

namespace {

// Capture gets nothing but the text, so the log has to gather in a global. SetUp empties it, and
// the decoder test empties it again for each row.
std::string g_Log;
void Capture(const char* text) { g_Log += text; }

// A pseudo-terminal: the port opens its slave side as the serial device; the
// test reads and writes the master side as the other end of the cable.
class SerialPortTest : public testing::Test {
protected:
    void SetUp() override {
        g_Log.clear();
        // The debug settings outlive a test. The old level, output and callback are kept here and
        // put back in TearDown.
        m_Level = KoDebugGetLevel();
        m_Output = KoDebugGetOutput();
        KoDebugSetLevel(3);
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        m_Callback = KoDebugSetCallback(Capture);
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process. The slave side can be opened only after grantpt and unlockpt have both
        // succeeded.
        m_Master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_Master, 0);
        ASSERT_EQ(grantpt(m_Master), 0);
        ASSERT_EQ(unlockpt(m_Master), 0);
        SerialSetPortPath(1, ptsname(m_Master));
    }
    void TearDown() override {
        // The default path returns before the master closes, so the setting does not go on naming
        // a terminal that is gone.
        SerialSetPortPath(1, "/dev/ttyS0");
        close(m_Master);
        KoDebugSetCallback(m_Callback);
        KoDebugSetOutput(m_Output);
        KoDebugSetLevel(m_Level);
    }

    // What the port wrote, waiting briefly for it.
    std::string ReadMaster() {
        std::string text;
        char buffer[4096];
        pollfd entry{m_Master, POLLIN, 0};
        // Each pass waits up to 100 ms, so the loop ends once the line has been quiet that long,
        // and every call that ends this way costs at least 100 ms. A hang-up also makes poll
        // return 1; the read then yields nothing and the break prevents endless spinning.
        while (poll(&entry, 1, 100) == 1) {
            const long n = read(m_Master, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    int m_Master = -1;
    int32_t m_Level = 0;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};

TEST_F(SerialPortTest, PacketsBecomeHexPairsAndOneLinePerFlush) {
    CSerialPort port;
    ASSERT_GE(port.Open(1, 0), 0);
    const uint8_t bytes[2] = {0x0B, 0xA0};
    ASSERT_EQ(port.Send(bytes, 2), 1);
    // The batch holds four digits and the slash, five characters. The newline is missing here
    // because Flush adds it.
    EXPECT_EQ(std::string(port.Batch(), static_cast<size_t>(port.BatchLength())), "0ba0/");
    port.Flush();
    EXPECT_EQ(port.BatchLength(), 0);
    const uint8_t four[4] = {1, 2, 3, 4};
    port.Send(four, 4);
    port.Send(four, 4);
    port.Flush();
    std::string text = ReadMaster();
    // The slave's output processing is off: the text arrives as written.
    EXPECT_NE(text.find("0ba0/\n"), std::string::npos);
    // Two sends without a Flush between them share one line: 2 x (8 digits + 1 slash) = 18
    // characters before the newline.
    EXPECT_NE(text.find("01020304/01020304/\n"), std::string::npos);
    EXPECT_EQ(std::string("01020304/01020304/").size(), 18u);
}

TEST_F(SerialPortTest, APacketThatDoesNotFitFlushesTheBatchFirstAndLongOnesAreRefused) {
    CSerialPort port;
    ASSERT_GE(port.Open(1, 0), 0);
    std::vector<uint8_t> big(300, 0xAB);
    port.Send(big.data(), 300);
    port.Send(big.data(), 300);  // 601 + 601 + 1 > 1024: the first goes out alone
    EXPECT_EQ(port.BatchLength(), 601);
    port.Flush();
    const std::string text = ReadMaster();
    // Each 300-byte packet takes 600 digits, a slash and its own newline, 602 characters. Index
    // 601 is therefore the first line's newline.
    EXPECT_EQ(text.size(), 2u * 602u);
    EXPECT_EQ(text[601], '\n');
    std::vector<uint8_t> tooLong(512, 1);
    EXPECT_EQ(port.Send(tooLong.data(), 512), 0);
    EXPECT_NE(g_Log.find("SERIAL ERROR:SEND DATA SIZE TOO LARGE!!"), std::string::npos);
    // 511 bytes is the longest packet that fits: 1022 digits and a slash make 1023, and the
    // newline fills the 1024. With 512 bytes the text alone would be 1025.
    EXPECT_EQ(port.Send(tooLong.data(), 511), 1);
    EXPECT_EQ(port.BatchLength(), 1023);
}

TEST_F(SerialPortTest, DecoderKeepsGoodPacketsAndDropsInvalidOnes) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::vector<uint8_t>> packets;
        const char* log;
    };
    // One byte more than the 256 a record holds. The expected code 97 is the digit 'a', so the
    // packet is given up at a digit past the limit and not at its slash.
    const std::string longPacket = std::string(257 * 2, 'a') + "/";
    // The number in a log text is the decimal code of the character that spoiled the packet: 47 is
    // '/', 90 'Z', 66 'B'. In each row with a later packet, that one must still arrive, which
    // shows the decoder picks up again after the damage.
    const Row rows[] = {
        {"TwoPackets", "0ba0/01020304/\n", {{0x0B, 0xA0}, {1, 2, 3, 4}}, ""},
        {"SlashWithoutByte", "/0b/\n", {{0x0B}}, "SERIAL ERROR:RECEIVE DATA INVALID:47"},
        {"BadCharacterDropsItsPacket", "0bZa0/ff/\n", {{0xFF}}, "SERIAL ERROR:RECEIVE DATA INVALID:90"},
        {"UppercaseIsNoDigit", "0B/\n", {}, "SERIAL ERROR:RECEIVE DATA INVALID:66"},
        {"OddDigitsAreNoPacket", "0ba/12/\n", {{0x12}}, "SERIAL ERROR:RECEIVE DATA INVALID:47"},
        {"LongerThanARecord", longPacket + "0c/\n", {{0x0C}}, "SERIAL ERROR:RECEIVE DATA INVALID:97"},
        {"UnendedPacketDiesAtLineEnd", "0b0c\n0d/\n", {{0x0D}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_Log.clear();
        // A new port for each row keeps queued packets and half-read digits of one row out of the
        // next.
        CSerialPort port;
        port.Decode(row.text.data(), static_cast<int32_t>(row.text.size()));
        std::vector<std::vector<uint8_t>> got;
        uint8_t buffer[256];
        // Receive returns the packet's length and gives nothing above zero once the queue is
        // empty, which ends the loop.
        for (int32_t n; (n = port.Receive(buffer)) > 0;) got.emplace_back(buffer, buffer + n);
        EXPECT_EQ(got, row.packets);
        if (row.log[0]) {
            EXPECT_NE(g_Log.find(row.log), std::string::npos) << g_Log;
        } else {
            EXPECT_EQ(g_Log.find("SERIAL ERROR"), std::string::npos) << g_Log;
        }
    }
}

TEST_F(SerialPortTest, TheHundredthWaitingPacketIsDropped) {
    CSerialPort port;
    std::string text;
    for (int i = 0; i < 100; ++i) text += "0b/";
    text += "\n";
    // Nothing calls Receive in between, so all 100 packets compete for the queue and the last
    // finds it full at 99.
    port.Decode(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(port.QueueCount(), 99);
    EXPECT_NE(g_Log.find("PUT QUEUE ERROR"), std::string::npos);
}

TEST_F(SerialPortTest, WriterTextReadsBackThroughTheLine) {
    CSerialPort port;
    ASSERT_GE(port.Open(1, 0), 0);
    const std::vector<LinkBytes> datagrams = {ToolLinkDatagram(0, ToolLinkPacket(15)),
                                              ToolLinkDatagram(1, ToolLinkIntPacket(5, 77))};
    const std::string text = ToolLinkSerialText(datagrams);
    ASSERT_EQ(write(m_Master, text.data(), text.size()), static_cast<long>(text.size()));
    // Text written to the master may reach the slave late or in pieces, so Poll is repeated for
    // about 50 ms at most until both packets are queued.
    for (int i = 0; i < 50 && port.QueueCount() < 2; ++i) {
        port.Poll();
        usleep(1000);
    }
    uint8_t buffer[256];
    // Three 4-byte words (sequence, size, type) make 12 bytes; the integer argument of the second
    // packet adds four.
    ASSERT_EQ(port.Receive(buffer), 12);
    EXPECT_EQ(LinkBytes(buffer, buffer + 12), datagrams[0]);
    ASSERT_EQ(port.Receive(buffer), 16);
    EXPECT_EQ(LinkBytes(buffer, buffer + 16), datagrams[1]);
}

TEST_F(SerialPortTest, TheLinkRunsOverTheLineWithItsKeepAlives) {
    AppSetSystemUsed(0);
    AppInitScreen(0, nullptr, 7, 1280);
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    CBackupMgr::GetSettings()->communication = 1;
    CBackupMgr::GetSettings()->cabinetId = 0;
    PlatformLinkSettings link;
    link.serialPath1 = ptsname(m_Master);
    NetSetLinkSettings(link);
    CNetLinkData::Create();
    CPrivateNetworkMgr::Create(NET_TRANSPORT_SERIAL);
    NetUpdate();  // Ready opens the line: linked at once
    EXPECT_EQ(CPrivateNetworkMgr::Get()->StateId(), NET_STATE_NON_SYNCH_ON);
    // The text read afterwards is compared whole, so a second keep-alive within these updates
    // would fail the test. Words travel low byte first: type 15 appears as 0f000000.
    for (int i = 0; i < 61; ++i) NetUpdate();
    // One keep-alive, alone in its batch: {sequence 0, size 4, type 15}.
    EXPECT_EQ(ReadMaster(), "00000000040000000f000000/\n");
    // The other cabinet's keep-alives hold the time-out off.
    ToolLinkSequence peer;
    // The peer sends at 0, 60 and so on up to 660, twelve keep-alives in 700 updates. The short
    // sleep lets each one reach the slave side before NetUpdate looks for it.
    for (int i = 0; i < 700; ++i) {
        if (i % 60 == 0) {
            const std::string text = ToolLinkSerialText({peer.Next(ToolLinkPacket(NET_PACKET_KEEP_ALIVE))});
            ASSERT_EQ(write(m_Master, text.data(), text.size()), static_cast<long>(text.size()));
            usleep(2000);
        }
        NetUpdate();
    }
    EXPECT_EQ(NetGetErrorCode(), 0);
    // Peek gives the number the peer would use next, so one less is the last one sent, and the
    // manager must have taken it in.
    EXPECT_EQ(CPrivateNetworkMgr::Get()->m_LastSequence, peer.Peek() - 1);
    CPrivateNetworkMgr::Destroy();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
    SerialSetPortPath(1, "/dev/ttyS0");
}

}  // namespace
