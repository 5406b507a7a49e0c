#pragma once

#include <cstdint>

#include "testmode/tcl_menu.h"

// INPUT TEST shows the player's controls live (gun trigger, raw position and
// screen switch, pedals, START, SERVICE, TEST); it is left by TEST pressed
// while SERVICE is held. OUTPUT TEST switches the cabinet's outputs (start
// lamp, panel, six LEDs) and fires single gun-recoil pulses; every output is
// off when it is entered and when it is left.

// The label and one of two texts as a sampled flag is 0 or not.
class TCL_INPUT_SWITCH_ITEM : public TCL_ITEM {
public:
    TCL_INPUT_SWITCH_ITEM(const char* label, const int32_t* value, const char* const* texts);
    const char* GetText() override;

private:
    const int32_t* value_;
    const char* const* texts_;
    char text_[kTclTextSize] = {};
};

// The label and a sampled byte as two lower-case hexadecimal digits.
class TCL_INPUT_HEX_ITEM : public TCL_ITEM {
public:
    TCL_INPUT_HEX_ITEM(const char* label, const uint8_t* value);
    const char* GetText() override;

private:
    const uint8_t* value_;
    char text_[kTclTextSize] = {};
};

// Leaves the page on a TEST press while SERVICE is held (read from the
// board's switch words); drawn centred one row below its position.
class TCL_INPUT_GUIDE_ITEM : public TCL_ITEM {
public:
    explicit TCL_INPUT_GUIDE_ITEM(const char* label);
    void OnTick(uint32_t flags) override;
    TCL_POINT Draw(TCL_POINT pos) override;
    virtual int32_t IsExitEnabled() { return exitEnabled_; }
    virtual void SetExitEnabled(int32_t enabled) { exitEnabled_ = enabled; }

private:
    int32_t exitEnabled_ = 1;
};

class TCL_INPUT_TEST_MENU : public TCL_MENU {
public:
    TCL_INPUT_TEST_MENU();
    ~TCL_INPUT_TEST_MENU() override = default;

    // Samples the board state (kept as they were while it is unavailable),
    // then the base tick.
    void OnTick(uint32_t flags) override;
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    int32_t trigger_ = 0;
    int32_t screenOut_ = 0;
    int32_t service_ = 0;
    int32_t test_ = 0;
    uint8_t gunX_ = 0;
    uint8_t gunY_ = 0;
    int32_t pedalLeft_ = 0;
    int32_t pedalRight_ = 0;
    int32_t start_ = 0;
    TCL_TITLE_ITEM title_;
    TCL_INPUT_SWITCH_ITEM triggerLine_;
    TCL_INPUT_HEX_ITEM gunXLine_;
    TCL_INPUT_HEX_ITEM gunYLine_;
    TCL_INPUT_SWITCH_ITEM screenLine_;
    TCL_INPUT_SWITCH_ITEM pedalLeftLine_;
    TCL_INPUT_SWITCH_ITEM pedalRightLine_;
    TCL_INPUT_SWITCH_ITEM startLine_;
    TCL_INPUT_SWITCH_ITEM serviceLine_;
    TCL_INPUT_SWITCH_ITEM testLine_;
    TCL_INPUT_GUIDE_ITEM guide_;
};

// A toggle that fires: a decide sets its byte to 1 (the page sends it once
// and clears it); while TEST stays held the line keeps the cursor.
class TCL_OUTPUT_PULSE_ITEM : public TCL_TOGGLE_ITEM {
public:
    TCL_OUTPUT_PULSE_ITEM(const char* label, uint8_t* value, const char* const* options);
    void OnTick(uint32_t flags) override;
    void OnDecide() override;
    // Sets the byte again while TEST is held when repeating is on.
    virtual void OnRepeat();

private:
    uint8_t* value_;
    int32_t repeat_ = 0;
};

class TCL_OUTPUT_TEST_MENU : public TCL_MENU {
public:
    TCL_OUTPUT_TEST_MENU();
    ~TCL_OUTPUT_TEST_MENU() override = default;

    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    void OnExit() override;
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    enum { kStartLamp, kKnock, kPanel, kLed1 };
    static void SwitchEverythingOff();

    uint8_t outputs_[9] = {};
    TCL_TITLE_ITEM title_;
    TCL_TOGGLE_ITEM startLamp_;
    TCL_TOGGLE_ITEM panel_;
    TCL_TOGGLE_ITEM led1_, led2_, led3_, led4_, led5_, led6_;
    TCL_OUTPUT_PULSE_ITEM knock_;
    TCL_ITEM blank_;
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};
