// The win symbol and its marks: a mark per new count at its slot (side 0
// from the left, side 1 from the right), the settled marks the symbol
// draws (the count minus one), the marks' priority from 1990 to 3000, the
// ignored sides, the repeated count, the VGA halving at draw time; and
// the HUD sprites that use banks 487 and 211 as the power-on left them
// waiting for a bank that is not there yet.
#include <gtest/gtest.h>

#include <vector>

#include "game/hud/hud_chara_plate.h"
#include "game/hud/hud_mission_gauge.h"
#include "game/hud/hud_mission_group.h"
#include "game/hud/hud_win_symbol.h"
#include "tests/game/hud/hud2_fixture.h"
#include "tests/support/print_capture.h"

namespace {

class HudWinSymbolTest : public Hud2Test {
protected:
    TCSprWinSymbol* Make() {
        auto* symbol = TCSprWinSymbol::Create(m_Root, xgVec3{0.0f, 0.0f, 3000.0f, 0.0f}, 0);
        EXPECT_NE(symbol, nullptr);
        m_Stepper.Step();
        EXPECT_TRUE(symbol->IsBuilt());
        return symbol;
    }
    static std::vector<TCSprWinMark*> Marks(TCSprWinSymbol* symbol) {
        std::vector<TCSprWinMark*> marks;
        for (ApTask* t = symbol->GetFirstChild(); t; t = t->GetNext()) marks.push_back(static_cast<TCSprWinMark*>(t));
        return marks;
    }
    // The x of every settled mark the symbol drew in the last frame.
    std::vector<float> SettledX(TCSprWinSymbol* symbol) {
        const uint32_t before = symbol->GetDrawCount();
        m_Stepper.Step();
        std::vector<float> xs;
        if (symbol->GetDrawCount() > before) xs.push_back(symbol->GetLastDrawMatrix().m[12]);
        return xs;
    }
};

TEST_F(HudWinSymbolTest, Side0CountsOneThenTwo) {
    TCSprWinSymbol* symbol = Make();
    symbol->SetWinCount(1, 0);
    EXPECT_EQ(symbol->GetShownCount(0), 0);
    std::vector<TCSprWinMark*> marks = Marks(symbol);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->GetPosition().x, 60.0f);
    EXPECT_EQ(marks[0]->GetPosition().y, 214.0f);
    EXPECT_EQ(marks[0]->GetPosition().z, 1990.0f);
    const uint32_t symbolDraws = symbol->GetDrawCount();
    m_Stepper.Step();
    EXPECT_EQ(symbol->GetDrawCount(), symbolDraws);  // no settled mark yet
    EXPECT_EQ(marks[0]->GetDrawCount(), 1u);
    EXPECT_EQ(marks[0]->Anim().GetPriority(), 1990);

    symbol->SetWinCount(2, 0);
    EXPECT_EQ(symbol->GetShownCount(0), 1);
    marks = Marks(symbol);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1]->GetPosition().x, 115.0f);
    EXPECT_EQ(SettledX(symbol), std::vector<float>{60.0f});
    // The first mark stays where it was.
    EXPECT_EQ(marks[0]->GetLastDrawMatrix().m[12], 60.0f);
    // The settled marks show the appearing animation's second-to-last frame.
    EXPECT_EQ(symbol->Anim().GetFrame(), static_cast<float>(symbol->Anim().GetLastFrame() - 1));
}

TEST_F(HudWinSymbolTest, Side1FromTheRight) {
    TCSprWinSymbol* symbol = Make();
    for (int32_t count = 1; count <= 3; ++count) symbol->SetWinCount(count, 1);
    const std::vector<TCSprWinMark*> marks = Marks(symbol);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0]->GetPosition().x, 1215.0f);
    EXPECT_EQ(marks[1]->GetPosition().x, 1160.0f);
    EXPECT_EQ(marks[2]->GetPosition().x, 1105.0f);
    EXPECT_EQ(symbol->GetShownCount(1), 2);
    const uint32_t before = symbol->GetDrawCount();
    m_Stepper.Step();
    EXPECT_EQ(symbol->GetDrawCount(), before + 2);
    EXPECT_EQ(symbol->GetLastDrawMatrix().m[12], 1160.0f);  // the second settled mark
}

TEST_F(HudWinSymbolTest, MarkSettlesAtPriority3000) {
    TCSprWinSymbol* symbol = Make();
    symbol->SetWinCount(1, 0);
    TCSprWinMark* mark = Marks(symbol)[0];
    m_Stepper.Step();  // built, first frame played
    const int32_t last = mark->Anim().GetLastFrame();
    m_Stepper.Step(last - 2);
    EXPECT_EQ(mark->Anim().GetPriority(), 1990);
    EXPECT_EQ(mark->Anim().GetFrame(), static_cast<float>(last - 1));
    m_Stepper.Step();
    EXPECT_EQ(mark->Anim().GetFrame(), static_cast<float>(last));
    EXPECT_EQ(mark->Anim().GetPriority(), 3000);
    m_Stepper.Step(5);
    EXPECT_EQ(mark->Anim().GetFrame(), static_cast<float>(last));
    EXPECT_EQ(mark->Anim().GetPriority(), 3000);
}

TEST_F(HudWinSymbolTest, IgnoredAndRepeatedCounts) {
    TCSprWinSymbol* symbol = Make();
    // A count of 0 while 0 is shown: nothing.
    symbol->SetWinCount(0, 0);
    EXPECT_TRUE(Marks(symbol).empty());
    for (int32_t side : {-1, 2, 5}) symbol->SetWinCount(1, side);
    EXPECT_TRUE(Marks(symbol).empty());
    // The stored value is the count minus one: the same count again spawns
    // a second mark at the same slot.
    symbol->SetWinCount(2, 0);
    symbol->SetWinCount(2, 0);
    const std::vector<TCSprWinMark*> marks = Marks(symbol);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->GetPosition().x, 115.0f);
    EXPECT_EQ(marks[1]->GetPosition().x, 115.0f);
    // The count equal to the stored value stores it and spawns nothing.
    symbol->SetWinCount(1, 0);
    EXPECT_EQ(Marks(symbol).size(), 2u);
    EXPECT_EQ(symbol->GetShownCount(0), 1);
}

// The VGA layout halves places and spacing when drawing; the marks are
// made at their full-layout places.
TEST_F(HudWinSymbolTest, VgaHalvesAtDrawTime) {
    SetVga(true);
    TCSprWinSymbol* symbol = Make();
    symbol->SetWinCount(1, 0);
    symbol->SetWinCount(2, 0);
    symbol->SetWinCount(3, 0);
    const std::vector<TCSprWinMark*> marks = Marks(symbol);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[2]->GetPosition().x, 170.0f);
    m_Stepper.Step();
    EXPECT_FLOAT_EQ(marks[2]->GetLastDrawMatrix().m[12], 85.0f);
    EXPECT_FLOAT_EQ(marks[2]->GetLastDrawMatrix().m[13], 107.0f);
    EXPECT_FLOAT_EQ(symbol->GetLastDrawMatrix().m[12], 30.0f + 27.5f);  // the second settled mark
    EXPECT_FLOAT_EQ(symbol->GetLastDrawMatrix().m[13], 107.0f);
}

TEST_F(HudWinSymbolTest, OtherKindNeverDraws) {
    auto* symbol = TCSprWinSymbol::Create(m_Root, xgVec3{0.0f, 0.0f, 3000.0f, 0.0f}, 1);
    symbol->SetWinCount(3, 0);
    m_Stepper.Step(3);
    EXPECT_FALSE(symbol->IsBuilt());
    EXPECT_EQ(symbol->GetDrawCount(), 0u);
}

// --- Waiting for the banks ----------------------------------------------------------

class HudBankWaitTest : public HudTest {
protected:
    HudBankWaitTest() { loadBanks = false; }
};

// Plates, counter parts, the gauge and the win marks made
// before banks 487 and 211 are loaded wait for them (no look into an empty
// bank, no message) and build once they are there.
TEST_F(HudBankWaitTest, SpritesWaitForTheirBank) {
    const xgVec3 at{0.0f, 0.0f, 3000.0f, 0.0f};
    testkit::PrintCapture capture;
    auto* plate = TCSprCharaPlate::Create(m_Root, at, 2, 0);
    auto* group = TCSprMissionGroup::Create(m_Root, at, 1);
    auto* gauge = TCSprMissionGauge::Create(m_Root, at, 0, 2, 3);
    auto* mark = TCSprWinMark::Create(m_Root, at, 0);
    m_Stepper.Step(6);
    const std::vector<TCSpr*> sprites = {plate, gauge, mark, group->GetFrame(), group->GetLabel(), group->GetDigit(0)};
    for (TCSpr* s : sprites) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->IsBuilt());
    }
    EXPECT_EQ(capture.Text().find("not built"), std::string::npos) << capture.Text();
    LoadHudBanks();
    m_Stepper.Step(2);
    for (TCSpr* s : sprites) EXPECT_TRUE(s->IsBuilt());
}

}  // namespace
