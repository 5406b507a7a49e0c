// Camera blocks by type code and camera handles: view matrices, conversion
// to the target form, motion evaluation, moves, turns and orbits,
// projection, reflection and the motion handle.
#include "graphics/xg_camera.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_math.h"
#include "tools/nl_camera_light_writer.h"

namespace {

// Fills a parameter record for the layout that the type code selects. The front part is common to
// them, with the eye as three floats; the target starts at word 8 and the tail at word 11, where
// an up vector or a roll goes. A rotation camera has no target: its word 8 holds the rotation
// order, so the target is left out and may be null. The field of view of 8192 is an eighth of a
// turn, 45 degrees.
XggldCameraParams Params(uint32_t code, const float* eye, const float* target, const std::vector<float>& tail) {
    XggldCameraParams p{};
    p.fov = 8192;
    p.aspect = 1.0f;
    p.nearZ = 1.0f;
    p.farZ = 100.0f;
    std::memcpy(p.eye, eye, 12);
    if (code != XGGLD_CAMERA_ROTATION) xggldCameraSetTarget(&p, target);
    for (size_t i = 0; i < tail.size(); ++i) xggldCameraSetParamFloat(&p, 11 + int(i), tail[i]);
    return p;
}

// A tolerance of 0 turns this into a test for equal values, which callers use where a matrix must
// not have been recomputed differently.
void ExpectMatrixNear(const float* a, const float* b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

TEST(XggldCameraTest, EyeAtTheTargetGivesZeroRotationRows) {
    const float eye[3] = {1.0f, 2.0f, 3.0f};
    // With the eye on the target there is no viewing direction to normalise. The expected result
    // is zeros in the three upper rows, translation included, and 1 in the corner, not NaN.
    XggldCameraParams p = Params(XGGLD_CAMERA_UP, eye, eye, {0.0f, 1.0f, 0.0f});
    const XggldCameraBlock block{XGGLD_CAMERA_UP, &p};
    float m[16];
    xggldCameraViewMatrix(m, &block);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) EXPECT_EQ(m[i], 0.0f) << i;
    EXPECT_EQ(m[15], 1.0f);
}

TEST(XggldCameraTest, RollZeroEqualsUpAlongY) {
    const float eye[3] = {3.0f, 4.0f, 5.0f};
    const float target[3] = {-1.0f, 0.5f, 2.0f};
    XggldCameraParams roll = Params(XGGLD_CAMERA_ROLL, eye, target, {});
    // The roll is stored as an integer in word 11, the same word that holds the first float of the
    // up vector in the other form, so it needs the integer setter.
    xggldCameraSetParamInt(&roll, 11, 0);
    XggldCameraParams up = Params(XGGLD_CAMERA_UP, eye, target, {0.0f, 1.0f, 0.0f});
    const XggldCameraBlock a{XGGLD_CAMERA_ROLL, &roll};
    const XggldCameraBlock b{XGGLD_CAMERA_UP, &up};
    float ma[16], mb[16];
    xggldCameraViewMatrix(ma, &a);
    xggldCameraViewMatrix(mb, &b);
    ExpectMatrixNear(ma, mb);

    // The view matrix maps the eye to the origin and the target onto -z.
    float v[3];
    xggldMatTransformPoint(v, mb, eye);
    EXPECT_NEAR(v[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v[2], 0.0f, 1e-5f);
    xggldMatTransformPoint(v, mb, target);
    EXPECT_NEAR(v[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v[1], 0.0f, 1e-5f);
    EXPECT_LT(v[2], 0.0f);
}

TEST(XggldCameraTest, RotationCameraAtZeroAnglesTranslatesByMinusEye) {
    const float eye[3] = {1.0f, -2.0f, 7.0f};
    // With all angles zero the rotation is the identity in whichever order the axes are applied,
    // so three different orders must give the same plain translation.
    for (int32_t order : {0, 1, 4}) {
        XggldCameraParams p = Params(XGGLD_CAMERA_ROTATION, eye, nullptr, {});
        xggldCameraSetParamInt(&p, 8, order);
        const XggldCameraBlock block{XGGLD_CAMERA_ROTATION, &p};
        float m[16], expected[16];
        xggldCameraViewMatrix(m, &block);
        xggldMatTranslation(expected, -1.0f, 2.0f, -7.0f);
        ExpectMatrixNear(m, expected);

        // Converted: the target one unit in front of the eye.
        XggldCameraParams form{};
        // A rotation camera stores no target, so the conversion has to make one: eye (1, -2, 7)
        // and a view along -z give (1, -2, 6), with up along +y.
        xggldCameraParamsFromBlock(&form, &block);
        float t[3], u[3];
        xggldCameraGetTarget(&form, t);
        xggldCameraGetUp(&form, u);
        EXPECT_NEAR(t[0], 1.0f, 1e-5f);
        EXPECT_NEAR(t[1], -2.0f, 1e-5f);
        EXPECT_NEAR(t[2], 6.0f, 1e-5f);
        EXPECT_NEAR(u[1], 1.0f, 1e-5f);
    }
}

TEST(XggldCameraTest, UnknownCodeLeavesTheMatrixAndSizes) {
    const float eye[3] = {0.0f, 0.0f, 0.0f};
    XggldCameraParams p = Params(XGGLD_CAMERA_UP, eye, eye, {});
    const XggldCameraBlock block{77, &p};
    float m[16];
    // The matrix is filled with 7 first, so an element written for the unknown code 77 would show.
    for (float& value : m) value = 7.0f;
    xggldCameraViewMatrix(m, &block);
    for (float value : m) EXPECT_EQ(value, 7.0f);
    // 48 bytes are 12 words, room for a layout that ends with a single value in word 11. 56 bytes
    // are 14 words, room for a vector in words 11 to 13.
    EXPECT_EQ(xggldCameraBlockSize(255), 48u);
    EXPECT_EQ(xggldCameraBlockSize(3135), 48u);
    EXPECT_EQ(xggldCameraParamSize(383), 56u);
    EXPECT_EQ(xggldCameraParamSize(639), 56u);
}

TEST(XggldCameraTest, UpTargetPointGivesTheNormalisedUp) {
    const float eye[3] = {0.0f, 0.0f, 5.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    // The tail is here a point and not a direction: (2, 0, 5) minus the eye (0, 0, 5) is (2, 0,
    // 0), which normalises to (1, 0, 0).
    XggldCameraParams p = Params(XGGLD_CAMERA_UP_TARGET, eye, target, {2.0f, 0.0f, 5.0f});
    const XggldCameraBlock block{XGGLD_CAMERA_UP_TARGET, &p};
    XggldCameraParams form{};
    xggldCameraParamsFromBlock(&form, &block);
    float u[3];
    xggldCameraGetUp(&form, u);
    EXPECT_FLOAT_EQ(u[0], 1.0f);
    EXPECT_FLOAT_EQ(u[1], 0.0f);
}

TEST(XggldCameraTest, DollyAtTheTargetStaysPut) {
    const float eye[3] = {1.0f, 1.0f, 1.0f};
    XggldCameraParams p = Params(XGGLD_CAMERA_UP, eye, eye, {0.0f, 1.0f, 0.0f});
    // There is no direction to move along, and dividing by the zero distance would spread NaN into
    // the eye or the target. A NaN would fail the equality below for the eye and the finite check
    // of word 8 for the target.
    xggldCameraDollyEye(&p, 5.0f);
    xggldCameraDollyEyeXZ(&p, 5.0f);
    xggldCameraDollyTarget(&p, 5.0f);
    EXPECT_EQ(p.eye[0], 1.0f);
    EXPECT_TRUE(std::isfinite(xggldCameraParamFloat(&p, 8)));

    const float far[3] = {1.0f, 1.0f, 11.0f};
    xggldCameraSetTarget(&p, far);
    // The target is now 10 units away along z, so a dolly of 4 takes the eye from z = 1 to z = 5.
    xggldCameraDollyEye(&p, 4.0f);
    EXPECT_FLOAT_EQ(p.eye[2], 5.0f);
}

// --- Camera handles ---------------------------------------------------------

class XgCameraTest : public testing::Test {
protected:
    // Starts a small graphics system, since camera handles take their memory from its object heap.
    // Sizes the tests do not need are set to 0.
    void SetUp() override {
        XgConfig config;
        xgSetDefaultConfig(&config, 640, 480);
        config.graphicsHeapSize = 0;
        config.objectHeapSize = 256 * 1024;
        config.textureHeapSize = 1024;  // the texture system needs a heap on area C
        config.frameAreaSize = 1024;
        config.areaESize = 0;
        config.debugTextCapacity = 0;
        // The system's areas are carved out of this block, so it has to stay allocated until the
        // system has been stopped. The slack comes on top of the computed size.
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        ASSERT_NE(m_Block, nullptr);
        ASSERT_EQ(xgInitSystem(nullptr, 0, nullptr, &config, m_Block), 1);
        // The scale is shared state outside the camera, and another value would shift the
        // projected positions that the tests expect.
        xggldFovScaleSet(1.0f);
    }
    // The order matters: releasing a handle defers its deletion, the frame end carries it out
    // while the object manager still exists, then the system stops, and the block it lived in is
    // freed last.
    void TearDown() override {
        for (XgHandle* handle : m_Handles) handle->Release();
        xgEndFrame();
        xgTermSystem();
        KoHeapFree(m_Block, 0);
    }
    // Hands the handle's release over to TearDown and returns the same pointer, so it can wrap a
    // new expression. A handle passed here must not be released by the test as well.
    template <class T>
    T* Keep(T* handle) {
        m_Handles.push_back(handle);
        return handle;
    }

    void* m_Block = nullptr;
    std::vector<XgHandle*> m_Handles;
};

// The centre comes first, (320, 240), then the corner and size of a 640 x 480 area. A point on the
// view axis therefore projects to (320, 240).
const XgScreenRect kScreen{320.0f, 240.0f, 0.0f, 0.0f, 640.0f, 480.0f};

TEST_F(XgCameraTest, NewCameraDefaults) {
    XgCamera* camera = Keep(new XgCamera);
    EXPECT_TRUE(camera->HasTag("BASE"));
    EXPECT_EQ(camera->GetStateWord(), 0);
    xgVec3 v{};
    xgCameraGetPosition(camera, &v);
    EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    EXPECT_EQ(v.w, 1.0f);
    xgCameraGetTarget(camera, &v);
    EXPECT_EQ(v.z, 1.0f);
    xgCameraGetUp(camera, &v);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_EQ(xgCameraGetFov(camera), 8191);
    const float aspect = xgCameraGetAspect(camera);
    uint32_t bits;
    std::memcpy(&bits, &aspect, 4);
    // The pattern is the float nearest to 4/3. Comparing bits pins the exact default, which a
    // tolerance would not.
    EXPECT_EQ(bits, 0x3FAAAAABu);
    EXPECT_EQ(xgCameraGetNear(camera), 1.0f);
    EXPECT_EQ(xgCameraGetFar(camera), 10000.0f);
    EXPECT_EQ(xgCameraGetTypeCode(camera), 383u);

    // Looking along +z from the origin: the view turns +z into -z.
    float m[16];
    xgCameraGetViewMatrix(camera, m);
    EXPECT_NEAR(m[10], -1.0f, 1e-6f);
    // x is negated together with z: facing +z instead of -z is half a turn about y, not a
    // mirroring.
    EXPECT_NEAR(m[0], -1.0f, 1e-6f);
}

TEST_F(XgCameraTest, FovKeepsTheMatrixAndTheEyeRebuildsIt) {
    XgCamera* camera = Keep(new XgCamera);
    const float* view = xgCameraGetViewMatrixPtr(camera);
    const float before = view[14];
    xgCameraSetFov(camera, 4000);
    // The field of view belongs to the projection, so the view matrix fetched above stays valid
    // and no rebuild is asked for.
    EXPECT_EQ(camera->m_Record->rebuild, 0);
    xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, -5.0f);
    EXPECT_EQ(camera->m_Record->rebuild, 1);
    // Moving the eye only marked the matrix as stale; fetching it rebuilds it. The z translation
    // goes from 0 for the eye at the origin to -5 for the eye at z = -5.
    EXPECT_NE(xgCameraGetViewMatrixPtr(camera)[14], before);
}

TEST_F(XgCameraTest, ProjectionAtTheNearPlane) {
    XgCamera* camera = Keep(new XgCamera);
    xgCameraSetNear(camera, 2.0f);
    const xgVec3 atNear{0.0f, 0.0f, 2.0f, 1.0f};
    float x = -1.0f, y = -1.0f;
    // A point exactly on the near plane, at depth 2 here, still counts as in front. The one at
    // depth 1 is refused, and x and y keep the -1 they were given.
    EXPECT_EQ(xgCameraProject(camera, &atNear, &kScreen, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 320.0f);
    EXPECT_FLOAT_EQ(y, 240.0f);
    const xgVec3 closer{0.0f, 0.0f, 1.0f, 1.0f};
    x = y = -1.0f;
    EXPECT_EQ(xgCameraProject(camera, &closer, &kScreen, &x, &y), 0);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);

    // Up in the world is up on the screen (smaller y); +x is to the left
    // when looking along +z with up +y.
    const xgVec3 upper{0.0f, 1.0f, 10.0f, 1.0f};
    ASSERT_EQ(xgCameraProject(camera, &upper, &kScreen, &x, &y), 1);
    EXPECT_LT(y, 240.0f);
    const xgVec3 left{1.0f, 0.0f, 10.0f, 1.0f};
    ASSERT_EQ(xgCameraProject(camera, &left, &kScreen, &x, &y), 1);
    EXPECT_LT(x, 320.0f);

    xgCameraSetFov(camera, 0);
    // An angle of 0 has a zero tangent and so no scale for the projection; the call reports
    // failure for a point that projected a moment ago.
    EXPECT_EQ(xgCameraProject(camera, &upper, &kScreen, &x, &y), 0);
}

TEST_F(XgCameraTest, SphereVisibility) {
    XgCamera* camera = Keep(new XgCamera);
    const xgVec3 ahead{0.0f, 0.0f, 20.0f, 1.0f};
    const xgVec3 behind{0.0f, 0.0f, -20.0f, 1.0f};
    // At depth 20 the view reaches about 20 * tan(22.5 degrees) * 4/3, or 11 units, to either
    // side, so a sphere of radius 1 at x = 500 is far outside.
    const xgVec3 aside{500.0f, 0.0f, 20.0f, 1.0f};
    EXPECT_EQ(xgCameraSphereOnRect(camera, &ahead, 1.0f, &kScreen), 1);
    EXPECT_EQ(xgCameraSphereOnRect(camera, &behind, 1.0f, &kScreen), 0);
    EXPECT_EQ(xgCameraSphereOnRect(camera, &aside, 1.0f, &kScreen), 0);
}

TEST_F(XgCameraTest, TurnKeepsTheEyeAndOrbitTheTarget) {
    XgCamera* camera = Keep(new XgCamera);
    xgCameraSetPositionXYZ(camera, 1.0f, 2.0f, 3.0f);
    xgCameraSetTargetXYZ(camera, 1.0f, 2.0f, 13.0f);
    xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
    // The target starts 10 units ahead of the eye along z. After a quarter turn it lies at the
    // eye's depth, 10 units to one side; the checks take the absolute value and so accept either
    // side. The eye is compared exactly because a turn must not recompute it.
    xgCameraTurnYaw(camera, 0x4000);
    xgVec3 eye{}, target{};
    xgCameraGetPosition(camera, &eye);
    xgCameraGetTarget(camera, &target);
    EXPECT_EQ(eye.x, 1.0f);
    EXPECT_EQ(eye.z, 3.0f);
    EXPECT_NEAR(target.z, 3.0f, 1e-3f);  // a quarter turn: now sideways
    EXPECT_NEAR(std::fabs(target.x - 1.0f), 10.0f, 1e-3f);

    // An orbit swaps the roles: the target must stay bit for bit while the eye travels round it at
    // the same distance.
    xgCameraOrbitYaw(camera, 0x4000);
    xgVec3 target2{}, eye2{};
    xgCameraGetTarget(camera, &target2);
    xgCameraGetPosition(camera, &eye2);
    EXPECT_EQ(target2.x, target.x);
    EXPECT_EQ(target2.z, target.z);
    // The subtraction changes eye2 in place, turning it into the offset from the target. target2
    // is left alone and serves as the reference for the pitch orbit below.
    EXPECT_NEAR(xgVec3Length(&(eye2 -= target2)), 10.0f, 1e-3f);

    xgCameraOrbitPitch(camera, 0x1000);
    xgCameraGetTarget(camera, &target);
    EXPECT_EQ(target.x, target2.x);
}

TEST_F(XgCameraTest, WorldAndLocalMoves) {
    XgCamera* camera = Keep(new XgCamera);
    // A move along a world axis carries eye and target together, so the viewing direction is kept.
    xgCameraMoveX(camera, 5.0f);
    xgVec3 eye{}, target{};
    xgCameraGetPosition(camera, &eye);
    xgCameraGetTarget(camera, &target);
    EXPECT_EQ(eye.x, 5.0f);
    EXPECT_EQ(target.x, 5.0f);
    // up x forward along +z with up +y is +x.
    xgCameraMoveSide(camera, 2.0f);
    xgCameraGetPosition(camera, &eye);
    EXPECT_NEAR(eye.x, 7.0f, 1e-5f);
    // Setting the position off by an amount moves the eye alone, so this step does change the
    // viewing direction: the eye rises to y = 1 and the target stays at 0.
    xgCameraMovePositionXYZ(camera, 0.0f, 1.0f, 0.0f);
    xgCameraGetPosition(camera, &eye);
    xgCameraGetTarget(camera, &target);
    EXPECT_EQ(eye.y, 1.0f);
    EXPECT_EQ(target.y, 0.0f);

    const xgAngle3 angles{0, 0, 0, 0};
    xgCameraMoveTargetByAngles(camera, &angles, 2.0f);
    // Zero angles point along -z, and the offset adds to the current target: from the default z =
    // 1 two moves of 2 give -1 and then -3.
    xgCameraMoveTargetByAngles(camera, &angles, 2.0f);
    xgCameraGetTarget(camera, &target);
    EXPECT_FLOAT_EQ(target.z, -3.0f);
}

TEST_F(XgCameraTest, RollAndHorizontalFov) {
    XgCamera* camera = Keep(new XgCamera);
    EXPECT_EQ(xgCameraSetRoll(camera, 0x4000), 1);
    EXPECT_EQ(xgCameraGetRoll(camera), 0x4000);
    xgVec3 up{};
    xgCameraGetUp(camera, &up);
    // A quarter roll turns the up vector from y onto the x axis; the absolute value leaves the
    // side open.
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-4f);
    int32_t roll = 0;
    xgCameraAddRoll(camera, 0x100);
    // The added roll is summed with the stored one: 0x4000 + 0x100 = 0x4100.
    EXPECT_EQ(xgCameraGetRollTo(camera, &roll), 0x4100);

    xgCameraSetAspect(camera, 1.0f);
    xgCameraSetFovHorizontal(camera, 8192);
    // With an aspect of 1 the horizontal and vertical angles are equal. The few units of tolerance
    // cover the trip through the tangent and back to an integer angle.
    EXPECT_NEAR(xgCameraGetFov(camera), 8192, 4);
    xgCameraSetAspect(camera, 0.0f);
    xgCameraSetFovHorizontal(camera, 4000);  // no vertical angle for a zero aspect
    // The earlier angle is still in place, so the request for 4000 was dropped and not turned into
    // a zero or a half turn.
    EXPECT_NEAR(xgCameraGetFov(camera), 8192, 4);
}

TEST_F(XgCameraTest, ReflectionByAPlaneOfAnyNormalLength) {
    XgCamera* camera = Keep(new XgCamera);
    xgCameraSetPositionXYZ(camera, 0.0f, 5.0f, 0.0f);
    xgCameraSetTargetXYZ(camera, 0.0f, 5.0f, 10.0f);
    float plain[16];
    xgCameraGetViewMatrix(camera, plain);

    // The floor y = 0 given with a normal of length 2: a point at y = -5
    // seen through the reflected view lands where y = 5 does plainly.
    ASSERT_EQ(xgCameraReflectXYZW(camera, 0.0f, 2.0f, 0.0f, 0.0f), 1);
    float reflected[16];
    xgCameraGetViewMatrix(camera, reflected);
    const float below[3] = {1.0f, -3.0f, 8.0f};
    const float above[3] = {1.0f, 3.0f, 8.0f};
    float a[3], b[3];
    xggldMatTransformPoint(a, reflected, below);
    xggldMatTransformPoint(b, plain, above);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f);

    // A zero normal leaves the camera as it was.
    ASSERT_EQ(xgCameraReflectXYZW(camera, 0.0f, 0.0f, 0.0f, 3.0f), 1);
    float again[16];
    xgCameraGetViewMatrix(camera, again);
    ExpectMatrixNear(again, reflected, 0.0f);
}

TEST_F(XgCameraTest, CopyAndLookAtConstructor) {
    const xgVec3 eye{1.0f, 2.0f, 3.0f, 1.0f};
    const xgVec3 target{4.0f, 2.0f, 3.0f, 1.0f};
    XgCamera* a = Keep(new XgCamera(&eye, &target, 0));
    XgCamera* b = Keep(new XgCamera(a));
    float ma[16], mb[16];
    xgCameraGetViewMatrix(a, ma);
    xgCameraGetViewMatrix(b, mb);
    ExpectMatrixNear(ma, mb, 0.0f);
    EXPECT_EQ(xgCameraCopy(b, a), 1);
    // A copied record must point at its own parameters. If the pointer were copied as it stands, b
    // would read the parameters of a and be left dangling once a is deleted.
    EXPECT_EQ(b->m_Record->block, &b->m_Record->params);
}

// A camera file made by the writers.
std::vector<uint8_t> CameraFile(bool withCamera, uint32_t flags) {
    NlChunkWriter writer;
    if (withCamera) {
        // The words are a leading 0, field of view 0x2000, aspect 2, near 0.5, far 500, eye (0, 0,
        // 10), target at the origin and roll 0. The tests tell by these values whether a result
        // came from the file's camera or from a motion channel.
        NlAddCamera(&writer, XGGLD_CAMERA_ROLL,
                    NlWords().U(0).I(0x2000).F(2.0f).F(0.5f).F(500.0f).F(0).F(0).F(10).F(0).F(0).F(0).I(0).Bytes());
    }
    NlChannelSpec eyeX;
    eyeX.kind = 0x100;
    eyeX.mode = 0x20002;
    eyeX.activeLast = 10.0f;
    eyeX.keyLast = 10.0f;
    eyeX.keyCount = 2;
    // Two pairs of frame and value: 0 at frame 0 and 20 at frame 10, so frame 5 gives an eye x of
    // 10.
    eyeX.keys = NlWords().F(0).F(0).F(10).F(20).Bytes();
    NlChannelSpec aspect;
    aspect.kind = 0x80000000;
    aspect.mode = 0x20004;
    aspect.activeLast = 10.0f;
    aspect.keyLast = 10.0f;
    aspect.keyCount = 1;
    // A single key makes the channel constant: the aspect is 3 over the whole range, unlike the
    // file camera's 2.
    aspect.keys = NlWords().F(0).F(3.0f).Bytes();
    NlAddMotion(&writer, "NLMC", flags, 0.0f, 10.0f, {eyeX, aspect});
    return writer.Build();
}

TEST_F(XgCameraTest, MotionSetsTheCameraAndKeepsTheAspectOnRequest) {
    const std::vector<uint8_t> file = CameraFile(true, 0x20002);
    XgCameraMotion* motion = Keep(new XgCameraMotion(file.data(), file.size()));
    EXPECT_TRUE(motion->HasTag("HCMT"));
    EXPECT_EQ(xgCameraMotionGetEndFrame(motion), 10.0f);
    ASSERT_NE(xgCameraMotionGetData(motion), nullptr);
    // The frame is stored in the motion, and applying the motion evaluates it there, so it has to
    // be set first.
    xgCameraMotionSetFrame(motion, 5.0f);

    XgCamera* camera = Keep(new XgCamera);
    xgCameraSetAspect(camera, 1.25f);
    // The last argument 1 keeps the camera's own aspect of 1.25. With 0, further down, the
    // channel's 3 replaces it.
    EXPECT_EQ(xgCameraApplyMotionEx(camera, motion, 1), 1);
    EXPECT_EQ(xgCameraGetAspect(camera), 1.25f);
    EXPECT_EQ(xgCameraGetFov(camera), 0x2000);
    xgVec3 eye{};
    xgCameraGetPosition(camera, &eye);
    EXPECT_FLOAT_EQ(eye.x, 10.0f);
    // No channel drives z, so this comes from the camera in the file. A motion thus starts from
    // that camera and overrides what its channels name.
    EXPECT_FLOAT_EQ(eye.z, 10.0f);
    EXPECT_EQ(xgCameraApplyMotionEx(camera, motion, 0), 1);
    EXPECT_EQ(xgCameraGetAspect(camera), 3.0f);
    // A null motion is accepted and reported as success.
    EXPECT_EQ(xgCameraApplyMotionEx(camera, nullptr, 0), 1);

    // Composed: the plain view of the camera followed by the motion's.
    XgCamera* plain = Keep(new XgCamera);
    float before[16];
    xgCameraGetViewMatrix(plain, before);
    // Unlike the Ex form, which replaces the camera's parameters, this one combines the motion's
    // view with the view the camera already has, hence the copy taken before the call.
    EXPECT_EQ(xgCameraApplyMotion(plain, motion), 1);
    float composed[16];
    xgCameraGetViewMatrix(plain, composed);
    XggldCameraParams p{};
    // camera still holds the parameters that the same motion set at the same frame, so its record
    // supplies the motion's own view for the expected product.
    p = *camera->m_Record->block;
    const XggldCameraBlock block{383, &p};
    float m[16], expected[16];
    xggldCameraViewMatrix(m, &block);
    xggldMatMultiply(expected, m, before);
    ExpectMatrixNear(composed, expected, 1e-4f);
}

TEST_F(XgCameraTest, MotionOffLeavesTheSourceCamera) {
    const std::vector<uint8_t> file = CameraFile(true, 0x20000);  // without the on bit
    XgCameraMotion* motion = Keep(new XgCameraMotion(file.data(), file.size()));
    xgCameraMotionSetFrame(motion, 5.0f);
    XgCamera* camera = Keep(new XgCamera);
    xgCameraApplyMotionEx(camera, motion, 0);
    xgVec3 eye{};
    xgCameraGetPosition(camera, &eye);
    EXPECT_EQ(eye.x, 0.0f);
    // 2 is the file camera's aspect; the channel would have given 3. The file's camera is
    // therefore taken over even though its channels are not evaluated.
    EXPECT_EQ(xgCameraGetAspect(camera), 2.0f);
}

TEST_F(XgCameraTest, FileWithoutACameraKeepsTheDefaults) {
    std::vector<uint8_t> file = CameraFile(false, 0x20002);
    auto* copy = static_cast<uint8_t*>(KoHeapAlloc(file.size(), 0));
    std::memcpy(copy, file.data(), file.size());
    XgCamera* camera = Keep(new XgCamera);
    // A value other than the default is set first, so that finding 8191 afterwards proves the
    // reset.
    xgCameraSetFov(camera, 1234);
    EXPECT_EQ(xgCameraSetFromNl(camera, copy, file.size()), 0);
    EXPECT_EQ(xgCameraGetFov(camera), 8191);  // reset, then nothing to read
    KoHeapFree(copy, 0);

    file = CameraFile(true, 0x20002);
    copy = static_cast<uint8_t*>(KoHeapAlloc(file.size(), 0));
    std::memcpy(copy, file.data(), file.size());
    EXPECT_EQ(xgCameraSetFromNl(camera, copy, file.size()), 1);
    EXPECT_EQ(xgCameraGetFov(camera), 0x2000);
    EXPECT_EQ(xgCameraGetNear(camera), 0.5f);
    KoHeapFree(copy, 0);

    const std::vector<uint8_t> motionOnly = CameraFile(false, 2);
    // With neither a camera in the file nor a screen of defaults to fall back on, applying the
    // motion changes nothing: the field of view stays at the 0x2000 loaded before.
    XgCameraMotion* empty = Keep(new XgCameraMotion(motionOnly.data(), motionOnly.size()));
    EXPECT_EQ(xgCameraApplyMotionEx(camera, empty, 0), 1);
    EXPECT_EQ(xgCameraGetFov(camera), 0x2000);
}

}  // namespace

namespace {

TEST_F(XgCameraTest, MotionFollowsItsCopyThroughACompaction) {
    std::vector<uint8_t> filler(16 + 4096, 0);
    XgDataHeader header{};
    std::memcpy(header.tag, "FILL", 4);
    header.payloadSize = 4096;
    header.headerSize = 16;
    std::memcpy(filler.data(), &header, sizeof header);
    // Allocated ahead of the motion so that its release leaves a gap below the motion's copy. It
    // is released by hand further down and therefore does not go through Keep.
    XgCamera* before = new XgCamera(filler.data(), filler.size());
    const std::vector<uint8_t> file = CameraFile(true, 0x20002);
    XgCameraMotion* motion = Keep(new XgCameraMotion(file.data(), file.size()));
    void* const oldCopy = motion->GetData();
    before->Release();
    xgObjectManagerRequestCompaction();
    // The compaction is only requested above; the frame end first deletes the released filler and
    // then closes the gap.
    xgEndFrame();
    // If the copy had not moved, the pointer checks below would pass without proving anything, so
    // the test stops here.
    ASSERT_NE(motion->GetData(), oldCopy) << "the compaction did not move the copy";
    const uint8_t* copy = static_cast<const uint8_t*>(motion->GetData());
    const auto* chunk = static_cast<const XggldCameraChunk*>(motion->m_Pair->object);
    // The chunk pointer and the parameter pointer reached through it must both lie inside the new
    // copy. One left unadjusted would still point into the old place.
    ASSERT_GE(reinterpret_cast<const uint8_t*>(chunk), copy);
    ASSERT_LT(reinterpret_cast<const uint8_t*>(chunk), copy + file.size());
    const auto* params = reinterpret_cast<const uint8_t*>(chunk->params.Get());
    EXPECT_GE(params, copy);
    EXPECT_LT(params, copy + file.size());
    xgCameraMotionSetFrame(motion, 5.0f);
    XgCamera* camera = Keep(new XgCamera);
    xgCameraApplyMotionEx(camera, motion, 0);
    xgVec3 eye{};
    xgCameraGetPosition(camera, &eye);
    EXPECT_FLOAT_EQ(eye.x, 10.0f);
    EXPECT_EQ(xgCameraGetFov(camera), 0x2000);
    EXPECT_EQ(xgCameraMotionGetEndFrame(motion), 10.0f);
}

// A rotation camera whose three angles a motion turns.
TEST_F(XgCameraTest, RotationCameraMotionTurnsItsAngles) {
    NlChunkWriter writer;
    // The words after the eye are the rotation order and three angles, all 0, so without the
    // motion this camera looks along -z.
    NlAddCamera(&writer, XGGLD_CAMERA_ROTATION,
                NlWords().U(0).I(8191).F(1).F(1).F(100).F(0).F(0).F(0).I(0).I(0).I(0).I(0).Bytes());
    NlChannelSpec angles;
    angles.kind = 0x3800 | 0x8;
    angles.mode = 0x20002;
    angles.activeLast = 10.0f;
    angles.keyLast = 10.0f;
    angles.keyCount = 2;
    // A key is a frame followed by three integer angles: no turn at frame 0 and 0x8000 about y,
    // half a turn, at frame 10.
    angles.keys = NlWords().F(0).I(0).I(0).I(0).F(10).I(0).I(0x8000).I(0).Bytes();
    NlAddMotion(&writer, "NLMC", 0x20002, 0.0f, 10.0f, {angles});
    const std::vector<uint8_t> file = writer.Build();
    XgCameraMotion* motion = Keep(new XgCameraMotion(file.data(), file.size()));
    // Frame 10 is the last key itself, so the result is that key's value and does not depend on
    // the interpolation.
    xgCameraMotionSetFrame(motion, 10.0f);
    XgCamera* camera = Keep(new XgCamera);
    xgCameraApplyMotionEx(camera, motion, 0);
    // Half a turn about Y: one unit ahead is now +z instead of -z.
    xgVec3 target{};
    xgCameraGetTarget(camera, &target);
    EXPECT_NEAR(target.z, 1.0f, 1e-4f);
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
}

TEST_F(XgCameraTest, RotationKeysAreCheckedAtTheWidthTheirEvaluatorReads) {
    // Rotation channels run on the node evaluator: quaternion keys and Euler
    // keys under the sphere interpolations are wider than plain angle keys.
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t interp;
        // The size of one key as the evaluator reads it. Counting with a narrower key would let a
        // chunk that is too short pass the check.
        size_t keyBytes;
    };
    const Case cases[] = {
        {"quaternion, slerp", 0x4000, 1024, sizeof(XggldKeyQ)},
        {"quaternion, constant", 0x4000, 4, sizeof(XggldKeyQ)},
        {"16-bit euler, nlerp", 0x3800 | 0x10, 512, sizeof(XggldKeyS3)},
        {"32-bit euler, squad", 0x3800 | 0x8, 2048, sizeof(XggldKeyI3)},
        {"32-bit y angle, bezier", 0x1000 | 0x8, 16, sizeof(XggldKeyIB)},
        {"16-bit z angle, hermite", 0x2000 | 0x10, 32, sizeof(XggldKeySH)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same channel is built twice: complete, which must be accepted, and cut short, which
        // must be refused.
        for (const bool whole : {true, false}) {
            NlChunkWriter writer;
            NlAddCamera(&writer, XGGLD_CAMERA_ROTATION,
                        NlWords().U(0).I(8191).F(1).F(1).F(100).F(0).F(0).F(0).I(0).I(0).I(0).I(0).Bytes());
            NlChannelSpec angles;
            angles.kind = c.kind;
            angles.mode = 0x20000 | c.interp;
            angles.activeLast = 10.0f;
            angles.keyLast = 10.0f;
            // Eight keys claimed; the chunk holds all eight or only one.
            angles.keyCount = 8;
            // In the short case one key is stored while eight are claimed, so an evaluator
            // trusting the count would read seven keys past the data. The zero bytes are enough,
            // as the sizes are what is tested.
            angles.keys.assign(c.keyBytes * (whole ? 8 : 1), 0);
            NlAddMotion(&writer, "NLMC", 0x20002, 0.0f, 10.0f, {angles});
            const std::vector<uint8_t> file = writer.Build();
            XgCameraMotion* motion = Keep(new XgCameraMotion(file.data(), file.size()));
            xgCameraMotionSetFrame(motion, 5.0f);
            XgCamera* camera = Keep(new XgCamera);
            // A refused motion shows as null data; the handle itself is still created and can be
            // passed on.
            EXPECT_EQ(xgCameraMotionGetData(motion) != nullptr, whole);
            // Evaluated only when accepted; the sanitizer build sees its reads.
            EXPECT_EQ(xgCameraApplyMotionEx(camera, motion, 0), 1);
            // 8191 is both a new camera's default and the value in the file, so the check holds
            // for the accepted and the refused motion alike.
            EXPECT_EQ(xgCameraGetFov(camera), 8191);
        }
    }
}

}  // namespace

namespace {

TEST_F(XgCameraTest, ScreenFormsNeedAScreen) {
    XgCamera* camera = Keep(new XgCamera);
    const xgVec3 ahead{0.0f, 0.0f, 10.0f, 1.0f};
    float x = -1, y = -1;
    // Null asks for the current screen, and none has been set up here. The call fails and leaves x
    // at -1.
    EXPECT_EQ(xgCameraWorldToScreen(camera, 0, &ahead, &x, &y, nullptr), 0);  // no current env
    EXPECT_EQ(x, -1.0f);
    XgScreen* screen = Keep(new XgScreen);  // the display: 640 x 480
    EXPECT_EQ(xgCameraWorldToScreen(camera, 0, &ahead, &x, &y, screen), 1);
    EXPECT_FLOAT_EQ(x, 320.0f);
    EXPECT_FLOAT_EQ(y, 240.0f);
    xgVec3 out{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(xgCameraWorldToScreenVec(camera, 0, &ahead, &out, screen), 1);
    // Success overwrites z with 0, where the 9 stood before, so the result is a flat screen
    // position without depth.
    EXPECT_EQ(out.z, 0.0f);
    const xgVec3 behind{0.0f, 0.0f, -10.0f, 1.0f};
    out = xgVec3{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(xgCameraWorldToScreenVec(camera, 0, &behind, &out, screen), 0);
    // The vector was refilled with 9 before this call, so the value shows that a failed projection
    // leaves its output alone.
    EXPECT_EQ(out.x, 9.0f);
    EXPECT_EQ(xgCameraIsPointVisible(camera, 0, &ahead, screen), 1);
    EXPECT_EQ(xgCameraIsSphereVisible(camera, 0, &ahead, 1.0f, screen), 1);
    EXPECT_EQ(xgCameraIsSphereVisible(camera, 0, &behind, 1.0f, screen), 0);
}

}  // namespace
