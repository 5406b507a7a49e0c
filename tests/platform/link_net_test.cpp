/*
 * Checks two pieces of the link network code on datagrams built in memory, without sockets. The
 * fault hook sees each outgoing datagram and may change, shorten, lengthen or drop the chosen one,
 * repeatably for a given seed. The stream splitter takes bytes in arbitrary pieces and returns
 * whole datagrams by their size field. Both are judged by comparing the results with the datagrams
 * put in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/link_net.h"
#include "tools/link_packet_writer.h"

namespace {

// Reads a little-endian word. The top byte is widened first, because shifting a promoted int by 24
// could run into its sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Sends `count` datagrams of a keep-alive through the hook, returning what
// would go on the wire (dropped ones are absent).
std::vector<LinkBytes> Through(PlatformLinkFaultHook& hook, int count) {
    std::vector<LinkBytes> out;
    for (int i = 0; i < count; ++i) {
        LinkBytes d = ToolLinkDatagram(i, ToolLinkIntPacket(5, 1000 + i));
        uint8_t buffer[1024];
        std::memcpy(buffer, d.data(), d.size());
        size_t size = d.size();
        if (hook.OnSend(buffer, &size)) out.emplace_back(buffer, buffer + size);
    }
    return out;
}

TEST(LinkFaultHookTest, EachFaultHitsOnlyItsDatagram) {
    using K = PlatformLinkFaultKind;
    struct Row {
        K kind;
        size_t sent;  // datagrams on the wire out of 5
        bool (*check)(const LinkBytes& hit);
    };
    // Datagram 2 of 0 to 4 is hit. For Drop, position 2 on the wire therefore holds number 3. Cut
    // ends all sending from there on, leaving numbers 0 and 1. An untouched datagram is 16 bytes
    // long with 8 in its size field, which the other rows are measured against.
    const Row rows[] = {
        {K::None, 5, [](const LinkBytes& d) { return d.size() == 16 && Le32(d.data()) == 2; }},
        {K::Drop, 4, [](const LinkBytes& d) { return Le32(d.data()) == 3; }},
        {K::Truncate, 5, [](const LinkBytes& d) { return d.size() >= 1 && d.size() < 16; }},
        {K::ShortRead, 5, [](const LinkBytes& d) { return d.size() >= 1 && d.size() < 12; }},
        {K::WrongLength, 5, [](const LinkBytes& d) { return d.size() > 16 && d.size() <= 24; }},
        {K::Gap, 5, [](const LinkBytes& d) { return Le32(d.data()) >= 3 && Le32(d.data()) <= 6; }},
        {K::BadType, 5, [](const LinkBytes& d) { return Le32(d.data() + 8) >= 24; }},
        {K::BadSize, 5, [](const LinkBytes& d) { return Le32(d.data() + 4) > 8 && Le32(d.data() + 4) <= 24; }},
        {K::Cut, 2, [](const LinkBytes& d) { return Le32(d.data()) == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(PlatformLinkFaultName(row.kind));
        PlatformLinkFaultHook hook;
        hook.Configure({row.kind, 2, 7});
        const std::vector<LinkBytes> wire = Through(hook, 5);
        ASSERT_EQ(wire.size(), row.sent);
        // After Cut there is no third datagram, so the last one that got through is looked at.
        EXPECT_TRUE(row.check(wire[row.kind == K::Cut ? 1 : 2]));
        EXPECT_EQ(hook.ReceiveAllowed(), row.kind != K::Cut);
        // Datagrams other than the hit one pass unchanged.
        EXPECT_EQ(wire[0], ToolLinkDatagram(0, ToolLinkIntPacket(5, 1000)));
        // The same seed gives the same fault.
        PlatformLinkFaultHook again;
        again.Configure({row.kind, 2, 7});
        EXPECT_EQ(Through(again, 5), wire);
        PlatformLinkFaultKind parsed;
        ASSERT_TRUE(PlatformLinkFaultFromName(PlatformLinkFaultName(row.kind), &parsed));
        EXPECT_EQ(parsed, row.kind);
    }
}

TEST(StreamSplitterTest, CutsTheStreamByTheSizeField) {
    const LinkBytes a = ToolLinkDatagram(0, ToolLinkPacket(15));
    const LinkBytes b = ToolLinkDatagram(1, ToolLinkPacket(19));  // 384 + 8
    LinkBytes stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    // Fed in every chunk size, the two datagrams come out whole and in order.
    for (size_t chunk : {1u, 3u, 12u, 100u, 1000u}) {
        SCOPED_TRACE(chunk);
        PlatformStreamSplitter splitter;
        std::vector<LinkBytes> out;
        uint8_t buffer[999];
        for (size_t at = 0; at < stream.size(); at += chunk) {
            splitter.Append(stream.data() + at, std::min(chunk, stream.size() - at));
            // Next gives 0 while no whole datagram is there. It is called until then because one
            // piece may complete more than one datagram.
            for (size_t n; (n = splitter.Next(buffer, sizeof buffer)) > 0;) out.emplace_back(buffer, buffer + n);
        }
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0], a);
        EXPECT_EQ(out[1], b);
        EXPECT_EQ(splitter.Buffered(), 0u);
    }
    // A size no datagram can have: what is there is handed on, then dropped.
    PlatformStreamSplitter bad;
    // The size field claims 5000 bytes, far more than were appended. Waiting for them would stall
    // the stream, so the bytes at hand come out as one piece and the buffer is emptied.
    const LinkBytes junk = ToolLinkDatagram(0, ToolLinkPacket(15), 5000);
    bad.Append(junk.data(), junk.size());
    uint8_t buffer[999];
    EXPECT_EQ(bad.Next(buffer, sizeof buffer), junk.size());
    EXPECT_EQ(bad.Buffered(), 0u);
}

}  // namespace
