/*
 * Drives the gun calibration pages frame by frame on a software board, and checks what they draw,
 * hold and store. A test boots the board, puts a calibration in the live settings if it needs one,
 * and only then opens a page, because the page takes its old values from there. Input goes in as
 * button bits through Tick or Press and as gun state through the fields of gun_. Results come back
 * from the page's old and new values, from the recorded draw calls, and from the stored settings
 * bytes, which are read after CBackupMgr::Save.
 */
#include "testmode/tcl_gun_adjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/print_capture.h"
#include "tests/testmode/test_mode_board.h"

namespace {

using Values = std::vector<uint16_t>;

// Flattens a calibration in the order of the gunAdjust words, so index 0 is top and index 5 is
// bottom. Every Values list here relies on that order.
Values AsValues(const GunCalibration& c) { return {c.top, c.left, c.centerX, c.centerY, c.right, c.bottom}; }

class GunPagesTest : public tmtest::TestModeBoard {
protected:
    // Changes only the live settings, not the stored record. The list needs six entries, as the
    // index is not checked.
    void StoreCalibration(const Values& values) {
        for (int i = 0; i < 6; ++i) CBackupMgr::GetSettings()->gunAdjust[i] = values[i];
    }
    Values StoredCalibration() {
        const std::vector<uint8_t> stored = StoredSettings();
        Values values;
        // The six words are stored low byte first from byte 22 on: word 1 is in bytes 24 and 25,
        // so 0x23 followed by 0x01 reads as 0x0123.
        for (int i = 0; i < 6; ++i)
            values.push_back(static_cast<uint16_t>(stored[22 + 2 * i] | stored[23 + 2 * i] << 8));
        return values;
    }
    // One frame with the trigger down and one with it up, so that the next pull counts as a new
    // press. The position and the screen flag keep their values afterwards.
    void Pull(uint16_t x, uint16_t y, bool offScreen = false) {
        gun_.gunX = x;
        gun_.gunY = y;
        // In spite of its name, screenIn is true when the gun points off the screen.
        gun_.screenIn = offScreen;
        gun_.trigger = true;
        Tick(0);
        gun_.trigger = false;
        Tick(0);
    }
    // The texts drawn by pixel, in order.
    std::vector<std::string> Strings() {
        std::vector<std::string> strings;
        for (const auto& call : draw_->calls) {
            if (call.kind == "string") strings.push_back(call.text);
        }
        return strings;
    }
    // Compares the whole text, so a guide with different padding is not found. The -1 for a
    // missing text matches no expected row and makes the check fail.
    int32_t GuideRow(const std::string& text) {
        for (const auto& call : draw_->calls) {
            if (call.kind == "text" && call.text == text) return call.pos.y;
        }
        return -1;
    }
    TCL_GUNSETTING_MENU setting_;
    // A reference into setting_, which must stay declared above it because members are initialised
    // in order of declaration.
    TCL_GUNADJUST_MENU& adjust_ = setting_.GetAdjustPage();
};

// No two values are equal, so a mark that lands in the wrong word shows up.
const Values kStored = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};

TEST_F(GunPagesTest, TheTriggerTakesTheMarkOfTheCursorLine) {
    // The gun reports X 0xA0A0 and Y 0xB0B0 in each case, so the expected list shows which axis a
    // line takes. The centre line fills two words with one pull.
    struct Case {
        const char* name;
        int32_t line;
        bool offScreen, test;  // test: TEST instead of the trigger
        Values expected;
    } cases[] = {
        {"top takes raw Y", TCL_GUNADJUST_MENU::kTop, false, false, {0xB0B0, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666}},
        {"left takes raw X", TCL_GUNADJUST_MENU::kLeft, false, false, {0x1111, 0xA0A0, 0x3333, 0x4444, 0x5555, 0x6666}},
        {"centre takes both",
         TCL_GUNADJUST_MENU::kCenterX,
         false,
         false,
         {0x1111, 0x2222, 0xA0A0, 0xB0B0, 0x5555, 0x6666}},
        {"right takes raw X",
         TCL_GUNADJUST_MENU::kRight,
         false,
         false,
         {0x1111, 0x2222, 0x3333, 0x4444, 0xA0A0, 0x6666}},
        {"bottom takes raw Y",
         TCL_GUNADJUST_MENU::kBottom,
         false,
         false,
         {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0xB0B0}},
        {"off the screen nothing", TCL_GUNADJUST_MENU::kTop, true, false, kStored},
        {"TEST on top nothing", TCL_GUNADJUST_MENU::kTop, false, true, kStored},
        {"TEST on default",
         TCL_GUNADJUST_MENU::kDefault,
         false,
         true,
         {0x1000, 0x1000, 0x8000, 0x8000, 0xF000, 0xF000}},
        {"trigger on default",
         TCL_GUNADJUST_MENU::kDefault,
         false,
         false,
         {0x1000, 0x1000, 0x8000, 0x8000, 0xF000, 0xF000}},
        {"trigger on check nothing", TCL_GUNADJUST_MENU::kCheck, false, false, kStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Boot();
        StoreCalibration(kStored);
        // All cases share one page object. Opening it has to load old and new from the settings
        // again, or the 0xB0B0 taken for top in the first case would still be there in the second.
        Open(&adjust_);
        ASSERT_TRUE(MoveTo(c.line));
        if (c.test) {
            // The gun is aimed but its trigger stays up, so a changed mark could only come from
            // TEST.
            gun_.gunX = 0xA0A0;
            gun_.gunY = 0xB0B0;
            Press(kTclInputTest);
        } else {
            Pull(0xA0A0, 0xB0B0, c.offScreen);
        }
        EXPECT_EQ(AsValues(adjust_.GetNew()), c.expected);
        EXPECT_EQ(AsValues(adjust_.GetOld()), kStored);
        // Neither taking a mark nor setting the default leaves the page.
        EXPECT_EQ(test_->GetTop(), &adjust_);
    }
}

TEST_F(GunPagesTest, ValuesShowAsHighBytesUnderOldAndNew) {
    Boot();
    StoreCalibration(kStored);
    Open(&adjust_);
    ASSERT_TRUE(MoveTo(TCL_GUNADJUST_MENU::kDefault));
    Press(kTclInputTest);
    // Two strings per word, old then new: 0x1111 shows as "11" and the default 0x1000 beside it as
    // "10".
    EXPECT_EQ(Strings(),
              (std::vector<std::string>{"11", "10", "22", "10", "33", "80", "44", "80", "55", "f0", "66", "f0"}));
    // Top's values on its row, at columns 12 and 16 of 8 x 16 cells; the
    // page starts on row 4, below the top mark's cross.
    const int32_t topRow = 7;
    std::vector<std::pair<int32_t, int32_t>> corners;
    for (const auto& call : draw_->calls) {
        if (call.kind == "string") corners.push_back({call.pos.x, call.pos.y});
    }
    EXPECT_EQ(corners[0], std::make_pair(12 * 8, topRow * 16));
    EXPECT_EQ(corners[1], std::make_pair(16 * 8, topRow * 16));
    // Index 6 is the old value of word 3, centerY, as each word draws two strings. Its row is 7 +
    // 3 = 10, which is pixel row 160.
    EXPECT_EQ(corners[6], std::make_pair(12 * 8, (topRow + 3) * 16));  // the Y row
    EXPECT_NE(draw_->Snapshot().find("            OLD NEW"), std::string::npos);
    EXPECT_NE(draw_->Snapshot().find("->DEFAULT"), std::string::npos);

    // Five crosses of two lines.
    int lines = 0;
    for (const auto& call : draw_->calls) lines += call.kind == "line" ? 1 : 0;
    EXPECT_EQ(lines, 10);

    // The new values are the defaults at this point. CANCEL has to put the old ones back.
    ASSERT_TRUE(MoveTo(TCL_GUNADJUST_MENU::kCancel));
    Press(kTclInputTest);
    EXPECT_EQ(AsValues(adjust_.GetNew()), kStored);
}

TEST_F(GunPagesTest, ExitSavesTheNewCalibrationEvenOffTheScreen) {
    Boot();
    StoreCalibration(kStored);
    Open(&adjust_);
    ASSERT_TRUE(MoveTo(TCL_GUNADJUST_MENU::kLeft));
    Pull(0x0123, 0x4567);
    ASSERT_TRUE(MoveTo(TCL_GUNADJUST_MENU::kExit));
    // Off the screen a pull takes no mark, but on EXIT it still confirms. The 0x9999 position must
    // not turn up in the stored values.
    Pull(0x9999, 0x9999, true);
    Tick(0);
    EXPECT_EQ(test_->GetTop(), &opener_);
    // Leaving the page updates the live settings; the stored bytes are compared after this call.
    CBackupMgr::Save();
    EXPECT_EQ(StoredCalibration(), (Values{0x1111, 0x0123, 0x3333, 0x4444, 0x5555, 0x6666}));
    EXPECT_EQ(StoredSettings(), SettingsImage());
}

TEST_F(GunPagesTest, StartMovesTheCursorOncePerPress) {
    Boot();
    Open(&adjust_);
    ASSERT_EQ(adjust_.GetCursor(), TCL_GUNADJUST_MENU::kExit);
    gun_.start = true;
    // START is held for ten frames and moves the cursor one step, from EXIT round to top. It has
    // to be released for a frame before it counts again.
    for (int i = 0; i < 10; ++i) Tick(0);
    EXPECT_EQ(adjust_.GetCursor(), TCL_GUNADJUST_MENU::kTop);
    gun_.start = false;
    Tick(0);
    gun_.start = true;
    Tick(0);
    EXPECT_EQ(adjust_.GetCursor(), TCL_GUNADJUST_MENU::kLeft);
}

TEST_F(GunPagesTest, TheDefaultPageWritesItsCalibrationAfterTest) {
    struct Case {
        const char* name;
        // Buttons for single frames, fed as they stand. The SERVICE case presses TEST three frames
        // later, to show that a cancelled page no longer writes.
        std::vector<uint32_t> frames;
        bool written;
    } cases[] = {
        {"TEST", {kTclInputTest, 0, 0, 0}, true},
        {"SERVICE cancels", {kTclInputService, 0, 0, kTclInputTest, 0}, false},
        {"both at once leave without writing", {kTclInputService | kTclInputTest, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Boot();
        // Made anew for each case, so the count below covers that case alone.
        testkit::PrintCapture capture;
        StoreCalibration(kStored);
        Open(&setting_.GetDefaultPage());
        EXPECT_NE(draw_->Snapshot().find("GUN DEFAULT ADJUSTMENT"), std::string::npos);
        for (uint32_t buttons : c.frames) Tick(buttons);
        Tick(0);
        EXPECT_EQ(test_->GetTop(), &opener_);
        CBackupMgr::Save();
        // These defaults differ from those of the DEFAULT line on the adjustment page: the edges
        // are 0x0C00 and 0xF400 here, 0x1000 and 0xF000 there. The centre is 0x8000 in both.
        const Values expected = c.written ? Values{0x0C00, 0x0C00, 0x8000, 0x8000, 0xF400, 0xF400} : kStored;
        EXPECT_EQ(AsValues(GunReadStoredCalibration()), expected);
        if (c.written) {
            EXPECT_EQ(StoredCalibration(), expected);
            EXPECT_EQ(capture.CountLines("KOKO DE KAKIKOMI"), 1);
        }
    }
}

TEST_F(GunPagesTest, TheDefaultPageShowsCompletedOnceConfirmed) {
    Boot();
    Open(&setting_.GetDefaultPage());
    EXPECT_EQ(GuideRow("TEST    : TO SET DEFAULT"), 27);
    EXPECT_EQ(GuideRow("SERVICE : TO CANCEL"), 28);
    // A single Tick, so the frame examined is the one in which TEST goes down.
    Tick(kTclInputTest);
    // Centred on 80 columns, half way down 30 rows.
    ASSERT_EQ(draw_->Texts().back(), "COMPLETED");
    // "COMPLETED" has 9 letters: (80 - 9) / 2 gives 35, rounded down.
    EXPECT_EQ(draw_->calls.back().pos.x, 35);
    EXPECT_EQ(draw_->calls.back().pos.y, 15);
}

TEST_F(GunPagesTest, GuidesStandOnRow22OnTheWideScreenElse28) {
    for (int32_t wide = 0; wide < 2; ++wide) {
        Restart();
        Boot(wide ? 1280 : 640, wide ? 768 : 480);
        // With cells 32 pixels high the wide screen has 768 / 32 = 24 rows, so row 28 would lie
        // below its edge. The other screen has 480 / 16 = 30.
        const int32_t row = wide ? 22 : 28;
        Open(&setting_);
        EXPECT_EQ(GuideRow("SELECT WITH SERVICE AND PRESS TEST"), row);
        Open(&setting_.GetMarkPage());
        EXPECT_EQ(GuideRow("PRESS TEST TO EXIT"), row);
        // Takes the subpage off again, so that the next one opens above the setting page.
        test_->Pop();
        Open(&setting_.GetDefaultPage());
        EXPECT_EQ(GuideRow("SERVICE : TO CANCEL"), row);
        test_->Pop();
        Open(&adjust_);
        // On the 640x480 screen a row higher, clear of the bottom mark's cross.
        EXPECT_EQ(GuideRow("AND PULL TRIGGER / PRESS TEST BUTTON"), wide ? row - 2 : row - 3);
        test_->Pop();
    }
}

// The five crosses cross no text of the adjustment page, drawn from row 2
// as the hosts draw it: on the 640x480 screen (rows of 16 pixels) the
// title moves below the top mark, on the 1280x768 one it stays on row 2.
TEST_F(GunPagesTest, TheMarksCrossNoTextOfTheAdjustmentPage) {
    struct Case {
        int32_t width, height, cellWidth, cellHeight, titleRow;
    } cases[] = {{640, 480, 8, 16, 4}, {1280, 768, 16, 32, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Restart();
        Boot(c.width, c.height);
        Open(&adjust_);
        // Opening the page has already drawn it. Without this the lines would be counted more than
        // once.
        draw_->Clear();
        test_->Draw({11, 2});
        std::vector<TclRecordDraw::Call> texts, lines;
        for (const auto& call : draw_->calls) {
            // Blank texts are left out because they cover no pixels, and the search for their
            // first letter below would find none.
            if (call.kind == "text" && call.text.find_first_not_of(' ') != std::string::npos) texts.push_back(call);
            if (call.kind == "line") lines.push_back(call);
        }
        // Without lines the overlap check would pass without testing anything; titled guards the
        // texts in the same way.
        ASSERT_EQ(lines.size(), 10u);
        bool titled = false;
        for (const auto& text : texts) {
            if (text.text.find("GUN ADJUSTMENT") != std::string::npos) {
                titled = true;
                EXPECT_EQ(text.pos.y, c.titleRow);
            }
            // The cells the letters cover.
            const int32_t x0 = (text.pos.x + static_cast<int32_t>(text.text.find_first_not_of(' '))) * c.cellWidth;
            // One past the last letter's cell. "  AB" at column 10 with 8-pixel cells covers x 96
            // up to, but not including, 112.
            const int32_t x1 = (text.pos.x + static_cast<int32_t>(text.text.find_last_not_of(' ')) + 1) * c.cellWidth;
            const int32_t y0 = text.pos.y * c.cellHeight, y1 = y0 + c.cellHeight;
            for (const auto& line : lines) {
                // A line's ends may come in either order, so they are sorted first.
                const int32_t lx0 = std::min(line.pos.x, line.end.x), lx1 = std::max(line.pos.x, line.end.x);
                const int32_t ly0 = std::min(line.pos.y, line.end.y), ly1 = std::max(line.pos.y, line.end.y);
                // Line ends are inclusive and cell edges are not: with x1 at 112, a vertical line
                // at x 111 touches the text and one at 112 does not.
                EXPECT_FALSE(lx0 < x1 && lx1 >= x0 && ly0 < y1 && ly1 >= y0)
                    << "\"" << text.text << "\" on row " << text.pos.y << " and the line " << line.pos.x << ","
                    << line.pos.y << " to " << line.end.x << "," << line.end.y;
            }
        }
        EXPECT_TRUE(titled);
    }
}

TEST_F(GunPagesTest, TheSettingPageLinksTheThreePages) {
    Boot();
    Open(&setting_);
    EXPECT_EQ(draw_->Snapshot(),
              "                             GUN CALIBRATION SETTING\n"
              "\n"
              "  GUN MARK CHECK\n"
              "  PLAYER GUN ADJUSTMENT\n"
              "  PLAYER GUN DEFAULT ADJUSTMENT\n"
              "\n"
              "\n"
              "\n"
              "\n"
              "->EXIT\n" +
                  std::string(18, '\n') + "                       SELECT WITH SERVICE AND PRESS TEST\n");
    // The cursor starts on EXIT, the last line, so one SERVICE wraps to GUN MARK CHECK.
    Press(kTclInputService);
    Press(kTclInputTest);
    Tick(0);
    EXPECT_EQ(test_->GetTop(), &setting_.GetMarkPage());
    // No gun picture without the GL renderer; the gun is off the screen.
    gun_.screenIn = true;
    Tick(0);
    EXPECT_NE(draw_->Snapshot().find("[OUT OF SCREEN]"), std::string::npos);
    Press(kTclInputTest);
    Tick(0);
    EXPECT_EQ(test_->GetTop(), &setting_);
    // The cursor is still on GUN MARK CHECK after the return, so one step reaches PLAYER GUN
    // ADJUSTMENT.
    Press(kTclInputService);
    Press(kTclInputTest);
    Tick(0);
    EXPECT_EQ(test_->GetTop(), &adjust_);
}

TEST_F(GunPagesTest, TheAdjustPageSaysWhenTheGunIsOffTheScreen) {
    Boot();
    Open(&adjust_);
    EXPECT_EQ(draw_->Snapshot().find("[OUT OF SCREEN]"), std::string::npos);
    gun_.screenIn = true;
    Tick(0);
    const std::string snapshot = draw_->Snapshot();
    // Five rows below BOTTOM (row 12: the page starts on row 4, below the
    // top mark), four columns in.
    EXPECT_NE(snapshot.find("\n    [OUT OF SCREEN]"), std::string::npos);
    // The line feeds before the text give its row, counted from 0: 12 + 5 = 17.
    size_t row = 0;
    for (size_t i = 0; i < snapshot.find("[OUT OF SCREEN]"); ++i) row += snapshot[i] == '\n';
    EXPECT_EQ(row, 17u);
}

}  // namespace
