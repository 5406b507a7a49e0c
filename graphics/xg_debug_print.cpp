/*
 * Formats debug text into a buffer supplied by the caller and passes it, placed by cell, to the
 * back end's debug text, keeping its state in the shared g_Print. Colour and cell size are kept
 * here, so the getters, push and the cell arithmetic work from the local copy. Initialisation
 * comes first, since printing needs both the switch and a format buffer. Within a frame the order
 * is begin, then pushes, pops and prints, then end, which checks the stack and draws.
 */
#include "graphics/xg_debug_print.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "graphics/xg_error.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_debug_text.h"

namespace {

constexpr int32_t kDefaultCellSize = 12;
constexpr int32_t kLogBufferSize = 4096;

// One pushed setting, in the frame area.
struct SettingsNode {
    SettingsNode* previous;
    uint32_t color;
    int32_t width;
    int32_t height;
};

struct DebugPrint {
    int32_t on = 0;
    uint32_t color = 0xFFFFFFFFu;
    int32_t width = kDefaultCellSize;
    int32_t height = kDefaultCellSize;
    void* textBuffer = nullptr;
    int32_t textBufferSize = 0;
    char* formatBuffer = nullptr;
    int32_t formatBufferSize = 0;
    float pair0[2] = {0.0f, 0.0f};
    float pair1[2] = {1.0f, 1.0f};
    // Points into the frame area, so it must not be followed once that frame is over.
    SettingsNode* top = nullptr;
};

DebugPrint g_Print;

// Colour, cell size, the float pairs and the settings stack survive this.
void ClearBuffers() {
    g_Print.textBuffer = nullptr;
    g_Print.formatBuffer = nullptr;
    g_Print.textBufferSize = 0;
    g_Print.formatBufferSize = 0;
    g_Print.on = 0;
}

}  // namespace

void xgDebugPrintInit(void* textBuffer, void* formatBuffer, int32_t textBufferSize, int32_t formatBufferSize,
                      int32_t capacity) {
    // Must run before the pointers are overwritten. Testing the text buffer is enough, because the
    // back end is started only when there is one.
    if (g_Print.textBuffer != nullptr) xgDebugPrintTerm();
    g_Print.textBuffer = textBuffer;
    g_Print.textBufferSize = textBuffer != nullptr ? textBufferSize : 0;
    g_Print.formatBuffer = static_cast<char*>(formatBuffer);
    g_Print.formatBufferSize = formatBuffer != nullptr ? formatBufferSize : 0;
    if (textBuffer != nullptr && formatBuffer != nullptr) {
        // The store holds 96 bytes a character: a capacity beyond the text
        // buffer would let the back end write past it.
        const int32_t fits = textBufferSize > 0 ? textBufferSize / 96 : 0;
        // With 9600 bytes fits is 100, so a capacity of 150 is cut to 100 and one of 80 stays.
        xggldDebugTextInit(textBuffer, capacity < fits ? capacity : fits, nullptr);
        g_Print.on = 1;
    }
}

void xgDebugPrintTerm() {
    xggldDebugTextRelease();
    ClearBuffers();
}

void xgDebugPrintClear() { ClearBuffers(); }

void xgDebugPrintOn() { g_Print.on = 1; }
void xgDebugPrintOff() { g_Print.on = 0; }
int32_t xgDebugPrintIsOn() { return g_Print.on; }

void xgDebugPrintSetColor(uint32_t color) {
    g_Print.color = color;
    // 0x80112233 becomes 0x11223380: alpha moves from the top byte to the bottom one.
    xggldDebugTextSetColor((color << 8) | (color >> 24));
}

uint32_t xgDebugPrintGetColor() { return g_Print.color; }

void xgDebugPrintSetSize(int32_t n) {
    g_Print.width = n;
    g_Print.height = n;
}

void xgDebugPrintSetWidth(int32_t width) {
    g_Print.width = width;
    xggldDebugTextSetCharSize(float(g_Print.width), float(g_Print.height));
}

void xgDebugPrintSetHeight(int32_t height) {
    g_Print.height = height;
    xggldDebugTextSetCharSize(float(g_Print.width), float(g_Print.height));
}

int32_t xgDebugPrintGetWidth() { return g_Print.width; }
int32_t xgDebugPrintGetHeight() { return g_Print.height; }
int32_t xgDebugPrintDefaultCellSize() { return kDefaultCellSize; }

void xgDebugPrintSetPair0(float a, float b) {
    g_Print.pair0[0] = a;
    g_Print.pair0[1] = b;
}

void xgDebugPrintGetPair0(float* a, float* b) {
    *a = g_Print.pair0[0];
    *b = g_Print.pair0[1];
}

void xgDebugPrintSetPair1(float a, float b) {
    g_Print.pair1[0] = a;
    g_Print.pair1[1] = b;
}

void xgDebugPrintGetPair1(float* a, float* b) {
    *a = g_Print.pair1[0];
    *b = g_Print.pair1[1];
}

int32_t xgDebugPrintPush() {
    // The live settings are copied and not changed, so printing goes on with the same colour and
    // size after a push.
    SettingsNode* node = static_cast<SettingsNode*>(xgFrameAlloc(sizeof(SettingsNode)));
    if (node == nullptr) {
        xgReportError(3, 84);
        return 0;
    }
    *node = SettingsNode{g_Print.top, g_Print.color, g_Print.width, g_Print.height};
    g_Print.top = node;
    return 1;
}

int32_t xgDebugPrintPop() {
    SettingsNode* node = g_Print.top;
    if (node == nullptr) {
        xgReportError(3, 85);
        return 0;
    }
    g_Print.top = node->previous;
    xgDebugPrintSetColor(node->color);
    // For a moment the back end has the restored width with the old height; the next call hands it
    // the complete pair.
    xgDebugPrintSetWidth(node->width);
    xgDebugPrintSetHeight(node->height);
    return 1;
}

void xgDebugPrintBeginFrame() { g_Print.top = nullptr; }

void xgDebugPrintEndFrame() {
    // A leftover push is reported, but it is not popped here and does not keep the text from being
    // drawn.
    xgDebugPrintCheckStack();
    xgDebugPrintFlush();
}

int32_t xgDebugPrintCheckStack() {
    if (g_Print.top == nullptr) return 1;
    xgReportError(3, 86);
    return 0;
}

void xgDebugPrintFlush() { xggldDebugTextDraw(); }

// With 12-pixel cells (30, 25) is column 2, row 2, and x from -11 to 11 falls in column 0.
void xgDebugPrintCellOf(int32_t x, int32_t y, int32_t* column, int32_t* row) {
    // A cell size of 0 would divide by zero; such a size puts text at cell 0.
    *column = g_Print.width != 0 ? x / g_Print.width : 0;
    *row = g_Print.height != 0 ? y / g_Print.height : 0;
}

int32_t xgDebugPrintf(int32_t x, int32_t y, const char* format, ...) {
    // A size of 1 would leave vsnprintf no room even for the terminator, and a negative one would
    // turn into a huge size_t.
    if (g_Print.on != 1 || g_Print.formatBuffer == nullptr || g_Print.formatBufferSize < 2) return 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_Print.formatBuffer, static_cast<size_t>(g_Print.formatBufferSize - 1), format, args);
    va_end(args);
    int32_t column = 0;
    int32_t row = 0;
    xgDebugPrintCellOf(x, y, &column, &row);
    // The text is data here, never a format again.
    return xggldDebugPrintf(column, row, "%s", g_Print.formatBuffer);
}

int32_t xgDebugPrintLog(const char* format, ...) {
    if (g_Print.on != 1) return 0;
    char text[kLogBufferSize];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, kLogBufferSize - 1, format, args);
    va_end(args);
    if (length < 0) return 0;
    // vsnprintf returns the length the whole text would have had, so 5000 is cut to the 4094
    // characters really in the buffer.
    const size_t written = std::min<size_t>(static_cast<size_t>(length), kLogBufferSize - 2);
    return static_cast<int32_t>(std::fwrite(text, 1, written, stdout));
}
