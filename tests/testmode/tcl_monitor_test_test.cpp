/*
 * Checks the monitor test pages against a recorder of draw calls, comparing colours and
 * coordinates, and then drives them through the page stack. A page's Draw receives only a
 * position, so the recorder has to exist before the page draws for its list of calls to fill. The
 * bar checks regroup that list through ReadBars, while the label and grid checks walk it directly.
 * The last test ignores the drawing and follows which page is on top after each tick.
 */
#include "testmode/tcl_monitor_test.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/tcl_record_draw.h"

namespace {

// The vertical one-pixel lines of the gradation's bars: x -> colour, per bar
// (by its top y).
struct Bars {
    std::map<int32_t, std::map<int32_t, uint32_t>> columnsByTop;
    int32_t height = 0;
};

// White lines are dropped so that only the bars remain. The brightest step of the white bar
// survives this, because the bar colours leave the lowest byte zero: it is 0xFFFFFF00, not
// 0xFFFFFFFF. The height kept is that of the last line accepted.
Bars ReadBars(const TclRecordDraw& draw) {
    Bars bars;
    for (const auto& call : draw.calls) {
        if (call.kind != "line" || call.pos.x != call.end.x || call.color == 0xFFFFFFFFu) continue;
        bars.columnsByTop[call.pos.y][call.pos.x] = call.color;
        bars.height = call.end.y - call.pos.y;
    }
    return bars;
}

TEST(MonitorTest, GradationStepsAndBarsFollowTheScreenAsSeen) {
    // Four bars of 32 steps are centred on the screen. At 640 x 480 a step of 13 makes a bar 416
    // wide, so left is 320 - 208 = 112 and top is 240 - 2 * 80 = 80.
    struct Case {
        int32_t width, height, rotated;
        int32_t step, barHeight, left, top;
    } cases[] = {
        {640, 480, 0, 13, 80, 320 - 16 * 13, 240 - 160},
        {1280, 768, 0, 26, 128, 640 - 16 * 26, 384 - 256},
        {640, 480, 1, 13, 80, 240 - 16 * 13, 320 - 160},  // 480 x 640 as seen
    };
    for (const Case& c : cases) {
        TclRecordDraw draw(c.width, c.height, 80, 24, c.rotated);
        TCL_GRADATION_TEST_MENU page;
        page.Draw({0, 0});
        const Bars bars = ReadBars(draw);
        ASSERT_EQ(bars.columnsByTop.size(), 4u) << c.width << " " << c.rotated;
        EXPECT_EQ(bars.height, c.barHeight);
        int32_t bar = 0;
        for (const auto& [top, columns] : bars.columnsByTop) {
            EXPECT_EQ(top, c.top + bar * c.barHeight);
            // The map holds one entry per x, so a gap between or inside the steps shows up as
            // fewer than 32 * 13 = 416 columns.
            ASSERT_EQ(columns.size(), static_cast<size_t>(32 * c.step));
            EXPECT_EQ(columns.begin()->first, c.left);
            const uint32_t shift = bar == 0 ? 24 : bar == 1 ? 16 : 8;
            for (const auto& [x, colour] : columns) {
                const int32_t i = (x - c.left) / c.step;
                // The division truncates: step 16 gives 4080 / 31 = 131, and step 31 gives exactly
                // 255.
                const uint32_t level = static_cast<uint32_t>(i * 255 / 31);
                const uint32_t expected = bar == 3 ? (level << 24 | level << 16 | level << 8) : level << shift;
                ASSERT_EQ(colour, expected) << "bar " << bar << " x " << x;
            }
            ++bar;
        }
        // Step 0 black, 16 at 131, 31 full.
        const auto& red = bars.columnsByTop.begin()->second;
        EXPECT_EQ(red.at(c.left), 0u);
        EXPECT_EQ(red.at(c.left + 16 * c.step), 131u << 24);
        EXPECT_EQ(red.at(c.left + 31 * c.step), 255u << 24);
    }
}

TEST(MonitorTest, GradationFrameLabelsAndLines) {
    TclRecordDraw draw(640, 480, 80, 30);
    TCL_GRADATION_TEST_MENU page;
    const TCL_POINT end = page.Draw({0, 0});
    ASSERT_FALSE(draw.calls.empty());
    EXPECT_EQ(draw.calls[0].kind, "box");
    EXPECT_EQ(draw.calls[0].end.x, 639);
    EXPECT_EQ(draw.calls[0].end.y, 479);
    std::vector<std::string> strings;
    for (const auto& call : draw.calls) {
        if (call.kind == "string")
            strings.push_back(call.text + "@" + std::to_string(call.pos.x) + "," + std::to_string(call.pos.y));
    }
    // Character cells of 8 x 16: "1" at x0 - 4 + 1, "32" at x1 - 8 + 2.
    EXPECT_EQ(strings, (std::vector<std::string>{"1@109,63", "32@522,63"}));
    EXPECT_EQ(draw.Snapshot(), std::string("\n                                MONITOR TEST 1/2\n") +
                                   std::string(25, '\n') + "                               PRESS TEST TO NEXT\n");
    // The prompt stands on row 27, after a blank row, the title and 25 more blank rows; the
    // returned position is the row below it.
    EXPECT_EQ(end.y, 28);
    for (const auto& call : draw.calls) {
        if (call.kind == "text") {
            EXPECT_EQ(call.attribute, 2) << call.text;
        }
    }
}

TEST(MonitorTest, GridIsPairsOfLinesOnEveryCellBoundary) {
    TclRecordDraw draw(640, 480, 80, 30);
    TCL_GRID_TEST_MENU page;
    page.Draw({0, 0});
    std::set<int32_t> xs, ys;
    for (const auto& call : draw.calls) {
        if (call.kind != "line") continue;
        EXPECT_EQ(call.color, 0xFFFFFFFFu);
        if (call.pos.x == call.end.x) {
            xs.insert(call.pos.x);
            EXPECT_EQ(call.end.y, 480);
        } else {
            ys.insert(call.pos.y);
            EXPECT_EQ(call.end.x, 640);
        }
    }
    std::set<int32_t> expectedX, expectedY;
    for (int i = 0; i < 8; ++i) {
        // Cell i spans i * 80 to i * 80 + 79, so neighbouring cells put two lines side by side, as
        // at 79 and 80.
        expectedX.insert({i * 80, i * 80 + 79});
        expectedY.insert({i * 60, i * 60 + 59});
    }
    EXPECT_EQ(xs, expectedX);
    EXPECT_EQ(ys, expectedY);
}

TEST(MonitorTest, TestLeadsFromTheGradationToTheGridAndBack) {
    TclRecordDraw draw;
    TCL_MENU opener;
    TCL_MONITOR_TEST_MENU monitor;
    TCL_TEST test;
    test.Push(&opener);
    test.Tick(0);
    test.Push(&monitor);
    test.Tick(0);
    // One tick after the push, the monitor page has already put its first child on top of itself.
    EXPECT_EQ(test.GetTop(), &monitor.GetGradation());
    EXPECT_EQ(monitor.GetGradation().GetCursor(), -1);
    test.Tick(0x20);
    test.Tick(0);
    test.Tick(0);
    EXPECT_EQ(test.GetTop(), &monitor.GetGrid());
    test.Tick(0x20);  // the grid leaves
    test.Tick(0);     // the chain asks to leave
    test.Tick(0);     // and goes
    EXPECT_EQ(test.GetTop(), &monitor);
    test.Tick(0);
    EXPECT_EQ(test.GetTop(), &opener);
    // Depth 1 shows that the whole chain has unwound, leaving just the opener.
    EXPECT_EQ(test.GetDepth(), 1);
}

}  // namespace
