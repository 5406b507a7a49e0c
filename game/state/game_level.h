#pragma once

#include <cstdint>

// The game level, 0 (easiest) to 15: fixed in versus from the VERSUS MODE
// difficulty and the match number, moving in story from the STORY MODE
// difficulty with the player's success. -1 until a mode is chosen.

void GameLevelInit();
void GameLevelExit();
void GameLevelReadSettings();
void GameLevelStartFixed();
void GameLevelStartDynamic();
// Row of the versus table (the stage counter); rows above 7 play row 7
// (message printed once), negative rows row 0.
void GameLevelSetStage(int32_t row);
void GameLevelAdd(int32_t delta);
void GameLevelSet(int32_t value);
int32_t GameLevelGet();
int32_t GameLevelGet2();
int32_t GameLevelIsDynamic();
int32_t GameLevelGetStageIndex();
void GameLevelUpdate();
void GameLevelStageHook();
