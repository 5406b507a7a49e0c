/*
 * Turns the machine's stored coin, play and time counters into text pages that can only be read.
 * OnEnter of each page copies its counters once, and Draw works from that copy, so the figures
 * stand still while a page is open. On the first two pages the lines are bound to the rows of
 * values_ when the page is built, so OnEnter changes what they show just by rewriting those
 * buffers. The histogram pages keep raw counts instead and format them row by row while drawing.
 * The menu at the end owns the pages and links them in the order of their page numbers.
 */
#include "testmode/tcl_bookkeeping.h"

#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "board/am_sysdata.h"
#include "game/machine/backup_mgr.h"
#include "graphics/xg_debug_print.h"
#include "testmode/tcl_game_assignments.h"
#include "testmode/test_data_context.h"

namespace {

constexpr char kContinue[] = "PRESS TEST BUTTON TO CONTINUE";

// The leading spaces set the value off from the label. One day, one hour, one minute and one
// second reads "   1D 01H 01M 01S" after them.
void FormatDhms(char* dest, uint32_t total) {
    uint32_t days = 0, hours = 0, minutes = 0, seconds = 0;
    SplitSecondsDHMS(&days, &hours, &minutes, &seconds, total);
    std::snprintf(dest, kTclTextSize, "       %4uD %02uH %02uM %02uS", days, hours, minutes, seconds);
}

// Fifteen spaces fill the room that padding, days and hours take in FormatDhms, so the M and S of
// both formats fall in the same columns: the M is at offset 19 in each.
void FormatMs(char* dest, uint32_t total) {
    uint32_t minutes = 0, seconds = 0;
    SplitSecondsMS(&minutes, &seconds, total);
    std::snprintf(dest, kTclTextSize, "               %4uM %02uS", minutes, seconds);
}

}  // namespace

// ---- page 1: coins and credits

TCL_BOOKKEEPING_COIN_MENU::TCL_BOOKKEEPING_COIN_MENU()
    : title_("BOOKKEEPING        PAGE1/4"),
      coin1_("COIN1", values_[0]),
      coin2_("COIN2", values_[1]),
      totalCoins_("TOTAL COINS", values_[2]),
      blank_(" ", values_[3]),
      coinCredits_("COIN CREDITS", values_[4]),
      serviceCredits_("SERVICE CREDITS", values_[5]),
      totalCredits_("TOTAL CREDITS", values_[6]),
      guide_(kContinue, 1) {
    AddItem(&title_);
    // The order here is the order on the screen, and Draw repeats it. blank_ is a real line whose
    // label is one space, which keeps coins and credits apart.
    for (TCL_STRING_ITEM* line :
         {&coin1_, &coin2_, &totalCoins_, &blank_, &coinCredits_, &serviceCredits_, &totalCredits_}) {
        line->SetAlign(3);
        AddItem(line);
    }
    AddItem(&guide_);
}

void TCL_BOOKKEEPING_COIN_MENU::OnEnter() {
    // Clearing first means that without a context or a credit record the labels stand without
    // numbers, not with those of an earlier visit. Row 3 belongs to blank_ and is left empty on
    // purpose.
    std::memset(values_, 0, sizeof values_);
    TestDataContext* context = TestDataContext::GetCurrent();
    const uint8_t* record = context ? context->GetCreditRecord() : nullptr;
    if (record) {
        AmCreditBookkeeping book;
        // The record is a plain byte pointer, so the counters are copied into a proper struct
        // before they are read as numbers.
        std::memcpy(&book, record + offsetof(AmSysDataCreditRecord, bookkeeping), sizeof book);
        // The padding shrinks as the label grows, so the numbers end in one column: COIN1 is 5 +
        // 11 + 6 = 22 characters and SERVICE CREDITS 15 + 1 + 6 = 22. A changed label needs its
        // padding changed too.
        std::snprintf(values_[0], kTclTextSize, "           %6d", static_cast<int>(book.coin[0]));
        std::snprintf(values_[1], kTclTextSize, "           %6d", static_cast<int>(book.coin[1]));
        std::snprintf(values_[2], kTclTextSize, "     %6d", static_cast<int>(book.totalCoins));
        std::snprintf(values_[4], kTclTextSize, "    %6d", static_cast<int>(book.coinCredits));
        std::snprintf(values_[5], kTclTextSize, " %6d", static_cast<int>(book.serviceCredits));
        std::snprintf(values_[6], kTclTextSize, "   %6d", static_cast<int>(book.totalCredits));
    }
    TCL_MENU::OnEnter();
}

TCL_POINT TCL_BOOKKEEPING_COIN_MENU::Draw(TCL_POINT pos) {
    const int32_t left = pos.x;
    pos = title_.Draw(pos);
    for (TCL_STRING_ITEM* line :
         {&coin1_, &coin2_, &totalCoins_, &blank_, &coinCredits_, &serviceCredits_, &totalCredits_}) {
        pos = line->Draw(pos);
    }
    // The guide has a fixed row of its own, whatever row the last line ended on, and goes back to
    // the page's left column.
    pos.Set(left, TclGuideRow());
    return guide_.Draw(pos);
}

// ---- page 2: games and play times

TCL_BOOKKEEPING_PLAY_MENU::TCL_BOOKKEEPING_PLAY_MENU()
    : title_("BOOKKEEPING        PAGE2/4"),
      games_("NUMBER OF GAMES          ", values_[0]),
      gamesVersus_("  VERSUS MODE            ", values_[1]),
      gamesStory_("  STORY MODE             ", values_[2]),
      continues_("NUMBER OF CONTINUE       ", values_[3]),
      continuesVersus_("  VERSUS MODE            ", values_[4]),
      continuesStory_("  STORY MODE             ", values_[5]),
      totalTime_("TOTAL TIME               ", values_[6]),
      playTime_("PLAY TIME                ", values_[7]),
      playVersus_("  VERSUS MODE            ", values_[8]),
      playStory_("  STORY MODE             ", values_[9]),
      average_("AVERAGE PLAY TIME        ", values_[10]),
      averageVersus_("  VERSUS MODE            ", values_[11]),
      averageStory_("  STORY MODE             ", values_[12]),
      longest_("LONGEST PLAY TIME        ", values_[13]),
      longestVersus_("  VERSUS MODE            ", values_[14]),
      longestStory_("  STORY MODE             ", values_[15]),
      shortest_("SHORTEST PLAY TIME       ", values_[16]),
      shortestVersus_("  VERSUS MODE            ", values_[17]),
      shortestStory_("  STORY MODE             ", values_[18]),
      guide_(kContinue, 1) {
    // A line's index here equals its row in values_. OnEnter fills the rows by number and Draw
    // puts its gap before index 6, so a line that is moved or added must be changed in all three
    // places.
    TCL_STRING_ITEM* lines[kLines] = {&games_,           &gamesVersus_,    &gamesStory_,    &continues_,
                                      &continuesVersus_, &continuesStory_, &totalTime_,     &playTime_,
                                      &playVersus_,      &playStory_,      &average_,       &averageVersus_,
                                      &averageStory_,    &longest_,        &longestVersus_, &longestStory_,
                                      &shortest_,        &shortestVersus_, &shortestStory_};
    AddItem(&title_);
    for (int32_t i = 0; i < kLines; ++i) {
        lines_[i] = lines[i];
        AddItem(lines[i]);
    }
    AddItem(&guide_);
}

void TCL_BOOKKEEPING_PLAY_MENU::OnEnter() {
    BookkeepingInfo info;
    // With the struct zeroed, counters that the backup manager does not fill in show as 0.
    std::memset(&info, 0, sizeof info);
    CBackupMgr::GetBookkeeping(&info);
    // Index 0 is the total, 1 versus and 2 story, and the blocks of three start at rows 0, 3, 7,
    // 10, 13 and 16. For i = 1 this writes rows 1, 4, 8, 11, 14 and 17, the VERSUS MODE lines. Row
    // 6 has no split by mode and is filled after the loop.
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(values_[i], kTclTextSize, "                   %5u", info.plays[i]);
        std::snprintf(values_[3 + i], kTclTextSize, "                   %5u", info.continues[i]);
        FormatDhms(values_[7 + i], info.playTime[i]);
        FormatMs(values_[10 + i], info.averagePlayTime[i]);
        FormatMs(values_[13 + i], info.longestPlay[i]);
        FormatMs(values_[16 + i], info.shortestPlay[i]);
    }
    FormatDhms(values_[6], info.operatingTime);
    TCL_MENU::OnEnter();
}

TCL_POINT TCL_BOOKKEEPING_PLAY_MENU::Draw(TCL_POINT pos) {
    const int32_t left = pos.x;
    // The title, its blank row, six lines, a blank row and thirteen lines
    // end on the row of the guide's text on a 5:3 screen (24 rows; its
    // VERSUS MODE row of the shortest play time would lie under the
    // guide). The page then gives up rows above the guide's: first the
    // blank row between the counts and the times, then rows above the
    // title.
    const int32_t guideText = TclGuideRow() + 1;
    // The full page takes 2 + 19 + 1 = 22 rows from pos.y, and over is how many of them reach the
    // guide's text row or pass it. With pos.y 2 and guideText 22, over is 2: dropping the blank
    // row leaves 1, and the title moves up to row 1.
    int32_t over = pos.y + 2 + kLines + 1 - guideText;
    const bool separated = over <= 0;
    if (!separated) --over;
    // The title stops at row 0, however many rows are still asked for.
    if (over > 0) pos.y = pos.y > over ? pos.y - over : 0;
    pos = title_.Draw(pos);
    pos.x = left + 5;
    for (int32_t i = 0; i < kLines; ++i) {
        // Index 6 is TOTAL TIME, the first of the time lines.
        if (i == 6 && separated) pos.Offset(0, 1);
        pos = lines_[i]->Draw(pos);
    }
    pos.Set(left, TclGuideRow());
    return guide_.Draw(pos);
}

// ---- pages 3 and 4: play-time histograms

TCL_BOOKKEEPING_HISTOGRAM_MENU::TCL_BOOKKEEPING_HISTOGRAM_MENU(int32_t versus)
    : versus_(versus),
      title_(versus ? "BOOKKEEPING        PAGE3/4" : "BOOKKEEPING        PAGE4/4"),
      guide_(versus ? kContinue : "PRESS TEST BUTTON TO EXIT", 1) {
    // Only the title and the guide are items. The heading and the bins are drawn straight from
    // counts_ in Draw.
    AddItem(&title_);
    AddItem(&guide_);
}

// Bins are half a minute wide, the even ones starting on the minute: bin 7 gives minutes 3 and
// reads 3M 30S - 3M 59S. Bin 20 and above share the open-ended text. Each of the three formats
// puts 22 characters before the count, which keeps the counts in one column.
void TCL_BOOKKEEPING_HISTOGRAM_MENU::FormatBin(char* dest, int32_t size, int32_t bin, uint32_t count) {
    const int32_t minutes = bin / 2;
    if (bin >= 20) {
        std::snprintf(dest, static_cast<size_t>(size), "    OVER      10M 00S %8u", count);
    } else if (bin % 2 == 0) {
        std::snprintf(dest, static_cast<size_t>(size), "%4dM 00S - %4dM 29S %8u", minutes, minutes, count);
    } else {
        std::snprintf(dest, static_cast<size_t>(size), "%4dM 30S - %4dM 59S %8u", minutes, minutes, count);
    }
}

void TCL_BOOKKEEPING_HISTOGRAM_MENU::OnEnter() {
    BookkeepingInfo info;
    std::memset(&info, 0, sizeof info);
    CBackupMgr::GetBookkeeping(&info);
    // The copy takes kBins counts, so both histograms in BookkeepingInfo must hold at least that
    // many 32-bit values.
    std::memcpy(counts_, versus_ ? info.histogramVersus : info.histogramStory, sizeof counts_);
    TCL_MENU::OnEnter();
}

TCL_POINT TCL_BOOKKEEPING_HISTOGRAM_MENU::Draw(TCL_POINT pos) {
    const int32_t left = pos.x;
    pos = title_.Draw(pos);
    TCL_DRAW* draw = TclGetCurrentDraw();
    // The title leaves a blank row: the heading goes on the row below the title.
    TCL_POINT heading(left, pos.y - 1);
    if (draw) {
        draw->DrawText(heading, versus_ ? "   GAME HISTOGRAM(VERSUS MODE)" : "   GAME HISTOGRAM(STORY MODE)",
                       kTclColorNormal, 3, 0);
    }
    char row[kTclTextSize];
    if (draw && CBackupMgr::GetScreenType() == 2) {
        // The 21 rows do not fit the 5:3 screen's 24 rows: a grid of 0.8
        // cells, set on the debug print for each row and set back after it.
        // Each row goes out through the renderer's own string drawing at its
        // pixel place: the in-game renderer prints it on that grid through
        // the debug print, and the test program's renderer in its own font,
        // since the debug print's letters squeezed into 0.8 cells cannot be
        // read there (S looks like 5 and 0 like 8).
        const int32_t width = draw->GetCharWidth(), height = draw->GetCharHeight();
        // Whole-number division rounds down, so a width of 16 becomes 12. The last bin ends at
        // small row 27, which is about 21.6 normal rows and so within 24.
        const int32_t smallWidth = width * 8 / 10, smallHeight = height * 8 / 10;
        for (int32_t bin = 0; bin < kBins; ++bin) {
            FormatBin(row, sizeof row, bin, counts_[bin]);
            xgDebugPrintSetWidth(smallWidth);
            xgDebugPrintSetHeight(smallHeight);
            xgDebugPrintSetColor(0xFFFFFFFFu);
            // Positions are counted in small cells: column 35 lies at about normal column 28, and
            // the first bin at small row 6.
            draw->DrawString(35 * smallWidth, (6 + bin) * smallHeight, kTclColorNormal, row);
            xgDebugPrintSetWidth(width);
            xgDebugPrintSetHeight(height);
        }
    } else if (draw) {
        // Two rows below the heading leaves one row blank between it and the first bin.
        TCL_POINT rowPos(left, heading.y + 2);
        for (int32_t bin = 0; bin < kBins; ++bin) {
            FormatBin(row, sizeof row, bin, counts_[bin]);
            draw->DrawText(rowPos, row, kTclColorNormal, 3, 0);
            rowPos.Offset(0, 1);
        }
    }
    pos.Set(left, TclGuideRow());
    return guide_.Draw(pos);
}

// ---- the chain

TCL_BOOKKEEPING_MENU::TCL_BOOKKEEPING_MENU() : versus_(1), story_(0) {
    // The page numbers are fixed text in the titles, and only the story page's guide says EXIT, so
    // this order must agree with both.
    AddPage(&coin_);
    AddPage(&play_);
    AddPage(&versus_);
    AddPage(&story_);
}
