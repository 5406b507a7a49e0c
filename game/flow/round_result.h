#pragma once

#include <cstdint>

#include "game/game_task.h"

class CEventScene;
class TCSprBanner;
class TCSprMissionString;
class TPracticeBanner;
namespace Prologue {
class TRoot;
}
namespace Result {
class TBanner;
class TItem;
class TRoot;
class TStageList;
}  // namespace Result

// What the game main tells the round result (thirteen words; the game main
// keeps a copy in the flow info's words 10 to 22).
struct SRoundResultInfo {
    int32_t success;          // the scene counts as a success
    int32_t missionResult;    // 1 or 2: the mission string (kinds 0/1 or 2/3); else none
    int32_t toPrologue;       // 1: the next stage's prologue after the stage list
    int32_t showBanner;       // the time-up banner first
    int32_t showStageResult;  // the stage result with the mission string
    int32_t showStageList;    // the stage list at the end
    int32_t missionDelta;     // mission points to add (negative: to take)
    int32_t showEvent;        // the scene's end event
    int32_t keepRunning;      // 0: pause the running match when the end event starts
    int32_t life1;            // life of position 1 to set
    int32_t life2;            // life of position 2 to set
    int32_t sceneIndex;       // route step of the scene
    int32_t practiceBanner;   // practice banner type, 0 none
};
static_assert(sizeof(SRoundResultInfo) == 13 * 4, "thirteen words");

// The result screens after a play scene of the story: the opening banner,
// the practice banner, the mission string with the stage result, the
// mission-point change (once), the scene's end event, the stage list and
// the next stage's prologue. While it runs the flow info's result-running
// word (23) is 1; a result killed before its last step leaves it set, so
// the game main can resume the saved description. Bit 0x4 (ROUND_END_OVER)
// tells the owner it may go on while the stage list or prologue still
// shows; the owner clears the bit to let the result end them.
class TRoundResult : public CGameTask {
public:
    TRoundResult(ApTask* parent, const SRoundResultInfo& info);
    // Closes the challenger entry; clears the result-running word when the
    // result got to its end.
    ~TRoundResult() override;
    // Null when the allocation fails.
    static TRoundResult* Create(ApTask* parent, const SRoundResultInfo& info);

    void Main() override;
    void Draw() override {}

    int32_t GetStep() const { return m_Step; }
    float GetTimer() const { return m_Timer; }
    int32_t IsRunning() const { return m_Running; }
    const SRoundResultInfo& GetInfo() const { return m_Info; }
    TCSprBanner* GetBanner() const { return m_Banner; }
    TPracticeBanner* GetPracticeBanner() const { return m_PracticeBanner; }
    TCSprMissionString* GetMissionString() const { return m_MissionString; }
    Result::TItem* GetRankItem() const { return m_RankItem; }
    Result::TRoot* GetStageResult() const { return m_StageResult; }
    Result::TStageList* GetStageList() const { return m_StageList; }
    Result::TBanner* GetResultBanner() const { return m_ResultBanner; }
    CEventScene* GetEventScene() const { return m_EventScene; }
    Prologue::TRoot* GetPrologue() const { return m_Prologue; }

private:
    void ShowMission();
    void ChangeMissionPoints();
    void EndScreens();
    void StartEvent();
    void AfterEvent();
    // Step 16: the end (not the task phase of that name).
    void Complete();

    ApTask* m_Owner = nullptr;
    float m_Timer = 0.0f;
    int32_t m_Step = 0;
    SRoundResultInfo m_Info;
    TCSprBanner* m_Banner = nullptr;
    TPracticeBanner* m_PracticeBanner = nullptr;
    TCSprMissionString* m_MissionString = nullptr;
    Result::TItem* m_RankItem = nullptr;
    Result::TRoot* m_StageResult = nullptr;
    Result::TStageList* m_StageList = nullptr;
    Result::TBanner* m_ResultBanner = nullptr;
    CEventScene* m_EventScene = nullptr;
    Prologue::TRoot* m_Prologue = nullptr;
    int32_t m_Running = 1;
};
