// The trace's sight probe on a real picture: planes drawn into the main
// layer at known distances from its camera, and what the probe tells about
// a point on the plane at z 0 (the thing looked for) as the trace line
// "<label> sight S".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/app_math.h"
#include "game/render/sight_probe.h"
#include "graphics/xg_camera.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/print_capture.h"
#include "tests/support/trace_on.h"

namespace {

// A square plane across the view at world z `z`, `half` its half width,
// centred on (cx, cy).
struct Plane {
    float z;
    float half;
    float cx = 0.0f, cy = 0.0f;
};

int32_t DrawPlane(XgDrawEntry* entry, XgEnv* env, int32_t pass) {
    if (pass != 1) return 1;
    const Plane* plane = static_cast<const Plane*>(entry->callbackData);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(env->viewMatrix);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    glBegin(GL_TRIANGLE_STRIP);
    const float x0 = plane->cx - plane->half, x1 = plane->cx + plane->half;
    const float y0 = plane->cy - plane->half, y1 = plane->cy + plane->half;
    glVertex3f(x0, y0, plane->z);
    glVertex3f(x1, y0, plane->z);
    glVertex3f(x0, y1, plane->z);
    glVertex3f(x1, y1, plane->z);
    glEnd();
    glPopMatrix();
    return 1;
}

class SightProbeGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        ASSERT_NE(camera, nullptr);
        // The eye 10 in front of the thing's plane, looking at it.
        xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, 10.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 500.0f);
    }

    // One frame: the planes queued on layer 4, the probe asked for the
    // point as the trace asks, the layers rendered; the sight told.
    int Probe(const std::vector<Plane>& planes, const float point[3], float size = 1.0f) {
        const float* points[1] = {point};
        return Probe(planes, points, 1, size);
    }

    // The same for a thing of `count` points, each of `size`.
    int Probe(const std::vector<Plane>& planes, const float* const* points, int32_t count, float size) {
        // A frame's entries are its own, as the game's frame start makes them.
        xgEnvReset(CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN));
        for (const Plane& p : planes) {
            XgDrawEntry* entry = xgEnvAddPrimEntry(CRenderLayerMgr::Select(RENDER_LAYER_MAIN));
            if (!entry) return -2;
            entry->callback = DrawPlane;
            entry->callbackData = const_cast<Plane*>(&p);
        }
        std::vector<SightPoint> asked;
        for (int32_t i = 0; i < count; ++i) {
            SightPoint p{};
            for (int k = 0; k < 3; ++k) p.world[k] = points[i][k];
            p.onScreen = AppProjectToScreen(&p.x, &p.y, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), p.world) != 0;
            p.size = size;
            asked.push_back(p);
        }
        testkit::PrintCapture capture;
        if (count == 1)
            SightProbeAsk("fighter 1", asked[0].onScreen, asked[0].x, asked[0].y, asked[0].world, size);
        else
            SightProbeAsk("fighter 1", asked.data(), count);
        EXPECT_EQ(SightProbeOpenCount(), 1);
        CRenderLayerMgr::Render(-1);
        EXPECT_EQ(SightProbeOpenCount(), 0);
        const std::string& text = capture.Text();
        const size_t at = text.find("trace fighter 1 sight ");
        if (at == std::string::npos) return -1;
        return std::atoi(text.c_str() + at + 22);
    }

    testkit::TraceOn m_Trace{true};
};

TEST_F(SightProbeGLTest, ThePictureTellsWhetherTheThingIsSeenCoveredMissingOrOutside) {
    CRenderLayerMgr::ResetMainBuffers();
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float aside[3] = {0.5f, -0.3f, 0.4f};  // off the plane by less than its size
    const float offScreen[3] = {40.0f, 0.0f, 0.0f};
    const float behindEye[3] = {0.0f, 0.0f, 20.0f};
    const Plane thing{0.0f, 3.0f}, cover{5.0f, 2.0f}, wall{-30.0f, 200.0f}, small{0.0f, 0.2f};
    // A small thing up and to the left: the pixel read must be the one the
    // screen shows there (rows counted from the top), not its mirror.
    const float upLeft[3] = {-2.0f, 1.5f, 0.0f}, downLeft[3] = {-2.0f, -1.5f, 0.0f};
    const Plane smallUpLeft{0.0f, 0.4f, -2.0f, 1.5f};
    struct Case {
        const char* what;
        std::vector<Plane> planes;
        const float* point;
        int sight;
    };
    const Case cases[] = {
        {"the thing drawn at its point", {thing, wall}, centre, SIGHT_SEEN},
        {"a surface within the thing's size", {thing}, aside, SIGHT_SEEN},
        {"a cover between the eye and the thing", {thing, cover, wall}, centre, SIGHT_IN_FRONT},
        {"nothing drawn at all", {}, centre, SIGHT_NOTHING},
        {"only the wall behind", {wall}, centre, SIGHT_BEHIND},
        // The point's pixel misses a thing drawn too small to cover it.
        {"the thing drawn elsewhere", {small, wall}, aside, SIGHT_BEHIND},
        {"a small thing up and to the left", {smallUpLeft, wall}, upLeft, SIGHT_SEEN},
        {"its mirror below is the wall", {smallUpLeft, wall}, downLeft, SIGHT_BEHIND},
        {"the point off the picture", {thing, wall}, offScreen, SIGHT_OUTSIDE},
        {"the point behind the eye", {thing, wall}, behindEye, SIGHT_OUTSIDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Probe(c.planes, c.point), c.sight);
    }

    // A picture the fade hides whole shows nothing, whatever is drawn.
    CRenderLayerMgr::EnableFadeOverlay();
    CRenderLayerMgr::SetFadeColor(0x000000FFu);
    CRenderLayerMgr::SetFadeAlpha(1.0f);
    EXPECT_EQ(Probe({thing, wall}, centre), SIGHT_FADED);
    CRenderLayerMgr::SetFadeAlpha(0.5f);
    EXPECT_EQ(Probe({thing, wall}, centre), SIGHT_SEEN);
}

// A thing of two points (a fighter's body and head) is seen when the picture
// shows it at either; otherwise the probe tells what stands at the first.
TEST_F(SightProbeGLTest, AThingOfTwoPointsIsSeenAtEitherAndOtherwiseToldByItsFirst) {
    CRenderLayerMgr::ResetMainBuffers();
    const float body[3] = {0.0f, 0.0f, 0.0f}, head[3] = {0.0f, 1.5f, 0.0f};
    const float offScreenBody[3] = {0.0f, -40.0f, 0.0f};
    const Plane thing{0.0f, 3.0f}, wall{-30.0f, 200.0f};
    // An arm held out towards the eye in front of the body only, and a crate
    // in front of both.
    const Plane arm{4.0f, 0.4f}, crate{5.0f, 2.5f};
    struct Case {
        const char* what;
        std::vector<Plane> planes;
        const float* first;
        int sight;
    };
    const Case cases[] = {
        {"both points seen", {thing, wall}, body, SIGHT_SEEN},
        {"the arm in front of the body, the head seen", {thing, arm, wall}, body, SIGHT_SEEN},
        {"the crate in front of both", {thing, crate, wall}, body, SIGHT_IN_FRONT},
        {"the body off the picture, the head seen", {thing, wall}, offScreenBody, SIGHT_SEEN},
        {"nothing at either", {wall}, body, SIGHT_BEHIND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float* points[2] = {c.first, head};
        EXPECT_EQ(Probe(c.planes, points, 2, 1.0f), c.sight);
    }
}

// Before the main layer has its own buffers it draws straight to the screen:
// no picture to read, and the probe says so rather than guessing.
TEST_F(SightProbeGLTest, WithoutTheMainBuffersThereIsNoPictureToRead) {
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Probe({Plane{0.0f, 3.0f}}, centre), SIGHT_NO_PICTURE);
}

// The trace alone asks no probe: only the scene survey, which counts the
// sight lines, has the picture's depth read back (it makes the renderer
// finish the main layer before the frame goes on).
TEST(SightProbeKeyTest, WithTheTraceAloneNoProbeIsAsked) {
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    {
        testkit::TraceOn trace;
        SightProbeAsk("fighter 1", true, 10, 10, centre, 1.0f);
        EXPECT_EQ(SightProbeOpenCount(), 0);
    }
    testkit::TraceOn probes(true);
    SightProbeAsk("fighter 1", true, 10, 10, centre, 1.0f);
    EXPECT_EQ(SightProbeOpenCount(), 1);
    testkit::PrintCapture capture;
    SightProbeAnswer(false);
    EXPECT_EQ(SightProbeOpenCount(), 0);
}

// The depth-to-distance step and the judgement on it, without a picture.
TEST(SightJudgeTest, DistancesFromTheDepthBufferAndTheJudgementOnThem) {
    constexpr float n = 1.0f, f = 500.0f;
    // The depth of a surface at distance d: f (d - n) / ((f - n) d).
    auto depthAt = [](float d) { return f * (d - n) / ((f - n) * d); };
    for (float d : {1.0f, 2.5f, 10.0f, 123.0f, 499.0f}) EXPECT_NEAR(SightDepthDistance(depthAt(d), n, f), d, d * 1e-3f);
    struct Case {
        float surface, distance, size;
        int sight;
    };
    const Case cases[] = {
        {10.0f, 10.0f, 1.0f, SIGHT_SEEN},     {9.2f, 10.0f, 1.0f, SIGHT_SEEN},    {10.9f, 10.0f, 1.0f, SIGHT_SEEN},
        {8.5f, 10.0f, 1.0f, SIGHT_IN_FRONT},  {11.5f, 10.0f, 1.0f, SIGHT_BEHIND}, {8.5f, 10.0f, 2.0f, SIGHT_SEEN},
        {200.0f, 100.0f, 5.0f, SIGHT_BEHIND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SightJudge(depthAt(c.surface), n, f, c.distance, c.size), c.sight)
            << c.surface << " for " << c.distance << " size " << c.size;
    // The clear (depth 1) is no surface at all, however far the point.
    EXPECT_EQ(SightJudge(1.0f, n, f, 499.0f, 5.0f), SIGHT_NOTHING);
}

}  // namespace
