/*
 * Drives the registered task systems one frame at a time in separate passes, so drawing in one
 * system comes after Main has run in every system, not only in its own.
 */
#include "tests/support/frame_stepper.h"

#include "framework/ko_task.h"

namespace testkit {

FrameStepper::FrameStepper(KoTaskSystem* system) { AddSystem(system); }

void FrameStepper::AddSystem(KoTaskSystem* system) {
    if (system) m_Systems.push_back(system);
}

void FrameStepper::Step(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        for (KoTaskSystem* system : m_Systems) {
            system->ExecPrepare();
            system->ExecMain();
        }
        for (KoTaskSystem* system : m_Systems) system->ExecDraw();
        for (KoTaskSystem* system : m_Systems) {
            system->ExecFinish();
            system->Reap();
        }
        ++m_FrameCount;
    }
}

bool FrameStepper::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        Step(1);
    }
    // With maxFrames 3 the loop tests before each frame, so this last test judges the third.
    return done();
}

}  // namespace testkit
