#pragma once

#include "game/game_task.h"
#include "game/hud/hud_spr.h"

// One looping arrow of bank 211 (kind 0 right, 1 left). It forces the bank
// in on its first frame and animates by the unscaled frame delta also while
// hidden, so it shows mid-cycle when shown again. The HUD's enable flag
// does not gate it.
class TCSprMissionArrow : public TCSpr {
public:
    TCSprMissionArrow(ApTask* parent, const xgVec3& place, int32_t kind);
    ~TCSprMissionArrow() override = default;
    static TCSprMissionArrow* Create(ApTask* parent, const xgVec3& place, int32_t kind);

    void Main() override;
    void Draw() override;
    int32_t GetKind() const { return m_Kind; }

private:
    int32_t m_Kind;
};

// The two mission arrows of a stage, made hidden in the controller's first
// frame; the crowd gimmick and the play scene show and hide them. Before
// that frame (or when an arrow could not be made) show and hide do nothing.
class TMissionArrowCtrl : public CGameTask {
public:
    explicit TMissionArrowCtrl(ApTask* parent);
    ~TMissionArrowCtrl() override = default;
    static TMissionArrowCtrl* Create(ApTask* parent);

    void Prepare() override {}
    void Main() override;
    void Draw() override {}
    void DrawAfter() override {}
    void Finish() override {}

    void ShowRight();
    void ShowLeft();
    void HideRight();
    void HideLeft();
    void HideAll();

    TCSprMissionArrow* GetRight() const { return m_Right; }
    TCSprMissionArrow* GetLeft() const { return m_Left; }

private:
    int32_t m_Step = 0;
    xgVec3 m_RightPlace{0.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 m_LeftPlace{0.0f, 0.0f, 0.0f, 0.0f};
    TCSprMissionArrow* m_Right = nullptr;
    TCSprMissionArrow* m_Left = nullptr;
};
