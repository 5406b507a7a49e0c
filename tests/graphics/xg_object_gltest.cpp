// Objects drawn through an env under the test's own Xvfb: the sample
// figure as an object with its motion, queued with xgObjectDraw and drawn by
// xgEnvRender at two frames (pixels at known positions move), a hidden node
// (its pixels go), and the deep copy of a model with GL buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_env.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers they bring define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kSize = 64;

class XgObjectGLTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepthStencil));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        testkit::GraphicsSessionOptions options;
        options.width = kSize;
        options.height = kSize;
        options.display = m_Gl.display;
        options.drawable = m_Gl.window;
        options.context = m_Gl.context;
        m_Session = new testkit::GraphicsSession(options);
        ASSERT_TRUE(m_Session->Ok());
        xggldInit(kSize, kSize);
        glViewport(0, 0, kSize, kSize);
        // Orthographic view of x, y in [-4, 4]: pixel = (coordinate + 4) x 8.
        float projection[16];
        xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
        xggldSetProjection(projection, 1);
        m_Env = new XgEnv(8);
        ASSERT_FALSE(m_Env->IsConstructFailed());
    }

    void TearDown() override {
        xgCurrentEnv = nullptr;
        delete m_Env;
        delete m_Session;
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    static uint32_t Rgb(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

    // One frame: the object queued at view depth -10, the env rendered.
    void Frame(XgObject* object, float frame) {
        xgBeginFrame();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        xgCurrentEnv = m_Env;
        xgEnvGetMatrix(m_Env)->m[14] = -10.0f;
        xgObjectSetFrame(object, frame);
        xgObjectDraw(object);
        ASSERT_EQ(m_Env->entryCount, 1);
        xgEnvRender(m_Env, 1);
        glFinish();
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
    testkit::GraphicsSession* m_Session = nullptr;
    XgEnv* m_Env = nullptr;
};

TEST_F(XgObjectGLTest, FigureMovesBetweenFramesAndAHiddenNodeLeavesNoPixels) {
    const std::vector<uint8_t> modelFile = XggldWriteModelFile(XggldMakeBoxFigure());
    const std::vector<uint8_t> motionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
    XgModel* model = new XgModel(modelFile.data(), 1, modelFile.size());
    XgMotion* motion = new XgMotion(motionFile.data(), motionFile.size());
    ASSERT_NE(model->GetModelData(), nullptr);
    EXPECT_TRUE(model->GetModelData()->flags & XGGLD_MODEL_BUFFERS_CREATED);
    XgObject* object = new XgObject(model, motion);
    const uint32_t head = Rgb(XGGLD_BOX_HEAD_RGB);

    // Frame 0: the body at the origin, the head above it at (0, 1.5).
    Frame(object, 0.0f);
    EXPECT_EQ(Pixel(32, 44), head);
    EXPECT_EQ(Pixel(44, 44), 0u);
    EXPECT_NE(Pixel(32, 32), 0u);  // the body
    xgEndFrame();
    // Frame 30: the body half way to x = 3, the head with it.
    Frame(object, 30.0f);
    EXPECT_EQ(Pixel(44, 44), head);
    EXPECT_EQ(Pixel(32, 44), 0u);
    xgEndFrame();
    // The head hidden: its pixels go, the rest stays.
    xgObjectSetNodeHidden(object, 1, 1);
    Frame(object, 30.0f);
    EXPECT_EQ(Pixel(44, 44), 0u);
    EXPECT_NE(Pixel(44, 32), 0u);
    xgEndFrame();

    object->Release();
    motion->Release();
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

// A model of vertex colours only (the sample rooms) drawn without a shader
// program after another draw left fixed-function texturing on, with a black
// texture bound, on units 0 and 1 (as the 2D primitives leave them): it
// shows its own colours, not the leftover texel (a black room before).
TEST_F(XgObjectGLTest, AVertexColouredModelIgnoresTexturesOtherDrawsLeftOn) {
    const uint8_t rgb[3] = {200, 100, 50};
    const std::vector<uint8_t> modelFile =
        XggldWriteModelFile(XggldMakeShadedBoxes({{{-2, -2, -2}, {2, 2, 2}, {rgb[0], rgb[1], rgb[2]}}}));
    XgModel* model = new XgModel(modelFile.data(), 1, modelFile.size());
    ASSERT_NE(model->GetModelData(), nullptr);
    XgObject* object = new XgObject(model);
    xgEnvSetCull(m_Env, 0);
    GLuint black = 0;
    glGenTextures(1, &black);
    const uint8_t texel[4] = {0, 0, 0, 255};
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, black);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
    }
    Frame(object, 0.0f);
    // The face toward the camera (+z) carries the box's colour at the
    // writer's shade of that face (0.82).
    EXPECT_EQ(Pixel(32, 32), uint32_t(164) << 16 | uint32_t(82) << 8 | 41u);
    xgEndFrame();
    glDeleteTextures(1, &black);
    object->Release();
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

TEST_F(XgObjectGLTest, AnObjectBindingASpecialTextureTheEnvSkipsIsNotDrawn) {
    const std::vector<uint8_t> modelFile = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* model = new XgModel(modelFile.data(), 0, modelFile.size());
    XgObject* object = new XgObject(model);
    XgTextureSurface* target = new XgTextureSurface(8, 8, 0xF5000000, nullptr);
    ASSERT_NE(target->unit, nullptr);
    xgEnvSetSlotUnit(m_Env, 2, target->unit);
    xgEnvSetCull(m_Env, 0);
    const uint32_t head = Rgb(XGGLD_BOX_HEAD_RGB);
    struct Case {
        uint32_t skip;  // high word of the env's skip mask
        bool drawn;
    };
    for (const Case& c : {Case{1u << 28, false}, Case{1u << 27, true}, Case{0, true}}) {
        xgEnvSetSkipMask(m_Env, 0, c.skip);
        Frame(object, 0.0f);
        EXPECT_EQ(Pixel(32, 44) == head, c.drawn) << c.skip;
        EXPECT_EQ(xgGetDrawFlags() >> 58, 0u);
        xgEndFrame();
    }
    xgEnvSetSkipMask(m_Env, 0, 0);
    xgEnvSetSlotUnit(m_Env, 2, nullptr);
    // The object's slot setters take a surface's unit.
    xgObjectSetTextureSurface(object, 1, target);
    EXPECT_EQ(object->slots[1], target->unit);
    object->Release();
    target->Release();
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

TEST_F(XgObjectGLTest, AModelWithBuffersStillDrawsAfterItsCopyMoved) {
    const std::vector<uint8_t> modelFile = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* filler = new XgModel(modelFile.data(), 0, modelFile.size());
    XgModel* model = new XgModel(modelFile.data(), 1, modelFile.size());
    void* before = model->GetData();
    filler->Release();
    xgEndFrame();
    xgEndFrame();
    xgObjectManagerRequestCompaction();
    xgEndFrame();
    ASSERT_NE(model->GetData(), before);
    XgObject* object = new XgObject(model);
    xgEnvSetCull(m_Env, 0);
    Frame(object, 0.0f);
    EXPECT_EQ(Pixel(32, 44), Rgb(XGGLD_BOX_HEAD_RGB));
    xgEndFrame();
    object->Release();
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

TEST_F(XgObjectGLTest, DeepCopyWithBuffersReleasesThemThenFreesTheCopy) {
    const std::vector<uint8_t> modelFile = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* model = new XgModel(modelFile.data(), 1, modelFile.size());
    XgModel* copy = new XgModel(model);
    ASSERT_NE(copy->GetModelData(), nullptr);
    EXPECT_NE(copy->GetModelData(), model->GetModelData());
    EXPECT_EQ(copy->GetModelObject()->ownsDeepCopy, 1);
    EXPECT_EQ(copy->GetNodeCount(), 4);

    testkit::GLRecorder recorder;
    recorder.SetForward(true);
    recorder.Record("glDeleteBuffers");
    copy->Release();
    xgEndFrame();
    EXPECT_TRUE(recorder.Calls().empty()) << "a model outlives its release by one frame";
    xgEndFrame();
    EXPECT_FALSE(recorder.Calls().empty()) << "the copy's own buffers are deleted";
    recorder.Clear();
    model->Release();
    xgEndFrame();
    xgEndFrame();
    EXPECT_FALSE(recorder.Calls().empty());
}

}  // namespace
