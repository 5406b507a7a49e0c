// Models drawn through an env under a camera, lights and fog, against Mesa
// under the test's own Xvfb. Each entry's callback applies the render
// state (as every draw path does), computes the model's rest matrices from
// the entry's model-view matrix and draws it with the pass's kind mask:
// the sample box figure lands where the camera projects its body; a lit box
// with normals is brighter on the side a directional light faces, darker
// with the light off; fog turns the far figure towards the fog colour.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_light.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

// Renders small models through an env in a 64x64 window and judges the result by one pixel. A test
// builds a model file, creates its buffers and wraps it in a ModelDraw; Render then queues an
// entry whose callback draws that model, runs the env and reads the pixel where the camera
// projects a chosen world point. Camera, screen, lights and env live in the fixture and are taken
// down in an order that keeps borrowed pointers valid. Buffers are released inside the test, while
// the GL context still exists.
constexpr int kSize = 64;
constexpr uint32_t kGlFloat = 0x1406, kGlTriangles = 4;

// A unit box (corners at +-1) with face normals and one lit material of
// white diffuse colour and no emission, on one node-bound kind-1 set.
XggldModelWriter LitBox() {
    XggldModelWriter writer;
    // The corners lie about 1.73 from the origin, so 2 encloses the box.
    writer.SetBound(0, 0, 0, 2.0f);
    XggldBlendRecord blend{};
    blend.flags = XGGLD_BLEND_DEPTH_TEST;
    blend.depthFunc = 0x0203;  // GL_LEQUAL
    XggldColorRecord color{};
    // Only the diffuse colour has red, green and blue; ambient and emission carry alpha alone, so
    // a face that gets no light comes out black.
    for (int i = 0; i < 4; ++i) color.diffuse[i] = 1.0f;
    color.ambient[3] = 1.0f;
    color.emission[3] = 1.0f;
    writer.AddFixedMaterial(0, 0, writer.AddColor(color), -1, writer.AddBlend(blend));

    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Four vertices for each of six faces, 12 bytes each, in two blocks: positions in bytes 0 to
    // 287, normals from 288 on.
    std::vector<uint8_t> data(24 * 12 * 2);
    std::vector<uint16_t> indices;
    for (int f = 0; f < 6; ++f) {
        const float* n = kFaces[f];
        // An axis in the plane of the face: y for the two x faces, x for the other four.
        const float u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0.0f};
        // v is the cross product n x u, which makes u x v equal n, so the corners run
        // counter-clockwise seen from outside. For n = (0, 0, -1), u is (1, 0, 0), v is (0, -1, 0)
        // and the first corner is (-1, 1, -1).
        const float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            const int vertex = 4 * f + k;
            float p[3];
            for (int i = 0; i < 3; ++i) p[i] = n[i] + s[k][0] * u[i] + s[k][1] * v[i];
            std::memcpy(&data[12 * vertex], p, 12);
            std::memcpy(&data[24 * 12 + 12 * vertex], n, 12);
        }
        // Corners are not shared between faces, since each face needs its own normal. Face 5
        // starts at vertex 20 and uses the triangles 20, 21, 22 and 20, 22, 23.
        const uint16_t b = uint16_t(4 * f);
        for (uint16_t i :
             {uint16_t(b), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b), uint16_t(b + 2), uint16_t(b + 3)}) {
            indices.push_back(i);
        }
    }
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_NORMAL, 24,
                         {{XGGLD_VF_POSITION, 3, kGlFloat, 12, {0}}, {XGGLD_VF_NORMAL, 3, kGlFloat, 12, {24 * 12}}},
                         data);
    writer.AddIndexList(kGlTriangles, {indices});
    const float origin[3] = {0, 0, 0};
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr));
    writer.LinkNodes();
    writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    return writer;
}

// What an entry's callback data points to. The model is borrowed, and matrices needs 16 floats per
// node; both must stay alive until the env has been drawn.
struct ModelDraw {
    XggldModel* model;
    std::vector<float> matrices;
};

int32_t DrawModel(XgDrawEntry* entry, XgEnv*, int32_t) {
    auto* draw = static_cast<ModelDraw*>(entry->callbackData);
    xgStateApply();
    // Fills the matrices that the draw below reads, so it has to come first.
    xggldModelCalcRestMatrices(draw->matrices.data(), draw->model, entry->ModelView());
    const uint64_t flags = xgGetDrawFlags();
    // The mask 0x307 lets bits 0 to 2, 8 and 9 of the render flags through; the 64-bit draw flags
    // are handed over as a low and a high half.
    xggldDrawModel(draw->model, draw->matrices.data(), nullptr, xgGetRenderFlags() & 0x307u,
                   static_cast<uint32_t>(flags), static_cast<uint32_t>(flags >> 32));
    return 1;
}

// Owns the window, the session and one reference to each graphics object. A failed ASSERT in SetUp
// leaves the later pointers null and TearDown still runs, hence its null checks.
class XgFigureLightGLTest : public testing::Test {
protected:
    void SetUp() override {
        // Copied before the entry points are loaded, so that TearDown can restore the table as it
        // was.
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepthStencil));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        glViewport(0, 0, kSize, kSize);
        glScissor(0, 0, kSize, kSize);

        testkit::GraphicsSessionOptions options;
        options.width = kSize;
        options.height = kSize;
        // The session works on the window's display and context, so it must be deleted before the
        // window is closed.
        options.display = m_Gl.display;
        options.drawable = m_Gl.window;
        options.context = m_Gl.context;
        m_Session = new testkit::GraphicsSession(options);
        ASSERT_TRUE(m_Session->Ok());
        xggldInit(kSize, kSize);
        xggldResetDrawStateCache();
        // Without ambient light, a side turned away from the light stays near black, which the
        // upper limits of 20 rely on.
        xggldLightSetAmbient(0.0f, 0.0f, 0.0f);

        m_Env = new XgEnv(4);
        m_Screen = new XgScreen;
        // The camera looks along +z from 12 units away, so it sees the -z side of a model at the
        // origin.
        const xgVec3 eye{0.0f, 0.0f, -12.0f, 1.0f};
        const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
        m_Camera = new XgCamera(&eye, &target, 0);
        xgCameraSetAspect(m_Camera, 1.0f);
        m_Env->screen = m_Screen;
        m_Env->camera = m_Camera;
    }

    void TearDown() override {
        if (m_Env != nullptr) {
            // The env was given plain pointers; they are cleared before it is deleted, and the
            // fixture then drops its own references.
            m_Env->screen = nullptr;
            m_Env->camera = nullptr;
            delete m_Env;
        }
        if (m_Screen != nullptr) m_Screen->Release();
        if (m_Camera != nullptr) m_Camera->Release();
        // The lights go after the env, whose light set they were put into.
        for (XgLight* light : m_Lights) light->Release();
        delete m_Session;
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    // Queues the model at world position p, renders, and reads the pixel
    // under the camera's projection of the world point q.
    std::vector<int> Render(ModelDraw* draw, const xgVec3& p, const xgVec3& q) {
        xgMatrix* m = xgEnvGetMatrix(m_Env);
        // The translation sits in elements 12 to 14. It is written before the entry is added, so
        // the entry is queued under the placed matrix.
        m->m[12] = p.x;
        m->m[13] = p.y;
        m->m[14] = p.z;
        XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);  // the callback draws; no object record
        // ASSERT macros need a void function, so a failure is recorded here and an empty vector
        // returned.
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr) return {};
        entry->callback = DrawModel;
        entry->callbackData = draw;
        // On black, a pixel the model misses reads as zero in all three channels.
        xgSetClearColor(0.0f, 0.0f, 0.0f);
        xgDrawingEnv = m_Env;
        EXPECT_EQ(xgEnvDraw(m_Env, 1, 1), 1);
        xgDrawingEnv = nullptr;
        glFinish();
        xgEndFrame();
        float x = 0.0f, y = 0.0f;
        EXPECT_EQ(xgCameraWorldToScreen(m_Camera, 0, &q, &x, &y, m_Screen), 1);
        uint8_t rgba[4] = {};
        // The projection counts y from the top, glReadPixels from the bottom: y = 20 becomes row
        // 43.
        glReadPixels(int(x), kSize - 1 - int(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // Takes the direction from the scene towards the light, not the one the light travels in. The
    // fixture keeps the reference and releases it in TearDown.
    XgLight* Directional(const xgVec3& towardsLight) {
        XgLight* light = new XgLight;
        m_Lights.push_back(light);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        xgLightSetDirectional(light, &towardsLight, white);
        return light;
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
    testkit::GraphicsSession* m_Session = nullptr;
    XgEnv* m_Env = nullptr;
    XgScreen* m_Screen = nullptr;
    XgCamera* m_Camera = nullptr;
    std::vector<XgLight*> m_Lights;
};

TEST_F(XgFigureLightGLTest, CameraProjectsTheFigureCentreOntoItsPixels) {
    XggldLoadedFile file(XggldWriteModelFile(XggldMakeBoxFigure()));
    ASSERT_EQ(xggldCheckModelData(file.Model(), file.ModelSize()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(file.Model(), 0);
    ModelDraw draw{file.Model(), std::vector<float>(16 * file.Model()->nodeCount)};
    for (const xgVec3& at : {xgVec3{0, 0, 0, 1}, xgVec3{2, -1.5f, 3, 1}, xgVec3{-3, 2, -2, 1}}) {
        // The sampled point is the model's own position, so the pixel must lie within the
        // projected body wherever the model stands.
        const std::vector<int> body = Render(&draw, at, at);
        ASSERT_EQ(body.size(), 3u);
        EXPECT_EQ(body, (std::vector<int>{255, 0, 0})) << "figure at " << at.x << ", " << at.y << ", " << at.z;
    }
    // Turned away, the camera no longer sees the figure.
    xgCameraTurnYaw(m_Camera, 0x8000);
    const xgVec3 origin{0, 0, 0, 1};
    float x = 0, y = 0;
    // A result of 0 tells that the point is not in view.
    EXPECT_EQ(xgCameraWorldToScreen(m_Camera, 0, &origin, &x, &y, m_Screen), 0);
    // Must happen before TearDown closes the window, as the buffers belong to its GL context.
    xggldModelReleaseBuffers(file.Model());
}

TEST_F(XgFigureLightGLTest, DirectionalLightBrightensTheFacingSide) {
    XggldLoadedFile file(XggldWriteModelFile(LitBox()));
    ASSERT_EQ(xggldCheckModelData(file.Model(), file.ModelSize()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(file.Model(), 0);
    ModelDraw draw{file.Model(), std::vector<float>(16 * file.Model()->nodeCount)};
    const xgVec3 origin{0, 0, 0, 1};
    const xgVec3 face{0, 0, -1, 1};  // the side looking at the camera

    XgLightSet* lights = xgEnvEditLights(m_Env);
    ASSERT_NE(lights, nullptr);
    // The visible face has the normal (0, 0, -1). Its product with this direction is 1, full
    // light; with the opposite direction below it is -1, which lights nothing.
    xgLightSetSetSlot(lights, 0, Directional(xgVec3{0, 0, -1, 0}));
    const int facing = Render(&draw, origin, face)[0];
    lights = xgEnvEditLights(m_Env);
    xgLightSetSetSlot(lights, 0, Directional(xgVec3{0, 0, 1, 0}));
    const int behind = Render(&draw, origin, face)[0];
    lights = xgEnvEditLights(m_Env);
    // The light stays in slot 0; clearing the mask alone must switch it off.
    lights->enableMask = 0;
    const int off = Render(&draw, origin, face)[0];
    EXPECT_GT(facing, 200);
    EXPECT_LT(behind, 20);
    EXPECT_LT(off, 20);
    xggldModelReleaseBuffers(file.Model());
}

TEST_F(XgFigureLightGLTest, FogShiftsTheFarFigureTowardsTheFogColour) {
    XggldLoadedFile file(XggldWriteModelFile(XggldMakeBoxFigure()));
    ASSERT_EQ(xggldCheckModelData(file.Model(), file.ModelSize()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(file.Model(), 0);
    ModelDraw draw{file.Model(), std::vector<float>(16 * file.Model()->nodeCount)};
    XgAttr* attr = xgEnvEditAttr(m_Env);
    ASSERT_NE(attr, nullptr);
    attr->flags |= XG_ATTR_FOG;
    attr->fogColor = 0x00FF00;  // green
    // With a linear ramp from 10 to 40, a surface at 10.5 keeps (40 - 10.5) / 30, about 98 percent
    // of its own colour, and one at 37.5 about 8 percent. The limits below leave wide room around
    // these values.
    attr->fog[0] = 40.0f;       // far (handed over second)
    attr->fog[1] = 10.0f;       // near
    attr->fog[2] = 0.0f;
    attr->fog[3] = 1.0f;
    const xgVec3 near{0, 0, -1, 1};  // the body's front at eye distance 10.5
    const xgVec3 far{0, 0, 26, 1};   // at 37.5
    // The sampled points lie half a unit before the model's position, on the front of the body,
    // whose depth decides the fog.
    const std::vector<int> nearBody = Render(&draw, near, xgVec3{0, 0, -1.5f, 1});
    const std::vector<int> farBody = Render(&draw, far, xgVec3{0, 0, 25.5f, 1});
    EXPECT_GT(nearBody[0], 200);
    EXPECT_LT(nearBody[1], 40);
    EXPECT_LT(farBody[0], 60);
    EXPECT_GT(farBody[1], 180);
    xggldModelReleaseBuffers(file.Model());
}

}  // namespace
