#include "game/screens/ranking_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "game/screens/name_entry.h"

static_assert(RankingCategoryTable(RANKING_CATEGORY_COUNT - 1) + RANKING_CATEGORY_PLACES * RANKING_RECORD_SIZE ==
              RANKING_BLOCK_SIZE);
static_assert(RANKING_BLOCK_SIZE == BACKUP_RANKING_SIZE);

namespace {

constexpr int32_t kOverallSectionIndex = 256;
// The factory image's grade of an overall record, which shows none.
constexpr int32_t kNoGrade = 256;

uint32_t Load32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

RankingRecord LoadRecord(const uint8_t* p) {
    RankingRecord r;
    r.category = static_cast<int32_t>(Load32(p));
    r.key = static_cast<int32_t>(Load32(p + 4));
    std::memcpy(r.name, p + 8, 4);
    r.grade = static_cast<int32_t>(Load32(p + 12));
    return r;
}

void StoreRecord(uint8_t* p, const RankingRecord& r) {
    Store32(p, static_cast<uint32_t>(r.category));
    Store32(p + 4, static_cast<uint32_t>(r.key));
    std::memcpy(p + 8, r.name, 4);
    Store32(p + 12, static_cast<uint32_t>(r.grade));
}

void StoreHeader(uint8_t* p, uint32_t kind, uint32_t index, uint32_t count) {
    std::memcpy(p, "RNKB", 4);
    Store32(p + 4, kind);
    Store32(p + 8, index);
    Store32(p + 12, count);
}

bool IsCategory(int32_t category) { return category >= 0 && category < RANKING_CATEGORY_COUNT; }

// Ascending for the overall table, descending for a category table.
bool Before(int32_t a, int32_t b, bool ascending) { return ascending ? a < b : a > b; }

// Stable bubble sort by key.
void SortRecords(RankingRecord* work, int32_t count, bool ascending) {
    for (int32_t i = 0; i < count - 1; ++i) {
        for (int32_t j = count - 1; j > i; --j) {
            if (Before(work[j].key, work[j - 1].key, ascending)) {
                const RankingRecord swap = work[j];
                work[j] = work[j - 1];
                work[j - 1] = swap;
            }
        }
    }
}

// The table sorted, then the new record goes ahead of the first record it
// is not behind; the last record drops out.
int InsertInto(uint8_t* table, int32_t count, const RankingRecord& record, bool ascending) {
    RankingRecord work[RANKING_TOTAL_COUNT];
    for (int32_t i = 0; i < count; ++i) work[i] = LoadRecord(table + i * RANKING_RECORD_SIZE);
    SortRecords(work, count, ascending);
    int32_t place = 0;
    while (place < count && Before(work[place].key, record.key, ascending)) ++place;
    if (place == count) return 0;
    for (int32_t i = count - 1; i > place; --i) work[i] = work[i - 1];
    work[place] = record;
    for (int32_t i = 0; i < count; ++i) StoreRecord(table + i * RANKING_RECORD_SIZE, work[i]);
    CBackupMgr::RequestSaveRanking();
    return 1;
}

// A letter the name entry board enters, or its blank.
bool IsNameLetter(uint8_t c) {
    return c == NameEntry::BLANK || (c != 0 && std::memchr(NameEntry::kAlphabet, c, sizeof NameEntry::kAlphabet - 1));
}

// Three letters, not all blank (the board stores a blank name as its
// default one), then a blank (name entry) or 0 (factory image).
bool IsPossibleName(const uint8_t* name) {
    for (int i = 0; i < 3; ++i) {
        if (!IsNameLetter(name[i])) return false;
    }
    if (name[0] == NameEntry::BLANK && name[1] == NameEntry::BLANK && name[2] == NameEntry::BLANK) return false;
    return name[3] == NameEntry::BLANK || name[3] == 0;
}

// Names every field of an entry that the game cannot have stored, in one
// message; false when there was one. `table` -1 is the overall table.
bool CheckEntry(const RankingRecord& r, int32_t table, int32_t place) {
    const bool overall = table < 0;
    const bool categoryOk = overall ? r.category >= 0 && r.category < RANKING_CHARACTER_COUNT : r.category == table;
    const bool keyOk = r.key >= 0 && r.key <= (overall ? RANKING_TIME_MAX : RANKING_SCORE_MAX);
    const bool nameOk = IsPossibleName(r.name);
    // The name entry leaves an overall record's grade 0; the factory image has 256.
    const bool gradeOk = overall ? r.grade == 0 || r.grade == kNoGrade : r.grade >= 0 && r.grade < RANKING_GRADE_COUNT;
    if (categoryOk && keyOk && nameOk && gradeOk) return true;

    char text[160] = "";
    size_t length = 0;
    auto add = [&](const char* field) {
        const int n = std::snprintf(text + length, sizeof text - length, "%s%s", length ? ", " : "", field);
        if (n > 0) length = std::min(sizeof text - 1, length + static_cast<size_t>(n));
    };
    char field[48];
    if (!categoryOk) {
        std::snprintf(field, sizeof field, "CATEGORY %d", r.category);
        add(field);
    }
    if (!keyOk) {
        std::snprintf(field, sizeof field, "%s %d", overall ? "CLEAR TIME" : "SCORE", r.key);
        add(field);
    }
    if (!nameOk) {
        // In hex: a stored newline or control byte must not reach the log as it is.
        std::snprintf(field, sizeof field, "NAME %02X %02X %02X %02X", r.name[0], r.name[1], r.name[2], r.name[3]);
        add(field);
    }
    if (!gradeOk) {
        std::snprintf(field, sizeof field, "GRADE %d", r.grade);
        add(field);
    }
    if (overall) {
        KoPrintWarning("Ranking: overall place %d out of range: %s; its default entry is used.\n", place + 1, text);
    } else {
        KoPrintWarning("Ranking: category %d place %d out of range: %s; its default entry is used.\n", table, place + 1,
                       text);
    }
    return false;
}

// Replaces a table's impossible entries by the factory image's; the
// replaced keys may stand out of order, so the table is then sorted (the
// place lookups take the first fitting place). Answers the count replaced.
int32_t RepairTable(uint8_t* block, const uint8_t* defaults, uint32_t offset, int32_t table, int32_t count) {
    RankingRecord work[RANKING_TOTAL_COUNT];
    int32_t replaced = 0;
    for (int32_t i = 0; i < count; ++i) {
        work[i] = LoadRecord(block + offset + i * RANKING_RECORD_SIZE);
        if (CheckEntry(work[i], table, i)) continue;
        work[i] = LoadRecord(defaults + offset + i * RANKING_RECORD_SIZE);
        ++replaced;
    }
    if (replaced == 0) return 0;
    SortRecords(work, count, table < 0);
    for (int32_t i = 0; i < count; ++i) StoreRecord(block + offset + i * RANKING_RECORD_SIZE, work[i]);
    return replaced;
}

const char kPlaceholderNames[RANKING_TOTAL_COUNT][4] = {"AKI", "BEN", "CAT", "DAN", "EVE",
                                                        "FOX", "GUY", "HAL", "IAN", "JOE"};

}  // namespace

void RankingWriteDefaultImage(uint8_t* block) {
    static const int32_t kTotalCategories[RANKING_TOTAL_COUNT] = {4, 0, 3, 5, 2, 3, 1, 4, 2, 0};
    static const int32_t kTotalKeys[RANKING_TOTAL_COUNT] = {60000,  69000,  78000,  90000,  105000,
                                                            120000, 132000, 150000, 168000, 180000};
    static const int32_t kCategoryGrades[RANKING_CATEGORY_PLACES] = {1, 3, 5};

    std::memset(block, 0, RANKING_BLOCK_SIZE);
    StoreHeader(block + RANKING_TOTAL_HEADER, 0, kOverallSectionIndex, RANKING_TOTAL_COUNT);
    for (int32_t i = 0; i < RANKING_TOTAL_COUNT; ++i) {
        RankingRecord r{kTotalCategories[i], kTotalKeys[i], {}, kNoGrade};
        std::memcpy(r.name, kPlaceholderNames[i], 4);
        StoreRecord(block + RANKING_TOTAL_TABLE + i * RANKING_RECORD_SIZE, r);
    }
    for (int32_t c = 0; c < RANKING_CATEGORY_COUNT; ++c) {
        StoreHeader(block + RankingCategoryHeader(c), 1, static_cast<uint32_t>(c), RANKING_CATEGORY_PLACES);
        const int32_t top = c == 3 ? 270000 : c == 5 ? 275000 : 280000;
        for (int32_t place = 0; place < RANKING_CATEGORY_PLACES; ++place) {
            RankingRecord r{c, top - 30000 * place, {}, kCategoryGrades[place]};
            std::memcpy(r.name, kPlaceholderNames[(c + place) % RANKING_TOTAL_COUNT], 4);
            StoreRecord(block + RankingCategoryTable(c) + place * RANKING_RECORD_SIZE, r);
        }
    }
}

int32_t RankingRepairImage(uint8_t* block) {
    if (!block) return 0;
    uint8_t defaults[RANKING_BLOCK_SIZE];
    RankingWriteDefaultImage(defaults);
    int32_t replaced = RepairTable(block, defaults, RANKING_TOTAL_TABLE, -1, RANKING_TOTAL_COUNT);
    for (int32_t c = 0; c < RANKING_CATEGORY_COUNT; ++c) {
        replaced += RepairTable(block, defaults, RankingCategoryTable(c), c, RANKING_CATEGORY_PLACES);
    }
    return replaced;
}

int RankingGetTotal(RankingRecord* out, int32_t index) {
    if (!out || index < 0 || index >= RANKING_TOTAL_COUNT) return 0;
    *out = LoadRecord(CBackupMgr::GetRanking() + RANKING_TOTAL_TABLE + index * RANKING_RECORD_SIZE);
    return 1;
}

int RankingGetCategory(RankingRecord* out, int32_t category, int32_t place) {
    if (!out || !IsCategory(category) || place < 0 || place >= RANKING_CATEGORY_PLACES) return 0;
    *out = LoadRecord(CBackupMgr::GetRanking() + RankingCategoryTable(category) + place * RANKING_RECORD_SIZE);
    return 1;
}

int RankingFindTotalPlace(int32_t key, int32_t* place) {
    const uint8_t* table = CBackupMgr::GetRanking() + RANKING_TOTAL_TABLE;
    for (int32_t i = 0; i < RANKING_TOTAL_COUNT; ++i) {
        if (static_cast<int32_t>(Load32(table + i * RANKING_RECORD_SIZE + 4)) >= key) {
            if (place) *place = i;
            return 1;
        }
    }
    return 0;
}

int RankingFindCategoryPlace(int32_t category, int32_t key, int32_t* place) {
    if (!IsCategory(category)) return 0;
    const uint8_t* table = CBackupMgr::GetRanking() + RankingCategoryTable(category);
    for (int32_t i = 0; i < RANKING_CATEGORY_PLACES; ++i) {
        if (static_cast<int32_t>(Load32(table + i * RANKING_RECORD_SIZE + 4)) <= key) {
            if (place) *place = i;
            return 1;
        }
    }
    return 0;
}

int RankingInsertTotal(const RankingRecord* record) {
    if (!record) return 0;
    return InsertInto(CBackupMgr::GetRanking() + RANKING_TOTAL_TABLE, RANKING_TOTAL_COUNT, *record, true);
}

int RankingInsertCategory(int32_t category, const RankingRecord* record) {
    // A category from outside the table would write past the record into
    // the rest of the backup memory.
    if (!record || !IsCategory(category)) return 0;
    return InsertInto(CBackupMgr::GetRanking() + RankingCategoryTable(category), RANKING_CATEGORY_PLACES, *record,
                      false);
}
