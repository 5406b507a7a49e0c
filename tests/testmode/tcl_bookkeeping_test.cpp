#include "testmode/tcl_bookkeeping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/am_credit.h"
#include "graphics/xg_debug_print.h"
#include "tests/testmode/test_mode_board.h"

namespace {

void Put32(uint32_t offset, uint32_t value) {
    uint8_t* p = CBackupMgr::GetStats() + offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put64(uint32_t offset, uint64_t value) {
    Put32(offset, static_cast<uint32_t>(value));
    Put32(offset + 4, static_cast<uint32_t>(value >> 32));
}

class BookkeepingTest : public tmtest::TestModeBoard {
protected:
    std::string Row(const std::string& label) {
        const std::string snapshot = draw_->Snapshot();
        const size_t at = snapshot.find(label);
        if (at == std::string::npos) return "";
        const size_t begin = snapshot.rfind('\n', at) + 1;
        return snapshot.substr(begin, snapshot.find('\n', at) - begin);
    }
    // One play of the mode lasting the seconds, through the game's accounting.
    static void Play(int32_t mode, int64_t seconds) {
        CBackupMgr::ResetPlayClock();
        CBackupMgr::BeginPlay(mode);
        tmtest::g_ClockUsec += seconds * 1'000'000;
        CBackupMgr::EndPlay();
        CBackupMgr::ClearPlayFlags();
    }
    // TEST on the current page; the chain shows the next one, which is
    // entered on the tick after.
    void NextPage() {
        Press(kTclInputTest);
        Tick(0);
        Tick(0);
    }
    TCL_BOOKKEEPING_MENU book_;
};

TEST_F(BookkeepingTest, PageOneShowsTheCreditRecordsCounters) {
    Boot();
    // Counted by the credit module; the board copies them into the credit record.
    ASSERT_EQ(amCreditAddCoinCount(0, 12, 5), 0);
    ASSERT_EQ(amCreditAddCoinCount(1, 3, 2), 0);
    ASSERT_EQ(amCreditAddServiceCount(2), 0);
    Tick(0);
    Open(&book_);
    Tick(0);
    ASSERT_EQ(test_->GetTop(), &book_.GetCoinPage());
    EXPECT_EQ(draw_->Snapshot(),
              "                           BOOKKEEPING        PAGE1/4\n"
              "\n"
              "                             COIN1               12\n"
              "                             COIN2                3\n"
              "                             TOTAL COINS         15\n"
              "\n"
              "                             COIN CREDITS         7\n"
              "                             SERVICE CREDITS      2\n"
              "                             TOTAL CREDITS        9\n" +
                  std::string(19, '\n') + "                          PRESS TEST BUTTON TO CONTINUE\n");
    EXPECT_EQ(book_.GetCoinPage().CountSelectable(), 0);
}

TEST_F(BookkeepingTest, PageTwoSplitsTheTimes) {
    struct Case {
        const char* name;
        void (*fill)();
        const char* label;  // the first row holding it
        const char* value;  // the row's end
    } cases[] = {
        {"a new record: no plays", [] {}, "AVERAGE PLAY TIME", "      0M 00S"},
        {"a new record: no shortest", [] {}, "SHORTEST PLAY TIME", "      0M 00S"},
        {"one day, hour, minute and second", [] { Put64(BACKUP_STATS_OPERATING_TIME, 90061000); }, "TOTAL TIME",
         "     1D 01H 01M 01S"},
        {"an average of one hour is 60 minutes",
         [] {
             Put32(BACKUP_STATS_PLAYS, 2);
             Put64(BACKUP_STATS_PLAY_TIME, 7200000);
         },
         "AVERAGE PLAY TIME", "     60M 00S"},
        {"games", [] { Put32(BACKUP_STATS_PLAYS, 12345); }, "NUMBER OF GAMES", "12345"},
        {"continues", [] { Put32(BACKUP_STATS_CONTINUES, 77); }, "NUMBER OF CONTINUE", "   77"},
        {"longest", [] { Put64(BACKUP_STATS_LONGEST, 754000); }, "LONGEST PLAY TIME", "     12M 34S"},
    };
    for (const Case& c : cases) {
        Restart();
        Boot();
        c.fill();
        Open(&book_);
        Tick(0);
        NextPage();
        ASSERT_EQ(test_->GetTop(), &book_.GetPlayPage()) << c.name;
        const std::string row = Row(c.label);
        ASSERT_GE(row.size(), std::string(c.value).size()) << c.name;
        EXPECT_EQ(row.substr(row.size() - std::string(c.value).size()), c.value) << c.name << ": " << row;
        // Value lines start five columns in.
        EXPECT_EQ(row.find_first_not_of(' '), 5u) << c.name;
    }
}

TEST_F(BookkeepingTest, PlayTimesFallInTheirHistogramBins) {
    Boot();
    Play(BACKUP_PLAY_VERSUS, 599);
    Play(BACKUP_PLAY_VERSUS, 600);
    Play(BACKUP_PLAY_VERSUS, 3600);
    Play(BACKUP_PLAY_STORY, 30);
    Play(BACKUP_PLAY_STORY, 29);
    Open(&book_);
    Tick(0);
    NextPage();
    NextPage();
    ASSERT_EQ(test_->GetTop(), &book_.GetVersusPage());
    EXPECT_NE(draw_->Snapshot().find("GAME HISTOGRAM(VERSUS MODE)"), std::string::npos);
    // Rows of 30 characters centred on 80 columns.
    const std::string kCentre(25, ' ');
    EXPECT_EQ(Row("9M 30S"), kCentre + "   9M 30S -    9M 59S        1");
    EXPECT_EQ(Row("OVER"), kCentre + "    OVER      10M 00S        2");
    EXPECT_EQ(Row("0M 30S"), kCentre + "   0M 30S -    0M 59S        0");

    NextPage();
    ASSERT_EQ(test_->GetTop(), &book_.GetStoryPage());
    EXPECT_EQ(Row("   0M 00S"), kCentre + "   0M 00S -    0M 29S        1");
    EXPECT_EQ(Row("0M 30S"), kCentre + "   0M 30S -    0M 59S        1");
    EXPECT_EQ(Row("OVER"), kCentre + "    OVER      10M 00S        0");
    EXPECT_NE(Row("PRESS TEST BUTTON TO EXIT"), "");

    // TEST on page 4 returns to the opener.
    NextPage();
    EXPECT_EQ(test_->GetTop(), &opener_);
    EXPECT_EQ(test_->GetDepth(), 1);
}

// On the 5:3 screen the 21 bins stand on a grid of 0.8 cells (12 x 25 of
// 16 x 32), column 35 and rows 6 to 26, each through the renderer's string
// drawing at its pixel place, with the debug print's cells set back after.
TEST_F(BookkeepingTest, TheHistogramUsesSmallerCellsOnTheWideScreen) {
    Boot(1280, 768);
    ASSERT_EQ(CBackupMgr::GetScreenType(), 2);
    Open(&book_);
    Tick(0);
    NextPage();
    NextPage();
    ASSERT_EQ(test_->GetTop(), &book_.GetVersusPage());
    EXPECT_NE(draw_->Snapshot().find("GAME HISTOGRAM(VERSUS MODE)"), std::string::npos);
    std::vector<TclRecordDraw::Call> bins;
    for (const TclRecordDraw::Call& call : draw_->calls)
        if (call.kind == "string") bins.push_back(call);
    ASSERT_EQ(bins.size(), 21u);
    for (int32_t bin = 0; bin < 21; ++bin) {
        char row[64];
        TCL_BOOKKEEPING_HISTOGRAM_MENU::FormatBin(row, sizeof row, bin, 0);
        EXPECT_EQ(bins[bin].text, row);
        EXPECT_EQ(bins[bin].pos.x, 35 * 12);
        EXPECT_EQ(bins[bin].pos.y, (6 + bin) * 25);
        EXPECT_EQ(bins[bin].color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(xgDebugPrintGetWidth(), 16);
    EXPECT_EQ(xgDebugPrintGetHeight(), 32);
    EXPECT_NE(Row("PRESS TEST BUTTON TO CONTINUE"), "");
    EXPECT_EQ(draw_->calls.back().pos.y, 22);
}

// Page 2's title, blank row and nineteen lines with their blank row would
// end on the guide's row of a 5:3 screen: there the page starts a row
// higher and the times follow the counts directly, so the shortest play
// time's STORY MODE stands on row 21 and the guide alone on row 22. The
// 4:3 screen's 30 rows keep the page as it is.
TEST_F(BookkeepingTest, PageTwoLeavesTheGuideRowFreeOnEveryScreen) {
    struct Case {
        int32_t width, height;
        int32_t title, total, story, guide;
    } cases[] = {{1280, 768, 1, 9, 21, 22}, {640, 480, 2, 11, 23, 28}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        if (!first) Restart();
        first = false;
        Boot(c.width, c.height);
        Open(&book_);
        Tick(0);
        NextPage();
        ASSERT_EQ(test_->GetTop(), &book_.GetPlayPage());
        // From row 2, as both hosts draw.
        draw_->Clear();
        test_->Draw({0, 2});
        std::vector<std::string> rows;
        std::string snapshot = draw_->Snapshot();
        for (size_t at = 0; at <= snapshot.size();) {
            const size_t end = snapshot.find('\n', at);
            rows.push_back(snapshot.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        ASSERT_GT(rows.size(), static_cast<size_t>(c.guide));
        EXPECT_NE(rows[c.title].find("PAGE2/4"), std::string::npos) << snapshot;
        EXPECT_NE(rows[c.total].find("TOTAL TIME"), std::string::npos) << snapshot;
        EXPECT_NE(rows[c.story].find("STORY MODE"), std::string::npos) << snapshot;
        EXPECT_NE(rows[c.story - 2].find("SHORTEST PLAY TIME"), std::string::npos) << snapshot;
        EXPECT_EQ(Row("PRESS TEST BUTTON TO CONTINUE"), rows[c.guide]);
        EXPECT_EQ(rows[c.guide].find("MODE"), std::string::npos) << snapshot;
    }
}

TEST(BookkeepingBins, RowTexts) {
    struct Case {
        int32_t bin;
        uint32_t count;
        const char* text;
    } cases[] = {
        {0, 0, "   0M 00S -    0M 29S        0"},         {1, 5, "   0M 30S -    0M 59S        5"},
        {18, 12345678, "   9M 00S -    9M 29S 12345678"}, {19, 1, "   9M 30S -    9M 59S        1"},
        {20, 3, "    OVER      10M 00S        3"},
    };
    for (const Case& c : cases) {
        char text[64];
        TCL_BOOKKEEPING_HISTOGRAM_MENU::FormatBin(text, sizeof text, c.bin, c.count);
        EXPECT_STREQ(text, c.text) << c.bin;
    }
}

}  // namespace
