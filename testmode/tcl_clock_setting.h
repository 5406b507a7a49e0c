#pragma once

#include <cstdint>

#include "testmode/tcl_menu.h"

// CLOCK SETTING: the machine's local date and time, read again every tick,
// and one line per field that steps it (SECOND zeroes the seconds). Every
// step sets the clock at once through the clock seam (PlatformSystemClock);
// leaving the page, and destroying it, copy the system time into the
// hardware clock. The page keeps nothing in backup memory.

class TCL_CLOCK_SETTING_MENU;

// A clock field: decide (TEST, with auto-repeat) steps the bound byte and
// sets the clock with the new value in the field its label names.
class TCL_CLOCK_SETTING_INTEGER_ITEM : public TCL_INTEGER_ITEM {
public:
    TCL_CLOCK_SETTING_INTEGER_ITEM(const char* label, uint8_t* value, int32_t minimum, int32_t maximum)
        : TCL_INTEGER_ITEM(label, value, minimum, maximum) {}
    // As a cursor line, but decided by a press or auto-repeat of TEST.
    void OnTick(uint32_t flags) override;
    void Increment() override;
};

class TCL_CLOCK_SETTING_MENU : public TCL_MENU {
public:
    TCL_CLOCK_SETTING_MENU();
    ~TCL_CLOCK_SETTING_MENU() override;

    void OnTick(uint32_t flags) override;
    void OnExit() override;

    const char* GetDateText() const { return dateText_; }

private:
    uint8_t year_ = 0;  // year - 2000
    uint8_t month_ = 1;
    uint8_t day_ = 1;
    uint8_t hour_ = 0;
    uint8_t minute_ = 0;
    uint8_t second_ = 0;
    uint8_t weekday_ = 0;  // 0 Sunday
    char dateText_[kTclTextSize] = {};

    TCL_TITLE_ITEM title_;
    TCL_STRING_ITEM date_;
    TCL_CLOCK_SETTING_INTEGER_ITEM yearLine_;
    TCL_CLOCK_SETTING_INTEGER_ITEM monthLine_;
    TCL_CLOCK_SETTING_INTEGER_ITEM dayLine_;
    TCL_CLOCK_SETTING_INTEGER_ITEM hourLine_;
    TCL_CLOCK_SETTING_INTEGER_ITEM minuteLine_;
    TCL_CLOCK_SETTING_INTEGER_ITEM secondLine_;
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};
