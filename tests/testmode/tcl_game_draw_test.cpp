/*
 * Tests the renderer that draws test mode text through the debug print module. The screen size
 * comes from the backup manager, so it is set before the renderer is made. The tests check the
 * cell size, then follow one string through tab expansion, alignment and colour to the stored
 * vertices.
 */
#include "testmode/tcl_game_draw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/machine/backup_mgr.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xgld_debug_text.h"

namespace {

class TclGameDrawTest : public testing::Test {
protected:
    void SetUp() override {
        xgDebugPrintClear();
        xgDebugPrintInit(text_, format_, sizeof text_, sizeof format_, 64);
    }
    // Ends the print module while its buffers still exist, and puts the shared screen size back to
    // 0 x 0.
    void TearDown() override {
        xgDebugPrintTerm();
        CBackupMgr::Create(0, 0);
    }
    alignas(8) char text_[64 * 96];
    char format_[256];
};

// At 1360 x 768 a cell is 1360 / 80 = 17 by 32; rotation swaps the two and leaves 24 columns as
// seen.
TEST_F(TclGameDrawTest, CellsFollowTheScreenAndRotation) {
    struct Case {
        int32_t width, height, rotated;
        int32_t charWidth, charHeight, columnsAsSeen;
    } cases[] = {
        {1360, 768, 0, 17, 32, 80},
        {1360, 768, 1, 32, 17, 24},
        {640, 480, 0, 8, 16, 80},
        {1280, 768, 0, 16, 32, 80},
    };
    for (const Case& c : cases) {
        CBackupMgr::Create(c.width, c.height);
        TCL_GAME_DRAW draw;
        draw.Begin(c.rotated);
        EXPECT_EQ(draw.GetCharWidth(), c.charWidth) << c.width << " " << c.rotated;
        EXPECT_EQ(draw.GetCharHeight(), c.charHeight) << c.width << " " << c.rotated;
        EXPECT_EQ(draw.GetColumnsAsSeen(), c.columnsAsSeen);
        // The print module's own width ignores rotation: 17 in both 1360 cases.
        EXPECT_EQ(xgDebugPrintGetWidth(), c.width / 80);
        EXPECT_EQ(draw.GetTextWidth("ABC"), 0);
    }
}

TEST_F(TclGameDrawTest, TextGoesToTheDebugPrintAlignedExpandedAndInItsColour) {
    CBackupMgr::Create(640, 480);
    TCL_GAME_DRAW draw;
    draw.SetTabMode(1);
    draw.DrawText({0, 3}, "\tOFF\tLINE", 0x808080FFu, 3, 0);
    EXPECT_STREQ(format_, "   LINE");
    // Guards the reads through first below.
    ASSERT_EQ(xggldDebugTextCount() > 0, true);
    const XggldDebugVertex* first = xggldDebugTextStore();
    // Centred: column 40 - 7/2 = 37 on row 3, in cells of 8 x 16 pixels; the
    // three blanks come first.
    EXPECT_EQ(xgDebugPrintGetColor(), 0xFF808080u);
    EXPECT_EQ(first[0].rgba[0], 0x80);
    EXPECT_EQ(first[0].rgba[2], 0x80);
    EXPECT_EQ(first[0].rgba[3], 0xFF);
    float minX = 1e9f, minY = 1e9f;
    // Taking the minimum over the first four vertices finds the top left corner whatever their
    // order.
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, first[i].x);
        minY = std::min(minY, first[i].y);
    }
    EXPECT_FLOAT_EQ(minX, 37 * 8);
    EXPECT_FLOAT_EQ(minY, 3 * 16);
}

}  // namespace
