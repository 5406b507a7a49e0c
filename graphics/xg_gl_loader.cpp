/*
 * Fills the table of GL and GLX function pointers in two passes over the same macro lists that lay
 * the table out. The load pass asks for an address by name for each loaded entry and needs no
 * context. The check pass, run later with a context current, nulls the slots whose version or
 * extension is absent and counts the required ones that end up null. Loading again after a check
 * would refill the nulled slots, so each load needs its own check.
 */
#include "graphics/xg_gl_loader.h"

#include <cstdlib>
#include <cstring>

#include "framework/ko_print.h"

// Slots of the functions libGL exports start at their linked addresses, so
// they are valid before anything runs; the rest start null.
XgGLEntryTable xgGLTable = {
#define XG_GL_LINKED_INIT(name, family) &::name,
#define XG_GL_LOADED_INIT(type, name, family, use) nullptr,
    XG_GL_LINKED_ENTRIES(XG_GL_LINKED_INIT) XG_GL_LOADED_ENTRIES(XG_GL_LOADED_INIT)
#undef XG_GL_LINKED_INIT
#undef XG_GL_LOADED_INIT
};

namespace {

int g_Verbose = 0;

// The version a "GL_VERSION_m_n" family names, as m * 10 + n; 0 for others.
int FamilyVersion(const char* family) {
    static const char kPrefix[] = "GL_VERSION_";
    if (std::strncmp(family, kPrefix, sizeof kPrefix - 1) != 0) return 0;
    const char* digits = family + sizeof kPrefix - 1;
    // Reads one digit on each side of the underscore: "GL_VERSION_1_4" gives 1 * 10 + 4 = 14.
    return (digits[0] - '0') * 10 + (digits[2] - '0');
}

// The context's version from GL_VERSION ("major.minor ..."), as major * 10 + minor.
int ContextVersion(const char* text) {
    // Null or unparsable text gives 0, which makes every versioned family count as absent.
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long major = std::strtol(text, &end, 10);
    if (end == text || *end != '.') return 0;
    const long minor = std::strtol(end + 1, nullptr, 10);
    // The clamp keeps a minor above 9 from reaching the next major: 3.12 becomes 39, not 42, while
    // "4.6.0" gives 46.
    return static_cast<int>(major * 10 + (minor > 9 ? 9 : minor));
}

struct Strings {
    int version;
    const char* glExtensions;
    const char* glxExtensions;
};

bool FamilyPresent(const Strings& strings, const char* family) {
    if (const int version = FamilyVersion(family); version != 0) return strings.version >= version;
    if (std::strncmp(family, "GLX_", 4) == 0) return xgGLExtensionListHas(strings.glxExtensions, family) != 0;
    return xgGLExtensionListHas(strings.glExtensions, family) != 0;
}

// The GLX extensions usable with the current context's screen.
const char* CurrentGLXExtensions() {
    Display* display = xgGLTable.glXGetCurrentDisplay();
    GLXContext context = xgGLTable.glXGetCurrentContext();
    // A null list makes each GLX family test as absent.
    if (display == nullptr || context == nullptr) return nullptr;
    int screen = 0;
    if (xgGLTable.glXQueryContext(display, context, GLX_SCREEN, &screen) != Success) screen = DefaultScreen(display);
    return xgGLTable.glXQueryExtensionsString(display, screen);
}

}  // namespace

XgGLProc xgGetProcAddress(const char* name) {
    XgGLProc address = xgGLTable.glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
    if (address == nullptr && g_Verbose != 0) KoPrint("WARNING: %s: 0 address.\n", name);
    return address;
}

XgGLProc xgLoadGLExtensions(int verbose) {
    // Stored before the loop because xgGetProcAddress reads it for each name.
    g_Verbose = verbose;
#define XG_GL_LOAD(type, name, family, use) xgGLTable.name = reinterpret_cast<type>(xgGetProcAddress(#name));
    XG_GL_LOADED_ENTRIES(XG_GL_LOAD)
#undef XG_GL_LOAD
    return reinterpret_cast<XgGLProc>(xgGLTable.glXSwapIntervalSGI);
}

int xgGLExtensionListHas(const char* list, const char* name) {
    if (list == nullptr || name == nullptr || *name == '\0') return 0;
    const size_t length = std::strlen(name);
    // A hit may be only part of a longer word: searching "GL_ARB_foo" in "GL_ARB_foo2 GL_ARB_foo"
    // rejects the first hit, which is followed by '2', and accepts the second. Skipping the whole
    // name length misses no word start as long as the name has no space in it.
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return 1;
    }
    return 0;
}

int xgCheckGLEntryPoints() {
    if (xgGLTable.glXGetCurrentContext() == nullptr) {
        KoPrintError("xgCheckGLEntryPoints: no current GL context");
        return 0;
    }
    const Strings strings{ContextVersion(reinterpret_cast<const char*>(xgGLTable.glGetString(GL_VERSION))),
                          reinterpret_cast<const char*>(xgGLTable.glGetString(GL_EXTENSIONS)), CurrentGLXExtensions()};
    int missing = 0;
    // A slot is kept only when its version or extension is there: Mesa gives
    // addresses for any name, and calling one of those would crash later.
#define XG_GL_CHECK(type, name, family, use)                                                   \
    if (!FamilyPresent(strings, family)) xgGLTable.name = nullptr;                             \
    if ((use) == 1 && xgGLTable.name == nullptr) {                                             \
        KoPrintError("OpenGL entry point %s (%s) is missing; it is required.", #name, family); \
        ++missing;                                                                             \
    }
    // The presence test runs before the null test, so an address handed out for an absent required
    // entry is counted too. The pass goes on after a miss, so one run prints them all; entries
    // whose use is not 1 are nulled silently.
    XG_GL_LOADED_ENTRIES(XG_GL_CHECK)
#undef XG_GL_CHECK
    if (missing != 0) {
        KoPrintError("The GL implementation lacks %d required entry points; graphics cannot start.", missing);
        return 0;
    }
    return 1;
}
