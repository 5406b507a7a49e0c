/*
 * Keeps one game level in g_Level and lets the chosen mode decide how it may change. A fixed start
 * takes the level from the versus table, and GameLevelSetStage looks it up again for another row.
 * A dynamic start takes it from the story table and allows GameLevelAdd to move it. Both starts
 * read the difficulties from the backup manager first, while GameLevelSetStage uses the ones
 * already held.
 */
#include "game/state/game_level.h"

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"

namespace {

struct GameLevelState {
    int32_t level = -1;
    int32_t dynamic = 0;
    int32_t versusDifficulty = -1;
    int32_t storyDifficulty = -1;
    int32_t stageIndex = -1;
};
GameLevelState g_Level;
uint8_t* g_Holder = nullptr;  // stands for the module between start and exit

// Rows: the match number within a versus series; columns: VERSUS MODE
// difficulty 0-4 (the other ten columns are 0).
const int32_t kVersusLevels[8][15] = {
    {0, 2, 4, 6, 8},   {0, 2, 5, 7, 9},   {1, 3, 6, 8, 10},   {2, 4, 7, 9, 11},
    {3, 5, 8, 10, 11}, {4, 6, 9, 11, 11}, {5, 7, 10, 11, 11}, {7, 9, 11, 11, 11},
};
const int32_t kStoryStart[5] = {3, 5, 7, 9, 11};

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

int32_t VersusLevel(int32_t row) {
    if (row > 7) {
        static bool s_Reported = false;
        if (!s_Reported) {
            s_Reported = true;
            KoPrintWarning("[GameLevel] versus match %d beyond the level table; row 7 is played\n", row);
        }
        row = 7;
    }
    if (row < 0) row = 0;
    // The clamp keeps the lookup off the unused columns and turns an unread difficulty of -1 into
    // column 0. Row 2 at difficulty 3 gives 8.
    return kVersusLevels[row][Clamp(g_Level.versusDifficulty, 0, 4)];
}

}  // namespace

void GameLevelInit() {
    if (!g_Holder) g_Holder = new uint8_t[1]();
    g_Level = GameLevelState{};
}

void GameLevelExit() {
    delete[] g_Holder;
    g_Holder = nullptr;
}

void GameLevelReadSettings() {
    g_Level.versusDifficulty = CBackupMgr::GetVersusDifficulty();
    g_Level.storyDifficulty = CBackupMgr::GetStoryDifficulty();
}

void GameLevelStartFixed() {
    GameLevelReadSettings();
    g_Level.level = VersusLevel(0);
    g_Level.dynamic = 0;
    g_Level.stageIndex = 0;
}

void GameLevelStartDynamic() {
    GameLevelReadSettings();
    g_Level.level = kStoryStart[Clamp(g_Level.storyDifficulty, 0, 4)];
    g_Level.dynamic = 1;
    g_Level.stageIndex = -1;
}

void GameLevelSetStage(int32_t row) {
    g_Level.stageIndex = row;
    g_Level.level = VersusLevel(row);
}

void GameLevelAdd(int32_t delta) {
    if (!g_Level.dynamic) return;
    // Summed in 64 bits so that a huge delta cannot overflow before the limits apply: 14 plus 3 is
    // stored as 15.
    const int64_t sum = static_cast<int64_t>(g_Level.level) + delta;
    g_Level.level = sum < 0 ? 0 : (sum > 15 ? 15 : static_cast<int32_t>(sum));
}

void GameLevelSet(int32_t value) { g_Level.level = value; }
int32_t GameLevelGet() { return g_Level.level; }
int32_t GameLevelGet2() { return g_Level.level; }
int32_t GameLevelIsDynamic() { return g_Level.dynamic; }
int32_t GameLevelGetStageIndex() { return g_Level.stageIndex; }
void GameLevelUpdate() {}
void GameLevelStageHook() {}
