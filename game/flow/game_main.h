#pragma once

#include <cstdint>

#include "game/collision/zp_hit_body.h"
#include "game/game_task.h"
#include "game/net/net_packet.h"

class CCtrlGenerate;
class TCSprCommonMsg;
class TCSprPlayTime;
class TGameContinue;
class TGameEnding;
class TGameOver;
class TGameMain;
class TRoundEnd;
class TRoundResult;
class TMatchStartTask;

// The game main's state 0-25; 26 without a game main.
int32_t AppGetGameMainState();
// Its mode: 0 a scene of the game, 1 the attract's explanation, 2 the
// spectator view, 3 the opening scene, 4 the practice scene; 5 without one.
int32_t AppGetGameMainMode();
// The game main's copy of a player's input this frame (0 or 1); without a
// game main the link data block's record of that slot is read into a
// buffer whose address is returned.
const SNetInput* AppGetGameMainInput(int32_t player);

// A gun hit on the player's fighter shakes that player's view.
class TGameMainHitReceiver : public CHitReceiver {
public:
    explicit TGameMainHitReceiver(int32_t player);
    ~TGameMainHitReceiver() override;
    // A gun hit with a body part: camera work 5 (damage x 10, body part) on
    // the player's view; without a body part one line at debug level 3.
    int32_t OnDamage(CZp* fighter, const SZpDamageResult* damage) override;
    int32_t GetPlayer() const { return m_Player; }

private:
    int32_t m_Player = 0;
    CZp* m_Fighter = nullptr;
};

// One stretch of a game: a story scene, the rounds of a versus match, the
// opening and practice scenes, the attract's explanation and the spectator
// view. It creates the stage play root, meets the linked cabinet in lock-
// step, judges each round into shared byte 26, starts the round ends and
// decides what follows; the performances and screens it would create are
// The message over a held wipe: after 70 frames it shows the common
// message (story-player flag as its kind) and finishes when that has.
class TGameMainWipeMessage : public CGameTask {
public:
    TGameMainWipeMessage(ApTask* parent, int32_t storyPlayer);
    // Null when the allocation fails.
    static TGameMainWipeMessage* Create(ApTask* parent, int32_t storyPlayer);
    void Main() override;

    int32_t GetStep() const { return m_Step; }
    int32_t GetStoryPlayer() const { return m_StoryPlayer; }
    TCSprCommonMsg* GetMessage() const { return m_Message; }

private:
    int32_t m_Step = 0;
    int32_t m_StoryPlayer = 0;
    int32_t m_Wait = 70;
    TCSprCommonMsg* m_Message = nullptr;
};

// One stretch of a game: a story scene, the rounds of a versus match, the
// opening and practice scenes, the attract's explanation and the spectator
// view. It creates the stage play root, meets the linked cabinet in lock-
// step, judges each round into shared byte 26, starts the round ends and
// decides what follows (round result, continue, game over, ending); a child
// whose creation fails is tried again the next frame.
class TGameMain : public CGameTask {
public:
    static constexpr uint32_t kHold = 0x40u;
    static constexpr uint32_t kStageReady = 0x80u;

    TGameMain(ApTask* parent, int32_t mode, int32_t variant);
    ~TGameMain() override;
    // Null when the allocation failed.
    static TGameMain* Create(ApTask* parent, int32_t mode, int32_t variant);
    static TGameMain* Get();

    void Prepare() override;
    void Main() override;

    void SetState(int32_t state, int32_t next = 26);
    // Round judging (each frame of the fight).
    void CheckStoryEnd();
    // TEST_CLEAR_AFTER_FRAMES: counts the fight's frames and clears the story scene at the count.
    void ClearAfterTestFrames();
    void JudgeRound();
    int32_t GetEndKind() const;
    void StartRoundEnd(int32_t kind);
    bool CanGainMissionPoint() const;
    void FinishMatch();
    void ResetMatch();
    void EnableFighters();
    void PlaceFighters();
    void CreatePlayRoot();
    void WriteRoundSeeds();
    void EndStage();
    void BeginTransition(int32_t wipe);
    // Camera works.
    void UpdateViewCamera(int32_t view);
    int32_t UpdateEndCamera();
    void ResetViewCamera(int32_t view);
    void InitViewCamera(int32_t view);

    int32_t GetMode() const { return m_Mode; }
    int32_t GetState() const { return m_State; }
    int32_t GetNextState() const { return m_NextState; }
    TCSprPlayTime* GetPlayTimeDisplay() const { return m_PlayTime; }
    TGameMainWipeMessage* GetWipeMessage() const { return m_WipeMessage; }
    TMatchStartTask* GetMatchStart() const { return m_MatchStart; }
    int32_t GetFramesInState() const { return m_FramesInState; }
    int32_t IsTimeUp() const { return m_TimeUp; }
    int32_t IsCameraControlOn() const { return m_CameraControl; }
    CCtrlGenerate* GetPlayRoot() const { return m_PlayRoot; }
    const SNetInput* GetInput(int32_t player) const { return &m_Input[player & 1]; }
    // The round-end description of the last StartRoundEnd (7 words).
    const int32_t* GetRoundEndInfo() const { return m_RoundEnd; }
    int32_t GetZoomState(int32_t view) const { return m_ZoomState[view]; }
    TRoundEnd* GetPerformance() const { return m_Performance; }
    TRoundResult* GetRoundResult() const { return m_Result; }
    TGameContinue* GetContinue() const { return m_Continue; }
    TGameOver* GetGameOver() const { return m_GameOver; }
    TGameEnding* GetEnding() const { return m_Ending; }

private:
    void StateStoryFailed();
    void StateRoundWon();
    void StateRoundLost();
    void StateContinue();
    void StartContinue();
    void StartGameOver();
    void BuildClearResult(int32_t* out) const;
    bool TakeSavedResult(int32_t* out) const;
    void ClearSavedResult();
    void HideHudGroups();
    // Round performance (kind 1 win, 2 lose) and round result: a failed
    // allocation is tried again each frame while the game main waits.
    void CreatePerformance(int32_t kind);
    bool TryCreatePerformance();
    bool WaitForPerformance(bool lost);
    void CreateRoundResult(const int32_t* words);
    bool TryCreateRoundResult();
    void StartWipeMessage();
    bool CreateMatchStart();
    bool Linked() const;

    int32_t m_Mode = 0;
    int32_t m_Variant = 0;
    float m_Timer = 0.0f;
    int32_t m_LinkWait = 0;
    int32_t m_State = 0;
    int32_t m_NextState = 0;
    CCtrlGenerate* m_PlayRoot = nullptr;
    int32_t m_LastAction[3] = {};
    int32_t m_ZoomState[3] = {};
    int32_t m_EndAction[3] = {};
    int32_t m_MatchFinished = 0;
    int32_t m_CameraControl = 0;
    int32_t m_EndCamera = 0;
    int32_t m_TimeUp = 0;
    int32_t m_KnockDownCamera = 1;
    int32_t m_Wipe = 0;
    TCSprPlayTime* m_PlayTime = nullptr;
    TGameMainWipeMessage* m_WipeMessage = nullptr;
    TMatchStartTask* m_MatchStart = nullptr;
    // Set while the round's match start is owed (its allocation may have failed).
    int32_t m_MatchStartWanted = 0;
    int32_t m_PausedAfterClear = 0;
    int32_t m_Resume = 0;
    int32_t m_Restored = 0;
    int32_t m_MatchWon = 0;
    TGameMainHitReceiver* m_Receivers[2] = {};
    SNetInput m_Input[2] = {};
    int32_t m_FramesInState = 0;
    int32_t m_FightFrames = 0;  // since the match started, for TEST_CLEAR_AFTER_FRAMES
    int32_t m_RoundEnd[7] = {};
    TRoundEnd* m_Performance = nullptr;
    int32_t m_PerformanceWanted = 0;
    TRoundResult* m_Result = nullptr;
    int32_t m_ResultWanted = 0;
    int32_t m_ResultInfo[13] = {};
    TGameContinue* m_Continue = nullptr;
    TGameOver* m_GameOver = nullptr;
    TGameEnding* m_Ending = nullptr;
};
