// Lights, fog and cameras through an env render under the test's own Xvfb:
// an entry whose callback draws a box (GL immediate mode, under the entry's
// model-view matrix, after applying the render state as every draw path
// does) is lit by the env's light set, fogged by its attribute block and
// placed by its camera.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_light.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kSize = 64;

// A box of half size 1 around the entry's origin, white, with normals.
int32_t DrawBox(XgDrawEntry* entry, XgEnv*, int32_t pass) {
    if (pass != 1) return 1;
    xgStateApply();
    xggldFogApply(xggldFogIsEnabled());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(entry->ModelView());
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glColor3f(1.0f, 1.0f, 1.0f);
    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glBegin(GL_QUADS);
    for (const auto& n : kFaces) {
        glNormal3f(n[0], n[1], n[2]);
        const float u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0.0f};
        float v[3];
        xggldVecCross(v, n, u);
        const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : s) {
            glVertex3f(n[0] + k[0] * u[0] + k[1] * v[0], n[1] + k[0] * u[1] + k[1] * v[1],
                       n[2] + k[0] * u[2] + k[1] * v[2]);
        }
    }
    glEnd();
    glDisable(GL_LIGHTING);
    return 1;
}

class XgEnvLightGLTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepthStencil));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        glViewport(0, 0, kSize, kSize);
        glScissor(0, 0, kSize, kSize);

        testkit::GraphicsSessionOptions options;
        options.width = kSize;
        options.height = kSize;
        options.display = m_Gl.display;
        options.drawable = m_Gl.window;
        options.context = m_Gl.context;
        m_Session = new testkit::GraphicsSession(options);
        ASSERT_TRUE(m_Session->Ok());
        xggldInit(kSize, kSize);
        xggldLightSetAmbient(0.0f, 0.0f, 0.0f);

        m_Env = new XgEnv(4);
        m_Screen = new XgScreen;
        const xgVec3 eye{0.0f, 0.0f, -10.0f, 1.0f};
        const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
        m_Camera = new XgCamera(&eye, &target, 0);
        xgCameraSetAspect(m_Camera, 1.0f);
        m_Env->screen = m_Screen;
        m_Env->camera = m_Camera;
        m_Light = new XgLight;
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const xgVec3 towardsCamera{0.0f, 0.0f, -1.0f, 0.0f};
        xgLightSetDirectional(m_Light, &towardsCamera, white);
    }

    void TearDown() override {
        if (m_Env != nullptr) {
            m_Env->screen = nullptr;
            m_Env->camera = nullptr;
            delete m_Env;
        }
        for (XgHandle* handle :
             {static_cast<XgHandle*>(m_Screen), static_cast<XgHandle*>(m_Camera), static_cast<XgHandle*>(m_Light)}) {
            if (handle != nullptr) handle->Release();
        }
        delete m_Session;
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    // Queues the box at z and renders the env; returns the pixel under the
    // camera's projection of the box's near face centre.
    std::vector<int> RenderBoxAt(float z) {
        xgEnvGetMatrix(m_Env)->m[14] = z;
        XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr) return {};
        entry->callback = DrawBox;
        xgSetClearColor(0.0f, 0.0f, 0.0f);
        xgDrawingEnv = m_Env;
        EXPECT_EQ(xgEnvDraw(m_Env, 1, 1), 1);
        xgDrawingEnv = nullptr;
        glFinish();
        xgEndFrame();
        const xgVec3 face{0.0f, 0.0f, z - 1.0f, 1.0f};
        float x = 0.0f, y = 0.0f;
        EXPECT_EQ(xgCameraWorldToScreen(m_Camera, 0, &face, &x, &y, m_Screen), 1);
        uint8_t rgba[4] = {};
        glReadPixels(int(x), kSize - 1 - int(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
    testkit::GraphicsSession* m_Session = nullptr;
    XgEnv* m_Env = nullptr;
    XgScreen* m_Screen = nullptr;
    XgCamera* m_Camera = nullptr;
    XgLight* m_Light = nullptr;
};

TEST_F(XgEnvLightGLTest, TheEnvLightSetLightsTheBox) {
    XgLightSet* lights = xgEnvEditLights(m_Env);
    ASSERT_NE(lights, nullptr);
    xgLightSetSetSlot(lights, 0, m_Light);
    const std::vector<int> lit = RenderBoxAt(0.0f);
    ASSERT_EQ(lit.size(), 3u);
    EXPECT_GT(lit[0], 150);

    // The slot's enable bit off: the box goes dark.
    lights = xgEnvEditLights(m_Env);
    lights->enableMask = XG_LIGHT_SET_ALL & ~(1u << 2);
    const std::vector<int> dark = RenderBoxAt(0.0f);
    EXPECT_LT(dark[0], 20);
}

TEST_F(XgEnvLightGLTest, AttributeFogTintsTheFarBox) {
    XgLightSet* lights = xgEnvEditLights(m_Env);
    xgLightSetSetSlot(lights, 0, m_Light);
    XgAttr* attr = xgEnvEditAttr(m_Env);
    ASSERT_NE(attr, nullptr);
    attr->flags |= XG_ATTR_FOG;
    attr->fogColor = 0x0000FF;  // blue
    attr->fog[0] = 20.0f;       // far, handed over second
    attr->fog[1] = 5.0f;        // near
    attr->fog[2] = 0.0f;
    attr->fog[3] = 1.0f;
    const std::vector<int> near = RenderBoxAt(-3.0f);  // the near face at eye distance 6
    const std::vector<int> far = RenderBoxAt(9.0f);    // at 18
    // Near: mostly the lit white; far: mostly the fog's blue.
    EXPECT_GT(near[0], 150);
    EXPECT_GT(near[1], 150);
    EXPECT_LT(far[0], 80);
    EXPECT_LT(far[1], 80);
    EXPECT_GT(far[2], 150);
}

}  // namespace
