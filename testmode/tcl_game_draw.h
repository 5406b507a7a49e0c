#pragma once

#include <cstdint>

#include "testmode/tcl_draw.h"

// The in-game host's renderer: text through the graphics library's debug
// print (shown only while the print is on), figures through the back end's
// immediate 2D primitives. Text has no shadow and no boxes behind it.
class TCL_GAME_DRAW : public TCL_DRAW {
public:
    TCL_GAME_DRAW();

    // Rotation flag; screen size from the backup manager; 80 columns, 30
    // rows on a 4:3 screen else 24; the cell size goes to the debug print.
    void Begin(int32_t rotated);
    void Begin() override { Begin(0); }

    void DrawString(int32_t x, int32_t y, uint32_t color, const char* text) override;
    void DrawText(TCL_POINT pos, const char* text, uint32_t color, int32_t align, int32_t attribute) override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) override;
    void DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) override;
    int32_t GetCharWidth() override;
    int32_t GetCharHeight() override;

private:
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
};
