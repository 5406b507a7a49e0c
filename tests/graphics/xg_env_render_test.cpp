// Env rendering through the GL call recorder: the empty-env rule, the
// clears of each colour mode, entries drawn in both passes through the draw
// list, a screen's boxes saved and restored, the projection kept without a
// camera, effect entries, and the entry model-view matrices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xg_billboard.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xg_env.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_vector.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_screen.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tests/support/gl_recorder.h"

namespace {

// Draw callbacks append "name:pass" strings here, so the order of the strings is the order of
// drawing. The list is global because RecordDraw is a plain function, and SetUp has to empty it or
// one test would see the draws of another.
std::vector<std::string> g_Draws;
std::string g_Printed;
XgEnv* g_SeenEnv = nullptr;
void Collect(const char* text) { g_Printed += text; }

// The entry's callbackData must be a terminated string that lives until the render; the tests pass
// literals. An entry named "a" drawn in pass 1 records "a:1".
int32_t RecordDraw(XgDrawEntry* entry, XgEnv* env, int32_t pass) {
    g_SeenEnv = env;
    g_Draws.push_back(std::string(static_cast<const char*>(entry->callbackData)) + ":" + std::to_string(pass));
    return 1;
}

// The fixture gives each test a fresh env of 16 entries, a recorder that takes all GL calls, and
// debug text routed into g_Printed.
class XgEnvRenderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        g_Draws.clear();
        g_Printed.clear();
        g_SeenEnv = nullptr;
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Collect);
        m_Env = new XgEnv(16);
        ASSERT_FALSE(m_Env->IsConstructFailed());
    }
    void TearDown() override {
        // gtest runs TearDown even when an ASSERT in SetUp has failed. m_Env is then still null
        // unless the env was made, and deleting null does nothing.
        delete m_Env;
        KoDebugInit();
    }
    // An entry takes its world matrix from the env's current matrix at the moment it is queued, so
    // z has to be written first. The matrix keeps that z until the next call overwrites it. The
    // result is not checked for null, so a test must stay within the 16 entries.
    XgDrawEntry* Queue(const char* name, float z) {
        xgEnvGetMatrix(m_Env)->m[14] = z;
        XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
        entry->callback = RecordDraw;
        // The cast only satisfies the field's type; RecordDraw reads the name and never writes to
        // it.
        entry->callbackData = const_cast<char*>(name);
        return entry;
    }
    // Gives the mask of the latest glClear, or -1 when there was none, a value no combination of
    // clear bits can equal. It is a double because the recorder keeps arguments as doubles.
    double ClearMask() const {
        const auto clears = m_Recorder.CallsOf("glClear");
        return clears.empty() ? -1.0 : clears.back().args[0];
    }

    testkit::GraphicsSession m_Session;
    // Members are destroyed in reverse order, so the recorder goes before the session. The env is
    // gone before both, since TearDown deletes it.
    testkit::GLRecorder m_Recorder;
    XgEnv* m_Env = nullptr;
};

TEST_F(XgEnvRenderTest, AnEmptyEnvIsClearedOnceAndThenSkipped) {
    EXPECT_EQ(xgEnvRender(m_Env, 1), 1);
    EXPECT_EQ(ClearMask(), double(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(m_Recorder.Count("glClearColor"), 0u);
    EXPECT_EQ(xgDrawingEnv, nullptr);
    // Dropping the calls of the first render lets the next check demand that the second one makes
    // no GL call at all, although it also returns 1.
    m_Recorder.Clear();
    EXPECT_EQ(xgEnvRender(m_Env, 1), 1);
    EXPECT_TRUE(m_Recorder.Calls().empty()) << m_Recorder.Dump();
    // An entry draws again and clears the mark.
    Queue("a", -5.0f);
    EXPECT_EQ(xgEnvRender(m_Env, 1), 1);
    EXPECT_EQ(m_Env->drawnWhileEmpty, 0);
    EXPECT_EQ(g_Draws, (std::vector<std::string>{"a:1", "a:2"}));
}

TEST_F(XgEnvRenderTest, TheCubeMapRenderKeepsTheEmptyEnvRuleAndLeavesNoDrawingEnv) {
    // Without a framebuffer the first render of an empty env fails but
    // still marks it; the second one ends at once with 1.
    const xgVec3 position{0, 0, 0, 1};
    // Set by hand so that the null found afterwards must come from the render itself, even on its
    // failing path.
    xgDrawingEnv = m_Env;
    EXPECT_EQ(xgEnvRenderCubeMap(m_Env, nullptr, &position, nullptr, 1, 1), 0);
    EXPECT_EQ(m_Env->drawnWhileEmpty, 1);
    EXPECT_EQ(xgDrawingEnv, nullptr);
    EXPECT_EQ(xgEnvRenderCubeMap(m_Env, nullptr, &position, nullptr, 1, 1), 1);
    // An entry clears the mark again.
    Queue("a", -5.0f);
    // The result 0 shows that the render got past the empty-env exit, which would have returned 1,
    // and failed for want of a framebuffer.
    EXPECT_EQ(xgEnvRenderCubeMap(m_Env, nullptr, &position, nullptr, 1, 1), 0);
    EXPECT_EQ(m_Env->drawnWhileEmpty, 0);
    EXPECT_EQ(xgDrawingEnv, nullptr);
}

TEST_F(XgEnvRenderTest, OnlyColourModeOneClearsColourWithTheStoredColour) {
    // The stencil bit is in every mask, clearDepth adds the depth bit, and only colour mode 1 adds
    // the colour bit. Mode 2 with clearDepth 1 therefore gives the same mask as an ordinary render
    // of an empty env.
    const struct {
        int32_t clearDepth;
        int32_t colorMode;
        GLbitfield mask;
    } cases[] = {
        {1, 1, GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT},
        {1, 2, GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {0, 0, GL_STENCIL_BUFFER_BIT},
        {0, 1, GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT},
    };
    xgSetClearColor(0.1f, 0.1f, 0.3f);
    for (const auto& c : cases) {
        m_Recorder.Clear();
        // xgEnvDraw does not apply the empty-env skip: the env has no entries in any of the four
        // rounds and still clears each time.
        EXPECT_EQ(xgEnvDraw(m_Env, c.clearDepth, c.colorMode), 1);
        EXPECT_EQ(ClearMask(), double(c.mask)) << c.colorMode;
        const auto colours = m_Recorder.CallsOf("glClearColor");
        if (c.colorMode == 1) {
            ASSERT_EQ(colours.size(), 1u);
            // The f suffixes matter: the recorded doubles are widened floats, and 0.1f widened is
            // not equal to the double 0.1. The fourth value, 1, was not passed to xgSetClearColor.
            EXPECT_EQ(colours[0].args, (std::vector<double>{0.1f, 0.1f, 0.3f, 1.0f}));
        } else {
            EXPECT_TRUE(colours.empty());
        }
        // The clear runs inside the scissor test, which is off again after it.
        const long clear = m_Recorder.IndexOf("glClear");
        const long enable = m_Recorder.IndexOf("glEnable");
        EXPECT_LT(enable, clear);
        EXPECT_EQ(m_Recorder.Calls().back().Text(), "glDisable(" + std::to_string(GL_STENCIL_TEST) + ")");
    }
}

TEST_F(XgEnvRenderTest, EntriesDrawInBothPassesWithTheDrawingEnvSet) {
    Queue("far", -50.0f);
    Queue("near", -2.0f);
    // The hook writes the clear into the same list as the draws, so one comparison proves that it
    // comes before both passes.
    m_Recorder.OnCall([](const testkit::GLCall& call) {
        if (call.name == "glClear") g_Draws.push_back("clear");
    });
    EXPECT_EQ(xgEnvRender(m_Env, 1), 1);
    // The first pass runs from near to far and the second from far to near. Since "far" was queued
    // first, the first pass cannot simply be following the queue.
    EXPECT_EQ(g_Draws, (std::vector<std::string>{"clear", "near:1", "far:1", "far:2", "near:2"}));
    EXPECT_EQ(g_SeenEnv, m_Env);
    EXPECT_EQ(xgDrawingEnv, nullptr);
    EXPECT_EQ(m_Session.DrawList()->m_Count, 0);
    // The render flags of the second pass stay set.
    EXPECT_EQ(xgGetRenderFlags() & 0x307u, 0x302u);
    xgSetRenderFlags(0, 0x307);
}

TEST_F(XgEnvRenderTest, PrioritiesOfTheAttributeBlockOrderTheEntries) {
    m_Env->attr->priority = 200;
    Queue("late", -1.0f);
    // The first entry shares the current block, so a private copy is needed before the priority
    // changes; otherwise the write would reach the block "late" was queued with.
    ASSERT_NE(xgEnvEditAttr(m_Env), nullptr);
    m_Env->attr->priority = 100;
    Queue("early", -90.0f);
    xgEnvRender(m_Env, 1);
    // Lower priorities draw first in both passes. The first pass is the telling one: by depth
    // alone "late" at z -1 would come before "early" at z -90.
    EXPECT_EQ(g_Draws, (std::vector<std::string>{"early:1", "late:1", "early:2", "late:2"}));
}

TEST_F(XgEnvRenderTest, WithoutCameraTheProjectionAndClipRangeStay) {
    float ortho[16];
    xggldMatOrtho(ortho, -10, 10, -10, 10, 1, 100);
    // The range 2 to 300 differs on purpose from the 1 to 100 used for the matrix, so a range
    // worked out again from the projection would not pass.
    xggldSetClipRange(2.0f, 300.0f);
    xggldSetProjection(ortho, 1);
    // Setting the projection may itself reach GL; the counts below must cover the render alone.
    m_Recorder.Clear();
    Queue("a", -5.0f);
    xgEnvRender(m_Env, 1);
    EXPECT_EQ(m_Recorder.Count("glLoadMatrixf"), 0u);
    EXPECT_EQ(m_Recorder.Count("glClearDepth"), 0u);
    float nearZ = 0.0f, farZ = 0.0f;
    xggldGetClipRange(&nearZ, &farZ);
    EXPECT_EQ(nearZ, 2.0f);
    EXPECT_EQ(farZ, 300.0f);
    EXPECT_EQ(xggldGetProjectionKind(), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(xggldGetProjection()[i], ortho[i]);
}

TEST_F(XgEnvRenderTest, AScreenSetsViewportAndScissorAndTheSavedBoxesComeBack) {
    XgScreen* screen = new XgScreen;
    xgScreenSetViewport(screen, 10.9f, 20.9f, 110.5f, 220.5f);
    m_Env->screen = screen;
    Queue("a", -5.0f);
    xgEnvRender(m_Env, 1);
    const auto viewports = m_Recorder.CallsOf("glViewport");
    ASSERT_EQ(viewports.size(), 2u) << m_Recorder.Dump();
    // Position and size are each cut to whole numbers after the subtraction: 110.5 - 10.9 = 99.6
    // gives 99, and 220.5 - 20.9 = 199.6 gives 199. Cutting the corners first would give 100 and
    // 200.
    EXPECT_EQ(viewports[0].args, (std::vector<double>{10, 20, 99, 199}));
    EXPECT_EQ(viewports[1].args, (std::vector<double>{0, 0, 0, 0}));  // the recorder's saved box
    EXPECT_EQ(m_Recorder.CallsOf("glScissor")[0].args, (std::vector<double>{10, 20, 99, 199}));
    EXPECT_EQ(m_Env->scene->m_ViewportWidth, 99u);
    EXPECT_EQ(m_Env->scene->m_ViewportHeight, 199u);
    // The scissor test is on for the clear, which comes after the screen.
    EXPECT_LT(m_Recorder.IndexOf("glViewport"), m_Recorder.IndexOf("glClear"));
    // The env lives on until TearDown, so it is detached before the test gives up its reference to
    // the screen.
    m_Env->screen = nullptr;
    screen->Release();
}

TEST_F(XgEnvRenderTest, EffectEntriesWithoutTrackDrawNothingAndKeepTheOtherEntries) {
    // An effect entry whose user record could not be made holds no track.
    xgEnvAddEffectEntry(m_Env);
    Queue("a", -5.0f);
    xgEnvRender(m_Env, 1);
    EXPECT_EQ(g_Draws, (std::vector<std::string>{"a:1", "a:2"}));
    EXPECT_EQ(g_Printed.find("effect"), std::string::npos) << g_Printed;
}

TEST_F(XgEnvRenderTest, WithoutNodeFactoryTheEnvClearsAndSaysSo) {
    ASSERT_EQ(scnNodeFactorySetCurrent(nullptr), 1);
    Queue("a", -5.0f);
    // The result is 1 although the queued entry is not drawn, so the return value does not tell a
    // caller that drawing took place.
    EXPECT_EQ(xgEnvRender(m_Env, 1), 1);
    EXPECT_TRUE(g_Draws.empty());
    EXPECT_EQ(m_Recorder.Count("glClear"), 1u);
    EXPECT_NE(g_Printed.find("no node factory"), std::string::npos);
    // The checks since the factory was removed are EXPECTs, which do not leave the test, so the
    // factory is put back even when one fails.
    scnNodeFactorySetCurrent(m_Session.Factory());
}

TEST_F(XgEnvRenderTest, EntryModelViewMatricesFollowTheAttributeFlags) {
    float view[16];
    xggldMatRotationY(view, 4096);
    xggldMatTranslate(view, view, 1.0f, 2.0f, 3.0f);
    float world[16];
    xggldMatRotationX(world, 3000);
    xggldMatTranslate(world, world, -4.0f, 5.0f, -6.0f);
    float product[16];
    xggldMatMultiply(product, view, world);

    // Bit 0x100 takes the translation from the world matrix and 0x200 the rotation, so 0x300 takes
    // both. Bit 0x800 gives the plain world matrix, also together with 0x100, while 0x40 and 0x400
    // leave the product alone.
    const struct {
        uint32_t flags;
        const char* expect;  // W, VW, or the mixed forms
    } cases[] = {
        {0x000, "VW"},
        {0x300, "W"},
        {0x800, "W"},
        {0x900, "W"},
        {0x100, "VW rotation, W translation"},
        {0x200, "W rotation, VW translation"},
        {0x400, "VW"},
        {0x40, "VW"},
    };
    // This loop queues 8 entries, the next one 6 and the final check 1. These 15 fit the env's 16;
    // more than one extra case needs a larger env, as a refused entry is null.
    for (const auto& c : cases) {
        XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
        std::memcpy(entry->World(), world, sizeof world);
        entry->attrFlags = c.flags;
        xgDrawEntryCalcViewMatrix(entry, view);
        const std::string expect = c.expect;
        for (int i = 0; i < 16; ++i) {
            const bool translation = i >= 12;
            bool fromWorld = expect == "W";
            if (expect == "VW rotation, W translation") fromWorld = translation;
            if (expect == "W rotation, VW translation") fromWorld = !translation;
            // Elements 12 and up count as translation. For 0x200, element 5 is expected from world
            // and element 13 from product.
            EXPECT_FLOAT_EQ(entry->ModelView()[i], fromWorld ? world[i] : product[i]) << c.flags << " " << i;
        }
    }
    // Billboard bits turn VW in place, about Y, then X, then freely, in
    // that order whatever bits are combined.
    const uint32_t billboards[] = {0x1000, 0x2000, 0x4000, 0x3000, 0x5000, 0x7000};
    for (uint32_t flags : billboards) {
        XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
        std::memcpy(entry->World(), world, sizeof world);
        entry->attrFlags = flags;
        xgDrawEntryCalcViewMatrix(entry, view);
        xgMatrix expect;
        std::memcpy(&expect, product, sizeof product);
        // The expected matrix comes from the library's own facing functions, so the test checks
        // which are applied and in what order, not their maths. For 0x5000 that is about Y, then
        // freely.
        if (flags & 0x1000) xgMatrixFaceViewY(&expect);
        if (flags & 0x2000) xgMatrixFaceViewX(&expect);
        if (flags & 0x4000) xgMatrixFaceView(&expect);
        const float* e = reinterpret_cast<const float*>(&expect);
        bool turned = false;
        for (int i = 0; i < 16; ++i) {
            EXPECT_FLOAT_EQ(entry->ModelView()[i], e[i]) << flags << " " << i;
            turned |= e[i] != product[i];
        }
        // Without this check the comparison would also pass if the facing functions changed
        // nothing; at least one element has to differ from the plain product.
        EXPECT_TRUE(turned) << flags;
    }

    // The sort depth of an entry is the negated view-space z of its position.
    XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
    std::memcpy(entry->World(), world, sizeof world);
    entry->attrFlags = 0;
    xgDrawEntryCalcViewMatrix(entry, view);
    // With no attribute flags the model-view matrix is the full product, whose element 14 is the
    // view-space z. Points in front of the viewer have negative z, so the depth grows with
    // distance.
    EXPECT_FLOAT_EQ(entry->GetViewDepth(nullptr), -product[14]);
}

}  // namespace
