#pragma once

#include <cstdint>

#include "testmode/tcl_menu.h"

// GAME ASSIGNMENTS: versus and story difficulty, match count, initial and
// maximum mission point and the advertise sound, bytes 15 to 20 of the
// game's settings record. Loaded on every entry, written and saved on every
// exit (changed or not).

// An integer line whose limits can move: a bound value outside a new limit
// is pulled inside it and the line is marked changed.
class TCL_GAME_INTEGER_ITEM : public TCL_INTEGER_ITEM {
public:
    TCL_GAME_INTEGER_ITEM(const char* label, uint8_t* value, int32_t minimum, int32_t maximum);
    virtual int32_t GetMin() { return minimum_; }
    virtual int32_t GetMax() { return maximum_; }
    // Nothing happens to the minimum of a line bound to nothing.
    void SetMin(int32_t minimum) override;
    // Nothing happens to a line bound to nothing.
    void SetMax(int32_t maximum) override;

private:
    uint8_t* bound_;
    int32_t minimum_;
    int32_t maximum_;
};

class TCL_GAMEASG_MENU : public TCL_MENU {
public:
    TCL_GAMEASG_MENU();
    ~TCL_GAMEASG_MENU() override;

    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    void OnExit() override;
    TCL_POINT Draw(TCL_POINT pos) override;

    // Versus, story, match count, initial, maximum, advertise sound.
    const uint8_t* GetValues() const { return values_; }

private:
    uint8_t values_[6] = {};
    TCL_TITLE_ITEM title_;
    TCL_ITEM blank_;
    TCL_STRING_ITEM difficultyHeading_;
    TCL_TOGGLE_ITEM versus_;
    TCL_TOGGLE_ITEM story_;
    TCL_GAME_INTEGER_ITEM matchCount_;
    TCL_STRING_ITEM missionHeading_;
    TCL_GAME_INTEGER_ITEM initialPoint_;
    TCL_GAME_INTEGER_ITEM maxPoint_;
    TCL_TOGGLE_ITEM advertise_;
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};

// The row of "SELECT WITH SERVICE BUTTON" above a guide line: 20 on a 5:3
// screen, else 26 (the guide follows one row lower and draws a row below).
int32_t TclSelectGuideRow();
// The row a page's guide line is drawn from: 21 on a 5:3 screen, else 27.
int32_t TclGuideRow();
