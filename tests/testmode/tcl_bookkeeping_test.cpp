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

TEST_F(BookkeepingTest, TheHistogramUsesSmallerDebugPrintCellsOnTheWideScreen) {
    Boot(1280, 768);
    ASSERT_EQ(CBackupMgr::GetScreenType(), 2);
    Open(&book_);
    Tick(0);
    NextPage();
    NextPage();
    ASSERT_EQ(test_->GetTop(), &book_.GetVersusPage());
    // Heading through the renderer, the bins not; the full cells set back.
    EXPECT_NE(draw_->Snapshot().find("GAME HISTOGRAM(VERSUS MODE)"), std::string::npos);
    EXPECT_EQ(draw_->Snapshot().find("OVER"), std::string::npos);
    EXPECT_EQ(xgDebugPrintGetWidth(), 16);
    EXPECT_EQ(xgDebugPrintGetHeight(), 32);
    EXPECT_NE(Row("PRESS TEST BUTTON TO CONTINUE"), "");
    EXPECT_EQ(draw_->calls.back().pos.y, 22);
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
