/*
 * Draws operator pages on the game's screen, with text going through the debug print and lines and
 * boxes through the primitive calls. Begin sets the cell size from the screen size and has to run
 * before text is placed; the constructor does so once, unrotated. Text positions are turned from
 * cells into pixels, while figures arrive in pixels already.
 */
#include "testmode/tcl_game_draw.h"

#include "game/machine/backup_mgr.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xgld_prim.h"

namespace {

void ColorToFloats(uint32_t color, float* out) {
    out[0] = static_cast<float>(color >> 24 & 0xFF) / 255.0f;
    out[1] = static_cast<float>(color >> 16 & 0xFF) / 255.0f;
    out[2] = static_cast<float>(color >> 8 & 0xFF) / 255.0f;
    // The colour's low byte is not used, so lines get full alpha.
    out[3] = 1.0f;
}

}  // namespace

TCL_GAME_DRAW::TCL_GAME_DRAW() { Begin(0); }

void TCL_GAME_DRAW::Begin(int32_t rotated) {
    rotated_ = rotated;
    CBackupMgr::GetScreenSize(&width_, &height_);
    columns_ = 80;
    rows_ = CBackupMgr::GetScreenType() == 1 ? 30 : 24;
    // Whole pixels only, any remainder is dropped: 1280 by 720 with 24 rows gives cells of 16 by
    // 30.
    cellWidth_ = width_ / columns_;
    cellHeight_ = height_ / rows_;
    xgDebugPrintSetWidth(cellWidth_);
    xgDebugPrintSetHeight(cellHeight_);
}

void TCL_GAME_DRAW::DrawString(int32_t x, int32_t y, uint32_t color, const char* text) {
    // The debug print takes 0xAARRGGBB; page colours are 0xRRGGBBAA.
    xgDebugPrintSetColor(color >> 8 | color << 24);
    // Passing the text as an argument keeps a percent sign in it from being read as a format.
    xgDebugPrintf(x, y, "%s", text ? text : "");
}

void TCL_GAME_DRAW::DrawText(TCL_POINT pos, const char* text, uint32_t color, int32_t align, int32_t attribute) {
    char expanded[256];
    ExpandTabs(expanded, sizeof expanded, text);
    const TCL_POINT aligned = AlignText(pos, expanded, align);
    const int32_t s = rotated_ ? height_ / 480 : width_ / 640;
    int32_t y = aligned.y * GetCharHeight();
    // Attribute bit 0 lowers the text by 2 pixels for each 640 of width: 4 pixels at 1280
    // unrotated.
    if (attribute & 1) y += 2 * s;
    DrawString(aligned.x * GetCharWidth(), y, color, expanded);
}

void TCL_GAME_DRAW::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    float rgba[4];
    ColorToFloats(color, rgba);
    const float vertices[4] = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                               static_cast<float>(y1)};
    xggldPrimBeginColor(rgba, 0);
    xggldPrimDrawLines(0, vertices, 2, -1.0f);
    xggldPrimEndColor();
}

void TCL_GAME_DRAW::DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    // Kind 1 vertices: x, y and the colour word (red in the top byte).
    struct Vertex {
        float x, y;
        uint32_t color;
    };
    // The corners zigzag, so that the strip's two triangles share a diagonal and fill the box.
    const Vertex strip[4] = {{static_cast<float>(x1), static_cast<float>(y1), color},
                             {static_cast<float>(x0), static_cast<float>(y1), color},
                             {static_cast<float>(x1), static_cast<float>(y0), color},
                             {static_cast<float>(x0), static_cast<float>(y0), color}};
    xggldPrimBegin(1, 0);
    xggldPrimDrawTriangles(1, strip, 4, -1.0f);
    xggldPrimEnd();
}

// When rotated, a column as seen runs along the screen's height, so the cell's sides change
// places.
int32_t TCL_GAME_DRAW::GetCharWidth() { return rotated_ ? cellHeight_ : cellWidth_; }

int32_t TCL_GAME_DRAW::GetCharHeight() { return rotated_ ? cellWidth_ : cellHeight_; }
