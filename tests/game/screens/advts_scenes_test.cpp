// The attract scenes: the board identifiers' glyphs and cells, the demo
// movie rows, and the title's credit animations.
#include <gtest/gtest.h>

#include <string>
#include "tests/game/screens/attract_fixture.h"

namespace {

using attracttest::AttractTest;

class AdvtsScenesTest : public AttractTest {};

TEST_F(AdvtsScenesTest, BoardIdGlyphsAndCells) {
    struct Case {
        char c;
        int32_t glyph;
    };
    // Digits take glyphs 0 to 9, capitals follow from 10 and the hyphen comes last, so 'Z' is 10 +
    // 25 = 35. Lower case, the space and the terminator have no glyph and give -1.
    const Case cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'-', 36}, {'a', -1}, {' ', -1}, {'\0', -1}};
    for (const Case& c : cases) EXPECT_EQ(TAdvtsBoardId::GlyphOf(c.c), c.glyph) << c.c;
    const TAdvtsBoardId::SLine wide0 = TAdvtsBoardId::LineOf(0, 7), wide1 = TAdvtsBoardId::LineOf(1, 7);
    const TAdvtsBoardId::SLine vga0 = TAdvtsBoardId::LineOf(0, 1), vga1 = TAdvtsBoardId::LineOf(1, 1);
    // The second layout is the wide one halved: 370 becomes 185, 570 becomes 285 and the step of
    // 20 becomes 10.
    EXPECT_EQ(wide0.x, 370.0f);
    EXPECT_EQ(wide0.y, 570.0f);
    EXPECT_EQ(wide1.y, 600.0f);
    EXPECT_EQ(wide0.step, 20.0f);
    EXPECT_EQ(vga0.x, 185.0f);
    EXPECT_EQ(vga0.y, 285.0f);
    EXPECT_EQ(vga1.y, 300.0f);
    EXPECT_EQ(vga0.step, 10.0f);
}

TEST_F(AdvtsScenesTest, BoardIdTextsNameBothBoards) {
    LoadBank(90);
    CDataBank::Request("scene test", 90);
    auto* id = GameTaskCreate<TAdvtsBoardId>(root);
    ASSERT_NE(id, nullptr);
    Step(3);
    ASSERT_EQ(id->GetState(), 2);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the identifier itself open.
    EXPECT_EQ(std::string(id->GetMainText()).rfind("MAIN BD ID ", 0), 0u);
    EXPECT_EQ(std::string(id->GetBaseText()).rfind("BASE BD ID ", 0), 0u);
}

TEST_F(AdvtsScenesTest, DemoRowsWrapAndNegativeIndexesTakeRowZero) {
    struct Case {
        int32_t counter, index, movie, timeline;
    };
    // The counter wraps over three rows, so 5 gives 5 % 3 = 2. In C++ -1 % 3 is -1, no valid row,
    // hence the separate rule for negatives.
    const Case cases[] = {{0, 0, 2, 3}, {1, 1, 3, 4}, {2, 2, 4, 5}, {5, 2, 4, 5}, {-1, 0, 2, 3}};
    for (const Case& c : cases) {
        auto* demo = static_cast<TAdvtsDemo*>(TAdvtsDemo::Create(root, c.counter));
        ASSERT_NE(demo, nullptr);
        EXPECT_EQ(demo->GetIndex(), c.index) << c.counter;
        EXPECT_EQ(TAdvtsDemo::MovieOf(demo->GetIndex()), c.movie);
        EXPECT_EQ(TAdvtsDemo::TimelineOf(demo->GetIndex()), c.timeline);
        demo->Kill();
        Step();
    }
}

TEST_F(AdvtsScenesTest, TheDemoMovieEndsWhenItsMovieStopsAndReleasesItsBank) {
    LoadBank(92);
    auto* demo = static_cast<TAdvtsDemo*>(TAdvtsDemo::Create(root, 1));
    ASSERT_NE(demo, nullptr);
    Step(4);
    // No movie files here: the row is not playing, so the demo finishes.
    EXPECT_EQ(demo->GetState(), 3);
    EXPECT_NE(demo->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_NE(demo->GetStatus() & GAME_TASK_FINISHED, 0u);
    demo->Kill();
    Step();
    // The count is read after the kill and one more step, because reaching the finished state
    // alone does not show that the bank was given back.
    EXPECT_EQ(CDataBank::GetRefCount(92), 0);
}

}  // namespace
