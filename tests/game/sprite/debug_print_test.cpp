// The debug text printer over a generated bank 96: which characters draw,
// where the pen goes in both layouts, the returned line and the cut at 254
// characters (no drawing: the gl test reads the glyphs back).
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/machine/backup_mgr.h"
#include "game/sprite/debug_print.h"
#include "game/sprite/scne_obj.h"
#include "tests/game/bank/bank_fixture.h"
#include "tools/sample_link_banks.h"

namespace {

// One row per screen layout: the size given to the backup manager, which variant of the sample
// bank is written, and the pen advance and line height the printer must then report.
struct Layout {
    int32_t width, height;
    bool vga;
    int32_t advance, line;
};
const Layout kLayouts[] = {{1280, 768, false, 20, 25}, {640, 480, true, 10, 16}};

class DebugPrintTest : public BankTest {
protected:
    // The printer goes first and the bank fixture last, the reverse of Start. The tests that loop
    // over the layouts make the same destroy calls at the end of a pass, so these calls also run
    // when nothing is left to destroy.
    void TearDown() override {
        DebugPrintDestroy();
        CBackupMgr::Destroy();
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }
    // The layout's backup manager, bank 96 under its file name, the printer.
    void Start(const Layout& layout, bool withBank = true) {
        KoTimerInit(1);
        AppCreateFrameTimer();
        CBackupMgr::Create(layout.width, layout.height);
        if (withBank) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank96(&bank, false, layout.vga));
            WriteBank(CDataBank::GetFileName(96), bank);
            CDataBank::Request("test", 96);
            RunFrames();
            ASSERT_TRUE(CDataBank::IsReady(96));
        }
        // Created last, because a printer made while bank 96 is not ready reports that and has no
        // glyphs to draw.
        DebugPrintCreate();
    }
};

TEST_F(DebugPrintTest, LettersDashAndDigitsDrawWhileSpacesOnlyMoveThePen) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.vga ? "4:3" : "wide");
        Start(layout);
        EXPECT_EQ(DebugPrintGetAdvance(), layout.advance);
        EXPECT_EQ(DebugPrintGetLineHeight(), layout.line);
        const char* text = "NETWORK CHECK    -   OK";
        // The result is y plus one line height: 50 + 25 = 75 in the wide layout, 50 + 16 = 66 in
        // the 4:3 one.
        EXPECT_EQ(DebugPrint(100, 50, "%s", text), 50 + layout.line);
        std::string expected;
        int32_t drawn = 0;
        // i counts characters and drawn counts glyphs, so a space shows up as a gap between
        // columns. The C of CHECK is character 8 but glyph 7, and its x is 100 + 8 * 20 = 260 in
        // the wide layout.
        for (int32_t i = 0; text[i]; ++i) {
            if (text[i] == ' ') continue;
            ASSERT_LT(drawn, DebugPrintDrawnCount());
            const DebugPrintGlyph& g = DebugPrintDrawn()[drawn++];
            // A glyph holds an index into the character set, not the character itself.
            EXPECT_EQ(kDebugPrintCharSet[g.index], text[i]) << i;
            EXPECT_EQ(g.x, 100 + i * layout.advance) << i;
            EXPECT_EQ(g.y, 50);
        }
        EXPECT_EQ(DebugPrintDrawnCount(), drawn);
        // Both layouts use bank number 96, so the bank is released here before the next Start
        // writes and requests its own variant.
        DebugPrintDestroy();
        CBackupMgr::Destroy();
        AppDestroyFrameTimer();
        CDataBank::ReleaseAll();
    }
}

TEST_F(DebugPrintTest, EmptyTextLowerCaseAndSymbols) {
    Start(kLayouts[0]);
    struct Case {
        const char* text;
        const char* drawn;      // characters drawn, in order
        const int32_t pens[4];  // their pen columns
    };
    // In "aB c-9!" the B, dash and 9 are characters 1, 4 and 5, so with a start of 10 and an
    // advance of 20 they land at x 30, 90 and 110. Columns past the drawn characters are filled
    // with 0 and not read.
    const Case cases[] = {
        {"", "", {}},
        {"abc", "", {}},
        {"aB c-9!", "B-9", {1, 4, 5}},
        {"%d", "7", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The "%d" row is used as the format itself, with 7 as its argument. The other rows go
        // through "%s", so that their characters are taken as plain text.
        const int32_t y =
            std::strcmp(c.text, "%d") == 0 ? DebugPrint(10, 30, c.text, 7) : DebugPrint(10, 30, "%s", c.text);
        // One line height is added even when the text is empty or draws nothing.
        EXPECT_EQ(y, 55);
        // The drawn list covers the latest call alone; glyphs left over from the row before would
        // make this count too high.
        ASSERT_EQ(DebugPrintDrawnCount(), static_cast<int32_t>(std::strlen(c.drawn)));
        for (int32_t i = 0; c.drawn[i]; ++i) {
            EXPECT_EQ(kDebugPrintCharSet[DebugPrintDrawn()[i].index], c.drawn[i]);
            EXPECT_EQ(DebugPrintDrawn()[i].x, 10 + 20 * c.pens[i]);
        }
    }
    // One character: the pen moves by the advance, drawn or not.
    int32_t x = 5;
    EXPECT_EQ(DebugPutChar(x, 0, 'Z'), 25);
    EXPECT_EQ(x, 25);
    ASSERT_EQ(DebugPrintDrawnCount(), 1);
    EXPECT_EQ(DebugPrintDrawn()[0].index, 35);
    // A character without a glyph still moves the pen, from 25 to 45, and empties the drawn list.
    EXPECT_EQ(DebugPutChar(x, 0, 'z'), 45);
    EXPECT_EQ(DebugPrintDrawnCount(), 0);
}

TEST_F(DebugPrintTest, LongTextIsCutAt254AndLinesAreKept) {
    Start(kLayouts[0]);
    DebugPrintClearLines();
    const std::string longText(400, 'A');
    DebugPrint(0, 0, "%s", longText.c_str());
    EXPECT_EQ(DebugPrintDrawnCount(), 254);
    // The last of the 254 glyphs sits at x 5060, far beyond the 1280 wide screen: the cut is by
    // character count, not by screen width.
    EXPECT_EQ(DebugPrintDrawn()[253].x, 253 * 20);
    ASSERT_EQ(DebugPrintLineCount(), 1);
    EXPECT_EQ(std::strlen(DebugPrintGetLine(0)->text), 254u);
    for (int i = 0; i < 100; ++i) DebugPrint(0, i, "L%d", i);
    EXPECT_EQ(DebugPrintLineCount(), DEBUG_PRINT_KEPT_LINES);
    EXPECT_STREQ(DebugPrintGetLine(1)->text, "L0");
    EXPECT_EQ(DebugPrintGetLine(DEBUG_PRINT_KEPT_LINES), nullptr);
}

TEST_F(DebugPrintTest, WithoutPrinterOrFontNothingIsDrawn) {
    KoTimerInit(1);
    AppCreateFrameTimer();
    CBackupMgr::Create(1280, 768);
    // No printer: y comes back unchanged.
    EXPECT_EQ(DebugPrint(0, 40, "ABC"), 40);
    int32_t x = 0;
    // Unlike DebugPrint, the single character call moves the pen without a printer, by the advance
    // of the 1280 x 768 layout.
    EXPECT_EQ(DebugPutChar(x, 0, 'A'), 20);
    // A printer whose bank is not loaded says so once and draws nothing.
    TakePrinted();
    DebugPrintCreate();
    EXPECT_NE(TakePrinted().find("bank 96"), std::string::npos);
    EXPECT_TRUE(DebugPrintExists());
    // Once the printer exists the line height is added, 40 + 25 = 65, although no glyph can be
    // drawn.
    EXPECT_EQ(DebugPrint(0, 40, "ABC"), 65);
    DebugPrintCreate();  // exists: nothing
    DebugPrintDestroy();
    EXPECT_FALSE(DebugPrintExists());
}

// Each glyph animation of the sample bank shows its own character and no
// other, in any order of switching: the quads' top-left corners are the
// starts of the character's pixel runs.
TEST_F(DebugPrintTest, EveryGlyphAnimationShowsItsCharacterOnly) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.vga ? "4:3" : "wide");
        Start(layout);
        CScneRes res;
        // Entry 1 is the image and entry 2 the texture list; the scene with the glyph animations
        // is entry 0.
        ASSERT_TRUE(res.Load(96, 1, 2));
        CScneObj obj;
        obj.SetRes(&res);
        obj.SetAnimation(96, 0);
        const float px = ToolDebugGlyphPixel(layout.vga);
        const int32_t count = static_cast<int32_t>(std::strlen(kDebugPrintCharSet));
        // Goes up through the characters and then down again, so that a glyph is reached both from
        // its lower and its upper neighbour. At step count the last character is set a second
        // time.
        for (int32_t step = 0; step < 2 * count; ++step) {
            const int32_t i = step < count ? step : 2 * count - 1 - step;
            SCOPED_TRACE(kDebugPrintCharSet[i]);
            std::set<std::pair<int, int>> expected;
            const auto pixels = ToolFontPixels(kDebugPrintCharSet[i]);
            // A pixel starts a run when it is the first, lies on another row than the one before,
            // or is not directly to its right. Pixels (1,0), (2,0), (4,0) give the starts (1,0)
            // and (4,0). This needs the pixels in row order, left to right.
            for (size_t k = 0; k < pixels.size(); ++k) {
                const bool start =
                    k == 0 || pixels[k - 1].second != pixels[k].second || pixels[k - 1].first + 1 != pixels[k].first;
                if (start) expected.insert({pixels[k].first, pixels[k].second});
            }
            obj.SetAnimIndex(i);
            obj.SetFrame(120.0f);
            obj.Animate();
            std::set<std::pair<int, int>> shown;
            for (int32_t q = 0; q < obj.GetPlayer()->GetPartCount(); ++q) {
                const ScneQuad* quad = obj.GetPlayer()->GetPartState(q);
                // Hidden quads are expected here, as the scene holds the quads of the other
                // characters too. One left visible by mistake adds a corner and breaks the
                // comparison.
                if (!quad || !quad->visible) continue;
                // Dividing by the pixel size gives font grid positions; rounding takes out the
                // float error.
                shown.insert({static_cast<int>(std::lround(quad->corners[0][0] / px)),
                              static_cast<int>(std::lround(quad->corners[0][1] / px))});
            }
            // Without this, a character with no pixels would match a scene that shows nothing.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(shown, expected);
        }
        // The object lets go of the resource while bank 96 is still loaded.
        obj.SetRes(nullptr);
        DebugPrintDestroy();
        CBackupMgr::Destroy();
        AppDestroyFrameTimer();
        CDataBank::ReleaseAll();
    }
}

}  // namespace
