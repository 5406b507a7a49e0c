#pragma once

#include <cstdint>

#include "game/game_task.h"

class CEventScene;
class CZp;
class TCSprBanner;
namespace Result {
class TItem;
}
namespace ResultVS {
class TRoot;
}

// What the game main tells a round-end performance (seven words).
struct SRoundEndInfo {
    int32_t matchOver;         // this round decides the match for this cabinet's player
    int32_t missionGain;       // this cabinet's player gains a mission point
    int32_t showVersusResult;  // more matches follow: the versus result at the end
    int32_t draw;              // both sides get a win mark
    int32_t timeUp;            // the round ended on time
    int32_t stageCount;        // shared byte 15 at the round's end
    int32_t stage;             // shared byte 8 at the round's end
};
static_assert(sizeof(SRoundEndInfo) == 7 * 4, "seven words");

// The owner may go on with its own work (HUD destroyed, cameras released)
// while the performance still runs.
constexpr uint32_t ROUND_END_OVER = 0x4u;
// How long a performance waits for the watched fighter's end motion.
constexpr float ROUND_END_FIGHTER_WAIT = 600.0f;
// How long the win marks show before the performance moves on.
constexpr float ROUND_END_MARK_WAIT = 90.0f;

// Base of the two performances: the round banner, the HUD's win marks and
// the wait for the watched fighter's end motion (2 or 3 in its end-state
// word; a fighter that never reports it is given up on after 600 frames).
// Timers run by frame delta x time scale. Each sets GAME_TASK_STARTED after
// its first step and GAME_TASK_FINISHED at the end; the game main kills it.
class TRoundEnd : public CGameTask {
public:
    TRoundEnd(ApTask* parent, const SRoundEndInfo& info);
    ~TRoundEnd() override;
    void Draw() override {}

    int32_t GetStep() const { return m_Step; }
    float GetTimer() const { return m_Timer; }
    float GetMarkTime() const { return m_MarkTime; }
    int32_t AreMarksShown() const { return m_MarksShown; }
    int32_t GetFighterEnd() const { return m_FighterEnd; }
    const SRoundEndInfo& GetInfo() const { return m_Info; }
    TCSprBanner* GetBanner() const { return m_Banner; }
    CEventScene* GetEventScene() const { return m_EventScene; }

protected:
    // Replaces the shown banner by one of the kind at the shared position.
    void ShowBanner(int32_t kind);
    void KillBanner();
    void KillEventScene();
    bool BannerGoneOrFinished() const;
    // Step 0 of both: the round banner, keep-work on view 0, fighters shown.
    void ShowRoundBanner();
    // Step 1 of both: the marks (`ownSide` first, both on a draw), the
    // fighter's end and the fallback; true when it is time for step 2.
    bool WaitForEnd(CZp* watched, int32_t ownSide, const char* timeoutMessage);
    void Complete(int32_t idleStep);
    static float FrameStep();
    static bool SkipPressed();

    CEventScene* m_EventScene = nullptr;
    TCSprBanner* m_Banner = nullptr;
    int32_t m_MarksShown = 0;
    float m_MarkTime = 0.0f;
    int32_t m_FighterEnd = 0;
    SRoundEndInfo m_Info;
    float m_Timer = 0.0f;
    int32_t m_Step = 0;
};

// This cabinet's player won the round (or a plain draw): the marks, the
// match-won banner with BGM 28, the win event scene at the stage's place,
// then a mission point or the versus result screen.
class TRoundWin : public TRoundEnd {
public:
    TRoundWin(ApTask* parent, const SRoundEndInfo& info);
    // See-through gimmicks back on, time scale back to 1.0.
    ~TRoundWin() override;
    // Null when the allocation fails.
    static TRoundWin* Create(ApTask* parent, const SRoundEndInfo& info);
    void Main() override;

    Result::TItem* GetRankItem() const { return m_RankItem; }
    ResultVS::TRoot* GetVersusResult() const { return m_VersusResult; }

    // The win event's translation for a stage id (rows 0-7; any other id row 0).
    static void EventPlace(int32_t stage, float out[3]);

private:
    void CreateWinEvent();
    void AfterEvent();

    Result::TItem* m_RankItem = nullptr;
    ResultVS::TRoot* m_VersusResult = nullptr;
};

// This cabinet's player lost the round: the marks, and when the opponent's
// wins reach the match count the match-lost banner, BGM 10 and a defeat voice
// of the own fighter's character.
class TRoundLose : public TRoundEnd {
public:
    TRoundLose(ApTask* parent, const SRoundEndInfo& info);
    // Null when the allocation fails.
    static TRoundLose* Create(ApTask* parent, const SRoundEndInfo& info);
    void Main() override;

    // Voice number and its length in frames for character type 0-8 and
    // variant 0-2 in a region (0 JP); false outside the table.
    static bool DefeatVoice(int32_t type, int32_t variant, int32_t region, int32_t* number, int32_t* frames);

private:
    void PlayDefeatVoice();
};
