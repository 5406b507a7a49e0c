/*
 * Formats text into one static buffer and draws it character by character with a single shared
 * scene object, which is given a new animation and matrix for each glyph. Create has to run before
 * anything is drawn, and it also fixes the pen advance and line height. Next to drawing, the calls
 * record the glyphs of the latest call and the first texts since the last clear, which the getters
 * at the end expose.
 */
#include "game/sprite/debug_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/scne_obj.h"
#include "graphics/xg_vector.h"

// A character's place here is its animation index: 'A' is 10 and '-' is 36, so reordering the
// string would show wrong glyphs.
const char* const kDebugPrintCharSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";

namespace {

constexpr int32_t kFontBank = 96;
constexpr int32_t kFontImage = 1;
constexpr int32_t kFontTexList = 2;
constexpr int32_t kFontScene = 0;
constexpr int32_t kLayer2D = 13;
constexpr int32_t kBufferSize = 255;

struct Printer {
    CScneRes res;
    CScneObj obj;
};

Printer* g_Printer = nullptr;
char g_Buffer[kBufferSize];
int32_t g_Advance = 20;
int32_t g_LineHeight = 25;
DebugPrintGlyph g_Drawn[kBufferSize];
int32_t g_DrawnCount = 0;
DebugPrintLine g_Lines[DEBUG_PRINT_KEPT_LINES];
int32_t g_LineCount = 0;

int32_t IndexOf(char c) {
    // strchr also finds the terminator, which would give index 37, one past the last glyph.
    if (c == '\0') return -1;
    const char* at = std::strchr(kDebugPrintCharSet, c);
    return at ? static_cast<int32_t>(at - kDebugPrintCharSet) : -1;
}

// Needs an existing printer, and the caller must have selected the layer.
void DrawGlyph(int32_t index, int32_t x, int32_t y) {
    CScneObj& obj = g_Printer->obj;
    obj.SetAnimIndex(index);
    obj.SetFrame(120.0f);
    obj.Animate();
    xgMatrix m;
    xgMatrixIdentity(&m);
    const xgVec3 at{static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f};
    xgMatrixTranslate(&m, &m, &at);
    obj.SetMatrix(m);
    obj.Draw();
    if (g_DrawnCount < kBufferSize) g_Drawn[g_DrawnCount++] = {index, x, y};
}

}  // namespace

void DebugPrintCreate() {
    // A second call keeps the printer and its spacing, even if the layout has changed since.
    if (g_Printer) return;
    if (CBackupMgr::IsVgaLayout()) {
        g_Advance = 10;
        g_LineHeight = 16;
    } else {
        g_Advance = 20;
        g_LineHeight = 25;
    }
    g_Printer = new Printer;
    // A failed load still leaves a printer in place, so DebugPrint goes on moving lines and
    // recording texts.
    if (!g_Printer->res.Load(kFontBank, kFontImage, kFontTexList)) {
        KoPrintWarning("DebugPrintCreate: bank %d holds no font; debug text is not drawn\n", kFontBank);
    }
    g_Printer->obj.SetRes(&g_Printer->res);
    g_Printer->obj.SetAnimation(kFontBank, kFontScene);
    g_Printer->obj.SetPriority(2000);
}

void DebugPrintDestroy() {
    if (!g_Printer) return;
    // The object lets go of its scene before the resource goes.
    g_Printer->obj.SetRes(nullptr);
    g_Printer->res.Release();
    delete g_Printer;
    g_Printer = nullptr;
}

bool DebugPrintExists() { return g_Printer != nullptr; }

// With an advance of 20, "A-b" at x 100 draws glyph 10 at 100 and glyph 36 at 120; 'b' draws
// nothing, so the drawn count is 2.
int32_t DebugPrint(int32_t x, int32_t y, const char* format, ...) {
    if (!g_Printer) return y;
    g_DrawnCount = 0;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(g_Buffer, sizeof g_Buffer, format, args);
    va_end(args);
    // A negative result is a formatting error, handled as an empty text. Text that is too long is
    // cut by vsnprintf and still ends in a terminator.
    if (n < 0) g_Buffer[0] = '\0';
    if (g_LineCount < DEBUG_PRINT_KEPT_LINES) {
        DebugPrintLine& line = g_Lines[g_LineCount++];
        line.x = x;
        line.y = y;
        // Copies the whole buffer, which has the same size as line.text. Bytes after the
        // terminator can be left from an earlier text, so compare lines as strings.
        std::memcpy(line.text, g_Buffer, sizeof line.text);
    }
    CRenderLayerMgr::Select(kLayer2D);
    if (g_Buffer[0] == '\0') return y + g_LineHeight;
    for (const char* c = g_Buffer; *c; ++c) {
        const int32_t index = IndexOf(*c);
        if (index >= 0) DrawGlyph(index, x, y);
        x += g_Advance;
    }
    return y + g_LineHeight;
}

// Unlike DebugPrint, this moves the pen even without a printer, and it adds nothing to the kept
// lines.
int32_t DebugPutChar(int32_t& x, int32_t y, char c) {
    if (g_Printer) {
        g_DrawnCount = 0;
        CRenderLayerMgr::Select(kLayer2D);
        const int32_t index = IndexOf(c);
        if (index >= 0) DrawGlyph(index, x, y);
    }
    x += g_Advance;
    return x;
}

int32_t DebugPrintGetAdvance() { return g_Advance; }
int32_t DebugPrintGetLineHeight() { return g_LineHeight; }
int32_t DebugPrintDrawnCount() { return g_DrawnCount; }
const DebugPrintGlyph* DebugPrintDrawn() { return g_Drawn; }
void DebugPrintClearLines() { g_LineCount = 0; }
int32_t DebugPrintLineCount() { return g_LineCount; }
// Points into the static array; after a clear, later prints overwrite the entry.
const DebugPrintLine* DebugPrintGetLine(int32_t i) { return i >= 0 && i < g_LineCount ? &g_Lines[i] : nullptr; }
