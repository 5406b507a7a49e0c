// Cameras, lights and fog against Mesa under the test's own Xvfb, with a
// simple box drawn by the test itself: the camera's projection of the box
// centre lands on drawn pixels; a directional light from the camera's side
// lights the facing side, one from behind or no light leaves it darker; fog
// turns a far face towards the fog colour and leaves a near one.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_light.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kSize = 64;

class XgLightCameraGLTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepthStencil));
        glViewport(0, 0, kSize, kSize);

        XgConfig config;
        xgSetDefaultConfig(&config, kSize, kSize);
        config.graphicsHeapSize = 0;
        config.objectHeapSize = 256 * 1024;
        config.textureHeapSize = 1024;  // the texture system needs a heap on area C
        config.areaESize = 0;
        config.debugTextCapacity = 0;
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        ASSERT_NE(m_Block, nullptr);
        ASSERT_EQ(xgInitSystem(m_Gl.display, m_Gl.window, m_Gl.context, &config, m_Block), 1);
        xggldInit(kSize, kSize);

        const xgVec3 eye{0.0f, 0.0f, -10.0f, 1.0f};
        const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
        m_Camera = new XgCamera(&eye, &target, 0);
        xgCameraSetAspect(m_Camera, 1.0f);
        m_Screen = new XgScreen;
        UseCamera();
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override {
        if (m_Camera != nullptr) m_Camera->Release();
        if (m_Screen != nullptr) m_Screen->Release();
        for (XgLight* light : m_Lights) light->Release();
        if (m_Block != nullptr) {
            xgEndFrame();
            xgTermSystem();
            KoHeapFree(m_Block, 0);
        }
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    // The camera's projection and view, as the env draw sets them.
    void UseCamera() {
        float projection[16];
        xggldMatPerspective(projection, xgCameraGetFov(m_Camera), xgCameraGetAspect(m_Camera),
                            xgCameraGetNear(m_Camera), xgCameraGetFar(m_Camera));
        xggldSetProjection(projection, 0);
        xggldSetClipRange(xgCameraGetNear(m_Camera), xgCameraGetFar(m_Camera));
        xgCameraGetViewMatrix(m_Camera, m_View);
    }

    // An axis-aligned box of half size h around c, with outward normals.
    void DrawBox(const float* c, float h) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_View);
        static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        glBegin(GL_QUADS);
        for (const auto& n : kFaces) {
            glNormal3f(n[0], n[1], n[2]);
            // Two axes across the face.
            const float u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0.0f};
            float v[3];
            xggldVecCross(v, n, u);
            const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& k : s) {
                glVertex3f(c[0] + h * (n[0] + k[0] * u[0] + k[1] * v[0]), c[1] + h * (n[1] + k[0] * u[1] + k[1] * v[1]),
                           c[2] + h * (n[2] + k[0] * u[2] + k[1] * v[2]));
            }
        }
        glEnd();
    }

    // The pixel under a screen position of the camera projection (screen y
    // grows downwards, GL rows upwards).
    static uint32_t PixelAt(float x, float y) {
        uint8_t rgba[4] = {};
        glReadPixels(int(x), kSize - 1 - int(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }
    static int Red(uint32_t p) { return int(p >> 24); }
    static int Green(uint32_t p) { return int(p >> 16 & 0xFF); }

    // The lit brightness (red channel) of the box face looking at the camera,
    // with one directional light coming from the given side (or none).
    int LitFace(const xgVec3* towardsLight) {
        XgLightSet set;
        xgLightSetInit(&set);
        if (towardsLight != nullptr) {
            XgLight* light = new XgLight;
            m_Lights.push_back(light);
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            xgLightSetDirectional(light, towardsLight, white);
            xgLightSetSetSlot(&set, 0, light);
        }
        xgLightSetAssignNumbers(&set);
        xgLightSetApply(&set, m_View, XG_LIGHT_SET_ALL);
        xgStateApply();
        glEnable(GL_LIGHTING);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float centre[3] = {0.0f, 0.0f, 0.0f};
        DrawBox(centre, 2.0f);
        glDisable(GL_LIGHTING);
        const xgVec3 point{0.0f, 0.0f, -2.0f, 1.0f};  // the middle of the facing side
        float x = 0, y = 0;
        EXPECT_EQ(xgCameraWorldToScreen(m_Camera, 0, &point, &x, &y, m_Screen), 1);
        return Red(PixelAt(x, y));
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
    void* m_Block = nullptr;
    XgCamera* m_Camera = nullptr;
    XgScreen* m_Screen = nullptr;
    std::vector<XgLight*> m_Lights;
    float m_View[16];
};

TEST_F(XgLightCameraGLTest, ProjectedCentreLandsOnTheBox) {
    const float centres[][3] = {{0.0f, 0.0f, 0.0f}, {2.5f, 1.5f, 3.0f}, {-3.0f, -2.0f, 5.0f}};
    for (const auto& c : centres) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0.0f, 1.0f, 0.0f);
        DrawBox(c, 0.5f);
        const xgVec3 point{c[0], c[1], c[2], 1.0f};
        float x = -1, y = -1;
        ASSERT_EQ(xgCameraWorldToScreen(m_Camera, 0, &point, &x, &y, m_Screen), 1) << c[0];
        EXPECT_EQ(Green(PixelAt(x, y)), 255) << "box at " << c[0] << ", " << c[1] << ", " << c[2];
        // A few pixels beside the box the background shows.
        EXPECT_EQ(Green(PixelAt(x < 32 ? x + 20 : x - 20, y)), 0);
    }

    // A moved camera moves the picture with it.
    xgCameraMoveX(m_Camera, 2.0f);
    UseCamera();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawBox(centres[0], 0.5f);
    const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
    float x = -1, y = -1;
    ASSERT_EQ(xgCameraWorldToScreen(m_Camera, 0, &origin, &x, &y, m_Screen), 1);
    EXPECT_NE(int(x), kSize / 2);
    EXPECT_EQ(Green(PixelAt(x, y)), 255);
}

TEST_F(XgLightCameraGLTest, DirectionalLightBrightensTheFacingSide) {
    xggldLightSetAmbient(0.0f, 0.0f, 0.0f);
    const xgVec3 fromCamera{0.0f, 0.0f, -1.0f, 0.0f};  // towards the light: the camera's side
    const xgVec3 fromBehind{0.0f, 0.0f, 1.0f, 0.0f};
    const int facing = LitFace(&fromCamera);
    const int behind = LitFace(&fromBehind);
    const int unlit = LitFace(nullptr);
    EXPECT_GT(facing, 150);
    EXPECT_LT(behind, 20);
    EXPECT_LT(unlit, 20);

    // Half the intensity, about half the light.
    XgLight* light = new XgLight;
    m_Lights.push_back(light);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    xgLightSetDirectional(light, &fromCamera, white);
    xgLightSetIntensity(light, 0.5f);
    XgLightSet set;
    xgLightSetInit(&set);
    xgLightSetSetSlot(&set, 0, light);
    xgLightSetAssignNumbers(&set);
    xgLightSetApply(&set, m_View, XG_LIGHT_SET_ALL);
    xgStateApply();
    glEnable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    DrawBox(centre, 2.0f);
    glDisable(GL_LIGHTING);
    EXPECT_NEAR(Red(PixelAt(32, 32)), facing / 2, 3);
}

TEST_F(XgLightCameraGLTest, FogShiftsAFarFaceTowardsTheFogColour) {
    // Linear fog from eye distance 5 to 15, red.
    xgStateFogOn();
    xgStateSetFogColor(255, 0, 0);
    xgStateSetFogRange(5.0f, 15.0f, 0.0f, 1.0f);
    xgStateApply();
    auto drawFace = [this](float z) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        xggldFogApply(xggldFogIsEnabled());
        glColor3f(1.0f, 1.0f, 1.0f);
        const float centre[3] = {0.0f, 0.0f, z};
        DrawBox(centre, 0.5f);
        const xgVec3 point{0.0f, 0.0f, z - 0.5f, 1.0f};
        float x = 0, y = 0;
        EXPECT_EQ(xgCameraWorldToScreen(m_Camera, 0, &point, &x, &y, m_Screen), 1);
        return PixelAt(x, y);
    };
    const uint32_t near = drawFace(-3.5f);  // the facing side at eye distance 6
    const uint32_t far = drawFace(4.5f);    // at 14
    EXPECT_EQ(Red(near), 255);
    EXPECT_GT(Green(near), 200);
    EXPECT_EQ(Red(far), 255);
    EXPECT_LT(Green(far), 60);

    // Fog off: the far face keeps its own colour.
    xgStateFogOff();
    xgStateApply();
    const uint32_t clear = drawFace(4.5f);
    EXPECT_EQ(Green(clear), 255);
    EXPECT_EQ(glIsEnabled(GL_FOG), GL_FALSE);
    float start = 0.0f;
    glGetFloatv(GL_FOG_START, &start);
    EXPECT_EQ(start, 10000.0f);
}

TEST_F(XgLightCameraGLTest, StencilAndTheOnceOnlyApplyReachGL) {
    xgStateSetStencilFunc(4);
    xgStateSetStencilRef(2);
    xgStateSetStencilOp(3);
    xgStateApply();
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    EXPECT_EQ(value, GL_GEQUAL);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    EXPECT_EQ(value, GL_REPLACE);
    // A clean state does not send it again.
    glStencilFunc(GL_NEVER, 0, 0xFF);
    xgStateApply();
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    EXPECT_EQ(value, GL_NEVER);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
