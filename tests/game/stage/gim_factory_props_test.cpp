// The factory's ring and belts on the sample bank 469: the ring's target
// yaw pushed by shots and by body contacts of kinds 3, 5 and 13 within an
// eighth of a turn, its turn of 409 a frame; the belt's shift by the loop
// counters of its variant's pair and its scroll while the background runs.
#include <gmock/gmock.h>

#include <cstdlib>

#include "game/stage/gim_factory_props.h"
#include "tests/game/stage/bg_fixture.h"
#include "tests/game/stage/prop_fixture.h"

namespace {

class RingTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseBank(469));
    }
    CGimFactoryRing* MakeRing(float yaw = 0.0f) {
        auto* ring = Place<CGimFactoryRing>("CGimFactoryRing", {Base(0.0f, 0.0f, 0, yaw), Own(10, 0)});
        EXPECT_NE(ring, nullptr);
        if (ring) EXPECT_TRUE(stepper.StepUntil([&] { return ring->GetStep() == 2; }, 5));
        return ring;
    }
};

TEST_F(RingTest, FourHitsOnOneSideReachTheLimitAndTheRingTurns409AFrameTowardIt) {
    CGimFactoryRing* ring = MakeRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetPlacedYaw(), 0);
    const int32_t targets[] = {2048, 4096, 6144, 8192, 8192, 8192};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Shoot(5.0f, 5.0f, 3.0f));  // x and z of one sign
        Frame();
        EXPECT_EQ(ring->GetTargetYaw(), targets[i]);
        EXPECT_EQ(ring->GetYaw(), 409 * (i + 1));
    }
    EXPECT_EQ(ring->GetHp(), 10);  // no damage
    EXPECT_EQ(CountSound(GIM_RING_HIT_SOUND), 6u);
    Frame(30);
    EXPECT_EQ(ring->GetYaw(), 8192);  // reached without passing, and held
}

TEST_F(RingTest, AHitOnTheOtherSideTurnsTheTargetBack) {
    const float placed = 90.0f;  // the limits follow the placed yaw
    CGimFactoryRing* ring = MakeRing(placed);
    ASSERT_NE(ring, nullptr);
    const int32_t yaw = int32_t(placed * GIM_DEGREES_TO_ANGLE);
    EXPECT_EQ(ring->GetPlacedYaw(), yaw);
    // Turned a quarter, the ring's own x is the world's -z.
    ASSERT_TRUE(Shoot(5.0f, -5.0f, 1.0f));  // local x 5, z 5
    Frame();
    EXPECT_EQ(ring->GetTargetYaw(), yaw + 2048);
    ASSERT_TRUE(Shoot(5.0f, 5.0f, 1.0f));  // local x -5, z 5
    Frame();
    EXPECT_EQ(ring->GetTargetYaw(), yaw);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Shoot(5.0f, 5.0f, 1.0f));
        Frame();
    }
    EXPECT_EQ(ring->GetTargetYaw(), yaw - 8192);
}

TEST_F(RingTest, BodyContactsOfKindsThreeFiveAndThirteenPushTheRing) {
    struct Case {
        int32_t kind;
        bool pushes;
    };
    const Case cases[] = {{3, true}, {5, true}, {13, true}, {4, false}, {14, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Sounds().clear();
        CGimFactoryRing* ring = MakeRing();
        ASSERT_NE(ring, nullptr);
        Bump(xgVec3{6.0f, 10.0f, 6.0f, 1.0f}, 6.0f, 1, c.kind);
        Frame();
        EXPECT_EQ(std::abs(ring->GetTargetYaw()) == GIM_RING_PUSH, c.pushes);
        if (!c.pushes) EXPECT_EQ(ring->GetTargetYaw(), 0);
        EXPECT_EQ(ring->GetHp(), 10);
        EXPECT_EQ(CountSound(GIM_RING_HIT_SOUND), 0u);  // contacts are silent
        delete ring->GetParent();
        Frame(3);
    }
}

class BeltTest : public BgTest {
protected:
    void Frame(int frames = 1) { stepper.Step(frames); }
    CGimFactoryBelt* MakeBelt(int32_t variant, int32_t kindList) {
        ToolMxeBaseBlock base;
        base.kindList = kindList;
        auto* belt = dynamic_cast<CGimFactoryBelt*>(
            PlaceEntity("CGimFactoryBelt", {ToolMxeBaseBlockBytes(base), ToolMxeHpVariantBlockBytes({1, variant})}));
        EXPECT_NE(belt, nullptr);
        return belt;
    }
};

TEST_F(BeltTest, ShiftByTheLoopCountsOfItsPairNoneFromVariantEightAndNoScrollWhileStopped) {
    ASSERT_NO_FATAL_FAILURE(UseBank(469));
    CBgCtrl* bg = MakeBuilt(6);
    ASSERT_NE(bg, nullptr);
    const int32_t code = CBgCtrl::GetFloorLoopCode();
    ASSERT_GT(code, 0);
    bg->InitFloorModes();
    bg->StartStageSound();
    // Two quarters passed in one move: loop counters 0 and 1 are 1.
    bg->SetFloorSpeed(700.0f * 3600.0f * 10.0f * 60.0f / 100000.0f);
    bg->SetFloorPosition(1, xgVec3{0.0f, 0.0f, -400.0f, 1.0f});
    bg->UpdateFloors();
    bg->SetFloorSpeed(0.0f);
    ASSERT_EQ(CBgCtrl::GetStageValue(0), 1);
    ASSERT_EQ(CBgCtrl::GetStageValue(2), 0);
    struct Case {
        int32_t variant;
        float shift;
    };
    const float one = -float(code) * 500.0f;
    const Case cases[] = {{0, one}, {1, one}, {3, one}, {4, 0.0f}, {7, 0.0f}, {8, 0.0f}, {11, 0.0f}};
    std::vector<CGimFactoryBelt*> belts;
    for (const Case& c : cases) belts.push_back(MakeBelt(c.variant, 1));
    ASSERT_TRUE(stepper.StepUntil([&] { return belts.back()->GetStep() == 2; }, 5));
    Frame();
    for (size_t i = 0; i < belts.size(); ++i) {
        SCOPED_TRACE(cases[i].variant);
        EXPECT_EQ(CGimFactoryBelt::ShiftFor(cases[i].variant), cases[i].shift);
        EXPECT_EQ(belts[i]->GetOffset().z, cases[i].shift);
        EXPECT_EQ(belts[i]->GetScroll(), 0.0f);  // speed 0
    }
    // At speed 864 the texture runs one unit a frame, the other way for
    // the second kind list; with the background stopped it stands.
    CGimFactoryBelt* other = MakeBelt(2, 2);
    ASSERT_TRUE(stepper.StepUntil([&] { return other->GetStep() == 2; }, 5));
    bg->SetFloorSpeed(864.0f);
    const float before = belts[0]->GetScroll();
    Frame(3);
    EXPECT_FLOAT_EQ(belts[0]->GetScroll() - before, 3.0f);
    EXPECT_FLOAT_EQ(other->GetScroll(), -3.0f);
    bg->StopStage();
    EXPECT_EQ(CBgCtrl::IsRunning(), 0);
    const float stopped = belts[0]->GetScroll();
    Frame(3);
    EXPECT_EQ(belts[0]->GetScroll(), stopped);
    EXPECT_FLOAT_EQ(other->GetScroll(), -3.0f);
    Destroy(bg);
}

}  // namespace
