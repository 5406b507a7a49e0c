#pragma once

#include <cstdint>

#include "testmode/tcl_draw.h"
#include "testmode/tcl_font_files.h"

// The test program's renderer: immediate-mode OpenGL in screen pixels (y
// down, origin top left) with a bitmap font. Every drawing call saves and
// restores the matrices and the lighting state around itself, so it can be
// used over any scene. Needs a current GL context from Init on. It is also
// the process's current GL renderer (TclGetCurrentGlDraw), which the gun
// pages use to draw their cursor.
class TCL_GL_DRAW : public TCL_DRAW {
public:
    TCL_GL_DRAW();
    ~TCL_GL_DRAW() override;

    // Screen size from the backup manager; 80 columns, 30 rows on a 4:3
    // screen else 24; loads the font, logo and cursor textures and the glyph
    // metrics (failures are printed; drawing then shows nothing useful).
    void Init(int32_t rotated);

    int32_t GetTextWidth(const char* text) override;
    void DrawString(int32_t x, int32_t y, uint32_t color, const char* text) override;
    void DrawText(TCL_POINT pos, const char* text, uint32_t color, int32_t align, int32_t attribute) override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) override;
    void DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) override;
    void DrawTextBox(TCL_POINT pos, const char* text, uint32_t color) override;
    int32_t GetCharWidth() override;
    int32_t GetCharHeight() override;

    // The cursor texture centred on (x, y).
    void DrawCursor(int32_t x, int32_t y);
    // The logo texture at its own size, centred on the screen as seen.
    void DrawLogo();
    // A loaded texture as a white quad over (x0, y0) to (x1, y1), blended by
    // its alpha; a texture that did not load draws nothing.
    void DrawImage(const TCL_TEXTURE& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void DrawFrame(int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t color, float lineWidth);
    // Corner colours in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    void DrawGradientBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c0, uint32_t c1, uint32_t c2,
                         uint32_t c3);
    void FillScreen();
    void DrawBackground();

    const TCL_TEXTURE& GetFontTexture() const { return textures_[kFont]; }
    const TCL_TEXTURE& GetLogoTexture() const { return textures_[kLogo]; }
    const TCL_GLYPH* GetGlyphs() const { return glyphs_; }
    // True when the operator font (its image or its glyph metrics) could not
    // be read: the pages' words are drawn with the built-in debug font.
    bool UsesDebugFont() const { return debugFont_; }

private:
    enum { kFont, kLogo, kCursor, kTextureCount };
    static constexpr int32_t kMaxSavedLights = 8;

    struct LightSave {
        int32_t enabled;
        float ambient[4];
        float diffuse[4];
        float specular[4];
    };

    bool LoadTexture(TCL_TEXTURE* texture, const char* path);
    void Begin2D();
    void End2D();
    void DrawGlyphs(int32_t x, int32_t y, uint32_t color, const char* text);
    int32_t ShadowOffset() const;

    int32_t lightingWasOn_ = 0;
    LightSave lights_[kMaxSavedLights] = {};
    TCL_TEXTURE textures_[kTextureCount];
    TCL_GLYPH glyphs_[kTclGlyphCount] = {};
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    bool debugFont_ = false;
};

// The current GL renderer, null when none exists.
TCL_GL_DRAW* TclGetCurrentGlDraw();
