#pragma once

#include <cstdint>

#include "game/game_task.h"

// The game's one count-up timer with a limit (frames of 1/60 s). It times
// each match's stage, and the selection and after-game screens reuse it as
// their countdown. The root scene creates it once; it lives for the run.
// Beside it, the total play time of a game: the sum of the stage times.
class CGameTimer : public CGameTask {
public:
    // Stopped, elapsed 0, limit 0. Null when the allocation failed; the one
    // already made when there is one.
    static CGameTimer* Create(ApTask* parent);
    static CGameTimer* Get();

    explicit CGameTimer(ApTask* parent);
    ~CGameTimer() override;

    // While running and below the limit: elapsed += frame delta x time
    // scale, at most the limit. At the limit it stays running.
    void Main() override;

    float GetElapsed() const { return m_Elapsed; }
    float GetLimit() const { return m_Limit; }
    float GetRemaining() const { return m_Limit - m_Elapsed; }
    // limit = seconds x 60, elapsed 0; the running flag and the play-time
    // accumulated flag stay.
    void SetLimit(float seconds);
    int32_t IsRunning() const { return m_Running; }
    void SetRunning(int32_t running) { m_Running = running; }
    void SetElapsed(float frames) { m_Elapsed = frames; }

private:
    int32_t m_Running;
    float m_Elapsed;
    float m_Limit;
};

// The timer's free entry points: without a timer the getters give -1.0 and
// the others do nothing (GameTimerIsRunning gives 0).
void GameTimerSetLimit(float seconds);  // also clears the accumulated flag
void GameTimerStart();
void GameTimerStop();
// elapsed = 0 unless the timer has expired; the accumulated flag cleared.
void GameTimerRestart();
int32_t GameTimerIsRunning();
float GameTimerGetElapsed();
float GameTimerGetLimit();
float GameTimerGetRemaining();

// Play time of a whole game (frames).
// Adds the stage's elapsed time to the total once per stage.
void PlayTimeAccumulate();
// The total, plus the running stage's time while it is not yet added.
float PlayTimeGet();
void PlayTimeSave();
void PlayTimeRestore();
void PlayTimeClear();
