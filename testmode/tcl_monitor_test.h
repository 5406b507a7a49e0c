#pragma once

#include "testmode/tcl_menu.h"

// MONITOR TEST: a colour gradation (red, green, blue and grey bars of 32
// steps), then an 8 x 8 grid; TEST moves on from each. Both patterns fill the
// screen as seen through the current renderer.

class TCL_GRADATION_TEST_MENU : public TCL_MENU {
public:
    TCL_GRADATION_TEST_MENU();
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    TCL_TITLE_ITEM title_;
    TCL_GUIDE_ITEM guide_;
};

class TCL_GRID_TEST_MENU : public TCL_MENU {
public:
    TCL_GRID_TEST_MENU();
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    TCL_TITLE_ITEM title_;
    TCL_GUIDE_ITEM guide_;
};

// The two pattern pages in a chain; never shown itself.
class TCL_MONITOR_TEST_MENU : public TCL_CONTINUOUS_MENU {
public:
    TCL_MONITOR_TEST_MENU();

    TCL_GRADATION_TEST_MENU& GetGradation() { return gradation_; }
    TCL_GRID_TEST_MENU& GetGrid() { return grid_; }

private:
    TCL_GRADATION_TEST_MENU gradation_;
    TCL_GRID_TEST_MENU grid_;
};
