#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_placement.h"

class CCollNode;
class CCollBodyTarget;
class CCollStageMesh;

constexpr int32_t GIM_WALL_WINDOW_PANES = 37;
constexpr int32_t GIM_WALL_WINDOW_DESERT_PANES = 6;
constexpr uint32_t GIM_WALL_WINDOW_SOUND = 0x800475F9u;
constexpr uint32_t GIM_WALL_WINDOW_SMALL_SOUND = 0x800475FAu;  // panes 22, 24, 26

// A pane's items (-1: none): its model, falling model, falling motion (none:
// it never falls out) and collision.
struct SGimWallWindowPane {
    int32_t model, fallModel, fallMotion, collision;
};
// Pane i of the tables of a set: 0 and 1 the Hong Kong sets, 2 the desert
// (6 panes); null outside.
const SGimWallWindowPane* GimWallWindowPane(int32_t set, int32_t pane);

// The wall of 37 window panes (Hong Kong; the desert's 6): each pane has
// its own model, shot collider, body shape, group-16 stage collider and
// hit points; broken panes fall out (some pull neighbours down) and the
// wall itself never breaks. Placed with three blocks: the base block, the
// hide record and {hit points per pane, variant 0-2} (another variant is
// taken as 0, said once). The tables follow the stage kind alone: the
// desert's on kind 2, Hong Kong's on every other.
class CGimWallWindow : public CGimHideBase {
public:
    CGimWallWindow(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimWallWindow() override;

    void Main() override;
    void Draw() override;
    int32_t GetHp() override { return 0; }
    void MarkChanged() override;

    int32_t GetPaneHp(int32_t i) const { return i >= 0 && i < GIM_WALL_WINDOW_PANES ? m_PaneHp[i] : 0; }
    int32_t IsPaneBroken(int32_t i) const { return i >= 0 && i < GIM_WALL_WINDOW_PANES ? m_Broken[i] : 0; }
    int32_t IsPanePresent(int32_t i) const { return i >= 0 && i < GIM_WALL_WINDOW_PANES ? m_Present[i] : 0; }
    float GetPaneOffset(int32_t i) const { return i >= 0 && i < GIM_WALL_WINDOW_PANES ? m_Offset[i] : 0.0f; }
    CCollNode* GetPaneCollider(int32_t i) const { return i >= 0 && i < GIM_WALL_WINDOW_PANES ? m_Shot[i] : nullptr; }
    int32_t GetStep() const { return m_Step; }
    int32_t GetVariant() const { return m_Variant; }
    int32_t GetPaneCount() const { return m_PaneCount; }

private:
    void RunPane(int32_t i);
    void BreakWith(int32_t i);
    void ReleasePanes();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    int32_t m_Variant = 0;
    int32_t m_Set = 0;  // tables: 0, 1 Hong Kong, 2 desert
    int32_t m_PaneCount = GIM_WALL_WINDOW_PANES;
    XgObject* m_Models[GIM_WALL_WINDOW_PANES] = {};
    CCollNode* m_Shot[GIM_WALL_WINDOW_PANES] = {};
    CCollBodyTarget* m_Body[GIM_WALL_WINDOW_PANES] = {};
    CCollStageMesh* m_Stage[GIM_WALL_WINDOW_PANES] = {};
    int32_t m_Present[GIM_WALL_WINDOW_PANES] = {};
    int32_t m_PaneHp[GIM_WALL_WINDOW_PANES] = {};
    int32_t m_Broken[GIM_WALL_WINDOW_PANES] = {};
    xgMatrix m_PaneMatrix[GIM_WALL_WINDOW_PANES];
    SGimFall m_Falls[GIM_WALL_WINDOW_PANES];
    float m_Offset[GIM_WALL_WINDOW_PANES] = {};
    int32_t m_LastToucher[GIM_WALL_WINDOW_PANES] = {};
};
