#pragma once

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"

// A frame timer with a fixed delta (1.0 unless set) at time scale 1.0 for
// the tests' tasks: made when none exists and removed again, else set and
// put back to the measured delta and scale 1.0.
class FixedFrameTime {
public:
    FixedFrameTime() : m_Own(!AppHasFrameTimer()) {
        if (m_Own) {
            KoTimerInit(1);
            AppCreateFrameTimer();
        }
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
    }
    ~FixedFrameTime() {
        AppSetTimeScale(1.0f);
        AppDisableFixedFrameDelta();
        if (m_Own) AppDestroyFrameTimer();
    }
    FixedFrameTime(const FixedFrameTime&) = delete;
    FixedFrameTime& operator=(const FixedFrameTime&) = delete;

private:
    bool m_Own;
};
