#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/scne_obj.h"

// The attract loop between games (root scenes 3 and 5): one scene task at a
// time (logo, attract movie, title, rating notice, explanation demo, demo
// movie, ranking), the start button and credits watched every frame, the
// start lamp, a link-wait animation while a switched-on link is down, and
// the state sent to the other cabinet each frame (packet 21) so that two
// linked loops keep in step.

enum AdvtsStartPoint : int32_t { ADVTS_START_LOGO = 0, ADVTS_START_RANKING = 1, ADVTS_START_RATING = 2 };

// Attract states; the numbers travel to the other cabinet.
enum : int32_t {
    ADVTS_STATE_LOAD = 1,
    ADVTS_STATE_DISPATCH = 2,
    ADVTS_STATE_LINK_SYNC = 3,
    ADVTS_STATE_LOGO = 4,
    ADVTS_STATE_MOVIE = 5,
    ADVTS_STATE_TITLE = 6,
    ADVTS_STATE_EXPLANATION = 7,
    ADVTS_STATE_DEMO = 8,
    ADVTS_STATE_RANKING = 9,
    ADVTS_STATE_START = 10,
    ADVTS_STATE_RATING = 13,
    ADVTS_STATE_RATING_FIRST = 14,
    ADVTS_STATE_FINISHED = 15,
};

// Status bits between the controller and its children.
constexpr uint32_t ADVTS_TITLE_EXPLANATION_MAY_LOAD = 0x10u;  // bit 4 of the title
constexpr uint32_t ADVTS_CHILD_READY = 0x80u;                 // the demo match is loaded
constexpr uint32_t ADVTS_CHILD_GO = 0x10u;                    // the controller's go-ahead

class TAdvtsCtrl : public CGameTask {
public:
    TAdvtsCtrl(ApTask* parent, AdvtsStartPoint start);
    ~TAdvtsCtrl() override;

    // Creators of root scenes 3 and 5 (start point 2 in region US, else 1);
    // null when the allocation fails.
    static ApTask* Create(ApTask* parent);
    static ApTask* CreateAfterGame(ApTask* parent);
    static TAdvtsCtrl* GetRunning();

    void Prepare() override {}
    void Main() override;
    void Draw() override;

    // The link is switched on but not established, outside the rating
    // notice.
    bool IsLinkWaitShown() const;
    int32_t GetState() const { return m_State; }
    // The scene id of a state: 0 logo, 1 movie, 2 title, 4 demo movie,
    // 5 ranking, 6 explanation demo, 8 rating notice, 9 none.
    static int32_t SceneOf(int32_t state);
    ApTask* GetSceneTask() const { return m_SceneTask; }
    ApTask* GetExplanationTask() const { return m_Explanation; }

    // The rotation counters (ranking 0-3, demo 0-2) that outlive controllers.
    static int32_t GetRankingCounter();
    static int32_t GetDemoCounter();
    static void SetCounters(int32_t ranking, int32_t demo);
    // The other cabinet's last attract record {in attract, state, ranking
    // counter, demo counter}.
    static const int32_t* GetOtherRecord();

private:
    void CheckCreditChange();
    void CheckStart();
    void SendState(int32_t inAttract);
    void RunState();
    void UpdateLinkWait();
    // (Re)creates the scene task of a state; false while it cannot be made.
    bool CreateSceneFor(int32_t state);
    bool CreateExplanation();
    void KillScene();
    void KillExplanation();
    // The current scene task has finished; a missing one is made again.
    bool SceneFinished(int32_t state);

    float m_Timer = 0.0f;
    int32_t m_State = 0;
    AdvtsStartPoint m_StartPoint = ADVTS_START_LOGO;
    ApTask* m_SceneTask = nullptr;
    ApTask* m_Explanation = nullptr;
    int32_t m_TracedScene = -1;  // the scene last traced for tests from outside
    CScneRes m_LinkWaitRes;
    CScneObj m_LinkWaitObj;
};

// The attract's sounds go through one call each; a hook installed by a test
// takes every call instead of the sound manager (null puts it back).
enum AdvtsSoundKind : int32_t { ADVTS_SOUND_SE = 0, ADVTS_SOUND_SYSTEM_SE = 1, ADVTS_SOUND_VOICE = 2 };
using AdvtsSoundHook = void (*)(AdvtsSoundKind kind, uint32_t id);
AdvtsSoundHook AdvtsSetSoundHook(AdvtsSoundHook hook);  // returns the one it replaced
void AdvtsPlaySound(AdvtsSoundKind kind, uint32_t id);

// Called by the link receiver with a received attract record (16 bytes,
// four little-endian words). Cabinet 1 also takes the counters, so that
// both show the same demo movie and ranking.
void AdvtsSetLinkState(const uint8_t* record);
