/*
 * Decides whether a three-character name may be stored. The name is first compared whole with the
 * word list for the region, and only a name that passes is searched for refused letter pairs.
 * Names are three raw characters with no terminator needed, so comparisons use a fixed length.
 */
#include "game/screens/name_filter.h"

#include <cstring>

#include "game/machine/backup_mgr.h"

namespace {

// List A (regions USA and export); Japan's list B is the same without "KON".
const char* const kWordsA[] = {"ASS", "BUM", "CUM", "FAG", "GAY", "JEW", "JIZ", "KKK", "SEX", "X X", "XXX",
                               "AAS", "SAU", "CON", "CUL", "F N", "JUD", "KON", "NAZ", "NIK", "P D"};
const char* const kWordOnlyInA = "KON";

const char kPairs[3][2] = {{'X', 'X'}, {'F', 'N'}, {'P', 'D'}};
const char kPunctuation[] = "._!? ";

bool Equals(const char name[3], const char* word) { return std::memcmp(name, word, 3) == 0; }

int ListTest(const char name[3], bool withKon) {
    for (const char* word : kWordsA) {
        if (!withKon && Equals(word, kWordOnlyInA)) continue;
        if (Equals(name, word)) return 0;
    }
    return 1;
}

// strchr also finds the terminator, so without the first test a zero character would count as
// punctuation.
bool IsPunctuation(char c) { return c != '\0' && std::strchr(kPunctuation, c) != nullptr; }

}  // namespace

int NameFilterListA(const char name[3]) { return ListTest(name, true); }

int NameFilterListB(const char name[3]) { return ListTest(name, false); }

int NameFilterPairs(const char name[3]) {
    for (const auto& pair : kPairs) {
        const char a = pair[0], b = pair[1];
        if (name[0] == a && name[1] == b) return 0;
        if (name[1] == a && name[2] == b) return 0;
        // "X.X" is refused here, while "XAX" passes because a letter between the two breaks the
        // pair.
        if (name[0] == a && name[2] == b && IsPunctuation(name[1])) return 0;
    }
    return 1;
}

int NameFilterCheck(const char name[3]) {
    const int listed = CBackupMgr::GetRegion() != 0 ? NameFilterListA(name) : NameFilterListB(name);
    if (!listed) return 0;
    return NameFilterPairs(name);
}
