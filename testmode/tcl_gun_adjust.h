#pragma once

#include <cstdint>

#include "testmode/tcl_menu.h"

// The gun pages calibrate player 1's light gun: six raw values taken at five
// marks 32 pixels inside the screen's edges and its centre (top Y, left X,
// centre X and Y, right X, bottom Y), bytes 22 to 33 of the game's settings
// record. GUN MARK CHECK shows where the gun points, PLAYER GUN ADJUSTMENT
// takes new marks, PLAYER GUN DEFAULT ADJUSTMENT writes a fixed calibration.

struct GunCalibration {
    uint16_t top;
    uint16_t left;
    uint16_t centerX;
    uint16_t centerY;
    uint16_t right;
    uint16_t bottom;
};
static_assert(sizeof(GunCalibration) == 12, "six raw values");

// Player 1's gun and the two cabinet switches, read from the board state.
struct GunInputState {
    int32_t service;
    int32_t test;
    int32_t start;
    int32_t button4;
    int32_t trigger;
    int32_t button3;
    int32_t screenOut;  // the gun points off the screen
    uint16_t rawX;
    uint16_t rawY;
};

// 0 (state zeroed) while the board I/O is not ready.
int32_t GunReadInputState(GunInputState* state);
GunCalibration GunReadStoredCalibration();
void GunStoreCalibration(const GunCalibration& calibration);
// Two white 33-pixel lines crossing at (x, y).
void DrawCross(int32_t x, int32_t y);

class TCL_GUNMARK_MENU : public TCL_MENU {
public:
    TCL_GUNMARK_MENU();
    void OnEnter() override;
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    TCL_TITLE_ITEM title_;
    TCL_GUIDE_ITEM guide_;
    GunCalibration calibration_ = {};
};

class TCL_GUNADJUST_MENU : public TCL_MENU {
public:
    // Line indices.
    enum {
        kTitle,
        kHeader,
        kTop,
        kLeft,
        kCenterX,
        kCenterY,
        kRight,
        kBottom,
        kDefault,
        kCancel,
        kCheck,
        kExit,
        kGuide,
        kLineCount
    };

    TCL_GUNADJUST_MENU();
    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    void OnExit() override {}
    TCL_POINT Draw(TCL_POINT pos) override;

    const GunCalibration& GetOld() const { return old_; }
    const GunCalibration& GetNew() const { return new_; }

private:
    void Capture(const GunInputState& gun);

    int32_t tickCount_ = 0;
    GunCalibration old_ = {};
    GunCalibration new_ = {};
    int32_t previousStart_ = 0;
    int32_t previousTrigger_ = 0;
    int32_t entered_ = 0;
    TCL_TITLE_ITEM title_;
    TCL_STRING_ITEM header_;
    TCL_CURSOR_ITEM top_, left_, centerX_;
    TCL_STRING_ITEM centerY_;
    TCL_CURSOR_ITEM right_, bottom_, default_, cancel_, check_, exit_;
    TCL_GUIDE_ITEM guide_;
};

class TCL_GUNDEFAULT_MENU : public TCL_MENU {
public:
    TCL_GUNDEFAULT_MENU();
    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    int32_t done_ = 0;
    int32_t confirmed_ = 0;
    TCL_TITLE_ITEM title_;
    TCL_GUIDE_ITEM guide_;
};

// GUN CALIBRATION SETTING: links to the three pages.
class TCL_GUNSETTING_MENU : public TCL_MENU {
public:
    TCL_GUNSETTING_MENU();
    ~TCL_GUNSETTING_MENU() override;
    void OnTick(uint32_t flags) override;
    TCL_POINT Draw(TCL_POINT pos) override;

    TCL_GUNMARK_MENU& GetMarkPage() { return mark_; }
    TCL_GUNADJUST_MENU& GetAdjustPage() { return adjust_; }
    TCL_GUNDEFAULT_MENU& GetDefaultPage() { return default_; }

private:
    TCL_GUNMARK_MENU mark_;
    TCL_GUNADJUST_MENU adjust_;
    TCL_GUNDEFAULT_MENU default_;
    TCL_TITLE_ITEM title_;
    TCL_LINK_ITEM markLink_, adjustLink_, defaultLink_;
    TCL_ITEM blank_;
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};
