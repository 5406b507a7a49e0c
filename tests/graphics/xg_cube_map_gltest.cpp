// The env's cube-map render under Mesa: six coloured boxes, one on each
// axis around the cube-map's position, each land in the middle of the face
// that looks along their axis.
#include <cstdint>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_framebuffer.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/scn_base.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "tests/graphics/xg_gl_system_fixture.h"

namespace {

// Renders six coloured boxes into a 32x32 cube-map through the env and reads one texel back from
// each face. Each Box travels as the callback data of a draw entry, DrawBox paints it when the env
// renders, and FaceCentre packs the texel it finds the same way the box colour is packed, so the
// two compare directly. The order of the boxes has to follow GL's face order, +X, -X, +Y, -Y, +Z,
// -Z, because one index picks both.
struct Box {
    float centre[3];
    uint32_t argb;
};

// A flat box of half size 1 around the entry's box centre.
int32_t DrawBox(XgDrawEntry* entry, XgEnv*, int32_t pass) {
    if (pass != 1) return 1;
    const Box* box = static_cast<const Box*>(entry->callbackData);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(entry->ModelView());
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glColor3ub(GLubyte(box->argb >> 16), GLubyte(box->argb >> 8), GLubyte(box->argb));
    const float* c = box->centre;
    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glBegin(GL_QUADS);
    for (const auto& n : kFaces) {
        // u is a unit axis at right angles to n, and v completes the pair. For n = (1, 0, 0) u is
        // (0, 1, 0) and v lies along Z, so the corners are centre + n ± u ± v. The sign of v only
        // changes the winding, which does not matter with culling off.
        const float u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0.0f};
        float v[3];
        xggldVecCross(v, n, u);
        const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : s) {
            glVertex3f(c[0] + n[0] + k[0] * u[0] + k[1] * v[0], c[1] + n[1] + k[0] * u[1] + k[1] * v[1],
                       c[2] + n[2] + k[0] * u[2] + k[1] * v[2]);
        }
    }
    glEnd();
    return 1;
}

class XgCubeMapGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        m_SceneArea = KoHeapAlloc(1 << 20, 0);
        ASSERT_EQ(m_SceneHeap.Init(m_SceneArea, 1 << 20, 16), 1);
        scnHeapSetCurrent(&m_SceneHeap);
        m_Factory = new ScnNodeFactory(64);
        scnNodeFactorySetCurrent(m_Factory);
        m_Env = new XgEnv(16);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        m_Cube = new XgTextureSurface(32, 32, 0xF9000000, nullptr);
        ASSERT_TRUE(m_Cube->IsReady());
    }
    void TearDown() override {
        // Teardown runs against the setup order: the env goes before the factory, the factory
        // before the scene heap, and the memory under that heap last. An ASSERT that fails in
        // SetUp still leads here, hence the null check on the cube.
        delete m_Env;
        scnNodeFactorySetCurrent(nullptr);
        delete m_Factory;
        scnHeapSetCurrent(nullptr);
        KoHeapFree(m_SceneArea, 0);
        xgMakeCurrent();
        if (m_Cube != nullptr) m_Cube->Release();
        for (int i = 0; i < 4; ++i) xgEndFrame();
        XgGLSystemTest::TearDown();
    }

    // The middle texel of a face as 0xRRGGBB.
    uint32_t FaceCentre(int face) const {
        std::vector<uint8_t> pixels(32 * 32 * 4);
        glBindTexture(GL_TEXTURE_CUBE_MAP, xgTextureGetGLName(m_Cube));
        glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Row 16, column 16 starts at byte (16 * 32 + 16) * 4 = 2112. The 32s repeat the surface
        // size given in SetUp and must change with it.
        const uint8_t* p = &pixels[(16 * 32 + 16) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    ScnHeap m_SceneHeap;
    void* m_SceneArea = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
    XgEnv* m_Env = nullptr;
    XgTextureSurface* m_Cube = nullptr;
};

TEST_F(XgCubeMapGLTest, EachFaceShowsTheBoxOnItsAxis) {
    // Around (10, 0, 0): +X, -X, +Y, -Y, +Z, -Z at distance 5.
    static const Box kBoxes[6] = {{{15, 0, 0}, 0xFF0000},  {{5, 0, 0}, 0x00FF00},  {{10, 5, 0}, 0x0000FF},
                                  {{10, -5, 0}, 0xFFFF00}, {{10, 0, 5}, 0xFF00FF}, {{10, 0, -5}, 0x00FFFF}};
    for (const Box& box : kBoxes) {
        XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
        ASSERT_NE(entry, nullptr);
        entry->callback = DrawBox;
        // The entry keeps only a pointer, so the boxes are static and outlive the render. DrawBox
        // just reads through it, which makes the const_cast harmless.
        entry->callbackData = const_cast<Box*>(&box);
    }
    // A camera whose view is the identity: the faces follow the world axes.
    const xgVec3 eye{0, 0, 0, 1};
    const xgVec3 ahead{0, 0, -1, 1};
    XgCamera* camera = new XgCamera(&eye, &ahead, 0);
    m_Env->camera = camera;
    HyFBOFrameBuffer framebuffer(m_Cube, nullptr, nullptr);
    // The cube-map's position differs from the camera's on purpose. Seen from the origin, the
    // nearer box along +X would be the green one at x = 5, not the red one at x = 15.
    const xgVec3 position{10, 0, 0, 1};
    // No box is black, so a face that misses its box reads 0 and fails the comparison.
    xgSetClearColor(0, 0, 0);
    ASSERT_EQ(xgEnvRenderCubeMap(m_Env, &framebuffer, &position, nullptr, 1, 1), 1);
    for (int face = 0; face < 6; ++face) EXPECT_EQ(FaceCentre(face), kBoxes[face].argb) << "face " << face;
    // The env keeps its own camera and screen.
    EXPECT_EQ(m_Env->camera, camera);
    EXPECT_EQ(m_Env->screen, nullptr);
    xgVec3 kept{};
    xgCameraGetPosition(camera, &kept);
    EXPECT_EQ(kept.x, 0.0f);
    // The env must not be left pointing at a camera whose reference is about to be dropped, as
    // TearDown deletes the env later.
    m_Env->camera = nullptr;
    camera->Release();

    EXPECT_EQ(xgEnvRenderCubeMap(m_Env, nullptr, &position, nullptr, 1, 1), 0);
    HyFBOFrameBuffer empty(nullptr, nullptr, nullptr);
    EXPECT_EQ(xgEnvRenderCubeMap(m_Env, &empty, &position, nullptr, 1, 1), 0);
}

}  // namespace
