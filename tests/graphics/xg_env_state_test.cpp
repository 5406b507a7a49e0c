// The env's use of the render state, lights and cameras: attribute blocks
// into the render state, light sets into the core light table (numbered at
// queueing), cache resets, and the camera step of the env draw. GL calls go
// to the test kit's recorder.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_light.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_base.h"
#include "graphics/scn_scene.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

class XgEnvStateTest : public testing::Test {
protected:
    void SetUp() override {
        m_Recorder.RecordAll();
        XgConfig config;
        xgSetDefaultConfig(&config, 640, 480);
        config.graphicsHeapSize = 256 * 1024;
        config.objectHeapSize = 256 * 1024;
        config.textureHeapSize = 1024;  // the texture system needs a heap on area C
        config.frameAreaSize = 64 * 1024;
        config.areaESize = 0;
        config.debugTextCapacity = 0;
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        ASSERT_NE(m_Block, nullptr);
        ASSERT_EQ(xgInitSystem(nullptr, 0, nullptr, &config, m_Block), 1);
        // The scene library's heap, which the env's entries and scene use.
        m_SceneArea = KoHeapAlloc(kSceneArea, 0);
        ASSERT_NE(m_SceneArea, nullptr);
        ASSERT_EQ(m_SceneHeap.Init(m_SceneArea, kSceneArea, 16), 1);
        scnHeapSetCurrent(&m_SceneHeap);
        m_Env = new XgEnv(8);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        xgCurrentEnv = m_Env;
    }
    void TearDown() override {
        xgCurrentEnv = nullptr;
        delete m_Env;
        for (XgHandle* handle : m_Handles) handle->Release();
        xgEndFrame();
        xgTermSystem();
        KoHeapFree(m_Block, 0);
        scnHeapSetCurrent(nullptr);
        KoHeapFree(m_SceneArea, 0);
    }
    template <class T>
    T* Keep(T* handle) {
        m_Handles.push_back(handle);
        return handle;
    }

    static constexpr size_t kSceneArea = 256 * 1024;
    testkit::GLRecorder m_Recorder;
    ScnHeap m_SceneHeap;
    void* m_SceneArea = nullptr;
    void* m_Block = nullptr;
    XgEnv* m_Env = nullptr;
    std::vector<XgHandle*> m_Handles;
};

TEST_F(XgEnvStateTest, AttributeBlockReachesTheRenderState) {
    XgAttr a;
    xgAttrInit(&a);
    a.flags = XG_ATTR_FOG | XG_ATTR_SAMPLER_BITS;
    a.fogColor = 0x00FF8040;
    a.fog[0] = 100.0f;  // handed over as the second value
    a.fog[1] = 10.0f;
    a.fog[2] = 0.0f;
    a.fog[3] = 1.0f;
    a.stencilFunc = 6;
    a.stencilOp = 2;
    a.stencilRef = 5;
    a.stencilMask = 0x7F;
    a.lodBias = -0.5f;
    a.optionWord = 0x1FF;
    a.depthWriteOff[0] = 1;
    xgEnvApplyAttr(m_Env, &a);

    const XgRenderState* s = xgStateGetRecord();
    EXPECT_EQ(s->fogOn, 1);
    EXPECT_EQ(s->fogColor, 0xFF8040);
    EXPECT_EQ(s->fogStart, 10.0f);
    EXPECT_EQ(s->fogEnd, 100.0f);
    EXPECT_EQ(xgGetDisplayInfo()->fogFlag, 1);
    EXPECT_EQ(s->stencilFunc, 6);
    EXPECT_EQ(s->stencilOp, 2);
    EXPECT_EQ(s->stencilRef, 5);
    EXPECT_EQ(s->stencilMask, 0x7F);
    EXPECT_EQ(s->lodBias, -0.5f);
    EXPECT_EQ(s->userProfile, 0x7F);
    EXPECT_EQ(s->noTextureBit, 0);  // 0x4C0 has no 0x800
    EXPECT_EQ(s->stageRemovalBits, 0x3FDFC00);
    EXPECT_EQ(s->attrFlagsA[0], 0);  // the first pass's depth-write-off byte is set
    EXPECT_EQ(s->attrFlagsA[1], 1);

    // The stencil code 6 is GL_NOTEQUAL when the state reaches GL.
    m_Recorder.Clear();
    xgStateApply();
    ASSERT_EQ(m_Recorder.Count("glStencilFunc"), 1u);
    EXPECT_EQ(m_Recorder.CallsOf("glStencilFunc")[0].args[0], double(GL_NOTEQUAL));

    // The same block again changes nothing; without the fog flag fog is off.
    xgEnvApplyAttr(m_Env, &a);
    EXPECT_EQ(xgStateIsClean(XG_STATE_RECORD_CLEAN), 1);
    XgAttr b = a;
    b.flags = 0;
    xgEnvApplyAttr(m_Env, &b);
    EXPECT_EQ(xgStateGetRecord()->fogOn, 0);
    EXPECT_EQ(xgGetDisplayInfo()->fogFlag, 0);

    xgEnvResetCaches(m_Env);
    EXPECT_EQ(*xgStateGetMask(), 0u);
}

int MeshHookA(XggldDrawMeshRecord*) { return 1; }
int MeshHookB(XggldDrawMeshRecord*) { return 2; }

TEST_F(XgEnvStateTest, TheStateWordNamesARegisteredMeshHook) {
    const uint32_t wordA = xgStateRegisterDrawMeshHook(MeshHookA);
    const uint32_t wordB = xgStateRegisterDrawMeshHook(MeshHookB);
    ASSERT_NE(wordA, 0u);
    ASSERT_NE(wordB, 0u);
    EXPECT_NE(wordA, wordB);
    EXPECT_EQ(xgStateRegisterDrawMeshHook(MeshHookA), wordA);  // once per function
    // (word, hook the render state holds after the block is applied)
    const struct {
        uint32_t word;
        XgDrawMeshHook hook;
    } kCases[] = {{wordB, MeshHookB}, {0, nullptr}, {wordA, MeshHookA}, {0xDEAD, nullptr}};
    for (const auto& c : kCases) {
        XgAttr a;
        xgAttrInit(&a);
        a.stateWord = c.word;
        xgEnvResetCaches(m_Env);
        xgEnvApplyAttr(m_Env, &a);
        EXPECT_EQ(xgStateGetRecord()->drawMeshHook, c.hook) << "word " << c.word;
    }
}

TEST_F(XgEnvStateTest, QueueingNumbersLightsAndApplyFillsTheTable) {
    XgLight* sun = Keep(new XgLight);
    XgLight* lamp = Keep(new XgLight);
    const xgVec3 at{1.0f, 2.0f, 3.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    xgLightSetPoint(lamp, &at, white, 1.0f, 5.0f);
    XgLightSet* set = xgEnvEditLights(m_Env);
    ASSERT_NE(set, nullptr);
    xgLightSetSetSlot(set, 1, sun);
    xgLightSetSetSlot(set, 4, lamp);
    XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->lights, m_Env->lights);
    EXPECT_EQ(entry->lights->numbers[1], 3);
    EXPECT_EQ(entry->lights->numbers[4], 4);

    xgEnvApplyLights(m_Env, entry->lights, XG_LIGHT_SET_ALL);
    EXPECT_EQ(xgLightTableIsEnabled(3), 1);
    EXPECT_EQ(xgLightTableIsEnabled(4), 1);
    EXPECT_EQ(xgLightTableGet()->entries[4].type & 0xFFu, XG_LIGHT_TYPE_POINT);
    // Without a camera the lights are placed with the identity.
    EXPECT_EQ(xggldLightGetViewMatrix()[0], 1.0f);
    EXPECT_EQ(xggldLightGetViewMatrix()[12], 0.0f);

    // Only the mask changes: the enables follow.
    xgEnvApplyLights(m_Env, entry->lights, 1u << (4 + 2));
    EXPECT_EQ(xgLightTableIsEnabled(3), 0);
    EXPECT_EQ(xgLightTableIsEnabled(4), 1);
}

TEST_F(XgEnvStateTest, CameraSetsViewClipRangeAndProjection) {
    const xgVec3 eye{0.0f, 2.0f, -10.0f, 1.0f};
    const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
    XgCamera* camera = Keep(new XgCamera(&eye, &target, 0));
    xgCameraSetNear(camera, 2.0f);
    xgCameraSetFar(camera, 500.0f);
    m_Env->camera = camera;
    xgEnvDraw(m_Env, 1, 0);

    float view[16];
    xgCameraGetViewMatrix(camera, view);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m_Env->viewMatrix[i], view[i]) << i;
    float nearZ = 0, farZ = 0;
    xggldGetClipRange(&nearZ, &farZ);
    EXPECT_EQ(nearZ, 2.0f);
    EXPECT_EQ(farZ, 500.0f);
    EXPECT_EQ(xggldGetProjectionKind(), 0);
    float perspective[16];
    xggldMatPerspective(perspective, xgCameraGetFov(camera), xgCameraGetAspect(camera), 2.0f, 500.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(xggldGetProjection()[i], perspective[i]) << i;
    ASSERT_EQ(m_Recorder.Count("glClearDepth"), 1u);
    EXPECT_EQ(m_Recorder.CallsOf("glClearDepth")[0].args[0], 500.0);

    // Field of view 0 with a screen: the screen's orthographic projection.
    XgScreen* screen = Keep(new XgScreen);
    xgScreenSetViewport(screen, 0.0f, 0.0f, 200.0f, 100.0f);
    xgScreenSetCenter(screen, 100.0f, 50.0f);
    m_Env->screen = screen;
    xgCameraSetFov(camera, 0);
    xgEnvDraw(m_Env, 1, 0);
    EXPECT_EQ(xggldGetProjectionKind(), 1);
    float ortho[16];
    xggldMatOrtho(ortho, -100.0f, 100.0f, -50.0f, 50.0f, 2.0f, 500.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(xggldGetProjection()[i], ortho[i]) << i;

    // With a camera the lights are placed with its view matrix.
    xgEnvApplyLights(m_Env, m_Env->lights, XG_LIGHT_SET_ALL);
    EXPECT_EQ(xggldLightGetViewMatrix()[13], view[13]);
    m_Env->camera = nullptr;
    m_Env->screen = nullptr;
}

TEST_F(XgEnvStateTest, SceneCameraFollowsTheEnvCamera) {
    if (m_Env->scene == nullptr || m_Env->scene->m_Camera == nullptr) GTEST_SKIP() << "no scene camera";
    XgCamera* camera = Keep(new XgCamera);
    xgCameraSetPositionXYZ(camera, 1.0f, 2.0f, 3.0f);
    xgCameraSetFov(camera, 5000);
    m_Env->camera = camera;
    EXPECT_EQ(xgEnvSyncSceneCamera(m_Env), 1);
    EXPECT_EQ(m_Env->scene->m_Camera->m_Eye[1], 2.0f);
    EXPECT_EQ(m_Env->scene->m_Camera->m_Fov, 5000);

    // A change of the scene's camera goes into the env camera at the draw.
    m_Env->scene->m_Camera->TakeChanged();
    m_Env->scene->m_Camera->m_Eye[0] = 7.0f;
    m_Env->scene->m_Camera->m_Fov = 6000;
    m_Env->scene->m_Camera->MarkChanged();
    xgEnvDraw(m_Env, 1, 0);
    xgVec3 position{};
    xgCameraGetPosition(camera, &position);
    EXPECT_EQ(position.x, 7.0f);
    EXPECT_EQ(xgCameraGetFov(camera), 6000);
    m_Env->camera = nullptr;
}

}  // namespace
