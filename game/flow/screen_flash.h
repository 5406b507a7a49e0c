#pragma once

#include <cstdint>

#include "game/game_task.h"

// A short coloured flash of the composited picture, which banners start.
// One at a time: a global pointer names the running one. Each frame it
// tints the render layers' composite with 0xFF0000FF | c << 16 | c << 8,
// where c is the low byte of the integer part of 255.0 - level; at frame 30
// it kills itself. Its destructor puts the composite colour back to
// 0xFFFFFFFF. Main thread only.
class TScreenFlash : public CGameTask {
public:
    static constexpr int32_t kFrames = 30;
    static constexpr float kDefaultLevel = 255.0f;

    TScreenFlash(ApTask* parent, float level);
    ~TScreenFlash() override;
    // Null when the allocation fails.
    static TScreenFlash* Create(ApTask* parent, float level);
    static TScreenFlash* Get();
    // The composite colour of a level.
    static uint32_t ColorOfLevel(float level);

    void Main() override;

    int32_t GetFrame() const { return m_Frame; }
    float GetLevel() const { return m_Level; }

private:
    int32_t m_Frame = 0;
    float m_Level = kDefaultLevel;
};

// Kill the running flash, if any, and start a new one under the parent with
// level 255.0 or the given level. The new flash, null when its allocation
// failed (the old one is gone all the same).
TScreenFlash* AppStartScreenFlash(ApTask* parent);
TScreenFlash* AppStartScreenFlashLevel(ApTask* parent, float level);
