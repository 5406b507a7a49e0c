// Fog records, shader constants, the slot registry, light sets and the
// shadow casters without a GL context (the bindings to layers are in
// render_env_gltest.cpp).
#include <array>
#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_print.h"
#include "game/net/net_link_data.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shader_env.h"
#include "game/render/shadow_fit.h"
#include "game/render/shadow_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_light.h"
#include "graphics/xg_vector.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_math.h"

namespace {

using testing::HasSubstr;

// Prints captured, and an object manager for the handles.
class RenderEnvTest : public testing::Test {
protected:
    void SetUp() override {
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback([](const char* text) { Printed() += text; });
        Printed().clear();
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
    }
    void TearDown() override {
        if (m_OwnManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
    }
    static std::string& Printed() {
        static std::string printed;
        return printed;
    }

private:
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
    bool m_OwnManager = false;
};

TEST_F(RenderEnvTest, FogRecordsAndColourPacking) {
    CFogMgr::Create();
    const SFogRecord* r = CFogMgr::Get(10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->enabled, 0);
    EXPECT_FLOAT_EQ(r->alpha, 1.0f);
    EXPECT_FLOAT_EQ(r->nearZ, 1.0f);
    EXPECT_FLOAT_EQ(r->farZ, 1000.0f);
    EXPECT_EQ(CFogMgr::Set(3, 1.0f, 0.5f, 0.0f, 10.0f, 20.0f), 1);
    EXPECT_EQ(CFogMgr::Enable(3), 1);
    EXPECT_TRUE(CFogMgr::IsEnabled(3));
    EXPECT_FLOAT_EQ(CFogMgr::Get(3)->alpha, 1.0f);  // Set keeps alpha
    struct Case {
        float r, g, b, a;
        uint32_t packed;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
        {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
        {0.2f, 0.4f, 0.6f, 0.5f, 0x7F336699u},
        {2.0f, 1.0f, 1.0f, 1.0f, 0xFFFEFFFFu},  // 510 keeps its low byte
    };
    for (const Case& c : cases) EXPECT_EQ(CFogMgr::PackColor(c.r, c.g, c.b, c.a), c.packed) << c.r;
    // Records outside 0 to 10 are refused.
    EXPECT_EQ(CFogMgr::Get(11), nullptr);
    EXPECT_EQ(CFogMgr::Set(-1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(CFogMgr::Enable(11), 0);
    EXPECT_FALSE(CFogMgr::IsEnabled(11));
    EXPECT_EQ(CFogMgr::ApplyToLayer(4, 11), 0);
    EXPECT_THAT(Printed(), HasSubstr("records are 0 to 10"));
    // Without render layers there is no env to fog.
    EXPECT_EQ(CFogMgr::ApplyToLayer(4, 3), 0);
    CFogMgr::Reset();
    EXPECT_FALSE(CFogMgr::IsEnabled(3));
    CFogMgr::Destroy();
    EXPECT_EQ(CFogMgr::Get(0), nullptr);
}

TEST_F(RenderEnvTest, ShaderConstantsAndSlotRegistry) {
    CShaderEnv::Create();
    const float* c0 = xggldGetUserUniform(0);
    ASSERT_NE(c0, nullptr);
    EXPECT_FLOAT_EQ(c0[0], 0.65f);
    EXPECT_FLOAT_EQ(c0[1], 0.65f);
    EXPECT_FLOAT_EQ(c0[2], 0.0f);
    EXPECT_FLOAT_EQ(c0[3], 0.0f);
    EXPECT_FLOAT_EQ(xggldGetUserUniform(2)[3], 4.0f);
    EXPECT_EQ(CShaderEnv::SetVector(0, 1, 2, 3, 4, 0), 1);
    EXPECT_EQ(CShaderEnv::SetVector(1, 5, 6, 7, 8, 0), 1);
    CShaderEnv::Update();
    EXPECT_FLOAT_EQ(xggldGetUserUniform(0)[0], 0.65f);  // unchanged until vector 2 is set
    EXPECT_FLOAT_EQ(xggldGetUserUniform(1)[2], 3.0f);
    EXPECT_FLOAT_EQ(xggldGetUserUniform(2)[3], 8.0f);
    EXPECT_EQ(CShaderEnv::SetVector(2, 0.1f, 0.2f, 0.3f, 0.4f, 0), 1);
    CShaderEnv::Update();
    EXPECT_FLOAT_EQ(xggldGetUserUniform(0)[1], 0.2f);
    EXPECT_EQ(CShaderEnv::SetVector(3, 0, 0, 0, 0, 0), 0);
    EXPECT_THAT(Printed(), HasSubstr("vectors are 0 to 2"));
    CShaderEnv::Destroy();

    CSlotRegistry* slot = CSlotRegistry::Create(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetIndex(), 0);
    EXPECT_EQ(CSlotRegistry::Create(0), slot);
    EXPECT_EQ(CSlotRegistry::Create(2), nullptr);
    EXPECT_EQ(CSlotRegistry::Delete(-1), 0);
    EXPECT_THAT(Printed(), HasSubstr("slots are 0 and 1"));
    EXPECT_EQ(CSlotRegistry::Delete(0), 1);
    EXPECT_EQ(CSlotRegistry::Get(0), nullptr);
    EXPECT_EQ(CSlotRegistry::Delete(0), 0);
}

TEST_F(RenderEnvTest, LightSetsStoreAndPush) {
    ASSERT_EQ(CLightMgr::Create(), 1);
    SLightSet* set = CLightMgr::GetSet(2);
    ASSERT_NE(set, nullptr);
    EXPECT_FLOAT_EQ(set->extraParam, -2.0f);
    EXPECT_FLOAT_EQ(set->blocks[1].vector[1], 1.0f);
    EXPECT_FLOAT_EQ(set->blocks[3].outer, 1000.0f);
    EXPECT_EQ(CLightMgr::GetSet(11), nullptr);
    // Without handles the setters store nothing.
    EXPECT_EQ(CLightMgr::SetDirectional(2, 1, 0.5f, 0.5f, 0.5f, 1, 0, 0), 0);
    EXPECT_FLOAT_EQ(set->blocks[1].vector[0], 0.0f);
    ASSERT_EQ(CLightMgr::CreateSet(2, 1, 1), 1);
    EXPECT_NE(set->handles[0], nullptr);
    EXPECT_NE(set->handles[1], nullptr);
    EXPECT_EQ(set->handles[2], nullptr);
    EXPECT_NE(set->handles[3], nullptr);
    EXPECT_EQ(set->handles[4], nullptr);
    EXPECT_EQ(CLightMgr::SetDirectional(2, 1, 0.5f, 0.25f, 1.0f, 0, -1, 0), 1);
    // A negative colour keeps the old one and still sets the direction.
    EXPECT_EQ(CLightMgr::SetDirectional(2, 1, -1.0f, 0.5f, 0.5f, 1, 0, 0), 1);
    EXPECT_FLOAT_EQ(set->blocks[1].color[0], 0.5f);
    EXPECT_FLOAT_EQ(set->blocks[1].color[1], 0.25f);
    EXPECT_FLOAT_EQ(set->blocks[1].vector[0], 1.0f);
    EXPECT_EQ(CLightMgr::SetDirectional(2, 1, NAN, 0.5f, 0.5f, 0, 0, 1), 1);
    EXPECT_FLOAT_EQ(set->blocks[1].color[1], 0.25f);
    EXPECT_EQ(xgLightGetKind(set->handles[1]), XG_LIGHT_KIND_DIRECTIONAL);
    EXPECT_EQ(CLightMgr::SetPoint(2, 3, 1, 1, 1, 5, 6, 7, 2, 30), 1);
    EXPECT_EQ(xgLightGetKind(set->handles[3]), XG_LIGHT_KIND_POINT);
    EXPECT_EQ(CLightMgr::SetAmbient(2, 0.1f, 0.2f, 0.3f), 1);
    // Save, change, restore; copy moves live values only.
    EXPECT_EQ(CLightMgr::SaveLight(2, 0), 1);
    CLightMgr::SetAmbient(2, 0.9f, 0.9f, 0.9f);
    EXPECT_EQ(CLightMgr::RestoreLight(2, 0), 1);
    EXPECT_FLOAT_EQ(set->blocks[0].color[2], 0.3f);
    EXPECT_EQ(CLightMgr::CopySet(5, 2), 1);
    EXPECT_FLOAT_EQ(CLightMgr::GetSet(5)->blocks[3].vector[2], 7.0f);
    EXPECT_EQ(CLightMgr::GetSet(5)->handles[0], nullptr);
    // Update pushes the stored values into the handles.
    xgLightSetAmbient(set->handles[0], std::array<float, 4>{0, 0, 0, 1}.data());
    CLightMgr::Update();
    float c[4];
    xgLightGetColor(set->handles[0], c);
    EXPECT_FLOAT_EQ(c[1], 0.2f);
    // Bad set and block numbers are refused.
    EXPECT_EQ(CLightMgr::Enable(11, 0), 0);
    EXPECT_EQ(CLightMgr::Enable(2, 5), 0);
    EXPECT_EQ(CLightMgr::SetAmbient(-1, 0, 0, 0), 0);
    EXPECT_THAT(Printed(), HasSubstr("sets are 0 to 10"));
    EXPECT_THAT(Printed(), HasSubstr("blocks are 0 to 4"));
    EXPECT_EQ(CLightMgr::Destroy(), 1);
    EXPECT_EQ(CLightMgr::Destroy(), 0);
}

TEST_F(RenderEnvTest, ZonePresetTables) {
    const int32_t mode2[8] = {0, 0, 0, 2, 3, 4, 1, 0};
    const int32_t mode3[8] = {0, 1, 2, 0, 1, 1, 1, 1};
    for (int32_t zone = 0; zone < 8; ++zone) {
        EXPECT_EQ(CLightMgr::ZonePreset(2, zone), mode2[zone]) << zone;
        EXPECT_EQ(CLightMgr::ZonePreset(3, zone), mode3[zone]) << zone;
    }
    EXPECT_EQ(CLightMgr::ZonePreset(1, 3), -1);
    EXPECT_FLOAT_EQ(CLightMgr::GetPreset(2, 3)->light0[1], 1.5f);
    EXPECT_FLOAT_EQ(CLightMgr::GetPreset(3, 2)->ambient[0], 0.25f);
    EXPECT_EQ(CLightMgr::GetPreset(3, 3), nullptr);
    EXPECT_EQ(CLightMgr::GetPreset(2, 5), nullptr);
}

TEST_F(RenderEnvTest, CastersCountsAndTables) {
    EXPECT_EQ(ShadowMgr::GetCasterCount(), 0);
    EXPECT_EQ(ShadowMgr::Enable(0), 0);  // no manager
    ASSERT_EQ(ShadowMgr::Create(), 1);
    const SFitBox* box = ShadowMgr::GetFitBox();
    EXPECT_FLOAT_EQ(box->minX, -450.0f);
    EXPECT_FLOAT_EQ(box->maxZ, 900.0f);
    EXPECT_FLOAT_EQ(box->minY, -50.0f);
    EXPECT_EQ(ShadowMgr::Enable(2), 0);
    EXPECT_EQ(ShadowMgr::Enable(1), 1);
    EXPECT_EQ(ShadowMgr::GetCasterCount(), 1);
    EXPECT_EQ(ShadowMgr::GetReceiveMask(), 0x20000);
    EXPECT_EQ(ShadowMgr::GetParam(4, 0), 0);
    ShadowMgr::Enable(0);
    EXPECT_EQ(ShadowMgr::GetCasterCount(), 2);
    EXPECT_EQ(ShadowMgr::GetReceiveMask(), 0x40000);
    EXPECT_EQ(ShadowMgr::GetParam(4, 0), 1);
    EXPECT_EQ(ShadowMgr::GetParam(4, 1), 0);
    EXPECT_EQ(ShadowMgr::GetParam(6, 0), 0);
    // Without the link data block: table B.
    EXPECT_EQ(ShadowMgr::UsesTableA(), 0);
    EXPECT_EQ(ShadowMgr::IsReceiver(2, 0), 0);
    EXPECT_EQ(ShadowMgr::IsReceiver(0, 0), 1);
    // With it and stage kind 0 or 8: table A.
    ASSERT_EQ(CNetLinkData::Create(), 1);
    EXPECT_EQ(ShadowMgr::UsesTableA(), 1);
    EXPECT_EQ(ShadowMgr::IsReceiver(2, 0), 1);
    EXPECT_EQ(ShadowMgr::IsReceiver(2, 1), 1);
    CNetLinkData::Get()->Shared(0)[8] = 7;
    EXPECT_EQ(ShadowMgr::UsesTableA(), 0);
    CNetLinkData::Get()->Shared(0)[8] = 8;
    EXPECT_EQ(ShadowMgr::UsesTableA(), 1);
    CNetLinkData::Destroy();
    ShadowMgr::Disable(0);
    EXPECT_EQ(ShadowMgr::GetParam(4, 0), 0);
    EXPECT_EQ(ShadowMgr::IsReceiver(0, 0), 0);
    EXPECT_EQ(ShadowMgr::Destroy(), 1);
    EXPECT_EQ(ShadowMgr::IsEnabled(1), 0);
}

// --- Fitting -------------------------------------------------------------------

XgCamera* Camera(float ex, float ey, float ez, float tx, float ty, float tz) {
    auto* camera = new XgCamera;
    xgCameraSetPositionXYZ(camera, ex, ey, ez);
    xgCameraSetTargetXYZ(camera, tx, ty, tz);
    xgCameraSetUpXYZ(camera, 0, 1, 0);
    xgCameraSetFov(camera, 0x2000);
    xgCameraSetAspect(camera, 1.0f);
    xgCameraSetNear(camera, 1.0f);
    xgCameraSetFar(camera, 20.0f);
    return camera;
}

// Every focus point through the light projection and view lands in the
// clip box, and the box's extremes are reached.
void ExpectCovered(const float* projection, XgCamera* light, XgCamera* main, const float* direction,
                   const SFitBox& box) {
    float p[16], v[16], mv[16], m[16], n[16];
    FitPerspective(p, xgCameraGetFov(main), xgCameraGetAspect(main), xgCameraGetNear(main), xgCameraGetFar(main));
    xgCameraGetViewMatrix(main, v);
    FitMatMultiply(m, p, v);
    FitMatInverse(n, m);
    std::vector<SFitPoint> points;
    CalcFocusedLightVolume(&points, n, direction, &box);
    ASSERT_FALSE(points.empty());
    xgCameraGetViewMatrix(light, v);
    FitMatMultiply(mv, projection, v);
    float lo[2] = {10, 10}, hi[2] = {-10, -10};
    for (const SFitPoint& point : points) {
        const SFitPoint q = FitTransform(mv, point);
        for (int i = 0; i < 2; ++i) {
            const float value = i == 0 ? q.x : q.y;
            lo[i] = std::fmin(lo[i], value);
            hi[i] = std::fmax(hi[i], value);
        }
        EXPECT_GE(q.z, -1.001f);
        EXPECT_LE(q.z, 0.001f);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(lo[i], -1.0f, 1e-3f);
        EXPECT_NEAR(hi[i], 1.0f, 1e-3f);
    }
}

TEST_F(RenderEnvTest, FitAlongTheViewIsOrthographic) {
    const SFitBox box{-100, -100, -100, 100, 100, 100};
    XgCamera* main = Camera(0, 0, 10, 0, 0, 0);
    XgCamera* light = Camera(0, 50, 0, 0, 0, 0);
    // Nearly along the view: |cos| >= 0.999.
    float direction[3] = {0.0f, -0.02f, -1.0f};
    const float l = std::sqrt(direction[1] * direction[1] + 1.0f);
    direction[1] /= l;
    direction[2] /= l;
    float projection[16];
    ASSERT_EQ(ShadowFit(projection, light, nullptr, main, direction, &box, 1), 1);
    EXPECT_EQ(xgCameraGetFov(light), 0);
    EXPECT_FLOAT_EQ(xgCameraGetAspect(light), 1.0f);
    // Orthographic: no perspective row.
    EXPECT_FLOAT_EQ(projection[3], 0.0f);
    EXPECT_FLOAT_EQ(projection[11], 0.0f);
    EXPECT_FLOAT_EQ(projection[15], 1.0f);
    // The light camera sits at the main eye and looks along the light.
    xgVec3 eye{}, target{};
    xgCameraGetPosition(light, &eye);
    xgCameraGetTarget(light, &target);
    EXPECT_FLOAT_EQ(eye.z, 10.0f);
    EXPECT_NEAR(target.z - eye.z, direction[2], 1e-6f);
    // The focus reaches back to the box's far side toward the light (z =
    // 100 from the eye at 10 along -z: 90 behind), and forward to the far
    // plane (20 ahead).
    EXPECT_NEAR(xgCameraGetNear(light), -90.0f, 1.0f);
    EXPECT_NEAR(xgCameraGetFar(light), 20.0f, 0.5f);
    ExpectCovered(projection, light, main, direction, box);
    main->Release();
    light->Release();
}

TEST_F(RenderEnvTest, FitAcrossTheViewIsWarped) {
    const SFitBox box{-100, -100, -100, 100, 100, 100};
    XgCamera* main = Camera(0, 0, 10, 0, 0, 0);
    XgCamera* light = Camera(0, 50, 0, 0, 0, 0);
    const float direction[3] = {0.0f, -1.0f, 0.0f};  // overhead, across the view
    float projection[16];
    const int32_t fov = xgCameraGetFov(light);
    ASSERT_EQ(ShadowFit(projection, light, nullptr, main, direction, &box, 1), 1);
    EXPECT_EQ(xgCameraGetFov(light), fov);  // the warped path keeps it
    // cos = 0: s = 1; the warp's near n = (sqrt((d + 1)) + 1) for the depth
    // range d of the focus in light space, and the camera backs off along
    // -up by n - 1.
    xgVec3 eye{};
    xgCameraGetPosition(light, &eye);
    EXPECT_GT(eye.z, 10.0f);  // up is the view direction -z: moved toward +z
    // The warp's perspective row: w = light-space y.
    EXPECT_FLOAT_EQ(projection[7], 1.0f);
    EXPECT_FLOAT_EQ(projection[15], 0.0f);
    ExpectCovered(projection, light, main, direction, box);
    main->Release();
    light->Release();
}

TEST_F(RenderEnvTest, FitOutsideTheBoxGivesNothing) {
    const SFitBox box{-10, -10, -10, 10, 10, 10};
    XgCamera* main = Camera(0, 0, 500, 0, 0, 1000);  // looking away, far from the box
    XgCamera* light = Camera(0, 50, 0, 0, 0, 0);
    const float direction[3] = {0.0f, -1.0f, 0.0f};
    float projection[16];
    for (float& f : projection) f = 7.0f;
    EXPECT_EQ(ShadowFit(projection, light, nullptr, main, direction, &box, 1), 0);
    EXPECT_FLOAT_EQ(projection[0], 7.0f);
    main->Release();
    light->Release();
}

TEST_F(RenderEnvTest, FitFarBelowOneBecomesOne) {
    // The focus lies entirely behind the light camera's eye along the light:
    // far = -min z would be below 1.
    const SFitBox box{-100, -100, -100, 100, 100, 100};
    XgCamera* main = Camera(0, 0, 10, 0, 0, 0);
    XgCamera* light = Camera(0, 50, 0, 0, 0, 0);
    float direction[3] = {0.0f, 0.02f, 1.0f};  // toward the eye: everything behind
    const float l = std::sqrt(direction[1] * direction[1] + 1.0f);
    direction[1] /= l;
    direction[2] /= l;
    float projection[16];
    ASSERT_EQ(ShadowFit(projection, light, nullptr, main, direction, &box, 1), 1);
    EXPECT_FLOAT_EQ(xgCameraGetFar(light), 1.0f);
    main->Release();
    light->Release();
}

TEST_F(RenderEnvTest, ClippingPieces) {
    const SFitPlane plane{1, 0, 0, 0, 0.5f};  // outside where x > 0.5
    SFitPoint hit{};
    EXPECT_EQ(IntersectSegmentPlane(&hit, {0, 0, 0, 1}, {1, 2, 0, 1}, plane), 1);
    EXPECT_FLOAT_EQ(hit.y, 1.0f);
    EXPECT_EQ(IntersectSegmentPlane(&hit, {0, 0, 0, 1}, {0, 1, 0, 1}, plane), 0);     // parallel
    EXPECT_EQ(IntersectSegmentPlane(&hit, {0, 0, 0, 1}, {0.4f, 0, 0, 1}, plane), 0);  // t beyond 1
    // The unit square cut at x = 0.5 keeps half with the two cut points.
    SFitPolygon square{{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    SFitPolygon segment;
    const SFitPolygon half = ClipPolygonByPlane(square, plane, &segment);
    ASSERT_EQ(half.size(), 4u);
    ASSERT_EQ(segment.size(), 2u);
    for (const SFitPoint& p : half) EXPECT_LE(p.x, 0.5f);
    // A cube cut by the plane is closed by a cap of four points.
    SFitBody cube;
    const SFitBox unit{0, 0, 0, 1, 1, 1};
    const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    for (const auto& f : faces) {
        SFitPolygon polygon;
        for (int i : f) polygon.push_back({c[i][0], c[i][1], c[i][2], 1});
        cube.push_back(polygon);
    }
    ClipBodyByPlane(&cube, plane);
    ASSERT_EQ(cube.size(), 6u);  // five faces kept (one whole face gone), one cap
    EXPECT_EQ(cube.back().size(), 4u);
    for (const SFitPoint& p : cube.back()) EXPECT_FLOAT_EQ(p.x, 0.5f);
    // Rays: one that meets the box from inside leaves at its exit; one that
    // points away from a box behind it misses.
    float entry = 0, exit = 0;
    const float up[3] = {0, 1, 0};
    EXPECT_EQ(IntersectRayBox(&entry, &exit, {0.5f, 0.5f, 0.5f, 1}, up, &unit), 1);
    EXPECT_LT(entry, 0.0f);
    EXPECT_FLOAT_EQ(exit, 0.5f);
    EXPECT_EQ(IntersectRayBox(&entry, &exit, {0.5f, 2.0f, 0.5f, 1}, up, &unit), 0);
    EXPECT_EQ(IntersectRayBox(&entry, &exit, {5.0f, 0.5f, 0.5f, 1}, up, &unit), 0);
}

}  // namespace
