/*
 * Checks the ranking tables as raw bytes and through their read, search and insert functions. Each
 * test starts from a default image built by the separate tool writer, changes the shared record
 * through the ranking calls, then reads keys and names back or compares whole images. The overall
 * table puts the smallest key first, while the six category tables put the largest first. Keys
 * alone cannot show which of two equal records is where, so the tests mark records by name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/machine/backup_mgr.h"
#include "game/screens/ranking_block.h"
#include "tools/ranking_block_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The ranking functions work on the backup manager's in-memory record,
// which exists without a manager; every test loads its own image.
class RankingBlockTest : public testing::Test {
protected:
    void SetUp() override { Load(ToolDefaultRankingBlock()); }
    // The record outlives the test, so the default image is put back for whatever runs next in the
    // same process.
    void TearDown() override { RankingWriteDefaultImage(CBackupMgr::GetRanking()); }

    // Overwrites the record in place, past the insert functions, which is how a test can store
    // unsorted keys or an odd tag. The bytes must fit the manager's record.
    static void Load(const ToolRankingBlock& block) {
        const Bytes bytes = ToolRankingBlockBytes(block);
        std::memcpy(CBackupMgr::GetRanking(), bytes.data(), bytes.size());
    }
    // Returns a copy, so an image taken before a call stays as it was while the record changes.
    static Bytes Image() {
        const uint8_t* p = CBackupMgr::GetRanking();
        return Bytes(p, p + BACKUP_RANKING_SIZE);
    }
    // Reads through the public getter in stored order. EXPECT is used because gtest's ASSERT
    // macros need a function returning void; a failed read adds the zeroed record's key and the
    // list keeps its length.
    static std::vector<int32_t> TotalKeys() {
        std::vector<int32_t> keys;
        for (int32_t i = 0; i < RANKING_TOTAL_COUNT; ++i) {
            RankingRecord r{};
            EXPECT_EQ(RankingGetTotal(&r, i), 1);
            keys.push_back(r.key);
        }
        return keys;
    }
    static std::vector<int32_t> CategoryKeys(int32_t category) {
        std::vector<int32_t> keys;
        for (int32_t p = 0; p < RANKING_CATEGORY_PLACES; ++p) {
            RankingRecord r{};
            EXPECT_EQ(RankingGetCategory(&r, category, p), 1);
            keys.push_back(r.key);
        }
        return keys;
    }
    // Copies exactly four bytes, so the name must have at least that many and is not terminated
    // within them: "NEW " fills the field. The grade stays 0.
    static RankingRecord Record(int32_t category, int32_t key, const char* name) {
        RankingRecord r{category, key, {}, 0};
        std::memcpy(r.name, name, 4);
        return r;
    }
};

TEST_F(RankingBlockTest, DefaultImageHasTheRecordLayout) {
    // The fill value is not zero, so a byte the writer leaves untouched shows up in the comparison
    // and in the check of the first 12 bytes.
    Bytes image(RANKING_BLOCK_SIZE, 0xEE);
    RankingWriteDefaultImage(image.data());
    EXPECT_EQ(image, ToolRankingBlockBytes(ToolDefaultRankingBlock()));

    // CRC and id are left to the backup layer.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(image[i], 0) << i;
    struct Header {
        uint32_t offset, kind, index, count;
    };
    // Each table is a 16-byte header followed by 16-byte records. The overall header is at 12 and
    // its ten records run from 28 to 188; a category takes 16 + 3 * 16 = 64 bytes, so category 5
    // starts at 188 + 320 = 508.
    std::vector<Header> headers = {{12, 0, 256, 10}};
    for (uint32_t c = 0; c < 6; ++c) headers.push_back({188 + 64 * c, 1, c, 3});
    for (const Header& h : headers) {
        EXPECT_EQ(std::memcmp(image.data() + h.offset, "RNKB", 4), 0) << h.offset;
        const uint8_t* p = image.data() + h.offset + 4;
        // The fields are put together from single bytes, low byte first, so the check does not
        // depend on the host's byte order. The overall index 256 needs the second byte.
        EXPECT_EQ(p[0] | p[1] << 8, static_cast<int>(h.kind)) << h.offset;
        EXPECT_EQ(p[4] | p[5] << 8, static_cast<int>(h.index)) << h.offset;
        EXPECT_EQ(p[8] | p[9] << 8, static_cast<int>(h.count)) << h.offset;
    }
    // Overall place 3: category 3, 78000, grade 256, three letters and a 0.
    const uint8_t* third = image.data() + 28 + 2 * 16;
    EXPECT_EQ(third[0], 3);
    // The key needs three bytes: 78000 is 176 + 48 * 256 + 1 * 65536.
    EXPECT_EQ(third[4] | third[5] << 8 | third[6] << 16, 78000);
    EXPECT_EQ(third[11], 0);
    EXPECT_NE(third[8], 0);
    EXPECT_EQ(third[12] | third[13] << 8, 256);

    Load(ToolDefaultRankingBlock());
    EXPECT_EQ(TotalKeys(),
              (std::vector<int32_t>{60000, 69000, 78000, 90000, 105000, 120000, 132000, 150000, 168000, 180000}));
    EXPECT_EQ(CategoryKeys(3), (std::vector<int32_t>{270000, 240000, 210000}));
    EXPECT_EQ(CategoryKeys(5), (std::vector<int32_t>{275000, 245000, 215000}));
    RankingRecord r{};
    ASSERT_EQ(RankingGetCategory(&r, 4, 2), 1);
    EXPECT_EQ(r.category, 4);
    EXPECT_EQ(r.key, 220000);
    EXPECT_EQ(r.grade, 5);
}

TEST_F(RankingBlockTest, OverallInsertTakesItsPlaceAheadOfEqualKeys) {
    struct Case {
        int32_t key;
        int ok;
        int32_t place;  // where the new record lands, -1 refused
    };
    // The place is the first one whose stored key is not smaller than the new key. 100000 passes
    // 60000 to 90000 and stops at 105000, which is place 4.
    const Case cases[] = {
        {180001, 0, -1},  // slower than all ten
        {180000, 1, 9},   // pushes the stored 180000 out
        {60000, 1, 0},    // ahead of the stored 60000
        {100000, 1, 4},  {-5, 1, 0},
    };
    for (const Case& c : cases) {
        Load(ToolDefaultRankingBlock());
        const Bytes before = Image();
        // A value no search can return, so a refused search can be seen to leave the output alone.
        int32_t found = -7;
        EXPECT_EQ(RankingFindTotalPlace(c.key, &found), c.ok) << c.key;
        const RankingRecord record = Record(1, c.key, "NEW ");
        EXPECT_EQ(RankingInsertTotal(&record), c.ok) << c.key;
        if (!c.ok) {
            EXPECT_EQ(found, -7);
            EXPECT_EQ(Image(), before) << c.key;
            continue;
        }
        EXPECT_EQ(found, c.place) << c.key;
        RankingRecord got{};
        ASSERT_EQ(RankingGetTotal(&got, c.place), 1);
        // The name is what proves the insert for 180000 and 60000, where an equal key was already
        // stored.
        EXPECT_EQ(std::memcmp(got.name, "NEW ", 4), 0) << c.key;
        EXPECT_EQ(got.key, c.key);
        // The others keep their order, one place down from the new one on;
        // the old tenth drops out.
        std::vector<int32_t> expected = {60000, 69000, 78000, 90000, 105000, 120000, 132000, 150000, 168000};
        // The list holds the first nine defaults. Inserting 100000 at 4 puts it between 90000 and
        // 105000 and makes ten again; for place 9 it goes at the end.
        expected.insert(expected.begin() + c.place, c.key);
        EXPECT_EQ(TotalKeys(), expected) << c.key;
        if (c.place > 0) {
            ASSERT_EQ(RankingGetTotal(&got, c.place - 1), 1);
            EXPECT_NE(std::memcmp(got.name, "NEW ", 4), 0);
        }
    }
}

TEST_F(RankingBlockTest, CategoryInsertTakesItsPlaceAheadOfEqualScores) {
    struct Case {
        int32_t category, key;
        int ok;
        int32_t place;
        std::vector<int32_t> after;
    };
    // Here the place is the first one whose stored score is not larger. 240000 in category 3 takes
    // place 1 from its equal, which moves to place 2 and pushes 210000 out. 220000 in category 0
    // leaves the keys as they were, so only the name shows the change.
    const Case cases[] = {
        {0, 219999, 0, -1, {280000, 250000, 220000}}, {0, 220000, 1, 2, {280000, 250000, 220000}},
        {2, 300000, 1, 0, {300000, 280000, 250000}},  {3, 240000, 1, 1, {270000, 240000, 240000}},
        {5, 215000, 1, 2, {275000, 245000, 215000}},  {5, 214999, 0, -1, {275000, 245000, 215000}},
    };
    for (const Case& c : cases) {
        Load(ToolDefaultRankingBlock());
        const Bytes before = Image();
        int32_t found = -7;
        EXPECT_EQ(RankingFindCategoryPlace(c.category, c.key, &found), c.ok) << c.key;
        // The output pointer may be null when only the answer is wanted.
        EXPECT_EQ(RankingFindCategoryPlace(c.category, c.key, nullptr), c.ok) << c.key;
        const RankingRecord record = Record(c.category, c.key, "NEW ");
        EXPECT_EQ(RankingInsertCategory(c.category, &record), c.ok) << c.key;
        EXPECT_EQ(CategoryKeys(c.category), c.after) << c.key;
        if (!c.ok) {
            EXPECT_EQ(found, -7);
            EXPECT_EQ(Image(), before);
            continue;
        }
        EXPECT_EQ(found, c.place);
        RankingRecord got{};
        ASSERT_EQ(RankingGetCategory(&got, c.category, c.place), 1);
        EXPECT_EQ(std::memcmp(got.name, "NEW ", 4), 0) << c.key;
        // Only that table changed.
        const Bytes after = Image();
        // Three records of 16 bytes make the 48. The table's own header lies outside this range,
        // so it must stay unchanged too.
        const uint32_t begin = RankingCategoryTable(c.category), end = begin + 48;
        for (uint32_t i = 0; i < RANKING_BLOCK_SIZE; ++i) {
            if (i < begin || i >= end) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
    }
}

TEST_F(RankingBlockTest, UnsortedTablesAreSortedStablyByTheFirstInsert) {
    ToolRankingBlock block = ToolDefaultRankingBlock();
    // Overall: two equal keys out of place; the first of them must stay first.
    const int32_t keys[10] = {150000, 60000, 90000, 90000, 180000, 69000, 78000, 105000, 168000, 120000};
    for (int i = 0; i < 10; ++i) block.total[i].key = keys[i];
    block.total[2].name = "ONE";
    block.total[3].name = "TWO";
    block.category[1][0].key = 100;
    block.category[1][2].key = 250001;
    Load(block);

    // The place search reads the stored order.
    int32_t place = -1;
    // The first stored key, 150000, is already not smaller than 100000, so the search stops at
    // place 0; in sorted order the answer would be 5.
    ASSERT_EQ(RankingFindTotalPlace(100000, &place), 1);
    EXPECT_EQ(place, 0);

    const RankingRecord fast = Record(0, 200000, "NEW ");
    EXPECT_EQ(RankingInsertTotal(&fast), 0);  // the sort happens only in a copy
    const RankingRecord record = Record(0, 170000, "NEW ");
    ASSERT_EQ(RankingInsertTotal(&record), 1);
    // Sorting comes before placing: 170000 passes 168000 and drops 180000, although 180000 was
    // stored in the middle at place 4.
    EXPECT_EQ(TotalKeys(),
              (std::vector<int32_t>{60000, 69000, 78000, 90000, 90000, 105000, 120000, 150000, 168000, 170000}));
    RankingRecord r{};
    ASSERT_EQ(RankingGetTotal(&r, 3), 1);
    EXPECT_EQ(std::memcmp(r.name, "ONE", 3), 0);
    ASSERT_EQ(RankingGetTotal(&r, 4), 1);
    EXPECT_EQ(std::memcmp(r.name, "TWO", 3), 0);

    // Sorted, category 1 reads 250001, 250000, 100. The score 200 beats only the last, so it
    // replaces 100.
    const RankingRecord score = Record(1, 200, "NEW ");
    ASSERT_EQ(RankingInsertCategory(1, &score), 1);
    EXPECT_EQ(CategoryKeys(1), (std::vector<int32_t>{250001, 250000, 200}));
}

TEST_F(RankingBlockTest, OutOfRangeArgumentsFailAndChangeNothing) {
    const Bytes before = Image();
    RankingRecord out;
    // A fill pattern shows whether a failing getter wrote to the output.
    std::memset(&out, 0x5A, sizeof out);
    const RankingRecord untouched = out;
    // The score is high enough to enter any default category table, so a category insert can be
    // refused only for its arguments.
    const RankingRecord record = Record(0, 999999, "NEW ");
    struct Case {
        const char* what;
        int result;
    };
    int32_t place = 77;
    // The calls run while the array is being filled, so the checks after the loop cover the
    // effects of all of them together.
    const Case cases[] = {
        {"total -1", RankingGetTotal(&out, -1)},
        {"total 10", RankingGetTotal(&out, 10)},
        {"total null", RankingGetTotal(nullptr, 0)},
        {"category -1", RankingGetCategory(&out, -1, 0)},
        {"category 6", RankingGetCategory(&out, 6, 0)},
        {"place 3", RankingGetCategory(&out, 0, 3)},
        {"place -1", RankingGetCategory(&out, 0, -1)},
        {"find category -1", RankingFindCategoryPlace(-1, 999999, &place)},
        {"find category 6", RankingFindCategoryPlace(6, 999999, &place)},
        {"insert category 6", RankingInsertCategory(6, &record)},
        {"insert category -1", RankingInsertCategory(-1, &record)},
        {"insert category 1000", RankingInsertCategory(1000, &record)},
        {"insert null", RankingInsertTotal(nullptr)},
        {"insert category null", RankingInsertCategory(0, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
    EXPECT_EQ(place, 77);
    EXPECT_EQ(Image(), before);
}

TEST_F(RankingBlockTest, HeadersKeepTheirValuesThroughInserts) {
    ToolRankingBlock block = ToolDefaultRankingBlock();
    block.tag = "XXXX";  // whatever is stored stays
    Load(block);
    const Bytes before = Image();
    for (int i = 0; i < 25; ++i) {
        // Overall keys fall and scores rise with each round, so every insert lands in place 0 and
        // none is refused. 25 rounds replace all ten overall records, and each category gets at
        // least four inserts for its three places.
        const RankingRecord total = Record(i % 6, 50000 - i, "ABC ");
        ASSERT_EQ(RankingInsertTotal(&total), 1);
        const RankingRecord score = Record(i % 6, 900000 + i, "ABC ");
        ASSERT_EQ(RankingInsertCategory(i % 6, &score), 1);
    }
    const Bytes after = Image();
    std::vector<uint32_t> headers = {12};
    for (int32_t c = 0; c < 6; ++c) headers.push_back(RankingCategoryHeader(c));
    for (uint32_t h : headers) {
        EXPECT_TRUE(std::equal(after.begin() + h, after.begin() + h + 16, before.begin() + h)) << h;
    }
    // Inserts leave the 12 bytes before the first header as they were, so the CRC is not brought
    // up to date here.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(after[i], before[i]);
}

}  // namespace
