#pragma once

#include "game/game_task.h"

// Holds the screen frame overlay's picture while it lives: loads it on
// construction, updates and draws it every frame, releases it on deletion.
// The game control and the spectator's attract scene make one.
class THudWidgetTask : public CGameTask {
public:
    explicit THudWidgetTask(ApTask* parent);
    ~THudWidgetTask() override;
    // Null when the allocation failed.
    static THudWidgetTask* Create(ApTask* parent);

    void Main() override;
    void Draw() override;
    void DrawAfter() override;
};
