/*
 * Drives the coin pages on a simulated board with key presses and checks three places a setting
 * can be: the page's working copy, the live coin record and the two stored copies in backup
 * memory. A page takes its working copy when it opens, presses edit that copy, and leaving the
 * page after a change carries it to the live record and the store. Tests therefore prepare the
 * live record after Boot and before Open, then compare the places after leaving. The detail and
 * cost pages are opened from the first page and hand their edits back to it.
 */
#include "testmode/tcl_coin_assignments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/am_backup.h"
#include "board/am_sysdata.h"
#include "platform/system_paths.h"
#include "tests/support/tcl_record_draw.h"
#include "tests/testmode/test_mode_board.h"
#include "tools/chunk_file_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lines of COIN ASSIGNMENTS.
enum { kChuteType = 1, kServiceType = 2, kRate1 = 3, kRate2 = 4, kDetail = 5, kCost = 6, kExit = 7 };
// Lines of DETAIL SETTING.
enum { kMultiplier1 = 1, kMultiplier2 = 2, kBonus = 3, kPerCredit = 4, kDetailExit = 5 };

class CoinPagesTest : public tmtest::TestModeBoard {
protected:
    // The system root is a process-wide setting that WriteGbid points into this test's folders, so
    // it goes back to "/" before the base class tears down.
    void TearDown() override {
        PlatformSetSystemRoot("/");
        TestModeBoard::TearDown();
    }
    // Config reaches the live record and can be written; Work reads the first page's unsaved copy.
    // Both take the same byte numbers, so a difference between them is an edit not saved yet.
    uint8_t& Config(int32_t byte) { return reinterpret_cast<uint8_t*>(&State().coinRecord)[kCoinConfigOffset + byte]; }
    const uint8_t& Work(int32_t byte) { return page_.GetWork()[kCoinConfigOffset + byte]; }
    // The cast holds for the two rate lines, kRate1 and kRate2; other lines are not asked for
    // here.
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM& RateLine(int32_t line) {
        return *static_cast<TCL_COIN_ASSIGNMENTS_COINRATE_ITEM*>(page_.GetItem(line));
    }
    // Both stored copies of a system record, which must agree.
    Bytes Stored(AmSysDataRecordIndex index) {
        // The table gives two places for a record, which may be on different devices. Each copy is
        // cut from the raw image of its device, past the board's own read code, so the test sees
        // what was really written.
        const AmBackupRecord* pair = amSysDataRecordTable[index];
        Bytes copies[2];
        for (int i = 0; i < 2; ++i) {
            const Bytes image = pair[i].device == &amBackupSramDevice ? Board().SramImage() : m_Eeprom->GetImage();
            copies[i] = Bytes(image.begin() + pair[i].address, image.begin() + pair[i].address + pair[i].size);
        }
        EXPECT_EQ(copies[0], copies[1]) << "record " << index;
        return copies[1];
    }
    template <typename T>
    static Bytes Image(const T& record) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        return Bytes(bytes, bytes + sizeof record);
    }
    // Writes the boot loader's name file below the private root. It has to be there before the
    // board boots and the cost page opens.
    void WriteGbid(const std::vector<std::string>& names) {
        PlatformSetSystemRoot(m_Dirs.Root());
        ASSERT_TRUE(
            ToolWriteChunkFile(m_Dirs.Root() + "/tmp/dizereve/dizereve", {{"GBID", ToolMakeGbid("GAME", names)}}));
    }
    std::string Row(const std::string& part) {
        const std::string snapshot = draw_->Snapshot();
        const size_t at = snapshot.find(part);
        if (at == std::string::npos) return "";
        // On the first row rfind finds no line break and answers npos, and adding 1 wraps that to
        // 0, the start of the text.
        const size_t begin = snapshot.rfind('\n', at) + 1;
        return snapshot.substr(begin, snapshot.find('\n', at) - begin);
    }
    TCL_COIN_ASSIGNMENTS_MENU page_;
};

TEST_F(CoinPagesTest, TheFirstPageShowsTheStoredSettings) {
    Boot();
    Open(&page_);
    EXPECT_EQ(draw_->Snapshot(),
              "                                COIN ASSIGNMENTS\n"
              "\n"
              "\n"
              "  COIN CHUTE TYPE        COMMON\n"
              "  SERVICE TYPE           COMMON\n"
              "  COIN CHUTE #1 COIN TO CREDIT RATE\n"
              "    1 COIN(S) COUNT AS 1 CREDIT(S)\n"
              "  COIN CHUTE #2 COIN TO CREDIT RATE\n"
              "    1 COIN(S) COUNT AS 1 CREDIT(S)\n"
              "  DETAIL SETTING\n"
              "  GAME COST SETTING\n"
              "->EXIT\n"
              "\n"
              "                       SELECT WITH SERVICE AND PRESS TEST\n");
}

// The cycle raises the coins for one credit from 1 to 5, then the credits for one coin from 2 to
// 5, then goes to free play and back to 1 for 1. Ten presses are one full round.
TEST_F(CoinPagesTest, ChuteOneCyclesThroughTheSimpleRates) {
    Boot();
    Open(&page_);
    const char* const expected[] = {
        "    2 COIN(S) COUNT AS 1 CREDIT(S)",
        "    3 COIN(S) COUNT AS 1 CREDIT(S)",
        "    4 COIN(S) COUNT AS 1 CREDIT(S)",
        "    5 COIN(S) COUNT AS 1 CREDIT(S)",
        "    1 COIN(S) COUNT AS 2 CREDIT(S)",
        "    1 COIN(S) COUNT AS 3 CREDIT(S)",
        "    1 COIN(S) COUNT AS 4 CREDIT(S)",
        "    1 COIN(S) COUNT AS 5 CREDIT(S)",
        "    FREE PLAY",
        "    1 COIN(S) COUNT AS 1 CREDIT(S)",
    };
    for (const char* text : expected) {
        DecideOn(kRate1);
        EXPECT_STREQ(RateLine(kRate1).GetValueText(), text);
        // Row starts at column 0, so this also checks the indent of the drawn text.
        EXPECT_EQ(Row(text).substr(0, std::string(text).size()), text);
    }
    // A full round leaves free play off and has not touched chute 2's multiplier.
    EXPECT_EQ(Work(kCoinFreePlay), 0);
    EXPECT_EQ(Work(kCoinMultiplier2), 1);
}

// One press on a rate line from a prepared record. A detail rate (simple is 0) or free play is
// first brought back to 1 for 1 and not stepped further. Zero multipliers and a zero
// coins-per-credit count as 1, so chute 2's multiplier goes from 0 to 2 with one press.
TEST_F(CoinPagesTest, RateLinesFromOtherStates) {
    struct Case {
        const char* name;
        uint8_t simple, freePlay, multiplier1, multiplier2, bonus, perCredit;
        int32_t line;
        // After one decide.
        uint8_t expectMultiplier1, expectMultiplier2, expectBonus, expectPerCredit, expectFreePlay;
    } cases[] = {
        {"free play goes to 1 for 1", 1, 1, 1, 1, 0, 1, kRate1, 1, 1, 0, 1, 0},
        {"a detail rate resets on chute 1", 0, 0, 3, 4, 2, 7, kRate1, 1, 1, 0, 1, 0},
        {"a detail rate resets on chute 2", 0, 0, 3, 4, 2, 7, kRate2, 1, 1, 0, 1, 0},
        {"chute 2 steps its multiplier", 1, 0, 1, 2, 0, 1, kRate2, 1, 3, 0, 1, 0},
        {"chute 2 wraps 5 to 1", 1, 0, 1, 5, 0, 1, kRate2, 1, 1, 0, 1, 0},
        {"chute 2 stays with 2 coins a credit", 1, 0, 1, 1, 0, 2, kRate2, 1, 1, 0, 2, 0},
        {"zero rates are shown as 1", 1, 0, 0, 0, 0, 0, kRate2, 1, 2, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Boot();
        // Has to come before Open, which copies the live record into the page's working bytes.
        Config(kCoinSimpleRate) = c.simple;
        Config(kCoinFreePlay) = c.freePlay;
        Config(kCoinMultiplier1) = c.multiplier1;
        Config(kCoinMultiplier2) = c.multiplier2;
        Config(kCoinBonusAdder) = c.bonus;
        Config(kCoinPerCredit) = c.perCredit;
        Open(&page_);
        DecideOn(c.line);
        EXPECT_EQ(Work(kCoinMultiplier1), c.expectMultiplier1);
        EXPECT_EQ(Work(kCoinMultiplier2), c.expectMultiplier2);
        EXPECT_EQ(Work(kCoinBonusAdder), c.expectBonus);
        EXPECT_EQ(Work(kCoinPerCredit), c.expectPerCredit);
        EXPECT_EQ(Work(kCoinFreePlay), c.expectFreePlay);
        // A press marks the line as changed even where no value moved, as with 2 coins a credit on
        // chute 2.
        EXPECT_EQ(RateLine(c.line).IsChanged(), 1);
    }
}

TEST_F(CoinPagesTest, LeavingSavesOnlyAfterAChangeAndByteExact) {
    Boot();
    const Bytes coinBefore = Stored(AM_SYSDATA_RECORD_COIN);
    const Bytes creditBefore = Stored(AM_SYSDATA_RECORD_CREDIT);
    Open(&page_);
    DecideOn(kExit);
    Tick(0);
    ASSERT_EQ(test_->GetTop(), &opener_);
    // With no line decided except EXIT, neither record is written.
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_COIN), coinBefore);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_CREDIT), creditBefore);

    // A decide that changes no value still counts: chute 2 with 2 coins a credit.
    Config(kCoinPerCredit) = 2;
    // Changes the credit record in memory alone, so that the stored count below shows whether the
    // save wrote this record too.
    ASSERT_EQ(amCreditAddCoinCount(0, 4, 2), 0);
    Open(&page_);
    DecideOn(kRate2);
    // This edit does change a value, which lets the live record below prove that the working copy
    // was taken over.
    DecideOn(kChuteType);
    DecideOn(kExit);
    Tick(0);
    ASSERT_EQ(test_->GetTop(), &opener_);
    EXPECT_EQ(Config(kCoinChuteType), 1);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_COIN), Image(State().coinRecord));
    const Bytes credit = Stored(AM_SYSDATA_RECORD_CREDIT);
    EXPECT_EQ(credit, Image(State().creditRecord));
    AmSysDataCreditRecord stored;
    std::memcpy(&stored, credit.data(), sizeof stored);
    // The four coins were added after the last store, so they can be here only because saving the
    // coin settings also stored the credit record.
    EXPECT_EQ(stored.bookkeeping.coin[0], 4u);
    EXPECT_EQ(page_.HasSaveFailed(), 0);
}

TEST_F(CoinPagesTest, IndividualChutesGreyAndSkipChuteTwo) {
    Boot();
    Config(kCoinChuteType) = 1;
    Config(kCoinMultiplier1) = 3;
    Config(kCoinMultiplier2) = 4;
    Open(&page_);
    std::vector<int32_t> visited;
    for (int i = 0; i < 6; ++i) {
        Press(kTclInputService);
        visited.push_back(page_.GetCursor());
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{kChuteType, kServiceType, kRate1, kDetail, kCost, kExit}));
    // Chute 2's value shows chute 1's multiplier, in grey.
    EXPECT_STREQ(RateLine(kRate2).GetValueText(), "    1 COIN(S) COUNT AS 3 CREDIT(S)");

    DecideOn(kDetail);
    Tick(0);
    TCL_COIN_DETAIL_SETTING_MENU& detail = page_.GetDetailPage();
    ASSERT_EQ(test_->GetTop(), &detail);
    visited.clear();
    for (int i = 0; i < 4; ++i) {
        Press(kTclInputService);
        visited.push_back(detail.GetCursor());
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{kMultiplier1, kBonus, kPerCredit, kDetailExit}));
    std::vector<std::string> grey;
    for (const auto& call : draw_->calls) {
        if (call.kind == "text" && call.color == kTclColorGrey) grey.push_back(call.text);
    }
    // Two texts belong to chute 2's multiplier line and four to a rate table. All use chute 1's
    // multiplier 3 and not the stored 4, so the first coin already gives 3 credits.
    ASSERT_EQ(grey.size(), 6u);
    EXPECT_EQ(grey[0], "  COIN CHUTE #2 MULTIPLIER");
    EXPECT_EQ(grey[1], "    1 COIN COUNT AS 3 COIN(S)");
    EXPECT_EQ(grey[2], "COIN CHUTE #1 OPERATION                    ");
    EXPECT_EQ(grey[4].substr(0, 10), "CREDIT   3");
}

// With multiplier 2, a bonus coin for every 3 and 3 coins a credit, two coins count as 4, plus 4 /
// 3 = 1 bonus, which makes 5: 1 credit and 2/3 left over. Seven coins count as 14 + 4 = 18,
// exactly 6 credits, so the remainder cell stays blank.
TEST_F(CoinPagesTest, TheRateTableCountsBonusCoinsAndRemainders) {
    uint8_t work[kCoinRecordSize] = {};
    work[kCoinConfigOffset + kCoinMultiplier1] = 2;
    work[kCoinConfigOffset + kCoinBonusAdder] = 3;
    work[kCoinConfigOffset + kCoinPerCredit] = 3;
    // Nothing hands the recorder to the table: while it lives it receives the drawing calls.
    TclRecordDraw draw;
    TCL_COIN_DETAIL_SETTING_SHOW_RATE table(work, 0);
    const TCL_POINT end = table.Draw({0, 10});
    // The table leaves its first row blank, draws on rows 11 to 14 and answers the row after them.
    EXPECT_EQ(end.y, 15);
    EXPECT_EQ(draw.Texts(), (std::vector<std::string>{
                                "COIN CHUTE #1 OPERATION                    ",
                                "COIN     1   2   3   4   5   6   7   8   9 ",
                                "CREDIT   0   1   2   3   4   5   6   7   8 ",
                                "        2/3 2/3 2/3 1/3 1/3 1/3            ",
                            }));
    EXPECT_EQ(draw.calls[0].pos.y, 11);
    // The rows are 43 characters wide and centred on 80 columns, which puts them at column 40 - 21
    // = 19.
    EXPECT_EQ(draw.calls[0].pos.x, 40 - 43 / 2);

    // Zero coins per credit never divides by zero.
    work[kCoinConfigOffset + kCoinPerCredit] = 0;
    work[kCoinConfigOffset + kCoinBonusAdder] = 0;
    draw.Clear();
    table.Draw({0, 0});
    // A zero counts as 1 coin a credit, so with multiplier 2 and no bonus each coin gives 2
    // credits.
    EXPECT_EQ(draw.Texts()[2], "CREDIT   2   4   6   8  10  12  14  16  18 ");
}

TEST_F(CoinPagesTest, OnlyABonusChangeMakesADetailRate) {
    Boot();
    Open(&page_);
    DecideOn(kDetail);
    Tick(0);
    TCL_COIN_DETAIL_SETTING_MENU& detail = page_.GetDetailPage();
    ASSERT_EQ(test_->GetTop(), &detail);
    // The first press goes from no bonus straight to 2; there is no step with 1.
    DecideOn(kBonus);
    EXPECT_NE(draw_->Snapshot().find("BONUS ADDER       2 COINS GIVE"), std::string::npos);
    EXPECT_NE(draw_->Snapshot().find("1 EXTRA COIN"), std::string::npos);
    DecideOn(kDetailExit);
    Tick(0);
    Tick(0);
    ASSERT_EQ(test_->GetTop(), &page_);
    EXPECT_EQ(Work(kCoinSimpleRate), 0);
    EXPECT_EQ(Work(kCoinBonusAdder), 2);
    // The detail page saves when it is left, so the live record and the store have the new rate
    // while the first page is still open.
    EXPECT_EQ(Config(kCoinSimpleRate), 0);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_COIN), Image(State().coinRecord));
    EXPECT_STREQ(RateLine(kRate1).GetValueText(), "    DETAIL SETTING");
    EXPECT_STREQ(RateLine(kRate2).GetValueText(), "    DETAIL SETTING");

    // A detail setting a simple rate can express is simple again.
    DecideOn(kDetail);
    Tick(0);
    for (int i = 0; i < 8; ++i) DecideOn(kBonus);  // 3 .. 9, then none
    EXPECT_EQ(detail.GetWork()[kCoinConfigOffset + kCoinBonusAdder], 0);
    // With the bonus gone and both multipliers at 1, 2 coins a credit is a rate the simple lines
    // can show, so the simple flag comes back.
    DecideOn(kPerCredit);
    DecideOn(kDetailExit);
    Tick(0);
    Tick(0);
    EXPECT_EQ(Config(kCoinSimpleRate), 1);
    EXPECT_EQ(Config(kCoinPerCredit), 2);
    EXPECT_STREQ(RateLine(kRate1).GetValueText(), "    2 COIN(S) COUNT AS 1 CREDIT(S)");
}

// DETAIL SETTING drawn from row 2 as the hosts draw it: on the 24 rows of
// the 1280x768 screen the chute-2 table's credit row is row 21 (its
// remainder row 22 blank here) and the guide, which would follow on row 24
// below the screen, stands on the last row; the 30 rows of the 640x480
// screen keep its blank row above it.
TEST_F(CoinPagesTest, TheDetailGuideStaysOnTheScreen) {
    struct Case {
        int32_t width, height, tableEnd, guide;
    } cases[] = {{1280, 768, 21, 23}, {640, 480, 21, 24}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        if (!first) Restart();
        first = false;
        Boot(c.width, c.height);
        Open(&page_.GetDetailPage());
        draw_->Clear();
        test_->Draw({11, 2});
        // Both start at -1, a row no drawing uses, so a guide or table that is never drawn fails
        // the comparison.
        int32_t guide = -1, last = -1;
        for (const auto& call : draw_->calls) {
            if (call.kind != "text") continue;
            if (call.text == "SELECT WITH SERVICE AND PRESS TEST") {
                guide = call.pos.y;
            } else if (call.text.find_first_not_of(' ') != std::string::npos) {
                last = std::max(last, call.pos.y);
            }
        }
        EXPECT_EQ(last, c.tableEnd);
        EXPECT_EQ(guide, c.guide);
    }
}

// The detail page copies the first page's working bytes, not the live record: it shows 2 coins a
// credit before anything is saved.
TEST_F(CoinPagesTest, TheChildPagesStartFromTheEditsSoFar) {
    Boot();
    Open(&page_);
    DecideOn(kRate1);  // 2 coins a credit, not saved yet
    DecideOn(kDetail);
    Tick(0);
    ASSERT_EQ(test_->GetTop(), &page_.GetDetailPage());
    EXPECT_NE(draw_->Snapshot().find("COIN TO CREDIT    2 COIN(S) 1 CREDIT"), std::string::npos);
    // Left unchanged: nothing saved, the first page keeps its change and
    // saves it when left.
    const Bytes before = Stored(AM_SYSDATA_RECORD_COIN);
    DecideOn(kDetailExit);
    Tick(0);
    Tick(0);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_COIN), before);
    EXPECT_EQ(RateLine(kRate1).IsChanged(), 1);
    DecideOn(kExit);
    Tick(0);
    EXPECT_EQ(Config(kCoinPerCredit), 2);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_COIN), Image(State().coinRecord));
}

// Without a name file all eight costs are shown under built-in labels. With one, a cost whose name
// is empty is hidden and cannot be selected, so two names leave two cost lines and EXIT.
TEST_F(CoinPagesTest, GameCostLinesFollowTheBootLoadersNames) {
    struct Case {
        const char* name;
        bool file;
        std::vector<std::string> names;
        std::vector<std::string> rows;  // the cost rows as shown
    } cases[] = {
        {"no file", false, {}, {"%d CREDIT(S) AS COST1"}},
        {"two names", true, {"1 PLAY", "CONTINUE", "", "", "", "", "", ""}, {"1 PLAY", "CONTINUE"}},
        {"a name is never a format", true, {"%s%n", "", "", "", "", "", "", ""}, {"%s%n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        if (c.file) WriteGbid(c.names);
        Boot();
        Open(&page_);
        DecideOn(kCost);
        Tick(0);
        TCL_GAME_COST_SETTING_MENU& cost = page_.GetCostPage();
        ASSERT_EQ(test_->GetTop(), &cost);
        const std::string snapshot = draw_->Snapshot();
        if (!c.file) {
            for (int i = 1; i <= 8; ++i) {
                const std::string label =
                    std::to_string(Config(kCoinCost1 + i - 1)) + " CREDIT(S) AS COST" + std::to_string(i);
                EXPECT_NE(snapshot.find("  " + label), std::string::npos) << snapshot;
            }
            // Eight cost lines and EXIT.
            EXPECT_EQ(cost.CountSelectable(), 9);
            continue;
        }
        int shown = 0;
        for (int i = 0; i < 8; ++i) shown += cost.GetCostLine(i).IsVisible();
        EXPECT_EQ(shown, static_cast<int>(c.rows.size()));
        EXPECT_EQ(cost.CountSelectable(), shown + 1);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const std::string row = std::to_string(Config(kCoinCost1 + static_cast<int32_t>(i))) + " " + c.rows[i];
            // The line break in the search text pins the end of the row: the name stands exactly
            // as in the file, with "%s%n" drawn as plain characters.
            EXPECT_NE(snapshot.find("  " + row + "\n"), std::string::npos) << row << "\n" << snapshot;
        }
    }
}

TEST_F(CoinPagesTest, GameCostsStepOneToNineAndSave) {
    Boot();
    Open(&page_);
    DecideOn(kCost);
    Tick(0);
    TCL_GAME_COST_SETTING_MENU& cost = page_.GetCostPage();
    ASSERT_EQ(test_->GetTop(), &cost);
    const uint8_t cost2 = cost.GetWork()[kCoinConfigOffset + kCoinCost1 + 1];
    std::vector<int> seen;
    // Nine presses are one full round of 1 to 9, so COST2 ends at its old value and the change
    // saved below is COST3's.
    for (int i = 0; i < 9; ++i) {
        DecideOn(2);  // COST2
        seen.push_back(cost.GetWork()[kCoinConfigOffset + kCoinCost1 + 1]);
    }
    std::vector<int> expected;
    // From a cost of 1 the formula gives 2, 3 and so on to 9, then 9 % 9 + 1 = 1.
    for (int i = 1; i <= 9; ++i) expected.push_back((cost2 - 1 + i) % 9 + 1);
    EXPECT_EQ(seen, expected);
    const uint8_t cost3 = cost.GetWork()[kCoinConfigOffset + kCoinCost1 + 2];
    DecideOn(3);  // COST3 one up
    DecideOn(9);  // EXIT
    Tick(0);
    Tick(0);
    ASSERT_EQ(test_->GetTop(), &page_);
    EXPECT_EQ(Config(kCoinCost1 + 2), cost3 % 9 + 1);
    // The first page's working copy must follow as well, or its own later save would put the old
    // cost back.
    EXPECT_EQ(Work(kCoinCost1 + 2), cost3 % 9 + 1);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_COIN), Image(State().coinRecord));
}

TEST_F(CoinPagesTest, AFailedSaveIsShownNotPassedOverAsSuccess) {
    Boot();
    Open(&page_);
    const AmBackupRecord* pair = amSysDataRecordTable[AM_SYSDATA_RECORD_COIN];
    // The write fault below is set on the EEPROM, so this test depends on the first copy of the
    // coin record not being in SRAM.
    ASSERT_NE(pair[0].device, &amBackupSramDevice);
    DecideOn(kDetail);
    Tick(0);
    DecideOn(kPerCredit);
    // The EEPROM's write retries give up in time only on a moving clock.
    m_Clock.step = 1000;
    // Set just before EXIT because leaving the detail page is what saves.
    m_Eeprom->SetWriteFault(0);
    DecideOn(kDetailExit);
    Tick(0);
    Tick(0);
    m_Eeprom->SetWriteFault(-1);
    m_Clock.step = 0;
    ASSERT_EQ(test_->GetTop(), &page_);
    // The save failed on the detail page, but the first page keeps the flag and shows the message.
    EXPECT_EQ(page_.HasSaveFailed(), 1);
    EXPECT_NE(draw_->Snapshot().find("SAVE ERROR: THE SETTING IS NOT STORED"), std::string::npos);

    // A later save that works clears it.
    DecideOn(kRate1);
    DecideOn(kExit);
    Tick(0);
    Open(&page_);
    EXPECT_EQ(page_.HasSaveFailed(), 0);
    EXPECT_EQ(draw_->Snapshot().find("SAVE ERROR"), std::string::npos);
}

}  // namespace
