#pragma once

#include <cstdint>

// Play statistics: counters fed during a play scene, a score record per
// finished scene, a graded entry per finished stage and the rating of a
// game. All state is module-level. Main thread only.

inline constexpr int32_t PLAY_STATS_COUNTERS = 27;
inline constexpr int32_t PLAY_STATS_SCENES = 10;
inline constexpr int32_t PLAY_STATS_STAGES = 11;

// What a finished scene is scored from, taken when it ends: the stage
// timer, fighter 0's shots, the lives of positions 0-2 and the type-11
// gimmick. Absent parts leave their fields at the neutral values below.
struct SPlayStatsSnapshot {
    int32_t timeLimit = 0;          // frames (the scene descriptor)
    float remainingFrames = -1.0f;  // stage timer; -1 without it
    float elapsedFrames = 0.0f;     // stage timer
    int32_t hasFighter0 = 0;
    int32_t hits0 = 0;
    int32_t shots0 = 0;
    int32_t life[3] = {0, 0, 0};
    int32_t maxLife[3] = {0, 0, 0};
    int32_t hasGimmick11 = 0;
    int32_t gimmickHitPoints = 0;
    int32_t gimmickMaxHitPoints = 0;
};

struct SPlayStatsSceneRecord {
    int32_t scene;
    int32_t normalCount;
    int32_t lifeScore;
    int32_t timeBonus;
    int32_t bonusMet;
    int32_t bonusPoints;
    int32_t rank;
    int32_t rankBonus;
    int32_t total;
};

struct SPlayStatsSummary {
    int32_t scene;
    int32_t unused;
    int32_t type;
    int32_t target;
    int32_t value;
    int32_t score;
    int32_t clearBonus;
    int32_t total;
};

struct SPlayStatsStage {
    int32_t grade;  // -1 empty
    int32_t sum;
};

void PlayStatsInit();
void PlayStatsExit();
void PlayStatsUpdate();

namespace PlayStats {

int32_t Count(int32_t index, int32_t value);
int32_t GetCounter(int32_t index);
void ResetScene(int32_t keepScene);
void ResetCounters();
void ResetGame();
void ResetAll();
void ResetVersus();
void SetStageIndex(int32_t n);
void SetStageValue(int32_t value);
// Scores the current play scene; false (nothing written) when its record or
// stage index lies outside the tables (message printed once).
bool FinishScene(int32_t rank, const SPlayStatsSnapshot& snapshot);
// The snapshot the last FinishScene was given, scored or refused (all
// neutral before the first one and after PlayStatsInit).
SPlayStatsSnapshot GetLastSnapshot();
// Whether a bonus condition holds for the snapshot and the counters.
bool TestCondition(int32_t code, const SPlayStatsSnapshot& snapshot);
// Grade 0-5; a group outside 0-5 or a row outside 0-10 gives 5 (a message,
// printed once).
int32_t GetGrade(int32_t group, int32_t row, int32_t value);
int32_t ComputeRating();

int32_t GetSceneCount();
int32_t GetGameCount();
SPlayStatsSceneRecord GetSceneRecord(int32_t i);
SPlayStatsSummary GetTotals();
SPlayStatsStage GetPair(int32_t i);
int32_t GetValue(int32_t i);
int32_t GetNormalCount();

void CountVersusWin();
int32_t GetVersusWins();
int32_t GetValue2();
void ClearPlayCounters();
void ClearLinkedWins();

}  // namespace PlayStats
