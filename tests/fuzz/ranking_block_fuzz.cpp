// Fuzz target of the ranking record: the first 572 bytes are a stored block
// (any sections, counts, keys and categories, sorted or not), the rest a
// list of 9-byte operations {kind, category word, key word} run against it.
// The load's repair of a copy may change only the tables' entries, leaves a
// changed table in order and a second repair nothing to do. No operation may
// crash, change a byte outside the table it names, touch a section header,
// or leave an inserted table out of order.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "game/screens/ranking_block.h"

namespace {

int32_t Word(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void CheckSorted(int32_t category) {
    RankingRecord a{}, b{};
    if (category < 0) {
        for (int32_t i = 1; i < RANKING_TOTAL_COUNT; ++i) {
            if (!RankingGetTotal(&a, i - 1) || !RankingGetTotal(&b, i) || a.key > b.key) std::abort();
        }
        return;
    }
    for (int32_t i = 1; i < RANKING_CATEGORY_PLACES; ++i) {
        if (!RankingGetCategory(&a, category, i - 1) || !RankingGetCategory(&b, category, i) || a.key < b.key)
            std::abort();
    }
}

bool IsSortedTable(const uint8_t* table, int32_t count, bool ascending) {
    for (int32_t i = 1; i < count; ++i) {
        const int32_t before = Word(table + (i - 1) * RANKING_RECORD_SIZE + 4);
        const int32_t after = Word(table + i * RANKING_RECORD_SIZE + 4);
        if (ascending ? before > after : before < after) return false;
    }
    return true;
}

void CheckRepair(const uint8_t* stored) {
    alignas(4) uint8_t repaired[RANKING_BLOCK_SIZE];
    std::memcpy(repaired, stored, sizeof repaired);
    const int32_t replaced = RankingRepairImage(repaired);
    if (replaced < 0 || replaced > RANKING_TOTAL_COUNT + RANKING_CATEGORY_COUNT * RANKING_CATEGORY_PLACES) std::abort();
    if ((replaced == 0) != (std::memcmp(repaired, stored, sizeof repaired) == 0)) std::abort();
    struct Table {
        uint32_t header, table;
        int32_t count;
        bool ascending;
    };
    Table tables[1 + RANKING_CATEGORY_COUNT] = {{RANKING_TOTAL_HEADER, RANKING_TOTAL_TABLE, RANKING_TOTAL_COUNT, true}};
    for (int32_t c = 0; c < RANKING_CATEGORY_COUNT; ++c) {
        tables[1 + c] = {RankingCategoryHeader(c), RankingCategoryTable(c), RANKING_CATEGORY_PLACES, false};
    }
    if (std::memcmp(repaired, stored, RANKING_TOTAL_HEADER) != 0) std::abort();
    for (const Table& t : tables) {
        if (std::memcmp(repaired + t.header, stored + t.header, RANKING_HEADER_SIZE) != 0) std::abort();
        const size_t bytes = static_cast<size_t>(t.count) * RANKING_RECORD_SIZE;
        if (std::memcmp(repaired + t.table, stored + t.table, bytes) != 0 &&
            !IsSortedTable(repaired + t.table, t.count, t.ascending)) {
            std::abort();
        }
    }
    uint8_t again[RANKING_BLOCK_SIZE];
    std::memcpy(again, repaired, sizeof again);
    if (RankingRepairImage(again) != 0 || std::memcmp(again, repaired, sizeof again) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        KoDebugSetOutput(0);  // the repair names every entry it replaces
        return true;
    }();
    (void)quiet;
    if (size < RANKING_BLOCK_SIZE) return 0;
    CheckRepair(data);
    uint8_t* block = CBackupMgr::GetRanking();
    std::memcpy(block, data, RANKING_BLOCK_SIZE);
    for (size_t at = RANKING_BLOCK_SIZE; at + 9 <= size; at += 9) {
        uint8_t before[RANKING_BLOCK_SIZE];
        std::memcpy(before, block, sizeof before);
        const int32_t category = Word(data + at + 1);
        const int32_t key = Word(data + at + 5);
        RankingRecord record = {category, key, {'F', 'U', 'Z', ' '}, 0};
        int32_t place = -1;
        uint32_t begin = 0, end = 0;  // the bytes an operation may change
        switch (data[at] % 6) {
            case 0:
                if (RankingGetTotal(&record, category) && (category < 0 || category > 9)) std::abort();
                break;
            case 1:
                if (RankingGetCategory(&record, category, key & 3) && (category < 0 || category > 5)) std::abort();
                break;
            case 2:
                if (RankingFindTotalPlace(key, &place) && (place < 0 || place > 9)) std::abort();
                break;
            case 3:
                if (RankingFindCategoryPlace(category, key, &place) && (place < 0 || place > 2)) std::abort();
                break;
            case 4:
                begin = RANKING_TOTAL_TABLE;
                end = begin + RANKING_TOTAL_COUNT * RANKING_RECORD_SIZE;
                if (RankingInsertTotal(&record)) CheckSorted(-1);
                break;
            default:
                if (RankingInsertCategory(category, &record)) {
                    if (category < 0 || category > 5) std::abort();
                    begin = RankingCategoryTable(category);
                    end = begin + RANKING_CATEGORY_PLACES * RANKING_RECORD_SIZE;
                    CheckSorted(category);
                }
                break;
        }
        for (uint32_t i = 0; i < RANKING_BLOCK_SIZE; ++i) {
            if ((i < begin || i >= end) && block[i] != before[i]) std::abort();
        }
    }
    return 0;
}
