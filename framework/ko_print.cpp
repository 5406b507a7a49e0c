/*
 * Formats diagnostic text in a fixed stack buffer and passes it to the sinks chosen in one shared
 * settings record. Warnings and errors test the level first, then send prefix, message and line
 * feed as separate pieces through KoPutDebugString, so a callback receives one line as several
 * calls. KoDebugInit puts the defaults back, so custom settings belong after it.
 */
#include "framework/ko_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/ko_graphics_hooks.h"

namespace {

constexpr size_t kPrintBufferSize = 1024;

struct DebugSettings {
    uint32_t output = KO_DEBUG_OUTPUT_STDERR;
    int32_t level = 2;
    KoDebugCallback callback = nullptr;
    void* userData = nullptr;
};

DebugSettings g_Debug;

// The prefix formats "00000000%x/" with the value 0, cut to its last nine
// characters: the number field always holds 0.
const char* MakePrefix(char* out, size_t size, const char* format) {
    // With 0 the number format gives ten characters, "000000000/", and the tail starts at 10 - 9 =
    // 1, which leaves "00000000/". A result of nine or fewer characters is taken whole.
    char text[32];
    int length = std::snprintf(text, sizeof text, format, 0u);
    const char* tail = length > 9 ? text + length - 9 : text;
    std::snprintf(out, size, "%s", tail);
    return out;
}

void PutFormatted(const char* format, va_list args) {
    char text[kPrintBufferSize];
    // vsnprintf keeps at most 1,023 characters and adds the terminator. The result goes on as
    // plain text, so a percent sign that came in with an argument is not expanded again.
    std::vsnprintf(text, sizeof text, format, args);
    KoPutDebugString(text);
}

}  // namespace

// Built once (thread-safe static initialisation): threads may print at the
// same time, and rewriting a shared buffer on every call would race.
const char* KoPrintNumberPrefix() {
    static char prefix[40];
    static const char* const built = MakePrefix(prefix, sizeof prefix, "00000000%x/");
    return built;
}

const char* KoPrintObjectPrefix() {
    static char prefix[40];
    static const char* const built = MakePrefix(prefix, sizeof prefix, "00000000%x(");
    return built;
}

const char* KoErrorCodeName(int code) {
    switch (code) {
        case 1:
            return "Memory Allocation";
        case 2:
            return "File Open";
        case 3:
            return "File Read";
        case 4:
            return "File Write";
        default:
            return nullptr;
    }
}

void KoPutErrorCodeName(int code) {
    char text[64];
    const char* name = KoErrorCodeName(code);
    if (name) {
        std::snprintf(text, sizeof text, "%s: ", name);
    } else {
        std::snprintf(text, sizeof text, "Code %d: ", code);
    }
    KoPutDebugString(text);
}

void KoPutDebugString(const char* text) {
    if (g_Debug.output & KO_DEBUG_OUTPUT_STDERR) {
        std::fputs(text, stderr);
    }
    if ((g_Debug.output & KO_DEBUG_OUTPUT_CALLBACK) && g_Debug.callback) {
        g_Debug.callback(text);
    }
}

void KoPrintWarningOnce(bool* told, const char* format, ...) {
    if (*told) return;
    *told = true;
    // The flag is already set here, so a call held back by the level still uses up the one message
    // of that flag.
    if (g_Debug.level < 2) return;
    KoPutDebugString(KoPrintNumberPrefix());
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}

// Adds neither prefix nor line feed: the caller's format must bring its own, and one line can be
// built from several calls.
void KoPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
}

void KoPrintDebug(const char* format, ...) {
    if (g_Debug.level < 3) return;
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}

void KoPrintWarning(const char* format, ...) {
    if (g_Debug.level < 2) return;
    KoPutDebugString(KoPrintNumberPrefix());
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}

void KoPrintError(const char* format, ...) {
    if (g_Debug.level < 1) return;
    KoPutDebugString(KoPrintNumberPrefix());
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}

void KoPrintErrorCode(int code, const char* format, ...) {
    if (g_Debug.level < 2) return;
    KoPutDebugString(KoPrintNumberPrefix());
    // The name stands between prefix and message: code 3 gives "00000000/File Read: " followed by
    // the formatted text.
    KoPutErrorCodeName(code);
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}

void KoDebugInit() {
    // Resetting before the hook is installed means that text from the graphics library meets the
    // default settings. A level, output or callback set earlier is lost here.
    g_Debug = DebugSettings{};
    const KoGraphicsHooks* graphics = KoGetGraphicsHooks();
    if (graphics && graphics->setPrintHook) graphics->setPrintHook(KoDebugPrintHook);
}

void KoDebugTerm() {}

void KoDebugPrintHook(const char* text) { KoPutDebugString(text); }

// The setters return the value just stored, not the previous one, so a caller that wants to
// restore a setting must read it with the getter first.
int32_t KoDebugSetLevel(int32_t level) { return g_Debug.level = level; }
int32_t KoDebugGetLevel() { return g_Debug.level; }
uint32_t KoDebugSetOutput(uint32_t flags) { return g_Debug.output = flags; }
uint32_t KoDebugGetOutput() { return g_Debug.output; }
KoDebugCallback KoDebugSetCallback(KoDebugCallback callback) { return g_Debug.callback = callback; }
KoDebugCallback KoDebugGetCallback() { return g_Debug.callback; }
void* KoDebugSetUserData(void* data) { return g_Debug.userData = data; }
void* KoDebugGetUserData() { return g_Debug.userData; }

uint32_t KoDebugRandom() { return 0; }
