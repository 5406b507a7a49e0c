/*
 * Lets an operator edit six game settings in a local byte array to which the page's lines are
 * bound. Entering the page fills the array from the backup manager, ticks let the lines change it,
 * and leaving copies all six bytes to the settings record and saves. Throughout, the initial
 * mission point is held at or below the maximum: on entry, around each tick and once more before
 * storing. Two helpers choose the guide rows by screen type for this page and others.
 */
#include "testmode/tcl_game_assignments.h"

#include <initializer_list>

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"

namespace {

const char* const kDifficulties[] = {"VERY EASY ", "EASY      ", "NORMAL    ", "HARD      ", "VERY HARD ", nullptr};
const char* const kAdvertiseSounds[] = {"OFF       ", "NORMAL    ", "3/4       ", "1/2       ", "1/4       ", nullptr};

// Slots of values_. The constructor binds each line to its slot, and entry and exit use the same
// slots, so a new setting needs a place in all three and a larger array.
enum { kVersus, kStory, kMatchCount, kInitialPoint, kMaxPoint, kAdvertise };

}  // namespace

int32_t TclSelectGuideRow() { return CBackupMgr::GetScreenType() == 2 ? 20 : 26; }

int32_t TclGuideRow() { return CBackupMgr::GetScreenType() == 2 ? 21 : 27; }

// ---- integer line with moving limits

TCL_GAME_INTEGER_ITEM::TCL_GAME_INTEGER_ITEM(const char* label, uint8_t* value, int32_t minimum, int32_t maximum)
    : TCL_INTEGER_ITEM(label, value, minimum, maximum), bound_(value), minimum_(minimum), maximum_(maximum) {}

// The limit is kept here for GetMin and also handed to the base class. A value below it is raised
// at once, without waiting for the operator to step the line.
void TCL_GAME_INTEGER_ITEM::SetMin(int32_t minimum) {
    if (!bound_) return;
    minimum_ = minimum;
    TCL_INTEGER_ITEM::SetMin(minimum);
    if (*bound_ < minimum) {
        *bound_ = static_cast<uint8_t>(minimum);
        SetChanged(1);
    }
}

void TCL_GAME_INTEGER_ITEM::SetMax(int32_t maximum) {
    if (!bound_) return;
    maximum_ = maximum;
    TCL_INTEGER_ITEM::SetMax(maximum);
    // With a value of 5, a new maximum of 3 stores 3 and marks the line changed. With a value of 2
    // only the limit moves.
    if (*bound_ > maximum) {
        *bound_ = static_cast<uint8_t>(maximum);
        SetChanged(1);
    }
}

// ---- page

TCL_GAMEASG_MENU::TCL_GAMEASG_MENU()
    : title_("GAME ASSIGNMENTS"),
      blank_(""),
      difficultyHeading_("GAME DIFFICULTY                  ", ""),
      versus_("VERSUS MODE            ", &values_[kVersus], kDifficulties),
      story_("STORY MODE             ", &values_[kStory], kDifficulties),
      matchCount_("MATCH COUNT             %d         ", &values_[kMatchCount], 1, 4),
      missionHeading_("MISSION POINT SETTING            ", ""),
      initialPoint_("INITIAL MISSION POINT  %d        ", &values_[kInitialPoint], 1, 6),
      maxPoint_("MAX MISSION POINT      %d        ", &values_[kMaxPoint], 1, 6),
      advertise_("ADVERTISE SOUND         ", &values_[kAdvertise], kAdvertiseSounds),
      exit_("EXIT                               ", nullptr),
      guide_("AND PRESS TEST BUTTON", 0) {
    for (TCL_ITEM* item :
         {static_cast<TCL_ITEM*>(&difficultyHeading_), static_cast<TCL_ITEM*>(&versus_),
          static_cast<TCL_ITEM*>(&story_), static_cast<TCL_ITEM*>(&matchCount_),
          static_cast<TCL_ITEM*>(&missionHeading_), static_cast<TCL_ITEM*>(&initialPoint_),
          static_cast<TCL_ITEM*>(&maxPoint_), static_cast<TCL_ITEM*>(&advertise_), static_cast<TCL_ITEM*>(&exit_)}) {
        item->SetAlign(1);
    }
    // Draw does not use this list but names the items again, so a line added here must be added
    // there too.
    for (TCL_ITEM* item :
         {static_cast<TCL_ITEM*>(&title_), &blank_, static_cast<TCL_ITEM*>(&difficultyHeading_),
          static_cast<TCL_ITEM*>(&versus_), static_cast<TCL_ITEM*>(&story_), static_cast<TCL_ITEM*>(&matchCount_),
          static_cast<TCL_ITEM*>(&missionHeading_), static_cast<TCL_ITEM*>(&initialPoint_),
          static_cast<TCL_ITEM*>(&maxPoint_), static_cast<TCL_ITEM*>(&advertise_), static_cast<TCL_ITEM*>(&exit_),
          static_cast<TCL_ITEM*>(&guide_)}) {
        AddItem(item);
    }
    SetCursor(-1);
}

TCL_GAMEASG_MENU::~TCL_GAMEASG_MENU() { KoPrintWarning("TCL_GAMEASG_MENU::~TCL_GAMEASG_MENU()\n"); }

void TCL_GAMEASG_MENU::OnEnter() {
    values_[kVersus] = static_cast<uint8_t>(CBackupMgr::GetVersusDifficulty());
    values_[kStory] = static_cast<uint8_t>(CBackupMgr::GetStoryDifficulty());
    values_[kMatchCount] = static_cast<uint8_t>(CBackupMgr::GetMatchCount());
    values_[kInitialPoint] = static_cast<uint8_t>(CBackupMgr::GetInitialMissionPoint());
    values_[kMaxPoint] = static_cast<uint8_t>(CBackupMgr::GetMaxMissionPoint());
    values_[kAdvertise] = static_cast<uint8_t>(CBackupMgr::GetAdvertiseSound());
    // Has to follow the loading above, since it works on the loaded bytes: a stored maximum of 4
    // pulls a stored initial point of 5 down to 4.
    initialPoint_.SetMax(values_[kMaxPoint]);
    TCL_MENU::OnEnter();
}

void TCL_GAMEASG_MENU::OnTick(uint32_t flags) {
    // Brings the limit up to date before the lines are ticked, so that the initial point is not
    // stepped against an old maximum.
    if (maxPoint_.IsChanged()) initialPoint_.SetMax(values_[kMaxPoint]);
    TCL_MENU::OnTick(flags);
    // Again after the lines: a maximum stepped below the initial value pulls
    // it down on the same tick.
    if (maxPoint_.IsChanged()) initialPoint_.SetMax(values_[kMaxPoint]);
}

void TCL_GAMEASG_MENU::OnExit() {
    // Last check on the bytes about to be stored: an initial point of 5 with a maximum of 3 goes
    // out as 3.
    if (values_[kInitialPoint] > values_[kMaxPoint]) values_[kInitialPoint] = values_[kMaxPoint];
    BackupSettings* settings = CBackupMgr::GetSettings();
    settings->versusDifficulty = values_[kVersus];
    settings->storyDifficulty = values_[kStory];
    settings->matchCount = values_[kMatchCount];
    settings->initialMissionPoint = values_[kInitialPoint];
    settings->maxMissionPoint = values_[kMaxPoint];
    settings->advertiseSound = values_[kAdvertise];
    // The record is filled before the save is requested and run, so that the new values are the
    // ones saved.
    CBackupMgr::RequestSaveSettings();
    CBackupMgr::Save();
    TCL_MENU::OnExit();
}

TCL_POINT TCL_GAMEASG_MENU::Draw(TCL_POINT pos) {
    // Each item returns the position for the next, so this order is the order on screen. The blank
    // item is used twice, the second time to set EXIT apart.
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&title_), &blank_, static_cast<TCL_ITEM*>(&difficultyHeading_),
                           static_cast<TCL_ITEM*>(&versus_), static_cast<TCL_ITEM*>(&story_),
                           static_cast<TCL_ITEM*>(&matchCount_), static_cast<TCL_ITEM*>(&missionHeading_),
                           static_cast<TCL_ITEM*>(&initialPoint_), static_cast<TCL_ITEM*>(&maxPoint_),
                           static_cast<TCL_ITEM*>(&advertise_), &blank_, static_cast<TCL_ITEM*>(&exit_)}) {
        pos = item->Draw(pos);
    }
    // The guide text sits on a fixed row however far the lines reached. One row further down gives
    // 21 or 27, the same row as TclGuideRow.
    pos.y = TclSelectGuideRow();
    if (TCL_DRAW* draw = TclGetCurrentDraw()) draw->DrawText(pos, "SELECT WITH SERVICE BUTTON", kTclColorNormal, 1, 0);
    pos.Offset(0, 1);
    return guide_.Draw(pos);
}
