/*
 * Keeps drawing calls as a list of records in call order and derives the test views from it. Text
 * is tab-expanded and aligned before it is stored, so the views read final cell positions, while
 * strings, lines and boxes stay out of both views. Nothing is cached: a view reflects the calls
 * held when it is asked for.
 */
#include "tests/support/tcl_record_draw.h"

#include <algorithm>

TclRecordDraw::TclRecordDraw(int32_t width, int32_t height, int32_t columns, int32_t rows, int32_t rotated) {
    width_ = width;
    height_ = height;
    columns_ = columns;
    rows_ = rows;
    rotated_ = rotated;
}

void TclRecordDraw::DrawText(TCL_POINT pos, const char* text, uint32_t color, int32_t align, int32_t attribute) {
    char expanded[256];
    // Tabs are expanded first because the alignment works on the expanded text.
    ExpandTabs(expanded, sizeof(expanded), text);
    calls.push_back({"text", AlignText(pos, expanded, align), {}, expanded, color, align, attribute});
}

void TclRecordDraw::DrawString(int32_t x, int32_t y, uint32_t color, const char* text) {
    calls.push_back({"string", {x, y}, {}, text ? text : "", color, 0, 0});
}

void TclRecordDraw::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    calls.push_back({"line", {x0, y0}, {x1, y1}, "", color, 0, 0});
}

void TclRecordDraw::DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    calls.push_back({"box", {x0, y0}, {x1, y1}, "", color, 0, 0});
}

// 640 pixels over 80 columns give 8; a count of zero divides by 1 instead.
int32_t TclRecordDraw::GetCharWidth() { return GetWidthAsSeen() / std::max(1, GetColumnsAsSeen()); }

int32_t TclRecordDraw::GetCharHeight() { return GetHeightAsSeen() / std::max(1, GetRowsAsSeen()); }

std::string TclRecordDraw::Snapshot() const {
    std::vector<std::string> rows;
    for (const Call& call : calls) {
        // A negative row must go before the casts below, which would turn it into a huge index.
        if (call.kind != "text" || (call.attribute & 1) || call.pos.y < 0) continue;
        if (rows.size() <= static_cast<size_t>(call.pos.y)) rows.resize(call.pos.y + 1);
        std::string& row = rows[call.pos.y];
        for (size_t i = 0; i < call.text.size(); ++i) {
            const int32_t column = call.pos.x + static_cast<int32_t>(i);
            // Skipped blanks never lengthen a row, which keeps it right-trimmed; text starting at
            // column -2 loses its first two characters.
            if (column < 0 || call.text[i] == ' ') continue;
            if (row.size() <= static_cast<size_t>(column)) row.resize(column + 1, ' ');
            row[column] = call.text[i];
        }
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    // "AB" at column 3, row 1 alone gives an empty line, then three spaces and "AB".
    std::string out;
    for (const std::string& row : rows) out += row + "\n";
    return out;
}

std::vector<std::string> TclRecordDraw::Texts() const {
    std::vector<std::string> texts;
    for (const Call& call : calls) {
        if (call.kind == "text") texts.push_back(call.text);
    }
    return texts;
}
