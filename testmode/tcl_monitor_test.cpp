/*
 * Draws two full-screen monitor patterns, framed colour bars and a line grid, and chains them into
 * one test. Each page paints its pattern straight through the current renderer, then has the base
 * page draw the title and guide over it. Sizes are worked out from the renderer at every draw, so
 * the pages keep no layout between frames.
 */
#include "testmode/tcl_monitor_test.h"

#include <cstdint>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0x00000000u;

}  // namespace

TCL_GRADATION_TEST_MENU::TCL_GRADATION_TEST_MENU()
    : title_("MONITOR TEST 1/2", 2), guide_("PRESS TEST TO NEXT", 1, 2, 1) {
    AddItem(&title_);
    AddItem(&guide_);
    // Neither line is selectable, so the cursor stays at -1; leaving on TEST is the guide line's
    // work.
    SetCursor(-1);
}

TCL_POINT TCL_GRADATION_TEST_MENU::Draw(TCL_POINT pos) {
    TCL_DRAW* draw = TclGetCurrentDraw();
    if (draw) {
        const int32_t w = draw->GetWidthAsSeen(), h = draw->GetHeightAsSeen();
        draw->DrawBox(0, 0, w - 1, h - 1, kBlack);
        draw->DrawLine(0, 0, w - 1, 0, kWhite);
        draw->DrawLine(w - 1, 0, w - 1, h - 1, kWhite);
        draw->DrawLine(w - 1, h - 1, 0, h - 1, kWhite);
        draw->DrawLine(0, h - 1, 0, 0, kWhite);
        const bool rotated = draw->IsRotated() != 0;
        // Unrotated at 640 x 480 a step is 13 wide and a bar 80 high, so the bars span x 112 to
        // 528 and y 80 to 400.
        const int32_t s = rotated ? w * 13 / 480 : w * 13 / 640;
        const int32_t r = rotated ? h * 80 / 640 : h * 80 / 480;
        const int32_t x0 = w / 2 - 16 * s, x1 = w / 2 + 16 * s;
        const int32_t y0 = h / 2 - 2 * r, y1 = h / 2 + 2 * r;
        draw->DrawLine(x0 - 1, y0 - 1, x1, y0 - 1, kWhite);
        draw->DrawLine(x1, y0 - 1, x1, y1, kWhite);
        draw->DrawLine(x1, y1, x0 - 1, y1, kWhite);
        draw->DrawLine(x0 - 1, y1, x0 - 1, y0 - 1, kWhite);
        const int32_t cw = draw->GetCharWidth(), ch = draw->GetCharHeight();
        draw->DrawString(x0 - cw / 2 + 1, y0 - ch - 1, kWhite, "1");
        draw->DrawString(x1 - cw + 2, y0 - ch - 1, kWhite, "32");
        for (int32_t bar = 0; bar < 4; ++bar) {
            for (int32_t step = 0; step < 32; ++step) {
                // Spreads 32 steps over the full range: step 0 gives 0, step 15 gives 123, step 31
                // gives 255.
                const uint32_t level = static_cast<uint32_t>(step * 255 / 31);
                uint32_t color = 0;
                // Bars 0 to 2 fill one channel each; bar 3 passes all three tests and comes out
                // grey.
                if (bar == 0 || bar == 3) color |= level << 24;
                if (bar == 1 || bar == 3) color |= level << 16;
                if (bar == 2 || bar == 3) color |= level << 8;
                for (int32_t x = x0 + step * s; x <= x0 + (step + 1) * s - 1; ++x) {
                    draw->DrawLine(x, y0 + bar * r, x, y0 + (bar + 1) * r, color);
                }
            }
        }
    }
    pos.Offset(0, 1);
    return TCL_MENU::Draw(pos);
}

TCL_GRID_TEST_MENU::TCL_GRID_TEST_MENU() : title_("MONITOR TEST 2/2", 2), guide_("PRESS TEST TO EXIT", 1, 2, 1) {
    AddItem(&title_);
    AddItem(&guide_);
    SetCursor(-1);
}

TCL_POINT TCL_GRID_TEST_MENU::Draw(TCL_POINT pos) {
    TCL_DRAW* draw = TclGetCurrentDraw();
    if (draw) {
        const int32_t w = draw->GetWidthAsSeen(), h = draw->GetHeightAsSeen();
        draw->DrawBox(0, 0, w - 1, h - 1, kBlack);
        const int32_t cx = w / 8, cy = h / 8;
        // A zero cell size (a screen under 8 pixels) would never end.
        for (int32_t x = 0; cx > 0 && x < w; x += cx) {
            // At width 640 a cell is 80 wide: lines fall on 0 and 79, then 80 and 159, so
            // neighbouring cells meet in a double line.
            draw->DrawLine(x, 0, x, h, kWhite);
            draw->DrawLine(x + cx - 1, 0, x + cx - 1, h, kWhite);
        }
        for (int32_t y = 0; cy > 0 && y < h; y += cy) {
            draw->DrawLine(0, y, w, y, kWhite);
            draw->DrawLine(0, y + cy - 1, w, y + cy - 1, kWhite);
        }
    }
    pos.Offset(0, 1);
    return TCL_MENU::Draw(pos);
}

TCL_MONITOR_TEST_MENU::TCL_MONITOR_TEST_MENU() {
    // The order of these calls is the order of display.
    AddPage(&gradation_);
    AddPage(&grid_);
}
