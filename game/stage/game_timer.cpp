/*
 * Counts elapsed frames up to a limit in a single task reached through a file-level pointer, and
 * keeps the play time total beside it. PlayTimeAccumulate adds the timer's elapsed value to the
 * total and sets a flag against adding it twice; GameTimerSetLimit and GameTimerRestart clear that
 * flag for the next stage. PlayTimeAccumulate therefore has to run before the elapsed value is
 * reset, or that stage's time is lost.
 */
#include "game/stage/game_timer.h"

#include <algorithm>

#include "game/app_frame_timer.h"

namespace {

CGameTimer* g_GameTimer = nullptr;

float g_PlayTimeTotal = 0.0f;
float g_PlayTimeSaved = 0.0f;
int32_t g_PlayTimeAccumulated = 0;

}  // namespace

CGameTimer* CGameTimer::Create(ApTask* parent) {
    if (g_GameTimer) return g_GameTimer;
    return GameTaskCreate<CGameTimer>(parent);
}

CGameTimer* CGameTimer::Get() { return g_GameTimer; }

CGameTimer::CGameTimer(ApTask* parent) : CGameTask(parent), m_Running(0), m_Elapsed(0.0f), m_Limit(0.0f) {
    if (GetSystem()) g_GameTimer = this;
}

CGameTimer::~CGameTimer() {
    if (g_GameTimer == this) g_GameTimer = nullptr;
}

void CGameTimer::Main() {
    // The negated comparison also stops the count if either value is NaN.
    if (!m_Running || !(m_Elapsed < m_Limit)) return;
    m_Elapsed = std::min(m_Elapsed + AppGetFrameDelta() * AppGetTimeScale(), m_Limit);
}

void CGameTimer::SetLimit(float seconds) {
    // 90 seconds become 5400 frames.
    m_Limit = seconds * 60.0f;
    m_Elapsed = 0.0f;
}

void GameTimerSetLimit(float seconds) {
    if (CGameTimer* timer = CGameTimer::Get()) {
        timer->SetLimit(seconds);
        g_PlayTimeAccumulated = 0;
    }
}

void GameTimerStart() {
    if (CGameTimer* timer = CGameTimer::Get()) timer->SetRunning(1);
}

void GameTimerStop() {
    if (CGameTimer* timer = CGameTimer::Get()) timer->SetRunning(0);
}

void GameTimerRestart() {
    CGameTimer* timer = CGameTimer::Get();
    if (!timer) return;
    // Main clamps to the limit itself, so an expired timer compares exactly equal even as a float.
    if (timer->GetElapsed() != timer->GetLimit()) timer->SetElapsed(0.0f);
    g_PlayTimeAccumulated = 0;
}

int32_t GameTimerIsRunning() {
    const CGameTimer* timer = CGameTimer::Get();
    return timer ? timer->IsRunning() : 0;
}

float GameTimerGetElapsed() {
    const CGameTimer* timer = CGameTimer::Get();
    return timer ? timer->GetElapsed() : -1.0f;
}

float GameTimerGetLimit() {
    const CGameTimer* timer = CGameTimer::Get();
    return timer ? timer->GetLimit() : -1.0f;
}

float GameTimerGetRemaining() {
    const CGameTimer* timer = CGameTimer::Get();
    return timer ? timer->GetRemaining() : -1.0f;
}

void PlayTimeAccumulate() {
    const CGameTimer* timer = CGameTimer::Get();
    if (!timer || g_PlayTimeAccumulated) return;
    g_PlayTimeTotal += timer->GetElapsed();
    g_PlayTimeAccumulated = 1;
}

float PlayTimeGet() {
    const CGameTimer* timer = CGameTimer::Get();
    // Once the flag is set the total already holds the elapsed time. With total 3600 and elapsed
    // 1800 this gives 5400 both before and after PlayTimeAccumulate.
    if (g_PlayTimeAccumulated || !timer) return g_PlayTimeTotal;
    return g_PlayTimeTotal + timer->GetElapsed();
}

void PlayTimeSave() { g_PlayTimeSaved = g_PlayTimeTotal; }

void PlayTimeRestore() {
    g_PlayTimeTotal = g_PlayTimeSaved;
    // Keeps the time now on the timer out of the restored total until the next limit or restart.
    g_PlayTimeAccumulated = 1;
}

void PlayTimeClear() {
    g_PlayTimeTotal = 0.0f;
    g_PlayTimeSaved = 0.0f;
    g_PlayTimeAccumulated = 0;
}
