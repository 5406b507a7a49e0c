// The chunk archive writer and the pointer-offset list builder: exact bytes.
#include "tools/koca_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_ptr32.h"

namespace {

// The terminating zero is not part of the data. Eight characters give 16 + 8 = 24 bytes; three
// characters are padded to a whole word, giving 16 + 4 = 20.
std::vector<uint8_t> Chunk(const char* tag4, const char* text) {
    return ToolMakeChunk(tag4, text, static_cast<uint32_t>(std::strlen(text)));
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) { return KoChunkLoad32(bytes.data() + at); }

TEST(KocaWriterTest, LaysOutHeaderListsArraysAlignedChunksAndEnd) {
    KoChunkArchiveWriter writer;
    // Eight bytes of header data follow the fixed 16, which makes the header size 24 in the checks
    // below.
    const uint32_t header[2] = {0x11223344u, 0x55667788u};
    ASSERT_EQ(writer.SetHeaderData(header, sizeof header), 1);
    ASSERT_EQ(writer.SetAlignment(16), 1);
    const std::vector<uint8_t> a = Chunk("AAAA", "12345678");  // 24 bytes
    const std::vector<uint8_t> b = Chunk("BBBB", "xyz");       // 20 bytes
    ASSERT_EQ(writer.AddChunk(a.data(), 0), 1);
    ASSERT_EQ(writer.AddChunk(nullptr, 0), 1);
    ASSERT_EQ(writer.AddChunk(b.data(), 2), 1);  // list 1 is made empty

    EXPECT_EQ(writer.GetListCount(), 3u);
    EXPECT_EQ(writer.GetTotalChunkCount(), 3u);
    EXPECT_EQ(writer.GetChunkCount(0), 2u);
    EXPECT_EQ(writer.GetChunkCount(1), 0u);
    // The table is 8 bytes for the list count and a zero word, 8 for each of the three lists, and
    // 4 for each of the three entries, the empty one included.
    EXPECT_EQ(writer.GetListTableSize(), 8u + 24u + 12u);
    EXPECT_EQ(writer.Align(17), 32u);
    // H = 24; lists at 32; pointer words at 56..68; chunks at 80 and 112
    // (multiples of 16); end chunk at 144.
    ASSERT_EQ(writer.GetSize(), 160u);

    // The buffer starts as 0xEE so that bytes the writer skips stand out. The gaps left by
    // alignment, 68 to 79, 104 to 111 and 132 to 143, must be written as zeros and not left alone.
    std::vector<uint8_t> out(160, 0xEE);
    ASSERT_EQ(writer.SetOutput(out.data()), 1);
    ASSERT_EQ(writer.Build(), 1);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "KOCA");
    // The data size leaves out both the 24-byte header and the 16-byte end chunk, giving 120.
    EXPECT_EQ(Word(out, 4), 160u - 24u - 16u);  // data size
    EXPECT_EQ(Word(out, 8), 24u);               // header size
    EXPECT_EQ(Word(out, 12), 0u);               // flags and reserved
    EXPECT_EQ(Word(out, 16), 0x11223344u);
    EXPECT_EQ(Word(out, 20), 0x55667788u);
    EXPECT_EQ(Word(out, 24), 3u);
    EXPECT_EQ(Word(out, 28), 0u);
    // Each list is an offset from the archive's start and an entry count: two entries at 56, none,
    // and one at 64. The list without entries has offset 0.
    const uint32_t lists[6] = {56, 2, 0, 0, 64, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(out, 32 + 4 * i), lists[i]) << i;
    EXPECT_EQ(Word(out, 56), 80u);
    EXPECT_EQ(Word(out, 60), 0u);  // the empty entry
    EXPECT_EQ(Word(out, 64), 112u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin() + 80));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), out.begin() + 112));
    EXPECT_EQ(KoChunkIsEnd(out.data() + 144), 1);
    // Padding stays zero.
    for (size_t at : {68u, 76u, 104u, 111u, 132u, 143u}) EXPECT_EQ(out[at], 0) << at;

    // The writer's archive passes the reader's check.
    EXPECT_EQ(KoChunkArchiveCheck(out.data(), out.size()), 1);
}

TEST(KocaWriterTest, RefusesBadSettingsAndChunks) {
    KoChunkArchiveWriter writer;
    EXPECT_EQ(writer.SetAlignment(6), 0);
    EXPECT_EQ(writer.SetAlignment(0), 0);
    EXPECT_EQ(writer.SetAlignment(8), 1);
    // Six bytes are not a whole number of words. The two calls after it try a null pointer with a
    // valid size and a valid pointer with size 0.
    const uint8_t six[6] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(writer.SetHeaderData(six, sizeof six), 0);
    EXPECT_EQ(writer.SetHeaderData(nullptr, 8), 0);
    EXPECT_EQ(writer.SetHeaderData(six, 0), 0);

    // The word at offset 4 is the data size; changing it from 4 to 3 makes the chunk 16 + 3 bytes
    // long, which is no multiple of 4.
    std::vector<uint8_t> odd = Chunk("ODDS", "1234");
    KoChunkStore32(odd.data() + 4, 3);  // 19 bytes
    EXPECT_EQ(writer.AddChunk(odd.data(), 0), 0);
    // The word at offset 8 is the header size, and 12 is less than the 16 bytes a chunk header
    // takes.
    std::vector<uint8_t> headless = Chunk("HEAD", "1234");
    KoChunkStore32(headless.data() + 8, 12);
    EXPECT_EQ(writer.AddChunk(headless.data(), 0), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("not a multiple of 4"), std::string::npos);
    EXPECT_NE(messages.find("refused"), std::string::npos);
    EXPECT_EQ(writer.GetListCount(), 0u);  // refused chunks make no lists
}

TEST(KocaWriterTest, EmptyWriterWritesNothingAndClearEmpties) {
    KoChunkArchiveWriter writer;
    EXPECT_EQ(writer.GetSize(), 0u);
    uint8_t buffer[128];
    EXPECT_EQ(writer.SetOutput(nullptr), 0);
    // Build has two separate needs, at least one list and an output buffer. The chunk added next
    // meets the first, so the second refusal is due to the buffer alone.
    EXPECT_EQ(writer.Build(), 0);  // no lists, no buffer
    writer.AddChunk(Chunk("AAAA", "a").data(), 0);
    EXPECT_EQ(writer.Build(), 0);  // still no buffer
    // The terms are the header, the count words, one list, one entry, the chunk and the end chunk:
    // 72 bytes, which fits the buffer. No padding appears, as the chunk starts at 36 and the end
    // chunk at 56.
    ASSERT_EQ(writer.GetSize(), 16u + 8u + 8u + 4u + 20u + 16u);
    ASSERT_EQ(writer.SetOutput(buffer), 1);
    EXPECT_EQ(writer.Build(), 1);
    EXPECT_EQ(writer.Clear(), 1);
    EXPECT_EQ(writer.GetListCount(), 0u);
    EXPECT_EQ(writer.GetSize(), 0u);
}

TEST(KocaWriterTest, OffsetListBytesOfTheThreeWidths) {
    // The largest position used is 70000, and the 4 extra bytes leave room for the word there.
    std::vector<uint8_t> block(70004, 0);
    KoOffsetListBuilder builder(block.data());
    // Added out of order: kept in ascending order.
    EXPECT_EQ(builder.Add(block.data() + 70000), 1);
    EXPECT_EQ(builder.Add(block.data() + 8), 1);
    EXPECT_EQ(builder.Add(block.data() + 300), 1);
    EXPECT_EQ(builder.Add(block.data() + 300), 0);  // already listed
    EXPECT_EQ(builder.Add(nullptr), 1);             // nothing listed
    EXPECT_EQ(builder.Contains(block.data() + 300), 1);
    EXPECT_EQ(builder.Contains(block.data() + 304), 0);
    ASSERT_EQ(builder.GetSize(), 12u);
    std::vector<uint8_t> list(12, 0xEE);
    ASSERT_EQ(builder.Write(list.data()), 1);
    // After the size word each position is stored as its distance from the previous one in words,
    // high byte first, with the width in the top two bits. 8 / 4 = 2 gives 0x42; 292 / 4 = 0x49
    // needs two bytes, 0x80 0x49; 69700 / 4 = 0x4411 needs four, starting with 0xC0. That makes 11
    // bytes, and one zero pads the list to 12.
    const std::vector<uint8_t> expected = {12, 0, 0, 0, 0x42, 0x80, 0x49, 0xC0, 0x00, 0x44, 0x11, 0};
    EXPECT_EQ(list, expected);

    // A position added later is laid out again.
    EXPECT_EQ(builder.Add(block.data() + 4), 1);
    // The size stays 12: position 4 splits the first step of two words into two steps of one, 0x41
    // 0x41, and the extra byte takes the place of the padding.
    ASSERT_EQ(builder.GetSize(), 12u);
    ASSERT_EQ(builder.Write(list.data()), 1);
    const std::vector<uint8_t> again = {12, 0, 0, 0, 0x41, 0x41, 0x80, 0x49, 0xC0, 0x00, 0x44, 0x11};
    EXPECT_EQ(list, again);
}

TEST(KocaWriterTest, OffsetListBuilderRefusals) {
    std::vector<uint8_t> block(64, 0);
    KoOffsetListBuilder empty(block.data());
    uint8_t buffer[16] = {};
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.Write(buffer), 0);

    // Without a base address no offset can be worked out, so both ways of adding are refused and
    // the list stays empty.
    KoOffsetListBuilder invalid(nullptr);
    EXPECT_EQ(invalid.Add(block.data()), 0);
    EXPECT_EQ(invalid.AddPointer(0), 0);
    EXPECT_EQ(invalid.GetSize(), 0u);

    // The base lies 16 bytes into the block, so the first position below is 8 bytes before it and
    // the second 2 bytes after it, while both still point inside the vector.
    KoOffsetListBuilder builder(block.data() + 16);
    testing::internal::CaptureStderr();
    EXPECT_EQ(builder.Add(block.data() + 8), 0);   // below the base
    EXPECT_EQ(builder.Add(block.data() + 18), 0);  // not a whole word from the base
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be listed"), std::string::npos);
    EXPECT_EQ(builder.GetSize(), 0u);
}

TEST(KocaWriterTest, AddPointerTurnsAddressesIntoOffsetsThatTheListRestores) {
    // A block in the low region with pointer fields to places inside itself.
    uint8_t* block = static_cast<uint8_t*>(KoHeapAlloc(256, 0));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, 256);
    KoPtr32<uint8_t>* fields = reinterpret_cast<KoPtr32<uint8_t>*>(block);
    fields[0].Set(block + 128);
    fields[3].Set(block + 200);
    fields[40].Set(block + 4);
    // fields[5] stays null.
    const std::vector<uint8_t> relocated(block, block + 256);

    KoOffsetListBuilder builder(block);
    // AddPointer takes the byte offset of a field, so field 40 is at 160. It replaces the address
    // stored there with its distance from the block and lists the field. The null field is
    // accepted but stays off the list; otherwise applying the list would turn its 0 into the
    // block's own address.
    for (uint32_t field : {0u, 3u, 5u, 40u}) EXPECT_EQ(builder.AddPointer(field * 4), 1);
    EXPECT_EQ(builder.AddPointer(0), 0);         // already listed: the offset is not taken twice
    EXPECT_EQ(builder.Contains(block + 20), 0);  // the null field is not listed
    EXPECT_EQ(KoChunkLoad32(block), 128u);
    EXPECT_EQ(KoChunkLoad32(block + 12), 200u);
    EXPECT_EQ(KoChunkLoad32(block + 160), 4u);

    std::vector<uint8_t> list;
    ASSERT_TRUE(ToolBuildOffsetList(builder, &list));
    // The list is checked against the block's 256 bytes before it is applied, since applying it
    // writes to each listed position. Applying adds the block's address back, so 128 becomes block
    // + 128 again.
    ASSERT_EQ(KoChunkCheckOffsetList(block, 256, list.data(), list.size()), 1);
    ASSERT_EQ(KoChunkApplyOffsetList(block, list.data()), 1);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 256), relocated);
    KoHeapFree(block, 0);
}

}  // namespace
