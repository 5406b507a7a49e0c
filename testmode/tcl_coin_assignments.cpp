/*
 * Edits the coin and credit settings on a main page with two sub-pages, one for detailed rates and
 * one for game costs. Each page has its own working copy of the coin record, and its lines change
 * bytes of that copy in place. The pages meet in the record of the current TestDataContext: they
 * load from it on entry, store back into it, and then have it saved. The main page stores its copy
 * before a sub-page opens and compares it again afterwards, so edits pass both ways. All three
 * report a failed save through one flag in the main page, which shows the error line.
 */
#include "testmode/tcl_coin_assignments.h"

#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/am_chunk_data.h"
#include "board/am_credit.h"
#include "testmode/test_data_context.h"

namespace {

// The position in the list is the stored byte, 0 COMMON and 1 INDIVIDUAL. Other code here tests
// the chute type against 1, so the order matters.
const char* const kCommonIndividual[] = {"COMMON", "INDIVIDUAL", nullptr};
constexpr char kGuide[] = "SELECT WITH SERVICE AND PRESS TEST";
constexpr char kTitle[] = "COIN ASSIGNMENTS";
constexpr char kBootInfoPath[] = "/tmp/dizereve/dizereve";
// Cost names lie in the GBID data as fields of kCostNameSize bytes from this offset on: the third
// one starts at 256 + 2 * 32 = 320.
constexpr int32_t kCostNameOffset = 256;
constexpr int32_t kCostNameSize = 32;

// Returns a reference into the working copy, so assigning to the result edits the record itself.
// The byte numbers count from the start of the configuration, not of the record.
uint8_t& Config(uint8_t* work, int32_t byte) { return work[kCoinConfigOffset + byte]; }

// Shown and edited as 1: a zero would divide the rate table by zero.
void RaiseZeroRates(uint8_t* work) {
    // No line is marked as changed here, so a raised zero does not cause a save by itself.
    for (int32_t byte : {kCoinMultiplier1, kCoinMultiplier2, kCoinPerCredit}) {
        if (Config(work, byte) == 0) Config(work, byte) = 1;
    }
}

// The chute a chute-2 line shows: chute 1 with INDIVIDUAL chutes.
bool ShowsChuteOne(uint8_t* work, int32_t chute) { return chute == 0 || Config(work, kCoinChuteType) == 1; }

// Null without a context. LoadRecord and StoreRecord then do nothing, and the pages go on with
// their own copies.
uint8_t* CoinRecord() {
    TestDataContext* context = TestDataContext::GetCurrent();
    return context ? context->GetCoinRecord() : nullptr;
}

void LoadRecord(uint8_t* work) {
    if (uint8_t* record = CoinRecord()) std::memcpy(work, record, kCoinRecordSize);
}

void StoreRecord(const uint8_t* work) {
    if (uint8_t* record = CoinRecord()) std::memcpy(record, work, kCoinRecordSize);
}

// Saves the coin settings; a failure is told and kept for the page to show.
void SaveRecord(const char* page, int32_t* saveFailed) {
    TestDataContext* context = TestDataContext::GetCurrent();
    // What is saved is the context's record and not a page's working copy, so StoreRecord has to
    // run first. A missing context counts as a failure.
    const int result = context ? context->TestCoinRecordWrite() : -1;
    if (result != 0) std::printf("%s save failed (%d)\n", page, result);
    // Each save rewrites the flag, so a later success clears an earlier failure.
    if (saveFailed) *saveFailed = result != 0 ? 1 : 0;
}

// The second row of a two-row line: the line's alignment, attribute 0, grey
// while the line is.
void DrawValueRow(TCL_ITEM* line, TCL_POINT pos, const char* text) {
    if (TCL_DRAW* draw = TclGetCurrentDraw()) {
        draw->DrawText(pos, text, line->IsDisable() ? kTclColorGrey : kTclColorNormal, line->GetAlign(), 0);
    }
}

}  // namespace

// ---- COIN ASSIGNMENTS rate line

TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::TCL_COIN_ASSIGNMENTS_COINRATE_ITEM(const char* label, uint8_t* work, int32_t chute)
    : TCL_CURSOR_ITEM(label), work_(work), chute_(chute) {}

// Chute 1 walks a ring of ten settings: 1 to 5 coins for one credit, then one coin for 2 to 5
// credits, then free play. Chute 2 only steps its own multiplier.
void TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::OnDecide() {
    uint8_t& multiplier1 = Config(work_, kCoinMultiplier1);
    uint8_t& multiplier2 = Config(work_, kCoinMultiplier2);
    uint8_t& perCredit = Config(work_, kCoinPerCredit);
    // Detail settings and free play are not rates this line can step from. A press on either chute
    // then starts again at one coin, one credit for both chutes, without a bonus.
    if (Config(work_, kCoinSimpleRate) == 0 || Config(work_, kCoinFreePlay) == 1) {
        Config(work_, kCoinSimpleRate) = 1;
        Config(work_, kCoinFreePlay) = 0;
        multiplier1 = multiplier2 = 1;
        Config(work_, kCoinBonusAdder) = 0;
        perCredit = 1;
    } else if (chute_ == 0) {
        if (multiplier1 == 1) {
            // From 5 coins the count goes to 6, so it returns to 1 and the multiplier starts at 2:
            // "5 COIN(S) COUNT AS 1" is followed by "1 COIN(S) COUNT AS 2".
            if (++perCredit > 5) {
                perCredit = 1;
                multiplier1 = 2;
            }
        } else if (++multiplier1 > 5) {
            // Past 5 credits both multipliers go back to 1 and free play comes on. The next press
            // takes the first branch above.
            multiplier1 = multiplier2 = 1;
            Config(work_, kCoinFreePlay) = 1;
        }
    } else if (perCredit == 1) {
        multiplier2 = multiplier2 >= 5 ? 1 : multiplier2 + 1;
    }
    // Each press marks the line, even one that moved no byte, and a marked line makes the page
    // save on exit.
    SetChanged(1);
}

const char* TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::GetValueText() {
    // Free play is tested first because it hides whatever rate is stored beneath it.
    if (Config(work_, kCoinFreePlay) == 1) {
        std::snprintf(value_, sizeof value_, "    FREE PLAY");
    } else if (Config(work_, kCoinSimpleRate) == 0) {
        std::snprintf(value_, sizeof value_, "    DETAIL SETTING");
    } else {
        // The coins per credit come first in the text and the multiplier second: 3 and 1 read "3
        // COIN(S) COUNT AS 1 CREDIT(S)".
        const int32_t multiplier = Config(work_, ShowsChuteOne(work_, chute_) ? kCoinMultiplier1 : kCoinMultiplier2);
        std::snprintf(value_, sizeof value_, "    %d COIN(S) COUNT AS %d CREDIT(S)", Config(work_, kCoinPerCredit),
                      multiplier);
    }
    return value_;
}

TCL_POINT TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::Draw(TCL_POINT pos) {
    // The chute type can change on this same page, so the second chute's line is greyed or freed
    // anew at each draw.
    if (chute_ == 1) SetDisable(Config(work_, kCoinChuteType) == 1 ? 1 : 0);
    if (!IsVisible()) return pos;
    pos = TCL_CURSOR_ITEM::Draw(pos);
    DrawValueRow(this, pos, GetValueText());
    // The line takes two rows, label and value, and the next line starts below both.
    pos.Offset(0, 1);
    return pos;
}

// ---- DETAIL SETTING lines

TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::TCL_COIN_DETAIL_SETTING_COINRATE_ITEM(const char* label, uint8_t* work,
                                                                             int32_t chute)
    : TCL_CURSOR_ITEM(label), work_(work), chute_(chute) {}

void TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::OnDecide() {
    uint8_t& multiplier = Config(work_, chute_ == 0 ? kCoinMultiplier1 : kCoinMultiplier2);
    // Runs from 1 to 9 and then back to 1. It never gives 0, and a stored value above 9 also
    // returns to 1.
    multiplier = multiplier >= 9 ? 1 : multiplier + 1;
    SetChanged(1);
}

TCL_POINT TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::Draw(TCL_POINT pos) {
    // Chute 2 follows chute 1 when the chute type is 1, so its own multiplier cannot be chosen
    // then.
    if (chute_ == 1) SetDisable(Config(work_, kCoinChuteType) == 1 ? 1 : 0);
    if (!IsVisible()) return pos;
    pos = TCL_CURSOR_ITEM::Draw(pos);
    char value[kTclTextSize];
    const int32_t multiplier = Config(work_, ShowsChuteOne(work_, chute_) ? kCoinMultiplier1 : kCoinMultiplier2);
    std::snprintf(value, sizeof value, "    1 COIN COUNT AS %d COIN(S)", multiplier);
    DrawValueRow(this, pos, value);
    pos.Offset(0, 1);
    return pos;
}

TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM(uint8_t* work)
    : TCL_CURSOR_ITEM(" "), work_(work) {}

void TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::OnDecide() {
    uint8_t& bonus = Config(work_, kCoinBonusAdder);
    // The values run 0, 2, 3 up to 9 and back to 0. 1 is left out because the rate table counts a
    // bonus only above 1, and a stored 1 moves on to 2.
    bonus = bonus >= 9 ? 0 : bonus < 2 ? 2 : bonus + 1;
    SetChanged(1);
}

TCL_POINT TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::Draw(TCL_POINT pos) {
    if (!IsVisible()) return pos;
    const int32_t bonus = Config(work_, kCoinBonusAdder);
    char label[kTclTextSize];
    if (bonus == 0) {
        std::snprintf(label, sizeof label, "BONUS ADDER       NO BONUS ADDER");
    } else {
        std::snprintf(label, sizeof label, "BONUS ADDER       %d COINS GIVE", bonus);
    }
    // The value is part of the label, so the label is built again for each draw before the base
    // class draws it.
    SetText(label);
    pos = TCL_CURSOR_ITEM::Draw(pos);
    if (bonus != 0) DrawValueRow(this, pos, "                    1 EXTRA COIN");
    // The second row is used up even when there is no bonus text, so the lines below do not jump
    // when the bonus is switched on or off.
    pos.Offset(0, 1);
    return pos;
}

TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM(uint8_t* work)
    : TCL_CURSOR_ITEM(" "), work_(work) {}

void TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::OnDecide() {
    uint8_t& perCredit = Config(work_, kCoinPerCredit);
    // Runs from 1 to 9 and back to 1, so the divisor of the rate table is never set to 0 here.
    perCredit = (perCredit >= 9 || perCredit == 0) ? 1 : perCredit + 1;
    SetChanged(1);
}

TCL_POINT TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::Draw(TCL_POINT pos) {
    char label[kTclTextSize];
    std::snprintf(label, sizeof label, "COIN TO CREDIT    %d COIN(S) 1 CREDIT", Config(work_, kCoinPerCredit));
    SetText(label);
    return TCL_CURSOR_ITEM::Draw(pos);
}

TCL_COIN_DETAIL_SETTING_SHOW_RATE::TCL_COIN_DETAIL_SETTING_SHOW_RATE(uint8_t* work, int32_t chute)
    : TCL_ITEM(" "), work_(work), chute_(chute) {}

// Works out what 1 to 9 coins buy at the present settings. It reads the working copy at each draw,
// so a change to a line above shows here without being saved.
TCL_POINT TCL_COIN_DETAIL_SETTING_SHOW_RATE::Draw(TCL_POINT pos) {
    if (!IsVisible()) return pos;
    const bool chuteOne = ShowsChuteOne(work_, chute_);
    const bool grey = chute_ == 1 && chuteOne;
    const int32_t multiplier = Config(work_, chuteOne ? kCoinMultiplier1 : kCoinMultiplier2);
    const int32_t bonus = Config(work_, kCoinBonusAdder);
    // A second guard against dividing by zero, so the table does not depend on RaiseZeroRates
    // having run.
    const int32_t perCredit = Config(work_, kCoinPerCredit) ? Config(work_, kCoinPerCredit) : 1;

    char texts[4][kTclTextSize];
    // The padding makes this row 43 characters wide like the other three, so one alignment keeps
    // their columns under each other.
    std::snprintf(texts[0], kTclTextSize, "COIN CHUTE #%d OPERATION%20s", chuteOne ? 1 : 2, "");
    std::snprintf(texts[1], kTclTextSize, "COIN     1   2   3   4   5   6   7   8   9 ");
    // The remainder row starts one column further right than the credit row, which puts the slash
    // under the last credit digit.
    std::string credits = "CREDIT", remainders = "       ";
    char cell[16];
    for (int32_t coins = 1; coins <= 9; ++coins) {
        // With multiplier 2, bonus 4 and 3 coins per credit, 4 coins count as 8, plus 8 / 4 = 2
        // extra, so 10: 3 credits and a remainder shown as 1/3. 5 coins count as 10 + 2 = 12,
        // which is 4 credits and an empty cell.
        int32_t counted = coins * multiplier;
        if (bonus > 1) counted += counted / bonus;
        std::snprintf(cell, sizeof cell, "%4d", counted / perCredit);
        credits += cell;
        const int32_t remainder = counted % perCredit;
        if (remainder != 0) {
            std::snprintf(cell, sizeof cell, " %d/%d", remainder, perCredit);
        } else {
            std::snprintf(cell, sizeof cell, "    ");
        }
        remainders += cell;
    }
    credits += " ";
    std::snprintf(texts[2], kTclTextSize, "%s", credits.c_str());
    std::snprintf(texts[3], kTclTextSize, "%s", remainders.c_str());

    pos.Offset(0, 1);
    TCL_DRAW* draw = TclGetCurrentDraw();
    // The position moves on even without a renderer, so the lines below get the same place either
    // way.
    for (const char* text : texts) {
        if (draw) draw->DrawText(pos, text, grey ? kTclColorGrey : kTclColorNormal, 1, 0);
        pos.Offset(0, 1);
    }
    return pos;
}

// ---- GAME COST SETTING line

TCL_GAME_COST_ITEM::TCL_GAME_COST_ITEM(const char* label, uint8_t* value) : TCL_INTEGER_ITEM(label, value, 1, 9) {}

// A null name is stored as empty, which sends GetText back to the plain label.
void TCL_GAME_COST_ITEM::SetName(const char* name) { std::snprintf(name_, sizeof name_, "%s", name ? name : ""); }

const char* TCL_GAME_COST_ITEM::GetText() {
    // Without a name the label is used, and that one is a format with a %d for the value. With a
    // name, a value of 3 under the cursor reads "->3 " and then the name; two spaces replace the
    // arrow elsewhere so the text does not shift.
    if (!name_[0]) return TCL_INTEGER_ITEM::GetText();
    // The name is file data: joined as text, never used as a format.
    std::snprintf(text_, sizeof text_, "%s%d %.40s", GetCursorFlag() ? "->" : "  ", GetValue(), name_);
    return text_;
}

// ---- DETAIL SETTING

TCL_COIN_DETAIL_SETTING_MENU::TCL_COIN_DETAIL_SETTING_MENU(int32_t* saveFailed)
    : saveFailed_(saveFailed),
      title_(kTitle, "DETAIL SETTING"),
      multiplier1_("COIN CHUTE #1 MULTIPLIER", work_, 0),
      multiplier2_("COIN CHUTE #2 MULTIPLIER", work_, 1),
      bonus_(work_),
      creditRate_(work_),
      exit_("EXIT", nullptr),
      rate1_(work_, 0),
      rate2_(work_, 1),
      guide_(kGuide, 0) {
    for (TCL_ITEM* item :
         {static_cast<TCL_ITEM*>(&title_), static_cast<TCL_ITEM*>(&multiplier1_), static_cast<TCL_ITEM*>(&multiplier2_),
          static_cast<TCL_ITEM*>(&bonus_), static_cast<TCL_ITEM*>(&creditRate_), static_cast<TCL_ITEM*>(&exit_),
          static_cast<TCL_ITEM*>(&rate1_), static_cast<TCL_ITEM*>(&rate2_), static_cast<TCL_ITEM*>(&guide_)}) {
        AddItem(item);
    }
    SetCursor(-1);
    RaiseZeroRates(work_);
}

void TCL_COIN_DETAIL_SETTING_MENU::OnEnter() {
    std::printf("TCL_COIN_DETAIL_SETTING_MENU::OnEnter\n");
    LoadRecord(work_);
    RaiseZeroRates(work_);
    // The marks of an earlier visit must go, or leaving without an edit would save again.
    for (TCL_CURSOR_ITEM* line :
         {static_cast<TCL_CURSOR_ITEM*>(&multiplier1_), static_cast<TCL_CURSOR_ITEM*>(&multiplier2_),
          static_cast<TCL_CURSOR_ITEM*>(&bonus_), static_cast<TCL_CURSOR_ITEM*>(&creditRate_)}) {
        line->SetChanged(0);
    }
}

void TCL_COIN_DETAIL_SETTING_MENU::OnExit() {
    std::printf("TCL_COIN_DETAIL_SETTING_MENU::OnExit\n");
    // Without an edit the record stays untouched, so just looking at the page ends neither free
    // play nor a simple rate.
    if (!multiplier1_.IsChanged() && !multiplier2_.IsChanged() && !bonus_.IsChanged() && !creditRate_.IsChanged()) {
        return;
    }
    AmCreditConfig config;
    std::memcpy(&config, work_ + kCoinConfigOffset, sizeof config);
    // The main page shows either a rate or DETAIL SETTING by this flag, so it is worked out again
    // from the edited values.
    Config(work_, kCoinSimpleRate) = amCreditIsSimpleRate(&config) ? 1 : 0;
    // An edited detail rate switches free play off, since free play would hide it.
    Config(work_, kCoinFreePlay) = 0;
    StoreRecord(work_);
    std::printf("TCL_COIN_DETAIL_SETTING_MENU::OnExit save setting\n");
    SaveRecord("TCL_COIN_DETAIL_SETTING_MENU::OnExit", saveFailed_);
}

// ---- GAME COST SETTING

TCL_GAME_COST_SETTING_MENU::TCL_GAME_COST_SETTING_MENU(int32_t* saveFailed)
    : saveFailed_(saveFailed),
      title_(kTitle, "GAME COST SETTING"),
      costs_{{"%d CREDIT(S) AS COST1", &work_[kCoinConfigOffset + kCoinCost1]},
             {"%d CREDIT(S) AS COST2", &work_[kCoinConfigOffset + kCoinCost1 + 1]},
             {"%d CREDIT(S) AS COST3", &work_[kCoinConfigOffset + kCoinCost1 + 2]},
             {"%d CREDIT(S) AS COST4", &work_[kCoinConfigOffset + kCoinCost1 + 3]},
             {"%d CREDIT(S) AS COST5", &work_[kCoinConfigOffset + kCoinCost1 + 4]},
             {"%d CREDIT(S) AS COST6", &work_[kCoinConfigOffset + kCoinCost1 + 5]},
             {"%d CREDIT(S) AS COST7", &work_[kCoinConfigOffset + kCoinCost1 + 6]},
             {"%d CREDIT(S) AS COST8", &work_[kCoinConfigOffset + kCoinCost1 + 7]}},
      exit_("EXIT", nullptr),
      guide_(kGuide, 0) {
    AddItem(&title_);
    for (TCL_GAME_COST_ITEM& cost : costs_) AddItem(&cost);
    AddItem(&exit_);
    AddItem(&guide_);
    SetCursor(-1);
}

void TCL_GAME_COST_SETTING_MENU::OnEnter() {
    std::printf("TCL_GAME_COST_SETTING_MENU::OnEnter\n");
    LoadRecord(work_);
    // The lines are reset before the names are read, so if that fails all eight stay visible with
    // their plain labels.
    for (TCL_GAME_COST_ITEM& cost : costs_) {
        cost.SetChanged(0);
        cost.SetVisible(1);
        cost.SetName(nullptr);
    }
    std::memset(gbid_, 0, sizeof gbid_);
    // Goes in as the room in the buffer and is read afterwards as the number of bytes delivered.
    uint32_t size = sizeof gbid_;
    // A system path: the chunk module finds it under the system root.
    if (amChunkDataGet(kBootInfoPath, "GBID", gbid_, &size) != 0 || size == 0) return;
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t offset = kCostNameOffset + i * kCostNameSize;
        char name[kCostNameSize + 1] = {};
        // Bytes past the chunk's end stay zero; a name without its NUL ends
        // at its field.
        if (offset < static_cast<int32_t>(size)) std::memcpy(name, gbid_ + offset, kCostNameSize);
        costs_[i].SetName(name);
        // A cost without a name is hidden, but its byte stays in the working copy and is stored
        // with the rest.
        if (!name[0]) costs_[i].SetVisible(0);
    }
}

void TCL_GAME_COST_SETTING_MENU::OnExit() {
    std::printf("TCL_GAME_COST_SETTING_MENU::OnExit\n");
    bool changed = false;
    // One changed cost is enough to store and save the whole record.
    for (TCL_GAME_COST_ITEM& cost : costs_) changed = changed || cost.IsChanged();
    if (!changed) return;
    StoreRecord(work_);
    std::printf("TCL_GAME_COST_SETTING_MENU::OnExit save setting\n");
    SaveRecord("TCL_GAME_COST_SETTING_MENU::OnExit", saveFailed_);
}

// ---- COIN ASSIGNMENTS

TCL_COIN_ASSIGNMENTS_MENU::TCL_COIN_ASSIGNMENTS_MENU()
    : detail_(&saveFailed_),
      cost_(&saveFailed_),
      title_(kTitle, " "),
      chuteType_("COIN CHUTE TYPE        ", &work_[kCoinConfigOffset + kCoinChuteType], kCommonIndividual),
      serviceType_("SERVICE TYPE           ", &work_[kCoinConfigOffset + kCoinServiceType], kCommonIndividual),
      rate1_("COIN CHUTE #1 COIN TO CREDIT RATE", work_, 0),
      rate2_("COIN CHUTE #2 COIN TO CREDIT RATE", work_, 1),
      detailLink_("DETAIL SETTING", &detail_),
      costLink_("GAME COST SETTING", &cost_),
      exit_("EXIT", nullptr),
      guide_(kGuide, 0),
      saveError_("SAVE ERROR: THE SETTING IS NOT STORED") {
    AddItem(&title_);
    AddItem(&chuteType_);
    AddItem(&serviceType_);
    AddItem(&rate1_);
    AddItem(&rate2_);
    // The indexes of the two links are kept so that OnTick can tell when a decide is about to open
    // a sub-page.
    detailIndex_ = AddItem(&detailLink_);
    costIndex_ = AddItem(&costLink_);
    AddItem(&exit_);
    AddItem(&guide_);
    // Not one of the page's own lines: shown only after a failed save.
    saveError_.SetVisible(0);
    AddItem(&saveError_);
    SetCursor(-1);
}

// Covers the four lines that decide whether OnExit saves. The links and EXIT hold no setting.
void TCL_COIN_ASSIGNMENTS_MENU::MarkUnchanged() {
    for (TCL_CURSOR_ITEM* line :
         {static_cast<TCL_CURSOR_ITEM*>(&chuteType_), static_cast<TCL_CURSOR_ITEM*>(&serviceType_),
          static_cast<TCL_CURSOR_ITEM*>(&rate1_), static_cast<TCL_CURSOR_ITEM*>(&rate2_)}) {
        line->SetChanged(0);
    }
}

void TCL_COIN_ASSIGNMENTS_MENU::OnEnter() {
    std::printf("TCL_COIN_ASSIGNMENTS_MENU::OnEnter\n");
    LoadRecord(work_);
    RaiseZeroRates(work_);
    MarkUnchanged();
    // The flag outlives a visit, so a save that failed while leaving this page is shown when it is
    // next entered.
    saveError_.SetVisible(saveFailed_);
}

void TCL_COIN_ASSIGNMENTS_MENU::OnTick(uint32_t flags) {
    if ((flags & kTclFlagDecide) && (GetCursor() == detailIndex_ || GetCursor() == costIndex_)) {
        std::printf("TCL_COIN_ASSIGNMENTS_MENU::OnTick Enter co-menu\n");
        // This must come before the base tick, which opens the sub-page: the sub-page loads the
        // context's record and would otherwise miss edits made here and not yet saved.
        StoreRecord(work_);
    }
    TCL_MENU::OnTick(flags);
    // Set again after the tick because a sub-page may have tried to save in the meantime.
    saveError_.SetVisible(saveFailed_);
}

void TCL_COIN_ASSIGNMENTS_MENU::OnCoExit() {
    const uint8_t* record = CoinRecord();
    // An equal record means that the sub-page changed nothing. The marks then stay, so this page's
    // own edits are still saved on exit.
    if (!record || std::memcmp(record, work_, kCoinRecordSize) == 0) return;
    std::printf("TCL_COIN_ASSIGNMENTS_MENU::OnCoExit changed setting\n");
    LoadRecord(work_);
    // The record the sub-page handed over for saving already held this page's edits, stored before
    // it opened, so they need no second save.
    MarkUnchanged();
}

void TCL_COIN_ASSIGNMENTS_MENU::OnExit() {
    // The record in memory takes the working copy on each exit, raised zeros included. Only a
    // marked line goes on to the save.
    StoreRecord(work_);
    if (!chuteType_.IsChanged() && !serviceType_.IsChanged() && !rate1_.IsChanged() && !rate2_.IsChanged()) return;
    std::printf("TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting\n");
    SaveRecord("TCL_COIN_ASSIGNMENTS_MENU::OnExit", &saveFailed_);
}
