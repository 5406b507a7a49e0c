#pragma once

#include <cstdint>

// The on-screen debug print: its settings (colour 0xAARRGGBB, cell size in
// pixels), a per-frame settings stack, and formatted output. Text is
// formatted here and drawn by the back end's debug-text screen. Output
// happens only while the print is on; printing while off, or before
// xgDebugPrintInit, returns 0 and draws nothing. Formatted text is never used
// as a format again, so a percent sign in it is printed unchanged. Main
// thread only.

// Text buffer: the back end's debug-text store; format buffer: where
// xgDebugPrintf formats. A buffer's size is kept only when the buffer is not
// null. With both buffers: starts the back end's debug text with the text
// buffer and capacity characters, and turns the print on. An earlier
// initialisation is ended first.
void xgDebugPrintInit(void* textBuffer, void* formatBuffer, int32_t textBufferSize, int32_t formatBufferSize,
                      int32_t capacity);
// Releases the back end's debug text; clears both buffers and sizes; off.
void xgDebugPrintTerm();
// The same clearing without the back end (the system start calls it first).
void xgDebugPrintClear();

void xgDebugPrintOn();
void xgDebugPrintOff();
int32_t xgDebugPrintIsOn();

// Keeps the colour as given and hands the back end the same value rotated
// left by 8 bits (0xRRGGBBAA).
void xgDebugPrintSetColor(uint32_t color);
uint32_t xgDebugPrintGetColor();
// Cell width := n, then cell height := n.
void xgDebugPrintSetSize(int32_t n);
// Each setter passes the current (width, height) to the back end.
void xgDebugPrintSetWidth(int32_t width);
void xgDebugPrintSetHeight(int32_t height);
int32_t xgDebugPrintGetWidth();
int32_t xgDebugPrintGetHeight();
int32_t xgDebugPrintDefaultCellSize();  // 12

// Two float pairs, initially (0, 0) and (1.0, 1.0), that nothing else reads.
void xgDebugPrintSetPair0(float a, float b);
void xgDebugPrintGetPair0(float* a, float* b);
void xgDebugPrintSetPair1(float a, float b);
void xgDebugPrintGetPair1(float* a, float* b);

// Pushes colour, width and height onto the settings stack, in a node from the
// frame area (xgFrameAlloc). 0 (report 3, 84) when the frame area is full.
int32_t xgDebugPrintPush();
// Sets the top's settings again through the setters (so the back end follows)
// and unlinks it; 0 (report 3, 85) when the stack is empty.
int32_t xgDebugPrintPop();
// Frame start: the stack is emptied (its nodes died with the frame area).
void xgDebugPrintBeginFrame();
// Frame end: xgDebugPrintCheckStack, then xgDebugPrintFlush.
void xgDebugPrintEndFrame();
// 1 when the stack is empty; else reports (3, 86) and returns 0.
int32_t xgDebugPrintCheckStack();
// The back end draws its debug-text screen.
void xgDebugPrintFlush();

// Formats into the format buffer (at most formatBufferSize - 2 characters)
// and hands the text to the back end's cell printer at column x / cell width,
// row y / cell height (truncating toward zero). Returns the back end's result;
// 0 while off.
int32_t xgDebugPrintf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Formats into a 4096-byte buffer (at most 4094 characters) and writes the
// text to standard output; returns the number of characters written, 0 while off.
int32_t xgDebugPrintLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Column and row of the cell at pixel (x, y) with the current cell size
// (0 for a cell size of 0).
void xgDebugPrintCellOf(int32_t x, int32_t y, int32_t* column, int32_t* row);
