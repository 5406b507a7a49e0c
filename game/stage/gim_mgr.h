#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CGimBase;

// A growable array of gimmick pointers from the framework heap: 32 entries
// at first, 32 more whenever an append finds it full (a growth that cannot
// allocate refuses the entry with one message). It never owns the gimmicks.
class CGimList {
public:
    static constexpr uint32_t kStep = 32;

    CGimList();
    ~CGimList();
    CGimList(const CGimList&) = delete;
    CGimList& operator=(const CGimList&) = delete;

    bool Append(CGimBase* gimmick);
    // The later entries move down one place.
    void RemoveAt(uint32_t index);
    // Removes the entry that is this gimmick (the first such); false when
    // it is not listed.
    bool Remove(const CGimBase* gimmick);
    void Clear() { m_Count = 0; }
    uint32_t Count() const { return m_Count; }
    uint32_t Capacity() const { return m_Capacity; }
    // Null outside 0 to count - 1.
    CGimBase* At(int32_t index) const;

private:
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
    CGimBase** m_Data = nullptr;
};

// The singleton task that knows every stage gimmick: all of them in
// registration order and three kind lists of the covers of fighter slots 1
// to 3; lookups by index, type, key, owned collider and hide id; stage-wide
// switches (stage shown, see-through with the viewed player, halt, pause)
// and two side directions by stage kind. Its MainAfter updates see-through
// while it is on; its FinishAfter takes the gimmicks that asked to leave out
// of every list (by identity) and kills those without their keep word.
// Created once under the root scene; every static entry answers 0, null or
// nothing without it. Main thread only.
class CGimMgr : public CGameTask {
public:
    explicit CGimMgr(ApTask* parent);
    ~CGimMgr() override;

    // Makes the manager under the parent when there is none; in every case
    // then applies the side directions of the current stage kind.
    static CGimMgr* Create(ApTask* parent);
    static CGimMgr* Get();

    void Main() override;
    void MainAfter() override;
    // With tracing on, the object aim lines of the registered gimmicks.
    void Draw() override;
    void FinishAfter() override;

    // Appends to the all list; an active gimmick with a hide id above 0 also
    // to kind list GetSlotNo (1-3).
    static void Register(CGimBase* gimmick);
    // Empties every list (arrays kept).
    static void Clear();
    // Takes out of every list the gimmicks that are owner or lie under it
    // in the task tree; the others keep their places: one loader forgets
    // its own gimmicks and those its entities made. The manager installs
    // this and Register as the entity factory's listing while it exists.
    static void ClearOwnedBy(const ApTask* owner);
    // Takes one gimmick out of every list (a gimmick going away calls it).
    static void Forget(const CGimBase* gimmick);

    static int32_t GetCount();
    static CGimBase* GetAt(int32_t index);
    // Kind lists 1-3; 0 or null for another number or index.
    static int32_t GetListCount(int32_t kind);
    static CGimBase* GetListItem(int32_t kind, int32_t index);
    // List capacities (the all list for kind 0), for what grows them.
    static int32_t GetListCapacity(int32_t kind);

    // First match in list order, or null.
    static CGimBase* FindByType(int32_t type);
    static CGimBase* FindByKey(uint32_t key);
    static CGimBase* FindOwnerOfPart(uint32_t colliderKey);
    // Kind list 1-3 (0: the all list) by hide id.
    static CGimBase* FindInList(int32_t kind, int32_t hideId);
    // The active entry of kind list 1-3 whose hide point is nearest; an
    // equally near later one does not replace an earlier one.
    static CGimBase* FindNearestInList(int32_t kind, const xgVec3* point);
    static CGimBase* GetNextHideOf(int32_t kind, int32_t hideId);
    static CGimBase* GetPrevHideOf(int32_t kind, int32_t hideId);

    // 1 when none is registered or every registered one is ready.
    static int32_t IsAllReady();
    // Visible word 1 in every registered gimmick.
    static void StopAll();
    static void ForEachSlot20(int32_t value);
    static void ForEachSlot42();
    // The pause word of every registered gimmick (1 at the round result).
    static void SetPausedAll(int32_t value);
    // The end word of every registered gimmick (1 at the round result).
    static void SetEndWordAll(int32_t value);
    // The scene-ended flag: set when the game main has judged the current
    // scene cleared or failed, cleared when the next stretch starts.
    // Mission objects (the enemy crowd, bombs, cases, hostages) take no
    // shots while it is set; SetHalt and SetHitsLocked are the same flag
    // under the names their readers use, IsHalted and IsHitsLocked read it.
    // Nothing (0) without a manager.
    static void SetSceneEnded(int32_t flag);
    static int32_t IsSceneEnded();

    // The stage flag. Nothing in the match calls Show/Hide: the play root
    // hides the stage around events by pausing it (CtrlGeneratePause skips
    // every phase of the loaders' and the background's children), so the
    // flag stays 1 from the manager's creation.
    static void ShowStage();
    static void HideStage();
    static int32_t IsStageShown();
    static void SetSeeThrough(int32_t on);
    static int32_t IsSeeThrough();
    static void SetViewIndex(int32_t player);
    static int32_t GetViewIndex();
    // The scene-ended flag under its other two names (above).
    static void SetHalt(int32_t value) { SetSceneEnded(value); }
    static int32_t IsHalted() { return IsSceneEnded(); }
    static void SetHitsLocked(int32_t value) { SetSceneEnded(value); }
    static int32_t IsHitsLocked() { return IsSceneEnded(); }
    // Side directions A and B; null without a manager.
    static const xgVec3* GetStageVecA();
    static const xgVec3* GetStageVecB();
    // Sets A and B by the background's stage kind (and, unlinked, the play
    // scene's kind or number).
    static void SetStageParams();
    // Whether the point lies inside the view of the layer-4 camera.
    static int32_t IsInView(const xgVec3* point);

    // The layout test is off for the whole run.
    static int32_t IsLayoutTest() { return 0; }
    static int32_t GetLayoutArea() { return 0; }
    // The first layout file of the layout area: "stage_souko_01.mxe".
    static const char* GetAreaLayoutFile();
    static int32_t IsBgDebug() { return 0; }
    static int32_t IsBgDebug2() { return 0; }

    // Raised by CGimBase::MarkChanged, cleared by the purge.
    static void RaiseChangeFlag();
    static int32_t IsChangeFlagRaised();

    int32_t IsStarted() const { return m_Started; }

private:
    CGimList* KindList(int32_t kind);
    void Purge();
    void TraceObjectAims();

    CGimList m_All;
    CGimList m_Kind[3];
    int32_t m_Started = 0;
    int32_t m_StageShown = 1;
    xgVec3 m_StageVecA{0.0f, 0.0f, 1.0f, 1.0f};
    xgVec3 m_StageVecB{0.0f, 0.0f, -1.0f, 1.0f};
    int32_t m_SeeThrough = 0;
    int32_t m_SceneEnded = 0;
    int32_t m_ViewIndex = 0;
    int32_t m_AimTraceTick = 0;
};
