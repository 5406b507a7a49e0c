#pragma once

#include <cstdint>

#include "game/event/event_overlay.h"
#include "game/game_task.h"

class CAvpDiamante;
class CEffectTrack;
class ScnNode;

constexpr int32_t EVENT_WIN_BANK = 188;
constexpr int32_t EVENT_NODE_SLOTS = 16;
constexpr int32_t EVENT_NODE_FIRST = 100;    // node ids 100-115 pose fighters and attachments
constexpr int32_t EVENT_NODE_SECOND = 1000;  // drawn by the full event's second track
constexpr int32_t EVENT_NODE_SKIP = 1100;    // hidden with 1000 on a skip

// Flag word bits.
constexpr uint32_t EVENT_CAMERA_RELEASED = 0x1;
constexpr uint32_t EVENT_CHARACTERS_RESUMED = 0x2;

// An in-engine cut scene: an effect of the scene's bank (and its SPR pair)
// played on layer 4, or in a full event into layer 0's own 1024 x 1024
// target; the character tree suspended while the two event fighters and
// their attachments are placed and posed from the effect's model nodes; the
// event overlay's rows loaded for it.
// It ends when its main track finishes, its win timer runs out or it is
// stopped, then marks itself finished; the creator kills it. Main thread.
class CEventScene : public CGameTask {
public:
    // Null (said) when the scene has no event of the type or the task
    // cannot be made.
    static CEventScene* Create(ApTask* parent, int32_t type, int32_t character, int32_t index, int32_t scene,
                               const SEventPlacement& placement, int32_t closeFrame);
    static CEventScene* CreateWin(ApTask* parent, int32_t unused, int32_t kind, const SEventPlacement& placement,
                                  int32_t closeFrame);
    CEventScene(ApTask* parent, int32_t type, int32_t scene, float endTime, const SEventPlacement& placement,
                int32_t fullEvent, int32_t closeFrame);
    ~CEventScene() override;

    void Prepare() override {}
    void Main() override;
    void MainAfter() override { DrawEffects(); }
    void Draw() override;
    void Finish() override { UpdateTracks(); }

    // 1 while at least two frame steps remain before the end time.
    int32_t CanSkip() const;
    CEventScene* Skip();
    void Stop();
    int32_t IsFinished() const { return m_Finished; }
    void KeepFrame() { m_CloseFrame = 0; }
    // Ends the scene (once): fighters resumed and restarted.
    void FinishScene();

    void StartTracks(int32_t aTrack, int32_t bTrack);
    void DrawEffects();
    void UpdateTracks();
    void PoseCharacters();

    float GetClock() const { return m_Clock; }
    float GetEndTime() const { return m_EndTime; }
    float GetElapsed() const { return m_Elapsed; }
    float GetWinTimer() const { return m_WinTimer; }
    int32_t GetType() const { return m_Type; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }
    uint32_t GetFlagWord() const { return m_FlagWord; }
    int32_t IsFullEvent() const { return m_FullEvent; }
    CEffectTrack* GetMainTrack() const { return m_MainTrack; }
    CEffectTrack* GetSecondTrack() const { return m_SecondTrack; }
    ScnNode* GetNodeSlot(int32_t i) const { return i >= 0 && i < EVENT_NODE_SLOTS ? m_Nodes[i] : nullptr; }
    int32_t IsEffectLoaded() const { return m_ALoaded; }

    // The win variation counter (0-2) that CreateWin cycles.
    static int32_t GetWinVariation();
    static void ResetWinVariation();
    // Win tables: time and track by character 0-10 and variation 0-2 (-1
    // outside).
    static int32_t WinTime(int32_t character, int32_t variation);
    static int32_t WinTrack(int32_t character, int32_t variation);

private:
    void LoadModels(int32_t bank, int32_t abd, int32_t abr, int32_t sprAbd, int32_t sprAbr, int32_t variation);
    void SuspendCharacters();
    void ResumeCharacters();
    void RestartFighters();
    void CameraStep();
    void ApplyCamera();
    void AdvanceTracks(float w);
    void SetTrackMatrix(const float* m);
    void RenderToOwnTarget();

    uint32_t m_FlagWord = 0;
    int32_t m_Scene = -1;
    CAvpDiamante* m_EffectA = nullptr;
    int32_t m_BLoaded = 0;
    CAvpDiamante* m_EffectB = nullptr;
    CEffectTrack* m_MainTrack = nullptr;
    CEffectTrack* m_SecondTrack = nullptr;
    CEffectTrack* m_BTrack = nullptr;
    int32_t m_ALoaded = 0;
    float m_Base[16];
    int32_t m_Type = 0;
    ScnNode* m_Nodes[EVENT_NODE_SLOTS] = {};
    int32_t m_Done = 0;
    int32_t m_FullEvent = 0;
    int32_t m_CloseFrame = 0;
    int32_t m_SlotA = 0, m_SlotB = 0;
    float m_Elapsed = 0.0f;
    float m_WinTimer = -1.0f;
    int32_t m_WinTimerOn = 0;
    float m_EndTime = -1.0f;
    int32_t m_SkipRequest = 0, m_Stopped = 0;
    float m_Clock = 0.0f;
    int32_t m_FastForward = 0;
    int32_t m_Finished = 0, m_FinishedByFinish = 0;
    int32_t m_FrameCounter = 0;
};
