#pragma once

#include <cstdint>

// Text position in character cells: x the column, y the row.
struct TCL_POINT {
    int32_t x = 0;
    int32_t y = 0;

    TCL_POINT() = default;
    TCL_POINT(int32_t column, int32_t row) : x(column), y(row) {}

    void Set(int32_t column, int32_t row) {
        x = column;
        y = row;
    }
    void Copy(const TCL_POINT& other) { *this = other; }
    void Add(const TCL_POINT& other) {
        x += other.x;
        y += other.y;
    }
    void Sub(const TCL_POINT& other) {
        x -= other.x;
        y -= other.y;
    }
    void Offset(int32_t dx, int32_t dy) {
        x += dx;
        y += dy;
    }
};

// The renderer every operator page draws through: lines in character cells,
// figures in pixels. Colours are 0xRRGGBBAA. Constructing a renderer makes it
// the process's current renderer (TclGetCurrentDraw); destroying it clears
// that. Only one is meant to exist at a time. The base draws nothing.
class TCL_DRAW {
public:
    TCL_DRAW();
    virtual ~TCL_DRAW();
    TCL_DRAW(const TCL_DRAW&) = delete;
    TCL_DRAW& operator=(const TCL_DRAW&) = delete;

    virtual void Begin() {}
    virtual void End() {}
    virtual int32_t IsRotated() { return rotated_; }
    virtual int32_t GetTextWidth(const char* /*text*/) { return 0; }
    virtual void DrawString(int32_t /*x*/, int32_t /*y*/, uint32_t /*color*/, const char* /*text*/) {}
    virtual void DrawText(TCL_POINT /*pos*/, const char* /*text*/, uint32_t /*color*/, int32_t /*align*/,
                          int32_t /*attribute*/) {}
    virtual void DrawLine(int32_t /*x0*/, int32_t /*y0*/, int32_t /*x1*/, int32_t /*y1*/, uint32_t /*color*/) {}
    virtual void DrawBox(int32_t /*x0*/, int32_t /*y0*/, int32_t /*x1*/, int32_t /*y1*/, uint32_t /*color*/) {}
    virtual void DrawTextBox(TCL_POINT /*pos*/, const char* /*text*/, uint32_t /*color*/) {}
    virtual int32_t GetCharWidth() { return 0; }
    virtual int32_t GetCharHeight() { return 0; }

    // Tab mode 1 blanks the text between a pair of tabs, so toggling it makes
    // such text blink.
    void SetTabMode(int32_t mode) { tabMode_ = mode; }
    int32_t GetTabMode() const { return tabMode_; }
    // Copies text into dest (at most destSize - 1 characters) without its tab
    // characters; in tab mode 1 the characters between tabs become blanks.
    void ExpandTabs(char* dest, int32_t destSize, const char* text) const;
    // Align 1 and 3 centre the text on the columns as seen, 2 ends it at the
    // position; the row never changes.
    TCL_POINT AlignText(TCL_POINT pos, const char* text, int32_t align) const;
    int32_t GetRotateFlag() const { return rotated_; }

    // Sizes as seen: width/height and columns/rows exchange when rotated.
    int32_t GetWidthAsSeen() const { return rotated_ ? height_ : width_; }
    int32_t GetHeightAsSeen() const { return rotated_ ? width_ : height_; }
    int32_t GetColumnsAsSeen() const { return rotated_ ? rows_ : columns_; }
    int32_t GetRowsAsSeen() const { return rotated_ ? columns_ : rows_; }

protected:
    int32_t tabMode_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t columns_ = 53;
    int32_t rows_ = 24;
    int32_t rotated_ = 0;
};

// The current renderer, null when none exists.
TCL_DRAW* TclGetCurrentDraw();
