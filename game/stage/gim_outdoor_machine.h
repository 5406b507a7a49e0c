#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

class CCollAreaShape;
class CGimEffectTask;

constexpr int32_t GIM_OUTDOOR_MACHINE_TYPE = 21;
constexpr int32_t GIM_HONG_KONG_BANK = 470;
constexpr int32_t GIM_OUTDOOR_UNITS = 8;
constexpr int32_t GIM_OUTDOOR_STEAM_POINTS = 3;
constexpr float GIM_OUTDOOR_STEAM_FRAMES = 540.0f;
constexpr uint32_t GIM_OUTDOOR_HIT_SOUND = 0x800475FCu;
constexpr uint32_t GIM_OUTDOOR_BREAK_SOUND = 0x800475FDu;

// A steam point's {on, off} seconds of stage time; on -1 ends the list.
struct SGimSteamEntry {
    int32_t on, off;
};

// The Hong Kong stage's row of eight outdoor machine units, each with its
// own colliders and a share of the placed hit points: a unit that runs out
// breaks into its broken model with steam (an effect and, for 540 frames,
// an area shape). In play scenes 29, 54 and 74 (story play) nothing breaks:
// units 0-2 stand broken and three points steam on a schedule of the stage
// timer. Placed with two blocks: the base block and {unit hit points}.
class CGimOutdoorMachine : public CGimBase {
public:
    CGimOutdoorMachine(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimOutdoorMachine() override;

    void Main() override;
    void Draw() override;
    // The units' colliders go at once; then the base's change.
    void MarkChanged() override;

    int32_t GetStep() const { return m_Step; }
    int32_t IsScheduled() const { return m_Scheduled; }
    int32_t GetUnitHp(int32_t unit) const { return InRange(unit) ? m_UnitHp[unit] : 0; }
    int32_t IsUnitBroken(int32_t unit) const { return InRange(unit) ? m_Broken[unit] : 0; }
    // The model item shown for a unit (160 + unit intact, 91 + unit broken;
    // -1 before loading).
    int32_t GetUnitModelItem(int32_t unit) const { return InRange(unit) ? m_ModelItem[unit] : -1; }
    CCollAreaShape* GetUnitArea(int32_t unit) const { return InRange(unit) ? m_Area[unit] : nullptr; }
    float GetSteamTimer(int32_t unit) const { return InRange(unit) ? m_SteamTimer[unit] : 0.0f; }
    // The unit's steam once it has been told to stop.
    int32_t IsSteamStopped(int32_t unit) const { return InRange(unit) ? m_SteamStopped[unit] : 0; }
    // Whether scheduled steam point k has a running effect.
    bool IsPointSteaming(int32_t k);
    CCollNode* GetUnitShotCollider(int32_t unit) const { return InRange(unit) ? m_Shot[unit] : nullptr; }

    static const SGimSteamEntry* SteamSchedule(int32_t point);

private:
    static bool InRange(int32_t unit) { return unit >= 0 && unit < GIM_OUTDOOR_UNITS; }
    void BreakUnit(int32_t unit);
    void ReleaseUnits();
    void ReleaseArea(int32_t unit);
    CGimEffectTask* Task(int32_t id);
    void StartPoint(int32_t point);
    void RunSchedule();

    int32_t m_Step = 0;
    XgObject* m_Models[GIM_OUTDOOR_UNITS] = {};
    int32_t m_ModelItem[GIM_OUTDOOR_UNITS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_Broken[GIM_OUTDOOR_UNITS] = {};
    CCollNode* m_Shot[GIM_OUTDOOR_UNITS] = {};
    CCollBodyTarget* m_Body[GIM_OUTDOOR_UNITS] = {};
    CCollStageMesh* m_Stage[GIM_OUTDOOR_UNITS] = {};
    CCollAreaShape* m_Area[GIM_OUTDOOR_UNITS] = {};
    float m_AreaTimer[GIM_OUTDOOR_UNITS] = {};
    int32_t m_UnitHp[GIM_OUTDOOR_UNITS] = {};
    int32_t m_SteamId[GIM_OUTDOOR_UNITS] = {};  // effect tasks by id: they are children
    float m_SteamTimer[GIM_OUTDOOR_UNITS] = {};
    int32_t m_SteamStopped[GIM_OUTDOOR_UNITS] = {};
    int32_t m_PointId[GIM_OUTDOOR_STEAM_POINTS] = {};
    int32_t m_ScheduleIndex[GIM_OUTDOOR_STEAM_POINTS] = {};
    int32_t m_Scheduled = 0;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
