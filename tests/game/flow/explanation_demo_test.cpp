// The attract's explanation demo plays its match through a real game main in
// mode 1: made held, reported ready once its stage is built, released by the
// attract's go-ahead, and judged never (a demo has no rounds to judge).
#include <gtest/gtest.h>

#include "game/screens/advts_ctrl.h"
#include "game/screens/advts_game_exp.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

class ExplanationDemoTest : public FlowTest {
protected:
    void TearDown() override {
        delete res;
        FlowTest::TearDown();
    }
    CAdvtsGameExpRes* res = new CAdvtsGameExpRes;
};

TEST_F(ExplanationDemoTest, ItsMatchIsARealGameMainInModeOneHeldUntilTheGoAhead) {
    EXPECT_EQ(AppGetGameMainMode(), 5);
    auto* start = GameTaskCreate<TAdvtsGameExpStart>(root, res);
    ASSERT_NE(start, nullptr);
    Step();
    ASSERT_NE(start->GetGameMain(), nullptr);
    EXPECT_EQ(AppGetGameMainMode(), 1);
    // Held, it builds its stage and reports ready; it goes no further.
    ASSERT_TRUE(stepper.StepUntil([&] { return (start->GetStatus() & ADVTS_CHILD_READY) != 0; }, 120));
    EXPECT_EQ(start->GetState(), 2);
    const int32_t heldState = AppGetGameMainState();
    Step(30);
    EXPECT_EQ(AppGetGameMainState(), heldState);
    EXPECT_EQ(start->GetState(), 2);
    // The go-ahead releases it into play, where the guide takes over.
    start->SetStatus(start->GetStatus() | ADVTS_CHILD_GO);
    ASSERT_TRUE(stepper.StepUntil([&] { return start->GetState() == 3; }, 300))
        << "game main state " << AppGetGameMainState() << "\n"
        << TakePrinted();
    // It passed its playing state (11) when the guide was made.
    EXPECT_GE(AppGetGameMainState(), 11);
    EXPECT_NE(AppGetGameMainState(), 26);
    EXPECT_EQ(AppGetGameMainMode(), 1);
    // A demo judges no round: byte 26 stays clear while it plays.
    Step(60);
    EXPECT_EQ(Get(26), 0);
    start->Kill();
    Step();
    EXPECT_EQ(AppGetGameMainState(), 26);
}

}  // namespace
