// Framebuffer objects, pbuffer contexts and the env renders into them,
// under Mesa: GL calls through the shared recorder (forwarding to Mesa) and
// results read back from the textures.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xg_env.h"
#include "graphics/xg_framebuffer.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xg_flags.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/scn_base.h"
#include "graphics/scn_scene.h"
#include "tools/dds_writer.h"
#include "tests/graphics/xg_gl_system_fixture.h"
#include "tests/support/gl_recorder.h"

namespace {

// Exercises framebuffer objects and pbuffer contexts against a real GL, recording the calls while
// they still take effect. The fixture supplies two colour surfaces, a depth and a cube surface,
// all 32x32, and holds a reference to each until the end. The tests bind a framebuffer, look at
// which attachments were sent, then clear the record and bind again to see what is skipped. A
// derived fixture further down adds an env and checks whole renders by reading the surfaces back.
class XgFramebufferGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        // The base opens the GL first; the surfaces below need it to create their textures.
        XgGLSystemTest::SetUp();
        m_Colour = Keep(new XgTextureSurface(32, 32, 0xF5000000, nullptr));
        m_Colour2 = Keep(new XgTextureSurface(32, 32, 0xF5000000, nullptr));
        m_Depth = Keep(new XgTextureSurface(32, 32, 0xF7000000, nullptr));
        m_Cube = Keep(new XgTextureSurface(32, 32, 0xF9000000, nullptr));
        ASSERT_TRUE(m_Colour->IsReady() && m_Depth->IsReady() && m_Cube->IsReady());
    }
    void TearDown() override {
        // A test may end with a pbuffer context current. The main one is brought back first, then
        // the surfaces are released and reaped while the GL is still open.
        xgMakeCurrent();
        for (XgHandle* h : m_Handles) h->Release();
        Reap();
        XgGLSystemTest::TearDown();
    }
    template <class T>
    T* Keep(T* h) {
        // Takes over the caller's reference, which TearDown releases. The pointer must not be
        // null, since the release goes through it unchecked.
        m_Handles.push_back(h);
        return h;
    }
    static std::vector<double> FramebufferTexture(uint32_t point, uint32_t target, uint32_t name) {
        // The arguments in the order of glFramebufferTexture2DEXT, as doubles because the recorder
        // keeps them so; the last is mipmap level 0.
        return {double(GL_FRAMEBUFFER_EXT), double(point), double(target), double(name), 0};
    }

    XgTextureSurface* m_Colour = nullptr;
    XgTextureSurface* m_Colour2 = nullptr;
    XgTextureSurface* m_Depth = nullptr;
    XgTextureSurface* m_Cube = nullptr;
    std::vector<XgHandle*> m_Handles;
};

TEST_F(XgFramebufferGLTest, BadAttachmentIndexesWarnAndChangeNothing) {
    HyFBOFrameBuffer fb(m_Colour, nullptr, nullptr);
    EXPECT_TRUE(fb.HasTag("BASE"));
    const int32_t max = xgFramebufferGetMaxColorAttachments();
    ASSERT_GE(max, 1);
    ASSERT_EQ(fb.SetAttachment(1, m_Colour2), max > 1 ? 1 : 1);
    // Binding leaves the framebuffer clean, so a dirty flag seen in the loop could only come from
    // a refused call.
    fb.Bind(6);
    // Raised so that the warnings are printed and can be captured; the former level is put back
    // after the loop.
    const int32_t savedLevel = KoDebugSetLevel(3);
    // One below the range, the first index the GL does not offer, and the first past the 16 slots
    // of the array.
    for (int32_t bad : {-1, max, 16}) {
        SCOPED_TRACE(bad);
        XgTextureSurface* before[16];
        std::memcpy(before, fb.attachments, sizeof before);
        testing::internal::CaptureStderr();
        // A refused index still returns 1, so the warning is the sole sign of it to a caller.
        EXPECT_EQ(fb.SetAttachment(bad, m_Depth), 1);
        EXPECT_EQ(fb.ClearAttachment(bad), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("HyFBOFrameBuffer::Invalid Attacment" + std::to_string(bad)), std::string::npos) << said;
        EXPECT_EQ(std::memcmp(before, fb.attachments, sizeof before), 0);
        EXPECT_EQ(fb.dirty, 0);
    }
    KoDebugSetLevel(savedLevel);
}

TEST_F(XgFramebufferGLTest, ASecondBindWithUnchangedSurfacesAttachesNothing) {
    HyFBOFrameBuffer fb(m_Colour, m_Depth, nullptr);
    testkit::GLRecorder recorder;
    recorder.RecordAll(false);
    // Forwarding lets the calls reach Mesa; without it the completeness check below would have
    // nothing to judge.
    recorder.SetForward(true);
    ASSERT_EQ(fb.Bind(6), 1);
    EXPECT_EQ(recorder.Count("glBindFramebufferEXT"), 1u);
    const auto attached = recorder.CallsOf("glFramebufferTexture2DEXT");
    // Every colour point below the GL's count and the stencil point are
    // cleared (the framebuffer is dirty), colour 0 and depth attached.
    ASSERT_EQ(attached.size(), size_t(xgFramebufferGetMaxColorAttachments()) + 2) << recorder.Dump();
    EXPECT_EQ(attached[0].args,
              FramebufferTexture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, xgTextureGetGLName(m_Colour)));
    EXPECT_EQ(recorder.CallsOf("glDrawBuffers").size(), 1u);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));

    recorder.Clear();
    ASSERT_EQ(fb.Bind(6), 1);
    // The framebuffer is bound and its draw buffers are chosen again; only the attachments are
    // remembered.
    EXPECT_EQ(recorder.Count("glBindFramebufferEXT"), 1u);
    EXPECT_EQ(recorder.Count("glFramebufferTexture2DEXT"), 0u) << recorder.Dump();
    ASSERT_EQ(recorder.CallsOf("glDrawBuffers").size(), 1u);
    // The first argument is the number of draw buffers: one now, two once a second colour surface
    // is set.
    EXPECT_EQ(recorder.CallsOf("glDrawBuffers")[0].args[0], 1.0);

    // A changed slot makes the next bind dirty again: everything re-attached.
    fb.SetAttachment(1, m_Colour2);
    recorder.Clear();
    fb.Bind(6);
    EXPECT_GE(recorder.Count("glFramebufferTexture2DEXT"), 2u);
    EXPECT_EQ(recorder.CallsOf("glDrawBuffers")[0].args[0], 2.0);
    fb.Unbind();
    // Starts at a value the query cannot return for the default framebuffer, so a query that fails
    // is noticed.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(XgFramebufferGLTest, DepthOnlyTargetsDrawToNoColourBuffer) {
    HyFBOFrameBuffer fb(nullptr, m_Depth, nullptr);
    testkit::GLRecorder recorder;
    recorder.RecordAll(false);
    recorder.SetForward(true);
    fb.Bind(6);
    const auto attached = recorder.CallsOf("glFramebufferTexture2DEXT");
    bool depthAttached = false;
    // The depth call is searched for because clearing calls for other points may surround it.
    for (const auto& call : attached) {
        if (call.args == FramebufferTexture(GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, xgTextureGetGLName(m_Depth))) {
            depthAttached = true;
        }
    }
    EXPECT_TRUE(depthAttached) << recorder.Dump();
    ASSERT_EQ(recorder.CallsOf("glDrawBuffer").size(), 1u);
    // With no colour attached, both the draw and the read buffer must be none, or the framebuffer
    // would count as incomplete.
    EXPECT_EQ(recorder.CallsOf("glDrawBuffer")[0].args[0], double(GL_NONE));
    ASSERT_EQ(recorder.CallsOf("glReadBuffer").size(), 1u);
    EXPECT_EQ(recorder.CallsOf("glReadBuffer")[0].args[0], double(GL_NONE));
    EXPECT_EQ(recorder.Count("glDrawBuffers"), 0u);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    recorder.Clear();
    fb.Bind(6);
    // The exact list shows that a clean bind repeats the buffer choice but no attachment.
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"glBindFramebufferEXT", "glDrawBuffer", "glReadBuffer"}));
    fb.Unbind();
}

TEST_F(XgFramebufferGLTest, CubeFacesAreAttachedOnEveryBind) {
    HyFBOFrameBuffer fb(m_Cube, nullptr, nullptr);
    testkit::GLRecorder recorder;
    recorder.RecordAll(false);
    recorder.SetForward(true);
    // The second round binds an unchanged framebuffer. It must attach again, because the face is
    // an argument of Bind and may differ from the last one.
    for (int round = 0; round < 2; ++round) {
        recorder.Clear();
        // Faces count from GL_TEXTURE_CUBE_MAP_POSITIVE_X, so 3 is negative y. The 6 used with
        // flat surfaces lies past the last face.
        fb.Bind(3);
        const auto attached = recorder.CallsOf("glFramebufferTexture2DEXT");
        ASSERT_GE(attached.size(), 1u);
        EXPECT_EQ(attached[0].args, FramebufferTexture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                                       xgTextureGetGLName(m_Cube)))
            << round;
    }
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    fb.Unbind();
}

TEST_F(XgFramebufferGLTest, AnEmptyCleanFramebufferBindsNothing) {
    HyFBOFrameBuffer fb(nullptr, nullptr, nullptr);
    fb.Bind(6);  // dirty from construction: binds once
    // Created after the first bind, so that the calls of that bind are not in the record.
    testkit::GLRecorder recorder;
    recorder.RecordAll(false);
    recorder.SetForward(true);
    EXPECT_EQ(fb.Bind(6), 1);
    EXPECT_TRUE(recorder.Calls().empty()) << recorder.Dump();
    fb.Unbind();
}

TEST_F(XgFramebufferGLTest, MakeCurrentWithoutPbufferMakesNoGLXCall) {
    testkit::GLRecorder recorder;
    recorder.RecordAll(false);
    recorder.SetForward(true);
    EXPECT_EQ(xgMakeCurrent(), 1);
    xgEndFrame();
    // rfind with position 0 matches at the start only, so a result of 0 would mean a name
    // beginning with glX. The frame end is covered as well as the switch.
    for (const auto& call : recorder.Calls()) EXPECT_NE(call.name.rfind("glX", 0), 0u) << call.Text();
}

TEST_F(XgFramebufferGLTest, PbufferContextsSwitchAndComeBack) {
    XgPbufferContext pbuffer(32, 32);
    EXPECT_TRUE(pbuffer.HasTag("BASE"));
    ASSERT_NE(pbuffer.pbuffer, 0u);
    ASSERT_NE(pbuffer.context, nullptr);
    ASSERT_EQ(XgPbufferContext::MakeCurrent(&pbuffer), 1);
    EXPECT_EQ(glXGetCurrentContext(), pbuffer.context);
    EXPECT_EQ(xgGetCurrentPbuffer(), &pbuffer);
    EXPECT_EQ(XgPbufferContext::MakeCurrent(&pbuffer), 1);  // already current
    // The contexts share textures.
    EXPECT_EQ(glIsTexture(xgTextureGetGLName(m_Colour)), GL_TRUE);
    {
        testkit::GLRecorder recorder;
        recorder.RecordAll(false);
        recorder.SetForward(true);
        EXPECT_EQ(xgMakeCurrent(), 1);
        // Coming back from a pbuffer takes exactly one switch.
        ASSERT_EQ(recorder.CallsOf("glXMakeCurrent").size(), 1u);
    }
    EXPECT_EQ(glXGetCurrentContext(), m_Gl.context);
    EXPECT_EQ(xgGetCurrentPbuffer(), nullptr);
    // The frame end returns to the main context too.
    ASSERT_EQ(XgPbufferContext::MakeCurrent(&pbuffer), 1);
    xgEndFrame();
    EXPECT_EQ(glXGetCurrentContext(), m_Gl.context);
    EXPECT_EQ(xgGetCurrentPbuffer(), nullptr);
    // Deleting the current pbuffer context first returns to the main one.
    {
        XgPbufferContext second(16, 16);
        // The block ends while this context is current, so its destructor has to switch back
        // before the context is gone.
        ASSERT_EQ(XgPbufferContext::MakeCurrent(&second), 1);
    }
    EXPECT_EQ(xgGetCurrentPbuffer(), nullptr);
    EXPECT_EQ(glXGetCurrentContext(), m_Gl.context);
}

// Replaces the GLX query and answers as a server without a matching config would: a count of zero
// and no list.
GLXFBConfig* NoConfig(Display*, int, const int*, int* count) {
    *count = 0;
    return nullptr;
}

TEST_F(XgFramebufferGLTest, WithoutAnFBConfigThePbufferContextIsRefused) {
    glXChooseFBConfig = NoConfig;
    XgPbufferContext pbuffer(32, 32);
    EXPECT_EQ(pbuffer.pbuffer, 0u);
    EXPECT_EQ(pbuffer.context, nullptr);
    // A context that could not be made is refused, and the current one stays in place.
    EXPECT_EQ(XgPbufferContext::MakeCurrent(&pbuffer), 0);
    EXPECT_EQ(glXGetCurrentContext(), m_Gl.context);
}

// --- Env renders into surfaces --------------------------------------------------

constexpr uint32_t kClear = 0xFF1A1A4C;  // the library's clear colour 0.1, 0.1, 0.3

// A draw entry that paints the lower-left quarter of the viewport with the
// texture in its data (the checker) or red.
int32_t PaintQuarter(XgDrawEntry* entry, XgEnv*, int32_t pass) {
    // An env calls its entries once per pass; painting in one pass keeps the figure from being
    // drawn repeatedly, and the others report success.
    if (pass != 1) return 1;
    // The pointer itself carries the GL texture name and is not dereferenced; null selects plain
    // red.
    const uint32_t texture = uint32_t(reinterpret_cast<uintptr_t>(entry->callbackData));
    // With both matrices at identity the vertices are clip coordinates, so -1 to 0 covers pixels 0
    // to 15 of a 32-pixel viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // State left by the env, such as depth or culling, must not decide whether the quad appears.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Replace mode takes the texel as it is, so the red set below does not tint the checker.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    // The 8x8 texture spans 16 pixels, two per texel, so a checker cell of 4 texels covers 8
    // pixels.
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(0, -1);
    glTexCoord2f(1, 1);
    glVertex2f(0, 0);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    return 1;
}

// Adds a scene heap, a node factory, an env and a checker texture for entries to paint with. The
// heap and factory must be current before the env is built and stay so until it is deleted.
class XgEnvTargetGLTest : public XgFramebufferGLTest {
protected:
    void SetUp() override {
        XgFramebufferGLTest::SetUp();
        m_SceneArea = KoHeapAlloc(1 << 20, 0);
        ASSERT_EQ(m_SceneHeap.Init(m_SceneArea, 1 << 20, 16), 1);
        scnHeapSetCurrent(&m_SceneHeap);
        m_Factory = new ScnNodeFactory(64);
        scnNodeFactorySetCurrent(m_Factory);
        m_Env = new XgEnv(16);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        // A missing projector would be dereferenced by later tests, so set-up stops here instead.
        for (auto* projector : m_Env->projectors) ASSERT_NE(projector, nullptr);
        ToolDdsDesc desc;
        desc.width = desc.height = 8;
        desc.mipFlag = false;
        // Opaque white and green cells; both differ from the red of an untextured quad and from
        // the clear colour.
        m_Checker = ToolWriteDds(desc, {ToolCheckerImage(8, 4, 0xFFFFFFFF, 0xFF00FF00)});
        m_Texture = Keep(new XgTexture(m_Checker.data(), m_Checker.size()));
        ASSERT_TRUE(m_Texture->IsReady());
        // Nearest sampling: texels land whole on the pixels read back.
        xgTextureUnitSetFilter(m_Texture->units[0], 0, 0);
    }
    void TearDown() override {
        // Taken down in reverse: the env while its heap and factory are still current, then the
        // factory, and the heap's memory last.
        delete m_Env;
        scnNodeFactorySetCurrent(nullptr);
        delete m_Factory;
        scnHeapSetCurrent(nullptr);
        KoHeapFree(m_SceneArea, 0);
        XgFramebufferGLTest::TearDown();
    }
    // The env has no screen: the render keeps the viewport set here.
    void QueueFigure() {
        glViewport(0, 0, 32, 32);
        XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
        ASSERT_NE(entry, nullptr);
        entry->callback = PaintQuarter;
        // Passes the texture's GL name inside the pointer, the form PaintQuarter unpacks.
        entry->callbackData = reinterpret_cast<void*>(uintptr_t(xgTextureGetListEntry(m_Texture, 0)->words[0]));
    }
    static std::vector<uint32_t> Read(XgTextureSurface* s) {
        // Sized for a 32x32 surface; a larger one would make glGetTexImage write past the end.
        std::vector<uint32_t> pixels(32 * 32);
        glBindTexture(GL_TEXTURE_2D, xgTextureGetGLName(s));
        // This format packs a pixel as 0xAARRGGBB, the form of the constants it is compared with.
        // Row 0 is the bottom row.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        return pixels;
    }
    // The figure in the lower-left 16x16 texels (checker cells of 8), the
    // clear colour elsewhere.
    static void ExpectFigure(const std::vector<uint32_t>& p) {
        // Pixels (0, 0) and (9, 9) lie in white cells, (8, 0) and (0, 8) in green ones, and (24,
        // 24) is outside the quad.
        EXPECT_EQ(p[0], 0xFFFFFFFFu);
        EXPECT_EQ(p[8], 0xFF00FF00u);
        EXPECT_EQ(p[8 * 32], 0xFF00FF00u);
        EXPECT_EQ(p[9 * 32 + 9], 0xFFFFFFFFu);
        EXPECT_EQ(p[24 * 32 + 24], kClear);
    }

    ScnHeap m_SceneHeap;
    void* m_SceneArea = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
    XgEnv* m_Env = nullptr;
    std::vector<uint8_t> m_Checker;
    XgTexture* m_Texture = nullptr;
};

TEST_F(XgEnvTargetGLTest, FramebufferRenderClearsOrKeepsTheSurface) {
    HyFBOFrameBuffer fb(m_Colour, m_Depth, nullptr);
    QueueFigure();
    // The fourth argument asks for a clear; with 1 the area around the figure takes the clear
    // colour.
    ASSERT_EQ(xgEnvRenderToFramebuffer(m_Env, &fb, 1, 1, nullptr, nullptr), 1);
    ExpectFigure(Read(m_Colour));
    EXPECT_EQ(xgDrawingEnv, nullptr);

    // Clear colour 0: the old content stays where nothing is drawn.
    xgSetClearColor(1.0f, 0.0f, 0.0f);
    fb.Bind(6);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fb.Unbind();
    xgEndFrame();
    QueueFigure();
    ASSERT_EQ(xgEnvRenderToFramebuffer(m_Env, &fb, 1, 0, m_Colour2, nullptr), 1);
    const auto kept = Read(m_Colour);
    EXPECT_EQ(kept[0], 0xFFFFFFFFu);
    // Still the blue painted by hand, 0xFF0000FF, so nothing was cleared.
    EXPECT_EQ(kept[24 * 32 + 24], 0xFF0000FFu);
    // The copy surface got the same image.
    EXPECT_EQ(Read(m_Colour2), kept);
    // Puts back the colour that kClear stands for, which other tests compare against.
    xgSetClearColor(0.1f, 0.1f, 0.3f);
}

TEST_F(XgEnvTargetGLTest, SurfaceRenderThroughAPbufferContextFillsBothSurfaces) {
    XgPbufferContext pbuffer(32, 32);
    ASSERT_NE(pbuffer.context, nullptr);
    QueueFigure();
    ASSERT_EQ(xgEnvRenderToSurface(m_Env, m_Colour, m_Colour2, 0, 0, 1, &pbuffer), 1);
    EXPECT_EQ(xgGetCurrentPbuffer(), &pbuffer);  // stays current until the next xgMakeCurrent
    // The surfaces are read from the main context, which shares its textures with the pbuffer's.
    xgMakeCurrent();
    ExpectFigure(Read(m_Colour));
    ExpectFigure(Read(m_Colour2));
}

TEST_F(XgEnvTargetGLTest, SurfaceRenderWithoutContextCopiesTheDrawable) {
    glViewport(0, 0, 32, 32);
    QueueFigure();
    // With neither framebuffer nor pbuffer given, the figure is drawn into the window and copied
    // to the surface from there.
    ASSERT_EQ(xgEnvRenderToSurface(m_Env, m_Colour, nullptr, 0, 0, 1, nullptr), 1);
    ExpectFigure(Read(m_Colour));
}

TEST_F(XgEnvTargetGLTest, PbufferRendersInBothCopyModes) {
    // The order matters: mode 0 leaves a pbuffer in the env, which the mode 1 render must then
    // drop.
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        glViewport(0, 0, 32, 32);
        QueueFigure();
        ASSERT_EQ(xgEnvRenderToPbuffer(m_Env, m_Colour, mode == 0 ? m_Depth : nullptr, 0, 0, 1, mode), 1);
        // Unlike the surface render with a given context, this one returns with the main context
        // current.
        EXPECT_EQ(glXGetCurrentContext(), m_Gl.context);
        if (mode == 0) {
            EXPECT_NE(m_Env->pbuffer, 0u);
            EXPECT_NE(m_Env->pbufferContext, nullptr);
            // The second surface became a shadow-map depth texture.
            glBindTexture(GL_TEXTURE_2D, xgTextureGetGLName(m_Depth));
            EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_R_TO_TEXTURE);
        } else {
            EXPECT_EQ(m_Env->pbuffer, 0u);  // the mode-0 target was dropped
        }
        ExpectFigure(Read(m_Colour));
        xgEndFrame();
    }
    // Another render drops the target.
    QueueFigure();
    xgEnvRender(m_Env, 1);
    EXPECT_EQ(m_Env->targetSurface, nullptr);
    // A surface without texture fails the render.
    XgTextureSurface* none = Keep(new XgTextureSurface(8, 8, 0xF3000000, nullptr));
    QueueFigure();
    EXPECT_EQ(xgEnvRenderToPbuffer(m_Env, none, nullptr, 0, 0, 1, 1), 0);
    // A failed render must reset the drawing env too.
    EXPECT_EQ(xgDrawingEnv, nullptr);
}

TEST_F(XgEnvTargetGLTest, WithoutAnFBConfigThePbufferRenderDrawsIntoTheDrawable) {
    glXChooseFBConfig = NoConfig;
    glViewport(0, 0, 32, 32);
    QueueFigure();
    ASSERT_EQ(xgEnvRenderToPbuffer(m_Env, m_Colour, nullptr, 0, 0, 1, 0), 1);
    // No pbuffer could be made, yet the render succeeds by falling back to the window.
    EXPECT_EQ(m_Env->pbuffer, 0u);
    EXPECT_EQ(glXGetCurrentContext(), m_Gl.context);
    ExpectFigure(Read(m_Colour));
    // The drawable holds the figure too.
    glReadBuffer(GL_BACK);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(XgEnvTargetGLTest, AttributeFlagsApplyAtMostTwoProjectors) {
    m_Env->projectors[0]->texture = m_Colour;
    m_Env->projectors[1]->texture = m_Colour2;
    m_Env->projectors[2]->texture = m_Depth;
    struct Case {
        uint32_t flags;
        // The two bits form a number, so 2 means bit 30 alone is set.
        uint32_t count;      // bits 29 and 30 of draw flags A
        uint32_t slot0Name;  // what projected-texture slot 0 holds
    } cases[] = {
        {XG_ATTR_PROJECTOR0 << 1, 1, xgTextureGetGLName(m_Colour2)},
        {XG_ATTR_PROJECTOR0 * 7, 2, xgTextureGetGLName(m_Colour)},
        {XG_ATTR_PROJECTOR0 << 3, 0, 0},  // projector 3 has no texture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Empties the slot, so a texture left by the case before cannot pass for this one's.
        xggldSetProjectorTexture(0, 0, nullptr, 0, 0, 0);
        XgAttr attr;
        xgAttrInit(&attr);
        attr.flags |= c.flags;
        // Forgets the last applied attributes. The local attr can have the same address in each
        // turn and might otherwise be taken for one already applied.
        m_Env->lastAttr = nullptr;
        xgEnvApplyAttr(m_Env, &attr);
        EXPECT_EQ(uint32_t(xgGetDrawFlags() >> 29) & 3u, c.count);
        // Binding the slot makes its texture visible to the GL query on the next line.
        xggldBindProjectorTexture(0, 0);
        EXPECT_EQ(BoundTexture2D(), GLint(c.slot0Name));
    }
    // Resets the texture matrix, which projectors work with, and returns to the model-view mode
    // for whatever runs next.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(XgEnvTargetGLTest, ImmediateRecordsApplyTheScenesProjectors) {
    m_Env->projectors[1]->texture = m_Colour2;
    // Slot 1 starts empty, so the texture found there at the end must come from the immediate
    // record.
    xggldSetProjectorTexture(1, 0, nullptr, 0, 0, 0);
    // A count of 2 takes in projectors 0 and 1; the second is the one with a texture.
    xgEnvSetProjectorCount(m_Env, 2);
    xgDrawListSetEnv(m_Env);
    XgDrawRecord record{};
    xgDrawListApplyState(&record);  // a drawn record: the next immediate one starts afresh
    record.immediate = 1;
    xgDrawListApplyState(&record);
    // The draw list must let go of the env before TearDown deletes it.
    xgDrawListSetEnv(nullptr);
    xggldBindProjectorTexture(0, 1);
    EXPECT_EQ(BoundTexture2D(), GLint(xgTextureGetGLName(m_Colour2)));
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace
