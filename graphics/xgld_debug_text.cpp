/*
 * Collects characters as textured quads in caller memory and draws them in one call at the end of
 * a frame; the same source also holds lookups in model tables and a culling walk over a node tree.
 * The text functions share g_Text: xggldDebugTextInit must come first, the put functions append
 * quads with the current size and colour, and xggldDebugTextDraw sends them to GL and resets the
 * count. The culling walk keeps its arguments in g_Walk for the length of one call. Neither global
 * is locked.
 */
#include "graphics/xgld_debug_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graphics/xggld_shader.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node_cull.h"
#include "graphics/xgld_prim.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

namespace {

// Includes the terminating zero, so a formatted line holds at most 255 characters.
constexpr int32_t kLineSize = 256;

// State of the text screen. The store is borrowed from the caller, and count and capacity are in
// characters, not vertices. ownsFont tells whether xggldDebugTextRelease may delete the font
// texture.
struct DebugText {
    XggldDebugVertex* store = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    float charWidth = 16.0f;
    float charHeight = 16.0f;
    uint8_t color[4] = {192, 192, 192, 255};
    uint32_t font = 0;
    int32_t ownsFont = 0;
    int32_t indexed = 0;
};
DebugText g_Text;

// Colour indices 0 and 3 transparent, 1 opaque black, 2 opaque white.
const uint16_t kMapRGB[4] = {0, 0, 0xFFFF, 0};
// Separate from the colour map because index 1 is black yet opaque: its colour entry is 0 like
// that of the transparent indices, so opacity can't be derived from colour.
const uint16_t kMapA[4] = {0, 0xFFFF, 0xFFFF, 0};

// Uploads the font image as colour indices first and lets GL translate them through the pixel
// maps; if that raises an error, the texels are expanded here and uploaded as RGBA. Needs a
// current GL context.
uint32_t CreateFontTexture(int32_t* indexed) {
    const uint8_t* image = xggldDebugFontImage();
    // Errors left over from earlier calls are drained first, or the check after the upload would
    // take them for a failure of the index path.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelMapusv(GL_PIXEL_MAP_I_TO_R, 4, kMapRGB);
    glPixelMapusv(GL_PIXEL_MAP_I_TO_G, 4, kMapRGB);
    glPixelMapusv(GL_PIXEL_MAP_I_TO_B, 4, kMapRGB);
    glPixelMapusv(GL_PIXEL_MAP_I_TO_A, 4, kMapA);
    // The binding of the active unit is put back afterwards: the font is made
    // at graphics start, in the middle of whatever the caller has bound.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL_MAP_COLOR belongs to the pixel mode group, so the push and pop limit the change to this
    // one upload.
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelTransferi(GL_MAP_COLOR, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA2, 128, 128, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, image);
    glPopAttrib();
    *indexed = 1;
    // The new texture is still bound here, so the second upload replaces the image of the same
    // name. The old binding may be put back only after this.
    if (glGetError() != GL_NO_ERROR) {
        // A GL without colour-index uploads gets the same texels expanded
        // through the same maps here.
        static uint8_t s_Rgba[128 * 128 * 4];
        for (int i = 0; i < 128 * 128; ++i) {
            const uint8_t index = image[i] & 3;
            const uint8_t rgb = kMapRGB[index] != 0 ? 0xFF : 0;
            s_Rgba[i * 4 + 0] = s_Rgba[i * 4 + 1] = s_Rgba[i * 4 + 2] = rgb;
            s_Rgba[i * 4 + 3] = kMapA[index] != 0 ? 0xFF : 0;
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, s_Rgba);
        *indexed = 0;
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return name;
}

}  // namespace

// Four vertices of 24 bytes a character: n = 100 gives 9600. Zero or negative n gives 0.
uint32_t xggldDebugTextSize(int32_t n) { return n > 0 ? uint32_t(n) * 96u : 0u; }

// Resets everything but the contents of the store. If the text screen already owns a font,
// xggldDebugTextRelease goes first, since the texture name is overwritten here.
void xggldDebugTextInit(void* store, int32_t capacity, const uint32_t* font) {
    g_Text.store = static_cast<XggldDebugVertex*>(store);
    // A null store or a negative capacity becomes capacity 0, and every later character is then
    // dropped.
    g_Text.capacity = store != nullptr && capacity > 0 ? capacity : 0;
    g_Text.charWidth = 16.0f;
    g_Text.charHeight = 16.0f;
    const uint8_t grey[4] = {192, 192, 192, 255};
    std::memcpy(g_Text.color, grey, 4);
    if (font != nullptr) {
        g_Text.font = *font;
        g_Text.ownsFont = 0;
    } else {
        g_Text.font = CreateFontTexture(&g_Text.indexed);
        g_Text.ownsFont = 1;
    }
    g_Text.count = 0;
}

// Needs the GL context that holds the font. Afterwards the null store makes the put and draw
// functions do nothing until the next xggldDebugTextInit. A second call finds no owned font and
// deletes nothing.
void xggldDebugTextRelease() {
    if (g_Text.ownsFont && g_Text.font != 0) {
        GLuint name = g_Text.font;
        glDeleteTextures(1, &name);
    }
    g_Text.font = 0;
    g_Text.ownsFont = 0;
    g_Text.store = nullptr;
    g_Text.capacity = 0;
    g_Text.count = 0;
}

void xggldDebugTextSetCharSize(float width, float height) {
    g_Text.charWidth = width;
    g_Text.charHeight = height;
}

// 0xFF8000C0 gives red 255, green 128, blue 0, alpha 192. The colour is copied into each vertex
// when a character is put, so characters already stored keep theirs.
void xggldDebugTextSetColor(uint32_t rgba) {
    g_Text.color[0] = uint8_t(rgba >> 24);
    g_Text.color[1] = uint8_t(rgba >> 16);
    g_Text.color[2] = uint8_t(rgba >> 8);
    g_Text.color[3] = uint8_t(rgba);
}

// Appends one quad. Position is in character cells from the top left: column 2, row 1 at size 16 x
// 16 starts at x = 32, y = 16. Just the low eight bits of c count, so 'A' (0x41) reads its glyph
// from u = 0.0625, v = 0.25. Column and row are not checked here; the string functions filter
// negative ones.
void xggldDebugPutChar(int32_t column, int32_t row, int32_t c) {
    if (g_Text.store == nullptr || g_Text.count >= g_Text.capacity) return;
    const float w = g_Text.charWidth;
    const float h = g_Text.charHeight;
    const float x = float(column) * w;
    const float y = float(row) * h;
    const float u = float(c & 15) / 16.0f;
    const float v = float((c >> 4) & 15) / 16.0f;
    // One cell is 8 of 128 texels, a sixteenth of the texture. A font texture supplied by the
    // caller needs the same 16 x 16 grid.
    const float d = 0.0625f;
    XggldDebugVertex* q = g_Text.store + size_t(g_Text.count) * 4;
    // Top left, top right, bottom right, bottom left: GL_QUADS needs the corners in order around
    // the edge.
    const float corners[4][4] = {
        {u, v, x, y}, {u + d, v, x + w, y}, {u + d, v + d, x + w, y + h}, {u, v + d, x, y + h}};
    for (int k = 0; k < 4; ++k) {
        q[k].s = corners[k][0];
        q[k].t = corners[k][1];
        std::memcpy(q[k].rgba, g_Text.color, 4);
        q[k].x = corners[k][2];
        q[k].y = corners[k][3];
        q[k].z = 0.0f;
    }
    ++g_Text.count;
}

void xggldDebugPutString(int32_t column, int32_t row, const char* text) {
    if (row < 0 || text == nullptr) return;
    // At column -2, "Hello" begins with the first 'l' at column 0. There is no line breaking: a
    // newline takes up a cell like any other character.
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        if (column + i >= 0) xggldDebugPutChar(column + i, row, uint8_t(text[i]));
    }
}

// The returned length also counts characters that were skipped at negative columns or dropped by a
// full store, so it can serve to advance a column.
int32_t xggldDebugPrintf(int32_t column, int32_t row, const char* format, ...) {
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) return 0;
    // Text longer than the line is cut at it.
    const int32_t stored = length < kLineSize ? length : kLineSize - 1;
    if (row < 0) return stored;
    for (int32_t i = 0; i < stored; ++i) {
        if (column + i >= 0) xggldDebugPutChar(column + i, row, uint8_t(line[i]));
    }
    return stored;
}

// Sets all the fixed-function state it relies on, because it runs after arbitrary drawing. Of the
// matrices just the projection is put back; the texture and modelview matrices stay identity, and
// blending, depth and alpha settings stay as set here, so later drawing has to set its own.
void xggldDebugTextDraw() {
    if (g_Text.count < 1 || g_Text.store == nullptr) return;
    glShadeModel(GL_FLAT);
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
    glDisable(GL_LIGHTING);
    xggldFogApply(0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (glBlendEquation != nullptr) glBlendEquation(GL_FUNC_ADD);
    // Drops fragments of zero alpha, so the transparent part of a cell changes neither colour nor
    // depth.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    // GL writes depth only while the depth test is enabled, so the test is on but passes for
    // everything. The text thus covers the frame and leaves its own depth behind.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_COLOR_MATERIAL);
    if (glDisableVertexAttribArray != nullptr) {
        for (GLuint a : {6u, 7u, 1u, 5u}) glDisableVertexAttribArray(a);
    }
    // With a buffer bound, GL would take the store's address in glInterleavedArrays as an offset
    // into that buffer.
    if (glBindBuffer != nullptr) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    xggldBindTexturedDefaultProgram();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    xggldDisableTexCoordArrays();
    if (glActiveTexture != nullptr) glActiveTexture(GL_TEXTURE0);
    if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_Text.font);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();

    float width = 0.0f, height = 0.0f;
    xggldGetScreenSize(&width, &height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom and top are swapped so that y grows downwards, one unit a pixel. Vertices at z = 0
    // fall on the near plane.
    glOrtho(0.0, width, height, 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The format is eight bytes of texture coordinates, four of colour and twelve of position,
    // which fixes the member order of XggldDebugVertex.
    glInterleavedArrays(GL_T2F_C4UB_V3F, 0, g_Text.store);
    glDrawArrays(GL_QUADS, 0, 4 * g_Text.count);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // The vertices were read from client memory during glDrawArrays, so the store can be refilled
    // at once.
    g_Text.count = 0;
}

int32_t xggldDebugTextCount() { return g_Text.count; }
const XggldDebugVertex* xggldDebugTextStore() { return g_Text.store; }
uint32_t xggldDebugTextFont() { return g_Text.font; }
int32_t xggldDebugTextFontIndexed() { return g_Text.indexed; }

// --- Model utilities --------------------------------------------------------------

int32_t xggldModelFindNode(const XggldNodeNameTable* table, const char* name) {
    if (table == nullptr || name == nullptr || table->count == 0) return -1;
    const XggldNodeNameEntry* e = table->entries.Get();
    // An unsorted table is searched from the front, so the first of several equal names wins. In a
    // sorted one the match the halving reaches first wins.
    if (table->mode == 0) {
        for (uint32_t i = 0; i < table->count; ++i) {
            if (std::strcmp(name, e[i].name.Get()) == 0) return e[i].node;
        }
        return -1;
    }
    if (table->mode != 1) return -1;
    // Searches the half-open range [lo, hi), so the entries must be in strcmp order. With names a
    // to e, "d" is compared with c, e and then d.
    uint32_t lo = 0, hi = table->count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const int r = std::strcmp(name, e[mid].name.Get());
        if (r == 0) return e[mid].node;
        if (r < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

int32_t xggldFindKey(const XggldKeyTable* table, int32_t key) {
    if (table == nullptr || table->count == 0) return 0;
    const XggldKeyEntry* e = table->entries.Get();
    // The modes are the reverse of those of the name table: here 0 is the sorted one. A stored
    // value of 0 can't be told from a missing key.
    if (table->mode == 0) {
        uint32_t lo = 0, hi = table->count;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (key == e[mid].key) return e[mid].value;
            if (key < e[mid].key) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return 0;
    }
    if (table->mode != 1) return 0;
    for (uint32_t i = 0; i < table->count; ++i) {
        if (e[i].key == key) return e[i].value;
    }
    return 0;
}

uint32_t xggldFillWords(uint32_t* words, int32_t n, uint32_t v) {
    for (int32_t i = 0; i < n; ++i) words[i] = v;
    return v;
}

namespace {

// Arguments that stay the same through the recursion, so that WalkPalette passes just a node
// index. The pointers are borrowed for one xggldModelCullFromPalette call.
struct PaletteWalk {
    uint32_t* words;
    const float* palette;
    const XggldModel* model;
    const XggldNode* nodes;
    uint32_t option;
};
PaletteWalk g_Walk;

void WalkPalette(int32_t index) {
    // Siblings iteratively, children recursively: the depth is the tree's.
    for (int32_t i = index; i >= 0 && uint32_t(i) < g_Walk.model->nodeCount; i = g_Walk.nodes[i].sibling) {
        const XggldNode& node = g_Walk.nodes[i];
        if (node.palette != -1) {
            // The cast makes any negative slot other than -1 a large index: -2 reads matrix 65534.
            const float* p = g_Walk.palette + size_t(uint16_t(node.palette)) * 16;
            float world[16];
            if (node.flags & 0x8) {
                xggldMatCopy(world, p);
            } else {
                float bind[16];
                // The palette matrix is the world matrix times the inverse bind matrix, so
                // multiplying by the inverse of the latter gives the world matrix back. If that
                // matrix can't be inverted, identity takes its place and the palette matrix is
                // used as it is.
                if (node.flags & 0x80) {
                    xggldMatInverseOrtho(bind, node.inverseBind);
                } else if (xggldMatInverse(bind, node.inverseBind) == 0) {
                    xggldMatIdentity(bind);
                }
                xggldMatMultiply(world, p, bind);
            }
            xggldNodeCull(g_Walk.words, g_Walk.nodes, g_Walk.model->nodeCount, uint32_t(i), world, 1.0f, g_Walk.option);
        }
        // Children are visited even when their parent has no palette slot, and whatever the
        // culling step found for the parent.
        if (node.child >= 0) WalkPalette(node.child);
    }
}

}  // namespace

void xggldModelCullFromPalette(uint32_t* words, const float* palette, const XggldModel* model, uint32_t option) {
    if (words == nullptr || palette == nullptr || model == nullptr || model->nodeCount == 0) return;
    g_Walk = PaletteWalk{words, palette, model, model->nodes.Get(), option};
    WalkPalette(0);
    // Cleared so that no pointer to the caller's data outlives the call.
    g_Walk = PaletteWalk{};
}
