#pragma once

#include <cstdint>

// The framework's diagnostics. Every function ends in KoPutDebugString, which
// writes to standard error (output bit 0) and/or hands the text to a callback
// (output bit 4). One global level gates the families:
//   KoPrint          always
//   KoPrintDebug     level >= 3
//   KoPrintWarning   level >= 2 (the default)
//   KoPrintError     level >= 1
//   KoPrintErrorCode level >= 2
// Warnings and errors begin with the number prefix "00000000/". Output longer
// than the 1,024-byte format buffer is cut. The functions never fail.

constexpr uint32_t KO_DEBUG_OUTPUT_STDERR = 0x01;
constexpr uint32_t KO_DEBUG_OUTPUT_CALLBACK = 0x10;

using KoDebugCallback = void (*)(const char* text);

void KoPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KoPrintDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KoPrintWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KoPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KoPrintErrorCode(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints a warning (as KoPrintWarning) only while *told is false, then sets
// it: one message for a condition that can repeat every frame. The caller
// owns the flag, so each condition is told once.
void KoPrintWarningOnce(bool* told, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes the text as it is (never used as a format again).
void KoPutDebugString(const char* text);

// Defaults: output 1 (standard error), level 2, no callback, no user data.
void KoDebugInit();
void KoDebugTerm();
// Forwards a text to KoPutDebugString; the graphics library prints through it.
void KoDebugPrintHook(const char* text);

int32_t KoDebugSetLevel(int32_t level);
int32_t KoDebugGetLevel();
uint32_t KoDebugSetOutput(uint32_t flags);
uint32_t KoDebugGetOutput();
KoDebugCallback KoDebugSetCallback(KoDebugCallback callback);
KoDebugCallback KoDebugGetCallback();
void* KoDebugSetUserData(void* data);
void* KoDebugGetUserData();

// Random source of the heap's debug fill patterns: always 0.
uint32_t KoDebugRandom();

// Names of the framework error codes 1..4, or null for any other code.
const char* KoErrorCodeName(int code);

// Pieces shared with KoObject's prints.
const char* KoPrintNumberPrefix();  // "00000000/"
const char* KoPrintObjectPrefix();  // "00000000("
void KoPutErrorCodeName(int code);  // "File Read: " or "Code 9: "
