#pragma once

#include <cstdint>

class KoHeap;

// Small math and debug-text functions shared by game code. Vectors are three
// floats (x, y, z), 2D points two (x, y).

// The angle between a and b in degrees, to the precision of a 16-bit angle
// (65536 to a turn). 0 when either vector has no length or is not finite.
float AppVecAngleDeg(const float* a, const float* b);
// The length of a - b.
float AppVecDistance(const float* a, const float* b);
// 1 with the crossing point written to out when segment p1-p2 and segment
// q1-q2 cross strictly (each pair of end points on opposite sides of the
// other segment's line); 0 with out untouched for touching, end points on a
// line and collinear segments.
int AppSegmentIntersect(float* out, const float* p1, const float* p2, const float* q1, const float* q2);

class XgCamera;

// The pixel position of a world point (three floats) through the camera, on
// the screen size of AppGetScreenSize with a 4:3 projection height of 0.75 x
// width. 1 with x and y written (truncated toward zero) when the point lies
// in front of the camera (eye depth beyond 0.01) and both values fit in 32
// bits; else 0 with x and y set to 0.
int AppProjectToScreen(int32_t* x, int32_t* y, XgCamera* camera, const float* point);

// Draws a heap's eight statistics as debug text at (column x 8, row x 8),
// below the title when one is given. A null heap draws nothing.
void AppPrintHeapInfo(KoHeap* heap, int32_t column, int32_t row, const char* title);
// Formats into a 1,024-byte buffer and draws the text at pixel (x, y).
// Returns 1, or 0 for a null format. The first argument is not read.
int AppDrawDebugText(int32_t unused, int32_t x, int32_t y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The same, with half the screen width added to x when centre is 1.
int AppDrawDebugTextCentered(int32_t centre, int32_t x, int32_t y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A callback that does nothing; returns 0.
int AppNullCallback();
