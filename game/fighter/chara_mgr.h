#pragma once

#include <cstdint>

#include "game/app_task_system.h"
#include "game/game_task.h"
#include "game/util/listener.h"
#include "graphics/xg_vector.h"

class CZp;
struct SZpParticipant;

// Character types: 0-9 the ten kinds in factory order, 10 the boss, 11 an
// empty entry of the loaded-type list.
enum CHType : int32_t {
    CH_TYPE_BOSS = 10,
    CH_TYPE_NONE = 11,
};

struct SCharaBankList {
    int32_t count;
    const int32_t* banks;
};

// The one task that owns every fighter of a play scene. Fighters live in a
// private task system under one root task; the manager's own four steps run
// that system's phases, so suspending the manager stops the whole character
// tree. It keeps the registry through which the game finds a fighter by
// player number, side, slot number or hit-body key, four base matrices of
// moving floors, a frame counter and a default aim point. A singleton: the
// static calls do nothing, or answer null, 0, identity or (0, 0, 0, 1),
// while no manager exists. Main thread only.
class CCharaMgr : public CGameTask {
public:
    static constexpr int32_t kRegistrySize = 8;  // entries 1-7 are used
    static constexpr int32_t kTypeListSize = 8;  // entries 1-7 are used

    // Null when the allocation failed or a manager exists already.
    static CCharaMgr* Create(ApTask* parent);
    explicit CCharaMgr(ApTask* parent);
    ~CCharaMgr() override;
    static CCharaMgr* Get();

    void Prepare() override;
    void Main() override;
    void Draw() override;
    void Finish() override;
    void Kill() override;

    // The character factory: types 0-9 a fighter of the kind, 10 the boss
    // variant of its status record. A record index outside 0-173, a type
    // without a class or a failed allocation make none.
    static void CreateZp(const SZpParticipant& participant);
    CZp* CreateZpByType(const SZpParticipant& participant);

    // Called by the fighter's constructor and destructor. A later
    // registration under the same player, side or slot wins; past seven
    // registrations a cleared entry is reused, else the fighter is refused
    // (one message). An unregistering fighter clears only entries that hold
    // it. Numbers outside the arrays are ignored (one message).
    static void RegisterZp(CZp* zp, const SZpParticipant& participant);
    static void UnregisterZp(CZp* zp, const SZpParticipant& participant);
    static CZp* GetZpByPlayer(int32_t player);
    static CZp* GetZpBySide(int32_t side);
    static CZp* GetZpBySlot(int32_t slot);
    static bool HasZpByPlayer(int32_t player) { return GetZpByPlayer(player) != nullptr; }
    static bool HasZpBySide(int32_t side) { return GetZpBySide(side) != nullptr; }
    static bool HasZpBySlot(int32_t slot) { return GetZpBySlot(slot) != nullptr; }
    // The registered fighter whose unique id is the key (its hit body's key).
    static CZp* FindZpByHitBody(int32_t key);
    static bool IsZpHitBody(int32_t key) { return FindZpByHitBody(key) != nullptr; }

    static ApTask* GetRootTask();
    static int32_t GetFrameCount();
    static void ResetFrameCount();
    // Bases 0-3; another index is ignored (reads identity).
    static void SetBaseMatrix(int32_t base, const xgMatrix* m);
    static const xgMatrix* GetBaseMatrix(int32_t base);
    static void SetDefaultTarget(const xgVec3* point);
    static const xgVec3* GetDefaultTarget();

    // Suspend sets the skip bits 0xef08000 on the manager task, Resume
    // clears exactly those; ForceStep runs the manager's four steps once
    // whatever the flags say.
    static void Suspend();
    static void Resume();
    static void ForceStep();

    // Loaded character types and their banks. A type past seven is refused
    // (one message). IsDataReady: every bank ready or refused.
    static void DataReady(int32_t type);
    static bool IsDataReady();
    static void DataRelease();
    static SCharaBankList GetCharaBankList(int32_t type);

    int32_t GetRegistryCount() const { return m_RegistryCount; }
    CZp* GetRegistryEntry(int32_t i) const { return i >= 0 && i < kRegistrySize ? m_Registry[i] : nullptr; }
    int32_t GetTypeCount() const { return m_TypeCount; }
    int32_t GetType(int32_t i) const { return i >= 0 && i < kTypeListSize ? m_Types[i] : CH_TYPE_NONE; }
    KoTaskSystem* GetTaskSystem() const { return m_System; }

private:
    void Register(CZp* zp, const SZpParticipant& participant);
    void Unregister(CZp* zp, const SZpParticipant& participant);

    CListenerTable m_Listeners;
    int32_t m_TypeCount = 0;
    int32_t m_Types[kTypeListSize];
    int32_t m_RegistryCount = 0;
    CZp* m_Registry[kRegistrySize] = {};
    CZp* m_ByPlayer[3] = {};
    CZp* m_BySide[3] = {};
    CZp* m_BySlot[4] = {};
    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    int32_t m_FrameCount = 0;
    xgMatrix m_BaseMatrices[4];
    xgVec3 m_DefaultTarget{0, 0, 0, 0};
};
