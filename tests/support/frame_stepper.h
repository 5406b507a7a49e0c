#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class KoTaskSystem;

namespace testkit {

// Runs task systems frame by frame, as the game's frame does: phases 1 and 2
// (Prepare, Main) on every system in the order added, then phase 3 (Draw) on
// every system, then phase 4 (Finish) followed by the reap on every system.
// The systems are not owned and must outlive their use in Step.
//
// The stepper also holds the frame delta (the last frame's length in frames
// of 1/60 s; 1.0 unless set) and counts the frames it has completed. Both are
// plain values that code under test may read; the stepper itself only stores
// the delta.
class FrameStepper {
public:
    FrameStepper() = default;
    explicit FrameStepper(KoTaskSystem* system);

    // Appends a system; null is ignored.
    void AddSystem(KoTaskSystem* system);

    void SetDelta(float delta) { m_Delta = delta; }
    float GetDelta() const { return m_Delta; }
    // Frames completed so far; a frame counts once its reap is done.
    uint32_t GetFrameCount() const { return m_FrameCount; }

    // Runs the given number of whole frames.
    void Step(int frames = 1);
    // Runs frames until done() holds after a frame, at most maxFrames of
    // them; returns whether done() held. done() is tested before the first
    // frame too, so a condition that already holds runs no frame.
    bool StepUntil(const std::function<bool()>& done, int maxFrames);

private:
    std::vector<KoTaskSystem*> m_Systems;
    float m_Delta = 1.0f;
    uint32_t m_FrameCount = 0;
};

}  // namespace testkit
