#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testmode/tcl_draw.h"

// A renderer for operator-page tests: it records every call and lays the
// text calls out on a grid of character cells, aligned and tab-expanded as
// the real renderers do, so a page can be compared as a text snapshot.
class TclRecordDraw : public TCL_DRAW {
public:
    struct Call {
        std::string kind;  // "text", "string", "line", "box"
        TCL_POINT pos;     // cells for "text" (aligned), else pixels in x/y
        TCL_POINT end;     // second corner of "line" and "box"
        std::string text;  // tab-expanded
        uint32_t color = 0;
        int32_t align = 0;
        int32_t attribute = 0;
    };

    TclRecordDraw(int32_t width = 640, int32_t height = 480, int32_t columns = 80, int32_t rows = 24,
                  int32_t rotated = 0);

    void DrawText(TCL_POINT pos, const char* text, uint32_t color, int32_t align, int32_t attribute) override;
    void DrawString(int32_t x, int32_t y, uint32_t color, const char* text) override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) override;
    void DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) override;
    int32_t GetCharWidth() override;
    int32_t GetCharHeight() override;

    // The text calls as rows, right-trimmed, trailing empty rows dropped.
    // Later calls overwrite earlier ones only where they are not blank.
    // Calls with attribute bit 0 (text dropped below its row) are left out.
    std::string Snapshot() const;
    // The text calls' texts, one per call, in order.
    std::vector<std::string> Texts() const;
    void Clear() { calls.clear(); }

    std::vector<Call> calls;
};
