/*
 * Checks layout records as raw bytes, and the item numbers given out when scenes join a bank.
 * Records are read back through WordAt as little-endian 32-bit words, while the bank test reads
 * the numbers written back into the descriptor.
 */
#include <gtest/gtest.h>

#include "tools/bank_writer.h"
#include "tools/layout_writer.h"

namespace {

int32_t WordAt(const std::vector<uint8_t>& b, size_t i) {
    // The top byte is widened to unsigned before its shift, so FF FF FF FF reads as -1 without
    // overflowing int.
    return static_cast<int32_t>(b[i * 4] | b[i * 4 + 1] << 8 | b[i * 4 + 2] << 16 |
                                static_cast<uint32_t>(b[i * 4 + 3]) << 24);
}

TEST(LayoutWriter, SetRecordPointsAtItsTables) {
    ToolLayoutSetDesc d;
    d.bank = 90;
    d.first = 2;
    d.last = 5;
    d.texListItem = 7;
    d.imageItem = 8;
    d.animation = 1;
    d.priorities = {10, 11, 12, 13, 14, 15};
    d.extraItems = {7};
    const std::vector<uint8_t> rec = ToolLayoutSetRecord(d);
    ASSERT_EQ(rec.size(), (12u + 6u + 1u) * 4u);
    // 48 and 72 are byte offsets: 12 head words take 48 bytes, and six priorities take 24 more.
    const int32_t head[12] = {90, 2, 5, 7, 8, 1, -1, 48, 72, 1, 0, 0};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(WordAt(rec, i), head[i]) << i;
    EXPECT_EQ(WordAt(rec, 12), 10);
    EXPECT_EQ(WordAt(rec, 17), 15);
    EXPECT_EQ(WordAt(rec, 18), 7);

    const std::vector<uint8_t> layout = ToolLayoutRecord(ToolLayoutDesc{90, 9, 18, 22, 0, -1, 5000, 0});
    const int32_t words[8] = {90, 9, 18, 22, 0, -1, 5000, 0};
    ASSERT_EQ(layout.size(), 32u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(WordAt(layout, i), words[i]) << i;

    const std::vector<uint8_t> steps = ToolLayoutSteps({{-1, 0, 60}, {3, 2, -1}});
    ASSERT_EQ(steps.size(), 24u);
    // Each step takes three words, so the second starts at word 3.
    EXPECT_EQ(WordAt(steps, 0), -1);
    EXPECT_EQ(WordAt(steps, 2), 60);
    EXPECT_EQ(WordAt(steps, 3), 3);
    EXPECT_EQ(WordAt(steps, 5), -1);
}

TEST(LayoutWriter, ScenesStartAtTheFirstItem) {
    ToolBankWriter bank;
    ToolLayoutSetDesc d;
    d.first = 1;
    EXPECT_FALSE(ToolAddLayoutScenes(&bank, &d, 3, 1, 10));  // the bank has no entry 0 yet
    bank.AddEmpty(0);
    ASSERT_TRUE(ToolAddLayoutScenes(&bank, &d, 3, 1, 10));
    // Scenes fill 1 to 3, then list 4 and image 5; with entry 0 that makes six.
    EXPECT_EQ(d.last, 3);
    EXPECT_EQ(d.texListItem, 4);
    EXPECT_EQ(d.imageItem, 5);
    EXPECT_EQ(bank.GetEntryCount(), 6);
}

}  // namespace
