#pragma once

#include <cstdint>

// The graphics library's two numbered message tables and their reporters.
// Failures are reported as (level, code) pairs: level 4 for start-up
// failures, mostly 3 at run time.
//
// System table (codes 1..119, reported through xgReportError): the reporter
// does nothing, so a failing operation is seen only through its result.
// Data table (codes 1..69, reported through xgReportErrorCode): forwarded to
// the handler the application installs.
//
// Each table chains its entries into 32 buckets by code AND 31; after
// initialisation a bucket lists its codes from the highest to the lowest.
// Main thread only.

// One table entry; the last entry of a table carries code count + 1 and a
// null message.
struct XgErrorEntry {
    int32_t code;
    const char* message;
    XgErrorEntry* next;  // next entry of the same bucket
};

using XgErrorHandler = void (*)(int32_t level, int32_t code);
using XgPrintHook = void (*)(const char* text);

constexpr int XG_ERROR_BUCKET_COUNT = 32;
constexpr int32_t XG_SYSTEM_ERROR_COUNT = 119;
constexpr int32_t XG_DATA_ERROR_COUNT = 69;

// System table.
void xgReportError(int32_t level, int32_t code);  // does nothing
void xgInitSystemErrorTable();                    // chains the buckets; level := 3
void xgClearSystemErrorBuckets();
int32_t xgGetErrorLevel();
void xgSetErrorLevel(int32_t level);

// Data table. xgInitErrorTable chains the buckets, sets the level to 3 and
// clears the handler and the print hook; the framework's start calls it once.
void xgInitErrorTable();
void xgClearErrorBuckets();
// Calls the installed handler with (level, code) unchanged; nothing without one.
void xgReportErrorCode(int32_t level, int32_t code);
void xgSetErrorHandler(XgErrorHandler handler);
XgErrorHandler xgGetErrorHandler();
// The print hook the framework's debug set-up installs; the library keeps it
// and calls nothing through it.
void xgSetPrintHook(XgPrintHook hook);
XgPrintHook xgGetPrintHook();
int32_t xgGetErrorCodeLevel();
void xgSetErrorCodeLevel(int32_t level);

// Message of a code found through the buckets; null for an unknown code or
// before the table's initialisation.
const char* xgGetSystemErrorMessage(int32_t code);
const char* xgGetErrorCodeMessage(int32_t code);
// Head of bucket index (0..31) of each table; null when empty or out of range.
const XgErrorEntry* xgGetSystemErrorBucket(int index);
const XgErrorEntry* xgGetErrorCodeBucket(int index);

// The graphics system's render-state steps (xgSystemStateInit and
// xgSystemStateTerm) are in graphics/xg_state.h.

// A library word, initially 1, that nothing else reads.
void xgSetLibraryFlag(int32_t value);
int32_t xgGetLibraryFlag();
