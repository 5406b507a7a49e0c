#pragma once

#include <cstdint>

#include "game/game_task.h"

class TCSprAimSight;

// The holder of player 0's aiming sight: one task under the root scene
// manager for the whole run, so screens without a HUD can show, hide and
// switch the sight. Each call does nothing without the holder (or, for the
// switches, without a built sight).
class TOverlayHolder : public CGameTask {
public:
    explicit TOverlayHolder(ApTask* parent);
    ~TOverlayHolder() override;

    TCSprAimSight* GetSight() const { return m_Sight; }
    void SetSight(TCSprAimSight* sight) { m_Sight = sight; }

private:
    TCSprAimSight* m_Sight = nullptr;
};

// Makes the holder under the parent unless one exists.
void OverlayCreate(ApTask* parent);
// Builds the sight under the holder (placement (320, 100, 1900), build mode
// 1) unless it has one; 1, or 0 without a holder.
int32_t OverlayBuild();
// TCSpr::SetVisible of the sight.
void OverlaySetVisible(int32_t value);
// TCSprAimSight::SetFullSight: non-zero the whole sight, zero the plain
// cursor only.
void OverlaySetValueA(int32_t value);
// TCSprAimSight::SetZoomParts: non-zero adds the ready and zoom parts.
void OverlaySetValueB(int32_t value);
// Kills the holder (the sight dies with it) and forgets it.
void OverlayDestroy();
// The holder and its sight; null without them.
TOverlayHolder* OverlayGetHolder();
TCSprAimSight* OverlayGetSight();
