// The credit display's choices: which message slots show over which screen,
// the number holders' glyphs, the blink and page rotation, and where the
// credit count's glyphs go.
#include <gtest/gtest.h>

#include <set>

#include "game/screens/credit_disp.h"
#include "tests/game/screens/attract_fixture.h"

namespace {

using attracttest::AttractTest;

class CreditDispTest : public AttractTest {
protected:
    void SetUp() override {
        AttractTest::SetUp();
        disp = CCreditDisp::Get();
        ASSERT_NE(disp, nullptr);  // made by the root scene manager
        LoadBank(167);
        CDataBank::Request("credit display test", 167);  // power-on does in the game
        Step(2);
        ASSERT_EQ(disp->GetState(), 1);
        disp->SetCosts(1, 1, 2, 1);
    }
    static CCreditDisp::SInput Attract(int32_t scene, int32_t whole, int32_t numerator = 0, int32_t denominator = 1) {
        CCreditDisp::SInput in{};
        in.scene = scene;
        in.gameMainState = 26;
        in.gameCtrlState = 22;
        in.whole = whole;
        in.numerator = numerator;
        in.denominator = denominator;
        return in;
    }
    std::set<int32_t> Shown() const {
        std::set<int32_t> shown;
        for (int32_t i = 0; i < CCreditDisp::kSlotCount; ++i) {
            if (disp->GetSlot(i).shown) shown.insert(i);
        }
        return shown;
    }
    CCreditDisp* disp = nullptr;
};

TEST_F(CreditDispTest, TheCountsGlyphsGoToTheirPositions) {
    struct Case {
        int32_t whole, num, den;
        bool vga;
        std::vector<int32_t> slots;
        std::vector<float> xs;
        float y;
    };
    const Case cases[] = {
        // 1 and 1/2: units, numerator, bar, denominator.
        {1, 1, 2, false, {54, 54, 63, 55}, {1132, 1180, 1209, 1239}, 730},
        {1, 1, 2, true, {54, 54, 63, 55}, {566, 590, 604.5f, 619.5f}, 454},
        {7, 0, 1, false, {60}, {1132}, 730},
        {12, 0, 1, false, {54, 55}, {1101, 1132}, 730},
        {12, 2, 3, false, {54, 55, 55, 63, 56}, {1101, 1132, 1180, 1209, 1239}, 730},
        {0, 1, 4, false, {54, 63, 57}, {1130, 1160, 1190}, 730},
        {0, 0, 1, false, {53}, {1132}, 730},
        // More than 99 shows 99: no glyph past the digits.
        {123, 0, 1, false, {62, 62}, {1101, 1132}, 730},
    };
    for (const Case& c : cases) {
        CCreditDisp::SGlyph glyphs[5];
        const int32_t n = CCreditDisp::LayoutDigits(c.whole, c.num, c.den, c.vga, glyphs);
        ASSERT_EQ(n, static_cast<int32_t>(c.slots.size())) << c.whole;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(glyphs[i].slot, c.slots[i]) << c.whole << " glyph " << i;
            EXPECT_FLOAT_EQ(glyphs[i].x, c.xs[i]) << c.whole << " glyph " << i;
            EXPECT_FLOAT_EQ(glyphs[i].y, c.y);
            EXPECT_LT(glyphs[i].slot, CCreditDisp::kSlotCount);
        }
    }
}

TEST_F(CreditDispTest, SlotItemsFollowTheRegion) {
    struct Case {
        int32_t slot, overseas, home;
    };
    const Case cases[] = {{0, 0, 0},    {5, 29, 28},  {6, 43, 42},  {8, 26, 25}, {15, 45, 23}, {26, 56, 55},
                          {34, 52, 53}, {35, 72, 79}, {43, 69, 70}, {44, 3, 3},  {62, 21, 21}, {63, 22, 22}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCreditDisp::SlotItem(c.slot, true), c.overseas) << c.slot;
        EXPECT_EQ(CCreditDisp::SlotItem(c.slot, false), c.home) << c.slot;
    }
    EXPECT_EQ(CCreditDisp::SlotItem(64, true), -1);
}

TEST_F(CreditDispTest, CostPagesShowThePairForTheCreditsMeant) {
    // Cost 1 = 3, one credit: page 1 shows pair 33/34 with the glyph of 2.
    disp->SetCosts(3, 1, 5, 1);
    for (int i = 0; i < 200 && disp->GetPageIndex() != 1; ++i) disp->Step(Attract(1, 1), 1.0f);
    ASSERT_EQ(disp->GetPageIndex(), 1);
    EXPECT_EQ(Shown(), (std::set<int32_t>{0, 33, 34}));
    EXPECT_EQ(disp->GetSlot(34).value, 55);
    EXPECT_EQ(disp->GetPageSlot(), 33);

    struct Case {
        int32_t cost, whole, message, glyph;
    };
    const Case cases[] = {{1, 0, 27, 54}, {4, 0, 29, 57}, {2, 1, 31, 54}, {5, 2, 33, 56}};
    for (const Case& c : cases) {
        disp->SetCosts(c.cost, 1, 9, 1);
        disp->Step(Attract(1, c.whole), 0.0f);
        EXPECT_TRUE(disp->GetSlot(c.message).shown) << c.cost << "/" << c.whole;
        EXPECT_EQ(disp->GetSlot(c.message + 1).value, c.glyph) << c.cost << "/" << c.whole;
    }
}

TEST_F(CreditDispTest, EnoughCreditsBlinkAndFreePlayShowsItsLabel) {
    CCreditDisp::SInput in = Attract(5, 0);
    in.freePlay = 1;
    std::set<int32_t> seen;
    for (int i = 0; i < 120; ++i) {
        disp->Step(in, 1.0f);
        EXPECT_TRUE(disp->GetSlot(1).shown);
        EXPECT_FALSE(disp->GetSlot(0).shown);
        // The blink phase of the frame's work is the one before its timers.
        const bool odd = static_cast<int32_t>((disp->GetTotalTime() - 1.0f) / 30.0f) % 2 == 1;
        EXPECT_EQ(disp->GetSlot(25).shown != 0, odd) << i;
        for (int32_t s : Shown()) seen.insert(s);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{1, 25}));
    EXPECT_EQ(disp->GetPageSlot(), -1);
}

TEST_F(CreditDispTest, NothingShowsDuringTheRatingNoticeAndTheTimersStand) {
    disp->Step(Attract(5, 0), 1.0f);
    const float time = disp->GetTotalTime();
    disp->Step(Attract(8, 0), 1.0f);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FLOAT_EQ(disp->GetTotalTime(), time);
    // Outside the attract only the selection and the continue screen show.
    disp->Step(Attract(9, 0), 1.0f);
    EXPECT_FLOAT_EQ(disp->GetTotalTime(), time);
    CCreditDisp::SInput select = Attract(9, 0);
    select.gameCtrlState = 3;
    disp->Step(select, 1.0f);
    EXPECT_EQ(Shown(), (std::set<int32_t>{0}));
    EXPECT_FLOAT_EQ(disp->GetTotalTime(), time + 1.0f);
}

TEST_F(CreditDispTest, TheTitleShowsBothCostBlocks) {
    // Cost 1 = 1, cost 3 = 2, nothing inserted: marker 3, the cost-1 title
    // pair for one credit and the cost-3 pair for more than one, with title
    // digit glyphs (43 + n).
    disp->Step(Attract(2, 0), 1.0f);
    EXPECT_EQ(Shown(), (std::set<int32_t>{0, 3, 7, 8, 17, 18}));
    EXPECT_EQ(disp->GetSlot(8).value, 44);
    EXPECT_EQ(disp->GetSlot(18).value, 45);
    // One credit: cost 1 reached (slot 5), cost 3 one short.
    disp->Step(Attract(2, 1), 1.0f);
    EXPECT_EQ(Shown(), (std::set<int32_t>{0, 5, 19, 20}));
    // Event operation shows only the first block.
    CCreditDisp::SInput event = Attract(2, 0);
    event.operationMode = 1;
    disp->Step(event, 1.0f);
    EXPECT_EQ(Shown(), (std::set<int32_t>{0, 3, 7, 8}));
}

TEST_F(CreditDispTest, EventOperationAlternatesTwoPages) {
    disp->SetCosts(2, 1, 2, 1);
    CCreditDisp::SInput in = Attract(5, 0);
    in.operationMode = 1;
    std::set<int32_t> pages;
    for (int i = 0; i < 400; ++i) {
        disp->Step(in, 1.0f);
        pages.insert(disp->GetPageIndex());
    }
    EXPECT_EQ(pages, (std::set<int32_t>{0, 1}));
}

}  // namespace
