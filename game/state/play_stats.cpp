/*
 * Turns what happens in a play scene into scores, grades and a final rating, all held in one
 * module-level state. Counters collect events while a scene runs; FinishScene combines them with
 * the caller's snapshot into a scene record or, for a special scene, the summary. At the last
 * scene of a stage it adds those totals into a graded stage entry, and ComputeRating later weighs
 * the grades. The indexes advance before use: ResetGame moves to the next stage and ResetScene to
 * the next scene, so both must run before FinishScene can store a stage's first normal scene.
 */
#include "game/state/play_stats.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"

namespace {

// The stage and scene indexes start at -1 because ResetGame and ResetScene increment them first,
// which makes the first stage and the first scene use entry 0.
struct PlayStatsState {
    int32_t counters[PLAY_STATS_COUNTERS] = {};
    SPlayStatsSceneRecord scenes[PLAY_STATS_SCENES] = {};
    SPlayStatsSummary summary = {-1, -1, -1, 1, 0, 0, 0, 0};
    SPlayStatsStage stages[PLAY_STATS_STAGES] = {};
    int32_t values[PLAY_STATS_STAGES] = {};
    int32_t stageNumber = -1;
    int32_t sceneCount = -1;
    int32_t normalCount = 0;
    int32_t lastScene = -1;
    int32_t versusWins = 0;
    int32_t linkedWins = 0;
    SPlayStatsSnapshot lastSnapshot;

    // Zero would be read as real data: grade 0 is the best grade and earns 6 points in
    // ComputeRating. Empty entries therefore carry -1.
    PlayStatsState() {
        for (SPlayStatsSceneRecord& r : scenes) r = {-1, -1, 0, 0, 0, 0, 0, 0, 0};
        for (SPlayStatsStage& s : stages) s = {-1, 0};
    }
};
PlayStatsState g_Stats;
uint8_t* g_Holder = nullptr;

const SPlayStatsSceneRecord kEmptyRecord = {-1, -1, 0, 0, 0, 0, 0, 0, 0};

// Five non-zero thresholds per group and row 0-8; the sixth is 0, rows 9
// and 10 are all 0.
const int32_t kGradeThresholds[6][9][5] = {
    {{39000, 35000, 30000, 20000, 10000},
     {63000, 55500, 43000, 31000, 18000},
     {31500, 26500, 21500, 17500, 11500},
     {46500, 42000, 32000, 22000, 12000},
     {33000, 28000, 23000, 19000, 13000},
     {18000, 14500, 10000, 8000, 5000},
     {67500, 60000, 47500, 35500, 22500},
     {19000, 14900, 13000, 11000, 8000},
     {60000, 50000, 40000, 32000, 20000}},
    {{39000, 35000, 30000, 20000, 10000},
     {46500, 41500, 31500, 21500, 11500},
     {49000, 42500, 35000, 29000, 20000},
     {18000, 14500, 12000, 10000, 7000},
     {18500, 14500, 12000, 10000, 7000},
     {33000, 28000, 23000, 19000, 13000},
     {67500, 60000, 47500, 35500, 22500},
     {47000, 42000, 32000, 22000, 12000},
     {60000, 50000, 40000, 32000, 20000}},
    {{38500, 34500, 29500, 19500, 9500},
     {33000, 28000, 23000, 19000, 13000},
     {18000, 14500, 12000, 10000, 7000},
     {31500, 26500, 21500, 17500, 11500},
     {33000, 28000, 23000, 19000, 13000},
     {46000, 41000, 31000, 21000, 11000},
     {67500, 60000, 47500, 35500, 22500},
     {49000, 43000, 33000, 23000, 13000},
     {60000, 50000, 40000, 32000, 20000}},
    {{38500, 34500, 29500, 19500, 9500},
     {33000, 28000, 23000, 19000, 13000},
     {46500, 41500, 31500, 21500, 11500},
     {32000, 27000, 22000, 18000, 12000},
     {19000, 14900, 13000, 11000, 8000},
     {64000, 56500, 44000, 32000, 19000},
     {67500, 60000, 47500, 35500, 22500},
     {18500, 14500, 12500, 10500, 7500},
     {60000, 50000, 40000, 32000, 20000}},
    {{39000, 35000, 30000, 20000, 10000},
     {63000, 55500, 43000, 31000, 18000},
     {31500, 26500, 21500, 17500, 11500},
     {46500, 41500, 31500, 21500, 11500},
     {33000, 28000, 23000, 19000, 13000},
     {18000, 14500, 12000, 10000, 7000},
     {67500, 60000, 47500, 35500, 22500},
     {18500, 14500, 12500, 10500, 7500},
     {60000, 50000, 40000, 32000, 20000}},
    {{39000, 35000, 30000, 20000, 10000},
     {33000, 28000, 23000, 19000, 13000},
     {64000, 56500, 44000, 32000, 19000},
     {18000, 14500, 12000, 10000, 7000},
     {31500, 26500, 21500, 17500, 11500},
     {46000, 41000, 31000, 21000, 11000},
     {67500, 60000, 47500, 35500, 22500},
     {19000, 14900, 13000, 11000, 8000},
     {60000, 50000, 40000, 32000, 20000}},
};

// Indexed by grade: grade 0 earns 6 points and grade 5 earns 1. An empty stage earns none, so even
// the worst grade is worth more than a stage not finished.
const int32_t kGradePoints[6] = {6, 5, 4, 3, 2, 1};
// Compared with a strict greater-than, so 51 points give rating 0 but 50 give rating 1, and 18 or
// fewer fall through to rating 7.
const int32_t kRatingThresholds[7] = {50, 45, 40, 36, 31, 26, 18};

// Special-scene summary type and target by scene kind 17-23.
struct SpecialKind {
    int32_t kind, type, target;
};
// Each target is in the unit of the value FinishScene picks for that type: a counter for types 0,
// 2 and 3, whole seconds for 1 and 6, percent for 4 and 5.
const SpecialKind kSpecialKinds[7] = {{17, 0, 30},  {18, 1, 20},  {19, 2, 8}, {20, 3, 10},
                                      {21, 4, 100}, {22, 5, 100}, {23, 6, 20}};

// Answers 0 for the entries the table does not store, which also keeps the read inside its 9 rows
// and 5 columns. The group is not checked here; GetGrade does that first.
int32_t Threshold(int32_t group, int32_t row, int32_t i) {
    if (row > 8 || i > 4) return 0;
    return kGradeThresholds[group][row][i];
}

// Whole seconds of a frame count from the stage timer (bounded, so that no
// value can overflow the conversion).
int32_t WholeSeconds(float frames) {
    // The later cast truncates toward zero: 119 frames give 1 second, and the -1 of a missing
    // timer gives 0.
    const double seconds = static_cast<double>(frames) / 60.0;
    // Written as a negated comparison so that a NaN, which fails every ordered comparison, also
    // leaves here and never reaches the cast.
    if (!(seconds > -1.0e5)) return -100000;
    if (seconds > 1.0e5) return 100000;
    return static_cast<int32_t>(seconds);
}

// Percent of the maximum that has been lost, held within 0 to 100. A value of 30 out of 200 gives
// 100 - 15 = 85. The division drops the fraction, so 1 out of 200 already counts as 100. The
// 64-bit product keeps a large value from overflowing.
int32_t DamagePercent(int32_t value, int32_t maximum) {
    if (maximum == 0) return 0;
    const int64_t damage = 100 - static_cast<int64_t>(value) * 100 / maximum;
    return damage < 0 ? 0 : (damage > 100 ? 100 : static_cast<int32_t>(damage));
}

}  // namespace

// May be called again: the allocation is made only while none is held, but the statistics return
// to their start values each time, including the versus and linked wins that the Reset calls leave
// alone.
void PlayStatsInit() {
    if (!g_Holder) g_Holder = new uint8_t[1]();
    g_Stats = PlayStatsState{};
}

// Setting the pointer to null makes a second call harmless and lets a later PlayStatsInit allocate
// again. The statistics themselves stay readable.
void PlayStatsExit() {
    delete[] g_Holder;
    g_Holder = nullptr;
}

void PlayStatsUpdate() {}

namespace PlayStats {

// Two kinds of counter share this call. Indexes 0 to 2 keep the highest value seen and return it,
// so 5 followed by 3 leaves 5; the others add one, ignore the value and return 0.
int32_t Count(int32_t index, int32_t value) {
    if (index < 0 || index >= PLAY_STATS_COUNTERS) return 0;
    if (index <= 2) {
        if (value > g_Stats.counters[index]) g_Stats.counters[index] = value;
        return g_Stats.counters[index];
    }
    g_Stats.counters[index] += 1;
    return 0;
}

SPlayStatsSnapshot GetLastSnapshot() { return g_Stats.lastSnapshot; }

int32_t GetCounter(int32_t index) { return index >= 0 && index < PLAY_STATS_COUNTERS ? g_Stats.counters[index] : 0; }

void ResetScene(int32_t keepScene) {
    const int32_t scene = PlayScene::GetCurrentNo();
    // A repeat of the same scene, or a nonzero keepScene, clears only the counters. The index then
    // stays put and FinishScene overwrites the earlier record instead of taking a new one.
    if (keepScene == 0 && scene != g_Stats.lastScene) {
        // Special scenes advance this index too, though their result goes to the summary. Their
        // slot keeps the empty record with total 0, so the stage sum is not disturbed.
        g_Stats.sceneCount += 1;
        if (PlayScene::IsNormal(scene)) g_Stats.normalCount += 1;
        g_Stats.lastScene = scene;
    }
    ResetCounters();
}

void ResetCounters() { std::memset(g_Stats.counters, 0, sizeof g_Stats.counters); }

// Opens the next stage: scene records and summary are emptied, while the finished stage entries
// and the running normal count survive for later rating and display.
void ResetGame() {
    g_Stats.summary = {-1, -1, -1, 1, 0, 0, 0, 0};
    g_Stats.stageNumber += 1;
    g_Stats.sceneCount = -1;
    for (SPlayStatsSceneRecord& r : g_Stats.scenes) r = kEmptyRecord;
}

void ResetAll() {
    g_Stats.lastScene = -1;
    ResetGame();
    // Must come after ResetGame, which has just incremented the number. The next ResetGame then
    // selects stage 0.
    g_Stats.stageNumber = -1;
    g_Stats.normalCount = 0;
    for (SPlayStatsStage& s : g_Stats.stages) s = {-1, 0};
}

// Clears the per-stage values, which ResetAll leaves alone, but keeps the grades, scene records
// and win counts.
void ResetVersus() {
    g_Stats.lastScene = -1;
    g_Stats.stageNumber = -1;
    std::memset(g_Stats.values, 0, sizeof g_Stats.values);
}

// Stores any number unchecked; SetStageValue and FinishScene test the range before they index a
// table with it.
void SetStageIndex(int32_t n) { g_Stats.stageNumber = n; }

void SetStageValue(int32_t value) {
    static bool s_Reported = false;
    if (g_Stats.stageNumber < 0 || g_Stats.stageNumber >= PLAY_STATS_STAGES) {
        KoPrintWarningOnce(&s_Reported, "[PlayStats] stage value of stage %d refused: the table holds 0 to %d",
                           g_Stats.stageNumber, PLAY_STATS_STAGES - 1);
        return;
    }
    g_Stats.values[g_Stats.stageNumber] = value;
}

bool TestCondition(int32_t code, const SPlayStatsSnapshot& s) {
    const int32_t* c = g_Stats.counters;
    const int32_t limit = s.timeLimit / 60;
    // The added one counts the second in progress: 3599 frames left is 59 whole seconds and reads
    // as 60.
    const int32_t left = WholeSeconds(s.remainingFrames) + 1;
    const double r = limit > 0 ? static_cast<double>(left) / limit : 0.0;
    const double a = s.shots0 > 0 ? static_cast<double>(s.hits0) / s.shots0 : 0.0;
    // Measured against a fixed 200 and not against the snapshot's maximum life, so 0.5 means 100
    // life points whatever the maximum is.
    const double l = s.life[0] / 200.0;
    // Codes 11 to 41 ask for a best value of 0 to 30 in counter 1: code 16 holds from 5 up.
    if (code >= 11 && code <= 41) return c[1] >= code - 11;
    switch (code) {
        case 1:
            return r >= 0.5;
        case 2:
            return r >= 0.6;
        case 3:
            return r >= 0.75;
        case 4:
            return s.hasFighter0 && a >= 0.35;
        case 5:
        case 6:
            return s.hasFighter0 && a >= 0.6;
        case 7:
            return s.hasFighter0 && a >= 0.75;
        case 8:
            return l >= 0.5;
        case 9:
            return l >= 0.6;
        case 10:
            return l >= 0.75;
        case 42:
            // The tests for zero or less hold when the event was not counted at all since the
            // counters were last cleared.
            return c[6] <= 0;
        case 43:
            return c[12] > 0;
        case 44:
            return c[15] > 0;
        case 45:
            return c[14] > 0;
        case 46:
            return c[16] > 0;
        case 47:
            return c[18] > 0;
        case 48:
            return c[14] > 0 || c[16] > 0;
        case 49:
            return c[15] > 0 || c[17] > 0;
        case 50:
            // Also holds when position 2 is absent, since both fields are then 0.
            return s.life[2] == s.maxLife[2];
        case 51:
            return c[3] <= 0;
        case 52:
            return c[10] <= 0;
        case 53:
            return c[11] <= 0;
        case 54:
            return c[9] <= 0;
        case 55:
            return c[4] > 0;
        case 56:
            return c[4] >= 2;
        case 57:
            return c[20] >= 2;
        case 58:
            return c[21] <= 0;
        case 59:
            return c[22] >= 3;
        case 60:
            return c[23] >= 9;
        case 61:
            return c[23] >= 18;
        default:
            // Code 0 lands here, so a bonus slot without a condition pays nothing.
            return false;
    }
}

// Both index checks come before the first write to the tables, so a refused call leaves no
// half-written score. Scene scoring must precede the stage sum, which reads the totals just
// stored.
bool FinishScene(int32_t rank, const SPlayStatsSnapshot& s) {
    g_Stats.lastSnapshot = s;
    static bool s_SceneReported = false;
    static bool s_StageReported = false;
    const int32_t scene = PlayScene::GetCurrentNo();
    const bool lastOfStage = PlayScene::IsLastOfStage(scene);
    const bool normal = PlayScene::IsNormal(scene);
    const bool cleared = PlayScene::GetState() == PLAY_SCENE_CLEARED;
    const int32_t limit = s.timeLimit / 60;
    const int32_t left = WholeSeconds(s.remainingFrames) + 1;
    const int32_t elapsed = WholeSeconds(s.elapsedFrames);
    const int32_t stage = g_Stats.stageNumber;
    // The stage number matters only when this scene closes a stage; earlier scenes are scored
    // without looking at it.
    if (lastOfStage && (stage < 0 || stage >= PLAY_STATS_STAGES)) {
        KoPrintWarningOnce(&s_StageReported, "[PlayStats] stage %d refused: the table holds 0 to %d", stage,
                           PLAY_STATS_STAGES - 1);
        return false;
    }
    if (normal) {
        const int32_t index = g_Stats.sceneCount;
        // The index is still -1 if ResetScene has not counted a scene since the last ResetGame.
        if (index < 0 || index >= PLAY_STATS_SCENES) {
            KoPrintWarningOnce(&s_SceneReported, "[PlayStats] scene record %d refused: the table holds 0 to %d", index,
                               PLAY_STATS_SCENES - 1);
            return false;
        }
        SPlayStatsSceneRecord& rec = g_Stats.scenes[index];
        rec.scene = scene;
        rec.normalCount = g_Stats.normalCount;
        rec.lifeScore = s.life[0] * 15;
        // The division comes first and drops its remainder: a limit of 90 seconds pays 33 points a
        // second, so 45 seconds left give 1485.
        rec.timeBonus = limit > 0 ? (3000 / limit) * left : 0;
        rec.bonusMet = 0;
        rec.bonusPoints = 0;
        for (int32_t b = 0; b < 3; ++b) {
            int32_t condition = 0, points = 0;
            PlayScene::GetBonusEntry(scene, b, &condition, &points);
            if (TestCondition(condition, s)) {
                rec.bonusMet = 1;
                rec.bonusPoints += points;
            }
        }
        rec.rank = rank;
        rec.rankBonus = rank == 0 || rank == 1 ? 10000 : (rank == 2 ? 5000 : (rank == 3 ? 2000 : 0));
        rec.total = rec.lifeScore + rec.timeBonus + rec.bonusPoints + rec.rankBonus;
        AppTrace("scene record %d life %d time %d bonus %d attempt %d points %d total %d", scene, rec.lifeScore,
                 rec.timeBonus, rec.bonusPoints, rec.rank, rec.rankBonus, rec.total);
    } else {
        SPlayStatsSummary& sum = g_Stats.summary;
        sum.scene = scene;
        sum.unused = -1;
        const int32_t kind = PlayScene::GetKind(scene);
        // A kind that is not in the table keeps type -1 and target 0, which leaves value and score
        // at 0 and only the clear bonus to earn.
        int32_t type = -1, target = 0;
        for (const SpecialKind& k : kSpecialKinds) {
            if (k.kind == kind) {
                type = k.type;
                target = k.target;
            }
        }
        sum.type = type;
        sum.target = target;
        int32_t v = 0;
        int32_t score = 0;
        switch (type) {
            case 1:
            case 6:
                v = elapsed;
                break;
            case 0:
                v = g_Stats.counters[24];
                break;
            case 2:
                v = g_Stats.counters[25];
                break;
            case 3:
                v = g_Stats.counters[26];
                break;
            case 4:
                v = s.hasGimmick11 ? DamagePercent(s.gimmickHitPoints, s.gimmickMaxHitPoints) : 0;
                break;
            case 5:
                v = DamagePercent(s.life[1], s.maxLife[1]);
                break;
            default:
                break;
        }
        // Hitting the target of 30 exactly pays 10000, where 300 apiece would give 9000; 29 pays
        // 8700.
        if (type == 0) {
            score = v == target ? 10000 : v * 300;
        } else if (target != 0) {
            // Proportional to the target and not capped: with a target of 8, a value of 5 pays
            // 6250 and 10 pays 12500. The product is 64-bit so it cannot overflow before the
            // division.
            score = static_cast<int32_t>(static_cast<int64_t>(v) * 10000 / target);
        }
        sum.value = v;
        sum.score = score;
        sum.clearBonus = cleared ? 20000 : 0;
        sum.total = score + sum.clearBonus;
        AppTrace("special record %d value %d target %d score %d clear %d total %d", scene, v, target, score,
                 sum.clearBonus, sum.total);
    }
    if (lastOfStage) {
        // Starts from the special-scene total, which is 0 if the stage had none, and adds each
        // scene slot up to the current one.
        int32_t total = g_Stats.summary.total;
        for (int32_t i = 0; i <= g_Stats.sceneCount && i < PLAY_STATS_SCENES; ++i) total += g_Stats.scenes[i].total;
        SPlayStatsStage& entry = g_Stats.stages[stage];
        entry.sum = total;
        // Graded on the total before the mission bonus below. For group 0, stage 0, a total of
        // 29000 gets grade 3 and keeps it, although the stored sum of 32000 would reach grade 2.
        entry.grade = GetGrade(GameState::GetByte(SHARED_CHARACTER), stage, total);
        if (!normal && cleared && GameState::GetMissionPoint() == GameState::GetMaxMissionPoint()) {
            entry.sum += 3000;
        }
        AppTrace("stage record %d total %d grade %d", stage, entry.sum, entry.grade);
    }
    return true;
}

int32_t GetGrade(int32_t group, int32_t row, int32_t value) {
    if (group < 0 || group > 5 || row < 0 || row > 10) {
        static bool s_Reported = false;
        if (!s_Reported) {
            s_Reported = true;
            KoPrintError("[PlayStats] grade of group %d, row %d refused: groups 0 to 5, rows 0 to 10\n", group, row);
        }
        return 5;
    }
    // Thresholds fall from left to right, so the first one reached is the best grade: 32000 in
    // group 0, row 0 misses 39000 and 35000, reaches 30000 and returns 2. The sixth is 0, so only
    // a negative value gets past the loop.
    for (int32_t i = 0; i < 6; ++i) {
        if (value >= Threshold(group, row, i)) return i;
    }
    return 5;
}

// Eight stages at grade 0 and the rest empty make 48 points: not above 50 but above 45, so rating
// 1.
int32_t ComputeRating() {
    int32_t points = 0;
    for (const SPlayStatsStage& s : g_Stats.stages) {
        if (s.grade >= 0 && s.grade <= 5) points += kGradePoints[s.grade];
    }
    for (int32_t i = 0; i < 7; ++i) {
        if (points > kRatingThresholds[i]) return i;
    }
    return 7;
}

// An index, not a quantity: -1 before the first scene of a stage and 0 during it. GetGameCount
// works the same way for stages.
int32_t GetSceneCount() { return g_Stats.sceneCount; }
int32_t GetGameCount() { return g_Stats.stageNumber; }
int32_t GetNormalCount() { return g_Stats.normalCount; }

SPlayStatsSceneRecord GetSceneRecord(int32_t i) {
    return i >= 0 && i < PLAY_STATS_SCENES ? g_Stats.scenes[i] : kEmptyRecord;
}

SPlayStatsSummary GetTotals() { return g_Stats.summary; }

SPlayStatsStage GetPair(int32_t i) {
    return i >= 0 && i < PLAY_STATS_STAGES ? g_Stats.stages[i] : SPlayStatsStage{-1, 0};
}

int32_t GetValue(int32_t i) { return i >= 0 && i < PLAY_STATS_STAGES ? g_Stats.values[i] : 0; }

// A linked win raises both counts, so the linked wins are part of the versus wins until one is
// cleared without the other.
void CountVersusWin() {
    g_Stats.versusWins += 1;
    if (GameState::GetByte(SHARED_LINKED_MATCH) != 0) g_Stats.linkedWins += 1;
}

int32_t GetVersusWins() { return g_Stats.versusWins; }
int32_t GetValue2() { return g_Stats.linkedWins; }

void ClearPlayCounters() {
    g_Stats.versusWins = 0;
    g_Stats.linkedWins = 0;
}

void ClearLinkedWins() { g_Stats.linkedWins = 0; }

}  // namespace PlayStats
