#pragma once

#include <cstdint>

// The rankings kept in backup memory: one overall table of 10 records by
// clear time (ascending) and six category tables of 3 records by score
// (descending), in the backup manager's 572-byte ranking record. The
// functions below work in place on that record (CBackupMgr::GetRanking),
// answer 1 on success and 0 on failure, and change nothing on failure. The
// inserts request the record's save after a change; the section headers
// are never touched.

// One ranking record, 16 bytes little-endian in the block.
struct RankingRecord {
    int32_t category;  // the run's selection, 0 to 5
    int32_t key;       // overall: clear time in 1/100 s; categories: score
    uint8_t name[4];   // three letters, then a blank (0 in the default image)
    int32_t grade;     // categories: grade 0 to 7
};

inline constexpr int32_t RANKING_TOTAL_COUNT = 10;
inline constexpr int32_t RANKING_CATEGORY_COUNT = 6;
inline constexpr int32_t RANKING_CATEGORY_PLACES = 3;

// What the game stores: the name entry caps a clear time at 99'59''99 and a
// score at 999999; the overall table's category is the player's character
// (eight on the select screen); a category table's grade is the run's
// rating, 0 to 7.
inline constexpr int32_t RANKING_TIME_MAX = 599999;
inline constexpr int32_t RANKING_SCORE_MAX = 999999;
inline constexpr int32_t RANKING_CHARACTER_COUNT = 8;
inline constexpr int32_t RANKING_GRADE_COUNT = 8;

// Byte layout of the block.
inline constexpr uint32_t RANKING_BLOCK_SIZE = 572;
inline constexpr uint32_t RANKING_RECORD_SIZE = 16;
inline constexpr uint32_t RANKING_HEADER_SIZE = 16;
inline constexpr uint32_t RANKING_TOTAL_HEADER = 12;
inline constexpr uint32_t RANKING_TOTAL_TABLE = 28;
inline constexpr uint32_t RankingCategoryHeader(int32_t category) { return 188 + 64 * category; }
inline constexpr uint32_t RankingCategoryTable(int32_t category) { return 204 + 64 * category; }

// Writes the factory image (zero CRC and id, headers, default records)
// into a block of RANKING_BLOCK_SIZE bytes.
void RankingWriteDefaultImage(uint8_t* block);

// Checks every entry of a block read from backup memory against what the
// game can store (above; names of the letter board's letters and blanks,
// never all blank, the fourth byte a blank or 0). Each entry with an
// impossible field is named once, with every such field, and replaced by
// the factory image's entry of its place; a table with a replaced entry is
// then sorted as an insert sorts it. Headers, CRC and id are not touched.
// Answers the number of entries replaced.
int32_t RankingRepairImage(uint8_t* block);

// Copies record `index` (0-9) of the overall table.
int RankingGetTotal(RankingRecord* out, int32_t index);
// Copies record `place` (0-2) of category table `category` (0-5).
int RankingGetCategory(RankingRecord* out, int32_t category, int32_t place);
// The place (0-9) a clear time would take in the stored overall table: the
// first stored key >= key. `place` may be null.
int RankingFindTotalPlace(int32_t key, int32_t* place);
// The place (0-2) a score would take in a stored category table: the first
// stored key <= key. `place` may be null.
int RankingFindCategoryPlace(int32_t category, int32_t key, int32_t* place);
// Sorts a copy of the overall table, inserts the record ahead of equal keys
// (the last record drops out), writes it back and requests the save.
int RankingInsertTotal(const RankingRecord* record);
// The same for category table `category` (0-5; any other is refused).
int RankingInsertCategory(int32_t category, const RankingRecord* record);
