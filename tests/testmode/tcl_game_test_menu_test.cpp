#include "testmode/tcl_game_test_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "game/machine/backup_mgr.h"
#include "testmode/test_data_context.h"
#include "testmode/test_host.h"
#include "tests/game/machine/board_io_fixture.h"
#include "tests/support/tcl_record_draw.h"
#include "tests/testmode/tcl_machine_kit.h"
#include "tests/testmode/test_mode_board.h"

namespace {

// The root page over a started software board with its backup records
// loaded, as the hosts run it.
class GameTestMenuTest : public boardiotest::BoardIoFixture {
protected:
    void SetUp() override {
        BoardIoFixture::SetUp();
        StartGame();
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        ASSERT_TRUE(CBackupMgr::IsLoaded());
        draw_ = std::make_unique<TclRecordDraw>(1280, 768, 80, 24);
        context_.reset(TestModeNewContext(BoardIoGetState()));
        menu_ = std::make_unique<TCL_GAME_TEST_MENU>();
        test_.Push(menu_.get());
        test_.Tick(0);
    }
    void TearDown() override {
        menu_.reset();
        context_.reset();
        draw_.reset();
        CBackupMgr::Destroy();
        BoardIoFixture::TearDown();
    }

    void Press(uint32_t bits) {
        test_.Tick(bits);
        test_.Tick(0);
    }
    // Ticks without input until chained pages have been pushed and popped.
    void Settle() {
        for (int i = 0; i < 4; ++i) test_.Tick(0);
    }
    // SERVICE until the cursor is on the line (at most once round the page).
    bool Select(const std::string& label) {
        for (int i = 0; i < 40 && CursorLine() != label; ++i) Press(kTclInputService);
        return CursorLine() == label;
    }
    // The label of the line under the top page's cursor.
    std::string CursorLine() {
        TCL_MENU* top = test_.GetTop();
        TCL_ITEM* item = top ? top->GetItem(top->GetCursor()) : nullptr;
        return item ? item->GetLabel() : "";
    }
    void SetCabinet(uint8_t communication, uint8_t cabinetId) {
        CBackupMgr::GetSettings()->communication = communication;
        CBackupMgr::GetSettings()->cabinetId = cabinetId;
    }
    // The row of the first drawn text containing part; -1 when none.
    int RowOf(const std::string& part) {
        for (const TclRecordDraw::Call& call : draw_->calls) {
            if (call.kind == "text" && call.text.find(part) != std::string::npos) return call.pos.y;
        }
        return -1;
    }
    void Redraw() {
        draw_->Clear();
        test_.Draw(TCL_POINT(11, 2));
    }
    // Both copies of the credit record in SRAM.
    std::vector<uint8_t> StoredCredit(int copy) {
        const AmBackupRecord& pair = amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT][copy];
        const std::vector<uint8_t> sram = Board().SramImage();
        return std::vector<uint8_t>(sram.begin() + pair.address, sram.begin() + pair.address + pair.size);
    }
    std::vector<uint8_t> CreditRecord() {
        const uint8_t* record = context_->GetCreditRecord();
        return std::vector<uint8_t>(record, record + sizeof(AmSysDataCreditRecord));
    }
    // Opens BACKUP DATA CLEAR from the root page.
    void OpenClear() {
        ASSERT_TRUE(Select("BACKUP DATA CLEAR      "));
        Press(kTclInputTest);
        ASSERT_EQ(test_.GetTop(), &menu_->GetBackupClear());
    }
    // Credits, bookkeeping, statistics and a ranking byte that a clear resets.
    void MakeBookkeeping() {
        amCreditAddCoin(0, 3);
        amCreditAddCoinCount(0, 3, 3);
        amCreditAddServiceCount(1);
        uint8_t* stats = CBackupMgr::GetStats();
        stats[BACKUP_STATS_PLAYS] = 7;
        CBackupMgr::GetRanking()[100] ^= 0x5A;
    }

    // The pages' programs (NETWORK SETTING asks for eth1 when it is built)
    // go to a recorder that can start none.
    tclkit::ProgramTable programs_;
    std::unique_ptr<TclRecordDraw> draw_;
    std::unique_ptr<TestDataContext> context_;
    std::unique_ptr<TCL_GAME_TEST_MENU> menu_;
    TCL_TEST test_;
};

TEST_F(GameTestMenuTest, ListsEveryPageAndOpensOnExit) {
    EXPECT_EQ(CursorLine(), "EXIT                   ");
    Redraw();
    const char* const links[] = {"SYSTEM INFORMATION", "STORAGE INFORMATION", "MONITOR TEST",        "COIN ASSIGNMENTS",
                                 "CLOCK SETTING",      "NETWORK SETTING",     "INPUT TEST",          "OUTPUT TEST",
                                 "GAME ASSIGNMENTS",   "GUN ADJUSTMENT",      "NETWORK ASSIGNMENTS", "BOOKKEEPING",
                                 "BACKUP DATA CLEAR"};
    EXPECT_EQ(RowOf("GAME TEST MENU"), 2);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(RowOf(links[i]), 4 + i) << links[i];
    EXPECT_EQ(RowOf("->EXIT"), 18);  // after the blank line
    // A 5:3 screen: the select line on row 20, the guide below it.
    EXPECT_EQ(RowOf("SELECT WITH SERVICE BUTTON"), 20);
    EXPECT_EQ(RowOf("AND PRESS TEST BUTTON"), 21);

    Press(kTclInputService);
    EXPECT_EQ(CursorLine(), "SYSTEM INFORMATION     ");
}

TEST_F(GameTestMenuTest, TheSelectLineSitsLowerOnOtherScreens) {
    CBackupMgr::Create(640, 480);
    draw_ = std::make_unique<TclRecordDraw>(640, 480, 80, 30);  // the 4:3 screen's 30 rows
    Redraw();
    EXPECT_EQ(RowOf("SELECT WITH SERVICE BUTTON"), 26);
    EXPECT_EQ(RowOf("AND PRESS TEST BUTTON"), 27);
}

TEST_F(GameTestMenuTest, CabinetTwoOfANetworkPairHasNoGameAssignments) {
    struct Case {
        uint8_t communication, cabinetId;
        bool shown;
    } cases[] = {{1, 1, false}, {0, 1, true}, {1, 0, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "communication " << int(c.communication) << " cabinet " << int(c.cabinetId));
        SetCabinet(c.communication, c.cabinetId);
        test_.Tick(0);
        Redraw();
        EXPECT_EQ(RowOf("GAME ASSIGNMENTS") >= 0, c.shown);
        EXPECT_EQ(RowOf("GUN ADJUSTMENT"), c.shown ? 13 : 12);
        EXPECT_EQ(RowOf("EXIT"), c.shown ? 18 : 17);
        // The cursor passes from OUTPUT TEST to the next line shown.
        ASSERT_TRUE(Select("OUTPUT TEST            "));
        Press(kTclInputService);
        EXPECT_EQ(CursorLine(), c.shown ? "GAME ASSIGNMENTS       " : "GUN ADJUSTMENT         ");
    }
}

TEST_F(GameTestMenuTest, LinksOpenTheirPagesAndExitLeavesTheRoot) {
    ASSERT_TRUE(Select("CLOCK SETTING          "));
    Press(kTclInputTest);
    EXPECT_EQ(test_.GetTop(), &menu_->GetClockSetting());
    Press(kTclInputTest);  // its EXIT
    EXPECT_EQ(test_.GetTop(), menu_.get());

    // BOOKKEEPING: its four pages, one TEST each, then the menu again.
    ASSERT_TRUE(Select("BOOKKEEPING            "));
    Press(kTclInputTest);
    Settle();
    EXPECT_EQ(test_.GetTop(), &menu_->GetBookkeeping().GetCoinPage());
    for (int page = 0; page < 4; ++page) {
        Press(kTclInputTest);
        Settle();
    }
    EXPECT_EQ(test_.GetTop(), menu_.get());
    EXPECT_EQ(CursorLine(), "BOOKKEEPING            ");

    ASSERT_TRUE(Select("MONITOR TEST           "));
    Press(kTclInputTest);
    EXPECT_EQ(test_.GetTop(), &menu_->GetMonitorTest().GetGradation());
    Press(kTclInputTest);
    Settle();
    EXPECT_EQ(test_.GetTop(), &menu_->GetMonitorTest().GetGrid());
    Press(kTclInputTest);
    Settle();
    EXPECT_EQ(test_.GetTop(), menu_.get());

    ASSERT_TRUE(Select("EXIT                   "));
    Press(kTclInputTest);
    EXPECT_EQ(test_.GetDepth(), 0);
}

TEST_F(GameTestMenuTest, ClearAsksFirstAndNoLeavesWithoutClearing) {
    MakeBookkeeping();
    AmCreditPlayer before[AM_CREDIT_SLOT_MAX] = {};
    amCreditGetPlayerData(before);
    ASSERT_GT(before[0].credit, 0);
    OpenClear();
    EXPECT_EQ(CursorLine(), "NO (CANCEL)");
    Redraw();
    EXPECT_GE(RowOf("YES (CLEAR)"), 0);
    EXPECT_EQ(RowOf("SELECT WITH SERVICE BUTTON"), 20);
    EXPECT_EQ(RowOf("AND PRESS TEST BUTTON"), 21);
    Press(kTclInputTest);
    EXPECT_EQ(test_.GetTop(), menu_.get());
    AmCreditPlayer after[AM_CREDIT_SLOT_MAX] = {};
    amCreditGetPlayerData(after);
    EXPECT_EQ(after[0].credit, before[0].credit);
    EXPECT_EQ(CBackupMgr::GetStats()[BACKUP_STATS_PLAYS], 7);
}

TEST_F(GameTestMenuTest, YesClearsCreditsBookkeepingStatisticsAndRankings) {
    const std::vector<uint8_t> defaultRanking(CBackupMgr::GetRanking(), CBackupMgr::GetRanking() + BACKUP_RANKING_SIZE);
    MakeBookkeeping();
    OpenClear();
    Press(kTclInputService);  // wraps to YES
    EXPECT_EQ(CursorLine(), "YES (CLEAR)");
    testing::internal::CaptureStderr();
    test_.Tick(kTclInputTest);  // latched; the clear comes on the next tick
    EXPECT_FALSE(menu_->GetBackupClear().IsCompleted());
    test_.Tick(0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(menu_->GetBackupClear().IsCompleted());
    EXPECT_NE(errors.find("Clear"), std::string::npos);

    AmCreditPlayer slots[AM_CREDIT_SLOT_MAX] = {};
    amCreditGetPlayerData(slots);
    for (const AmCreditPlayer& slot : slots) EXPECT_EQ(slot.credit, 0);
    AmCreditBookkeeping bookkeeping = {};
    amCreditGetBookkeeping(&bookkeeping);
    const std::vector<uint8_t> zero(sizeof bookkeeping, 0);
    EXPECT_EQ(std::memcmp(&bookkeeping, zero.data(), zero.size()), 0);
    // The context's credit record holds the cleared module and is stored.
    EXPECT_EQ(StoredCredit(0), CreditRecord());
    EXPECT_EQ(StoredCredit(1), CreditRecord());
    EXPECT_EQ(amCreditIsChanged(1), 0);
    EXPECT_EQ(amCreditIsChanged(2), 0);
    BookkeepingInfo info = {};
    CBackupMgr::GetBookkeeping(&info);
    EXPECT_EQ(info.plays[0], 0u);
    // The record's contents after its CRC and identifier.
    EXPECT_EQ(std::vector<uint8_t>(CBackupMgr::GetRanking() + 12, CBackupMgr::GetRanking() + BACKUP_RANKING_SIZE),
              std::vector<uint8_t>(defaultRanking.begin() + 12, defaultRanking.end()));
    CBackupMgr::Save();
    const std::vector<uint8_t> sram = Board().SramImage();
    EXPECT_EQ(std::vector<uint8_t>(sram.begin() + BACKUP_RANKING_ADDRESS + 12,
                                   sram.begin() + BACKUP_RANKING_ADDRESS + BACKUP_RANKING_SIZE),
              std::vector<uint8_t>(defaultRanking.begin() + 12, defaultRanking.end()));

    Redraw();
    EXPECT_EQ(RowOf("COMPLETED"), 12);
    EXPECT_EQ(RowOf("YES (CLEAR)"), -1);
    EXPECT_EQ(RowOf("PRESS TEST BUTTON TO EXIT"), 21);
    // SERVICE does nothing now; TEST leaves.
    Press(kTclInputService);
    EXPECT_EQ(CursorLine(), "YES (CLEAR)");
    Press(kTclInputTest);
    EXPECT_EQ(test_.GetTop(), menu_.get());

    // Opened again, it asks again.
    Press(kTclInputTest);
    EXPECT_EQ(test_.GetTop(), &menu_->GetBackupClear());
    EXPECT_FALSE(menu_->GetBackupClear().IsCompleted());
    EXPECT_EQ(CursorLine(), "NO (CANCEL)");
}

TEST_F(GameTestMenuTest, AClearThatCannotWriteShowsAnError) {
    OpenClear();
    Press(kTclInputService);
    Board().SetSramWriteFault(0);
    testing::internal::CaptureStderr();
    Press(kTclInputTest);
    testing::internal::GetCapturedStderr();
    Board().SetSramWriteFault(-1);
    EXPECT_TRUE(menu_->GetBackupClear().IsCompleted());
    EXPECT_NE(menu_->GetBackupClear().GetResult(), 0);
    Redraw();
    EXPECT_EQ(RowOf("COMPLETED"), -1);
    EXPECT_EQ(RowOf("CLEAR FAILED"), 12);
}

TEST_F(GameTestMenuTest, WithSavesOffNothingIsCleared) {
    MakeBookkeeping();
    const std::vector<uint8_t> stored = StoredCredit(0);
    context_->SetSavesDisabled(1);
    OpenClear();
    Press(kTclInputService);
    Press(kTclInputTest);
    EXPECT_EQ(menu_->GetBackupClear().GetResult(), kTestDataSaveRefused);
    AmCreditPlayer slots[AM_CREDIT_SLOT_MAX] = {};
    amCreditGetPlayerData(slots);
    EXPECT_GT(slots[0].credit, 0);
    EXPECT_EQ(CBackupMgr::GetStats()[BACKUP_STATS_PLAYS], 7);
    EXPECT_EQ(StoredCredit(0), stored);
    Redraw();
    EXPECT_EQ(RowOf("BOARD NOT READY"), 12);
}

// ---- every link, on a board fed as the test program feeds it

// The root page above an opener on a started board whose buttons reach both
// the board's switch words (INPUT TEST reads those) and the controller.
class GameTestMenuWalk : public tmtest::TestModeBoard {
protected:
    void SetUp() override {
        TestModeBoard::SetUp();
        Boot(1280, 768);
        // Built here after the context and the backup manager; the in-game
        // host builds it before its context (see its test).
        menu_ = std::make_unique<TCL_GAME_TEST_MENU>();
        Open(menu_.get());
    }
    void TearDown() override {
        test_.reset();
        menu_.reset();
        TestModeBoard::TearDown();
    }
    std::string CursorLine() {
        TCL_MENU* top = test_->GetTop();
        TCL_ITEM* item = top ? top->GetItem(top->GetCursor()) : nullptr;
        return item ? item->GetLabel() : "";
    }
    bool Select(const std::string& label) {
        for (int i = 0; i < 40 && CursorLine() != label; ++i) Press(kTclInputService);
        return CursorLine() == label;
    }
    // Frames without input until chained pages have been pushed and popped.
    void Settle() {
        for (int i = 0; i < 4; ++i) Tick(0);
    }
    std::vector<uint8_t> Sram() { return Board().SramImage(); }

    tclkit::ProgramTable programs_;
    std::unique_ptr<TCL_GAME_TEST_MENU> menu_;
};

TEST_F(GameTestMenuWalk, EveryLinkOpensItsPageAndItsWayOutLeadsBack) {
    constexpr uint32_t kTest = kTclInputTest;
    constexpr uint32_t kService = kTclInputService;
    TCL_GAME_TEST_MENU& m = *menu_;
    struct Case {
        const char* link;
        TCL_MENU* page;               // the page on top once the link is decided
        const char* title;            // drawn by that page
        std::vector<uint32_t> leave;  // the frames that lead back
    } cases[] = {
        {"SYSTEM INFORMATION     ", m.GetSystemInformation(), "SYSTEM INFORMATION", {kTest, 0}},
        {"STORAGE INFORMATION    ", m.GetStorageInformation(), "STORAGE INFORMATION", {kTest, 0}},
        {"MONITOR TEST           ", &m.GetMonitorTest().GetGradation(), "MONITOR TEST 1/2", {kTest, 0, 0, 0, kTest, 0}},
        {"COIN ASSIGNMENTS       ", &m.GetCoinAssignments(), "COIN ASSIGNMENTS", {kTest, 0}},
        {"CLOCK SETTING          ", &m.GetClockSetting(), "CLOCK SETTING", {kTest, 0}},
        {"NETWORK SETTING        ", m.GetNetworkSetting(), "NETWORK SETTING", {kTest, 0}},
        // Left only by TEST while SERVICE is held.
        {"INPUT TEST             ", &m.GetInputTest(), "INPUT TEST", {kService, kService | kTest, 0}},
        {"OUTPUT TEST            ", &m.GetOutputTest(), "OUTPUT TEST", {kTest, 0}},
        {"GAME ASSIGNMENTS       ", &m.GetGameAssignments(), "GAME ASSIGNMENTS", {kTest, 0}},
        {"GUN ADJUSTMENT         ", &m.GetGunAdjustment(), "GUN CALIBRATION SETTING", {kTest, 0}},
        {"NETWORK ASSIGNMENTS    ", &m.GetNetworkAssignments(), "NETWORK ASSIGNMENTS", {kTest, 0}},
        {"BOOKKEEPING            ",
         &m.GetBookkeeping().GetCoinPage(),
         "PAGE1/4",
         {kTest, 0, 0, 0, kTest, 0, 0, 0, kTest, 0, 0, 0, kTest, 0}},
        {"BACKUP DATA CLEAR      ", &m.GetBackupClear(), "BACKUP DATA CLEAR", {kTest, 0}},
    };
    const std::vector<uint8_t> settings = StoredSettings();
    const std::vector<uint8_t> sram = Sram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_NE(c.page, nullptr);
        ASSERT_TRUE(Select(c.link));
        Press(kTest);
        Settle();
        ASSERT_EQ(test_->GetTop(), c.page);
        EXPECT_NE(draw_->Snapshot().find(c.title), std::string::npos) << draw_->Snapshot();
        for (uint32_t buttons : c.leave) Tick(buttons);
        Settle();
        ASSERT_EQ(test_->GetTop(), menu_.get());
        EXPECT_EQ(CursorLine(), c.link);
        EXPECT_NE(draw_->Snapshot().find("GAME TEST MENU"), std::string::npos);
    }
    // Pages left without a change leave the stored records as they were
    // (the assignment pages rewrite the settings on every exit: the same
    // bytes), and nothing was cleared.
    CBackupMgr::Save();
    EXPECT_EQ(StoredSettings(), settings);
    EXPECT_EQ(Sram(), sram);
    ASSERT_TRUE(Select("EXIT                   "));
    Press(kTest);
    EXPECT_EQ(test_->GetTop(), &opener_);
}

}  // namespace
