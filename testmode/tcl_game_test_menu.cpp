/*
 * Builds the operator's root test page and the page that wipes backup data, both on top of the
 * TCL_MENU base that ticks and draws their items. The root page holds its pages as members and
 * reaches them through link items, so its own work is the order, spacing and visibility of the
 * lines. The clear page is a small state machine over ticks: YES latches, the next tick runs the
 * clear once and keeps its result, and Draw picks its words from that result. Both pages hang
 * their instructions on the same screen-dependent row.
 */
#include "testmode/tcl_game_test_menu.h"

#include <cstdio>
#include <initializer_list>

#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "testmode/tcl_network_setting.h"
#include "testmode/tcl_storage_information.h"
#include "testmode/tcl_system_information.h"
#include "testmode/test_data_context.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The row of "SELECT WITH SERVICE BUTTON": 20 on the 5:3 screen, 26 on the others.
int32_t SelectRow() { return CBackupMgr::GetScreenType() == 2 ? 20 : 26; }

// The column is the caller's current x, the row is fixed by the screen type; without a current
// renderer the line is skipped.
void DrawSelectLine(int32_t column) {
    if (TCL_DRAW* draw = TclGetCurrentDraw()) {
        draw->DrawText(TCL_POINT(column, SelectRow()), "SELECT WITH SERVICE BUTTON", kWhite, 1, 0);
    }
}

}  // namespace

// ---- the confirmation line

void TCL_CONFIRM_ITEM::OnTick(uint32_t flags) {
    // Once latched the line swallows its flags, so the button that confirmed, or a later one,
    // can't decide or move it again.
    if (latch_) return;
    TCL_CURSOR_ITEM::OnTick(flags);
}

void TCL_CONFIRM_ITEM::OnUp() {
    if (!latch_ && GetParent()) GetParent()->MoveCursor(-1);
}

void TCL_CONFIRM_ITEM::OnDown() {
    if (!latch_ && GetParent()) GetParent()->MoveCursor(1);
}

// ---- BACKUP DATA CLEAR

TCL_BACKUP_CLEAR_MENU::TCL_BACKUP_CLEAR_MENU()
    : title_("BACKUP DATA CLEAR"), guide_("", 0), yes_("YES (CLEAR)"), no_("NO (CANCEL)", nullptr) {
    yes_.SetAlign(1);
    no_.SetAlign(1);
    AddItem(&title_);
    AddItem(&yes_);
    AddItem(&no_);
    AddItem(&guide_);
    SetCursor(-1);
}

// The page object outlives a visit, so each entry starts the question afresh. The latch has to
// fall together with completed_: with completed_ at 0 and the latch still 1, the first tick would
// clear without asking.
void TCL_BACKUP_CLEAR_MENU::OnEnter() {
    completed_ = 0;
    result_ = 0;
    yes_.SetLatch(0);
    SetCursor(-1);
}

void TCL_BACKUP_CLEAR_MENU::OnTick(uint32_t flags) {
    // After the clear the NO line's decision is borrowed as the way out. The cursor still rests on
    // the latched YES line, which ignores the same flags when the base tick below runs.
    if (completed_) {
        if (flags & kTclFlagDecide) no_.OnDecide();
    } else if (yes_.GetLatch()) {
        // Set before the call, so the clear runs once per visit whether it succeeds or fails; a
        // failure is not retried on later ticks.
        completed_ = 1;
        result_ = Clear();
    }
    TCL_MENU::OnTick(flags);
}

int32_t TCL_BACKUP_CLEAR_MENU::Clear() {
    TestDataContext* context = TestDataContext::GetCurrent();
    // A stand-in for a board that is not ready must not reach backup memory.
    if (!context || context->AreSavesDisabled() || !context->GetCreditRecord()) {
        std::printf("TCL_BACKUP_CLEAR_MENU::Clear refused: the board is not ready\n");
        return kTestDataSaveRefused;
    }
    amCreditClear();
    auto* credit = reinterpret_cast<AmSysDataCreditRecord*>(context->GetCreditRecord());
    amCreditIsChanged(1);
    // The context's record has to take over the cleared credit data and bookkeeping before
    // TestCreditRecordWrite, or the write would put the old contents back.
    amCreditGetPlayerData(credit->slots);
    amCreditIsChanged(2);
    amCreditGetBookkeeping(&credit->bookkeeping);
    int32_t result = context->TestCreditRecordWrite();
    KoPrintDebug("Backup Cleared\n");
    // The statistics and rankings are written by the backup manager's next
    // save, which it makes only once its records are loaded.
    CBackupMgr::ClearStats();
    // A failed credit write keeps its own code; a good one turns into -1 when the backup manager
    // is absent or its records are not loaded, because the statistics would then not be saved.
    if (result == 0 && (!CBackupMgr::Get() || !CBackupMgr::IsLoaded())) result = -1;
    std::fputs("Clear", stderr);
    return result;
}

TCL_POINT TCL_BACKUP_CLEAR_MENU::Draw(TCL_POINT pos) {
    pos = title_.Draw(pos);
    TCL_DRAW* draw = TclGetCurrentDraw();
    if (completed_) {
        const char* text = "COMPLETED";
        if (result_ == kTestDataSaveRefused) {
            text = "BOARD NOT READY: NOTHING CLEARED";
        } else if (result_ != 0) {
            text = "CLEAR FAILED";
        }
        if (draw) draw->DrawText(TCL_POINT(pos.x, 12), text, kWhite, 3, 0);
        guide_.SetText("PRESS TEST BUTTON TO EXIT");
    } else {
        pos = yes_.Draw(pos);
        pos = no_.Draw(pos);
        DrawSelectLine(pos.x);
        guide_.SetText("AND PRESS TEST BUTTON");
    }
    return guide_.Draw(TCL_POINT(pos.x, SelectRow()));
}

// ---- GAME TEST MENU

TCL_GAME_TEST_MENU::TCL_GAME_TEST_MENU()
    : systemInformation_(TclCreateSystemInformationMenu()),
      storageInformation_(TclCreateStorageInformationMenu()),
      networkSetting_(TclCreateNetworkSettingMenu()),
      title_("GAME TEST MENU"),
      systemInformationLink_("SYSTEM INFORMATION     ", systemInformation_.get()),
      storageInformationLink_("STORAGE INFORMATION    ", storageInformation_.get()),
      monitorTestLink_("MONITOR TEST           ", &monitorTest_),
      coinAssignmentsLink_("COIN ASSIGNMENTS       ", &coinAssignments_),
      clockSettingLink_("CLOCK SETTING          ", &clockSetting_),
      networkSettingLink_("NETWORK SETTING        ", networkSetting_.get()),
      inputTestLink_("INPUT TEST             ", &inputTest_),
      outputTestLink_("OUTPUT TEST            ", &outputTest_),
      gameAssignmentsLink_("GAME ASSIGNMENTS       ", &gameAssignments_),
      gunAdjustmentLink_("GUN ADJUSTMENT         ", &gunAdjustment_),
      networkAssignmentsLink_("NETWORK ASSIGNMENTS    ", &networkAssignments_),
      bookkeepingLink_("BOOKKEEPING            ", &bookkeeping_),
      backupClearLink_("BACKUP DATA CLEAR      ", &backupClear_),
      exit_("EXIT                   ", nullptr),
      blank_(""),
      guide_("AND PRESS TEST BUTTON", 0) {
    AddItem(&title_);
    // The order here is the list order given to the base menu. The labels are padded to one
    // length, 23 characters, so the common alignment treats them alike.
    for (TCL_LINK_ITEM* link : std::initializer_list<TCL_LINK_ITEM*>{
             &systemInformationLink_, &storageInformationLink_, &monitorTestLink_, &coinAssignmentsLink_,
             &clockSettingLink_, &networkSettingLink_, &inputTestLink_, &outputTestLink_, &gameAssignmentsLink_,
             &gunAdjustmentLink_, &networkAssignmentsLink_, &bookkeepingLink_, &backupClearLink_, &exit_}) {
        link->SetAlign(1);
        AddItem(link);
    }
    AddItem(&guide_);
    SetCursor(-1);
}

void TCL_GAME_TEST_MENU::OnTick(uint32_t flags) {
    // Cabinet id 1 is the one shown as CABINET ID 2, so id 1 with communication 1 hides the line,
    // while id 1 with communication 0 keeps it. Checked before the base tick on every tick, so a
    // changed setting takes effect without rebuilding the page.
    const bool secondOfPair = CBackupMgr::GetCabinetId() == 1 && CBackupMgr::GetCommunication() == 1;
    gameAssignmentsLink_.SetVisible(secondOfPair ? 0 : 1);
    TCL_MENU::OnTick(flags);
}

TCL_POINT TCL_GAME_TEST_MENU::Draw(TCL_POINT pos) {
    pos = title_.Draw(pos);
    for (TCL_ITEM* link : std::initializer_list<TCL_ITEM*>{
             &systemInformationLink_, &storageInformationLink_, &monitorTestLink_, &coinAssignmentsLink_,
             &clockSettingLink_, &networkSettingLink_, &inputTestLink_, &outputTestLink_, &gameAssignmentsLink_,
             &gunAdjustmentLink_, &networkAssignmentsLink_, &bookkeepingLink_, &backupClearLink_}) {
        pos = link->Draw(pos);
    }
    // The blank line is drawn but was never added to the item list: it sets EXIT apart without
    // becoming an entry of the menu.
    pos = blank_.Draw(pos);
    pos = exit_.Draw(pos);
    DrawSelectLine(pos.x);
    return guide_.Draw(TCL_POINT(pos.x, SelectRow()));
}
