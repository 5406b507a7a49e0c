#pragma once

#include <cstdint>

// The debug text printer: formatted text drawn glyph by glyph with one 2D
// scene object from bank 96 (image entry 1, texture list 2, glyph scene 0
// whose animation i shows character i of "0123456789ABCDEFGHIJKLMNOPQRSTUVW
// XYZ-"). Every character moves the pen by the advance, drawn or not
// (spaces, lower case and other symbols draw nothing), and each call returns
// the y of the next line. Glyphs go straight into render layer 13 during the
// caller's update. Made at power-on, after bank 96 is loaded; without a
// printer every call draws nothing and returns y unchanged. Main thread only;
// one text buffer shared by all calls.

// Character set of the glyph animation.
extern const char* const kDebugPrintCharSet;

// Makes the printer when none exists: advance and line height from the
// layout (10 and 16 for 4:3, else 20 and 25), the resource and the object
// bound to animation 0 of bank 96 at priority 2000. A bank that is not
// loaded leaves a printer that draws nothing (one message).
void DebugPrintCreate();
// Destroys the object and the resource and forgets the printer.
void DebugPrintDestroy();
bool DebugPrintExists();

// Formats (at most 254 characters) and draws from (x, y); returns y + line
// height, also for an empty text, or y without a printer.
int32_t DebugPrint(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Draws one character at (x, y); x moves by the advance, which it returns.
int32_t DebugPutChar(int32_t& x, int32_t y, char c);

int32_t DebugPrintGetAdvance();
int32_t DebugPrintGetLineHeight();

// For inspection: the glyphs the last DebugPrint or DebugPutChar drew (its
// character-set index and pen position), in order; count first.
struct DebugPrintGlyph {
    int32_t index;
    int32_t x;
    int32_t y;
};
int32_t DebugPrintDrawnCount();
const DebugPrintGlyph* DebugPrintDrawn();
// For inspection: the first 64 texts DebugPrint formatted since the last
// clear, with their pen positions.
struct DebugPrintLine {
    int32_t x;
    int32_t y;
    char text[255];
};
constexpr int32_t DEBUG_PRINT_KEPT_LINES = 64;
void DebugPrintClearLines();
int32_t DebugPrintLineCount();
const DebugPrintLine* DebugPrintGetLine(int32_t i);
