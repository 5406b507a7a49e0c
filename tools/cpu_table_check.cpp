/*
 * Walks a think table from its condition rows through their pattern references to the pattern
 * rows, and stops at the first value out of bounds. Each list's count and pointer are checked
 * before its entries are read, so the order of the tests matters. The text that names the place
 * grows with each level, which gives messages such as "row 3 reference 0 pattern row 2: action
 * 17".
 */
#include "tools/cpu_table_check.h"

namespace {

// Returns false so that a check can report and leave in one statement; a caller that wants no text
// passes null.
bool Fail(std::string* problem, const std::string& text) {
    if (problem) *problem = text;
    return false;
}

}  // namespace

bool ToolCheckThinkTable(const SThinkTable* table, std::string* problem) {
    if (!table) return Fail(problem, "no table");
    if (table->rowCount < 0 || table->rowCount > CPU_MAX_COND_ROWS)
        return Fail(problem, "condition rows " + std::to_string(table->rowCount) + " outside 0-100");
    // A null list is accepted only with a count of 0, where the loop below never touches it.
    if (table->rowCount > 0 && !table->rows) return Fail(problem, "no condition rows");
    for (int32_t r = 0; r < table->rowCount; ++r) {
        const SThinkCondRow& row = table->rows[r];
        const std::string at = "row " + std::to_string(r);
        if (row.kind < 0 || row.kind > 6) return Fail(problem, at + ": kind " + std::to_string(row.kind));
        if (row.refCount < 0 || row.refCount > CPU_MAX_REFS)
            return Fail(problem, at + ": references " + std::to_string(row.refCount) + " outside 0-50");
        if (row.refCount > 0 && !row.refs) return Fail(problem, at + ": no references");
        for (int32_t i = 0; i < row.refCount; ++i) {
            const SThinkPatternRef& ref = row.refs[i];
            const std::string ra = at + " reference " + std::to_string(i);
            if (ref.flagCond < 0 || ref.flagCond > 2)
                return Fail(problem, ra + ": flag condition " + std::to_string(ref.flagCond));
            if (ref.flagIndex < 0 || ref.flagIndex >= CPU_FLAG_COUNT)
                return Fail(problem, ra + ": flag " + std::to_string(ref.flagIndex));
            // Unlike a row's reference list, a pattern may not be empty: 0 rows fails here.
            if (!ref.rows || ref.rowCount < 1 || ref.rowCount > CPU_MAX_PATTERN_ROWS)
                return Fail(problem, ra + ": pattern rows " + std::to_string(ref.rowCount) + " outside 1-20");
            for (int32_t p = 0; p < ref.rowCount; ++p) {
                const SThinkPatternRow& d = ref.rows[p];
                const std::string pa = ra + " pattern row " + std::to_string(p);
                if (d.action < 0 || d.action >= CPU_HIGH_ACTION_COUNT)
                    return Fail(problem, pa + ": action " + std::to_string(d.action));
                // Without flag 0x02 the time is not checked, so a row may then hold any value
                // there.
                if ((d.flags & 0x02) && (d.time < 0 || d.time >= CPU_TIME_TABLE_COUNT))
                    return Fail(problem, pa + ": time index " + std::to_string(d.time));
            }
        }
    }
    return true;
}
