/*
 * Draws the test pages with fixed-function OpenGL. Init must come first, with a GL context
 * current: it fixes the character cell, uploads the textures and decides between the operator font
 * and the debug print. Text enters DrawText in character cells, is expanded, aligned and turned
 * into pixels, and ends in DrawString, which draws a shadow pass and a colour pass. Each GL figure
 * is bracketed by Begin2D and End2D, which share one set of saved lighting state, so the pair must
 * not be nested.
 */
#include "testmode/tcl_gl_draw.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "graphics/xg_debug_print.h"
#include "platform/system_paths.h"

namespace {

// Follows the renderer constructed last; it is not an owning pointer.
TCL_GL_DRAW* g_currentGlDraw = nullptr;

const char kFontPath[] = "/usr/lib/boot/TAMO_KakuGothic-DB-Roman_12.tga";
const char kGlyphPath[] = "/usr/lib/boot/TAMO_KakuGothic-DB-Roman_12.abc";
const char kLogoPath[] = "/usr/lib/boot/logo.tga";
// Unlike the other three paths this one is handed to the loader as it stands, not through
// PlatformSystemPath, so it is relative to the working directory.
const char kCursorPath[] = "../fs/texture/cursor.tga";

// Colours are 0xRRGGBBAA, and the low byte is not used: glColor3f sets alpha to 1, so 0x4B4B4B00
// and 0x4B4B4BFF give the same grey, 75/255 or about 0.29 in each channel.
void SetColor(uint32_t color) {
    glColor3f(static_cast<float>(color >> 24 & 0xFF) / 255.0f, static_cast<float>(color >> 16 & 0xFF) / 255.0f,
              static_cast<float>(color >> 8 & 0xFF) / 255.0f);
}

}  // namespace

TCL_GL_DRAW* TclGetCurrentGlDraw() { return g_currentGlDraw; }

TCL_GL_DRAW::TCL_GL_DRAW() { g_currentGlDraw = this; }

TCL_GL_DRAW::~TCL_GL_DRAW() {
    for (TCL_TEXTURE& texture : textures_) TgaFree(&texture);
    // Cleared only while it still points here: if a second renderer was built after this one,
    // destroying this one leaves the second current.
    if (g_currentGlDraw == this) g_currentGlDraw = nullptr;
}

void TCL_GL_DRAW::Init(int32_t rotated) {
    rotated_ = rotated;
    CBackupMgr::GetScreenSize(&width_, &height_);
    columns_ = 80;
    rows_ = CBackupMgr::GetScreenType() == 1 ? 30 : 24;
    // Whole pixels per cell, remainder dropped: 640x480 with 30 rows gives 8 by 16, 800x480 with
    // 24 rows gives 10 by 20.
    cellWidth_ = width_ / columns_;
    cellHeight_ = height_ / rows_;
    const std::string font = PlatformSystemPath(kFontPath), glyphs = PlatformSystemPath(kGlyphPath);
    const bool fontRead = LoadTexture(&textures_[kFont], font.c_str());
    // The results for the logo and the cursor are not looked at, because missing pictures do not
    // affect the text; the font's two files decide debugFont_ below.
    LoadTexture(&textures_[kLogo], PlatformSystemPath(kLogoPath).c_str());
    LoadTexture(&textures_[kCursor], kCursorPath);
    const bool glyphsRead = TclLoadGlyphMetrics(glyphs.c_str(), glyphs_);
    // Without the font's image every cell would be a white block, without
    // its metrics a blank: the debug font draws the words instead.
    debugFont_ = !fontRead || !glyphsRead;
    // One file is named: the metrics when the image was read, otherwise the image, even if both
    // failed.
    if (debugFont_)
        KoPrintError("test mode: the operator font %s could not be read; the built-in debug font draws the text\n",
                     (fontRead ? glyphs : font).c_str());
}

bool TCL_GL_DRAW::LoadTexture(TCL_TEXTURE* texture, const char* path) {
    if (!TgaLoad(path, texture)) return false;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL steps from row to row in multiples of 4 bytes, so the loader's rows must be laid out that
    // way: a 24-bit row of 10 pixels is 30 bytes, stepped as 32.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLenum format = texture->bitsPerPixel == 24 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), texture->width, texture->height, 0, format,
                 GL_UNSIGNED_BYTE, texture->pixels);
    // GL's default minifying filter expects mipmaps, and just level 0 is uploaded; without this
    // line the texture would be incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    texture->name = name;
    texture->format = format;
    // glTexImage2D has copied the pixels, so the loader's copy can go. DrawImage, DrawLogo and
    // DrawCursor still need the name and size kept in the record.
    TgaFree(texture);
    return true;
}

void TCL_GL_DRAW::Begin2D() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The half-pixel shift puts whole coordinates on pixel centres: at width 640, x 0 lands at 0.5
    // and x 639 at 639.5. Passing the height as the bottom edge makes y grow downwards.
    glOrtho(-0.5, width_ - 0.5, height_ - 0.5, -0.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    lightingWasOn_ = glIsEnabled(GL_LIGHTING) ? 1 : 0;
    if (lightingWasOn_) {
        glDisable(GL_LIGHTING);
        GLint maxLights = 0;
        glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
        for (int32_t i = 0; i < kMaxSavedLights; ++i) {
            LightSave& save = lights_[i];
            // Written for all eight slots, including unlit or unsupported lights, so End2D never
            // restores a light left over from an earlier call.
            save.enabled = (i < maxLights && glIsEnabled(GL_LIGHT0 + i)) ? 1 : 0;
            if (!save.enabled) continue;
            glGetLightfv(GL_LIGHT0 + i, GL_AMBIENT, save.ambient);
            glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, save.diffuse);
            glGetLightfv(GL_LIGHT0 + i, GL_SPECULAR, save.specular);
            glDisable(GL_LIGHT0 + i);
        }
    }
    if (rotated_) {
        // Maps a page point (x, y) to screen (width - 1 - y, x). At width 640, page (10, 20) lands
        // on (619, 10), and the page's origin is the screen's top right corner.
        glTranslated(width_ - 1, 0, 0);
        glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    }
}

// Undoes Begin2D. Lights are touched only when lighting had been on, and modelview is the matrix
// mode left behind.
void TCL_GL_DRAW::End2D() {
    if (lightingWasOn_) {
        glEnable(GL_LIGHTING);
        for (int32_t i = 0; i < kMaxSavedLights; ++i) {
            const LightSave& save = lights_[i];
            if (!save.enabled) continue;
            glEnable(GL_LIGHT0 + i);
            glLightfv(GL_LIGHT0 + i, GL_AMBIENT, save.ambient);
            glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, save.diffuse);
            glLightfv(GL_LIGHT0 + i, GL_SPECULAR, save.specular);
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Draws inside an open Begin2D, one quad per glyph and one cell per character. The enable bits for
// blending and texturing are put back; the blend function, bound texture and texture environment
// stay as set here.
void TCL_GL_DRAW::DrawGlyphs(int32_t x, int32_t y, uint32_t color, const char* text) {
    const GLboolean blendWasOn = glIsEnabled(GL_BLEND);
    const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures_[kFont].name);
    SetColor(color);
    // Modulate multiplies the font's texels by the colour set above, so one texture serves both
    // the shadow and the text.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_QUADS);
    float penX = 0.0f, penY = 0.0f;
    for (const char* c = text ? text : ""; *c; ++c) {
        // Through uint8_t, since a plain char may be signed and turn bytes from 0x80 up into
        // negative codes.
        const int32_t code = static_cast<uint8_t>(*c);
        if (code == '\n') {
            penY += static_cast<float>(cellHeight_);
            penX = 0.0f;
            continue;
        }
        // Codes without a glyph record (names from files may hold any byte)
        // and records without a width are drawn as blanks.
        const int32_t index = code - kTclGlyphFirst;
        const TCL_GLYPH* glyph = (index >= 0 && index < kTclGlyphCount) ? &glyphs_[index] : nullptr;
        // The test also guards the division below. The quad is the cell scaled by b / (a + c):
        // with a cell of 16, b 9 and a + c 12 it is 12 pixels wide. The pen still advances by the
        // full cell, which keeps columns aligned.
        if (glyph && glyph->a + glyph->c != 0) {
            const float w =
                static_cast<float>(glyph->b) * static_cast<float>(cellWidth_) / static_cast<float>(glyph->a + glyph->c);
            const float x0 = static_cast<float>(x) + penX, y0 = static_cast<float>(y) + penY;
            const float x1 = x0 + w, y1 = y0 + static_cast<float>(cellHeight_);
            // Texture coordinates run from 0 to 1, so 0.004 is about one texel in 256. Linear
            // filtering mixes in neighbouring texels at a glyph's edge, and pulling the edge in
            // keeps it off them.
            const float right = code == '5' ? glyph->right - 0.004f : glyph->right;
            const float bottom = glyph->bottom - 0.004f;
            glTexCoord2f(glyph->left, glyph->top);
            glVertex2f(x0, y0);
            glTexCoord2f(right, glyph->top);
            glVertex2f(x1, y0);
            glTexCoord2f(right, bottom);
            glVertex2f(x1, y1);
            glTexCoord2f(glyph->left, bottom);
            glVertex2f(x0, y1);
        }
        penX += static_cast<float>(cellWidth_);
    }
    glEnd();
    if (!blendWasOn) glDisable(GL_BLEND);
    if (!textureWasOn) glDisable(GL_TEXTURE_2D);
}

// Whole pixels: 1 at 640 or 800 wide, 2 at 1280, and 0 below 640, where the shadow falls exactly
// under the text.
int32_t TCL_GL_DRAW::ShadowOffset() const { return rotated_ ? height_ / 480 : width_ / 640; }

// Counts bytes, one cell each, so tabs must already be expanded, as DrawText does before it
// measures.
int32_t TCL_GL_DRAW::GetTextWidth(const char* text) {
    return text ? static_cast<int32_t>(std::strlen(text)) * GetCharWidth() : 0;
}

void TCL_GL_DRAW::DrawString(int32_t x, int32_t y, uint32_t color, const char* text) {
    if (debugFont_) {
        xgDebugPrintSetWidth(cellWidth_);
        xgDebugPrintSetHeight(cellHeight_);
        // The debug print takes 0xAARRGGBB; page colours are 0xRRGGBBAA.
        xgDebugPrintSetColor(color >> 8 | color << 24);
        // The text goes in as an argument, so a percent sign in it is printed and not read as a
        // format.
        xgDebugPrintf(x, y, "%s", text ? text : "");
        return;
    }
    const int32_t s = ShadowOffset();
    Begin2D();
    // The shadow goes first, because the later pass is painted over it.
    DrawGlyphs(x + s, y + s, 0x000000FFu, text);
    DrawGlyphs(x, y, color, text);
    End2D();
}

void TCL_GL_DRAW::DrawText(TCL_POINT pos, const char* text, uint32_t color, int32_t align, int32_t attribute) {
    char expanded[256];
    ExpandTabs(expanded, sizeof expanded, text);
    // Aligned after expansion, since the alignment must see the length that will be drawn.
    const TCL_POINT aligned = AlignText(pos, expanded, align);
    const int32_t x = aligned.x * GetCharWidth();
    int32_t y = aligned.y * GetCharHeight();
    // Bit 1 lowers the text alone; the box below still uses the aligned cell. Bit 2 wins over bit
    // 4, so attribute 6 gives a black box. The box is drawn before the text or it would cover it.
    if (attribute & 1) y += 2 * ShadowOffset();
    if (attribute & 2) {
        DrawTextBox(aligned, expanded, 0x00000000u);
    } else if (attribute & 4) {
        DrawTextBox(aligned, expanded, 0x4B4B4B00u);
    }
    DrawString(x, y, color, expanded);
}

void TCL_GL_DRAW::DrawTextBox(TCL_POINT pos, const char* text, uint32_t color) {
    const int32_t x = pos.x * GetCharWidth(), y = pos.y * GetCharHeight();
    DrawBox(x, y, x + GetTextWidth(text), y + GetCharHeight(), color);
}

void TCL_GL_DRAW::DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    DrawGradientBox(x0, y0, x1, y1, color, color, color, color);
}

void TCL_GL_DRAW::DrawGradientBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c0, uint32_t c1, uint32_t c2,
                                  uint32_t c3) {
    Begin2D();
    const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
    // With texturing left on, the box would be multiplied by whatever texture the caller had
    // bound.
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_POLYGON);
    SetColor(c0);
    glVertex2i(x0, y0);
    SetColor(c1);
    glVertex2i(x1, y0);
    SetColor(c2);
    glVertex2i(x1, y1);
    SetColor(c3);
    glVertex2i(x0, y1);
    glEnd();
    if (textureWasOn) glEnable(GL_TEXTURE_2D);
    End2D();
}

void TCL_GL_DRAW::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    Begin2D();
    const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
    SetColor(color);
    glBegin(GL_LINES);
    glVertex2i(x0, y0);
    glVertex2i(x1, y1);
    glEnd();
    if (textureWasOn) glEnable(GL_TEXTURE_2D);
    End2D();
}

// The argument order is x0, x1, y0, y1, unlike DrawBox and DrawLine. The width goes back to 1
// afterwards so a thick frame does not thicken later lines.
void TCL_GL_DRAW::DrawFrame(int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t color, float lineWidth) {
    Begin2D();
    const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(lineWidth);
    SetColor(color);
    glBegin(GL_LINE_LOOP);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
    glLineWidth(1.0f);
    if (textureWasOn) glEnable(GL_TEXTURE_2D);
    End2D();
}

// The size as seen is used because the box passes through Begin2D's rotation.
void TCL_GL_DRAW::FillScreen() { DrawBox(0, 0, GetWidthAsSeen(), GetHeightAsSeen(), 0x4B4B4BFFu); }

void TCL_GL_DRAW::DrawBackground() {
    const uint32_t top = 0xFFFFFFFFu, bottom = 0x878787FFu;
    DrawGradientBox(0, 0, GetWidthAsSeen(), GetHeightAsSeen(), top, top, bottom, bottom);
}

void TCL_GL_DRAW::DrawImage(const TCL_TEXTURE& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Leaves before Begin2D, so no matrix is pushed without its pop.
    if (image.name == 0) return;
    Begin2D();
    const GLboolean blendWasOn = glIsEnabled(GL_BLEND);
    const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, image.name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // White leaves the picture's colours unchanged; otherwise the last drawn colour would tint it.
    // The first uploaded row belongs to y0, the top edge.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(x0, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(x1, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(x1, y1);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(x0, y1);
    glEnd();
    if (!blendWasOn) glDisable(GL_BLEND);
    if (!textureWasOn) glDisable(GL_TEXTURE_2D);
    End2D();
}

void TCL_GL_DRAW::DrawCursor(int32_t x, int32_t y) {
    // A square of the texture's width.
    const TCL_TEXTURE& cursor = textures_[kCursor];
    // A 32 pixel cursor at (100, 100) covers 84 to 116 on both axes.
    const int32_t left = x - cursor.width / 2, top = y - cursor.width / 2;
    DrawImage(cursor, left, top, left + cursor.width, top + cursor.width);
}

void TCL_GL_DRAW::DrawLogo() {
    const TCL_TEXTURE& logo = textures_[kLogo];
    // A logo larger than the screen gets a negative corner and is cut evenly on both sides.
    const int32_t left = (GetWidthAsSeen() - logo.width) / 2, top = (GetHeightAsSeen() - logo.height) / 2;
    DrawImage(logo, left, top, left + logo.width, top + logo.height);
}

int32_t TCL_GL_DRAW::GetCharWidth() { return rotated_ ? cellHeight_ : cellWidth_; }

int32_t TCL_GL_DRAW::GetCharHeight() { return rotated_ ? cellWidth_ : cellHeight_; }
