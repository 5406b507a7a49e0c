/*
 * Drives a simulated JVS bus with complete request frames and checks the replies byte by byte.
 * Requests are framed, escaped and sent through small helpers; replies go the opposite way, with
 * sync byte, address, length and checksum checked before the data is compared. Nodes have no
 * address after a reset, so most tests first reset the bus and hand out addresses. Inputs, faults
 * and counters are set or read directly on the simulator, beside the wire traffic.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/jvs_bus_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A request as the master puts it on the wire.
Bytes Wire(uint8_t address, const Bytes& data) {
    return PlatformJvsBusSim::Escape(PlatformJvsBusSim::Frame(address, data));
}

// The data bytes of a reply (status and reports), checked for framing.
Bytes ReplyData(const PlatformJvsBusSim::Transfer& transfer) {
    Bytes packet;
    EXPECT_TRUE(transfer.replied);
    EXPECT_TRUE(PlatformJvsBusSim::Unescape(transfer.wire.data(), transfer.wire.size(), &packet));
    if (packet.size() < 4) return {};
    EXPECT_EQ(packet[0], 0xE0);
    EXPECT_EQ(packet[1], 0x00);
    EXPECT_EQ(packet[2], packet.size() - 3);
    EXPECT_EQ(packet.back(), PlatformJvsBusSim::Checksum(packet.data(), packet.size()));
    return Bytes(packet.begin() + 3, packet.end() - 1);
}

PlatformJvsBusSim::Transfer Send(PlatformJvsBusSim& bus, uint8_t address, const Bytes& data) {
    Bytes wire = Wire(address, data);
    return bus.Send(wire.data(), wire.size());
}

// The reset is a broadcast to address 0xFF, and no node answers it.
void Reset(PlatformJvsBusSim& bus) { EXPECT_FALSE(Send(bus, 0xFF, {0xF0, 0xD9}).replied); }

// Sends one address request per node after the reset. The returned data is dropped, but ReplyData
// still checks that every request got a well-framed reply.
void AddressAll(PlatformJvsBusSim& bus) {
    Reset(bus);
    for (int n = 1; n <= bus.GetNodeCount(); ++n) ReplyData(Send(bus, 0xFF, {0xF1, static_cast<uint8_t>(n)}));
}

// Within a packet 0xE0 and 0xD0 are sent as the mark 0xD0 followed by the value less one: 0xD0
// 0xDF and 0xD0 0xCF. The leading sync stays as it is, and a plain 0xDF isn't changed in either
// direction. A mark with nothing after it can't be decoded and is refused.
TEST(JvsBusSimTest, EscapingRoundTripsSyncAndMarkBytes) {
    const Bytes packet = {0xE0, 0x01, 0xE0, 0xD0, 0x05, 0xDF};
    const Bytes wire = PlatformJvsBusSim::Escape(packet);
    EXPECT_EQ(wire, (Bytes{0xE0, 0x01, 0xD0, 0xDF, 0xD0, 0xCF, 0x05, 0xDF}));
    Bytes back;
    ASSERT_TRUE(PlatformJvsBusSim::Unescape(wire.data(), wire.size(), &back));
    EXPECT_EQ(back, packet);
    const Bytes trailing = {0xE0, 0x01, 0xD0};
    EXPECT_FALSE(PlatformJvsBusSim::Unescape(trailing.data(), trailing.size(), &back));
}

// Each address request is taken by the farthest node still without one: node 2 gets 1, node 1 gets
// 2, node 0 gets 3. The sense line reports unaddressed until the last node has its address, which
// is how a master knows when to stop.
TEST(JvsBusSimTest, SenseFollowsResetAndAddressAssignmentFarthestNodeFirst) {
    PlatformJvsBusSim bus(3);
    EXPECT_EQ(bus.Sense(), PLATFORM_JVS_SENSE_UNADDRESSED);
    Reset(bus);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(bus.Sense(), PLATFORM_JVS_SENSE_UNADDRESSED);
        EXPECT_EQ(ReplyData(Send(bus, 0xFF, {0xF1, static_cast<uint8_t>(n)})), (Bytes{0x01, 0x01}));
    }
    EXPECT_EQ(bus.Sense(), PLATFORM_JVS_SENSE_ALL_ADDRESSED);
    // Node 0 is nearest the board and ends with the highest address.
    EXPECT_EQ(bus.GetAddress(0), 3);
    EXPECT_EQ(bus.GetAddress(1), 2);
    EXPECT_EQ(bus.GetAddress(2), 1);
    // Nobody is left to take another address.
    EXPECT_FALSE(Send(bus, 0xFF, {0xF1, 4}).replied);
    Reset(bus);
    EXPECT_EQ(bus.GetAddress(0), 0);
    EXPECT_EQ(bus.Sense(), PLATFORM_JVS_SENSE_UNADDRESSED);

    PlatformJvsBusSim empty(0);
    EXPECT_EQ(empty.Sense(), PLATFORM_JVS_SENSE_NO_BOARD);
    EXPECT_FALSE(empty.SetNodeCount(4));
}

TEST(JvsBusSimTest, IdentificationAndFeatureList) {
    PlatformJvsBusSim bus(1);
    AddressAll(bus);
    // Five commands share one request. The reply has a single status byte, followed by one report
    // with its data per command, in the order asked.
    Bytes data = ReplyData(Send(bus, 1, {0x10, 0x11, 0x12, 0x13, 0x14}));
    const std::string ident = PlatformJvsNodeDescription().identification;
    Bytes expected = {0x01, 0x01};
    expected.insert(expected.end(), ident.begin(), ident.end());
    // The first 0x00 ends the identification text. Three pairs of report and value follow, and the
    // last 0x01 is the report of the feature list.
    expected.insert(expected.end(), {0x00, 0x01, 0x13, 0x01, 0x30, 0x01, 0x10, 0x01});
    // The features are four groups of four bytes, closed by a single 0x00.
    expected.insert(expected.end(), {0x01, 1, 8, 0, 0x02, 2, 0, 0, 0x03, 2, 16, 0, 0x12, 9, 0, 0, 0x00});
    EXPECT_EQ(data, expected);
}

TEST(JvsBusSimTest, InputsReachSwitchCoinAndAnalogReports) {
    PlatformJvsBusSim bus(1);
    AddressAll(bus);
    PlatformJvsNodeInputs in;
    in.gunX = 0x1234;
    // Holds both the sync and the mark value, so the analog report also has to pass through
    // escaping.
    in.gunY = 0xE0D0;
    in.trigger = true;
    in.pedalLeft = true;
    in.start = true;
    in.test = true;
    in.coins[0] = 3;
    // 0x4005 & 0x3FFF = 5, which is what the coin report below shows.
    in.coins[1] = 0x4005;  // only 14 bits count
    ASSERT_TRUE(bus.SetInputs(0, in));
    Bytes data = ReplyData(Send(bus, 1, {0x20, 0x02, 0x02, 0x21, 0x02, 0x22, 0x03}));
    EXPECT_EQ(data, (Bytes{0x01,                                         // status
                           0x01, 0x80, 0x8A, 0x00, 0x00, 0x00,           // switches: system, 2 players x 2
                           0x01, 0x00, 0x03, 0x00, 0x05,                 // coins
                           0x01, 0x12, 0x34, 0xE0, 0xD0, 0x00, 0x00}));  // analog, third channel unwired
}

// Only intact replies that report switches or coins count, from the address
// on; a reset or a new address starts again from 0.
TEST(JvsBusSimTest, InputReadsCountSwitchAndCoinReportsSinceTheAddress) {
    PlatformJvsBusSim bus(1);
    EXPECT_EQ(bus.GetInputReads(0), 0u);
    AddressAll(bus);
    EXPECT_EQ(bus.GetInputReads(0), 0u);
    struct Case {
        Bytes request;
        uint32_t reads;  // after it
    };
    // The requests run in order on one bus, so the counts add up. A request for switches and coins
    // together counts once, and a refused one doesn't count even though its switch command was
    // valid.
    const Case cases[] = {
        {{0x10, 0x14}, 0},        // identification
        {{0x22, 0x02}, 0},        // analog alone
        {{0x20, 0x01, 0x02}, 1},  // switches
        {{0x21, 0x02}, 2},        // coins
        {{0x20, 0x01, 0x02, 0x21, 0x02, 0x22, 0x02}, 3},
        {{0x20, 0x01, 0x02, 0x7A}, 3},  // refused: unknown command
    };
    for (const Case& c : cases) {
        Send(bus, 1, c.request);
        // The cast makes the byte print as a number instead of a character.
        EXPECT_EQ(bus.GetInputReads(0), c.reads) << int(c.request[0]);
    }
    bus.SetFault(0, PlatformJvsFault::BadChecksum);
    // The coin report is sent with a wrong checksum, so the count stays at 3.
    Send(bus, 1, {0x21, 0x02});
    EXPECT_EQ(bus.GetInputReads(0), 3u);
    bus.SetFault(0, PlatformJvsFault::None);
    Reset(bus);
    EXPECT_EQ(bus.GetInputReads(0), 0u);
    AddressAll(bus);
    Send(bus, 1, {0x21, 0x02});
    EXPECT_EQ(bus.GetInputReads(0), 1u);
    EXPECT_EQ(bus.GetInputReads(1), 0u);
}

TEST(JvsBusSimTest, CoinDecreaseAndGeneralOutput) {
    PlatformJvsBusSim bus(1);
    AddressAll(bus);
    PlatformJvsNodeInputs in;
    in.coins[0] = 5;
    bus.SetInputs(0, in);
    // Takes 0x0002 coins from slot 1, with the high byte first, so 5 becomes 3; then sets three
    // output bytes. Each command adds its own report after the status.
    EXPECT_EQ(ReplyData(Send(bus, 1, {0x30, 0x01, 0x00, 0x02, 0x32, 0x03, 0x80, 0x40, 0x01})),
              (Bytes{0x01, 0x01, 0x01}));
    EXPECT_EQ(bus.GetInputs(0).coins[0], 3);
    EXPECT_EQ(bus.GetGeneralOutputs(0), (Bytes{0x80, 0x40, 0x01}));
    // Decreasing below zero stops at zero; slot 3 does not exist.
    EXPECT_EQ(ReplyData(Send(bus, 1, {0x30, 0x01, 0x01, 0x00, 0x30, 0x03, 0x00, 0x01})), (Bytes{0x01, 0x01, 0x03}));
    EXPECT_EQ(bus.GetInputs(0).coins[0], 0);
}

TEST(JvsBusSimTest, BadRequestsGetNoReplyOrUnknownStatus) {
    PlatformJvsBusSim bus(1);
    AddressAll(bus);
    Bytes wire = Wire(1, {0x11});
    // The frame is E0 01 02 11 14, with 01 + 02 + 11 = 14 in hex. Flipping the lowest bit gives
    // 15, a plain byte, so the checksum is the one thing wrong.
    wire.back() ^= 0x01;  // checksum
    EXPECT_FALSE(bus.Send(wire.data(), wire.size()).replied);
    EXPECT_FALSE(Send(bus, 2, {0x11}).replied);  // nobody holds address 2
    // An unknown command replaces the whole reply by the status 0x02; the report of the valid 0x11
    // before it is dropped too.
    EXPECT_EQ(ReplyData(Send(bus, 1, {0x11, 0x7A})), (Bytes{0x02}));
    EXPECT_EQ(ReplyData(Send(bus, 1, {0x20, 0x01})), (Bytes{0x02}));  // parameter missing
}

TEST(JvsBusSimTest, FaultsShowInReplies) {
    PlatformJvsBusSim bus(1);
    AddressAll(bus);

    bus.SetFault(0, PlatformJvsFault::NoReply);
    EXPECT_FALSE(Send(bus, 1, {0x11}).replied);

    bus.SetFault(0, PlatformJvsFault::BadChecksum);
    PlatformJvsBusSim::Transfer transfer = Send(bus, 1, {0x11});
    ASSERT_TRUE(transfer.replied);
    Bytes packet;
    // Unescaped by hand because ReplyData would count the wrong checksum as a failure.
    ASSERT_TRUE(PlatformJvsBusSim::Unescape(transfer.wire.data(), transfer.wire.size(), &packet));
    EXPECT_NE(packet.back(), PlatformJvsBusSim::Checksum(packet.data(), packet.size()));

    bus.SetFault(0, PlatformJvsFault::LateReply);
    transfer = Send(bus, 1, {0x11});
    EXPECT_TRUE(transfer.late);
    // A late reply is complete and correct; lateness shows in the flag alone.
    EXPECT_EQ(ReplyData(transfer), (Bytes{0x01, 0x01, 0x13}));

    bus.SetFault(0, PlatformJvsFault::FailedIdentification);
    // Identification and feature list each give report 0x02 with no data, while the switch command
    // after them is still answered normally: 0x01 and two zero bytes.
    EXPECT_EQ(ReplyData(Send(bus, 1, {0x10, 0x14, 0x20, 0x01, 0x01})), (Bytes{0x01, 0x02, 0x02, 0x01, 0x00, 0x00}));

    // A node that ignores everything never takes an address either.
    PlatformJvsBusSim silent(1);
    silent.SetFault(0, PlatformJvsFault::NoReply);
    Reset(silent);
    EXPECT_FALSE(Send(silent, 0xFF, {0xF1, 1}).replied);
    EXPECT_EQ(silent.Sense(), PLATFORM_JVS_SENSE_UNADDRESSED);
}

TEST(JvsBusSimTest, LogKeepsEveryRequestUnescaped) {
    PlatformJvsBusSim bus(1);
    AddressAll(bus);
    Send(bus, 1, {0x32, 0x01, 0xE0});
    Bytes wire = Wire(1, {0x11});
    wire.back() ^= 0x01;
    bus.Send(wire.data(), wire.size());
    const auto log = bus.GetRequestLog();
    // Reset, address, output and the damaged request make four entries. The last is logged
    // although no node answers it.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], (Bytes{0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB}));
    EXPECT_EQ(log[1], (Bytes{0xE0, 0xFF, 0x03, 0xF1, 0x01, 0xF4}));
    // The 0xE0 among the data stands unescaped in the log. The checksum is the low byte of 01 + 04
    // + 32 + 01 + E0 = 118 in hex.
    EXPECT_EQ(log[2], (Bytes{0xE0, 0x01, 0x04, 0x32, 0x01, 0xE0, 0x18}));
    EXPECT_EQ(log[3].size(), 5u);
    bus.ClearRequestLog();
    EXPECT_TRUE(bus.GetRequestLog().empty());
}

}  // namespace
