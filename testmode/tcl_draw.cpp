/*
 * Holds the one current-renderer pointer and prepares text for drawing: tab marks are stripped
 * first, and alignment then works from the length that is left.
 */
#include "testmode/tcl_draw.h"

#include <cstring>

namespace {
TCL_DRAW* g_currentDraw = nullptr;
}

TCL_DRAW* TclGetCurrentDraw() { return g_currentDraw; }

TCL_DRAW::TCL_DRAW() { g_currentDraw = this; }

TCL_DRAW::~TCL_DRAW() {
    // A renderer that a newer one has replaced must not clear the newer one's registration.
    if (g_currentDraw == this) g_currentDraw = nullptr;
}

void TCL_DRAW::ExpandTabs(char* dest, int32_t destSize, const char* text) const {
    if (!dest || destSize <= 0) return;
    int32_t n = 0;
    bool insideTabs = false;
    for (const char* c = text ? text : ""; *c && n < destSize - 1; ++c) {
        if (*c == '\t') {
            insideTabs = !insideTabs;
            continue;
        }
        dest[n++] = (insideTabs && tabMode_ == 1) ? ' ' : *c;
    }
    dest[n] = '\0';
}

TCL_POINT TCL_DRAW::AlignText(TCL_POINT pos, const char* text, int32_t align) const {
    const int32_t len = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (align == 1 || align == 3) {
        // The column passed in is dropped: 10 characters on 80 columns start at 40 - 5 = 35.
        pos.x = GetColumnsAsSeen() / 2 - len / 2;
    } else if (align == 2) {
        pos.x -= len;
    }
    return pos;
}
