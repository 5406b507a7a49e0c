#pragma once

#include <cstdint>

#include "game/game_task.h"

class TGameMain;
class TGameOutline;
class TRivalAppearTask;
class TGameModeSelectCtrl;
class TGamePlayerSelectCtrl;
class CNetSorryTask;
class THudWidgetTask;
namespace ResultVS {
class TRoot;
}

// The running game's memory across the tasks of one game (96 bytes): word 0
// practice requested, 1 continued game, 2-3 and 5-9 the game main's
// statistics and retry words, 4 challenge received, 6 first route row,
// 10-22 a saved round-result description, 23 result running.
struct SGameFlowInfo {
    int32_t words[24];
};
static_assert(sizeof(SGameFlowInfo) == 96);

// Copies the running controller's record out and returns 1; zeros and 0
// without a controller or output.
int32_t AppGetGameFlowInfo(SGameFlowInfo* out);
// The record's address; null without a controller.
SGameFlowInfo* AppRefGameFlowInfo();
// Copies the input into the record and returns 1; 0 without a controller.
int32_t AppSetGameFlowInfo(const SGameFlowInfo* in);
// The controller's state 0-21; 22 without a controller.
int32_t AppGetGameCtrlState();

// Root scene 4: one customer's game from START back to the attract. Runs the
// opening scene, mode select, player select, the practice scene, the story
// outline and the matches (each a TGameMain), the challenge handshake with
// the other cabinet and the sorry screen after a lost link. It talks to the
// other cabinet only through the shared game record and the link manager's
// flag packets. A child whose creation fails is tried again the next frame.
class TGameCtrl : public CGameTask {
public:
    static constexpr int32_t kChallengeWait = 1200;
    // Status bits this controller sets on or reads from its children.
    static constexpr uint32_t kHold = 0x40u;
    static constexpr uint32_t kStageReady = 0x80u;
    static constexpr uint32_t kMayEnd = 0x20u;

    explicit TGameCtrl(ApTask* parent);
    ~TGameCtrl() override;
    // Null when the allocation failed.
    static ApTask* Create(ApTask* parent);
    static TGameCtrl* Get();

    void Main() override;
    void Draw() override {}

    void SetFlowPhase(int32_t phase);
    void StartGameMain(int32_t jump, int32_t variant);
    int32_t AnswerChallenge();

    // Moves to a state (the table's step runs from the next frame on).
    void SetState(int32_t state);
    int32_t GetState() const { return m_State; }
    int32_t GetNextState() const { return m_NextState; }
    int32_t GetCounter() const { return m_Counter; }
    TGameMain* GetGameMain() const { return m_GameMain; }
    ApTask* GetModeSelect() const { return m_ModeSelect; }
    ApTask* GetPlayerSelect() const { return m_PlayerSelect; }
    ResultVS::TRoot* GetStageScreen() const { return m_StageScreen; }
    SGameFlowInfo& FlowInfo() { return m_FlowInfo; }
    int32_t GetSorryKind() const { return m_SorryKind; }
    THudWidgetTask* GetHudWidget() const { return m_HudWidget; }
    TGameOutline* GetOutline() const { return m_Outline; }
    TRivalAppearTask* GetRival() const { return m_Rival; }

private:
    void AfterPlayerSelect();
    void RunGame();
    void RivalHandshake();
    bool CreateGameMain(int32_t mode, int32_t variant);
    void KillGameMain();
    void CreateStageScreen(int32_t number, int32_t stageId, int32_t layout);
    void KillStageScreen();
    bool CreateOutline();
    void KillRival();
    static bool Finished(const ApTask* task);
    static void ClearLinkErrors();

    int32_t m_Counter = 0;
    int32_t m_State = 0;
    int32_t m_NextState = 0;
    TGameMain* m_GameMain = nullptr;
    ApTask* m_ModeSelect = nullptr;
    ApTask* m_PlayerSelect = nullptr;
    CNetSorryTask* m_Sorry = nullptr;
    ResultVS::TRoot* m_StageScreen = nullptr;
    TGameOutline* m_Outline = nullptr;
    TRivalAppearTask* m_Rival = nullptr;
    int32_t m_SorryKind = 0;
    SGameFlowInfo m_FlowInfo = {};
    // The screen frame's holder; made again next frame when it could not be.
    THudWidgetTask* m_HudWidget = nullptr;
};
