// The entry-point loader with its lookup and context queries replaced by
// recorders: which names are resolved, what verbose mode prints, and which
// entry points the presence check keeps or refuses.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/ko_print.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl_loader.h"

namespace {

// One address stands for every resolved entry point, so the tests compare slots with it. Its
// signature does not match the real functions, so a slot holding it must not be called through its
// own type.
void Stub() {}

std::set<std::string> g_Missing;  // names the fake lookup answers null for
// A set, so it tells whether a name was looked up since SetUp, not how often; count() gives 0 or
// 1.
std::set<std::string> g_Asked;
// The fakes read these three strings at call time, so a test can change them after SetUp; null is
// a valid version here.
const char* g_Version = "2.1 Test";
const char* g_GLExtensions = "";
const char* g_GLXExtensions = "";
// Text accumulates across calls, so a test with several cases has to clear it between them.
std::string g_Printed;

__GLXextFuncPtr FakeLookup(const GLubyte* name) {
    const std::string text = reinterpret_cast<const char*>(name);
    // Recorded before the missing check, so names answered with null count as asked too.
    g_Asked.insert(text);
    return g_Missing.count(text) != 0 ? nullptr : Stub;
}

const GLubyte* FakeGetString(GLenum name) {
    const char* text = name == GL_VERSION ? g_Version : name == GL_EXTENSIONS ? g_GLExtensions : nullptr;
    return reinterpret_cast<const GLubyte*>(text);
}

// Only its address is used, as a non-null context and display. Nothing may dereference those
// pointers, since an int lies behind them.
int g_Anything;
GLXContext FakeCurrentContext() { return reinterpret_cast<GLXContext>(&g_Anything); }
GLXContext NoContext() { return nullptr; }
Display* FakeCurrentDisplay() { return reinterpret_cast<Display*>(&g_Anything); }
// Succeeds with 0 for whatever attribute is asked, so a query for the screen gives screen 0.
int FakeQueryContext(Display*, GLXContext, int, int* value) {
    *value = 0;
    return Success;
}
const char* FakeGLXExtensions(Display*, int) { return g_GLXExtensions; }
void Collect(const char* text) { g_Printed += text; }

// Every extension family the table names, as a GL implementation would list them.
constexpr const char* kAllGLExtensions =
    "GL_ARB_multitexture GL_ARB_fragment_program GL_ARB_texture_compression GL_ARB_vertex_program "
    "GL_ARB_vertex_buffer_object GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_draw_buffers "
    "GL_EXT_compiled_vertex_array GL_EXT_framebuffer_object";

class XgGLLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        // Must come before the fakes go in: TearDown restores from this copy, and the first test
        // takes the linked glClear from it.
        m_Saved = xgGLTable;
        g_Missing.clear();
        g_Asked.clear();
        g_Printed.clear();
        g_Version = "2.1 Test";
        g_GLExtensions = kAllGLExtensions;
        g_GLXExtensions = "GLX_ARB_create_context GLX_SGI_swap_control";
        // The loader and the presence check make their lookups and queries through these slots, so
        // replacing them here lets both run without a display or a context.
        xgGLTable.glXGetProcAddressARB = FakeLookup;
        xgGLTable.glGetString = FakeGetString;
        xgGLTable.glXGetCurrentContext = FakeCurrentContext;
        xgGLTable.glXGetCurrentDisplay = FakeCurrentDisplay;
        xgGLTable.glXQueryContext = FakeQueryContext;
        xgGLTable.glXQueryExtensionsString = FakeGLXExtensions;
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Collect);
    }
    void TearDown() override {
        // Restores the whole table, which also drops the Stub addresses the loader wrote; later
        // tests in the process would otherwise find them.
        xgGLTable = m_Saved;
        KoDebugInit();
    }

    XgGLEntryTable m_Saved;
};

TEST_F(XgGLLoaderTest, LoadsEveryLaterEntryPointAndLeavesLinkedOnesAlone) {
    const auto linkedClear = m_Saved.glClear;
    const XgGLProc last = xgLoadGLExtensions(0);
    EXPECT_EQ(last, Stub);
    // Slots have differing function types, so they are cast to the one type Stub can be compared
    // with.
    EXPECT_EQ(reinterpret_cast<XgGLProc>(xgGLTable.glActiveTexture), Stub);
    EXPECT_EQ(reinterpret_cast<XgGLProc>(xgGLTable.glGenFramebuffersEXT), Stub);
    EXPECT_EQ(reinterpret_cast<XgGLProc>(xgGLTable.glXSwapIntervalSGI), Stub);
    EXPECT_EQ(xgGLTable.glClear, linkedClear);
    EXPECT_EQ(g_Asked.count("glBlendColor"), 1u);
    EXPECT_EQ(g_Asked.count("glClear"), 0u);  // exported by libGL, linked directly
    EXPECT_EQ(g_Printed, "");
}

TEST_F(XgGLLoaderTest, VerboseModeNamesEachMissingEntryPointOnce) {
    g_Missing = {"glGenerateMipmapEXT"};
    // Moves output away from Collect: this test compares the text on stderr, and exact equality
    // also proves that no other name was reported.
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR);
    testing::internal::CaptureStderr();
    xgLoadGLExtensions(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: glGenerateMipmapEXT: 0 address.\n");
    EXPECT_EQ(xgGLTable.glGenerateMipmapEXT, nullptr);

    // Quiet mode, as the game loads: nothing printed, the slot still null.
    testing::internal::CaptureStderr();
    xgLoadGLExtensions(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(xgGetProcAddress("glGenerateMipmapEXT"), nullptr);
    EXPECT_EQ(xgGLTable.glGenerateMipmapEXT, nullptr);
}

TEST_F(XgGLLoaderTest, PresenceComesFromVersionAndExtensionStrings) {
    struct Case {
        const char* name;
        const char* version;
        const char* glExtensions;
        const char* glxExtensions;
        std::set<std::string> lookupMissing;
        int result;
        // A lower bound: each name here must be reported, but further refusals do not fail the
        // case.
        std::set<std::string> refused;  // names in the refusal messages
    };
    // In the 1.4 case the buffer extensions are listed, yet the core buffer names are still
    // refused: an ARB extension does not vouch for names without the suffix. In the framebuffer
    // case the "_plus" name only begins like the wanted one and must not count. Without a version
    // string even glBlendColor, a 1.4 entry point, is refused.
    const Case cases[] = {
        {"everything there", "2.1 Mesa", kAllGLExtensions, "GLX_SGI_swap_control", {}, 1, {}},
        {"version 1.4 lacks buffers and draw buffers",
         "1.4",
         kAllGLExtensions,
         "",
         {},
         0,
         {"glBindBuffer", "glDeleteBuffers", "glGenBuffers", "glBufferData", "glMapBuffer", "glUnmapBuffer",
          "glDrawBuffers"}},
        {"no framebuffer extension",
         "4.5 (Compatibility Profile)",
         "GL_ARB_multitexture GL_ARB_fragment_program GL_ARB_vertex_program GL_ARB_shader_objects "
         "GL_ARB_vertex_shader GL_EXT_compiled_vertex_array GL_EXT_framebuffer_object_plus",
         "",
         {},
         0,
         {"glBindFramebufferEXT", "glDeleteFramebuffersEXT", "glGenFramebuffersEXT", "glFramebufferTexture2DEXT"}},
        {"lookup answers null", "2.1", kAllGLExtensions, "", {"glUniform4fvARB"}, 0, {"glUniform4fvARB"}},
        {"no version string", nullptr, kAllGLExtensions, "", {}, 0, {"glBlendColor", "glDrawBuffers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Version = c.version;
        g_GLExtensions = c.glExtensions;
        g_GLXExtensions = c.glxExtensions;
        g_Missing = c.lookupMissing;
        g_Printed.clear();
        // Loads afresh for each case, because the check clears slots and the next case would
        // otherwise inherit the gaps.
        xgLoadGLExtensions(0);
        EXPECT_EQ(xgCheckGLEntryPoints(), c.result);
        for (const std::string& name : c.refused) {
            // The " (" after the name ends the match, so glDrawBuffers is not found inside a
            // longer name such as glDrawBuffersARB.
            EXPECT_NE(g_Printed.find("entry point " + name + " ("), std::string::npos) << name << "\n" << g_Printed;
        }
        if (c.result == 1) {
            EXPECT_EQ(g_Printed, "");
        } else {
            EXPECT_NE(g_Printed.find("graphics cannot start"), std::string::npos);
        }
    }
}

TEST_F(XgGLLoaderTest, AbsentEntryPointsAreClearedAndSwapIntervalIsOptional) {
    // Both names resemble GLX_SGI_swap_control, but neither equals it, so the extension counts as
    // absent.
    g_GLXExtensions = "GLX_MESA_swap_control GLX_SGI_swap_control_x";
    g_GLExtensions = kAllGLExtensions;
    xgLoadGLExtensions(0);
    ASSERT_NE(xgGLTable.glXSwapIntervalSGI, nullptr);  // Mesa answers for any name
    EXPECT_EQ(xgCheckGLEntryPoints(), 1);
    // The lookup gave an address, but without the extension the check nulls the slot. The result
    // stays 1 and nothing is printed, so callers must test this slot before use.
    EXPECT_EQ(xgGLTable.glXSwapIntervalSGI, nullptr);
    EXPECT_NE(xgGLTable.glActiveTexture, nullptr);
    EXPECT_EQ(g_Printed, "");

    // A 1.5 context keeps 1.5 and drops 2.0 (never required by itself).
    g_Version = "1.5.0";
    xgLoadGLExtensions(0);
    // The result is ignored; only what the check leaves in the slots matters here. glGenQueries
    // belongs to 1.5 and glCreateProgram to 2.0.
    xgCheckGLEntryPoints();
    EXPECT_NE(xgGLTable.glGenQueries, nullptr);
    EXPECT_EQ(xgGLTable.glCreateProgram, nullptr);
}

TEST_F(XgGLLoaderTest, CheckNeedsACurrentContext) {
    xgGLTable.glXGetCurrentContext = NoContext;
    EXPECT_EQ(xgCheckGLEntryPoints(), 0);
    // The message pins down the reason, since a result of 0 alone could also come from a missing
    // entry point.
    EXPECT_NE(g_Printed.find("no current GL context"), std::string::npos);
}

TEST(XgGLExtensionListTest, MatchesWholeNamesOnly) {
    // GL_EXT_a is also the start of two later names, and the double space makes an empty gap
    // between names.
    const char* list = "GL_EXT_a GL_EXT_ab  GL_ARB_x_y GL_EXT_abc";
    EXPECT_EQ(xgGLExtensionListHas(list, "GL_EXT_a"), 1);
    EXPECT_EQ(xgGLExtensionListHas(list, "GL_EXT_abc"), 1);
    EXPECT_EQ(xgGLExtensionListHas(list, "GL_ARB_x_y"), 1);
    // GL_ARB_x occurs only as the start of GL_ARB_x_y, and EXT_a only inside other names, so a
    // plain substring search would wrongly accept both.
    EXPECT_EQ(xgGLExtensionListHas(list, "GL_ARB_x"), 0);
    EXPECT_EQ(xgGLExtensionListHas(list, "EXT_a"), 0);
    // An empty name is reported absent, even though a substring search would find it anywhere.
    EXPECT_EQ(xgGLExtensionListHas(list, ""), 0);
    EXPECT_EQ(xgGLExtensionListHas(nullptr, "GL_EXT_a"), 0);
}

}  // namespace
