#pragma once

#include <cstdint>

#include "game/game_task.h"

class CEventScene;
class TCSprBanner;
class TCSprFlowMsg;
class TEffectTask;
class TMatchIntroCamera;

// What the game main tells the match start of a round (six words).
struct SMatchStartInfo {
    int32_t versus;        // a versus-style match with rounds (versus or challenge play)
    int32_t introVariant;  // the opening camera work's parameter; 2 adds the bank-467 effect
    int32_t unused;
    int32_t prevEndEvent;  // story: the previous scene's end event, then this scene's start event
    int32_t startEvent;    // story: this scene's start event
    int32_t sceneIndex;    // route step of the scene
};
static_assert(sizeof(SMatchStartInfo) == 24);

// The start of a round, a child of the game main. It holds the match behind
// the scene's events, the opening camera of a versus match's first round,
// the round message and the start banner; it opens the match (releases the
// play root's held children) once its owner sets kMayOpen after its fade,
// and at its end starts the stage timer and sets the finished bit, upon
// which the owner kills it. The constructor opens the challenger entry where
// a story scene allows it; in story play the destructor closes it again.
// The skip request is a START press in the game main's input copy.
class TMatchStartTask : public CGameTask {
public:
    static constexpr uint32_t kMayOpen = 0x10u;  // status bit the owner sets

    TMatchStartTask(ApTask* parent, const SMatchStartInfo& info);
    ~TMatchStartTask() override;
    // Null when the allocation fails.
    static TMatchStartTask* Create(ApTask* parent, const SMatchStartInfo& info);

    void Main() override;

    const SMatchStartInfo& GetInfo() const { return m_Info; }
    int32_t GetStep() const { return m_Step; }
    int32_t GetNextStep() const { return m_NextStep; }
    CEventScene* GetEventScene() const { return m_EventScene; }
    TMatchIntroCamera* GetIntroCamera() const { return m_IntroCamera; }
    TCSprBanner* GetBanner() const { return m_Banner; }
    TCSprFlowMsg* GetFlowMessage() const { return m_FlowMessage; }
    int32_t AreCamerasReset() const { return m_CamerasReset; }

private:
    void Begin();
    void Open();
    void WaitForEndEvent();
    void WaitForOpening();
    void ReseatAndSound();
    void ShowRoundMessage();
    void ShowBanner();
    void End();
    bool StoryEventsRun();
    void CreateStartEvent();
    void CreateEndEvent();
    static void TakeOutFighter1();
    static bool StartPressed(int32_t player);
    static bool OnSceneWithoutRival();

    SMatchStartInfo m_Info{};
    int32_t m_Counter = 0;
    int32_t m_Step = 0;
    int32_t m_NextStep = 0;
    CEventScene* m_EventScene = nullptr;
    TMatchIntroCamera* m_IntroCamera = nullptr;
    TCSprBanner* m_Banner = nullptr;
    TCSprFlowMsg* m_FlowMessage = nullptr;
    int32_t m_CamerasReset = 0;
};

// The opening camera work of a versus match's first round on camera
// controllers 0 and 1 (work 16), with the ship's motions on the ship stage,
// the screen frame shown at once and, for variant 2, the bank-467 effect.
// It finishes when controller 0's work has ended; its destructor hands the
// controllers back to the follow work (4) at the start field of view, and
// kills the ship task, stops the gimmicks and closes the screen frame.
class TMatchIntroCamera : public CGameTask {
public:
    static constexpr int32_t kMatchStartWork = 16;
    static constexpr int32_t kFollowWork = 4;
    static constexpr int32_t kEffectBank = 467;
    static constexpr int32_t kEffectKind = 7;

    TMatchIntroCamera(ApTask* parent, int32_t introVariant, int32_t look);
    ~TMatchIntroCamera() override;
    // Null when the allocation fails.
    static TMatchIntroCamera* Create(ApTask* parent, int32_t introVariant, int32_t look);

    void Main() override;

    int32_t GetStep() const { return m_Step; }
    int32_t GetIntroVariant() const { return m_IntroVariant; }
    int32_t GetLook() const { return m_Look; }
    TEffectTask* GetEffect() const { return m_Effect; }

private:
    void OpenScene();

    int32_t m_Counter = 0;
    int32_t m_IntroVariant = 0;
    int32_t m_Look = 1;
    int32_t m_Step = 0;
    TEffectTask* m_Effect = nullptr;
};
