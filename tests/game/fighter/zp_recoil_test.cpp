// The fighter's shot recoil through the gun controller to the cabinet: the
// system I/O object on a software board, the fighter stepped by the task
// system and the board's general outputs read after each frame.
#include <vector>

#include "game/app_launch.h"
#include "game/fighter/zp_ctrl.h"
#include "game/machine/system_io.h"
#include "tests/game/fighter/fighter_kind_fixture.h"
#include "tests/game/machine/board_io_fixture.h"

namespace {

class ZpRecoilTest : public boardiotest::BoardIoFixtureOn<KindTest> {
protected:
    void SetUp() override {
        BoardIoFixtureOn<KindTest>::SetUp();
        StartGame();
        ASSERT_EQ(AppIsSystemReady(), 1);
    }
    // One game frame: the fighters' steps, then the board's output work.
    // Returns whether the recoil line of the first node was high.
    bool Frame() {
        stepper.Step(1);
        return BoardFrame();
    }
    // The board's part of a frame alone.
    bool BoardFrame() {
        BoardIoFixtureOn<KindTest>::Frame();
        const std::vector<uint8_t> out = Board().GetOutputs(0);
        EXPECT_FALSE(out.empty());
        return !out.empty() && (out[0] & 0x40) != 0;
    }
};

// Gun 0's fighter shoots on frame 1 and again on frame 2, while the first
// pulse runs. The second shot neither gives a pulse nor restarts the
// running one: it stays pending until the pulse has run out and comes out
// three frames after the first. Gun 1's fighter never moves the line.
TEST_F(ZpRecoilTest, ASecondShotWaitsForTheRunningPulse) {
    struct Step {
        bool shoot;
        bool pendingAfter;  // the fighter's recoil mark after its step
        bool pulse;         // the recoil line on the board's outputs
        int32_t counter;    // the pulse counter after the board update
    };
    const Step frames[] = {
        {true, false, true, 2},   {true, true, false, 1},   {false, true, false, 0},
        {false, false, true, 2},  {false, false, false, 1}, {false, false, false, 0},
        {false, false, false, -1},
    };
    struct Gun {
        int32_t type, player;
        bool knocks;
    };
    const Gun guns[] = {{0, 0, true}, {1, 1, false}};
    for (const Gun& g : guns) {
        SCOPED_TRACE(testing::Message() << "gun " << g.type);
        KindZp* zp = MakeKind(g.player, g.player, g.type);
        ASSERT_NE(zp->GetController(), nullptr);
        int32_t n = 0;
        for (const Step& f : frames) {
            SCOPED_TRACE(testing::Message() << "frame " << ++n);
            if (f.shoot) zp->SetShotFired();
            const int32_t counterBefore = CSystemIo::GetKnockCounter();
            const bool pulse = Frame();
            EXPECT_EQ(zp->IsShotFired(), g.knocks && f.pendingAfter ? 1 : 0);
            EXPECT_EQ(pulse, g.knocks && f.pulse);
            if (g.knocks) {
                EXPECT_EQ(CSystemIo::GetKnockCounter(), f.counter);
            } else {
                EXPECT_EQ(CSystemIo::GetKnockCounter(), counterBefore - 1);
            }
        }
        zp->Kill();
        stepper.Step(1);
    }
}

// Asked directly while a pulse counts down, gun 0's controller answers 0
// every time and the running pulse keeps its count; once it has run out the
// request is accepted again.
TEST_F(ZpRecoilTest, RequestsDuringAPulseAreRefused) {
    KindZp* zp = MakeKind(0, 0, 0);
    CZpCtrl* ctrl = zp->GetController();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->DeliverRecoil(), 1);
    EXPECT_TRUE(BoardFrame());  // the pulse starts
    const int32_t running = CSystemIo::GetKnockCounter();
    ASSERT_GT(running, 0);
    std::vector<int32_t> answers, counters;
    while (CSystemIo::GetKnockCounter() > 0) {
        answers.push_back(ctrl->DeliverRecoil());
        EXPECT_FALSE(BoardFrame());
        counters.push_back(CSystemIo::GetKnockCounter());
    }
    EXPECT_EQ(answers, std::vector<int32_t>(size_t(running), 0));
    std::vector<int32_t> countdown;
    for (int32_t c = running - 1; c >= 0; --c) countdown.push_back(c);
    EXPECT_EQ(counters, countdown);
    EXPECT_EQ(ctrl->DeliverRecoil(), 1);
}

}  // namespace
