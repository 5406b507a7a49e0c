/*
 * Checks a text renderer through a recording subclass built for a given pixel size, grid and
 * rotation. The cases pin down where aligned text starts, how tabs hide text, and which renderer
 * is current, then check the point type used for positions.
 */
#include "testmode/tcl_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tcl_record_draw.h"

namespace {

// Aligns 1 and 3 centre on the columns as seen and ignore x: 80 / 2 - 10 / 2 = 35, "ODD" gives 40
// - 1 = 39, and rotated 24 / 2 - 5 = 7. Align 2 ends at x: 30 - 10 = 20.
TEST(TclDraw, AlignTextCentresOrEndsOnTheColumnsAsSeen) {
    struct Case {
        int32_t columns, rows, rotated;
        TCL_POINT pos;
        const char* text;
        int32_t align;
        int32_t expectedX;
    } cases[] = {
        {80, 24, 0, {7, 4}, "0123456789", 3, 35},  {80, 24, 0, {7, 4}, "0123456789", 1, 35},
        {80, 24, 0, {30, 4}, "0123456789", 2, 20}, {80, 24, 0, {7, 4}, "0123456789", 0, 7},
        {80, 24, 0, {7, 4}, "0123456789", 5, 7},   {80, 24, 0, {7, 4}, "ODD", 3, 39},
        {80, 24, 1, {7, 4}, "0123456789", 3, 7},   {53, 24, 0, {0, 0}, "", 3, 26},
    };
    for (const Case& c : cases) {
        TclRecordDraw draw(640, 480, c.columns, c.rows, c.rotated);
        TCL_POINT aligned = draw.AlignText(c.pos, c.text, c.align);
        EXPECT_EQ(aligned.x, c.expectedX) << c.text << " align " << c.align;
        EXPECT_EQ(aligned.y, c.pos.y);
    }
}

// In mode 1 each tab toggles blanking and takes no column, so "A\tB\tC" becomes "A C".
TEST(TclDraw, ExpandTabsDropsTabsAndBlanksTabbedTextInTabMode) {
    struct Case {
        const char* text;
        int32_t mode;
        const char* expected;
    } cases[] = {
        {"\tUNINSTALLED\t", 1, "           "},
        {"\tUNINSTALLED\t", 0, "UNINSTALLED"},
        {"A\tB\tC", 1, "A C"},
        {"A\tBC", 1, "A  "},
        {"NO TABS", 1, "NO TABS"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        TclRecordDraw draw;
        draw.SetTabMode(c.mode);
        char out[256];
        draw.ExpandTabs(out, sizeof(out), c.text);
        EXPECT_STREQ(out, c.expected) << c.mode;
    }
    TclRecordDraw draw;
    // Four bytes hold three characters and the terminator.
    char small[4];
    draw.ExpandTabs(small, sizeof(small), "ABCDEF");
    EXPECT_STREQ(small, "ABC");
}

TEST(TclDraw, TheLastConstructedRendererIsCurrentUntilDestroyed) {
    EXPECT_EQ(TclGetCurrentDraw(), nullptr);
    {
        TclRecordDraw draw;
        EXPECT_EQ(TclGetCurrentDraw(), &draw);
    }
    EXPECT_EQ(TclGetCurrentDraw(), nullptr);
}

// Every step builds on the last, so x runs 3, 4, -1, 1.
TEST(TclPoint, Arithmetic) {
    TCL_POINT p(3, 4);
    p.Add({1, 2});
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 6);
    p.Sub({5, 1});
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, 5);
    p.Offset(2, -5);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 0);
    TCL_POINT q;
    q.Copy(p);
    q.Set(q.x + 1, 9);
    EXPECT_EQ(q.x, 2);
    EXPECT_EQ(q.y, 9);
}

}  // namespace
