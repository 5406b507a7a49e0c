/*
 * Checks the frame stepper with small tasks that write their name and phase to a shared log, whose
 * order shows how the phases interleave across two systems, and with frame counts read after
 * bounded waits.
 */
#include "tests/support/frame_stepper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_task.h"

namespace {

using Log = std::vector<std::string>;

class StepTask : public ApTask {
public:
    StepTask(KoTaskSystem* system, Log* log, std::string name) : ApTask(system), m_Log(log), m_Name(std::move(name)) {}
    ~StepTask() override { Note("deleted"); }
    void Prepare() override { Note("Prepare"); }
    void Main() override {
        Note("Main");
        if (killInMain) Kill();
    }
    void Draw() override { Note("Draw"); }
    void Finish() override { Note("Finish"); }
    bool killInMain = false;

private:
    void Note(const char* step) { m_Log->push_back(m_Name + ":" + step); }
    Log* m_Log;
    std::string m_Name;
};

TEST(FrameStepperTest, RunsTheGamesFrameOrderOverSystems) {
    // Declared before the systems and so destroyed after them: a task's destructor still writes to
    // the log.
    Log log;
    KoTaskSystem primary;
    KoTaskSystem secondary;
    new StepTask(&primary, &log, "p");
    auto* s = new StepTask(&secondary, &log, "s");
    s->killInMain = true;

    testkit::FrameStepper stepper(&primary);
    stepper.AddSystem(&secondary);
    stepper.AddSystem(nullptr);
    EXPECT_EQ(stepper.GetFrameCount(), 0u);
    EXPECT_FLOAT_EQ(stepper.GetDelta(), 1.0f);

    stepper.Step();
    // s kills itself in Main, so it gets neither Draw nor Finish, and its deletion is logged by
    // the reap, after p:Finish.
    EXPECT_EQ(log, (Log{"p:Prepare", "p:Main", "s:Prepare", "s:Main", "p:Draw", "p:Finish", "s:deleted"}));
    EXPECT_EQ(secondary.GetFirstRoot(), nullptr);
    EXPECT_EQ(stepper.GetFrameCount(), 1u);

    log.clear();
    stepper.Step(2);
    EXPECT_EQ(stepper.GetFrameCount(), 3u);
    // Only p is left: four phases in each of two frames.
    EXPECT_EQ(log.size(), 8u);

    stepper.SetDelta(2.5f);
    EXPECT_FLOAT_EQ(stepper.GetDelta(), 2.5f);
}

TEST(FrameStepperTest, StepUntilStopsWhenTheConditionHolds) {
    KoTaskSystem system;
    testkit::FrameStepper stepper(&system);
    // The count starts at 0, so five frames run and the sixth test ends the wait.
    EXPECT_TRUE(stepper.StepUntil([&] { return stepper.GetFrameCount() == 5; }, 10));
    EXPECT_EQ(stepper.GetFrameCount(), 5u);
    EXPECT_TRUE(stepper.StepUntil([] { return true; }, 10));
    EXPECT_EQ(stepper.GetFrameCount(), 5u);
    EXPECT_FALSE(stepper.StepUntil([] { return false; }, 3));
    EXPECT_EQ(stepper.GetFrameCount(), 8u);
}

}  // namespace
