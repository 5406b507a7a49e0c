// The mission point items: gain, loss, full gauge with and without the
// bonus popup, and the banner after a loss.
#include <gtest/gtest.h>

#include "game/screens/result_mission.h"
#include "tests/game/screens/screen_fixture.h"

namespace {

using namespace Result;

// Drives the mission point items frame by frame, from creation through their phases to their end,
// and checks them against the recorded screen calls. CreateRankItem picks a gain or a full gauge
// from the maximum, the current count and the bonus flag, while CreatePair gives the loss. Every
// test relies on the fixture having the result resource ready first. Phase changes serve as the
// starting marks from which sounds, count changes and holds are timed.
class MissionTest : public ScreenTest {
protected:
    // The recorded calls are cleared last, so that those made while the resource loads don't enter
    // a test's counts.
    void SetUp() override {
        ScreenTest::SetUp();
        Create(m_Root);
        ASSERT_TRUE(StepUntil([] { return IsReady() == 1; }, 10));
        HoldStart(false);
        Calls().clear();
    }
    // The SE ids and mission gauge values in call order.
    static std::vector<std::pair<int32_t, uint32_t>> Events() {
        // Both kinds go into one list in the order they were made, so a comparison also catches a
        // gauge update that comes before its sound.
        std::vector<std::pair<int32_t, uint32_t>> out;
        for (const SScreenCall& c : Calls())
            if (c.kind == SCREEN_CALL_SE || c.kind == SCREEN_CALL_HUD_MISSION_GAUGE) out.push_back({c.kind, c.value});
        return out;
    }
};

// With 2 of 3 points the gauge isn't full, so the item is a gain even though the bonus flag is 1.
TEST_F(MissionTest, GainFromTwoOfThree) {
    TItem* item = CreateRankItem(m_Root, 3, 2, 1);
    auto* gain = dynamic_cast<TMissionGain*>(item);
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(StepUntil([&] { return gain->m_Phase == 1; }, 100));
    // The mark taken on entering phase 1 is the base for the flying cell's time, measured below as
    // a difference of marks.
    const float showing = gain->m_Mark;
    EXPECT_EQ(gain->m_Desc.current, 2);
    ASSERT_TRUE(StepUntil([&] { return gain->m_Applied == 1; }, 100));
    EXPECT_EQ(gain->m_Desc.current, 3);
    // The cell lands when the flying cell's animation has finished.
    EXPECT_NEAR(gain->m_Mark - showing, kSampleResultFrames, 2.0f);
    ASSERT_TRUE(StepUntil([&] { return IsFinished(gain); }, 300));
    // The HUD gets the new count, 3, only after the gain sound.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {SCREEN_CALL_SE, GAUGE_OPEN_SE}, {SCREEN_CALL_SE, GAUGE_GAIN_SE}, {SCREEN_CALL_HUD_MISSION_GAUGE, 3}};
    EXPECT_EQ(Events(), expected);
}

// The loss lowers the count in the first update of phase 1 and plays its
// sound 30 frames into the vanishing cell's animation.
TEST_F(MissionTest, LossFromOneOfFour) {
    auto* loss = dynamic_cast<TMissionLoss*>(CreatePair(m_Root, 4, 1));
    ASSERT_NE(loss, nullptr);
    ASSERT_TRUE(StepUntil([&] { return loss->m_Phase == 1; }, 100));
    EXPECT_EQ(CountKind(SCREEN_CALL_HUD_MISSION_GAUGE), 0);
    EXPECT_EQ(loss->m_LostCell, 0);
    Step();
    EXPECT_EQ(Values(SCREEN_CALL_HUD_MISSION_GAUGE), std::vector<uint32_t>{0});
    EXPECT_EQ(loss->m_Desc.current, 0);
    // Starts at 1 because the Step above was already the first update of phase 1; the sound 30
    // updates later gives 31.
    int frames = 1;
    while (CountSe(GAUGE_LOSS_SE) == 0 && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 31);
    ASSERT_TRUE(StepUntil([&] { return IsFinished(loss); }, 200));
    EXPECT_EQ(loss->m_Vanished, 1);
    EXPECT_EQ(CountSe(GAUGE_LOSS_SE), 1);
    EXPECT_EQ(CountKind(SCREEN_CALL_HUD_MISSION_GAUGE), 1);
}

TEST_F(MissionTest, LostCellIndex) {
    struct Case {
        int32_t maximum, current, cell, after;
    };
    // The lost cell is the last filled one, current - 1, so 3 of 4 loses cell 2. With no points
    // the last cell, 3, vanishes and the count stays 0. A count above the maximum is limited only
    // for the cell: 9 of 3 loses cell 2 but still drops to 8.
    const Case cases[] = {{4, 1, 0, 0}, {4, 3, 2, 2}, {4, 4, 3, 3}, {4, 0, 3, 0}, {3, 9, 2, 8}};
    for (const Case& c : cases) {
        auto* loss = dynamic_cast<TMissionLoss*>(CreatePair(m_Root, c.maximum, c.current));
        ASSERT_TRUE(StepUntil([&] { return loss->m_Applied == 1; }, 100));
        EXPECT_EQ(loss->m_LostCell, c.cell) << c.current;
        EXPECT_EQ(loss->m_Desc.current, c.after) << c.current;
        loss->Kill();
        Step();
    }
}

// A full gauge with the bonus flag: no point change, the popup in the first
// update of phase 1, closing 120 frames after it began showing.
TEST_F(MissionTest, FullGaugeWithBonusPopsAndHolds) {
    struct Case {
        int32_t bonus;
        float hold;
    };
    // Without the popup the full gauge holds for 60 frames instead of 120.
    for (const Case& c : {Case{1, 120.0f}, Case{0, 60.0f}}) {
        SCOPED_TRACE(c.bonus);
        Calls().clear();
        TItem* item = CreateRankItem(m_Root, 3, 3, c.bonus);
        auto* full = dynamic_cast<TMissionFull*>(item);
        ASSERT_NE(full, nullptr);
        // The bonus item is also a TMissionFull, so the cast above succeeds in both cases and only
        // this check tells them apart.
        EXPECT_EQ(dynamic_cast<TMissionFullBonus*>(item) != nullptr, c.bonus != 0);
        ASSERT_TRUE(StepUntil([&] { return full->m_Phase == 1; }, 100));
        const float showing = full->m_Mark;
        Step();
        if (c.bonus) EXPECT_NE(static_cast<TMissionFullBonus*>(full)->m_Popup, nullptr);
        ASSERT_TRUE(StepUntil([&] { return full->m_Phase == 2; }, 300));
        EXPECT_GE(full->m_Mark - showing, c.hold);
        // Phase 2 is seen on a whole frame, so the hold may run up to one frame over.
        EXPECT_LE(full->m_Mark - showing, c.hold + 1.0f);
        EXPECT_EQ(full->m_Desc.current, 3);
        ASSERT_TRUE(StepUntil([&] { return IsFinished(full); }, 100));
        EXPECT_EQ(CountKind(SCREEN_CALL_HUD_MISSION_GAUGE), 0);
        EXPECT_EQ(CountSe(GAUGE_OPEN_SE), 1);
        full->Kill();
        Step();
    }
}

// Animation 3 is the closing one; it must not begin before the popup's time has reached 60.
TEST_F(MissionTest, PopupRunsItsAnimations) {
    auto* popup = GameTaskCreate<TBonusPopup>(m_Root);
    ASSERT_TRUE(StepUntil([&] { return popup->m_A.GetAnimation() == 2; }, 100));
    EXPECT_TRUE(StepUntil([&] { return popup->m_A.GetAnimation() == 3; }, 100));
    EXPECT_GE(popup->m_Time, 60.0f);
    EXPECT_TRUE(StepUntil([&] { return IsFinished(popup); }, 100));
}

TEST_F(MissionTest, MaximumOutsideOneToSixFinishesSilently) {
    // 0 and 7 lie just outside the valid range; the current count of -5 must do no harm either, as
    // the item ends before its opening sound.
    for (int32_t maximum : {0, 7, -1}) {
        Calls().clear();
        TItem* item = CreateRankItem(m_Root, maximum, -5, 0);
        Step(3);
        EXPECT_TRUE(IsFinished(item)) << maximum;
        EXPECT_EQ(CountKind(SCREEN_CALL_SE), 0) << maximum;
        item->Kill();
        Step();
    }
}

// The banner closes 180 frames after it started; with START held it closes
// as soon as its opening has finished.
TEST_F(MissionTest, BannerClosesAt180OrAtOnceWithStart) {
    for (bool start : {false, true}) {
        SCOPED_TRACE(start);
        HoldStart(start);
        auto* banner = static_cast<TMissionBanner*>(CreateBanner(m_Root));
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(StepUntil([&] { return banner->m_AnimState == 2; }, 400));
        // With START held only the opening animation counts, plus 3 frames of slack; otherwise the
        // closing is seen between 180 and 182.
        if (start)
            EXPECT_LE(banner->m_Time, kSampleResultFrames + 3.0f);
        else
            EXPECT_NEAR(banner->m_Time, 181.0f, 1.0f);
        EXPECT_TRUE(StepUntil([&] { return IsFinished(banner); }, 100));
        banner->Kill();
        Step();
    }
}

}  // namespace
